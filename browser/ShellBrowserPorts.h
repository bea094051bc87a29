// The batch converter and the image browser as the main window uses them. The browser folder
// builds them; until then the main window is made without them and their commands do nothing.
#pragma once

#include "libs/GCL/GFileName.h"

// The batch converter dialog, shown modally and deleted after.
class BatchDialogPort {
public:
    virtual ~BatchDialogPort() = default;
    virtual int ShowModal() = 0;
};

// The image browser as the main window drives it. The browser is a window of its own, made by
// the main window's file-browser factory and owned by it; its form implements this.
class ImageBrowserPort {
public:
    virtual ~ImageBrowserPort() = default;
    // Shows the folder's pictures.
    virtual void SelectFolder(const GFileName& folder) = 0;
    // Runs the browser's search command.
    virtual void SearchButtonClick() = 0;
    // Reads the browser's list again.
    virtual void UpdateItemClick() = 0;
};
