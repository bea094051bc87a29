// The entries of libtiff the TIFF codec uses, as its module (modules/TiffModule.cpp, liblwtiff.so)
// gives them: the codec calls the library only through this table, so that the library and what
// it brings (its compression libraries) are loaded with the first TIFF file, not at every start.
#pragma once

#include <tiffio.h>

#include <cstdint>

struct TiffLibrary {
    std::uint32_t size; // sizeof(TiffLibrary) of the module's build
    decltype(&::TIFFClientOpenExt) TIFFClientOpenExt;
    decltype(&::TIFFClose) TIFFClose;
    decltype(&::TIFFDefaultStripSize) TIFFDefaultStripSize;
    decltype(&::TIFFFlush) TIFFFlush;
    decltype(&::TIFFGetField) TIFFGetField;
    decltype(&::TIFFGetFieldDefaulted) TIFFGetFieldDefaulted;
    decltype(&::TIFFGetVersion) TIFFGetVersion;
    decltype(&::TIFFIsTiled) TIFFIsTiled;
    decltype(&::TIFFNumberOfStrips) TIFFNumberOfStrips;
    decltype(&::TIFFNumberOfTiles) TIFFNumberOfTiles;
    decltype(&::TIFFOpenOptionsAlloc) TIFFOpenOptionsAlloc;
    decltype(&::TIFFOpenOptionsFree) TIFFOpenOptionsFree;
    decltype(&::TIFFOpenOptionsSetErrorHandlerExtR) TIFFOpenOptionsSetErrorHandlerExtR;
    decltype(&::TIFFOpenOptionsSetMaxSingleMemAlloc) TIFFOpenOptionsSetMaxSingleMemAlloc;
    decltype(&::TIFFOpenOptionsSetWarningHandlerExtR) TIFFOpenOptionsSetWarningHandlerExtR;
    decltype(&::TIFFRGBAImageBegin) TIFFRGBAImageBegin;
    decltype(&::TIFFRGBAImageEnd) TIFFRGBAImageEnd;
    decltype(&::TIFFRGBAImageGet) TIFFRGBAImageGet;
    decltype(&::TIFFRGBAImageOK) TIFFRGBAImageOK;
    decltype(&::TIFFReadRGBAImageOriented) TIFFReadRGBAImageOriented;
    decltype(&::TIFFReadScanline) TIFFReadScanline;
    decltype(&::TIFFScanlineSize) TIFFScanlineSize;
    decltype(&::TIFFSetErrorHandler) TIFFSetErrorHandler;
    decltype(&::TIFFSetField) TIFFSetField;
    decltype(&::TIFFSetWarningHandler) TIFFSetWarningHandler;
    decltype(&::TIFFVStripSize) TIFFVStripSize;
    decltype(&::TIFFWriteEncodedStrip) TIFFWriteEncodedStrip;
    // The reader's own reads of tiles and separate planes.
    decltype(&::TIFFComputeStrip) TIFFComputeStrip;
    decltype(&::TIFFComputeTile) TIFFComputeTile;
    decltype(&::TIFFReadEncodedStrip) TIFFReadEncodedStrip;
    decltype(&::TIFFReadTile) TIFFReadTile;
    decltype(&::TIFFStripSize) TIFFStripSize;
    decltype(&::TIFFTileSize) TIFFTileSize;
    // Uncompressed rows read from the file.
    decltype(&::TIFFIsByteSwapped) TIFFIsByteSwapped;
    decltype(&::TIFFReverseBits) TIFFReverseBits;
    decltype(&::TIFFSwabArrayOfShort) TIFFSwabArrayOfShort;
    // The writer's EXIF directory.
    decltype(&::TIFFWriteDirectory) TIFFWriteDirectory;
    decltype(&::TIFFCreateEXIFDirectory) TIFFCreateEXIFDirectory;
    decltype(&::TIFFWriteCustomDirectory) TIFFWriteCustomDirectory;
    decltype(&::TIFFSetDirectory) TIFFSetDirectory;
    decltype(&::TIFFRewriteDirectory) TIFFRewriteDirectory;
    // The writer's GPS directory, and how the library takes each EXIF and GPS field.
    decltype(&::TIFFCreateGPSDirectory) TIFFCreateGPSDirectory;
    decltype(&::TIFFFieldWithTag) TIFFFieldWithTag;
    decltype(&::TIFFFieldDataType) TIFFFieldDataType;
    decltype(&::TIFFFieldPassCount) TIFFFieldPassCount;
    decltype(&::TIFFFieldWriteCount) TIFFFieldWriteCount;
    decltype(&::TIFFFieldSetGetSize) TIFFFieldSetGetSize;
    // A custom directory's values, which neither its write nor the next directory's creation frees.
    decltype(&::TIFFFreeDirectory) TIFFFreeDirectory;
};

// The module's file and entry.
inline constexpr const char* kTiffModuleFile = "liblwtiff.so";
inline constexpr const char* kTiffModuleEntry = "LwTiffModule";
