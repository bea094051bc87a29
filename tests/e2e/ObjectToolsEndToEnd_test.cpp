// The crop, horizon, gradient and zoom tools in the built program, driven with the mouse and the
// keys on the test picture, each result checked on the screen and undone with Ctrl+Z.
#include <gtest/gtest.h>

#include "kit/GButtonPhases.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/CommandCheck.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/TestPicture.h"
#include "tests/e2e/ToolbarButtons.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

#include <QImage>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace lwtest;

// A phase picture of a tools-bar button as an image.
QImage ObjToolsButtonImage(const char* phase, int index)
{
    GSkin* skin = ProgramSkins().GetToolsTbButtonsSkin();
    GButtonPhases* phases = skin ? skin->GetButtonPhases(phase) : nullptr;
    const GBitmap* bitmap = phases ? phases->GetPhase(index) : nullptr;
    if (!bitmap || !bitmap->GetPixels())
        return {};
    QImage image(bitmap->GetWidth(), bitmap->GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x)
            image.setPixel(x, y, bitmap->GetPixels()[y * bitmap->GetWidth() + x]);
    return image;
}

// Where the layer panel opens at the main window's right on the first paste: its first rows.
const QRect kObjToolsLayerRows(1095, 120, 175, 60);

// Pastes the clipboard (Ctrl+V) as an object over the active picture (`whole`, pasted at its
// top left corner). The layer panel opens beside the pictures and their windows make room for it;
// the object tool takes the object and draws its frame over the picture's edges. The object's
// inside (`inner`) where it stands then, the same place in two reads in a row; the report at the
// bound.
std::optional<QPoint> ObjToolsPaste(ProgramHarness& program, const QImage& whole, const QImage& inner, std::string& report)
{
    const QImage noPanel = program.X().Grab(kObjToolsLayerRows);
    if (!program.X().Key("ctrl+v")) {
        report = "Ctrl+V could not be sent";
        return std::nullopt;
    }
    std::optional<QPoint> at;
    std::optional<QPoint> last;
    bool panel = false;
    bool framed = false;
    const ScreenWait pasted = program.WaitForScreen(
        "the layer panel and the pasted object in its frame where it stays",
        [&](const QImage& now) {
            panel = !SamePixels(now.copy(kObjToolsLayerRows), noPanel);
            framed = !FindOnScreen(now, whole).has_value();
            at = panel && framed ? FindOnScreen(now, inner) : std::nullopt;
            const bool same = at && at == last;
            last = at;
            return same;
        },
        10s,
        [&](const QImage&) {
            return std::string(panel ? "the layer panel shows" : "no layer panel") +
                   (framed ? ", the picture's edges covered" : ", the picture whole, without a frame") +
                   (at ? ", the object at " + std::to_string(at->x()) + "," + std::to_string(at->y()) : ", no object");
        });
    report = pasted.report;
    return pasted ? at : std::nullopt;
}

class ObjectToolsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        program = StartWithPicture();
        ASSERT_TRUE(program->Started()) << program->StartError();
        ASSERT_TRUE(program->WaitForMainWindow()) << program->Log();
        const std::optional<QPoint> at = Find(picture);
        ASSERT_TRUE(at) << "the picture is not on the screen";
        origin = *at;
    }
    std::optional<QPoint> Find(const QImage& image)
    {
        std::optional<QPoint> at;
        PollUntil([&] { return (at = FindOnScreen(program->X().Grab(), image)).has_value(); }, 10s);
        return at;
    }
    bool Gone(const QImage& image)
    {
        return PollUntil([&] { return !FindOnScreen(program->X().Grab(), image).has_value(); }, 10s);
    }
    // Clicks the tool's button in the tools bar (its normal or its pressed picture).
    void ChooseTool(const char* phase)
    {
        std::optional<QPoint> at;
        QImage shown;
        const ScreenWait found = program->WaitForScreen(std::string("the ") + phase + " button", [&](const QImage& screen) {
            for (int index : {0, 4}) {
                shown = ObjToolsButtonImage(phase, index);
                if (!shown.isNull() && (at = FindButtonPicture(screen, shown, QRect(0, 40, 1280, 700))))
                    return true;
            }
            return false;
        });
        ASSERT_TRUE(found) << phase << " button not on the screen: " << found.report;
        program->X().Click(at->x() + shown.width() / 2, at->y() + shown.height() / 2);
        // Chosen, the button stays down: it shows its pressed picture.
        const QImage pressed = ObjToolsButtonImage(phase, 4);
        ASSERT_FALSE(pressed.isNull()) << phase << " has no pressed picture";
        const QRect button = QRect(*at, pressed.size()).adjusted(-2, -2, 2, 2);
        const ScreenWait chosen = program->WaitForScreen(
            std::string("the ") + phase + " button down",
            [&](const QImage& place) { return FindButtonPicture(place, pressed, place.rect()).has_value(); }, 10s, {},
            button);
        ASSERT_TRUE(chosen) << chosen.report;
    }
    // Input goes to the program in order: what follows a drag reaches it after the drag's release.
    void Drag(int x0, int y0, int x1, int y1)
    {
        program->X().Drag(origin.x() + x0, origin.y() + y0, origin.x() + x1, origin.y() + y1);
    }
    bool ShowsAt(const QImage& image, const QPoint& at)
    {
        return PollUntil([&] { return SamePixels(program->X().Grab(QRect(at, image.size())), image); }, 10s);
    }
    // For a failure message: whether the screen shows `band` of the picture without its last
    // column or row instead.
    std::string ShorterCropNote(const QRect& band)
    {
        const QImage screen = program->X().Grab();
        if (FindOnScreen(screen, picture.copy(band.adjusted(0, 0, -1, 0))))
            return "; the picture shown is that part without its last column";
        if (FindOnScreen(screen, picture.copy(band.adjusted(0, 0, 0, -1))))
            return "; the picture shown is that part without its last row";
        return "";
    }
    // Right of and below the cropped part shown at `at`, the column and the row of the picture
    // that lay beyond `band` do not show: the crop kept `band` and no more.
    void ExpectNothingBeyond(const QPoint& at, const QRect& band)
    {
        const QImage screen = program->X().Grab();
        int column = 0, row = 0;
        for (int y = 0; y < band.height(); ++y)
            column += (screen.pixel(at.x() + band.width(), at.y() + y) & 0xFFFFFFu) ==
                      (picture.pixel(band.right() + 1, band.top() + y) & 0xFFFFFFu);
        for (int x = 0; x < band.width(); ++x)
            row += (screen.pixel(at.x() + x, at.y() + band.height()) & 0xFFFFFFu) ==
                   (picture.pixel(band.left() + x, band.bottom() + 1) & 0xFFFFFFu);
        EXPECT_EQ(column, 0) << "pixels of the picture's column " << band.right() + 1 << " beside the crop";
        EXPECT_EQ(row, 0) << "pixels of the picture's row " << band.bottom() + 1 << " below the crop";
    }
    // Waits for the crop frame around `band` with the picture darkened outside it: the picture's
    // pixels well inside the band as they are, every pixel well outside it no brighter than the
    // picture's and some darker. The frame's edges and handles lie between the two and are not
    // looked at. The grab of the picture's place, and what it showed at the bound.
    ScreenWait WaitForCropFrame(const QRect& band)
    {
        const QRect inside = band.adjusted(6, 6, -6, -6);
        const QRect around = band.adjusted(-6, -6, 6, 6);
        const auto brightness = [](QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); };
        int changedInside = 0, brighterOutside = 0, darkerOutside = 0;
        const auto count = [&](const QImage& now) {
            changedInside = brighterOutside = darkerOutside = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    const QRgb shown = now.pixel(x, y);
                    const QRgb was = picture.pixel(x, y);
                    if (inside.contains(x, y))
                        changedInside += (shown & 0xFFFFFFu) != (was & 0xFFFFFFu);
                    else if (!around.contains(x, y)) {
                        brighterOutside += brightness(shown) > brightness(was);
                        darkerOutside += brightness(shown) < brightness(was);
                    }
                }
        };
        return program->WaitForScreen(
            "the crop frame around " + std::to_string(band.width()) + " x " + std::to_string(band.height()) +
                " pixels with the picture darkened outside it",
            [&](const QImage& now) {
                count(now);
                return changedInside == 0 && brighterOutside == 0 && darkerOutside > 0;
            },
            10s,
            [&](const QImage& now) {
                count(now);
                return std::to_string(changedInside) + " pixels changed inside the frame, " +
                       std::to_string(darkerOutside) + " darker and " + std::to_string(brighterOutside) +
                       " brighter outside it";
            },
            QRect(origin, picture.size()));
    }
    void Undo()
    {
        ASSERT_TRUE(program->X().Key("ctrl+z"));
        ASSERT_TRUE(Find(picture)) << "Ctrl+Z brings the picture back";
    }

    const QImage picture = EndToEndPicture();
    std::unique_ptr<ProgramHarness> program;
    QPoint origin;
};

