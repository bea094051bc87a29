// Screenshots for review, from the main window's presented image: the tool-parameter bar with the
// paint brush's panel and with the selection-shape panel, and a picture window after a soft stroke
// and a feathered ellipse selection with its outline.
#include "tests/app/MainFormTestSupport.h"
#include "tests/support/ScreenshotChecks.h"
#include "tests/support/Screenshots.h"

#include <filesystem>

#include "app/ProgramWiring.h"
#include "kit/GcButton.h"
#include "document/Selection.h"
#include "kit/GcNumEdit.h"
#include "platform/win32/WinWindowHost.h"
#include "tools/Brush.h"
#include "tools/BrushSrv.h"
#include "tools/BrushToolModes.h"
#include "tools/SelFormToolMode.h"
#include "tools/SelFormToolModeDlg.h"
#include "tools/ToolHost.h"
#include "tools/ToolParamsTb.h"

namespace {

class PaintToolsScreenshotTest : public MainFormTest {
protected:
    void AddFactories(CoreFactories& f) override
    {
        // The program's brush service, reading the delivered templates from the program folder.
        std::filesystem::create_directories(m_host + "/Brushes");
        std::filesystem::copy_file(std::filesystem::path(lwplatform::ProgramFolderHost()) / "Brushes" / "brshs.dat",
                                   m_host + "/Brushes/brshs.dat");
        // The core reads them through the tools' host, which the wiring replaces after the start.
        m_startHost.folder = GString(m_folder);
        SetToolHost(&m_startHost);
        f.brushSrv = [] { return new BrushSrv(); };
        // The paint sessions attach their effects from the registry.
        f.effectSrv = CoreFactories::Standard().effectSrv;
    }
    // The program folder for the brush service while the core starts.
    struct StartToolHost final : ToolHost {
        GString ProgramFolder() const override { return folder; }
        GString folder;
    } m_startHost;
    void TearDown() override
    {
        CloseFrames();
        form.reset();
        UnwireProgram();
        SetToolHost(nullptr);
        SetSkinSrv(&ProgramSkins());
        MainFormTest::TearDown();
    }
    // The part of the main window's presented image that a child window covers.
    static QImage PartOf(TMainForm& f, HWND child)
    {
        lwplatform::PaintPendingWindows();
        const QImage image = lwplatform::PresentedTopLevelImage(f.Handle());
        RECT top{};
        RECT window{};
        GetWindowRect(f.Handle(), &top);
        GetWindowRect(child, &window);
        return image.copy(window.left - top.left, window.top - top.top, window.right - window.left,
                          window.bottom - window.top);
    }
    // The part a component of the main window covers.
    static QImage PartOf(TMainForm& f, GcComponent& c)
    {
        lwplatform::PaintPendingWindows();
        const QImage image = lwplatform::PresentedTopLevelImage(f.Handle());
        const GPoint at = c.ClientToScreen(GPoint(0, 0));
        RECT window{};
        GetWindowRect(f.Handle(), &window);
        return image.copy(at.x - window.left, at.y - window.top, c.GetWidth(), c.GetHeight());
    }
    // A drag in the picture window as the window delivers it (left button).
    static void DragIn(TPicFrame* frame, ToolMode& tool, const GPoint& from, const GPoint& to)
    {
        tool.MouseDown(frame, frame->PictureToClient(from), from, 0, ToolButtonLeft);
        for (int i = 1; i <= 8; ++i) {
            const GPoint p(from.x + (to.x - from.x) * i / 8, from.y + (to.y - from.y) * i / 8);
            tool.MouseMove(frame, frame->PictureToClient(p), p, 8);
        }
        tool.MouseUp(frame, frame->PictureToClient(to), to, 0, ToolButtonLeft);
    }
};

TEST_F(PaintToolsScreenshotTest, PanelsInTheBarAndAPictureAfterASoftStrokeAndAFeatheredEllipse)
{
    WorkAreaHost screen(RECT{0, 0, 1280, 1024});
    WireProgram(core());
    // This core has no skin service of its own: the panels and windows take the program's skins.
    SetSkinSrv(&ProgramSkins());
    TMainForm& f = BuildShown();
    auto* picture = new LW::Picture(GSize(240, 150));
    TPicFrame* frame = OpenFrame(f, picture, GRect(5, 5, 605, 445));
    // A light ground with a gradient, so the stroke's soft edge and the outline show.
    PixMapARGB32* map = picture->GetBackground()->GetPixMap();
    for (int y = 0; y < map->GetHeight(); ++y)
        for (int x = 0; x < map->GetWidth(); ++x)
            map->GetBits()[y * map->GetWidth() + x] = 0xFF000000u | static_cast<std::uint32_t>((200 + x / 8) << 16 | (210 + y / 10) << 8 | 230);
    picture->AddDirtyRect(picture->GetBounds());
    frame->Refresh();

    PaintBrushToolMode paint;
    ASSERT_NE(paint.GetBrush(), nullptr) << "the brush service reached the tool";
    ASSERT_NE(f.ToolParamsBar, nullptr);
    f.ToolParamsBar->SetToolMode(&paint);
    const QImage paintBar = PartOf(f, *f.ToolParamsBar);
    EXPECT_TRUE(lwtest::SaveScreenshot(paintBar, "tool_params_paint_panel.png"));
    EXPECT_GT(lwtest::CountDark(paintBar, paintBar.rect()), 100) << "the panel's texts and controls";

    SelFormToolMode shape;
    f.ToolParamsBar->SetToolMode(&shape);
    shape.GetPanel()->GetEllipseButton()->PushDown();
    shape.GetPanel()->GetFeatherEdit()->SetValue(12);
    const QImage shapeBar = PartOf(f, *f.ToolParamsBar);
    EXPECT_TRUE(lwtest::SaveScreenshot(shapeBar, "tool_params_selection_shape_panel.png"));
    EXPECT_NE(shapeBar, paintBar);

    // A soft, wide stroke across the picture, then a feathered ellipse beside it.
    LW::Brush* soft = dynamic_cast<LW::Brush*>(paint.GetBrush())->Clone();
    soft->SetSize(36);
    soft->SetSoft(80);
    paint.SetBrush(soft);
    const LW::ModalSession* before = picture->GetTopModalSession();
    DragIn(frame, paint, GPoint(25, 40), GPoint(215, 65));
    EXPECT_EQ(picture->GetTopModalSession(), before) << "the stroke's session closed";
    EXPECT_TRUE(picture->CanUndo());
    DragIn(frame, shape, GPoint(150, 105), GPoint(200, 135));
    EXPECT_FALSE(picture->GetSelection()->IsEmpty());
    frame->Refresh();
    const QImage window = PartOf(f, frame->Handle());
    EXPECT_TRUE(lwtest::SaveScreenshot(window, "picture_soft_stroke_feathered_ellipse.png"));
    // The stroke in the foreground colour: strongly red pixels.
    int red = 0;
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x) {
            const QRgb c = window.pixel(x, y);
            red += qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80;
        }
    EXPECT_GT(red, 500);
    f.ToolParamsBar->SetToolMode(nullptr);
}

} // namespace
