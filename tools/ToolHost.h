// ToolHost: what the painting tools and their engines need from the program around them. The
// program installs its host at start-up; tests install a fake. Without a host the engines work on
// defaults (no program folder and no user folder: files under them are not found and nothing is
// saved; no window, no picture, no status line, and the shell's notifications go nowhere).
#pragma once

#include "libs/GCL/GPoint.h"
#include "libs/GCL/GRect.h"
#include "libs/GCL/GString.h"

class GColor;
class GradientBase;
class ViewEffect;
namespace LW {
class BrushBase;
class Effect;
class Layer;
class Picture;
class SessionButtonBar;
}
class BrushSrv;
class GradientBase;
class Gradients;
class ToolFrame;
class ToolModeSrv;

class ToolHost {
public:
    virtual ~ToolHost() = default;
    // The program's own folder, in Windows form with a trailing backslash ("C:\...\"): the
    // brushes and gradients delivered with the program live under it.
    virtual GString ProgramFolder() const = 0;
    // The user's own folder of the program, in Windows form with a trailing backslash: the brushes
    // and gradients the user saves live under it, beside the settings (the program folder may not
    // be writable, and may be shared by several users). Empty (the default) when there is none:
    // then nothing the user makes can be saved.
    virtual GString UserFolder() const { return GString(); }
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

    // The brush window and the gradient dialogs.
    // The current tool takes the brush over (deleting its own); without a current tool the brush
    // is deleted.
    virtual void SetCurrentToolBrush(LW::BrushBase* brush);
    // The program's gradient library and its current gradient (null while there are none).
    virtual const Gradients* GetGradients() const { return nullptr; }
    virtual const GradientBase* GetCurrentGradient() const { return nullptr; }
    // The gradient editor was confirmed: the library takes the place of the program's (which is
    // deleted), and its gradient at currentIndex becomes the current one. Without a program
    // library to replace, the new one is deleted.
    virtual void ReplaceGradients(Gradients* library, int currentIndex);
    // The program's brush templates, or null while the service does not exist.
    virtual BrushSrv* GetBrushSrv() const { return nullptr; }
    // Shows or hides the brush window.
    virtual void ToggleBrushWindow() {}
    // The main tool bar's selection-shape button shows the rectangle (0) or the ellipse (1).
    virtual void UpdateSelFormButton(int /*shape*/) {}
    // The clone effect attached to a layer for a stroke copies from the source layer (null: from
    // nowhere) at the offset (source minus destination, in layer coordinates). False, nothing set,
    // when the effect is not the clone effect.
    virtual bool SetCloneSource(LW::Effect* /*effect*/, LW::Layer* /*source*/, const GPoint& /*offset*/)
    {
        return false;
    }

    // What the lasso, pipette, white-balance and text tools ask of the shell.
    // The foreground colour was set (through the effect host): the main window's swatch shows it.
    virtual void ShowForegroundColor() {}
    // Back to the tool that was current before the last push; nothing when none was pushed.
    virtual void PopToolMode() {}
    // The lasso button of the tools bar shows the freehand (0) or the magnetic (1) lasso.
    virtual void UpdateSelLassoButton(int /*mode*/) {}
    // The colour becomes the white point of the effect when it is the tone curve or the levels
    // effect; false for any other effect.
    virtual bool SetEffectWhitePoint(LW::Effect& /*effect*/, const GColor& /*color*/) { return false; }
    // The effect's panel (tone curve or levels) lets its pipette button up.
    virtual void ReleaseEffectPipette(LW::Effect& /*effect*/) {}
    // The Ok and Cancel buttons of the tool-parameter bar, or null.
    virtual LW::SessionButtonBar* GetSessionButtonBar() const { return nullptr; }

    // What the object, crop and view tools use of the program (without a program: nothing).
    // The crop tool's shading: a brightness view effect (effect 6, "Brightness" -70) with an
    // empty rectangle, or null; its rectangle; showing it in a picture's view and taking it out;
    // deleting it.
    virtual ViewEffect* NewShadingEffect() { return nullptr; }
    virtual void SetViewEffectRect(ViewEffect* /*effect*/, const GRect& /*picture*/) {}
    virtual void AddViewEffect(LW::Picture* /*picture*/, ViewEffect* /*effect*/) {}
    virtual void RemoveViewEffect(LW::Picture* /*picture*/, ViewEffect* /*effect*/) {}
    virtual void DeleteViewEffect(ViewEffect* /*effect*/) {}
    // The main window's zoom commands and the setting that resizes a window to its zoomed picture.
    virtual void ZoomActualPixels() {}
    virtual void ZoomFitWindow() {}
    virtual bool IsWindowFit() const { return false; }
    // An effect session runs in the main window.
    virtual bool IsEffectSessionActive() const { return false; }
    // The picture browser shows the picture's entry anew.
    virtual void UpdatePictureName(LW::Picture* /*picture*/) {}
};

// Installs the host the tools use (null removes it); the caller keeps it alive while installed.
void SetToolHost(ToolHost* host);
ToolHost* GetToolHost();

// The program folder through the installed host; empty without one.
GString ToolProgramFolder();
// The user's folder through the installed host; empty without one.
GString ToolUserFolder();
