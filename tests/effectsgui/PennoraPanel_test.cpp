// The painterly panel on its real effect: what each of its controls stores (moved by injected
// input), that loading stores nothing, the previews, the load buttons through the open dialog, and
// the preset list filled, chosen, saved to and deleted from on fixture folders.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/Layer.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "effects/CharMap.h"
#include "effects/FxPennora.h"
#include "effectpanels/EffectParameterDlg.h"
#include "effectpanels/EffectWindowHost.h"
#include "tests/effectsgui/QuietWindowHost.h"
#include "effectpanels/PennoraPanel.h"
#include "kit/TEditDlg.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinWindowHost.h"
#include "resources/ProgramResources.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/document/FakeEffect.h"
#include "tests/support/ControlScreenshotChecks.h"
#include "tests/support/Screenshots.h"
#include "tests/effectsgui/PanelInput.h"
#include "tests/effectsgui/PennoraFixtureFiles.h"

namespace {

namespace fs = std::filesystem;

using QuietPennoraWindowHost = QuietEffectWindowHost;

// Runs real effects with their panels on a folder tree in the temp directory and checks them from
// both ends. Input goes in as keys, clicks and typed text; results are read from the effect's
// values and maps, the notices in host.changedEffects, the preview pixels and the files on disk.
// Dialogs and message boxes are answered by hooks that write what they saw into the members below.
// A test writes its preset files first, then calls Make, brings a sheet to the front and works its
// controls.
class PennoraPanelTest : public KitTest {
protected:
    void SetUp() override
    {
        // The order matters: the current resource module is read before GclInitialize replaces it,
        // because TearDown has to put it back. The panel is registered before a test can call
        // Make, which expects GetPanel to give a TFxPennoraDlg.
        KitTest::SetUp();
        lwres::RegisterProgramResources();
        m_previousModule = GetResourceModule();
        GclInitialize(GetModuleHandleA(nullptr));
        RegisterPennoraPanel();
        // The folder carries the name of the running test, so two tests of this fixture do not
        // share files. Clearing it first removes what a run that broke off may have left.
        m_root = fs::temp_directory_path() /
                 (std::string("pennora_panel_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(FxHost() / "pnr_brushes");
        fs::create_directories(FxHost() / "pnr_paper");
        // The preset folder stays empty here and each test writes the presets it needs. Under the
        // user folder no fx folder is made, so a test can tell from its absence that nothing was
        // saved there.
        fs::create_directories(FxHost() / "pnr_presets");
        fs::create_directories(m_root / "user");
        fs::create_directories(m_root / "elsewhere");
        pennorafixture::WriteBrushesAndPapers(FxHost());
        // A bitmap of one pixel with grey 77, outside the program's brush and paper folders. The
        // load test uses it to see that a file from elsewhere keeps its full path.
        WriteFile(m_root / "elsewhere" / "vreemd.bmp", pennorafixture::GreyBmp(1, 1, {77}));
        program = Windows(m_root / "prog");
        user = Windows(m_root / "user");
        // The hook reads boxAnswer when a box appears, not when the hook is set, so a test can
        // switch between IDNO and IDYES without setting it again. The handler that was there
        // before is kept for TearDown.
        m_previousBox = lwplatform::SetMessageBoxHook([this](const lwplatform::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return boxAnswer;
        });
    }
    // Undoes SetUp in an order that keeps things usable for as long as they are needed. The hooks
    // go first because their lambdas hold this fixture's pointer. The effects go while the panel
    // is still registered and the resource module still set, and the files are removed after the
    // effects that were given their folders.
    void TearDown() override
    {
        lwplatform::test::SetModalIdleHook({});
        lwplatform::SetFileDialogHook({});
        lwplatform::SetMessageBoxHook(m_previousBox);
        effects.clear();
        UnregisterPennoraPanel();
        GclUninitialize();
        GclInitialize(m_previousModule);
        fs::remove_all(m_root);
        KitTest::TearDown();
    }

    fs::path FxHost() const { return m_root / "prog" / "fx"; }
    fs::path UserPresets() const { return m_root / "user" / "fx" / "pnr_presets"; }
    // Turns a host path into the Windows form the effect takes, closed with a separator so that
    // names can be appended to it as to a folder.
    static GFileName Windows(const fs::path& host)
    {
        GFileName name(lwplatform::FromHostPath(host.string()).c_str());
        name.AddSeparator();
        return name;
    }
    static void WriteFile(const fs::path& file, const std::vector<unsigned char>& bytes)
    {
        pennorafixture::WriteFile(file, bytes);
    }
    // Reads in binary mode so that the bytes compare exactly. A file that cannot be opened gives
    // an empty vector and no exception, so a comparison with expected bytes then fails as an
    // ordinary check.
    static std::vector<unsigned char> ReadFile(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Adds an effect, connects it to the host before its panel is asked for, and shows the panel
    // on the form. Panels stand side by side, 260 pixels apart: the first at x = 0, a second at x
    // = 260. The effects list keeps the effect alive until TearDown, also when a test makes a
    // second one.
    TFxPennoraDlg& Make()
    {
        effects.push_back(std::make_unique<FxPennora>(program, user));
        host.Hear(*effects.back());
        auto* panel = dynamic_cast<TFxPennoraDlg*>(effects.back()->GetPanel());
        EXPECT_NE(panel, nullptr);
        panel->SetParent(Form(520, 400));
        panel->SetBounds(260 * static_cast<int>(effects.size() - 1), 0, panel->Width(), panel->Height());
        panel->Show();
        PumpMessages();
        return *panel;
    }
    // Effects are numbered in the order of Make, the first being 0. An index that was not made
    // throws from at() instead of reading past the end.
    FxPennora& Fx(std::size_t n = 0) { return *effects.at(n); }

    static void Type(TCustomEdit* edit, const char* text) { TypeIntoPanelEdit(edit, text); }
    static void Key(TWinControl* control, int key) { PressKeyOnPanelControl(control, key); }
    static void Click(TControl* control, int x, int y) { ClickPanelControlAt(control, x, y); }
    // A page control shows just its active sheet, so the sheet that holds a control has to be in
    // front before keys or clicks are sent to that control. The pump lets the change take effect
    // first.
    static void Sheet(TFxPennoraDlg& panel, TTabSheet* sheet)
    {
        panel.PageControl->SetActivePage(sheet);
        PumpMessages();
    }
    // Reads the names from the list control itself, in the order shown, so it tells what the user
    // sees and not what is on disk.
    static std::vector<std::string> Items(TFxPennoraDlg& panel)
    {
        std::vector<std::string> items;
        for (int i = 0; i < panel.PresetList->Items()->Count(); ++i)
            items.emplace_back(panel.PresetList->Items()->Get(i).c_str());
        return items;
    }
    // Chooses entry n of the preset list with keys (Home, then Down).
    void Choose(TFxPennoraDlg& panel, int n)
    {
        Sheet(panel, panel.PresetSheet);
        // Home gives a fixed start at entry 0, whatever was chosen before; each Down then moves
        // one further. With n = 1 the list passes entry 0 and ends on entry 1, and since a key
        // step is a choice like any other, the entries passed on the way are loaded too.
        Key(panel.PresetList, VK_HOME);
        for (int i = 0; i < n; ++i)
            Key(panel.PresetList, VK_DOWN);
    }
    // Has to be called before the click that opens the dialog, since that click does not return
    // until the dialog is closed. The hook runs when the modal loop is idle and returns false
    // until the active window is the name dialog. Name and answer are copied into the lambda
    // because it outlives this call.
    void AnswerNameDialog(const std::string& name, bool ok)
    {
        lwplatform::test::SetModalIdleHook([this, name, ok] {
            auto* dialog = dynamic_cast<TEditDlg*>(TWinControl::FindControl(GetActiveWindow()));
            if (!dialog)
                return false;
            // Caption and text are read before SetText, so dialogText holds the name the dialog
            // offered and not the one typed by the test.
            dialogCaption = dialog->GetCaption().c_str();
            dialogText = dialog->GetText().c_str();
            dialog->SetText(GString(name.c_str()));
            if (ok)
                dialog->OKClick(nullptr);
            else
                dialog->CancelClick(nullptr);
            ++dialogs;
            return true;
        });
    }
    // Answers the open dialog with a Windows-form path (empty: Cancel); records its folder.
    void AnswerOpenDialog(const std::string& path)
    {
        // Stays in force for later dialogs until it is set again or TearDown clears it. The
        // folders pile up in openFolders, one for each dialog, while openFilters keeps just the
        // filter of the last one.
        lwplatform::SetFileDialogHook([this, path](const lwplatform::FileDialogRequest& r, const lwplatform::FileDialogDriver&) {
            openFolders.push_back(r.folder);
            openFilters = r.filter;
            lwplatform::FileDialogAnswer a;
            if (path.empty())
                a.kind = lwplatform::FileDialogAnswer::Kind::Cancel;
            else
                a.names = {path};
            return a;
        });
    }
    static std::uint32_t PreviewPixel(TImage* image, int x, int y)
    {
        // The mask drops the top byte, so the result can be compared with a plain three-byte
        // colour. Red is the lowest byte; for the grey previews the three bytes are equal and
        // their order plays no part.
        return static_cast<std::uint32_t>(image->Picture()->Bitmap()->Canvas()->Pixel(x, y)) & 0xFFFFFFu;
    }

    FakeEffectHost host;
    std::vector<std::unique_ptr<FxPennora>> effects;
    GFileName program;
    GFileName user;
    std::vector<std::string> boxes;
    // The answer for every box, so also for plain error messages. A test that wants a question
    // refused sets IDNO before the click.
    int boxAnswer = IDYES;
    std::string dialogCaption;
    std::string dialogText;
    int dialogs = 0;
    std::vector<std::string> openFolders;
    std::vector<std::pair<std::string, std::string>> openFilters;

private:
    HINSTANCE m_previousModule = nullptr;
    lwplatform::MessageBoxHandler m_previousBox;
    fs::path m_root;
};

TEST_F(PennoraPanelTest, EachControlStoresItsParameterWithOneNoticeAndLoadingStoresNothing)
{
    TFxPennoraDlg& panel = Make();
    EXPECT_EQ(std::string(panel.Caption().c_str()), "Schilderij");
    // An ASSERT because the loop after it indexes seven pages; a smaller count must end the test
    // there.
    ASSERT_EQ(panel.PageControl->PageCount(), 7);
    const char* sheets[7] = {"Penseel", "Grootte", "Richting", "Kleur", "Transparantie", "Papier", "Standaard"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(std::string(panel.PageControl->Pages(i)->Caption().c_str()), sheets[i]);
    int edits = 0;
    for (const TFxPennoraDlg::BarRow& row : panel.Rows) {
        EXPECT_EQ(GetWindowLongA(row.bar->Handle(), GWL_STYLE) & 0x20, 0);
        edits += row.edit ? 1 : 0;
    }
    // Fourteen rows have an edit box, and the table below types into each of them. The hue,
    // saturation and brightness variations are worked there through their bars alone.
    EXPECT_EQ(edits, 14);
    ASSERT_EQ(panel.PlaceTypeList->Items()->Count(), 12);
    EXPECT_EQ(std::string(panel.PlaceTypeList->Items()->Get(11).c_str()), "Grijskanaal");
    // The pairs are mapped in opposite order.
    EXPECT_TRUE(panel.BrushColor1->Checked());
    EXPECT_EQ(std::string(panel.BrushColor1->Caption().c_str()), "Van afbeelding");
    EXPECT_TRUE(panel.PaperColor1->Checked());
    // In both pairs the first button stands for value 0, but that value means the picture for the
    // brush and the chosen paint for the paper. Swapping the captions of one pair would leave the
    // stored numbers the same and reverse their meaning for the user.
    EXPECT_EQ(std::string(panel.PaperColor1->Caption().c_str()), "Gekozen verf");

    host.colorDialogOk = true;
    using P = PennoraParams;
    using D = TFxPennoraDlg;
    // These helpers return the action instead of doing it, so the table can be built before any
    // input is sent. Row, key, text and button are captured by value because the helper's
    // parameters are gone when the action runs.
    const auto bar = [&](int row, int key) { return [&, row, key] { Key(panel.Rows[row].bar, key); }; };
    const auto edit = [&](int row, const char* text) { return [&, row, text] { Type(panel.Rows[row].edit, text); }; };
    const auto list = [&](TComboBox* box, int key) { return [&, box, key] { Key(box, key); }; };
    // The answer is set just before the click, so each colour row gets its own. The dialog's
    // colour has red in the lowest byte and the effect stores red in the highest: 0x00563412 is
    // stored as 0x123456.
    const auto colour = [&](TBitBtn* button, std::uint32_t answer) {
        return [&, button, answer] {
            host.colorAnswer = answer;
            Click(button, 10, 10);
        };
    };
    // The rows work on one effect in turn, so a row starts from what the rows before it left, and
    // moving or removing one can change what a later one should expect. Several edits type a
    // number outside the range and expect its nearest end: 99 gives density 40, 0 gives smallest
    // size 1, 400 gives angle 359 and 300 gives paper relief 255. Of each button pair the
    // unchecked one is clicked first, so that both clicks change the value.
    const struct {
        TTabSheet* sheet;
        const char* name;
        std::function<void()> act;
        std::int32_t P::*field;
        std::int32_t expected;
        int notices; // -1: at least one (typing notifies per keystroke that changes the value)
    } cases[] = {
        {panel.BrushSheet, "density bar", bar(D::Density, VK_RIGHT), &P::brushDensity, 34, 1},
        {panel.BrushSheet, "density edit", edit(D::Density, "99"), &P::brushDensity, 40, -1},
        {panel.BrushSheet, "brush relief bar", bar(D::BrushRelief, VK_END), &P::brushRelief, 3, 1},
        {panel.BrushSheet, "brush relief edit", edit(D::BrushRelief, "1"), &P::brushRelief, 1, -1},
        {panel.BrushSheet, "horizontal placement bar", bar(D::PlaceHorz, VK_LEFT), &P::placeHorz, 79, 1},
        {panel.BrushSheet, "horizontal placement edit", edit(D::PlaceHorz, "12"), &P::placeHorz, 12, -1},
        {panel.BrushSheet, "vertical placement bar", bar(D::PlaceVert, VK_HOME), &P::placeVert, 0, 1},
        {panel.BrushSheet, "vertical placement edit", edit(D::PlaceVert, "55"), &P::placeVert, 55, -1},
        {panel.BrushSheet, "placement source", list(panel.PlaceTypeList, VK_END), &P::placeType, 11, 1},
        {panel.SizeSheet, "smallest size bar", bar(D::SizeMin, VK_RIGHT), &P::minSize, 19, 1},
        {panel.SizeSheet, "smallest size edit", edit(D::SizeMin, "0"), &P::minSize, 1, -1},
        {panel.SizeSheet, "largest size bar", bar(D::SizeMax, VK_END), &P::maxSize, 100, 1},
        {panel.SizeSheet, "largest size edit", edit(D::SizeMax, "64"), &P::maxSize, 64, -1},
        {panel.SizeSheet, "size source", list(panel.SizeTypeList, VK_DOWN), &P::sizeType, 1, 1},
        {panel.SizeSheet, "size variation bar", bar(D::SizeVar, VK_END), &P::sizeVar, 98, 1},
        {panel.SizeSheet, "size variation edit", edit(D::SizeVar, "30"), &P::sizeVar, 30, -1},
        {panel.DirectionSheet, "smallest angle bar", bar(D::OrientMin, VK_RIGHT), &P::minOrient, 1, 1},
        {panel.DirectionSheet, "smallest angle edit", edit(D::OrientMin, "359"), &P::minOrient, 359, -1},
        {panel.DirectionSheet, "largest angle bar", bar(D::OrientMax, VK_LEFT), &P::maxOrient, 119, 1},
        {panel.DirectionSheet, "largest angle edit", edit(D::OrientMax, "400"), &P::maxOrient, 359, -1},
        {panel.DirectionSheet, "angle source", list(panel.OrientTypeList, VK_UP), &P::orientType, 1, 1},
        {panel.DirectionSheet, "angle variation bar", bar(D::OrientVar, VK_RIGHT), &P::orientVar, 21, 1},
        {panel.DirectionSheet, "angle variation edit", edit(D::OrientVar, "7"), &P::orientVar, 7, -1},
        {panel.ColorSheet, "hue variation bar", bar(D::Hue, VK_END), &P::colorHVar, 255, 1},
        {panel.ColorSheet, "saturation variation bar", bar(D::Sat, VK_RIGHT), &P::colorSVar, 1, 1},
        {panel.ColorSheet, "brightness variation bar", bar(D::Bright, VK_RIGHT), &P::colorBVar, 1, 1},
        {panel.ColorSheet, "brush colour: chosen paint", [&] { Click(panel.BrushColor2, 5, 8); }, &P::brushType, 1, 1},
        {panel.ColorSheet, "brush colour: from the picture", [&] { Click(panel.BrushColor1, 5, 8); }, &P::brushType, 0, 1},
        {panel.ColorSheet, "brush colour button", colour(panel.BrushColorButton, 0x00563412), &P::brushColor, 0x123456, 1},
        {panel.TranspSheet, "smallest transparency bar", bar(D::TranspMin, VK_RIGHT), &P::minTransp, 1, 1},
        {panel.TranspSheet, "smallest transparency edit", edit(D::TranspMin, "20"), &P::minTransp, 20, -1},
        {panel.TranspSheet, "largest transparency bar", bar(D::TranspMax, VK_END), &P::maxTransp, 100, 1},
        {panel.TranspSheet, "largest transparency edit", edit(D::TranspMax, "90"), &P::maxTransp, 90, -1},
        {panel.TranspSheet, "transparency source", list(panel.TranspTypeList, VK_DOWN), &P::transpType, 1, 1},
        {panel.TranspSheet, "transparency variation bar", bar(D::TranspVar, VK_RIGHT), &P::transpVar, 1, 1},
        {panel.TranspSheet, "transparency variation edit", edit(D::TranspVar, "66"), &P::transpVar, 66, -1},
        {panel.PaperSheet, "paper colour: from the picture", [&] { Click(panel.PaperColor2, 5, 8); }, &P::bgType, 1, 1},
        {panel.PaperSheet, "paper colour: chosen paint", [&] { Click(panel.PaperColor1, 5, 8); }, &P::bgType, 0, 1},
        {panel.PaperSheet, "paper colour button", colour(panel.PaperColorButton, 0x00010203), &P::bgColor, 0x030201, 1},
        {panel.PaperSheet, "paper relief bar", bar(D::PaperRelief, VK_RIGHT), &P::paperRelief, 51, 1},
        {panel.PaperSheet, "paper relief edit", edit(D::PaperRelief, "300"), &P::paperRelief, 255, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sheet is changed before the notices are counted, so that a notice caused by the
        // change of sheet would not be taken for one from the control.
        Sheet(panel, c.sheet);
        const std::size_t notices = host.changedEffects.size();
        c.act();
        // The member pointer picks the parameter this row is about, which lets one loop check them
        // all.
        EXPECT_EQ(Fx().Values().*c.field, c.expected);
        if (c.notices >= 0)
            EXPECT_EQ(host.changedEffects.size(), notices + static_cast<std::size_t>(c.notices));
        else
            EXPECT_GT(host.changedEffects.size(), notices);
    }
    // The partners and the other button of each pair.
    EXPECT_EQ(panel.Rows[D::Density].bar->Position(), 40);
    EXPECT_EQ(panel.Rows[D::SizeMax].edit->Position(), 64);
    // The last click on each pair was on its first button, so the second must have been released.
    // Both states are checked because a pair with two checked buttons would still store the right
    // value.
    EXPECT_TRUE(panel.BrushColor1->Checked());
    EXPECT_FALSE(panel.BrushColor2->Checked());
    EXPECT_FALSE(panel.PaperColor2->Checked());

    // A reload shows other values and stores and notifies nothing; the pairs follow their values.
    PennoraParams p = Fx().Values();
    // Both types stand at 0 after the table and the angle source at 1, so each value set here
    // differs from what the panel shows before the reload.
    p.brushType = 1;
    p.bgType = 1;
    p.minSize = 0; // beyond the slider's range: kept in the effect
    p.orientType = 7;
    Fx().SetValues(p);
    // Counted after SetValues, so the comparison covers the reload alone.
    const std::size_t notices = host.changedEffects.size();
    Fx().UpdatePanel();
    PumpMessages();
    EXPECT_EQ(host.changedEffects.size(), notices);
    // The slider cannot show 0 and stands at 1. If loading the panel stored what its controls
    // show, the effect would now hold 1, so this check and the next belong together.
    EXPECT_EQ(Fx().Values().minSize, 0);
    EXPECT_EQ(panel.Rows[D::SizeMin].bar->Position(), 1);
    EXPECT_TRUE(panel.BrushColor2->Checked());
    EXPECT_FALSE(panel.BrushColor1->Checked());
    EXPECT_TRUE(panel.PaperColor2->Checked());
    EXPECT_FALSE(panel.PaperColor1->Checked());
    EXPECT_EQ(panel.OrientTypeList->ItemIndex(), 7);
}

TEST_F(PennoraPanelTest, PreviewsSampleTheBrushAndTileThePaper)
{
    TFxPennoraDlg& panel = Make();
    ASSERT_EQ(panel.BrushPreview->Picture()->Bitmap()->GetWidth(), 64);
    ASSERT_EQ(panel.PaperPreview->Picture()->Bitmap()->GetWidth(), 96);
    const std::vector<std::uint8_t> brush = pennorafixture::FixtureBrush();
    // The sampled rows lie on both sides of the places where the preview passes to the next row of
    // the brush: 21 still shows row 0 and 22 shows row 1, 42 shows row 1 and 43 shows row 2. An
    // error of one pixel in the scaling shows up there first.
    for (int row : {0, 21, 22, 42, 43, 63}) {
        for (int col : {0, 12, 13, 25, 26, 51, 52, 63}) {
            // The 5 by 3 brush is stretched to 64 by 64 by taking the pixel at a 16.16 fixed-point
            // position, rounded down. A column step is 5 * 65536 / 64 = 5120: column 12 gives
            // 61440, which is source column 0, and column 13 gives 66560, which is source column
            // 1. The test must round as the panel does, or the edges differ.
            const int sx = static_cast<int>((5LL * 65536 / 64 * col) >> 16);
            const int sy = static_cast<int>((3LL * 65536 / 64 * row) >> 16);
            const std::uint32_t v = brush[static_cast<std::size_t>(sy * 5 + sx)];
            EXPECT_EQ(PreviewPixel(panel.BrushPreview, col, row), v | v << 8 | v << 16) << col << "," << row;
        }
    }
    const std::uint8_t paper[6] = {1, 2, 3, 4, 5, 6};
    for (int row : {0, 1, 2, 95}) {
        for (int col : {0, 1, 2, 3, 94, 95}) {
            // The paper is 3 wide and 2 high and repeats without scaling. Pixel (95, 95) falls on
            // row 1, column 2, which is entry 5 with value 6.
            const std::uint32_t v = paper[(row % 2) * 3 + col % 3];
            EXPECT_EQ(PreviewPixel(panel.PaperPreview, col, row), v | v << 8 | v << 16) << col << "," << row;
        }
    }

    // A brush that cannot be read shows black; a paper that cannot be read leaves its preview.
    Fx().LoadBrush(GString("ontbreekt.bmp"));
    Fx().LoadPaper(GString("ontbreekt.bmp"));
    Fx().UpdatePanel();
    EXPECT_EQ(PreviewPixel(panel.BrushPreview, 0, 0), 0u);
    EXPECT_EQ(PreviewPixel(panel.BrushPreview, 63, 63), 0u);
    // Pixel (2, 1) is entry 1 * 3 + 2 = 5 of the paper, value 6. It is not zero, so a preview that
    // had been made black would be noticed.
    EXPECT_EQ(PreviewPixel(panel.PaperPreview, 2, 1), 6u | 6u << 8 | 6u << 16);
}

TEST_F(PennoraPanelTest, LoadButtonsStoreABareNameInTheDefaultFolderAndAFullPathElsewhere)
{
    TFxPennoraDlg& panel = Make();
    const std::string brushes = lwplatform::FromHostPath((FxHost() / "pnr_brushes").string());
    const std::string papers = lwplatform::FromHostPath((FxHost() / "pnr_paper").string());
    std::string upperBrushes = brushes;
    // Just the last part of the path is replaced, so the folder is the same one but for the case
    // of its own name.
    upperBrushes.replace(upperBrushes.size() - std::string("pnr_brushes").size(), std::string::npos, "PNR_Brushes");
    // The root folder is private to the fixture, so it is reached as two levels above prog/fx.
    const std::string elsewhere = lwplatform::FromHostPath((FxHost().parent_path().parent_path() / "elsewhere" / "vreemd.bmp").string());
    // The cases follow on each other: a cancel must leave the name stored by the case before it,
    // and the loads alternate between files so that each one is a real change with one notice.
    const struct {
        bool brush;
        std::string answer;
        std::string stored;
        std::size_t changes;
    } cases[] = {
        {true, brushes + "\\ander.bmp", "ander.bmp", 1},
        {true, "", "ander.bmp", 0},
        // The default folder is recognised whatever the case of its name.
        {true, upperBrushes + "\\t_brush2.bmp", "t_brush2.bmp", 1},
        {true, brushes + "\\ander.bmp", "ander.bmp", 1},
        {true, elsewhere, elsewhere, 1},
        {false, papers + "\\ruw.bmp", "ruw.bmp", 1},
        {false, "", "ruw.bmp", 0},
        {false, elsewhere, elsewhere, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.brush ? "brush " : "paper ") + c.answer);
        Sheet(panel, c.brush ? panel.BrushSheet : panel.PaperSheet);
        AnswerOpenDialog(c.answer);
        const std::size_t notices = host.changedEffects.size();
        Click(c.brush ? panel.LoadButton : panel.LoadPButton, 10, 10);
        // Without this check, back() on an empty list would be undefined if the click had opened
        // no dialog.
        ASSERT_FALSE(openFolders.empty());
        EXPECT_EQ(openFolders.back(), c.brush ? brushes : papers);
        EXPECT_EQ(std::string((c.brush ? Fx().GetBrushName() : Fx().GetPaperName()).c_str()), c.stored);
        const std::shared_ptr<const CharMap> map = c.brush ? Fx().GetBrushMap() : Fx().GetPaperMap();
        ASSERT_TRUE(map);
        EXPECT_EQ(std::string(map->GetName().c_str()), c.stored);
        // The stored name alone does not prove a load. A bare name has to be found again in the
        // default folder, also when the dialog gave that folder in another case.
        EXPECT_FALSE(map->IsEmpty());
        // The notice comes also after a cancel, and the effect then finds no change.
        EXPECT_EQ(host.changedEffects.size(), notices + c.changes);
    }
    ASSERT_FALSE(openFilters.empty());
    // The filter kept is that of the last dialog, which was the one for the paper.
    EXPECT_EQ(openFilters[0].first, "Windows bitmap (*.bmp)");
    EXPECT_EQ(openFilters[0].second, "*.bmp");
    // The last paper loaded is the single grey pixel of 77, which tiles over the whole preview.
    EXPECT_EQ(PreviewPixel(panel.PaperPreview, 0, 0), 77u | 77u << 8 | 77u << 16);
}

// The names follow the maps whichever way they change: an undo of a load, the preview window's copy.
TEST_F(PennoraPanelTest, UndoOfABrushLoadBringsTheOldBrushBackAndACopyRendersWithTheLoadedOne)
{
    TFxPennoraDlg& panel = Make();
    GParamSet before;
    // Taken before the load, as the state that an undo would give back.
    Fx().GetParams(before);
    AnswerOpenDialog(lwplatform::FromHostPath((FxHost() / "pnr_brushes" / "ander.bmp").string()));
    Click(panel.LoadButton, 10, 10);
    // The width tells the two brushes apart by their pixels: ander.bmp is 2 wide and t_brush2.bmp
    // is 5, so a changed name with the old bitmap would fail.
    ASSERT_EQ(Fx().GetBrushMap()->GetWidth(), 2);

    // The preview copy takes the parameters and renders with the brush loaded here.
    FxPennora copy(program, user);
    GParamSet loaded;
    Fx().GetParams(loaded);
    // The copy has loaded nothing itself, so the parameter set is the one way by which the brush
    // can reach it.
    copy.SetParams(loaded);
    EXPECT_EQ(std::string(copy.GetBrushMap()->GetName().c_str()), "ander.bmp");
    EXPECT_EQ(copy.GetBrushMap()->GetWidth(), 2);

    // Undo gives the old parameters back: the old brush comes with them, and the panel shows it.
    Fx().SetParams(before);
    Fx().UpdatePanel();
    EXPECT_EQ(std::string(Fx().GetBrushMap()->GetName().c_str()), "t_brush2.bmp");
    EXPECT_EQ(Fx().GetBrushMap()->GetWidth(), 5);
    // The last preview pixel samples column 322560 >> 16 = 4 and row 193536 >> 16 = 2, the last of
    // the brush's 15 pixels, whose grey is 241.
    EXPECT_EQ(PreviewPixel(panel.BrushPreview, 63, 63), 241u | 241u << 8 | 241u << 16);
}

TEST_F(PennoraPanelTest, ThePresetListHoldsTheFilesSortedWithoutRegardToCaseAndChoosingOneLoadsIt)
{
    PennoraParams a;
    a.brushDensity = 5;
    a.minSize = 40;
    a.maxSize = 60;
    a.bgType = 1;
    a.brushType = 1;
    a.placeType = 9;
    a.paperRelief = 200;
    PennoraParams b;
    b.brushDensity = 25;
    b.orientVar = 3;
    // The presets are written before Make, because the list is filled with the panel and does not
    // follow the folder afterwards. The entry that starts with a dot and the folder Map must both
    // stay out of it.
    WriteFile(FxHost() / "pnr_presets" / "beta", pennorafixture::PresetBytes("ander.bmp", "ruw.bmp", a));
    WriteFile(FxHost() / "pnr_presets" / "Alfa", pennorafixture::PresetBytes("weg.bmp", "ook weg.bmp", b));
    WriteFile(FxHost() / "pnr_presets" / "gamma", pennorafixture::PresetBytes("t_brush2.bmp", "canvas.bmp", PennoraParams()));
    WriteFile(FxHost() / "pnr_presets" / ".hidden", pennorafixture::PresetBytes("t_brush2.bmp", "canvas.bmp", PennoraParams()));
    fs::create_directories(FxHost() / "pnr_presets" / "Map");
    TFxPennoraDlg& panel = Make();
    EXPECT_EQ(Items(panel), (std::vector<std::string>{"Alfa", "beta", "gamma"}));
    // Filling the list must not choose anything, as a choice would load that preset over the
    // effect's values.
    EXPECT_EQ(panel.PresetList->ItemIndex(), -1);
    // The effect's list has the same order: built-in preset numbers index it.
    ASSERT_EQ(Fx().GetPresetList().GetCount(), 3);
    EXPECT_EQ(std::string(Fx().GetPresetList().GetName(1).c_str()), "beta");

    Sheet(panel, panel.PresetSheet);
    Key(panel.PresetList, VK_HOME);
    // Home has already chosen entry 0, so counting from here measures the one step to beta.
    std::size_t notices = host.changedEffects.size();
    Key(panel.PresetList, VK_DOWN);
    ASSERT_EQ(panel.PresetList->ItemIndex(), 1);
    EXPECT_EQ(host.changedEffects.size(), notices + 1);
    EXPECT_EQ(Fx().GetSelectedPreset(), 1);
    const PennoraParams p = Fx().Values();
    EXPECT_EQ(p.brushDensity, 5);
    EXPECT_EQ(p.minSize, 40);
    EXPECT_EQ(p.placeType, 9);
    EXPECT_EQ(p.paperRelief, 200);
    EXPECT_EQ(std::string(Fx().GetBrushMap()->GetName().c_str()), "ander.bmp");
    EXPECT_EQ(Fx().GetBrushMap()->GetWidth(), 2);
    EXPECT_EQ(std::string(Fx().GetPaperMap()->GetName().c_str()), "ruw.bmp");
    // The controls must follow the preset as well as the effect; both second buttons are checked
    // because beta stores 1 for the two types.
    EXPECT_EQ(panel.Rows[TFxPennoraDlg::Density].bar->Position(), 5);
    EXPECT_EQ(panel.PlaceTypeList->ItemIndex(), 9);
    EXPECT_TRUE(panel.BrushColor2->Checked());
    EXPECT_TRUE(panel.PaperColor2->Checked());
    EXPECT_EQ(PreviewPixel(panel.BrushPreview, 0, 0), 0xFFFFFFu);

    // A preset whose bitmaps are missing: its values, and strokes that cannot be seen.
    notices = host.changedEffects.size();
    // Goes back to Alfa, whose two bitmaps do not exist. Its numbers are still taken over, and the
    // brush becomes an empty map rather than staying the one from beta.
    Key(panel.PresetList, VK_UP);
    EXPECT_EQ(host.changedEffects.size(), notices + 1);
    EXPECT_EQ(Fx().Values().brushDensity, 25);
    EXPECT_EQ(Fx().Values().orientVar, 3);
    EXPECT_TRUE(Fx().GetBrushMap()->IsEmpty());
    EXPECT_EQ(PreviewPixel(panel.BrushPreview, 10, 10), 0u);

    // Files changed by other means show only when the list is filled again.
    WriteFile(FxHost() / "pnr_presets" / "Aaa", pennorafixture::PresetBytes("t_brush2.bmp", "canvas.bmp", PennoraParams()));
    // Still three names although the folder now holds a fourth preset.
    EXPECT_EQ(Items(panel).size(), 3u);
}

TEST_F(PennoraPanelTest, SavingRefusesAnExistingOrBadNameWritesTheUsersFolderAndSelectsTheNewPreset)
{
    WriteFile(FxHost() / "pnr_presets" / "Bestaat", pennorafixture::PresetBytes("t_brush2.bmp", "canvas.bmp", PennoraParams()));
    // The bytes are kept to prove later that no save, refused or done, touched this file.
    const std::vector<unsigned char> existing = ReadFile(FxHost() / "pnr_presets" / "Bestaat");
    TFxPennoraDlg& panel = Make();
    Sheet(panel, panel.PresetSheet);
    // The refused names come first and the one that succeeds last, so the list has to stay at one
    // name until the final case. Typing bestaat against Bestaat shows that names are compared
    // without regard to case; the name with a slash and the empty one pass that check and fail at
    // the writing.
    const struct {
        const char* name;
        std::string typed;
        bool ok;
        std::string box; // the error shown, "" for none
        std::vector<std::string> items;
    } cases[] = {
        {"cancel", "Niet", false, "", {"Bestaat"}},
        {"existing name", "bestaat", true, "Er bestaat al een instelling met deze naam!", {"Bestaat"}},
        {"bad name", "a/b", true, "Instelling kon niet worden opgeslagen!", {"Bestaat"}},
        {"empty name", "", true, "Instelling kon niet worden opgeslagen!", {"Bestaat"}},
        {"new name", "Aquarel", true, "", {"Aquarel", "Bestaat"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The boxes are cleared for each case, so that a message from an earlier one is not
        // counted again.
        boxes.clear();
        AnswerNameDialog(c.typed, c.ok);
        Click(panel.SaveButton, 10, 10);
        EXPECT_EQ(dialogCaption, "Instellingen opslaan als..");
        EXPECT_EQ(dialogText, "Naamloos");
        EXPECT_EQ(boxes, c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
        EXPECT_EQ(Items(panel), c.items);
        EXPECT_EQ(ReadFile(FxHost() / "pnr_presets" / "Bestaat"), existing);
    }
    // Aquarel sorts before Bestaat, so the new preset is entry 0 in the control and in the effect
    // alike.
    EXPECT_EQ(panel.PresetList->ItemIndex(), 0);
    EXPECT_EQ(Fx().GetSelectedPreset(), 0);
    // The program's folder is not written; the user's holds a copy of its presets and the new one.
    EXPECT_FALSE(fs::exists(FxHost() / "pnr_presets" / "Aquarel"));
    EXPECT_EQ(ReadFile(UserPresets() / "Bestaat"), existing);
    const std::vector<unsigned char> saved = ReadFile(UserPresets() / "Aquarel");
    // The size fits 4 bytes in front, two name fields of 260 and 27 values of 4 bytes: 4 + 520 +
    // 108 = 632. It is asserted because the next check reads the brush name from offset 4, up to
    // its closing zero.
    ASSERT_EQ(saved.size(), 632u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.data()) + 4), "t_brush2.bmp");

    // A bitmap path longer than the 260-byte field is refused with the message, nothing written.
    Fx().LoadBrush(GString(("Z:\\" + std::string(300, 'x') + ".bmp").c_str()));
    boxes.clear();
    // The typed name is a good one, so the refusal can come only from the brush path, which has 3
    // + 300 + 4 = 307 characters.
    AnswerNameDialog("Te lang", true);
    Click(panel.SaveButton, 10, 10);
    EXPECT_EQ(boxes, std::vector<std::string>{"Instelling kon niet worden opgeslagen!"});
    EXPECT_FALSE(fs::exists(UserPresets() / "Te lang"));
}

TEST_F(PennoraPanelTest, DeletingAsksFirstAndLeavesNoPresetChosen)
{
    WriteFile(FxHost() / "pnr_presets" / "Een", pennorafixture::PresetBytes("t_brush2.bmp", "canvas.bmp", PennoraParams()));
    WriteFile(FxHost() / "pnr_presets" / "Twee", pennorafixture::PresetBytes("t_brush2.bmp", "canvas.bmp", PennoraParams()));
    TFxPennoraDlg& panel = Make();

    // Nothing chosen: nothing asked.
    Sheet(panel, panel.PresetSheet);
    Click(panel.DelButton, 10, 10);
    EXPECT_TRUE(boxes.empty());

    // Entry 1 is Twee. The choice survives the answer No, so the second click on the delete button
    // below needs no new choice.
    Choose(panel, 1);
    boxAnswer = IDNO;
    Click(panel.DelButton, 10, 10);
    EXPECT_EQ(boxes, std::vector<std::string>{"Instelling werkelijk verwijderen?"});
    EXPECT_EQ(Items(panel), (std::vector<std::string>{"Een", "Twee"}));
    // Answering No must not even make the user's folder, which would otherwise hide later changes
    // in the program's own presets.
    EXPECT_FALSE(fs::exists(UserPresets()));

    // Any preset can be deleted, the delivered ones too: the user's own list loses it, the
    // program's folder keeps it.
    boxAnswer = IDYES;
    Click(panel.DelButton, 10, 10);
    EXPECT_EQ(Items(panel), std::vector<std::string>{"Een"});
    EXPECT_EQ(panel.PresetList->ItemIndex(), -1);
    EXPECT_EQ(Fx().GetSelectedPreset(), -1);
    EXPECT_TRUE(fs::exists(FxHost() / "pnr_presets" / "Twee"));
    // The first change gives the user a list of his own: the other presets are copied there and
    // the deleted one is left out.
    EXPECT_TRUE(fs::exists(UserPresets() / "Een"));
    EXPECT_FALSE(fs::exists(UserPresets() / "Twee"));
    // A second effect reads the user's list.
    TFxPennoraDlg& second = Make();
    // The program's folder still holds both presets, so a single name here proves that the second
    // effect read the user's folder.
    EXPECT_EQ(Items(second), std::vector<std::string>{"Een"});
}

TEST_F(PennoraPanelTest, ScreenshotsOfEverySheetInTheParameterWindow)
{
    WriteFile(FxHost() / "pnr_presets" / "Aquarel", pennorafixture::PresetBytes("t_brush2.bmp", "canvas.bmp", PennoraParams()));
    // Declared before the parameter window that uses it, so it is destroyed after that window.
    QuietPennoraWindowHost windowHost;
    auto picture = std::make_unique<LW::Picture>(GSize(40, 30));
    ASSERT_TRUE(picture->PushDefaultModalSession());
    // Object and effect are made with new and handed over by InsertLayer and AttachEffect; the
    // test does not delete them. Make is not used here because the parameter window needs an
    // effect that sits on an object in a picture.
    auto* object = new LW::Object(GPoint(2, 2), GSize(10, 8), picture.get());
    ASSERT_TRUE(picture->InsertLayer(object, -1));
    auto* fx = new FxPennora(program, user);
    ASSERT_TRUE(object->AttachEffect(fx, 0));
    auto* panel = dynamic_cast<TFxPennoraDlg*>(fx->GetPanel());
    ASSERT_NE(panel, nullptr);
    TForm* form = Form(260, 560);
    {
        // The inner scope ends the parameter window before the picture is released, since the
        // window works on an object of that picture.
        auto dlg = std::make_unique<TEffectParameterDlg>(nullptr, windowHost);
        dlg->SetParentWindow(form);
        dlg->SetObject(object);
        PumpMessages();
        // File names by sheet index, so their order has to follow the order of the sheets in the
        // page control.
        const char* names[7] = {"brush", "size", "direction", "colour", "transparency", "paper", "presets"};
        for (int sheet = 0; sheet < 7; ++sheet) {
            panel->PageControl->SetActivePageIndex(sheet);
            PumpMessages();
            // Painting is forced before the image is taken; otherwise the picture could still show
            // the sheet before this one.
            lwplatform::PaintPendingWindows();
            const QImage shown = lwplatform::PresentedTopLevelImage(form->Handle());
            ASSERT_FALSE(shown.isNull());
            // Cut from the top left corner, so that the form's screen origin still fits the part
            // in the check below. The size is limited to the image, because QImage::copy fills
            // what lies outside it with empty pixels.
            const QImage part =
                shown.copy(0, 0, std::min(shown.width(), dlg->GetWidth()), std::min(shown.height(), dlg->GetHeight()));
            EXPECT_TRUE(lwtest::SaveScreenshot(part, std::string("effect_parameters_painterly_") + names[sheet] + ".png"));
            SCOPED_TRACE(names[sheet]);
            EXPECT_GT(lwtest::ExpectControlsDrawn(part, lwtest::ScreenOriginOf(form->Handle()), panel->Handle()), 1);
        }
        // Lets go of the object while both it and the window still exist.
        dlg->SetObject(nullptr);
    }
    // This effect is not in the effects list, so TearDown would not release it in time. It has to
    // go here, before the panel is unregistered and the resource module put back.
    picture.reset();
}

} // namespace
