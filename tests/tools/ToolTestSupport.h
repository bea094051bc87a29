// What the tool framework tests share: a picture window that converts like the real one (zoom and
// scroll position, truncating toward zero) and records what the tools ask of it, a tool host that
// names that window and records the shell calls, and stand-in tools that record their calls.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/Picture.h"
#include "libs/GCL/GRect.h"
#include "tools/OverlayObject.h"
#include "tools/ToolFrame.h"
#include "tools/ToolHost.h"
#include "tools/ToolModeSrv.h"

namespace {

class FakeToolFrame : public ToolFrame {
public:
    LW::Picture* GetPicture() const override { return picture; }
    double GetZoom() const override { return zoom; }
    GPoint ClientToPicture(const GPoint& c) const override
    {
        return GPoint(static_cast<int>(std::trunc((hpos + c.x) / zoom)), static_cast<int>(std::trunc((vpos + c.y) / zoom)));
    }
    GPoint PictureToClient(const GPoint& p) const override { return PictureToClientF(p.x, p.y); }
    GPoint PictureToClientF(double x, double y) const override
    {
        return GPoint(static_cast<int>(std::trunc(x * zoom - hpos)), static_cast<int>(std::trunc(y * zoom - vpos)));
    }
    GRect PictureRectToClient(const GRect& r, bool grow) const override
    {
        const GPoint a = PictureToClient(GPoint(r.left, r.top));
        const GPoint b = PictureToClient(GPoint(r.right, r.bottom));
        if (a == b)
            return GRect();
        if (grow)
            return GRect(a.x - 1, a.y - 1, b.x + 2, b.y + 2);
        return GRect(a, b);
    }
    GPoint GetScrollOrigin() const override
    {
        return GPoint(static_cast<int>(std::trunc(hpos / zoom)), static_cast<int>(std::trunc(vpos / zoom)));
    }
    void SetZoom(double value, bool) override { zoom = value; }
    void InvalidateClient() override { ++clientInvalidations; }
    void InvalidateRect(const GRect& r) override { invalidated.push_back(r); }
    void Refresh() override {}
    void RepaintDirty() override { ++repaints; }
    void SetShowSelection(bool show) override { showSelection = show; }
    bool SetMouseCursor(GMouseCursorIcon icon) override
    {
        cursor = icon;
        return true;
    }
    bool CaptureMouse() override { return captured = true; }
    bool ReleaseMouse() override
    {
        captured = false;
        return true;
    }
    void AddOverlay(OverlayObject* overlay) override { overlay->SetFrame(this); }
    void RemoveOverlay(OverlayObject* overlay) override { overlay->SetFrame(nullptr); }
    void EnableBrushHoldTimer(bool) override {}
    void SetTemporaryTool(ToolModeID) override {}
    void EndTemporaryTool() override {}
    void ResendMouseMove(bool) override {}
    void ShowContextMenu(const GPoint&, bool) override {}
    void ShowViewMenu(const GPoint&) override {}

    LW::Picture* picture = nullptr;
    double zoom = 1;
    int hpos = 0;
    int vpos = 0;
    int clientInvalidations = 0;
    int repaints = 0;
    bool showSelection = true;
    bool captured = false;
    // The last cursor a tool set.
    GMouseCursorIcon cursor = 0;
    std::vector<GRect> invalidated;
};

// Installed for the life of a test: the active window (may be null) and the shell calls made.
class FakeToolHost : public ToolHost {
public:
    FakeToolHost() { SetToolHost(this); }
    ~FakeToolHost() override { SetToolHost(nullptr); }
    GString ProgramFolder() const override { return GString(); }
    ToolFrame* GetActiveFrame() const override { return frame; }
    LW::Picture* GetActivePicture() const override { return frame ? frame->GetPicture() : nullptr; }
    ToolModeSrv* GetToolModeSrv() const override { return service; }
    void OnToolBrushChanged() override { calls.push_back("brush"); }
    void RelayoutToolParams() override { calls.push_back("relayout"); }
    void ShowStatus(const GString& text) override { calls.push_back(std::string("status ") + text.c_str()); }

    ToolFrame* frame = nullptr;
    ToolModeSrv* service = nullptr;
    std::vector<std::string> calls;
};

// A tool that records the calls made on it into a shared log ("3 activate", "5 deactivate",
// "3 deleted", "3 params"), with the group of its id as the real tools have it.
class StandInTool : public ToolMode {
public:
    StandInTool(ToolModeID id, std::vector<std::string>* log, ToolParamsDlg* panel = nullptr)
        : id(id), log(log), panel(panel)
    {
    }
    ~StandInTool() override { Note("deleted"); }
    ToolModeID GetID() const override { return id; }
    std::uint8_t GetGroup() const override
    {
        switch (id) {
        case 4: case 5: case 6: case 7: return ToolGroupSelection;
        case 1: case 8: case 14: return ToolGroupObject;
        case 10: case 11: case 12: case 100: return ToolGroupPaint;
        case 101: case 102: case 103: case 104: return ToolGroupRetouch;
        default: return ToolGroupView;
        }
    }
    GString GetName() const override { return GString(name.c_str()); }
    ToolParamsDlg* GetParamsDlg() const override { return panel; }
    void Activate(ToolFrame* frame) override { Note("activate", frame); }
    void Deactivate(ToolFrame* frame) override { Note("deactivate", frame); }
    void ParamsChanged() override { Note("params"); }
    void Note(const char* what, ToolFrame* frame = nullptr)
    {
        if (log)
            log->push_back(std::to_string(id) + " " + what);
        lastFrame = frame;
    }

    ToolModeID id;
    std::vector<std::string>* log;
    ToolParamsDlg* panel;
    std::string name;
    ToolFrame* lastFrame = nullptr;
};

} // namespace
