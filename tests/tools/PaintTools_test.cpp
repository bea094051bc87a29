// The painting brushes on a real picture: one stroke is one undo step named by the tool and undo
// gives the pixels back exactly, freehand and in straight lines; the effect each tool attaches; a
// cancelled preparation; both buttons and the middle one; the outline; the panel's brush name.
#include "tests/tools/BrushToolsSupport.h"

#include <algorithm>
#include <functional>

#include "document/ModalSession.h"
#include "kit/GcButton.h"
#include "kit/GcComboBox.h"
#include "tools/BrushToolModes.h"
#include "tools/OverlayObjects.h"
#include "tools/PaintToolModeDlg.h"

namespace {

// Drives the paint tools with hand-made mouse events and judges them by what they leave on the
// picture: pixel copies, step count, undo name, attached effect and open session. The picture, the
// window, the host and the brush service come from the fixture and are shared by the helpers and
// the tools. A tool takes its starting brush while it is constructed, so templates and host must
// be in place before that. The case table feeds both the stroke test and the service test, so the
// two expect the same ids and starting templates.
class PaintToolsTest : public BrushToolTest {};

// One row of expectations for a tool. The factory returns a raw pointer that the caller must own,
// and gives each run a fresh tool. The action name is a string resource number, loaded with
// LoadGStr; the start template is an index into the brush service's list.
struct PaintToolCase {
    const char* name;
    std::function<PaintToolMode*()> make;
    ToolModeID id;
    EffectId effect;
    int actionName;
    int startTemplate;
};

// The first two rows share effect 36, so only the id, action name and template tell them apart.
// The pen is the one row that does not start from template 0.
const PaintToolCase kPaintToolCases[] = {
    {"paint brush", [] { return new PaintBrushToolMode(); }, 11, 36, 49715, 0},
    {"pen", [] { return new PaintPenToolMode(); }, 12, 36, 49349, 23},
    {"red eyes", [] { return new RedEyesToolMode(); }, 101, 38, 49968, 0},
    {"smooth", [] { return new SmoothToolMode(); }, 102, 15, 50176, 0},
    {"sharpen", [] { return new SharpenToolMode(); }, 103, 13, 49976, 0},
};

TEST_F(PaintToolsTest, EachToolPaintsOneStepWithItsEffectAndUndoGivesThePixelsBack)
{
    for (const PaintToolCase& c : kPaintToolCases) {
        // Every tool runs twice, each time on a new picture, so neither pixels nor steps carry
        // over between runs.
        for (const bool lines : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (lines ? " lines" : " freehand"));
            NewPicture();
            std::unique_ptr<PaintToolMode> tool(c.make());
            EXPECT_EQ(tool->GetID(), c.id);
            auto* own = dynamic_cast<LW::Brush*>(tool->GetBrush());
            ASSERT_NE(own, nullptr);
            EXPECT_STREQ(own->GetName().c_str(), brushes.GetTemplate(c.startTemplate)->GetName().c_str());
            // Item 1 of the style box is straight lines and item 0 freehand. The check below stops
            // the run if the panel did not follow, since the stroke would then test the wrong
            // mode.
            tool->GetPanel()->GetStyleBox()->SetItemIndex(lines ? 1 : 0, false);
            ASSERT_EQ(tool->GetPanel()->IsLineMode(), lines);

            // Pixels and step count are taken before the press, because the press already attaches
            // the effect and may paint.
            const PixelsBrushTools before = LayerPixelsBrushTools(*picture->GetBackground());
            const int steps = picture->GetStepCount();
            tool->MouseDown(&frame, GPoint(10, 10), GPoint(10, 10), 0, ToolButtonLeft);
            // The effect sits on the layer only while the stroke lasts: present after the press,
            // gone after the release.
            ASSERT_NE(picture->GetBackground()->GetEffect(), nullptr);
            EXPECT_EQ(picture->GetBackground()->GetEffect()->GetId(), c.effect);
            tool->MouseMove(&frame, GPoint(60, 10), GPoint(60, 10), kBrushToolsHeldLeft);
            // In line mode the end point is still open while the button is held, so the layer must
            // stay untouched until the release.
            if (lines) {
                EXPECT_EQ(LayerPixelsBrushTools(*picture->GetBackground()), before) << "nothing before the release";
            }
            tool->MouseUp(&frame, GPoint(60, 10), GPoint(60, 10), 0, ToolButtonLeft);

            EXPECT_EQ(picture->GetBackground()->GetEffect(), nullptr);
            EXPECT_EQ(picture->GetStepCount(), steps + 1);
            EXPECT_STREQ(picture->GetUndoName().c_str(), LoadGStr(c.actionName).c_str());
            const PixelsBrushTools after = LayerPixelsBrushTools(*picture->GetBackground());
            // Only the paint brush and the pen must change pixels here. For the other three an
            // unchanged picture passes too, as long as the step is recorded and undo and redo
            // agree.
            if (c.id == ToolPaintBrush || c.id == ToolPen) {
                EXPECT_NE(after, before);
            }
            ASSERT_TRUE(picture->Undo());
            EXPECT_EQ(LayerPixelsBrushTools(*picture->GetBackground()), before);
            // Redo is compared with the copy taken after the release, so it must bring back the
            // same pixels, not just a similar stroke.
            ASSERT_TRUE(picture->Redo());
            EXPECT_EQ(LayerPixelsBrushTools(*picture->GetBackground()), after);
        }
    }
}

