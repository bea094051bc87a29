// Regions on QRegion, and the clip region of device contexts.
#include "platform/win32/WinGdiInternal.h"

#include <QPainterPath>
#include <QPolygon>

using namespace lwplatform::gdi;

namespace {

int KindOf(const QRegion& r)
{
    if (r.isEmpty())
        return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

QRect RectOf(int left, int top, int right, int bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    return QRect(left, top, right - left, bottom - top);
}

HRGN NewRegion(const QRegion& shape)
{
    auto r = std::make_unique<Region>();
    r->shape = shape;
    return static_cast<HRGN>(Register(std::move(r)));
}

// The area a DC can draw on, without any clip region (device coordinates).
QRegion DeviceArea(DC* dc)
{
    DCState saved = dc->s;
    dc->s.clip.reset();
    Target t = TargetOf(dc);
    dc->s = saved;
    return t.allowed;
}

QRect DeviceRectOf(DC* dc, int left, int top, int right, int bottom)
{
    const QPoint a = ToDevice(dc, left, top), b = ToDevice(dc, right, bottom);
    return RectOf(a.x(), a.y(), b.x(), b.y());
}

int ClipResult(DC* dc)
{
    return KindOf(TargetOf(dc).allowed);
}

} // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    return NewRegion(QRegion(RectOf(left, top, right, bottom)));
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    return NewRegion(QRegion(RectOf(left, top, right, bottom), QRegion::Ellipse));
}

HRGN CreateEllipticRgnIndirect(const RECT* rect)
{
    return rect ? CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height)
{
    const QRect r = RectOf(left, top, right, bottom);
    QPainterPath path;
    path.addRoundedRect(QRectF(r), width / 2.0, height / 2.0);
    return NewRegion(QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill).intersected(r));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    if (!points || count < 0 || (fillMode != ALTERNATE && fillMode != WINDING))
        return nullptr;
    QPolygon poly;
    poly.reserve(count);
    for (int i = 0; i < count; ++i)
        poly << QPoint(points[i].x, points[i].y);
    if (count < 3)
        return NewRegion(QRegion());
    return NewRegion(QRegion(poly, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom)
{
    Region* r = AsRegion(region);
    if (!r)
        return FALSE;
    r->shape = QRegion(RectOf(left, top, right, bottom));
    return TRUE;
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode)
{
    Region* d = AsRegion(dest);
    Region* a = AsRegion(src1);
    if (!d || !a)
        return ERROR;
    if (mode == RGN_COPY) {
        d->shape = a->shape;
        return KindOf(d->shape);
    }
    Region* b = AsRegion(src2);
    if (!b)
        return ERROR;
    switch (mode) {
    case RGN_AND: d->shape = a->shape.intersected(b->shape); break;
    case RGN_OR: d->shape = a->shape.united(b->shape); break;
    case RGN_XOR: d->shape = a->shape.xored(b->shape); break;
    case RGN_DIFF: d->shape = a->shape.subtracted(b->shape); break;
    default: return ERROR;
    }
    return KindOf(d->shape);
}

int OffsetRgn(HRGN region, int dx, int dy)
{
    Region* r = AsRegion(region);
    if (!r)
        return ERROR;
    r->shape.translate(dx, dy);
    return KindOf(r->shape);
}

BOOL PtInRegion(HRGN region, int x, int y)
{
    Region* r = AsRegion(region);
    return r && r->shape.contains(QPoint(x, y));
}

BOOL RectInRegion(HRGN region, const RECT* rect)
{
    Region* r = AsRegion(region);
    if (!r || !rect)
        return FALSE;
    return r->shape.intersects(RectOf(rect->left, rect->top, rect->right, rect->bottom));
}

int GetRgnBox(HRGN region, LPRECT rect)
{
    Region* r = AsRegion(region);
    if (!r || !rect)
        return ERROR;
    if (r->shape.isEmpty()) {
        *rect = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    const QRect b = r->shape.boundingRect();
    *rect = RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    return KindOf(r->shape);
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    Region* ra = AsRegion(a);
    Region* rb = AsRegion(b);
    if (!ra || !rb)
        return ERROR;
    return ra->shape == rb->shape;
}

BOOL FillRgn(HDC handle, HRGN region, HBRUSH brush)
{
    DC* dc = AsDC(handle);
    Region* r = AsRegion(region);
    Brush temp;
    Brush* b = nullptr;
    if (auto c = SysColorBrush(brush)) {
        temp.color = *c;
        b = &temp;
    } else {
        b = AsBrush(brush);
    }
    if (!dc || !r || !b)
        return FALSE;
    Target t = TargetOf(dc);
    if (!t.valid())
        return FALSE;
    FillWithBrush(dc, t, t.allowed.intersected(r->shape.translated(ToDevice(dc, 0, 0))), b);
    return TRUE;
}

BOOL PaintRgn(HDC handle, HRGN region)
{
    DC* dc = AsDC(handle);
    if (!dc)
        return FALSE;
    return FillRgn(handle, region, static_cast<HBRUSH>(static_cast<void*>(dc->s.brush)));
}

BOOL InvertRgn(HDC handle, HRGN region)
{
    DC* dc = AsDC(handle);
    Region* r = AsRegion(region);
    if (!dc || !r)
        return FALSE;
    Target t = TargetOf(dc);
    if (!t.valid())
        return FALSE;
    for (const QRect& part : t.allowed.intersected(r->shape.translated(ToDevice(dc, 0, 0))))
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x)
                *t.pixel(x, y) = t.stored(*t.pixel(x, y) ^ 0x00FFFFFFu);
    return TRUE;
}

BOOL FrameRgn(HDC handle, HRGN region, HBRUSH brush, int width, int height)
{
    Region* r = AsRegion(region);
    if (!r || width < 0 || height < 0)
        return FALSE;
    // The frame is the part of the region within width/height pixels of its edge.
    QRegion inner = r->shape;
    inner = inner.intersected(r->shape.translated(width, 0)).intersected(r->shape.translated(-width, 0));
    inner = inner.intersected(r->shape.translated(0, height)).intersected(r->shape.translated(0, -height));
    auto frame = std::make_unique<Region>();
    frame->shape = r->shape.subtracted(inner);
    HRGN tmp = static_cast<HRGN>(Register(std::move(frame)));
    const BOOL ok = FillRgn(handle, tmp, brush);
    DeleteObject(tmp);
    return ok;
}

// -------------------------------------------------------------------------------------------
// Clipping

int SelectClipRgn(HDC handle, HRGN region)
{
    return ExtSelectClipRgn(handle, region, RGN_COPY);
}

int ExtSelectClipRgn(HDC handle, HRGN region, int mode)
{
    DC* dc = AsDC(handle);
    if (!dc)
        return ERROR;
    Region* r = AsRegion(region);
    if (!r) {
        if (region || mode != RGN_COPY)
            return ERROR;
        dc->s.clip.reset();
        return ClipResult(dc);
    }
    const QRegion current = dc->s.clip ? *dc->s.clip : DeviceArea(dc);
    switch (mode) {
    case RGN_COPY: dc->s.clip = r->shape; break;
    case RGN_AND: dc->s.clip = current.intersected(r->shape); break;
    case RGN_OR: dc->s.clip = current.united(r->shape); break;
    case RGN_XOR: dc->s.clip = current.xored(r->shape); break;
    case RGN_DIFF: dc->s.clip = current.subtracted(r->shape); break;
    default: return ERROR;
    }
    return ClipResult(dc);
}

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom)
{
    DC* dc = AsDC(handle);
    if (!dc)
        return ERROR;
    const QRect r = DeviceRectOf(dc, left, top, right, bottom);
    dc->s.clip = dc->s.clip ? dc->s.clip->intersected(r) : QRegion(r);
    return ClipResult(dc);
}

