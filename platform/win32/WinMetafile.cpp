#include "platform/win32/WinMetafile.h"

#include "platform/ByteOrder.h"
#include "platform/win32/WinEmfModule.h"
#include "platform/win32/WinGdiInternal.h"

#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLineF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegion>
#include <QString>
#include <QTransform>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kHeaderMinBytes = 88; // up to szlMillimeters

struct EnhMetaFile {
    std::vector<BYTE> bytes; // up to and including the end-of-file record
};

std::mutex& RegistryLock()
{
    static std::mutex lock;
    return lock;
}

std::map<HENHMETAFILE, std::unique_ptr<EnhMetaFile>>& RegistryWinMetafile()
{
    static std::map<HENHMETAFILE, std::unique_ptr<EnhMetaFile>> registry;
    return registry;
}

// The length of the records up to and including the end-of-file record, or 0 when they are not
// a sound metafile.
std::size_t RecordsLength(const BYTE* data, std::size_t size)
{
    if (size < kHeaderMinBytes || lw::LoadLE32(data) != EMR_HEADER || lw::LoadLE32(data + 40) != ENHMETA_SIGNATURE)
        return 0;
    for (std::size_t at = 0; at + 8 <= size;) {
        const DWORD type = lw::LoadLE32(data + at);
        const DWORD length = lw::LoadLE32(data + at + 4);
        if (length < 8 || length % 4 != 0 || length > size - at)
            return 0;
        if (at == 0 && length < kHeaderMinBytes)
            return 0;
        at += length;
        if (type == EMR_EOF)
            return at;
    }
    return 0;
}

EnhMetaFile* FindEnhMetaFile(HENHMETAFILE metafile)
{
    const auto found = RegistryWinMetafile().find(metafile);
    return found == RegistryWinMetafile().end() ? nullptr : found->second.get();
}

} // namespace

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data)
{
    if (!data)
        return nullptr;
    const std::size_t length = RecordsLength(data, size);
    if (length == 0)
        return nullptr;
    auto metafile = std::make_unique<EnhMetaFile>();
    metafile->bytes.assign(data, data + length);
    const auto handle = reinterpret_cast<HENHMETAFILE>(metafile.get());
    std::lock_guard<std::mutex> guard(RegistryLock());
    RegistryWinMetafile().emplace(handle, std::move(metafile));
    return handle;
}

UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header)
{
    std::lock_guard<std::mutex> guard(RegistryLock());
    const EnhMetaFile* m = FindEnhMetaFile(metafile);
    if (!m)
        return 0;
    const BYTE* p = m->bytes.data();
    const UINT recordSize = lw::LoadLE32(p + 4);
    if (!header)
        return recordSize;
    ENHMETAHEADER h{};
    h.iType = lw::LoadLE32(p);
    h.nSize = recordSize;
    h.rclBounds = {lw::LoadLEInt32(p + 8), lw::LoadLEInt32(p + 12), lw::LoadLEInt32(p + 16), lw::LoadLEInt32(p + 20)};
    h.rclFrame = {lw::LoadLEInt32(p + 24), lw::LoadLEInt32(p + 28), lw::LoadLEInt32(p + 32), lw::LoadLEInt32(p + 36)};
    h.dSignature = lw::LoadLE32(p + 40);
    h.nVersion = lw::LoadLE32(p + 44);
    h.nBytes = lw::LoadLE32(p + 48);
    h.nRecords = lw::LoadLE32(p + 52);
    h.nHandles = lw::LoadLE16(p + 56);
    h.sReserved = lw::LoadLE16(p + 58);
    h.nDescription = lw::LoadLE32(p + 60);
    h.offDescription = lw::LoadLE32(p + 64);
    h.nPalEntries = lw::LoadLE32(p + 68);
    h.szlDevice = {lw::LoadLEInt32(p + 72), lw::LoadLEInt32(p + 76)};
    h.szlMillimeters = {lw::LoadLEInt32(p + 80), lw::LoadLEInt32(p + 84)};
    const UINT copied = std::min<UINT>(size, sizeof(ENHMETAHEADER));
    std::memcpy(header, &h, copied);
    return copied;
}

namespace {

// The header's description and pixel-format fields point into the header record; the drawing
// library reads what they name without looking where it ends. Fields that do not lie wholly
// inside the record (and the bytes present) are cleared in the copy handed to it: they describe
// the file and draw nothing.
void SanitizeHeaderStrings(std::vector<BYTE>& bytes)
{
    if (bytes.size() < 88)
        return;
    BYTE* p = bytes.data();
    const std::uint64_t record = std::min<std::uint64_t>(lw::LoadLE32(p + 4), bytes.size());
    const auto clear = [p](std::size_t at) { std::memset(p + at, 0, 8); };
    const std::uint64_t count = lw::LoadLE32(p + 60), at = lw::LoadLE32(p + 64);
    if ((count != 0 || at != 0) && (count == 0 || at < 88 || at > record || (record - at) / 2 < count))
        clear(60);
    if (record >= 100) {
        const std::uint64_t size = lw::LoadLE32(p + 88), place = lw::LoadLE32(p + 92);
        if ((size != 0 || place != 0) && (size == 0 || place < 100 || place > record || record - place < size))
            clear(88);
    }
}

} // namespace

namespace {

QByteArray EmfSvgThinPensOnePixel(const QByteArray& document, int width, int height);

// The drawing as SVG at width x height (its thin pens one pixel wide: EmfSvgThinPensOnePixel), or
// empty when the converter refuses the records.
QByteArray EmfToSvg(std::vector<BYTE> bytes, int width, int height)
{
    std::string error;
    const lwplatform::EmfModule* module = lwplatform::LoadEmfModule(error);
    if (!module)
        return {};
    SanitizeHeaderStrings(bytes);
    generatorOptions options{};
    options.nameSpace = nullptr;
    options.verbose = false;
    options.emfplus = false;
    options.svgDelimiter = true;
    options.imgWidth = width;
    options.imgHeight = height;
    char* svg = nullptr;
    size_t svgLength = 0;
    const int converted = module->Emf2Svg(reinterpret_cast<char*>(bytes.data()), bytes.size(), &svg, &svgLength, &options);
    QByteArray document = converted && svg ? QByteArray(svg, static_cast<qsizetype>(svgLength)) : QByteArray();
    std::free(svg);
    return EmfSvgThinPensOnePixel(document, width, height);
}

// The outlines worked out by the measuring since the play began, and whether the runs are measured
// whole (past the limit) for a test.
thread_local std::uint64_t t_emfOutlinesMeasured = 0;
// The strokes of the last document converted that are drawn one pixel wide (EmfSvgThinPensOnePixel).
thread_local std::uint64_t t_emfThinStrokes = 0;
thread_local bool t_emfMeasureWhole = false;

// The drawing is antialiased, and the rasterizer of antialiased outlines works in passes: each pass
// takes a band of rows, walks every edge of the outline that crosses the band over all the rows and
// columns it spans (the cells outside the band thrown away), and steps over the other edges; a band
// that gathers more cells than its small pool holds is halved and walked again. A filled outline
// whose edges cross many rows many times over (a polygon zig-zagging from the top to the bottom
// row) thus costs about its edges' cells times its passes, the square of its edges and rows, while
// a drawing of the same bytes and pixels in small pieces costs its cells once (a polygon of 16
// zig-zags over 4096 rows took seconds to draw, one of 150 minutes). The work of one outline is
// counted in steps (an edge's row or column walked, or two edges stepped over, in one pass), from
// the passes its cells need.
constexpr double kEmfRasterPoolCells = 300;
// A band that overflows is walked again at half its height: about twice the passes its cells need.
constexpr double kEmfRasterOverflowPasses = 2;
// A stroke is filled as an outline of two sides along each segment and a join or cap at each point,
// which the rasterizer takes as a few edges and curves: kEmfStrokeElementsPerPoint of them a point,
// and kEmfStrokeElementsPerCaps more for the caps of each piece.
constexpr double kEmfStrokeElementsPerPoint = 6;
constexpr double kEmfStrokeElementsPerCaps = 12;
// A dashed stroke is outlined dash by dash: each dash two sides and the caps at its ends.
constexpr double kEmfDashElements = 2 + kEmfStrokeElementsPerCaps;
// A step of the rasterizer over a stroke's outline costs more than one over a fill's, as measured
// (a zig-zag polyline of 6 points over 4096 x 4096, 16 million steps, took some 0.3 s of CPU to
// draw under a pen of 1 to 60 pixels; a zig-zag polygon of 13.6 million steps over 8192 x 2048,
// 0.13 s). Strokes are charged kEmfStrokeStepCost for each step, so that the work the bytes buy
// costs about the same time whatever its shapes (at twice, a drawing of 500 small framed squares
// no longer fitted in what its bytes buy).
constexpr double kEmfStrokeStepCost = 1.5;
// The fill pixels each pixel of a smoothly stretched image costs (EmfMeasuringEngine::ImagePixels).
constexpr double kEmfScaledImageCost = 4;

struct EmfRasterEdges {
    struct Edge {
        double walk = 0;   // rows and columns the edge spans
        double rowsIn = 0; // its rows within the picture
    };
    std::vector<Edge> edges;
    double cells = 0;    // cells the edges leave within the picture, in all
    double elements = 0; // the outline's edges and curves, as the rasterizer steps over them
    double top = std::numeric_limits<double>::infinity(), bottom = -std::numeric_limits<double>::infinity();

