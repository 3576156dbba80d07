/*
 * Manages the vocabulary notebook from the command line. The first argument selects a subcommand,
 * which parses the rest with the shared option parser, checks the values, opens the notebook at
 * its default path and prints what was done. Checks come before the opening, so a wrong argument
 * leaves the notebook alone. Failures end in one function that writes the message and yields
 * status 1, and results go to stdout with status 0.
 */
#include "cli/VocabCommand.h"

#include "core/WholeFile.h"
#include "engine/DictionaryLocation.h"
#include "engine/LookupEngine.h"
#include "vocab/AnkiPackage.h"
#include "vocab/DictionaryWords.h"
#include "vocab/VocabCsv.h"
#include "vocab/VocabNotebook.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

#include <cstdio>

namespace wl {

namespace {

const char kUsage[] = "usage: wordlark-cli vocab add WORD [--context SENTENCE]\n"
                      "       wordlark-cli vocab list [--json]\n"
                      "       wordlark-cli vocab review WORD again|hard|good|easy [--at ISO-8601]\n"
                      "       wordlark-cli vocab export --anki FILE | --csv FILE\n"
                      "       wordlark-cli vocab import --csv FILE\n"
                      "       wordlark-cli vocab remove WORD\n";

// Returns the status, so that a subcommand can end with `return refuse(...)`. Bad usage gives 1
// just as a failed operation does; withUsage only adds the usage text.
int refuse(const QString &why, bool withUsage = false)
{
    QTextStream err(stderr);
    err << "wordlark-cli vocab: " << why << '\n';
    if (withUsage)
        err << kUsage;
    return 1;
}

// Splits `args` into positional values and the options named in `valued` (each takes the
// next argument) and `flags`.
struct Parsed {
    QStringList positional;
    // A flag is stored with an empty value, so test for it with contains() and not by its value.
    QHash<QString, QString> options;
    // Not empty when parsing stopped early. The other two fields are then incomplete, so callers
    // check this first.
    QString error;
};

// Arguments with a single dash are positional, as is everything after "--". An option in neither
// list is an error.
Parsed parse(const QStringList &args, const QStringList &valued, const QStringList &flags)
{
    Parsed p;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--")) {
            p.positional += args.mid(i + 1);
            break;
        }
        if (a.startsWith(QLatin1String("--"))) {
            QString name = a;
            QString value;
            bool inlineValue = false;
            // Splits at the first "=", so the value may contain more of them: "--at=2026-12-19"
            // gives the name "--at" and the value "2026-12-19". An empty value, as in
            // "--context=", is accepted.
            if (const qsizetype eq = a.indexOf(u'='); eq > 0) {
                name = a.left(eq);
                value = a.mid(eq + 1);
                inlineValue = true;
            }
            if (valued.contains(name)) {
                if (!inlineValue) {
                    if (i + 1 >= args.size()) {
                        p.error = QStringLiteral("%1 needs a value").arg(name);
                        return p;
                    }
                    // The next argument is taken as it is, even if it starts with "--".
                    value = args[++i];
                }
                // insert() would silently replace the first value, so a repeated option is
                // refused. A repeated flag carries no value to lose and is let through.
                if (p.options.contains(name)) {
                    p.error = QStringLiteral("%1 given twice").arg(name);
                    return p;
                }
                p.options.insert(name, value);
            } else if (flags.contains(name) && !inlineValue) {
                p.options.insert(name, QString());
            } else {
                // A known flag with a value, such as "--json=1", ends here too, and the message
                // shows the whole argument.
                p.error = QStringLiteral("unknown option %1").arg(a);
                return p;
            }
            continue;
        }
        p.positional << a;
    }
    return p;
}

// The caller owns the notebook, which is destroyed when the subcommand returns.
Result<std::unique_ptr<VocabNotebook>> openBook()
{
    return VocabNotebook::open(VocabNotebook::defaultPath());
}

QString shortMeaning(const QString &meaning)
{
    // Line breaks are replaced before measuring, because each one grows into two characters. A
    // result of 60 characters stays whole; one of 61 becomes 59 plus the ellipsis, again 60.
    QString m = meaning;
    m.replace(u'\n', QStringLiteral("; "));
    return m.size() > 60 ? m.left(59) + QChar(0x2026) : m;
}

