#pragma once

#include "platform/PanelBackend.h"

#include <QHash>
#include <QStringList>

#include <memory>

namespace wl {

// Panels that only record. Every native message is appended to calls() as
// "<window label>.<message>[(argument)]", in the order made, so a test can assert the exact
// sequence a command sends. Also keeps the shown/key state the messages imply.
// Thread: UI thread only.
class FakePanelBackend : public PanelBackend
{
public:
    FakePanelBackend();
    ~FakePanelBackend() override;

    std::shared_ptr<NativePanel> adopt(QWindow *window) override;

    const QStringList &calls() const { return m_state->calls; }
    void clearCalls() { m_state->calls.clear(); }
    bool isShown(const QString &label) const { return m_state->shown.value(label); }
    // Label of the panel that has the keyboard, or "" when none does.
    QString keyPanel() const { return m_state->key; }

    struct Shared {
        QStringList calls;
        QHash<QString, bool> shown;
        QString key;
    };

private:
    std::shared_ptr<Shared> m_state;
};

} // namespace wl
