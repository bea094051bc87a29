// The object tool: selects an object with a click, shows its deformation frame and lets the user
// move, scale, rotate, skew, freely deform or put the object in perspective by dragging the
// frame, move the rotation's reference point, drag the object out of the window, and turn,
// mirror or restack it in one step from its panel. During a drag the object changes live without
// undo; the release records exactly one step. The Object menu switches the tool's mode.
#pragma once

#include <cstdint>
#include <memory>

#include "document/DeformQuad.h"
#include "libs/GCL/GeoP2D.h"
#include "tools/DeformToolMode.h"
#include "tools/ToolParamsDlg.h"

class DeformationToolMode;
class GcButton;
class GcButtonGroup;
class GcNumEdit;
class PixMapARGB32;

// The object tool's panel: five mode buttons, five one-step turns and mirrors, two turns by the
// typed angle, the keep-aspect switch of scaling and the two layer-order buttons.
class DeformationToolModeDlg : public ToolParamsDlg {
public:
    DeformationToolModeDlg(GcContainer* owner, DeformationToolMode* tool);
    ~DeformationToolModeDlg() override;

    // Presses the mode's button (0 to 4; other values press none); the keep-aspect button is
    // enabled exactly when the scale button is enabled and the mode is scale.
    void SetMode(std::uint8_t mode);
    bool KeepAspectRatio() const;
    // The active object's rectangle; nothing is shown of it.
    void Refresh(const GRect&) {}

    GcButton* GetModeButton(int mode) const { return mode >= 0 && mode < 5 ? modeButtons[mode] : nullptr; }
    GcButton* GetKeepAspectButton() const { return keepAspect; }
    GcNumEdit* GetAngleEdit() const { return angle; }
    // The buttons of the one-step operations, in the bar's order: 90 left, 90 right, 180,
    // mirror horizontally, mirror vertically, turn left, turn right, one layer up, one down.
    GcButton* GetStepButton(int i) const { return i >= 0 && i < 9 ? stepButtons[i] : nullptr; }

private:
    void OnModeClicked(GcButton* button);
    void OnStepClicked(GcButton* button);

    DeformationToolMode* tool;
    GcButton* modeButtons[5] = {};
    GcButtonGroup* modeGroup = nullptr;
    GcButton* stepButtons[9] = {};
    GcNumEdit* angle = nullptr;
    GcButton* keepAspect = nullptr;
};

class DeformationToolMode : public DeformToolMode {
public:
    enum Mode : std::uint8_t { Scale = 0, Rotate = 1, Skew = 2, FreeDeformation = 3, Perspective = 4 };

    DeformationToolMode();
    ~DeformationToolMode() override;

    ToolModeID GetID() const override { return ToolObjectMover; }
    std::uint8_t GetGroup() const override { return ToolGroupObject; }
    GString GetName() const override { return GString("Mover"); }
    bool UsesDragThreshold() const override { return true; }
    ToolParamsDlg* GetParamsDlg() const override { return panel; }
    DeformationToolModeDlg* GetPanel() const { return panel; }

    // Stores the mode and hands it to the panel and the frame; repaints the active window. The
    // Object menu's commands switch the mode through it.
    virtual void SetMode(std::uint8_t mode);
    std::uint8_t GetMode() const { return mode; }

    void MouseDown(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift, int button) override;
    void MouseMove(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift) override;
    void MouseUp(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift, int button) override;
    void MouseLeaveClient(ToolFrame* frame) override;
    bool KeyDown(ToolFrame* frame, const ToolKeyEvent& key) override;
    bool KeyUp(ToolFrame* frame, const ToolKeyEvent& key) override;
    void Activate(ToolFrame* frame) override;
    void Deactivate(ToolFrame* frame) override;
    void PictureChanged(ToolFrame* frame) override;

    // One-step operations on the active window's object, each one undo step.
    void Rotate90Left();
    void Rotate90Right();
    void Rotate180();
    void MirrorHorizontal();
    void MirrorVertical();
    // Angles in radians; a positive angle turns clockwise on the screen.
    void RotateLeft(double angle);
    void RotateRight(double angle);
    // One layer up or down for the active picture's active object.
    void MoveObjectUp();
    void MoveObjectDown();

    // The object the frame shows, or null.
    LW::Layer* GetCurrentObject() const { return current; }
    // The layer's quad changed (undo, redo, the one-step operations): the frame follows.
    void OnLayerDeformed(LW::Layer* layer);
    // The layer is being destroyed.
    void OnLayerDestroyed(LW::Layer* layer);

private:
    void ApplyStep(const DeformQuad& quad, int nameId);
    void RotateLeft(double angle, int nameId);
    void RotateRight(double angle, int nameId);
    void ChangeOrder(std::uint8_t direction);
    void CommitDeformation(LW::Picture* picture, const DeformQuad& from, const DeformQuad& to, const GString& name);
    void CommitMove(LW::Picture* picture, int index, const DeformQuad& from, const DeformQuad& to);
    void AttachObject(ToolFrame* window, LW::Layer* object);
    LW::Layer* SelectObjectAt(LW::Picture* picture, const GPoint& p);
    void UpdatePanel(ToolFrame* window);
    // The current object when it is still an object of the picture; otherwise the tool lets go
    // of it (hides the frame) and answers null.
    LW::Layer* LiveObject(LW::Picture* picture);
    bool ShiftKey(ToolFrame* window, const ToolKeyEvent& key, bool down);
    void ShowMoveStatus(LW::Picture* picture, const GPoint& p);

    DeformationToolModeDlg* panel = nullptr;
    std::uint8_t mode = Scale;
    DeformQuad rememberedQuad;
    std::uint8_t rememberedAnchor = 1;
    P2D rememberedRefPoint;
    GPoint rememberedPosition;
    LW::Layer* current = nullptr;
    bool dragOutAllowed = false;
    std::unique_ptr<PixMapARGB32> backup;
    bool backupTaken = false;
    DeformQuad lastApplied;
    // The tool as its layer listeners see it: cleared when the tool goes, so a listener left on
    // a layer calls nothing.
    std::shared_ptr<DeformationToolMode*> self;
};
