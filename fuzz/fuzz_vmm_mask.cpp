// Fuzz target: the load service's selection-mask reader over a file holding arbitrary bytes. The
// reader must never overrun or allocate beyond what the file holds; a mask it accepts lands at the
// top-left of the selection, clipped, and saving that selection and reading it back gives it again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "document/Picture.h"
#include "document/Selection.h"
#include "fuzz/FuzzCodecHarness.h"
#include "imageio/LoaderSrv.h"

namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 12;

std::vector<unsigned char> Samples(const LW::Picture& picture)
{
    const Selection* s = picture.GetSelection();
    return std::vector<unsigned char>(s->GetBits(), s->GetBits() + kWidth * kHeight);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    static LoaderSrv service;
    const GFileName input = lwfuzz::WriteInput("vmm", "input.vmm", data, size);
    LW::Picture picture(GSize(kWidth, kHeight));
    picture.GetSelection()->SelectAll();
    if (!service.LoadMask(input, &picture)) {
        // A refused file leaves the selection as it was.
        for (unsigned char s : Samples(picture))
            if (s != 255)
                std::abort();
        return 0;
    }
    const int w = (data[4] << 8) | data[5];
    const int h = (data[6] << 8) | data[7];
    if (size < 9 + static_cast<std::size_t>(w) * h)
        std::abort();
    const std::vector<unsigned char> got = Samples(picture);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const unsigned char want = x < w && y < h ? data[9 + static_cast<std::size_t>(y) * w + x] : 0;
            if (got[y * kWidth + x] != want)
                std::abort();
        }

    const GFileName copy = lwfuzz::TheFolder("vmm").windows + "copy.vmm";
    const bool any = !picture.GetSelection()->IsEmpty();
    if (service.SaveMask(copy, &picture) != any)
        std::abort();
    if (!any)
        return 0;
    LW::Picture again(GSize(kWidth, kHeight));
    if (!service.LoadMask(copy, &again) || Samples(again) != got)
        std::abort();
    return 0;
}
