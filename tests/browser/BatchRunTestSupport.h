// The fixture of the run tests: the load service, the program's strings and the test effect
// factory installed, and a fresh folder of the test's own under the profile folder (the current
// folder is put back after each test).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "browser/BatchRun.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "platform/win32/WinPath.h"
#include "tests/browser/BatchTestSupport.h"

namespace batchtest {

// The run's events, recorded.
struct RecordedEvents : BatchRunEvents {
    std::vector<std::string> log;
    std::vector<std::string> status;
    std::vector<std::string> questions;
    bool answer = true;
    void Log(const GString& line) override { log.emplace_back(line.c_str()); }
    void Status(const GString& text) override { status.emplace_back(text.c_str()); }
    bool AskOverwrite(const GString& text) override
    {
        questions.emplace_back(text.c_str());
        return answer;
    }
};

class BatchFolderTest : public ::testing::Test {
protected:
    explicit BatchFolderTest(const char* folderName) : m_folderName(folderName) {}
    void SetUp() override
    {
        m_previousService = SetCurrentLoaderSrv(&m_service);
        const char* profile = std::getenv("LW_PROFILE_DIR");
        ASSERT_NE(profile, nullptr);
        m_host = std::filesystem::path(profile) / m_folderName;
        std::filesystem::remove_all(m_host);
        std::filesystem::create_directories(m_host / "in");
        m_folder = lwplatform::FromHostPath(m_host.string());
        m_savedCurrent = lwplatform::CurrentDirectory();
    }
    void TearDown() override
    {
        lwplatform::SetCurrentDirectory(m_savedCurrent);
        SetCurrentLoaderSrv(m_previousService);
        std::error_code ec;
        std::filesystem::remove_all(m_host, ec);
    }
    // Windows path of a name in the test's folder.
    GString Win(const std::string& name) const { return GString((m_folder + "\\" + name).c_str()); }
    // Saves the picture in the format under the name.
    void SavePicture(LW::Picture& p, const std::string& name, GImageFormat format)
    {
        ASSERT_EQ(m_service.Save(GFileName(Win(name).c_str()), p, format, nullptr), 0) << name;
    }
    std::unique_ptr<LW::Picture> LoadPicture(const std::string& name)
    {
        std::unique_ptr<LW::Picture> p;
        if (m_service.Load(GFileName(Win(name).c_str()), p, 0, false, false, nullptr) != LoaderSrv::Loaded)
            return nullptr;
        return p;
    }

    ProgramStrings m_strings;
    BatchTestFactory m_factory;
    LoaderSrv m_service;
    LoaderSrv* m_previousService = nullptr;
    std::string m_folderName;
    std::filesystem::path m_host;
    std::string m_folder;
    std::string m_savedCurrent;
};

} // namespace batchtest
