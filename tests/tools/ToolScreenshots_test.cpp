// Screenshots for review: the tool-parameter bar showing a panel of the three shared groups, and
// one render block over a sample picture holding every overlay kind and the deformation frame in
// each of its five modes.
#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/support/ScreenshotChecks.h"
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

// The rectangle of a component in a picture of the screen area `area`.
QRect ShotRectOfTool(GcComponent& component, const QRect& area)
{
    const POINT p = ScreenPointOf(component, GPoint(0, 0));
    return QRect(p.x - area.left(), p.y - area.top(), component.GetWidth(), component.GetHeight());
}

// The pixels of `r` unlike the bar's ground in their row, read at column `groundX` (the bar's
// ground is a vertical gradient).
int InkOfTool(const QImage& shot, const QRect& r, int groundX)
{
    int count = 0;
    const QRect inside = r & shot.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += lwtest::NearColour(shot.pixel(x, y), shot.pixel(groundX, y), 24) ? 0 : 1;
    return count;
}

// What the bar shows of a tool: its icon left of the first control, and every control of the
// panel drawn where it stands (more than its ground), with the ink of its text or its picture.
void ExpectToolBarDrawn(const QImage& shot, const QRect& area, ToolParamsTb& bar, GcComponentVector& controls)
{
    ASSERT_FALSE(controls.empty());
    const QRect barRect = ShotRectOfTool(bar, area);
    GcComponent* last = controls.back();
    const int groundX = ShotRectOfTool(*last, area).right() + 6;
    ASSERT_LT(groundX, barRect.right());
    const QRect icon(barRect.left(), barRect.top(), ShotRectOfTool(*controls[0], area).left() - barRect.left(),
                     barRect.height());
    EXPECT_GT(InkOfTool(shot, icon, groundX), 80) << "the tool's icon";
    for (GcComponent* c : controls) {
        if (!c->IsVisible())
            continue;
        const QRect r = ShotRectOfTool(*c, area);
        SCOPED_TRACE(std::string(c->GetCaption().c_str()) + " at " + std::to_string(r.left()));
        EXPECT_GT(InkOfTool(shot, r, groundX), r.width() * r.height() / 10) << "the control is drawn";
        if (dynamic_cast<GcLabel*>(c) || dynamic_cast<GcNumEdit*>(c) || dynamic_cast<GcComboBox*>(c)) {
            EXPECT_GT(lwtest::CountDark(shot, r, 110), 15) << "its text";
        }
    }
}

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
    ExpectToolBarDrawn(shot, area, bar, panel.GetControls());
    // The session buttons at the right end: a green tick and a red cross.
    const QRect ok = ShotRectOfTool(*bar.GetOkButton(), area);
    const QRect cancel = ShotRectOfTool(*bar.GetCancelButton(), area);
    EXPECT_GT(lwtest::CountPixels(shot, ok, [](QRgb p) { return qGreen(p) > 120 && qRed(p) < 100 && qBlue(p) < 100; }),
              20);
    EXPECT_GT(lwtest::CountPixels(shot, cancel, [](QRgb p) { return qRed(p) > 150 && qGreen(p) < 80 && qBlue(p) < 80; }),
              20);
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
    // Each overlay changed the ramp where it stands (at zoom 2 for the first six: picture
    // coordinates doubled), and nothing changed where none stands.
    auto changed = [&](const QRect& r) {
        int n = 0;
        const QRect inside = r & shot.rect();
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QRgb ramp = (static_cast<QRgb>(x) << 16) | (static_cast<QRgb>(y) << 8) | 0x80u;
                n += (shot.pixel(x, y) & 0xFFFFFFu) != ramp ? 1 : 0;
            }
        return n;
    };
    const struct {
        const char* what;
        QRect area;
    } drawn[] = {{"line", QRect(4, 4, 120, 40)},           {"rectangle", QRect(4, 48, 62, 36)},
                 {"ellipse", QRect(68, 48, 60, 36)},       {"polygon", QRect(136, 4, 110, 60)},
                 {"clone marker", QRect(196, 76, 28, 28)}, {"brush outline", QRect(26, 96, 30, 30)}};
    for (const auto& d : drawn)
        EXPECT_GT(changed(d.area), 10) << d.what;
    for (int mode = 0; mode <= 4; ++mode)
        EXPECT_GT(changed(QRect(8 + mode * 50, 150, 44, 92)), 40) << "deformation frame in mode " << mode;
    EXPECT_EQ(changed(QRect(250, 250, 6, 6)), 0) << "the ramp outside the overlays";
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
        SCOPED_TRACE(shot.file);
        ExpectToolBarDrawn(image, area, bar, shot.tool->GetParamsDlg()->GetControls());
        bar.SetToolMode(nullptr);
    }
}

} // namespace
