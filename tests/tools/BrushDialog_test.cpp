// The brush window on a brush service of generated templates and a paint tool with a brush: the
// parameter edits reaching the brush within their ranges, the up-down veto, the track bars, the
// dependent enabling, templates clicked, saved and deleted (with a failed save reported), and the
// tip chooser's grid, glyphs and click arithmetic.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kit/GcButton.h"
#include "kit/SkinSrv.h"
#include "kit/TEditDlg.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinUser.h"
#include "resources/ProgramResources.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"
#include "platform/win32/WinModal.h"
#include "tests/support/FormScreenshot.h"
#include "tests/support/Screenshots.h"
#include "tools/BitmapChooser.h"
#include "tools/Brush.h"
#include "tools/BrushDialog.h"
#include "tools/BrushSrv.h"
#include "tools/ToolHost.h"
#include "tools/ToolModeSrv.h"

namespace {

namespace fs = std::filesystem;

// Counts the service's change notices.
class BrushDlgNoticeCounter final : public GFunctorBase1_void<BrushSrv*> {
public:
    // The count is held by reference, so the counted int has to stay alive for as long as the
    // service can still send notices.
    explicit BrushDlgNoticeCounter(int& count) : m_count(count) {}
    void operator()(BrushSrv*) override { ++m_count; }
    // Equality goes by identity: two counters made on the same int still count as different
    // callbacks.
    bool Equals(const GFunctorBase1_void<BrushSrv*>& other) const override { return &other == this; }

private:
    int& m_count;
};

// A tool holding the brush it is given (none for a tool without brush).
class BrushDlgTool final : public ToolMode {
public:
    // The brush pointer is a member of the base class, which a constructor's initializer list
    // cannot name, so it is assigned in the body. Null makes a tool without brush, for which
    // IsBrushTool answers false.
    BrushDlgTool(ToolModeID id, LW::Brush* own) : m_id(id) { brush = own; }
    ToolModeID GetID() const override { return m_id; }
    std::uint8_t GetGroup() const override { return ToolGroupPaint; }
    bool IsBrushTool() const override { return brush != nullptr; }
    GString GetName() const override { return GString("stand-in"); }
    ToolParamsDlg* GetParamsDlg() const override { return nullptr; }

private:
    ToolModeID m_id;
};

// The program's side: the folder (the program's and the user's), the templates, the tools, and
// the core's brush notice.
class BrushDlgHost final : public ToolHost {
public:
    GString ProgramFolder() const override { return folder; }
    GString UserFolder() const override { return folder; }
    ToolModeSrv* GetToolModeSrv() const override { return tools.get(); }
    BrushSrv* GetBrushSrv() const override { return brushes.get(); }
    // Passes the current tool's brush on to the window, which is how the window follows a brush
    // exchanged in the tool. The checks are needed because a notice can come when no window is
    // set, or while the tools are not yet made or already released.
    void OnToolBrushChanged() override
    {
        ++brushChanges;
        if (dialog && tools && tools->GetCurrent())
            dialog->SetBrush(tools->GetCurrent()->GetBrush());
    }
    GString folder;
    // The tool creation functions clone templates out of this service, so it stands before the
    // tools: members are destroyed in reverse order, and the tools then go first.
    std::unique_ptr<BrushSrv> brushes;
    std::unique_ptr<ToolModeSrv> tools;
    // Not owned. MakeWindow points it at the newest window and TearDown clears it.
    TBrushDialog* dialog = nullptr;
    int brushChanges = 0;
};

// Returns a new brush through a raw pointer, which the callers hand to AddTemplate. The
// constructor gets the mask as a bare pointer without a length, so maskSide and the array have to
// agree: side 4 needs 4 * 4 = 16 bytes. Step 10 is the value the save test later expects to find
// unchanged in template 0.
LW::Brush* MakeDlgBrush(const char* name, int size, bool user = false)
{
    LW::BrushParams p;
    p.size = size;
    p.tipSide = size;
    p.maskSide = 4;
    p.step = 10;
    p.userTemplate = user ? 1 : 0;
    std::vector<std::uint8_t> mask(16, 200);
    return new LW::Brush(p, mask.data(), GString(name));
}

// Gives each test a fresh folder with three templates (index 0 "Round" of size 12, 1 "Wide" of
// size 40, 2 "Mine" of size 7 and a user's) and a current paint brush holding a clone of template
// 0. The sizes differ so that a test can tell from the size edit which brush is shown.
class BrushDialogTest : public KitTest {
protected:
    // The order matters: the previous module, skins and message box hook are kept as they are
    // replaced, so that TearDown can put them back, and the tool host is set before the first
    // Save, which answers false without a host.
    void SetUp() override
    {
        KitTest::SetUp();
        lwres::RegisterProgramResources();
        m_previousModule = GetResourceModule();
        GclInitialize(GetModuleHandleA(nullptr));
        m_previousSkins = GetSkinSrv();
        SetSkinSrv(&ProgramSkins());
        // mkdtemp writes the folder's real name over the X's, so it needs a writable string and
        // not a literal.
        std::string dirTemplate = "/tmp/lw-brushdlg-XXXXXX";
        ASSERT_NE(mkdtemp(dirTemplate.data()), nullptr);
        m_dir = dirTemplate;
        fs::create_directories(m_dir / "Brushes");
        host.folder = GString((lwplatform::FromHostPath(m_dir.string()) + "\\").c_str());
        SetToolHost(&host);
        // Three templates, the last a user's, written and read back through the service.
        {
            // A service of its own writes the file and is gone before the one under test loads it,
            // so the tests start from what the file holds and not from objects left in memory.
            BrushSrv writer;
            writer.AddTemplate(MakeDlgBrush("Round", 12));
            writer.AddTemplate(MakeDlgBrush("Wide", 40));
            writer.AddTemplate(MakeDlgBrush("Mine", 7, true));
            ASSERT_TRUE(writer.Save());
        }
        host.brushes = std::make_unique<BrushSrv>();
        ASSERT_TRUE(host.brushes->Load());
        ToolCreationTable table;
        // Runs when the service makes the tool, not here. The tool gets a clone, so edits to its
        // brush leave template 0 as it was loaded.
        table.push_back([this] { return new BrushDlgTool(ToolPaintBrush, host.brushes->GetTemplate(0)->Clone()); });
        table.push_back([] { return new BrushDlgTool(ToolZoom, nullptr); });
        host.tools = std::make_unique<ToolModeSrv>(table);
        host.tools->SetCurrent(ToolPaintBrush);
        // Answers each message box with OK at once, so no test waits for a user, and keeps the
        // text for comparison in the order shown.
        m_previousBoxes = lwplatform::SetMessageBoxHook([this](const lwplatform::MessageBoxRequest& request) {
            boxes.push_back(request.text);
            return IDOK;
        });
    }
    // Undoes SetUp. The window pointer is cleared first, because the test body has already
    // destroyed its window and a notice during the release must not reach it. The tools go before
    // the brushes, and both while the host is still set. The fault hook is cleared here as well,
    // for a test that ended before clearing its own.
    void TearDown() override
    {
        host.dialog = nullptr;
        lwplatform::SetMessageBoxHook(m_previousBoxes);
        lwplatform::SetFileFaultHook({});
        host.tools.reset();
        host.brushes.reset();
        SetToolHost(nullptr);
        SetSkinSrv(m_previousSkins);
        GclUninitialize();
        GclInitialize(m_previousModule);
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not keep KitTest::TearDown from running.
        fs::remove_all(m_dir, ec);
        KitTest::TearDown();
    }