    // One edge from a to b, sides times over (a stroke's two sides lie along its segment).
    void Add(const QPointF& a, const QPointF& b, double width, double height, double sides = 1)
    {
        const double rows = std::abs(b.y() - a.y()), columns = std::abs(b.x() - a.x());
        const double low = std::max(0.0, std::min(a.y(), b.y())), high = std::min(height, std::max(a.y(), b.y()));
        const double rowsIn = std::max(0.0, high - low);
        if (high >= low) {
            cells += sides * (rowsIn + (rows > 0 ? std::min(columns, width) * rowsIn / rows : std::min(columns, width)) + 1);
            top = std::min(top, low);
            bottom = std::max(bottom, high);
        }
        edges.push_back({sides * (rows + columns + 1), rowsIn});
    }

    // A join or cap at p: an arc of the given length about it, within a pen's width of rows.
    void AddArc(const QPointF& p, double length, double pen, double width, double height)
    {
        const double low = std::max(0.0, p.y() - pen / 2), high = std::min(height, p.y() + pen / 2);
        const double rowsIn = std::max(0.0, high - low);
        if (high >= low && p.x() + pen / 2 >= 0 && p.x() - pen / 2 <= width) {
            cells += length + 1;
            top = std::min(top, low);
            bottom = std::max(bottom, high);
        }
        edges.push_back({length + 1, rowsIn});
    }

    // The steps of the rasterizer's passes over the outline.
    double Steps() const
    {
        const double rows = std::max(1.0, bottom - top);
        const double passes = 1 + kEmfRasterOverflowPasses * cells / kEmfRasterPoolCells;
        double steps = passes * elements / 2;
        for (const Edge& e : edges)
            steps += e.walk * (1 + passes * std::min(1.0, e.rowsIn / rows));
        return steps;
    }
};

// The rasterizer's steps for filling the outlines (closed) within width x height, and for
// stroking them (closed as they come: a closed one repeats its first point) with a pen of the
// given width in pixels, dashed in dashes of dashLength pixels on average (0: solid), each step
// of a stroke charged kEmfStrokeStepCost.
double EmfFillSteps(const QList<QPolygonF>& outlines, double width, double height)
{
    EmfRasterEdges raster;
    for (const QPolygonF& outline : outlines) {
        for (qsizetype i = 0; i < outline.size(); ++i)
            raster.Add(outline[i], outline[(i + 1) % outline.size()], width, height);
        raster.elements += static_cast<double>(outline.size());
    }
    return raster.Steps();
}

double EmfStrokeSteps(const QList<QPolygonF>& outlines, double pen, double dashLength, double width, double height)
{
    EmfRasterEdges raster;
    for (const QPolygonF& outline : outlines) {
        const qsizetype n = outline.size();
        const bool closed = n > 2 && outline.front() == outline.back();
        double length = 0;
        for (qsizetype i = 1; i < n; ++i) {
            raster.Add(outline[i - 1], outline[i], width, height, 2);
            length += QLineF(outline[i - 1], outline[i]).length();
        }
        if (dashLength > 0)
            raster.elements += kEmfDashElements * std::ceil(length / dashLength);
        // Each point turns the pen by the angle between its segments (a cap by a half turn at
        // each end of an open line): its arc is that angle at half the pen's width.
        for (qsizetype i = 0; i < n; ++i) {
            double turn = std::numbers::pi;
            const bool end = i == 0 || i == n - 1;
            if (n >= 2 && (!end || closed)) {
                const QPointF before = outline[i] - outline[i == 0 ? n - 2 : i - 1];
                const QPointF after = outline[i == n - 1 ? 1 : i + 1] - outline[i];
                const double cross = before.x() * after.y() - before.y() * after.x();
                const double dot = before.x() * after.x() + before.y() * after.y();
                turn = std::abs(std::atan2(cross, dot));
            }
            raster.AddArc(outline[i], turn * pen / 2, pen, width, height);
        }
        raster.elements += kEmfStrokeElementsPerPoint * static_cast<double>(n) + kEmfStrokeElementsPerCaps;
    }
    return kEmfStrokeStepCost * raster.Steps();
}

// The pixels a drawing covers, as its painter hands it on: for a fill the fan of triangles from
// each outline's first point (every point the fill reaches under either rule lies in it) and the
// rows it spans, for a line its length times the pen's width, for an image or text its rectangle
// (text may come as the outlines of its glyphs); each call at least one pixel. Beside them, the
// rasterizer's steps for its outlines' fills and strokes (EmfFillSteps, EmfStrokeSteps). Nothing is
// drawn. Once the pixels or the steps pass their limit, the drawing is known not to fit: each
// further call counts one pixel and one step without its outline being worked out (a run of
// records far beyond the work the bytes buy costs the measuring only up to the limit).
class EmfMeasuringEngine final : public QPaintEngine {
public:
    EmfMeasuringEngine(QSize size, double limit, double stepLimit)
        : QPaintEngine(QPaintEngine::AllFeatures), m_size(size), m_limit(limit), m_stepLimit(stepLimit)
    {
    }

