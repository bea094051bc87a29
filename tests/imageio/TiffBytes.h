// A small uncompressed TIFF written byte by byte, for tests that want a file of a given sample
// layout without an outside tool: little-endian, one strip, contiguous samples, every pixel of one
// colour.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace tiffbytes {

struct Layout {
    int width = 4;
    int height = 3;
    int samples = 3;          // samples a pixel
    int bits = 8;             // bits a sample: 8 or 16
    int photometric = 2;      // 1 grey (min is black), 2 RGB
    int extraSamples = -1;    // the ExtraSamples tag's one value; -1: no tag
    std::uint32_t rgb = 0x808080; // the colour (grey: its red); a fourth sample is opaque
};

inline std::vector<std::uint8_t> Make(const Layout& l)
{
    std::vector<std::uint8_t> out;
    const auto put16 = [&](unsigned v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    struct Entry {
        unsigned tag, type;
        std::uint32_t count, value;
    };
    const std::uint32_t pixelBytes = static_cast<std::uint32_t>(l.samples * l.bits / 8);
    const std::uint32_t dataBytes = pixelBytes * static_cast<std::uint32_t>(l.width * l.height);
    // Header, then the bits-per-sample array, then the pixels, then the directory.
    const std::uint32_t bitsAt = 8;
    const std::uint32_t dataAt = bitsAt + 2 * static_cast<std::uint32_t>(l.samples);
    const std::uint32_t directoryAt = (dataAt + dataBytes + 1) & ~1u;
    std::vector<Entry> entries = {
        {256, 4, 1, static_cast<std::uint32_t>(l.width)},
        {257, 4, 1, static_cast<std::uint32_t>(l.height)},
        {258, 3, static_cast<std::uint32_t>(l.samples), l.samples <= 2 ? static_cast<std::uint32_t>(l.bits) : bitsAt},
        {259, 3, 1, 1},
        {262, 3, 1, static_cast<std::uint32_t>(l.photometric)},
        {273, 4, 1, dataAt},
        {277, 3, 1, static_cast<std::uint32_t>(l.samples)},
        {278, 4, 1, static_cast<std::uint32_t>(l.height)},
        {279, 4, 1, dataBytes},
        {284, 3, 1, 1},
    };
    if (l.extraSamples >= 0)
        entries.push_back({338, 3, 1, static_cast<std::uint32_t>(l.extraSamples)});
    out.push_back('I');
    out.push_back('I');
    put16(42);
    put32(directoryAt);
    for (int i = 0; i < l.samples; ++i)
        put16(static_cast<unsigned>(l.bits));
    const unsigned levels[4] = {l.rgb >> 16 & 0xFF, l.rgb >> 8 & 0xFF, l.rgb & 0xFF, 0xFF};
    for (int p = 0; p < l.width * l.height; ++p) {
        for (int k = 0; k < l.samples; ++k) {
            const unsigned level = levels[k < 4 ? k : 3];
            if (l.bits == 16)
                put16(level * 257);
            else
                out.push_back(static_cast<std::uint8_t>(level));
        }
    }
    while (out.size() < directoryAt)
        out.push_back(0);
    put16(static_cast<unsigned>(entries.size()));
    for (const Entry& e : entries) {
        put16(e.tag);
        put16(e.type);
        put32(e.count);
        if (e.type == 3 && e.count == 1) {
            put16(e.value);
            put16(0);
        } else if (e.type == 3 && e.count == 2) {
            put16(e.value);
            put16(e.value);
        } else {
            put32(e.value);
        }
    }
    put32(0);
    return out;
}

inline bool Write(const std::string& path, const Layout& l)
{
    const std::vector<std::uint8_t> bytes = Make(l);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace tiffbytes
