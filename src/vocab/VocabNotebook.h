#pragma once

#include "core/Result.h"
#include "vocab/VocabEntry.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <optional>

struct sqlite3;

namespace wl {

// One answer of the review log.
struct ReviewLogRow {
    QString word;
    QDateTime at; // UTC
    Grade grade = Grade::Good;
    int intervalDays = 0; // the interval this answer gave
    int lastIntervalDays = 0;
};

// The vocabulary notebook: one SQLite file in WAL mode holding the saved words with their
// review state, the review log and the lookup history. Every change is one transaction taken
// with the write lock up front, so another process (a second app, wordlark-cli) waits its turn
// instead of failing, and a process killed at any moment leaves the last committed state.
// Thread: one connection per instance; use an instance from one thread at a time.
class VocabNotebook
{
public:
    ~VocabNotebook();

    // Opens (creating the file and its folder when missing) and brings the schema up to date.
    static Result<std::unique_ptr<VocabNotebook>> open(const QString &path);
    // ${XDG_DATA_HOME:-~/.local/share}/com.vintral.translator/vocabulary.sqlite
    static QString defaultPath();

    struct Save {
        QString word; // the base form; must not be empty
        QString form; // the form met ("" or the same as word: none)
        QString phonetic;
        QString meaning;
        QString context; // "" keeps the sentence already stored
        QString app;     // "" keeps the application already stored
        QDateTime at;    // when; invalid: now
    };
    // Adds the word, or updates it when it is there: phonetic, meaning, sentence, application
    // and form are replaced by the non-empty ones given, and the word counts one more meeting.
    // A new word starts with the lookups the history holds for it (at least 1).
    Result<VocabEntry> save(const Save &save);

    Result<std::optional<VocabEntry>> find(const QString &word) const;
    // Every word, oldest first.
    Result<QList<VocabEntry>> list() const;
    Result<int> count() const;

    // Answers a review of `word` at `at`. Fails, changing nothing, when the word is not in the
    // notebook or `at` lies before its last review.
    Result<VocabEntry> review(const QString &word, Grade grade, const QDateTime &at);
    // What each answer would give now, without changing anything: the intervals in days of
    // again, hard, good and easy.
    static std::array<int, 4> previewIntervals(const VocabEntry &entry, const QDateTime &at);
    // Whole local days from the last review to `at` (0 for a new word).
    static int elapsedDays(const VocabEntry &entry, const QDateTime &at);

    // Fails when the word is not in the notebook.
    Result<void> remove(const QString &word);

    // The word due first among those due by the end of `now`'s local day.
    Result<std::optional<VocabEntry>> nextDue(const QDateTime &now) const;
    // How many are due by the end of `now`'s local day.
    Result<int> dueCount(const QDateTime &now) const;
    // The earliest due time of all words, nullopt for an empty notebook.
    Result<std::optional<QDateTime>> earliestDue() const;
    // Answers given on each of `days` local days from `first` on.
    Result<QList<int>> reviewsPerDay(const QDate &first, int days) const;
    Result<QList<ReviewLogRow>> reviewLog() const;

    // Counts one lookup in the history (and in the word's count when it is saved).
    Result<void> recordLookup(const QString &word, const QString &where, const QDateTime &at);
    Result<int> historyCount(const QString &word) const;
    Result<void> clearHistory();

    // Adds or merges `entries` in one transaction (all or nothing). A word already there takes
    // the non-empty texts given and keeps its review state unless the entry's has more reviews.
    struct ImportSummary {
        int added = 0;
        int updated = 0;
    };
    Result<ImportSummary> importEntries(const QList<VocabEntry> &entries);

private:
    explicit VocabNotebook(sqlite3 *db)
        : m_db(db)
    {
    }
    Result<void> exec(const char *sql) const;
    Result<void> ensureSchema();
    Result<std::optional<VocabEntry>> findKey(const QString &key) const;
    Result<void> writeEntry(const QString &key, const VocabEntry &e, bool insert);
    template <class F>
    auto inTransaction(F &&body) -> decltype(body());

    sqlite3 *m_db = nullptr;
};

} // namespace wl
