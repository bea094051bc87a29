// The picture browser strip as the main window drives it: one item per open picture, the active
// one selected. The browser's window implements it; Core holds it while it exists.
#pragma once

#include <cstddef>

#include "libs/GCL/GClipboardFormat.h"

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

// What the picture browser asks of the window that hosts the pictures.
class PicBrowserHost {
public:
    virtual ~PicBrowserHost() = default;
    // Makes the picture's window the active one.
    virtual void ActivatePicture(LW::Picture* picture) = 0;
    // Data dropped on a picture's item: 1 when it became a layer of the picture.
    virtual int DropOnPicture(LW::Picture* picture, GClipboardFormat format, const void* data, std::size_t size) = 0;
};
