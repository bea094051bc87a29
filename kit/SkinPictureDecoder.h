// How the skins turn their picture streams into pictures. A skin picture is read from a stream in
// a known format (the skins use JPEG) into a new plain picture whose background layer holds the
// pixels; the skin then cuts its bitmaps from that layer.
//
// The answer is that of the load service's stream read: the new picture, owned by the caller, or
// an empty pointer for anything that could not be read. Unless a test installs a decoder
// of its own, pictures are read by the load service (DecodePictureStreamWithPool), so the program
// keeps one road for decoding pictures.
#pragma once

#include "document/GImageFormat.h"
#include "libs/GCL/GSize.h"

#include <cstddef>
#include <functional>
#include <memory>

class GStream;

namespace LW {
class Picture;
}

using SkinPictureDecoder = std::function<std::unique_ptr<LW::Picture>(GStream& stream, GImageFormat format)>;

// Installs the decoder; an empty function restores the load service's stream read.
void SetSkinPictureDecoder(SkinPictureDecoder decoder);

// Decodes through the installed decoder.
std::unique_ptr<LW::Picture> DecodeSkinPicture(GStream& stream, GImageFormat format);

// The load service's stream read (LoaderSrv::LoadStream) through the current service, or a
// service made for the call while none exists: the picture is flattened into its background.
std::unique_ptr<LW::Picture> DecodePictureStreamWithPool(GStream& stream, GImageFormat format);

// The width and height a JPEG's frame header gives, read from the markers before the first scan
// without decoding anything: false for bytes that do not start as a JPEG (SOI), that end or hold a
// marker segment running past their end before a frame header, that reach a scan or the end of
// the picture first, or whose frame gives a side of 0. Looks at each byte at most once.
bool ReadJpegPictureSize(const unsigned char* bytes, std::size_t size, GSize& pictureSize);

// Whether a JPEG's bytes run whole to the end of the picture: from SOI, marker segments each within
// the bytes, and after each scan its entropy-coded data (stuffed 0xFF 0x00 and restart markers
// stepped over) up to the next marker, until EOI. A picture cut short ends without EOI (a decoder
// fills what is missing with grey and only warns). Looks at each byte at most once.
bool JpegReachesItsEnd(const unsigned char* bytes, std::size_t size);
