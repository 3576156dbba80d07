// The page's drawings as runs: a candidate against the typed text, a rewrite against its
// source, the query in example sentences; the external dictionary's address; speech scales.
#include "views/common/TextRuns.h"
#include "views/launcher/ExternalDictionary.h"
#include "views/launcher/Speaker.h"

#include <QTest>

using namespace wl;
using Style = TextRun::Style;

namespace {

// "text|style text|style ..." with styles p(lain) a(dded) r(emoved) h(ighlight) P(refix) S(uffix).
QString show(const TextRuns &runs)
{
    QStringList out;
    for (const TextRun &r : runs) {
        const char *tag = "";
        switch (r.style) {
        case Style::Plain: tag = "p"; break;
        case Style::Added: tag = "a"; break;
        case Style::Removed: tag = "r"; break;
        case Style::Highlight: tag = "h"; break;
        case Style::Prefix: tag = "P"; break;
        case Style::Suffix: tag = "S"; break;
        }
        out << r.text + QLatin1Char('|') + QLatin1String(tag);
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestTextRuns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void candidateWord_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("ai");
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("forInput");
        QTest::addColumn<QString>("expected");

        // The input overlay: typed letters in the user's case, the slip in red, nothing added.
        // clang-format off
        QTest::newRow("hwllo over input") << "hwllo" << "hello" << "" << false << true << true
                                          << "h|p w|r llo|p";
        QTest::newRow("typed case kept") << "HwLLo" << "hello" << "" << false << true << true
                                         << "H|p w|r LLo|p";
        // In the list: the candidate's letters, added ones marked, slips only with `first`.
        QTest::newRow("hwllo in list") << "hwllo" << "hello" << "" << false << false << false
                                       << "h|p e|a llo|p";
        QTest::newRow("hwllo in list, first") << "hwllo" << "hello" << "" << false << true << false
                                              << "h|p w|r e|a llo|p";
        // Equal texts (the candidate completes the typed text): prefix and suffix.
        QTest::newRow("completion") << "hel" << "hel" << "lo" << false << false << false
                                    << "hel|P lo|S";
        QTest::newRow("completion over input") << "hel" << "hel" << "lo" << false << true << true
                                               << "hel|P lo|S";
        // Typed with a capital: not equal exactly, so drawn by the diff in the typed case.
        QTest::newRow("capital typed") << "Hel" << "hel" << "lo" << false << true << true << "Hel|p";
        QTest::newRow("ai draws the word") << "hwllo" << "hello" << "" << true << true << true
                                           << "hello|P";
        QTest::newRow("nothing typed") << "" << "" << "" << false << false << false << "";
        QTest::newRow("chinese") << "学习" << "学习" << "方法" << false << false << false
                                 << "学习|P 方法|S";
        // clang-format on
    }
    void candidateWord()
    {
        QFETCH(QString, typed);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(bool, ai);
        QFETCH(bool, first);
        QFETCH(bool, forInput);
        QFETCH(QString, expected);
        QCOMPARE(show(textruns::candidateWord(typed, prefix, suffix, ai, first, forInput)), expected);
    }

    void rewrite_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("byCharacter");
        QTest::addColumn<QString>("expected");

        // clang-format off
        QTest::newRow("no source: one plain run") << "Hello world." << "" << false << "Hello world.|p";
        QTest::newRow("same text") << "Hello" << "Hello" << false << "Hello|p";
        // Words dropped from the source appear nowhere; new words are marked whole.
        // The white space around added words stays plain (the underline ends with the word).
        QTest::newRow("by word") << "I have a big dog." << "I has a dog." << false
                                 << "I |p have|a  a |p big|a  dog.|p";
        QTest::newRow("added at the end, after a space") << "I went home today" << "I went home" << false
                                                         << "I went home |p today|a";
        QTest::newRow("only white space added") << "a  b" << "a b" << false << "a  b|p";
        QTest::newRow("by word, nothing dropped shows")
            << "She walks." << "She walk very slowly." << false << "She |p walks|a .|p";
        // Chinese is compared character by character.
        QTest::newRow("by character") << "我很喜欢猫" << "我喜欢狗" << true << "我|p 很|a 喜欢|p 猫|a";
        QTest::newRow("empty text") << "" << "something" << false << "";
        // clang-format on
    }
    void rewrite()
    {
        QFETCH(QString, text);
        QFETCH(QString, source);
        QFETCH(bool, byCharacter);
        QFETCH(QString, expected);
        QCOMPARE(show(textruns::rewrite(text, source, byCharacter)), expected);
    }

