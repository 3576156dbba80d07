/*
 * Keeps a vocabulary notebook off the UI thread: a worker object living in a low-priority thread
 * opens the notebook and runs queued jobs against it one at a time. The review, save, lookup and
 * history calls post a job that fills a Snapshot by value, then queue a functor back to the store,
 * where apply() copies the result into the members behind the properties and emits the signals.
 * Store members belong to the UI thread, so a job works on captured copies and touches the store
 * again inside that second functor. The history switch goes another way, through coroutines that
 * wait on the host's settings store.
 */
#include "assistant/VocabStore.h"

#include "assistant/HostChannel.h"
#include "assistant/SettingStore.h"
#include "engine/LookupEngine.h"
#include "vocab/DictionaryWords.h"
#include "vocab/VocabNotebook.h"

#include <QJsonDocument>
#include <QPointer>
#include <QThread>

namespace wl {

// Lives in the store's thread: the notebook's connection (opened on first use) and the
// dictionary reader.
class VocabWorker : public QObject
{
public:
    VocabWorker(QString path, std::shared_ptr<const LookupEngine> dictionary)
        : m_path(std::move(path))
        , m_words(std::move(dictionary))
    {
    }
    // Called from jobs, so the notebook is opened in the worker's thread by whichever job needs it
    // first. A failed open leaves m_book null, so the next job tries again. The worker keeps
    // ownership of the returned pointer.
    Result<VocabNotebook *> book()
    {
        if (!m_book) {
            auto opened = VocabNotebook::open(m_path);
            if (!opened)
                return fail(opened.error());
            m_book = std::move(*opened);
        }
        return m_book.get();
    }
    const DictionaryWords &words() const { return m_words; }

private:
    QString m_path;
    DictionaryWords m_words;
    std::unique_ptr<VocabNotebook> m_book;
};

// Copied from the worker to the UI thread. With reviewState false, apply() takes just the error
// and leaves the card, counts and days as they were.
struct VocabStore::Snapshot {
    QString error;
    bool reviewState = false; // the fields below were read
    std::optional<VocabEntry> card;
    std::array<int, 4> intervals{};
    int dueCount = 0;
    int total = 0;
    // Filled in when no card is due; otherwise it stays invalid.
    QDateTime nextDue;
    // The day that days[0] counts; entry i belongs to first plus i days.
    QDate first;
    QList<int> days;
};

namespace {

// The review page's state at `now`.
void readState(VocabNotebook &book, const QDateTime &now, VocabStore::Snapshot &s);

} // namespace

QVariant ReviewDaysModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_counts.size())
        return {};
    const int count = m_counts[index.row()];
    switch (role) {
    case DateRole: return m_first.addDays(index.row());
    case CountRole: return count;
    case LevelRole: return levelOf(count);
    default: return {};
    }
}

QHash<int, QByteArray> ReviewDaysModel::roleNames() const
{
    return {{DateRole, "date"}, {CountRole, "count"}, {LevelRole, "level"}};
}

// The limits are tested from the bottom up: 4 fails `<= 2`, passes `<= 5` and gives level 2. A
// negative count falls into level 0.
int ReviewDaysModel::levelOf(int count)
{
    return count <= 0 ? 0 : count <= 2 ? 1 : count <= 5 ? 2 : count <= 9 ? 3 : 4;
}

// Picks the cheapest notification that is still true. Equal data emits nothing, new counts for the
// same days emit dataChanged, and a changed start or length resets the model, as happens when the
// first refresh after midnight moves the window by one day.
void ReviewDaysModel::set(const QDate &first, const QList<int> &counts)
{
    if (first == m_first && counts == m_counts)
        return;
    if (counts.size() == m_counts.size() && first == m_first) {
        m_counts = counts;
        // Two empty lists have already returned above as equal, so the last index here is a real
        // row.
        Q_EMIT dataChanged(index(0), index(int(m_counts.size()) - 1));
        return;
    }
    beginResetModel();
    m_first = first;
    m_counts = counts;
    endResetModel();
    Q_EMIT countChanged();
}

VocabStore::VocabStore(HostChannel &host, QString path, std::shared_ptr<const LookupEngine> dictionary, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_path(std::move(path))
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("vocabulary"));
    // Created without a parent, because Qt refuses to move an object that has one to another
    // thread.
    m_worker = new VocabWorker(m_path, std::move(dictionary));
    m_worker->moveToThread(m_thread);
    // The deferred delete runs as the thread finishes, so the worker and its notebook connection
    // are destroyed in the thread that used them.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start(QThread::LowPriority);
    // The task starts running inside this constructor, up to its first suspension, so it comes
    // last, once the members and the thread are ready.
    loadSetting();
}

