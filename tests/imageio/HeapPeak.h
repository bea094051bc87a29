// The peak of the C heap (malloc, calloc, realloc, free) taken on the watching thread: what a
// library written in C (the TIFF library and its codings) holds at once while a read runs. The test
// executable replaces the C allocation functions (HeapPeak.cpp) over the C library's own; under a
// sanitizer, which replaces them itself, nothing is counted and Available() is false.
#pragma once

#include <cstddef>

class HeapPeakWatch {
public:
    HeapPeakWatch();
    ~HeapPeakWatch();
    HeapPeakWatch(const HeapPeakWatch&) = delete;
    HeapPeakWatch& operator=(const HeapPeakWatch&) = delete;

    // The most bytes the blocks taken since the watch began held at once (blocks given back
    // counted off, blocks of before the watch not counted).
    std::size_t PeakBytes() const;

    static bool Available();
};
