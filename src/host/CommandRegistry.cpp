/*
 * Keeps commands in the order they were added, with a hash from name to list position, and runs
 * them by one of two roads. A UI-thread body runs inside invoke(), on the caller's stack. A pool
 * command takes copies of all it needs to a worker, which checks the arguments, runs the body and
 * queues the answer back to the registry's thread. On both roads a flag lets only the first answer
 * through.
 */
#include "host/CommandRegistry.h"

#include <QJsonArray>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace wl {

namespace {

QString jsonTypeName(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("boolean `%1`").arg(v.toBool() ? "true" : "false");
    case QJsonValue::Double: return QStringLiteral("number `%1`").arg(v.toDouble());
    // Quotes at most 40 characters, so a long text argument does not swell the error message.
    case QJsonValue::String: return QStringLiteral("string \"%1\"").arg(v.toString().left(40));
    case QJsonValue::Array: return QStringLiteral("sequence");
    case QJsonValue::Object: return QStringLiteral("map");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("undefined");
}

QString invalidArg(const QString &command, const QString &arg, const QString &why)
{
    return QStringLiteral("invalid args `%1` for command `%2`: %3").arg(arg, command, why);
}

} // namespace

CommandRegistry::CommandRegistry(QObject *parent)
    : QObject(parent)
{
}

void CommandRegistry::add(CommandSpec spec)
{
    // Names must be unique: a second command of the same name would take over the index entry and
    // leave the first listed but out of reach.
    Q_ASSERT(!m_index.contains(spec.name));
    // Must come before the append: the current size is the new command's position, and `spec.name`
    // is gone once `spec` is moved.
    m_index.insert(spec.name, m_commands.size());
    m_commands.append(std::move(spec));
}

QStringList CommandRegistry::names() const
{
    QStringList out;
    for (const auto &c : m_commands)
        out << c.name;
    return out;
}

// Stops at the first argument that fails. Keys the spec does not list are ignored, and a JSON null
// counts as present but of the wrong type, so it is reported as "invalid type: null" and not as
// missing.
Result<void> CommandRegistry::checkArgs(const CommandSpec &spec, const QJsonObject &args)
{
    for (const ArgSpec &a : spec.args) {
        const auto it = args.constFind(a.name);
        if (it == args.constEnd())
            return fail(invalidArg(spec.name, a.name,
                                   QStringLiteral("command %1 missing required key %2").arg(spec.name, a.name)));
        const QJsonValue v = it.value();
        switch (a.type) {
        case ArgType::String:
            if (!v.isString())
                return fail(invalidArg(spec.name, a.name,
                                       QStringLiteral("invalid type: %1, expected a string").arg(jsonTypeName(v))));
            break;
        case ArgType::StringMap: {
            if (!v.isObject())
                return fail(invalidArg(spec.name, a.name,
                                       QStringLiteral("invalid type: %1, expected a map").arg(jsonTypeName(v))));
            const QJsonObject o = v.toObject();
            for (auto e = o.constBegin(); e != o.constEnd(); ++e) {
                if (!e.value().isString())
                    return fail(invalidArg(spec.name, a.name,
                                           QStringLiteral("invalid type: %1, expected a string (key \"%2\")")
                                               .arg(jsonTypeName(e.value()), e.key())));
            }
            break;
        }
        }
    }
    return {};
}

void CommandRegistry::invoke(const QString &name, const QJsonObject &args, const QString &window, Reply reply)
{
    const auto found = m_index.constFind(name);
    if (found == m_index.constEnd()) {
        reply(fail(QStringLiteral("command %1 not found").arg(name)));
        return;
    }
    // A reference into the list, so a UI-thread body must not add commands while it runs: growing
    // the list could move the spec.
    const CommandSpec &spec = m_commands.at(*found);

    if (spec.runsOn == RunsOn::UiThread) {
        // Panel commands: run right here; their answer is immediate.
        bool answered = false;
        // The lambda refers to locals of invoke(), so a UI-thread body must answer before it
        // returns and must not keep its reply for later.
        spec.body(CommandCall{args, window}, [&answered, &reply](Result<QJsonValue> r) {
            if (answered)
                return;
            answered = true;
            reply(std::move(r));
        });
        // A body that returns without answering counts as a success with a null result.
        if (!answered)
            reply(QJsonValue());
        return;
    }

    // Every other command becomes a task on the pool; its answer is posted back to this
    // object's thread, once.
    QPointer<CommandRegistry> self(this);
    // Shared by all copies of `deliver`, since a std::function may be copied freely; exchange()
    // lets just one caller through even when two threads answer together.
    auto once = std::make_shared<std::atomic_bool>(false);
    auto shared = std::make_shared<Reply>(std::move(reply));
    Reply deliver = [self, once, shared](Result<QJsonValue> r) {
        if (once->exchange(true))
            return;
        if (!self)
            return;
        // Queued even if the body answers from the registry's own thread, so the caller's reply
        // does not run inside the body's call.
        QMetaObject::invokeMethod(
            self.data(), [shared, r = std::move(r)]() mutable { (*shared)(std::move(r)); }, Qt::QueuedConnection);
    };
    CommandBody body = spec.body;
    // The body travels separately and is left empty here. The task holds no reference into
    // m_commands, which may grow while the task waits for a thread.
    CommandSpec specCopy{spec.name, spec.args, spec.runsOn, {}};
    QThreadPool::globalInstance()->start([specCopy, body, args, window, deliver]() {
        // Checked in the task, so a rejected argument reaches the caller through the event loop
        // like any other pool answer.
        if (auto ok = checkArgs(specCopy, args); !ok) {
            deliver(fail(ok.error()));
            return;
        }
        body(CommandCall{args, window}, deliver);
    });
}

} // namespace wl
