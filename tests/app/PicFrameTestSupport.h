// Shared helpers of the picture-window tests: a Core with a fake tool service and a session
// service, a frame panel in a top-level form, a recording fake tool and a recording main window.
#pragma once

#include "app/Config.h"
#include "app/Core.h"
#include "app/GcPictureFramePanel.h"
#include "app/MainFormBase.h"
#include "app/PicFrame.h"
#include "app/PictureView.h"
#include "document/BrushStroke.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/Session.h"
#include "document/SessionSrv.h"
#include "tests/GUI/SkinFormTestSupport.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A brush with a spray value that counts its stroke resets.
struct SprayBrush : LW::BrushBase {
    void BeginStroke() override {}
    // The brush hold test reads this count as the number of dabs, so nothing else in the fake may
    // raise it.
    void ResetStroke() override { ++resets; }
    bool IsStrokeReset() const override { return false; }
    GRect GetSegmentRect(const GPoint&, const GPoint&, LW::Effect*) override { return GRect(); }
    int GetTipWidth() const override { return 1; }
    int GetTipHeight() const override { return 1; }
    bool PaintSegment(LW::Layer&, int, int, int, int, int, bool) override { return false; }
    int GetSpray() const override { return spray; }
    int spray = 0;
    int resets = 0;
};

// One call received by RecordingTool. Both points are kept because the frame hands the tool a
// client point together with the picture point it worked out, and tests compare the latter.
struct ToolEvent {
    std::string kind;
    GPoint client;
    GPoint picture;
    // Stays -1 for moves, double clicks and keys, whose calls carry no button.
    int button = -1;
    std::uint8_t shift = 0;
};

// Records every event with its points; its answers are set per test.
struct RecordingTool : ToolMode {
    explicit RecordingTool(ToolModeID id) : id(id) {}
    ToolModeID GetID() const override { return id; }
    std::uint8_t GetGroup() const override { return ToolGroupView; }
    GString GetName() const override { return GString(); }
    ToolParamsDlg* GetParamsDlg() const override { return nullptr; }
    LW::BrushBase* GetBrush() const override { return brush; }
    bool UsesDragThreshold() const override { return threshold; }
    bool CapturesMouse() const override { return captures; }
    bool AllowsSpaceHand() const override { return spaceHand; }
    void MouseDown(ToolFrame*, const GPoint& c, const GPoint& p, std::uint8_t s, int b) override { Note("down", c, p, s, b); }
    void MouseMove(ToolFrame*, const GPoint& c, const GPoint& p, std::uint8_t s) override { Note("move", c, p, s, -1); }
    void MouseUp(ToolFrame*, const GPoint& c, const GPoint& p, std::uint8_t s, int b) override { Note("up", c, p, s, b); }
    void DoubleClick(ToolFrame*, const GPoint& c, const GPoint& p) override { Note("double", c, p, 0, -1); }
    // The key code is joined to the kind in decimal, so a test can count a single key: 'A' is
    // recorded as "keydown65" and the space bar as "keydown32". Keys carry no position, so both
    // points stay default.
    bool KeyDown(ToolFrame*, const ToolKeyEvent& k) override
    {
        Note("keydown" + std::to_string(k.key), GPoint(), GPoint(), k.shift, -1);
        return true;
    }
    bool KeyUp(ToolFrame*, const ToolKeyEvent& k) override
    {
        Note("keyup" + std::to_string(k.key), GPoint(), GPoint(), k.shift, -1);
        return true;
    }
    const OverlayObjectVector* GetOverlays() const override { return &overlays; }
    void Note(const std::string& kind, const GPoint& c, const GPoint& p, std::uint8_t s, int b)
    {
        // The members are filled in declaration order, button before shift, while the parameters
        // come as shift before button. Both are integers, so a swap could go unnoticed.
        events.push_back(ToolEvent{kind, c, p, b, s});
    }
    // Gives the kinds in order of arrival, for tests that compare a whole sequence and so also
    // catch an extra event.
    std::vector<std::string> Kinds() const
    {
        std::vector<std::string> kinds;
        for (const ToolEvent& e : events)
            kinds.push_back(e.kind);
        return kinds;
    }
    // Compares the whole kind, so "keydown" alone matches nothing; the key code has to be part of
    // the argument.
    int Count(const std::string& kind) const
    {
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const ToolEvent& e) { return e.kind == kind; }));
    }

    ToolModeID id;
    bool threshold = false;
    bool captures = true;
    bool spaceHand = true;
    // Borrowed, not owned. A test that points this at a local brush must set it back to nullptr
    // before that brush goes out of scope.
    LW::BrushBase* brush = nullptr;
    OverlayObjectVector overlays;
    // Grows until a test clears it. Tests clear it after their preparing moves and presses so that
    // these don't enter the counts.
    std::vector<ToolEvent> events;
};

