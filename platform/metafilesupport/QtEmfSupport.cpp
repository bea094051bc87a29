// liblwemf.so: the enhanced-metafile converter and Qt's SVG renderer for the platform's metafile
// player (platform/win32/WinEmfModule.h).
#include "platform/win32/WinEmfModule.h"

#include <QByteArray>
#include <QPainter>
#include <QRectF>
#include <QSvgRenderer>

namespace {

bool RenderSvgQtEmfSupport(const QByteArray& document, const std::function<QPainter*()>& painter,
                           const QRectF& target)
{
    QSvgRenderer renderer(document);
    // Checked before painter() is called, so an invalid document never requests a painter.
    if (!renderer.isValid())
        return false;
    // A null painter skips drawing but still yields true: the result reports whether the document
    // was valid.
    if (QPainter* to = painter())
        renderer.render(to, target);
    return true;
}

} // namespace

extern "C" __attribute__((visibility("default"))) const lwplatform::EmfModule* LwEmfModule()
{
    // Static storage keeps the returned pointer valid after the call.
    static const lwplatform::EmfModule module{sizeof(lwplatform::EmfModule), &::emf2svg, &RenderSvgQtEmfSupport};
    return &module;
}
