// Unsaved pictures kept over a forced end: a kept picture comes back whole (layers, selection,
// name, format, resolution) and unsaved; a file cut short or of another kind gives nothing, and
// is never deleted for it.
#include "app/Recovery.h"

#include "tests/app/MainFormTestSupport.h"

#include "imageio/LoaderSrv.h"

#include "document/Layer.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"
#include "libs/GCL/GFileStream.h"
#include "libs/GCL/GMemStream.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint32_t> PixelsOfRecoveryTest(const LW::Layer& layer)
{
    const PixMapARGB32* map = layer.GetPixMap();
    const auto* p = reinterpret_cast<const std::uint32_t*>(map->GetBytes());
    return std::vector<std::uint32_t>(p, p + map->GetByteSize() / 4);
}

TEST(Recovery, AKeptPictureComesBackWholeAndUnsaved)
{
    for (const GFileName& file : Recovery::Waiting())
        ::DeleteFileA(file.c_str());
    LW::Picture picture(GSize(7, 5));
    auto* bytes = reinterpret_cast<std::uint32_t*>(picture.GetBackground()->GetPixMap()->GetBytes());
    for (int i = 0; i < 35; ++i)
        bytes[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 7919);
    auto* object = new LW::Object(GPoint(2, 1), GSize(3, 2), &picture);
    object->SetName("Sticker");
    ASSERT_TRUE(picture.InsertLayer(object, 1));
    picture.SetFileName(GFileName("Z:\\pictures\\holiday.png"));
    picture.SetFormat(10);
    picture.SetResolution(300, 150);
    picture.SetModified(true);

    ASSERT_TRUE(Recovery::Keep(picture, 1));
    const std::vector<GFileName> waiting = Recovery::Waiting();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(std::string(Recovery::StoredName(waiting[0]).c_str()), "Z:\\pictures\\holiday.png");
    const std::unique_ptr<LW::Picture> back = Recovery::Restore(waiting[0]);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back->GetFileName().c_str()), "Z:\\pictures\\holiday.png");
    EXPECT_EQ(back->GetFormat(), 10);
    EXPECT_DOUBLE_EQ(back->GetXResolution(), 300);
    EXPECT_DOUBLE_EQ(back->GetYResolution(), 150);
    EXPECT_TRUE(back->IsModified());
    ASSERT_EQ(back->GetLayerCount(), 2);
    EXPECT_EQ(back->GetSize(), GSize(7, 5));
    EXPECT_EQ(PixelsOfRecoveryTest(*back->GetBackground()), PixelsOfRecoveryTest(*picture.GetBackground()));
    EXPECT_EQ(std::string(back->GetLayer(1)->GetName().c_str()), "Sticker");
    EXPECT_EQ(back->GetLayer(1)->GetPosition(), GPoint(2, 1));

    // Cut short anywhere, or not a recovery file: nothing.
    const std::string host = lwplatform::ToHostPath(waiting[0].c_str());
    std::ifstream in(host, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::size_t cut : {std::size_t(0), std::size_t(7), std::size_t(20), whole.size() / 2, whole.size() - 1}) {
        std::string part = whole.substr(0, cut);
        GMemStream stream(part.data(), static_cast<std::int32_t>(part.size()));
        EXPECT_FALSE(Recovery::Read(stream)) << cut;
    }
    std::string other = whole;
    other[0] = 'X';
    GMemStream stream(other.data(), static_cast<std::int32_t>(other.size()));
    EXPECT_FALSE(Recovery::Read(stream));
    ::DeleteFileA(waiting[0].c_str());
    EXPECT_TRUE(Recovery::Waiting().empty());
}

