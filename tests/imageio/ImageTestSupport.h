// Helpers of the codec tests: a private folder per test, files as byte vectors, VMI files built
// byte by byte, and images whose layer memory the test owns.
#pragma once

#include "imageio/GImage.h"
#include "imageio/GImageLoaderPool.h"
#include "libs/GCL/GDirScan.h"
#include "libs/GCL/GFileStream.h"
#include "platform/win32/WinFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace imagetest {

using Bytes = std::vector<std::uint8_t>;

// A fresh, empty folder in the private temporary folder, named after the running test.
inline GFileName MakeTestFolder()
{
    char dir[MAX_PATH + 1] = {};
    EXPECT_GT(::GetTempPathA(sizeof dir, dir), 0u);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    GFileName folder = GFileName(dir) + name.c_str();
    ::CreateDirectoryA(folder.c_str(), nullptr);
    folder.AddSeparator();
    return folder;
}

inline void WriteFileBytes(const GFileName& name, const Bytes& bytes)
{
    GFileStream s(name, 3, 2);
    if (!bytes.empty()) {
        ASSERT_EQ(s.Write(bytes.data(), static_cast<std::int32_t>(bytes.size())), static_cast<std::int32_t>(bytes.size()));
    }
}

inline Bytes ReadFileBytes(const GFileName& name)
{
    Bytes bytes;
    try {
        GFileStream s(name, 0, 0);
        // In blocks: a read of the file stream is a read of the file (a picture of a megabyte
        // read byte by byte costs a second of system calls).
        std::uint8_t block[65536];
        std::int32_t got;
        while ((got = s.Read(block, static_cast<std::int32_t>(sizeof block))) > 0)
            bytes.insert(bytes.end(), block, block + got);
    } catch (const GExFileStreamError&) {
    }
    return bytes;
}

// Names of the entries of a folder.
inline std::vector<std::string> FolderEntries(const GFileName& folder)
{
    std::vector<std::string> names;
    for (GDirScan scan(folder + "*"); scan.IsValid(); scan.Next())
        names.push_back(scan.GetFileName().c_str());
    return names;
}

inline void PutU16BE(Bytes& out, unsigned v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// A layer as stored in a VMI file.
struct VmiLayer {
    unsigned width = 1;
    unsigned height = 1;
    int x = 0;
    int y = 0;
    unsigned transparency = 0;
    unsigned blendMode = 0;
    unsigned hidden = 0;
    std::string name;
    std::uint32_t fill = 0xFF00FF00u; // every pixel, as the word 0xAARRGGBB
};

inline void PutPixels(Bytes& out, unsigned width, unsigned height, std::uint32_t fill)
{
    for (unsigned long long i = 0; i < static_cast<unsigned long long>(width) * height; ++i) {
        out.push_back(static_cast<std::uint8_t>(fill));
        out.push_back(static_cast<std::uint8_t>(fill >> 8));
        out.push_back(static_cast<std::uint8_t>(fill >> 16));
        out.push_back(static_cast<std::uint8_t>(fill >> 24));
    }
}

// A VMI file: header, background filled with one colour, the layer blocks, the end byte.
inline Bytes MakeVmi(unsigned width, unsigned height, std::uint32_t backgroundFill,
                     const std::vector<VmiLayer>& layers = {}, const char* magic = "VMID",
                     unsigned xdpi = 72, unsigned ydpi = 96)
{
    Bytes out(magic, magic + 4);
    PutU16BE(out, width);
    PutU16BE(out, height);
    PutU16BE(out, xdpi);
    PutU16BE(out, ydpi);
    out.push_back(24);
    PutPixels(out, width, height, backgroundFill);
    for (const VmiLayer& layer : layers) {
        out.push_back(1);
        PutU16BE(out, layer.width);
        PutU16BE(out, layer.height);
        PutU16BE(out, static_cast<unsigned>(layer.x) & 0xFFFF);
        PutU16BE(out, static_cast<unsigned>(layer.y) & 0xFFFF);
        out.push_back(static_cast<std::uint8_t>(layer.transparency));
        out.push_back(static_cast<std::uint8_t>(layer.blendMode));
        out.push_back(static_cast<std::uint8_t>(layer.hidden));
        std::uint8_t name[64] = {};
        std::memcpy(name, layer.name.data(), std::min<std::size_t>(layer.name.size(), 64));
        out.insert(out.end(), name, name + 64);
        PutPixels(out, layer.width, layer.height, layer.fill);
    }
    out.push_back(0);
    return out;
}

// Layer memory for every description of an image, owned by the test.
class LayerMemory {
public:
    // Allocates width x height x 4 bytes for each description, filled with the byte pattern.
    void Attach(GImage& image, std::uint8_t pattern = 0xAB)
    {
        m_blocks.clear();
        for (GLayerDesc& desc : image.GetLayers()) {
            m_blocks.emplace_back(static_cast<std::size_t>(desc.ByteCount()), pattern);
            desc.pixels = m_blocks.back().data();
            desc.bitsPerPixel = 32;
        }
    }
    std::uint32_t Pixel(std::size_t layer, std::size_t index) const
    {
        std::uint32_t v;
        std::memcpy(&v, m_blocks[layer].data() + index * 4, 4);
        return v;
    }
    Bytes& Block(std::size_t layer) { return m_blocks[layer]; }

private:
    std::vector<Bytes> m_blocks;
};

} // namespace imagetest
