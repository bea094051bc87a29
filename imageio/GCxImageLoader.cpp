// The kit-based codecs' header read, pixel read and write (declared in GImageLoader.h).
#include "imageio/GImageLoader.h"

#include "document/Resample.h"
#include "imageio/CxKit.h"
#include "imageio/GImage.h"
#include "imageio/GImageLimits.h"
#include "libs/GCL/GFileStream.h"
#include "platform/win32/WinGdi.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// A 32-bit top-down section of a picture's size, selected into a memory DC, with the picture
// drawn into it. Released on destruction.
class DrawnSection {
public:
    DrawnSection() = default;
    DrawnSection(const DrawnSection&) = delete;
    DrawnSection& operator=(const DrawnSection&) = delete;
    ~DrawnSection()
    {
        if (m_dc && m_old)
            SelectObject(m_dc, m_old);
        if (m_section)
            DeleteObject(m_section);
        if (m_dc)
            DeleteDC(m_dc);
    }

    // 0, or 12 when the section or the DC cannot be had.
    GImageStatus Draw(const CxKitPicture& picture)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = picture.GetWidth();
        info.bmiHeader.biHeight = -picture.GetHeight();
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        m_dc = CreateCompatibleDC(nullptr);
        if (!m_dc)
            return ImgNoMemory;
        void* bits = nullptr;
        m_section = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!m_section || !bits)
            return ImgNoMemory;
        // A new section starts with every byte 0.
        m_bits = static_cast<std::uint8_t*>(bits);
        m_old = SelectObject(m_dc, m_section);
        picture.Draw(m_dc);
        GdiFlush();
        return ImgOk;
    }

    const std::uint8_t* Bits() const { return m_bits; }

private:
    HDC m_dc = nullptr;
    HBITMAP m_section = nullptr;
    HGDIOBJ m_old = nullptr;
    std::uint8_t* m_bits = nullptr;
};

// These codecs do not keep alpha: what they deliver has alpha 0 (the framework then makes it 255).
void CopyWithoutAlpha(const std::uint8_t* source, std::uint8_t* target, std::size_t pixels)
{
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint32_t p;
        std::memcpy(&p, source + 4 * i, 4);
        p &= 0x00FFFFFFu;
        std::memcpy(target + 4 * i, &p, 4);
    }
}

// The colour mode of the kit's depth. An icon entry of 16 or 32 bits a pixel (32: with alpha, the
// usual depth of an icon) gives its depth, so that it is named like the other codecs' pictures.
std::uint16_t ColorModeOfDepth(int depth, std::uint16_t current)
{
    switch (depth) {
    case 1: return 101;
    case 4: return 104;
    case 8: return 108;
    case 16: return 16;
    case 24:
    case 32: return 32;
    default: return current;
    }
}

// The reduced copy of a picture of nominalWidth x nominalHeight: fitted into the box, resampled
// (not sampled) by resample(target, width, height) and copied into the request's rows.
template <class Resample>
GImageStatus ReducedCopy(std::int64_t nominalWidth, std::int64_t nominalHeight, ThumbnailRequest& request,
                         Resample resample)
{
    std::int32_t resultWidth = 0, resultHeight = 0;
    FitThumbnail(nominalWidth, nominalHeight, request.boxWidth, request.boxHeight, resultWidth, resultHeight);
    std::vector<std::uint8_t> reduced;
    try {
        reduced.resize(static_cast<std::size_t>(resultWidth) * resultHeight * 4);
    } catch (const std::bad_alloc&) {
        return ImgNoMemory;
    }
    if (!resample(reduced.data(), resultWidth, resultHeight))
        return ImgNoMemory;
    for (std::int32_t y = 0; y < resultHeight; ++y) {
        CopyWithoutAlpha(reduced.data() + static_cast<std::size_t>(y) * resultWidth * 4,
                         reinterpret_cast<std::uint8_t*>(request.buffer + static_cast<std::size_t>(y) * request.boxWidth),
                         static_cast<std::size_t>(resultWidth));
    }
    request.resultWidth = resultWidth;
    request.resultHeight = resultHeight;
    return ImgOk;
}

// The reduced copy of a decoded picture: drawn into a section, which is resampled.
GImageStatus RenderReduced(const CxKitPicture& picture, ThumbnailRequest& request)
{
    DrawnSection section;
    GImageStatus status = section.Draw(picture);
    if (status != ImgOk)
        return status;
    return ReducedCopy(picture.GetNominalWidth(), picture.GetNominalHeight(), request,
                       [&](std::uint8_t* reduced, std::int32_t width, std::int32_t height) {
                           return ResampleBitmap(section.Bits(), reduced, width, height, picture.GetWidth(),
                                                 picture.GetHeight(), 4, 1, nullptr);
                       });
}

} // namespace

