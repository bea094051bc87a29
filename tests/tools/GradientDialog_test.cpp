// The gradient chooser and editor on a scratch gradients folder: the chooser's rows and swatches,
// a double click closing with OK, the editor's stops and midpoints under the mouse, the status
// and transparency, the name checks, New/Copy/Rename/Delete with the files written and deleted
// at an OK close (into the user's folder, the delivered gradients left as they are), nothing
// written after Cancel, and a file that cannot be written reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/DisplayGamma.h"
#include "kit/GcButton.h"
#include "kit/SkinSrv.h"
#include "kit/TEditDlg.h"
#include "kit/GcEdit.h"
#include "kit/TIntEdit.h"
#include "kit/TMyColorDialog.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinUser.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/support/IdleScript.h"
#include "tests/support/FormScreenshot.h"
#include "tests/support/Screenshots.h"
#include "tests/tools/GradientTestSupport.h"
#include "tools/GradientDialog.h"

namespace {

constexpr std::uint32_t kRedStop = 0x000000FF;
constexpr std::uint32_t kBlueStop = 0x00FF0000;

// The program's side as the dialogs see it: the library, the current gradient and the editor's
// replacement of the library.
class GradientDialogHost final : public ToolHost {
public:
    GString ProgramFolder() const override { return folder; }
    GString UserFolder() const override { return user.IsEmpty() ? folder : user; }
    const Gradients* GetGradients() const override { return library.get(); }
    const GradientBase* GetCurrentGradient() const override { return current; }
    void ReplaceGradients(Gradients* fresh, int index) override
    {
        library.reset(fresh);
        current = library->GetGradient(index);
        ++replacements;
    }
    GString folder;
    GString user; // empty: the program folder serves as the user's
    std::unique_ptr<Gradients> library;
    const GradientBase* current = nullptr;
    int replacements = 0;
};

class GradientDialogTest : public GradientFolderTest {
protected:
    void SetUp() override
    {
        GradientFolderTest::SetUp();
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::ResetInputState();
        lwplatform::test::UseManualClock();
        m_previousSkins = GetSkinSrv();
        SetSkinSrv(&ProgramSkins());
        host.folder = m_toolHost.folder;
        SetToolHost(&host);
    }
    void TearDown() override
    {
        SetToolHost(&m_toolHost);
        host.library.reset();
        SetSkinSrv(m_previousSkins);
        lwplatform::SetFileFaultHook({});
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::ResetInputState();
        lwplatform::test::UseRealClock();
        GradientFolderTest::TearDown();
    }

    // The folder holds "Alpha" (red to blue, three stops) and "Beta" (the default stops).
    void LoadTwo()
    {
        WriteGradientFile("Alpha.vmg", GradientFileBytes({{0, 0x8000, kRedStop, 0},
                                                          {0x8000, 0x8000, 0x0000FF00, 0},
                                                          {0xFFFF, 0x8000, kBlueStop, 0}}));
        WriteGradientFile("Beta.vmg", GradientFileBytes({{0, 0x8000, 0xFFFFFFFF, 0}, {0xFFFF, 0x8000, 0, 0}}));
        host.library = std::make_unique<Gradients>();
        host.current = host.library->GetGradient(1);
    }

    // Press (and release) on the editor image at a point of it, as the user does.
    static void PressImage(TGradientEditor& editor, int x, int y, bool release = true)
    {
        editor.EditorMouseDown(ssLeft, x, y);
        if (release)
            editor.EditorMouseUp();
    }

