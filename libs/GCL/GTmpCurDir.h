// Changes the current folder for the length of a scope. Scopes nest correctly when they end in
// the reverse order of their beginning.
#pragma once

#include "libs/GCL/GFileName.h"

class GTmpCurDir {
public:
    // Remembers the current folder.
    GTmpCurDir();
    // Remembers the current folder, then makes folder current (a failure leaves it unchanged).
    explicit GTmpCurDir(const GFileName& folder);
    // Makes the remembered folder current again.
    virtual ~GTmpCurDir();

    GTmpCurDir(const GTmpCurDir&) = delete;
    GTmpCurDir& operator=(const GTmpCurDir&) = delete;

private:
    GFileName m_saved;  // with a trailing backslash
};