    double Pixels() const { return m_pixels; }
    double Steps() const { return m_steps; }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& state) override
    {
        const QPaintEngine::DirtyFlags flags = state.state();
        if (flags & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
        if (flags & QPaintEngine::DirtyPen)
            m_pen = state.pen();
        if (flags & QPaintEngine::DirtyBrush)
            m_brush = state.brush();
    }

    void drawPath(const QPainterPath& path) override
    {
        if (Beyond())
            return;
        ++t_emfOutlinesMeasured;
        const QList<QPolygonF> outlines = path.toSubpathPolygons(m_transform);
        double pixels = 0;
        for (const QPolygonF& outline : outlines)
            pixels += Outline(outline, m_brush.style() != Qt::NoBrush, true);
        Add(pixels);
        AddSteps(outlines, m_brush.style() != Qt::NoBrush);
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        if (Beyond())
            return;
        ++t_emfOutlinesMeasured;
        QPolygonF outline(count);
        for (int i = 0; i < count; ++i)
            outline[i] = m_transform.map(points[i]);
        Add(Outline(outline, mode != QPaintEngine::PolylineMode && m_brush.style() != Qt::NoBrush,
                    mode != QPaintEngine::PolylineMode));
        if (mode != QPaintEngine::PolylineMode && count > 0)
            outline.append(outline.front());
        AddSteps({outline}, mode != QPaintEngine::PolylineMode && m_brush.style() != Qt::NoBrush);
    }

    // The outline of an ellipse is only made (as a path) while the limit is not passed.
    void drawEllipse(const QRectF& r) override
    {
        if (!Beyond())
            QPaintEngine::drawEllipse(r);
    }
    void drawEllipse(const QRect& r) override
    {
        if (!Beyond())
            QPaintEngine::drawEllipse(r);
    }
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF& source) override { Add(ImagePixels(r, source)); }
    void drawImage(const QRectF& r, const QImage&, const QRectF& source, Qt::ImageConversionFlags) override
    {
        Add(ImagePixels(r, source));
    }
    void drawTiledPixmap(const QRectF& r, const QPixmap&, const QPointF&) override { Add(RectanglePixels(r)); }
    void drawTextItem(const QPointF& p, const QTextItem& text) override
    {
        Add(RectanglePixels(QRectF(p.x(), p.y() - text.ascent(), text.width(), text.ascent() + text.descent())));
    }

private:
    void Add(double pixels) { m_pixels += std::isfinite(pixels) ? std::max(1.0, pixels) : m_area + 1; }
    void AddStep(double steps) { m_steps += std::isfinite(steps) ? std::max(1.0, steps) : m_stepLimit + 1; }
    // The steps of filling the outlines (when filled) and of stroking them with the pen.
    void AddSteps(const QList<QPolygonF>& outlines, bool filled)
    {
        const double width = m_size.width(), height = m_size.height();
        double steps = filled ? EmfFillSteps(outlines, width, height) : 0;
        if (m_pen.style() != Qt::NoPen)
            steps += EmfStrokeSteps(outlines, PenPixels(), DashPixels(), width, height);
        AddStep(steps);
    }
    // Past a limit: the call counts one pixel and one step and is measured no further.
    bool Beyond()
    {
        if (!(m_pixels > m_limit) && !(m_steps > m_stepLimit))
            return false;
        Add(1);
        AddStep(1);
        return true;
    }
    // The pen's width in device pixels: a cosmetic pen is as wide as it says, another is scaled
    // with the drawing.
    double PenPixels() const
    {
        const double scale = m_pen.isCosmetic() ? 1.0 : std::sqrt(std::abs(m_transform.determinant()));
        return std::max(1.0, m_pen.widthF() * scale);
    }

    // The average length of a dash and the gap after it in device pixels, 0 for a solid pen: the
    // pattern is in units of the pen's width (at least a pixel).
    double DashPixels() const
    {
        if (m_pen.style() == Qt::SolidLine)
            return 0;
        const QList<qreal> pattern = m_pen.dashPattern();
        double period = 0;
        for (const qreal length : pattern)
            period += std::abs(length);
        const double dashes = static_cast<double>(pattern.size() / 2);
        return dashes > 0 && period > 0 ? period * PenPixels() / dashes : 0;
    }

    // The outline's fill (when filled) and pen, in device pixels, the fill held to the picture.
    double Outline(const QPolygonF& outline, bool filled, bool closed) const
    {
        double pixels = 0;
        if (filled && outline.size() >= 3) {
            double twiceArea = 0;
            double top = outline[0].y(), bottom = top;
            for (qsizetype i = 1; i < outline.size(); ++i) {
                top = std::min(top, outline[i].y());
                bottom = std::max(bottom, outline[i].y());
                if (i + 1 < outline.size()) {
                    const QPointF a = outline[i] - outline[0], b = outline[i + 1] - outline[0];
                    twiceArea += std::abs(a.x() * b.y() - a.y() * b.x());
                }
            }
            const double rows = std::clamp(bottom, 0.0, static_cast<double>(m_size.height()))
                                - std::clamp(top, 0.0, static_cast<double>(m_size.height()));
            pixels += std::min(twiceArea / 2, m_area) + rows;
        }
        if (m_pen.style() != Qt::NoPen && outline.size() >= 2) {
            double length = 0;
            for (qsizetype i = 1; i < outline.size(); ++i)
                length += QLineF(outline[i - 1], outline[i]).length();
            if (closed)
                length += QLineF(outline.back(), outline.front()).length();
            pixels += std::min(length, 4.0 * (m_size.width() + m_size.height()) * static_cast<double>(1 + outline.size()))
                      * PenPixels();
        }
        return std::min(pixels, 2 * m_area + static_cast<double>(outline.size()));
    }

    // An image drawn at its own size is copied, about a fill's work a pixel; one stretched, shrunk or
    // turned is drawn smoothly (the drawing asks for it), each pixel of the picture mixed from four
    // of the image: kEmfScaledImageCost fill pixels for each (a bitmap of a few bytes stretched
    // over 4096 x 4096 took 0.36 s of CPU, some 20 ns a pixel).
    double ImagePixels(const QRectF& r, const QRectF& source) const
    {
        const QRectF device = m_transform.mapRect(r);
        const bool copied = m_transform.type() <= QTransform::TxScale && std::abs(device.width() - source.width()) < 1
                            && std::abs(device.height() - source.height()) < 1;
        return RectanglePixels(r) * (copied ? 1 : kEmfScaledImageCost);
    }

    double RectanglePixels(const QRectF& r) const
    {
        const QRectF device = m_transform.mapRect(r).intersected(QRectF(QPointF(0, 0), QSizeF(m_size)));
        return device.width() * device.height();
    }

    QSize m_size;
    double m_limit;
    double m_stepLimit;
    double m_area = static_cast<double>(m_size.width()) * m_size.height();
    double m_pixels = 0;
    double m_steps = 0;
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
};

class EmfMeasuringDevice final : public QPaintDevice {
public:
    EmfMeasuringDevice(QSize size, double limit, double stepLimit) : m_size(size), m_engine(size, limit, stepLimit) {}

