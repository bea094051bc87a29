#include "imageio/GImageLoaderICO.h"

#include "imageio/CxKit.h"
#include "imageio/GImage.h"
#include "libs/GCL/GFileStream.h"

#include <memory>

void GImageLoaderICO::AddEncodingLimits(const GImage& image, GEncodingLimits& limits) const
{
    if (image.GetLayers().empty())
        return;
    const GLayerDesc& desc = image.GetLayers()[0];
    if (desc.width > 255 || desc.height > 255)
        limits.push_back({GEncodingLimit::Max255Side, 0});
}

GImageStatus GImageLoaderICO::ReadFileHeader(const GFileName& fileName, GImage& image, ThumbnailRequest* request)
{
    if (request)
        return GCxImageLoader::ReadFileHeader(fileName, image, request);
    image.SetKitPicture(nullptr);
    std::unique_ptr<GFileStream> stream = OpenFileStream(fileName, 0, 0);
    if (!stream) {
        m_lastError = "the file cannot be opened";
        return ImgBadSignature;
    }
    cxkit::IcoSize size;
    GString error;
    if (!cxkit::ReadIcoSize(*stream, size, error)) {
        m_lastError = error;
        return ImgBadSignature;
    }
    GLayerDesc desc;
    desc.width = static_cast<std::uint32_t>(size.width);
    desc.height = static_cast<std::uint32_t>(size.height);
    image.AddLayer(desc);
    image.SetResolution(96, 96);
    image.SetColorMode(ColorModeOfKitDepth(size.depth, image.GetColorMode()));
    // An entry holds what it declares (its bitmap rows, its PNG data read through).
    image.SetFillDemand({0, 0});
    return ImgOk;
}

GImageStatus GImageLoaderICO::ReadFilePixels(const GFileName& fileName, GImage& image)
{
    // A header read that made a reduced copy holds the decoded picture: the kit copies it.
    if (image.GetKitPicture())
        return GCxImageLoader::ReadFilePixels(fileName, image);
    if (image.GetLayers().empty())
        return ImgNoHeader;
    if (!image.GetLayers()[0].pixels)
        return ImgNoPixelMemory;
    GLayerDesc& layer = image.GetLayers()[0];
    std::unique_ptr<GFileStream> stream = OpenFileStream(fileName, 0, 0);
    if (!stream) {
        m_lastError = "the file cannot be opened";
        return ImgBadSignature;
    }
    GString error;
    bool otherSize = false;
    if (!cxkit::DecodeIcoInto(*stream, reinterpret_cast<std::uint32_t*>(layer.pixels), static_cast<int>(layer.width),
                              static_cast<int>(layer.height), error, otherSize)) {
        m_lastError = error;
        return otherSize ? ImgInvalidHeader : ImgBadSignature;
    }
    return ImgOk;
}
