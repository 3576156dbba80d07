/*
 * Answers each query from values a test stored beforehand and logs it first, so failed answers
 * show up in calls() too. The setters do not log. One mutex covers the script and the log, and
 * each method holds it from start to end, so a query's log entry and its answer belong together.
 */
#include "platform/fake/FakeSelectionBackend.h"

namespace wl {

void FakeSelectionBackend::setTrusted(bool trusted)
{
    std::lock_guard l(m_mutex);
    m_trusted = trusted;
}

void FakeSelectionBackend::setFrontmost(Result<QString> app)
{
    std::lock_guard l(m_mutex);
    m_frontmost = std::move(app);
}

void FakeSelectionBackend::setSelection(const QString &app, Result<QString> answer)
{
    std::lock_guard l(m_mutex);
    m_selection.insert(app, std::move(answer));
}

void FakeSelectionBackend::setCopy(const QString &app, Result<QString> answer)
{
    std::lock_guard l(m_mutex);
    m_copy.insert(app, std::move(answer));
}

QStringList FakeSelectionBackend::calls() const
{
    std::lock_guard l(m_mutex);
    return m_calls;
}

void FakeSelectionBackend::clearCalls()
{
    std::lock_guard l(m_mutex);
    // Only the log is emptied; scripted answers and the trusted flag stay in force.
    m_calls.clear();
}

bool FakeSelectionBackend::isTrusted()
{
    std::lock_guard l(m_mutex);
    m_calls << QStringLiteral("trusted");
    return m_trusted;
}

Result<QString> FakeSelectionBackend::frontmostApplication()
{
    std::lock_guard l(m_mutex);
    m_calls << QStringLiteral("frontmost");
    return m_frontmost;
}

Result<QString> FakeSelectionBackend::readSelectedText(const QString &app)
{
    std::lock_guard l(m_mutex);
    m_calls << QStringLiteral("selection:") + app;
    // The default covers an application without a script: after setSelection("editor", ...) a read
    // of "viewer" logs "selection:viewer" and fails.
    return m_selection.value(app, fail(QStringLiteral("no selected text offered")));
}

Result<QString> FakeSelectionBackend::copySelectedText(const QString &app)
{
    std::lock_guard l(m_mutex);
    m_calls << QStringLiteral("copy:") + app;
    return m_copy.value(app, fail(QStringLiteral("copy failed")));
}

void FakeSelectionBackend::openPermissionSettings()
{
    std::lock_guard l(m_mutex);
    m_calls << QStringLiteral("settings");
}

} // namespace wl
