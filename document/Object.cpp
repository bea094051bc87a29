/*
 * Names and copies layers, and grows a layer's canvas by a border whose alpha is softened.
 * AddSoftBorder does its work on a separate map in a fixed order: clear it, copy the old content
 * into the middle, spread the edge colours outwards, soften alpha. Only then does the layer take
 * the map over.
 */
#include "document/Object.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "document/Picture.h"
#include "document/PixChannelSoften.h"
#include "document/PixMapARGB32.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GResource.h"

namespace LW {

Object::Object(const GPoint& pos, const GSize& size, Picture* owner) : Layer(pos, size, owner)
{
    const GString base = LoadGStr(ObjectNameStringId);
    SetName(owner ? owner->MakeUniqueLayerName(base) : base);
}

Object::Object(const GPoint& pos, const GSize& size, Picture* owner, const GString& name) : Layer(pos, size, owner)
{
    SetName(name);
}

Object::Object(const Object& other) = default;

Object::Object() = default;

Object* Object::Clone() const
{
    try {
        // The caller owns the copy and has to expect null when memory runs out.
        return new Object(*this);
    } catch (const GExNoMemory&) {
        return nullptr;
    }
}

int Object::GetSoftBorder(int radius)
{
    // The product is formed in 64 bits because three times a large radius overflows int. Radius 5
    // gives 15 / 4 = 3.
    return static_cast<int>(static_cast<std::int64_t>(radius) * 3 / 4);
}

bool Object::AddSoftBorder(int radius)
{
    // Tested before the effect check, so radius 0 succeeds even while an effect is attached.
    if (radius == 0)
        return true;
    // The soften refuses larger radii; find that out before building anything.
    if (radius < 0 || radius > kMaxSoftenRadius || GetEffect())
        return false;
    // Radius 1 gives a border of 0: the canvas keeps its size, but alpha is still softened.
    const int e = GetSoftBorder(radius);
    const PixMapARGB32& old = *GetPixMap();
    const std::int64_t w64 = static_cast<std::int64_t>(old.GetWidth()) + 2 * static_cast<std::int64_t>(e);
    const std::int64_t h64 = static_cast<std::int64_t>(old.GetHeight()) + 2 * static_cast<std::int64_t>(e);
    if (w64 > INT32_MAX || h64 > INT32_MAX)
        return false;
    const int W = static_cast<int>(w64);
    const int H = static_cast<int>(h64);

    // The grown map is built and softened on the side and replaces the shown map only when all
    // of it succeeded, so a failure (no memory, a radius the soften refuses) changes nothing.
    std::unique_ptr<PixMapARGB32> grown;
    try {
        grown = std::make_unique<PixMapARGB32>(GSize(W, H));
    } catch (const GExNoMemory&) {
        return false;
    }
    grown->FillRect(GRect(0, 0, W, H), GColor(0, 0, 0, 255));
    grown->CopyRect(old, GRect(old.GetSize()), GPoint(e, e));

    // The border takes the colour of the nearest pixel of the old content, with alpha 0.
    std::uint32_t* bits = grown->GetBits();
    auto at = [&](int x, int y) -> std::uint32_t& {
        return bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x)];
    };
    // Drops alpha, so the border starts fully transparent. Its colour still matters, since
    // softening can make border pixels partly visible.
    auto colourOf = [&](int x, int y) { return at(x, y) & 0x00FFFFFFu; };
    if (e > 0) {
        for (int y = e; y < H - e; ++y) {
            const std::uint32_t left = colourOf(e, y);
            // Last column of the old content: width 10 with a border of 3 gives W = 16, so column
            // 12 is read and columns 13 to 15 are filled.
            const std::uint32_t right = colourOf(W - e - 1, y);
            for (int x = 0; x < e; ++x) {
                at(x, y) = left;
                at(W - e + x, y) = right;
            }
        }
        for (int x = e; x < W - e; ++x) {
            const std::uint32_t top = colourOf(x, e);
            const std::uint32_t bottom = colourOf(x, H - e - 1);
            for (int y = 0; y < e; ++y) {
                at(x, y) = top;
                at(x, H - e + y) = bottom;
            }
        }
        // The strips above leave out the four e x e corner squares; each takes the colour of the
        // old content's nearest corner pixel.
        const std::uint32_t corners[4] = {colourOf(e, e), colourOf(W - e - 1, e), colourOf(e, H - e - 1),
                                          colourOf(W - e - 1, H - e - 1)};
        for (int y = 0; y < e; ++y) {
            for (int x = 0; x < e; ++x) {
                at(x, y) = corners[0];
                at(W - e + x, y) = corners[1];
                at(x, H - e + y) = corners[2];
                at(W - e + x, H - e + y) = corners[3];
            }
        }
    }
    if (!grown->GetChannel(3)->Soften(radius, true))
        return false;
    // Last step, reached only after the soften succeeded; every earlier return drops the grown
    // map.
    TakePixels(std::move(grown));
    return true;
}

} // namespace LW