    // The window, shown as a top-level form, with the host's brush notices going to it.
    std::unique_ptr<TBrushDialog> MakeWindow(TBitmapChooser* chooser = nullptr)
    {
        auto dialog = std::make_unique<TBrushDialog>(nullptr, chooser);
        // Set before the window is shown, so that a brush notice raised while it opens already
        // finds it.
        host.dialog = dialog.get();
        dialog->SetBounds(50, 50, 199, 233);
        dialog->Show();
        PumpMessages();
        return dialog;
    }
    // Looks the brush up anew on each call, because a template click or a save can give the tool
    // another object. The answer is null when the current tool has no brush.
    LW::Brush* ToolBrush() const { return dynamic_cast<LW::Brush*>(host.tools->GetCurrent()->GetBrush()); }
    // The user types the text over the edit's whole text.
    static void Type(TCustomEdit* edit, const char* text)
    {
        // Focus comes first, as injected text goes to the focused control, and the selection makes
        // the text replace the old value: "250" typed over "12" gives "250" and not "12250".
        edit->SetFocus();
        edit->SelectAll();
        lwplatform::InjectText(text);
        PumpMessages();
    }
    static std::vector<std::string> Lines(const TListBox& list)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < list.Items()->Count(); ++i)
            lines.push_back(list.Items()->Strings(i).c_str());
        return lines;
    }
    // Reads the file in binary mode, past the service, so a comparison sees the bytes on disk. A
    // file that cannot be opened gives an empty string.
    std::string TemplateFileBytes() const
    {
        std::ifstream in(m_dir / "Brushes" / "brshs.dat", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Saves under the names given in turn (null cancels the dialog); the name the dialog proposed
    // each time goes to `proposed` when given.
    static void SaveAs(TBrushDialog& dialog, std::vector<const char*> names, std::vector<std::string>* proposed = nullptr)
    {
        // SaveClick runs a modal dialog and returns only once the saving is done or cancelled, so
        // the names are typed from the idle hook. A refused name brings the dialog up again, and
        // this index, shared by the calls of the hook, moves on to the next name.
        std::size_t next = 0;
        auto previous = lwplatform::test::SetModalIdleHook([&] {
            // While a window other than the name dialog is active the cast gives null, and the
            // hook reports that it did nothing.
            auto* edit = dynamic_cast<TEditDlg*>(TWinControl::FindControl(GetActiveWindow()));
            if (!edit)
                return false;
            // Taken before SetText below overwrites the proposal.
            if (proposed)
                proposed->push_back(edit->GetText().c_str());
            // Running out of names cancels too. Otherwise a dialog that kept refusing names would
            // never close and the test would hang.
            if (next >= names.size() || !names[next]) {
                ++next;
                edit->SetModalResult(2);
            } else {
                edit->SetText(GString(names[next++]));
                edit->SetModalResult(1);
            }
            return true;
        });
        dialog.SaveClick();
        // The hook refers to this function's locals, so it has to be taken out before they go.
        lwplatform::test::SetModalIdleHook(previous);
    }

    BrushDlgHost host;
    std::vector<std::string> boxes;
    fs::path m_dir;

private:
    HINSTANCE m_previousModule = nullptr;
    SkinSrv* m_previousSkins = nullptr;
    lwplatform::MessageBoxHandler m_previousBoxes;
};

TEST_F(BrushDialogTest, ShowsThePaintBrushAndOnlyTheNoticeForAToolWithoutBrush)
{
    // No brush is handed to the window here: it finds the current tool's brush by itself.
    auto dialog = MakeWindow();
    EXPECT_EQ(dialog->GetBrush(), ToolBrush());
    EXPECT_TRUE(dialog->PageControl->Visible());
    EXPECT_FALSE(dialog->NoOptions->Visible());
    EXPECT_EQ(std::string(dialog->FindParam("BrushSize")->edit->Text().c_str()), "12");
    // A delivered template shows its Dutch name; the others show their own.
    EXPECT_EQ(Lines(*dialog->TemplatesListBox), (std::vector<std::string>{"Rond", "Wide", "Mine"}));
    // The brush shown is a clone of "Round", which has no user flag, so there is nothing the user
    // may delete.
    EXPECT_FALSE(dialog->GetDeleteButton()->IsEnabled());
    const char* tabs[] = {"brush_window_shape.png", "brush_window_colour.png", "brush_window_dots.png",
                          "brush_window_orbits.png", "brush_window_templates.png"};
    // The names in the array follow the order of the pages, so a page moved in the window needs
    // its name moved too.
    for (int i = 0; i < 5; ++i) {
        dialog->PageControl->SetActivePageIndex(i);
        lwtest::SaveScreenshot(lwtest::ShowAndShoot(*dialog), tabs[i]);
    }

    host.tools->SetCurrent(ToolZoom);
    // The zoom tool was made with a null brush, so this hands null to the window, which swaps the
    // pages for the notice.
    dialog->SetBrush(host.tools->GetCurrent()->GetBrush());
    EXPECT_FALSE(dialog->PageControl->Visible());
    EXPECT_TRUE(dialog->NoOptions->Visible());
    EXPECT_EQ(std::string(dialog->NoOptions->Caption().c_str()),
              "Geen penseelopties voor geselecteerd gereedschap beschikbaar.");
}

// While the paint brush waits for its first use, the window shows the current tool's brush and
// leaves the paint brush unmade; once the paint brush is chosen, its saved brush shows.
TEST_F(BrushDialogTest, AWindowMadeBeforeThePaintBrushShowsTheCurrentToolsBrushWithoutMakingIt)
{
    // Counts the calls of the paint brush's creation function. The window must not cause one
    // merely by opening.
    int made = 0;
    ToolCreationTable table;
    table.push_back(ToolCreation(ToolPaintBrush, [this, &made] {
        ++made;
        return new BrushDlgTool(ToolPaintBrush, host.brushes->GetTemplate(1)->Clone());
    }));
    table.push_back(ToolCreation(ToolPen, [this] { return new BrushDlgTool(ToolPen, host.brushes->GetTemplate(2)->Clone()); }));
    table.push_back(ToolCreation(ToolZoom, [] { return new BrushDlgTool(ToolZoom, nullptr); }));
    for (const ToolModeID current : {ToolPen, ToolZoom}) {
        SCOPED_TRACE(int(current));
        // A new service for each round, since the one from SetUp, like the one of the round
        // before, has already made its paint brush.
        host.tools = std::make_unique<ToolModeSrv>(table);
        host.tools->SetCurrent(current);
        auto dialog = MakeWindow();
        EXPECT_EQ(made, 0);
        EXPECT_FALSE(host.tools->IsMade(ToolPaintBrush));
        EXPECT_EQ(dialog->GetBrush(), host.tools->GetCurrent()->GetBrush());
        EXPECT_EQ(dialog->NoOptions->Visible(), current == ToolZoom);
        if (current == ToolPen) {
            EXPECT_EQ(std::string(dialog->FindParam("BrushSize")->edit->Text().c_str()), "7");
        }
        // Choosing the tool is what makes it, exactly once, with a clone of template 1. That is
        // why the size edit shows 40 afterwards.
        host.tools->SetCurrent(ToolPaintBrush);
        dialog->SetBrush(host.tools->GetCurrent()->GetBrush());
        EXPECT_EQ(made, 1);
        EXPECT_TRUE(dialog->PageControl->Visible());
        EXPECT_EQ(std::string(dialog->FindParam("BrushSize")->edit->Text().c_str()), "40");
        made = 0;
    }
}

TEST_F(BrushDialogTest, EveryTypedParameterReachesTheBrushWithinItsRange)
{
    auto dialog = MakeWindow();
    LW::Brush* brush = ToolBrush();
    // Orbits and linear speeds on, so every edit takes typing.
    brush->SetOrbitsOn(true);
    brush->SetDotLinear(true);
    // The two switches were set on the brush directly, past the window, so the window has to be
    // told to enable the edits that depend on them.
    dialog->UpdateControls();
    // Each parameter goes through the same three steps: one above its maximum, its minimum, and a
    // letter. For the size, with maximum 200, the first step types "201" and expects 200 both in
    // the brush and in the edit. The getter is called through the member pointer kept in the
    // parameter's entry.
    for (const TBrushDialog::Param& param : dialog->GetParams()) {
        ASSERT_TRUE(param.edit->Enabled()) << param.name;
        const std::string above = std::to_string(param.maximum + 1);
        Type(param.edit, above.c_str());
        EXPECT_EQ((brush->*param.get)(), param.maximum) << param.name;
        EXPECT_EQ(std::string(param.edit->Text().c_str()), std::to_string(param.maximum)) << param.name;
        const std::string low = std::to_string(param.minimum);
        Type(param.edit, low.c_str());
        EXPECT_EQ((brush->*param.get)(), param.minimum) << param.name;
        // A non-number goes back to the brush's value.
        Type(param.edit, "x");
        EXPECT_EQ(std::string(param.edit->Text().c_str()), low) << param.name;
        EXPECT_EQ((brush->*param.get)(), param.minimum) << param.name;
    }
    // Typing 250 into the size shows 200 and sets 200; the tool heard of the change through the
    // host-less brush only by its value.
    Type(dialog->FindParam("BrushSize")->edit, "250");
    EXPECT_EQ(std::string(dialog->FindParam("BrushSize")->edit->Text().c_str()), "200");
    EXPECT_EQ(brush->GetSize(), 200);
    // The flatness edit: 0 to 100.
    Type(dialog->BrushFlat, "120");
    // Flatness is checked apart from the parameter list, with its own bound: 120 is cut to 100.
    EXPECT_EQ(brush->GetFlat(), 100);
}

// Every parameter edit shows its largest value whole: the text, in the shown edit's font, fits the
// room its client area leaves inside the margins of two pixels, and the edit ends where its
// up-down begins.
TEST_F(BrushDialogTest, EveryEditShowsItsLargestValueWhole)
{
    auto dialog = MakeWindow();
    // Brings the listed parameters and the flatness edit into one shape, so the same measurements
    // run over all of them.
    struct Shown {
        std::string name;
        TWinControl* edit;
        TUpDown* upDown;
        int maximum;
    };
    std::vector<Shown> edits;
    for (const TBrushDialog::Param& param : dialog->GetParams())
        edits.push_back({param.name, param.edit, param.upDown, param.maximum});
    edits.push_back({"BrushFlat", dialog->BrushFlat, dialog->BrushFlatA, 100});
    for (const Shown& e : edits) {
        SCOPED_TRACE(e.name);
        RECT client{};
        ASSERT_TRUE(GetClientRect(e.edit->Handle(), &client));
        // The client area less two pixels at the left and two at the right: a client width of 30
        // would leave 26.
        const int room = client.right - client.left - 2 * 2;
        // The bitmap is never looked at. It only lends a canvas on which the edit's own font can
        // be measured.
        TBitmap measure(1, 1);
        measure.Canvas()->Font()->Assign(*e.edit->Font());
        const int text = measure.Canvas()->TextWidth(AnsiString(std::to_string(e.maximum).c_str()));
        ASSERT_GT(text, 0);
        EXPECT_LT(text, room) << e.maximum << " in an edit " << e.edit->Width() << " wide";
        // The edit's right side meets the up-down's left side, without gap or overlap: an edit at
        // 60 that is 30 wide needs its up-down at 90.
        EXPECT_EQ(e.edit->Left() + e.edit->Width(), e.upDown->Left());
        EXPECT_EQ(e.edit->Top(), e.upDown->Top());
    }
}

TEST_F(BrushDialogTest, UpDownsVetoStepsOutsideTheRangeAndRedrawThePreviewAnyway)
{
    auto dialog = MakeWindow();
    LW::Brush* brush = ToolBrush();
    TBrushDialog::Param* size = dialog->FindParam("BrushSize");
    // The call is given the value the step would lead to and answers whether it is allowed. 201 is
    // over the maximum of 200, so it is refused and the brush keeps 12; 150 is accepted and
    // written to the brush.
    EXPECT_FALSE(dialog->ParamChangingEx(*size, 201));
    EXPECT_EQ(brush->GetSize(), 12);
    EXPECT_TRUE(dialog->ParamChangingEx(*size, 150));
    EXPECT_EQ(brush->GetSize(), 150);
    EXPECT_FALSE(dialog->ParamChangingEx(*dialog->FindParam("BrushDots"), 0));
    EXPECT_EQ(size->upDown->Max(), 200);
    // The flatness arrows end at 99, while the edit itself takes 100 when typed.
    EXPECT_EQ(dialog->BrushFlatA->Max(), 99);
    // The preview follows a refused size step too: it shows the brush as it is.
    brush->SetSize(60);
    // The size was set to 60 behind the window's back and 900 is refused, so only a redraw done in
    // spite of the refusal can bring the preview to the brush's real state.
    dialog->ParamChangingEx(*size, 900);
    TBitmap expected;
    brush->DrawPreview(expected);
    TBitmap* shown = dialog->BrushShape->Glyph();
    ASSERT_EQ(shown->Width(), 64);
    // Counts unequal pixels over all 64 * 64 = 4096, comparing whole 32-bit values. One total
    // gives one message on failure instead of thousands.
    int differing = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            differing += static_cast<std::uint32_t*>(shown->ScanLine(y))[x] !=
                         static_cast<std::uint32_t*>(expected.ScanLine(y))[x];
    EXPECT_EQ(differing, 0);
    // An arrow click steps the edit and the brush.
    Type(size->edit, "100");
    const HWND arrows = size->upDown->Handle();
    // The point (5, 2) lies near the top of the control, on the arrow that counts up. The
    // button-up follows at once, so the press is a single step, from 100 to 101.
    SendMessageA(arrows, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 2));
    SendMessageA(arrows, WM_LBUTTONUP, 0, MAKELPARAM(5, 2));
    PumpMessages();
    EXPECT_EQ(brush->GetSize(), 101);
    EXPECT_EQ(std::string(size->edit->Text().c_str()), "101");
}

