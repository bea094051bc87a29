// The lasso selection tool: corner points set by clicks or drawn freehand, or in magnetic mode a
// segment that follows the strongest edges from the last fixed point to the pointer. The lasso
// itself runs as the picture's lasso session, which the tool starts at the first press and feeds
// with points; double click or Enter selects the polygon, Esc drops it.
#pragma once

#include <memory>

#include "document/LassoToolModalSession.h"
#include "tools/ToolModeSrv.h"

class PolygonOvOb;
class SelLassoToolModeDlg;

class SelLassoToolMode : public ToolMode, public LW::LassoToolPort {
public:
    SelLassoToolMode();
    ~SelLassoToolMode() override;

    ToolModeID GetID() const override { return ToolLassoSelection; }
    std::uint8_t GetGroup() const override { return ToolGroupSelection; }
    // The mouse is not held between clicks: the session captures it for the lasso's length.
    bool CapturesMouse() const override { return false; }
    bool WantsAutoScroll(bool leftButtonDown) const override { return leftButtonDown || session; }
    // "SelMagnLasso" while the panel's magnetic button is down, else "SelLasso".
    GString GetName() const override;
    ToolParamsDlg* GetParamsDlg() const override;

    void MouseDown(ToolFrame* frame, const GPoint& client, const GPoint& picture, std::uint8_t shift,
                   int button) override;
    void MouseMove(ToolFrame* frame, const GPoint& client, const GPoint& picture, std::uint8_t shift) override;
    void MouseUp(ToolFrame* frame, const GPoint& client, const GPoint& picture, std::uint8_t shift,
                 int button) override;
    void DoubleClick(ToolFrame* frame, const GPoint& client, const GPoint& picture) override;
    bool KeyDown(ToolFrame* frame, const ToolKeyEvent& key) override;
    bool KeyUp(ToolFrame* frame, const ToolKeyEvent& key) override;
    // A running lasso goes on when another tool takes over.
    void Deactivate(ToolFrame*) override {}

    // Freehand (false) or magnetic (true). A change ends a running lasso, and the panel's buttons
    // follow it (so name and icon agree with the kind when a caller other than the panel sets it).
    virtual void SetMagnetic(bool value);
    bool IsMagnetic() const { return magnetic; }

    PolygonOvOb* GetPolygonOvOb() const { return polygon.get(); }
    PolygonOvOb* GetLiveSegmentOvOb() const { return live.get(); }
    LW::LassoToolModalSession* GetSession() const { return session; }

    // What the session asks of the tool.
    void DetachSession() override { session = nullptr; }
    LW::PolygonOverlay* GetCommittedPolygon() override;
    LW::PolygonOverlay* GetRubberBand() override;
    std::uint8_t GetSelMode() const override;

private:
    // The picture window as the session sees it.
    class WindowPort final : public LW::LassoWindowPort {
    public:
        double GetZoom() const override;
        void CaptureMouse() override;
        void ReleaseMouse() override;
        ToolFrame* frame = nullptr;
    };
    void CloseSession(ToolFrame* frame, std::uint8_t mode);
    int DistanceToFirstPress(const GPoint& client) const;

    std::unique_ptr<SelLassoToolModeDlg> panel;
    LW::LassoToolModalSession* session = nullptr;
    bool magnetic = false;
    // The press that started the running lasso (client point) while its button is still held,
    // and whether the pointer has left its neighbourhood since: a freehand loop drawn in one
    // drag that comes back to where it began closes at the release.
    bool firstDrag = false;
    bool leftStart = false;
    GPoint firstPress;
    std::unique_ptr<PolygonOvOb> polygon;
    std::unique_ptr<PolygonOvOb> live;
    WindowPort window;
};
