// The brush tool window as the shell uses it.
#pragma once

namespace LW {
class BrushBase;
}

class TBrushDialog {
public:
    virtual ~TBrushDialog() = default;
    // Shows the brush (null: none).
    virtual void SetBrush(LW::BrushBase* brush) = 0;
};
