// The file and album browser window as the main window drives it. The browser's window implements
// it beside being a form; the main window makes it through its factory.
#pragma once

#include "libs/GCL/GFileName.h"

class ImageBrowser {
public:
    virtual ~ImageBrowser() = default;
    // Shows the folder's pictures.
    virtual void SelectFolder(const GFileName& folder) = 0;
};
