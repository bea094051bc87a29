// The preset service as the shell uses it: it is made on the program folder's "presets" and kept
// for the run. It names the preset folder; nothing reads or writes files through it.
#pragma once

#include "libs/GCL/GString.h"

class PresetSrv {
public:
    PresetSrv() = default;
    explicit PresetSrv(const GString& folder) : m_folder(folder) {}
    virtual ~PresetSrv() = default;

    const GString& GetFolder() const { return m_folder; }

private:
    GString m_folder;
};
