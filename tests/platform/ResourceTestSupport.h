// Builders of resource data for the tests, written byte by byte as the files hold them: packed
// DIBs (a .bmp without its file header), .cur files and standard menu templates; and a resource
// module that lives as long as the test.
#pragma once

#include "platform/win32/WinResource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lwtest {

using Bytes = std::vector<unsigned char>;

inline void Put16(Bytes& b, unsigned v)
{
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

inline void Put32(Bytes& b, std::uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

inline void PutInfoHeader(Bytes& b, int width, int height, int bits, std::uint32_t colors)
{
    Put32(b, 40);
    Put32(b, static_cast<std::uint32_t>(width));
    Put32(b, static_cast<std::uint32_t>(height));
    Put16(b, 1);
    Put16(b, static_cast<unsigned>(bits));
    Put32(b, 0); // BI_RGB
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, colors);
    Put32(b, 0);
}

// A 24-bit packed DIB of pixels 0xRRGGBB given top-down; rows are stored bottom-up.
inline Bytes PackedDib24(int width, int height, const std::vector<std::uint32_t>& pixels)
{
    Bytes b;
    PutInfoHeader(b, width, height, 24, 0);
    const int stride = ((width * 24 + 31) / 32) * 4;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y * width + x)];
            b.push_back(static_cast<unsigned char>(p & 0xFF));
            b.push_back(static_cast<unsigned char>((p >> 8) & 0xFF));
            b.push_back(static_cast<unsigned char>((p >> 16) & 0xFF));
        }
        for (int pad = width * 3; pad < stride; ++pad)
            b.push_back(0);
    }
    return b;
}

// A .cur file with one 32-bit entry: colours 0xAARRGGBB and mask bits (true: transparent), both
// top-down, and the hot spot.
inline Bytes CursorFile(int width, int height, int hotX, int hotY, const std::vector<std::uint32_t>& colors,
                        const std::vector<bool>& mask)
{
    Bytes image;
    PutInfoHeader(image, width, height * 2, 32, 0);
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x)
            Put32(image, colors[static_cast<std::size_t>(y * width + x)]);
    const int andStride = ((width + 31) / 32) * 4;
    for (int y = height - 1; y >= 0; --y) {
        Bytes row(static_cast<std::size_t>(andStride), 0);
        for (int x = 0; x < width; ++x)
            if (mask[static_cast<std::size_t>(y * width + x)])
                row[static_cast<std::size_t>(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
        image.insert(image.end(), row.begin(), row.end());
    }
    Bytes file;
    Put16(file, 0);
    Put16(file, 2); // a cursor
    Put16(file, 1);
    file.push_back(static_cast<unsigned char>(width & 0xFF));
    file.push_back(static_cast<unsigned char>(height & 0xFF));
    file.push_back(0);
    file.push_back(0);
    Put16(file, static_cast<unsigned>(hotX));
    Put16(file, static_cast<unsigned>(hotY));
    Put32(file, static_cast<std::uint32_t>(image.size()));
    Put32(file, 6 + 16);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

// One entry of a standard menu template; a popup entry has children (and no command).
struct MenuTemplateEntry {
    unsigned options;
    unsigned id;
    std::string text; // ASCII
    std::vector<MenuTemplateEntry> children = {};
};

inline void PutMenuLevel(Bytes& b, const std::vector<MenuTemplateEntry>& entries)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const MenuTemplateEntry& e = entries[i];
        const bool popup = !e.children.empty();
        Put16(b, e.options | (popup ? 0x10u : 0u) | (i + 1 == entries.size() ? 0x80u : 0u));
        if (!popup)
            Put16(b, e.id);
        for (char c : e.text)
            Put16(b, static_cast<unsigned char>(c));
        Put16(b, 0);
        if (popup)
            PutMenuLevel(b, e.children);
    }
}

inline Bytes MenuTemplate(const std::vector<MenuTemplateEntry>& entries)
{
    Bytes b;
    Put16(b, 0); // version
    Put16(b, 0); // offset
    PutMenuLevel(b, entries);
    return b;
}

// A resource module for one test.
class TestModule {
public:
    TestModule() : m_module(lwplatform::CreateResourceModule("C:\\Test\\Resources.dll")) {}
    ~TestModule() { lwplatform::DestroyResourceModule(m_module); }
    TestModule(const TestModule&) = delete;
    TestModule& operator=(const TestModule&) = delete;

    HINSTANCE Handle() const { return m_module; }
    // Registers a copy of the bytes (exactly their size, so reads beyond them are caught).
    bool Add(LPCSTR type, LPCSTR name, const Bytes& bytes, LANGID language = 0) const
    {
        return lwplatform::RegisterResource(m_module, type, name, language, bytes.data(), bytes.size(),
                                            lwplatform::ResourceData::Copied);
    }

private:
    HINSTANCE m_module;
};

} // namespace lwtest
