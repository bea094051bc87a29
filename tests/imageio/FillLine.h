// An open as File > Open asks for it, watched: whether the picture was made (the pixel memory
// service's peak), what the read took of the heap, and the picture's middle pixel. Tests of the
// line a reader's least-bytes figure draws read a file just inside it and one just outside.
#pragma once

#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/MemSrv.h"
#include "tests/imageio/AllocationWatch.h"
#include "tests/imageio/PNMOracle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fillline {

// An open as File > Open asks for it: whether the picture was made (the pixel memory's peak) and
// what the read took of the heap.
struct FillOpen {
    std::uint8_t result = 0xFF;
    GImageStatus status = 0;
    std::uint64_t pixelPeak = 0;
    std::size_t heapLargest = 0;
    std::uint32_t centre = 0;
};

inline FillOpen OpenFill(const pnmoracle::TempDir& dir, const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    pnmoracle::WriteHostFile(dir.File(name), bytes);
    LoaderSrv service;
    MemSrv pixelMemory;
    MemSrv* const previous = MemSrv::SetInstance(&pixelMemory);
    FillOpen out;
    std::unique_ptr<LW::Picture> picture;
    {
        const AllocationWatch watch;
        out.result = service.Load(pnmoracle::WinName(dir.File(name)), picture, 0, true, false, nullptr);
        out.heapLargest = watch.LargestBytes();
    }
    out.status = service.GetLastLoadReport().status;
    out.pixelPeak = pixelMemory.GetPeakBytes();
    if (picture) {
        const int width = picture->GetWidth();
        const auto* bits = reinterpret_cast<const std::uint32_t*>(picture->GetBackground()->GetPixMap()->GetBits());
        out.centre = bits[static_cast<std::size_t>(picture->GetHeight() / 2) * static_cast<std::size_t>(width) + width / 2];
    }
    picture.reset();
    MemSrv::SetInstance(previous);
    return out;
}

} // namespace fillline
