// The crop tool: the first drag draws a rectangle; its release opens a crop session on the
// picture and shows the rectangle as a frame with handles, with the picture outside it darkened.
// Double click or Enter crops, Esc gives up.
#pragma once

#include "document/ToolSessions.h"
#include "tools/DeformToolMode.h"
#include "tools/OverlayObjects.h"
#include "tools/ToolParamsDlg.h"

class ViewEffect;

// The crop tool's panel has no controls.
class CropToolModeDlg : public ToolParamsDlg {
public:
    explicit CropToolModeDlg(GcContainer* owner) : ToolParamsDlg(owner) {}
};

class CropToolMode : public DeformToolMode, public LW::CropToolPort {
public:
    CropToolMode();
    ~CropToolMode() override;

    ToolModeID GetID() const override { return ToolCrop; }
    std::uint8_t GetGroup() const override { return ToolGroupObject; }
    GString GetName() const override { return GString("Crop"); }
    ToolParamsDlg* GetParamsDlg() const override { return panel; }

    void MouseDown(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift, int button) override;
    void MouseMove(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift) override;
    void MouseUp(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift, int button) override;
    void DoubleClick(ToolFrame* frame, const GPoint& client, const GPoint& p) override;
    bool KeyDown(ToolFrame* frame, const ToolKeyEvent& key) override;

    // The bounding rectangle of the frame's quad.
    GRect GetCropRect() const override;
    // Hides the frame and takes the shading out of the view of the picture it was shown in.
    void RemoveOverlays() override;
    // Shows the shading around the rectangle in the picture's view (made on first use).
    void ShowShading(LW::Picture* picture, const GRect& r);
    // Places the four bands around the rectangle clipped to the picture: left, top, right, bottom.
    void UpdateShading(LW::Picture* picture, const GRect& r);
    static void ShowRectStatus(const GRect& r);

    static bool IsCropSessionRunning(const LW::Picture* picture);
    const RectOvOb& GetBand() const { return band; }
    ViewEffect* GetShading(int i) const { return shading[i]; }

private:
    CropToolModeDlg* panel = nullptr;
    RectOvOb band;
    ViewEffect* shading[4] = {};
    // The picture whose view shows the shading, or null.
    LW::Picture* shadedPicture = nullptr;
};