TEST_F(BrushDialogTest, TrackBarsCheckBoxesAndTheDependentEnabling)
{
    auto dialog = MakeWindow();
    LW::Brush* brush = ToolBrush();
    EXPECT_EQ(brush->GetOrbitNum(), 1) << "a brush with no orbits count shows 1";
    EXPECT_EQ(std::string(dialog->FindParam("BrushOrbitNum")->edit->Text().c_str()), "1");
    const TBrushDialog::Range& hue = dialog->GetRanges()[0];
    // Moving the bar from code goes the same way as a drag: the brush and the label beside the bar
    // both follow.
    hue.bar->SetPosition(77);
    EXPECT_EQ(brush->GetDotHueMax(), 77);
    EXPECT_EQ(std::string(hue.label->Caption().c_str()), "77");
    // The style bit has to be clear, so the bar is made without a selection range.
    EXPECT_EQ(GetWindowLongA(hue.bar->Handle(), GWL_STYLE) & TBS_ENABLESELRANGE, 0);

    dialog->BrushDotLinear->SetChecked(true);
    EXPECT_TRUE(brush->IsDotLinear());
    EXPECT_TRUE(dialog->FindParam("BrushDotSat")->edit->Enabled());
    dialog->BrushDotLinear->SetChecked(false);
    EXPECT_FALSE(brush->IsDotLinear());
    // With linear speeds off these three edits and their arrows are out of use, while the track
    // bars checked below stay enabled in either case.
    for (const char* name : {"BrushDotHue", "BrushDotSat", "BrushDotBright"}) {
        EXPECT_FALSE(dialog->FindParam(name)->edit->Enabled()) << name;
        EXPECT_FALSE(dialog->FindParam(name)->upDown->Enabled()) << name;
    }
    for (const TBrushDialog::Range& range : dialog->GetRanges())
        EXPECT_TRUE(range.bar->Enabled());

    // The middle option depends on orbits being active, and the brush starts with them off.
    EXPECT_FALSE(dialog->OrbitsMiddle->Enabled());
    dialog->OrbitsActivate->SetChecked(true);
    EXPECT_TRUE(brush->IsOrbitsOn());
    EXPECT_TRUE(dialog->OrbitsMiddle->Enabled());
    EXPECT_TRUE(dialog->FindParam("BrushOrbitSpeedGrow")->upDown->Enabled());
    dialog->OrbitsMiddle->SetChecked(true);
    EXPECT_TRUE(brush->IsOrbitsMiddle());
}

