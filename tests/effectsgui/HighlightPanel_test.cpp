// The highlight panel on its real effect: what each control stores (moved by injected input),
// that loading stores nothing, the profile menu, the direction dial and edit, and the presets of
// the preset file chosen, saved and deleted, by one panel and by two panels sharing the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "controls/DirectionControl.h"
#include "document/Layer.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "effects/FxHighlight.h"
#include "effectpanels/EffectParameterDlg.h"
#include "effectpanels/EffectWindowHost.h"
#include "tests/effectsgui/QuietWindowHost.h"
#include "effectpanels/HighlightPanel.h"
#include "effectpanels/PennoraPanel.h"
#include "effectpanels/PresetNameField.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "kit/GcEdit.h"
#include "kit/TEditDlg.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinMenu.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinWindowHost.h"
#include "resources/ProgramResources.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/document/FakeEffect.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ControlScreenshotChecks.h"
#include "tests/support/Screenshots.h"
#include "tests/effectsgui/PanelInput.h"

#include <QImage>
#include <QPainter>

namespace {

namespace fs = std::filesystem;

// One preset as a test wants it on disk. The ten numbers stand in the order the file stores them,
// so v[1] is the bevel width and v[9] the profile number; tests index v by these positions. The
// two flags are raw bytes, so that expected files can be compared byte for byte.
struct HighlightFixturePreset {
    std::string name;
    std::int32_t v[10]; // Direction, BevelW, Depth, EnvLight, Smooth, Glanz, Inclination, Metal, Color, BevelNr
    std::uint8_t edge;
    std::uint8_t userDefined;
};

// Appends v as four bytes, lowest first, whatever the byte order of the machine: 0x336699 becomes
// 99 66 33 00.
void PutHighlightInt(std::vector<unsigned char>& out, std::uint32_t v)
{
    // Each round shifts the next byte down to the low end, and the cast keeps just that byte.
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<unsigned char>(v >> (8 * k)));
}

