// What the reliability tests share: files read and written whole, the program's per-user folder in
// the harness's profile, settings that save without asking, and a fixture that starts the program
// with the test picture and reads message boxes as the desktop gives them (Ctrl+C copies a box).
#pragma once

#include <gtest/gtest.h>

#include "tests/e2e/TestPicture.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/ProgramHarness.h"

#include <QImage>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lwtest {

inline std::string ReadFileOfReliability(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileOfReliability(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The program's per-user folder in the harness's profile (made here when missing).
inline std::string UserFolderOfReliability(const ProgramHarness& program)
{
    const passwd* pw = getpwuid(getuid());
    const std::string folder = program.ScratchPath() + "/profile/c/users/" + (pw ? pw->pw_name : "user") +
                               "/AppData/Roaming/lumidarwell";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

// Settings that save over the file itself without asking (the "don't ask again" of the copy
// question on, "replace" chosen).
inline constexpr const char* kReplaceWithoutAskingOfReliability =
    "[Misc]\r\nSavePicturesAsCopy=0\r\n[DlgSupress]\r\nSavePictureAsCopy=1\r\n";

// A file or folder that cannot be changed, even by the superuser: immutable while the object lives.
class ImmutableEntryOfReliability {
public:
    explicit ImmutableEntryOfReliability(const std::string& folder) : m_folder(folder)
    {
        m_done = std::system(("/usr/bin/chattr +i '" + folder + "' 2>/dev/null").c_str()) == 0;
    }
    ~ImmutableEntryOfReliability()
    {
        if (m_done)
            std::system(("/usr/bin/chattr -i '" + m_folder + "'").c_str());
    }
    bool Done() const { return m_done; }

private:
    std::string m_folder;
    bool m_done = false;
};

class ReliabilityEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(HaveVirtualDisplay(), "/usr/bin/Xvfb");
        LW_REQUIRE_OUTSIDE(access("/usr/bin/xclip", X_OK) == 0, "/usr/bin/xclip");
    }

    // Starts the program with the test picture as "picture.png" (in `folder` below the working
    // folder when given) and whatever `prepare` puts in place.
    void Start(const std::vector<std::string>& arguments, const std::function<void(ProgramHarness&)>& prepare = {},
               bool waitForMainWindow = true)
    {
        m_program = std::make_unique<ProgramHarness>(arguments, [&](ProgramHarness& p) {
            ASSERT_TRUE(m_picture.save(QString::fromStdString(p.WorkFolder() + "/picture.png")));
            if (prepare)
                prepare(p);
        });
        ASSERT_TRUE(m_program->Started()) << m_program->StartError();
        if (waitForMainWindow) {
            ASSERT_TRUE(m_program->WaitForMainWindow()) << m_program->Log();
        }
    }

    // The text of the desktop's clipboard ("" when none).
    std::string Clipboard()
    {
        const std::string out = m_program->ScratchPath() + "/clipboard.txt";
        const pid_t pid = detail::SpawnWithOutput({"/usr/bin/xclip", "-o", "-selection", "clipboard"},
                                                  {"DISPLAY=" + m_program->DisplayName()}, out);
        if (pid <= 0 || detail::WaitFor(pid, std::chrono::seconds(10)) != 0)
            return {};
        return detail::ReadAll(out);
    }

    // Waits for a message box whose text holds `part` (and `also`, when given: a box copied before
    // with the same words stays on the clipboard): Ctrl+C on the box in front copies it; the text
    // copied, or what was last seen at the bound.
    std::string WaitForBoxWith(const std::string& part, std::chrono::milliseconds bound = 30s,
                               const std::string& also = {})
    {
        std::string text;
        PollUntil(
            [&] {
                m_program->X().Key("ctrl+c");
                text = Clipboard();
                return text.find(part) != std::string::npos && text.find(also) != std::string::npos;
            },
            bound);
        return text;
    }

    bool WaitForPicture(const QImage& picture, std::chrono::milliseconds bound = 10s)
    {
        return PollUntil([&] { return FindOnScreen(m_program->X().Grab(), picture).has_value(); }, bound);
    }

    // Flips the picture in front (Ctrl+M) and waits until it shows flipped.
    void Flip()
    {
        ASSERT_TRUE(WaitForPicture(m_picture)) << "the picture is not on the screen";
        ASSERT_TRUE(m_program->X().Key("ctrl+m"));
        ASSERT_TRUE(WaitForPicture(m_picture.mirrored(true, false))) << "Ctrl+M did not flip the picture";
    }

    std::size_t WindowCount() { return m_program->ProgramWindows().size(); }

    const QImage m_picture = EndToEndPicture();
    std::unique_ptr<ProgramHarness> m_program;
};

} // namespace lwtest
