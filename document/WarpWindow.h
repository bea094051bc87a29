// The warp window as the document's warp operation sees it: it knows the layer it works on and
// renders its mesh into it. The effects' warp mesh implements it; the picture operation borrows it.
#pragma once

namespace LW {

class WarpWindow {
public:
    // Renders the mesh at full resolution into the window's layer; false when nothing was changed.
    virtual bool ApplyToLayer() = 0;

protected:
    ~WarpWindow() = default;
};

} // namespace LW
