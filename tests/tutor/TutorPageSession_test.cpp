// The tutor page session on a real picture and its history: the snapshot taken at the begin, the
// page's start, the one undo step of an accepted task, the restore of a cancelled one, and the
// begins that are refused with everything they started taken back.
#include "document/Layer.h"
#include "document/ModalSession.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "platform/win32/WinMessageBox.h"
#include "tests/tutor/TutorFixture.h"
#include "tutor/Tutor.h"
#include "tutor/TutorPageDlg.h"
#include "tutor/TutorPageSession.h"
#include "tutor/TutorSizePages.h"
#include "kit/GcNumEdit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using LW::Picture;

// A picture whose stream read back can be made to fail.
class ReadFailingPicture : public Picture {
public:
    using Picture::Picture;
    bool failRead = false;
    bool Read(GStream& stream) override { return !failRead && Picture::Read(stream); }
};

// A session an effect start opens above the page session; records how it ended.
class StartedEffectSession : public LW::ModalSession {
public:
    StartedEffectSession(Picture* picture, std::vector<std::string>& log) : ModalSession(picture), log(log) {}
    LW::SessionKind GetKind() const override { return LW::SessionKind::Effect; }
    bool Begin() override { return true; }
    void End() override {}
    GString GetCaption() const override { return GString("effect"); }
    LW::PictureAction* Finish(bool accept, bool) override
    {
        log.push_back(accept ? "effect accepted" : "effect cancelled");
        return nullptr;
    }
    std::vector<std::string>& log;
};

struct PixelState {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> bits;
    bool operator==(const PixelState&) const = default;
};

class TutorPageSessionTest : public TutorTest {
protected:
    void SetUp() override
    {
        TutorTest::SetUp();
        picture = MakePicture();
    }
    void TearDown() override
    {
        pictures.clear();
        m_tutor.reset();
        TutorTest::TearDown();
    }
    // A 6 x 4 picture with a pattern no turn or mirror maps onto itself.
    ReadFailingPicture* MakePicture()
    {
        auto made = std::make_unique<ReadFailingPicture>(GSize(6, 4));
        PixMapARGB32& map = *made->GetBackground()->GetPixMap();
        for (int i = 0; i < map.GetWidth() * map.GetHeight(); ++i)
            map.GetBits()[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x0A0B0C + 7);
        EXPECT_TRUE(made->PushDefaultModalSession());
        pictures.push_back(std::move(made));
        return pictures.back().get();
    }
    Tutor& Panel(const TutorPageEntry* pages = kTutorPages)
    {
        if (!m_tutor) {
            m_tutor = std::make_unique<Tutor>(nullptr, pages);
            m_tutor->SetBounds(0, 0, 290, 640);
            m_tutor->SetParentWindow(Form(290, 640));
        }
        return *m_tutor;
    }
    bool Start(Picture* on, int page) { return on->PushModalSession(MakeTutorPageSession(on, page, &Panel())); }
    static PixelState Pixels(const Picture& p)
    {
        const PixMapARGB32& map = *p.GetBackground()->GetPixMap();
        PixelState s{map.GetWidth(), map.GetHeight(), {}};
        s.bits.assign(map.GetBits(), map.GetBits() + std::size_t(map.GetWidth()) * map.GetHeight());
        return s;
    }
    static std::vector<std::string> UndoNames(const Picture& p)
    {
        std::vector<std::string> names;
        for (const LW::PictureAction* a : p.GetTopModalSession()->GetUndoList())
            names.push_back(a->GetName().c_str());
        return names;
    }

    std::vector<std::unique_ptr<ReadFailingPicture>> pictures;
    ReadFailingPicture* picture = nullptr;
    std::unique_ptr<Tutor> m_tutor;
    TutorPageEntry brokenPages[19] = {};
};

