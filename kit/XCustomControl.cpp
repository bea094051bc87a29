/*
 * Binds the VCL's events to the component through lambdas that test the back pointer at each call,
 * so the bindings can outlive a detached component. The destructor unhooks events and window
 * procedure first and tells the component last.
 */
#include "kit/XCustomControl.h"

#include "kit/GcComponent.h"

XCustomControl::XCustomControl(GcComponent* component) : TCustomControl(nullptr), m_component(component)
{
    SetDragMode(dmManual);
    TControl::SetCursor(crDefault);
    SetControlStyle(ControlStyle() & ~csCaptureMouse);

    OnResize = [this](TObject*) {
        if (m_component)
            m_component->HostResized();
    };
    OnMouseDown = [this](TObject*, TMouseButton button, TShiftState shift, int x, int y) {
        if (m_component && button == mbLeft)
            m_component->HostMouseDown(shift, x, y);
    };
    OnMouseMove = [this](TObject*, TShiftState shift, int x, int y) {
        if (m_component)
            m_component->HostMouseMove(shift, x, y);
    };
    OnMouseUp = [this](TObject*, TMouseButton button, TShiftState shift, int x, int y) {
        if (m_component && button == mbLeft)
            m_component->HostMouseUp(shift, x, y);
    };
    OnDblClick = [this](TObject*) {
        if (m_component)
            m_component->DblClick();
    };
}

XCustomControl::~XCustomControl()
{
    ClearEvents();
    // The component's window-procedure hook must not outlive the binding to the component.
    WindowProc = DefaultWindowProc();
    // The pointer is copied and cleared before the call, so a paint raised while the component
    // reacts finds no component. After DetachComponent it is already null and nobody is told.
    GcComponent* component = m_component;
    m_component = nullptr;
    if (component)
        component->HostDestroyed();
}

void XCustomControl::ClearEvents()
{
    OnResize = nullptr;
    OnMouseDown = nullptr;
    OnMouseMove = nullptr;
    OnMouseUp = nullptr;
    OnDblClick = nullptr;
}

void XCustomControl::SetCaption(const GString& caption)
{
    SetText(AnsiString(caption.c_str()));
}

void XCustomControl::Paint()
{
    if (m_component)
        m_component->PaintHost(Canvas());
}

void XCustomControl::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    // Keeps the host's own painting off child windows inside it, such as the label of a web link.
    params.Style |= WS_CLIPCHILDREN;
    params.Cursor = nullptr;
}
