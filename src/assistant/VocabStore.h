#pragma once

#include "core/Result.h"
#include "vocab/VocabEntry.h"

#include <QAbstractListModel>
#include <QDate>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>

class QThread;

namespace wl {

class HostChannel;
class LookupEngine;
class VocabWorker;

// The review history as days, oldest first (one row per day of VocabStore::historyDays days
// ending today). Roles: `date` (QDate), `count` (answers given that day), `level` (0 none,
// 1 one or two, 2 three to five, 3 six to nine, 4 ten or more).
class ReviewDaysModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { DateRole = Qt::UserRole + 1, CountRole, LevelRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_counts.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void set(const QDate &first, const QList<int> &counts);
    static int levelOf(int count);
    QDate first() const { return m_first; }
    const QList<int> &counts() const { return m_counts; }
Q_SIGNALS:
    void countChanged();

private:
    QDate m_first;
    QList<int> m_counts;
};

// The `vocab` store: the vocabulary notebook as the views see it. Saving a word, counting a
// lookup in the history and every read of the review page run on the store's own worker
// thread (the notebook's SQLite file); their outcome comes back as property changes and
// signals on the UI thread, a few milliseconds later.
//
// Review page: `refresh` reads the card due first (`hasCard`, `word` … `intervals`), how many
// are due, when the next one is when none is, and the review history (`days`). `answer(1…4)`
// grades the card on show and moves to the next one.
// Thread: the front end's (UI) thread. `host` must outlive the store.
class VocabStore : public QObject
{
    Q_OBJECT
    // The first refresh has come back.
    Q_PROPERTY(bool loaded READ loaded NOTIFY cardUpdated)
    Q_PROPERTY(bool hasCard READ hasCard NOTIFY cardUpdated)
    Q_PROPERTY(QString word READ word NOTIFY cardUpdated)
    Q_PROPERTY(QString form READ form NOTIFY cardUpdated)
    Q_PROPERTY(QString phonetic READ phonetic NOTIFY cardUpdated)
    Q_PROPERTY(QString meaning READ meaning NOTIFY cardUpdated)
    Q_PROPERTY(QString context READ context NOTIFY cardUpdated)
    // The word within `context`: its start and length in UTF-16 units (-1, 0: not found).
    Q_PROPERTY(int markStart READ markStart NOTIFY cardUpdated)
    Q_PROPERTY(int markLength READ markLength NOTIFY cardUpdated)
    // Reviews so far of the card on show.
    Q_PROPERTY(int reps READ reps NOTIFY cardUpdated)
    // Days until the next review for again, hard, good, easy.
    Q_PROPERTY(QVariantList intervals READ intervals NOTIFY cardUpdated)
    Q_PROPERTY(bool revealed READ revealed NOTIFY revealedUpdated)
    Q_PROPERTY(int dueCount READ dueCount NOTIFY cardUpdated)
    Q_PROPERTY(int total READ total NOTIFY cardUpdated)
    // When no card is due: when the next one is (invalid for an empty notebook).
    Q_PROPERTY(QDateTime nextDue READ nextDue NOTIFY cardUpdated)
    Q_PROPERTY(wl::ReviewDaysModel *days READ days CONSTANT)
    // What the notebook could not do ("" when all went well): SQLite's or the file's reason.
    Q_PROPERTY(QString error READ error NOTIFY errorUpdated)
    // "setting.history.enabled" (true when absent): lookups are counted in the history.
    Q_PROPERTY(bool historyEnabled READ historyEnabled NOTIFY historyEnabledUpdated)
    // The word the window shows an answer for, and whether the notebook has it (its base form).
    Q_PROPERTY(QString currentWord READ currentWord WRITE setCurrentWord NOTIFY currentWordUpdated)
    Q_PROPERTY(bool currentSaved READ currentSaved NOTIFY currentWordUpdated)

public:
    static constexpr int historyDays = 360;
    static inline const QString historyKey = QStringLiteral("setting.history.enabled");

    // `path`: the notebook file. `dictionary` (may be null): base forms and meanings for saved
    // words, read on the worker thread.
    VocabStore(HostChannel &host, QString path, std::shared_ptr<const LookupEngine> dictionary = nullptr,
               QObject *parent = nullptr);
    ~VocabStore() override;