GImageStatus GCxImageLoader::ReadFileHeader(const GFileName& fileName, GImage& image, ThumbnailRequest* request)
{
    auto* picture = dynamic_cast<CxKitPicture*>(image.GetKitPicture());
    if (!picture || (request && !picture->HoldsPixels())) {
        // A reduced copy holds the picture twice (decoded and drawn) within the preview's memory.
        // A metafile's drawing is not bounded by its bytes: a header read takes its size only
        // (the pixel read draws it), a reduced copy draws it at the copy's size.
        const std::uint64_t maxPixels = request ? ImagePreviewMaxBytes / 8 : 0;
        cxkit::MetafileDraw draw;
        if (GetKitType() == KitTypeMetafile) {
            draw.sizeOnly = !request;
            draw.boxWidth = request ? request->boxWidth : 0;
            draw.boxHeight = request ? request->boxHeight : 0;
        }
        std::unique_ptr<CxKitPicture> decoded = CxKitPicture::Decode(fileName, GetKitType(), maxPixels, draw);
        if (!decoded)
            return ImgNoMemory;
        picture = decoded.get();
        image.SetKitPicture(std::move(decoded));
    }
    if (!picture->IsValid()) {
        m_lastError = picture->GetLastError();
        const bool tooLarge = picture->IsTooLarge();
        image.SetKitPicture(nullptr);
        return tooLarge ? ImgNoMemory : ImgBadSignature;
    }
    GLayerDesc desc;
    desc.width = static_cast<std::uint32_t>(picture->GetNominalWidth());
    desc.height = static_cast<std::uint32_t>(picture->GetNominalHeight());
    image.AddLayer(desc);
    // The kit's decoders bound a picture by their file's bytes themselves (an icon entry by what it
    // holds, a GIF by its image); a metafile's drawing fills its picture, its cost being the
    // drawing's.
    image.SetFillDemand({0, 0});
    image.SetResolution(picture->GetXDpi(), picture->GetYDpi());
    image.SetColorMode(ColorModeOfDepth(picture->GetDepth(), image.GetColorMode()));
    if (!request)
        return ImgOk;
    return RenderReduced(*picture, *request);
}

GImageStatus GCxImageLoader::ReadSizeHeader(const GFileName& fileName, GImage& image, ReadKitSize read)
{
    image.SetKitPicture(nullptr);
    std::unique_ptr<GFileStream> stream = OpenFileStream(fileName, 0, 0);
    if (!stream) {
        m_lastError = "the file cannot be opened";
        return ImgBadSignature;
    }
    KitSize size;
    GString error;
    if (!read(*stream, size, error)) {
        m_lastError = error;
        return ImgBadSignature;
    }
    GLayerDesc desc;
    desc.width = static_cast<std::uint32_t>(size.width);
    desc.height = static_cast<std::uint32_t>(size.height);
    image.AddLayer(desc);
    image.SetResolution(96, 96);
    image.SetColorMode(ColorModeOfDepth(size.depth, image.GetColorMode()));
    image.SetFillDemand(size.demand);
    return ImgOk;
}

GImageStatus GCxImageLoader::ReduceRows(int width, int height, const ResampleRowSource& rows, ThumbnailRequest& request)
{
    return ReducedCopy(width, height, request, [&](std::uint8_t* reduced, std::int32_t resultWidth, std::int32_t resultHeight) {
        return ResampleBitmapRows(rows, reduced, resultWidth, resultHeight, width, height, 4, 1, nullptr);
    });
}

std::uint16_t GCxImageLoader::ColorModeOfKitDepth(int depth, std::uint16_t current)
{
    return ColorModeOfDepth(depth, current);
}

GImageStatus GCxImageLoader::ReadPixelsInto(const GFileName& fileName, GImage& image, DecodeInto decode)
{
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
    if (!decode(*stream, reinterpret_cast<std::uint32_t*>(layer.pixels), static_cast<int>(layer.width),
                static_cast<int>(layer.height), error, otherSize)) {
        m_lastError = error;
        return otherSize ? ImgInvalidHeader : ImgBadSignature;
    }
    return ImgOk;
}

GImageStatus GCxImageLoader::ReadFilePixels(const GFileName& fileName, GImage& image)
{
    const auto* picture = dynamic_cast<const CxKitPicture*>(image.GetKitPicture());
    if (!picture || !picture->IsValid())
        return ImgNoHeader;
    if (image.GetLayers().empty() || !image.GetLayers()[0].pixels)
        return ImgNoPixelMemory;
    GLayerDesc& layer = image.GetLayers()[0];
    if (!picture->HoldsPixels()) {
        // A metafile whose header read took its size only is drawn now, at the size described.
        if (layer.width != static_cast<std::uint32_t>(picture->GetNominalWidth())
            || layer.height != static_cast<std::uint32_t>(picture->GetNominalHeight()))
            return ImgInvalidHeader;
        std::unique_ptr<CxKitPicture> drawn = CxKitPicture::Decode(fileName, GetKitType());
        if (!drawn)
            return ImgNoMemory;
        if (!drawn->IsValid()) {
            m_lastError = drawn->GetLastError();
            return drawn->IsTooLarge() ? ImgNoMemory : ImgBadSignature;
        }
        picture = drawn.get();
        image.SetKitPicture(std::move(drawn));
    }
    if (layer.width != static_cast<std::uint32_t>(picture->GetWidth())
        || layer.height != static_cast<std::uint32_t>(picture->GetHeight()))
        return ImgInvalidHeader;
    // A codec that keeps alpha gives the pixels as they are; the others draw over black straight
    // into the layer: what a fresh section drawn into and copied out would hold, without a second
    // picture-sized buffer.
    if (KeepsAlpha())
        picture->CopyWithAlpha(layer.pixels);
    else
        picture->DrawOverBlack(layer.pixels);
    return ImgOk;
}

GImageStatus GCxImageLoader::WriteFile(const GFileName& fileName, GImage& image)
{
    const GImageStatus check = CheckSingleLayerToWrite(image.GetLayers());
    if (check != ImgOk)
        return check;
    const GLayerDesc& layer = image.GetLayers()[0];
    std::unique_ptr<CxKitPicture> picture(new (std::nothrow) CxKitPicture());
    if (!picture)
        return ImgNoMemory;
    if (!picture->CreateFromPixels(layer.pixels, static_cast<int>(layer.width), static_cast<int>(layer.height),
                                   static_cast<std::size_t>(layer.width) * 4))
        return ImgNoMemory;
    if (!picture->Save(fileName, GetKitType())) {
        m_lastError = picture->GetLastError();
        return ImgKitWriteError;
    }
    return ImgOk;
}
