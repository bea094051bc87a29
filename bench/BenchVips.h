// libvips for the benchmarks that run it as a peer. glib names types GString and GTimer, as our
// string and timer classes are named: include this before any of our headers; glib's names are
// moved aside while libvips is read, and since C names carry no types its functions still link.
#pragma once

#ifdef LW_HAVE_VIPS
#define GString GlibString
#define GTimer GlibTimer
#include <vips/vips.h>
#undef GTimer
#undef GString
#endif
