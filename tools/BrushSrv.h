// The brush service as the shell uses it: it reads the program's brush file.
#pragma once

class BrushSrv {
public:
    virtual ~BrushSrv() = default;
    // Reads the brush file of the program folder; false when it is missing.
    virtual bool Load() = 0;
};
