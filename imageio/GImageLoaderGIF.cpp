#include "imageio/GImageLoaderGIF.h"

#include "imageio/ColorQuantizer.h"
#include "imageio/CxKit.h"
#include "imageio/GImage.h"
#include "libs/GCL/GFileStream.h"
#include "libs/GCL/GParam.h"
#include "platform/win32/WinBusy.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace {

// The kit's GIF coding for a "Compression" value: 1 is LZW and 2 run-length (the stored values
// of the options dialog), 0 uncompressed, anything else LZW.
int CodingOf(const GParamSet& params)
{
    const GParam* value = params.Find("Compression");
    std::int32_t compression = 1;
    if (value && value->GetType() == GParamInt::kType && static_cast<const GParamInt*>(value)->GetCount() == 1)
        params.GetInt("Compression", compression);
    switch (compression) {
    case 0: return KitGifUncompressed;
    case 2: return KitGifRunLength;
    default: return KitGifLzw;
    }
}

} // namespace

GImageLoaderGIF::GImageLoaderGIF()
{
    m_saveParams.SetInt("Compression", 1);
}

void GImageLoaderGIF::AddEncodingLimits(const GImage&, GEncodingLimits& limits) const
{
    limits.push_back({GEncodingLimit::Max256Colours, 1});
}

GImageStatus GImageLoaderGIF::ReadFileHeader(const GFileName& fileName, GImage& image, ThumbnailRequest* request)
{
    if (request)
        return ReadReducedCopy(fileName, image, *request);
    // The size alone: the pixel read decodes the file again, straight into the layer.
    return ReadSizeHeader(fileName, image, [](GStream& stream, KitSize& size, GString& error) {
        cxkit::GifSize gif;
        if (!cxkit::ReadGifSize(stream, gif, error))
            return false;
        size.width = gif.width;
        size.height = gif.height;
        size.depth = gif.depth;
        // The image's pixels come from LZW codes; the screen beyond it from no byte of the file.
        const std::uint64_t pixels = static_cast<std::uint64_t>(gif.width) * static_cast<std::uint64_t>(gif.height);
        size.demand = {gif.covered / LzwMostBytesPerByte, pixels - gif.covered};
        return true;
    });
}

GImageStatus GImageLoaderGIF::ReadReducedCopy(const GFileName& fileName, GImage& image, ThumbnailRequest& request)
{
    // The image kept as indices, a byte a pixel, and resampled from rows made as they are asked for:
    // the copy the kit's decoded and drawn picture gives, without two pictures of four bytes a pixel.
    image.SetKitPicture(nullptr);
    std::unique_ptr<GFileStream> stream = OpenFileStream(fileName, 0, 0);
    if (!stream) {
        m_lastError = "the file cannot be opened";
        return ImgBadSignature;
    }
    cxkit::GifIndexedPicture picture;
    GString error;
    bool decoded = false;
    try {
        decoded = cxkit::DecodeGifIndexed(*stream, picture, error, ImagePreviewMaxBytes / 8);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    }
    if (!decoded) {
        m_lastError = error;
        return ImgBadSignature;
    }
    GLayerDesc desc;
    desc.width = static_cast<std::uint32_t>(picture.width);
    desc.height = static_cast<std::uint32_t>(picture.height);
    image.AddLayer(desc);
    image.SetFillDemand({0, 0});
    image.SetResolution(96, 96);
    image.SetColorMode(ColorModeOfKitDepth(picture.depth, image.GetColorMode()));
    std::vector<std::uint32_t> band;
    const ResampleRowSource rows = [&](int first, int count) {
        band.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(picture.width));
        for (int k = 0; k < count; ++k) {
            picture.Row(first + k, band.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(picture.width));
            lwplatform::BusyWork::TickCurrent();
        }
        return reinterpret_cast<const unsigned char*>(band.data());
    };
    try {
        return ReduceRows(picture.width, picture.height, rows, request);
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }
}

GImageStatus GImageLoaderGIF::ReadFilePixels(const GFileName& fileName, GImage& image)
{
    // A header read that made a reduced copy holds the decoded picture: the kit draws it.
    return ReadPixelsInto(fileName, image, cxkit::DecodeGifInto);
}

GImageStatus GImageLoaderGIF::WriteFile(const GFileName& fileName, GImage& image)
{
    const GImageStatus check = CheckSingleLayerToWrite(image.GetLayers());
    if (check != ImgOk)
        return check;
    const GLayerDesc& layer = image.GetLayers()[0];

    // Pixels less than half opaque become transparent: they take the last index, which the
    // quantizer then leaves free. Their colour is none of the picture's: the quantizer never
    // sees them, so a picture of 255 colours and transparency keeps all its colours.
    bool transparent = false;
    for (std::uint64_t i = 0, n = layer.PixelCount(); i < n && !transparent; ++i)
        transparent = layer.pixels[4 * i + 3] < 128;
    const int colours = transparent ? 255 : 256;
    std::vector<std::uint8_t> palette(256 * 4, 0);
    {
        ColorQuantizer quantizer(static_cast<unsigned>(colours), 8);
        quantizer.ProcessPixels32(layer.pixels, layer.width, layer.height, transparent ? 128 : 0);
        quantizer.GetColorTable(palette.data());
    }

    // The transparent pixels take the first palette colour before the dithered reduction, so
    // their colour spreads no error into the visible pixels around them.
    std::vector<std::uint8_t> visible;
    const std::uint8_t* pixels = layer.pixels;
    if (transparent) {
        try {
            visible.assign(layer.pixels, layer.pixels + layer.PixelCount() * 4);
        } catch (const std::bad_alloc&) {
            return ImgNoMemory;
        }
        for (std::size_t i = 0; i < visible.size(); i += 4) {
            if (visible[i + 3] < 128)
                std::copy_n(palette.data(), 3, visible.data() + i);
        }
        pixels = visible.data();
    }
    std::unique_ptr<CxKitPicture> picture(new (std::nothrow) CxKitPicture());
    if (!picture)
        return ImgNoMemory;
    if (!picture->CreateFromPixels(pixels, static_cast<int>(layer.width), static_cast<int>(layer.height),
                                   static_cast<std::size_t>(layer.width) * 4))
        return ImgNoMemory;
    std::vector<std::uint8_t>().swap(visible);
    if (!picture->ReduceToPalette(palette.data(), colours))
        return ImgNoMemory;
    if (transparent)
        picture->MarkTransparent(layer.pixels, 255);
    picture->SetCodecOption(CodingOf(m_saveParams), KitTypeGif);
    if (!picture->Save(fileName, KitTypeGif)) {
        m_lastError = picture->GetLastError();
        return ImgLibraryError;
    }
    return ImgOk;
}
