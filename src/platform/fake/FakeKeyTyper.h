#pragma once

#include "platform/KeyTyper.h"

#include <QList>
#include <QStringList>

#include <mutex>
#include <optional>

namespace wl {

// Records what it is asked to type: one entry per typeClusters() call. setFailure() makes the
// following calls fail with that text, typing nothing.
// Thread: safe to call from any thread.
class FakeKeyTyper : public KeyTyper
{
public:
    Result<void> typeClusters(const QStringList &clusters) override;

    QList<QStringList> typed() const;
    void setFailure(std::optional<QString> message);

private:
    mutable std::mutex m_mutex;
    QList<QStringList> m_typed;
    std::optional<QString> m_failure;
};

} // namespace wl
