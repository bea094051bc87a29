// Fuzz target: the Photo CD loader and decoder. Packs are at least 768 KiB, so the input does not
// stand for the whole file: the target builds a pack from embedded base images (a valid pack of the
// base-only size) and the input, then reads it as the load service does, choosing the resolution
// between the header read and the pixel read and sizing the description for it.
//
// Input: byte 0 picks the resolution (0 to 6, so below and above the range too), byte 1 is the
// pack's byte 72 (the old place of the rotation code), byte 2 flags (1: the base-only length,
// without what follows; 2: an overview pack's signature; 4: a damaged image-pack signature; its top
// five bits are the image pack attributes byte); the rest is the pack from the first
// Huffman table on (tables and residual rows).
#include "FuzzCodecHarness.h"
#include "imageio/GImageLoaderPCD.h"
#include "imageio/PhotoCdDecoder.h"

#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kTableOffset = 794624;

// Three base images of smooth luma and chroma, and the signature.
const std::vector<std::uint8_t>& BasePack()
{
    static const std::vector<std::uint8_t> pack = [] {
        std::vector<std::uint8_t> p(kTableOffset, 0);
        std::memcpy(p.data() + 2048, "PCD_IPI", 7);
        const std::size_t offsets[4] = {0, 8192, 47104, 196608};
        for (int r = 1; r <= 3; ++r) {
            const int w = 192 << (r - 1), h = w * 2 / 3;
            std::size_t at = offsets[r];
            for (int k = 0; k < h / 2; ++k) {
                for (int row = 2 * k; row < 2 * k + 2; ++row)
                    for (int x = 0; x < w; ++x)
                        p[at++] = static_cast<std::uint8_t>((x * 255 / w + row * 100 / h) & 255);
                for (int x = 0; x < w / 2; ++x)
                    p[at++] = static_cast<std::uint8_t>(156 + (x & 15));
                for (int x = 0; x < w / 2; ++x)
                    p[at++] = static_cast<std::uint8_t>(137 - (k & 15));
            }
        }
        return p;
    }();
    return pack;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// One small input read first, here: what the reading makes once (the base pack, the input's
// folder, the file layer's and the codec's own tables) is then not made by the first input the
// replay times, whose allocations would outnumber its frees and have libFuzzer's leak check run it
// a second time.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::uint8_t smallest[] = {1, 0, 0};
    LLVMFuzzerTestOneInput(smallest, sizeof smallest);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3 || size > lwfuzz::kMaxInputBytes)
        return 0;
    const int resolution = data[0] % 7;
    std::vector<std::uint8_t> pack = BasePack();
    pack[PhotoCdDecoder::kOldRotationOffset] = data[1];
    // The attributes byte from the high bits of the flags byte.
    pack[PhotoCdDecoder::kAttributesOffset] = static_cast<std::uint8_t>(data[2] >> 3);
    if (data[2] & 2)
        std::memcpy(pack.data(), "PCD_OPA", 7);
    if (data[2] & 4)
        pack[2050] = 'X';
    if (data[2] & 1)
        pack.resize(PhotoCdDecoder::kBaseOnlyBytes);
    else
        pack.insert(pack.end(), data + 3, data + size);
    const GFileName input = lwfuzz::WriteInput("pcd", "input.pcd", pack.data(), pack.size());

    GImageLoaderPCD codec;
    GImageSource source;
    source.fileName = input;
    GImage image(nullptr);
    if (codec.ReadHeader(source, image, nullptr) != ImgOk)
        return 0;
    GLayerDesc* layer = lwfuzz::LayerToRead(image, 1u << 24, true);
    if (!layer)
        return 0;
    lwfuzz::CheckReducedHeader(codec, source);
    codec.GetLoadParams().SetInt("Resolution", resolution);
    std::uint32_t width = 0, height = 0;
    if (GImageLoaderPCD::ResolutionSize(resolution, data[1] & 3, width, height)) {
        layer->width = width;
        layer->height = height;
    }
    lwfuzz::CheckPixelRead(codec, source, image, *layer);
    return 0;
}
