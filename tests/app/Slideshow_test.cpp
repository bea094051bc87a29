// The slideshow window driven directly on the manual clock, with real files through the load
// service: the display table, stepping, looping, the interval, the edit sidecar, files that lie or
// end early, and a 16-times enlargement compared with an outside program's sampling.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>

#include "app/Config.h"
#include "app/Slideshow.h"
#include "imageio/LoaderSrv.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/ExtCtrls.h"
#include "tests/app/ShellWindowTestSupport.h"
#include "tests/support/OutsideTools.h"

namespace {

class SlideshowTest : public ShellWindowTest {
protected:
    void TearDown() override
    {
        // The window is destroyed while the surroundings set up by the base class still exist,
        // hence before the base's TearDown.
        m_window.reset();
        ShellWindowTest::TearDown();
    }

    // A PNG picture of one colour (or, with pattern, distinct pixels) in the program folder.
    std::string WritePicture(const std::string& name, int width, int height, QColor colour, bool pattern = false)
    {
        // With pattern, the red value encodes the column and the green value the row in steps of
        // 12. They wrap past 255 from index 22 on, where 264 becomes 8.
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        if (pattern)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    image.setPixel(x, y, qRgb(x * 12 % 256, y * 12 % 256, (x * 7 + y * 5) % 256));
        // The format is given explicitly, so the contents are PNG whatever the name ends in.
        EXPECT_TRUE(image.save(QString::fromStdString(HostFile(name)), "PNG"));
        return name;
    }
    void WriteBytes(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a window loads it. Binary mode keeps the bytes unchanged.
        std::ofstream(HostFile(name), std::ios::binary) << bytes;
    }
    // A window over the files of the program folder, shown at once.
    TSlideshowWindow& Start(const std::vector<std::string>& names, bool loop = true, int display = 1,
                            int interval = 5000)
    {
        // A second Start in one test replaces the window: the new one is constructed first, then
        // the old one is destroyed. References returned earlier are invalid from then on.
        m_window = std::make_unique<TSlideshowWindow>(nullptr, &m_loader);
        for (const std::string& name : names)
            m_window->files->Add((m_folder + name.c_str()).c_str());
        // The options must be set before Show, which already loads the first picture and, without
        // loop, may end the show when nothing can be read.
        m_window->loop = loop;
        m_window->display = display;
        m_window->interval = interval;
        m_window->Show();
        PaintNow();
        return *m_window;
    }
    // The colour of the picture on screen (its first pixel), or 0 with none.
    std::uint32_t ShownColour() const
    {
        // The top byte is masked off so that the result compares with plain 0xRRGGBB values. A
        // black picture also gives 0, so a test that must tell the two apart checks GetShownPixels
        // for null.
        const std::uint32_t* pixels = m_window->GetShownPixels();
        return pixels ? pixels[0] & 0xFFFFFFu : 0u;
    }
    void Key(WORD key)
    {
        // The key press is only injected here; pumping the messages delivers it, so its effect can
        // be checked as soon as Key returns.
        lwplatform::InjectKeyPress(key);
        PumpMessages();
    }
    void Tick(std::uint32_t ms)
    {
        // Time moves only by this call, and the pumping then lets a timer that has come due fire.
        // A test can therefore stop one millisecond short of the interval.
        lwplatform::test::AdvanceClock(ms);
        PumpMessages();
    }