TEST_F(ObjectToolsEndToEnd, CropHorizonGradientAndZoomWorkOnThePictureAndUndo)
{
    // Crop: a band from (10, 10) to the pixel (39, 29), Enter: the window shows that part alone,
    // its last column and row included and nothing of the picture beyond them. A band 49 pixels
    // wide is one whose right edge comes back as 58.99... through the frame's mapping.
    ChooseTool("Crop");
    for (const QRect& band : {QRect(10, 10, 30, 20), QRect(10, 10, 49, 20)}) {
        SCOPED_TRACE(testing::Message() << "band " << band.width() << " x " << band.height());
        Drag(band.left(), band.top(), band.right(), band.bottom());
        // The frame and the shading outside it lie over the picture: Enter is typed once they show.
        const QRect pictureArea(origin, picture.size());
        const ScreenWait shaded = WaitForCropFrame(band);
        ASSERT_TRUE(shaded) << "no crop frame or shading over the picture: " << shaded.report;
        ASSERT_TRUE(Gone(picture)) << "no crop frame or shading over the picture";
        const QImage framed = shaded.screen;
        if (band.width() == 30)
            SaveScreenshot(program->X().Grab(), "crop_tool_shading_program.png");
        ASSERT_TRUE(program->X().Key("Return"));
        // Taken, the crop leaves the frame's place and the window shows the part kept.
        const QImage cropped = picture.copy(band);
        std::optional<QPoint> at;
        const ScreenWait taken = program->WaitForScreen("the cropped picture, " + std::to_string(band.width()) + " x " +
                                                            std::to_string(band.height()) + " pixels, in place of the frame",
                                                        [&](const QImage& now) {
                                                            return !SamePixels(now.copy(pictureArea), framed) &&
                                                                   (at = FindOnScreen(now, cropped)).has_value();
                                                        });
        ASSERT_TRUE(taken) << "Enter did not crop: " << taken.report << ShorterCropNote(band);
        ExpectNothingBeyond(*at, band);
        Undo();
    }

    // Horizon: a slanted line; the release straightens the picture (turned, it is another).
    ChooseTool("Horizon");
    Drag(5, 10, 60, 20);
    EXPECT_TRUE(Gone(picture)) << "the picture turned";
    Undo();

    // Gradient: a drag across the picture fills it with the current gradient.
    const QRect toolbar(0, 0, 1280, 130);
    const QImage toolbarBefore = program->X().Grab(toolbar);
    ChooseTool("Gradient");
    const ScreenWait gradientPanel = program->WaitForScreenChange("the gradient tool's panel", toolbarBefore, 10s, toolbar);
    ASSERT_TRUE(gradientPanel) << gradientPanel.report;
    SaveScreenshot(gradientPanel.screen, "gradient_panel_toolbar_program.png");
    Drag(0, 24, 63, 24);
    EXPECT_TRUE(Gone(picture)) << "the picture filled";
    Undo();

    // Zoom: a click doubles the zoom, centred on the clicked point.
    ChooseTool("Zoom");
    program->X().Click(origin.x() + 32, origin.y() + 24);
    const QImage doubled = picture.copy(24, 18, 16, 12).scaled(32, 24);
    EXPECT_TRUE(Find(doubled)) << "the middle of the picture at twice its size";
}

// A crop frame given up with Esc and a new band dragged at once from the same corner: the new
// drag is no double click of the last one, its frame shows and Enter keeps exactly that band.
TEST_F(ObjectToolsEndToEnd, ASecondBandDraggedAtOnceFromTheSameCornerGetsItsFrame)
{
    ChooseTool("Crop");
    const QRect pictureArea(origin, picture.size());
    const QRect first(10, 10, 30, 20);
    Drag(first.left(), first.top(), first.right(), first.bottom());
    const ScreenWait firstFrame = WaitForCropFrame(first);
    ASSERT_TRUE(firstFrame) << firstFrame.report;
    ASSERT_TRUE(program->X().Key("Escape"));
    const ScreenWait given = program->WaitForScreen(
        "the picture without frame or shading", [&](const QImage& now) { return SamePixels(now, picture); }, 10s, {},
        pictureArea);
    ASSERT_TRUE(given) << "Esc gave the frame up: " << given.report;
    const QRect band(10, 10, 49, 20);
    Drag(band.left(), band.top(), band.right(), band.bottom());
    const ScreenWait shaded = WaitForCropFrame(band);
    ASSERT_TRUE(shaded) << "the second drag: " << shaded.report;
    ASSERT_TRUE(program->X().Key("Return"));
    // Taken, the crop leaves the frame's place and the window shows the band alone.
    const QImage cropped = picture.copy(band);
    std::optional<QPoint> at;
    const ScreenWait taken = program->WaitForScreen("the cropped band in place of the frame", [&](const QImage& now) {
        return !SamePixels(now.copy(pictureArea), shaded.screen) && (at = FindOnScreen(now, cropped)).has_value();
    });
    ASSERT_TRUE(taken) << "Enter did not crop: " << taken.report << ShorterCropNote(band);
    ExpectNothingBeyond(*at, band);
}

