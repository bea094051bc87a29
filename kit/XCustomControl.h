// XCustomControl: the VCL control that hosts one GcComponent. It gives the component a window, a
// canvas and the VCL's mouse events, and forwards them to the component:
//   OnResize     -> GcComponent::HostResized    always
//   OnMouseDown  -> GcComponent::HostMouseDown  left button only
//   OnMouseMove  -> GcComponent::HostMouseMove  always
//   OnMouseUp    -> GcComponent::HostMouseUp    left button only
//   OnDblClick   -> GcComponent::DblClick       always
//   Paint        -> GcComponent::PaintHost      always, with the control's canvas
// The right and middle buttons therefore never reach a component. Every forwarding does nothing
// once the back pointer is null.
//
// Ownership: the component creates its host without a VCL owner and deletes it when the component
// is destroyed. A TWinControl destroys its child controls, so a host whose VCL parent is destroyed
// first dies with it; its destructor then tells the component (GcComponent::HostDestroyed), which
// forgets the host and never deletes it again. Either way the destructor clears the event bindings
// and the back pointer before the VCL takes the window down.
#pragma once

#include "libs/GCL/GString.h"
#include "platform/vcl/Controls.h"

class GcComponent;

class XCustomControl : public TCustomControl {
public:
    // No VCL owner, manual drag mode, default cursor, and no automatic mouse capture (the
    // component captures the mouse itself).
    explicit XCustomControl(GcComponent* component);
    ~XCustomControl() override;
    AnsiString ClassName() const override { return "XCustomControl"; }

    GcComponent* GetComponent() const { return m_component; }
    // The component lets go of its host (it is about to delete it itself).
    void DetachComponent() { m_component = nullptr; }

    // Sets the control's VCL text.
    virtual void SetCaption(const GString& caption);

    // The canvas of the current paint (or of the window outside painting).
    using TCustomControl::Canvas;

protected:
    void Paint() override;
    // Adds WS_CLIPCHILDREN and leaves the window class without a cursor, so the window system
    // never resets the cursor over the control: the component sets it on every mouse move.
    void CreateParams(TCreateParams& params) override;

private:
    void ClearEvents();

    GcComponent* m_component;
};
