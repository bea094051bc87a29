/*
 * Turns a picture stream into a new LW::Picture, through an installable program-wide decoder or
 * else through the loader pool. The pool road reads the header, makes a picture of the described
 * size, aims the layer's pixel pointer at that picture's own background bits, rewinds and reads
 * the pixels straight into them. The caller's pointer is nulled first and set only after the
 * pixels are in, so a failed pool read hands out nothing.
 */
#include "libs/GUI/SkinPictureDecoder.h"

#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "imageio/GImage.h"
#include "imageio/GImageLoaderPool.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GStream.h"

#include <memory>
#include <new>

namespace {

constexpr int kDecoded = 0;
constexpr int kFailed = 2;

SkinPictureDecoder& InstalledDecoder()
{
    static SkinPictureDecoder decoder;
    return decoder;
}

// A picture of the layer's size; null when it cannot be made.
LW::Picture* NewPictureFor(const GLayerDesc& layer)
{
    try {
        return new LW::Picture(GSize(static_cast<int>(layer.width), static_cast<int>(layer.height)));
    } catch (const GExNoMemory&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

void SetSkinPictureDecoder(SkinPictureDecoder decoder)
{
    InstalledDecoder() = std::move(decoder);
}

int DecodeSkinPicture(GStream& stream, GImageFormat format, LW::Picture*& picture)
{
    picture = nullptr;
    const SkinPictureDecoder& decoder = InstalledDecoder();
    if (decoder)
        return decoder(stream, format, picture);
    return DecodePictureStreamWithPool(stream, format, picture);
}

int DecodePictureStreamWithPool(GStream& stream, GImageFormat format, LW::Picture*& picture)
{
    picture = nullptr;
    GImageLoaderPool pool;
    std::unique_ptr<GImage> image(pool.NewImage());
    // The stream need not stand at 0: the header read moves it on, and the pixel read has to begin
    // at this same position.
    const std::int32_t start = stream.Tell();
    if (image->LoadStream(stream, format) != ImgOk || image->GetLayerCount() != 1)
        return kFailed;

    // The header read has passed the framework's size check, so the sides fit an int.
    GLayerDesc& layer = image->GetLayers()[0];
    // Held by a unique_ptr, so each failure return below frees the half-made picture.
    std::unique_ptr<LW::Picture> made(NewPictureFor(layer));
    PixMapARGB32* pixels = made ? made->GetBackground()->GetPixMap() : nullptr;
    if (!pixels || !pixels->GetBits())
        return kFailed;
    layer.pixels = reinterpret_cast<std::uint8_t*>(pixels->GetBits());
    layer.bitsPerPixel = 32;
    if (!stream.Seek(start, 0) || image->ReadPixelsStream(stream) != ImgOk)
        return kFailed;
    picture = made.release();
    return kDecoded;
}
