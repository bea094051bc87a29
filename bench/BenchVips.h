// libvips for the benchmarks that run it as a peer. glib names a type GString, as our string class
// is named: include this before any of our headers; glib's name is moved aside while libvips is
// read, and since C names carry no types its functions still link.
#pragma once

#ifdef LW_HAVE_VIPS
#define GString GlibString
#include <vips/vips.h>
#undef GString
#endif