// Two recording tools stand in for the whole tool set: ToolHand gives the hand and any other id
// gives the current tool. SetCurrent does nothing, so the current tool stays the same object
// during a test.
struct FakeTools : ToolModeSrv {
    FakeTools() : current(new RecordingTool(ToolRectSelection)), hand(new RecordingTool(ToolHand)) {}
    ToolMode* GetCurrent() const override { return current.get(); }
    void SetCurrent(ToolModeID) override {}
    bool IsSelectionTool(ToolModeID id) const override { return id >= 4 && id <= 7; }
    ToolMode* GetToolMode(ToolModeID id) const override { return id == ToolHand ? hand.get() : current.get(); }
    ToolMode* GetTemporary() const override { return temporary; }
    // Borrows one of the two owned tools. With an id other than ToolHand the temporary tool is the
    // current tool itself.
    void SetTemporary(ToolModeID id) override { temporary = GetToolMode(id); }
    void ClearTemporary() override { temporary = nullptr; }
    std::unique_ptr<RecordingTool> current;
    std::unique_ptr<RecordingTool> hand;
    ToolMode* temporary = nullptr;
};

// Registers itself as the global MainForm while it lives. The destructor sets the global to null
// and doesn't restore an earlier form, so two of these must not overlap.
struct RecordingMainForm : MainFormBase {
    RecordingMainForm() { MainForm = this; }
    ~RecordingMainForm() override { MainForm = nullptr; }
    LW::Picture* GetActivePicture() override { return nullptr; }
    void OnToolModeChanged(ToolModeID) override {}
    void UpdateBrushOutline() override {}
    int NextUntitledNumber() override { return 0; }
    void UpdatePictureCaption(LW::Picture*) override {}
    void SetEffectPanelLayer(LW::Layer*) override {}
    void FlushEffectParameters(LW::Layer*) override {}
    void OnFrameActivated(TPicFrame* f) override { activated.push_back(f); }
    bool OnFrameClosing(TPicFrame*) override { return allowClose; }
    void DropOnFrame(TPicFrame* f, GClipboardFormat format, const void* data, std::size_t size, const GPoint& p) override
    {
        // The bytes are copied with their explicit size, so zero bytes inside the data are kept
        // and the test can look at them after the caller's buffer is gone.
        drops.push_back(Drop{f, format, std::string(static_cast<const char*>(data), size), size, p});
    }
    void ShowStatusText(const GString& text) override { status = text.c_str(); }
    void CutItemClick() override { commands.push_back("cut"); }
    void ZoomInItemClick() override { commands.push_back("zoomin"); }

    struct Drop {
        TPicFrame* frame;
        GClipboardFormat format;
        std::string bytes;
        std::size_t size;
        GPoint point;
    };
    std::vector<TPicFrame*> activated;
    std::vector<Drop> drops;
    std::vector<std::string> commands;
    std::string status;
    bool allowClose = true;
};

