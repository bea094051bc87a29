// How the skins turn their picture streams into pictures. A skin picture is read from a stream in
// a known format (the skins use JPEG) into a new plain picture whose background layer holds the
// pixels; the skin then cuts its bitmaps from that layer.
//
// The answer is that of the load service's stream read: 0 with the new picture (the caller deletes
// it), 2 with a null picture for anything that could not be read. Unless a test installs a decoder
// of its own, pictures are read by the load service (DecodePictureStreamWithPool), so the program
// keeps one road for decoding pictures.
#pragma once

#include "document/GImageFormat.h"
#include "libs/GCL/GSize.h"

#include <cstddef>
#include <functional>

class GStream;

namespace LW {
class Picture;
}

using SkinPictureDecoder = std::function<int(GStream& stream, GImageFormat format, LW::Picture*& picture)>;

// Installs the decoder; an empty function restores the load service's stream read.
void SetSkinPictureDecoder(SkinPictureDecoder decoder);

// Decodes through the installed decoder.
int DecodeSkinPicture(GStream& stream, GImageFormat format, LW::Picture*& picture);

// The load service's stream read (LoaderSrv::LoadStream) through the current service, or a
// service made for the call while none exists: the picture is flattened into its background.
int DecodePictureStreamWithPool(GStream& stream, GImageFormat format, LW::Picture*& picture);

// The width and height a JPEG's frame header gives, read from the markers before the first scan
// without decoding anything: false for bytes that do not start as a JPEG (SOI), that end or hold a
// marker segment running past their end before a frame header, that reach a scan or the end of
// the picture first, or whose frame gives a side of 0. Looks at each byte at most once.
bool ReadJpegPictureSize(const unsigned char* bytes, std::size_t size, GSize& pictureSize);
