// Screenshots for review: the tool-parameter bar showing a panel of the three shared groups, and
// one render block over a sample picture holding every overlay kind and the deformation frame in
// each of its five modes.
#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/support/Screenshots.h"
#include "tests/tools/ToolTestSupport.h"

#include <memory>

#include "document/PixMapARGB32.h"
#include "kit/GcButton.h"
#include "kit/GcComboBox.h"
#include "kit/GcLabel.h"
#include "kit/GcNumEdit.h"
#include "libs/GCL/GResource.h"
#include "tools/Brush.h"
#include "tools/DeformationOvOb.h"
#include "tools/DeformationToolMode.h"
#include "tools/GradientToolMode.h"
#include "tools/OverlayObjects.h"
#include "tools/ToolParamsDlg.h"
#include "tools/ToolParamsTb.h"

namespace {

class ShotPanel : public ToolParamsDlg, public SelToolModeDlg, public PaintFxModeDlg, public MagicWandToolModeDlg {
public:
    ShotPanel() : ToolParamsDlg(nullptr)
    {
        GcComponentVector& c = GetControls();
        for (GcComponent* control : {static_cast<GcComponent*>(newButton), static_cast<GcComponent*>(addButton),
                                     static_cast<GcComponent*>(subtractButton)})
            c.push_back(control);
        c.push_back(NewDivider());
        c.push_back(blendMode);
        c.push_back(transparency);
        c.push_back(NewDivider());
        toleranceLabel->SetSize(72, 16);
        c.push_back(toleranceLabel);
        c.push_back(modeBox);
        for (int i = 0; i < 3; ++i) {
            labels[i]->SetSize(70, 16);
            c.push_back(labels[i]);
            c.push_back(edits[i]);
        }
        Init();
    }
};

class ToolScreenshotTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        ProgramSkins();
        lwres::RegisterProgramResources();
    }
    FakeToolHost host;
};

TEST_F(ToolScreenshotTest, ToolParamsBarWithTheSharedGroups)
{
    ShotPanel panel;
    StandInTool tool(ToolMagicWand, nullptr, &panel);
    tool.name = "MagicWand";
    ToolParamsTb bar(nullptr);
    Form()->SetBounds(0, 0, 900, 33);
    bar.SetBounds(0, 0, 900, 33);
    bar.SetParentWindow(Form());
    bar.SetToolMode(&tool);
    bar.ShowSessionButtons(GString("Ok"), GString("Cancel"));
    PaintNow();
    QRect area;
    const QImage shot = lwtest::ComposeTopLevels({Form()->Handle()}, &area);
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(lwtest::SaveScreenshot(shot, "tool_params_bar.png"));
    // The icon stands left of the first control, which begins at 52.
    EXPECT_EQ(panel.GetControls()[0]->GetLeft(), 52);
}

TEST_F(ToolScreenshotTest, EveryOverlayKindInOneRenderBlock)
{
    FakeToolFrame frame;
    frame.zoom = 2;
    host.frame = &frame;
    // A sample picture: a colour ramp.
    PixMapARGB32 block(GSize(256, 256));
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            block.GetBits()[y * 256 + x] = 0xFF000000u | (static_cast<std::uint32_t>(x) << 16) |
                                           (static_cast<std::uint32_t>(y) << 8) | 0x80u;
    const OverlayDrawContext context{0, 0, &block};
    LineOvOb line;
    line.SetPoints(GPoint(4, 4), GPoint(60, 20));
    RectOvOb rect;
    rect.SetRect(GRect(4, 26, 30, 40));
    RectOvOb ellipse;
    ellipse.SetEllipse(true);
    ellipse.SetRect(GRect(48, 33, 60, 40));
    PolygonOvOb polygon;
    polygon.SetPoints(GVector<GPoint>{GPoint(70, 4), GPoint(90, 10), GPoint(80, 25), GPoint(110, 30), GPoint(120, 8)});
    CloneSrcOvOb marker;
    marker.SetPosition(P2D(105, 45));
    // The brush outline of a round 9-pixel tip.
    auto* tool = new StandInTool(ToolPaintBrush, nullptr);
    ToolModeSrv service(ToolCreationTable{[tool] { return tool; }});
    host.service = &service;
    service.SetCurrent(ToolPaintBrush);
    LW::BrushParams p;
    p.size = p.maskSide = p.tipSide = 9;
    std::vector<std::uint8_t> mask(81, 0);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            mask[static_cast<std::size_t>(y * 9 + x)] = (x - 4) * (x - 4) + (y - 4) * (y - 4) <= 16 ? 255 : 0;
    tool->SetBrush(new LW::Brush(p, mask.data(), "round"));
    BrushOutlineOvOb outline;
    outline.SetPosition(P2D(20, 55));
    for (OverlayObject* o : std::initializer_list<OverlayObject*>{&line, &rect, &ellipse, &polygon, &marker, &outline})
        o->Paint(context);
    // The deformation frame in each mode, one quad each along the bottom, at zoom 1.
    frame.zoom = 1;
    for (DeformMode mode = 0; mode <= 4; ++mode) {
        DeformationOvOb deform;
        DeformQuad quad;
        const int left = 8 + mode * 50;
        quad.InitFromRect(GRect(left, 150, left + 36, 240));
        quad.SetCorner(1, P2D(left + 40, 160));
        deform.SetQuad(quad);
        deform.SetMode(mode);
        deform.Paint(context);
    }
    QImage shot(256, 256, QImage::Format_ARGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            shot.setPixel(x, y, block.GetBits()[y * 256 + x] | 0xFF000000u);
    EXPECT_TRUE(lwtest::SaveScreenshot(shot, "tool_overlays.png"));
}

TEST_F(ToolScreenshotTest, ToolParamsBarWithTheObjectAndTheGradientPanels)
{
    DeformationToolMode mover;
    GradientToolMode gradient;
    DeformationToolModeDlg* objectPanel = mover.GetPanel();
    objectPanel->SetChildrenEnabled(true);
    objectPanel->SetMode(0);
    // Every button wears its picture of the tools bar's skin.
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(objectPanel->GetModeButton(i)->GetPhases(), nullptr) << i;
    for (int i = 0; i < 9; ++i)
        EXPECT_NE(objectPanel->GetStepButton(i)->GetPhases(), nullptr) << i;
    EXPECT_NE(objectPanel->GetKeepAspectButton()->GetPhases(), nullptr);
    const struct {
        ToolMode* tool;
        const char* file;
    } shots[] = {{&mover, "tool_params_bar_object.png"}, {&gradient, "tool_params_bar_gradient.png"}};
    for (const auto& shot : shots) {
        ToolParamsTb bar(nullptr);
        Form()->SetBounds(0, 0, 1100, 33);
        bar.SetBounds(0, 0, 1100, 33);
        bar.SetParentWindow(Form());
        bar.SetToolMode(shot.tool);
        PaintNow();
        QRect area;
        const QImage image = lwtest::ComposeTopLevels({Form()->Handle()}, &area);
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(lwtest::SaveScreenshot(image, shot.file));
        bar.SetToolMode(nullptr);
    }
}

} // namespace
