// What the print layout window needs of the program's shell: the settings file, the program's
// title in a text, the usage counter, the edit-sidecar setting, the workspace colour and the main
// window's place. The program installs its answers at start-up; tests install a fake.
#pragma once

#include <vector>

#include "libs/GCL/GFileName.h"
#include "libs/GCL/GString.h"
#include "platform/win32/WinTypes.h"

class GCanvas;
class GRect;
namespace LW {
class Picture;
}

class LayoutPrintHost {
public:
    virtual ~LayoutPrintHost() = default;
    // The settings INI file (sections "Print" and "RecentFiles").
    virtual GFileName SettingsIniFile() const = 0;
    // The string of the id with the program's title put in.
    virtual GString FormatWithTitle(int id) const = 0;
    // Adds one to a usage counter.
    virtual void Count(const GString& name) = 0;
    // True when edit sidecars are applied to pictures read from files.
    virtual bool JpxEnabled() const = 0;
    // The colour around pictures (0x00BBGGRR).
    virtual COLORREF WorkspaceColor() const = 0;
    // The main window's bounds, and whether it is minimised or maximised.
    virtual RECT MainWindowBounds() const = 0;
    virtual bool MainWindowMinimized() const = 0;
    virtual bool MainWindowMaximized() const = 0;
    // The pictures open in the editor, in the main window's order (entries may be null).
    virtual std::vector<LW::Picture*> OpenPictures() const { return {}; }
    // Draws the picture as the editor shows it (every visible layer) into (x, y, width, height) of
    // the canvas, inside the clip, scaled by the larger of the two ratios and cut to that
    // rectangle. The base draws nothing.
    virtual void RenderThumbnail(LW::Picture* /*picture*/, GCanvas& /*canvas*/, const GRect& /*clip*/, int /*x*/,
                                 int /*y*/, int /*width*/, int /*height*/)
    {
    }
};

// The installed host (not owned), or null; returns the previous one.
LayoutPrintHost* SetLayoutPrintHost(LayoutPrintHost* host);
LayoutPrintHost* GetLayoutPrintHost();
