/*
 * Keeps at most one library load per object: Load returns early while a module is held, and Free
 * clears the handle, so each load is matched by one release.
 */
#include "kvgui/Skin/KVDLL.h"

CKVDLL::CKVDLL(const char* libraryName)
    : m_name(libraryName ? libraryName : ""), m_hasName(libraryName != nullptr)
{
    Load();
}

CKVDLL::~CKVDLL()
{
    Free();
}

void CKVDLL::Load()
{
    if (!m_hasName || m_module)
        return;
    m_module = ::LoadLibraryA(m_name.c_str());
}

void CKVDLL::Free()
{
    if (!m_module)
        return;
    ::FreeLibrary(m_module);
    m_module = nullptr;
}

FARPROC CKVDLL::GetProcAddress(const char* procName) const
{
    if (!m_module || !procName)
        return nullptr;
    return ::GetProcAddress(m_module, procName);
}
