// Fuzz target: what a read costs, over every reader (the first byte picks the file's extension),
// on both of the program's roads: the open as File > Open makes it (the load service's Load) and the
// browser's reads (the header, then a reduced copy into 160 x 120). Each road fails the run (abort)
// when the heap it took at its peak passes 64 MB beyond the picture memory it made, or when a work
// counter of the reads (imageio/ReadWork.h) passes its bound: 16 steps for every pixel of the
// picture the header declares and every byte of the file, and 65,536 more; the pixels a metafile's
// drawing covers or its rasterizer steps over at most 2^28 a read. The heap is watched through the
// address sanitizer's allocation hooks (without the sanitizer only the work is checked). Pictures
// are held to 2^24 pixels (64 MB), so that a genuine file of dense coding is read whole within the
// run's time and memory limits while headers far beyond what their bytes fill are still met.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "document/Layer.h"
#include "document/Picture.h"
#include "document/Thumbnail.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzCodecHarness.h"
// The metafile readers draw text through Qt, which starts fontconfig.
#include "fuzz/FuzzFontconfigLeaks.h"
#include "fuzz/FuzzWarmUp.h"
#include "imageio/LoaderSrv.h"
#include "imageio/ReadWork.h"
#include "libs/GCL/MemSrv.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LW_READ_COST_HEAP 1
#endif
#endif
#if !defined(LW_READ_COST_HEAP) && defined(__SANITIZE_ADDRESS__)
#define LW_READ_COST_HEAP 1
#endif
#ifdef LW_READ_COST_HEAP
#include <sanitizer/allocator_interface.h>
#endif

namespace {

const char* const kExtensionsReadCost[] = {"bmp", "wmf", "emf", "ico", "gif", "jpg", "kvb", "vmi", "pcd", "pcx", "png",
                                           "ppm", "pgm", "pbm", "psd", "ras", "lbm", "tga", "tif", "vmm"};

constexpr std::uint64_t kHeapBeyondPictureReadCost = std::uint64_t{64} << 20;
constexpr std::uint64_t kStepsPerUnitReadCost = 16;
constexpr std::uint64_t kStepsBesideReadCost = 65536;
constexpr std::uint64_t kDrawingStepsReadCost = std::uint64_t{1} << 28;

// The heap in use and its peak since the last reset, over every thread.
std::atomic<std::int64_t> g_liveReadCost{0};
std::atomic<std::int64_t> g_peakReadCost{0};

#ifdef LW_READ_COST_HEAP
void MallocHookReadCost(const volatile void*, std::size_t size)
{
    const std::int64_t now = g_liveReadCost.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
    std::int64_t peak = g_peakReadCost.load();
    while (now > peak && !g_peakReadCost.compare_exchange_weak(peak, now)) {
    }
}

void FreeHookReadCost(const volatile void* p)
{
    const void* block = const_cast<const void*>(p);
    if (block && __sanitizer_get_ownership(block))
        g_liveReadCost.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(block)));
}
#endif

void WatchHeapReadCost()
{
#ifdef LW_READ_COST_HEAP
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(MallocHookReadCost, FreeHookReadCost) != 0;
    FuzzCheck(installed);
#endif
}

// One road's cost: the heap's peak above where it stood, the pixel memory made, and the work done.
class RoadCostReadCost {
public:
    RoadCostReadCost() : m_previous(MemSrv::SetInstance(&m_pixels))
    {
        const std::int64_t live = g_liveReadCost.load();
        g_peakReadCost.store(live);
        m_start = live;
        for (int k = 0; k < readwork::KindCount; ++k)
            m_work[k] = readwork::Total(static_cast<readwork::Kind>(k));
    }
    ~RoadCostReadCost() { MemSrv::SetInstance(m_previous); }
    RoadCostReadCost(const RoadCostReadCost&) = delete;
    RoadCostReadCost& operator=(const RoadCostReadCost&) = delete;

    // Aborts when the road passed its bounds, for a picture of the pixels given (declared by the
    // header, or made) and a file of fileBytes bytes; the pixel memory made is its own.
    void Check(std::uint64_t pixels, std::uint64_t fileBytes)
    {
        const std::int64_t heap = g_peakReadCost.load() - m_start;
        FuzzCheck(heap <= static_cast<std::int64_t>(kHeapBeyondPictureReadCost + m_pixels.GetPeakBytes()));
        const std::uint64_t steps = kStepsPerUnitReadCost * (pixels + fileBytes) + kStepsBesideReadCost;
        for (int k = 0; k < readwork::KindCount; ++k) {
            const auto kind = static_cast<readwork::Kind>(k);
            const std::uint64_t done = readwork::Total(kind) - m_work[k];
            const bool drawing = kind == readwork::MetafilePixels || kind == readwork::MetafileRasterSteps;
            FuzzCheck(done <= (drawing ? kDrawingStepsReadCost : steps));
        }
    }

private:
    MemSrv m_pixels;
    MemSrv* m_previous;
    std::int64_t m_start = 0;
    std::uint64_t m_work[readwork::KindCount] = {};
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwfuzz::WarmUpText();
    WatchHeapReadCost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > lwfuzz::kMaxInputBytes)
        return 0;
    WatchHeapReadCost();
    static LoaderSrv service;
    const lwfuzz::FuzzPixelCap cap(std::uint64_t{1} << 24);
    const std::string name = std::string("input.") + kExtensionsReadCost[data[0] % std::size(kExtensionsReadCost)];
    const GFileName input = lwfuzz::WriteInput("read-cost", name.c_str(), data + 1, size - 1);
    const std::uint64_t fileBytes = size - 1;

    // The browser's reads: the header, then the reduced copy.
    std::uint64_t declared = 0;
    {
        RoadCostReadCost road;
        Thumbnail info;
        if (service.LoadThumbnail(input, info, false, GSize(0, 0), nullptr) && info.width > 0 && info.height > 0)
            declared = static_cast<std::uint64_t>(info.width) * static_cast<std::uint64_t>(info.height);
        std::vector<std::uint32_t> box(160 * 120);
        Thumbnail copy;
        service.LoadThumbnail(input, copy, true, GSize(160, 120), box.data());
        road.Check(declared, fileBytes);
    }
    // The open.
    {
        RoadCostReadCost road;
        std::unique_ptr<LW::Picture> picture;
        service.Load(input, picture, 0, true, false, nullptr);
        std::uint64_t pixels = declared;
        if (picture) {
            std::uint64_t made = 0;
            for (int i = 0; i < picture->GetLayerCount(); ++i)
                made += static_cast<std::uint64_t>(picture->GetLayer(i)->GetWidth())
                        * static_cast<std::uint64_t>(picture->GetLayer(i)->GetHeight());
            pixels = std::max(pixels, made);
        }
        picture.reset();
        road.Check(pixels, fileBytes);
    }
    return 0;
}
