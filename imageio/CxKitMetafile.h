// The metafile reader's drawing straight into a picture's pixels (CxKitMetafile.cpp): an open draws
// the metafile once, into the layer, where the kit's decoded picture would hold it a second time
// and a drawing surface a third; and the least work of a Windows metafile's drawing.
#pragma once

#include <cstdint>

#include "libs/GCL/GString.h"

class GStream;

namespace cxkit {

// The pixels a Windows metafile's shapes may cover (lwplatform::MetafileDrawingBudget) held between
// kMetafileMinShapePixels and kMetafileMaxShapePixels. At least the first, whatever the picture's
// size: a line under a wide pen costs the stamps of its brush at every pixel of its length, which
// a small picture does not make fewer. At most the second: the drawing library fills some 7 ns a
// pixel (four times what the enhanced metafile's player takes), so a drawing stays within a
// quarter of a second (a poster of 16,777,216 pixels may be covered twice over).
constexpr std::uint64_t kMetafileMinShapePixels = std::uint64_t{1} << 23;
constexpr std::uint64_t kMetafileMaxShapePixels = std::uint64_t{1} << 25;

// Draws the metafile on the stream at its own size (as DecodeMetafile without a box), which must be
// width x height (else false with otherSize set), on white into pixels (0x00RRGGBB, rows without
// gaps). False with the reason in error, and tooLarge set for a picture above the cap.
bool DecodeMetafileInto(GStream& stream, std::uint32_t* pixels, int width, int height, GString& error, bool& tooLarge,
                        bool& otherSize);

namespace test {
// The bytes of pixels the drawing library has allocated for the pictures it draws Windows metafiles
// into, on this thread so far: none but a pixel a drawing while it draws into the picture's own
// pixels.
std::uint64_t LibraryPictureBytes();
// Has the drawing library draw Windows metafiles into a picture of its own, then copied out, and
// fill opaque text backgrounds itself, for tests comparing the two; off again with false.
void UseLibraryPicture(bool on);
} // namespace test

} // namespace cxkit
