// Fuzz target: the lossless transform of JPEG data in memory. The last byte chooses the transform;
// a result, when there is one, is JPEG data whose size the library reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imageio/JpegMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > (1u << 20))
        return 0;
    std::size_t length = size - 1;
    std::uint8_t* out = TransformJpegMemory(data, length, data[size - 1] % 8);
    if (out) {
        int width = 0;
        int height = 0;
        if (!ReadJpegSize(out, length, width, height))
            std::abort();
        std::free(out);
    }
    return 0;
}
