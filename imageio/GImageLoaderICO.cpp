#include "imageio/GImageLoaderICO.h"

#include "imageio/CxKit.h"
#include "imageio/GImage.h"
#include "imageio/GImageLoaderPNG.h"
#include "libs/GCL/GFileStream.h"
#include "libs/GCL/GMemStream.h"

#include <cstdint>
#include <memory>
#include <vector>

void GImageLoaderICO::AddEncodingLimits(const GImage& image, GEncodingLimits& limits) const
{
    if (image.GetLayers().empty())
        return;
    const GLayerDesc& desc = image.GetLayers()[0];
    if (desc.width > 256 || desc.height > 256)
        limits.push_back({GEncodingLimit::Max255Side, 0});
}

GImageStatus GImageLoaderICO::ReadFileHeader(const GFileName& fileName, GImage& image, ThumbnailRequest* request)
{
    if (request) {
        // A PNG entry's reduced copy is the PNG reader's: its rows taken as stored and only the
        // pixels the copy takes converted, where the kit would decode the whole entry first (a
        // 33 KB entry of 5792 x 5792 pixels took 274 MB for a copy).
        std::unique_ptr<GFileStream> stream = OpenFileStream(fileName, 0, 0);
        std::vector<std::uint8_t> entry;
        GString error;
        if (stream && cxkit::ReadIcoPngEntry(*stream, entry, error) && entry.size() <= INT32_MAX) {
            image.SetKitPicture(nullptr);
            GMemStream bytes(entry.data(), static_cast<std::int32_t>(entry.size()));
            GImageSource source;
            source.stream = &bytes;
            source.fileName = fileName;
            GImageLoaderPNG png;
            const GImageStatus status = png.ReadHeader(source, image, request);
            if (status == ImgOk)
                image.SetResolution(96, 96);
            else
                m_lastError = "the icon's entry is damaged";
            return status;
        }
        return GCxImageLoader::ReadFileHeader(fileName, image, request);
    }
    return ReadSizeHeader(fileName, image, [](GStream& stream, KitSize& size, GString& error) {
        cxkit::IcoSize icon;
        if (!cxkit::ReadIcoSize(stream, icon, error))
            return false;
        size.width = icon.width;
        size.height = icon.height;
        size.depth = icon.depth;
        // An entry holds what it declares (its bitmap rows; a PNG entry no more pixels than
        // deflate packs into its bytes).
        size.demand = {0, 0};
        return true;
    });
}

bool GImageLoaderICO::DefinesEveryPixel(const GImageSource&, const GImage& image) const
{
    const GLayerDescs& layers = image.GetLayers();
    return layers.size() == 1 && layers[0].bitsPerPixel == 32 && layers[0].pixels;
}

GImageStatus GImageLoaderICO::ReadFilePixels(const GFileName& fileName, GImage& image)
{
    // A header read that made a reduced copy holds the decoded picture: the kit copies it.
    return ReadPixelsInto(fileName, image, cxkit::DecodeIcoInto);
}