    void highlight_data()
    {
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");

        // clang-format off
        QTest::newRow("case-insensitive, shown in lower case")
            << "Hello there, hello!" << "hello" << "hello|h  there, |p hello|h !|p";
        QTest::newRow("query trimmed") << "a Run b" << "  run \t" << "a |p run|h  b|p";
        // Characters with a meaning in patterns are matched literally.
        QTest::newRow("parenthesis") << "f(x) = (x + 1)" << "(x" << "f|p (x|h ) = |p (x|h  + 1)|p";
        QTest::newRow("plus") << "C++ and c+" << "c+" << "c+|h + and |p c+|h";
        QTest::newRow("dot is not a wildcard") << "abc a.c" << "a.c" << "abc |p a.c|h";
        // Markup stays text: runs carry it as characters.
        QTest::newRow("markup in the sentence")
            << "<b>bold</b> is bold" << "bold" << "<b>|p bold|h </b> is |p bold|h";
        QTest::newRow("markup in the query") << "x <i> y" << "<I>" << "x |p <i>|h  y|p";
        QTest::newRow("empty query") << "Nothing here" << "  " << "Nothing here|p";
        QTest::newRow("no match") << "Nothing here" << "zzz" << "Nothing here|p";
        QTest::newRow("whole sentence") << "Go" << "go" << "go|h";
        // clang-format on
    }
    void highlight()
    {
        QFETCH(QString, sentence);
        QFETCH(QString, query);
        QFETCH(QString, expected);
        QCOMPARE(show(textruns::highlight(sentence, query)), expected);
    }

    void dictionaryAddress_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("expected"); // "" = no address

        // clang-format off
        QTest::newRow("default, English") << "" << "hello" << "https://en.wiktionary.org/wiki/hello";
        QTest::newRow("default, Chinese")
            << "" << "学习" << "https://en.wiktionary.org/wiki/%E5%AD%A6%E4%B9%A0";
        QTest::newRow("trimmed word") << "" << "  run  " << "https://en.wiktionary.org/wiki/run";
        QTest::newRow("slot in a query")
            << "https://dict.example.org/search?q={word}&lang=en" << "look up"
            << "https://dict.example.org/search?q=look%20up&lang=en";
        QTest::newRow("no slot: appended")
            << "https://dict.example.org/dicts/en/" << "cat" << "https://dict.example.org/dicts/en/cat";
        // The text cannot add a path, a query parameter or a fragment.
        QTest::newRow("separators encoded")
            << "https://dict.example.org/w/{word}" << "a/../b?x=1#f"
            << "https://dict.example.org/w/a%2F..%2Fb%3Fx%3D1%23f";
        QTest::newRow("not http") << "javascript:alert({word})" << "x" << "";
        QTest::newRow("file") << "file:///tmp/{word}" << "x" << "";
        QTest::newRow("no host") << "https:///{word}" << "x" << "";
        QTest::newRow("empty word") << "" << "   " << "";
        // clang-format on
    }
    void dictionaryAddress()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, word);
        QFETCH(QString, expected);
        const QUrl url = ExternalDictionary::address(pattern, word);
        QCOMPARE(url.isValid() ? url.toString(QUrl::FullyEncoded) : QString(), expected);
    }

    void speechScales_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("pitch");
        QTest::newRow("normal") << 1.0 << 0.0 << 0.0;
        QTest::newRow("half") << 0.5 << -1.0 << -0.5;
        QTest::newRow("double") << 2.0 << 1.0 << 1.0;
        QTest::newRow("beyond") << 10.0 << 1.0 << 1.0;
        QTest::newRow("zero") << 0.0 << 0.0 << -1.0;
    }
    void speechScales()
    {
        QFETCH(double, value);
        QFETCH(double, rate);
        QFETCH(double, pitch);
        QCOMPARE(Speaker::qtRate(value), rate);
        QCOMPARE(Speaker::qtPitch(value), pitch);
    }
};

QTEST_GUILESS_MAIN(TestTextRuns)
#include "tst_textruns.moc"
