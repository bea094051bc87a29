// Shared helpers of the shell tests: a program folder of its own in a private temporary folder,
// with a resource module "Editor.exe" there that holds the program's string table and a version,
// made the resource module for the test; the settings record reset around each test, and the
// module's per-user folder (its settings file and usage counts) emptied before and after.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/Config.h"
#include "app/Core.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinWindowHost.h"
#include "resources/ProgramResources.h"

namespace {

class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::ResetInputState();
        lwplatform::test::UseManualClock();
        std::string dirTemplate = "/tmp/lw-app-test-XXXXXX";
        ASSERT_NE(mkdtemp(dirTemplate.data()), nullptr);
        m_host = dirTemplate;
        m_folder = GFileName(lwplatform::FromHostPath(m_host).c_str());
        m_folder.AddSeparator();
        MakeModule(m_folder + "Editor.exe", lwplatform::ModuleVersion{6, 0, 10, 0});
        ClearUserFolder();
        ResetProgramSettings();
    }
    void TearDown() override
    {
        ResetProgramSettings();
        ClearUserFolder();
        DropModule();
        std::error_code ec;
        std::filesystem::remove_all(m_host, ec);
    }

    // Replaces the resource module by one of that Windows-form name and version.
    // Entries of firstTable come before the program's table and win over its entries.
    void MakeModule(const GString& fileName, lwplatform::ModuleVersion version, const std::string& firstTable = "")
    {
        DropModule();
        m_module = lwplatform::CreateResourceModule(fileName.c_str());
        if (!firstTable.empty())
            lwplatform::RegisterStringTableText(m_module, firstTable.data(), firstTable.size());
        std::size_t size = 0;
        const char* table = lwres::ProgramStringTableText(size);
        lwplatform::RegisterStringTableText(m_module, table, size);
        lwplatform::RegisterVersion(m_module, version);
        m_previous = GetResourceModule();
        GclInitialize(m_module);
    }

    // The host path of a file of the program folder.
    std::string HostFile(const std::string& name) const { return m_host + "/" + name; }
    std::string ReadHostFile(const std::string& name) const
    {
        std::ifstream in(HostFile(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void WriteHostFile(const std::string& name, const std::string& text) const
    {
        std::ofstream(HostFile(name), std::ios::binary) << text;
    }

    // The settings file of the module (in its per-user folder), read and written as bytes.
    static std::string SettingsHostFile() { return lwplatform::ToHostPath(Core::GetIniFileName().c_str()); }
    static std::string ReadSettingsFile()
    {
        std::ifstream in(SettingsHostFile(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void WriteSettingsFile(const std::string& text)
    {
        std::ofstream(SettingsHostFile(), std::ios::binary) << text;
    }

    // Empties the per-user folder of the module, so that every test starts with no settings.
    static void ClearUserFolder()
    {
        const std::string user = lwplatform::ToHostPath(Core::GetUserFolder().c_str());
        std::error_code ec;
        if (!user.empty()) {
            for (const auto& entry : std::filesystem::directory_iterator(user, ec))
                std::filesystem::remove_all(entry.path(), ec);
        }
    }

    std::string m_host;
    GFileName m_folder;
    HINSTANCE m_module = nullptr;

private:
    void DropModule()
    {
        if (!m_module)
            return;
        GclInitialize(m_previous);
        lwplatform::DestroyResourceModule(m_module);
        m_module = nullptr;
    }
    HINSTANCE m_previous = nullptr;
};

} // namespace
