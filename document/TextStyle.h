// TextStyle: the 64-byte record of a text layer's look besides its per-character font attributes:
// the line alignment, the text colour, the drop shadow and the 3-D bevel. Stored byte for byte in
// the text layer's record; all multi-byte fields are 32-bit signed little-endian.
//
//   offset  field               range the editor keeps
//    0      alignment (1 byte)  1 left, 2 centre, 3 right
//    1      3 bytes not used (kept as they are held)
//    4      textColor           0x00RRGGBB
//    8      shadowOn (1 byte)   shadow drawn when not 0
//    9      3 bytes not used
//   12      shadowDistance      0..100 pixels
//   16      shadowDirection     0..359 degrees clockwise from straight up
//   20      shadowTransparency  0..99 per cent
//   24      shadowColor         0x00RRGGBB
//   28      shadowSoftness      0..100, soften radius in pixels
//   32      bevelOn (1 byte)    bevel drawn when not 0
//   33      3 bytes not used
//   36      bevelProfile        0..6
//   40      bevelDirection      0..359 degrees, direction of the light
//   44      bevelWidth          1..32 pixels
//   48      bevelInclination    0..90 degrees
//   52      bevelDepth          1..100
//   56      bevelGloss          0..1000
//   60      bevelMetal          0..255
// The record holds whatever it is given; the renderer clamps what it must at use.
#pragma once

#include <cstdint>

class GStream;

namespace LW {

struct TextStyle {
    static constexpr int kRecordSize = 64;

    std::uint8_t alignment = 1;
    std::uint8_t unused1[3] = {};
    std::int32_t textColor = 0;
    std::uint8_t shadowOn = 0;
    std::uint8_t unused9[3] = {};
    std::int32_t shadowDistance = 0;
    std::int32_t shadowDirection = 0;
    std::int32_t shadowTransparency = 0;
    std::int32_t shadowColor = 0;
    std::int32_t shadowSoftness = 0;
    std::uint8_t bevelOn = 0;
    std::uint8_t unused33[3] = {};
    std::int32_t bevelProfile = 0;
    std::int32_t bevelDirection = 0;
    std::int32_t bevelWidth = 1;
    std::int32_t bevelInclination = 0;
    std::int32_t bevelDepth = 1;
    std::int32_t bevelGloss = 0;
    std::int32_t bevelMetal = 0;

    // The 64 bytes of the record, and the record from them.
    void ToBytes(std::uint8_t bytes[kRecordSize]) const;
    void FromBytes(const std::uint8_t bytes[kRecordSize]);

    // True only when all 64 bytes were transferred; a failed Read leaves the record unchanged.
    bool Write(GStream& stream) const;
    bool Read(GStream& stream);

    bool operator==(const TextStyle& other) const;
};

} // namespace LW