    GradientDialogHost host;

private:
    SkinSrv* m_previousSkins = nullptr;
};

// The editor alone on the host's library: shown modally, the steps run once it shows, then the
// button given ends it.
int RunEditorAlone(int index, const std::vector<std::function<void(TGradientEditor&)>>& steps)
{
    TGradientEditor editor(nullptr);
    editor.SetCurrentIndex(index);
    lwtest::IdleScript script;
    for (const auto& step : steps)
        script.Then([&editor, step] { step(editor); });
    return editor.RunModal();
}

TEST_F(GradientDialogTest, AxisConversionKeepsFourPixelsAtEachEnd)
{
    struct Case {
        int x;
        unsigned position;
    } cases[] = {{0, 0}, {3, 0}, {4, 0}, {5, 0xFFFF / 504}, {258, 254u * 0xFFFF / 504}, {508, 0xFFFF}, {509, 0xFFFF}};
    for (const Case& c : cases)
        EXPECT_EQ(TGradientEditor::XToPosition(c.x, 512), c.position) << c.x;
    EXPECT_EQ(TGradientEditor::PositionToPixel(0, 512), 0);
    EXPECT_EQ(TGradientEditor::PositionToPixel(0xFFFF, 512), 504);
    EXPECT_EQ(TGradientEditor::PositionToPixel(0x8000, 512), 252);
}

TEST_F(GradientDialogTest, NameCheckRefusesFileNameCharactersEdgesAndNamesOfTheLibrary)
{
    LoadTwo();
    struct Case {
        const char* name;
        int refusal;
    } cases[] = {
        {"", -1},           {"Sunset", 0},     {"Sun set 2", 0},  {"a.b", 0},         {"a\\b", 49372},
        {"a/b", 49372},     {"a:b", 49372},    {"a*b", 49372},    {"a?b", 49372},     {"a\"b", 49372},
        {"a<b", 49372},     {"a>b", 49372},    {"a|b", 49372},    {"a\tb", 49372},    {".", 49372},
        {"..", 49372},      {" a", 49372},     {"a ", 49372},     {"a.", 49372},      {".a", 49372},
        {"alpha", 49449},   {"BETA", 49449},   {"Beta", 49449},   {"Bet", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GradientNameRefusal(GString(c.name), *host.library), c.refusal) << "'" << c.name << "'";
    // A delivered gradient's name is taken both as stored and as shown.
    WriteGradientFile("Fire.vmg", GradientFileBytes({{0, 0x8000, kRedStop, 0}, {0xFFFF, 0x8000, kBlueStop, 0}}));
    const Gradients withFire;
    EXPECT_EQ(GradientNameRefusal(GString("fire"), withFire), 49449);
    EXPECT_EQ(GradientNameRefusal(GString("vuur"), withFire), 49449);
    EXPECT_EQ(GradientNameRefusal(GString("Vuurrood"), withFire), 0);
}

TEST_F(GradientDialogTest, ChooserListsSwatchesSelectsTheCurrentAndADoubleClickClosesWithOk)
{
    LoadTwo();
    TGradientDialog chooser(nullptr);
    EXPECT_EQ(chooser.GetCaption(), GString("Verloop selecteren"));
    EXPECT_EQ(chooser.GetEditButton()->GetButtonCaption(), GString("Bewerken..."));
    int result = 0;
    QImage shot;
    TRect swatch{};
    lwtest::IdleScript script;
    script.Then([&] {
        EXPECT_EQ(chooser.GradientGrid->RowCount(), 3);
        EXPECT_EQ(std::string(chooser.GradientGrid->Cells(0, 0).c_str()), "Kleurverloop");
        EXPECT_EQ(std::string(chooser.GradientGrid->Cells(1, 0).c_str()), "Naam");
        EXPECT_EQ(std::string(chooser.GradientGrid->Cells(1, 1).c_str()), "Alpha");
        EXPECT_EQ(std::string(chooser.GradientGrid->Cells(1, 2).c_str()), "Beta");
        EXPECT_EQ(chooser.GradientGrid->Row(), 2) << "the current gradient's row";
        swatch = chooser.GradientGrid->CellRect(0, 1);
        PumpMessages();
        lwplatform::PaintPendingWindows();
        shot = lwplatform::PresentedTopLevelImage(chooser.Handle());
        // A double click on Alpha's row.
        const HWND grid = chooser.GradientGrid->Handle();
        const LPARAM at = MAKELPARAM(200, swatch.top + 5);
        SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(grid, WM_LBUTTONUP, 0, at);
        SendMessageA(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        SendMessageA(grid, WM_LBUTTONUP, 0, at);
    });
    result = chooser.RunModal();
    EXPECT_EQ(result, TGradientDialog::ResultOk);
    EXPECT_EQ(chooser.GetSelectedGradient(), host.library->GetGradient(0));
    ASSERT_FALSE(shot.isNull());
    lwtest::SaveScreenshot(shot, "gradient_chooser.png");
    // The swatch: a black frame 2 pixels in from the cell's sides, the gradient (red first) inside.
    RECT client{};
    GetClientRect(chooser.GradientGrid->Handle(), &client);
    POINT origin{0, 0};
    ClientToScreen(chooser.GradientGrid->Handle(), &origin);
    RECT window{};
    GetWindowRect(chooser.Handle(), &window);
    const int ox = origin.x - window.left, oy = origin.y - window.top;
    const QRgb frame = shot.pixel(ox + swatch.left + 2, oy + swatch.top + 5);
    EXPECT_EQ(qRed(frame) + qGreen(frame) + qBlue(frame), 0) << "black frame";
    const QRgb first = shot.pixel(ox + swatch.left + 3, oy + swatch.top + 5);
    EXPECT_EQ(qRed(first), 255);
    EXPECT_EQ(qBlue(first), 0);
}

TEST_F(GradientDialogTest, StopRowSelectsNearStopsAndInsertsElsewhereWithTheGradientsColour)
{
    LoadTwo();
    int result = RunEditorAlone(0, {[&](TGradientEditor& editor) {
        Gradient* g = editor.GetCurrentGradient();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->GetName(), GString("Alpha"));
        // The middle stop's marker tip is at pixel 252 + 4: 3 pixels off selects it.
        PressImage(editor, 256 + 3, 5);
        ASSERT_NE(g->GetSelectedStop(), nullptr);
        EXPECT_EQ(g->GetSelectedStop()->position, 0x8000u);
        EXPECT_EQ(Gradients::GetStopCount(g), 3);
        EXPECT_TRUE(editor.TranspEdit->Enabled());
        EXPECT_EQ(std::string(editor.Status->Caption().c_str()), "Positie kleurlabel: 50 %");
        // Far from every stop: a new stop with the colour the gradient has there.
        const unsigned pos = TGradientEditor::XToPosition(130, 512);
        const std::uint32_t there = Gradients::ColorAt(g, 0, 0xFFFF, 0) == 0 ? 0 : Gradients::Interpolate(
                                                                                    Gradients::FindSegment(g, pos), pos);
        PressImage(editor, 130, 5);
        ASSERT_NE(g->GetSelectedStop(), nullptr);
        EXPECT_EQ(g->GetSelectedStop()->position, pos);
        EXPECT_EQ(g->GetSelectedStop()->color, there);
        EXPECT_EQ(Gradients::GetStopCount(g), 4);
        EXPECT_TRUE(g->IsModified());
        // The midpoint row: the first segment's midpoint sits at a quarter of the bar.
        const int mid = TGradientEditor::PositionToPixel(
                            g->GetFirstStop()->position +
                                (g->GetFirstStop()->next->position - g->GetFirstStop()->position) *
                                    static_cast<std::uint64_t>(g->GetFirstStop()->midpoint) / 0xFFFF,
                            512) + 4;
        PressImage(editor, mid, 75);
        EXPECT_EQ(g->GetSelectedStop(), nullptr);
        EXPECT_EQ(g->GetSelectedMidpoint(), g->GetFirstStop());
        EXPECT_FALSE(editor.TranspEdit->Enabled());
        EXPECT_EQ(std::string(editor.Status->Caption().c_str()).rfind("Positie centrumlabel: ", 0), 0u);
        // Dragging the midpoint to the segment's end.
        editor.EditorMouseDown(ssLeft, mid, 75);
        editor.EditorMouseMove(ssLeft, 509, 75);
        EXPECT_EQ(g->GetFirstStop()->midpoint, 0xFFFFu);
        editor.EditorMouseUp();
        lwtest::SaveScreenshot(lwtest::ShowAndShoot(editor), "gradient_editor.png");
        editor.SetModalResult(TGradientEditor::ResultCancel);
    }});
    EXPECT_EQ(result, TGradientEditor::ResultCancel);
    EXPECT_EQ(GradientFolderNames(), (std::vector<std::string>{"Alpha.vmg", "Beta.vmg"}));
    EXPECT_EQ(host.replacements, 0) << "Cancel keeps the library";
}

TEST_F(GradientDialogTest, LeftOfTheFirstStopInsertsWithItsColourAndDraggingOffRemovesAndBackReinserts)
{
    WriteGradientFile("Gamma.vmg", GradientFileBytes({{0x2000, 0x8000, kRedStop, 0},
                                                      {0x8000, 0x8000, 0x0000FF00, 0},
                                                      {0xFFFF, 0x8000, kBlueStop, 0}}));
    host.library = std::make_unique<Gradients>();
    RunEditorAlone(0, {[&](TGradientEditor& editor) {
        Gradient* g = editor.GetCurrentGradient();
        PressImage(editor, 4, 5);
        ASSERT_NE(g->GetSelectedStop(), nullptr);
        EXPECT_EQ(g->GetSelectedStop(), g->GetFirstStop());
        EXPECT_EQ(g->GetFirstStop()->position, 0u);
        EXPECT_EQ(g->GetFirstStop()->color, kRedStop);
        EXPECT_EQ(Gradients::GetStopCount(g), 4);
        // The green stop dragged above the image goes, and comes back where the mouse returns.
        PressImage(editor, 256, 5, false);
        ASSERT_NE(g->GetSelectedStop(), nullptr);
        editor.EditorMouseMove(ssLeft, 256, -5);
        EXPECT_EQ(Gradients::GetStopCount(g), 3);
        editor.EditorMouseMove(ssLeft, 300, -8);
        EXPECT_EQ(Gradients::GetStopCount(g), 3) << "still off the image";
        editor.EditorMouseMove(ssLeft, 300, 5);
        EXPECT_EQ(Gradients::GetStopCount(g), 4);
        ASSERT_NE(g->GetSelectedStop(), nullptr);
        EXPECT_EQ(g->GetSelectedStop()->color, 0x0000FF00u);
        EXPECT_EQ(g->GetSelectedStop()->position, TGradientEditor::XToPosition(300, 512));
        editor.EditorMouseUp();
        // The Delete key goes down to two stops and no further.
        editor.DeleteKey();
        EXPECT_EQ(Gradients::GetStopCount(g), 3);
        PressImage(editor, 4, 5);
        editor.DeleteKey();
        EXPECT_EQ(Gradients::GetStopCount(g), 2);
        PressImage(editor, 4, 5);
        editor.DeleteKey();
        PressImage(editor, 4, 5, false);
        editor.EditorMouseMove(ssLeft, 4, -5);
        EXPECT_EQ(Gradients::GetStopCount(g), 2) << "a gradient keeps two stops";
        editor.EditorMouseUp();
        editor.SetModalResult(TGradientEditor::ResultCancel);
    }});
}

TEST_F(GradientDialogTest, TransparencyPercentRoundsBothWaysAndTheArrowsStoreWhatTheEditShows)
{
    WriteGradientFile("Gamma.vmg", GradientFileBytes({{0, 0x8000, 0x80000000u | kRedStop, 0}, {0xFFFF, 0x8000, 0, 0}}));
    host.library = std::make_unique<Gradients>();
    RunEditorAlone(0, {[&](TGradientEditor& editor) {
        Gradient* g = editor.GetCurrentGradient();
        PressImage(editor, 4, 5);
        EXPECT_EQ(std::string(editor.TranspEdit->Text().c_str()), "50") << "byte 128";
        // Typing 50 stores 127.
        editor.TranspEdit->SetFocus();
        editor.TranspEdit->SelectAll();
        lwplatform::InjectText("50");
        PumpMessages();
        EXPECT_EQ(g->GetFirstStop()->color >> 24, 127u);
        EXPECT_EQ(g->GetFirstStop()->color & 0xFFFFFF, kRedStop);
        // The up arrow: the edit shows 51 and the stop holds 51 x 255 / 100.
        const HWND arrows = editor.TranspEditA->Handle();
        SendMessageA(arrows, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 2));
        SendMessageA(arrows, WM_LBUTTONUP, 0, MAKELPARAM(5, 2));
        PumpMessages();
        EXPECT_EQ(std::string(editor.TranspEdit->Text().c_str()), "51");
        EXPECT_EQ(g->GetFirstStop()->color >> 24, 51u * 255 / 100);
        editor.SetModalResult(TGradientEditor::ResultCancel);
    }});
}

TEST_F(GradientDialogTest, TheColourChooserHoldsTheStopsOwnColourWhateverTheDisplayGamma)
{
    WriteGradientFile("Gamma.vmg", GradientFileBytes({{0, 0x8000, 0x40336699u, 0}, {0xFFFF, 0x8000, 0, 0}}));
    host.library = std::make_unique<Gradients>();
    SetDisplayGammaSettingsProvider([] { return DisplayGammaSettings{true, 2.2, 2.2, 2.2}; });
    InitDisplayGamma();
    RunEditorAlone(0, {[&](TGradientEditor& editor) {
        Gradient* g = editor.GetCurrentGradient();
        PressImage(editor, 4, 5);
        ASSERT_EQ(g->GetSelectedStop(), g->GetFirstStop());
        EXPECT_EQ(editor.GetColorChooser()->GetColor(), 0x996633u);
        // The dialog confirmed without a change: the stop stays as it is.
        editor.ColorChange(editor.GetColorChooser());
        EXPECT_EQ(g->GetFirstStop()->color, 0x40336699u);
        EXPECT_FALSE(g->IsModified());
        // A new colour keeps the stop's transparency.
        editor.GetColorChooser()->SetColor(0x112233u);
        editor.ColorChange(editor.GetColorChooser());
        EXPECT_EQ(g->GetFirstStop()->color, 0x40332211u);
        EXPECT_TRUE(g->IsModified());
        editor.SetModalResult(TGradientEditor::ResultCancel);
    }});
    SetDisplayGammaSettingsProvider({});
    InitDisplayGamma();
}

// Runs an action of the editor; each name dialog it opens takes the next answer (null cancels).
// Answers how many dialogs opened.
std::size_t ActGradient(TGradientEditor& editor, void (TGradientEditor::*action)(GcButton*),
                        std::vector<const char*> answers)
{
    std::size_t next = 0;
    auto previous = lwplatform::test::SetModalIdleHook([&] {
        auto* dialog = dynamic_cast<TEditDlg*>(TWinControl::FindControl(GetActiveWindow()));
        if (!dialog)
            return false;
        if (next >= answers.size() || !answers[next]) {
            ++next;
            dialog->SetModalResult(2);
        } else {
            dialog->SetText(GString(answers[next++]));
            dialog->SetModalResult(1);
        }
        return true;
    });
    (editor.*action)(nullptr);
    lwplatform::test::SetModalIdleHook(previous);
    return next;
}

std::vector<std::string> GradientNamesOfEditor(const Gradients& library)
{
    std::vector<std::string> names;
    for (int i = 0; i < library.GetCount(); ++i)
        names.push_back(library.GetGradient(i)->GetName().c_str());
    return names;
}

TEST_F(GradientDialogTest, ActionsCheckNamesAndAnOkCloseLeavesTheFilesAsTheWorkingLibrary)
{
    LoadTwo();
    int result = RunEditorAlone(0, {[&](TGradientEditor& editor) {
        // New: an empty name is asked again silently, a taken name (other case) with 49449.
        EXPECT_EQ(ActGradient(editor, &TGradientEditor::NewClick, {"", "beta", "a|b", "Sunset"}), 4u);
        EXPECT_EQ(messages, (std::vector<std::string>{"Er bestaat al een verloop met deze naam.",
                                                       "De naam bevat een ongeldig karakter."}));
        EXPECT_EQ(GradientNamesOfEditor(*editor.GetWorkingLibrary()), (std::vector<std::string>{"Alpha", "Beta", "Sunset"}));
        EXPECT_EQ(editor.GetCurrentGradient()->GetName(), GString("Sunset"));
        // The name of a delivered gradient shows in Dutch.
        EXPECT_EQ(std::string(editor.GradientGrid->Cells(1, 3).c_str()), "Zonsondergang");
        EXPECT_EQ(editor.GradientGrid->Row(), 3);
        // Renaming to its own name in other letter case is refused; then cancelled.
        messages.clear();
        EXPECT_EQ(ActGradient(editor, &TGradientEditor::RenameClick, {"SUNSET", nullptr}), 2u);
        EXPECT_EQ(messages, (std::vector<std::string>{"Er bestaat al een verloop met deze naam."}));
        // Alpha copied, then Alpha renamed away and the name reused by a copy of Beta.
        editor.SetCurrentIndex(0);
        EXPECT_EQ(ActGradient(editor, &TGradientEditor::CopyClick, {"Alpha 2"}), 1u);
        editor.SetCurrentIndex(0);
        EXPECT_EQ(ActGradient(editor, &TGradientEditor::RenameClick, {"Omega"}), 1u);
        EXPECT_EQ(GradientNamesOfEditor(*editor.GetRemovedLibrary()), (std::vector<std::string>{"Alpha"}));
        editor.SetCurrentIndex(1); // Beta
        EXPECT_EQ(ActGradient(editor, &TGradientEditor::CopyClick, {"ALPHA"}), 1u);
        // Deleting asks; Cancel keeps, OK removes.
        editor.SetCurrentIndex(2); // Beta
        lwplatform::SetMessageBoxHook([](const lwplatform::MessageBoxRequest&) { return IDCANCEL; });
        editor.DeleteClick();
        EXPECT_EQ(editor.GetWorkingLibrary()->GetCount(), 5);
        lwplatform::SetMessageBoxHook([](const lwplatform::MessageBoxRequest&) { return IDOK; });
        editor.DeleteClick();
        EXPECT_EQ(GradientNamesOfEditor(*editor.GetWorkingLibrary()),
                  (std::vector<std::string>{"ALPHA", "Alpha 2", "Omega", "Sunset"}));
        EXPECT_EQ(GradientFolderNames(), (std::vector<std::string>{"Alpha.vmg", "Beta.vmg"})) << "nothing written yet";
        // The deleted name given again, to a new gradient with a third stop.
        EXPECT_EQ(ActGradient(editor, &TGradientEditor::NewClick, {"Beta"}), 1u);
        PressImage(editor, 130, 5);
        EXPECT_EQ(Gradients::GetStopCount(editor.GetCurrentGradient()), 3);
        editor.SetCurrentIndex(4);
        ClickLeft(*editor.GetOkButton(), GPoint(5, 5));
    }});
    EXPECT_EQ(result, TGradientEditor::ResultOk);
    // The files are the working library: Alpha's file holds the copy of Beta under the name given
    // in other case, Beta's the new gradient, the others are new.
    EXPECT_EQ(GradientFolderNames(),
              (std::vector<std::string>{"ALPHA.vmg", "Alpha 2.vmg", "Beta.vmg", "Omega.vmg", "Sunset.vmg"}));
    std::unique_ptr<Gradients> reread = std::make_unique<Gradients>();
    EXPECT_EQ(GradientNamesOfEditor(*reread),
              (std::vector<std::string>{"ALPHA", "Alpha 2", "Beta", "Omega", "Sunset"}));
    EXPECT_EQ(GradientStopsOf(reread->GetGradient(0)),
              (std::vector<GradientFileStop>{{0, 0x8000, 0xFFFFFFFF, 0}, {0xFFFF, 0x8000, 0, 0}}));
    EXPECT_EQ(GradientStopsOf(reread->GetGradient(2)).size(), 3u);
    EXPECT_EQ(GradientStopsOf(reread->GetGradient(3)).size(), 3u) << "Omega is the renamed Alpha";
    // The host's library was replaced by the edited one, with the current gradient in it.
    EXPECT_EQ(host.replacements, 1);
    EXPECT_EQ(GradientNamesOfEditor(*host.library), GradientNamesOfEditor(*reread));
    EXPECT_EQ(host.current, host.library->GetGradient(4));
}

TEST_F(GradientDialogTest, NewThenCancelWritesNothingAndTheLastGradientStays)
{
    WriteGradientFile("Only.vmg", GradientFileBytes({{0, 0x8000, kRedStop, 0}, {0xFFFF, 0x8000, kBlueStop, 0}}));
    host.library = std::make_unique<Gradients>();
    const int result = RunEditorAlone(0, {[&](TGradientEditor& editor) {
        editor.DeleteClick();
        EXPECT_EQ(editor.GetWorkingLibrary()->GetCount(), 1) << "the last gradient cannot be deleted";
        EXPECT_TRUE(messages.empty()) << "not even asked";
        EXPECT_EQ(ActGradient(editor, &TGradientEditor::NewClick, {"Fresh"}), 1u);
        ClickLeft(*editor.GetCancelButton(), GPoint(5, 5));
    }});
    EXPECT_EQ(result, TGradientEditor::ResultCancel);
    EXPECT_EQ(GradientFolderNames(), (std::vector<std::string>{"Only.vmg"}));
    EXPECT_EQ(host.replacements, 0);
    EXPECT_EQ(host.library->GetCount(), 1);
}

TEST_F(GradientDialogTest, AFileThatCannotBeWrittenIsReportedFromOkAndAgainAtTheClose)
{
    LoadTwo();
    lwplatform::SetFileFaultHook([](lwplatform::FileFault fault, const std::string& path) {
        return fault != lwplatform::FileFault::ListFolder && path.find("Fresh") != std::string::npos;
    });
    RunEditorAlone(0, {[&](TGradientEditor& editor) {
        EXPECT_EQ(ActGradient(editor, &TGradientEditor::NewClick, {"Fresh"}), 1u);
        ClickLeft(*editor.GetOkButton(), GPoint(5, 5));
    }});
    lwplatform::SetFileFaultHook({});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].rfind("Kan bestand ", 0), 0u);
    EXPECT_NE(messages[0].find("Fresh.vmg"), std::string::npos);
    EXPECT_EQ(messages[1], messages[0]);
    EXPECT_EQ(GradientFolderNames(), (std::vector<std::string>{"Alpha.vmg", "Beta.vmg"}));
}


