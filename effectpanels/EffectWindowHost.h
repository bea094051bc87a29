// EffectWindowHost: what the effect parameter window asks of the main window. The main window
// implements it; tests give a recording fake.
#pragma once

#include "libs/GCL/GColor.h"

class GParamSet;
class GRect;
class TComponent;

namespace LW {
class Layer;
class Picture;
}

class EffectWindowHost {
public:
    // Records one finished step of parameter edits as one undoable action on the layer's own
    // picture: the layer's effect goes from `before` (the parameters recorded last) to `after`
    // (its parameters now). The window hands over each burst of edits once, and never an empty one.
    virtual void RecordEffectStep(LW::Layer& layer, const GParamSet& before, const GParamSet& after) = 0;
    // Ends the effect session keeping the result, or asking whether to drop it.
    virtual void ApplyEffectSession() = 0;
    virtual void CancelEffectSession() = 0;
    // Ends the effect session dropping the result without asking (nothing was changed); a host
    // without that end asks as CancelEffectSession does.
    virtual void DiscardEffectSession() { CancelEffectSession(); }
    // Switches the effect's paint mode (with the brush tool) as one undo step.
    virtual void SetEffectPaintMode(bool paintMode) = 0;
    // Repaints a rectangle of the picture (picture coordinates) in its active picture window.
    virtual void InvalidatePictureRect(LW::Picture* picture, const GRect& rect) = 0;
    // Counts one use under the usage counter's name.
    virtual void CountEffectUsage(const char* name) = 0;
    // The background colour of the picture windows (the warp window's preview shows it around
    // the layer).
    virtual GColor PictureWindowColor() = 0;
    // The main window is disabled while the fast-preview window is open; it owns that window.
    virtual void SetMainWindowEnabled(bool enabled) = 0;
    virtual TComponent* PreviewOwner() = 0;

    // Gives the keyboard to the picture window the effect is on (Tab past the effect window's last
    // control); false when there is none to take it.
    virtual bool FocusPictureWindow() { return false; }

    // The pipette of the levels and tone-curve panels: switches to the given tool (200, the
    // white-balance tool), remembering the current one, and back to the remembered tool.
    virtual void PushToolMode(int tool) = 0;
    virtual void PopToolMode() = 0;

protected:
    ~EffectWindowHost() = default;
};
