// The rule of the files the program keeps for the user: a file noted as not read whole is told
// once and set aside whole before the next replacing write; one that cannot be set aside is not
// written at all; a whole or missing file is written in place without a word.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "libs/GCL/GSaveFile.h"
#include "libs/GCL/GStoreFile.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinPath.h"

namespace {

namespace fs = std::filesystem;

std::string ReadHostOfStoreFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class GStoreFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string folder = "/tmp/lw-storefile-XXXXXX";
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        m_host = folder;
        m_previous = lwplatform::SetMessageBoxHook([this](const lwplatform::MessageBoxRequest& request) {
            m_told.push_back(request.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        lwplatform::SetMessageBoxHook(m_previous);
        lwplatform::SetFileFaultHook({});
        std::error_code ec;
        fs::remove_all(m_host, ec);
    }

    std::string Host(const std::string& name) const { return m_host + "/" + name; }
    GFileName Windows(const std::string& name) const { return GFileName(lwplatform::FromHostPath(Host(name)).c_str()); }
    void Put(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Host(name), std::ios::binary | std::ios::trunc) << bytes;
    }
    bool Replace(const std::string& name, const std::string& bytes) const
    {
        return ReplaceFileContent(Windows(name), bytes.data(), bytes.size());
    }

    std::string m_host;
    std::vector<std::string> m_told;
    lwplatform::MessageBoxHandler m_previous;
};

TEST_F(GStoreFileTest, AFileNotReadWholeIsToldOnceAndSetAsideBeforeItsNextWrite)
{
    const struct {
        GStoreRead how;
        const char* reason;
    } cases[] = {
        {GStoreRead::Unreadable, "kan niet worden gelezen"},
        {GStoreRead::Cut, "halverwege"},
        {GStoreRead::Damaged, "beschadigd"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const std::string name = "store" + std::to_string(++n) + ".dat";
        Put(name, "old bytes");
        // An earlier set-aside file of that name stays: the next name is taken.
        Put(name + ".damaged", "earlier");
        m_told.clear();

        GNoteStoreRead(Windows(name), c.how);
        GNoteStoreRead(Windows(name), c.how); // read again: not told again
        ASSERT_EQ(m_told.size(), 1u);
        EXPECT_NE(m_told[0].find(Host(name)), std::string::npos) << m_told[0];
        EXPECT_NE(m_told[0].find(c.reason), std::string::npos) << m_told[0];
        EXPECT_NE(m_told[0].find(Host(name) + ".damaged-2"), std::string::npos) << m_told[0];
        EXPECT_TRUE(GStoreNotWhole(Windows(name)));
        EXPECT_EQ(ReadHostOfStoreFile(Host(name)), "old bytes") << "noting changed the file";

        ASSERT_TRUE(Replace(name, "new bytes"));
        EXPECT_EQ(ReadHostOfStoreFile(Host(name)), "new bytes");
        EXPECT_EQ(ReadHostOfStoreFile(Host(name) + ".damaged-2"), "old bytes");
        EXPECT_EQ(ReadHostOfStoreFile(Host(name) + ".damaged"), "earlier");
        EXPECT_FALSE(GStoreNotWhole(Windows(name)));
        // The new file is written in place from now on.
        ASSERT_TRUE(Replace(name, "newer"));
        EXPECT_FALSE(fs::exists(Host(name) + ".damaged-3"));
        EXPECT_EQ(m_told.size(), 1u);
    }
}

TEST_F(GStoreFileTest, AWholeOrMissingFileIsWrittenInPlaceAndForgetsAnEarlierNote)
{
    Put("a.dat", "cut");
    GNoteStoreRead(Windows("a.dat"), GStoreRead::Cut);
    // Mended from outside and read again whole.
    Put("a.dat", "whole");
    GNoteStoreRead(Windows("a.dat"), GStoreRead::Whole);
    GNoteStoreRead(Windows("b.dat"), GStoreRead::Missing);
    EXPECT_EQ(GStoreReadOfUnopened(Windows("b.dat")), GStoreRead::Missing);
    EXPECT_EQ(GStoreReadOfUnopened(Windows("a.dat")), GStoreRead::Unreadable);
    ASSERT_TRUE(Replace("a.dat", "changed"));
    ASSERT_TRUE(Replace("b.dat", "made"));
    EXPECT_EQ(ReadHostOfStoreFile(Host("a.dat")), "changed");
    EXPECT_EQ(ReadHostOfStoreFile(Host("b.dat")), "made");
    EXPECT_FALSE(fs::exists(Host("a.dat.damaged")));
    EXPECT_EQ(m_told.size(), 1u);
}

TEST_F(GStoreFileTest, AFileThatCannotBeSetAsideIsNotWrittenAndThatIsToldOnce)
{
    Put("c.dat", "old bytes");
    GNoteStoreRead(Windows("c.dat"), GStoreRead::Damaged);
    // The folder takes no rename.
    lwplatform::SetFileFaultHook([](lwplatform::FileFault kind, const std::string&) {
        return kind == lwplatform::FileFault::Rename;
    });
    EXPECT_FALSE(Replace("c.dat", "new bytes"));
    EXPECT_FALSE(Replace("c.dat", "new bytes"));
    EXPECT_EQ(ReadHostOfStoreFile(Host("c.dat")), "old bytes");
    ASSERT_EQ(m_told.size(), 2u);
    EXPECT_NE(m_told[1].find(Host("c.dat")), std::string::npos) << m_told[1];
    EXPECT_TRUE(GStoreNotWhole(Windows("c.dat")));
    // Once the folder takes changes again, the next write sets it aside.
    lwplatform::SetFileFaultHook({});
    ASSERT_TRUE(Replace("c.dat", "new bytes"));
    EXPECT_EQ(ReadHostOfStoreFile(Host("c.dat.damaged")), "old bytes");
    EXPECT_EQ(ReadHostOfStoreFile(Host("c.dat")), "new bytes");
}

} // namespace
