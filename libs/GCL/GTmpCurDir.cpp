#include "libs/GCL/GTmpCurDir.h"

#include "libs/GCL/GSystem.h"

GTmpCurDir::GTmpCurDir() : m_saved(GetCurrentDir()) {}

GTmpCurDir::GTmpCurDir(const GFileName& folder) : m_saved(GetCurrentDir())
{
    folder.SetCurrentDir();  // a folder that cannot be entered leaves the current one
}

GTmpCurDir::~GTmpCurDir()
{
    if (!m_saved.IsEmpty())
        m_saved.SetCurrentDir();
}
