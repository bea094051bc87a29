// The user's input at a panel's VCL controls, injected as the window system takes it and pumped
// until handled: typing into an edit (focused, its text selected), a key on a focused control, and
// a left click at a client point of a control (separated from the next by the double-click time).
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinInput.h"
#include "tests/GUI/KitTestSupport.h"

namespace {

[[maybe_unused]] void TypeIntoPanelEdit(TCustomEdit* edit, const char* text)
{
    edit->SetFocus();
    edit->SelectAll();
    PumpMessages();
    lwplatform::InjectText(text);
    PumpMessages();
}

[[maybe_unused]] void PressKeyOnPanelControl(TWinControl* control, int virtualKey)
{
    control->SetFocus();
    PumpMessages();
    lwplatform::InjectKeyPress(virtualKey);
    PumpMessages();
}

[[maybe_unused]] void ClickPanelControlAt(const TControl* control, int x, int y)
{
    const TPoint at = control->ClientToScreen(TPoint(x, y));
    lwplatform::InjectMouseMove(at.x, at.y);
    PumpMessages();
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, at.x, at.y);
    PumpMessages();
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, at.x, at.y);
    PumpMessages();
    SeparateClicks();
}

} // namespace
