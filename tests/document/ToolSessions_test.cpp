#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeShell.h"
#include "document/ActnPicture.h"
#include "document/Picture.h"
#include "document/ToolSessions.h"

namespace {

using namespace LW;

struct FakeButtons : SessionButtonBar {
    void ShowSessionButtons(const GString& confirm, const GString& cancel) override
    {
        shown.push_back(std::string(confirm.c_str()) + "|" + cancel.c_str());
    }
    void HideSessionButtons() override { ++hidden; }
    std::vector<std::string> shown;
    int hidden = 0;
};

struct FakeCropTool : CropToolPort {
    void RemoveOverlays() override { ++removed; }
    GRect GetCropRect() const override { return rect; }
    GRect rect;
    int removed = 0;
};

struct FakeTextTool : TextToolPort {
    PictureAction* FinishEditing(bool ok) override
    {
        ++finished;
        lastOk = ok;
        return produce ? new LogAction(picture, "text", log) : nullptr;
    }
    Picture* picture = nullptr;
    CallLog log;
    bool produce = true;
    int finished = 0;
    bool lastOk = false;
};

class ToolSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        picture = std::make_unique<Picture>(GSize(40, 30));
        ASSERT_TRUE(picture->PushDefaultModalSession());
        text.picture = picture.get();
    }
    ModalSession* Bottom() const { return picture->FindModalSession(4); }

    FakeShell shell;
    FakeButtons buttons;
    FakeCropTool crop;
    FakeTextTool text;
    std::unique_ptr<Picture> picture;
};

TEST_F(ToolSessionTest, CropSessionCropsToTheRectangleWithinThePictureOnlyWhenAccepted)
{
    const struct {
        const char* what;
        GRect rect;
        std::uint8_t mode;
        GSize size;
        std::size_t actions;
    } cases[] = {
        {"accepted", GRect(5, 6, 25, 16), 1, GSize(20, 10), 1},
        {"accepted, partly outside", GRect(30, -5, 60, 10), 1, GSize(10, 10), 1},
        {"accepted, wholly outside", GRect(50, 50, 60, 60), 1, GSize(40, 30), 0},
        {"cancelled", GRect(5, 6, 25, 16), 2, GSize(40, 30), 0},
    };
    for (const auto& c : cases) {
        SetUp();
        crop.rect = c.rect;
        buttons = FakeButtons{};
        crop.removed = 0;
        auto* session = new CropModalSession(picture.get(), &crop, &buttons);
        ASSERT_TRUE(picture->PushModalSession(session)) << c.what;
        ASSERT_EQ(buttons.shown.size(), 1u);
        EXPECT_EQ(buttons.shown[0], "Vrijstelproces bevestigen|Vrijstelproces annuleren");
        EXPECT_STREQ(session->GetCaption().c_str(), "Afbeelding knippen");
        EXPECT_STREQ(session->GetName().c_str(), "Wilt u het object vrijstellen?");
        ASSERT_TRUE(picture->CloseModalSession(c.mode)) << c.what;
        EXPECT_EQ(buttons.hidden, 1) << c.what;
        EXPECT_EQ(crop.removed, 1) << c.what;
        EXPECT_EQ(picture->GetSize(), c.size) << c.what;
        ASSERT_EQ(Bottom()->GetUndoList().size(), c.actions) << c.what;
        if (c.actions) {
            EXPECT_TRUE(dynamic_cast<ActnCropPicture*>(Bottom()->GetUndoList().back())) << c.what;
        }
    }
}

TEST_F(ToolSessionTest, ToolSessionsLeaveOnlyViewZoomToolBarExitAndUndoEnabled)
{
    const ToolModalSession tool(picture.get(), GString("Lasso"));
    const CropModalSession cropSession(picture.get(), &crop, nullptr);
    const TextToolModalSession textSession(picture.get(), &text, nullptr);
    EXPECT_STREQ(tool.GetCaption().c_str(), "Lasso");
    // Closed by the main window, a tool session is cancelled (the text session is accepted).
    EXPECT_EQ(tool.GetCloseMode(), SessionCloseMode::Cancel);
    EXPECT_EQ(cropSession.GetCloseMode(), SessionCloseMode::Cancel);
    for (int id = 0; id < 256; ++id) {
        const auto c = static_cast<ControlID>(id);
        const bool left = id == 32 || id == 33 || id == 57 || (id >= 98 && id <= 103) || id == 125;
        EXPECT_EQ(tool.IsDisabled(c), !left) << id;
        EXPECT_EQ(cropSession.IsDisabled(c), !left) << id;
        EXPECT_EQ(textSession.IsDisabled(c), !left || id == 124 || id == 125) << id;
    }
}

TEST_F(ToolSessionTest, TextSessionTakesTheToolsActionWhenAcceptedOnly)
{
    const struct {
        const char* what;
        std::uint8_t mode;
        bool produce;
        std::size_t actions;
        std::vector<std::string> calls;
    } cases[] = {
        {"accepted", 1, true, 1, {"text+"}},
        {"accepted, nothing edited", 1, false, 0, {}},
        {"cancelled", 2, true, 0, {"~text"}},
    };
    for (const auto& c : cases) {
        SetUp();
        text.log.clear();
        text.produce = c.produce;
        text.finished = 0;
        buttons = FakeButtons{};
        auto* session = new TextToolModalSession(picture.get(), &text, &buttons);
        EXPECT_EQ(session->GetCloseMode(), SessionCloseMode::Accept);
        ASSERT_TRUE(picture->PushModalSession(session)) << c.what;
        EXPECT_EQ(buttons.shown, std::vector<std::string>{"Tekstbewerking bevestigen|Tekstbewerking annuleren"});
        EXPECT_STREQ(session->GetCaption().c_str(), "Tekstbewerking");
        ASSERT_TRUE(picture->CloseModalSession(c.mode)) << c.what;
        EXPECT_EQ(text.finished, 1) << c.what;
        EXPECT_EQ(text.lastOk, c.mode == 1) << c.what;
        EXPECT_EQ(buttons.hidden, 1) << c.what;
        EXPECT_EQ(Bottom()->GetUndoList().size(), c.actions) << c.what;
        EXPECT_EQ(text.log, c.calls) << c.what;
    }
}

} // namespace
