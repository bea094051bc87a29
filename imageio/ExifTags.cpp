/*
 * Finds the EXIF segment near the start of a JPEG stream, copies it into memory and turns its
 * directory entries into tag records. Read and ReadBlock both clear the object, fill m_block and
 * then call Walk, which follows the directory chain first and the EXIF and interoperability
 * directories after it. ReadDirectory and ReadEntry put records into the table m_current points
 * to, so Walk must set it before each directory. Offsets inside the block count from the TIFF
 * header, 8 bytes into m_block, while m_validLength limits how far they may reach.
 */
#include "imageio/ExifTags.h"

#include "imageio/ExifRules.h"
#include "libs/GCL/GStream.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

constexpr std::uint16_t kTagExifPointer = 0x8769;
constexpr std::uint16_t kTagGpsPointer = 0x8825;
constexpr std::uint16_t kTagInteropPointer = 0xA005;
constexpr std::uint16_t kTagThumbnailOffset = 0x0201;

// The map holds plain pointers, so the records must be deleted before clear drops the last
// reference to them.
void DeleteRecords(ExifTagMap& map)
{
    for (auto& entry : map)
        delete entry.second;
    map.clear();
}

} // namespace

ExifTags::ExifTags() = default;

ExifTags::~ExifTags()
{
    Clear();
}

void ExifTags::Clear()
{
    DeleteRecords(m_main);
    DeleteRecords(m_thumbnail);
    std::free(m_block);
    m_block = nullptr;
    m_blockLength = 0;
    m_validLength = 0;
}

// Both loops stop early enough that the byte after the tested one is still inside head. For a file
// starting FF D8 FF E1, i is 0 and j is 2, so the stream goes to 0; with an 18-byte segment in
// between, j is 20 and the stream goes to 18. A found position is at least 2, so 0 can stand for
// none.
std::int32_t ExifTags::LocateApp1(GStream& stream)
{
    std::uint8_t head[32];
    if (stream.Read(head, 32) != 32) {
        stream.Seek(0, 0);
        return 0;
    }
    for (int i = 0; i <= 30; ++i) {
        if (head[i] != 0xFF || head[i + 1] != 0xD8)
            continue;
        // Only the first start-of-image marker counts.
        for (int j = i + 2; j < 31; ++j) {
            if (head[j] == 0xFF && head[j + 1] == 0xE1) {
                stream.Seek(j - 2, 0);
                return j;
            }
        }
        break;
    }
    stream.Seek(0, 0);
    return 0;
}

// The 12 bytes are two bytes before the marker, the marker, the big-endian length and the six
// identifier bytes. On success the stream goes back to where these 12 bytes began, which Read
// relies on. Length bytes 01 2C give 300.
std::uint32_t ExifTags::FindApp1(GStream& stream)
{
    m_markerPosition = LocateApp1(stream);
    std::uint8_t head[12];
    if (stream.Read(head, 12) != 12) {
        stream.Seek(0, 0);
        return 0;
    }
    const bool marker = head[2] == 0xFF || head[3] == 0xE1;
    const bool identifier = std::memcmp(head + 6, "Exif\0\0", 6) == 0;
    if (!marker || !identifier) {
        stream.Seek(0, 0);
        return 0;
    }
    stream.Seek(-12, 1);
    return static_cast<std::uint32_t>(head[4]) * 256u + head[5];
}

bool ExifTags::Read(GStream& stream)
{
    Clear();
    const std::uint32_t length = FindApp1(stream);
    // A block must hold its length field, the identifier and the TIFF header before anything of
    // it is read.
    if (length < MinBlockLength) {
        stream.Seek(0, 0);
        return false;
    }
    // Zeroed, so a block the file delivers only in part reads as zeros past its end.
    auto* block = static_cast<std::uint8_t*>(std::calloc(length, 1));
    if (!block) {
        stream.Seek(0, 0);
        return false;
    }
    // Skips the two bytes before the marker and the marker itself, so the block starts with its
    // length field, which the segment length includes.
    stream.Seek(4, 1);
    const std::int32_t got = stream.Read(block, static_cast<std::int32_t>(length));
    if (got <= 0) {
        std::free(block);
        stream.Seek(0, 0);
        return false;
    }
    m_block = block;
    m_blockLength = length;
    m_validLength = static_cast<std::uint32_t>(got);

    stream.Seek(0, 0);
    m_fileSize = stream.BytesLeft();
    // A stream that can't tell the bytes left is measured by seeking to its end; if that fails
    // too, the size stays negative and GetThumbnailOffset skips its check against the file end.
    if (m_fileSize < 0 && stream.Seek(0, 2)) {
        m_fileSize = stream.Tell();
        stream.Seek(0, 0);
    }
    Walk();
    stream.Seek(0, 0);
    return true;
}

