/*
 * Keeps one replaceable handler in a function-local static made on first use, swaps it on request
 * and calls it when a control reports its job done.
 */
#include "kit/KeyboardHome.h"

#include <utility>

namespace {

KeyboardHomeHandler& KeyboardHomeHandlerOfKit()
{
    static KeyboardHomeHandler handler;
    return handler;
}

} // namespace

KeyboardHomeHandler SetKeyboardHomeHandler(KeyboardHomeHandler handler)
{
    return std::exchange(KeyboardHomeHandlerOfKit(), std::move(handler));
}

void ControlDone(TWinControl* control)
{
    // Through a copy: the handler may replace itself.
    const KeyboardHomeHandler handler = KeyboardHomeHandlerOfKit();
    if (handler && control)
        handler(control);
}
