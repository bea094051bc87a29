// Shows the hourglass cursor for the length of a scope and then the cursor that was there before.
#pragma once

#include "platform/win32/WinTypes.h"

class GTmpWaitCursor {
public:
    GTmpWaitCursor();
    virtual ~GTmpWaitCursor();

    GTmpWaitCursor(const GTmpWaitCursor&) = delete;
    GTmpWaitCursor& operator=(const GTmpWaitCursor&) = delete;

private:
    HCURSOR m_previous;
};
