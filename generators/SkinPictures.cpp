// Draws the picture of a skin from its descriptor and writes it as a JPEG file. The descriptor says
// where each named piece lies; this program paints, at those places, what the piece shows: a window
// frame for the form skins, the classic button and the edit frame for the controls skin, tool-bar
// backgrounds, and button faces with a pictogram chosen by the piece's name for everything else.
// Pieces that share an origin are drawn once, in the look of the first phase that uses it.
//
// Usage: SkinPictures <descriptor> <output.jpg> [<width> <height>]
// Without a size the picture is as large as the pieces need.
//
// Second use: SkinPictures --strip <output.bmp> <side> <name>... draws the pictograms of the names
// side by side, each <side> pixels square, on magenta (the transparent colour of image lists), as
// a 24-bit BMP: the menu and button pictures of windows built in code.
#include <QColor>
#include <QImage>
#include <QBrush>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <tinyxml.h>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- The descriptor ------------------------------------------------------------------------

struct Piece {
    // The descriptor section the piece came from: Snippets, ButtonPhases or BorderPhases.
    // DrawPiece and IsObjectPart choose by it first, so the same name can mean different things in
    // two sections.
    std::string group;
    std::string name;
    // One size serves all phases of a piece; only the origin differs between them.
    int w = 0;
    int h = 0;
    // Load stores no piece without at least one origin, which is why RectOf can index phase 0
    // unchecked.
    std::vector<QPoint> origins; // one for a snippet, one per given phase otherwise
};

struct Descriptor {
    // Kept after loading because Metric still reads border and title sizes from it while the
    // windows are drawn.
    TiXmlDocument doc;
    std::vector<Piece> pieces;

    // Returns the first match in descriptor order, so a repeated name is found at its first entry.
    // The pointer leads into the pieces vector and holds only as long as that vector does not
    // change.
    const Piece* Find(const std::string& group, const std::string& name) const
    {
        for (const Piece& p : pieces)
            if (p.group == group && p.name == name)
                return &p;
        // An absent piece is a normal result: DrawObjects leaves out the object that needs it.
        return nullptr;
    }
    // An attribute of a top-level element (or of a child of one), as a number.
    int Metric(const char* element, const char* child, const char* attribute, int fallback) const
    {
        // The sections stand directly under the document rather than under one common root
        // element, so the search starts at the document itself.
        const TiXmlElement* e = doc.FirstChildElement(element);
        if (e && child)
            e = e->FirstChildElement(child);
        // The fallback is stored first because QueryIntAttribute leaves the value alone when the
        // attribute is missing or is no number. A missing element ends in the same result.
        int value = fallback;
        if (e)
            e->QueryIntAttribute(attribute, &value);
        return value;
    }
};

// Collects the integers of a text in order and treats other characters as separators, so commas,
// blanks and line breaks all work. "4, 8 16" gives 4, 8, 16. A decimal point separates too: "1.5"
// is read as 1 and 5.
std::vector<int> Numbers(const char* text)
{
    std::vector<int> numbers;
    const char* t = text;
    while (*t) {
        if (*t == '-' || (*t >= '0' && *t <= '9')) {
            char* end = nullptr;
            numbers.push_back(static_cast<int>(std::strtol(t, &end, 10)));
            // Reading goes on right behind the last digit, so a number needs no separator before a
            // following negative one: "10-20" gives 10 and -20.
            t = end;
        } else {
            ++t;
        }
    }
    return numbers;
}

// Fills the piece list section by section, in document order within each section. That order
// matters later: Find takes the first match, and main keeps it for pieces of equal area. The
// result is false only if the file cannot be read or parsed; missing sections and entries with the
// wrong count of numbers are passed over.
bool Load(const char* file, Descriptor& d)
{
    if (!d.doc.LoadFile(file))
        return false;
    for (const char* group : {"Snippets", "ButtonPhases", "BorderPhases"}) {
        const TiXmlElement* g = d.doc.FirstChildElement(group);
        // A section that is not in the file gives a null start and therefore no turn of the loop.
        for (const TiXmlElement* e = g ? g->FirstChildElement() : nullptr; e; e = e->NextSiblingElement()) {
            // GetText returns null for an element without text, while Numbers reads through its
            // pointer at once, so null has to be replaced here.
            const std::vector<int> n = Numbers(e->GetText() ? e->GetText() : "");
            Piece p;
            p.group = group;
            // The element's tag is the piece's name, and the rest of the program picks the drawing
            // by it.
            p.name = e->Value();
            // A snippet gives two corners, the second one exclusive: "10, 20, 26, 36" becomes a
            // piece of 16 x 16 at (10, 20). It has exactly one origin.
            if (p.group == "Snippets" && n.size() == 4) {
                p.w = n[2] - n[0];
                p.h = n[3] - n[1];
                p.origins.push_back(QPoint(n[0], n[1]));
            } else if (p.group != "Snippets" && n.size() >= 4) {
                // A phased piece gives its size and then one x, y pair per phase: "16, 16, 0, 40,
                // 16, 40" is 16 x 16 with phase 0 at (0, 40) and phase 1 at (16, 40). A single
                // number left over at the end is ignored.
                p.w = n[0];
                p.h = n[1];
                for (std::size_t i = 2; i + 1 < n.size(); i += 2)
                    p.origins.push_back(QPoint(n[i], n[i + 1]));
            } else {
                // An entry with another count of numbers is dropped silently; it is neither drawn
                // nor counted in the picture's size.
                continue;
            }
            d.pieces.push_back(p);
        }
    }
    return true;
}

// The phase must be below the number of origins. The right and bottom of a QRect are inclusive: a
// piece at x = 10 with a width of 16 has right() = 25, which is why main adds 1 when it works out
// the picture's size.
QRect RectOf(const Piece& p, std::size_t phase = 0)
{
    return QRect(p.origins[phase], QSize(p.w, p.h));
}

// ---- Colours ---------------------------------------------------------------------------------

const QColor kBackground(235, 236, 238);
const QColor kInk(52, 60, 78);
const QColor kBlue(44, 104, 196);
const QColor kLightBlue(120, 170, 230);
const QColor kRed(200, 52, 40);
const QColor kGreen(46, 150, 70);
const QColor kYellow(240, 192, 48);
const QColor kPaper(252, 252, 250);
const QColor kGrey(150, 154, 162);

// Blends channel by channel from a at t = 0 to b at t = 1; t is expected within that range. The
// cast cuts off decimals, so 0.5 is added first to round to the nearest value: from 196 to 122 at
// t = 0.25 gives 196 - 18.5 + 0.5 = 178. Alpha is not carried over, so the result is opaque.
QColor Mix(const QColor& a, const QColor& b, double t)
{
    return QColor(static_cast<int>(a.red() + (b.red() - a.red()) * t + 0.5),
                  static_cast<int>(a.green() + (b.green() - a.green()) * t + 0.5),
                  static_cast<int>(a.blue() + (b.blue() - a.blue()) * t + 0.5));
}

// ---- Pictograms ------------------------------------------------------------------------------
// Drawn in a 16 x 16 box; the painter is scaled to the button's pictogram area.

void Pen(QPainter& p, const QColor& c, double width = 1.4)
{
    // The width is in units of the 16 x 16 box and grows with the painter's scale: 1.4 becomes 2.8
    // pixels on a pictogram 32 pixels wide. The brush stays as it was, so callers that want a bare
    // outline have to clear it themselves.
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// A page whose upper right corner is cut off by 4 units, with two lines that draw the folded flap
// in the cut. Width and height have to be larger than 4 for the outline to keep its shape.
void Sheet(QPainter& p, double x, double y, double w, double h)
{
    Pen(p, kInk, 1.0);
    p.setBrush(kPaper);
    QPolygonF page;
    page << QPointF(x, y) << QPointF(x + w - 4, y) << QPointF(x + w, y + 4) << QPointF(x + w, y + h) << QPointF(x, y + h);
    p.drawPolygon(page);
    p.drawLine(QPointF(x + w - 4, y), QPointF(x + w - 4, y + 4));
    p.drawLine(QPointF(x + w - 4, y + 4), QPointF(x + w, y + 4));
}

// The tab and the back are drawn in both states. The open folder adds a lighter, slanted front
// over the lower part of the back, so it must come last.
void Folder(QPainter& p, bool open)
{
    Pen(p, QColor(150, 110, 30), 1.0);
    p.setBrush(QColor(214, 168, 60));
    p.drawRect(QRectF(1.5, 3.5, 5, 2));
    p.drawRect(QRectF(1.5, 5, 13, 9));
    if (open) {
        p.setBrush(kYellow);
        QPolygonF front;
        front << QPointF(3.5, 8) << QPointF(15.5, 8) << QPointF(13.5, 14) << QPointF(1.5, 14);
        p.drawPolygon(front);
    }
}

// The handle is drawn before the lens so that the disc covers its inner end. It leaves at 45
// degrees: 0.7 r on both axes is about r from the centre, on the rim. For the centre (7, 7) and r
// = 4.2 it runs from about 9.9 to 14.1 on both axes.
void Magnifier(QPainter& p, double cx, double cy, double r)
{
    Pen(p, kInk, 2.0);
    p.drawLine(QPointF(cx + r * 0.7, cy + r * 0.7), QPointF(cx + r * 1.7, cy + r * 1.7));
    Pen(p, kInk, 1.3);
    p.setBrush(QColor(210, 232, 250));
    p.drawEllipse(QPointF(cx, cy), r, r);
}

// The head is two strokes of 3.5 units that go back from the tip at 0.6 radians, about 34 degrees,
// on either side of the shaft. From (8, 8) to (14.5, 8) the angle is 0 and the strokes end near
// (11.6, 6) and (11.6, 10). The head's size does not depend on the arrow's length.
void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& c, double width = 1.6)
{
    Pen(p, c, width);
    p.drawLine(from, to);
    const double angle = std::atan2(to.y() - from.y(), to.x() - from.x());
    const double head = 3.5;
    p.drawLine(to, to - QPointF(std::cos(angle - 0.6) * head, std::sin(angle - 0.6) * head));
    p.drawLine(to, to - QPointF(std::cos(angle + 0.6) * head, std::sin(angle + 0.6) * head));
}