TEST_F(PaintToolsTest, ThePenTakesTemplateTwentyThreeInPlaceOfThePanelsFirst)
{
    PaintPenToolMode pen;
    // The panel shows a translated name while the template keeps its own: template 0 is stored as
    // "Round" and shown as "Rond".
    EXPECT_STREQ(pen.GetPanel()->GetShownBrushName().c_str(),
                 BrushSrv::ShownName(brushes.GetTemplate(23)->GetName()).c_str());
    EXPECT_STREQ(brushes.GetTemplate(23)->GetName().c_str(), "Pen");
    PaintBrushToolMode paint;
    EXPECT_STREQ(paint.GetPanel()->GetShownBrushName().c_str(), "Rond");
    EXPECT_STREQ(brushes.GetTemplate(0)->GetName().c_str(), "Round");
    EXPECT_FALSE(paint.GetPanel()->IsLineMode());
}

// A paint brush whose preparation refuses the stroke.
class RefusingPaintTool : public PaintBrushToolMode {
public:
    // Returning false makes the press give up the stroke it has begun.
    bool PrepareEffect(LW::Effect*) override { return false; }
};

TEST_F(PaintToolsTest, ARefusedPreparationCancelsTheSession)
{
    RefusingPaintTool tool;
    const PixelsBrushTools before = LayerPixelsBrushTools(*picture->GetBackground());
    const int steps = picture->GetStepCount();
    tool.MouseDown(&frame, GPoint(10, 10), GPoint(10, 10), 0, ToolButtonLeft);
    EXPECT_FALSE(tool.IsPressed());
    // An empty session stack or a top session of another kind both pass; only a paint session left
    // on top fails.
    const LW::ModalSession* top = picture->GetTopModalSession();
    EXPECT_TRUE(!top || top->GetKind() != LW::SessionKind::Paint);
    EXPECT_EQ(picture->GetBackground()->GetEffect(), nullptr);
    // The user still holds the button after the refusal, so the move and release arrive anyway and
    // must neither paint nor record a step.
    tool.MouseMove(&frame, GPoint(60, 10), GPoint(60, 10), kBrushToolsHeldLeft);
    tool.MouseUp(&frame, GPoint(60, 10), GPoint(60, 10), 0, ToolButtonLeft);
    EXPECT_EQ(picture->GetStepCount(), steps);
    EXPECT_EQ(LayerPixelsBrushTools(*picture->GetBackground()), before);
}

