// The brush tool window as the shell uses it.
#pragma once

namespace LW {
class Brush;
}

class TBrushDialog {
public:
    virtual ~TBrushDialog() = default;
    // Shows the brush (null: none).
    virtual void SetBrush(LW::Brush* brush) = 0;
};