// A curved arrow around (8, 8): from the start angle over the span (degrees, counter-clockwise
// positive), with the head at its end.
void CurvedArrow(QPainter& p, double start, double span, const QColor& c, double radius = 5.5)
{
    Pen(p, c, 1.7);
    // Cleared because CurvedArrow is also called after Frame, which leaves a fill set; the arrow
    // itself consists of lines only.
    p.setBrush(Qt::NoBrush);
    const QRectF box(8 - radius, 8 - radius, 2 * radius, 2 * radius);
    // Qt takes arc angles in sixteenths of a degree, hence the factor 16.
    p.drawArc(box, static_cast<int>(start * 16), static_cast<int>(span * 16));
    const double end = (start + span) * std::numbers::pi / 180.0;
    // The sine is subtracted because y grows downwards while the angles count counter-clockwise. A
    // start of 20 with a span of 200 ends at 220 degrees, and with radius 5.5 the tip lies near
    // (3.8, 11.5), at the lower left.
    const QPointF tip(8 + radius * std::cos(end), 8 - radius * std::sin(end));
    const double dir = span > 0 ? 1.0 : -1.0;
    // The direction of travel at the tip, as a unit vector. For a negative span the sign turns, so
    // that the head still points forward. The two strokes then go 3 units back and 2.2 units to
    // either side along the radius.
    const QPointF tangent(-std::sin(end) * dir, -std::cos(end) * dir);
    const QPointF normal(std::cos(end), -std::sin(end));
    p.drawLine(tip, tip - tangent * 3.0 + normal * 2.2);
    p.drawLine(tip, tip - tangent * 3.0 - normal * 2.2);
}

void DashedShape(QPainter& p, bool ellipse)
{
    p.setPen(QPen(kInk, 1.2, Qt::DashLine));
    // The fill has alpha 0, so whatever lies behind the dashed outline stays visible.
    p.setBrush(QColor(255, 255, 255, 0));
    if (ellipse)
        p.drawEllipse(QRectF(2, 3.5, 12, 9));
    else
        p.drawRect(QRectF(2, 3.5, 12, 9));
}

// A loop left open at its end, with a solid tail that starts at the loop's last point, (5, 10).
void Lasso(QPainter& p)
{
    p.setPen(QPen(kInk, 1.2, Qt::DashLine));
    // drawPath fills an open path as if it were closed, so a brush left over from earlier drawing
    // would colour the loop.
    p.setBrush(Qt::NoBrush);
    QPainterPath loop;
    loop.moveTo(3, 9);
    loop.cubicTo(1, 2, 14, 1, 14, 7);
    loop.cubicTo(14, 11, 6, 12, 5, 10);
    p.drawPath(loop);
    Pen(p, kInk, 1.2);
    p.drawLine(QPointF(5, 10), QPointF(4, 15));
}