int ExcludeClipRect(HDC handle, int left, int top, int right, int bottom)
{
    DC* dc = AsDC(handle);
    if (!dc)
        return ERROR;
    const QRect r = DeviceRectOf(dc, left, top, right, bottom);
    dc->s.clip = (dc->s.clip ? *dc->s.clip : DeviceArea(dc)).subtracted(r);
    return ClipResult(dc);
}

int OffsetClipRgn(HDC handle, int dx, int dy)
{
    DC* dc = AsDC(handle);
    if (!dc)
        return ERROR;
    if (dc->s.clip)
        dc->s.clip->translate(dx, dy);
    return ClipResult(dc);
}

int GetClipBox(HDC handle, LPRECT rect)
{
    DC* dc = AsDC(handle);
    if (!dc || !rect)
        return ERROR;
    const QRegion area = TargetOf(dc).allowed;
    if (area.isEmpty()) {
        *rect = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    const QRect b = area.boundingRect();
    const QPoint tl = ToLogical(dc, b.topLeft());
    *rect = RECT{tl.x(), tl.y(), tl.x() + b.width(), tl.y() + b.height()};
    return KindOf(area);
}

int GetClipRgn(HDC handle, HRGN region)
{
    DC* dc = AsDC(handle);
    Region* r = AsRegion(region);
    if (!dc || !r)
        return -1;
    if (!dc->s.clip)
        return 0;
    r->shape = *dc->s.clip;
    return 1;
}

BOOL PtVisible(HDC handle, int x, int y)
{
    DC* dc = AsDC(handle);
    return dc && TargetOf(dc).allowed.contains(ToDevice(dc, x, y));
}

BOOL RectVisible(HDC handle, const RECT* rect)
{
    DC* dc = AsDC(handle);
    if (!dc || !rect)
        return FALSE;
    return TargetOf(dc).allowed.intersects(DeviceRectOf(dc, rect->left, rect->top, rect->right, rect->bottom));
}

namespace lwplatform {

QRegion RegionOf(HRGN region)
{
    Region* r = AsRegion(region);
    return r ? r->shape : QRegion();
}

HRGN CreateRegionFrom(const QRegion& shape)
{
    return NewRegion(shape);
}

} // namespace lwplatform
