// The fast preview against the picture it renders from, through the built program: on a large
// picture the painterly effect is slow, so its fast-preview window, closed as soon as it opens,
// is closed while its worker still renders. Closed that way again and again (Escape, Enter), the
// effect cancelled and the picture closed, the program keeps running, held the picture that was
// opened (a copy saved under a new name shows it) and leaves the file as it was; and a session's
// end that takes the picture down under a rendering preview ends the program cleanly. The preview
// opens over the middle of the main window it belongs to.
#include <gtest/gtest.h>

#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/EndToEndSteps.h"
#include "tests/e2e/MenuTable.h"
#include "tests/e2e/ToolbarButtons.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"
#include "tests/support/Screenshots.h"

#include <QImage>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

// The Effects menu's places: "Artistiek filter" is the third entry, "Schilderij" (the painterly
// effect) its only one.
constexpr int kPreviewE2eMenuArtistic = 2;
constexpr int kPreviewE2ePainterly = 0;

// Large enough that the painterly effect takes a good while over the rows the preview shows.
constexpr int kPreviewE2eWidth = 1600;
constexpr int kPreviewE2eHeight = 1200;

QImage PreviewE2ePicture()
{
    QImage picture(kPreviewE2eWidth, kPreviewE2eHeight, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7 + y * 3) & 255, (x * y / 16) & 255, (x ^ y) & 255));
    return picture;
}

std::string PreviewE2eFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A phase of a button of the program's icon skin (0 normal, 1 under the mouse) as the screen
// shows it (ARGB); null when the skin has none.
QImage PreviewE2eButtonPhase(const char* name, int phase)
{
    const GButtonPhases* phases = ProgramSkins().GetIconsSkin()->GetButtonPhases(name);
    const GBitmap* glyph = phases ? phases->GetPhase(phase) : nullptr;
    if (!glyph || !glyph->GetPixels())
        return QImage();
    QImage picture(glyph->GetWidth(), glyph->GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < glyph->GetHeight(); ++y)
        for (int x = 0; x < glyph->GetWidth(); ++x)
            picture.setPixel(x, y, glyph->GetPixels()[y * glyph->GetWidth() + x] | 0xFF000000u);
    return picture;
}

class PreviewLifetimeEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        m_table = ReadMenuTable();
        ASSERT_FALSE(m_table.empty()) << "app/MainFormMenu.cpp not read";
        const QImage picture = m_picture;
        m_program = std::make_unique<ProgramHarness>(std::vector<std::string>{"large.png"}, [&](ProgramHarness& p) {
            picture.save(QString::fromStdString(p.WorkFolder() + "/large.png"));
        });
        ASSERT_TRUE(m_program->Started()) << m_program->StartError();
        ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
        m_file = m_program->WorkFolder() + "/large.png";
        m_fileBytes = PreviewE2eFileBytes(m_file);
        ASSERT_FALSE(m_fileBytes.empty());
    }

    // The painterly effect from the Effects menu; where its parameter window's fast-preview
    // button shows its picture (top left), once it does.
    std::optional<QPoint> StartPainterly()
    {
        MenuDriver menus(*m_program);
        if (!(menus.Open(FindMenuPlace(m_table, "EffectsMI").menu) && menus.Highlight(kPreviewE2eMenuArtistic, -1) &&
              menus.OpenSubMenu() && menus.Highlight(kPreviewE2ePainterly, 0) && menus.Choose()))
            return std::nullopt;
        return WaitForFastPreviewButton(true);
    }

    // Where the fast-preview button stands (top left; normal or under the mouse) in the right
    // third of the screen, where the parameter window stands; none when it does not show.
    std::optional<QPoint> FastPreviewButton()
    {
        const QImage screen = m_program->X().Grab();
        const QRect right(screen.width() * 2 / 3, 60, screen.width() / 3, screen.height() - 60);
        for (int phase : {0, 1}) {
            const QImage button = PreviewE2eButtonPhase("FastPreview", phase);
            if (button.isNull())
                return std::nullopt;
            if (const std::optional<QPoint> at = FindButtonPicture(screen, button, right))
                return at;
        }
        return std::nullopt;
    }

    // Waits for the fast-preview button to show (with `shown`) or to be gone; whether it did.
    std::optional<QPoint> WaitForFastPreviewButton(bool shown)
    {
        std::optional<QPoint> at;
        if (!PollUntil([&] { return (at = FastPreviewButton()).has_value() == shown; }, 60s))
            return std::nullopt;
        return shown ? at : std::optional<QPoint>(QPoint());
    }

    // Opens the fast preview with its button and waits for its window; the window.
    std::optional<XWindowInfo> OpenPreview(const QPoint& button)
    {
        const std::size_t before = m_program->ProgramWindows().size();
        m_program->X().Click(button.x() + 8, button.y() + 8);
        const std::optional<std::vector<XWindowInfo>> now = m_program->WaitForWindowCount(before + 1, 60s);
        if (!now)
            return std::nullopt;
        return now->back();
    }

    // Makes the preview window the one the keys go to (a click on its caption) and presses key.
    void KeyToPreview(const XWindowInfo& preview, const char* key)
    {
        m_program->X().Click(preview.frame.center().x(), preview.frame.top() + 8);
        ASSERT_TRUE(m_program->X().Key(key)) << key;
    }

    bool WaitForPreviewGone(const XWindowInfo& preview)
    {
        return PollUntil(
            [&] {
                for (const XWindowInfo& w : m_program->ProgramWindows())
                    if (w.id == preview.id)
                        return false;
                return true;
            },
            60s);
    }

    // The parameter window's Cancel button (89 x 25) stands 5 pixels below the fast-preview
    // button (25 x 25), left edges aligned: a click into its middle.
    void CancelEffect(const QPoint& button) { m_program->X().Click(button.x() + 44, button.y() + 42); }

    // Whether File > Close is enabled, read from the opened File menu.
    std::optional<bool> CloseEnabled()
    {
        const MenuPlace place = FindMenuPlace(m_table, "FileMI", "FileCloseItem");
        MenuDriver menus(*m_program);
        if (place.entry < 0 || !menus.Open(place.menu))
            return std::nullopt;
        const std::vector<ShownMenuEntry> entries = menus.Entries(false);
        menus.CloseAll();
        if (static_cast<std::size_t>(place.entry) >= entries.size())
            return std::nullopt;
        return entries[static_cast<std::size_t>(place.entry)].enabled;
    }

    const QImage m_picture = PreviewE2ePicture();
    std::vector<TableMenu> m_table;
    std::unique_ptr<ProgramHarness> m_program;
    std::string m_file;
    std::string m_fileBytes;
};

