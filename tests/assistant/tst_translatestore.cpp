// The launcher's `translate` store against a scripted host whose lookup answers are held and
// released in a chosen order, so races between lookups are deterministic.
#include "assistant/GlobalStore.h"
#include "assistant/LookupClient.h"
#include "assistant/PickStore.h"
#include "assistant/SettingStore.h"
#include "assistant/TranslateStore.h"
#include "support/FakeHostChannel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace wl;
using wl::test::FakeHostChannel;

namespace {

// One launcher front end's stores over a fake host that holds every lookup.
struct Rig {
    // Members are constructed in this order and destroyed in reverse. The host comes first because
    // the stores and the client take a reference to it in their initialisers, and for the same
    // reason client and global must stand before store.
    FakeHostChannel host;
    SettingStore settings{host};
    LookupClient client{host, settings};
    GlobalStore global{host, settings};
    TranslateStore store{host, client, global, settings};

    // From here on a lookup gets no answer until the test calls release(i, answer), so a test
    // decides both the order of the answers and the moment each one arrives.
    Rig() { host.holdRequests(true); }

    // The index is the order in which requests were sent, from 0. Releasing a request does not
    // renumber the later ones or lower heldCount(), so a test that has released request 0 still
    // addresses the next one as 1.
    QUrlQuery sent(int i) const { return QUrlQuery(QUrl(host.heldUrl(i))); }
    // Full decoding lets a test compare with the plain text instead of its percent-encoded form. A
    // key that is absent reads as an empty string, the same as a key sent without a value.
    QString sentValue(int i, const QString &key) const { return sent(i).queryItemValue(key, QUrl::FullyDecoded); }
    // The count runs from the creation of the Rig. Tests that care about one step take it before
    // the step and expect that number plus one, or the same number when no refresh may happen.
    int refreshes() const { return int(host.callNames().count(QStringLiteral("emit global_refresh"))); }
    // The pattern is anchored to the start, so a line that merely mentions the tag further on is
    // not counted, and neither are the [API] lines.
    QStringList remoteLog() const { return host.logLines.filter(QRegularExpression(QStringLiteral("^\\[REMOTE\\]"))); }
};

QJsonObject candidate(const QString &spell)
{
    // The raw form, as the service sends it: candidate("Help") has the spelling in one piece and
    // one explanation, "Help (n.)". Splitting the spelling into a typed part and a rest is left to
    // the store.
    return {{QStringLiteral("spell"), spell},
            {QStringLiteral("explains"),
             QJsonArray{QJsonObject{{QStringLiteral("definitions"), QJsonArray{spell + QStringLiteral(" (n.)")}}}}}};
}

QJsonObject wordAnswer(const QString &word, const QStringList &spells)
{
    // An empty spelling list still gives a word answer, with an empty candidate array. Tests that
    // only need the answer to count as a word pass {}.
    QJsonArray cands;
    for (const QString &s : spells)
        cands.append(candidate(s));
    // The word's phonetic tags the answer: which lookup's answer is shown.
    return {{QStringLiteral("word"),
             QJsonObject{{QStringLiteral("phonetics"), QJsonArray{QJsonObject{{QStringLiteral("phonetic"), word}}}}}},
            {QStringLiteral("candidates"), cands}};
}

QString tagOf(const QJsonObject &remote)
{
    // A missing step in this chain turns into an empty object, array or string, so an answer
    // without the tag gives "" and fails the comparison rather than crashing.
    return remote.value(QStringLiteral("word"))
        .toObject()
        .value(QStringLiteral("phonetics"))
        .toArray()
        .at(0)
        .toObject()
        .value(QStringLiteral("phonetic"))
        .toString();
}

// An answer as `after` takes it: a word entry whose candidate list is already in the shape the
// store keeps (completions of the whole words given).
QJsonObject listAnswer(const QStringList &words)
{
    // The whole word is put in one field and the next is left empty, so nothing here depends on
    // the text typed. The walk test reads the word back through word().
    QList<CandidateEntry> entries;
    for (const QString &w : words)
        entries.append(CandidateEntry{false, w, QString(), {}});
    // The word object is present though its phonetics are empty. This answer goes straight into
    // after(), so no request and no JSON text are involved.
    return {{QStringLiteral("word"), QJsonObject{{QStringLiteral("phonetics"), QJsonArray()}}},
            {QStringLiteral("candidates"), candidates::toJson(entries)}};
}

QJsonObject sentenceAnswer(const QStringList &pieces)
{
    // The store joins the pieces without a separator: the answer {"一个", "长句"} is expected back
    // from translation() as "一个长句".
    QJsonArray translations;
    for (const QString &p : pieces)
        translations.append(QJsonObject{{QStringLiteral("translation"), p}});
    return {{QStringLiteral("translations"), translations}};
}

// The host's `request` answers with the body text.
Result<QJsonValue> body(const QJsonObject &answer)
{
    // The answer travels as a JSON string holding the document's text, not as a JSON object, so
    // parsing it is part of what is tested. The failure test uses the same route to deliver a body
    // that does not parse.
    return QJsonValue(QString::fromUtf8(QJsonDocument(answer).toJson()));
}

// Lets every pending timer and queued event run (the debounce, the fake host's answers).
void settle()
{
    // Several rounds are needed because an event handled in one round may post another, such as a
    // timer that sends a request or an answer that triggers a callback.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // This short wait lets timers of a few milliseconds run out. It has to stay well below
    // TranslateStore::aiPauseMs, since the edit tests call settle() and then expect that a long
    // text has not been sent yet.
    QTest::qWait(5);
}

} // namespace

