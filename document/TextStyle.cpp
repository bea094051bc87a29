#include "document/TextStyle.h"

#include <cstring>

#include "libs/GCL/GStream.h"
#include "platform/ByteOrder.h"

namespace LW {

namespace {

void Put32(std::uint8_t* p, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    p[0] = static_cast<std::uint8_t>(u);
    p[1] = static_cast<std::uint8_t>(u >> 8);
    p[2] = static_cast<std::uint8_t>(u >> 16);
    p[3] = static_cast<std::uint8_t>(u >> 24);
}

} // namespace

void TextStyle::ToBytes(std::uint8_t b[kRecordSize]) const
{
    b[0] = alignment;
    std::memcpy(b + 1, unused1, 3);
    Put32(b + 4, textColor);
    b[8] = shadowOn;
    std::memcpy(b + 9, unused9, 3);
    Put32(b + 12, shadowDistance);
    Put32(b + 16, shadowDirection);
    Put32(b + 20, shadowTransparency);
    Put32(b + 24, shadowColor);
    Put32(b + 28, shadowSoftness);
    b[32] = bevelOn;
    std::memcpy(b + 33, unused33, 3);
    Put32(b + 36, bevelProfile);
    Put32(b + 40, bevelDirection);
    Put32(b + 44, bevelWidth);
    Put32(b + 48, bevelInclination);
    Put32(b + 52, bevelDepth);
    Put32(b + 56, bevelGloss);
    Put32(b + 60, bevelMetal);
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
    if (stream.Read(bytes, kRecordSize) != kRecordSize)
        return false;
    FromBytes(bytes);
    return true;
}

bool TextStyle::operator==(const TextStyle& other) const
{
    std::uint8_t a[kRecordSize];
    std::uint8_t b[kRecordSize];
    ToBytes(a);
    other.ToBytes(b);
    return std::memcmp(a, b, kRecordSize) == 0;
}

} // namespace LW
