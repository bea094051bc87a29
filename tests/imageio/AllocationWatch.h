// Counts what the code under test allocates through operator new on the watching thread: the test
// executable replaces the global allocation functions (AllocationWatch.cpp). A reader whose memory
// must stay bounded by its file is read inside a watch, and the watch's totals are checked.
#pragma once

#include <cstddef>

class AllocationWatch {
public:
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    // Bytes asked for since the watch began (freed or not), and the largest single request.
    std::size_t TotalBytes() const;
    std::size_t LargestBytes() const;
};
