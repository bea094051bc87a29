// The print layout window as the main window uses it. Its commands do nothing while the program has
// installed no factory for it.
#pragma once

#include "document/Picture.h"
#include "libs/GCL/GString.h"

// The print layout window, shown modally and deleted after: with its file list for several
// pictures, or in its single-picture mode.
class LayoutPrintPort {
public:
    virtual ~LayoutPrintPort() = default;
    // The single-picture mode with the picture; before ShowModal.
    virtual void SetSinglePicture(LW::Picture* picture) = 0;
    // The file list view: changes between BeginUpdate and EndUpdate are shown at once at the end.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual bool HasFile(const GString& fileName) const = 0;
    virtual void AddFile(const GString& fileName) = 0;
    // Scrolls the file list by pixels.
    virtual void ScrollList(int dx, int dy) = 0;
    virtual int ShowModal() = 0;
    // Whether the window takes the pictures open in the editor when it is shown (before ShowModal).
    virtual void SetTakeOpenPictures(bool /*take*/) {}
};
