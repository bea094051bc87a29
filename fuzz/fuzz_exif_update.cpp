// Fuzz target: the EXIF block update over a block of arbitrary bytes. The first byte chooses the
// transform; the rest is the block, whose length field is set to its true size. The update may
// replace the block, but never beyond 65535 bytes, and never reads outside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imageio/JpegMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3 || size > 65536)
        return 0;
    const int transform = data[0] % 9; // 8 is no transform code at all
    const std::size_t length = size - 1;
    auto* block = static_cast<std::uint8_t*>(std::malloc(length));
    std::memcpy(block, data + 1, length);
    block[0] = static_cast<std::uint8_t>(length >> 8);
    block[1] = static_cast<std::uint8_t>(length);
    std::vector<std::uint32_t> pixels(40 * 30);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint32_t>(i * 2654435761u);
    const std::uint32_t made = UpdateExifBlock(block, reinterpret_cast<const std::uint8_t*>(pixels.data()), 40, 30,
                                               transform == 8 ? 0 : transform, transform == 0);
    const std::size_t now = (static_cast<std::size_t>(block[0]) << 8) | block[1];
    if (made > 0 && (now < 16 || made > now))
        std::abort();
    std::free(block);
    return 0;
}