// Drawn from the handle down to the tip, each part covering the joint with the one before. Only
// the tip takes the given paint. Callers use it on top of other shapes, and it leaves the painter
// without a pen.
void Brush(QPainter& p, const QColor& paint)
{
    Pen(p, QColor(120, 80, 40), 2.2);
    p.drawLine(QPointF(14, 2), QPointF(7, 9));
    Pen(p, kGrey, 2.6);
    p.drawLine(QPointF(7.5, 8.5), QPointF(6, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(paint);
    QPainterPath tip;
    tip.moveTo(6.5, 9.5);
    tip.cubicTo(3, 10, 4, 13, 1.5, 15);
    tip.cubicTo(6, 15, 7.5, 13, 6.5, 9.5);
    p.drawPath(tip);
}

// The wooden point shares the edge from (2.5, 11) to (5, 13.5) with the body, so the two polygons
// meet without a gap.
void Pencil(QPainter& p)
{
    Pen(p, kInk, 1.0);
    p.setBrush(kYellow);
    QPolygonF body;
    body << QPointF(12, 1.5) << QPointF(14.5, 4) << QPointF(5, 13.5) << QPointF(2.5, 11);
    p.drawPolygon(body);
    p.setBrush(QColor(230, 200, 160));
    QPolygonF point;
    point << QPointF(2.5, 11) << QPointF(5, 13.5) << QPointF(1.5, 14.5);
    p.drawPolygon(point);
}

// The drop's colour tells the uses apart: paper white for WhiteBalance, red for Pipette.
void Pipette(QPainter& p, const QColor& drop)
{
    Pen(p, kInk, 2.6);
    p.drawLine(QPointF(13, 3), QPointF(11, 5));
    Pen(p, kInk, 1.2);
    p.setBrush(QColor(220, 230, 240));
    QPolygonF tube;
    tube << QPointF(11.5, 3.5) << QPointF(12.5, 4.5) << QPointF(5, 12) << QPointF(4, 11);
    p.drawPolygon(tube);
    p.drawLine(QPointF(4.5, 11.5), QPointF(2.5, 13.5));
    p.setBrush(drop);
    p.drawEllipse(QRectF(1, 12.5, 3.5, 3.5));
}

// The order makes the depth: the sheet behind ends at y = 6.5 and the body, which starts at y = 6,
// hides its lower edge. The printed page is then laid over the body.
void Printer(QPainter& p)
{
    Sheet(p, 4, 1.5, 8, 5);
    Pen(p, kInk, 1.0);
    p.setBrush(QColor(200, 204, 212));
    p.drawRoundedRect(QRectF(1.5, 6, 13, 6), 1.5, 1.5);
    p.setBrush(kPaper);
    p.drawRect(QRectF(4, 10, 8, 4.5));
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawRect(QRectF(11.5, 7.5, 1.5, 1.2));
}

// Stacked sheets, each 3.2 units lower than the one above it. The loop runs backwards so that
// sheet 0, the highest, is painted last and overlaps the others. With three sheets the lowest
// reaches y = 9.4 + 6 = 15.4, just inside the box; a fourth would leave it.
void Layers(QPainter& p, int count)
{
    Pen(p, kInk, 1.0);
    const QColor fills[] = {QColor(120, 170, 230), QColor(240, 200, 90), QColor(140, 200, 120)};
    for (int i = count - 1; i >= 0; --i) {
        p.setBrush(fills[i % 3]);
        QPolygonF layer;
        const double y = 3 + i * 3.2;
        layer << QPointF(8, y) << QPointF(15, y + 3) << QPointF(8, y + 6) << QPointF(1, y + 3);
        p.drawPolygon(layer);
    }
}

// The letters are built from lines and curves instead of a font, because Qt's text drawing needs a
// QGuiApplication and main creates none. A letter without a case draws nothing.
void Letter(QPainter& p, char which)
{
    Pen(p, kInk, 2.0);
    p.setBrush(Qt::NoBrush);
    switch (which) {
    case 'B': {
        // Two strokes in one path: the stem with the lower bowl, then the upper bowl from the top
        // of the stem. The brush was cleared above, so neither bowl is filled.
        QPainterPath b;
        b.moveTo(4, 2.5);
        b.lineTo(4, 13.5);
        b.lineTo(9, 13.5);
        b.cubicTo(13, 13.5, 13, 8, 9, 8);
        b.lineTo(4, 8);
        b.moveTo(4, 2.5);
        b.lineTo(8.5, 2.5);
        b.cubicTo(12, 2.5, 12, 8, 8.5, 8);
        p.setPen(QPen(kInk, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(b);
        break;
    }
    case 'I':
        p.drawLine(QPointF(9.5, 2.5), QPointF(6.5, 13.5));
        p.drawLine(QPointF(7, 2.5), QPointF(12, 2.5));
        p.drawLine(QPointF(4, 13.5), QPointF(9, 13.5));
        break;
    case 'U': {
        QPainterPath u;
        u.moveTo(4, 2);
        u.lineTo(4, 8);
        u.cubicTo(4, 12.5, 12, 12.5, 12, 8);
        u.lineTo(12, 2);
        p.drawPath(u);
        p.drawLine(QPointF(3, 14.5), QPointF(13, 14.5));
        break;
    }
    case 'S': {
        QPainterPath s;
        s.moveTo(12, 4);
        s.cubicTo(10, 1, 4, 2, 4.5, 5);
        s.cubicTo(5, 8, 12, 7.5, 11.5, 11);
        s.cubicTo(11, 14.5, 5, 14, 4, 11.5);
        p.drawPath(s);
        // The strike-through line has its own colour and comes after the letter so that it crosses
        // over it.
        Pen(p, kRed, 1.4);
        p.drawLine(QPointF(2, 8), QPointF(14, 8));
        break;
    }
    case 'T':
        Pen(p, kInk, 2.4);
        p.drawLine(QPointF(3, 3), QPointF(13, 3));
        p.drawLine(QPointF(8, 3), QPointF(8, 14));
        break;
    default: break;
    }
}

// Four lines of different lengths between x = 2 and x = 14: align 0 puts them at the left, 1 in
// the middle, and any other value at the right. The second line, 8 units long, starts at x = 2, 4
// or 6 accordingly.
void AlignedLines(QPainter& p, int align)
{
    Pen(p, kInk, 1.4);
    const double widths[] = {12, 8, 12, 6};
    for (int i = 0; i < 4; ++i) {
        const double w = widths[i];
        const double x = align == 0 ? 2 : (align == 1 ? 8 - w / 2 : 14 - w);
        p.drawLine(QPointF(x, 3 + i * 3.3), QPointF(x + w, 3 + i * 3.3));
    }
}

// drawPolygon joins the last point to the first, so callers list each corner only once.
void Frame(QPainter& p, const QPolygonF& shape, const QColor& fill)
{
    Pen(p, kInk, 1.1);
    p.setBrush(fill);
    p.drawPolygon(shape);
}

// Sixteen points, 22.5 degrees apart, lie alternately at radius 7 and 5.2, which gives eight
// teeth. The hub is a disc in the paper colour, not a hole, so the button face does not show
// through it.
void Gear(QPainter& p)
{
    Pen(p, kInk, 1.0);
    p.setBrush(QColor(170, 176, 190));
    QPolygonF teeth;
    for (int i = 0; i < 16; ++i) {
        const double a = i * std::numbers::pi / 8;
        const double r = (i % 2 == 0) ? 7 : 5.2;
        teeth << QPointF(8 + r * std::cos(a), 8 + r * std::sin(a));
    }
    p.drawPolygon(teeth);
    p.setBrush(kPaper);
    p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
}

// Eight rays, 45 degrees apart, start 1 unit outside the disc and end 2.8 units outside it,
// whatever the radius. The whole figure therefore needs r + 2.8 units around its centre.
void Sun(QPainter& p, double cx, double cy, double r)
{
    Pen(p, QColor(200, 140, 20), 1.2);
    for (int i = 0; i < 8; ++i) {
        const double a = i * std::numbers::pi / 4;
        p.drawLine(QPointF(cx + (r + 1) * std::cos(a), cy + (r + 1) * std::sin(a)),
                   QPointF(cx + (r + 2.8) * std::cos(a), cy + (r + 2.8) * std::sin(a)));
    }
    p.setBrush(kYellow);
    p.drawEllipse(QPointF(cx, cy), r, r);
}

// Used both for the Picture pictogram and for the program's logo, so a change here shows in both.
// The hills end at y = 13, above the frame's lower edge at 13.5.
void PictureFrame(QPainter& p)
{
    Pen(p, kInk, 1.0);
    p.setBrush(QColor(170, 210, 245));
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    QPolygonF hills;
    hills << QPointF(2, 13) << QPointF(6, 7) << QPointF(9, 10.5) << QPointF(11, 8.5) << QPointF(14, 13);
    p.drawPolygon(hills);
    p.setBrush(kYellow);
    p.drawEllipse(QPointF(11, 5.5), 1.6, 1.6);
}

// The lids are two curves between the corners (1, 8) and (15, 8), mirrored about y = 8. The pupil
// keeps the dark outline, so it stands out in any colour.
void Eye(QPainter& p, const QColor& pupil)
{
    Pen(p, kInk, 1.1);
    p.setBrush(kPaper);
    QPainterPath eye;
    eye.moveTo(1, 8);
    eye.cubicTo(5, 2.5, 11, 2.5, 15, 8);
    eye.cubicTo(11, 13.5, 5, 13.5, 1, 8);
    p.drawPath(eye);
    p.setBrush(pupil);
    p.drawEllipse(QPointF(8, 8), 2.8, 2.8);
}

void Check(QPainter& p)
{
    Pen(p, kGreen, 2.6);
    p.drawLine(QPointF(2.5, 8.5), QPointF(6.5, 12.5));
    p.drawLine(QPointF(6.5, 12.5), QPointF(13.5, 3.5));
}

void Cross(QPainter& p, const QColor& c)
{
    Pen(p, c, 2.6);
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

// A pictogram for the piece's name; false for a name without one.
bool Pictogram(QPainter& p, const std::string& n)
{
    // Names are compared exactly, with upper and lower case distinct. Pen and brush are left as
    // the last helper set them, so a branch that adds its own shapes sets what it needs first. For
    // an unknown name the painter is not touched, and the caller decides what to do:
    // ButtonPictogram draws a grey disc, DrawStrip gives up.
    if (n == "New") {
        Sheet(p, 3, 1.5, 10, 13);
        Sun(p, 12, 4, 1.5);
    } else if (n == "Open" || n == "FileBrowser") {
        Folder(p, n == "Open");
        if (n == "FileBrowser")
            Magnifier(p, 10, 9, 2.8);
    } else if (n == "Save") {
        Pen(p, kInk, 1.0);
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
        p.setBrush(kPaper);
        p.drawRect(QRectF(4, 1.5, 8, 5));
        p.setBrush(QColor(200, 204, 212));
        p.drawRect(QRectF(4, 9.5, 8, 5));
    } else if (n == "Print" || n == "Printer") {
        Printer(p);
    } else if (n == "Undo" || n == "Redo") {
        // Undo runs counter-clockwise over the top from 20 to 220 degrees; Redo is its mirror
        // image, clockwise from 160 to -40 degrees.
        CurvedArrow(p, n == "Undo" ? 20 : 160, n == "Undo" ? 200 : -200, kBlue);
    } else if (n == "PicBrowser" || n == "SlideShow") {
        Pen(p, kInk, 1.0);
        p.setBrush(QColor(60, 64, 72));
        p.drawRect(QRectF(1, 3, 14, 10));
        p.setBrush(QColor(170, 210, 245));
        if (n == "PicBrowser") {
            p.drawRect(QRectF(2.5, 5, 5, 6));
            p.drawRect(QRectF(8.5, 5, 5, 6));
        } else {
            p.drawRect(QRectF(2.5, 4.5, 11, 7));
            p.setBrush(kGreen);
            QPolygonF play;
            play << QPointF(6.5, 6) << QPointF(10.5, 8) << QPointF(6.5, 10);
            p.drawPolygon(play);
        }
    } else if (n == "LayerWin") {
        Layers(p, 3);
    } else if (n == "OneClick") {
        Pen(p, kInk, 1.0);
        p.setBrush(kYellow);
        QPolygonF bolt;
        bolt << QPointF(9, 1) << QPointF(3, 9) << QPointF(7.5, 9) << QPointF(6, 15) << QPointF(13, 6) << QPointF(8.5, 6);
        p.drawPolygon(bolt);
    } else if (n == "FxBrCtr") {
        Sun(p, 8, 8, 3.5);
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        // The pie starts at the top and spans 180 degrees counter-clockwise, which darkens the
        // left half of the sun.
        p.drawPie(QRectF(4.5, 4.5, 7, 7), 90 * 16, 180 * 16);
    } else if (n == "FxGamma") {
        Pen(p, kInk, 1.0);
        p.setBrush(kPaper);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        Pen(p, kBlue, 1.6);
        QPainterPath curve;
        curve.moveTo(2, 14);
        curve.cubicTo(3, 5, 8, 3, 14, 2);
        p.setBrush(Qt::NoBrush);
        p.drawPath(curve);
    } else if (n == "FxRGB") {
        p.setPen(Qt::NoPen);
        // The three discs have an alpha of 200, so the earlier ones show through where they
        // overlap.
        p.setBrush(QColor(230, 40, 40, 200));
        p.drawEllipse(QPointF(6, 6), 4, 4);
        p.setBrush(QColor(40, 180, 60, 200));
        p.drawEllipse(QPointF(10, 6), 4, 4);
        p.setBrush(QColor(40, 90, 230, 200));
        p.drawEllipse(QPointF(8, 10.5), 4, 4);
    } else if (n == "AutoContrast" || n == "AutoColor") {
        Pen(p, kInk, 1.0);
        if (n == "AutoContrast") {
            p.setBrush(kPaper);
            p.drawEllipse(QPointF(7, 9), 5.5, 5.5);
            p.setBrush(kInk);
            p.drawPie(QRectF(1.5, 3.5, 11, 11), 90 * 16, 180 * 16);
        } else {
            const QColor slices[] = {kRed, kYellow, kGreen, kBlue};
            for (int i = 0; i < 4; ++i) {
                p.setBrush(slices[i]);
                // The quarters follow each other counter-clockwise from the right: red at the
                // upper right, yellow at the upper left, green at the lower left, blue at the
                // lower right.
                p.drawPie(QRectF(1.5, 3.5, 11, 11), i * 90 * 16, 90 * 16);
            }
        }
        // Both automatic corrections share this small plus sign at the upper right.
        Pen(p, QColor(200, 140, 20), 1.3);
        p.drawLine(QPointF(13, 1), QPointF(13, 6));
        p.drawLine(QPointF(10.5, 3.5), QPointF(15.5, 3.5));
    } else if (n == "WhiteBalance") {
        Pipette(p, kPaper);
    } else if (n == "Warp") {
        Pen(p, kBlue, 1.5);
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 3; ++i) {
            QPainterPath wave;
            const double y = 4 + i * 4;
            wave.moveTo(1, y);
            wave.cubicTo(5, y - 3, 7, y + 3, 11, y);
            wave.cubicTo(13, y - 2, 14, y, 15, y);
            p.drawPath(wave);
        }
    } else if (n == "Pennora") {
        Pen(p, kInk, 1.0);
        p.setBrush(QColor(222, 190, 140));
        p.drawEllipse(QRectF(1, 2.5, 14, 11));
        // The hole in the palette is painted in the skin's background colour; it is not cut out.
        p.setBrush(kBackground);
        p.drawEllipse(QPointF(10, 10), 1.6, 1.6);
        p.setPen(Qt::NoPen);
        const QColor dabs[] = {kRed, kYellow, kGreen, kBlue};
        for (int i = 0; i < 4; ++i) {
            p.setBrush(dabs[i]);
            p.drawEllipse(QPointF(4 + i * 2.5, 5.5 + (i % 2)), 1.4, 1.4);
        }
    } else if (n == "FxBrowser") {
        Pen(p, kInk, 0.8);
        const QColor tiles[] = {kRed, kYellow, kGreen, kBlue};
        for (int i = 0; i < 4; ++i) {
            p.setBrush(tiles[i]);
            // The remainder gives the column and the quotient the row: tile 2 has column 0 and row
            // 1 and so lies at (1.5, 8.5).
            p.drawRect(QRectF(1.5 + (i % 2) * 7, 1.5 + (i / 2) * 7, 6, 6));
        }
    } else if (n == "Zoom" || n == "Search") {
        if (n == "Search")
            Sheet(p, 1, 1, 9, 12);
        Magnifier(p, 7, 7, 4.2);
    } else if (n == "Zoom100") {
        Magnifier(p, 7, 7, 4.5);
        Pen(p, kInk, 1.2);
        p.drawLine(QPointF(5.5, 5), QPointF(5.5, 9));
        p.drawLine(QPointF(8.5, 5), QPointF(8.5, 9));
    } else if (n == "ZoomFit" || n == "WholePic") {
        Pen(p, kInk, 1.0);
        p.setBrush(kPaper);
        p.drawRect(QRectF(3.5, 4.5, 9, 7));
        Arrow(p, QPointF(5.5, 6.5), QPointF(1.5, 1.5), kBlue, 1.2);
        Arrow(p, QPointF(10.5, 9.5), QPointF(14.5, 14.5), kBlue, 1.2);
    } else if (n == "Mover") {
        Arrow(p, QPointF(8, 8), QPointF(8, 1.5), kInk);
        Arrow(p, QPointF(8, 8), QPointF(8, 14.5), kInk);
        Arrow(p, QPointF(8, 8), QPointF(1.5, 8), kInk);
        Arrow(p, QPointF(8, 8), QPointF(14.5, 8), kInk);
    } else if (n == "SelRect" || n == "SelNew") {
        DashedShape(p, false);
    } else if (n == "SelEllipse") {
        DashedShape(p, true);
    } else if (n == "SelAdd" || n == "SelSub") {
        p.setPen(QPen(kInk, 1.1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(1.5, 1.5, 9, 8));
        p.drawRect(QRectF(5.5, 6.5, 9, 8));
        Pen(p, n == "SelAdd" ? kGreen : kRed, 1.8);
        p.drawLine(QPointF(8, 11), QPointF(12, 11));
        if (n == "SelAdd")
            p.drawLine(QPointF(10, 9), QPointF(10, 13));
    } else if (n == "SelLasso" || n == "SelMagnLasso") {
        Lasso(p);
        if (n == "SelMagnLasso") {
            Pen(p, kRed, 2.0);
            p.setBrush(Qt::NoBrush);
            // The lower half of a circle with two short legs above its ends: a magnet that opens
            // upwards, laid over the lasso.
            p.drawArc(QRectF(9, 9, 6, 6), 180 * 16, 180 * 16);
            p.drawLine(QPointF(9, 12), QPointF(9, 10));
            p.drawLine(QPointF(15, 12), QPointF(15, 10));
        }
    } else if (n == "SelPaint") {
        p.setPen(QPen(kInk, 1.1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(1.5, 1.5, 10, 10));
        Brush(p, kRed);
    } else if (n == "MagicWand") {
        Pen(p, kInk, 2.0);
        p.drawLine(QPointF(2, 14), QPointF(10, 6));
        Sun(p, 11.5, 4.5, 1.6);
    } else if (n == "Crop") {
        Pen(p, kInk, 1.8);
        p.drawLine(QPointF(4, 1), QPointF(4, 12));
        p.drawLine(QPointF(4, 12), QPointF(15, 12));
        p.drawLine(QPointF(1, 4), QPointF(12, 4));
        p.drawLine(QPointF(12, 4), QPointF(12, 15));
    } else if (n == "Horizon") {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(170, 210, 245));
        p.drawRect(QRectF(1, 2, 14, 7));
        p.setBrush(kGreen);
        p.drawRect(QRectF(1, 9, 14, 5));
        Pen(p, kRed, 1.4);
        p.drawLine(QPointF(1, 11), QPointF(15, 7));
    } else if (n == "Text") {
        Letter(p, 'T');
    } else if (n == "Gradient") {
        QLinearGradient g(1, 0, 15, 0);
        g.setColorAt(0, kInk);
        g.setColorAt(1, kPaper);
        Pen(p, kInk, 1.0);
        p.setBrush(g);
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
    } else if (n == "Paint" || n == "PaintBrush") {
        Brush(p, kBlue);
    } else if (n == "Pen") {
        Pencil(p);
    } else if (n == "Pipette") {
        Pipette(p, kRed);
    } else if (n == "RedEyes") {
        Eye(p, kRed);
    } else if (n == "View") {
        Eye(p, kInk);
    } else if (n == "Smooth") {
        Pen(p, kBlue, 1.0);
        p.setBrush(kLightBlue);
        QPainterPath drop;
        drop.moveTo(8, 1.5);
        drop.cubicTo(12, 7, 13, 9, 13, 10.5);
        drop.cubicTo(13, 16, 3, 16, 3, 10.5);
        drop.cubicTo(3, 9, 4, 7, 8, 1.5);
        p.drawPath(drop);
    } else if (n == "Sharpen") {
        Frame(p, QPolygonF() << QPointF(8, 1) << QPointF(13, 15) << QPointF(3, 15), kLightBlue);
    } else if (n == "Clone") {
        Pen(p, kInk, 1.0);
        p.setBrush(QColor(160, 110, 70));
        p.drawRect(QRectF(6.5, 1.5, 3, 6));
        p.drawEllipse(QRectF(5, 0.5, 6, 3));
        p.setBrush(kGrey);
        p.drawRoundedRect(QRectF(2.5, 7.5, 11, 4), 1, 1);
        p.setBrush(kRed);
        p.drawRect(QRectF(2.5, 12.5, 11, 2));
    } else if (n == "FloodFill") {
        Pen(p, kInk, 1.0);
        p.setBrush(QColor(200, 204, 212));
        p.drawPolygon(QPolygonF() << QPointF(2, 7) << QPointF(8, 1) << QPointF(14, 7) << QPointF(8, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(13.5, 12), 1.8, 2.4);
    } else if (n == "ObjectScale" || n == "KeepAspectRatio") {
        Frame(p, QPolygonF() << QPointF(1.5, 6.5) << QPointF(9.5, 6.5) << QPointF(9.5, 14.5) << QPointF(1.5, 14.5),
              kLightBlue);
        if (n == "ObjectScale") {
            Arrow(p, QPointF(6, 10), QPointF(14, 2), kInk, 1.4);
        } else {
            Pen(p, kInk, 1.4);
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(8.5, 1.5, 6, 4), 2, 2);
            p.drawRoundedRect(QRectF(11.5, 4.5, 3, 5), 1.5, 1.5);
        }
    } else if (n == "ObjectRotate" || n == "ObjectRotateLeft" || n == "ObjectRotateRight") {
        Frame(p, QPolygonF() << QPointF(8, 3) << QPointF(13, 8) << QPointF(8, 13) << QPointF(3, 8), kLightBlue);
        if (n == "ObjectRotate")
            CurvedArrow(p, 100, 260, kInk, 7);
        else
            CurvedArrow(p, n == "ObjectRotateLeft" ? 45 : 135, n == "ObjectRotateLeft" ? 90 : -90, kInk, 7);
    } else if (n == "ObjectSkew") {
        Frame(p, QPolygonF() << QPointF(5, 3) << QPointF(15, 3) << QPointF(11, 13) << QPointF(1, 13), kLightBlue);
    } else if (n == "ObjectDeformation") {
        Frame(p, QPolygonF() << QPointF(2, 2) << QPointF(14, 4) << QPointF(12, 14) << QPointF(4, 11), kLightBlue);
    } else if (n == "ObjectPerspective") {
        Frame(p, QPolygonF() << QPointF(5, 3) << QPointF(11, 3) << QPointF(15, 13) << QPointF(1, 13), kLightBlue);
    } else if (n == "ObjectRotate90Left" || n == "ObjectRotate90Right" || n == "ObjectRotate180") {
        Frame(p, QPolygonF() << QPointF(4.5, 4.5) << QPointF(11.5, 4.5) << QPointF(11.5, 11.5) << QPointF(4.5, 11.5),
              kLightBlue);
        // The half turn sweeps the whole upper half. Both quarter turns end at the top: the left
        // one comes from the right side at 0 degrees, the right one from the left side at 180.
        if (n == "ObjectRotate180")
            CurvedArrow(p, 0, 180, kInk, 7);
        else
            CurvedArrow(p, n == "ObjectRotate90Left" ? 0 : 180, n == "ObjectRotate90Left" ? 90 : -90, kInk, 7);
    } else if (n == "ObjectMirrorHorz") {
        Frame(p, QPolygonF() << QPointF(7, 3) << QPointF(7, 13) << QPointF(1, 13), kLightBlue);
        Frame(p, QPolygonF() << QPointF(9, 3) << QPointF(9, 13) << QPointF(15, 13), kPaper);
    } else if (n == "ObjectMirrorVert") {
        Frame(p, QPolygonF() << QPointF(3, 7) << QPointF(13, 7) << QPointF(3, 1), kLightBlue);
        Frame(p, QPolygonF() << QPointF(3, 9) << QPointF(13, 9) << QPointF(3, 15), kPaper);
    } else if (n == "ObjectOrderOneUp" || n == "ObjectOrderOneDown") {
        Layers(p, 2);
        // One arrow serves both directions, its ends swapped: up goes from y = 9 to y = 2, down
        // the other way.
        const bool up = n == "ObjectOrderOneUp";
        Arrow(p, QPointF(13, up ? 9 : 2), QPointF(13, up ? 2 : 9), kRed, 1.5);
    } else if (n == "BrushDlg") {
        Pen(p, kInk, 1.0);
        p.setBrush(kPaper);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(kBlue);
        p.drawRect(QRectF(1.5, 1.5, 13, 3));
        Brush(p, kRed);
    } else if (n == "Ok") {
        Check(p);
    } else if (n == "Cancel" || n == "Delete") {
        Cross(p, kRed);
    } else if (n == "Bold") {
        Letter(p, 'B');
    } else if (n == "Italic") {
        Letter(p, 'I');
    } else if (n == "Underline") {
        Letter(p, 'U');
    } else if (n == "Strikeout") {
        Letter(p, 'S');
    } else if (n == "TextAlignLeft") {
        AlignedLines(p, 0);
    } else if (n == "TextAlignCenter") {
        AlignedLines(p, 1);
    } else if (n == "TextAlignRight") {
        AlignedLines(p, 2);
    } else if (n == "ParentFolder") {
        Folder(p, false);
        Arrow(p, QPointF(8, 13), QPointF(8, 5.5), kGreen, 1.8);
    } else if (n == "Update" || n == "ResetParams") {
        // Two arrows of 150 degrees, half a turn apart, cover 90 to 240 and 270 to 420 degrees.
        // That leaves a gap of 30 degrees after each head.
        CurvedArrow(p, 90, 150, n == "Update" ? kGreen : kBlue);
        CurvedArrow(p, 270, 150, n == "Update" ? kGreen : kBlue);
    } else if (n == "Copy") {
        Sheet(p, 1, 1, 9, 11);
        Sheet(p, 6, 4, 9, 11);
    } else if (n == "Move") {
        Sheet(p, 1, 2, 9, 12);
        Arrow(p, QPointF(7, 9), QPointF(15, 9), kBlue, 1.8);
    } else if (n == "Rename") {
        Pen(p, kInk, 1.0);
        p.setBrush(kPaper);
        p.drawRect(QRectF(1.5, 4.5, 13, 7));
        Pen(p, kBlue, 1.3);
        p.drawLine(QPointF(10, 2), QPointF(10, 14));
        p.drawLine(QPointF(8.5, 2), QPointF(11.5, 2));
        p.drawLine(QPointF(8.5, 14), QPointF(11.5, 14));
    } else if (n == "Sort") {
        AlignedLines(p, 0);
        Arrow(p, QPointF(13, 2), QPointF(13, 14), kBlue, 1.4);
    } else if (n == "Filter") {
        Frame(p, QPolygonF() << QPointF(1.5, 2) << QPointF(14.5, 2) << QPointF(9.5, 8) << QPointF(9.5, 14)
                             << QPointF(6.5, 12) << QPointF(6.5, 8),
              kLightBlue);
    } else if (n == "Preferences") {
        Gear(p);
    } else if (n == "Tool") {
        Pen(p, kInk, 2.6);
        p.drawLine(QPointF(3, 13), QPointF(10, 6));
        Pen(p, kInk, 2.0);
        p.setBrush(Qt::NoBrush);
        // The jaw of the wrench: an arc of 270 degrees from 300 round to 210, which leaves the
        // quarter between 210 and 300 degrees open at its lower side.
        p.drawArc(QRectF(8, 1, 7, 7), 300 * 16, 270 * 16);
    } else if (n == "Exit") {
        Pen(p, kInk, 1.0);
        p.setBrush(QColor(160, 110, 70));
        p.drawRect(QRectF(2.5, 1.5, 7, 13));
        Arrow(p, QPointF(7, 8), QPointF(15, 8), kRed, 1.8);
    } else if (n == "ArrowsRight") {
        Pen(p, kBlue, 2.0);
        p.drawLine(QPointF(3, 3), QPointF(8, 8));
        p.drawLine(QPointF(8, 8), QPointF(3, 13));
        p.drawLine(QPointF(8, 3), QPointF(13, 8));
        p.drawLine(QPointF(13, 8), QPointF(8, 13));
    } else if (n == "ArrowsUp") {
        Pen(p, kBlue, 2.0);
        p.drawLine(QPointF(3, 8), QPointF(8, 3));
        p.drawLine(QPointF(8, 3), QPointF(13, 8));
        p.drawLine(QPointF(3, 13), QPointF(8, 8));
        p.drawLine(QPointF(8, 8), QPointF(13, 13));
    } else if (n == "TrashCan") {
        // A bin with a lid and three ribs.
        Pen(p, kInk, 1.0);
        p.setBrush(kGrey);
        p.drawRect(QRectF(2.5, 3.5, 11, 2));
        p.drawRect(QRectF(6.5, 1.5, 3, 2));
        p.setBrush(kPaper);
        p.drawPolygon(QPolygonF() << QPointF(3.5, 5.5) << QPointF(12.5, 5.5) << QPointF(11.5, 14.5)
                                  << QPointF(4.5, 14.5));
        Pen(p, kGrey, 1.0);
        for (double x : {6.0, 8.0, 10.0})
            p.drawLine(QPointF(x, 7.5), QPointF(x, 12.5));
    } else if (n == "Picture") {
        PictureFrame(p);
    } else if (n == "FastPreview") {
        Eye(p, kBlue);
        Pen(p, kYellow, 1.6);
        p.drawLine(QPointF(12, 1), QPointF(10, 5));
    } else if (n == "Foreground") {
        Layers(p, 2);
        // The eye is drawn after the layers and covers their middle.
        Eye(p, kInk);
    } else {
        return false;
    }
    return true;
}

// Greys the pictogram area for the disabled look.
void Fade(QImage& image, const QRect& area)
{
    // Works on every pixel of the area, so the button face behind the pictogram is greyed along
    // with it. The area has to lie inside the image.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The channels are weighted 3 : 6 : 1 for brightness, and the next line squeezes the
            // range 0 to 255 into 150 to 250. The ink colour (52, 60, 78) gives 594 / 10 = 59 and
            // then 150 + 23 = 173, so even dark lines end up pale.
            const int grey = (c.red() * 3 + c.green() * 6 + c.blue()) / 10;
            const int light = 150 + grey * 100 / 255;
            image.setPixelColor(x, y, QColor(light, light, light));
        }
    }
}

// ---- Button faces ------------------------------------------------------------------------------

// Phases of a tool-bar button: 0 normal, 1 hot, 2 pressed, 3 disabled, 4 down.
void ButtonFace(QPainter& p, const QRect& r, int phase)
{
    // The starting values are the normal look. The disabled phase changes only the border here;
    // its pale pictogram comes from Fade.
    QColor top(250, 251, 253), bottom(226, 230, 238), border(182, 188, 200);
    if (phase == 1) {
        top = QColor(232, 242, 254);
        bottom = QColor(200, 222, 250);
        border = QColor(96, 146, 214);
    } else if (phase == 2 || phase == 4) {
        top = phase == 2 ? QColor(170, 198, 238) : QColor(186, 210, 242);
        bottom = QColor(214, 228, 248);
        border = QColor(58, 104, 180);
    } else if (phase == 3) {
        border = QColor(206, 210, 218);
    }
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(Qt::NoPen);
    // The whole rectangle is filled first because the rounded face below leaves the corners free,
    // and those have to show the skin's background.
    p.setBrush(kBackground);
    p.drawRect(r);
    p.setPen(QPen(border, 1.0));
    p.setBrush(g);
    // Moving the edges in by half a pixel puts the outline, one pixel wide, on the centres of the
    // outermost pixels. Without it the smoothed line would spread over two pixels and past the
    // rectangle.
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
}

// The pictogram of the name in the button rectangle, shifted by a pixel when pressed.
void ButtonPictogram(QImage& image, const QRect& r, const std::string& name, int phase, int margin)
{
    // The pictogram takes the largest square left inside the margins. A button of 28 x 24 with a
    // margin of 4 gives a side of 16 and an offset of (6, 4). If nothing is left, the button stays
    // without a pictogram.
    const int side = std::min(r.width(), r.height()) - 2 * margin;
    if (side <= 0)
        return;
    const int shift = (phase == 2 || phase == 4) ? 1 : 0;
    const QRect area(r.left() + (r.width() - side) / 2 + shift, r.top() + (r.height() - side) / 2 + shift, side, side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Keeps strokes that leave the 16 x 16 box away from neighbouring pieces. The clip is set
    // before the transform, while coordinates still mean pixels of the image.
    p.setClipRect(r);
    // The move comes before the scale so that the offset counts in pixels; the other way round it
    // would be scaled as well.
    p.translate(area.topLeft());
    p.scale(side / 16.0, side / 16.0);
    const bool drawn = Pictogram(p, name);
    if (!drawn) {
        p.setPen(Qt::NoPen);
        p.setBrush(kGrey);
        p.drawEllipse(QPointF(8, 8), 4, 4);
    }
    // The painter finishes before Fade reads the drawn pixels back from the image and rewrites
    // them.
    p.end();
    if (phase == 3)
        Fade(image, area.intersected(r));
}

void ToolButton(QImage& image, const QRect& r, const std::string& name, int phase)
{
    {
        // The inner block closes this painter before ButtonPictogram opens its own: Qt allows one
        // active painter per image.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        ButtonFace(p, r, phase);
    }
    // Both margins lead to a pictogram of 16 pixels at common heights, 24 - 2 * 4 and 22 - 2 * 3,
    // which is drawn at its natural scale.
    ButtonPictogram(image, r, name, phase, r.height() >= 24 ? 4 : 3);
}

// The colour chooser: a face whose middle, (6, 4) to (24, 18), the chooser fills with its colour.
void ColorButton(QImage& image, const QRect& r, int phase)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    ButtonFace(p, r, phase);
    // Smoothing is turned off so that the box has hard edges and its inside is one plain colour up
    // to the outline.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(phase == 3 ? kGrey : kInk, 1));
    p.setBrush(kPaper);
    // With a pen of one pixel the outline runs through x = 5 and 25 and y = 3 and 19, which leaves
    // exactly 6 to 24 and 4 to 18 inside. The box has a fixed size and does not follow the
    // button's.
    p.drawRect(QRect(r.left() + 5, r.top() + 3, 20, 16));
}

// A brush tip button of the tutor: a soft or hard round tip of the button's number.
void BrushTipButton(QImage& image, const QRect& r, const std::string& name, int phase)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    ButtonFace(p, r, phase);
    // The number is the last character of the name, so it is a single digit. "BrushButton3" gives
    // 3 and a radius of 2 + 3 * 1.6 = 6.8.
    const int number = name.back() - '0';
    const double radius = 2.0 + number * 1.6;
    const QPointF centre(r.center().x() + 0.5 + (phase == 2 ? 1 : 0), r.center().y() + 0.5 + (phase == 2 ? 1 : 0));
    QRadialGradient tip(centre, radius);
    tip.setColorAt(0, kInk);
    // Odd numbers stay solid up to nine tenths of the radius and look hard; even ones begin to
    // fade at four tenths and look soft.
    tip.setColorAt(number % 2 ? 0.9 : 0.4, kInk);
    // The rim is the same ink with alpha 0, so only the opacity falls off and the button face
    // shows through.
    tip.setColorAt(1, QColor(kInk.red(), kInk.green(), kInk.blue(), 0));
    p.setPen(Qt::NoPen);
    p.setBrush(tip);
    p.drawEllipse(centre, radius, radius);
}

// ---- Frames of windows -----------------------------------------------------------------------

struct FrameLook {
    // LookOf fills these by position, so their order here and in its two lists has to stay the
    // same.
    QColor outline, border, titleTop, titleBottom, menuTop, menuBottom, client;
};

// Activity changes the outline, the border and the title bar; the menu and client colours are
// equal in both looks.
FrameLook LookOf(bool active)
{
    if (active)
        return {QColor(64, 78, 104), QColor(120, 148, 196), QColor(196, 216, 244), QColor(122, 156, 214),
                QColor(248, 249, 252), QColor(222, 228, 238), QColor(255, 255, 255)};
    return {QColor(120, 124, 132), QColor(176, 182, 194), QColor(228, 231, 236), QColor(188, 194, 206),
            QColor(248, 249, 252), QColor(222, 228, 238), QColor(255, 255, 255)};
}

// A window: outline and border, the title bar's gradient below the top border, an optional menu-bar
// band and the client area.
void Window(QImage& image, const QRect& r, bool active, int left, int top, int right, int bottom, int title, int menu)
{
    // Paints from back to front: the whole rectangle in the border colour, then the client area,
    // the title rows and the menu rows over it, and the outline last. Left, top, right and bottom
    // are border widths in pixels, and a height of 0 leaves its band out.
    const FrameLook look = LookOf(active);
    QPainter p(&image);
    p.fillRect(r, look.border);
    // The client area is what the borders, title and menu leave. A window of 100 x 80 with borders
    // of 4, a title of 18 and no menu has a client area of 92 x 54 that starts 22 pixels down.
    p.fillRect(QRect(r.left() + left, r.top() + top + title + menu, r.width() - left - right,
                     r.height() - top - bottom - title - menu),
               look.client);
    // The first row gets the top colour and the last row the bottom one: with 18 rows, row y is
    // mixed at y / 17. A single row would divide by zero and takes the top colour instead.
    for (int y = 0; y < title; ++y)
        p.fillRect(QRect(r.left() + left, r.top() + top + y, r.width() - left - right, 1),
                   Mix(look.titleTop, look.titleBottom, title > 1 ? double(y) / (title - 1) : 0));
    for (int y = 0; y < menu; ++y)
        p.fillRect(QRect(r.left() + left, r.top() + top + title + y, r.width() - left - right, 1),
                   Mix(look.menuTop, look.menuBottom, menu > 1 ? double(y) / (menu - 1) : 0));
    p.setPen(look.outline);
    p.setBrush(Qt::NoBrush);
    // drawRect with a pen covers one pixel more than the rectangle's width and height, so both are
    // reduced by 1 to keep the outline inside.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

// A caption or child-window button: 0 normal, 1 hot, 2 pressed.
void CaptionButton(QImage& image, const QRect& r, const std::string& name, int phase)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The word is searched for anywhere in the name, so the buttons whose names start with
    // MaxChild get the same symbols as the window's own. Close also selects the red face and the
    // white ink.
    const bool close = name.find("Close") != std::string::npos;
    QColor face = close ? QColor(214, 92, 76) : QColor(226, 234, 248);
    if (phase == 1)
        face = close ? QColor(236, 120, 100) : QColor(246, 250, 255);
    else if (phase == 2)
        face = close ? QColor(170, 60, 48) : QColor(176, 196, 228);
    p.setPen(QPen(QColor(70, 86, 120), 1.0));
    p.setBrush(face);
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    const QColor ink = close ? QColor(255, 255, 255) : QColor(40, 50, 70);
    // Buttons wider than 13 pixels get the thicker symbol line.
    p.setPen(QPen(ink, r.width() > 13 ? 1.6 : 1.3));
    p.setBrush(Qt::NoBrush);
    const QRectF inner = QRectF(r).adjusted(3.5, 3.5, -3.5, -3.5);
    if (name.find("Minimize") != std::string::npos) {
        p.drawLine(QPointF(inner.left(), inner.bottom()), QPointF(inner.right(), inner.bottom()));
    } else if (name.find("Maximize") != std::string::npos) {
        p.drawRect(inner);
        p.drawLine(QPointF(inner.left(), inner.top() + 1), QPointF(inner.right(), inner.top() + 1));
    } else if (name.find("Restore") != std::string::npos) {
        // Two overlapping outlines, each 2 pixels smaller than the inner area: one at the upper
        // right, one at the lower left.
        p.drawRect(inner.adjusted(2, 0, 0, -2));
        p.drawRect(inner.adjusted(0, 2, -2, 0));
    } else if (close) {
        p.drawLine(inner.topLeft(), inner.bottomRight());
        p.drawLine(inner.topRight(), inner.bottomLeft());
    }
}

// The program's logo: a small picture of hills under a sun in a round frame.
void Logo(QImage& image, const QRect& r)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The picture is a square at the left of the rectangle, centred vertically.
    const int side = std::min(r.width(), r.height());
    p.translate(r.left(), r.top() + (r.height() - side) / 2.0);
    p.scale(side / 16.0, side / 16.0);
    PictureFrame(p);
    // Five bars share the width beside the picture. At 100 x 20 the side is 20, the bars begin 26
    // pixels from the left and divide 70 pixels, so each gets 14, of which 2 are the gap. Their
    // colour runs from dark to light blue.
    if (r.width() > 2 * r.height()) {
        // A wide logo carries a stripe pattern beside its picture, in place of lettering.
        p.resetTransform();
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 5; ++i) {
            p.setBrush(Mix(QColor(40, 70, 140), QColor(120, 160, 220), i / 4.0));
            p.drawRoundedRect(QRectF(r.left() + side + 6 + i * (r.width() - side - 10) / 5.0, r.top() + r.height() * 0.35,
                                     (r.width() - side - 10) / 5.0 - 2, r.height() * 0.3),
                              2, 2);
        }
    }
}

