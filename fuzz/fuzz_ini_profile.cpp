// Feeds arbitrary file contents to the private-profile reader: the settings check, every list and
// value call with exact-size buffers (so any overrun is caught), plain and within a read scope,
// then a write whose value must read back.
#include "platform/win32/WinPath.h"
#include "platform/win32/WinProfile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string g_folder;

void RemoveFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
}

// The items of a double-NUL list held in a buffer of the given size.
std::vector<std::string> Items(const std::vector<char>& buf)
{
    std::vector<std::string> items;
    std::size_t i = 0;
    while (i < buf.size() && buf[i]) {
        const std::size_t len = strnlen(buf.data() + i, buf.size() - i);
        items.emplace_back(buf.data() + i, len);
        i += len + 1;
    }
    return items;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char tmpl[] = "/tmp/lw-fuzz-ini-XXXXXX";
    if (!mkdtemp(tmpl))
        std::abort();
    g_folder = tmpl;
    setenv("LW_PROFILE_DIR", tmpl, 1);
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string host = g_folder + "/fuzz.ini";
    if (FILE* f = std::fopen(host.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    const std::string file = lwplatform::FromHostPath(host);
    // The check a program makes before taking its settings from the file: a file it calls
    // settings is one whose every line the reader takes as written.
    int why = 0;
    const lwplatform::ProfileFileState state = lwplatform::CheckProfileFile(host, &why);
    if (state == lwplatform::ProfileFileState::Missing || (state == lwplatform::ProfileFileState::Readable && why != 0))
        std::abort();
    if (state == lwplatform::ProfileFileState::Readable && std::memchr(data, 0, size))
        std::abort();

    for (DWORD bufSize : {1u, 2u, 3u, 7u, 64u, 4096u}) {
        std::vector<char> names(bufSize);
        GetPrivateProfileSectionNamesA(names.data(), bufSize, file.c_str());
        std::vector<char> v(bufSize);
        GetPrivateProfileStringA("a", "b", "default", v.data(), bufSize, file.c_str());
    }
    std::vector<char> plain(1 << 16);
    GetPrivateProfileSectionNamesA(plain.data(), static_cast<DWORD>(plain.size()), file.c_str());
    // The rest reads within a read scope, which answers from one reading of the file: as the
    // plain reads do, and a write of its own reads back.
    const lwplatform::ProfileReadScope scope;
    std::vector<char> names(1 << 16);
    GetPrivateProfileSectionNamesA(names.data(), static_cast<DWORD>(names.size()), file.c_str());
    if (names != plain)
        std::abort();
    int sections = 0;
    for (const std::string& section : Items(names)) {
        if (++sections > 8)
            break;
        std::vector<char> keys(1 << 16);
        GetPrivateProfileStringA(section.c_str(), nullptr, "", keys.data(), static_cast<DWORD>(keys.size()),
                                 file.c_str());
        std::vector<char> whole(97);
        GetPrivateProfileSectionA(section.c_str(), whole.data(), static_cast<DWORD>(whole.size()), file.c_str());
        int count = 0;
        for (const std::string& key : Items(keys)) {
            if (++count > 16)
                break;
            for (DWORD bufSize : {1u, 5u, 4094u}) {
                std::vector<char> value(bufSize);
                const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", value.data(), bufSize,
                                                         file.c_str());
                if (n >= bufSize)
                    std::abort();
            }
            GetPrivateProfileIntA(section.c_str(), key.c_str(), 3, file.c_str());
        }
    }

    // Whatever the file held, a written value reads back.
    if (!WritePrivateProfileStringA("fz", "k", "written value", file.c_str()))
        std::abort();
    std::vector<char> back(64);
    GetPrivateProfileStringA("FZ", "K", "", back.data(), static_cast<DWORD>(back.size()), file.c_str());
    if (std::strcmp(back.data(), "written value") != 0)
        std::abort();
    unlink(host.c_str());
    return 0;
}