TEST_F(PaintToolsTest, BothButtonsPauseTheStrokeWhileTheLastPointFollows)
{
    PaintBrushToolMode tool;
    // The brush is small against the distances: (60, 20) lies 30 pixels from both ends of the
    // pause, so paint there can only come from the paused stretch.
    tool.SetBrush(SizedBrush(4));
    const PixelsBrushTools original = LayerPixelsBrushTools(*picture->GetBackground());
    // The copy is one row after another, 200 pixels wide: (20, 20) is entry 20 * 200 + 20 = 4020.
    const auto at = [&](const PixelsBrushTools& p, int x, int y) { return p[static_cast<std::size_t>(y) * 200 + x]; };
    tool.MouseDown(&frame, GPoint(10, 20), GPoint(10, 20), 0, ToolButtonLeft);
    tool.MouseMove(&frame, GPoint(30, 20), GPoint(30, 20), kBrushToolsHeldLeft);
    // Both held: no paint along (30, 20) to (90, 20), but the stroke goes on from (90, 20).
    tool.MouseMove(&frame, GPoint(90, 20), GPoint(90, 20), kBrushToolsHeldLeft | kBrushToolsHeldRight);
    // The last point moves on during the pause. Otherwise the next segment would run diagonally
    // from (30, 20) to (90, 80) and miss (90, 50), which is checked below.
    EXPECT_EQ(tool.GetLastPoint(), GPoint(90, 20));
    tool.MouseMove(&frame, GPoint(90, 80), GPoint(90, 80), kBrushToolsHeldLeft);
    tool.MouseUp(&frame, GPoint(90, 80), GPoint(90, 80), 0, ToolButtonLeft);
    const PixelsBrushTools painted = LayerPixelsBrushTools(*picture->GetBackground());
    EXPECT_NE(at(painted, 20, 20), at(original, 20, 20));
    EXPECT_EQ(at(painted, 60, 20), at(original, 60, 20)) << "nothing between the pause's ends";
    EXPECT_NE(at(painted, 90, 50), at(original, 90, 50));
}

TEST_F(PaintToolsTest, TheMiddleButtonPaintsNothingAndRecordsNoStep)
{
    PaintBrushToolMode tool;
    const PixelsBrushTools before = LayerPixelsBrushTools(*picture->GetBackground());
    const int steps = picture->GetStepCount();
    Drag(tool, GPoint(10, 10), GPoint(60, 10), ToolButtonMiddle);
    EXPECT_EQ(LayerPixelsBrushTools(*picture->GetBackground()), before);
    EXPECT_EQ(picture->GetStepCount(), steps);
    const LW::ModalSession* top = picture->GetTopModalSession();
    EXPECT_TRUE(!top || top->GetKind() != LW::SessionKind::Paint) << "the session is closed";
}

TEST_F(PaintToolsTest, OverAnotherLayerTheCursorSaysNotAllowedButPaintingGoesOn)
{
    AddObject(GPoint(100, 0), GSize(50, 40));
    // Index 0 makes the background the layer to paint on, whichever layer was active after the
    // object was added.
    picture->SetActiveIndex(0);
    PaintBrushToolMode tool;
    tool.SetBrush(SizedBrush(4));
    const PixelsBrushTools before = LayerPixelsBrushTools(*picture->GetBackground());
    tool.MouseDown(&frame, GPoint(60, 10), GPoint(60, 10), 0, ToolButtonLeft);
    tool.MouseMove(&frame, GPoint(80, 10), GPoint(80, 10), kBrushToolsHeldLeft);
    // The object covers x from 100 to 149, so 80 is beside it and 130 is over it; the cursor must
    // change between the two moves.
    EXPECT_EQ(frame.cursor, -3);
    tool.MouseMove(&frame, GPoint(130, 10), GPoint(130, 10), kBrushToolsHeldLeft);
    EXPECT_EQ(frame.cursor, -7);
    tool.MouseUp(&frame, GPoint(130, 10), GPoint(130, 10), 0, ToolButtonLeft);
    const PixelsBrushTools after = LayerPixelsBrushTools(*picture->GetBackground());
    // Entry 10 * 200 + 120 is the point (120, 10), on the stroke's path and beneath the object.
    EXPECT_NE(after[10 * 200 + 120], before[10 * 200 + 120]) << "the background under the object was painted";
}