// Edited with the program folder apart from the user's: the changed and new gradients go into the
// user's folder, a delivered gradient removed is listed there, and the program folder keeps its
// files; read again, the library is the edited one. Saving the removed name again brings it back.
TEST_F(GradientDialogTest, EditsGoIntoTheUsersFolderAndTheDeliveredFilesStay)
{
    LoadTwo();
    std::string userTemplate = "/tmp/lw-gradientuser-XXXXXX";
    ASSERT_NE(mkdtemp(userTemplate.data()), nullptr);
    const std::string userHost = userTemplate;
    host.user = (lwplatform::FromHostPath(userHost) + "\\").c_str();
    auto folderFiles = [](const std::string& folder) {
        std::map<std::string, std::string> files;
        if (std::filesystem::exists(folder))
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
                if (entry.is_regular_file()) {
                    std::ifstream in(entry.path(), std::ios::binary);
                    files[entry.path().lexically_relative(folder).string()] =
                        std::string(std::istreambuf_iterator<char>(in), {});
                }
        return files;
    };
    const auto delivered = folderFiles(m_host);
    host.library = std::make_unique<Gradients>();
    ASSERT_EQ(GradientNamesOfEditor(*host.library), (std::vector<std::string>{"Alpha", "Beta"}));

    int result = RunEditorAlone(0, {[&](TGradientEditor& editor) {
        PressImage(editor, 130, 5); // Alpha takes a fourth stop
        editor.SetCurrentIndex(1);
        editor.DeleteClick(); // Beta, delivered
        EXPECT_EQ(ActGradient(editor, &TGradientEditor::NewClick, {"Sunset"}), 1u);
        ClickLeft(*editor.GetOkButton(), GPoint(5, 5));
    }});
    EXPECT_EQ(result, TGradientEditor::ResultOk);
    EXPECT_EQ(folderFiles(m_host), delivered) << "the program folder is never written";
    const auto own = folderFiles(userHost);
    EXPECT_EQ(own.count("gradients/Alpha.vmg"), 1u);
    EXPECT_EQ(own.count("gradients/Sunset.vmg"), 1u);
    EXPECT_EQ(own.count("gradients/Beta.vmg"), 0u);
    std::unique_ptr<Gradients> reread = std::make_unique<Gradients>();
    EXPECT_EQ(GradientNamesOfEditor(*reread), (std::vector<std::string>{"Alpha", "Sunset"}));
    EXPECT_EQ(GradientStopsOf(reread->GetGradient(0)).size(), 4u) << "the user's Alpha wins";

    // The removed name saved again (in other letter case) is shown again, as the user's.
    result = RunEditorAlone(0, {[&](TGradientEditor& editor) {
        EXPECT_EQ(ActGradient(editor, &TGradientEditor::NewClick, {"BETA"}), 1u);
        ClickLeft(*editor.GetOkButton(), GPoint(5, 5));
    }});
    EXPECT_EQ(result, TGradientEditor::ResultOk);
    reread = std::make_unique<Gradients>();
    EXPECT_EQ(GradientNamesOfEditor(*reread), (std::vector<std::string>{"Alpha", "BETA", "Sunset"}));
    EXPECT_EQ(folderFiles(m_host), delivered);
    host.user = GString();
    std::filesystem::remove_all(userHost);
}

} // namespace
