// Designer mode on a loaded skinned dialog: switching on and off, the property window beside the
// dialog, the frames, each kind of change applied to the live controls and the records through
// the property window's cells, new controls with their refusals, dialog changes, and the INI
// written back with the new place.
#include "KVDesignerTest.h"

#include "kvgui/Dialogs/KVBeautyDialogDesignerInfo.h"
#include "kvgui/Dialogs/KVBeautyDialogDesignerMode.h"
#include "kvgui/Controls/KVFader.h"
#include "kvgui/Controls/KVStatic.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinSystem.h"

#include <fstream>
#include <sstream>

namespace {

using namespace kvdlgtest;

const char kDesignerModeIni[] = "[dialog]\ncontrolTemplateFile=t.ini\nname=Main\ntext=Skinned\nposition=0,0,300,200\n"
                                "[LABEL]\ncreate=create\ntype=CKV_Static\ntemplate=stat\nposition=10,20,110,40\n"
                                "style=WS_CHILD|WS_VISIBLE\ntext=label\n"
                                "[IDC_BTN_LED]\ncreate=subclass\ntype=CKV_UniButton\ntemplate=btn\n"
                                "position=20,60,80,80\n";

class DesignerModeTest : public DesignerTest {
protected:
    void SetUp() override
    {
        DesignerTest::SetUp();
        ASSERT_TRUE(dialog.Make());
        ASSERT_TRUE(dialog.AddControlName("IDC_BTN_LED", kLedId, nullptr, nullptr));
        ASSERT_TRUE(Load(dialog, kDesignerModeIni));
        oldHook = lwplatform::SetMessageBoxHook([this](const lwplatform::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        lwplatform::SetMessageBoxHook(oldHook);
        dialog.SetDesignerMode(false);
        dialog.DestroyWindow();
        DesignerTest::TearDown();
    }
    CKV_BeautyDialogDesignerInfo* Window() { return dialog.GetPropertyWindow(); }
    int Index(const char* name) { return dialog.FindControlInfo(name); }

    SkinnedTestDialog dialog;
    std::vector<std::string> boxes;
    lwplatform::MessageBoxHandler oldHook;
};

TEST_F(DesignerModeTest, SwitchingOnOpensThePropertyWindowBesideTheDialogOnce)
{
    EXPECT_FALSE(dialog.SetDesignerMode(true));
    CKV_BeautyDialogDesignerInfo* info = Window();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(dialog.SetDesignerMode(true)); // already on: nothing changes
    EXPECT_EQ(Window(), info);

    RECT d{}, w{};
    dialog.GetWindowRect(&d);
    info->GetWindowRect(&w);
    EXPECT_EQ(w.left, d.right);
    EXPECT_EQ(w.top, d.top);
    EXPECT_EQ(w.right - w.left, 200);
    EXPECT_EQ(w.bottom, d.bottom);
    char title[16] = {};
    ::GetWindowTextA(info->GetSafeHwnd(), title, sizeof title);
    EXPECT_STREQ(title, "Info");
    info->SendMessage(WM_CLOSE, 0, 0); // ignored
    EXPECT_TRUE(::IsWindow(info->GetSafeHwnd()));

    // Nothing focused: the rows show the dialog.
    EXPECT_TRUE(info->GetState() & KVDI_SHOWS_DIALOG);
    EXPECT_STREQ(info->GetCell(0).GetString(), "Main");
    EXPECT_STREQ(info->GetCell(9).GetString(), "Skinned");
    EXPECT_STREQ(info->GetCell(14).GetString(), "t.ini");
    EXPECT_STREQ(info->GetCell(18).GetString(), "d.ini");
    EXPECT_STREQ(info->GetMessageText().GetString(), kDesignerInfoNewHint);

    // Exit ends the designer mode and takes the window down.
    HWND infoWindow = info->GetSafeHwnd();
    info->PressSecondButton();
    EXPECT_FALSE(dialog.IsDesignerModeOn());
    EXPECT_EQ(Window(), nullptr);
    EXPECT_FALSE(::IsWindow(infoWindow));
}

TEST_F(DesignerModeTest, FramesTakeTheColourOfFocusAndSelection)
{
    EXPECT_EQ(CKV_BeautyDialogDesignerMode::FrameColour(KVDM_FOCUSED | KVDM_SELECTED), 0x0000F0u);
    EXPECT_EQ(CKV_BeautyDialogDesignerMode::FrameColour(KVDM_SELECTED), 0x4080F0u);
    EXPECT_EQ(CKV_BeautyDialogDesignerMode::FrameColour(0), 0x801010u);
    dialog.SetDesignerMode(true);
    ASSERT_TRUE(dialog.SetFocusedControl(Index("LABEL")));
    HDC dc = ::GetDC(dialog.GetSafeHwnd());
    // LABEL (10, 20, 110, 40) in red with its corner handles, the button in dark blue.
    EXPECT_EQ(::GetPixel(dc, 50, 20), RGB(0xF0, 0, 0));
    EXPECT_EQ(::GetPixel(dc, 13, 23), RGB(0xF0, 0, 0));  // inside the top-left handle
    EXPECT_EQ(::GetPixel(dc, 106, 36), RGB(0xF0, 0, 0)); // inside the bottom-right handle
    EXPECT_EQ(::GetPixel(dc, 50, 60), RGB(0x10, 0x10, 0x80));
    ::ReleaseDC(dialog.GetSafeHwnd(), dc);
}

TEST_F(DesignerModeTest, CellEditsChangeTheFocusedControlAndItsRecord)
{
    dialog.SetDesignerMode(true);
    ASSERT_TRUE(dialog.SetFocusedControl(Index("LABEL")));
    CKV_BeautyDialogDesignerInfo* info = Window();
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->GetState() & KVDI_SHOWS_CONTROL);
    EXPECT_STREQ(info->GetCell(0).GetString(), "LABEL");
    EXPECT_STREQ(info->GetCell(3).GetString(), "[10, 20]");
    EXPECT_STREQ(info->GetCell(4).GetString(), "100 x 20");
    HWND label = Info(dialog, "LABEL").handle;

    info->EditCell(3, "12,34");
    EXPECT_STREQ(info->GetCell(3).GetString(), "[12, 34]");
    info->EditCell(4, "7x9");
    EXPECT_STREQ(info->GetCell(4).GetString(), "7 x 9");
    RECT r = dialog.ChildRect(label);
    EXPECT_EQ(r.left, 12);
    EXPECT_EQ(r.top, 34);
    EXPECT_EQ(r.right - r.left, 7);
    EXPECT_EQ(r.bottom - r.top, 9);
    const RECT stored = Info(dialog, "LABEL").position;
    EXPECT_TRUE(::EqualRect(&r, &stored));

    info->EditCell(9, "changed");
    char text[32] = {};
    ::GetWindowTextA(label, text, sizeof text);
    EXPECT_STREQ(text, "changed");
    EXPECT_STREQ(Info(dialog, "LABEL").text.GetString(), "changed");

    info->EditCell(10, "WS_CHILD | WS_VISIBLE | WS_BORDER");
    EXPECT_EQ(static_cast<DWORD>(::GetWindowLongPtrA(label, GWL_STYLE)),
              static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_BORDER));
    info->EditCell(11, "WS_EX_STATICEDGE");
    EXPECT_EQ(static_cast<DWORD>(::GetWindowLongPtrA(label, GWL_EXSTYLE)), static_cast<DWORD>(WS_EX_STATICEDGE));

