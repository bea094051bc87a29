// CharMap: a grey bitmap of 8-bit values, width x height bytes row by row, the top row first. The
// painterly effect stamps its brush and tiles its paper from these maps. They are read from
// Windows bitmap files, taking grey values as follows: for 1, 4 and 8 bits a pixel the palette
// index itself (the palette is never read), for 16 bits (sum of the three 5-bit fields) x 8 / 3,
// for 24 and 32 bits (first + second + third byte) / 3.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "libs/GCL/GFileName.h"

class GStream;

class CharMap {
public:
    // Where a name without folder part is looked up: kind 0 in base + "pnr_brushes\",
    // kind 1 in base + "pnr_paper\"; names with a folder part and other kinds stand as given.
    enum Kind { Brush = 0, Paper = 1 };

    // An empty map (width 0, height 0, no bytes).
    CharMap() = default;
    // The map read from the named file; an empty map when it cannot be read. The name is kept as
    // given (GetName), so a holder can tell which file a map came from.
    CharMap(const GString& fileName, int kind, const GFileName& baseFolder);
    CharMap(const CharMap& other);
    CharMap& operator=(const CharMap&) = delete;
    ~CharMap() = default;

    // The file a name stands for.
    static GFileName Resolve(const GString& fileName, int kind, const GFileName& baseFolder);

    // Reads a Windows bitmap file into the map; false, and an empty map, when the file cannot be
    // opened, fails a header test (signature "BM", header size 40, width and height above 0,
    // one plane, at most 256 palette entries and used colours, data not inside the header, a bit
    // depth of 1, 4, 8, 16, 24 or 32, a size within the readers' cap) or memory cannot be had.
    // Rows the file does not hold stay 0.
    bool LoadBmp(const GFileName& fileName);
    // The same from a stream positioned at the file's first byte.
    bool ReadBmp(GStream& stream);

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    bool IsEmpty() const { return width == 0; }
    const std::uint8_t* GetBits() const { return bits.get(); }
    // No range check: 0 <= x < width, 0 <= y < height.
    std::uint8_t At(int x, int y) const { return bits.get()[static_cast<std::size_t>(y) * width + x]; }
    const GString& GetName() const { return name; }

private:
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };

    void Clear();

    GString name;
    int width = 0;
    int height = 0;
    std::unique_ptr<std::uint8_t, Free> bits;
};
