// What the tutor panel and its dialogs ask of the program: the main window's tutor operations, the
// program folder (its "media\Tutor" pictures) and the dialog background colour of the settings.
// The program installs its host at start-up; tests install a fake that records the calls.
#pragma once

#include "libs/GCL/GColor.h"
#include "libs/GCL/GString.h"

class TutorTextPanel;
class TWinControl;

namespace LW {
class Effect;
class Layer;
class Picture;
}

class TutorHost {
public:
    virtual ~TutorHost() = default;
    // Opens the tutor menu and, for a page 1 to 19 with an active picture, that task page.
    virtual bool StartTutorPage(int page) = 0;
    // Ends the open task page: accept (true) or cancel.
    virtual bool EndTutorPageSession(bool accept) = 0;
    // Closes the tutor menu (the panel disappears).
    virtual bool EndTutorMenuSession() = 0;
    // A page button's command code, applied to the current tool or effect.
    virtual void TutorPageControlCommand(int command) = 0;
    // A page track bar's parameter code and position, set on the current layer's effect.
    virtual void TutorSetEffectParam(int number, int value) = 0;
    // The program folder, with a trailing backslash.
    virtual GString ProgramFolder() const = 0;
    // The dialog background colour of the settings.
    virtual GColor DialogColor() const = 0;

    // --- what a task page's session asks of the program
    // Maximises the active picture window; false when no picture window is active.
    virtual bool MaximizeActiveFrame() = 0;
    // Makes the tool current (not forced); true when it is.
    virtual bool SetToolMode(int tool) = 0;
    // Starts the effect with the tool (preset -1: none); its own modal session opens on the active
    // picture. True when it started.
    virtual bool StartEffect(int tool, int effect, int preset) = 0;
    // Switches the lasso tool to polygon mode (not magnetic).
    virtual void SetLassoPolygon() = 0;
    // Counts one use under the name in the usage log.
    virtual void CountUsage(const GString& name) = 0;
    // Shows the active picture whole.
    virtual void ViewAll() = 0;
    // The foreground colour of the settings, which fills new canvas areas.
    virtual GColor ForegroundColor() const = 0;
    // The effect on the active picture's current layer, or null (not owned).
    virtual LW::Effect* CurrentEffect() = 0;
    // The preset list of the painterly effect's own panel, when the current layer's effect is that
    // effect with its panel: the entries one a line and the selected index.
    virtual bool PainterlyPresets(GString& items, int& selected) = 0;
    // Selects that entry of the painterly panel's preset list and loads the preset into the effect.
    virtual void ChoosePainterlyPreset(int index) = 0;
    // Shows the warp window for the picture's layer in the main window in place of the picture
    // windows; false when it cannot be made.
    virtual bool EmbedWarpForm(LW::Picture& picture, LW::Layer& layer) = 0;
    // Renders the embedded warp window into its layer when applying, then removes and deletes it;
    // nothing without one.
    virtual void EndWarpForm(bool apply) = 0;
    // Shows the panorama dialog in the main window in place of the picture windows; false when it
    // cannot be made.
    virtual bool EmbedMergeForm() = 0;
    // Ends the embedded panorama dialog: when accepting, the panorama of its list opens in a new,
    // maximised picture window; either way the dialog is removed and deleted. Nothing without one.
    virtual void EndMergeForm(bool accept) = 0;
    // The text tool's parameter panel (null while the program has none).
    virtual TutorTextPanel* TextPanel() = 0;
    // The hidden panel window controls wait on before a page takes them in.
    virtual TWinControl* ParkingPanel() = 0;
};

// The installed host (null before the program installs one). Not owned.
TutorHost* GetTutorHost();
void SetTutorHost(TutorHost* host);
