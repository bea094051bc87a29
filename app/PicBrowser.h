// The picture browser strip as the main window drives it: one item per open picture, the active
// one selected. The browser's window implements it; Core holds it while it exists.
#pragma once

namespace LW {
class Picture;
}

class PicBrowser {
public:
    virtual ~PicBrowser() = default;
    virtual void AddPicture(LW::Picture* picture) = 0;
    virtual void SelectPicture(LW::Picture* picture) = 0;
    virtual void RemovePicture(LW::Picture* picture) = 0;
    // The item's caption follows the picture's name and modified state.
    virtual void UpdatePictureName(LW::Picture* picture) = 0;
};
