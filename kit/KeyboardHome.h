// Where the keyboard goes once a control of a bar has done its job: a choice made in a drop-down
// list, a value entered with Enter, a button clicked. The kit's controls report it here; the
// program decides (its main window gives the keyboard back to the active picture when the control
// stands in one of its bars, and leaves a dialog's controls alone). Without a handler nothing
// happens and the keyboard stays on the control.
#pragma once

#include <functional>

class TWinControl;

using KeyboardHomeHandler = std::function<void(TWinControl* control)>;

// Replaces the handler (empty: none); the previous one is answered.
KeyboardHomeHandler SetKeyboardHomeHandler(KeyboardHomeHandler handler);
// The control (a component's window) has done its job.
void ControlDone(TWinControl* control);