TEST_F(BrushDialogTest, TemplateClickGivesACloneToTheToolAndNoSelectionDoesNothing)
{
    auto dialog = MakeWindow();
    LW::Brush* before = ToolBrush();
    // Nothing is selected yet, so the click must not exchange the tool's brush. Comparing the
    // pointers shows that not even an equal copy was put in.
    dialog->TemplatesListBoxClick();
    EXPECT_EQ(ToolBrush(), before) << "no line selected";
    dialog->TemplatesListBox->SetItemIndex(2);
    dialog->TemplatesListBoxClick();
    LW::Brush* now = ToolBrush();
    ASSERT_NE(now, nullptr);
    // The tool must not hold the template itself, or each later edit would change the stored
    // template. The window, checked below, shows the very brush the tool holds, so its edits do
    // reach the tool.
    EXPECT_NE(now, host.brushes->GetTemplate(2));
    EXPECT_EQ(now->GetName(), GString("Mine"));
    EXPECT_EQ(dialog->GetBrush(), now);
    EXPECT_TRUE(dialog->GetDeleteButton()->IsEnabled()) << "a user's template";
    EXPECT_EQ(std::string(dialog->FindParam("BrushSize")->edit->Text().c_str()), "7");
    // Template 1, "Wide", has no user flag, so the button that "Mine" enabled has to be disabled
    // again.
    dialog->TemplatesListBox->SetItemIndex(1);
    dialog->TemplatesListBoxClick();
    EXPECT_FALSE(dialog->GetDeleteButton()->IsEnabled());
}