    QPaintEngine* paintEngine() const override { return &m_engine; }
    double Pixels() const { return m_engine.Pixels(); }
    double Steps() const { return m_engine.Steps(); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmNumColors: return 0;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    QSize m_size;
    mutable EmfMeasuringEngine m_engine;
};

struct EmfWork {
    double pixels = -1; // below 0: not a drawing
    double steps = 0;
};

// The pixels the SVG's drawing covers at width x height and the rasterizer's steps for it; pixels
// -1 when it is not a drawing. A drawing beyond limit pixels or stepLimit steps is measured only
// as far as it takes to pass them.
EmfWork MeasureEmfSvg(const QByteArray& document, int width, int height, double limit, double stepLimit)
{
    std::string error;
    const lwplatform::EmfModule* module = lwplatform::LoadEmfModule(error);
    if (!module)
        return {};
    EmfMeasuringDevice device(QSize(width, height), limit, stepLimit);
    QPainter painter;
    const bool drawing = module->RenderSvg(
        document,
        [&]() -> QPainter* {
            painter.begin(&device);
            return &painter;
        },
        QRectF(0, 0, width, height));
    if (painter.isActive())
        painter.end();
    return drawing ? EmfWork{device.Pixels(), device.Steps()} : EmfWork{};
}

// The converter gives each record that clips to a rectangle (excluding or intersecting one) a
// clipping path of that rectangle alone, which the next such record replaces: of a run of them
// (nothing between), only the last can clip a drawing. The others are left out before the
// converter sees them: each costs a clipping path to write and read back, and 100,000 of them in
// 2.4 MB took seconds.
constexpr DWORD kEmrExcludeClipRect = 29, kEmrIntersectClipRect = 30;

bool EmfClipsToARectangle(const BYTE* record)
{
    const DWORD type = lw::LoadLE32(record);
    return type == kEmrExcludeClipRect || type == kEmrIntersectClipRect;
}

// The metafile without the clipping records the next one replaces (the header's size and count
// follow), and where its records start; unchanged when it has none.
void DropReplacedEmfClips(std::vector<BYTE>& bytes, std::vector<std::size_t>& starts)
{
    const auto replaced = [&](std::size_t i) {
        return i + 2 < starts.size() && EmfClipsToARectangle(bytes.data() + starts[i])
               && EmfClipsToARectangle(bytes.data() + starts[i + 1]);
    };
    bool any = false;
    for (std::size_t i = 1; i + 1 < starts.size() && !any; ++i)
        any = replaced(i);
    if (!any)
        return;
    std::vector<BYTE> kept;
    kept.reserve(bytes.size());
    std::vector<std::size_t> keptStarts;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        if (i > 0 && replaced(i))
            continue;
        keptStarts.push_back(kept.size());
        kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(starts[i]),
                    bytes.begin() + static_cast<std::ptrdiff_t>(starts[i + 1]));
    }
    keptStarts.push_back(kept.size());
    kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(starts.back()), bytes.end());
    lw::StoreLE32(kept.data() + 48, static_cast<std::uint32_t>(kept.size()));
    lw::StoreLE32(kept.data() + 52, static_cast<std::uint32_t>(keptStarts.size()));
    bytes = std::move(kept);
    starts = std::move(keptStarts);
}

// The metafile with only its first count records after the header, and an end record.
std::vector<BYTE> FirstEmfRecords(const std::vector<BYTE>& bytes, const std::vector<std::size_t>& starts, std::size_t count)
{
    std::vector<BYTE> out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(starts[count + 1]));
    static const BYTE kEnd[20] = {14, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 20, 0, 0, 0};
    out.insert(out.end(), kEnd, kEnd + sizeof kEnd);
    lw::StoreLE32(out.data() + 48, static_cast<std::uint32_t>(out.size()));
    lw::StoreLE32(out.data() + 52, static_cast<std::uint32_t>(count + 2));
    return out;
}

// Text records hold their character count at these places; the string (and the advances of the
// wide forms) follow wherever the record says, sized by that count.
constexpr DWORD kEmrExtTextOutA = 83, kEmrExtTextOutW = 84, kEmrSmallTextOut = 108;
constexpr std::size_t kExtTextOutCountAt = 44, kSmallTextOutCountAt = 16;
// Where the string starts: the wide and narrow forms name its offset from the record's start; the
// small form has it after its fixed fields and a clipping rectangle (left out with
// kEtoNoRect), in one-byte characters with kEtoSmallChars.
constexpr std::size_t kExtTextOutStringAt = 48, kSmallTextOutOptionsAt = 20, kSmallTextOutFixedBytes = 36;
constexpr DWORD kEtoNoRect = 0x100, kEtoSmallChars = 0x200;

// The place of a text record's character count (0: not a text record, or one too short to hold
// it), and the characters its bytes hold from where its string starts to where the record ends.
struct EmfTextField {
    std::size_t countAt = 0;
    std::uint64_t charactersHeld = 0;
};

EmfTextField EmfTextOf(const BYTE* record)
{
    const DWORD type = lw::LoadLE32(record);
    const std::uint64_t size = lw::LoadLE32(record + 4);
    const bool extTextOut = type == kEmrExtTextOutA || type == kEmrExtTextOutW;
    EmfTextField field;
    if (!extTextOut && type != kEmrSmallTextOut)
        return field;
    const std::size_t countAt = extTextOut ? kExtTextOutCountAt : kSmallTextOutCountAt;
    if (size < countAt + 4)
        return field;
    field.countAt = countAt;
    // A record that ends before it says where its string is holds none.
    const std::size_t placeAt = extTextOut ? kExtTextOutStringAt : kSmallTextOutOptionsAt;
    if (size < placeAt + 4)
        return field;
    std::uint64_t stringAt = 0, characterBytes = 2;
    if (extTextOut) {
        stringAt = lw::LoadLE32(record + kExtTextOutStringAt);
        characterBytes = type == kEmrExtTextOutA ? 1 : 2;
    } else {
        const DWORD options = lw::LoadLE32(record + kSmallTextOutOptionsAt);
        stringAt = kSmallTextOutFixedBytes + (options & kEtoNoRect ? 0 : 16);
        characterBytes = options & kEtoSmallChars ? 1 : 2;
    }
    field.charactersHeld = stringAt < size ? (size - stringAt) / characterBytes : 0;
    return field;
}

// Each text record is drawn on one line, and a line crosses the picture over at most width +
// height pixels; characters beyond kEmfCharactersPerLinePixel per pixel of that line cannot be
// told apart. A character needs a cell of about kEmfPixelsPerCharacter pixels to be read, so the
// picture shows no more than its pixels over that in all (and never fewer than
// kEmfMinCharacters, which a small copy of a page of text keeps). Longer strings are cut in the
// copy drawn (their count lowered: the string and advances stay where they are, the record keeps
// its size), in record order once the total is spent. The converter lays a record's string out
// as one piece of text, whose drawing grows faster than its length, so this bounds the text work
// by the picture however long the strings in the file.
constexpr std::uint64_t kEmfCharactersPerLinePixel = 2;
constexpr std::uint64_t kEmfPixelsPerCharacter = 64;
constexpr std::uint64_t kEmfMinCharacters = 4096;

struct EmfTextCut {
    std::uint64_t kept = 0;
    std::uint64_t leftOut = 0;
};

EmfTextCut CutEmfText(std::vector<BYTE>& bytes, const std::vector<std::size_t>& starts, int width, int height)
{
    const std::uint64_t w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(height);
    const std::uint64_t perRecord = kEmfCharactersPerLinePixel * (w + h);
    std::uint64_t left = std::max(kEmfMinCharacters, w * h / kEmfPixelsPerCharacter);
    EmfTextCut cut;
    for (std::size_t i = 1; i + 1 < starts.size(); ++i) {
        BYTE* record = bytes.data() + starts[i];
        const EmfTextField field = EmfTextOf(record);
        if (field.countAt == 0)
            continue;
        // A count beyond the characters the record holds names bytes of other records: only
        // those it holds are drawn.
        const std::uint64_t count = lw::LoadLE32(record + field.countAt);
        const std::uint64_t kept = std::min({count, field.charactersHeld, perRecord, left});
        left -= kept;
        cut.kept += kept;
        cut.leftOut += count - kept;
        if (kept < count)
            lw::StoreLE32(record + field.countAt, static_cast<std::uint32_t>(kept));
    }
    return cut;
}

