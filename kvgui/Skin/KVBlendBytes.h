// The in-memory blend of one layer's bytes over another's: target = a * source + (1 - a) * target
// for every byte, in single-precision floats, truncated. The vector paths run the very same float
// operations (no fused multiply-add), so every path gives the plain loop's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

enum class KVBlendPath {
    Plain,
    Sse2,
    Avx2,
    Avx512,
    // The widest path the processor has.
    Best,
};

// A path the processor (or the build) lacks falls back to the next narrower one.
void KVBlendBytes(std::uint8_t* target, const std::uint8_t* source, std::size_t n, float a,
                  KVBlendPath path = KVBlendPath::Best);