// A session that disables the listed controls.
struct DisablingSession : LW::Session {
    // Inside the parentheses ids means the parameter, which hides the member of the same name; the
    // list is moved into the member.
    DisablingSession(std::vector<LW::ControlID> ids, LW::SessionKind kind) : ids(std::move(ids)), kind(kind) {}
    LW::SessionKind GetKind() const override { return kind; }
    bool Begin() override { return true; }
    void End() override {}
    // A plain search of the list, so an empty list disables nothing. The fixture's default session
    // relies on that.
    bool IsDisabled(LW::ControlID id) const override { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
    std::vector<LW::ControlID> ids;
    LW::SessionKind kind;
};

// A picture of the size filled with one colour word.
[[maybe_unused]] LW::Picture* SolidPicture(int w, int h, std::uint32_t colour, const char* name = "Foto")
{
    auto* picture = new LW::Picture(GSize(w, h));
    PixMapARGB32& map = *picture->GetLayer(0)->GetPixMap();
    // The cast makes the product a size_t before it is used as a pointer offset. The fill treats
    // the pixels as one unbroken run of w * h words, so 1000 x 1000 writes 4,000,000 bytes.
    std::fill(map.GetBits(), map.GetBits() + static_cast<std::size_t>(w) * h, colour);
    picture->SetFileName(GFileName(name));
    return picture;
}

// Builds a core around the fakes, then a 1000 x 700 form with a frame panel filling it. The core
// is initialised and published in TheCore before any window is made, and TearDown undoes this in
// reverse.
class PicFrameTest : public SkinFormTest {
protected:
    void SetUp() override
    {
        // Read before the base SetUp runs and put back after the base TearDown, so the skins in
        // force outside the test are the ones restored.
        previousSkins = GetSkinSrv();
        SkinFormTest::SetUp();
        SetSkinSrv(&ProgramSkins());
        ResetProgramSettings();
        CoreFactories factories;
        // The fixture keeps a plain pointer to the service it returns, to reach it from the tests.
        // It never deletes that pointer itself.
        factories.sessionSrv = [this] {
            sessions = new LW::SessionSrv();
            sessions->Push(new DisablingSession({}, LW::SessionKind::Default));
            return sessions;
        };
        factories.toolModeSrv = [this] {
            tools = new FakeTools();
            return tools;
        };
        core = std::make_unique<Core>(factories);
        ASSERT_TRUE(core->Init());
        TheCore = core.get();
        LW::InstallPictureViewFactory(true);
        host = Form(1000, 700);
        panel = new GcPictureFramePanel(nullptr);
        panel->SetParentWindow(host);
        panel->SetBounds(0, 0, 1000, 700);
        panel->Show();
        PumpMessages();
    }
    void TearDown() override
    {
        TPicFrame::DeleteClosedFrames();
        // Iterates over a copy of the list, so a frame that leaves the panel while being deleted
        // can't invalidate the loop.
        for (TPicFrame* frame : FrameVector(panel->GetFrames()))
            delete frame;
        delete panel;
        // Cleared after the frames and the panel are gone but before the core is destroyed, so the
        // global never points to a dead core.
        TheCore = nullptr;
        core.reset();
        LW::InstallPictureViewFactory(false);
        ResetProgramSettings();
        SkinFormTest::TearDown();
        // The other shell tests run without the program's skins.
        SetSkinSrv(previousSkins);
    }

    // The bounds are set after the frame joins the panel, so the requested rectangle has the last
    // word. Messages are pumped before returning, so a test starts with the showing already
    // processed. A test may delete the frame itself; TearDown deletes those still listed in the
    // panel.
    TPicFrame* NewFrame(LW::Picture* picture, const GRect& bounds)
    {
        auto* frame = new TPicFrame(nullptr, picture, panel);
        panel->AddFrame(frame);
        frame->SetBoundsRect(bounds);
        frame->Show();
        PumpMessages();
        return frame;
    }

    // Refers to the current tool even while the hand is lent as temporary tool; events sent to the
    // hand are recorded in tools->hand instead.
    RecordingTool& Tool() { return *tools->current; }

    // Screen point of a client point of the frame.
    static POINT Screen(TPicFrame& frame, int x, int y)
    {
        const GPoint p = frame.ClientToScreen(GPoint(x, y));
        return POINT{p.x, p.y};
    }
    static void Move(TPicFrame& frame, int x, int y)
    {
        const POINT p = Screen(frame, x, y);
        lwplatform::InjectMouseMove(p.x, p.y);
        PumpMessages();
    }
    static void Button(TPicFrame& frame, lwplatform::MouseButton button, bool down, int x, int y)
    {
        const POINT p = Screen(frame, x, y);
        lwplatform::InjectMouseButton(button, down, p.x, p.y);
        PumpMessages();
    }
    // Messages are pumped after each step, so a timer can fire between steps. The clock moves in
    // whole steps: 100 ms in steps of 30 really advances 120. The step must be above zero or the
    // loop doesn't end.
    static void Advance(int ms, int step)
    {
        for (int t = 0; t < ms; t += step) {
            lwplatform::test::AdvanceClock(step);
            PumpMessages();
        }
    }

    SkinSrv* previousSkins = nullptr;
    std::unique_ptr<Core> core;
    FakeTools* tools = nullptr;
    LW::SessionSrv* sessions = nullptr;
    TForm* host = nullptr;
    GcPictureFramePanel* panel = nullptr;
};

} // namespace
