// liblwgif.so: giflib's entries for the GIF codec (imageio/GifLibrary.h).
#include "imageio/GifLibrary.h"

// Exports giflib's functions as one table of pointers under the unmangled name LwGifModule, by
// which a loader can look it up.
extern "C" __attribute__((visibility("default"))) const void* LwGifModule()
{
    // Static storage keeps the returned pointer valid after the call, as long as the module stays
    // loaded.
    static const GifLibrary library{
        sizeof(GifLibrary),
        &::DGifCloseFile,
        &::DGifGetExtension,
        &::DGifGetExtensionNext,
        &::DGifGetImageDesc,
        &::DGifGetLine,
        &::DGifGetRecordType,
        &::DGifOpen,
        &::EGifCloseFile,
        &::EGifOpen,
        &::EGifPutCode,
        &::EGifPutCodeNext,
        &::EGifPutExtension,
        &::EGifPutImageDesc,
        &::EGifPutLine,
        &::EGifPutScreenDesc,
        &::EGifSetGifVersion,
        &::GifErrorString,
        &::GifFreeMapObject,
        &::GifMakeMapObject,
    };
    return &library;
}