// The main window with the load service, for the saves.
class RecoveredPicturesTest : public MainFormTest {
protected:
    void AddFactories(CoreFactories& f) override { f.loaderSrv = [] { return new LoaderSrv(); }; }
    void SetUp() override
    {
        MainFormTest::SetUp();
        ForgetWaitingOfRecovered();
    }
    void TearDown() override
    {
        ForgetWaitingOfRecovered();
        MainFormTest::TearDown();
    }
    static void ForgetWaitingOfRecovered()
    {
        for (const GFileName& file : Recovery::Waiting())
            ::DeleteFileA(file.c_str());
    }
    // Keeps an edited picture of the name (a PNG of the program folder).
    void KeepOfRecovered(const char* name, int index)
    {
        LW::Picture picture(GSize(8, 6));
        picture.SetFileName(GFileName(m_folder + name));
        picture.SetFormat(ImageFormatPNG);
        picture.SetModified(true);
        ASSERT_TRUE(Recovery::Keep(picture, index));
    }
    static std::vector<std::string> WaitingNamesOfRecovered()
    {
        std::vector<std::string> names;
        for (const GFileName& file : Recovery::Waiting())
            names.emplace_back(Recovery::StoredName(file).c_str());
        return names;
    }
    TPicFrame* FrameOfRecovered(TMainForm& f, const char* name)
    {
        for (TPicFrame* frame : f.FramePanel->GetFrames())
            if (frame->GetPicture() && frame->GetPicture()->GetFileName() == m_folder + name)
                return frame;
        return nullptr;
    }
};

// Pictures brought back after a forced end keep their files until their work is safe or given up:
// the start names them in one box; a save, a close answered with "Nee" and the end of a session
// (which keeps the picture anew, under a new name) each let go of the file of that picture only.
TEST_F(RecoveredPicturesTest, AKeptFileStaysUntilItsPictureIsSavedClosedWithNoOrKeptAnew)
{
    KeepOfRecovered("saved.png", 1);
    KeepOfRecovered("closed.png", 2);
    KeepOfRecovered("ended.png", 3);
    const std::string saved = (m_folder + "saved.png").c_str();
    const std::string closed = (m_folder + "closed.png").c_str();
    const std::string ended = (m_folder + "ended.png").c_str();
    TMainForm& f = BuildShown();
    f.RestoreKeptPictures();
    ASSERT_EQ(f.FramePanel->GetFrameCount(), 3);
    EXPECT_EQ(WaitingNamesOfRecovered(), (std::vector<std::string>{saved, closed, ended}));
    m_messages.clear();
    PumpMessages();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find("hersteld"), std::string::npos) << m_messages[0];
    // Each named as the user's own system names it.
    for (const std::string& name : {saved, closed, ended})
        EXPECT_NE(m_messages[0].find("\n" + lwplatform::ToHostPath(name) + "\n"), std::string::npos) << m_messages[0];

    TPicFrame* frame = FrameOfRecovered(f, "saved.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(f.SavePicture(frame->GetPicture(), true), TMainForm::SaveDone);
    EXPECT_TRUE(std::filesystem::exists(HostFile("saved.png")));
    EXPECT_EQ(WaitingNamesOfRecovered(), (std::vector<std::string>{closed, ended}));

    lwplatform::SetMessageBoxHook([](const lwplatform::MessageBoxRequest&) { return IDNO; });
    frame = FrameOfRecovered(f, "closed.png");
    ASSERT_NE(frame, nullptr);
    f.FramePanel->ActivateFrame(frame);
    f.FileClose1Execute();
    PumpMessages();
    EXPECT_EQ(FrameOfRecovered(f, "closed.png"), nullptr);
    EXPECT_EQ(WaitingNamesOfRecovered(), std::vector<std::string>{ended});

    const GFileName before = Recovery::Waiting().at(0);
    f.OnEndSession();
    const std::vector<GFileName> after = Recovery::Waiting();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(std::string(after[0].c_str()), std::string(before.c_str()));
    EXPECT_EQ(std::string(Recovery::StoredName(after[0]).c_str()), ended);
}

