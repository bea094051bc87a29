// The painterly effect's fixture files for the panel tests: grey bitmaps for its brushes and papers,
// preset records, and the program folder's brushes and papers the tests start from.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effects/FxPennora.h"

namespace pennorafixture {

inline void PutLE(std::vector<unsigned char>& out, std::uint32_t v, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        out.push_back(static_cast<unsigned char>(v >> (8 * k)));
}

// An 8-bit bitmap whose palette index is the grey value; grey is row by row, the top row first.
inline std::vector<unsigned char> GreyBmp(int w, int h, const std::vector<std::uint8_t>& grey)
{
    const int stride = (w + 3) / 4 * 4;
    std::vector<unsigned char> out{'B', 'M'};
    const std::uint32_t data = 14 + 40 + 1024;
    PutLE(out, data + static_cast<std::uint32_t>(stride * h), 4);
    PutLE(out, 0, 4);
    PutLE(out, data, 4);
    PutLE(out, 40, 4);
    PutLE(out, static_cast<std::uint32_t>(w), 4);
    PutLE(out, static_cast<std::uint32_t>(h), 4);
    PutLE(out, 1, 2);
    PutLE(out, 8, 2);
    PutLE(out, 0, 4);
    PutLE(out, static_cast<std::uint32_t>(stride * h), 4);
    PutLE(out, 2835, 4);
    PutLE(out, 2835, 4);
    PutLE(out, 256, 4);
    PutLE(out, 0, 4);
    for (std::uint32_t i = 0; i < 256; ++i)
        PutLE(out, i | i << 8 | i << 16, 4);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x)
            out.push_back(grey[static_cast<std::size_t>(y * w + x)]);
        for (int x = w; x < stride; ++x)
            out.push_back(0);
    }
    return out;
}

// A preset record: "PNRA", the brush and paper names in 260-byte fields, 27 integers.
inline std::vector<unsigned char> PresetBytes(const std::string& brush, const std::string& paper,
                                              const std::vector<std::int32_t>& values)
{
    std::vector<unsigned char> out{'P', 'N', 'R', 'A'};
    for (const std::string* name : {&brush, &paper}) {
        std::vector<unsigned char> field(260, 0);
        std::memcpy(field.data(), name->data(), name->size());
        out.insert(out.end(), field.begin(), field.end());
    }
    for (std::int32_t v : values)
        PutLE(out, static_cast<std::uint32_t>(v), 4);
    return out;
}

// The same with the integers of a parameter record, in the record's order.
inline std::vector<unsigned char> PresetBytes(const std::string& brush, const std::string& paper, const PennoraParams& p)
{
    const std::vector<std::int32_t> values{
        p.userDefined, p.brushDensity, p.bgType,    p.bgColor,    p.brushType,  p.brushRelief, p.brushColor,
        p.minSize,     p.maxSize,      p.sizeType,  p.sizeVar,    p.minOrient,  p.maxOrient,   p.orientType,
        p.orientVar,   p.minTransp,    p.maxTransp, p.transpType, p.transpVar,  p.colorHVar,   p.colorSVar,
        p.colorBVar,   p.placeVert,    p.placeHorz, p.placeType,  p.paperRelief, p.paperThreshold};
    return PresetBytes(brush, paper, values);
}

inline void WriteFile(const std::filesystem::path& file, const std::vector<unsigned char>& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The fixture brush: 5 x 3, value 10 x column + 100 x row + 1.
inline std::vector<std::uint8_t> FixtureBrush()
{
    std::vector<std::uint8_t> grey;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            grey.push_back(static_cast<std::uint8_t>(10 * x + 100 * y + 1));
    return grey;
}

// The program folder's brushes ("t_brush2.bmp", the fixture brush, and "ander.bmp", 2 x 2) and
// papers ("canvas.bmp", 3 x 2, and "ruw.bmp", 2 x 1) below its fx folder.
inline void WriteBrushesAndPapers(const std::filesystem::path& fx)
{
    WriteFile(fx / "pnr_brushes" / "t_brush2.bmp", GreyBmp(5, 3, FixtureBrush()));
    WriteFile(fx / "pnr_brushes" / "ander.bmp", GreyBmp(2, 2, {255, 0, 0, 255}));
    WriteFile(fx / "pnr_paper" / "canvas.bmp", GreyBmp(3, 2, {1, 2, 3, 4, 5, 6}));
    WriteFile(fx / "pnr_paper" / "ruw.bmp", GreyBmp(2, 1, {200, 100}));
}

} // namespace pennorafixture