// The file's bytes, written out by hand: "BEV1", the count, 108-byte blocks.
std::vector<unsigned char> HighlightFileBytes(const std::vector<HighlightFixturePreset>& presets)
{
    std::vector<unsigned char> out{'B', 'E', 'V', '1'};
    // The count follows the four signature bytes, so the first block starts at offset 8 and a file
    // of three presets has 8 + 3 * 108 = 332 bytes.
    PutHighlightInt(out, static_cast<std::uint32_t>(presets.size()));
    for (const HighlightFixturePreset& p : presets) {
        // Ten numbers of four bytes fill offsets 0 to 39 of the block. Negative values would go
        // out in two's complement through the cast.
        for (std::int32_t v : p.v)
            PutHighlightInt(out, static_cast<std::uint32_t>(v));
        // The name field is 64 bytes at offset 40, filled with zeros first. At most 63 bytes are
        // copied in, so a closing zero remains even after a name that is too long.
        std::vector<unsigned char> name(64, 0);
        std::memcpy(name.data(), p.name.data(), std::min<std::size_t>(p.name.size(), 63));
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(p.edge);
        out.push_back(p.userDefined);
        // Two zero bytes bring the block to its full size: 40 for the numbers, 64 for the name, 2
        // for the flags and these 2 make 108.
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

// userDefined is 0 here, which is what keeps the Delete button disabled while this preset is
// chosen. Direction 9000 is in hundredths of a degree and shows as 90 in the edit.
const HighlightFixturePreset kHighlightFixed{"Vast", {9000, 12, 60, 70, 80, 150, 20, 30, 0x336699, 3}, 1, 0};
// The counterpart that may be deleted: userDefined is 1 and edge is 0, so both flags differ from
// the preset above and a mix-up of the two bytes would show.
const HighlightFixturePreset kHighlightOwn{"Eigen", {27000, 20, 40, 30, 50, 200, 45, 128, 0xFF8000, 5}, 0, 1};
// The width of 63 lies beyond the slider's limit of 32. It checks that choosing a preset keeps the
// stored number although the slider can't show it.
const HighlightFixturePreset kHighlightWide{"Breed", {0, 63, 75, 50, 100, 100, 0, 0, 0xFFFFFF, 6}, 1, 1};

using QuietHighlightWindowHost = QuietEffectWindowHost;

// Gives each test its own program and user folder, a loader service, the registered panel and
// hooks that answer message boxes. Tests write a preset file if they need one, call Make for a
// panel, send it input, and then compare the effect's values, the notices heard by host and the
// bytes on disk.
class HighlightPanelTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        lwres::RegisterProgramResources();
        // Read before GclInitialize puts the test's own module in place, so that TearDown can
        // start the library again with the module it had.
        m_previousModule = GetResourceModule();
        GclInitialize(GetModuleHandleA(nullptr));
        // The call returns the service that was current; it is kept so TearDown can put it back
        // before m_service goes away.
        m_previousService = SetCurrentLoaderSrv(&m_service);
        RegisterHighlightPanel();
        // The folder carries the test's name, so the tests of this class don't share preset files.
        m_root = fs::temp_directory_path() /
                 (std::string("highlight_panel_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes what an interrupted run may have left. An old user file would otherwise turn up
        // in the preset list and break the checks that no such file exists.
        fs::remove_all(m_root);
        fs::create_directories(m_root / "prog" / "fx");
        // Only the user folder itself is made, without its fx folder. The user's preset file is
        // therefore absent until a test saves, which several tests check.
        fs::create_directories(m_root / "user");
        // The profile pictures the build generates.
        const fs::path built = fs::path(lwtest::BuiltProgramFolderHost()) / "fx";
        // Seven pictures, numbered 0 to 6, match the seven profile numbers and the seven entries
        // expected in the panel's image list.
        for (int i = 0; i < 7; ++i) {
            const std::string name = "bevel_profile_" + std::to_string(i) + ".bmp";
            fs::copy_file(built / name, m_root / "prog" / "fx" / name);
        }
        program = Windows(m_root / "prog");
        user = Windows(m_root / "user");
        // Message boxes are answered with OK at once, so none can hold up a test, and their texts
        // are kept so that a test can prove that none was shown.
        m_previousBox = lwplatform::SetMessageBoxHook([this](const lwplatform::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The hooks go first: they may hold references to this fixture or to locals of the test
        // body, which has already ended.
        lwplatform::test::SetModalIdleHook({});
        lwplatform::SetPopupMenuHook({});
        lwplatform::SetMessageBoxHook(m_previousBox);
        // The effects and their panels end while the panel is still registered and the loader
        // service and GCL are still in place; the lines below take these away.
        effects.clear();
        UnregisterHighlightPanel();
        SetCurrentLoaderSrv(m_previousService);
        // GCL is shut down and started again with the earlier module, which undoes the
        // GclInitialize of SetUp for the tests that follow.
        GclUninitialize();
        GclInitialize(m_previousModule);
        fs::remove_all(m_root);
        KitTest::TearDown();
    }

    // Turns a host path into the Windows form the effect is given. The separator at the end marks
    // it as a folder.
    static GFileName Windows(const fs::path& host)
    {
        GFileName name(lwplatform::FromHostPath(host.string()).c_str());
        name.AddSeparator();
        return name;
    }

    // A new effect (delivered presets in the program folder, the user's in the user folder) with
    // its panel, shown in the test's form.
    TFxHighlightDlg& Make()
    {
        // The fixture keeps the effect, so the returned panel stays valid until TearDown clears
        // the list. The position in the list is the index that Fx takes.
        effects.push_back(std::make_unique<FxHighlight>(program, user));
        host.Hear(*effects.back());
        auto* panel = dynamic_cast<TFxHighlightDlg*>(effects.back()->GetPanel());
        EXPECT_NE(panel, nullptr);
        // Side by side, so that input reaches the panel it is meant for.
        panel->SetParent(Form(520, 340));
        // The first panel stands at x = 0 and the second at x = 260, which fills the form's width
        // of 520. A third would lie outside it.
        panel->SetBounds(260 * static_cast<int>(effects.size() - 1), 0, panel->Width(), panel->Height());
        panel->Show();
        // Lets the messages caused by showing the panel run before a test sends input or reads the
        // list.
        PumpMessages();
        return *panel;
    }
    // Effects are numbered in the order of the Make calls. An index without an effect throws
    // instead of reading past the list.
    FxHighlight& Fx(std::size_t n = 0) { return *effects.at(n); }

    // The delivered and the user's file have the same name and the same fx subfolder and differ
    // only in the root, which lets a test check which of the two was written.
    fs::path DeliveredFile() const { return m_root / "prog" / "fx" / "bevel1.dat"; }
    fs::path UserFile() const { return m_root / "user" / "fx" / "bevel1.dat"; }
    static void WriteFile(const fs::path& file, const std::vector<unsigned char>& bytes)
    {
        // The user's fx folder may not exist yet, so it is made here. An existing file is replaced
        // whole.
        fs::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static std::vector<unsigned char> ReadFile(const fs::path& file)
    {
        // Binary mode keeps the bytes as they are. A file that can't be opened gives an empty
        // vector, which fails a comparison with a real preset file.
        std::ifstream in(file, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void Type(TCustomEdit* edit, const char* text) { TypeIntoPanelEdit(edit, text); }
    static void Key(TWinControl* control, int key) { PressKeyOnPanelControl(control, key); }
    static void Click(TControl* control, int x, int y) { ClickPanelControlAt(control, x, y); }
    // Taken out of its window and shown in one again.
    static void Rebind(TFxHighlightDlg& panel)
    {
        // The messages are pumped between hiding and showing so that the panel really goes through
        // both states. Showing it again is what makes it pick up presets saved by another panel.
        panel.Hide();
        PumpMessages();
        panel.Show();
        PumpMessages();
    }
    // Chooses list entry n the way the user does: Home, then Down n times.
    static void Choose(TFxHighlightDlg& panel, int n)
    {
        // Home makes the result independent of the entry chosen before. The entries passed on the
        // way are chosen too and their values go into the effect, so count notices after this
        // call, not before.
        Key(panel.PresetList, VK_HOME);
        for (int i = 0; i < n; ++i)
            Key(panel.PresetList, VK_DOWN);
    }
    static std::vector<std::string> Items(TFxHighlightDlg& panel)
    {
        // Copies the texts in list order, so that a test can compare names, order and repeats in
        // one go.
        std::vector<std::string> items;
        for (int i = 0; i < panel.PresetList->Items()->Count(); ++i)
            items.emplace_back(panel.PresetList->Items()->Get(i).c_str());
        return items;
    }
    // Answers the name dialog with a text and OK or Cancel.
    void AnswerNameDialog(const std::string& name, bool ok)
    {
        // Call this before the click that opens the dialog: the click returns only after the
        // dialog has closed, so the answer has to be waiting. The name and the choice are captured
        // by value because the hook outlives this call. It stays in place until the next one
        // replaces it.
        lwplatform::test::SetModalIdleHook([this, name, ok] {
            auto* dialog = dynamic_cast<TEditDlg*>(TWinControl::FindControl(GetActiveWindow()));
            // With another window active there is nothing to answer, and nothing is counted.
            if (!dialog)
                return false;
            // Caption and text are read before SetText, so they hold what the dialog showed when
            // it opened and not the test's answer.
            dialogCaption = dialog->GetCaption().c_str();
            dialogText = dialog->GetText().c_str();
            dialog->SetText(GString(name.c_str()));
            if (ok)
                dialog->OKClick(nullptr);
            else
                dialog->CancelClick(nullptr);
            // Counts the dialogs answered, which lets a test tell that a later action opened no
            // further one.
            ++dialogs;
            return true;
        });
    }
    static std::vector<std::uint32_t> GlyphPixels(TBitmap& bitmap)
    {
        // Reads the pixels row by row from the top, so two pictures can be compared as plain
        // vectors.
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < bitmap.GetHeight(); ++y)
            for (int x = 0; x < bitmap.GetWidth(); ++x)
                pixels.push_back(static_cast<std::uint32_t>(bitmap.Canvas()->Pixel(x, y)));
        return pixels;
    }

    // Collects the change notices of the effects passed to Hear. It is declared before effects, so
    // it also outlives them when members are destroyed.
    FakeEffectHost host;
    // Owns the effects in the order of their making; their panels are reached through them.
    std::vector<std::unique_ptr<FxHighlight>> effects;
    GFileName program;
    GFileName user;
    // Texts of the message boxes shown since SetUp, in order.
    std::vector<std::string> boxes;
    std::string dialogCaption;
    std::string dialogText;
    int dialogs = 0;

private:
    HINSTANCE m_previousModule = nullptr;
    LoaderSrv m_service;
    LoaderSrv* m_previousService = nullptr;
    // The handler that was set before SetUp, put back by TearDown.
    lwplatform::MessageBoxHandler m_previousBox;
    fs::path m_root;
};

// The cases run in order on one panel and build on each other: the bar steps start from the value
// the effect then has, such as intensity 50 to 51. Reordering them changes the expected numbers
// and the sheet in front.
TEST_F(HighlightPanelTest, EachControlStoresItsParameterWithOneNoticeAndLoadingStoresNothing)
{
    TFxHighlightDlg& panel = Make();
    EXPECT_EQ(std::string(panel.Caption().c_str()), "Markeren");
    EXPECT_EQ(panel.PageControl->PageCount(), 3);
    EXPECT_EQ(std::string(panel.PageControl->Pages(0)->Caption().c_str()), "Licht");
    EXPECT_EQ(std::string(panel.PageControl->Pages(1)->Caption().c_str()), "Eigenschappen");
    EXPECT_EQ(std::string(panel.PageControl->Pages(2)->Caption().c_str()), "Vorm rand");
    EXPECT_EQ(panel.Direction->Width(), 39);
    EXPECT_EQ(panel.BevelBtn->Width(), 41);
    EXPECT_FALSE(panel.NoteLabel->Visible());
    // No preset file was written for this test, so no preset is chosen and there is nothing to
    // delete.
    EXPECT_FALSE(panel.DelButton->Enabled());
    for (TTrackBar* bar : {panel.EnvBar, panel.GlanzBar, panel.InclBar, panel.BevelWBar, panel.DepthBar,
                           panel.MetalBar, panel.SmoothBar})
        EXPECT_EQ(GetWindowLongA(bar->Handle(), GWL_STYLE) & 0x20, 0);

    // Input needs its control's sheet in front. The first case of each group switches the sheet,
    // and the cases after it rely on that.
    const auto sheet = [&](TTabSheet* s) {
        panel.PageControl->SetActivePage(s);
        PumpMessages();
    };
    const auto dial = [&](int hundredths) {
        // The dial as the user turns it: its value, then its change event.
        panel.Direction->SetDirection(hundredths);
        panel.Direction->OnChange(panel.Direction);
    };
    host.colorDialogOk = true;
    // The dialog's value has red in the lowest byte and the effect's colour has it in the third,
    // so 0x00332211 must be stored as 0x112233. Three different bytes make a wrong order visible.
    host.colorAnswer = 0x00332211; // 0x00BBGGRR from the dialog
    const struct {
        const char* name;
        std::function<void()> act;
        // A pointer to the member lets one loop check a different parameter in each case.
        std::int32_t HighlightParams::*field;
        std::int32_t expected;
        int notices; // -1: at least one (typing notifies per keystroke that changes the value)
    } cases[] = {
        {"intensity bar", [&] { sheet(panel.LightSheet); Key(panel.EnvBar, VK_RIGHT); }, &HighlightParams::envLight, 51, 1},
        {"intensity edit", [&] { Type(panel.EnvEdit, "77"); }, &HighlightParams::envLight, 77, -1},
        {"gloss bar", [&] { Key(panel.GlanzBar, VK_LEFT); }, &HighlightParams::glanz, 99, 1},
        {"gloss edit", [&] { Type(panel.GlanzEdit, "999"); }, &HighlightParams::glanz, 300, -1},
        {"incidence bar", [&] { Key(panel.InclBar, VK_END); }, &HighlightParams::inclination, 90, 1},
        {"incidence edit", [&] { Type(panel.InclEdit, "45"); }, &HighlightParams::inclination, 45, -1},
        {"direction edit 359", [&] { Type(panel.DirEdit, "359"); }, &HighlightParams::direction, 35900, -1},
        {"dial at 180.5 degrees", [&] { dial(18050); }, &HighlightParams::direction, 18050, 1},
        {"colour button", [&] { Click(panel.ColorButton, 10, 10); }, &HighlightParams::color, 0x112233, 1},
        {"width bar", [&] { sheet(panel.PropertiesSheet); Key(panel.BevelWBar, VK_RIGHT); }, &HighlightParams::bevelW, 11, 1},
        {"width edit", [&] { Type(panel.BevelWEdit, "40"); }, &HighlightParams::bevelW, 32, -1},
        {"depth bar", [&] { Key(panel.DepthBar, VK_HOME); }, &HighlightParams::depth, 1, 1},
        {"depth edit", [&] { Type(panel.DepthEdit, "60"); }, &HighlightParams::depth, 60, -1},
        {"reflection bar to 0", [&] { Key(panel.MetalBar, VK_HOME); }, &HighlightParams::metal, 0, 0},
        {"reflection bar", [&] { Key(panel.MetalBar, VK_RIGHT); }, &HighlightParams::metal, 1, 1},
        {"reflection edit stays at 1", [&] { Type(panel.MetalEdit, "0"); }, &HighlightParams::metal, 1, 0},
        {"reflection edit", [&] { Type(panel.MetalEdit, "200"); }, &HighlightParams::metal, 200, -1},
        {"smoothing bar", [&] { Key(panel.SmoothBar, VK_LEFT); }, &HighlightParams::smooth, 99, 1},
        {"smoothing edit", [&] { Type(panel.SmoothEdit, "5"); }, &HighlightParams::smooth, 5, -1},
    };
    // Typed numbers beyond a range end at its limit: 999 for gloss becomes 300 and 40 for width
    // becomes 32. The reflection bar reaches 0 but the edit goes no lower than 1, so typing 0 over
    // a 1 changes nothing and gives no notice.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, so the check counts only the notices this case caused.
        const std::size_t notices = host.changedEffects.size();
        c.act();
        EXPECT_EQ(Fx().Values().*c.field, c.expected);
        if (c.notices >= 0)
            EXPECT_EQ(host.changedEffects.size(), notices + static_cast<std::size_t>(c.notices));
        else
            EXPECT_GT(host.changedEffects.size(), notices);
    }
    // The partners show the values.
    EXPECT_EQ(panel.DirEdit->Position(), 180);
    // The edit shows whole degrees, 180 for 18050, while the dial keeps the half degree. Filling
    // in the edit must not write a rounded 18000 back.
    EXPECT_EQ(panel.Direction->GetDirection(), 18050);
    EXPECT_EQ(panel.BevelWBar->Position(), 32);
    EXPECT_EQ(panel.MetalBar->Position(), 200);
    EXPECT_EQ(panel.SmoothBar->Position(), 5);
    // The last colour dialog was asked with white and not with the answer it then gave.
    EXPECT_EQ(host.colorDialogs.back(), 0x00FFFFFFu);

    // Typing into the direction edit turns the dial; a click below the dial's centre points down.
    sheet(panel.LightSheet);
    // The other way round: 90 typed in whole degrees reaches the dial as 9000 hundredths.
    Type(panel.DirEdit, "90");
    EXPECT_EQ(panel.Direction->GetDirection(), 9000);
    // The dial is 39 wide, so x = 19 is its middle column and y = 36 lies near the lower edge.
    // Straight down is 180 degrees, stored as 18000.
    Click(panel.Direction, 19, 36);
    EXPECT_EQ(Fx().Values().direction, 18000);
    EXPECT_EQ(panel.DirEdit->Position(), 180);

    // The edge box.
    sheet(panel.EdgeSheet);
    std::size_t notices = host.changedEffects.size();
    // The box is checked to begin with, so one click clears it and gives one notice.
    Click(panel.EdgeBox, 5, 8);
    EXPECT_FALSE(Fx().Values().edge);
    EXPECT_EQ(host.changedEffects.size(), notices + 1);

    // A reload (an undo) shows other values and stores and notifies nothing; a width beyond the
    // slider's range stays in the effect while the slider shows its limit.
    HighlightParams p = Fx().Values();
    // Both values lie outside what the controls can show: 63 is above the width slider's 32, and 0
    // is below the reflection edit's 1. If loading stored anything back, these two would change.
    p.bevelW = 63;
    p.metal = 0;
    p.edge = true;
    p.direction = 4500;
    // Sets the effect directly, without the panel. The notices are counted after this, so only the
    // reload itself is measured.
    Fx().SetValues(p);
    notices = host.changedEffects.size();
    Fx().UpdatePanel();
    PumpMessages();
    EXPECT_EQ(host.changedEffects.size(), notices);
    EXPECT_EQ(Fx().Values().bevelW, 63);
    EXPECT_EQ(Fx().Values().metal, 0);
    // The controls show the nearest value they can, 32 and 1, while the effect keeps 63 and 0 as
    // checked above.
    EXPECT_EQ(panel.BevelWBar->Position(), 32);
    EXPECT_EQ(panel.MetalEdit->Position(), 1);
    EXPECT_TRUE(panel.EdgeBox->Checked());
    EXPECT_EQ(panel.DirEdit->Position(), 45);
    // The same value again: no notice.
    panel.EnvBar->OnChange(panel.EnvBar);
    // Still compared with the count from before the reload, so this covers both the reload and the
    // repeated event.
    EXPECT_EQ(host.changedEffects.size(), notices);
}

// The popup hook stands in for the user: it records the entries offered and answers with a
// command, so no real menu opens. Item, stored number and picture share one index from 0, while
// the menu's texts count from 1.
TEST_F(HighlightPanelTest, TheProfileMenuSetsTheProfileAndTheButtonsPicture)
{
    TFxHighlightDlg& panel = Make();
    panel.PageControl->SetActivePage(panel.EdgeSheet);
    PumpMessages();
    ASSERT_EQ(panel.ImageList->Count(), 7);
    EXPECT_EQ(panel.ProfileMenu->Images(), panel.ImageList);

    // Shared by the hook and the loop: the loop sets the answer before the click, and the hook
    // leaves the texts it was asked to show.
    struct Asked {
        std::vector<std::string> texts;
        UINT answer = 0;
    } asked;
    lwplatform::SetPopupMenuHook([&](const lwplatform::PopupMenuRequest& request) {
        // Cleared on each request, so the texts are those of the latest menu and don't add up over
        // the cases.
        asked.texts.clear();
        for (const lwplatform::PopupMenuEntry& e : request.entries)
            asked.texts.push_back(e.text);
        return asked.answer;
    });
    // Item 4 is the entry with the text "5". The cancelled case comes second so that it has a
    // known profile, 4, to leave in place without a notice.
    const struct {
        int item; // -1: the menu is cancelled
        std::int32_t expected;
        std::size_t notices;
    } cases[] = {{4, 4, 1}, {-1, 4, 0}, {6, 6, 1}, {0, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // The answer is the chosen item's command number; 0 means that nothing was chosen.
        asked.answer = c.item >= 0 ? panel.Items[c.item]->Command() : 0;
        const std::size_t notices = host.changedEffects.size();
        Click(panel.BevelBtn, 20, 20);
        EXPECT_EQ(asked.texts, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
        EXPECT_EQ(Fx().Values().bevelNr, c.expected);
        EXPECT_EQ(host.changedEffects.size(), notices + c.notices);
        TBitmap picture;
        // The expected picture comes from the list the menu uses too. After the cancelled menu
        // this proves that the button still shows profile 4.
        panel.ImageList->GetBitmap(c.expected, &picture);
        EXPECT_EQ(GlyphPixels(*panel.BevelBtn->Glyph()), GlyphPixels(picture));
    }
}

// Home, Down and End walk through the three entries in order, so each case starts from the one
// before it.
TEST_F(HighlightPanelTest, ChoosingAPresetTakesItsValuesClearsTheNameAndNotifiesOnce)
{
    // Written before Make, since the panel has its list filled by the time Make returns. With no
    // user file present, the names come from the delivered file.
    WriteFile(DeliveredFile(), HighlightFileBytes({kHighlightFixed, kHighlightOwn, kHighlightWide}));
    TFxHighlightDlg& panel = Make();
    EXPECT_EQ(Items(panel), (std::vector<std::string>{"Vast", "Eigen", "Breed"}));
    EXPECT_EQ(panel.PresetList->ItemIndex(), -1);
    // Gives the effect a name beforehand, so that the empty name after the first choice shows that
    // it was cleared.
    Fx().SetPresetName(GString("oud"));

    const struct {
        int key;
        int entry;
        const HighlightFixturePreset* preset;
        bool deletable;
    } cases[] = {{VK_HOME, 0, &kHighlightFixed, false}, {VK_DOWN, 1, &kHighlightOwn, true}, {VK_END, 2, &kHighlightWide, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const std::size_t notices = host.changedEffects.size();
        Key(panel.PresetList, c.key);
        ASSERT_EQ(panel.PresetList->ItemIndex(), c.entry);
        const HighlightParams p = Fx().Values();
        // Listed in the order of the fixture's v, so index k means the same parameter on both
        // sides.
        const std::int32_t values[10] = {p.direction, p.bevelW, p.depth, p.envLight, p.smooth,
                                         p.glanz,     p.inclination, p.metal, p.color, p.bevelNr};
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(values[k], c.preset->v[k]) << k;
        EXPECT_EQ(p.edge, c.preset->edge != 0);
        EXPECT_EQ(p.userDefined, c.preset->userDefined != 0);
        EXPECT_EQ(std::string(Fx().GetPresetName().c_str()), "");
        // Twelve values may change at once, yet the choice counts as a single change.
        EXPECT_EQ(host.changedEffects.size(), notices + 1);
        EXPECT_EQ(panel.DelButton->Enabled(), c.deletable);
        // Hundredths become whole degrees: 9000, 27000 and 0 show as 90, 270 and 0.
        EXPECT_EQ(panel.DirEdit->Position(), c.preset->v[0] / 100);
        EXPECT_EQ(panel.EdgeBox->Checked(), c.preset->edge != 0);
    }
    // The last one's width of 63 stays in the effect; the slider shows its limit.
    EXPECT_EQ(Fx().Values().bevelW, 63);
    EXPECT_EQ(panel.BevelWBar->Position(), 32);

    // Delete stays disabled on the preset that may not be deleted, and a click on it does nothing.
    Choose(panel, 0);
    EXPECT_FALSE(panel.DelButton->Enabled());
    // Calls the handler directly, because a click would not get past the disabled button. The
    // handler has to refuse by itself, with the list unchanged and no user file written.
    panel.DelButtonClick();
    EXPECT_EQ(Items(panel).size(), 3u);
    EXPECT_FALSE(fs::exists(UserFile()));
}

TEST_F(HighlightPanelTest, SavingKeepsRepeatedNamesInOrderAndDeletingAsksNothing)
{
    WriteFile(DeliveredFile(), HighlightFileBytes({kHighlightFixed}));
    // Kept to show at the end that saving and deleting never touched the delivered file.
    const std::vector<unsigned char> delivered = ReadFile(DeliveredFile());
    TFxHighlightDlg& panel = Make();

    // Cancel writes nothing.
    AnswerNameDialog("Niet", false);
    Click(panel.SaveButton, 10, 10);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(dialogCaption, "Instellingen opslaan als..");
    EXPECT_EQ(dialogText, "Naamloos");
    EXPECT_FALSE(fs::exists(UserFile()));

    // A preset saved right after choosing one that may not be deleted may not be deleted either.
    Choose(panel, 0);
    AnswerNameDialog("Twee", true);
    Click(panel.SaveButton, 10, 10);
    HighlightParams p = Fx().Values();
    // The second "Twee" differs from the first in the flag and the width, so the two can be told
    // apart although their names are equal.
    p.userDefined = true;
    p.bevelW = 7;
    Fx().SetValues(p);
    AnswerNameDialog("Twee", true);
    Click(panel.SaveButton, 10, 10);
    EXPECT_EQ(Items(panel), (std::vector<std::string>{"Vast", "Twee", "Twee"}));
    // The preset just saved becomes the chosen one, and Delete follows its flag, which is 1.
    EXPECT_EQ(panel.PresetList->ItemIndex(), 2);
    EXPECT_TRUE(panel.DelButton->Enabled());

    // The user's file holds the delivered preset and both new ones in the order saved; the
    // delivered file is untouched.
    HighlightFixturePreset first = kHighlightFixed;
    first.name = "Twee";
    HighlightFixturePreset second = first;
    second.v[1] = 7;
    second.userDefined = 1;
    EXPECT_EQ(ReadFile(UserFile()), HighlightFileBytes({kHighlightFixed, first, second}));
    EXPECT_EQ(ReadFile(DeliveredFile()), delivered);

    // Delete asks nothing and leaves no entry chosen.
    Choose(panel, 1);
    EXPECT_FALSE(panel.DelButton->Enabled());
    Choose(panel, 2);
    // Taken after Choose, which gives notices of its own.
    const std::size_t notices = host.changedEffects.size();
    Click(panel.DelButton, 10, 10);
    EXPECT_TRUE(boxes.empty());
    // One dialog cancelled and two accepted make three; deleting opened no fourth.
    EXPECT_EQ(dialogs, 3);
    EXPECT_EQ(Items(panel), (std::vector<std::string>{"Vast", "Twee"}));
    EXPECT_EQ(panel.PresetList->ItemIndex(), -1);
    EXPECT_FALSE(panel.DelButton->Enabled());
    // Deleting removes the entry from the file but leaves the effect's values alone, so nothing is
    // notified.
    EXPECT_EQ(host.changedEffects.size(), notices);
    EXPECT_EQ(ReadFile(UserFile()), HighlightFileBytes({kHighlightFixed, first}));
}

TEST_F(HighlightPanelTest, APresetNameIsCutToItsFieldOnACharacterBoundary)
{
    // The limit is in bytes here. With 61 letters, "é" ends exactly at byte 63 and stays while "b"
    // goes; with 62 letters it would end at 64 and is dropped whole, leaving 62 bytes.
    const struct {
        std::string typed;
        int maxBytes;
        std::string kept;
    } cases[] = {
        {"kort", 63, "kort"},
        {std::string(63, 'a'), 63, std::string(63, 'a')},
        {std::string(64, 'a'), 63, std::string(63, 'a')},
        // "é" is two bytes: the one that would be split at byte 63 goes whole.
        {std::string(62, 'a') + "\xC3\xA9" + "b", 63, std::string(62, 'a')},
        {std::string(61, 'a') + "\xC3\xA9" + "b", 63, std::string(61, 'a') + "\xC3\xA9"},
        // A four-byte character across the end.
        {std::string(61, 'a') + "\xF0\x9F\x8E\xA8", 63, std::string(61, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(std::string(CutPresetNameBytes(GString(c.typed.c_str()), c.maxBytes).c_str()), c.kept);
    }
    // The limit is in characters here, so three "é" cut to two leave four bytes. In the last case
    // 63 letters and one "é" make 64 characters but 65 bytes.
    const struct {
        std::string typed;
        int maxChars;
        std::string kept;
    } chars[] = {
        {"abc", 2, "ab"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9"},
        {std::string(64, 'x'), 64, std::string(64, 'x')},
        {std::string(63, 'x') + "\xC3\xA9\xC3\xA9", 64, std::string(63, 'x') + "\xC3\xA9"},
    };
    for (const auto& c : chars) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(std::string(CutPresetNameChars(GString(c.typed.c_str()), c.maxChars).c_str()), c.kept);
    }

    // Through the panel: the stored name is whole text of at most 63 bytes.
    TFxHighlightDlg& panel = Make();
    // This name has 63 characters but 64 bytes, so a limit counted in characters lets it pass; it
    // must still be cut by bytes before it is stored.
    AnswerNameDialog(std::string(62, 'n') + "\xC3\xA9", true);
    Click(panel.SaveButton, 10, 10);
    // There was no preset file, so the saved preset is the only one and has index 0.
    ASSERT_EQ(panel.Presets().GetCount(), 1);
    const std::string stored = panel.Presets().Get(0).name.c_str();
    EXPECT_LE(stored.size(), 63u);
    EXPECT_EQ(stored, std::string(62, 'n'));
}

// Both presets' name dialogs: their texts, Escape cancels and Enter accepts the name shown.
TEST_F(HighlightPanelTest, TheNameDialogsStartUntitledAndTakeEscapeAndEnter)
{
    const struct {
        const char* name;
        // Makes the dialog when its case runs, so each case gets a fresh one with its starting
        // text.
        std::function<std::unique_ptr<TEditDlg>()> make;
        // The highlight dialog takes 63 characters and the painterly one 64.
        int maxLength;
        int key;
        // The usual dialog results: 1 for OK and 2 for Cancel.
        int result;
    } cases[] = {
        {"highlight, Escape", [] { return std::make_unique<TPSaveDialog>(nullptr); }, 63, VK_ESCAPE, 2},
        {"highlight, Enter", [] { return std::make_unique<TPSaveDialog>(nullptr); }, 63, VK_RETURN, 1},
        {"painterly, Escape", [] { return std::make_unique<TFxPennoraSaveDlg>(nullptr); }, 64, VK_ESCAPE, 2},
        {"painterly, Enter", [] { return std::make_unique<TFxPennoraSaveDlg>(nullptr); }, 64, VK_RETURN, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TEditDlg> dialog = c.make();
        EXPECT_EQ(std::string(dialog->GetCaption().c_str()), "Instellingen opslaan als..");
        EXPECT_EQ(std::string(dialog->GetText().c_str()), "Naamloos");
        EXPECT_EQ(dialog->GetEdit()->MaxLength(), c.maxLength);
        // The key ends the dialog: the loop never comes back for more input.
        int idles = 0;
        // The first idle call sends the key and returns true, so that the loop goes on and handles
        // it. Any further call means the key didn't end the dialog; it returns false and raises
        // the count above 1.
        lwplatform::test::SetModalIdleHook([&] {
            if (idles++ > 0)
                return false;
            lwplatform::InjectKeyPress(c.key);
            return true;
        });
        EXPECT_EQ(dialog->RunModal(), c.result);
        EXPECT_EQ(idles, 1);
        // The hook refers to idles and c, which end with this round, so it is taken out here.
        lwplatform::test::SetModalIdleHook({});
    }
}

// The layer's panel and the preview copy's panel edit one file: neither loses the other's presets.
TEST_F(HighlightPanelTest, TwoPanelsKeepEachOthersPresets)
{
    WriteFile(DeliveredFile(), HighlightFileBytes({kHighlightFixed, kHighlightOwn, kHighlightWide}));
    // Each panel has its own effect, but both effects got the same two folders and so share one
    // preset file.
    TFxHighlightDlg& first = Make();
    TFxHighlightDlg& second = Make();

    // The second panel saves first, which leaves the first panel's list out of date. Its own save
    // must then add to what the file now holds instead of writing back its old list.
    AnswerNameDialog("Uit de kopie", true);
    Click(second.SaveButton, 10, 10);
    AnswerNameDialog("Uit de laag", true);
    Click(first.SaveButton, 10, 10);
    const std::vector<std::string> both{"Vast", "Eigen", "Breed", "Uit de kopie", "Uit de laag"};
    EXPECT_EQ(Items(first), both);

    // The second panel shows the first one's preset once it is bound again.
    Rebind(second);
    EXPECT_EQ(Items(second), both);

    // The first panel deletes the entry it chose while the second added another: the chosen one
    // goes, the other stays.
    Choose(first, 1);
    AnswerNameDialog("Nog een", true);
    Click(second.SaveButton, 10, 10);
    Click(first.DelButton, 10, 10);
    // "Eigen" is gone, "Nog een" has come in at the end, and the other names keep their order.
    EXPECT_EQ(Items(first), (std::vector<std::string>{"Vast", "Breed", "Uit de kopie", "Uit de laag", "Nog een"}));
    Rebind(second);
    EXPECT_EQ(Items(second), Items(first));
}

// Uses a real picture, object and parameter window instead of Make, so that the panel is drawn
// where the user sees it.
TEST_F(HighlightPanelTest, ScreenshotsOfThePanelInTheParameterWindowAndOfItsProfileMenu)
{
    WriteFile(DeliveredFile(), HighlightFileBytes({kHighlightFixed, kHighlightOwn}));
    QuietHighlightWindowHost windowHost;
    auto picture = std::make_unique<LW::Picture>(GSize(40, 30));
    ASSERT_TRUE(picture->PushDefaultModalSession());
    // The object and the effect are made with plain new and handed over, the object to the picture
    // and the effect to the object; the test deletes neither itself.
    auto* object = new LW::Object(GPoint(2, 2), GSize(10, 8), picture.get());
    ASSERT_TRUE(picture->InsertLayer(object, -1));
    auto* fx = new FxHighlight(program, user);
    ASSERT_TRUE(object->AttachEffect(fx, 0));
    auto* panel = dynamic_cast<TFxHighlightDlg*>(fx->GetPanel());
    ASSERT_NE(panel, nullptr);
    TForm* form = Form(260, 480);
    {
        // Lives in an inner block, so the window is gone before the picture and its effect are
        // freed at the end.
        auto dlg = std::make_unique<TEffectParameterDlg>(nullptr, windowHost);
        dlg->SetParentWindow(form);
        dlg->SetObject(object);
        PumpMessages();
        // The window has taken in the panel by now, and the list is filled from the delivered
        // file.
        EXPECT_EQ(Items(*panel), (std::vector<std::string>{"Vast", "Eigen"}));
        const char* names[3] = {"effect_parameters_highlight_light.png", "effect_parameters_highlight_properties.png",
                                "effect_parameters_highlight_edge.png"};
        for (int sheet = 0; sheet < 3; ++sheet) {
            panel->PageControl->SetActivePageIndex(sheet);
            PumpMessages();
            // Pending painting is finished first, so that the image shows the sheet just brought
            // to the front.
            lwplatform::PaintPendingWindows();
            const QImage shown = lwplatform::PresentedTopLevelImage(form->Handle());
            ASSERT_FALSE(shown.isNull());
            // Cuts the picture to the dialog's size, but never beyond the image when the form is
            // the smaller of the two.
            const QImage part =
                shown.copy(0, 0, std::min(shown.width(), dlg->GetWidth()), std::min(shown.height(), dlg->GetHeight()));
            EXPECT_TRUE(lwtest::SaveScreenshot(part, names[sheet]));
            SCOPED_TRACE(names[sheet]);
            EXPECT_GT(lwtest::ExpectControlsDrawn(part, lwtest::ScreenOriginOf(form->Handle()), panel->Handle()), 2);
        }

        // The open profile menu: the real popup runs, and the modal loop's idle hook draws the
        // menu's window over the form's picture and closes it.
        lwplatform::SetPopupMenuHook([](const lwplatform::PopupMenuRequest&) { return lwplatform::kShowPopupMenu; });
        QImage shot;
        QRect menu;
        // Runs while the menu waits for input. The first call takes the picture and sends Escape;
        // shot also serves as the mark that this is done, so later calls return false.
        lwplatform::test::SetModalIdleHook([&] {
            if (!shot.isNull())
                return false;
            lwplatform::PaintPendingWindows();
            // Both rectangles are in screen coordinates. With the form at 100, 50 and the menu at
            // 130, 90, the menu is drawn at 30, 40 in the picture.
            RECT frame{};
            GetWindowRect(form->Handle(), &frame);
            shot = lwplatform::PresentedTopLevelImage(form->Handle());
            QPainter painter(&shot);
            for (HWND top : lwplatform::TopLevelWindows(true)) {
                char name[16] = {};
                GetClassNameA(top, name, sizeof name);
                // "#32768" is the window class Windows uses for menus; other top-level windows are
                // passed over.
                if (std::string(name) != "#32768")
                    continue;
                RECT r{};
                GetWindowRect(top, &r);
                painter.drawImage(r.left - frame.left, r.top - frame.top, lwplatform::PresentedTopLevelImage(top));
                menu = QRect(r.left - frame.left, r.top - frame.top, r.right - r.left, r.bottom - r.top);
            }
            // Ends the painting before the image is used outside this call.
            painter.end();
            // Closes the menu without choosing, which lets BevelBtnClick below return.
            lwplatform::InjectKeyPress(VK_ESCAPE);
            return true;
        });
        panel->PageControl->SetActivePage(panel->EdgeSheet);
        PumpMessages();
        // Returns only after the menu has closed, so shot and menu are filled in by then. An empty
        // shot means that the hook never ran with a menu open.
        panel->BevelBtnClick();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(lwtest::SaveScreenshot(shot, "effect_parameters_highlight_profile_menu.png"));
        // The menu is open over the panel, its items written in it.
        ASSERT_FALSE(menu.isEmpty()) << "no menu window";
        // Two pixels on each side are left out, so that the menu's border doesn't count as text.
        EXPECT_GT(lwtest::InkOnGround(shot, menu.adjusted(2, 2, -2, -2)), 60) << "the menu's items";
        // The hook refers to shot, menu and form, so it is taken out before the block ends.
        lwplatform::test::SetModalIdleHook({});
        // Lets go of the object while it still exists, before the window itself is destroyed.
        dlg->SetObject(nullptr);
    }
    // Frees the picture with its object and effect here, while the panel's registration and the
    // loader service are still in place; TearDown removes those afterwards.
    picture.reset();
}

} // namespace
