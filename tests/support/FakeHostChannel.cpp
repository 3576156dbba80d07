/*
 * Records what a front end asks of its host and answers from test scripts or from in-memory state.
 * Command, store, autostart and clipboard calls pass through record(), which logs them and runs a
 * matching script; without one, the call works on the shared state or, for a command, answers
 * null. The coroutines then go through later(), so callers resume on a later turn of the event
 * loop, while a held `request` waits for release() instead. QCoro tasks start running when called,
 * so the log entry and the state change are in place before the caller awaits.
 */
#include "support/FakeHostChannel.h"

#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <chrono>

namespace wl::test {

namespace {

Result<void> toVoid(const Result<QJsonValue> &r)
{
    if (!r)
        return wl::fail(r.error());
    return {};
}

} // namespace

// Members initialise in declaration order, so m_ownBus exists before m_bus takes its pointer. A
// passed `bus` or `state` is only borrowed and must outlive the channel.
FakeHostChannel::FakeHostChannel(QString label, EventBus *bus, FakeHostState *state, QObject *parent)
    : HostChannel(parent)
    , m_label(std::move(label))
    , m_ownBus(bus ? nullptr : std::make_unique<EventBus>())
    , m_bus(bus ? bus : m_ownBus.get())
    , m_state(state ? state : &m_ownState)
{
    connect(m_bus, &EventBus::delivered, this, &HostChannel::eventReceived);
}

FakeHostChannel::~FakeHostChannel() = default;

QString FakeHostChannel::sharedVocabularyPath()
{
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("vocabulary.sqlite"));
}

QStringList FakeHostChannel::callNames() const
{
    QStringList out;
    for (const Call &c : calls)
        out << c.name;
    return out;
}

QStringList FakeHostChannel::invokeNames() const
{
    QStringList out;
    for (const Call &c : calls) {
        // Host commands are told apart by name alone: of "store.get", "emit done", "clipboard" and
        // "request" only "request" is kept. A command with a dot in its name would be dropped too.
        if (!c.name.contains(QLatin1Char('.')) && !c.name.startsWith(QLatin1String("emit "))
            && c.name != QLatin1String("clipboard"))
            out << c.name;
    }
    return out;
}

void FakeHostChannel::script(const QString &name, Handler handler)
{
    m_scripts.insert(name, std::move(handler));
}

void FakeHostChannel::fail(const QString &name, const QString &error)
{
    script(name, [error](const QJsonObject &) -> Result<QJsonValue> { return wl::fail(error); });
}

void FakeHostChannel::unscript(const QString &name)
{
    m_scripts.remove(name);
}

void FakeHostChannel::release(int i, Result<QJsonValue> answer)
{
    // Released entries stay in m_held, so the numbers of the other held requests don't shift.
    const std::shared_ptr<HeldAnswer> h = m_held.at(i);
    Q_ASSERT(!h->released);
    h->released = true;
    h->answer = std::move(answer);
    // Emitted from a zero timer, so the waiting invoke() resumes after release() has returned; the
    // captured pointer keeps the answer alive until then.
    QTimer::singleShot(0, h.get(), [h] { Q_EMIT h->settled(); });
}

void FakeHostChannel::setVisible(bool visible)
{
    if (visible)
        m_state->visibleWindows.insert(m_label);
    else
        m_state->visibleWindows.remove(m_label);
}

std::optional<Result<QJsonValue>> FakeHostChannel::record(const QString &name, const QJsonObject &args)
{
    // Logged before the handler runs, so a call scripted to fail still counts.
    calls.append({name, args});
    const auto it = m_scripts.constFind(name);
    // No script differs from a script that answers null: only without one does the caller touch
    // the shared state.
    if (it == m_scripts.constEnd())
        return std::nullopt;
    return (*it)(args);
}

QCoro::Task<Result<QJsonValue>> FakeHostChannel::later(Result<QJsonValue> answer)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return answer;
}

QCoro::Task<Result<QJsonValue>> FakeHostChannel::invoke(QString command, QJsonObject args)
{
    std::optional<Result<QJsonValue>> scripted = record(command, args);
    // A script for `request` has already run in record(), but its answer is dropped while holding;
    // release() supplies the one that counts.
    if (command == QLatin1String("request") && m_hold) {
        auto h = std::make_shared<HeldAnswer>();
        h->args = args;
        m_held.append(h);
        co_await qCoro(h.get(), &HeldAnswer::settled);
        co_return h->answer;
    }
    Result<QJsonValue> answer = scripted ? *scripted : Result<QJsonValue>(QJsonValue());
    co_return co_await later(std::move(answer));
}