TEST_F(BrushDialogTest, SaveWarnsOnTakenNamesAddsAUserTemplateAndDeleteShowsTemplateZero)
{
    auto dialog = MakeWindow();
    int notices = 0;
    host.brushes->AddChangedCallback(new BrushDlgNoticeCounter(notices));
    // A size that none of the three templates has, so the saved record can be recognised as the
    // edited brush.
    ToolBrush()->SetSize(33);
    // "Wide.x" is stored as "Wide": taken, as plain "Wide" is.
    SaveAs(*dialog, {"Wide.x", "Wide", "Fresh"});
    // Two refusals for three names: "Wide.x" and "Wide" each bring one box, and "Fresh" goes
    // through.
    EXPECT_EQ(boxes, (std::vector<std::string>{"Er bestaat al een penseel met deze naam.",
                                               "Er bestaat al een penseel met deze naam."}));
    EXPECT_EQ(Lines(*dialog->TemplatesListBox), (std::vector<std::string>{"Rond", "Wide", "Mine", "Fresh"}));
    // One notice for the one template added; the refused names changed nothing in the service.
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(ToolBrush()->GetName(), GString("Fresh"));
    {
        // A second service reads the file, which shows that the save reached the disk. The user
        // flag is set there although the edited brush came from "Round", which has none.
        BrushSrv reread;
        ASSERT_TRUE(reread.Load());
        ASSERT_EQ(reread.GetTemplates().size(), 4u);
        EXPECT_TRUE(reread.GetTemplate(3)->IsUserTemplate());
        EXPECT_EQ(reread.GetTemplate(3)->GetSize(), 33);
    }
    // Cancel saves nothing.
    SaveAs(*dialog, {nullptr});
    // Still four templates: the null name cancels the dialog.
    EXPECT_EQ(host.brushes->GetTemplates().size(), 4u);

    // Deleting the last template shows (a copy of) template 0; the tool keeps its brush.
    LW::Brush* toolBrush = ToolBrush();
    ASSERT_TRUE(dialog->GetDeleteButton()->IsEnabled());
    dialog->DeleteClick();
    // A delivered template shows its Dutch name; the others show their own.
    EXPECT_EQ(Lines(*dialog->TemplatesListBox), (std::vector<std::string>{"Rond", "Wide", "Mine"}));
    EXPECT_EQ(ToolBrush(), toolBrush);
    ASSERT_NE(dialog->GetBrush(), nullptr);
    // The window shows neither the tool's brush nor template 0 itself but a copy, so the step
    // typed below leaves the template at 10.
    EXPECT_NE(dialog->GetBrush(), host.brushes->GetTemplate(0));
    EXPECT_EQ(dialog->GetBrush()->GetName(), GString("Round"));
    EXPECT_FALSE(dialog->GetDeleteButton()->IsEnabled());
    // The second notice is for the removal; the cancelled save sent none.
    EXPECT_EQ(notices, 2);
    // Edits change the copy, not the template; a save hands it to the tool. The name proposed is
    // the one the list shows, "Rond", which is taken as the stored "Round" is.
    Type(dialog->FindParam("BrushStep")->edit, "77");
    EXPECT_EQ(host.brushes->GetTemplate(0)->GetStep(), 10);
    // Drops the two earlier refusals, so that the comparison below sees only those of this save.
    boxes.clear();
    std::vector<std::string> proposed;
    SaveAs(*dialog, {"Rond", "Stepped"}, &proposed);
    ASSERT_FALSE(proposed.empty());
    EXPECT_EQ(proposed.front(), "Rond");
    EXPECT_EQ(boxes, (std::vector<std::string>{"Er bestaat al een penseel met deze naam."}));
    // Before this save the edit to 77 lived only in the window's copy. Saving gives that brush to
    // the tool under its new name.
    EXPECT_EQ(ToolBrush()->GetStep(), 77);
    EXPECT_EQ(ToolBrush()->GetName(), GString("Stepped"));
}

