/*
 * Packs a text style into a fixed 64-byte record and unpacks it again. ToBytes and FromBytes
 * mirror each other field by field at the same offsets, and Write, Read and the equality test go
 * through them. A field that is moved or resized therefore has to change in both together.
 */
#include "document/TextStyle.h"

#include <cstring>

#include "libs/GCL/GStream.h"
#include "platform/ByteOrder.h"

namespace LW {

void TextStyle::ToBytes(std::uint8_t b[kRecordSize]) const
{
    b[0] = alignment;
    // The unused bytes are carried along, so a record that is read and written again comes out
    // byte for byte the same.
    std::memcpy(b + 1, unused1, 3);
    // The cast keeps the bit pattern: -1 is stored as FF FF FF FF and loads as -1 again.
    lw::StoreLE32(b + 4, static_cast<std::uint32_t>(textColor));
    b[8] = shadowOn;
    std::memcpy(b + 9, unused9, 3);
    lw::StoreLE32(b + 12, static_cast<std::uint32_t>(shadowDistance));
    lw::StoreLE32(b + 16, static_cast<std::uint32_t>(shadowDirection));
    lw::StoreLE32(b + 20, static_cast<std::uint32_t>(shadowTransparency));
    lw::StoreLE32(b + 24, static_cast<std::uint32_t>(shadowColor));
    lw::StoreLE32(b + 28, static_cast<std::uint32_t>(shadowSoftness));
    b[32] = bevelOn;
    std::memcpy(b + 33, unused33, 3);
    lw::StoreLE32(b + 36, static_cast<std::uint32_t>(bevelProfile));
    lw::StoreLE32(b + 40, static_cast<std::uint32_t>(bevelDirection));
    lw::StoreLE32(b + 44, static_cast<std::uint32_t>(bevelWidth));
    lw::StoreLE32(b + 48, static_cast<std::uint32_t>(bevelInclination));
    lw::StoreLE32(b + 52, static_cast<std::uint32_t>(bevelDepth));
    lw::StoreLE32(b + 56, static_cast<std::uint32_t>(bevelGloss));
    lw::StoreLE32(b + 60, static_cast<std::uint32_t>(bevelMetal));
}

void TextStyle::FromBytes(const std::uint8_t b[kRecordSize])
{
    alignment = b[0];
    std::memcpy(unused1, b + 1, 3);
    textColor = lw::LoadLEInt32(b + 4);
    shadowOn = b[8];
    std::memcpy(unused9, b + 9, 3);
    shadowDistance = lw::LoadLEInt32(b + 12);
    shadowDirection = lw::LoadLEInt32(b + 16);
    shadowTransparency = lw::LoadLEInt32(b + 20);
    shadowColor = lw::LoadLEInt32(b + 24);
    shadowSoftness = lw::LoadLEInt32(b + 28);
    bevelOn = b[32];
    std::memcpy(unused33, b + 33, 3);
    bevelProfile = lw::LoadLEInt32(b + 36);
    bevelDirection = lw::LoadLEInt32(b + 40);
    bevelWidth = lw::LoadLEInt32(b + 44);
    bevelInclination = lw::LoadLEInt32(b + 48);
    bevelDepth = lw::LoadLEInt32(b + 52);
    bevelGloss = lw::LoadLEInt32(b + 56);
    bevelMetal = lw::LoadLEInt32(b + 60);
}

bool TextStyle::Write(GStream& stream) const
{
    std::uint8_t bytes[kRecordSize];
    ToBytes(bytes);
    return stream.Write(bytes, kRecordSize) == kRecordSize;
}

bool TextStyle::Read(GStream& stream)
{
    std::uint8_t bytes[kRecordSize];
    // The bytes go to a local buffer first, so a short read returns before any field is touched.
    if (stream.Read(bytes, kRecordSize) != kRecordSize)
        return false;
    FromBytes(bytes);
    return true;
}

// Compares the packed records, so the unused bytes count too, and a shadowOn of 1 differs from one
// of 2 although both switch the shadow on.
bool TextStyle::operator==(const TextStyle& other) const
{
    std::uint8_t a[kRecordSize];
    std::uint8_t b[kRecordSize];
    ToBytes(a);
    other.ToBytes(b);
    return std::memcmp(a, b, kRecordSize) == 0;
}

} // namespace LW