// The scroll-bar band: the track's gradient across the bar with an end line at either end.
void ScrollBand(QImage& image, const QRect& r)
{
    // DrawObjects passes the rectangle from the left end piece to the right one, so the band is
    // drawn in one go and its two end lines fall on the outer edges of those pieces.
    QPainter p(&image);
    for (int y = 0; y < r.height(); ++y)
        p.fillRect(QRect(r.left(), r.top() + y, r.width(), 1),
                   Mix(QColor(226, 230, 238), QColor(246, 247, 250), r.height() > 1 ? double(y) / (r.height() - 1) : 0));
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), QColor(150, 158, 176));
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), QColor(150, 158, 176));
}

void ScrollArrow(QImage& image, const QRect& r, bool left, int phase)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QColor face = phase == 1 ? QColor(236, 244, 255) : (phase == 2 ? QColor(170, 196, 232) : QColor(214, 222, 236));
    p.setPen(QPen(QColor(110, 124, 156), 1.0));
    p.setBrush(face);
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    const double cx = r.left() + r.width() / 2.0;
    const double cy = r.top() + r.height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 50, 70));
    // The sign mirrors the triangle: its tip lies 2.5 pixels from the centre in the arrow's
    // direction and its base 1.5 pixels behind it.
    const double d = left ? -1 : 1;
    p.drawPolygon(QPolygonF() << QPointF(cx + 2.5 * d, cy) << QPointF(cx - 1.5 * d, cy - 3.2) << QPointF(cx - 1.5 * d, cy + 3.2));
}

