// The entries of libwmf the Windows metafile reader uses (CxKitMetafile.cpp), as its module
// (modules/WmfModule.cpp, liblwwmf.so) gives them: the library is loaded with the first metafile
// drawn (its size alone is read without it).
#pragma once

#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/ipa.h>

#include <cstdint>

#include "libs/GCL/GString.h"

struct WmfLibrary {
    std::uint32_t size; // sizeof(WmfLibrary) of the module's build
    decltype(&::wmf_api_create) wmf_api_create;
    decltype(&::wmf_api_destroy) wmf_api_destroy;
    decltype(&::wmf_bbuf_input) wmf_bbuf_input;
    decltype(&::wmf_scan) wmf_scan;
    decltype(&::wmf_play) wmf_play;
    decltype(&::wmf_gd_function) wmf_gd_function;
    decltype(&::wmf_gd_image_pixels) wmf_gd_image_pixels;
    decltype(&::wmf_ipa_bmp_color) wmf_ipa_bmp_color; // a bitmap's pixel as the device reads it
};

// The module's file and entry.
inline constexpr const char* kWmfModuleFile = "liblwwmf.so";
inline constexpr const char* kWmfModuleEntry = "LwWmfModule";

// The library, its module loaded on the first call; null with the reason in error when it cannot
// be had. (Not in the module itself.)
const WmfLibrary* LoadWmfLibrary(GString& error);
