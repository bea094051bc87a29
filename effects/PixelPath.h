// The instruction sets the point effects' pixel loops may use. Every path gives the bytes of the
// plain scalar path; tests limit the path to compare them.
#pragma once

enum class PixelPath { Scalar = 0, Avx2 = 1, Avx512 = 2 };

// The widest path this processor runs (AVX-512 needs its byte and byte-permute extensions),
// within the limit set below.
PixelPath ActivePixelPath();

// Test hook: the widest path the effects may use; Avx512 (the default) leaves it to the processor.
void LimitPixelPath(PixelPath widest);

#define LW_TARGET_AVX2 __attribute__((target("avx2")))
#define LW_TARGET_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi")))