// The program ended by the desktop while a crop frame is open ends cleanly: the picture's crop
// session ends (cropping nothing) before the tools go.
TEST_F(ObjectToolsEndToEnd, AProgramEndedWithACropFrameOpenEndsCleanly)
{
    ChooseTool("Crop");
    Drag(10, 10, 39, 29);
    ASSERT_TRUE(Gone(picture)) << "no crop frame or shading over the picture";
    EXPECT_EQ(program->Stop(), 0) << program->Log();
}

TEST_F(ObjectToolsEndToEnd, ObjectToolMovesAndScalesAPastedObjectOneUndoStepEach)
{
    // The picture copied and pasted as an object over itself, at (0, 0); the object tool takes it.
    // Input reaches the program in order: the copy is made before the paste is asked for.
    ASSERT_TRUE(program->X().Key("ctrl+c"));
    // Inside the frame's edges the picture shows as it was (the layer panel that opened beside
    // it may have moved it).
    const QImage inner = picture.copy(5, 5, 40, 30);
    std::string pasteReport;
    const std::optional<QPoint> at = ObjToolsPaste(*program, picture, inner, pasteReport);
    ASSERT_TRUE(at) << "the pasted object: " << pasteReport;
    origin = *at - QPoint(5, 5);
    // The object tool's panel shows its mode buttons.
    const ScreenWait panel = program->WaitForScreen("the object tool's panel with its mode buttons", [&](const QImage& bar) {
        for (int index : {0, 4}) {
            const QImage button = ObjToolsButtonImage("ObjectScale", index);
            if (!button.isNull() && FindButtonPicture(bar, button, QRect(0, 40, 1280, 90)))
                return true;
        }
        return false;
    });
    ASSERT_TRUE(panel) << panel.report;
    SaveScreenshot(panel.screen.copy(0, 0, 1280, 130), "object_panel_toolbar_program.png");
    // The frame in each mode, chosen with the panel's mode buttons.
    const char* modes[] = {"ObjectScale", "ObjectRotate", "ObjectSkew", "ObjectDeformation", "ObjectPerspective"};
    // Some modes draw the same frame: the grab is taken once the mode's button is down.
    const QRect frameArea(origin - QPoint(40, 40), QSize(144, 128));
    for (const char* mode : modes) {
        ChooseTool(mode);
        SaveScreenshot(program->X().Grab(frameArea), std::string("object_frame_") + mode + "_program.png");
    }
    ChooseTool("ObjectScale");

    // Dragged by (10, 6): the object's pixels stand there, over the background.
    Drag(32, 24, 42, 30);
    EXPECT_TRUE(ShowsAt(inner, origin + QPoint(15, 11))) << "the object moved with the pointer";
    ASSERT_TRUE(program->X().Key("ctrl+z"));
    EXPECT_TRUE(ShowsAt(inner, origin + QPoint(5, 5))) << "one Ctrl+Z puts it back";

    // The bottom-right corner handle pulled in: the object shrinks.
    Drag(60, 44, 40, 30);
    EXPECT_TRUE(PollUntil([&] { return !SamePixels(program->X().Grab(QRect(origin + QPoint(5, 5), inner.size())), inner); }, 10s))
        << "the object scaled";
    ASSERT_TRUE(program->X().Key("ctrl+z"));
    EXPECT_TRUE(ShowsAt(inner, origin + QPoint(5, 5))) << "one Ctrl+Z gives the old size back";
}