TEST_F(TutorPageSessionTest, CancelAfterTwoTurnsRestoresThePictureAndLeavesNoStep)
{
    const PixelState before = Pixels(*picture);
    ASSERT_TRUE(Start(picture, 15));
    EXPECT_EQ(Panel().GetPageNumber(), 15);
    ASSERT_TRUE(picture->Rotate90Right());
    ASSERT_TRUE(picture->Rotate90Right());
    ASSERT_NE(Pixels(*picture), before);

    ASSERT_TRUE(picture->CloseModalSession(2));
    EXPECT_EQ(Pixels(*picture), before);
    EXPECT_EQ(picture->GetStepCount(), 0);
    EXPECT_EQ(picture->GetModalSessionCount(), 1);
    EXPECT_EQ(Panel().GetPageNumber(), 0);
}

TEST_F(TutorPageSessionTest, AcceptLeavesOneStepNamedAfterThePageWhoseUndoGivesThePictureBack)
{
    const PixelState before = Pixels(*picture);
    ASSERT_TRUE(Start(picture, 15));
    ASSERT_TRUE(picture->Rotate90Right());
    ASSERT_TRUE(picture->Rotate90Right());
    const PixelState turned = Pixels(*picture);

    ASSERT_TRUE(picture->CloseModalSession(1));
    EXPECT_EQ(Pixels(*picture), turned);
    EXPECT_EQ(UndoNames(*picture), std::vector<std::string>{"Afbeelding roteren (Opgavenassistent)"});
    EXPECT_EQ(Panel().GetPageNumber(), 0);
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(Pixels(*picture), before);
    ASSERT_TRUE(picture->Redo());
    EXPECT_EQ(Pixels(*picture), turned);
}

