// The last step of the recolouring point effects: a per-pixel index 0..255 (one 32-bit lane each)
// picks one of 256 colours. AVX2 gathers the colour words; AVX-512 spreads the index over the
// three colour bytes and looks each byte up in registers.
#pragma once

#include <cstdint>

#include <immintrin.h>

#include "effects/PixelPath.h"
#include "effects/TableLookup.h"

class IndexLookup {
public:
    // colours[i]: 0x00RRGGBB of index i.
    explicit IndexLookup(const std::uint32_t colours[256]) : bytes(Split(colours))
    {
        for (int i = 0; i < 256; ++i)
            words[i] = static_cast<int>(colours[i] & 0x00FFFFFFu);
    }

    std::uint32_t Scalar(std::uint32_t index) const { return static_cast<std::uint32_t>(words[index]); }

    LW_TARGET_AVX2 __m256i Avx2(__m256i index) const { return _mm256_i32gather_epi32(words, index, 4); }

    LW_TARGET_AVX512 TableLookupOp::Tables512 BeginAvx512() const { return bytes.BeginAvx512(); }
    LW_TARGET_AVX512 __m512i Avx512(const TableLookupOp::Tables512& k, __m512i index) const
    {
        const __m512i spread = _mm512_or_si512(index, _mm512_or_si512(avx512::Slli(index, 8), avx512::Slli(index, 16)));
        return bytes.Avx512(k, spread);
    }

private:
    static ChannelTables Split(const std::uint32_t colours[256])
    {
        ChannelTables t;
        for (int i = 0; i < 256; ++i) {
            t.blue[i] = static_cast<std::uint8_t>(colours[i]);
            t.green[i] = static_cast<std::uint8_t>(colours[i] >> 8);
            t.red[i] = static_cast<std::uint8_t>(colours[i] >> 16);
        }
        return t;
    }

    TableLookupOp bytes;
    int words[256];
};

// The largest of a pixel's blue, green and red bytes, lane by lane.
LW_TARGET_AVX2 inline __m256i MaxColourByte(__m256i p)
{
    const __m256i m = _mm256_max_epu8(p, _mm256_max_epu8(_mm256_srli_epi32(p, 8), _mm256_srli_epi32(p, 16)));
    return _mm256_and_si256(m, _mm256_set1_epi32(0xFF));
}

LW_TARGET_AVX512 inline __m512i MaxColourByte(__m512i p)
{
    const __m512i m = _mm512_max_epu8(p, _mm512_max_epu8(avx512::Srli(p, 8), avx512::Srli(p, 16)));
    return _mm512_and_si512(m, _mm512_set1_epi32(0xFF));
}
