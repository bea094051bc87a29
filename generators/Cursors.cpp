// Draws the program's own mouse cursors (32 x 32, black strokes with a white rim, blended by
// their alpha) and writes them as .cur files in a C++ source of lwres::EmbeddedResource entries,
// registered as RT_GROUP_CURSOR resources of the program (ProgramResources.cpp). Each cursor's hot
// spot is the pixel the tool works on: the centre of a symmetric cursor, the tip of a pointer, the
// crossing of the small cross that tool cursors carry in their upper left corner.
// Usage: Cursors <output.cpp>
#include "platform/ByteOrder.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>
#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 32;
constexpr QPointF kToolCross(7.5, 7.5);

struct Cursor {
    const char* name;
    QPoint hotSpot;
    std::function<void(QPainter&)> draw;
};

// Strokes a path black over a white rim, so it shows on dark and light pictures alike.
void Outline(QPainter& p, const QPainterPath& path, qreal width = 1.0)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, width + 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

// A filled shape: white rim, black border, the fill inside.
void Filled(QPainter& p, const QPainterPath& path, QColor fill)
{
    p.setPen(QPen(Qt::white, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(QPen(Qt::black, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(path);
}

QPainterPath Line(QPointF a, QPointF b)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    return path;
}

// The small cross of the tool cursors, its crossing on the hot spot.
void ToolCross(QPainter& p)
{
    QPainterPath cross;
    cross.moveTo(kToolCross.x() - 6, kToolCross.y());
    cross.lineTo(kToolCross.x() + 6, kToolCross.y());
    cross.moveTo(kToolCross.x(), kToolCross.y() - 6);
    cross.lineTo(kToolCross.x(), kToolCross.y() + 6);
    Outline(p, cross);
}

// An arrow head at `tip` pointing along the angle (degrees, 0 = right, counter-clockwise on
// screen).
QPainterPath ArrowHead(QPointF tip, qreal degrees, qreal size = 4.5)
{
    const qreal a = degrees * std::numbers::pi / 180.0;
    const QPointF back(-std::cos(a) * size, std::sin(a) * size);
    const QPointF side(-std::sin(a) * size * 0.8, -std::cos(a) * size * 0.8);
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(tip + back + side);
    head.lineTo(tip + back - side);
    head.closeSubpath();
    return head;
}

// A double arrow along the angle through the centre, its shaft `length` long.
void DoubleArrow(QPainter& p, QPointF centre, qreal degrees, qreal length)
{
    const qreal a = degrees * std::numbers::pi / 180.0;
    const QPointF half(std::cos(a) * length / 2, -std::sin(a) * length / 2);
    Outline(p, Line(centre - half, centre + half), 1.5);
    Filled(p, ArrowHead(centre + half, degrees), Qt::black);
    Filled(p, ArrowHead(centre - half, degrees + 180), Qt::black);
}

// Skewing: two opposed arrows on the sides of a slanted frame, along the axis that is skewed.
void Skew(QPainter& p, bool horizontal)
{
    p.save();
    if (!horizontal) {
        p.translate(16, 16);
        p.rotate(90);
        p.translate(-16, -16);
    }
    QPainterPath frame;
    frame.moveTo(12, 12);
    frame.lineTo(24, 12);
    frame.lineTo(20, 20);
    frame.lineTo(8, 20);
    frame.closeSubpath();
    Outline(p, frame);
    DoubleArrow(p, QPointF(18, 6), 0, 14);
    DoubleArrow(p, QPointF(14, 26), 180, 14);
    p.restore();
    QPainterPath centre;
    centre.addEllipse(QPointF(16, 16), 1.5, 1.5);
    Filled(p, centre, Qt::black);
}

// Turning: an arc with arrow heads at both ends on the side of the corner or edge (0 = north,
// then clockwise in steps of 45 degrees), around the hot spot in the centre.
void Rotate(QPainter& p, int step)
{
    p.save();
    p.translate(16, 16);
    p.rotate(step * 45.0);
    // An arch from 155 to 25 degrees (0 = right, counter-clockwise), its heads continuing it.
    constexpr qreal kRadius = 10;
    const auto at = [](qreal degrees) {
        const qreal a = degrees * std::numbers::pi / 180.0;
        return QPointF(std::cos(a) * kRadius, -std::sin(a) * kRadius);
    };
    QPainterPath arc;
    arc.moveTo(at(155));
    for (int degrees = 150; degrees >= 25; degrees -= 5)
        arc.lineTo(at(degrees));
    Outline(p, arc, 1.5);
    Filled(p, ArrowHead(at(165), 255, 3.5), Qt::black);
    Filled(p, ArrowHead(at(15), -75, 3.5), Qt::black);
    p.restore();
    QPainterPath centre;
    centre.addEllipse(QPointF(16, 16), 1.5, 1.5);
    Filled(p, centre, Qt::black);
}

// The standard pointer with its tip at (1, 1).
QPainterPath Pointer()
{
    QPainterPath arrow;
    arrow.moveTo(1.5, 1.5);
    arrow.lineTo(1.5, 18.5);
    arrow.lineTo(5.5, 14.5);
    arrow.lineTo(8.5, 21.5);
    arrow.lineTo(11.0, 20.5);
    arrow.lineTo(8.0, 13.5);
    arrow.lineTo(13.5, 13.5);
    arrow.closeSubpath();
    return arrow;
}

// A target: a circle crossed by the lines through its centre.
void Target(QPainter& p, QPointF centre, qreal radius)
{
    QPainterPath ring;
    ring.addEllipse(centre, radius, radius);
    Outline(p, ring);
    QPainterPath cross;
    cross.moveTo(centre.x() - radius - 3, centre.y());
    cross.lineTo(centre.x() + radius + 3, centre.y());
    cross.moveTo(centre.x(), centre.y() - radius - 3);
    cross.lineTo(centre.x(), centre.y() + radius + 3);
    Outline(p, cross);
}

std::vector<Cursor> Cursors()
{
    std::vector<Cursor> cursors;
    cursors.push_back({"CUR_MAGNIFY", {11, 11}, [](QPainter& p) {
                           Outline(p, Line({17, 17}, {28, 28}), 3.0);
                           QPainterPath lens;
                           lens.addEllipse(QPointF(11.5, 11.5), 8, 8);
                           Filled(p, lens, QColor(255, 255, 255, 160));
                       }});
    cursors.push_back({"CUR_SKEWHORZ", {16, 16}, [](QPainter& p) { Skew(p, true); }});
    cursors.push_back({"CUR_SKEWVERT", {16, 16}, [](QPainter& p) { Skew(p, false); }});
    cursors.push_back({"CUR_COLORPICKER", {1, 30}, [](QPainter& p) {
                           QPainterPath tube;
                           tube.moveTo(1.5, 30.5);
                           tube.lineTo(3.5, 24.5);
                           tube.lineTo(17.5, 10.5);
                           tube.lineTo(21.5, 14.5);
                           tube.lineTo(7.5, 28.5);
                           tube.closeSubpath();
                           Filled(p, tube, Qt::white);
                           QPainterPath bulb;
                           bulb.addEllipse(QPointF(24, 8), 5, 5);
                           Filled(p, bulb, Qt::black);
                       }});
    cursors.push_back({"CUR_TEXT", {16, 16}, [](QPainter& p) {
                           QPainterPath beam;
                           beam.moveTo(12, 5.5);
                           beam.lineTo(20, 5.5);
                           beam.moveTo(16, 5.5);
                           beam.lineTo(16, 26.5);
                           beam.moveTo(12, 26.5);
                           beam.lineTo(20, 26.5);
                           Outline(p, beam);
                       }});
    cursors.push_back({"CUR_GRADIENTFILL", {7, 7}, [](QPainter& p) {
                           ToolCross(p);
                           QLinearGradient ramp(14, 0, 29, 0);
                           ramp.setColorAt(0, Qt::black);
                           ramp.setColorAt(1, Qt::white);
                           QPainterPath box;
                           box.addRect(14.5, 16.5, 14, 10);
                           Filled(p, box, Qt::white);
                           p.fillRect(QRectF(15, 17, 13, 9), ramp);
                       }});
    cursors.push_back({"CUR_CROP", {7, 7}, [](QPainter& p) {
                           ToolCross(p);
                           QPainterPath marks;
                           marks.moveTo(17.5, 13.5);
                           marks.lineTo(17.5, 26.5);
                           marks.lineTo(29.5, 26.5);
                           marks.moveTo(13.5, 17.5);
                           marks.lineTo(25.5, 17.5);
                           marks.lineTo(25.5, 29.5);
                           Outline(p, marks, 2.0);
                       }});
    cursors.push_back({"CUR_FILL", {7, 7}, [](QPainter& p) {
                           ToolCross(p);
                           QPainterPath bucket;
                           bucket.moveTo(15.5, 18.5);
                           bucket.lineTo(22.5, 12.5);
                           bucket.lineTo(29.5, 19.5);
                           bucket.lineTo(22.5, 26.5);
                           bucket.closeSubpath();
                           Filled(p, bucket, Qt::white);
                           QPainterPath drip;
                           drip.addEllipse(QPointF(15.5, 24), 2, 3);
                           Filled(p, drip, Qt::black);
                       }});
    cursors.push_back({"CUR_HORIZON", {7, 7}, [](QPainter& p) {
                           ToolCross(p);
                           Outline(p, Line({13, 26}, {30, 19}), 2.0);
                           QPainterPath level;
                           level.moveTo(13, 22.5);
                           level.lineTo(30, 22.5);
                           Outline(p, level);
                       }});
    cursors.push_back({"CUR_WHITEBALANCE", {7, 7}, [](QPainter& p) {
                           ToolCross(p);
                           QPainterPath grey;
                           grey.addEllipse(QPointF(22, 22), 7, 7);
                           Filled(p, grey, QColor(128, 128, 128));
                           QPainterPath white;
                           white.moveTo(22, 16);
                           white.arcTo(QRectF(16, 16, 12, 12), 90, 180);
                           white.closeSubpath();
                           p.setPen(Qt::NoPen);
                           p.setBrush(Qt::white);
                           p.drawPath(white);
                       }});
    const char* const turns[] = {"CUR_ROTATE_N", "CUR_ROTATE_NE", "CUR_ROTATE_E", "CUR_ROTATE_SE",
                                 "CUR_ROTATE_S", "CUR_ROTATE_SW", "CUR_ROTATE_W", "CUR_ROTATE_NW"};
    for (int step = 0; step < 8; ++step)
        cursors.push_back({turns[step], {16, 16}, [step](QPainter& p) { Rotate(p, step); }});
    cursors.push_back({"CUR_ALTERNATE_CURSOR", {1, 1}, [](QPainter& p) {
                           Filled(p, Pointer(), Qt::black);
                           Target(p, QPointF(22, 22), 4);
                       }});
    cursors.push_back({"CUR_ALTERNATE_CURSOR_REFPOINT", {16, 16},
                       [](QPainter& p) { Target(p, QPointF(16, 16), 7); }});
    return cursors;
}

// A .cur file of one 32-bit picture: directory, BITMAPINFOHEADER of twice the height, the colour
// rows and the mask rows (1 where the picture is fully transparent), both bottom-up.
std::vector<unsigned char> CursorFile(const QImage& picture, QPoint hotSpot)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    constexpr std::uint32_t kHeader = 40;
    constexpr std::uint32_t kMaskStride = ((kSide + 31) / 32) * 4;
    const std::uint32_t bytes = kHeader + kSide * kSide * 4 + kMaskStride * kSide;
    std::vector<unsigned char> out;
    lw::AppendLE16(out, 0);
    lw::AppendLE16(out, 2); // a cursor
    lw::AppendLE16(out, 1);
    out.push_back(kSide);
    out.push_back(kSide);
    out.push_back(0);
    out.push_back(0);
    lw::AppendLE16(out, static_cast<std::uint16_t>(hotSpot.x()));
    lw::AppendLE16(out, static_cast<std::uint16_t>(hotSpot.y()));
    lw::AppendLE32(out, bytes);
    lw::AppendLE32(out, 6 + 16);
    lw::AppendLE32(out, kHeader);
    lw::AppendLE32(out, kSide);
    lw::AppendLE32(out, kSide * 2);
    lw::AppendLE16(out, 1);
    lw::AppendLE16(out, 32);
    for (int i = 0; i < 6; ++i)
        lw::AppendLE32(out, i == 1 ? kSide * kSide * 4 : 0);
    for (int y = kSide - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < kSide; ++x)
            lw::AppendLE32(out, row[x]);
    }
    for (int y = kSide - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (std::uint32_t byte = 0; byte < kMaskStride; ++byte) {
            unsigned char bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = static_cast<int>(byte * 8) + bit;
                if (x >= kSide || (row[x] >> 24) == 0)
                    bits |= static_cast<unsigned char>(0x80 >> bit);
            }
            out.push_back(bits);
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::vector<Cursor> cursors = Cursors();
    std::ostringstream out;
    out << "// Generated by generators/Cursors.cpp; do not edit.\n"
           "#include \"resources/ProgramResources.h\"\n\n"
           "namespace lwres {\n"
           "namespace {\n";
    for (std::size_t i = 0; i < cursors.size(); ++i) {
        QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            cursors[i].draw(p);
        }
        const std::vector<unsigned char> bytes = CursorFile(image, cursors[i].hotSpot);
        out << "const unsigned char kCursor" << i << "[] = {";
        for (std::size_t b = 0; b < bytes.size(); ++b)
            out << (b % 16 ? " " : "\n    ") << static_cast<unsigned>(bytes[b]) << ",";
        out << "\n};\n";
    }
    out << "} // namespace\n\n"
           "extern const EmbeddedResource kProgramCursors[];\n"
           "extern const std::size_t kProgramCursorCount;\n"
           "const EmbeddedResource kProgramCursors[] = {\n";
    for (std::size_t i = 0; i < cursors.size(); ++i)
        out << "    {\"" << cursors[i].name << "\", 0, kCursor" << i << ", sizeof kCursor" << i << "},\n";
    out << "};\n"
           "const std::size_t kProgramCursorCount = "
        << cursors.size() << ";\n} // namespace lwres\n";
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << out.str();
    return file.good() ? 0 : 1;
}
