#pragma once

#include "platform/SelectionBackend.h"

#include <QHash>
#include <QStringList>

#include <mutex>

namespace wl {

// Scripted selection backend for tests: answers what it was told and records every call
// ("trusted", "frontmost", "selection:APP", "copy:APP", "settings").
// Thread: all members are safe to call from any thread.
class FakeSelectionBackend : public SelectionBackend
{
public:
    void setTrusted(bool trusted);
    // The frontmost application's name, or a failure (no window).
    void setFrontmost(Result<QString> app);
    // What each way answers in `app`; unscripted ways fail.
    void setSelection(const QString &app, Result<QString> answer);
    void setCopy(const QString &app, Result<QString> answer);

    QStringList calls() const;
    void clearCalls();

    bool isTrusted() override;
    Result<QString> frontmostApplication() override;
    Result<QString> readSelectedText(const QString &app) override;
    Result<QString> copySelectedText(const QString &app) override;
    void openPermissionSettings() override;

private:
    mutable std::mutex m_mutex;
    bool m_trusted = true;
    Result<QString> m_frontmost = fail(QStringLiteral("no active window"));
    QHash<QString, Result<QString>> m_selection;
    QHash<QString, Result<QString>> m_copy;
    QStringList m_calls;
};

} // namespace wl
