// The table operation of the point effects: every selected pixel's blue, green and red go through
// a 256-entry table each. The vector paths look the bytes up with byte permutes (AVX-512) or
// gathers (AVX2) and give the scalar path's bytes.
#pragma once

#include <cstdint>

#include <immintrin.h>

#include "effects/PixelPath.h"
#include "effects/PointFrame.h"

struct ChannelTables {
    std::uint8_t blue[256];
    std::uint8_t green[256];
    std::uint8_t red[256];
};

class TableLookupOp {
public:
    static constexpr std::uint32_t kWritten = 0x00FFFFFFu;

    explicit TableLookupOp(const ChannelTables& tables);

    std::uint32_t Scalar(std::uint32_t p) const
    {
        return t.blue[p & 0xFF] | static_cast<std::uint32_t>(t.green[p >> 8 & 0xFF]) << 8 |
               static_cast<std::uint32_t>(t.red[p >> 16 & 0xFF]) << 16;
    }

    pointframe::NoState BeginAvx2() const { return {}; }
    LW_TARGET_AVX2 __m256i Avx2(pointframe::NoState, __m256i p) const
    {
        const __m256i byte = _mm256_set1_epi32(0xFF);
        const __m256i b = _mm256_i32gather_epi32(wideBlue, _mm256_and_si256(p, byte), 4);
        const __m256i g = _mm256_i32gather_epi32(wideGreen, _mm256_and_si256(_mm256_srli_epi32(p, 8), byte), 4);
        const __m256i r = _mm256_i32gather_epi32(wideRed, _mm256_and_si256(_mm256_srli_epi32(p, 16), byte), 4);
        return _mm256_or_si256(_mm256_or_si256(b, g), r);
    }

    // The three tables in registers, four quarters each.
    struct Tables512 {
        __m512i blue[4];
        __m512i green[4];
        __m512i red[4];
    };
    LW_TARGET_AVX512 Tables512 BeginAvx512() const
    {
        Tables512 k;
        for (int q = 0; q < 4; ++q) {
            k.blue[q] = _mm512_loadu_si512(t.blue + 64 * q);
            k.green[q] = _mm512_loadu_si512(t.green + 64 * q);
            k.red[q] = _mm512_loadu_si512(t.red + 64 * q);
        }
        return k;
    }
    LW_TARGET_AVX512 __m512i Avx512(const Tables512& k, __m512i p) const
    {
        const __m512i b = Lookup(p, k.blue);
        if (oneTable)
            return b;
        const __m512i g = Lookup(p, k.green);
        const __m512i r = Lookup(p, k.red);
        return _mm512_mask_blend_epi8(kRedBytes, _mm512_mask_blend_epi8(kGreenBytes, b, g), r);
    }

private:
    static constexpr __mmask64 kGreenBytes = 0x2222222222222222ull;
    static constexpr __mmask64 kRedBytes = 0x4444444444444444ull;

    // Each byte of idx through the table t[0..3]: its low seven bits pick within a half, its top
    // bit picks the half.
    LW_TARGET_AVX512 static __m512i Lookup(__m512i idx, const __m512i (&t)[4])
    {
        const __m512i lo = _mm512_permutex2var_epi8(t[0], idx, t[1]);
        const __m512i hi = _mm512_permutex2var_epi8(t[2], idx, t[3]);
        return _mm512_mask_blend_epi8(_mm512_movepi8_mask(idx), lo, hi);
    }

    ChannelTables t;
    bool oneTable; // the three tables are equal: one lookup serves all three bytes
    // The tables as 32-bit words already in their byte's place, for the gathers.
    int wideBlue[256];
    int wideGreen[256];
    int wideRed[256];
};
