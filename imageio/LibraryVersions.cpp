#include "imageio/LibraryVersions.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <jpeglib.h>
#include <png.h>
#include "imageio/CodecModule.h"
#include "imageio/TiffLibrary.h"

GString JpegLibraryVersion()
{
    // The build number is major * 1000000 + minor * 1000 + patch.
    const long number = LIBJPEG_TURBO_VERSION_NUMBER;
    char text[32];
    std::snprintf(text, sizeof text, "%ld.%ld.%ld", number / 1000000, number / 1000 % 1000, number % 1000);
    return GString(text);
}

GString PngLibraryVersion()
{
    return GString(png_get_libpng_ver(nullptr));
}

GString TiffLibraryVersion()
{
    // "LIBTIFF, Version 4.5.0\n..." : the number after "Version ", up to the end of its line. The
    // library's module is loaded for it; without the module, the version built against.
    std::string error;
    const auto* library = static_cast<const TiffLibrary*>(
        codecmodule::Load(kTiffModuleFile, kTiffModuleEntry, sizeof(TiffLibrary), error));
    const char* text = library ? library->TIFFGetVersion() : TIFFLIB_VERSION_STR;
    const char* at = text ? std::strstr(text, "Version ") : nullptr;
    if (!at)
        return GString(text ? text : "");
    at += std::strlen("Version ");
    return GString(std::string(at, std::strcspn(at, " \r\n")).c_str());
}
