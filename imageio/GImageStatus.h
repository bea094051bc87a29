// Status bytes of the codecs and of GImage. Every codec operation reports its outcome as one of
// these; nothing is thrown to the callers. 0 is success.
#pragma once

#include <cstdint>

using GImageStatus = std::uint8_t;

enum : GImageStatus {
    ImgOk = 0,
    // A short read, a failed write, a stream that reports an error, a file that cannot be opened.
    ImgReadWriteError = 1,
    // Pixels asked for before a successful header read.
    ImgNoHeader = 2,
    // The codec cannot read pixels / cannot write / cannot read a header.
    ImgCannotReadPixels = 3,
    ImgCannotWrite = 4,
    ImgCannotReadHeader = 5,
    // Write: the image does not hold the layer descriptions the format needs.
    ImgLayerCount = 6,
    // The layer is not 32 bits a pixel.
    ImgNot32Bit = 7,
    // A header value is invalid or unsupported (zero size, bad counts, short header chunk).
    ImgInvalidHeader = 10,
    // The codec's library failed.
    ImgLibraryError = 11,
    // Out of memory, or a picture larger than the size cap.
    ImgNoMemory = 12,
    // The data is not of this format; probing moves on to the next codec.
    ImgBadSignature = 13,
    // An unsupported variant of the format.
    ImgUnsupported = 15,
    // A layer description has no pixel memory to read into.
    ImgNoPixelMemory = 16,
    // The requested Photo CD resolution is below 1.
    ImgBadResolution = 17,
    // The imaging kit failed to write the file.
    ImgKitWriteError = 19,
    // The format's codec does not work on streams.
    ImgNotStreamBased = 20,
    // No codec: the format has none, no codec recognised the file, or there is no current codec.
    ImgNoCodec = 30,
};
