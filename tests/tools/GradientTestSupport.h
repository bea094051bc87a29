// What the gradient tests share: a program folder of their own with a "gradients" folder, the
// tool host that names it, ".vmg" bytes built by hand, and a record of the message boxes shown.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"
#include "tools/Gradients.h"
#include "tools/ToolHost.h"

namespace {

struct GradientFileStop {
    std::uint32_t position;
    std::uint32_t midpoint;
    std::uint32_t color;
    std::uint32_t reserved;
};

// The bytes of a ".vmg" file: magic, count (as given, so a file may lie about it), records.
inline std::string GradientFileBytes(const std::vector<GradientFileStop>& stops, std::int64_t count = -1,
                                     const char* magic = "VMGD")
{
    std::string bytes(magic, 4);
    auto put = [&bytes](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(static_cast<std::uint32_t>(count < 0 ? static_cast<std::int64_t>(stops.size()) : count));
    for (const GradientFileStop& s : stops) {
        put((s.midpoint << 16) | (s.position & 0xFFFF));
        put(s.color);
        put(s.reserved);
    }
    return bytes;
}

// The stops of a gradient as records, for comparisons.
inline std::vector<GradientFileStop> GradientStopsOf(const Gradient* gradient)
{
    std::vector<GradientFileStop> stops;
    for (const GradientStop* s = gradient ? gradient->GetFirstStop() : nullptr; s; s = s->next)
        stops.push_back({s->position, s->midpoint, s->color, s->reserved});
    return stops;
}

inline bool operator==(const GradientFileStop& a, const GradientFileStop& b)
{
    return a.position == b.position && a.midpoint == b.midpoint && a.color == b.color && a.reserved == b.reserved;
}

// A gradient of the given stops, in the given order.
inline Gradient* MakeTestGradient(const char* name, const std::vector<GradientFileStop>& stops)
{
    auto* gradient = new Gradient(name);
    for (const GradientFileStop& s : stops)
        gradient->AppendStop(s.position, s.midpoint, s.color, s.reserved);
    return gradient;
}

// The program folder serves as the user's folder too: what is written goes where it is read.
class GradientFolderHost final : public ToolHost {
public:
    GString ProgramFolder() const override { return folder; }
    GString UserFolder() const override { return folder; }
    GString folder;
};

// A scratch folder (host path m_host) with an empty "gradients" folder, named by the tool host as
// the program's and the user's folder; message boxes are answered OK and recorded, with the
// program's string table.
class GradientFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lwres::RegisterProgramResources();
        m_previousModule = GetResourceModule();
        GclInitialize(GetModuleHandleA(nullptr));
        std::string dirTemplate = "/tmp/lw-gradients-XXXXXX";
        ASSERT_NE(mkdtemp(dirTemplate.data()), nullptr);
        m_host = dirTemplate;
        std::filesystem::create_directories(m_host + "/gradients");
        m_toolHost.folder = (lwplatform::FromHostPath(m_host) + "\\").c_str();
        SetToolHost(&m_toolHost);
        m_previousHook = lwplatform::SetMessageBoxHook([this](const lwplatform::MessageBoxRequest& request) {
            messages.push_back(request.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        lwplatform::SetMessageBoxHook(m_previousHook);
        SetToolHost(nullptr);
        GclUninitialize();
        GclInitialize(m_previousModule);
        std::error_code ec;
        std::filesystem::remove_all(m_host, ec);
    }

    void WriteGradientFile(const std::string& name, const std::string& bytes)
    {
        std::ofstream(m_host + "/gradients/" + name, std::ios::binary) << bytes;
    }
    std::string ReadGradientFile(const std::string& name) const
    {
        std::ifstream in(m_host + "/gradients/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The folder's names, sorted.
    std::vector<std::string> GradientFolderNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_host + "/gradients"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string m_host;
    GradientFolderHost m_toolHost;
    std::vector<std::string> messages;

private:
    lwplatform::MessageBoxHandler m_previousHook;
    HINSTANCE m_previousModule = nullptr;
};

// The Windows-form folder of the test executables, which holds the delivered "gradients".
inline GString GradientTestExecutableFolder()
{
    return (lwplatform::FromHostPath(lwplatform::ProgramFolderHost()) + "\\").c_str();
}

} // namespace