TEST_F(BrushDialogTest, AFailedSaveIsReportedAndTheOldFileStays)
{
    auto dialog = MakeWindow();
    const std::string before = TemplateFileBytes();
    // Fails every file operation on a path with "Brushes" in it, except listing a folder.
    lwplatform::SetFileFaultHook([](lwplatform::FileFault fault, const std::string& path) {
        return fault != lwplatform::FileFault::ListFolder && path.find("Brushes") != std::string::npos;
    });
    SaveAs(*dialog, {"Lost"});
    lwplatform::SetFileFaultHook({});
    // Exactly one box: the name "Lost" is free, so no warning about a taken name comes before the
    // write error.
    EXPECT_EQ(boxes, (std::vector<std::string>{"Fout tijdens schrijven"}));
    EXPECT_EQ(TemplateFileBytes(), before);
}

// Tips of the given sides, each filled with its index + 1.
std::vector<LW::BrushTip> ChooserTips(std::vector<int> sides)
{
    std::vector<LW::BrushTip> tips;
    for (std::size_t i = 0; i < sides.size(); ++i) {
        LW::BrushTip tip;
        tip.side = sides[i];
        // The side is widened before the multiplication, and the length is always side * side, as
        // the glyph drawing reads a square. A tip of side 4 at index 0 gets 16 bytes of value 1.
        tip.bytes.assign(static_cast<std::size_t>(sides[i]) * sides[i], static_cast<std::uint8_t>(i + 1));
        tips.push_back(tip);
    }
    return tips;
}