// The metafile with its text records' strings left empty: what is measured of the drawing. Text is
// bounded by its cut (CutEmfText) and measured by it alone; laying it out to measure it would
// cost as much as drawing it.
std::vector<BYTE> EmfWithoutText(std::vector<BYTE> bytes, const std::vector<std::size_t>& starts)
{
    for (std::size_t i = 1; i + 1 < starts.size(); ++i) {
        BYTE* record = bytes.data() + starts[i];
        const EmfTextField field = EmfTextOf(record);
        if (field.countAt != 0)
            lw::StoreLE32(record + field.countAt, 0);
    }
    return bytes;
}

// The converter writes each text record as one SVG text element: a start point, a font size and
// a string, laid out along the element's x axis, in groups whose transforms place it. Characters
// whose place on that line lies farther from the start than any point of the picture (and a margin
// of kEmfSvgMarginEms font sizes for what a glyph draws beyond its place) cannot show, yet each
// would be turned into its outline and filled. Their places are measured in the face the
// element names, at kEmfSvgAdvanceShare of its advances (kerning, hinting and the face chosen for
// bold or italic never narrow a string that much), and the characters beyond are cut from the
// string: from its end when the element starts there, from its start when it ends there. An element
// centred on its point, holding right-to-left characters, or written in any other form than the
// converter's is left as it is.
constexpr double kEmfSvgAdvanceShare = 0.75;
constexpr double kEmfSvgMarginEms = 2;

std::optional<double> SvgNumberWinMetafile(QStringView text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// An SVG transform list (matrix, translate, scale and rotate about a point) as one transform, or
// nullopt for a list of any other form.
std::optional<QTransform> SvgTransformWinMetafile(QStringView text)
{
    QTransform total;
    qsizetype at = 0;
    const auto skip = [&] {
        while (at < text.size() && (text[at].isSpace() || text[at] == u','))
            ++at;
    };
    for (skip(); at < text.size(); skip()) {
        const qsizetype nameAt = at;
        while (at < text.size() && text[at].isLetter())
            ++at;
        const QStringView name = text.mid(nameAt, at - nameAt);
        skip();
        if (at >= text.size() || text[at] != u'(')
            return std::nullopt;
        const qsizetype close = text.indexOf(u')', at);
        if (close < 0)
            return std::nullopt;
        std::vector<double> v;
        const QString arguments = text.mid(at + 1, close - at - 1).toString().replace(u',', u' ');
        for (const QString& part : arguments.split(u' ', Qt::SkipEmptyParts)) {
            const std::optional<double> number = SvgNumberWinMetafile(part);
            if (!number)
                return std::nullopt;
            v.push_back(*number);
        }
        at = close + 1;
        QTransform item;
        if (name == u"matrix" && v.size() == 6)
            item = QTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
        else if (name == u"translate" && (v.size() == 1 || v.size() == 2))
            item.translate(v[0], v.size() == 2 ? v[1] : 0);
        else if (name == u"scale" && (v.size() == 1 || v.size() == 2))
            item.scale(v[0], v.size() == 2 ? v[1] : v[0]);
        else if (name == u"rotate" && (v.size() == 1 || v.size() == 3))
            item.translate(v.size() == 3 ? v[1] : 0, v.size() == 3 ? v[2] : 0)
                .rotate(v[0])
                .translate(v.size() == 3 ? -v[1] : 0, v.size() == 3 ? -v[2] : 0);
        else
            return std::nullopt;
        // Later items of the list apply first.
        total = item * total;
    }
    return total;
}

struct SvgTextCut {
    qsizetype from = 0; // where the string starts in the document
    qsizetype length = 0;
    QString kept;
};

// The string of one text element with the characters the picture cannot show cut (unchanged when
// none are), given where the element lies: device is its user space mapped to the picture's
// pixels.
QString SvgTextInPicture(const QString& string, const QXmlStreamAttributes& attributes, const QTransform& device,
                         int width, int height)
{
    const std::optional<double> x = SvgNumberWinMetafile(attributes.value(QLatin1String("x")));
    const std::optional<double> y = SvgNumberWinMetafile(attributes.value(QLatin1String("y")));
    const std::optional<double> size = SvgNumberWinMetafile(attributes.value(QLatin1String("font-size")));
    const QStringView anchor = attributes.value(QLatin1String("text-anchor"));
    const bool fromEnd = anchor == u"end";
    if (!x || !y || !size || !(*size > 0) || (!fromEnd && !anchor.isEmpty() && anchor != u"start"))
        return string;
    for (const QChar c : string) {
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirFSI:
            return string;
        default:
            break;
        }
    }
    const QPointF start = device.map(QPointF(*x, *y));
    const double along = QLineF(start, device.map(QPointF(*x + 1, *y))).length();
    const double across = QLineF(start, device.map(QPointF(*x, *y + 1))).length();
    double reach = 0;
    for (const QPointF corner : {QPointF(0, 0), QPointF(width, 0), QPointF(0, height), QPointF(width, height)})
        reach = std::max(reach, QLineF(start, corner).length());
    reach += kEmfSvgMarginEms * *size * (along + across);
    if (!std::isfinite(reach) || !(along > 0))
        return string;
    // Advances at a size of 100 pixels, scaled to the element's size and to the picture.
    QFont face(attributes.value(QLatin1String("font-family")).toString());
    face.setPixelSize(100);
    const QFontMetricsF metrics(face);
    const double scale = kEmfSvgAdvanceShare * *size / 100 * along;
    // Spaces only count where they are kept as they are; a line break starts the count afresh.
    const bool spacesKept = attributes.value(QLatin1String("style")).contains(u"white-space:pre");
    const auto advance = [&](QChar c) {
        return !spacesKept && c.isSpace() ? 0.0 : metrics.horizontalAdvance(c) * scale;
    };
    const auto breaksLine = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar::LineSeparator
               || c == QChar::ParagraphSeparator;
    };
    const qsizetype n = string.size();
    double distance = 0; // from the element's point to the character's nearer side
    for (qsizetype k = 0; k < n; ++k) {
        const qsizetype i = fromEnd ? n - 1 - k : k;
        const QChar c = string[i];
        if (breaksLine(c)) {
            distance = 0;
            continue;
        }
        if (fromEnd)
            distance += advance(c);
        if (distance > reach)
            return fromEnd ? string.mid(i + 1) : string.left(i);
        if (!fromEnd)
            distance += advance(c);
    }
    return string;
}

// The SVG renderer turns every glyph into its outline and fills it (antialiased), whatever its
// size: some kEmfGlyphCost pixels of the drawing work for each pixel of its size squared (glyphs
// 20 to 2,000 pixels high took 17 to 35 ns a pixel, where a fill takes about 1 ns and the work's
// pixels are bounded to spend well under a second). A string drawn as one outline
// (EmfSvgTextSplits) costs more with each glyph, whose outline joins the edges of all before it
// on the line: the k-th glyph kEmfWholeLineCost times k times its size more (80 letters 63 pixels
// high on one line took 70 ms).
constexpr double kEmfGlyphCost = 8;
constexpr double kEmfWholeLineCost = 68;

