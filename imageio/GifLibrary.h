// The entries of giflib the GIF codec uses (CxKitGif.cpp), as its module (modules/GifModule.cpp,
// liblwgif.so) gives them: the library is loaded with the first GIF file decoded or written.
#pragma once

#include <gif_lib.h>

#include <cstdint>

struct GifLibrary {
    std::uint32_t size; // sizeof(GifLibrary) of the module's build
    decltype(&::DGifCloseFile) DGifCloseFile;
    decltype(&::DGifGetExtension) DGifGetExtension;
    decltype(&::DGifGetExtensionNext) DGifGetExtensionNext;
    decltype(&::DGifGetImageDesc) DGifGetImageDesc;
    decltype(&::DGifGetLine) DGifGetLine;
    decltype(&::DGifGetRecordType) DGifGetRecordType;
    decltype(&::DGifOpen) DGifOpen;
    decltype(&::EGifCloseFile) EGifCloseFile;
    decltype(&::EGifOpen) EGifOpen;
    decltype(&::EGifPutCode) EGifPutCode;
    decltype(&::EGifPutCodeNext) EGifPutCodeNext;
    decltype(&::EGifPutExtension) EGifPutExtension;
    decltype(&::EGifPutImageDesc) EGifPutImageDesc;
    decltype(&::EGifPutLine) EGifPutLine;
    decltype(&::EGifPutScreenDesc) EGifPutScreenDesc;
    decltype(&::EGifSetGifVersion) EGifSetGifVersion;
    decltype(&::GifErrorString) GifErrorString;
    decltype(&::GifFreeMapObject) GifFreeMapObject;
    decltype(&::GifMakeMapObject) GifMakeMapObject;
};

// The module's file and entry.
inline constexpr const char* kGifModuleFile = "liblwgif.so";
inline constexpr const char* kGifModuleEntry = "LwGifModule";
