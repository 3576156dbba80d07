#pragma once

#include "core/Result.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace wl {

// Where a command's body runs.
enum class RunsOn {
    UiThread, // synchronously, inside invoke(), on the registry's thread
    Pool,     // as a task on the worker pool; invoke() returns at once
};

// JSON type an argument must have.
enum class ArgType {
    String,    // a JSON string
    StringMap, // a JSON object whose values are all strings
};

struct ArgSpec {
    QString name;
    ArgType type;
};

struct CommandCall {
    QJsonObject args; // the caller's arguments, already checked against the command's argument list
    QString window;   // label of the calling window ("main", "pick", or "" when headless)
};

// Delivers a command's answer. The registry guarantees the caller's reply runs exactly once,
// on the registry's thread, whatever thread the body calls it from.
using Reply = std::function<void(Result<QJsonValue>)>;
using CommandBody = std::function<void(const CommandCall &, Reply)>;

struct CommandSpec {
    QString name;
    QList<ArgSpec> args;
    RunsOn runsOn = RunsOn::Pool;
    CommandBody body;
};

// The host's named commands: looks a command up by exact name, checks its arguments in
// declaration order, runs its body on the UI thread or the pool and answers once.
// Thread: create and invoke on one thread (the UI thread in the app).
class CommandRegistry : public QObject
{
    Q_OBJECT
public:
    explicit CommandRegistry(QObject *parent = nullptr);

    void add(CommandSpec spec);
    bool contains(const QString &name) const { return m_index.contains(name); }
    // The command named `name`, or null.
    const CommandSpec *find(const QString &name) const
    {
        const auto it = m_index.constFind(name);
        return it == m_index.constEnd() ? nullptr : &m_commands.at(*it);
    }
    QStringList names() const;

    // Runs command `name`. UiThread commands answer before invoke() returns; Pool commands
    // answer later through the event loop. A body that never calls its reply (app_exit)
    // leaves the caller waiting for ever, by design.
    void invoke(const QString &name, const QJsonObject &args, const QString &window, Reply reply);

    // Checks `args` against `spec`; the error text names the argument and the command.
    static Result<void> checkArgs(const CommandSpec &spec, const QJsonObject &args);

private:
    QList<CommandSpec> m_commands;
    QHash<QString, qsizetype> m_index;
};

} // namespace wl
