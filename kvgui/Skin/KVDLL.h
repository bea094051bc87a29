// Owner of one library loaded at run time: loads it by name on construction, looks up entry
// points in it and frees its own load on destruction. A library that cannot be loaded is reported
// only through null entry points.
#pragma once

#include "platform/win32/WinLibrary.h"

#include <string>

class CKVDLL {
public:
    // A null name loads nothing.
    explicit CKVDLL(const char* libraryName);
    CKVDLL(const CKVDLL&) = delete;
    CKVDLL& operator=(const CKVDLL&) = delete;
    virtual ~CKVDLL();

    // Null when the library is not loaded or does not export the name.
    FARPROC GetProcAddress(const char* procName) const;
    HMODULE GetModule() const { return m_module; }

private:
    void Load();
    void Free();

    std::string m_name;
    bool m_hasName = false;
    HMODULE m_module = nullptr;
};