// Two pictures open side by side; an object pasted into one is dragged out of its window by the
// object tool and dropped on the other window, which gains it as a layer centred on the drop point.
// A file dropped on a picture window still opens.
TEST(ObjectToolsTwoWindowsEndToEnd, AnObjectDraggedOntoAnotherPictureWindowBecomesItsLayerUndoneInOneStep)
{
    LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
    const QImage picture = EndToEndPicture();
    QImage plain(64, 48, QImage::Format_RGB32);
    plain.fill(qRgb(13, 201, 77));
    ProgramHarness program({"plain.png", "picture.png"}, [&](ProgramHarness& p) {
        picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png"));
        plain.save(QString::fromStdString(p.WorkFolder() + "/plain.png"));
    });
    ASSERT_TRUE(program.Started()) << program.StartError();
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Log();
    const auto find = [&](const QImage& image) {
        std::optional<QPoint> at;
        PollUntil([&] { return (at = FindOnScreen(program.X().Grab(), image)).has_value(); }, 10s);
        return at;
    };
    // The windows opened maximized beside the picture strip: Window > Arrange > side by side.
    ASSERT_TRUE(find(picture)) << "the picture is not on the screen";
    {
        const std::vector<TableMenu> table = ReadMenuTable();
        const MenuPlace place = FindMenuPlace(table, "WindowsMI", "ArrangeWindowsMI");
        ASSERT_GE(place.entry, 0);
        const auto& arrange = table[static_cast<std::size_t>(place.menu)].entries[static_cast<std::size_t>(place.entry)];
        const auto side = std::find(arrange.children.begin(), arrange.children.end(), "TileFramesHorzMI");
        ASSERT_NE(side, arrange.children.end());
        MenuDriver menus(program);
        ASSERT_TRUE(menus.Open(place.menu));
        ASSERT_TRUE(menus.Highlight(place.entry, -1)) << menus.Report();
        ASSERT_TRUE(menus.OpenSubMenu());
        ASSERT_TRUE(menus.Highlight(static_cast<int>(side - arrange.children.begin()), 0)) << menus.Report();
        ASSERT_TRUE(menus.Choose());
    }
    std::optional<QPoint> target = find(plain);
    ASSERT_TRUE(target) << "the plain picture is not on the screen";
    std::optional<QPoint> source = find(picture);
    ASSERT_TRUE(source) << "the picture is not on the screen";

    // The window opened last is the active one: its picture copied and pasted as an object over
    // itself.
    // Input reaches the program in order: the copy is made before the paste is asked for.
    ASSERT_TRUE(program.X().Key("ctrl+c"));
    const QImage inner = picture.copy(5, 5, 40, 30);
    std::string pasteReport;
    const std::optional<QPoint> pasted = ObjToolsPaste(program, picture, inner, pasteReport);
    ASSERT_TRUE(pasted) << "the pasted object: " << pasteReport;
    source = *pasted - QPoint(5, 5);
    target = find(plain);
    ASSERT_TRUE(target) << "the plain picture after the paste";
    SaveScreenshot(program.X().Grab(), "object_before_drag_to_other_window_program.png");

    // The object dragged by its middle onto the middle of the plain picture.
    program.X().Drag(source->x() + 32, source->y() + 24, target->x() + 32, target->y() + 24, 24);
    const QPoint landed = *target;
    const ScreenWait dropped = program.WaitForScreen(
        "the object over the plain picture", [&](const QImage& now) { return SamePixels(now, picture); }, 10s, {},
        QRect(landed, picture.size()));
    EXPECT_TRUE(dropped) << "the plain picture shows the object over it: " << dropped.report;
    SaveScreenshot(program.X().Grab(), "object_dropped_on_other_window_program.png");
    EXPECT_TRUE(PollUntil([&] { return SamePixels(program.X().Grab(QRect(*source + QPoint(5, 5), inner.size())), inner); }, 10s))
        << "the object stays where it was in its own picture";

    // One Ctrl+Z in the window that took it removes the layer.
    ASSERT_TRUE(program.X().Key("ctrl+z"));
    EXPECT_TRUE(PollUntil([&] { return SamePixels(program.X().Grab(QRect(landed, plain.size())), plain); }, 10s))
        << "one Ctrl+Z removes the dropped layer";

    // A picture file dropped on a picture window opens in a window of its own.
    const QImage third = Inverted(picture);
    const std::string thirdPath = program.WorkFolder() + "/third.png";
    ASSERT_TRUE(third.save(QString::fromStdString(thirdPath)));
    EXPECT_TRUE(program.X().DropFiles(landed.x() + 32, landed.y() + 24, {thirdPath})) << "the window takes the file";
    EXPECT_TRUE(find(third)) << "the dropped file opened";
}

} // namespace
