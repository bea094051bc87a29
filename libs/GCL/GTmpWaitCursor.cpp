/*
 * SetCursor returns the cursor it replaces, which the destructor puts back.
 */
#include "libs/GCL/GTmpWaitCursor.h"

#include "platform/win32/WinSystem.h"

GTmpWaitCursor::GTmpWaitCursor() : m_previous(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}

GTmpWaitCursor::~GTmpWaitCursor()
{
    SetCursor(m_previous);
}
