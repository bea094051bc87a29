/*
 * Draws a metafile straight into the memory of the first layer when the header read left a valid
 * kit picture that holds no pixels; otherwise the base class does the pixel read. The layer must
 * already have memory and the picture's nominal size. Failures come back as a status, with a text
 * in m_lastError once the stream is involved.
 */
#include "imageio/GImageLoaderWMF.h"

#include "imageio/CxKit.h"
#include "imageio/CxKitMetafile.h"
#include "imageio/GImage.h"
#include "libs/GCL/GFileStream.h"

#include <memory>
#include <new>

GImageStatus GImageLoaderWMF::ReadFilePixels(const GFileName& fileName, GImage& image)
{
    // A header read that drew a reduced copy holds its picture: the kit copies it.
    const auto* picture = dynamic_cast<const CxKitPicture*>(image.GetKitPicture());
    if (!picture || !picture->IsValid() || picture->HoldsPixels())
        return GCxImageLoader::ReadFilePixels(fileName, image);
    if (image.GetLayers().empty() || !image.GetLayers()[0].pixels)
        return ImgNoPixelMemory;
    GLayerDesc& layer = image.GetLayers()[0];
    // The drawing writes width x height words into the layer, so a layer sized differently from
    // the header read is refused before the file is opened.
    if (layer.width != static_cast<std::uint32_t>(picture->GetNominalWidth())
        || layer.height != static_cast<std::uint32_t>(picture->GetNominalHeight()))
        return ImgInvalidHeader;
    std::unique_ptr<GFileStream> stream = OpenFileStream(fileName, 0, 0);
    if (!stream) {
        m_lastError = "the file cannot be opened";
        return ImgBadSignature;
    }
    GString error;
    bool tooLarge = false, otherSize = false;
    try {
        if (!cxkit::DecodeMetafileInto(*stream, reinterpret_cast<std::uint32_t*>(layer.pixels),
                                       static_cast<int>(layer.width), static_cast<int>(layer.height), error, tooLarge,
                                       otherSize)) {
            m_lastError = error;
            // A size mismatch takes precedence over the size cap; whatever is left counts as
            // unreadable data.
            return otherSize ? ImgInvalidHeader : tooLarge ? ImgNoMemory : ImgBadSignature;
        }
    } catch (const std::bad_alloc&) {
        m_lastError = "out of memory";
        return ImgNoMemory;
    }
    return ImgOk;
}
