// Shared pieces of the tests of the effects that read data files: a private program folder on the
// test profile's drive, files written into it, bitmap files built field by field (so a test can
// lie in any field), and the program folder the build fills with the generated data.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "libs/GCL/GFileName.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinProcess.h"
#include "tests/support/ProgramFolder.h"

namespace fxtest {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, unsigned v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void Put32(Bytes& b, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// The fields of a bitmap file's two headers; the data follows the palette as given.
struct Bmp {
    std::int32_t width = 1;
    std::int32_t height = 1;
    int planes = 1;
    int depth = 8;
    std::uint32_t compression = 0;
    std::uint32_t headerSize = 40;
    std::uint32_t usedColours = 0;
    int paletteEntries = 0; // the data offset is 54 + 4 x entries unless dataOffset is set
    std::int64_t dataOffset = -1;
    Bytes data;

    Bytes Build() const
    {
        const std::uint32_t offset =
            dataOffset >= 0 ? static_cast<std::uint32_t>(dataOffset) : static_cast<std::uint32_t>(54 + 4 * paletteEntries);
        Bytes b{'B', 'M'};
        Put32(b, static_cast<std::uint32_t>(offset + data.size()));
        Put32(b, 0);
        Put32(b, offset);
        Put32(b, headerSize);
        Put32(b, static_cast<std::uint32_t>(width));
        Put32(b, static_cast<std::uint32_t>(height));
        Put16(b, static_cast<unsigned>(planes));
        Put16(b, static_cast<unsigned>(depth));
        Put32(b, compression);
        Put32(b, 0);
        Put32(b, 0);
        Put32(b, 0);
        Put32(b, usedColours);
        Put32(b, 0);
        for (int i = 0; i < paletteEntries; ++i)
            Put32(b, static_cast<std::uint32_t>(i * 0x010101));
        b.insert(b.end(), data.begin(), data.end());
        return b;
    }
};

// An 8-bit grey bitmap of the values (rows top-down) with a full grey palette.
inline Bytes GreyBmp(int w, int h, const std::vector<std::uint8_t>& values)
{
    Bmp bmp;
    bmp.width = w;
    bmp.height = h;
    bmp.paletteEntries = 256;
    const int row = (w + 3) / 4 * 4;
    for (int y = h - 1; y >= 0; --y) {
        bmp.data.insert(bmp.data.end(), values.begin() + y * w, values.begin() + (y + 1) * w);
        bmp.data.insert(bmp.data.end(), static_cast<std::size_t>(row - w), 0);
    }
    return bmp.Build();
}

// A fresh folder on the test profile's drive, known by its host path and its Windows name (with
// a trailing backslash); the profile goes with the test process.
class Folder {
public:
    Folder()
    {
        static std::atomic<int> serial{0};
        const std::string name = "fxtest" + std::to_string(serial++);
        host = lwplatform::ProfileDriveRoot() + "/" + name;
        std::filesystem::create_directories(host);
        windows = GFileName(lwplatform::FromHostPath(host).c_str());
        windows.AddSeparator();
    }

    // Writes the bytes at a path below the folder ("fx/pnr_brushes/a.bmp"), making its folders.
    void Write(const std::string& relative, const Bytes& bytes) const
    {
        const std::filesystem::path file = std::filesystem::path(host) / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Bytes Read(const std::string& relative) const
    {
        std::ifstream in(std::filesystem::path(host) / relative, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(std::filesystem::path(host) / relative); }
    std::string Host(const std::string& relative = "") const { return (std::filesystem::path(host) / relative).string(); }
    const GFileName& Windows() const { return windows; }

private:
    std::string host;
    GFileName windows;
};

// The program folder, whose "fx" folder the build fills with the generated data.
inline GFileName BuiltProgramFolder()
{
    return GFileName(lwtest::BuiltProgramFolder().c_str());
}

} // namespace fxtest