// What a character of a text element costs to draw, in pixels of the drawing work: the square of
// its font size in the picture's pixels (the size mapped along and across the line), never more
// than the picture, kEmfGlyphCost times over.
double SvgGlyphPixels(const QXmlStreamAttributes& attributes, const QTransform& device, int width, int height)
{
    const std::optional<double> size = SvgNumberWinMetafile(attributes.value(QLatin1String("font-size")));
    const double picture = static_cast<double>(width) * static_cast<double>(height);
    if (!size || !(*size > 0))
        return picture * kEmfGlyphCost;
    const double along = QLineF(device.map(QPointF(0, 0)), device.map(QPointF(1, 0))).length();
    const double across = QLineF(device.map(QPointF(0, 0)), device.map(QPointF(0, 1))).length();
    const double pixels = *size * *size * along * across;
    return (std::isfinite(pixels) ? std::min(std::max(pixels, 1.0), picture) : picture) * kEmfGlyphCost;
}

// The renderer draws a text element's string (each span of it) as one outline of all its glyphs,
// whose rasterizer walks the edges of every glyph on the line for each band of its rows: the work
// grows with the square of the string's length (a line of 400 letters 20 pixels high took half a
// second, ten such lines five). A string of the scripts whose glyphs stand each on its own
// (Latin, Greek, Cyrillic and the common signs, Chinese and Japanese characters) is drawn in
// pieces of kEmfSvgTextPiece characters, each a span of the element after the one before on the
// same line (a mark stays with the character it marks); a string of any other script, whose
// glyphs join or are shaped by their neighbours, is drawn whole.
constexpr qsizetype kEmfSvgTextPiece = 2;

bool EmfSvgTextSplits(QStringView string)
{
    for (qsizetype i = 0; i < string.size(); ++i) {
        const char32_t c = string[i].isHighSurrogate() && i + 1 < string.size() && string[i + 1].isLowSurrogate()
                               ? QChar::surrogateToUcs4(string[i], string[i + 1])
                               : string[i].unicode();
        if (c > 0xFFFF)
            ++i;
        switch (QChar::script(c)) {
        case QChar::Script_Common:
        case QChar::Script_Inherited:
        case QChar::Script_Latin:
        case QChar::Script_Greek:
        case QChar::Script_Cyrillic:
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
            break;
        default:
            return false;
        }
    }
    return true;
}

// Where the element the reader has just started lies: its user space mapped to the pixels of a
// picture of width x height, given the places of the elements open around it (placed, outermost
// first). The root is drawn over the whole picture (its width and height, no view box). Nothing
// when the document is not of the form the converter writes (another root, a view box, an empty
// size, a transform not read).
std::optional<QTransform> SvgElementPlacement(const QXmlStreamReader& reader, const QXmlStreamAttributes& attributes,
                                              const std::vector<QTransform>& placed, int width, int height)
{
    QTransform parent;
    if (placed.empty()) {
        const std::optional<double> w = SvgNumberWinMetafile(attributes.value(QLatin1String("width")));
        const std::optional<double> h = SvgNumberWinMetafile(attributes.value(QLatin1String("height")));
        if (reader.name() != u"svg" || attributes.hasAttribute(QLatin1String("viewBox")) || !w || !h || !(*w > 0) || !(*h > 0))
            return std::nullopt;
        parent = QTransform::fromScale(width / *w, height / *h);
    } else {
        parent = placed.back();
    }
    if (!attributes.hasAttribute(QLatin1String("transform")))
        return parent;
    const std::optional<QTransform> own = SvgTransformWinMetafile(attributes.value(QLatin1String("transform")));
    if (!own)
        return std::nullopt;
    return *own * parent;
}

// The SVG document with its text strings cut to what a picture of width x height pixels can show
// (SvgTextInPicture), and then, in document order, to the glyph pixels glyphBudget pays for
// (SvgGlyphPixels for each character but spaces): the characters cut are added to leftOut. A
// few bytes of text records in a font as tall as the picture would otherwise fill the picture once
// for each character. The document comes back as it is when it holds nothing to cut, is not of
// the form the converter writes, or the size is empty.
QByteArray EmfSvgTextInPicture(const QByteArray& document, int width, int height, std::uint64_t& leftOut,
                               double glyphBudget, double& glyphsSpent)
{
    if (width <= 0 || height <= 0)
        return document;
    const QString text = QString::fromUtf8(document);
    QXmlStreamReader reader(text);
    std::vector<QTransform> placed; // the transform of each open element, to the picture's pixels
    std::vector<SvgTextCut> cuts;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (!placed.empty())
                placed.pop_back();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        const std::optional<QTransform> device = SvgElementPlacement(reader, attributes, placed, width, height);
        if (!device)
            return document;
        placed.push_back(*device);
        if (reader.name() != u"text")
            continue;
        // A string of one piece, its characters exactly where the document holds them.
        if (reader.readNext() != QXmlStreamReader::Characters)
            return document;
        const QString string = reader.text().toString();
        const qsizetype end = reader.characterOffset();
        const qsizetype close = reader.isCDATA() ? 3 : 0;
        const qsizetype from = end - close - string.size();
        if (from < 0 || QStringView(text).mid(from, string.size()) != string
            || (close != 0 && QStringView(text).mid(end - close, close) != u"]]>"))
            return document;
        QString kept = SvgTextInPicture(string, attributes, placed.back(), width, height);
        const double glyph = SvgGlyphPixels(attributes, placed.back(), width, height);
        // Drawn whole, each glyph joins the outline of those before it on the line.
        const bool inPieces = close != 0 && EmfSvgTextSplits(kept)
                              && attributes.value(QLatin1String("style")).contains(u"white-space:pre");
        const double joined = inPieces ? 0 : kEmfWholeLineCost * std::sqrt(glyph / kEmfGlyphCost);
        const bool fromEnd = attributes.value(QLatin1String("text-anchor")) == u"end";
        for (qsizetype k = 0; k < kept.size(); ++k) {
            const QChar c = kept[fromEnd ? kept.size() - 1 - k : k];
            if (c.isSpace())
                continue;
            const double cost = glyph + joined * static_cast<double>(k);
            if (glyphBudget < cost) {
                kept = fromEnd ? kept.right(k) : kept.left(k);
                break;
            }
            glyphBudget -= cost;
            glyphsSpent += cost;
        }
        if (kept.size() != string.size()) {
            leftOut += static_cast<std::uint64_t>(string.size() - kept.size());
            cuts.push_back({from, string.size(), kept});
        }
    }
    if (reader.hasError() || cuts.empty())
        return document;
    QString out = text;
    for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut)
        out.replace(cut->from, cut->length, cut->kept);
    return out.toUtf8();
}