TEST_F(BrushDialogTest, TipGlyphsAreDrawnUnscaledUpTo32AndScaledWithTheirSideAbove)
{
    // Side 32 is the largest drawn without scaling, so tip pixels and glyph pixels match one to
    // one. A tip byte says how dark the pixel is: the grey is 255 minus the byte, so 255 gives
    // black, 55 gives 200 (0xC8) and 0 gives white.
    LW::BrushTip whole;
    whole.side = 32;
    whole.bytes.assign(32 * 32, 0);
    whole.bytes[0] = 255;       // (0, 0) black
    whole.bytes[31 * 32 + 31] = 55;
    TBitmap glyph;
    TBitmapChooser::MakeGlyph(whole, glyph);
    EXPECT_EQ(glyph.TransparentColor(), static_cast<TColor>(0xFF00FF));
    // The mask leaves out the top byte, which holds no colour.
    EXPECT_EQ(static_cast<std::uint32_t*>(glyph.ScanLine(0))[0] & 0xFFFFFF, 0u);
    EXPECT_EQ(static_cast<std::uint32_t*>(glyph.ScanLine(31))[31] & 0xFFFFFF, 0xC8C8C8u);
    EXPECT_EQ(static_cast<std::uint32_t*>(glyph.ScanLine(5))[5] & 0xFFFFFF, 0xFFFFFFu);

    LW::BrushTip small = ChooserTips({4})[0];
    small.bytes.assign(16, 100);
    TBitmapChooser::MakeGlyph(small, glyph);
    // A smaller tip sits in the middle: (32 - 4) / 2 = 14 is its first row and column, so 13 is
    // still white. The byte 100 gives 255 - 100 = 155, which is 0x9B.
    EXPECT_EQ(static_cast<std::uint32_t*>(glyph.ScanLine(14))[14] & 0xFFFFFF, 0x9B9B9Bu) << "centred at 14";
    EXPECT_EQ(static_cast<std::uint32_t*>(glyph.ScanLine(13))[13] & 0xFFFFFF, 0xFFFFFFu);

    LW::BrushTip big;
    // One pixel over the limit is enough to change to scaled drawing with the side written on it.
    // The tip is empty, so whatever is not white comes from the writing.
    big.side = 33;
    big.bytes.assign(33 * 33, 0);
    TBitmapChooser::MakeGlyph(big, glyph);
    int red = 0;
    // Searches the lower left corner, rows 18 to 31 and columns 0 to 19, for pixels strong in red
    // and weak in blue. White has a blue of 255 and is not counted.
    for (int y = 18; y < 32; ++y)
        for (int x = 0; x < 20; ++x) {
            const std::uint32_t p = static_cast<std::uint32_t*>(glyph.ScanLine(y))[x];
            red += ((p >> 16) & 0xFF) > 150 && (p & 0xFF) < 100;
        }
    EXPECT_GT(red, 5) << "the side written in red";
    EXPECT_EQ(static_cast<std::uint32_t*>(glyph.ScanLine(2))[28] & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(BrushDialogTest, TheChooserReadsTheProgramsTipFileAndAMissingFileGivesNoButtons)
{
    {
        // Made without tips, the chooser reads the program's tip file, which SetUp does not
        // create.
        TBitmapChooser empty(nullptr);
        EXPECT_EQ(empty.GetTipCount(), 0);
        EXPECT_EQ(empty.ScrollBox1->VertScrollBar()->Range(), 0);
    }
    // Five tips of sides 1 to 5, then a record without the magic that ends the list.
    std::string bytes;
    // Each record is the magic, the side as four bytes with the lowest first, and side * side
    // bytes of value side * 40, so no two tips look alike.
    for (int side = 1; side <= 5; ++side) {
        bytes += "TBS\n";
        for (int k = 0; k < 4; ++k)
            bytes += static_cast<char>((side >> (8 * k)) & 0xFF);
        bytes += std::string(static_cast<std::size_t>(side * side), static_cast<char>(side * 40));
    }
    bytes += "XXXX";
    // The unnamed stream is closed at the end of the statement, so the file is complete when the
    // chooser opens it.
    std::ofstream(m_dir / "Brushes" / "brshp.dat", std::ios::binary) << bytes;
    TBitmapChooser chooser(nullptr);
    ASSERT_EQ(chooser.GetTipCount(), 5);
    // Four buttons of 36 pixels make a row, so index 4 starts the second one, and two rows give a
    // scroll range of 2 * 36 = 72.
    EXPECT_EQ(chooser.GetButton(4)->Left(), 0);
    EXPECT_EQ(chooser.GetButton(4)->Top(), 36) << "five tips give two rows";
    EXPECT_EQ(chooser.ScrollBox1->VertScrollBar()->Range(), 72);
    // The glyph of tip 3 (side 3, value 120): grey 135 at the centre.
    EXPECT_EQ(static_cast<std::uint32_t*>(chooser.GetButton(2)->Glyph()->ScanLine(15))[15] & 0xFFFFFF, 0x878787u);
}

TEST_F(BrushDialogTest, TipChooserGridClickArithmeticWithScrollingAndHiding)
{
    // Sides 5 to 33 and 300: eight rows, more than the chooser shows at once.
    std::vector<int> sides;
    for (int side = 5; side <= 33; ++side)
        sides.push_back(side);
    sides.push_back(300);
    // Tips passed in take the place of the file, so the sides are known here: index i has side 5 +
    // i, except the last, which is 300.
    auto* chooser = new TBitmapChooser(nullptr, ChooserTips(sides));
    auto dialog = MakeWindow(chooser);
    ASSERT_EQ(chooser->GetTipCount(), 30);
    EXPECT_EQ(chooser->GetButton(4)->Left(), 0);
    EXPECT_EQ(chooser->GetButton(4)->Top(), 36);
    // Index 7 is the fourth button of the second row: left 3 * 36 = 108. Thirty tips in rows of
    // four need eight rows, the last with two buttons.
    EXPECT_EQ(chooser->GetButton(7)->Left(), 108);
    EXPECT_EQ(chooser->ScrollBox1->VertScrollBar()->Range(), 8 * 36);
    dialog->BrushShapeClick();
    PumpMessages();
    EXPECT_TRUE(chooser->Visible());
    lwtest::SaveScreenshot(lwtest::ShowAndShoot(*chooser), "brush_tip_chooser.png");

    LW::Brush* brush = ToolBrush();
    // Set before the click, because choosing a tip replaces mask and size but has to leave the
    // softness alone.
    brush->SetSoft(40);
    // Index 2 is the tip of side 7, and the brush takes that side both for its mask and for its
    // size.
    chooser->TipClick(chooser->GetButton(2));
    EXPECT_EQ(brush->GetMaskSide(), 7);
    EXPECT_EQ(brush->GetSize(), 7);
    EXPECT_EQ(brush->GetSoft(), 40);
    EXPECT_FALSE(chooser->Visible());
    EXPECT_EQ(std::string(dialog->FindParam("BrushSize")->edit->Text().c_str()), "7");

    // Scrolled down a row: the top-left visible button is tip 4.
    chooser->Show();
    chooser->ScrollBox1->VertScrollBar()->SetPosition(36);
    PumpMessages();
    EXPECT_EQ(chooser->GetButton(4)->Top(), 0);
    // Scrolled by one row, button 4 stands where button 0 stood. Arithmetic without the scroll
    // position would choose tip 0, side 5, instead of side 9.
    chooser->TipClick(chooser->GetButton(4));
    EXPECT_EQ(brush->GetMaskSide(), 9);

    chooser->Show();
    chooser->TipClick(chooser->GetButton(29));
    // The typed size ends at 200, but a tip's own side passes that limit.
    EXPECT_EQ(brush->GetSize(), 300) << "beyond the typed limit";

    chooser->Show();
    // Losing activation closes the chooser without a choice, as a popup does.
    chooser->FormDeactivate();
    EXPECT_FALSE(chooser->Visible());

    // A tool without brush gets nothing.
    host.tools->SetCurrent(ToolZoom);
    // The brush still belongs to the paint tool, which is no longer current, so the click must
    // leave it at 300 and not fail on the zoom tool's null brush.
    chooser->TipClick(chooser->GetButton(0));
    EXPECT_EQ(brush->GetSize(), 300);
}

} // namespace
