// The batch converter and the image browser as the main window uses them. The browser folder
// builds them; until then the main window is made without them and their commands do nothing.
#pragma once

// The batch converter dialog, shown modally and deleted after.
class BatchDialogPort {
public:
    virtual ~BatchDialogPort() = default;
    virtual int ShowModal() = 0;
};

// The image browser, a window of its own owned by the main window.
class ImageBrowserPort {
public:
    virtual ~ImageBrowserPort() = default;
    virtual void Show() = 0;
    virtual bool IsShown() const = 0;
    // Runs the browser's search command.
    virtual void SearchButtonClick() = 0;
    // Reads the browser's list again.
    virtual void UpdateItemClick() = 0;
};
