// Writing gradient files: the record layout and a round trip, and a failed write that keeps the
// old file, keeps the gradient marked modified and tells the user.
#include "tools/Gradients.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "tests/tools/GradientTestSupport.h"

namespace {

using GradientFiles = GradientFolderTest;

TEST_F(GradientFiles, ATwoStopGradientIsWrittenAsThirtyTwoBytesAndReadsBackEqual)
{
    const std::unique_ptr<Gradient> g(
        MakeTestGradient("Pair", {{0x0102, 0x0304, 0x05060708u, 0x090A0B0Cu}, {0xFFFF, 0x8000, 0x80000000u, 0}}));
    g->SetModified(true);
    ASSERT_TRUE(Gradients::WriteFile(g.get()));
    EXPECT_FALSE(g->IsModified());
    EXPECT_EQ(std::string(Gradients::GetFilePath(g.get()).c_str()), std::string(m_toolHost.folder.c_str()) + "gradients\\Pair.vmg");
    const std::string expected("VMGD\x02\x00\x00\x00"
                               "\x02\x01\x04\x03\x08\x07\x06\x05\x0C\x0B\x0A\x09"
                               "\xFF\xFF\x00\x80\x00\x00\x00\x80\x00\x00\x00\x00",
                               32);
    EXPECT_EQ(ReadGradientFile("Pair.vmg"), expected);
    // No temporary file is left beside it.
    EXPECT_EQ(GradientFolderNames(), std::vector<std::string>{"Pair.vmg"});

    const std::unique_ptr<Gradient> back(Gradients::ReadFile(Gradients::GetFilePath(g.get())));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(back->GetName().c_str()), "Pair");
    EXPECT_EQ(GradientStopsOf(back.get()), GradientStopsOf(g.get()));
    EXPECT_FALSE(back->IsModified());
    EXPECT_TRUE(messages.empty());
}

TEST_F(GradientFiles, AFailedWriteKeepsTheOldFileAndTheModifiedFlagAndShowsTheMessage)
{
    const std::string old = GradientFileBytes({{0, 0x8000, 1, 0}});
    WriteGradientFile("Kept.vmg", old);
    const std::unique_ptr<Gradient> g(MakeTestGradient("Kept", {{0, 0x8000, 2, 0}, {0xFFFF, 0x8000, 3, 0}}));
    const std::string path = Gradients::GetFilePath(g.get()).c_str();
    for (const lwplatform::FileFault fault : {lwplatform::FileFault::Write, lwplatform::FileFault::Rename}) {
        messages.clear();
        g->SetModified(true);
        lwplatform::SetFileFaultHook([fault](lwplatform::FileFault f, const std::string&) { return f == fault; });
        EXPECT_FALSE(Gradients::WriteFile(g.get()));
        lwplatform::SetFileFaultHook(nullptr);
        EXPECT_TRUE(g->IsModified());
        EXPECT_EQ(ReadGradientFile("Kept.vmg"), old);
        EXPECT_EQ(GradientFolderNames(), std::vector<std::string>{"Kept.vmg"});
        ASSERT_EQ(messages.size(), 1u);
        // The file as the user's own system names it.
        EXPECT_EQ(messages[0], "Kan bestand " + lwplatform::ToHostPath(path) + " niet openen!");
    }
    // A folder that cannot take the file (a file in the gradients folder's place), and no user
    // folder at all.
    std::filesystem::remove_all(m_host + "/gradients");
    std::ofstream(m_host + "/gradients") << "not a folder";
    messages.clear();
    EXPECT_FALSE(Gradients::WriteFile(g.get()));
    EXPECT_EQ(messages.size(), 1u);
    SetToolHost(nullptr);
    messages.clear();
    EXPECT_FALSE(Gradients::WriteFile(g.get()));
    EXPECT_TRUE(g->IsModified());
    EXPECT_EQ(messages, std::vector<std::string>{"Kan bestand gradients\\Kept.vmg niet openen!"});
}

TEST_F(GradientFiles, SaveModifiedWritesTheModifiedGradientsOnly)
{
    Gradients library(nullptr);
    library.Add(MakeTestGradient("Changed", {{0, 0x8000, 1, 0}}));
    library.Add(MakeTestGradient("Same", {{0, 0x8000, 2, 0}}));
    library.Add(Gradients::NewDefault());
    library.GetGradient(0)->SetModified(true);
    library.SaveModified();
    EXPECT_EQ(GradientFolderNames(), (std::vector<std::string>{"Changed.vmg", "Default.vmg"}));
    for (int i = 0; i < library.GetCount(); ++i)
        EXPECT_FALSE(library.GetGradient(i)->IsModified());
    // What was saved is what a new library reads.
    const Gradients reread;
    ASSERT_EQ(reread.GetCount(), 2);
    EXPECT_EQ(GradientStopsOf(reread.GetGradient(1)), GradientStopsOf(library.GetGradient(1)));
}

} // namespace