// One part of the thumb: ends, gradient or the grip in the middle.
void ThumbPart(QImage& image, const QRect& r, const std::string& name, int phase)
{
    // Every part has the gradient and the edges at top and bottom. Only the parts named as the
    // left and right ends get an upright edge, so parts laid side by side form one thumb without
    // seams.
    QPainter p(&image);
    const QColor top = phase == 1 ? QColor(214, 230, 252) : (phase == 2 ? QColor(150, 178, 222) : QColor(192, 206, 230));
    const QColor bottom = phase == 1 ? QColor(170, 198, 240) : (phase == 2 ? QColor(120, 150, 200) : QColor(150, 170, 206));
    for (int y = 0; y < r.height(); ++y)
        p.fillRect(QRect(r.left(), r.top() + y, r.width(), 1), Mix(top, bottom, double(y) / std::max(1, r.height() - 1)));
    const QColor edge(84, 100, 138);
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), edge);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), edge);
    if (name == "GripperLeft")
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), edge);
    if (name == "GripperRight")
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), edge);
    if (name == "GripperCenter") {
        // Pairs of a dark and a light line, 3 pixels apart, look like ridges. A part 12 pixels
        // wide gets pairs at x = 2, 5 and 8. The ridges stay 4 pixels away from the top and the
        // bottom.
        for (int x = r.left() + 2; x < r.right() - 1; x += 3) {
            p.fillRect(QRect(x, r.top() + 4, 1, r.height() - 8), QColor(70, 86, 120));
            p.fillRect(QRect(x + 1, r.top() + 4, 1, r.height() - 8), QColor(236, 242, 252));
        }
    }
}