QCoro::Task<Result<QJsonValue>> FakeHostChannel::storeGet(QString path, QString key)
{
    std::optional<Result<QJsonValue>> scripted =
        record(QStringLiteral("store.get"), {{QStringLiteral("path"), path}, {QStringLiteral("key"), key}});
    Result<QJsonValue> answer = scripted ? *scripted : Result<QJsonValue>(QJsonValue());
    if (!scripted) {
        const QJsonObject store = m_state->stores.value(path);
        // A key never stored reads as null, and so does any key of an unknown path. The value is
        // taken now, so a set made before the answer arrives doesn't change it.
        answer = store.contains(key) ? store.value(key) : QJsonValue(QJsonValue::Null);
    }
    co_return co_await later(std::move(answer));
}

QCoro::Task<Result<void>> FakeHostChannel::storeSet(QString path, QString key, QJsonValue value)
{
    std::optional<Result<QJsonValue>> scripted =
        record(QStringLiteral("store.set"),
               {{QStringLiteral("path"), path}, {QStringLiteral("key"), key}, {QStringLiteral("value"), value}});
    // Any script, a succeeding one included, replaces the write, so the store keeps its old
    // content.
    if (!scripted)
        m_state->stores[path].insert(key, value);
    Result<QJsonValue> answer = scripted ? *scripted : Result<QJsonValue>(QJsonValue());
    answer = co_await later(std::move(answer));
    co_return toVoid(answer);
}

QCoro::Task<Result<void>> FakeHostChannel::storeSave(QString path)
{
    std::optional<Result<QJsonValue>> scripted = record(QStringLiteral("store.save"), {{QStringLiteral("path"), path}});
    // Copies the whole map, so later sets show in `stores` but not in `saved` until the next save.
    if (!scripted)
        m_state->saved[path] = m_state->stores.value(path);
    Result<QJsonValue> answer = scripted ? *scripted : Result<QJsonValue>(QJsonValue());
    answer = co_await later(std::move(answer));
    co_return toVoid(answer);
}

QCoro::Task<Result<void>> FakeHostChannel::autostartEnable()
{
    std::optional<Result<QJsonValue>> scripted = record(QStringLiteral("autostart.enable"), {});
    if (!scripted)
        m_state->autostart = true;
    Result<QJsonValue> answer = scripted ? *scripted : Result<QJsonValue>(QJsonValue());
    answer = co_await later(std::move(answer));
    co_return toVoid(answer);
}

QCoro::Task<Result<void>> FakeHostChannel::autostartDisable()
{
    std::optional<Result<QJsonValue>> scripted = record(QStringLiteral("autostart.disable"), {});
    if (!scripted)
        m_state->autostart = false;
    Result<QJsonValue> answer = scripted ? *scripted : Result<QJsonValue>(QJsonValue());
    answer = co_await later(std::move(answer));
    co_return toVoid(answer);
}

QCoro::Task<Result<bool>> FakeHostChannel::autostartIsEnabled()
{
    std::optional<Result<QJsonValue>> scripted = record(QStringLiteral("autostart.isEnabled"), {});
    Result<QJsonValue> answer = scripted ? *scripted : Result<QJsonValue>(QJsonValue(m_state->autostart));
    answer = co_await later(std::move(answer));
    if (!answer)
        co_return wl::fail(answer.error());
    co_return answer->toBool();
}

void FakeHostChannel::emitEvent(QString name, QJsonValue payload)
{
    // Appended directly, since an event has no answer to script. An undefined payload leaves no
    // "payload" key, because QJsonObject drops undefined values.
    calls.append({QStringLiteral("emit ") + name, {{QStringLiteral("payload"), payload}}});
    m_bus->post(name, payload);
}

Result<void> FakeHostChannel::writeClipboard(QString text)
{
    std::optional<Result<QJsonValue>> scripted = record(QStringLiteral("clipboard"), {{QStringLiteral("text"), text}});
    if (scripted)
        return toVoid(*scripted);
    m_state->clipboard = text;
    return {};
}

} // namespace wl::test