// A kept file the start cannot bring back is never deleted: one whose picture cannot be read now
// (cut, or too large for the memory left) stays, and the box names its picture; one that holds no
// kept picture at all is set aside whole under ".damaged", and the box says where. A picture
// brought back whose keeping fails at the end of the session (the folder takes no new file, as on
// a full disk) keeps its older file, marked so that the next start says its later work is lost.
TEST_F(RecoveredPicturesTest, KeptFilesThatCannotComeBackStayOrAreSetAsideAndAnOlderStateIsMarked)
{
    KeepOfRecovered("good.png", 1);
    KeepOfRecovered("cut.png", 2);
    KeepOfRecovered("foreign.png", 3);
    const std::string good = (m_folder + "good.png").c_str();
    const std::string cut = (m_folder + "cut.png").c_str();
    std::string cutHost, cutBytes, foreignHost;
    for (const GFileName& file : Recovery::Waiting()) {
        const std::string stored = Recovery::StoredName(file).c_str();
        const std::string host = lwplatform::ToHostPath(file.c_str());
        std::ifstream in(host, std::ios::binary);
        const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        if (stored == cut) {
            cutHost = host;
            cutBytes = whole.substr(0, whole.size() - 10);
            std::ofstream(host, std::ios::binary | std::ios::trunc) << cutBytes;
        } else if (stored != good) {
            foreignHost = host;
            std::ofstream(host, std::ios::binary | std::ios::trunc) << std::string(whole.size(), 'x');
        }
    }
    ASSERT_FALSE(cutHost.empty());
    ASSERT_FALSE(foreignHost.empty());

    TMainForm& f = BuildShown();
    f.RestoreKeptPictures();
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 1);
    m_messages.clear();
    PumpMessages();
    ASSERT_EQ(m_messages.size(), 1u);
    const std::string& box = m_messages[0];
    EXPECT_NE(box.find("hersteld"), std::string::npos) << box;
    EXPECT_NE(box.find(lwplatform::ToHostPath(good)), std::string::npos) << box;
    EXPECT_NE(box.find("kon nu niet worden teruggehaald"), std::string::npos) << box;
    EXPECT_NE(box.find(lwplatform::ToHostPath(cut)), std::string::npos) << box;
    EXPECT_NE(box.find(foreignHost + ".damaged"), std::string::npos) << box;
    std::ifstream cutIn(cutHost, std::ios::binary);
    EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(cutIn)), std::istreambuf_iterator<char>()) == cutBytes)
        << "the kept file whose picture could not be read did not stay";
    EXPECT_FALSE(std::filesystem::exists(foreignHost));
    std::ifstream asideIn(foreignHost + ".damaged", std::ios::binary);
    const std::string aside((std::istreambuf_iterator<char>(asideIn)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(!aside.empty() && aside.find_first_not_of('x') == std::string::npos) << "not kept whole";
    std::filesystem::remove(foreignHost + ".damaged");

    // The end of the session cannot keep the good picture anew: its older file stays, marked.
    lwplatform::SetFileFaultHook([](lwplatform::FileFault kind, const std::string& path) {
        return kind == lwplatform::FileFault::Write && path.find("\\Recovery\\") != std::string::npos;
    });
    f.OnEndSession();
    lwplatform::SetFileFaultHook({});
    std::vector<std::string> older;
    for (const GFileName& file : Recovery::Waiting())
        if (Recovery::IsOlder(file))
            older.emplace_back(Recovery::StoredName(file).c_str());
    EXPECT_EQ(older, std::vector<std::string>{good});
}

// A kept file marked as holding an older state: the start brings the picture back and says that
// the work after it is lost.
TEST_F(RecoveredPicturesTest, AnOlderStateBroughtBackIsTold)
{
    KeepOfRecovered("older.png", 1);
    const std::vector<GFileName> waiting = Recovery::Waiting();
    ASSERT_EQ(waiting.size(), 1u);
    const GFileName marked = Recovery::MarkOlder(waiting[0]);
    ASSERT_TRUE(Recovery::IsOlder(marked));
    ASSERT_EQ(Recovery::Waiting().size(), 1u);
    TMainForm& f = BuildShown();
    f.RestoreKeptPictures();
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 1);
    m_messages.clear();
    PumpMessages();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find("oudere toestand"), std::string::npos) << m_messages[0];
    EXPECT_NE(m_messages[0].find(lwplatform::ToHostPath((m_folder + "older.png").c_str())), std::string::npos)
        << m_messages[0];
}

// A picture kept again by a process with the id of the one that kept it first (ids come round
// after a restart) gets a new file: the file it came from is never written over.
TEST(Recovery, KeepingNeverWritesOverAFileWaiting)
{
    for (const GFileName& file : Recovery::Waiting())
        ::DeleteFileA(file.c_str());
    LW::Picture first(GSize(3, 2));
    first.SetFileName(GFileName("Z:\\first.png"));
    LW::Picture second(GSize(3, 2));
    second.SetFileName(GFileName("Z:\\second.png"));
    ASSERT_TRUE(Recovery::Keep(first, 1));
    ASSERT_TRUE(Recovery::Keep(second, 1));
    std::vector<std::string> names;
    for (const GFileName& file : Recovery::Waiting())
        names.emplace_back(Recovery::StoredName(file).c_str());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Z:\\first.png", "Z:\\second.png"}));
    for (const GFileName& file : Recovery::Waiting())
        ::DeleteFileA(file.c_str());
}

} // namespace
