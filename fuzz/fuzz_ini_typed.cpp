// Feeds arbitrary file contents to GIniFile's typed reads: every key of the first sections is read
// as text, integer, boolean and double. A key that exists never falls back to the default, and
// typed values written over the file read back as they were written.
#include "libs/GCL/GIniFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinProfile.h"

#include <algorithm>
#include <cmath>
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

bool SameDouble(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// The section names of the file, at most `limit` of them.
std::vector<std::string> Sections(const std::string& file, std::size_t limit)
{
    std::vector<char> buf(1 << 16);
    GetPrivateProfileSectionNamesA(buf.data(), static_cast<DWORD>(buf.size()), file.c_str());
    buf.back() = '\0';
    std::vector<std::string> names;
    for (const char* p = buf.data(); *p && names.size() < limit; p += std::strlen(p) + 1)
        names.emplace_back(p);
    return names;
}

void ReadEveryKey(const GIniFile& ini, const std::string& file)
{
    for (const std::string& name : Sections(file, 4)) {
        const GString section(name.c_str());
        GStringVector keys;
        ini.GetKeys(section, keys);
        for (std::size_t i = 0; i < keys.size() && i < 8; ++i) {
            const GString& key = keys[i];
            (void)ini.ReadString(section, key, GString("default"));
            if (ini.ReadInt(section, key, 1) != ini.ReadInt(section, key, 2))
                std::abort();
            if (ini.ReadBool(section, key, true) != ini.ReadBool(section, key, false))
                std::abort();
            if (!SameDouble(ini.ReadDouble(section, key, 1.5), ini.ReadDouble(section, key, -2.5)))
                std::abort();
        }
    }
}

// Values made of the input's last bytes, every bit pattern allowed.
template <class T>
T ValueOf(const std::uint8_t* data, std::size_t size)
{
    T value{};
    const std::size_t n = std::min(size, sizeof value);
    if (n)
        std::memcpy(&value, data + size - n, n);
    return value;
}

void WriteAndReadBack(GIniFile& ini, const std::uint8_t* data, std::size_t size)
{
    const double d = ValueOf<double>(data, size);
    const int i = ValueOf<std::int32_t>(data, size);
    ini.WriteInt("fz", "i", i);
    if (ini.ReadInt("FZ", "I", i ^ 1) != i)
        std::abort();
    ini.WriteBool("fz", "b", size % 2 == 1);
    if (ini.ReadBool("fz", "b", size % 2 == 0) != (size % 2 == 1))
        std::abort();
    ini.WriteDouble("fz", "d", d);
    const double back = ini.ReadDouble("fz", "d", 0.0);
    // Six decimals are stored: the value comes back to within half of the last one.
    if (std::isnan(d) ? !std::isnan(back) : !(std::fabs(back - d) <= 5e-7 + std::fabs(d) * 1e-15))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every write of the INI engine reaches the disk (fsync): a memory file system keeps that cheap.
    std::string tmpl = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/lw-fuzz-initype-XXXXXX"
                                                                 : "/tmp/lw-fuzz-initype-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        std::abort();
    g_folder = tmpl;
    setenv("LW_PROFILE_DIR", tmpl.c_str(), 1);
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string host = g_folder + "/typed.ini";
    FILE* f = std::fopen(host.c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    const std::string file = lwplatform::FromHostPath(host);
    GIniFile ini{GFileName(file.c_str())};
    ReadEveryKey(ini, file);
    WriteAndReadBack(ini, data, size);
    unlink(host.c_str());
    return 0;
}
