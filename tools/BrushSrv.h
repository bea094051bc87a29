// The brush service as the shell uses it: it reads the program's brush file and hands out copies of
// its brush templates.
#pragma once

namespace LW {
class BrushBase;
}

class BrushSrv {
public:
    virtual ~BrushSrv() = default;
    // Reads the brush file of the program folder; false when it is missing.
    virtual bool Load() = 0;
    // A new copy of brush template n (the caller owns it), or null when there is none.
    virtual LW::BrushBase* CloneTemplate(int /*n*/) const { return nullptr; }
};