// A test that needs stores builds its own Rig, so no answer, setting or held request carries over
// from one test or data row to the next. A slot ending in _data supplies the rows for the slot of
// the same name without the suffix.
class TestTranslateStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The views read the stores' state and never write it: the stores' operations (and the
    // pick controller) do.
    void stateIsReadOnlyForTheViews_data()
    {
        // The rows carry the static meta-objects, so the properties can be checked without
        // building either store. A further store is covered by adding a row.
        QTest::addColumn<const QMetaObject *>("store");
        QTest::newRow("translate") << &TranslateStore::staticMetaObject;
        QTest::newRow("pick") << &PickStore::staticMetaObject;
    }
    void stateIsReadOnlyForTheViews()
    {
        QFETCH(const QMetaObject *, store);
        QStringList writable;
        // Starting at propertyOffset() leaves out inherited properties. QObject's own objectName
        // is writable and would otherwise make the test fail for any store.
        for (int i = store->propertyOffset(); i < store->propertyCount(); ++i)
            if (store->property(i).isWritable())
                writable << QString::fromLatin1(store->property(i).name());
        // Comparing lists instead of a flag makes a failure print the offending property names.
        QCOMPARE(writable, QStringList());
    }

    void initialState()
    {
        Rig r;
        const TranslateStore &s = r.store;
        QCOMPARE(s.input(), QStringLiteral(""));
        QCOMPARE(s.inputChanged(), false);
        QCOMPARE(s.loading(), false);
        // Before the first answer the highlight is 0, not the -1 that stands for "none" once an
        // answer or a clear has gone through. The superseded-lookup test relies on this to see
        // that nothing was applied.
        QCOMPARE(s.selected(), 0);
        QCOMPARE(s.remote(), QJsonObject());
        QCOMPARE(s.source(), QStringLiteral("en"));
        QCOMPARE(s.miniInput(), false);
        QCOMPARE(s.model(), QStringLiteral("translation"));
        QCOMPARE(s.kind(), QStringLiteral("prefix"));
        QCOMPARE(s.uuid(), QStringLiteral(""));
        QVERIFY(s.candidates().isEmpty());
        QCOMPARE(s.firstCandidate(), QString());
        QCOMPARE(s.selectedCandidate(), QString());
        QCOMPARE(s.translation(), QString());
        QVERIFY(!s.longText() && !s.isZH() && !s.isAI() && !s.isWord());
        // Building the stores makes no host call, so the calls that later tests count come from
        // their own steps.
        QVERIFY(r.host.calls.isEmpty());
    }

    // The whole road of one lookup: loading and error cleared at once, one request after the
    // current turn, and the answer applied with its candidate list, log line, refresh and
    // callback.
    void answerIsApplied()
    {
        Rig r;
        // An error is planted first because clearing an error line that is already empty would
        // prove nothing.
        r.global.setError(QStringLiteral("old failure"));
        // update() only records the text and marks it as changed; the request comes from query().
        // The capital H matters below, where completions are expected in the casing typed.
        r.store.update(QStringLiteral("Hel"));
        QCOMPARE(r.store.inputChanged(), true);
        int answered = 0;
        // The counter is raised before the checks because a failing QCOMPARE returns from the
        // lambda only. The wait for answered == 1 then still ends, and the failure is reported by
        // the check that caused it.
        r.store.query(QStringLiteral("Hel"), [&] {
            ++answered;
            // Runs after the answer has been applied.
            QCOMPARE(r.store.loading(), false);
            QCOMPARE(r.store.firstCandidate(), QStringLiteral("Hello"));
        });
        QCOMPARE(r.store.loading(), true);
        QCOMPARE(r.global.error(), QStringLiteral(""));
        QCOMPARE(r.host.heldCount(), 0); // debounced: nothing sent inside the call
        settle();
        QCOMPARE(r.host.heldCount(), 1);
        QCOMPARE(r.sentValue(0, QStringLiteral("query")), QStringLiteral("Hel"));
        QCOMPARE(r.sentValue(0, QStringLiteral("kind")), QStringLiteral("prefix"));
        QCOMPARE(r.sentValue(0, QStringLiteral("engine")), QStringLiteral(""));
        QVERIFY(r.host.heldUrl(0).contains(QStringLiteral("/translation?")));

        // Taken after the request has gone out, so that a refresh caused by starting the lookup
        // could not be mistaken for the one that applying the answer must cause.
        const int refreshesBefore = r.refreshes();
        // The three spellings cover the cases for the typed "Hel": "hello" and "Help" begin with
        // it when case is ignored, and "shell" does not, so it has to be kept as a suggestion.
        r.host.release(0,
                       body(wordAnswer(QStringLiteral("hel"),
                                       {QStringLiteral("hello"), QStringLiteral("Help"), QStringLiteral("shell")})));
        QTRY_COMPARE(answered, 1);
        QCOMPARE(r.store.loading(), false);
        QCOMPARE(r.store.inputChanged(), false);
        // An applied answer highlights nothing. firstCandidate() still offers the first entry as a
        // completion, while selectedCandidate() stays empty until an entry is highlighted.
        QCOMPARE(r.store.selected(), -1);
        QCOMPARE(r.refreshes(), refreshesBefore + 1);
        QCOMPARE(tagOf(r.store.remote()), QStringLiteral("hel"));
        QVERIFY(r.store.isWord());

        const QJsonArray cands = r.store.candidates();
        // The list is kept inside remote() in its converted shape, so the answer and the candidate
        // list cannot disagree.
        QCOMPARE(cands, r.store.remote().value("candidates").toArray());
        QCOMPARE(cands.size(), 3);
        // "Help" is cut after the three typed letters, giving prefix "hel" and suffix "p", with
        // its explanations passed through unchanged. The prefix is in lower case, yet the word
        // shown below is "Help", because the casing is taken from the typed text.
        QCOMPARE(cands[1].toObject(),
                 (QJsonObject{{"suggestion", false},
                              {"prefix", "hel"},
                              {"suffix", "p"},
                              {"explains", candidate("Help").value("explains")}}));
        QCOMPARE(cands[2].toObject().value("suggestion").toBool(), true);
        QCOMPARE(r.store.firstCandidate(), QStringLiteral("Hello"));
        QCOMPARE(r.store.selectedCandidate(), QString());

        // The candidate list moves the highlight; the completion follows it.
        QSignalSpy firstSpy(&r.store, &TranslateStore::firstCandidateUpdated);
        // Highlighting entry 1 withdraws the first completion and makes "Help" the selected one.
        // The views hear of the withdrawal through a single signal.
        r.store.setSelected(1);
        QCOMPARE(r.store.firstCandidate(), QString());
        QCOMPARE(r.store.selectedCandidate(), QStringLiteral("Help"));
        QCOMPARE(firstSpy.count(), 1);

        const QStringList log = r.remoteLog();
        QCOMPARE(log.size(), 1);
        // The logged text is parsed back and compared as an object, so spacing and key order do
        // not matter. It has to equal remote(), which means that the converted answer is logged,
        // not the raw body.
        const QJsonObject logged =
            QJsonDocument::fromJson(log[0].mid(QStringLiteral("[REMOTE] ").size()).toUtf8()).object();
        QCOMPARE(logged, r.store.remote());
        QVERIFY(r.host.logLines.first().startsWith(QStringLiteral("[API] REQUEST ")));

        // One more turn gives a second callback the chance to show itself before the count is
        // checked again.
        settle();
        QCOMPARE(answered, 1); // once only
    }

    // The answer's parts reach the views as list models, read once when it is applied; a
    // failure leaves them as they were, an empty query empties them.
    void answerFillsTheListModels()
    {
        Rig r;
        const QJsonObject answer{
            {"word",
             QJsonObject{
                 {"phonetics", QJsonArray{QJsonObject{{"phonetic", "ˈæp(ə)l"}}}},
                 {"explains", QJsonArray{QJsonObject{{"part_of_speech", "n."}, {"definitions", QJsonArray{"苹果"}}}}}}},
            {"candidates", QJsonArray{candidate("apple"), candidate("applet")}},
            {"examples", QJsonArray{QJsonObject{{"source", "An apple a day."}, {"translation", "一天一苹果。"}}}},
            // A piece that is not an object is skipped.
            {"translations",
             QJsonArray{QJsonObject{{"translation", "苹果，"}}, "stray", QJsonObject{{"translation", "一种水果"}}}}};
        QSignalSpy phonetic(&r.store, &TranslateStore::phoneticUpdated);
        r.store.query(QStringLiteral("app"));
        settle();
        r.host.release(0, body(answer));
        QTRY_COMPARE(r.store.loading(), false);
        QCOMPARE(r.store.phonetic(), QStringLiteral("ˈæp(ə)l"));
        // One change signal for one applied answer: the phonetic went straight from empty to its
        // value.
        QCOMPARE(phonetic.count(), 1);
        // The pointer is fetched once and used again after the failure and after the clear, as a
        // view bound to the model would do. The store therefore has to refill this model rather
        // than replace it.
        CandidateListModel *cands = r.store.candidateModel();
        QCOMPARE(cands->count(), 2);
        QCOMPARE(cands->rows(), r.store.candidateEntries());
        // The query was "app", so "applet" in row 1 is cut into "app" and "let".
        QCOMPARE(cands->data(cands->index(1, 0), CandidateListModel::SuffixRole).toString(), QStringLiteral("let"));
        QCOMPARE(r.store.explanations()->rows(), (QList<WordExplain>{{"n.", {"苹果"}}}));
        QCOMPARE(r.store.examples()->rows(), (QList<WordExample>{{"An apple a day.", "一天一苹果。"}}));
        // The stray string between the two pieces leaves no empty entry behind; the list has
        // exactly two parts and they join up in their order.
        QCOMPARE(r.store.translations(), (QStringList{"苹果，", "一种水果"}));
        QCOMPARE(r.store.translation(), QStringLiteral("苹果，一种水果"));

        r.store.query(QStringLiteral("appl"));
        settle();
        // Index 1 is the second request of this Rig; request 0 was released above.
        r.host.release(1, wl::fail(QStringLiteral("request: timed out")));
        QTRY_COMPARE(r.store.loading(), false);
        QCOMPARE(cands->count(), 2);
        QCOMPARE(r.store.examples()->count(), 1);

        // No settle() follows: an empty query empties the models inside the call and waits for no
        // answer. A null string counts as empty here.
        r.store.query(QString());
        QCOMPARE(cands->count(), 0);
        QCOMPARE(r.store.explanations()->count(), 0);
        QCOMPARE(r.store.examples()->count(), 0);
        QCOMPARE(r.store.phonetic(), QString());
        QCOMPARE(r.store.translations(), QStringList());
    }

    // Both calls are made before the event loop runs, so the second replaces the first together
    // with its callback. The callback for "he" is dropped for good, not run with the answer to
    // "hel".
    void sameTurnQueriesAreMerged()
    {
        Rig r;
        QStringList answered;
        r.store.query(QStringLiteral("he"), [&] { answered << QStringLiteral("he"); });
        r.store.query(QStringLiteral("hel"), [&] { answered << QStringLiteral("hel"); });
        settle();
        QCOMPARE(r.host.heldCount(), 1);
        QCOMPARE(r.sentValue(0, QStringLiteral("query")), QStringLiteral("hel"));
        r.host.release(0, body(wordAnswer(QStringLiteral("hel"), {QStringLiteral("hello")})));
        QTRY_COMPARE(answered, QStringList{QStringLiteral("hel")});
        QCOMPARE(tagOf(r.store.remote()), QStringLiteral("hel"));

        // Queries in different turns each send their own request.
        r.store.query(QStringLiteral("a"));
        settle();
        r.store.query(QStringLiteral("ab"));
        settle();
        // One request from the merged pair plus one each for "a" and "ab" makes three, because the
        // released request still counts.
        QCOMPARE(r.host.heldCount(), 3);
    }

    // The views learn that an answer was applied from `answered`: once per applied answer of
    // the latest query, never for a superseded one nor after a failure.
    void answeredFollowsTheLatestAppliedAnswer()
    {
        Rig r;
        QSignalSpy answered(&r.store, &TranslateStore::answered);
        r.store.query(QStringLiteral("hi"));
        settle();
        r.host.release(0, body(sentenceAnswer({QStringLiteral("嗨")})));
        QTRY_COMPARE(r.store.translation(), QStringLiteral("嗨"));
        QCOMPARE(answered.count(), 1);

        r.store.query(QStringLiteral("ho"));
        settle();
        r.store.query(QStringLiteral("hop"));
        settle();
        // This answers "ho" after "hop" has been sent, so it belongs to a lookup that is no longer
        // the latest.
        r.host.release(1, body(sentenceAnswer({QStringLiteral("嗬")})));
        settle();
        QCOMPARE(answered.count(), 1); // superseded
        r.host.release(2, Result<QJsonValue>(wl::fail(QStringLiteral("request: timed out"))));
        QTRY_COMPARE(r.store.loading(), false);
        // Loading ending does not by itself show that no signal follows, so the queue is drained
        // before the final count.
        settle();
        QCOMPARE(answered.count(), 1); // failed
    }

    // An edit of the input bar: white space at its start is refused (the bar drops it, its edit
    // comes again); a short text is looked up as typed, at once; a long one once typing rests,
    // with the text of its last edit; a paste at once, whatever its length.
    void editLooksUpByItsRule_data()
    {
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<bool>("pasted");
        // edit() returns how many leading white space characters it refused, and 0 means that the
        // edit was taken. "  hel" gives 2; one ideographic space gives 1.
        QTest::addColumn<int>("refused");   // the answer of the first edit
        QTest::addColumn<QString>("input"); // the store's input after the edits
        QTest::addColumn<bool>("atOnce");   // a request is sent in the turn after the edits
        QTest::addColumn<QString>("sent");  // the one query sent in the end ("" none)

        // At 41 characters this is past the limit of 30 that applies to text without Chinese, so
        // it counts as long and has to wait for the pause.
        const QString longText = QStringLiteral("a sentence long enough for long-text mode");
        const QString longer = longText + QStringLiteral(" and on");
        QTest::newRow("short") << QStringList{QStringLiteral("hel")} << false << 0 << "hel" << true << "hel";
        QTest::newRow("leading spaces") << QStringList{QStringLiteral("  hel")} << false << 2 << "" << false << "";
        QTest::newRow("a leading tab and line break")
            << QStringList{QStringLiteral("\t\nhel")} << false << 2 << "" << false << "";
        QTest::newRow("an ideographic space")
            << QStringList{QStringLiteral("\u3000你好")} << false << 1 << "" << false << "";
        // Only white space at the start is refused. The trailing space is kept in the input and
        // also reaches the query.
        QTest::newRow("space inside and after is kept")
            << QStringList{QStringLiteral("a b ")} << false << 0 << "a b " << true << "a b ";
        QTest::newRow("long: after a pause") << QStringList{longText} << false << 0 << longText << false << longText;
        QTest::newRow("long, edited again: the last text")
            << QStringList{longText, longer} << false << 0 << longer << false << longer;
        QTest::newRow("long pasted: at once") << QStringList{longText} << true << 0 << longText << true << longText;
    }

    void editLooksUpByItsRule()
    {
        QFETCH(QStringList, edits);
        QFETCH(bool, pasted);
        QFETCH(int, refused);
        QFETCH(QString, input);
        QFETCH(bool, atOnce);
        QFETCH(QString, sent);
        Rig r;
        QCOMPARE(r.store.edit(edits.first(), pasted), refused);
        for (const QString &e : edits.mid(1)) {
            // Half a pause later the first wait is still running, so the next edit has to restart
            // it. Were it not restarted, the earlier text's lookup would go out, or the request
            // would come too soon.
            QTest::qWait(TranslateStore::aiPauseMs / 2);
            QCOMPARE(r.store.edit(e, pasted), 0);
        }
        QCOMPARE(r.store.input(), input);
        // A refused edit leaves no mark: the input stays empty and the changed flag stays off
        // until the bar sends its corrected text.
        QCOMPARE(r.store.inputChanged(), refused == 0);
        settle();
        QCOMPARE(r.host.heldCount(), atOnce ? 1 : 0);
        if (sent.isEmpty()) {
            // Waiting past the pause shows that a refused edit has not started a delayed lookup
            // either; an immediate check could not tell.
            QTest::qWait(TranslateStore::aiPauseMs + 100);
            QCOMPARE(r.host.heldCount(), 0);
            return;
        }
        QTRY_COMPARE(r.host.heldCount(), 1);
        QCOMPARE(r.sentValue(0, QStringLiteral("query")), sent);
        // If a paste or a short text also started the pause, its second request would appear
        // within this time.
        QTest::qWait(TranslateStore::aiPauseMs + 100);
        QCOMPARE(r.host.heldCount(), 1); // and only that one
    }

    // Enter (a query) while a long text waits for its pause: the waiting lookup is given up.
    void queryGivesUpTheWaitingLongLookup()
    {
        Rig r;
        const QString longText = QStringLiteral("a sentence long enough for long-text mode");
        // Both calls carry the same text, so the content of a request cannot show where it came
        // from. The test rests on the count alone: one at once from query(), and still one after
        // the pause has passed.
        r.store.edit(longText);
        r.store.query(longText);
        settle();
        QCOMPARE(r.host.heldCount(), 1);
        QTest::qWait(TranslateStore::aiPauseMs + 100);
        QCOMPARE(r.host.heldCount(), 1);
    }

    // The walk of the candidate list: Down/Tab (n), Up/Shift+Tab (p) and Escape (x) from a
    // fresh answer of three entries; past either end it comes back to none.
    void walkingTheCandidates_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QList<int>>("selected"); // after each key

        QTest::newRow("down through and past the end") << "nnnn" << QList<int>{0, 1, 2, -1};
        QTest::newRow("and round again") << "nnnnn" << QList<int>{0, 1, 2, -1, 0};
        // The walk is not symmetrical: going down past the end reaches none and then starts again
        // at 0, but going up from none does not jump to the last entry.
        QTest::newRow("up from none stays none") << "p" << QList<int>{-1};
        QTest::newRow("up below the first") << "nnpp" << QList<int>{0, 1, 0, -1};
        QTest::newRow("escape") << "nnx" << QList<int>{0, 1, -1};
    }

    void walkingTheCandidates()
    {
        QFETCH(QString, keys);
        // The list needs one expected value for each key, since the loop reads selected[i] after
        // key i.
        QFETCH(QList<int>, selected);
        Rig r;
        r.store.update(QStringLiteral("hel"));
        // after() applies an answer directly and at once, without a request, so the walk can be
        // tested without settling the event loop.
        r.store.after(listAnswer({QStringLiteral("hello"), QStringLiteral("help"), QStringLiteral("helmet")}));
        QCOMPARE(r.store.selected(), -1);
        QCOMPARE(r.store.walkable(), 3);
        const int refreshes = r.refreshes();
        for (int i = 0; i < keys.size(); ++i) {
            if (keys[i] == QLatin1Char('n'))
                r.store.selectNext();
            else if (keys[i] == QLatin1Char('p'))
                r.store.selectPrevious();
            else
                r.store.selectNone();
            QCOMPARE(r.store.selected(), selected[i]);
        }
        // The completion follows the highlight.
        QCOMPARE(r.store.selectedCandidate(),
                 selected.last() < 0 ? QString() : r.store.candidateEntries()[selected.last()].word());
        QCOMPARE(r.refreshes(), refreshes); // the window follows by itself
    }

    // No list to walk: none, the single entry that only repeats the input, an answer left over
    // from an earlier text (its lookup failed); and a new text ends the walk.
    void walkNeedsAListOnShow()
    {
        Rig r;
        // A fresh store starts at 0, so this step is expected to move the highlight to -1 instead
        // of leaving it alone: with nothing to walk, the result is none.
        r.store.selectNext();
        QCOMPARE(r.store.selected(), -1);

        r.store.update(QStringLiteral("Hello"));
        // "hello" equals the typed "Hello" when case is ignored, so accepting it would change
        // nothing and the list counts as having no entries to walk.
        r.store.after(listAnswer({QStringLiteral("hello")}));
        QCOMPARE(r.store.walkable(), 0);
        r.store.selectNext();
        QCOMPARE(r.store.selected(), -1);

        r.store.update(QStringLiteral("hel"));
        r.store.after(listAnswer({QStringLiteral("hello"), QStringLiteral("help")}));
        r.store.selectNext();
        QCOMPARE(r.store.selected(), 0);
        r.store.update(QStringLiteral("help"));
        QCOMPARE(r.store.selected(), -1);
        // A null answer with an error text is how a failed lookup is handed over. The list for
        // "hel" is kept, but the input is now "help", so it is stale and must not be walked.
        r.store.after(QJsonValue(), QStringLiteral("服务请求失败：Error: down"));
        QVERIFY(r.store.answerStale());
        QCOMPARE(r.store.walkable(), 0);
        r.store.selectNext();
        QCOMPARE(r.store.selected(), -1);
    }

    // A feature of the row asks for its kind and looks the text up again ("global_query");
    // the external dictionary and unknown kinds change nothing.
    void askFor_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("asked");

        // The kind is also the row's name, so a failure names the kind directly.
        for (const char *k : {"prefix", "suggestion", "form", "antonym", "example"})
            QTest::newRow(k) << QString::fromLatin1(k) << true;
        QTest::newRow("link") << "link" << false;
        QTest::newRow("unknown") << "synonym" << false;
        QTest::newRow("empty") << "" << false;
    }

    void askFor()
    {
        QFETCH(QString, kind);
        QFETCH(bool, asked);
        Rig r;
        // A kind other than the default is set first so that the reset done by update() is real.
        // Rows that change nothing can then expect "prefix" as the kind left in place.
        r.store.setKind(QStringLiteral("example"));
        r.store.update(QStringLiteral("word")); // kind back to prefix
        QCOMPARE(r.store.askFor(kind), asked);
        QCOMPARE(r.store.kind(), asked ? kind : QStringLiteral("prefix"));
        // The store only emits the event here and the test counts it; refused kinds must not emit
        // it at all.
        QCOMPARE(r.host.callNames().count(QStringLiteral("emit global_query")), asked ? 1 : 0);
        // This reads as "asked implies offered": a kind that askFor() accepts must be listed in
        // featureKinds(), while a refused kind may be listed or not.
        QVERIFY(r.store.featureKinds().contains(kind) || !asked);
    }

    void emptyQueryClearsAndDropsLateAnswer()
    {
        Rig r;
        r.store.query(QStringLiteral("hello"));
        settle();
        r.host.release(0, body(wordAnswer(QStringLiteral("first"), {QStringLiteral("hello")})));
        QTRY_VERIFY(r.store.isWord());

        bool lateCalled = false;
        r.store.query(QStringLiteral("hell"), [&] { lateCalled = true; });
        settle();
        QCOMPARE(r.host.heldCount(), 2);
        // The highlight is moved to 0 because it is -1 after the first answer, and a clear to -1
        // would otherwise go unseen.
        r.store.setSelected(0);
        r.store.update(QStringLiteral(""));
        const QString tokenBefore = r.store.uuid();
        const int refreshesBefore = r.refreshes();
        r.store.query(QStringLiteral(""));
        // The token changes even though an empty query sends nothing. The request for "hell" is
        // still open at this point, and its answer arrives under the older token.
        QVERIFY(r.store.uuid() != tokenBefore);
        QCOMPARE(r.store.remote(), QJsonObject());
        QCOMPARE(r.store.loading(), false);
        QCOMPARE(r.store.selected(), -1);
        QCOMPARE(r.store.inputChanged(), true); // clear leaves it
        QCOMPARE(r.refreshes(), refreshesBefore + 1);
        settle();
        QCOMPARE(r.host.heldCount(), 2); // nothing sent

        // A complete, valid answer is used on purpose: it has to be dropped because it is late,
        // not because of its content.
        r.host.release(1, body(wordAnswer(QStringLiteral("late"), {QStringLiteral("hello")})));
        settle();
        QCOMPARE(r.store.remote(), QJsonObject());
        QVERIFY(!lateCalled);
        // The one log line is from the first answer. A dropped answer is not logged.
        QCOMPARE(r.remoteLog().size(), 1);

        // An empty query in the same turn as a real one sends nothing either.
        r.store.query(QStringLiteral("x"));
        // Clearing also has to cancel a lookup that is still waiting for the end of the turn;
        // otherwise "x" would be sent and its answer would fill the emptied store.
        r.store.query(QStringLiteral(""));
        settle();
        QCOMPARE(r.host.heldCount(), 2);
        QCOMPARE(r.store.loading(), false);
    }

    // An older lookup's answer or failure, whichever comes first, leaves no trace; loading
    // stays on until the latest lookup ends.
    void supersededLookupLeavesNoTrace_data()
    {
        QTest::addColumn<bool>("olderFails");
        QTest::addColumn<bool>("olderFirst");
        QTest::newRow("older answer arrives first") << false << true;
        QTest::newRow("older answer arrives last") << false << false;
        QTest::newRow("older failure arrives first") << true << true;
        QTest::newRow("older failure arrives last") << true << false;
    }

    void supersededLookupLeavesNoTrace()
    {
        QFETCH(bool, olderFails);
        QFETCH(bool, olderFirst);
        Rig r;
        // Separate counters show which of the two callbacks ran, since a single total could not
        // tell the older one from the newer.
        int olderCalls = 0, newerCalls = 0;
        r.store.query(QStringLiteral("wor"), [&] { ++olderCalls; });
        settle();
        r.store.query(QStringLiteral("word"), [&] { ++newerCalls; });
        settle();
        QCOMPARE(r.host.heldCount(), 2);

        // Used before or after the newer answer, depending on the row. The checks inside hold in
        // both orders: no error line is written and the older callback stays silent.
        auto releaseOlder = [&] {
            r.host.release(0,
                           olderFails ? Result<QJsonValue>(wl::fail(QStringLiteral("request: timed out")))
                                      : body(wordAnswer(QStringLiteral("older"), {QStringLiteral("world")})));
            settle();
            QCOMPARE(r.global.error(), QStringLiteral(""));
            QCOMPARE(olderCalls, 0);
        };
        if (olderFirst) {
            releaseOlder();
            QCOMPARE(r.store.loading(), true);
            QCOMPARE(r.store.remote(), QJsonObject());
            // Still the starting value 0. An answer or a failure that was acted upon would have
            // set it to -1.
            QCOMPARE(r.store.selected(), 0);
        }
        r.host.release(1, body(wordAnswer(QStringLiteral("newer"), {QStringLiteral("words")})));
        QTRY_COMPARE(newerCalls, 1);
        if (!olderFirst)
            releaseOlder();
        QCOMPARE(tagOf(r.store.remote()), QStringLiteral("newer"));
        QCOMPARE(r.store.loading(), false);
        // One line for two lookups: only the newer answer was applied, so only it was logged.
        QCOMPARE(r.remoteLog().size(), 1);
        QCOMPARE(olderCalls, 0);
    }

    void failureKeepsPreviousAnswer_data()
    {
        QTest::addColumn<QString>("hostAnswer"); // "" = the host rejects
        QTest::addColumn<QString>("expectedError");
        QTest::addColumn<ServiceError::Kind>("kind");
        // The row passes QString(), which is null, because the test tells the two cases apart with
        // isNull(). An empty string that is not null would be sent as a body instead.
        QTest::newRow("host rejects") << QString() << QStringLiteral("服务请求失败：Error: request: timed out")
                                      << ServiceError::Kind::Transport;
        // Only the fixed beginning of the message is expected, because the rest is the parser's
        // own wording. The test checks separately that some text does follow it.
        QTest::newRow("body is not JSON")
            << QStringLiteral("<html>") << QStringLiteral("服务请求失败：Error: ") << ServiceError::Kind::BadBody;
    }

    void failureKeepsPreviousAnswer()
    {
        QFETCH(QString, hostAnswer);
        QFETCH(QString, expectedError);
        QFETCH(ServiceError::Kind, kind);
        Rig r;
        r.store.query(QStringLiteral("par"));
        settle();
        r.host.release(0, body(wordAnswer(QStringLiteral("par"), {QStringLiteral("Paris")})));
        QTRY_VERIFY(r.store.isWord());
        // A copy taken before the failing lookup. The comparison afterwards covers the whole
        // answer, candidates included, not just its tag.
        const QJsonObject previous = r.store.remote();
        QCOMPARE(r.store.answerInput(), QStringLiteral("par"));
        QVERIFY(!r.store.answerStale());

        r.store.update(QStringLiteral("pari"));
        // With the highlight at 0 and the changed flag set by update(), the resets expected after
        // the failure are visible changes.
        r.store.setSelected(0);
        bool called = false;
        r.store.query(QStringLiteral("pari"), [&] { called = true; });
        settle();
        const int refreshesBefore = r.refreshes();
        r.host.release(1,
                       hostAnswer.isNull() ? Result<QJsonValue>(wl::fail(QStringLiteral("request: timed out")))
                                           : Result<QJsonValue>(QJsonValue(hostAnswer)));
        QTRY_COMPARE(r.store.loading(), false);
        QCOMPARE(r.store.remote(), previous);
        QCOMPARE(r.store.selected(), -1);
        QCOMPARE(r.store.inputChanged(), false);
        QVERIFY2(r.global.error().startsWith(expectedError), qPrintable(r.global.error()));
        // For the bad body the expected beginning is the whole fixed part, so the prefix check
        // would also pass with no reason given. This check demands one.
        QVERIFY(r.global.error().size() > QStringLiteral("服务请求失败：Error: ").size());
        QCOMPARE(r.store.errorKind(), kind);
        // The kept answer is known to be the earlier text's.
        QCOMPARE(r.store.answerInput(), QStringLiteral("par"));
        QVERIFY(r.store.answerStale());
        QCOMPARE(r.refreshes(), refreshesBefore + 1);
        // The single line comes from the answer for "par"; a failure adds no [REMOTE] line.
        QCOMPARE(r.remoteLog().size(), 1);
        settle();
        QVERIFY(!called);

        // The next lookup clears the error line and its kind as it starts.
        r.store.query(QStringLiteral("paris"));
        // Checked right after the call with no event loop turn between, so the old error has to go
        // when the lookup starts and not when it ends.
        QCOMPARE(r.global.error(), QStringLiteral(""));
        QCOMPARE(r.store.errorKind(), ServiceError::Kind::None);
        QVERIFY(!r.store.answerStale());
        // An empty query empties the answer and what it belonged to.
        r.store.query(QString());
        QCOMPARE(r.store.answerInput(), QString());
    }

    // The running lookup ends when its answer comes, but an answer made for what is no longer
    // on screen (the text edited without a new query, another page, kind or tone) is not
    // shown as the answer to what is.
    void answerForWhatIsNoLongerOnScreenIsDropped_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("text edited, no query yet") << "edit";
        QTest::newRow("page switched") << "model";
        QTest::newRow("kind switched") << "kind";
        QTest::newRow("tone switched") << "tone";
        QTest::newRow("nothing changed") << "";
    }
    void answerForWhatIsNoLongerOnScreenIsDropped()
    {
        QFETCH(QString, change);
        Rig r;
        const QString text = QStringLiteral("a long sentence that keeps going");
        r.store.query(text);
        settle();
        // The row with an empty change matches no branch. It is the control that shows the same
        // answer being applied when the screen still matches the request.
        if (change == u"edit")
            r.store.update(text + QStringLiteral(" on"));
        else if (change == u"model")
            r.store.setModel(QStringLiteral("polish"));
        else if (change == u"kind")
            r.store.setKind(QStringLiteral("example"));
        else if (change == u"tone")
            r.settings.setToneStyle(QStringLiteral("friendly"));
        r.host.release(0, body(sentenceAnswer({QStringLiteral("一个"), QStringLiteral("长句")})));
        // Loading has to end in each row, including those where the answer is dropped, because no
        // other lookup is running that could end it later.
        QTRY_VERIFY(!r.store.loading());
        QCOMPARE(r.store.translation(), change.isEmpty() ? QStringLiteral("一个长句") : QString());
        QCOMPARE(r.store.answerInput(), change.isEmpty() ? text : QString());
        QCOMPARE(r.global.error(), QString());
        // The edit row sets this flag through update(), so here the end of the lookup clears it
        // even though its answer was not shown.
        QCOMPARE(r.store.inputChanged(), false);
    }

    void updateSetsLanguageAndLongText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("mini");

        // The pairs stand on either side of the two limits: text with a Chinese ideograph is long
        // from 13 units, other text from 30.
        QTest::newRow("zh 12") << QString(12, QChar(0x4E2D)) << "zh" << false;
        QTest::newRow("zh 13") << QString(13, QChar(0x4E2D)) << "zh" << true;
        QTest::newRow("latin 29") << QString(29, QLatin1Char('a')) << "en" << false;
        QTest::newRow("latin 30") << QString(30, QLatin1Char('a')) << "en" << true;
        // A single ideograph is enough to make the text "zh" and bring in the lower limit. This
        // string has exactly 13 characters and the next row has 12.
        QTest::newRow("one ideograph among latin words, 13") << QStringLiteral("see 中 and got") << "zh" << true;
        QTest::newRow("one ideograph among latin words, 12") << QStringLiteral("see 中 and go") << "zh" << false;
        QTest::newRow("accented latin 30") << QString(30, QChar(0xE9)) << "en" << true;
        // Kana is not Chinese: threshold 30 even though the text is "long" by 13.
        QTest::newRow("kana 20") << QString(20, QChar(0x3042)) << "en" << false;
        // Counted in UTF-16 units: 15 characters outside the BMP are 30 units.
        QTest::newRow("astral 15") << QString::fromUcs4(std::u32string(15, U'\U0001F600').c_str()) << "en" << true;
        QTest::newRow("empty") << QString() << "en" << false;
    }

    void updateSetsLanguageAndLongText()
    {
        QFETCH(QString, text);
        QFETCH(QString, source);
        QFETCH(bool, mini);
        Rig r;
        // A kind left over from a feature of the row must not survive new text; starting from
        // "antonym" makes the return to "prefix" visible.
        r.store.setKind(QStringLiteral("antonym"));
        r.store.update(text);
        QCOMPARE(r.store.kind(), QStringLiteral("prefix"));
        QCOMPARE(r.store.inputChanged(), true);
        QCOMPARE(r.store.input(), text);
        QCOMPARE(r.store.source(), source);
        QCOMPARE(r.store.isZH(), source == QLatin1String("zh"));
        QCOMPARE(r.store.miniInput(), mini);
        settle();
        // The queue has been drained, so no delayed request is on its way: update() alone never
        // looks anything up.
        QCOMPARE(r.host.callNames().filter(QStringLiteral("request")).size(), 0);
    }

    void engineFollowsKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("isAI");
        // clang-format off
        QTest::newRow("prefix") << "prefix" << "" << false;
        // The engine and isAI() are separate rules: "form" sends no engine and still counts as AI.
        QTest::newRow("form") << "form" << "" << true;
        QTest::newRow("suggestion") << "suggestion" << "ai" << true;
        QTest::newRow("antonym") << "antonym" << "ai" << true;
        QTest::newRow("example") << "example" << "ai" << true;
        // clang-format on
    }

    void engineFollowsKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, engine);
        QFETCH(bool, isAI);
        Rig r;
        // The page name becomes the last part of the request's path, checked below as "/polish?".
        // A page other than the default shows that it is not fixed to "translation".
        r.store.setModel(QStringLiteral("polish"));
        r.store.setKind(kind);
        QCOMPARE(r.store.isAI(), isAI);
        r.store.query(QStringLiteral("good"));
        settle();
        QCOMPARE(r.sentValue(0, QStringLiteral("kind")), kind);
        QCOMPARE(r.sentValue(0, QStringLiteral("engine")), engine);
        QVERIFY(r.host.heldUrl(0).contains(QStringLiteral("/polish?")));
        r.host.release(0, body(wordAnswer(QStringLiteral("good"), {})));
        QTRY_COMPARE(r.store.loading(), false);
        QCOMPARE(r.store.isAI(), isAI); // a word answer does not change it for these kinds
    }

    void isAIRule_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("word");
        QTest::addColumn<bool>("defaultUseAI");
        QTest::addColumn<bool>("isAI");
        QTest::newRow("prefix, word, AI off") << "prefix" << true << false << false;
        QTest::newRow("prefix, no word, AI off") << "prefix" << false << false << false;
        QTest::newRow("prefix, no word, AI on") << "prefix" << false << true << true;
        QTest::newRow("prefix, word, AI on") << "prefix" << true << true << false;
        QTest::newRow("suggestion, word, AI off") << "suggestion" << true << false << true;
    }

    void isAIRule()
    {
        QFETCH(QString, kind);
        QFETCH(bool, word);
        QFETCH(bool, defaultUseAI);
        QFETCH(bool, isAI);
        Rig r;
        r.store.setKind(kind);
        // The answer is put in directly, without a lookup. Either shape will do, because isWord()
        // depends on the word entry and not on how the answer arrived.
        r.store.setRemote(word ? wordAnswer(QStringLiteral("w"), {}) : sentenceAnswer({QStringLiteral("句")}));
        QSignalSpy spy(&r.store, &TranslateStore::isAIUpdated);
        // Set after the answer is in place, so isAI() has to be worked out from the current
        // setting and not remembered from the time of the answer. For "prefix" the setting counts
        // only when there is no word.
        r.settings.setDefaultUseAI(defaultUseAI); // follows the setting as it changes
        QCOMPARE(r.store.isAI(), isAI);
        QCOMPARE(r.store.isWord(), word);
        QCOMPARE(r.store.longText(), !word);
    }

    void longTextNeedsNoWord()
    {
        Rig r;
        QJsonObject both = wordAnswer(QStringLiteral("w"), {});
        // With both parts present the word decides: this is not long text, yet translation() still
        // gives the joined pieces.
        both.insert(QStringLiteral("translations"), sentenceAnswer({QStringLiteral("词")}).value("translations"));
        r.store.setRemote(both);
        QVERIFY(!r.store.longText());
        QCOMPARE(r.store.translation(), QStringLiteral("词"));
        // Lacking a word is not enough either. An empty translation list is not long text, so the
        // condition needs at least one piece and no word.
        r.store.setRemote(QJsonObject{{QStringLiteral("translations"), QJsonArray()}});
        QVERIFY(!r.store.longText());
        QCOMPARE(r.store.translation(), QString());
    }

    void answerWithoutCandidates()
    {
        Rig r;
        r.store.query(QStringLiteral("hi"));
        settle();
        // The word object is empty and the candidates key is absent. Both completion getters must
        // cope with an empty list and return an empty string.
        r.host.release(0, body(QJsonObject{{QStringLiteral("word"), QJsonObject()}}));
        QTRY_COMPARE(r.store.loading(), false);
        // toArray() gives an empty array for a missing key too, so this holds whether the store
        // adds an empty list or leaves the key out.
        QCOMPARE(r.store.remote().value("candidates").toArray(), QJsonArray());
        QCOMPARE(r.store.firstCandidate(), QString());
        QCOMPARE(r.store.selectedCandidate(), QString());
    }

    void firstCandidateHiddenWhileLoading()
    {
        Rig r;
        r.store.query(QStringLiteral("hel"));
        settle();
        r.host.release(0, body(wordAnswer(QStringLiteral("hel"), {QStringLiteral("hello")})));
        QTRY_COMPARE(r.store.firstCandidate(), QStringLiteral("hello"));
        // The answer was made for "hel" and the text has since grown to "Hell". The completion is
        // rebuilt from what is typed now, "Hell" plus "o", so the typed capital stays as it is.
        r.store.update(QStringLiteral("Hell"));
        QCOMPARE(r.store.firstCandidate(), QStringLiteral("Hello")); // follows the typed casing
        r.store.query(QStringLiteral("Hell"));
        // Hidden inside the call, before a request has gone out, so a completion from the previous
        // answer is not offered for a text that is being looked up.
        QCOMPARE(r.store.firstCandidate(), QString());
        QCOMPARE(r.store.selectedCandidate(), QString());
    }

    void tokensAreFreshVersion4Uuids()
    {
        Rig r;
        // The 4 that opens the third group is the version digit, and the first digit of the fourth
        // group is limited to 8, 9, a or b by the variant bits of the UUID standard.
        const QRegularExpression v4(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            // Even rounds send an empty query and odd ones a real text, so both paths must produce
            // a new token. The event loop does not run inside the loop, so these queries send
            // nothing while it lasts.
            r.store.query(i % 2 ? QStringLiteral("x") : QString());
            QVERIFY2(v4.match(r.store.uuid()).hasMatch(), qPrintable(r.store.uuid()));
            seen.insert(r.store.uuid());
        }
        // A set drops duplicates, so 200 entries from 200 rounds means that no token was used
        // twice.
        QCOMPARE(seen.size(), 200);
    }

    void resizeWindow_data()
    {
        QTest::addColumn<QVariantMap>("size");
        QTest::addColumn<QSizeF>("window");
        // No row's result could produce this size by chance, so finding it again means that the
        // window was not touched.
        const QSizeF unchanged(123, 45);
        // The width given is ignored and the window gets 550; the height grows by 40, so 300
        // becomes 340. The fractional row shows that nothing is rounded: 100.5 becomes 140.5.
        QTest::newRow("height 300") << QVariantMap{{"width", 10}, {"height", 300}} << QSizeF(550, 340);
        QTest::newRow("height 0") << QVariantMap{{"width", 700}, {"height", 0}} << unchanged;
        QTest::newRow("fractional") << QVariantMap{{"width", 0}, {"height", 100.5}} << QSizeF(550, 140.5);
        QTest::newRow("no height") << QVariantMap{{"width", 300}} << unchanged;
        QTest::newRow("negative height") << QVariantMap{{"height", -80}} << unchanged;
    }

    void resizeWindow()
    {
        QFETCH(QVariantMap, size);
        QFETCH(QSizeF, window);
        Rig r;
        // Set after the Rig is built and just before the call, so only resize() can have changed
        // it by the time it is compared.
        r.host.size = QSizeF(123, 45);
        r.store.resize(size);
        QCOMPARE(r.host.size, window);
    }

    void setKindSuggation()
    {
        Rig r;
        r.store.setKindSuggation(true);
        QCOMPARE(r.store.kind(), QStringLiteral("suggestion"));
        // Called while the kind is "suggestion", so false has to switch back to "prefix" and is
        // not merely a request to do nothing.
        r.store.setKindSuggation(false);
        QCOMPARE(r.store.kind(), QStringLiteral("prefix"));
    }
};

// This main creates a QCoreApplication, which supplies the event loop that the timers and waits
// need, without requiring a display. The .moc include after it is needed because the Q_OBJECT
// class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestTranslateStore)
#include "tst_translatestore.moc"
