#include "kit/SkinPictureDecoder.h"

#include "document/Picture.h"
#include "imageio/LoaderServices.h"
#include "imageio/JpegWork.h"
#include "imageio/LoaderSrv.h"

#include <cstdint>

namespace {

SkinPictureDecoder& InstalledDecoder()
{
    static SkinPictureDecoder decoder;
    return decoder;
}

} // namespace

void SetSkinPictureDecoder(SkinPictureDecoder decoder)
{
    InstalledDecoder() = std::move(decoder);
}

std::unique_ptr<LW::Picture> DecodeSkinPicture(GStream& stream, GImageFormat format)
{
    const SkinPictureDecoder& decoder = InstalledDecoder();
    if (decoder)
        return decoder(stream, format);
    return DecodePictureStreamWithPool(stream, format);
}

std::unique_ptr<LW::Picture> DecodePictureStreamWithPool(GStream& stream, GImageFormat format)
{
    if (LoaderSrv* service = GetCurrentLoaderSrv())
        return service->LoadStream(stream, format);
    LoaderSrv service;
    return service.LoadStream(stream, format);
}

bool ReadJpegPictureSize(const unsigned char* bytes, std::size_t size, GSize& pictureSize)
{
    if (!bytes || size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    jpegwork::MemorySource source(bytes, size);
    jpegwork::MarkerWalk walk(source);
    jpegwork::Marker marker;
    walk.Next(marker); // the start of the picture
    while (walk.Next(marker) && marker.extraneous == 0) {
        // Markers without a segment: TEM and the restart markers; a scan or the end of the picture
        // before any frame header fails, and 0x00 is no marker.
        if (!marker.segment) {
            if (marker.code == 0x01 || (marker.code >= 0xD0 && marker.code <= 0xD7))
                continue;
            return false;
        }
        if (marker.code == 0xDA)
            return false;
        // The frame headers SOF0 to SOF15, less DHT (C4), JPG (C8) and DAC (CC): precision, then
        // the height and the width.
        const std::uint8_t code = marker.code;
        if (code < 0xC0 || code > 0xCF || code == 0xC4 || code == 0xC8 || code == 0xCC)
            continue;
        const unsigned char* body = marker.bodyLength >= 5 ? walk.Body() : nullptr;
        if (!body)
            return false;
        const int height = (body[1] << 8) | body[2];
        const int width = (body[3] << 8) | body[4];
        if (width == 0 || height == 0)
            return false;
        pictureSize = GSize(width, height);
        return true;
    }
    return false;
}

bool JpegReachesItsEnd(const unsigned char* bytes, std::size_t size)
{
    if (!bytes || size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    jpegwork::MemorySource source(bytes, size);
    jpegwork::MarkerWalk walk(source);
    jpegwork::Marker marker;
    walk.Next(marker); // the start of the picture
    // Through every segment and scan (stuffed bytes and restart markers inside a scan are its data)
    // to the end marker; bytes that belong to no marker, a second start or a 0x00 outside a scan end
    // the walk.
    while (walk.Next(marker) && marker.extraneous == 0) {
        if (marker.code == 0xD9)
            return true;
        if (marker.code == 0x00 || marker.code == 0xD8)
            return false;
    }
    return false;
}
