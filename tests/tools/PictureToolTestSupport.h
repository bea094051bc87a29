// What the tests of the picture tools (lasso, magic wand, flood fill, pipette, white balance,
// text) share: the kit's fixture with the program's skins and strings, a picture shell with a
// session service, an effect host holding the foreground colour, a tool host that records the
// shell calls these tools make, and pictures with a window that converts like the real one.
#pragma once

#include "document/ModalSession.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/tools/ToolTestSupport.h"

#include <memory>
#include <string>
#include <vector>

#include "document/Effect.h"
#include "document/EffectHost.h"
#include "document/Layer.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/SessionSrv.h"
#include "document/ShellServices.h"
#include "libs/GCL/GResource.h"

namespace {

class PictureToolShell : public LW::PictureShell {
public:
    PictureToolShell() { LW::SetPictureShell(this); }
    ~PictureToolShell() override { LW::SetPictureShell(nullptr); }
    LW::SessionSrv* GetSessionSrv() override { return &srv; }
    LW::QuestionAnswer AskYesNoCancel(const GString&) override { return LW::QuestionAnswer::Cancel; }
    int NextUntitledNumber() override { return 1; }
    LW::SessionSrv srv;
};

class PictureToolEffectHost : public LW::EffectHost {
public:
    PictureToolEffectHost() { previous = LW::SetEffectHost(this); }
    ~PictureToolEffectHost() { LW::SetEffectHost(previous); }
    GColor GetForegroundColor() const override { return foreground; }
    void SetForegroundColor(const GColor& colour) override { foreground = colour; }
    bool IsEffectSessionActive() const override { return false; }
    GColor foreground{0, 0, 0, 255};
    LW::EffectHost* previous = nullptr;
};

// The calls of the shell the tools make, in order: "fg", "pop", "lasso 1", "white 39 r,g,b",
// "release 42".
class PictureToolHost : public FakeToolHost {
public:
    void ShowForegroundColor() override { calls.push_back("fg"); }
    void PopToolMode() override { calls.push_back("pop"); }
    void UpdateSelLassoButton(int mode) override { calls.push_back("lasso " + std::to_string(mode)); }
    bool SetEffectWhitePoint(LW::Effect& effect, const GColor& c) override
    {
        calls.push_back("white " + std::to_string(effect.GetId()) + " " + std::to_string(c.red >> 8) + "," +
                        std::to_string(c.green >> 8) + "," + std::to_string(c.blue >> 8));
        return true;
    }
    void ReleaseEffectPipette(LW::Effect& effect) override
    {
        calls.push_back("release " + std::to_string(effect.GetId()));
    }
    LW::SessionButtonBar* GetSessionButtonBar() const override { return bar; }
    LW::SessionButtonBar* bar = nullptr;
};

// The window also counts the context menus the tools open.
class PictureToolFrame : public FakeToolFrame {
public:
    void ShowContextMenu(const GPoint&, bool) override { ++contextMenus; }
    int contextMenus = 0;
};

class PictureToolTest : public KitTest {
protected:
    // The skins and strings are there before a derived fixture's tool builds its panel.
    PictureToolTest()
    {
        ProgramSkins();
        lwres::RegisterProgramResources();
    }
    void SetUp() override
    {
        KitTest::SetUp();
        ProgramSkins();
        lwres::RegisterProgramResources();
    }
    void TearDown() override
    {
        pictures.clear();
        KitTest::TearDown();
    }
    // A picture of the size filled with one colour (0xAARRGGBB), with its bottom session, shown in
    // the window at zoom 1 and made the host's active window.
    LW::Picture* NewPicture(int width, int height, std::uint32_t argb = 0xFFFFFFFFu)
    {
        auto picture = std::make_unique<LW::Picture>(GSize(width, height));
        picture->PushDefaultModalSession();
        FillRect(picture.get(), GRect(0, 0, width, height), argb);
        frame.picture = picture.get();
        host.frame = &frame;
        pictures.push_back(std::move(picture));
        return pictures.back().get();
    }
    static void FillRect(LW::Picture* picture, const GRect& r, std::uint32_t argb)
    {
        PixMapARGB32* map = picture->GetBackground()->GetPixMap();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                map->GetBits()[static_cast<std::size_t>(y) * static_cast<std::size_t>(map->GetWidth()) +
                               static_cast<std::size_t>(x)] = argb;
    }
    // An opaque object of the size and colour at the position, on top.
    static LW::Layer* AddObject(LW::Picture* picture, const GRect& r, std::uint32_t argb)
    {
        auto* layer = new LW::Object(GPoint(r.left, r.top), GSize(r.right - r.left, r.bottom - r.top), picture);
        PixMapARGB32* map = layer->GetPixMap();
        for (int i = 0; i < map->GetWidth() * map->GetHeight(); ++i)
            map->GetBits()[i] = argb;
        picture->InsertLayer(layer, -1);
        return layer;
    }
    // The actions recorded on the picture's bottom session.
    static std::size_t Steps(const LW::Picture* picture)
    {
        return picture->FindModalSession(4)->GetUndoList().size();
    }
    // Tool events at a picture point (zoom 1: client point = picture point).
    static void Press(ToolMode& tool, ToolFrame* f, const GPoint& p, int button = ToolButtonLeft, std::uint8_t shift = 8)
    {
        tool.MouseDown(f, p, p, shift, button);
    }
    static void Move(ToolMode& tool, ToolFrame* f, const GPoint& p, std::uint8_t shift = 0)
    {
        tool.MouseMove(f, p, p, shift);
    }
    static void Release(ToolMode& tool, ToolFrame* f, const GPoint& p, int button = ToolButtonLeft)
    {
        tool.MouseUp(f, p, p, 0, button);
    }
    static bool Key(ToolMode& tool, ToolFrame* f, int key, std::uint8_t shift = 0)
    {
        return tool.KeyDown(f, ToolKeyEvent{key, true, shift});
    }

    // A click of the user on a panel's control: shown in the test form for the click only.
    void ClickControl(GcComponent& control)
    {
        control.SetBounds(5, 5, control.GetSize().cx, control.GetSize().cy);
        control.SetParentWindow(Form());
        ClickLeft(control, GPoint(2, 2));
        control.SetParentWindow(nullptr);
    }

    PictureToolShell shell;
    PictureToolEffectHost effects;
    PictureToolHost host;
    PictureToolFrame frame;
    std::vector<std::unique_ptr<LW::Picture>> pictures;
};

} // namespace