// The preview closed while it renders, by each key and more than once, the effect cancelled, the
// picture saved under a new name and closed.
TEST_F(PreviewLifetimeEndToEnd, PreviewsClosedWhileTheyRenderLeaveThePictureAsItWas)
{
    const std::optional<QPoint> button = StartPainterly();
    if (!button)
        SaveScreenshot(m_program->X().Grab(), "preview_lifetime_no_button.png");
    ASSERT_TRUE(button) << "no effect parameter window with its fast-preview button (screenshots/preview_lifetime_no_button.png)";
    // The main window, the preview's owner: the program's largest window.
    QRect mainFrame;
    for (const XWindowInfo& w : m_program->ProgramWindows())
        if (w.frame.width() * w.frame.height() > mainFrame.width() * mainFrame.height())
            mainFrame = w.frame;
    bool first = true;
    for (const char* key : {"Escape", "Return", "Escape", "Return"}) {
        SCOPED_TRACE(key);
        const std::optional<XWindowInfo> preview = OpenPreview(*button);
        ASSERT_TRUE(preview) << "the fast-preview window did not open";
        if (first) {
            // It opens over the middle of the main window, not at the screen's corner.
            const QPoint off = preview->frame.center() - mainFrame.center();
            EXPECT_TRUE(std::abs(off.x()) <= 2 && std::abs(off.y()) <= 2)
                << "the fast-preview window stands off the main window's middle by " << off.x() << ", " << off.y();
            first = false;
        }
        ASSERT_NO_FATAL_FAILURE(KeyToPreview(*preview, key));
        ASSERT_TRUE(WaitForPreviewGone(*preview)) << "the fast-preview window stays open";
        ASSERT_TRUE(m_program->Running()) << m_program->Log();
        ASSERT_TRUE(WaitForFastPreviewButton(true)) << "the parameter window's buttons did not come back";
    }
    // Cancel asks whether to apply the effect: No.
    const std::size_t windows = m_program->ProgramWindows().size();
    CancelEffect(*button);
    const std::optional<std::vector<XWindowInfo>> asked = m_program->WaitForWindowCount(windows + 1, 60s);
    ASSERT_TRUE(asked) << "Cancel asked nothing";
    const QRect question = asked->back().frame;
    m_program->X().Click(question.center().x(), question.bottom() - 17);
    const bool cancelled = WaitForFastPreviewButton(false).has_value();
    if (!cancelled)
        SaveScreenshot(m_program->X().Grab(), "preview_lifetime_not_cancelled.png");
    ASSERT_TRUE(cancelled) << "Cancel left the parameter window open (screenshots/preview_lifetime_not_cancelled.png)";

    ChooseMenuEntry(*m_program, m_table, "FileMI", "FileSaveAsItem");
    ASSERT_TRUE(m_program->WaitForWindowCount(2)) << "no save dialog";
    ASSERT_TRUE(m_program->X().Type("kept.png"));
    ASSERT_TRUE(m_program->X().Key("Return"));
    const std::string kept = m_program->WorkFolder() + "/kept.png";
    QImage saved;
    ASSERT_TRUE(PollUntil([&] { return saved.load(QString::fromStdString(kept)) && saved.size() == m_picture.size(); },
                          60s))
        << "the picture was not saved as " << kept << "\n" << m_program->Log();
    EXPECT_TRUE(SamePixels(saved.convertToFormat(QImage::Format_RGB32), m_picture))
        << "the picture in the program is not the one opened";

    // Closed, the picture asks nothing (it holds no change) and the opened file stays as it was.
    ChooseMenuEntry(*m_program, m_table, "FileMI", "FileCloseItem");
    std::optional<bool> enabled;
    EXPECT_TRUE(PollUntil([&] { return (enabled = CloseEnabled()) == std::optional<bool>(false); }, 30s))
        << "the picture did not close (File > Close enabled: " << (enabled ? (*enabled ? "yes" : "no") : "unread")
        << ")";
    // A question the close asked stands once the program has answered after it.
    const AnswerWait answered = m_program->WaitForProgramAnswer("the program after the close");
    EXPECT_TRUE(answered) << answered.report;
    EXPECT_EQ(m_program->ProgramWindows().size(), 1u) << "a question or another window showed at the close";
    EXPECT_EQ(PreviewE2eFileBytes(m_file), m_fileBytes) << "the opened file was written";
    EXPECT_TRUE(m_program->Running()) << m_program->Log();

    // The desktop ends the session while a preview renders: the program takes its windows down,
    // the picture with them, and ends as it should.
    ASSERT_TRUE(m_program->Restart()) << m_program->StartError();
    ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
    const std::optional<QPoint> again = StartPainterly();
    ASSERT_TRUE(again) << "no effect parameter window after the restart";
    ASSERT_TRUE(OpenPreview(*again)) << "the fast-preview window did not open after the restart";
    EXPECT_EQ(m_program->Stop(), 0) << "the session's end under a rendering preview did not end the program cleanly\n"
                                    << m_program->Log();
}

} // namespace
