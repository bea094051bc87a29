// Enhanced metafiles are converted to SVG (libemf2svg) and drawn with Qt's SVG renderer; both live
// in a module of their own (liblwemf.so beside the platform library), loaded when the first
// enhanced metafile is played, so that no start loads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <emf2svg.h>

class QByteArray;
class QPainter;
class QRectF;

namespace lwplatform {

struct EmfModule {
    std::uint32_t size; // sizeof(EmfModule) of the module's build
    // The converter: the drawing of the metafile's bytes as an SVG document (malloc'ed in *out).
    decltype(&::emf2svg) Emf2Svg;
    // Draws the SVG document into target through the painter that painter() gives once the
    // document is known to be a drawing (null: nothing is drawn); false when it is not one.
    bool (*RenderSvg)(const QByteArray& document, const std::function<QPainter*()>& painter, const QRectF& target);
};

// The module, loaded on the first call; null with the reason in error (also written once to
// standard error) when it cannot be had.
const EmfModule* LoadEmfModule(std::string& error);

// True once the module is loaded.
bool EmfModuleLoaded();

} // namespace lwplatform