VocabStore::~VocabStore()
{
    // The worker finishes what it has begun; nothing it posts back arrives after this.
    m_thread->quit();
    // Blocks until the running job is done. The QThread may be deleted only after it has stopped.
    m_thread->wait();
    delete m_thread;
}

// Queued with the worker as context, so the job runs in the worker's thread, in posting order: a
// refresh posted after a save reads the notebook with that save in it. The lambda holds its own
// copy of the worker pointer and so reads no store member over there.
void VocabStore::post(std::function<void(VocabWorker &)> job)
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, job = std::move(job)] { job(*worker); }, Qt::QueuedConnection);
}

QString VocabStore::phonetic() const
{
    QString p = m_card ? m_card->phonetic.trimmed() : QString();
    // Strips one matching pair: "/rʌn/" becomes "rʌn", while "/rʌn]" stays whole. The size test
    // keeps front() and back() off an empty string and stops a lone "/" from counting as both
    // ends.
    if (p.size() >= 2 && ((p.front() == u'/' && p.back() == u'/') || (p.front() == u'[' && p.back() == u']')))
        p = p.mid(1, p.size() - 2).trimmed();
    return p;
}

QVariantList VocabStore::intervals() const
{
    if (!m_card)
        return {};
    return {m_intervals[0], m_intervals[1], m_intervals[2], m_intervals[3]};
}

void VocabStore::setError(const QString &e)
{
    if (m_error == e)
        return;
    m_error = e;
    Q_EMIT errorUpdated();
}

// Runs on the UI thread. The error is set even when it is empty, so a job that went well clears
// the message of an earlier one.
void VocabStore::apply(const Snapshot &s)
{
    setError(s.error);
    if (!s.reviewState)
        return;
    // Compared before m_card is replaced. The same word with a different reps counts as another
    // card, so a word that comes straight back after its answer is hidden again, while a plain
    // refresh of an unchanged card leaves it revealed.
    const bool otherCard = !m_card || !s.card || vocabKey(m_card->word) != vocabKey(s.card->word)
        || m_card->card.reps != s.card->card.reps;
    m_loaded = true;
    m_card = s.card;
    m_mark = m_card ? markedSpan(*m_card) : TextSpan{};
    m_intervals = s.intervals;
    m_dueCount = s.dueCount;
    m_total = s.total;
    m_nextDue = s.nextDue;
    m_days.set(s.first, s.days);
    if (otherCard && m_revealed) {
        m_revealed = false;
        Q_EMIT revealedUpdated();
    }
    Q_EMIT cardUpdated();
}

void VocabStore::refresh()
{
    refreshAt({});
}

void VocabStore::refreshAt(const QDateTime &when)
{
    // An invalid `when` is resolved as the job runs, so time spent waiting in the queue does not
    // make the reading stale.
    post([this, when](VocabWorker &w) {
        Snapshot s;
        auto book = w.book();
        if (!book)
            s.error = book.error();
        else
            readState(**book, when.isValid() ? when : QDateTime::currentDateTimeUtc(), s);
        QMetaObject::invokeMethod(this, [this, s] { apply(s); });
    });
}

void VocabStore::reveal()
{
    if (m_revealed || !m_card)
        return;
    m_revealed = true;
    Q_EMIT revealedUpdated();
}

// m_answering stays set from here until the result is back, so a double click cannot grade the
// same word twice. The word is copied because m_card may change while the job waits.
void VocabStore::answer(int grade)
{
    if (!m_card || grade < 1 || grade > 4 || m_answering)
        return;
    m_answering = true;
    const QString word = m_card->word;
    post([this, word, grade](VocabWorker &w) {
        Snapshot s;
        bool ok = false;
        auto book = w.book();
        if (!book) {
            s.error = book.error();
        } else {
            const QDateTime now = QDateTime::currentDateTimeUtc();
            auto done = (*book)->review(word, Grade(grade), now);
            ok = bool(done);
            // Uses the same `now` as the review, so the next card is chosen for the instant the
            // answer was recorded. It runs after a refused review too, and the review's error then
            // replaces whatever the reading reported.
            readState(**book, now, s);
            if (!done)
                s.error = done.error();
        }
        QMetaObject::invokeMethod(this, [this, s, ok] {
            // Cleared before the signals go out, so a slot on them can call answer() again at
            // once.
            m_answering = false;
            apply(s);
            Q_EMIT answered(ok);
        });
    });
}

