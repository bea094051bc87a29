// ToolHost: what the painting tools and their engines need from the program around them. The
// program installs its host at start-up; tests install a fake. Without a host the engines work on
// defaults (no program folder: files under it are not found).
#pragma once

#include "libs/GCL/GString.h"

class ToolHost {
public:
    virtual ~ToolHost() = default;
    // The program's own folder, in Windows form with a trailing backslash ("C:\...\"): the
    // brushes and gradients delivered with the program live under it.
    virtual GString ProgramFolder() const = 0;
};

// Installs the host the tools use (null removes it); the caller keeps it alive while installed.
void SetToolHost(ToolHost* host);
ToolHost* GetToolHost();

// The program folder through the installed host; empty without one.
GString ToolProgramFolder();