// Stores the dictionary's base form as the word and the typed text as the form. If the dictionary
// gives "run" for "ran", the word is "run" and the form "ran".
int add(const QStringList &args)
{
    const Parsed p = parse(args, {QStringLiteral("--context")}, {});
    if (!p.error.isEmpty())
        return refuse(p.error, true);
    if (p.positional.size() != 1)
        return refuse(p.positional.isEmpty() ? QStringLiteral("add needs a WORD")
                                             : QStringLiteral("add takes one WORD (quote a phrase)"),
                      true);
    const QString met = p.positional.front().trimmed();
    if (vocabKey(met).isEmpty())
        return refuse(QStringLiteral("the word is empty"));
    VocabNotebook::Save save;
    // Stands when the dictionary does not know the word; the entry then has no phonetic or meaning
    // from here.
    save.word = met;
    const auto engine = std::make_shared<const LookupEngine>(defaultDictionaryPath());
    if (auto known = DictionaryWords(engine).describe(met)) {
        save.word = known->base;
        save.phonetic = known->phonetic;
        save.meaning = known->meaning;
    }
    save.form = met;
    save.context = p.options.value(QStringLiteral("--context"));
    auto book = openBook();
    if (!book)
        return refuse(book.error());
    auto saved = (*book)->save(save);
    if (!saved)
        return refuse(saved.error());
    QTextStream out(stdout);
    // Prints what the notebook returned, not what was typed, so the user sees under which word the
    // entry is kept.
    out << "saved " << saved->word;
    if (!saved->form.isEmpty())
        out << " (" << saved->form << ")";
    out << '\n';
    return 0;
}

int list(const QStringList &args)
{
    const Parsed p = parse(args, {}, {QStringLiteral("--json")});
    if (!p.error.isEmpty())
        return refuse(p.error, true);
    if (!p.positional.isEmpty())
        return refuse(QStringLiteral("list takes no words"), true);
    auto book = openBook();
    if (!book)
        return refuse(book.error());
    auto entries = (*book)->list();
    if (!entries)
        return refuse(entries.error());
    QTextStream out(stdout);
    if (p.options.contains(QStringLiteral("--json"))) {
        // One word a line inside the array: readable, and written without building a tree.
        QByteArray json("[");
        // 512 bytes an entry is an estimate that spares reallocations; longer entries simply make
        // the array grow.
        json.reserve(entries->size() * 512);
        for (qsizetype i = 0; i < entries->size(); ++i) {
            // The comma goes before each entry but the first, so none trails after the last. With
            // no entries the output is "[]" and a newline.
            json.append(i ? ",\n  " : "\n  ");
            (*entries)[i].appendJson(json);
        }
        json.append(entries->isEmpty() ? "]\n" : "\n]\n");
        // Writes the finished bytes straight to stdout. The text stream has nothing buffered at
        // this point, so the output cannot get out of order.
        std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
        std::fflush(stdout);
        return 0;
    }
    for (const VocabEntry &e : *entries) {
        out << e.word;
        if (!e.phonetic.isEmpty())
            out << "  " << e.phonetic;
        // Shows the local calendar day: an entry due at 23:30 UTC on 19 December is listed under
        // the 20th in a zone one hour ahead.
        out << "  due " << e.due.toLocalTime().date().toString(Qt::ISODate);
        if (!e.meaning.isEmpty())
            out << "  " << shortMeaning(e.meaning);
        out << '\n';
    }
    return 0;
}

// Word, grade and time are all checked before the notebook is opened, so a mistyped grade or date
// records no review.
int review(const QStringList &args)
{
    const Parsed p = parse(args, {QStringLiteral("--at")}, {});
    if (!p.error.isEmpty())
        return refuse(p.error, true);
    if (p.positional.size() != 2)
        return refuse(QStringLiteral("review needs a WORD and a grade (again, hard, good or easy)"), true);
    const QString word = p.positional[0];
    if (vocabKey(word).isEmpty())
        return refuse(QStringLiteral("the word is empty"));
    const auto grade = gradeFromName(p.positional[1]);
    if (!grade)
        return refuse(QStringLiteral("unknown grade “%1”: use again, hard, good or easy").arg(p.positional[1]));
    // The review counts as made now unless --at gives another moment.
    QDateTime at = QDateTime::currentDateTimeUtc();
    if (p.options.contains(QStringLiteral("--at"))) {
        const auto parsed = parseIsoTime(p.options.value(QStringLiteral("--at")));
        if (!parsed)
            return refuse(
                QStringLiteral("--at “%1” is no ISO 8601 date or time (e.g. 2026-12-19 or 2026-12-19T09:30:00Z)")
                    .arg(p.options.value(QStringLiteral("--at"))));
        at = *parsed;
    }
    auto book = openBook();
    if (!book)
        return refuse(book.error());
    auto done = (*book)->review(word, *grade, at);
    if (!done)
        return refuse(done.error());
    QTextStream(stdout) << done->word << ": " << gradeName(*grade) << ", next in " << done->intervalDays
                        << (done->intervalDays == 1 ? " day" : " days") << " (" << isoTime(done->due) << ")\n";
    return 0;
}

