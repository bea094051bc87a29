// PhotoCdDecoder: builds a resolution of a Photo CD image pack in luma and chroma planes and hands
// it out line by line as red, green, blue bytes, turned by the pack's rotation code.
//
// Resolutions 1 to 3 are the pack's stored base images. Resolutions 4 (1536 x 1024) and 5
// (3072 x 2048) start from the 768 x 512 base image, enlarged level by level by interpolation;
// at each level the pack's Huffman-coded corrections of luma (and at the last level of chroma)
// are added. Every read of the pack is bounded by its size: a table, a sync or a code that runs
// past the end fails the decoding.
//
// Calling order: Open, GetRotation, Select, Decode, GetLine for every line, Close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "libs/GCL/GFileName.h"

class PhotoCdDecoder {
public:
    // A pack of exactly this size holds resolutions 1 to 3 only; a shorter one is no pack.
    static constexpr std::uint64_t kBaseOnlyBytes = 786432;
    // Packs are a few MB; a larger file is refused before it is read into memory.
    static constexpr std::uint64_t kMaxPackBytes = std::uint64_t{64} << 20;

    PhotoCdDecoder() = default;
    ~PhotoCdDecoder() = default;
    PhotoCdDecoder(const PhotoCdDecoder&) = delete;
    PhotoCdDecoder& operator=(const PhotoCdDecoder&) = delete;

    // Reads the whole pack: 0, or -1 when it cannot be opened or read, is kBaseOnlyBytes - 1
    // bytes or shorter, or larger than kMaxPackBytes.
    int Open(const GFileName& fileName);
    // The pack's rotation code (0 to 3), as RotationOf gives it.
    int GetRotation() const;

    // Where packs keep their rotation code: the image pack attributes byte, whose low two bits
    // are the code (bits 2-3 name the highest resolution held, bits 5-6 the compression class).
    static constexpr std::size_t kAttributesOffset = 0x0E02;
    // Some writers put the code in byte 72 instead, a byte of the first sector that packs of the
    // scanning stations fill with other values.
    static constexpr std::size_t kOldRotationOffset = 72;
    // The rotation code of a pack from those two bytes: the attributes byte's low two bits; only
    // when the attributes byte is 0 and byte 72 is 1, 2 or 3 (nothing else set, so no filler
    // byte of the first sector) does byte 72 give it.
    static int RotationOf(std::uint8_t attributes, std::uint8_t oldByte)
    {
        if (attributes == 0 && oldByte >= 1 && oldByte <= 3)
            return oldByte;
        return attributes & 3;
    }
    // Chooses the resolution (1 to 5; 4 and 5 need more than the base-only size) and the rotation,
    // and allocates the planes of resolutions 1 to 3: 0, or -1. Frees an earlier selection.
    int Select(int resolution, int rotation);
    // Builds the selected resolution in the planes: 0, or -1 on an invalid table, a missing sync
    // or a row header out of range. Resolutions 4 and 5 read their tables and levels through
    // first, and allocate their planes only when the pack holds them whole: a damaged or short pack
    // costs work bounded by its bytes and no planes.
    int Decode();
    // Writes line (0 to ResultHeight() - 1) of the turned picture as ResultWidth() red, green,
    // blue triples.
    void GetLine(int line, std::uint8_t* out);
    // The same line as blue, green, red and a fourth byte left as it is, four bytes a pixel.
    void GetLineBgrx(int line, std::uint8_t* out);
    // Frees the planes, the tables and the pack.
    void Close();

    // The size of the turned picture: W x H for rotation codes 0 and 2, H x W for 1 and 3.
    int ResultWidth() const { return m_rotation & 1 ? m_height : m_width; }
    int ResultHeight() const { return m_rotation & 1 ? m_width : m_height; }
    // The bytes of the planes allocated (0 until a selection has them).
    std::size_t PlaneBytes() const { return m_planeBytes; }
    // The unturned planes' size (after Select).
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Samples of the planes: luma at (x, y) of W x H, chroma at (x, y) of W/2 x H/2.
    std::uint8_t Luma(int x, int y) const { return m_y[static_cast<std::size_t>(y) * m_width + x]; }
    std::uint8_t Chroma1(int x, int y) const { return m_c1[static_cast<std::size_t>(y) * (m_width / 2) + x]; }
    std::uint8_t Chroma2(int x, int y) const { return m_c2[static_cast<std::size_t>(y) * (m_width / 2) + x]; }

    // The colour of one sample triple with the decoder's integer conversion.
    static void ToRgb(int luma, int chroma1, int chroma2, std::uint8_t* rgb);

private:
    struct Plane {
        std::uint8_t* data = nullptr;
        int stride = 0; // samples from one row to the next
        std::uint8_t* Row(int r) const { return data + static_cast<std::size_t>(r) * stride; }
    };
    // The value and length tables of one plane's Huffman code, indexed by the next 16 bits.
    struct HuffmanTable {
        std::vector<std::int8_t> value;
        std::vector<std::uint8_t> length;
    };
    // A level of corrections: the planes it corrects and the rows it spans.
    struct Level {
        int height = 0;
        int lumaWidth = 0;
    };

    Plane LumaPlane() const { return {m_y, m_width}; }
    Plane Chroma1Plane() const { return {m_c1, m_width / 2}; }
    Plane Chroma2Plane() const { return {m_c2, m_width / 2}; }

    int LoadBase(int resolution);
    void UpsampleBase();
    // Reads a table at offset into table; its length in bytes, or -1.
    std::int64_t ReadTable(std::uint64_t offset, HuffmanTable& table) const;
    // Applies a level's corrections from offset (with apply false, reads them only); the length
    // consumed (rounded up to 2048, plus 24576), or -1.
    std::int64_t DecodeLevel(std::uint64_t offset, const Level& level, bool apply);
    // Resolution 4 or 5 from the base image and the levels: 0, or -1. With apply false nothing is
    // written to the planes (there need be none): the tables and levels are only checked.
    int DecodeLevels(bool apply);
    int AllocatePlanes();
    void ChromaForRow(int row, std::uint8_t* c1, std::uint8_t* c2) const;
    void ChromaForColumn(int column, std::uint8_t* c1, std::uint8_t* c2) const;
    // The work of GetLine (bgrx false) and GetLineBgrx (true).
    void WriteLine(int line, std::uint8_t* out, bool bgrx);

    std::vector<std::uint8_t> m_file;
    int m_resolution = 0;
    int m_rotation = 0;
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<std::uint8_t[]> m_planes;
    std::size_t m_planeBytes = 0;
    std::uint8_t* m_y = nullptr;
    std::uint8_t* m_c1 = nullptr;
    std::uint8_t* m_c2 = nullptr;
    HuffmanTable m_tables[3]; // luma, chroma 1, chroma 2
    std::vector<std::uint8_t> m_lineC1, m_lineC2;
};