TEST_F(PaintToolsTest, TheOutlineHidesOnLeavingAndComesBackOnTheNextMove)
{
    PaintBrushToolMode tool;
    const OverlayObjectVector& overlays = *tool.GetOverlays();
    // The size is asserted first because the next two lines index the list, where the order is
    // outline, then line.
    ASSERT_EQ(overlays.size(), 2u);
    EXPECT_EQ(overlays[0], tool.GetOutline());
    EXPECT_EQ(overlays[1], tool.GetLine());
    tool.MouseMove(&frame, GPoint(40, 40), GPoint(40, 40), 0);
    EXPECT_TRUE(tool.GetOutline()->IsVisible());
    EXPECT_EQ(tool.GetOutline()->GetStoredBrush(), tool.GetBrush());
    tool.MouseLeaveWindow(&frame);
    EXPECT_FALSE(tool.GetOutline()->IsVisible());
    tool.MouseMove(&frame, GPoint(41, 40), GPoint(41, 40), 0);
    EXPECT_TRUE(tool.GetOutline()->IsVisible());
}

TEST_F(PaintToolsTest, ThePanelShowsTheBrushNameWithAStarAfterAnEditAndPlainAfterATemplate)
{
    PaintBrushToolMode tool;
    PaintToolModeDlg* panel = tool.GetPanel();
    ASSERT_EQ(panel->GetTemplateBox()->GetItemCount(), static_cast<int>(brushes.GetTemplates().size()));
    const std::string first = BrushSrv::ShownName(brushes.GetTemplate(0)->GetName()).c_str();
    EXPECT_EQ(panel->GetShownBrushName().c_str(), first);
    // The brush is changed directly, not through the panel, so the star shows that the panel
    // notices edits made elsewhere.
    dynamic_cast<LW::Brush*>(tool.GetBrush())->SetSize(9);
    EXPECT_EQ(panel->GetShownBrushName().c_str(), first + "*");
    // The user picks the third template: a copy of it becomes the brush, its name shows plain.
    panel->GetTemplateBox()->SetItemIndex(2, true);
    // The item shows the Dutch name; the brush keeps the template's own.
    const std::string third = brushes.GetTemplate(2)->GetName().c_str();
    EXPECT_STREQ(dynamic_cast<LW::Brush*>(tool.GetBrush())->GetName().c_str(), third.c_str());
    // The tool's brush must be a separate object, or editing it would change the template itself.
    EXPECT_NE(tool.GetBrush(), brushes.GetTemplate(2));
    EXPECT_EQ(panel->GetShownBrushName().c_str(), std::string(BrushSrv::ShownName(GString(third.c_str())).c_str()));
    EXPECT_EQ(third, "Round hard");
    EXPECT_EQ(panel->GetShownBrushName().c_str(), std::string("Rond hard"));
    // Picking a template replaces the brush object, so the outline must be given the new one too.
    EXPECT_EQ(tool.GetOutline()->GetStoredBrush(), tool.GetBrush());
    // The brush-window button asks the main window to show or hide it.
    host.calls.clear();
    panel->GetBrushWindowButton()->PushDown();
    EXPECT_EQ(host.calls, std::vector<std::string>{"brush window"});
}

TEST_F(PaintToolsTest, TheTemplateListFollowsTheServiceAndAPanelLeavesNoCallbackBehind)
{
    {
        PaintBrushToolMode tool;
        // The panel already exists when the template is added, so its list has to grow by itself.
        brushes.AddTemplate(SizedBrush(3));
        EXPECT_EQ(tool.GetPanel()->GetTemplateBox()->GetItemCount(), static_cast<int>(brushes.GetTemplates().size()));
    }
    // The panel is gone: a change of the list must not reach it.
    brushes.RemoveTemplate(brushes.GetTemplate(0)->GetName());
    PaintBrushToolMode again;
    EXPECT_EQ(again.GetPanel()->GetTemplateBox()->GetItemCount(), static_cast<int>(brushes.GetTemplates().size()));
}