    // Declared before the window, which holds a pointer to it: members are destroyed in reverse
    // order, so the loader outlives the window.
    LoaderSrv m_loader;
    std::unique_ptr<TSlideshowWindow> m_window;
};

constexpr std::uint32_t kRedSlideshow = 0xFF0000;
constexpr std::uint32_t kGreenSlideshow = 0x00FF00;
constexpr std::uint32_t kBlueSlideshow = 0x0000FF;

TEST(SlideLayout, FollowsTheDisplayFlagsOnTheScreen)
{
    // In display, bit 1 permits shrinking and bit 2 permits enlarging; without the matching bit a
    // picture stays at its own size, centred. For example, 100 x 50 with 3 grows by 1024 / 100 =
    // 10.24 to 1024 x 512, which leaves (768 - 512) / 2 = 128 rows above it.
    const struct {
        int w, h, display;
        TRect dest;
    } cases[] = {
        {4000, 3000, 1, TRect(0, 0, 1024, 768)},             // shrunk by 0.256
        {4000, 3000, 0, TRect(-1488, -1116, 2512, 1884)},    // unscaled, centred
        {4000, 3000, 3, TRect(0, 0, 1024, 768)},
        {4000, 3000, 2, TRect(-1488, -1116, 2512, 1884)},    // enlarging never shrinks
        {100, 50, 3, TRect(0, 128, 1024, 640)},              // enlarged 10.24 times
        {100, 50, 1, TRect(462, 359, 562, 409)},             // shrinking never enlarges
        {20, 20, 2, TRect(352, 224, 672, 544)},              // 38.4 limited to 16
        {1024, 768, 3, TRect(0, 0, 1024, 768)},
        {4000, 3, 1, TRect(0, 384, 1024, 385)},              // 0.768 rows widened to one
        {0, 0, 3, TRect(504, 376, 520, 392)},                // no size counts as 1 x 1, enlarged 16 times
    };
    for (const auto& c : cases) {
        const SlideLayout l = SlideLayout::Of(1024, 768, c.w, c.h, c.display);
        EXPECT_EQ(l.dest.left, c.dest.left) << c.w << "x" << c.h << " display " << c.display;
        EXPECT_EQ(l.dest.top, c.dest.top) << c.w << "x" << c.h << " display " << c.display;
        EXPECT_EQ(l.dest.right, c.dest.right) << c.w << "x" << c.h << " display " << c.display;
        EXPECT_EQ(l.dest.bottom, c.dest.bottom) << c.w << "x" << c.h << " display " << c.display;
    }
    // A picture one row high on screen samples from its rows at a finite step.
    const SlideLayout thin = SlideLayout::Of(1024, 768, 4000, 3, 1);
    // Steps count source pixels in units of 1/4096. Three rows squeezed into one give 3 * 4096 =
    // 12288, and the 16-times enlargement below gives 4096 / 16 = 256.
    EXPECT_EQ(thin.stepY, 12288);
    EXPECT_EQ(SlideLayout::Of(1024, 768, 20, 20, 2).stepX, 256);
    // Very wide pictures keep their positions in 64 bits.
    const SlideLayout wide = SlideLayout::Of(1024, 768, 200000000, 1, 1);
    // The step is 200000000 * 4096 / 1024 = 800000000, so the position of the last column is about
    // 818 thousand million, far beyond 32 bits.
    EXPECT_GT(wide.stepX * 1023, std::int64_t{1} << 32);
}

TEST_F(SlideshowTest, PageUpAndDownStepThroughTheListAndWrapAround)
{
    WritePicture("a.png", 4, 4, QColor(255, 0, 0));
    WritePicture("b.png", 4, 4, QColor(0, 255, 0));
    WritePicture("c.png", 4, 4, QColor(0, 0, 255));
    Start({"a.png", "b.png", "c.png"});
    EXPECT_EQ(ShownColour(), kRedSlideshow);
    // The next index already points past the picture on screen, so Page Up has to go back from the
    // shown file and not from this index.
    EXPECT_EQ(m_window->GetNext(), 1);
    const struct {
        WORD key;
        std::uint32_t colour;
    } steps[] = {
        {TSlideshowWindow::kKeyPageUp, kBlueSlideshow},      // right after the first: the last file
        {TSlideshowWindow::kKeyPageUp, kGreenSlideshow},
        {TSlideshowWindow::kKeyPageUp, kRedSlideshow},
        {TSlideshowWindow::kKeyPageDown, kGreenSlideshow},
        {TSlideshowWindow::kKeyPageDown, kBlueSlideshow},
        {TSlideshowWindow::kKeyPageDown, kRedSlideshow},     // looped
        {'X', kRedSlideshow},                                // other keys do nothing
    };
    for (const auto& s : steps) {
        Key(s.key);
        EXPECT_EQ(ShownColour(), s.colour) << s.key;
        // Stepping by hand must not stop the automatic advance, so the timer is checked after
        // every key, including the one that does nothing.
        EXPECT_TRUE(m_window->GetTimer()->Enabled());
    }
    EXPECT_TRUE(m_window->Visible());
    Key(VK_ESCAPE);
    EXPECT_FALSE(m_window->Visible());
    // A timer left running would go on loading pictures into a hidden window.
    EXPECT_FALSE(m_window->GetTimer()->Enabled());
}

TEST_F(SlideshowTest, EnterSpaceAndAClickEndTheShow)
{
    WritePicture("a.png", 4, 4, QColor(255, 0, 0));
    for (int way = 0; way < 3; ++way) {
        // Each way of ending needs a fresh show, since the previous pass has closed its window.
        Start({"a.png"});
        if (way == 0)
            Key(VK_RETURN);
        else if (way == 1)
            Key(VK_SPACE);
        else
            ClickControl(*m_window, 10, 10);
        EXPECT_FALSE(m_window->Visible()) << way;
    }
}

TEST_F(SlideshowTest, AModalShowEndsWithEscape)
{
    WritePicture("a.png", 4, 4, QColor(255, 0, 0));
    WritePicture("b.png", 4, 4, QColor(0, 255, 0));
    // This window is built by hand because Start uses Show, while here ShowModal must block until
    // the show ends.
    TSlideshowWindow window(nullptr, &m_loader);
    window.files->Add((m_folder + "a.png").c_str());
    window.files->Add((m_folder + "b.png").c_str());
    window.interval = 1000;
    int step = 0;
    // The hook drives the test from inside the modal loop: the first call moves the clock by one
    // whole interval, so the second picture comes up, and the second call presses Escape.
    const auto previous = lwplatform::test::SetModalIdleHook([&] {
        ++step;
        if (step == 1)
            lwplatform::test::AdvanceClock(1000);
        else if (step == 2)
            lwplatform::InjectKeyPress(VK_ESCAPE);
        // The limit of ten calls keeps the test from hanging if the key does not end the show; the
        // check of step afterwards tells the two endings apart.
        return step < 10;
    });
    window.ShowModal();
    // The hook refers to the local step, so the previous one is put back before this function
    // returns.
    lwplatform::test::SetModalIdleHook(previous);
    EXPECT_EQ(step, 2) << "ended by the key, not by the hook";
    EXPECT_EQ(window.GetShownPixels()[0] & 0xFFFFFFu, kGreenSlideshow) << "the timer moved on once";
    EXPECT_FALSE(window.GetTimer()->Enabled());
}

TEST_F(SlideshowTest, AnUnreadableFileStaysBlackWithLoopAndEndsTheShowWithout)
{
    WriteBytes("broken.png", "not a picture at all");
    Start({"broken.png"}, true);
    EXPECT_TRUE(m_window->Visible());
    EXPECT_EQ(m_window->GetShownPixels(), nullptr);
    // A whole interval passes, so the list comes round to the same file; failing again must
    // neither close the window nor show anything.
    Tick(5000);
    EXPECT_TRUE(m_window->Visible());
    EXPECT_EQ(m_window->GetShownPixels(), nullptr);

    Start({"broken.png"}, false);
    // The only file fails and there is no loop to go round, so the show has ended before Start
    // returns.
    EXPECT_FALSE(m_window->Visible());
}

TEST_F(SlideshowTest, TheIntervalCountsFromTheEndOfTheLastLoad)
{
    WritePicture("a.png", 4, 4, QColor(255, 0, 0));
    WritePicture("b.png", 4, 4, QColor(0, 255, 0));
    WritePicture("c.png", 4, 4, QColor(0, 0, 255));
    Start({"a.png", "b.png", "c.png"}, false, 1, 5000);
    Tick(4999);
    EXPECT_EQ(ShownColour(), kRedSlideshow);
    Tick(1);
    EXPECT_EQ(ShownColour(), kGreenSlideshow);
    // A step by key starts the interval again.
    Tick(3000);
    // The key comes 3000 ms into the green picture's interval. Had the old interval gone on, the
    // timer would fire 2000 ms later; the window still being visible after another 4999 ms shows
    // that the count began anew.
    Key(TSlideshowWindow::kKeyPageDown);
    EXPECT_EQ(ShownColour(), kBlueSlideshow);
    Tick(4999);
    EXPECT_TRUE(m_window->Visible());
    Tick(1);
    EXPECT_FALSE(m_window->Visible()) << "the end of a list without loop";
}

TEST_F(SlideshowTest, TheEditSidecarIsAppliedWhenTheSettingSaysSo)
{
    WritePicture("turned.png", 30, 20, QColor(10, 20, 30));
    // The sidecar is found by its name: the picture's base name with the ending jpx.
    WriteBytes("turned.jpx", "[Detail]\nRotation=90\n");
    for (bool on : {true, false}) {
        // The setting is changed before Start, because the picture is loaded there. The quarter
        // turn swaps the sides, 30 x 20 becoming 20 x 30, and with the setting off the file's own
        // size stays.
        Config.jpxSidecar = on;
        Start({"turned.png"});
        ASSERT_NE(m_window->GetShownPixels(), nullptr);
        EXPECT_EQ(m_window->GetShown().width, on ? 20 : 30);
        EXPECT_EQ(m_window->GetShown().height, on ? 30 : 20);
    }
}

TEST_F(SlideshowTest, FilesThatLieOrEndEarlyAreSkippedLikeUnreadableOnes)
{
    // A PNG whose header claims 20000 x 20000 pixels (over the codecs' cap), one claiming
    // 3000 x 3000 with nothing behind its header, and a real one cut in half.
    WritePicture("whole.png", 64, 64, QColor(0, 0, 0), true);
    const std::string whole = ReadHostFile("whole.png");
    auto header = [&](std::uint32_t side) {
        // The first 33 bytes of a PNG are its 8-byte signature and the 25-byte IHDR chunk. Width
        // and height stand at offsets 16 and 20, four bytes each with the highest first, so a side
        // of 20000 is written as 00 00 4E 20.
        std::string bytes = whole.substr(0, 33);
        for (int i = 0; i < 2; ++i)
            for (int b = 0; b < 4; ++b)
                bytes[static_cast<std::size_t>(16 + i * 4 + b)] = static_cast<char>(side >> (24 - 8 * b));
        return bytes;
    };
    WriteBytes("huge.png", header(20000));
    WriteBytes("empty.png", header(3000));
    WriteBytes("cut.png", whole.substr(0, whole.size() / 2));
    WritePicture("good.png", 4, 4, QColor(0, 255, 0));
    // Alone, each leaves the screen black: no picture is shown for a failed load.
    for (const char* name : {"huge.png", "empty.png", "cut.png"}) {
        // The show loops by default, which is why the window stays open with nothing to show.
        Start({name});
        EXPECT_EQ(m_window->GetShownPixels(), nullptr) << name;
        EXPECT_TRUE(m_window->Visible()) << name;
    }
    // No time passes and no key is pressed: the three failing files are passed over within the
    // first load, until the fourth can be shown.
    Start({"huge.png", "empty.png", "cut.png", "good.png"});
    EXPECT_EQ(ShownColour(), kGreenSlideshow);
    // The index is now equal to the number of files. The wrap to the start is left to the next
    // step.
    EXPECT_EQ(m_window->GetNext(), 4);
    EXPECT_EQ(m_window->GetShown().width, 4);
}

TEST_F(SlideshowTest, AVeryWidePictureShowsOneRowWithoutFault)
{
    WritePicture("wide.png", 4000, 3, QColor(0, 0, 0), true);
    Start({"wide.png"}, true, 1);
    ASSERT_NE(m_window->GetShownPixels(), nullptr);
    // The layout is computed again from the window's real client size, so the test does not depend
    // on one screen size.
    const SlideLayout l = SlideLayout::Of(m_window->ClientWidth(), m_window->ClientHeight(), 4000, 3, 1);
    EXPECT_EQ(l.dest.bottom - l.dest.top, 1);
    PaintNow();
    const QImage screen = lwplatform::PresentedTopLevelImage(m_window->Handle());
    ASSERT_FALSE(screen.isNull());
    // Equal sizes mean that positions in the image are client positions, so the layout's rectangle
    // can be used without an offset.
    ASSERT_EQ(screen.size(), QSize(m_window->ClientWidth(), m_window->ClientHeight())) << "no frame";
    const QPoint origin(0, 0);
    // The row shown is the picture's middle row (sampled at the centre), black above and below.
    const int y = origin.y() + l.dest.top;
    // The source column under the first screen pixel, taken at the pixel's centre. On a screen
    // 1024 wide the step is 4000 * 4096 / 1024 = 16000, half of it is 8000, and shifting by 12
    // bits gives column 1.
    const std::int64_t column = (std::int64_t{0} * l.stepX + l.stepX / 2) >> 12;
    // This is the pattern of WritePicture for row 1, the middle one of three: green is 1 * 12, and
    // the row adds 5 to blue.
    const QRgb expected = qRgb(static_cast<int>(column * 12 % 256), 12, static_cast<int>((column * 7 + 5) % 256));
    EXPECT_EQ(screen.pixel(origin.x() + l.dest.left, y) & 0xFFFFFF, expected & 0xFFFFFF);
    EXPECT_EQ(screen.pixel(origin.x() + l.dest.left, y - 1) & 0xFFFFFF, 0u);
    EXPECT_EQ(screen.pixel(origin.x() + l.dest.left, y + 1) & 0xFFFFFF, 0u);
}

TEST_F(SlideshowTest, SixteenTimesEnlargementEqualsAnOutsideSampling)
{
    const char* convert = "/usr/bin/convert";
    LW_REQUIRE_OUTSIDE(std::filesystem::exists(convert), convert);
    WritePicture("small.png", 20, 20, QColor(0, 0, 0), true);
    // The sample operation repeats pixels without blending them, so each source pixel becomes a
    // plain block of 16 x 16 that can be compared exactly.
    const std::string command =
        std::string(convert) + " '" + HostFile("small.png") + "' -sample 1600% 'PNG24:" + HostFile("sampled.png") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const QImage oracle(QString::fromStdString(HostFile("sampled.png")));
    ASSERT_EQ(oracle.size(), QSize(320, 320));

    Start({"small.png"}, true, 2);
    const int w = m_window->ClientWidth();
    const int h = m_window->ClientHeight();
    // On a smaller screen the picture would be limited by the screen before it reached 16 times,
    // and the comparison would not line up.
    ASSERT_GE(std::min(w, h), 320) << "the screen is too small for a 16-times enlargement";
    const SlideLayout l = SlideLayout::Of(w, h, 20, 20, 2);
    ASSERT_EQ(l.dest.right - l.dest.left, 320);
    PaintNow();
    const QImage screen = lwplatform::PresentedTopLevelImage(m_window->Handle());
    ASSERT_FALSE(screen.isNull());
    ASSERT_EQ(screen.size(), QSize(w, h)) << "no frame";
    const QPoint origin(0, 0);
    // Pixels are compared by colour alone, without the top byte, and no difference is tolerated,
    // so a block edge shifted by a single pixel fails the test.
    int differences = 0;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 320; ++x)
            differences += (screen.pixel(origin.x() + l.dest.left + x, origin.y() + l.dest.top + y) & 0xFFFFFF) !=
                           (oracle.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(differences, 0);
    // The pixel just left of the picture must be black, so the enlargement does not spill over its
    // rectangle.
    EXPECT_EQ(screen.pixel(origin.x() + l.dest.left - 1, origin.y() + l.dest.top) & 0xFFFFFF, 0u);
    EXPECT_TRUE(SaveScreenshot(m_window->Handle(), "slideshow.png"));
}

} // namespace
