// Picture windows opened by the main window: the window of a file found whatever the case, a new
// window with its callbacks, its size in the frame panel and the object manager for layered
// pictures.
#include "tests/app/MainFormTestSupport.h"

#include "app/Config.h"
#include "document/Object.h"
#include "libs/GUI/GcForm.h"

namespace {

using MainFormOpenTest = MainFormTest;

TEST_F(MainFormOpenTest, TheWindowOfAFileIsFoundIgnoringCase)
{
    TMainForm& f = BuildShown();
    auto* picture = new LW::Picture(GSize(100, 80));
    picture->SetFileName("C:\\Fotos\\Urlaub.JPG");
    TPicFrame* frame = OpenFrame(f, picture, GRect(5, 5, 205, 160));
    EXPECT_EQ(f.FindFrameOfFile("c:\\fotos\\urlaub.jpg"), frame);
    EXPECT_EQ(f.FindFrameOfFile("c:\\fotos\\urlaub.png"), nullptr);
}

TEST_F(MainFormOpenTest, ANewWindowTakesThePictureWithItsCallbacksAndFitsThePanel)
{
    const bool savedAutoSize = Config.autoSize;
    TMainForm& f = BuildShown();
    if (f.PicBrowserHost->IsVisible())
        f.PicBrowserTwMIClick();
    const GSize panel = f.GetFramePanelSize();
    ASSERT_GT(panel.cx, 300);

    const struct {
        const char* name;
        bool autoSize;
        GSize size;
        bool zoomOne;
    } cases[] = {
        {"small, AutoSize on", true, GSize(120, 90), true},
        {"large, AutoSize on", true, GSize(panel.cx * 3, panel.cy * 2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config.autoSize = c.autoSize;
        auto* picture = new LW::Picture(c.size);
        TPicFrame* frame = f.AddPictureWindow(picture);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->GetPicture(), picture);
        EXPECT_EQ(f.FramePanel->FindFrame(picture), frame);
        if (c.zoomOne) {
            EXPECT_DOUBLE_EQ(frame->GetZoom(), 1.0);
        } else {
            EXPECT_LT(frame->GetZoom(), 0.5);
            EXPECT_LE(frame->GetWidth(), panel.cx);
            EXPECT_LE(frame->GetHeight(), panel.cy);
        }
        // The change callback reaches the main window: a second layer opens the object manager.
        ASSERT_TRUE(picture->AddLayer(new LW::Object(GPoint(0, 0), GSize(10, 10), picture), true, 0, 0, -1));
        f.FramePanel->ActivateFrame(frame);
        EXPECT_TRUE(f.ObjectManagerHost->IsVisible());
        f.ObjectManagerHost->SetVisible(false);
        f.AutoShowObjectManager = true;
        delete frame;
    }
    EXPECT_EQ(Counted("OpenImageWinCount001"), 2);
    Config.autoSize = savedAutoSize;
}

TEST_F(MainFormOpenTest, APictureThatCannotBePreparedStaysWithTheCaller)
{
    TMainForm& f = BuildShown();
    LW::Picture picture(GSize(50, 40));
    ASSERT_TRUE(picture.PushDefaultModalSession());
    // A second default session cannot be pushed.
    EXPECT_EQ(f.AddPictureWindow(&picture), nullptr);
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 0);
    EXPECT_EQ(Counted("OpenImageWinCount001"), 0);
}

} // namespace

namespace {

TEST_F(MainFormOpenTest, AMissingFileIsReportedInQuotesAndAnOpenOneIsOnlyRaised)
{
    TMainForm& f = BuildShown();
    auto* picture = new LW::Picture(GSize(100, 80));
    picture->SetFileName("C:\\Fotos\\Urlaub.JPG");
    TPicFrame* frame = OpenFrame(f, picture, GRect(5, 5, 205, 160));
    m_messages.clear();
    EXPECT_EQ(f.OpenPictureFile("c:\\fotos\\URLAUB.jpg"), frame);
    EXPECT_TRUE(m_messages.empty());

    EXPECT_EQ(f.OpenPictureFile("C:\\nirgends\\weg.jpg"), nullptr);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find("\"C:\\nirgends\\weg.jpg\""), std::string::npos) << m_messages[0];
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 1);
    EXPECT_EQ(Counted("OpenedImages"), 0);
}

} // namespace
