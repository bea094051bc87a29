// ExifTags: the EXIF data of a JPEG file. Reads the APP1 segment whose identifier is "Exif",
// walks its TIFF directories and keeps one ExifTag record (tag number, display name, value text)
// per accepted entry in two tables ordered by tag number: the main table (IFD0, the third and
// later directories of the chain, the EXIF and interoperability directories) and the thumbnail
// table (IFD1). It also keeps the raw block, so a writer can put the EXIF data back into a saved
// file, and tells where the embedded thumbnail JPEG begins in the file.
//
// The walk trusts nothing of the file: every offset and count is checked in 64-bit arithmetic
// against the bytes actually read, a directory is visited at most once, and a block shorter than
// the TIFF header it must hold is refused.
#pragma once

#include <cstdint>

#include "libs/GCL/GMap.h"
#include "libs/GCL/GString.h"

class GStream;

// One record: tag number, display name, value text.
class ExifTag {
public:
    ExifTag(std::uint16_t tag, const GString& name, const GString& value) : m_tag(tag), m_name(name), m_value(value) {}

    std::uint16_t GetTag() const { return m_tag; }
    const GString& GetName() const { return m_name; }
    const GString& GetValue() const { return m_value; }
    void SetValue(const GString& value) { m_value = value; }

private:
    std::uint16_t m_tag;
    GString m_name;
    GString m_value;
};

// Ordered by tag number; the map does not delete the records it points to.
using ExifTagMap = GMap<std::uint16_t, ExifTag*>;

class ExifTags {
public:
    // Smallest block the reader accepts: length field, "Exif" identifier and the 8-byte TIFF header.
    static constexpr std::uint32_t MinBlockLength = 16;
    // Directories with more entries end the walk.
    static constexpr std::uint32_t MaxDirectoryEntries = 512;
    // Entries with a larger count are skipped.
    static constexpr std::uint32_t MaxEntryCount = 4000;

    ExifTags();
    ExifTags(const ExifTags&) = delete;
    ExifTags& operator=(const ExifTags&) = delete;
    ~ExifTags();

    // Reads the EXIF data of the JPEG file behind the stream, which must stand at its start; the
    // stream stands at its start again afterwards. True when an EXIF block was found and read.
    bool Read(GStream& stream);

    // Walks a block already in memory (from its length field on) as Read does after reading it;
    // the object takes a copy. The thumbnail position then counts from a marker at position 0.
    bool ReadBlock(const std::uint8_t* block, std::uint32_t length);

    bool IsEmpty() const { return m_main.empty() && m_thumbnail.empty(); }

    // The file position at which the embedded thumbnail JPEG begins; 0 when the thumbnail table has
    // no record of tag 0x0201 or the position lies outside the file that was read.
    std::int64_t GetThumbnailOffset() const;

    // Sets a record of the main table: an existing record keeps its name and takes the value text;
    // otherwise a new record is inserted.
    void SetTag(std::uint16_t tag, const GString& name, const GString& value);

    const ExifTagMap& GetMainTable() const { return m_main; }
    const ExifTagMap& GetThumbnailTable() const { return m_thumbnail; }
    // The record of the tag in the main (thumbnail) table, or null.
    const ExifTag* FindTag(std::uint16_t tag) const;
    const ExifTag* FindThumbnailTag(std::uint16_t tag) const;

    // The raw block (from the segment's length field on, allocated with malloc), or null; its first
    // two bytes hold its length, big-endian.
    std::uint8_t* GetBlock() const { return m_block; }
    std::uint32_t GetBlockLength() const { return m_blockLength; }
    // Hands the block to the caller (who frees it with free); the object holds none afterwards.
    std::uint8_t* ReleaseBlock();
    // Takes ownership of a malloc'd block whose first two bytes hold its length; frees the old block
    // unless it is the same one.
    void AdoptBlock(std::uint8_t* block);

    bool IsBigEndian() const { return m_bigEndian; }
    std::int64_t GetMarkerPosition() const { return m_markerPosition; }

private:
    // Position of the FF E1 marker in the first 32 bytes after SOI, or 0; the stream is left two
    // bytes before it (at 0 when none was found).
    std::int32_t LocateApp1(GStream& stream);
    // The segment length of an EXIF APP1 block at the stream's position, or 0.
    std::uint32_t FindApp1(GStream& stream);
    // The directory walk over the block that m_block holds (m_validLength bytes read).
    void Walk();
    // Reads the directory at TIFF offset d into the current table; false ends the whole walk.
    bool ReadDirectory(std::uint64_t d, std::uint64_t* next);
    void ReadEntry(std::uint64_t firstEntry, std::uint32_t index);
    void Clear();

    ExifTagMap m_main;
    ExifTagMap m_thumbnail;
    ExifTagMap* m_current = &m_main;
    std::uint8_t* m_block = nullptr;
    std::uint32_t m_blockLength = 0;
    bool m_bigEndian = false;
    std::int32_t m_markerPosition = 0;
    std::uint32_t m_exifOffset = 0;
    std::uint32_t m_interopOffset = 0;
    // Bytes of the block actually read (the rest of the block is zero), and the size of the file
    // the block came from (-1 when unknown).
    std::uint32_t m_validLength = 0;
    std::int64_t m_fileSize = -1;
};
