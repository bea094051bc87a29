/*
 * Closes the owned handle at destruction; a null handle is skipped.
 */
#include "libs/GCL/GSyncObject.h"

#include "platform/win32/WinFile.h"

GSyncObject::~GSyncObject()
{
    if (m_handle)
        CloseHandle(m_handle);
}