    bool loaded() const { return m_loaded; }
    bool hasCard() const { return m_card.has_value(); }
    QString word() const { return m_card ? m_card->word : QString(); }
    QString form() const { return m_card ? m_card->form : QString(); }
    // Without the slashes or brackets some sources put around it (the view adds its own).
    QString phonetic() const;
    QString meaning() const { return m_card ? m_card->meaning : QString(); }
    QString context() const { return m_card ? m_card->context : QString(); }
    int markStart() const { return int(m_mark.start); }
    int markLength() const { return int(m_mark.length); }
    int reps() const { return m_card ? m_card->card.reps : 0; }
    QVariantList intervals() const;
    bool revealed() const { return m_revealed; }
    int dueCount() const { return m_dueCount; }
    int total() const { return m_total; }
    QDateTime nextDue() const { return m_nextDue; }
    ReviewDaysModel *days() { return &m_days; }
    QString error() const { return m_error; }
    bool historyEnabled() const { return m_historyEnabled; }
    QString path() const { return m_path; }
    QString currentWord() const { return m_currentWord; }
    bool currentSaved() const { return m_currentSaved; }
    // Asks the notebook (on the worker) whether it has the word; "" for none.
    void setCurrentWord(const QString &word);

    // Reads the review page's state afresh (at `now`: the current time when invalid).
    Q_INVOKABLE void refresh();
    void refreshAt(const QDateTime &now);
    Q_INVOKABLE void reveal();
    // Grades the card on show: 1 again, 2 hard, 3 good, 4 easy. Ignored without a card, for
    // another number, and while the previous answer is being written.
    Q_INVOKABLE void answer(int grade);

    // Saves a word: {word, phonetic, meaning, context, app} (only `word` is needed). The word
    // is stored under its base form when the dictionary knows one, with that form's phonetic
    // and meaning. Returns at once; `saved` tells how it went.
    Q_INVOKABLE void save(const QVariantMap &word);
    // The same for a lookup answer (an answer object): its first phonetic and its sense
    // groups as the meaning.
    void saveAnswer(const QString &word, const QJsonObject &answer, const QString &context, const QString &app);
    // Counts a lookup of `word` in `where` ("launcher", "pick") while the history is on.
    Q_INVOKABLE void recordLookup(const QString &word, const QString &where);
    QCoro::Task<> recordLookupTask(QString word, QString where);
    Q_INVOKABLE void clearHistory();

    // Reads and writes "setting.history.enabled".
    QCoro::Task<Result<void>> loadSettings();
    Q_INVOKABLE void loadSetting();
    QCoro::Task<Result<void>> switchHistoryEnabled(bool value);
    Q_INVOKABLE void setHistoryEnabled(bool value);

Q_SIGNALS:
    void cardUpdated();
    void revealedUpdated();
    void errorUpdated();
    void historyEnabledUpdated();
    void currentWordUpdated();
    // A save ended: the base form stored (ok) or the word given and why not (error()).
    void saved(const QString &word, bool ok);
    // An answer was stored (ok) or refused.
    void answered(bool ok);
    void historyCleared(bool ok);
    // A lookup has been written to the history (tests and benchmarks wait on it).
    void lookupRecorded(const QString &word);

public:
    // What a worker job read, applied on the UI thread (VocabStore.cpp).
    struct Snapshot;

private:
    void apply(const Snapshot &s);
    void setError(const QString &e);
    // Runs `job` on the worker; it returns the snapshot to apply back here.
    void post(std::function<void(VocabWorker &)> job);

    HostChannel &m_host;
    QString m_path;
    QThread *m_thread = nullptr;
    VocabWorker *m_worker = nullptr;

    bool m_loaded = false;
    std::optional<VocabEntry> m_card;
    TextSpan m_mark;
    std::array<int, 4> m_intervals{};
    bool m_revealed = false;
    bool m_answering = false;
    int m_dueCount = 0;
    int m_total = 0;
    QDateTime m_nextDue;
    ReviewDaysModel m_days;
    QString m_error;
    bool m_historyEnabled = true;
    QString m_currentWord;
    bool m_currentSaved = false;
    quint64 m_currentAsk = 0; // the latest setCurrentWord's number: older answers are dropped
};

} // namespace wl
