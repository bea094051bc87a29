// Pictures for the benchmarks of code that works on whole pictures: made from the photo-like
// pixels, with a second layer over the whole picture where the code draws layers together.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "document/Layer.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"

namespace bench {

// The pixels in reverse order (the picture turned half round); with an alpha, every pixel takes
// it in place of its own.
inline std::vector<std::uint32_t> TurnedPixels(const std::vector<std::uint32_t>& pixels,
                                               std::optional<std::uint8_t> alpha = std::nullopt)
{
    std::vector<std::uint32_t> turned(pixels.rbegin(), pixels.rend());
    if (alpha)
        for (std::uint32_t& v : turned)
            v = (v & 0xFFFFFFu) | std::uint32_t{*alpha} << 24;
    return turned;
}

// A picture of the size with the background's pixels (width x height of them) in its background
// layer and, when given, the upper pixels in a layer over the whole picture.
inline std::unique_ptr<LW::Picture> MakePicture(int width, int height, const std::vector<std::uint32_t>& background,
                                                const std::vector<std::uint32_t>* upper = nullptr)
{
    auto picture = std::make_unique<LW::Picture>(GSize(width, height));
    std::memcpy(picture->GetBackground()->GetPixMap()->GetBits(), background.data(), background.size() * 4);
    if (upper) {
        auto* object = new LW::Object(GPoint(0, 0), GSize(width, height), picture.get());
        std::memcpy(object->GetPixMap()->GetBits(), upper->data(), upper->size() * 4);
        picture->InsertLayer(object, -1);
    }
    return picture;
}

} // namespace bench