void VocabStore::save(const QVariantMap &given)
{
    VocabNotebook::Save save;
    save.form = given.value(QStringLiteral("word")).toString().trimmed();
    save.phonetic = given.value(QStringLiteral("phonetic")).toString();
    save.meaning = given.value(QStringLiteral("meaning")).toString();
    save.context = given.value(QStringLiteral("context")).toString().trimmed();
    save.app = given.value(QStringLiteral("app")).toString();
    save.at = QDateTime::currentDateTimeUtc();
    // Read here on the UI thread, as the job may not look at m_loaded. Until a first refresh has
    // come back, a save skips the reading of the review state.
    const bool refreshAfter = m_loaded;
    post([this, save, refreshAfter](VocabWorker &w) mutable {
        Snapshot s;
        QString stored = save.form;
        bool ok = false;
        auto book = w.book();
        if (!book) {
            s.error = book.error();
        } else {
            // The word falls back to the form as given when the dictionary does not know it. If
            // describe() gives the base "run" for "ran", the entry gets word "run" and form "ran".
            save.word = save.form;
            if (auto known = w.words().describe(save.form)) {
                save.word = known->base;
                // The base form's own entry, when the dictionary has one.
                if (!known->phonetic.isEmpty() || !known->meaning.isEmpty()) {
                    save.phonetic = known->phonetic;
                    save.meaning = known->meaning;
                }
            }
            auto done = (*book)->save(save);
            ok = bool(done);
            if (done) {
                stored = done->word;
            } else
                s.error = done.error();
            if (refreshAfter)
                readState(**book, QDateTime::currentDateTimeUtc(), s);
        }
        const QString met = save.form;
        QMetaObject::invokeMethod(this, [this, s, stored, met, ok] {
            apply(s);
            // Compares the form as given, not the base, since m_currentWord holds the word as it
            // was set: saving "ran" while "ran" is current marks it saved without asking the
            // notebook again.
            if (ok && !m_currentSaved && vocabKey(met) == vocabKey(m_currentWord)) {
                m_currentSaved = true;
                Q_EMIT currentWordUpdated();
            }
            Q_EMIT saved(stored, ok);
        });
    });
}

// Goes through save(), so a dictionary entry for the base form can still replace the phonetic and
// meaning taken from the answer.
void VocabStore::saveAnswer(const QString &word, const QJsonObject &answer, const QString &context, const QString &app)
{
    const QByteArray json = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    save({{QStringLiteral("word"), word},
          {QStringLiteral("phonetic"), DictionaryWords::phoneticText(json)},
          {QStringLiteral("meaning"), DictionaryWords::meaningText(json)},
          {QStringLiteral("context"), context},
          {QStringLiteral("app"), app}});
}

void VocabStore::setCurrentWord(const QString &word)
{
    const QString w = word.trimmed();
    // Numbered before the early returns, so clearing the word also outdates a question still under
    // way: with "run" as ask 1 and "" as ask 2, the answer to 1 is dropped. Setting the same
    // non-empty word again asks the notebook afresh.
    const quint64 ask = ++m_currentAsk;
    if (w == m_currentWord && w.isEmpty())
        return;
    if (w != m_currentWord) {
        m_currentWord = w;
        m_currentSaved = false;
        Q_EMIT currentWordUpdated();
    }
    if (w.isEmpty())
        return;
    post([this, w, ask](VocabWorker &w2) {
        bool has = false;
        if (auto book = w2.book(); book) {
            // Looks under the base form because save() stores words that way; "ran" is found when
            // the notebook has "run".
            QString base = w;
            if (auto known = w2.words().describe(w))
                base = known->base;
            if (auto found = (*book)->find(base); found)
                has = found->has_value();
        }
        QMetaObject::invokeMethod(this, [this, ask, has] {
            if (ask != m_currentAsk || has == m_currentSaved)
                return;
            m_currentSaved = has;
            Q_EMIT currentWordUpdated();
        });
    });
}

void VocabStore::recordLookup(const QString &word, const QString &where)
{
    recordLookupTask(word, where);
}

