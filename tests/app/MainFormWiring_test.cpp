// The main window's wiring to its zoom controls, window arrangement and recent-files list: the
// toolbar's controls and buttons reach the active picture window, the menu's arrangements reach
// the frame panel, the recent-files submenu comes from the settings, and a drag of the window's
// corner stops at the main window's size limits.
#include "tests/app/MainFormTestSupport.h"

#include "app/GcPictureFramePanel.h"
#include "app/PicFrame.h"
#include "app/PictureView.h"
#include "document/EditorPictures.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "kit/GcComboBox.h"
#include "kit/GcToolBar.h"
#include "kit/GcTrackBar.h"
#include "tests/GUI/SkinFormTestSupport.h"
#include "platform/win32/WinPath.h"

namespace {

using MainFormWiringTest = MainFormTest;

// The four children are checked by position, so this pins both the toolbar's contents and their
// order. The two buttons must be the same objects that FindButton returns, because the clicks
// below go through it.
TEST_F(MainFormWiringTest, TheZoomToolbarHoldsSliderComboAndButtonsThatReachTheActiveWindow)
{
    TMainForm& f = BuildShown();
    const auto& children = f.ZoomToolBar->GetChildren();
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0], f.ZoomTrackBar);
    EXPECT_EQ(children[1], f.ZoomComboBox);
    EXPECT_EQ(children[2], f.FindButton("Zoom100"));
    EXPECT_EQ(children[3], f.FindButton("ZoomFit"));

    // At 3000 x 2000 the picture is far larger than its 300 x 250 window, so fitting it must give
    // a zoom below 1.0. The starting zoom of 0.5 makes the 1.0 below the button's own doing.
    TPicFrame* frame = OpenFrame(f, new LW::Picture(GSize(3000, 2000)), GRect(0, 0, 300, 250));
    frame->SetZoom(0.5, false);
    ClickButton(f.FindButton("Zoom100"));
    EXPECT_DOUBLE_EQ(frame->GetZoom(), 1.0);
    EXPECT_EQ(Counted("ViewRealRes"), 1);
    ClickButton(f.FindButton("ZoomFit"));
    EXPECT_LT(frame->GetZoom(), 1.0);
    EXPECT_EQ(Counted("ViewFullPic"), 1);

    // The menu items run the same commands.
    f.FindMenuItem("Zoom100MI")->Click();
    EXPECT_DOUBLE_EQ(frame->GetZoom(), 1.0);
    EXPECT_EQ(Counted("ViewRealRes"), 2);

    // The zoom is set in code and the controls are then synchronised by an explicit call. The
    // slider's position is not the percentage: zoom 2.0 reads 200% in the combo box but 65 on the
    // slider.
    frame->SetZoom(2.0, false);
    f.SyncZoomControls(frame);
    EXPECT_EQ(f.ZoomComboBox->GetText(), GString("200%"));
    EXPECT_EQ(f.ZoomTrackBar->GetPosition(), 65);
}

TEST_F(MainFormWiringTest, ArrangementsFromTheWindowMenuReachTheFramePanel)
{
    TMainForm& f = BuildShown();
    TPicFrame* first = OpenFrame(f, new LW::Picture(GSize(200, 150)), GRect(5, 5, 205, 160));
    // The two windows start with different left and top edges, (5, 5) and (40, 60), so the equal
    // edges expected below can only come from the arrangements.
    TPicFrame* second = OpenFrame(f, new LW::Picture(GSize(200, 150)), GRect(40, 60, 240, 215));
    f.FindMenuItem("CascadeFramesMI")->Click();
    EXPECT_EQ(first->GetLeft() + GcPictureFramePanel::cascadeStep, second->GetLeft());
    f.FindMenuItem("TileFramesHorzMI")->Click();
    EXPECT_EQ(first->GetTop(), second->GetTop());
    EXPECT_NE(first->GetLeft(), second->GetLeft());
    f.FindMenuItem("TileFramesVertMI")->Click();
    EXPECT_EQ(first->GetLeft(), second->GetLeft());
    EXPECT_NE(first->GetTop(), second->GetTop());
}

TEST_F(MainFormWiringTest, TheRecentFilesSubmenuComesFromTheSettings)
{
    // The settings must be written before Build, which fills the submenu. The empty File2 yields
    // no item, yet File3 keeps its own number: it is the second item, with "&3" in its caption and
    // 3 as its tag. The ampersand of a&b.jpg is doubled so that the menu shows it instead of
    // underlining the next letter.
    WriteSettings("[RecentFiles]\nFile1=C:\\Fotos\\a&b.jpg\nFile2=\nFile3=C:\\Fotos\\zee.png\n");
    TMainForm& f = Build();
    TMenuItem* recent = f.FindMenuItem("MRUFilesMI");
    ASSERT_EQ(recent->Count(), 2);
    EXPECT_TRUE(recent->Visible());
    // The files as the user's own system names them; the settings keep the Windows form.
    const std::string fotos = lwplatform::DisplayPath("C:\\Fotos\\");
    EXPECT_EQ(recent->Items(0)->Caption().c_str(), "&1 " + fotos + "a&&b.jpg");
    EXPECT_EQ(recent->Items(1)->Caption().c_str(), "&3 " + fotos + "zee.png");
    EXPECT_EQ(recent->Items(1)->Tag(), 3);

    // A newly used file goes to the front and is written to the settings file at once as File1.
    f.UpdateRecentFile("C:\\Fotos\\new.tif", false);
    ASSERT_GE(recent->Count(), 1);
    EXPECT_EQ(recent->Items(0)->Caption().c_str(), "&1 " + fotos + "new.tif");
    EXPECT_NE(ReadSettingsFile().find("File1=C:\\Fotos\\new.tif"), std::string::npos);
    f.updateRecentFiles(1);
    EXPECT_EQ(Config.recentFilesNumber, 1);
    EXPECT_EQ(recent->Count(), 1);
}

TEST_F(MainFormWiringTest, DraggingTheCornerStopsAtTheMainWindowsLimits)
{
    for (bool templateEditor : {false, true}) {
        SCOPED_TRACE(templateEditor);
        TMainForm& f = BuildShown();
        // Both sides start above either pair of limits, so the drag has to shrink the window in
        // both directions.
        f.SetBounds(0, 0, 1000, 700);
        PumpMessages();
        if (templateEditor) {
            auto* picture = new LW::TemplateEditorPicture(GSize(100, 80));
            picture->SetHostWindow(f.Handle());
            OpenFrame(f, picture, GRect(0, 0, 150, 130));
            EXPECT_EQ(f.GetTemplateEditorHost(), f.Handle());
        }
        const int w = f.GetWidth();
        const int h = f.GetHeight();
        // The press lands 2 pixels inside the lower right corner. From a 1000 x 700 window the
        // move to (50, 50) asks for about 52 x 52, far below 800 x 600 and also below the 640 x
        // 480 that applies with a template editor picture open.
        PressAt(f, w - 2, h - 2);
        MoveTo(f, 50, 50);
        ReleaseAt(f, 50, 50);
        EXPECT_EQ(f.GetWidth(), templateEditor ? 640 : 800);
        EXPECT_EQ(f.GetHeight(), templateEditor ? 480 : 600);
        // The picture windows are closed before the form is dropped, and the next pass then builds
        // a new form.
        CloseFrames();
        form.reset();
    }
}

} // namespace
