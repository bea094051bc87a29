// The fixture of the open and save dialog tests: the load service installed, a fresh folder of
// the test's own under the profile folder made the current folder, and the window system's file
// dialog driven through its test hook, one step on each idle turn of its modal loop.
#pragma once

#include "tests/controls/ControlsTestSupport.h"

#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinPath.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

class FileDialogTest : public ControlsTest {
protected:
    // folderName: the test's folder below the profile folder, emptied before each test.
    explicit FileDialogTest(const char* folderName) : m_folderName(folderName) {}

    void SetUp() override
    {
        ControlsTest::SetUp();
        m_previousService = SetCurrentLoaderSrv(&m_service);
        const char* profile = std::getenv("LW_PROFILE_DIR");
        ASSERT_NE(profile, nullptr);
        m_host = std::filesystem::path(profile) / m_folderName;
        std::filesystem::remove_all(m_host);
        std::filesystem::create_directories(m_host);
        m_folder = lwplatform::FromHostPath(m_host.string());
        m_savedCurrent = lwplatform::CurrentDirectory();
        lwplatform::SetCurrentDirectory(m_folder);
    }
    void TearDown() override
    {
        lwplatform::SetFileDialogHook(nullptr);
        lwplatform::test::SetModalIdleHook({});
        lwplatform::SetCurrentDirectory(m_savedCurrent);
        SetCurrentLoaderSrv(m_previousService);
        ControlsTest::TearDown();
    }

    // The next file dialog is driven: each step runs on one idle turn; after the last the loop
    // ends. The request, the dialog and its hook dialog are kept for the steps.
    void Drive(std::vector<std::function<void(HWND dialog)>> steps)
    {
        m_steps = std::move(steps);
        lwplatform::SetFileDialogHook(
            [this](const lwplatform::FileDialogRequest& request, const lwplatform::FileDialogDriver& d) {
                m_request = request;
                m_dialog = d.dialog;
                m_hook = d.hookDialog;
                m_next = 0;
                lwplatform::test::SetModalIdleHook([this] {
                    if (m_next >= m_steps.size())
                        return false;
                    m_steps[m_next++](m_dialog);
                    return true;
                });
                lwplatform::FileDialogAnswer answer;
                answer.kind = lwplatform::FileDialogAnswer::Kind::Drive;
                return answer;
            });
    }

    std::string InFolder(const char* name) const { return m_folder + "\\" + name; }

    LoaderSrv m_service;
    std::filesystem::path m_host;
    std::string m_folder;
    lwplatform::FileDialogRequest m_request;
    HWND m_dialog = nullptr;
    HWND m_hook = nullptr;

private:
    const char* m_folderName;
    LoaderSrv* m_previousService = nullptr;
    std::string m_savedCurrent;
    std::vector<std::function<void(HWND)>> m_steps;
    std::size_t m_next = 0;
};

} // namespace
