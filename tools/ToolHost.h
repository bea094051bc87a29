// ToolHost: what the painting tools and their engines need from the program around them. The
// program installs its host at start-up; tests install a fake. Without a host the engines work on
// defaults (no program folder: files under it are not found; no window, no picture, no status
// line, and the shell's notifications go nowhere).
#pragma once

#include "libs/GCL/GRect.h"
#include "libs/GCL/GString.h"

class GradientBase;
class ViewEffect;
namespace LW {
class Picture;
class SessionButtonBar;
}
class ToolFrame;
class ToolModeSrv;

class ToolHost {
public:
    virtual ~ToolHost() = default;
    // The program's own folder, in Windows form with a trailing backslash ("C:\...\"): the
    // brushes and gradients delivered with the program live under it.
    virtual GString ProgramFolder() const = 0;
    // The main window's active picture window and its picture; null without a main window or an
    // open picture.
    virtual ToolFrame* GetActiveFrame() const { return nullptr; }
    virtual LW::Picture* GetActivePicture() const { return nullptr; }
    // The program's tool service, or null while it does not exist.
    virtual ToolModeSrv* GetToolModeSrv() const { return nullptr; }
    // A tool took a new brush: the brush window and the active window's outline follow it. Must
    // tolerate a missing brush window, main window and tool service (tools are built before them).
    virtual void OnToolBrushChanged() {}
    // A panel changed the size, number or state of its controls: the tool-parameter bar lays out
    // again.
    virtual void RelayoutToolParams() {}
    // The text in the main window's status bar.
    virtual void ShowStatus(const GString& /*text*/) {}

    // What the object, crop and view tools use of the program (without a program: nothing).
    // The crop tool's shading: a brightness view effect (effect 6, "Brightness" -70) with an
    // empty rectangle, or null; its rectangle; showing it in a picture's view and taking it out;
    // deleting it.
    virtual ViewEffect* NewShadingEffect() { return nullptr; }
    virtual void SetViewEffectRect(ViewEffect* /*effect*/, const GRect& /*picture*/) {}
    virtual void AddViewEffect(LW::Picture* /*picture*/, ViewEffect* /*effect*/) {}
    virtual void RemoveViewEffect(LW::Picture* /*picture*/, ViewEffect* /*effect*/) {}
    virtual void DeleteViewEffect(ViewEffect* /*effect*/) {}
    // The confirm and cancel buttons of the tool-parameter bar, for tool sessions; may be null.
    virtual LW::SessionButtonBar* GetSessionButtonBar() const { return nullptr; }
    // The main window's zoom commands and the setting that resizes a window to its zoomed picture.
    virtual void ZoomActualPixels() {}
    virtual void ZoomFitWindow() {}
    virtual bool IsWindowFit() const { return false; }
    // An effect session runs in the main window.
    virtual bool IsEffectSessionActive() const { return false; }
    // The settings' current gradient, or null.
    virtual const GradientBase* GetCurrentGradient() const { return nullptr; }
    // The picture browser shows the picture's entry anew.
    virtual void UpdatePictureName(LW::Picture* /*picture*/) {}
};

// Installs the host the tools use (null removes it); the caller keeps it alive while installed.
void SetToolHost(ToolHost* host);
ToolHost* GetToolHost();

// The program folder through the installed host; empty without one.
GString ToolProgramFolder();