// The source must not be this object's own m_block, because Clear frees that before the copy is
// made.
bool ExifTags::ReadBlock(const std::uint8_t* block, std::uint32_t length)
{
    Clear();
    if (!block || length < MinBlockLength)
        return false;
    m_block = static_cast<std::uint8_t*>(std::malloc(length));
    if (!m_block)
        return false;
    std::memcpy(m_block, block, length);
    m_blockLength = length;
    m_validLength = length;
    m_markerPosition = 0;
    m_fileSize = -1;
    Walk();
    return true;
}

namespace {

// Bounded reads of the TIFF data: a field that does not lie wholly inside reads as absent.
struct TiffData {
    const std::uint8_t* data;
    std::uint64_t length;
    bool bigEndian;

    bool U16(std::uint64_t offset, std::uint32_t& v) const
    {
        // The offset is compared first because length - offset is unsigned and would wrap for an
        // offset past the end. On failure v keeps its old value.
        if (offset > length || length - offset < 2)
            return false;
        v = lw::Load16(data + offset, bigEndian);
        return true;
    }
    bool U32(std::uint64_t offset, std::uint32_t& v) const
    {
        if (offset > length || length - offset < 4)
            return false;
        v = lw::Load32(data + offset, bigEndian);
        return true;
    }
};

} // namespace

void ExifTags::Walk()
{
    // The TIFF data: the bytes of the block after the length field and the identifier, as far as
    // they were read.
    const std::uint64_t valid = std::min<std::uint64_t>(m_validLength, m_blockLength);
    if (valid < MinBlockLength)
        return;
    const std::uint8_t* tiff = m_block + 8;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        m_bigEndian = false;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        m_bigEndian = true;
    const TiffData data{tiff, valid - 8, m_bigEndian};

    m_exifOffset = 0;
    m_interopOffset = 0;
    std::uint32_t first = 0;
    data.U32(4, first);

    // Shared by the chain and the two directories read after it, so no offset is read twice and a
    // looping file can't hang the walk.
    std::set<std::uint64_t> visited;
    std::uint64_t d = first;
    for (int p = 0; d != 0; ++p) {
        // A chain that comes back to a directory already read ends here.
        if (!visited.insert(d).second)
            break;
        m_current = p == 1 ? &m_thumbnail : &m_main;
        std::uint64_t next = 0;
        // False means too many entries, which also gives up the EXIF and interoperability
        // directories.
        if (!ReadDirectory(d, &next)) {
            m_current = &m_main;
            return;
        }
        d = next;
    }

    // The EXIF directory comes first because its entries may set m_interopOffset. Both add to the
    // main table after the chain, so a tag already recorded there wins.
    m_current = &m_main;
    if (m_exifOffset != 0 && visited.insert(m_exifOffset).second) {
        if (!ReadDirectory(m_exifOffset, nullptr))
            return;
    }
    if (m_interopOffset != 0 && visited.insert(m_interopOffset).second)
        ReadDirectory(m_interopOffset, nullptr);
}

bool ExifTags::ReadDirectory(std::uint64_t d, std::uint64_t* next)
{
    // The subtraction can't wrap: Walk returns before this when fewer than 16 bytes are valid.
    const TiffData data{m_block + 8, std::min<std::uint64_t>(m_validLength, m_blockLength) - 8, m_bigEndian};
    if (next)
        *next = 0;
    std::uint32_t count = 0;
    if (!data.U16(d, count))
        return true;  // the count lies outside the data: this directory (and the chain) ends
    if (count > MaxDirectoryEntries)
        return false;
    for (std::uint32_t i = 0; i < count; ++i)
        ReadEntry(d + 2, i);
    std::uint32_t nextOffset = 0;
    // The next offset follows the last entry: with d = 8 and 3 entries, these start at 10, 22 and
    // 34 and the offset is at 46.
    if (next && data.U32(d + 2 + 12ull * count, nextOffset))
        *next = nextOffset;
    return true;
}

