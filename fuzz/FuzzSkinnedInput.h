// Shared input of the fuzz targets of the skinned controls: the input bytes read as a stream of
// values, the library object the controls need, and a few generated pictures that template
// records point at (a record's pointers never come from a file).
#pragma once

#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KV_DIB.h"

#include <array>
#include <cstdint>
#include <memory>

namespace lwfuzz {

// The bytes as a stream of values; zeros once they have run out.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t U8() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::uint16_t U16() { return static_cast<std::uint16_t>(U8() | (U8() << 8)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(U16() | (static_cast<std::uint32_t>(U16()) << 16)); }
    // Any 32-bit value, sometimes an extreme one.
    int Value()
    {
        switch (U8() % 8) {
        case 0:
            return INT32_MIN;
        case 1:
            return INT32_MAX;
        case 2:
            return 0;
        default:
            return static_cast<int>(U32());
        }
    }
    // A coordinate of a control or picture rectangle: -64 … 1023.
    LONG Coordinate() { return static_cast<LONG>(U16() % 1088) - 64; }
    RECT Rect() { return RECT{Coordinate(), Coordinate(), Coordinate(), Coordinate()}; }
    // A small inset or picture rectangle value: -8 … 119.
    LONG Small() { return static_cast<LONG>(U8() % 128) - 8; }
    RECT SmallRect() { return RECT{Small(), Small(), Small(), Small()}; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

inline CKVGUIUtils& Library()
{
    static CKVGUIUtils library;
    return library;
}

// Pictures of a few sizes and depths, with magenta in some.
inline std::array<std::unique_ptr<CKV_DIB>, 5>& Pictures()
{
    static std::array<std::unique_ptr<CKV_DIB>, 5> pictures = [] {
        std::array<std::unique_ptr<CKV_DIB>, 5> p;
        const int sizes[5][3] = {{1, 1, 24}, {16, 8, 24}, {40, 20, 24}, {3, 50, 8}, {120, 10, 24}};
        for (int i = 0; i < 5; ++i) {
            p[i] = std::make_unique<CKV_DIB>();
            p[i]->Create(sizes[i][0], sizes[i][1], sizes[i][2], 0);
            for (int y = 0; y < p[i]->AbsHeight(); ++y) {
                BYTE* row = p[i]->RowPointer(y);
                for (int x = 0; x < p[i]->RowBytes(); ++x)
                    row[x] = static_cast<BYTE>((x * 37 + y * 11 + i * 5) % 3 == 0 ? 0xFF : x * 7 + y);
            }
        }
        return p;
    }();
    return pictures;
}

// One of the pictures, or none.
inline CKV_DIB* Picture(Bytes& b)
{
    const std::uint8_t pick = b.U8() % 7;
    return pick < 5 ? Pictures()[pick].get() : nullptr;
}

} // namespace lwfuzz
