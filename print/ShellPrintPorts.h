// The print layout, the panorama dialog and the screen capture as the main window uses them. The
// print folder builds them; until then the main window is made without them and their commands do
// nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "document/Panorama.h"
#include "document/Picture.h"
#include "libs/GCL/GString.h"
#include "platform/vcl/Controls.h"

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
};

// The panorama dialog, shown modally and deleted after. Its list and crop choice are read after OK.
class MergeImagesPort {
public:
    virtual ~MergeImagesPort() = default;
    virtual int ShowModal() = 0;
    // The pictures left to right; the dialog owns the elements.
    virtual const LW::MergeElemVector& GetMergeList() const = 0;
    // The "crop to the common height" check box.
    virtual bool IsCropChecked() const = 0;
};

// What the capture service captures, when and where to.
struct CaptureSettings {
    std::int32_t area = 0;
    bool hotKeyMode = false;
    bool saveToFile = false;
    bool drawCursor = false;
    std::int32_t hotKeyIndex = 0;
    bool repeat = false;
    std::int32_t delaySeconds = 0;
    std::int32_t fileFormat = 0;
    std::vector<GString> folders;
};

// The capture service the main window owns.
class CaptureServicePort {
public:
    virtual ~CaptureServicePort() = default;
    virtual CaptureSettings GetSettings() const = 0;
    // Stores the settings and arms the trigger (the hot key or the delay timer). False when the
    // trigger could not be armed; the service then has shown its error box.
    virtual bool SetSettings(const CaptureSettings& settings) = 0;
    // Ends the capture mode: the hot key is released and the timer stopped.
    virtual void Disarm() = 0;
    // The capture hot key was pressed.
    virtual void OnHotKey(TMessage& message) = 0;
};

// The capture options dialog, shown modally on a settings record and deleted after.
class CaptureDialogPort {
public:
    virtual ~CaptureDialogPort() = default;
    virtual int ShowModal() = 0;
    // The dialog's choices written into the record.
    virtual void ReadBack(CaptureSettings& settings) const = 0;
};