void ResizeGrip(QImage& image, const QRect& r, bool active)
{
    QPainter p(&image);
    // Filled with the border colour of a window in the same state, so that the grip blends into
    // the frame.
    p.fillRect(r, LookOf(active).border);
    for (int i = 0; i < 3; ++i) {
        // Six dots of 2 x 2 pixels form a triangle in the lower right corner. Turn i draws the i +
        // 1 dots of one diagonal: turn 0 the dot nearest the corner, turn 2 three dots up to 8
        // pixels further left or up.
        for (int j = 0; j <= i; ++j) {
            const int x = r.right() - 3 - j * 4;
            const int y = r.bottom() - 3 - (i - j) * 4;
            p.fillRect(QRect(x, y, 2, 2), QColor(70, 86, 120));
        }
    }
}

// ---- Controls ------------------------------------------------------------------------------------
// Edge strips are read by the kit as colour values with red in the lowest byte; greys read the same
// either way, so every colour of the frames is a grey.

void ClassicButton(QImage& image, const QRect& r)
{
    QPainter p(&image);
    p.fillRect(r, QColor(214, 214, 214));
    // Inside the outline, light lines at the top and left and darker ones at the right and bottom
    // make the button look raised. The later strips overwrite the ends of the earlier ones, so
    // their order decides the inner corners.
    p.fillRect(QRect(r.left() + 1, r.top() + 1, r.width() - 2, 1), QColor(252, 252, 252));
    p.fillRect(QRect(r.left() + 1, r.top() + 1, 1, r.height() - 2), QColor(246, 246, 246));
    p.fillRect(QRect(r.left() + 2, r.top() + 2, 2, r.height() - 4), QColor(232, 232, 232));
    p.fillRect(QRect(r.right() - 3, r.top() + 2, 2, r.height() - 4), QColor(200, 200, 200));
    p.fillRect(QRect(r.right() - 1, r.top() + 1, 1, r.height() - 2), QColor(182, 182, 182));
    p.fillRect(QRect(r.left() + 1, r.bottom() - 1, r.width() - 2, 1), QColor(188, 188, 188));
    p.setPen(QColor(118, 118, 118));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    // Rounded corners: the outermost corner pixel takes the panels' background.
    for (QPoint c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
        image.setPixelColor(c, QColor(236, 236, 236));
}

void EditFrame(QImage& image, const QRect& r)
{
    QPainter p(&image);
    p.fillRect(r, QColor(255, 255, 255));
    p.setPen(QColor(150, 150, 150));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    // Darker lines just inside the outline, at the top and left only, make the field look sunken.
    p.fillRect(QRect(r.left() + 1, r.top() + 1, r.width() - 2, 1), QColor(210, 210, 210));
    p.fillRect(QRect(r.left() + 1, r.top() + 1, 1, r.height() - 2), QColor(226, 226, 226));
    for (QPoint c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
        image.setPixelColor(c, QColor(236, 236, 236));
}

// ---- Tool-bar backgrounds ----------------------------------------------------------------------

QColor BarColor(double t)
{
    return Mix(QColor(248, 249, 252), QColor(218, 224, 236), t);
}

// A bar piece across a row (length along x) or a column (length along y).
void BarPiece(QImage& image, const QRect& r, const std::string& name)
{
    // Names that begin with Horz and the left and right ends belong to a horizontal bar; every
    // other name is treated as part of a vertical one.
    const bool row = name.rfind("Horz", 0) == 0 || name == "LeftEnd" || name == "RightEnd";
    // The gradient runs over the bar's thickness, so neighbouring pieces of one thickness match in
    // colour wherever they join.
    const int across = row ? r.height() : r.width();
    const int along = row ? r.width() : r.height();
    QPainter p(&image);
    for (int i = 0; i < across; ++i) {
        const QColor c = BarColor(across > 1 ? double(i) / (across - 1) : 0);
        p.fillRect(row ? QRect(r.left(), r.top() + i, r.width(), 1) : QRect(r.left() + i, r.top(), 1, r.height()), c);
    }
    const QColor line(168, 178, 198);
    // The outer edge of the bar's cross-section.
    p.fillRect(row ? QRect(r.left(), r.bottom(), r.width(), 1) : QRect(r.right(), r.top(), 1, r.height()), line);
    if (name.find("Divider") != std::string::npos) {
        const int margin = across / 6;
        for (int k = 0; k < along; ++k) {
            const QColor c = k == 0 ? QColor(160, 168, 186) : QColor(255, 255, 255);
            p.fillRect(row ? QRect(r.left() + k, r.top() + margin, 1, across - 2 * margin)
                           : QRect(r.left() + margin, r.top() + k, across - 2 * margin, 1),
                       c);
        }
    } else if (name == "LeftEnd" || name == "TopEnd") {
        // A grip of dots.
        for (int k = 4; k < across - 4; k += 3)
            p.fillRect(row ? QRect(r.left() + 2, r.top() + k, 2, 2) : QRect(r.left() + k, r.top() + 2, 2, 2),
                       QColor(140, 150, 172));
        // The closing line lies on the outer side of the end piece: left or top here, right or
        // bottom in the branch below.
        p.fillRect(row ? QRect(r.left(), r.top(), 1, r.height()) : QRect(r.left(), r.top(), r.width(), 1), line);
    } else if (name == "RightEnd" || name == "BottomEnd") {
        p.fillRect(row ? QRect(r.right(), r.top(), 1, r.height()) : QRect(r.left(), r.bottom(), r.width(), 1), line);
    }
}

// A header of a tutor snap panel: a gradient bar with an arrow (pointing right when closed, down
// when open); the look under the pointer is lighter.
void SnapHeader(QImage& image, const QRect& r, const std::string& name)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Only these two names change the look. Any other name starting with Snap gets the normal
    // colours and the closed arrow, and the look under the pointer has the closed arrow too.
    const bool over = name == "SnapMouseOver";
    const bool open = name == "SnapOpen";
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, over ? QColor(236, 244, 255) : QColor(222, 232, 248));
    g.setColorAt(1, over ? QColor(196, 218, 250) : QColor(176, 200, 236));
    p.setPen(QPen(QColor(96, 120, 170), 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    const double cx = r.left() + 11.5;
    const double cy = r.top() + r.height() / 2.0;
    if (open)
        p.drawPolygon(QPolygonF() << QPointF(cx - 4, cy - 2) << QPointF(cx + 4, cy - 2) << QPointF(cx, cy + 3));
    else
        p.drawPolygon(QPolygonF() << QPointF(cx - 2, cy - 4) << QPointF(cx - 2, cy + 4) << QPointF(cx + 3, cy));
}

// ---- The picture -----------------------------------------------------------------------------

bool StartsWith(const std::string& s, const char* prefix)
{
    // With a start position of 0, rfind can match only at the beginning, so the rest of the string
    // is not searched.
    return s.rfind(prefix, 0) == 0;
}

// Pieces drawn as part of a larger object (a window, the classic button, the edit frame, a
// scroll-bar band).
bool IsObjectPart(const Piece& piece)
{
    // These short names count as frame parts only in the BorderPhases section; a snippet called
    // Left, for example, is still drawn by itself.
    static const std::set<std::string> frame{"TopLeft", "TopRight", "BottomLeft", "BottomRight", "Left",
                                             "Top", "Right", "Bottom", "GradientTitleBar"};
    if (piece.group == "BorderPhases" && frame.count(piece.name))
        return true;
    // These names are recognised in every section. DrawObjects paints what they belong to, and
    // main leaves them out of the single pieces, where they would otherwise be drawn over it.
    if (piece.name == "MenuBarGradient" || StartsWith(piece.name, "ScrollBar"))
        return true;
    return StartsWith(piece.name, "Btn") || StartsWith(piece.name, "NeSolo");
}

// Each object is painted whole, over the rectangle from its first corner piece to its last, so
// that the pieces cut from it fit together. If either corner piece is missing, the object is left
// out. This has to run before DrawPiece, because single pieces lie on top of the objects.
void DrawObjects(QImage& image, const Descriptor& d)
{
    const Piece* topLeft = d.Find("BorderPhases", "TopLeft");
    const Piece* bottomRight = d.Find("BorderPhases", "BottomRight");
    if (topLeft && bottomRight) {
        // The numbers at the end are the sizes used when the descriptor does not give any.
        const int left = d.Metric("BorderSize", nullptr, "Left", 4);
        const int top = d.Metric("BorderSize", nullptr, "Top", 4);
        const int right = d.Metric("BorderSize", nullptr, "Right", 4);
        const int bottom = d.Metric("BorderSize", nullptr, "Bottom", 4);
        const int title = d.Metric("TitleBar", nullptr, "Height", 18);
        const Piece* menuBar = d.Find("Snippets", "MenuBarGradient");
        const int menu = menuBar ? menuBar->h : 0;
        // A window needs both corners, so only phases that both pieces have are drawn.
        for (std::size_t phase = 0; phase < std::min(topLeft->origins.size(), bottomRight->origins.size()); ++phase) {
            // A later phase at the origin of phase 0 means that both states share one picture;
            // drawing it would replace the active window with the inactive one.
            if (phase > 0 && topLeft->origins[phase] == topLeft->origins[0])
                continue;
            // Both corners are inclusive, as this QRect constructor expects, so no pixel is added
            // or taken away.
            const QRect window(topLeft->origins[phase], RectOf(*bottomRight, phase).bottomRight());
            // Phase 0 is the active window and the only one with a menu band; the others are drawn
            // inactive, and their client area starts right below the title.
            Window(image, window, phase == 0, left, top, right, bottom, title, phase == 0 ? menu : 0);
        }
    }
    const Piece* scrollLeft = d.Find("Snippets", "ScrollBarLeft");
    const Piece* scrollRight = d.Find("Snippets", "ScrollBarRight");
    if (scrollLeft && scrollRight)
        ScrollBand(image, QRect(RectOf(*scrollLeft).topLeft(), RectOf(*scrollRight).bottomRight()));
    const Piece* buttonTopLeft = d.Find("ButtonPhases", "BtnTopLeft");
    const Piece* buttonBottomRight = d.Find("ButtonPhases", "BtnBottomRight");
    if (buttonTopLeft && buttonBottomRight)
        ClassicButton(image, QRect(RectOf(*buttonTopLeft).topLeft(), RectOf(*buttonBottomRight).bottomRight()));
    const Piece* editLeft = d.Find("ButtonPhases", "NeSoloLeft");
    const Piece* editRight = d.Find("ButtonPhases", "NeSoloRight");
    if (editLeft && editRight)
        EditFrame(image, QRect(RectOf(*editLeft).topLeft(), RectOf(*editRight).bottomRight()));
}

void DrawPiece(QImage& image, const Piece& piece)
{
    const std::string& n = piece.name;
    // Origins already painted for this piece. With the origins A, B, A the third phase is skipped
    // and A keeps the look of phase 0, while later phases still keep their own numbers.
    std::vector<QPoint> done;
    for (std::size_t phase = 0; phase < piece.origins.size(); ++phase) {
        if (std::find(done.begin(), done.end(), piece.origins[phase]) != done.end())
            continue;
        done.push_back(piece.origins[phase]);
        const QRect r = RectOf(piece, phase);
        const int look = static_cast<int>(phase);
        // The tests go from special to general, and the last branch of each section takes what is
        // left. Among the snippets, the words that mark a bar piece are searched for anywhere in
        // the name and before the other tests; what remains is a bare pictogram without a button
        // face, with a margin of 1.
        if (piece.group == "Snippets") {
            if (n.find("Gradient") != std::string::npos || n.find("End") != std::string::npos ||
                n.find("Divider") != std::string::npos)
                BarPiece(image, r, n);
            else if (StartsWith(n, "Snap"))
                SnapHeader(image, r, n);
            else if (n == "Logo")
                Logo(image, r);
            else
                ButtonPictogram(image, r, n, 0, 1);
        } else if (piece.group == "BorderPhases") {
            // The first phase gets the colour of the active border. Other names of this section
            // draw nothing here.
            if (n == "ResizeGripper")
                ResizeGrip(image, r, phase == 0);
            else if (n == "Logo" || n == "RightLogo")
                Logo(image, r);
        } else if (n == "Icon") {
            // The icon stands at the left of its piece and is at most 16 pixels wide, so that where a
            // frame corner shows it too, the icon button drawn over the corner covers it.
            const int side = std::min({16, r.width() - 2, r.height() - 2});
            // One pixel is kept free at the left, and the icon is centred vertically. A piece of
            // 20 x 18 gets a side of 16, placed 1 pixel in and 1 pixel down.
            Logo(image, QRect(r.left() + 1, r.top() + (r.height() - side) / 2, side, side));
        } else if (n == "Minimize" || n == "Maximize" || n == "Restore" || n == "Close" || StartsWith(n, "MaxChild")) {
            CaptionButton(image, r, n, look);
        } else if (n == "ArrowLeft" || n == "ArrowRight") {
            ScrollArrow(image, r, n == "ArrowLeft", look);
        } else if (StartsWith(n, "Gripper")) {
            ThumbPart(image, r, n, look);
        } else if (n == "Color") {
            ColorButton(image, r, look);
        } else if (StartsWith(n, "BrushButton")) {
            BrushTipButton(image, r, n, look);
        } else {
            // The general case: a name without a pictogram still gets a button face, with a grey
            // disc on it.
            ToolButton(image, r, n, look);
        }
    }
}

bool WriteJpeg(const QImage& image, const char* file)
{
    // Binary mode matters: on Windows, text mode would change line feed bytes inside the JPEG
    // data.
    FILE* out = std::fopen(file, "wb");
    if (!out)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The library's standard error handler prints a message and ends the program, so an error
    // while compressing does not come back as false. False stands for a file that cannot be opened
    // or closed properly.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(image.width());
    info.image_height = static_cast<JDIMENSION>(image.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the colour space, so this call follows the image description. It also
    // resets the other parameters, so quality, Huffman tables and sampling have to be set after
    // it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    // Huffman tables made for the picture: the same pixels in about a tenth fewer bytes, and the
    // program decodes fewer bits at every start.
    info.optimize_coding = TRUE;
    // Full chroma resolution: the pieces are small and their edges sharp.
    for (int i = 0; i < info.num_components; ++i) {
        // The defaults sample brightness at 2 x 2 and so halve the colour resolution both ways;
        // equal factors for all components prevent that.
        info.comp_info[i].h_samp_factor = 1;
        info.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    // One row of packed red, green and blue bytes, used again for each line.
    std::vector<unsigned char> row(static_cast<std::size_t>(image.width()) * 3);
    // jpeg_write_scanlines advances next_scanline itself. The loop has to deliver every row,
    // because jpeg_finish_compress treats missing rows as an error.
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            row[x * 3] = static_cast<unsigned char>(qRed(c));
            row[x * 3 + 1] = static_cast<unsigned char>(qGreen(c));
            row[x * 3 + 2] = static_cast<unsigned char>(qBlue(c));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing writes the rest of the data to the stream, so the file may be closed only
    // afterwards.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Buffered data may reach the disk only now, so a full disk can show up first in the result of
    // fclose.
    return std::fclose(out) == 0;
}

// The pictograms of the names in a row on magenta, drawn without smoothing so that no pixel mixes
// with the transparent colour.
int DrawStrip(int argc, char** argv)
{
    // atoi gives 0 for text that is no number, which the range check below then rejects.
    const int side = std::atoi(argv[3]);
    const int count = argc - 4;
    if (side <= 0 || side > 64 || count <= 0) {
        std::fprintf(stderr, "SkinPictures: --strip needs a side of 1 to 64 and at least one name\n");
        return 2;
    }
    // One square cell per name: three names with a side of 16 give an image of 48 x 16, and the
    // third begins at x = 32.
    QImage image(side * count, side, QImage::Format_RGB888);
    image.fill(QColor(255, 0, 255));
    for (int i = 0; i < count; ++i) {
        // Each name gets a new painter and with it a fresh clip, transform, pen and brush. The
        // clip keeps a pictogram out of the neighbouring cells, and it is set before the
        // transform, in pixels.
        QPainter p(&image);
        p.setClipRect(QRect(i * side, 0, side, side));
        p.translate(i * side, 0);
        p.scale(side / 16.0, side / 16.0);
        // Unlike in a skin, an unknown name ends the run. This happens before the image is saved,
        // so no file with an empty cell is written.
        if (!Pictogram(p, argv[4 + i])) {
            std::fprintf(stderr, "SkinPictures: no pictogram for %s\n", argv[4 + i]);
            return 1;
        }
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]), "BMP")) {
        std::fprintf(stderr, "SkinPictures: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

} // namespace

// The descriptor is loaded, the picture's size settled, the large objects painted, then the single
// pieces over them, and the result is written. The exit code is 0 for success, 1 for a failure
// with files, names or sizes, and 2 for wrong arguments.
int main(int argc, char** argv)
{
    // Tested first because a strip with a single name also has five arguments and would otherwise
    // be taken for a descriptor with a given size.
    if (argc >= 5 && std::string(argv[1]) == "--strip")
        return DrawStrip(argc, argv);
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: SkinPictures <descriptor> <output.jpg> [<width> <height>]\n");
        return 2;
    }
    Descriptor d;
    if (!Load(argv[1], d)) {
        std::fprintf(stderr, "SkinPictures: cannot read %s\n", argv[1]);
        return 1;
    }
    // The union of all pieces in all phases; it starts as a null rectangle, which united ignores.
    // The picture begins at (0, 0), so its size is the inclusive right and bottom plus 1: a piece
    // at x = 100 with a width of 16 needs 116 pixels.
    QRect bounds;
    for (const Piece& p : d.pieces)
        for (std::size_t i = 0; i < p.origins.size(); ++i)
            bounds = bounds.united(RectOf(p, i));
    const int width = argc == 5 ? std::atoi(argv[3]) : bounds.right() + 1;
    const int height = argc == 5 ? std::atoi(argv[4]) : bounds.bottom() + 1;
    // A given size may be larger than needed, and the rest then shows the background, but it may
    // not cut off a piece. Without a given size, a descriptor with no usable pieces ends here as
    // well, because both sizes are then 0.
    if (width <= 0 || height <= 0 || width < bounds.right() + 1 || height < bounds.bottom() + 1) {
        std::fprintf(stderr, "SkinPictures: %s needs at least %d x %d\n", argv[1], bounds.right() + 1, bounds.bottom() + 1);
        return 1;
    }
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kBackground);
    DrawObjects(image, d);
    // Larger pieces first, so that a piece lying inside another (an icon in a frame corner) is seen.
    std::vector<const Piece*> order;
    // Parts of larger objects are already in the picture; drawn singly, they would cover it with
    // button faces.
    for (const Piece& p : d.pieces)
        if (!IsObjectPart(p))
            order.push_back(&p);
    // Compares areas. Pieces of equal area keep their descriptor order, so where two of them
    // overlap, the later one is on top. The pointers stay valid because d.pieces no longer
    // changes.
    std::stable_sort(order.begin(), order.end(),
                     [](const Piece* a, const Piece* b) { return a->w * a->h > b->w * b->h; });
    for (const Piece* p : order)
        DrawPiece(image, *p);
    if (!WriteJpeg(image, argv[2])) {
        std::fprintf(stderr, "SkinPictures: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