    // Row 0 is not editable in browse mode; a cancelled edit carries no text.
    info->EditCell(0, "RENAMED");
    info->EditCell(9, nullptr);
    EXPECT_GE(Index("LABEL"), 0);
    EXPECT_LT(Index("RENAMED"), 0);

    // A template of another class: the created (owned) static becomes a fader in its place.
    info->EditCell(2, "fad");
    const ControlInfo after = Info(dialog, "LABEL");
    EXPECT_STREQ(after.type.GetString(), "CKV_Fader");
    EXPECT_NE(dynamic_cast<CKV_Fader*>(after.window), nullptr);
    ASSERT_NE(after.handle, nullptr);
    EXPECT_EQ(dialog.ChildRect(after.handle).left, 12);
    // A template that neither file has is refused.
    ChangeRecord change;
    change.kind = KVDM_TEMPLATE;
    change.templateName = "no-such-template";
    EXPECT_FALSE(dialog.ApplyChange(&change, 1));
    EXPECT_STREQ(Info(dialog, "LABEL").templateName.GetString(), "fad");
}

TEST_F(DesignerModeTest, NewControlsAreCheckedThenCreatedFocused)
{
    dialog.SetDesignerMode(true);
    CKV_BeautyDialogDesignerInfo* info = Window();
    ASSERT_NE(info, nullptr);
    info->PressFirstButton();
    EXPECT_TRUE(info->GetState() & KVDI_NEW_CONTROL);
    EXPECT_STREQ(info->GetCell(0).GetString(), "IDC_NEW");
    EXPECT_STREQ(info->GetCell(2).GetString(), "<required>");
    EXPECT_STREQ(info->GetCell(4).GetString(), "50 x 50");
    EXPECT_STREQ(info->GetButtonText(KVDI_FIRST_BUTTON_ID).GetString(), "C&reate");
    EXPECT_STREQ(info->GetButtonText(KVDI_SECOND_BUTTON_ID).GetString(), "&Cancel");

    info->PressFirstButton(); // the template cell still reads "<required>"
    EXPECT_STREQ(info->GetMessageText().GetString(), kDesignerInfoRejected);
    info->EditCell(0, "LABEL"); // a name in use
    EXPECT_STREQ(info->GetMessageText().GetString(), kDesignerInfoInvalid);
    EXPECT_STREQ(info->GetCell(0).GetString(), "IDC_NEW");
    info->EditCell(2, "stat");
    info->EditCell(4, "0 x 20"); // left equals right
    info->PressFirstButton();
    EXPECT_STREQ(info->GetMessageText().GetString(), kDesignerInfoRejected);
    EXPECT_LT(Index("IDC_NEW"), 0);

    info->EditCell(3, "[150, 100]");
    info->EditCell(4, "60x25");
    info->EditCell(9, "fresh");
    info->PressFirstButton();
    EXPECT_STREQ(info->GetMessageText().GetString(), kDesignerInfoCreated);
    EXPECT_TRUE(info->GetState() & KVDI_BROWSE);
    const ControlInfo made = Info(dialog, "IDC_NEW");
    ASSERT_NE(made.handle, nullptr);
    EXPECT_NE(dynamic_cast<CKV_Static*>(made.window), nullptr);
    EXPECT_EQ(made.designerFlags & (KVDM_FOCUSED | KVDM_SELECTED), KVDM_FOCUSED | KVDM_SELECTED);
    EXPECT_EQ(Info(dialog, "LABEL").designerFlags & KVDM_FOCUSED, 0u);
    const RECT r = dialog.ChildRect(made.handle);
    EXPECT_EQ(r.left, 150);
    EXPECT_EQ(r.right - r.left, 60);
    EXPECT_STREQ(info->GetCell(0).GetString(), "IDC_NEW"); // the rows show the new control

    // Cancel goes back to browsing.
    info->PressFirstButton();
    info->PressSecondButton();
    EXPECT_TRUE(info->GetState() & KVDI_BROWSE);
    EXPECT_TRUE(dialog.IsDesignerModeOn());
}

TEST_F(DesignerModeTest, DialogChangesResizeInPlaceAndFileNamesStayInTheSkinFolder)
{
    dialog.SetDesignerMode(true);
    CKV_BeautyDialogDesignerInfo* info = Window();
    ASSERT_NE(info, nullptr);
    RECT before{};
    dialog.GetVisibleWindowRect(&before);
    info->EditCell(4, "320x240");
    RECT after{};
    dialog.GetVisibleWindowRect(&after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right - after.left, 320);
    EXPECT_EQ(after.bottom - after.top, 240);

    info->EditCell(16, "other.ini");
    EXPECT_EQ(boxes, (std::vector<std::string>{kDesignerUpdatedMessage}));
    DialogInfo d;
    dialog.GetDialogInfo(&d);
    EXPECT_STREQ(d.generalControlsFile.GetString(), "other.ini");
    info->EditCell(16, "..\\outside.ini"); // refused
    dialog.GetDialogInfo(&d);
    EXPECT_STREQ(d.generalControlsFile.GetString(), "other.ini");
    EXPECT_EQ(boxes.size(), 1u);
    // A general template file is taken only while none is loaded.
    ChangeRecord change;
    change.kind = KVDM_GENERAL_TEMPLATES;
    change.generalTemplates = "t.ini";
    EXPECT_FALSE(dialog.ApplyChange(&change, 0));
    // With a control focused the dialog's own changes of place and text are not taken for it.
    ASSERT_TRUE(dialog.SetFocusedControl(-1));
    change.kind = KVDM_TEXT;
    change.text = "caption";
    EXPECT_FALSE(dialog.ApplyChange(&change, 1)); // target a control, but none is focused
    EXPECT_TRUE(dialog.ApplyChange(&change, 0));
    char text[32] = {};
    ::GetWindowTextA(dialog.GetSafeHwnd(), text, sizeof text);
    EXPECT_STREQ(text, "caption");
}

TEST_F(DesignerModeTest, AMovedControlIsWrittenBackAndLoadedThereAgain)
{
    dialog.SetDesignerMode(true);
    ASSERT_TRUE(dialog.SetFocusedControl(Index("LABEL")));
    Window()->EditCell(3, "[140, 150]");
    ASSERT_TRUE(dialog.WriteDialogIni());
    SkinnedTestDialog again;
    ASSERT_TRUE(again.Make());
    ASSERT_TRUE(again.AddControlName("IDC_BTN_LED", kLedId, nullptr, nullptr));
    ASSERT_TRUE(again.LoadDialogIni(folder.c_str(), "d.ini", &again));
    const ControlInfo moved = Info(again, "LABEL");
    ASSERT_NE(moved.handle, nullptr);
    const RECT r = again.ChildRect(moved.handle);
    EXPECT_EQ(r.left, 140);
    EXPECT_EQ(r.top, 150);
    again.DestroyWindow();
}

TEST_F(DesignerModeTest, ControlsAreMovedAndResizedByDraggingTheirFramesAndHandles)
{
    HWND label = Info(dialog, "LABEL").handle;
    HWND led = Info(dialog, "IDC_BTN_LED").handle;
    ASSERT_NE(label, nullptr);
    const LONG_PTR labelProc = ::GetWindowLongPtrA(label, GWL_WNDPROC);
    // A dialog that paints its background, as a skin's dialogs do.
    dialog.ModifyFlags(KVBDLG_FLG_CUSTOMBKGND | KVBDLG_FLG_SOLIDERASEBKGND, false);
    dialog.SetBackgroundColor(RGB(230, 230, 230));
    dialog.SetDesignerMode(true);
    auto mouse = [&](bool down, bool up, int x, int y) {
        POINT p{x, y};
        dialog.ClientToScreen(&p);
        if (down || up)
            lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, down, p.x, p.y);
        else
            lwplatform::InjectMouseMove(p.x, p.y);
        kvtest::Pump();
    };
    // The cursor tells what a press would take: a corner handle, a control, or nothing.
    struct Hover {
        POINT at;
        LPCSTR shape;
    };
    const Hover hovers[] = {{{60, 30}, IDC_SIZEALL}, {{12, 22}, IDC_SIZENWSE}, {{107, 22}, IDC_SIZENESW},
                            {{12, 37}, IDC_SIZENESW}, {{107, 37}, IDC_SIZENWSE}, {{250, 10}, IDC_ARROW}};
    for (const Hover& h : hovers) {
        mouse(false, false, h.at.x, h.at.y);
        EXPECT_EQ(::GetCursor(), ::LoadCursorA(nullptr, h.shape)) << h.at.x << "," << h.at.y;
    }
    struct Drag {
        const char* what;
        POINT from, to;
        int part;
        RECT want;
    };
    // LABEL starts at (10, 20, 110, 40); handles are 5 x 5 pixels inside its corners.
    const Drag drags[] = {
        {"move", {60, 30}, {90, 70}, 0, {40, 60, 140, 80}},
        {"bottom-right handle", {137, 77}, {157, 97}, 4, {40, 60, 160, 100}},
        {"top-right handle", {157, 62}, {147, 52}, 2, {40, 50, 150, 100}},
        {"top-left handle past the opposite corner", {42, 52}, {300, 300}, 1, {149, 99, 150, 100}},
        {"bottom-right handle of a one-pixel control", {146, 96}, {196, 136}, 4, {149, 99, 200, 140}},
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.what);
        mouse(true, false, d.from.x, d.from.y);
        EXPECT_EQ(dialog.GetDragIndex(), Index("LABEL"));
        EXPECT_EQ(dialog.GetDragPart(), d.part);
        EXPECT_EQ(::GetCapture(), dialog.GetSafeHwnd());
        mouse(false, false, (d.from.x + d.to.x) / 2, (d.from.y + d.to.y) / 2);
        mouse(false, false, d.to.x, d.to.y);
        mouse(false, true, d.to.x, d.to.y);
        EXPECT_EQ(dialog.GetDragIndex(), -1);
        EXPECT_EQ(::GetCapture(), nullptr);
        const RECT live = dialog.ChildRect(label);
        const RECT stored = Info(dialog, "LABEL").position;
        EXPECT_TRUE(::EqualRect(&live, &d.want)) << live.left << "," << live.top << "," << live.right << ","
                                                 << live.bottom;
        EXPECT_TRUE(::EqualRect(&stored, &d.want));
        EXPECT_TRUE(Info(dialog, "LABEL").designerFlags & KVDM_FOCUSED);
        // The frame is drawn at the new place only: no trace of the old one stays on the dialog.
        HDC dc = ::GetDC(dialog.GetSafeHwnd());
        EXPECT_EQ(::GetPixel(dc, d.want.left + 2, d.want.top + 2), RGB(0xF0, 0, 0));
        const RECT& o = (&d == drags) ? RECT{10, 20, 110, 40} : (&d - 1)->want;
        RECT near = d.want; // the new frame with its handles, which may stand out of a small control
        ::InflateRect(&near, 5, 5);
        for (const POINT p : {POINT{o.left + 1, o.top + 1}, POINT{o.right - 2, o.bottom - 2}}) {
            if (!::PtInRect(&near, p)) {
                EXPECT_NE(::GetPixel(dc, p.x, p.y), RGB(0xF0, 0, 0)) << p.x << "," << p.y;
            }
        }
        ::ReleaseDC(dialog.GetSafeHwnd(), dc);
    }
    EXPECT_STREQ(Window()->GetCell(3).GetString(), "[149, 99]");
    EXPECT_STREQ(Window()->GetCell(4).GetString(), "51 x 41");

    // A press on the button takes it into the designer's hands, not the button's.
    mouse(true, false, 50, 70);
    EXPECT_EQ(dialog.GetDragIndex(), Index("IDC_BTN_LED"));
    EXPECT_EQ(::GetCapture(), dialog.GetSafeHwnd());
    mouse(false, true, 50, 70);
    EXPECT_TRUE(Info(dialog, "IDC_BTN_LED").designerFlags & KVDM_FOCUSED);
    EXPECT_FALSE(Info(dialog, "LABEL").designerFlags & KVDM_FOCUSED);
    RECT ledRect = dialog.ChildRect(led);
    EXPECT_EQ(ledRect.left, 20); // a click without motion changes nothing
    // A press beside every control shows the dialog.
    mouse(true, false, 250, 10);
    mouse(false, true, 250, 10);
    EXPECT_EQ(dialog.GetDragIndex(), -1);
    EXPECT_TRUE(Window()->GetState() & KVDI_SHOWS_DIALOG);

    // The new place is written back and found there by the next load.
    ASSERT_TRUE(dialog.WriteDialogIni());
    SkinnedTestDialog again;
    ASSERT_TRUE(again.Make());
    ASSERT_TRUE(again.AddControlName("IDC_BTN_LED", kLedId, nullptr, nullptr));
    ASSERT_TRUE(again.LoadDialogIni(folder.c_str(), "d.ini", &again));
    const ControlInfo reloaded = Info(again, "LABEL");
    ASSERT_NE(reloaded.handle, nullptr);
    const RECT r = again.ChildRect(reloaded.handle);
    const RECT want{149, 99, 200, 140};
    EXPECT_TRUE(::EqualRect(&r, &want));
    again.DestroyWindow();

    // Off again: the controls have their own window procedures back.
    dialog.SetDesignerMode(false);
    EXPECT_EQ(::GetWindowLongPtrA(label, GWL_WNDPROC), labelProc);
    mouse(true, false, 120, 120);
    mouse(false, true, 120, 120);
    EXPECT_EQ(dialog.GetDragIndex(), -1);
}

} // namespace
