/*
 * Records panel operations as text instead of acting on the window. adopt() logs the call and
 * hands out a panel that holds the backend's shared state; panels of one backend append to the
 * same list, so the order of calls across windows can be read back. Showing, hiding and keyboard
 * calls also update the shown map and the key holder in that state, both by window name.
 */
#include "platform/fake/FakePanelBackend.h"

#include <QObject>
#include <QWindow>

namespace wl {

namespace {

class FakeNativePanel : public NativePanel
{
public:
    FakeNativePanel(QWindow *window, std::shared_ptr<FakePanelBackend::Shared> state)
        : m_window(window)
        , m_label(window->objectName())
        , m_state(std::move(state))
    {
    }

    void setLevel(int level) override { log(QStringLiteral("setLevel(%1)").arg(level)); }
    void setCollectionBehaviour(unsigned long b) override { log(QStringLiteral("setCollectionBehaviour(%1)").arg(b)); }
    void setStyleMask(unsigned long m) override { log(QStringLiteral("setStyleMask(%1)").arg(m)); }
    QObject *contentView() override
    {
        log(QStringLiteral("contentView"));
        return m_window;
    }
    void makeFirstResponder(QObject *view) override
    {
        log(QStringLiteral("makeFirstResponder(%1)").arg(view ? view->objectName() : QStringLiteral("null")));
    }
    void orderFrontRegardless() override
    {
        log(QStringLiteral("orderFrontRegardless"));
        m_state->shown[m_label] = true;
    }
    void makeKey() override
    {
        log(QStringLiteral("makeKey"));
        m_state->key = m_label;
    }
    void resignKey() override
    {
        log(QStringLiteral("resignKey"));
        // Clears the key only if this panel holds it: after A and then B call makeKey(), A's
        // resignKey() leaves B as holder.
        if (m_state->key == m_label)
            m_state->key.clear();
    }
    void orderOut() override
    {
        log(QStringLiteral("orderOut"));
        m_state->shown[m_label] = false;
        if (m_state->key == m_label)
            m_state->key.clear();
    }

private:
    void log(const QString &what) { m_state->calls << m_label + QLatin1Char('.') + what; }

    QWindow *m_window;
    QString m_label;
    // Shared ownership keeps the state alive for a panel that outlives the backend.
    std::shared_ptr<FakePanelBackend::Shared> m_state;
};

} // namespace

FakePanelBackend::FakePanelBackend()
    : m_state(std::make_shared<Shared>())
{
}

FakePanelBackend::~FakePanelBackend() = default;

std::shared_ptr<NativePanel> FakePanelBackend::adopt(QWindow *window)
{
    m_state->calls << window->objectName() + QStringLiteral(".adopt");
    // Adopting a window again makes a new object, but under an unchanged name both act on the same
    // entries.
    return std::make_shared<FakeNativePanel>(window, m_state);
}

} // namespace wl