// A pen whose width maps to less than one pixel of the picture in every direction draws a line one
// pixel wide, as a cosmetic pen does; the converter writes it as a stroke of its mapped width
// (the default pen of a drawing scaled far down, a fraction of a pixel), which the drawing library
// would outline at that width, flattening each curve ever finer the thinner the pen (16,586 small
// ellipses under a pen of 0.0005 pixel took seconds). Each such stroke-width attribute of the
// converter's elements becomes a stroke one pixel wide whatever the drawing's scale. The document
// comes back as it is when it holds none, is not of the form the converter writes, or the size is
// empty; t_emfThinStrokes counts the strokes changed.
QByteArray EmfSvgThinPensOnePixel(const QByteArray& document, int width, int height)
{
    t_emfThinStrokes = 0;
    static const QByteArray strokeWidth = QByteArrayLiteral("stroke-width=\"");
    if (width <= 0 || height <= 0 || !document.contains(strokeWidth))
        return document;
    const QString text = QString::fromUtf8(document);
    QXmlStreamReader reader(text);
    std::vector<QTransform> placed; // the transform of each open element, to the picture's pixels
    std::vector<qsizetype> thin;    // where the value of each thin stroke-width attribute starts
    qsizetype tagFrom = 0;
    while (!reader.atEnd()) {
        tagFrom = reader.characterOffset();
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (!placed.empty())
                placed.pop_back();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        const std::optional<QTransform> device = SvgElementPlacement(reader, attributes, placed, width, height);
        if (!device)
            return document;
        placed.push_back(*device);
        // A dashed stroke is left as it is: its dashes are lengths of its own space.
        if (!attributes.hasAttribute(QLatin1String("stroke-width")) || attributes.hasAttribute(QLatin1String("vector-effect"))
            || attributes.hasAttribute(QLatin1String("stroke-dasharray")))
            continue;
        QStringView penText = attributes.value(QLatin1String("stroke-width"));
        if (penText.endsWith(QLatin1String("px")))
            penText.chop(2);
        const std::optional<double> pen = SvgNumberWinMetafile(penText);
        if (!pen || !(*pen > 0))
            continue;
        // The longest a unit of the element's space becomes in the picture: the larger singular value
        // of the transform's linear part.
        const double a = device->m11(), b = device->m12(), c = device->m21(), d = device->m22();
        const double sum = a * a + b * b + c * c + d * d, det = a * d - b * c;
        const double stretch = std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4 * det * det))) / 2);
        if (!(*pen * stretch < 1))
            continue;
        // The attribute as the converter writes it, in the element's own tag.
        const QStringView tag = QStringView(text).mid(tagFrom, reader.characterOffset() - tagFrom);
        const qsizetype at = tag.indexOf(QLatin1String(" stroke-width=\""));
        if (at < 0 || tag.indexOf(QLatin1String(" stroke-width=\""), at + 1) >= 0)
            return document;
        thin.push_back(tagFrom + at + 15);
    }
    if (reader.hasError() || thin.empty())
        return document;
    // Built in one pass: replacing in place would move the rest of the document for each stroke.
    QString out;
    out.reserve(text.size() + static_cast<qsizetype>(thin.size()) * 40);
    qsizetype copied = 0;
    for (const qsizetype at : thin) {
        const qsizetype close = text.indexOf(u'"', at);
        if (close < 0)
            return document;
        out.append(QStringView(text).mid(copied, at - copied));
        out.append(QLatin1String("1\" vector-effect=\"non-scaling-stroke\""));
        copied = close + 1;
    }
    out.append(QStringView(text).mid(copied));
    t_emfThinStrokes = thin.size();
    return out.toUtf8();
}

// The document with each text element's string that EmfSvgTextSplits in pieces of
// kEmfSvgTextPiece characters, each a span of the element; the document comes back as it is when
// it holds no such string or is not of the form the converter writes.
QByteArray EmfSvgTextInPieces(const QByteArray& document, std::uint64_t& pieceCount)
{
    static const QByteArray textTag = QByteArrayLiteral("<text ");
    if (!document.contains(textTag))
        return document;
    const QString text = QString::fromUtf8(document);
    QXmlStreamReader reader(text);
    std::vector<SvgTextCut> pieces;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != u"text")
            continue;
        // Spans of an element whose spaces are not kept as they are would be joined by spaces.
        if (!reader.attributes().value(QLatin1String("style")).contains(u"white-space:pre"))
            continue;
        const bool anchoredAtEnd = reader.attributes().value(QLatin1String("text-anchor")) == u"end";
        // A string of one piece in a character data section, exactly where the document holds it.
        if (reader.readNext() != QXmlStreamReader::Characters || !reader.isCDATA())
            continue;
        const QString string = reader.text().toString();
        const qsizetype end = reader.characterOffset();
        const qsizetype from = end - 3 - string.size() - 9;
        if (string.size() <= kEmfSvgTextPiece || !EmfSvgTextSplits(string))
            continue;
        if (from < 0 || QStringView(text).mid(from, 9) != u"<![CDATA[" || QStringView(text).mid(from + 9, string.size()) != string
            || QStringView(text).mid(end - 3, 3) != u"]]>")
            return document;
        // Pieces are counted from the end the element is anchored at, so that a string cut at its
        // other end (SvgTextInPicture) keeps the same pieces.
        const auto joined = [&](qsizetype i) {
            return string[i].isLowSurrogate() || string[i].isMark()
                   || QChar::script(string[i].unicode()) == QChar::Script_Inherited;
        };
        std::vector<qsizetype> bounds; // where each piece starts
        if (anchoredAtEnd) {
            for (qsizetype at = string.size(); at > 0;) {
                qsizetype start = std::max<qsizetype>(0, at - kEmfSvgTextPiece);
                while (start > 0 && joined(start))
                    --start;
                bounds.push_back(start);
                at = start;
            }
            std::reverse(bounds.begin(), bounds.end());
        } else {
            for (qsizetype at = 0; at < string.size();) {
                bounds.push_back(at);
                at = std::min(string.size(), at + kEmfSvgTextPiece);
                while (at < string.size() && joined(at))
                    ++at;
            }
        }
        QString spans;
        for (std::size_t i = 0; i < bounds.size(); ++i) {
            const qsizetype next = i + 1 < bounds.size() ? bounds[i + 1] : string.size();
            spans.append(QLatin1String("<tspan><![CDATA["));
            spans.append(QStringView(string).mid(bounds[i], next - bounds[i]));
            spans.append(QLatin1String("]]></tspan>"));
            ++pieceCount;
        }
        pieces.push_back({from, end - from, spans});
    }
    if (reader.hasError() || pieces.empty())
        return document;
    QString out;
    out.reserve(text.size() + static_cast<qsizetype>(pieces.size()) * 64);
    qsizetype copied = 0;
    for (const SvgTextCut& piece : pieces) {
        out.append(QStringView(text).mid(copied, piece.from - copied));
        out.append(piece.kept);
        copied = piece.from + piece.length;
    }
    out.append(QStringView(text).mid(copied));
    return out.toUtf8();
}

thread_local lwplatform::EnhMetaFilePlay t_lastEmfPlay;
thread_local bool t_emfTextUncut = false;

} // namespace

