// The Picture and Object menus' commands on real pictures: each operation with its counter, the
// caption refreshed after a size change, the object tool afterwards; the rotation, scale and
// canvas dialogs driven from the modal loop; printing with and without a listed printer.
#include "tests/app/MainFormTestSupport.h"
#include "tests/app/FakeLayoutPrint.h"

#include "app/DialogMemory.h"
#include "app/PageSizeDialog.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/StdCtrls.h"
#include "app/RotateDialog.h"
#include "app/SizeDialog.h"
#include "document/Object.h"
#include "document/Selection.h"
#include "kit/GcNumEdit.h"
#include "platform/win32/WinPrinter.h"
#include "tests/app/DialogTestSupport.h"
#include "tools/DeformationToolMode.h"

namespace {

using MainFormPictureCommandsTest = MainFormTest;

// The object tool of the fake tool service, recording the modes it is put into.
struct RecordingDeformationTool : FakeTool, DeformationToolMode {
    // The id goes to FakeTool as well as to GetID, so the base and the override agree on which
    // tool this is.
    RecordingDeformationTool() : FakeTool(ToolObjectMover) {}
    ToolModeID GetID() const override { return ToolObjectMover; }
    std::uint8_t GetGroup() const override { return ToolGroupObject; }
    GString GetName() const override { return GString("Mover"); }
    ToolParamsDlg* GetParamsDlg() const override { return nullptr; }
    // Appends instead of overwriting, so a test that compares the whole list notices a missing,
    // repeated or misordered call.
    void SetMode(std::uint8_t mode) override { modes.push_back(mode); }
    // Kept as int rather than as bytes, so that a failed comparison prints numbers and not
    // characters.
    std::vector<int> modes;
};

// The rectangle is split in two: its size makes the object's pixel map, its left and top become
// the layer's position. GRect(5, 5, 25, 15) gives a 20x10 object at (5, 5). The result is that of
// AddLayer, which callers assert before they go on.
bool AddPictureObject(LW::Picture* picture, const GRect& r)
{
    auto* object = new LW::Object(GPoint(0, 0), r.Size(), picture);
    object->GetPixMap()->Fill(GColor(200, 10, 10, 255));
    return picture->AddLayer(object, true, r.left, r.top, -1);
}

// The dialog the modal loop runs now, of the type asked for.
template <typename Dialog>
Dialog* RunningDialog()
{
    // Yields null when the active window belongs to no control or to a control of another type,
    // since dynamic_cast passes null through. Only meaningful while the dialog is up, so it is
    // called from inside a ModalStep callback.
    return dynamic_cast<Dialog*>(TWinControl::FindControl(GetActiveWindow()));
}

// Returns a copy as std::string, which gives the tests find() and a readable value in failure
// messages.
std::string CaptionOf(TPicFrame* frame)
{
    return frame->GetCaption().c_str();
}

// Runs one table row per command, with a new picture in a new frame, so the step count can be
// compared with a plain 1. The counters carry on from row to row and are compared with their value
// just before the command.
TEST_F(MainFormPictureCommandsTest, PictureMenuCommandsCallTheirOperationCountAndRefreshTheCaption)
{
    TMainForm& f = BuildShown();
    const struct {
        const char* name;
        void (TMainForm::*command)();
        const char* counter;
        // Quarter turns swap the sides, 120x80 to 80x120; flips and the half turn keep them.
        GSize sizeAfter;
    } cases[] = {
        {"flip horizontal", &TMainForm::PicFlipHorzItemClick, "PicMirror", GSize(120, 80)},
        {"flip vertical", &TMainForm::PicFlipVertItemClick, "PicMirror", GSize(120, 80)},
        {"90 left", &TMainForm::Pic90LeftItemClick, "PicRotateFix", GSize(80, 120)},
        {"90 right", &TMainForm::Pic90RightItemClick, "PicRotateFix", GSize(80, 120)},
        {"180", &TMainForm::Pic180ItemClick, "PicRotateFix", GSize(120, 80)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPicFrame* frame = OpenFrame(f, new LW::Picture(GSize(120, 80)), GRect(0, 0, 300, 250));
        LW::Picture* picture = frame->GetPicture();
        // A marked corner shows that the operation really ran.
        picture->GetBackground()->GetPixMap()->FillRect(GRect(0, 0, 10, 10), GColor(255, 0, 0, 255));
        // A text without any size in it, so "[80x120]" can only be found later if the command
        // rewrote the caption.
        frame->SetCaption("stale");
        // Read anew for each row, because two rows share PicMirror and three share PicRotateFix.
        const int before = Counted(c.counter);
        (f.*c.command)();
        EXPECT_EQ(picture->GetStepCount(), 1);
        EXPECT_EQ(picture->GetSize(), c.sizeAfter);
        // The mark is opaque red, 0xFFFF0000 as ARGB, at the top left. Each of the five operations
        // carries that corner to another one, so the first pixel must have lost the red; a flip to
        // the right, for example, puts the mark at columns 110 to 119.
        EXPECT_NE(picture->GetBackground()->GetPixMap()->GetBits()[0], 0xFFFF0000u);
        EXPECT_EQ(Counted(c.counter), before + 1);
        const bool resized = c.sizeAfter != GSize(120, 80);
        // Both sides are booleans: the new size has to appear after a quarter turn and must be
        // absent otherwise. For the rows that keep 120x80 this does not ask what the caption says
        // instead.
        EXPECT_EQ(CaptionOf(frame).find("[80x120]") != std::string::npos, resized) << CaptionOf(frame);
        // The frame goes before the next row opens its own, so the commands never have a picture
        // of an earlier row to work on.
        delete frame;
        Forget(frame);
    }
}

// Every row starts from three layers: the background at index 0 and two objects at 1 and 2.
// Creating or duplicating gives 4, deleting or merging one gives 2, merging everything gives 1,
// and the rest keep 3.
TEST_F(MainFormPictureCommandsTest, ObjectMenuCommandsWorkOnTheActiveObjectAndSwitchToTheObjectTool)
{
    TMainForm& f = BuildShown();
    const struct {
        const char* name;
        void (TMainForm::*command)();
        const char* counter; // null: none
        int layersAfter;
        // Whether the object tool is current afterwards; when false, the rectangle selection set
        // before the command must still be.
        bool objectTool;
        // Rows that leave out the last two values work on the topmost object and skip the position
        // check.
        int active = 2;       // the active object's index before
        // With objects only at 1 and 2, moving up means 1 to 2 and moving down means 2 to 1; index
        // 0 stays with the background.
        int movedTo = -1;     // where the active object ends up; -1: not asked
    } cases[] = {
        {"from picture", &TMainForm::PicToObjItemClick, "ObjCreateFromPic", 4, true},
        {"duplicate", &TMainForm::DuplObjItemClick, "ObjClone", 4, true},
        {"delete", &TMainForm::DelObjItemClick, "ObjDelete", 2, false},
        {"merge", &TMainForm::MergeObjItemClick, "ObjMerge", 2, false},
        {"merge all", &TMainForm::MergeAllObjItemClick, "ObjMergeAll", 1, false},
        {"to top", &TMainForm::ObjUpItemClick, nullptr, 3, false, 1, 2},
        {"one up", &TMainForm::ObjOneUpItemClick, nullptr, 3, false, 1, 2},
        {"to bottom", &TMainForm::ObjDownItemClick, nullptr, 3, false, 2, 1},
        {"one down", &TMainForm::ObjOneDownItemClick, nullptr, 3, false, 2, 1},
        {"flip horizontal", &TMainForm::ObjFlipHorzItemClick, "ObjMirror", 3, true},
        {"flip vertical", &TMainForm::ObjFlipVertItemClick, "ObjMirror", 3, true},
        {"90 left", &TMainForm::Obj90LeftItemClick, "ObjRotateFix", 3, true},
        {"90 right", &TMainForm::Obj90RightItemClick, "ObjRotateFix", 3, true},
        {"180", &TMainForm::Obj180RotItemClick, "ObjRotateFix", 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPicFrame* frame = OpenFrame(f, new LW::Picture(GSize(100, 80)), GRect(0, 0, 300, 250));
        LW::Picture* picture = frame->GetPicture();
        ASSERT_TRUE(AddPictureObject(picture, GRect(5, 5, 25, 15)));
        ASSERT_TRUE(AddPictureObject(picture, GRect(40, 30, 70, 40)));
        ASSERT_TRUE(picture->SetActiveIndex(c.active));
        // Remembered by pointer, because its index is what the ordering commands change. It is
        // looked up again only in rows with movedTo set, none of which removes the object.
        const LW::Layer* active = picture->GetActiveObject();
        // Taken after the objects are added, so that whatever the setup recorded is left out of
        // the comparison.
        const int steps = picture->GetStepCount();
        // Starting from another tool makes a switch to the object tool visible, and equally shows
        // when a command leaves the tool alone.
        tools->SetCurrent(ToolRectSelection);
        const int before = c.counter ? Counted(c.counter) : 0;
        (f.*c.command)();
        EXPECT_EQ(picture->GetStepCount(), steps + 1);
        EXPECT_EQ(picture->GetLayerCount(), c.layersAfter);
        if (c.counter) {
            EXPECT_EQ(Counted(c.counter), before + 1);
        }
        EXPECT_EQ(tools->current->GetID(), c.objectTool ? ToolObjectMover : ToolRectSelection);
        if (c.movedTo >= 0) {
            EXPECT_EQ(picture->IndexOf(active), c.movedTo);
        }
        delete frame;
        Forget(frame);
    }
}

TEST_F(MainFormPictureCommandsTest, AutoContrastAndColourCountOnlyAChange)
{
    TMainForm& f = BuildShown();
    TPicFrame* frame = OpenFrame(f, new LW::Picture(GSize(40, 30)), GRect(0, 0, 300, 250));
    PixMapARGB32* map = frame->GetPicture()->GetBackground()->GetPixMap();
    // The two halves use a narrow range, red 100 to 140 and green 110 to 130 with blue fixed at
    // 120, which leaves both commands something to stretch.
    map->FillRect(GRect(0, 0, 20, 30), GColor(100, 110, 120, 255));
    map->FillRect(GRect(20, 0, 40, 30), GColor(140, 130, 120, 255));
    f.AutoContrast();
    f.AutoColor();
    // Two steps from two calls: the colour correction still found something to change in what the
    // contrast correction had left.
    EXPECT_EQ(frame->GetPicture()->GetStepCount(), 2);
    EXPECT_EQ(Counted("AutoContrast"), 1);
    EXPECT_EQ(Counted("AutoColor"), 1);
    // 0xFF646E78 is the left half's starting colour, (100, 110, 120) and opaque.
    EXPECT_NE(map->GetBits()[0], 0xFF646E78u) << "stretched";
}

TEST_F(MainFormPictureCommandsTest, ObjectCommandsNeedWhatTheyWorkOn)
{
    TMainForm& f = BuildShown();
    TPicFrame* frame = OpenFrame(f, new LW::Picture(GSize(100, 80)), GRect(0, 0, 300, 250));
    LW::Picture* picture = frame->GetPicture();
    ASSERT_TRUE(AddPictureObject(picture, GRect(5, 5, 25, 15)));
    // Index 0 is the background, so an object exists in the picture but none is active.
    ASSERT_TRUE(picture->SetActiveIndex(0));
    const int steps = picture->GetStepCount();
    // The first six commands lack an active object, the last one lacks a selection. They run in a
    // row against one step count, so a single command that acted would show.
    for (auto command : {&TMainForm::DuplObjItemClick, &TMainForm::DelObjItemClick, &TMainForm::ObjFlipHorzItemClick,
                         &TMainForm::Obj90LeftItemClick, &TMainForm::ObjSkewItemClick,
                         &TMainForm::ObjRotFreeItemClick, &TMainForm::MaskToObjItemClick})
        (f.*command)();
    EXPECT_EQ(picture->GetStepCount(), steps) << "no active object, no selection";
    EXPECT_EQ(Counted("ObjCreateFromSelection"), 0);
    EXPECT_EQ(Counted("ObjSkew"), 0);

    // With a 20x20 selection the same command now succeeds although the background is still the
    // active layer: background, old object and new object make three layers.
    ASSERT_TRUE(picture->SelectRectangle(0, GRect(50, 40, 70, 60), 0));
    f.MaskToObjItemClick();
    EXPECT_EQ(picture->GetLayerCount(), 3);
    EXPECT_EQ(Counted("ObjCreateFromSelection"), 1);
}

TEST_F(MainFormPictureCommandsTest, SkewAndFreeRotationPutTheObjectToolIntoItsModes)
{
    auto tool = std::make_unique<RecordingDeformationTool>();
    // The tool service takes over the unique_ptr below; this plain pointer keeps the recorded
    // modes within reach for as long as the service holds the tool.
    RecordingDeformationTool* deformation = tool.get();
    TMainForm& f = BuildShown();
    tools->tools[ToolObjectMover] = std::move(tool);
    TPicFrame* frame = OpenFrame(f, new LW::Picture(GSize(100, 80)), GRect(0, 0, 300, 250));
    LW::Picture* picture = frame->GetPicture();
    // No active index is set here: the commands below rely on the added object being the active
    // one.
    ASSERT_TRUE(AddPictureObject(picture, GRect(5, 5, 25, 15)));
    const int steps = picture->GetStepCount();

    tools->SetCurrent(ToolRectSelection);
    f.ObjSkewItemClick();
    EXPECT_EQ(deformation->modes, std::vector<int>{DeformationToolMode::Skew});
    EXPECT_EQ(tools->current->GetID(), ToolObjectMover);
    EXPECT_EQ(Counted("ObjSkew"), 1);

    // Set back after the skew command had switched tools, otherwise the second check of the
    // current tool would pass without a switch.
    tools->SetCurrent(ToolRectSelection);
    f.ObjRotFreeItemClick();
    EXPECT_EQ(deformation->modes, (std::vector<int>{DeformationToolMode::Skew, DeformationToolMode::Rotate}));
    EXPECT_EQ(tools->current->GetID(), ToolObjectMover);
    EXPECT_EQ(picture->GetStepCount(), steps) << "the tool does the rotation, the command changes nothing";
    EXPECT_EQ(Counted("ObjMirror"), 0);
}

// The rows share one picture, so their steps and counts are running totals and their order
// matters: OK with 0 leaves 0, Cancel with 30 leaves 0, OK with 90 brings both to 1.
TEST_F(MainFormPictureCommandsTest, FreeRotationRotatesByTheDialogsAngleAndZeroRecordsNothing)
{
    TMainForm& f = BuildShown();
    TPicFrame* frame = OpenFrame(f, new LW::Picture(GSize(120, 80)), GRect(0, 0, 300, 250));
    LW::Picture* picture = frame->GetPicture();
    const struct {
        const char* angle;
        bool ok;
        int steps;
        int counted;
    } cases[] = {{"0", true, 0, 0}, {"30", false, 0, 0}, {"90", true, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        // Has to exist before the command, which does not return until the dialog closes; the
        // callback runs inside that modal loop. An ASSERT in it leaves only the callback, not the
        // test.
        ModalStep step([&] {
            TRotateDialog* dialog = RunningDialog<TRotateDialog>();
            ASSERT_NE(dialog, nullptr);
            TypeInto(dialog->AngleEdit->GetHostEdit(), c.angle);
            // Cancelling after typing 30 shows that a typed angle alone has no effect.
            ClickLeft(c.ok ? *dialog->GetOkButton() : *dialog->GetCancelButton(), GPoint(10, 10));
        });
        f.PicRotateItemClick();
        EXPECT_EQ(picture->GetStepCount(), c.steps);
        EXPECT_EQ(Counted("PicRotateFree"), c.counted);
    }
    EXPECT_EQ(picture->GetSize(), GSize(80, 120)) << "a quarter turn without crop";
    EXPECT_NE(CaptionOf(frame).find("[80x120]"), std::string::npos) << CaptionOf(frame);
}

TEST_F(MainFormPictureCommandsTest, ScalingSetsTheSizeRaisesALowResolutionAndCountsEveryOk)
{
    TMainForm& f = BuildShown();
    TPicFrame* frame = OpenFrame(f, new LW::Picture(GSize(120, 80)), GRect(0, 0, 300, 250));
    LW::Picture* picture = frame->GetPicture();
    // One value rounds up and one down, 71.6 to 72 and 96.4 to 96, so neither truncating nor
    // rounding up would satisfy both checks.
    picture->SetResolution(71.6, 96.4);
    ModalStep step([&] {
        TSizeDialog* dialog = RunningDialog<TSizeDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetDpiX(), 72) << "rounded";
        EXPECT_EQ(dialog->GetDpiY(), 96);
        EXPECT_EQ(dialog->GetNewWidth(), 120);
        // The new size breaks the proportions on purpose: 120x80 at width 60 would give height 40,
        // not 50. The box must be cleared before the sizes are typed.
        dialog->RatioBox->SetChecked(false);
        TypeInto(dialog->PixelX, "60");
        TypeInto(dialog->PixelY, "50");
        // One value lies below the lower limit of 10 and the other well above it, so the raise is
        // seen on one axis while 300 passes through unchanged.
        TypeInto(dialog->DpiXEdit, "5");
        TypeInto(dialog->DpiYEdit, "300");
        ClickLeft(*dialog->GetOkButton(), GPoint(10, 10));
    });
    f.PicResizeItemClick();
    EXPECT_EQ(picture->GetSize(), GSize(60, 50));
    EXPECT_EQ(picture->GetXResolution(), 10.0) << "5 dpi is raised to 10";
    EXPECT_EQ(picture->GetYResolution(), 300.0);
    EXPECT_EQ(Counted("PicScale"), 1);
    EXPECT_NE(CaptionOf(frame).find("[60x50]"), std::string::npos) << CaptionOf(frame);

    // OK with the size unchanged still counts.
    ModalStep again([&] { ClickLeft(*RunningDialog<TSizeDialog>()->GetOkButton(), GPoint(10, 10)); });
    f.PicResizeItemClick();
    EXPECT_EQ(Counted("PicScale"), 2);
}

TEST_F(MainFormPictureCommandsTest, TheCanvasGrowsWithTheDialogsOpaqueColour)
{
    TMainForm& f = BuildShown();
    TPicFrame* frame = OpenFrame(f, new LW::Picture(GSize(40, 30)), GRect(0, 0, 300, 250));
    LW::Picture* picture = frame->GetPicture();
    ModalStep step([&] {
        TPageSizeDialog* dialog = RunningDialog<TPageSizeDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetNewWidth(), 40);
        dialog->SizeRelation->SetChecked(false);
        TypeInto(dialog->WidthEdit, "60");
        TypeInto(dialog->HeightEdit, "50");
        ClickLeft(*dialog->GetOkButton(), GPoint(10, 10));
    });
    const std::uint32_t paper = 0x102030;
    // Set before the command, since the dialog takes its paper colour from these remembered
    // values.
    RememberedDialogValues().canvasSize.paperColor = paper;
    f.PageSizeItemClick();
    // An ASSERT, because the pixel index below is only within the map if the size really is 60x50.
    ASSERT_EQ(picture->GetSize(), GSize(60, 50));
    EXPECT_EQ(Counted("PicPageSize"), 1);
    // The new border takes the remembered paper colour (0x00RRGGBB), opaque.
    const PixMapARGB32* map = picture->GetBackground()->GetPixMap();
    // The last pixel, row 49 and column 59 at 60 pixels per row: index 2999 of 3000. It lies in
    // the added border if the old 40x30 picture stays at the top left or is centred.
    const std::uint32_t pixel = map->GetBits()[49 * 60 + 59];
    EXPECT_EQ(pixel, 0xFF000000u | paper);
    EXPECT_NE(CaptionOf(frame).find("[60x50]"), std::string::npos);
}

TEST_F(MainFormPictureCommandsTest, CropToTheSelectionIsCountedEvenWithoutOne)
{
    TMainForm& f = BuildShown();
    TPicFrame* frame = OpenFrame(f, new LW::Picture(GSize(100, 80)), GRect(0, 0, 300, 250));
    LW::Picture* picture = frame->GetPicture();
    // Nothing is selected yet: size and step count stay as they were, yet the counter rises.
    f.CropToMaskItemClick();
    EXPECT_EQ(picture->GetSize(), GSize(100, 80));
    EXPECT_EQ(picture->GetStepCount(), 0);
    EXPECT_EQ(Counted("PicCropToSelection"), 1);

    ASSERT_TRUE(picture->SelectRectangle(0, GRect(10, 20, 40, 35), 0));
    f.CropToMaskItemClick();
    // The selection runs from 10 to 40 and from 20 to 35, which leaves 30x15.
    EXPECT_EQ(picture->GetSize(), GSize(30, 15));
    EXPECT_EQ(Counted("PicCropToSelection"), 2);
    EXPECT_NE(CaptionOf(frame).find("[30x15]"), std::string::npos) << CaptionOf(frame);
}

TEST_F(MainFormPictureCommandsTest, PrintRunsTheLayoutOnlyWhenAPrinterIsListed)
{
    LayoutPrintLog printLog;
    // A reference into the log, so pictures recorded later show up here.
    const std::vector<LW::Picture*>& printed = printLog.singlePictures;
    MainFormFactories factories;
    // The fake writes to the log by reference, so the log has to outlive it.
    factories.layoutPrint = [&](TComponent*) { return new FakeLayoutPrint(printLog); };
    TMainForm& f = BuildShown(factories);
    // Replaces the printer list with an empty one. The hook that was set before is kept, to be put
    // back at the end.
    const auto previous = lwplatform::SetPrinterListHook([] { return std::vector<lwplatform::PrinterDescription>{}; });
    // No frame is open yet, so the command must stop before it looks at the printers; otherwise
    // the empty list would produce a message.
    f.PrintItemClick();
    EXPECT_TRUE(m_messages.empty()) << "no picture, no question about printers";

    TPicFrame* frame = OpenFrame(f, new LW::Picture(GSize(40, 30)), GRect(0, 0, 300, 250));
    f.PrintItemClick();
    // Must hold before the first message is read below.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], LoadGStr(49631).c_str());
    EXPECT_TRUE(printed.empty());

    // The returned hook is ignored here: it is the empty list from above, and the one to restore
    // is already in previous.
    lwplatform::SetPrinterListHook([] {
        lwplatform::PrinterDescription printer;
        printer.name = "Office";
        printer.isDefault = true;
        printer.papers = {9};
        printer.resolutions = {300};
        return std::vector<lwplatform::PrinterDescription>{printer};
    });
    f.PrintItemClick();
    EXPECT_EQ(printed, std::vector<LW::Picture*>{frame->GetPicture()});
    // The order counts: the picture is handed over first, then the dialog runs.
    EXPECT_EQ(printLog.calls, (std::vector<std::string>{"single", "modal"}));
    // Still the one message from the attempt without printers, so this run raised none.
    EXPECT_EQ(m_messages.size(), 1u);
    // The hook stays in force until it is set again, so later tests would otherwise see the
    // printer made up here.
    lwplatform::SetPrinterListHook(previous);
}

} // namespace