// The strings are taken by value because the coroutine outlives the caller's arguments once it
// suspends.
QCoro::Task<> VocabStore::recordLookupTask(QString word, QString where)
{
    if (vocabKey(word).isEmpty())
        co_return;
    // The store may be destroyed during the wait, so `self` is checked before any member is
    // touched.
    QPointer<VocabStore> self(this);
    // Read afresh: the setting may have been changed in the other window.
    const Result<QJsonValue> stored = co_await m_host.storeGet(SettingStore::storePath, historyKey);
    if (!self)
        co_return;
    if (stored) {
        // Anything but a stored false counts as on, including an absent value. When the read
        // itself fails, the last known setting decides.
        const bool on = !stored->isBool() || stored->toBool();
        if (on != m_historyEnabled) {
            m_historyEnabled = on;
            Q_EMIT historyEnabledUpdated();
        }
    }
    if (!m_historyEnabled)
        co_return;
    const QDateTime at = QDateTime::currentDateTimeUtc();
    post([this, word, where, at](VocabWorker &w) {
        Snapshot s;
        auto book = w.book();
        if (!book)
            s.error = book.error();
        else if (auto r = (*book)->recordLookup(word, where, at); !r)
            s.error = r.error();
        QMetaObject::invokeMethod(this, [this, s, word] {
            apply(s);
            Q_EMIT lookupRecorded(word);
        });
    });
}

// Leaves reviewState false, so the card on show is untouched.
void VocabStore::clearHistory()
{
    post([this](VocabWorker &w) {
        Snapshot s;
        bool ok = false;
        auto book = w.book();
        if (!book)
            s.error = book.error();
        else if (auto r = (*book)->clearHistory(); !r)
            s.error = r.error();
        else
            ok = true;
        QMetaObject::invokeMethod(this, [this, s, ok] {
            apply(s);
            Q_EMIT historyCleared(ok);
        });
    });
}

QCoro::Task<Result<void>> VocabStore::loadSettings()
{
    QPointer<VocabStore> self(this);
    const Result<QJsonValue> stored = co_await m_host.storeGet(SettingStore::storePath, historyKey);
    if (!self)
        co_return {};
    if (!stored)
        co_return fail(stored.error());
    const bool on = !stored->isBool() || stored->toBool();
    if (on != m_historyEnabled) {
        m_historyEnabled = on;
        Q_EMIT historyEnabledUpdated();
    }
    co_return {};
}

void VocabStore::loadSetting()
{
    // The store is passed as a parameter, not captured: parameters are copied into the coroutine's
    // frame, while captures would die with the temporary lambda at the first suspension.
    [](VocabStore *store) -> QCoro::Task<> { co_await store->loadSettings(); }(this);
}

QCoro::Task<Result<void>> VocabStore::switchHistoryEnabled(bool value)
{
    if (value != m_historyEnabled) {
        m_historyEnabled = value;
        Q_EMIT historyEnabledUpdated();
    }
    // After the first wait the store may be gone, so the rest works through this reference to the
    // host, which outlives the store, and touches no member.
    HostChannel &host = m_host;
    if (auto r = co_await host.storeSet(SettingStore::storePath, historyKey, value); !r)
        co_return r;
    co_return co_await host.storeSave(SettingStore::storePath);
}

void VocabStore::setHistoryEnabled(bool value)
{
    [](VocabStore *store, bool v) -> QCoro::Task<> { co_await store->switchHistoryEnabled(v); }(this, value);
}

namespace {

// Each query stands alone: one that fails leaves its field at the default and the others still
// run. The first error is kept, including one the caller had set before.
void readState(VocabNotebook &book, const QDateTime &now, VocabStore::Snapshot &s)
{
    auto fault = [&s](const QString &e) {
        if (s.error.isEmpty())
            s.error = e;
    };
    s.reviewState = true;
    if (auto next = book.nextDue(now); next) {
        s.card = *next;
        if (s.card)
            s.intervals = VocabNotebook::previewIntervals(*s.card, now);
    } else {
        fault(next.error());
    }
    if (auto n = book.dueCount(now); n)
        s.dueCount = *n;
    else
        fault(n.error());
    if (auto n = book.count(); n)
        s.total = *n;
    else
        fault(n.error());
    if (!s.card) {
        if (auto next = book.earliestDue(); next && *next)
            s.nextDue = **next;
    }
    // Local days, since the history is shown by calendar day. The window includes today, hence the
    // minus one: with 360 days ending on 31 December of a common year, the first is 6 January.
    s.first = now.toLocalTime().date().addDays(-(VocabStore::historyDays - 1));
    if (auto days = book.reviewsPerDay(s.first, VocabStore::historyDays); days)
        s.days = *days;
    else
        fault(days.error());
}

} // namespace

} // namespace wl