// Adds the file name to the error, as the caller passes it on without further context.
Result<void> writeFile(const QString &path, const QByteArray &data)
{
    if (Result<void> written = writeWholeFile(path, data, false); !written)
        return fail(QStringLiteral("cannot write %1: %2").arg(path, written.error()));
    return {};
}

int exportTo(const QStringList &args)
{
    const Parsed p = parse(args, {QStringLiteral("--anki"), QStringLiteral("--csv")}, {});
    if (!p.error.isEmpty())
        return refuse(p.error, true);
    // The parser refuses a repeated option, so a size of 1 means exactly one of the two formats;
    // none or both are turned away.
    if (!p.positional.isEmpty() || p.options.size() != 1)
        return refuse(QStringLiteral("export needs one of --anki FILE or --csv FILE"), true);
    const bool anki = p.options.contains(QStringLiteral("--anki"));
    // The single option left by the check above, whichever format it names.
    const QString path = p.options.cbegin().value();
    if (path.isEmpty())
        return refuse(QStringLiteral("the file name is empty"));
    auto book = openBook();
    if (!book)
        return refuse(book.error());
    auto entries = (*book)->list();
    if (!entries)
        return refuse(entries.error());
    // The whole export is built in memory first, so a failure to list, read the log or build the
    // package happens before the target file is touched.
    QByteArray data;
    if (anki) {
        // The review history goes into the Anki package alone; the CSV is written from the
        // entries.
        auto log = (*book)->reviewLog();
        if (!log)
            return refuse(log.error());
        auto built = anki::package(*entries, *log);
        if (!built)
            return refuse(built.error());
        data = std::move(*built);
    } else {
        data = vocabcsv::write(*entries);
    }
    if (auto r = writeFile(path, data); !r)
        return refuse(r.error());
    QTextStream(stdout) << "exported " << entries->size() << (entries->size() == 1 ? " word" : " words") << " to "
                        << path << '\n';
    return 0;
}

int importFrom(const QStringList &args)
{
    const Parsed p = parse(args, {QStringLiteral("--csv")}, {});
    if (!p.error.isEmpty())
        return refuse(p.error, true);
    if (!p.positional.isEmpty() || !p.options.contains(QStringLiteral("--csv")))
        return refuse(QStringLiteral("import needs --csv FILE"), true);
    const QString path = p.options.value(QStringLiteral("--csv"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // The file is read and parsed completely before the notebook is opened, so a CSV that does not
    // parse changes nothing in it.
    auto entries = vocabcsv::read(file.readAll());
    if (!entries)
        return refuse(QStringLiteral("%1: %2").arg(path, entries.error()));
    auto book = openBook();
    if (!book)
        return refuse(book.error());
    auto summary = (*book)->importEntries(*entries);
    if (!summary)
        return refuse(summary.error());
    QTextStream(stdout) << "imported " << summary->added << " new, " << summary->updated << " updated\n";
    return 0;
}

int remove(const QStringList &args)
{
    // There are no options to accept, so an argument that starts with "--" is an error unless a
    // bare "--" comes before it.
    const Parsed p = parse(args, {}, {});
    if (!p.error.isEmpty())
        return refuse(p.error, true);
    if (p.positional.size() != 1)
        return refuse(QStringLiteral("remove needs one WORD"), true);
    auto book = openBook();
    if (!book)
        return refuse(book.error());
    if (auto r = (*book)->remove(p.positional.front()); !r)
        return refuse(r.error());
    QTextStream(stdout) << "removed " << p.positional.front().trimmed() << '\n';
    return 0;
}

} // namespace

int runVocabCommand(const QStringList &args)
{
    if (args.isEmpty())
        return refuse(QStringLiteral("what to do?"), true);
    const QString sub = args.front();
    // The subcommand's own name is dropped, so the handlers see just their options and words.
    const QStringList rest = args.mid(1);
    if (sub == QLatin1String("add"))
        return add(rest);
    if (sub == QLatin1String("list"))
        return list(rest);
    if (sub == QLatin1String("review"))
        return review(rest);
    if (sub == QLatin1String("export"))
        return exportTo(rest);
    if (sub == QLatin1String("import"))
        return importFrom(rest);
    if (sub == QLatin1String("remove"))
        return remove(rest);
    return refuse(QStringLiteral("unknown command “%1”").arg(sub), true);
}

} // namespace wl