// The begin's calls to the program: the picture window maximised, the page's tool or effect,
// what the page's building sends, then the usage count.
TEST_F(TutorPageSessionTest, BeginStartsThePagesWorkAndCountsTheTask)
{
    const struct {
        int page;
        std::vector<std::string> calls;
    } cases[] = {
        {1, {"maximize", "tool 101", "command 1", "count Tutor001"}},
        {3, {"maximize", "effect 4 9 -1", "count Tutor003"}},
        {4, {"maximize", "effect 4 13 -1", "count Tutor004"}},
        {6, {"maximize", "tool 5", "lasso polygon", "count Tutor006"}},
        // The paint brush with the second brush button's template (command 1: template 4).
        {7, {"maximize", "effect 11 6 1", "command 1", "count Tutor007"}},
        {5, {"maximize", "embed merge", "count Tutor005"}},
        {11, {"maximize", "embed warp", "count Tutor011"}},
        {12, {"maximize", "effect 4 47 -1", "count Tutor012"}},
        {9, {"maximize", "tool 9", "count Tutor009"}},
        {15, {"maximize", "tool 3", "count Tutor015"}},
        {17, {"maximize", "tool 8", "count Tutor017"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        host.calls.clear();
        ASSERT_TRUE(Start(picture, c.page));
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_EQ(picture->GetTopModalSession()->GetKind(), LW::SessionKind::TutorPage);
        ASSERT_TRUE(picture->CloseModalSession(2));
    }
}

// A refused begin leaves the picture with its bottom session only, the panel in the category
// view and nothing counted.
TEST_F(TutorPageSessionTest, RefusedBeginsLeaveNothingOpen)
{
    const struct {
        const char* name;
        int page;
        bool frame, tool, effect;
    } cases[] = {
        {"no picture window", 15, false, true, true},
        {"tool refused", 15, true, false, true},
        {"effect refused", 4, true, true, false},
        {"no such page", 20, true, true, true},
        {"panorama dialog not made", 5, true, true, true},
        {"warp window not made", 11, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.calls.clear();
        host.frameActive = c.frame;
        host.toolResult = c.tool;
        host.effectResult = c.effect;
        host.warpResult = c.page != 11;
        host.mergeResult = c.page != 5;
        EXPECT_FALSE(Start(picture, c.page));
        EXPECT_EQ(picture->GetModalSessionCount(), 1);
        EXPECT_EQ(Panel().GetPageNumber(), 0);
        for (const std::string& call : host.calls)
            EXPECT_NE(call.rfind("count", 0), 0u) << call;
    }
}

TEST_F(TutorPageSessionTest, ASecondPageOnTheSamePictureOrAnotherIsRefusedWhileOneIsShown)
{
    ASSERT_TRUE(Start(picture, 15));
    EXPECT_FALSE(Start(picture, 16));
    ReadFailingPicture* second = MakePicture();
    EXPECT_FALSE(Start(second, 16));
    EXPECT_EQ(second->GetModalSessionCount(), 1);
    EXPECT_EQ(Panel().GetPageNumber(), 15);
    EXPECT_EQ(picture->GetTopModalSession()->GetKind(), LW::SessionKind::TutorPage);
    // Once the first task ended the second picture may begin one.
    ASSERT_TRUE(picture->CloseModalSession(2));
    EXPECT_TRUE(Start(second, 16));
}

// A page whose template cannot be read: the effect session the start opened is closed with
// cancel and no session stays on the picture.
TEST_F(TutorPageSessionTest, APageThatCannotBeBuiltTakesItsStartBack)
{
    for (int i = 0; i < 19; ++i)
        brokenPages[i] = kTutorPages[i];
    brokenPages[3].resourceName = "TUTOR_NO_SUCH_PAGE";
    Panel(brokenPages);
    std::vector<std::string> log;
    host.onStartEffect = [&](int, int, int) {
        return picture->PushModalSession(new StartedEffectSession(picture, log));
    };
    MessageRecorder recorder;
    EXPECT_FALSE(Start(picture, 4));
    EXPECT_EQ(log, std::vector<std::string>{"effect cancelled"});
    EXPECT_EQ(picture->GetModalSessionCount(), 1);
    EXPECT_EQ(Panel().GetPageNumber(), 0);
    EXPECT_EQ(TutorMessages(recorder).back(), "[Tutor] Error while loading tutor page dialog: TUTOR_NO_SUCH_PAGE");
}

TEST_F(TutorPageSessionTest, AFailedRestoreIsReportedAndTheTasksChangesStay)
{
    std::vector<std::string> texts;
    const auto previous = lwplatform::SetMessageBoxHook([&](const lwplatform::MessageBoxRequest& r) {
        texts.push_back(r.text);
        return IDOK;
    });
    ASSERT_TRUE(Start(picture, 15));
    ASSERT_TRUE(picture->Rotate90Right());
    const PixelState turned = Pixels(*picture);
    picture->failRead = true;
    EXPECT_TRUE(picture->CloseModalSession(2));
    lwplatform::SetMessageBoxHook(previous);
    EXPECT_EQ(texts, std::vector<std::string>{
                         "De afbeelding kon niet worden teruggezet: de wijzigingen van de opgave staan nog in de "
                         "afbeelding."});
    EXPECT_EQ(Pixels(*picture), turned);
    EXPECT_EQ(picture->GetStepCount(), 0);
}

// The size pages start from the picture's size; accepted, the picture takes the page's size and
// is shown whole, as one step; cancelled, neither the picture nor the view changes.
TEST_F(TutorPageSessionTest, TheSizePagesResizeThePictureOnAccept)
{
    const struct {
        int page;
        bool accept;
        GSize result;
        std::vector<std::string> finishCalls;
        const char* step;
    } cases[] = {
        {18, true, GSize(3, 2), {"view all"}, "Afbeelding schalen (Opgavenassistent)"},
        {18, false, GSize(6, 4), {}, nullptr},
        {19, true, GSize(8, 4), {"view all"}, "Paginaformaat wijzigen (Opgavenassistent)"},
        {19, false, GSize(6, 4), {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.page << (c.accept ? " accepted" : " cancelled"));
        ReadFailingPicture* on = MakePicture();
        const PixelState before = Pixels(*on);
        ASSERT_TRUE(Start(on, c.page));
        if (auto* scale = dynamic_cast<ScalePictureDlg*>(Panel().GetPageDialog())) {
            EXPECT_EQ(scale->GetSize(), GSize(6, 4));
            scale->NeWidthPercent->SetValue(50);
            scale->OnWidthPercentChanged(scale->NeWidthPercent);
            scale->NeHeightPercent->SetValue(50);
            scale->OnHeightPercentChanged(scale->NeHeightPercent);
        } else if (auto* pageSize = dynamic_cast<PageSizeDlg*>(Panel().GetPageDialog())) {
            EXPECT_EQ(pageSize->GetSize(), GSize(6, 4));
            pageSize->NeWidthPixel->SetValue(8);
        } else {
            FAIL() << "no size page";
        }
        host.calls.clear();
        ASSERT_TRUE(on->CloseModalSession(c.accept ? 1 : 2));
        EXPECT_EQ(on->GetSize(), c.result);
        EXPECT_EQ(host.calls, c.finishCalls);
        if (c.step) {
            EXPECT_EQ(UndoNames(*on), std::vector<std::string>{c.step});
            ASSERT_TRUE(on->Undo());
        } else {
            EXPECT_EQ(on->GetStepCount(), 0);
        }
        EXPECT_EQ(Pixels(*on), before);
    }
}

// A size page accepted with the picture's own size leaves the picture and its history as they were:
// no step that an undo would spend on nothing.
TEST_F(TutorPageSessionTest, ASizePageAcceptedWithThePicturesOwnSizeLeavesNoStep)
{
    for (int page : {18, 19}) {
        SCOPED_TRACE(page);
        ReadFailingPicture* on = MakePicture();
        const PixelState before = Pixels(*on);
        ASSERT_TRUE(Start(on, page));
        if (auto* scale = dynamic_cast<ScalePictureDlg*>(Panel().GetPageDialog())) {
            // Typed away and back again.
            scale->NeWidthPercent->SetValue(50);
            scale->OnWidthPercentChanged(scale->NeWidthPercent);
            scale->NeWidthPercent->SetValue(100);
            scale->OnWidthPercentChanged(scale->NeWidthPercent);
        }
        host.calls.clear();
        ASSERT_TRUE(on->CloseModalSession(1));
        EXPECT_EQ(on->GetStepCount(), 0);
        EXPECT_EQ(Pixels(*on), before);
        EXPECT_EQ(Panel().GetPageNumber(), 0);
    }
}

// The warp and panorama pages' windows are ended with the page's result, accepted or not.
TEST_F(TutorPageSessionTest, TheEmbeddingPagesEndTheirEmbeddedWindow)
{
    const struct {
        int page;
        const char* ended;
    } cases[] = {{11, "end warp "}, {5, "end merge "}};
    for (const auto& c : cases)
        for (const bool accept : {true, false}) {
            SCOPED_TRACE(c.page);
            SCOPED_TRACE(accept);
            ASSERT_TRUE(Start(picture, c.page));
            host.calls.clear();
            ASSERT_TRUE(picture->CloseModalSession(accept ? 1 : 2));
            EXPECT_EQ(host.calls, std::vector<std::string>{std::string(c.ended) + (accept ? "1" : "0")});
        }
}

TEST_F(TutorPageSessionTest, ThePageSessionDisablesTheTasksItemsAndShowsThePanel)
{
    TutorPageModalSession session(picture, 15, &Panel());
    EXPECT_TRUE(session.IsDisabled(LW::Ctl::TutorTasksMI));
    EXPECT_TRUE(session.IsShown(LW::Ctl::TutorPanel));
    EXPECT_EQ(session.GetCaption(), GString("Opgavenassistent"));
    EXPECT_EQ(session.GetKind(), LW::SessionKind::TutorPage);
}

} // namespace