namespace {

// The SVG document of the metafile's drawing at width x height, as much of it as the bytes buy
// (t_lastEmfPlay tells what), or empty when there is none to draw.
QByteArray EmfDrawing(HENHMETAFILE metafile, int width, int height)
{
    t_lastEmfPlay = {};
    t_emfOutlinesMeasured = 0;
    std::vector<BYTE> bytes;
    {
        std::lock_guard<std::mutex> guard(RegistryLock());
        const EnhMetaFile* m = FindEnhMetaFile(metafile);
        if (!m)
            return {};
        bytes = m->bytes;
    }
    lwplatform::EnsureGuiApplication();

    // Where each record starts (the header's first); the last entry is the end record's start.
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < bytes.size(); at += lw::LoadLE32(bytes.data() + at + 4))
        starts.push_back(at);
    DropReplacedEmfClips(bytes, starts);
    const std::size_t records = starts.size() - 2; // between the header and the end record
    const EmfTextCut text = CutEmfText(bytes, starts, width, height);
    const std::vector<BYTE> shapes = text.kept + text.leftOut == 0 ? bytes : EmfWithoutText(bytes, starts);
    // The longest run of records from the start whose drawing stays within the work the bytes
    // buy, its pixels and its rasterizer's steps: runs of 64, 256, 1024 … records are measured
    // until one goes beyond it or all are in, then halved from 64 where even that one does. A run
    // that spends little of the work is followed by one as long as would spend half of it at the
    // same rate (when that is longer), and once such a run goes beyond the work, by runs four
    // times as long again: a file of many records within the bound is converted and measured
    // about once beside its drawing, not once for every quadrupling (100,000 small records took
    // seconds). The drawing's work is bounded by the bytes.
    const double budget = static_cast<double>(lwplatform::MetafileDrawingBudget(
        bytes.size(), static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height)));
    const double stepBudget = static_cast<double>(lwplatform::MetafileRasterStepBudget(
        bytes.size(), static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height)));
    struct Run {
        std::size_t count = 0;
        QByteArray document;
        EmfWork work; // pixels below 0: the converter or the SVG reader refused it
        std::uint64_t thinStrokes = 0;
    };
    const auto measure = [&](std::size_t count) {
        Run run{count, EmfToSvg(count == records ? shapes : FirstEmfRecords(shapes, starts, count), width, height), {},
                t_emfThinStrokes};
        const double whole = std::numeric_limits<double>::infinity();
        if (!run.document.isEmpty())
            run.work = MeasureEmfSvg(run.document, width, height, t_emfMeasureWhole ? whole : budget,
                                     t_emfMeasureWhole ? whole : stepBudget);
        return run;
    };
    const auto fits = [&](const Run& run) {
        return run.work.pixels >= 0 && run.work.pixels <= budget && run.work.steps <= stepBudget;
    };
    Run drawn = measure(std::min<std::size_t>(64, records));
    if (drawn.work.pixels < 0 && drawn.count == records)
        return {};
    if (fits(drawn)) {
        bool leap = true;
        while (drawn.count < records) {
            std::size_t next = drawn.count * 4;
            const double spent = std::max(drawn.work.pixels / budget, drawn.work.steps / stepBudget);
            if (leap && spent < 0.5 / 4)
                next = spent > 0 ? static_cast<std::size_t>(std::min<double>(static_cast<double>(records),
                                                                              static_cast<double>(drawn.count) * 0.5 / spent))
                                 : records;
            Run longer = measure(std::min(records, next));
            if (fits(longer)) {
                drawn = std::move(longer);
            } else if (leap && next > drawn.count * 4) {
                leap = false;
            } else {
                break;
            }
        }
    } else {
        do
            drawn = measure(drawn.count / 2);
        while (!fits(drawn) && drawn.count > 0);
        if (!fits(drawn))
            return {};
    }
    t_lastEmfPlay = {records,   drawn.count, drawn.work.pixels, drawn.work.steps, text.kept, text.leftOut, 0,
                     t_emfOutlinesMeasured, drawn.thinStrokes};
    // The run measured is drawn with its text, cut to what the picture shows.
    return text.kept == 0
               ? drawn.document
               : EmfSvgTextInPieces(
                     EmfSvgTextInPicture(EmfToSvg(drawn.count == records ? bytes : FirstEmfRecords(bytes, starts, drawn.count),
                                                  width, height),
                                         t_emfTextUncut ? 0 : width, t_emfTextUncut ? 0 : height,
                                         t_lastEmfPlay.charactersOffPicture, budget, t_lastEmfPlay.glyphPixels),
                     t_lastEmfPlay.textPieces);
}

} // namespace

BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect)
{
    using namespace lwplatform::gdi;
    t_lastEmfPlay = {};
    DC* d = AsDC(dc);
    if (!d || !rect || rect->right <= rect->left || rect->bottom <= rect->top)
        return FALSE;
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    const QByteArray document = EmfDrawing(metafile, width, height);
    if (document.isEmpty())
        return FALSE;
    std::string error;
    const lwplatform::EmfModule* module = lwplatform::LoadEmfModule(error);
    if (!module)
        return FALSE;
    const Target target = TargetOf(d);
    std::optional<TargetPainter> painter;
    const QPoint topLeft = ToDevice(d, rect->left, rect->top);
    // Nothing of the target may be drawn without a painter: the play still succeeds.
    const bool drawing = module->RenderSvg(
        document,
        [&]() -> QPainter* {
            painter.emplace(target);
            return painter->painter.get();
        },
        QRectF(topLeft.x(), topLeft.y(), width, height));
    return drawing ? TRUE : FALSE;
}

bool lwplatform::PlayEnhMetaFileIntoPixels(HENHMETAFILE metafile, std::uint32_t* pixels, int width, int height)
{
    t_lastEmfPlay = {};
    if (!pixels || width <= 0 || height <= 0)
        return false;
    const QByteArray document = EmfDrawing(metafile, width, height);
    if (document.isEmpty())
        return false;
    std::string error;
    const lwplatform::EmfModule* module = lwplatform::LoadEmfModule(error);
    if (!module)
        return false;
    // Painted as into a DIB section selected into a memory DC: the pixels seen as 32-bit RGB,
    // clipped to themselves, not antialiased unless the drawing asks for it.
    QImage view(reinterpret_cast<uchar*>(pixels), width, height, static_cast<qsizetype>(width) * 4,
                QImage::Format_RGB32);
    std::optional<QPainter> painter;
    const bool drawing = module->RenderSvg(
        document,
        [&]() -> QPainter* {
            painter.emplace(&view);
            painter->setClipRegion(QRegion(0, 0, width, height));
            painter->setRenderHint(QPainter::Antialiasing, false);
            return &*painter;
        },
        QRectF(0, 0, width, height));
    return drawing;
}

lwplatform::EnhMetaFilePlay lwplatform::LastEnhMetaFilePlay()
{
    return t_lastEmfPlay;
}

void lwplatform::test::DrawEnhMetaFileTextUncut(bool uncut)
{
    t_emfTextUncut = uncut;
}

void lwplatform::test::MeasureEnhMetaFileWhole(bool whole)
{
    t_emfMeasureWhole = whole;
}

std::uint64_t lwplatform::MetafileRasterStepBudget(std::uint64_t fileBytes, std::uint64_t targetPixels)
{
    // Each term is held below the cap first, where neither product can overflow.
    const std::uint64_t picture =
        std::max(kMetafileMinRasterSteps, std::min(targetPixels, kMetafileMaxRasterSteps) * kMetafileRasterStepsPerPixel);
    const std::uint64_t bytes = std::min(fileBytes, kMetafileMaxRasterSteps) * kMetafileRasterStepsPerByte;
    return std::min(picture + bytes, kMetafileMaxRasterSteps);
}

std::uint64_t lwplatform::MetafileDrawingBudget(std::uint64_t fileBytes, std::uint64_t targetPixels)
{
    const std::uint64_t pictures = kMetafileBasePictures + fileBytes / kMetafileBytesPerPicture;
    // targetPixels is at most a 32-bit side squared; the product is taken where it cannot overflow.
    if (targetPixels != 0 && pictures > kMetafileMaxDrawnPixels / targetPixels)
        return kMetafileMaxDrawnPixels;
    return std::min(pictures * targetPixels, kMetafileMaxDrawnPixels);
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile)
{
    std::lock_guard<std::mutex> guard(RegistryLock());
    return RegistryWinMetafile().erase(metafile) == 1 ? TRUE : FALSE;
}
