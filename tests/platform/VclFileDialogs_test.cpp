// The class library's open and save dialogs answered through the file-dialog hook: the request
// they make, the answer they keep, Cancel, the overwrite question, and keys typed into the dialog.
#include "WindowTestSupport.h"

#include "platform/vcl/Dialogs.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinPath.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace lwplatform;

namespace {

class VclFileDialogTest : public WindowSystemTest {
protected:
    // Each test starts with a fresh folder holding three empty files. Their contents don't matter,
    // because the dialogs are only checked for names and existence.
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        const char* profile = std::getenv("LW_PROFILE_DIR");
        ASSERT_NE(profile, nullptr);
        m_host = std::filesystem::path(profile) / "vcldialogs";
        std::filesystem::remove_all(m_host);
        std::filesystem::create_directories(m_host);
        for (const char* name : {"one.bmp", "two.png", "three.png"}) {
            FILE* f = std::fopen((m_host / name).c_str(), "wb");
            if (f)
                std::fclose(f);
        }
        // The same folder in the form the dialogs use: m_host is for the host's file functions,
        // m_base for InitialDir and the expected results.
        m_base = FromHostPath(m_host.string());
        // A dialog run without ofNoChangeDir, as in the first test, may leave another current
        // directory behind, so TearDown puts this one back.
        m_saved = CurrentDirectory();
    }
    void TearDown() override
    {
        // The hooks outlive a test unless they are removed, and the one from Answer holds a
        // pointer to this fixture.
        SetFileDialogHook(nullptr);
        SetMessageBoxHook(nullptr);
        test::SetModalIdleHook(nullptr);
        SetCurrentDirectory(m_saved);
        WindowSystemTest::TearDown();
    }

    // Installs a hook that records each request and gives the same answer until it is replaced. An
    // empty list of names means Cancel. The names are captured by value, so the caller's temporary
    // list may go away.
    void Answer(std::vector<std::string> names, DWORD index = 0)
    {
        SetFileDialogHook([this, names, index](const FileDialogRequest& r, const FileDialogDriver&) {
            m_requests.push_back(r);
            FileDialogAnswer a;
            a.names = names;
            a.filterIndex = index;
            if (names.empty())
                a.kind = FileDialogAnswer::Kind::Cancel;
            return a;
        });
    }

    std::filesystem::path m_host;
    std::string m_base;
    std::string m_saved;
    std::vector<FileDialogRequest> m_requests;
};

TEST_F(VclFileDialogTest, RequestCarriesThePropertiesAndOkKeepsTheAnswer)
{
    TOpenDialog dialog(nullptr);
    dialog.Filter = "Bitmaps|*.bmp|Portable|*.png|All|*.*";
    dialog.FilterIndex = 1;
    dialog.Title = "Load mask";
    dialog.InitialDir = m_base.c_str();
    dialog.Options = ofHideReadOnly | ofFileMustExist | ofEnableSizing;
    // The answer picks filter 2 while the dialog was set to 1, so the last check can tell the
    // answered index from the one requested.
    Answer({"two.png"}, 2);
    ASSERT_TRUE(dialog.Execute());
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].title, "Load mask");
    EXPECT_EQ(m_requests[0].filter, (std::vector<std::pair<std::string, std::string>>{
                                        {"Bitmaps", "*.bmp"}, {"Portable", "*.png"}, {"All", "*.*"}}));
    EXPECT_EQ(m_requests[0].filterIndex, 1u);
    // OFN_EXPLORER is masked out, so the comparison covers just the flags that come from Options.
    EXPECT_EQ(m_requests[0].flags & ~OFN_EXPLORER, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_ENABLESIZING);
    EXPECT_EQ(m_requests[0].folder, m_base);
    // The hook answers with a bare name; the dialog joins it to its folder.
    EXPECT_EQ(std::string(dialog.FileName.c_str()), m_base + "\\two.png");
    ASSERT_EQ(dialog.Files()->Count(), 1);
    EXPECT_EQ(dialog.FilterIndex, 2);
}

TEST_F(VclFileDialogTest, ThreeFilesThenCancelKeepsTheLastAnswer)
{
    TOpenDialog dialog(nullptr);
    dialog.Filter = "Pictures|*.bmp;*.png";
    dialog.InitialDir = m_base.c_str();
    dialog.Options = ofAllowMultiSelect | ofNoChangeDir;
    Answer({"three.png", "one.bmp", "two.png"});
    ASSERT_TRUE(dialog.Execute());
    ASSERT_EQ(dialog.Files()->Count(), 3);
    // The names were answered as three, one, two but come back sorted: one, three, two. FileName
    // is the first of the sorted list.
    EXPECT_EQ(std::string(dialog.Files()->Strings(0).c_str()), m_base + "\\one.bmp");
    EXPECT_EQ(std::string(dialog.Files()->Strings(2).c_str()), m_base + "\\two.png");
    EXPECT_EQ(std::string(dialog.FileName.c_str()), m_base + "\\one.bmp");

    // Replaces the hook by one that cancels. Execute then returns false and must leave both
    // FileName and the list of files as they were.
    Answer({});
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(std::string(dialog.FileName.c_str()), m_base + "\\one.bmp");
    EXPECT_EQ(dialog.Files()->Count(), 3);
}

TEST_F(VclFileDialogTest, SaveAsksBeforeReplacing)
{
    std::vector<MessageBoxRequest> asked;
    // Answers the overwrite question with Yes, so Execute can succeed, and keeps the request to
    // check its text.
    SetMessageBoxHook([&](const MessageBoxRequest& r) {
        asked.push_back(r);
        return IDYES;
    });
    TSaveDialog dialog(nullptr);
    dialog.Filter = "Portable|*.png";
    dialog.DefaultExt = "png";
    dialog.InitialDir = m_base.c_str();
    dialog.Options = ofOverwritePrompt | ofNoChangeDir;
    // The answer has no extension. DefaultExt turns "two" into "two.png", which SetUp created, and
    // so the question is asked about the completed name.
    Answer({"two"});
    ASSERT_TRUE(dialog.Execute());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "two.png already exists.\nDo you want to replace it?");
    EXPECT_EQ(std::string(dialog.FileName.c_str()), m_base + "\\two.png");
    EXPECT_EQ(m_requests.at(0).kind, FileDialogKind::Save);
}

TEST_F(VclFileDialogTest, KeysOnlyFromTheIdleHookAnswerAsTheHookWould)
{
    // No file-dialog hook is set here, so the dialog runs its own modal loop and has to be worked
    // by keys.
    std::vector<std::function<void()>> steps = {
        [] { InjectText("three.png"); },
        [] { InjectKeyPress(VK_RETURN); },
    };
    std::size_t next = 0;
    // Called when the modal loop has nothing to do. One step per call lets the dialog handle the
    // typed text before Return arrives; false says that there is nothing left to inject.
    test::SetModalIdleHook([&] {
        if (next >= steps.size())
            return false;
        steps[next++]();
        return true;
    });
    TOpenDialog dialog(nullptr);
    dialog.Filter = "Pictures|*.bmp;*.png";
    dialog.InitialDir = m_base.c_str();
    dialog.Options = ofNoChangeDir;
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(std::string(dialog.FileName.c_str()), m_base + "\\three.png");
    EXPECT_EQ(dialog.FilterIndex, 1);
}

} // namespace
