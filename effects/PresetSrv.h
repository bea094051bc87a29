// The preset service as the shell uses it: it is made on the program folder's "presets" and kept
// for the run.
#pragma once

class PresetSrv {
public:
    virtual ~PresetSrv() = default;
};
