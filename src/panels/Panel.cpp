/*
 * Forwards the Panel operations to a shared NativePanel and turns plain windows into configured
 * panels. create_spotlight_panel() adopts a window and applies its settings before any caller can
 * show it; show() then chains the single operations.
 */
#include "panels/Panel.h"

#include <QtGlobal>

namespace wl {

Panel::Panel(std::shared_ptr<NativePanel> native)
    : m_native(std::move(native))
{
    Q_ASSERT(m_native);
}

void Panel::set_level(int level)
{
    m_native->setLevel(level);
}
void Panel::set_collection_behaviour(unsigned long behaviour)
{
    m_native->setCollectionBehaviour(behaviour);
}
void Panel::set_style_mask(unsigned long mask)
{
    m_native->setStyleMask(mask);
}
QObject *Panel::content_view()
{
    return m_native->contentView();
}
void Panel::make_first_responder(QObject *view)
{
    m_native->makeFirstResponder(view);
}
void Panel::order_front_regardless()
{
    m_native->orderFrontRegardless();
}
void Panel::focus()
{
    m_native->makeKey();
}
void Panel::blur()
{
    m_native->resignKey();
}
void Panel::order_out()
{
    m_native->orderOut();
}

void Panel::show(bool focus)
{
    QObject *view = content_view();
    make_first_responder(view);
    order_front_regardless();
    // The parameter hides the method of the same name, hence this->. With false the panel is
    // ordered front but not made key.
    if (focus)
        this->focus();
}

Panel create_spotlight_panel(PanelBackend &backend, QWindow *window, int level)
{
    // qFatal() ends the process, so adopt() never receives a null window.
    if (!window)
        qFatal("create_spotlight_panel: no window");
    Panel panel(backend.adopt(window));
    panel.set_level(level);
    panel.set_collection_behaviour(kPanelCollectionBehaviour);
    panel.set_style_mask(kNonactivatingPanelStyle);
    return panel;
}

} // namespace wl
