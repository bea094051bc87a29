// liblwtiff.so: libtiff's entries for the TIFF codec (imageio/TiffLibrary.h).
#include "imageio/TiffLibrary.h"

// Hands out libtiff's functions as one table of pointers under the unmangled name LwTiffModule,
// which must stay equal to kTiffModuleEntry for a lookup by that name to succeed. The default
// visibility keeps the symbol exported even when the module is built with hidden symbols.
extern "C" __attribute__((visibility("default"))) const void* LwTiffModule()
{
    // One constant table serves every call; it begins with the size of TiffLibrary as this module
    // was compiled, so a caller can compare it with its own.
    static const TiffLibrary library{
        sizeof(TiffLibrary),
        &::TIFFClientOpenExt,
        &::TIFFClose,
        &::TIFFDefaultStripSize,
        &::TIFFFlush,
        &::TIFFGetField,
        &::TIFFGetFieldDefaulted,
        &::TIFFGetVersion,
        &::TIFFIsTiled,
        &::TIFFNumberOfStrips,
        &::TIFFNumberOfTiles,
        &::TIFFOpenOptionsAlloc,
        &::TIFFOpenOptionsFree,
        &::TIFFOpenOptionsSetErrorHandlerExtR,
        &::TIFFOpenOptionsSetMaxSingleMemAlloc,
        &::TIFFOpenOptionsSetWarningHandlerExtR,
        &::TIFFRGBAImageBegin,
        &::TIFFRGBAImageEnd,
        &::TIFFRGBAImageGet,
        &::TIFFRGBAImageOK,
        &::TIFFReadRGBAImageOriented,
        &::TIFFReadScanline,
        &::TIFFScanlineSize,
        &::TIFFSetErrorHandler,
        &::TIFFSetField,
        &::TIFFSetWarningHandler,
        &::TIFFVStripSize,
        &::TIFFWriteEncodedStrip,
        &::TIFFComputeStrip,
        &::TIFFComputeTile,
        &::TIFFReadEncodedStrip,
        &::TIFFReadTile,
        &::TIFFStripSize,
        &::TIFFTileSize,
        &::TIFFWriteDirectory,
        &::TIFFCreateEXIFDirectory,
        &::TIFFWriteCustomDirectory,
        &::TIFFSetDirectory,
        &::TIFFRewriteDirectory,
    };
    return &library;
}
