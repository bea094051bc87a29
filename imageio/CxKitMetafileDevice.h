// Guards put around libwmf's picture device before a Windows metafile is drawn (CxKitMetafile.cpp).
#pragma once

#include <libwmf/api.h>

namespace cxkit {

// The device walks every pixel of a shape, visible or not, fills ellipses as empty chords and
// crashes on text it cannot size. This replaces its shape drawing with shapes clipped to the
// picture (a margin wider than the pen around it, so what shows is unchanged), draws ellipses,
// pies, chords and arcs as clipped polygons and lines, holds pens to the picture's size, and
// leaves out text far too large or stretched to read, or on a picture whose horizontal and
// vertical scales differ far.
void GuardMetafileDevice(wmfAPI* api);

} // namespace cxkit
