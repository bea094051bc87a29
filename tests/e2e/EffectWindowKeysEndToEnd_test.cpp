// The effect parameter window through the built program: an effect left as it was chosen goes
// with Cancel or Escape without a question, and Enter applies it, as in a dialog. What the
// picture holds afterwards is read from a copy saved under a new name.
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

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace lwtest;

// "Artistiek filter" is the third entry of the Effects menu, the painterly effect its only one.
constexpr int kKeysE2eMenuArtistic = 2;
constexpr int kKeysE2ePainterly = 0;

QImage KeysE2ePicture()
{
    QImage picture(240, 180, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 5 + y * 3) & 255, (x * y / 8) & 255, (x ^ y) & 255));
    return picture;
}

// The fast-preview button's picture (phase 0 normal, 1 under the mouse) as the screen shows it.
QImage KeysE2eButtonPhase(int phase)
{
    const GButtonPhases* phases = ProgramSkins().GetIconsSkin()->GetButtonPhases("FastPreview");
    const GBitmap* glyph = phases ? phases->GetPhase(phase) : nullptr;
    if (!glyph || !glyph->GetPixels())
        return QImage();
    QImage picture(glyph->GetWidth(), glyph->GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < glyph->GetHeight(); ++y)
        for (int x = 0; x < glyph->GetWidth(); ++x)
            picture.setPixel(x, y, glyph->GetPixels()[y * glyph->GetWidth() + x] | 0xFF000000u);
    return picture;
}

class EffectWindowKeysEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        m_table = ReadMenuTable();
        ASSERT_FALSE(m_table.empty()) << "app/MainFormMenu.cpp not read";
        const QImage picture = m_picture;
        m_program = std::make_unique<ProgramHarness>(std::vector<std::string>{"small.png"}, [&](ProgramHarness& p) {
            picture.save(QString::fromStdString(p.WorkFolder() + "/small.png"));
        });
        ASSERT_TRUE(m_program->Started()) << m_program->StartError();
        ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
    }

    // Where the parameter window's fast-preview button stands (right third of the screen).
    std::optional<QPoint> FastPreviewButton()
    {
        const QImage screen = m_program->X().Grab();
        const QRect right(screen.width() * 2 / 3, 60, screen.width() / 3, screen.height() - 60);
        for (int phase : {0, 1}) {
            const QImage button = KeysE2eButtonPhase(phase);
            if (button.isNull())
                return std::nullopt;
            if (const std::optional<QPoint> at = FindButtonPicture(screen, button, right))
                return at;
        }
        return std::nullopt;
    }

    std::optional<QPoint> WaitForFastPreviewButton(bool shown)
    {
        std::optional<QPoint> at;
        if (!PollUntil([&] { return (at = FastPreviewButton()).has_value() == shown; }, 60s))
            return std::nullopt;
        return shown ? at : std::optional<QPoint>(QPoint());
    }

    std::optional<QPoint> StartPainterly()
    {
        MenuDriver menus(*m_program);
        if (!(menus.Open(FindMenuPlace(m_table, "EffectsMI").menu) && menus.Highlight(kKeysE2eMenuArtistic, -1) &&
              menus.OpenSubMenu() && menus.Highlight(kKeysE2ePainterly, 0) && menus.Choose()))
            return std::nullopt;
        return WaitForFastPreviewButton(true);
    }

    // Saves the picture under a new name; what the file holds.
    QImage SaveCopy(const std::string& name)
    {
        ChooseMenuEntry(*m_program, m_table, "FileMI", "FileSaveAsItem");
        if (!m_program->WaitForWindowCount(2))
            return QImage();
        if (!m_program->X().Type(name) || !m_program->X().Key("Return"))
            return QImage();
        const std::string path = m_program->WorkFolder() + "/" + name;
        QImage saved;
        PollUntil([&] { return saved.load(QString::fromStdString(path)) && saved.size() == m_picture.size(); }, 60s);
        return saved.convertToFormat(QImage::Format_RGB32);
    }

    const QImage m_picture = KeysE2ePicture();
    std::vector<TableMenu> m_table;
    std::unique_ptr<ProgramHarness> m_program;
};

TEST_F(EffectWindowKeysEndToEnd, AnUnchangedEffectEndsWithoutAQuestionAndEnterAppliesIt)
{
    struct Case {
        const char* name;
        const char* key;  // null: the Cancel button
        bool applied;
    } cases[] = {
        {"Cancel button", nullptr, false},
        {"Escape", "Escape", false},
        {"Enter", "Return", true},
    };
    int saves = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QPoint> button = StartPainterly();
        if (!button)
            SaveScreenshot(m_program->X().Grab(), "effect_keys_no_window.png");
        ASSERT_TRUE(button) << "no effect parameter window (screenshots/effect_keys_no_window.png)";
        const std::size_t windows = m_program->ProgramWindows().size();
        if (c.key)
            ASSERT_TRUE(m_program->X().Key(c.key));
        else  // Cancel (89 x 25) stands 5 pixels below the fast-preview button, left edges aligned.
            m_program->X().Click(button->x() + 44, button->y() + 42);
        const bool ended = WaitForFastPreviewButton(false).has_value();
        if (!ended)
            SaveScreenshot(m_program->X().Grab(), "effect_keys_not_ended.png");
        ASSERT_TRUE(ended) << "the parameter window stays open: a question, or the key did nothing "
                           << "(screenshots/effect_keys_not_ended.png)";
        // A question the end asked stands once the program has answered after it.
        const AnswerWait answered = m_program->WaitForProgramAnswer("the program after the parameter window ended");
        EXPECT_TRUE(answered) << answered.report;
        EXPECT_EQ(m_program->ProgramWindows().size(), windows) << "a question or another window showed";

        const QImage saved = SaveCopy("copy" + std::to_string(++saves) + ".png");
        ASSERT_FALSE(saved.isNull()) << "the picture was not saved\n" << m_program->Log();
        EXPECT_EQ(!SamePixels(saved, m_picture), c.applied)
            << (c.applied ? "the effect was not applied" : "the effect stayed on the picture");
    }
    EXPECT_TRUE(m_program->Running()) << m_program->Log();
}

} // namespace