TEST_F(PaintToolsTest, WithoutTemplatesAToolHasNoBrushAndPaintsNothing)
{
    BrushSrv empty;
    // The host must point to the empty service before the tool is constructed, as that is when the
    // brush is taken.
    host.brushes = &empty;
    PaintBrushToolMode tool;
    EXPECT_EQ(tool.GetBrush(), nullptr);
    const PixelsBrushTools before = LayerPixelsBrushTools(*picture->GetBackground());
    const int steps = picture->GetStepCount();
    Drag(tool, GPoint(10, 10), GPoint(60, 10));
    const LW::ModalSession* top = picture->GetTopModalSession();
    EXPECT_TRUE(!top || top->GetKind() != LW::SessionKind::Paint) << "no session opened";
    EXPECT_FALSE(tool.IsPressed());
    EXPECT_EQ(picture->GetStepCount(), steps);
    EXPECT_EQ(LayerPixelsBrushTools(*picture->GetBackground()), before);
    // The host belongs to the fixture and outlives the local service, so the pointer is put back
    // before that service goes.
    host.brushes = &brushes;
}

TEST_F(PaintToolsTest, TheStandardTableMakesTheseToolsInTheServicesOrder)
{
    // The table may hold other tools, which are skipped. The kept ids stay in table order, so the
    // comparison catches a missing, doubled or misplaced tool.
    const std::vector<ToolModeID> mine = {11, 12, 4, 6, 101, 102, 103, 104};
    std::vector<ToolModeID> made;
    for (const auto& make : StandardToolCreationTable()) {
        std::unique_ptr<ToolMode> tool(make());
        ASSERT_NE(tool, nullptr);
        if (std::find(mine.begin(), mine.end(), tool->GetID()) != mine.end())
            made.push_back(tool->GetID());
    }
    EXPECT_EQ(made, mine);
}

// The program's service makes a tool when it is first chosen: until then none of the table's tools
// exists, and the tool made then is the one the table makes, its panel showing the tool's brush.
TEST_F(PaintToolsTest, TheServiceMakesEachPaintToolOnItsFirstChoiceWithItsBrushOnItsPanel)
{
    const ToolCreationTable table = StandardToolCreationTable();
    ToolModeSrv service(table);
    for (const ToolCreation& entry : table) {
        // An entry knows its id without making the tool, which lets the service be asked about it
        // while nothing has been made.
        ASSERT_TRUE(entry.IsIdKnown());
        EXPECT_FALSE(service.IsMade(entry.GetID())) << int(entry.GetID());
    }
    for (const PaintToolCase& c : kPaintToolCases) {
        SCOPED_TRACE(c.name);
        service.SetCurrent(c.id);
        auto* tool = dynamic_cast<PaintToolMode*>(service.GetCurrent());
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->GetID(), c.id);
        ASSERT_NE(tool->GetParamsDlg(), nullptr);
        // The general parameter dialog and the paint panel must be the same object, not two with
        // equal contents.
        EXPECT_EQ(tool->GetParamsDlg(), tool->GetPanel());
        auto* own = dynamic_cast<LW::Brush*>(tool->GetBrush());
        ASSERT_NE(own, nullptr);
        EXPECT_STREQ(own->GetName().c_str(), brushes.GetTemplate(c.startTemplate)->GetName().c_str());
        // The panel shows what the panel of the same tool made directly shows.
        const std::unique_ptr<PaintToolMode> direct(c.make());
        EXPECT_STREQ(tool->GetPanel()->GetShownBrushName().c_str(), direct->GetPanel()->GetShownBrushName().c_str());
        EXPECT_EQ(tool->GetPanel()->IsLineMode(), direct->GetPanel()->IsLineMode());
        // Asking again by id must return the tool already made, not a second one.
        EXPECT_EQ(service.GetToolMode(c.id), tool);
    }
    // Five tools have been chosen by now, and these must still be unmade: choosing one tool does
    // not make others.
    for (const ToolModeID untouched : {ToolText, ToolZoom, ToolCrop, ToolMagicWand, ToolClone})
        EXPECT_FALSE(service.IsMade(untouched)) << int(untouched);
}

} // namespace
