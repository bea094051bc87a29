// How the skins turn their picture streams into pictures. A skin picture is read from a stream in
// a known format (the skins use JPEG) into a new plain picture whose background layer holds the
// pixels; the skin then cuts its bitmaps from that layer.
//
// The answer is that of the load service's stream read: 0 with the new picture (the caller deletes
// it), 2 with a null picture for anything that could not be read. The load service installs its own
// stream read when it is created, so the program keeps one road for decoding pictures; until one is
// installed the codec pool's stream read serves (DecodePictureStreamWithPool).
#pragma once

#include "document/GImageFormat.h"

#include <functional>

class GStream;

namespace LW {
class Picture;
}

using SkinPictureDecoder = std::function<int(GStream& stream, GImageFormat format, LW::Picture*& picture)>;

// Installs the decoder; an empty function restores the codec pool's stream read.
void SetSkinPictureDecoder(SkinPictureDecoder decoder);

// Decodes through the installed decoder.
int DecodeSkinPicture(GStream& stream, GImageFormat format, LW::Picture*& picture);

// The codec pool's stream read: the header is read from the stream's current position with the
// codec of the format, the picture is made at the size of the one layer it describes (72 dpi), and
// the pixels are read from the same position into its background. Formats whose files hold more
// than one layer are refused (2).
int DecodePictureStreamWithPool(GStream& stream, GImageFormat format, LW::Picture*& picture);