void ExifTags::ReadEntry(std::uint64_t firstEntry, std::uint32_t index)
{
    const std::uint64_t tiffLength = std::min<std::uint64_t>(m_validLength, m_blockLength) - 8;
    const std::uint64_t e = firstEntry + 12ull * index;
    if (e + 12 > tiffLength)
        return;
    const ExifEntry entry(m_block + 8, tiffLength, m_bigEndian, e);
    if (entry.Count() > MaxEntryCount)
        return;
    // Size is 64-bit, so the sum can't wrap. Five SHORT values at offset 100 take 10 bytes and
    // need at least 110 bytes of TIFF data.
    if (entry.Count() > 0 && entry.Size() > 4 && entry.ValueField() + entry.Size() > tiffLength)
        return;

    // Pointer entries never become records; their offsets are only noted here, and Walk reads
    // those directories later.
    switch (entry.Tag()) {
    case kTagExifPointer:
        if (entry.Type() == ExifLong && entry.Count() == 1)
            m_exifOffset = entry.ValueField();
        return;
    case kTagInteropPointer:
        if (entry.Type() == ExifLong && entry.Count() == 1)
            m_interopOffset = entry.ValueField();
        return;
    case kTagGpsPointer:
        return;
    default:
        break;
    }

    GString name;
    GString value;
    if (!ApplyExifRule(entry, name, value))
        return;
    // The first record of a tag number in a table stays.
    if (m_current->find(entry.Tag()) != m_current->end())
        return;
    m_current->emplace(entry.Tag(), new ExifTag(entry.Tag(), name, value));
}

// Works from the record's decimal text. With the marker at 2 and the text "1000", the result is 2
// + 10 + 1000 = 1012. Text without a leading number, or a position beyond 31 bits, gives 0.
std::int64_t ExifTags::GetThumbnailOffset() const
{
    const ExifTag* tag = FindThumbnailTag(kTagThumbnailOffset);
    if (!tag)
        return 0;
    const char* text = tag->GetValue().c_str();
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text)
        return 0;
    // Marker (2 bytes), length field (2) and identifier (6) come before the TIFF data.
    const std::int64_t position = static_cast<std::int64_t>(m_markerPosition) + 10 + static_cast<std::int64_t>(value);
    if (value > 0xFFFFFFFFull || position > 0x7FFFFFFF)
        return 0;
    if (m_fileSize >= 0 && position >= m_fileSize)
        return 0;
    return position;
}

void ExifTags::SetTag(std::uint16_t tag, const GString& name, const GString& value)
{
    const auto found = m_main.find(tag);
    if (found != m_main.end()) {
        found->second->SetValue(value);
        return;
    }
    m_main.emplace(tag, new ExifTag(tag, name, value));
}

const ExifTag* ExifTags::FindTag(std::uint16_t tag) const
{
    const auto found = m_main.find(tag);
    return found == m_main.end() ? nullptr : found->second;
}

const ExifTag* ExifTags::FindThumbnailTag(std::uint16_t tag) const
{
    const auto found = m_thumbnail.find(tag);
    return found == m_thumbnail.end() ? nullptr : found->second;
}

std::uint8_t* ExifTags::ReleaseBlock()
{
    std::uint8_t* block = m_block;
    m_block = nullptr;
    m_blockLength = 0;
    m_validLength = 0;
    return block;
}

// Only the length is taken from the new block; the tables stay as they are, since no walk follows.
// Passing the block already held just reads its length again.
void ExifTags::AdoptBlock(std::uint8_t* block)
{
    if (block != m_block)
        std::free(m_block);
    m_block = block;
    m_blockLength = block ? lw::LoadBE16(block) : 0u;
    m_validLength = m_blockLength;
}
