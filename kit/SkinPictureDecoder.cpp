#include "kit/SkinPictureDecoder.h"

#include "document/Picture.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"

#include <cstring>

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
    std::size_t at = 2;
    for (;;) {
        // A marker: one or more 0xFF fill bytes, then its code.
        if (at >= size || bytes[at] != 0xFF)
            return false;
        while (at < size && bytes[at] == 0xFF)
            ++at;
        if (at >= size)
            return false;
        const unsigned char code = bytes[at++];
        // Markers without a segment: TEM and the restart markers.
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7))
            continue;
        // A scan or the end of the picture before any frame header; 0x00 is no marker.
        if (code == 0xDA || code == 0xD9 || code == 0xD8 || code == 0x00)
            return false;
        if (size - at < 2)
            return false;
        const std::size_t length = (static_cast<std::size_t>(bytes[at]) << 8) | bytes[at + 1];
        if (length < 2 || length > size - at)
            return false;
        // The frame headers SOF0 to SOF15, less DHT (C4), JPG (C8) and DAC (CC): precision, then
        // the height and the width.
        const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (frame) {
            if (length < 7)
                return false;
            const int height = (bytes[at + 3] << 8) | bytes[at + 4];
            const int width = (bytes[at + 5] << 8) | bytes[at + 6];
            if (width == 0 || height == 0)
                return false;
            pictureSize = GSize(width, height);
            return true;
        }
        at += length;
    }
}

bool JpegReachesItsEnd(const unsigned char* bytes, std::size_t size)
{
    if (!bytes || size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    std::size_t at = 2;
    for (;;) {
        if (at >= size || bytes[at] != 0xFF)
            return false;
        while (at < size && bytes[at] == 0xFF)
            ++at;
        if (at >= size)
            return false;
        const unsigned char code = bytes[at++];
        if (code == 0xD9)
            return true;
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7))
            continue;
        if (code == 0x00 || code == 0xD8 || size - at < 2)
            return false;
        const std::size_t length = (static_cast<std::size_t>(bytes[at]) << 8) | bytes[at + 1];
        if (length < 2 || length > size - at)
            return false;
        at += length;
        if (code != 0xDA)
            continue;
        // The scan's entropy-coded data runs to the next marker that is neither a stuffed 0xFF
        // nor a restart.
        for (;;) {
            const void* found = at < size ? std::memchr(bytes + at, 0xFF, size - at) : nullptr;
            if (!found)
                return false;
            at = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes);
            std::size_t next = at + 1;
            while (next < size && bytes[next] == 0xFF)
                ++next;
            if (next >= size)
                return false;
            const unsigned char after = bytes[next];
            if (after == 0x00 || (after >= 0xD0 && after <= 0xD7)) {
                at = next + 1;
                continue;
            }
            at = next - 1; // the marker's last 0xFF
            break;
        }
    }
}
