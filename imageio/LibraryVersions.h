// The versions of the picture libraries the codecs are linked with, as the about box credits them.
#pragma once

#include "libs/GCL/GString.h"

// libjpeg-turbo as it was built with (it has no run-time query), "major.minor.patch".
GString JpegLibraryVersion();
// libpng and libtiff as they report themselves at run time; libtiff's number only.
GString PngLibraryVersion();
GString TiffLibraryVersion();
