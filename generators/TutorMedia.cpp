// Draws the tutor's pictures (the step numbers and the small illustrations its task pages show)
// as PNG files into each folder given.
// Usage: TutorMedia <folder> [<folder> ...]
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QConicalGradient>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// Pictures() builds a table in which each entry holds a file name, a size and a function that
// paints it. For every folder, main walks that table, gives each entry a fresh filled image and an
// antialiasing painter, and saves the result. The entries share the helpers for the photo, the eye
// and the step number, and vary them by rectangle, hue, colour or digit. Nothing is carried from
// one picture to the next.
constexpr int kWidth = 200;
// The tutor panel's background (the settings' dialog colour).
const QColor kPanelColour(235, 236, 238);
constexpr int kHeight = 90;

// A framed landscape: sky, hills and a sun, the stand-in for "a photo" in the illustrations.
void DrawPhoto(QPainter& p, const QRectF& r, double hue = 0.58)
{
    // All positions below are fractions of r, so the same scene fits any rectangle. The painter is
    // left with the thin grey frame pen and no brush.
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, QColor::fromHsvF(hue, 0.45, 0.95));
    sky.setColorAt(1, QColor::fromHsvF(hue, 0.15, 1.0));
    p.fillRect(r, sky);
    QPainterPath hills;
    hills.moveTo(r.left(), r.bottom());
    hills.lineTo(r.left(), r.top() + r.height() * 0.65);
    hills.quadTo(r.left() + r.width() * 0.3, r.top() + r.height() * 0.35, r.left() + r.width() * 0.55,
                 r.top() + r.height() * 0.62);
    hills.quadTo(r.left() + r.width() * 0.8, r.top() + r.height() * 0.5, r.right(), r.top() + r.height() * 0.7);
    hills.lineTo(r.right(), r.bottom());
    hills.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 140, 60));
    p.drawPath(hills);
    p.setBrush(QColor(250, 210, 60));
    // Both radii come from the height, so the sun stays round in any proportion: for 200 x 90 it
    // sits at (156, 22.5) with radius 10.8.
    p.drawEllipse(QPointF(r.left() + r.width() * 0.78, r.top() + r.height() * 0.25), r.height() * 0.12,
                  r.height() * 0.12);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    // Half a pixel inwards puts the 1-pixel pen on pixel centres, so with whole-number rectangles
    // the frame stays sharp and inside r.
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
}

// Uses fixed coordinates around (100, 45), the middle of a kWidth x kHeight picture, so a change
// of those constants would leave the eye off centre. The lid's curves pass halfway to their
// control points: -5 and 95 give a lid from y 20 to 70. Iris, pupil and highlight are painted in
// that order, each over the last.
void DrawEye(QPainter& p, QColor pupil)
{
    QPainterPath lid;
    lid.moveTo(20, 45);
    lid.quadTo(100, -5, 180, 45);
    lid.quadTo(100, 95, 20, 45);
    p.setPen(QPen(QColor(60, 40, 30), 2));
    p.setBrush(Qt::white);
    p.drawPath(lid);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 120, 80));
    p.drawEllipse(QPointF(100, 45), 26, 26);
    p.setBrush(pupil);
    p.drawEllipse(QPointF(100, 45), 13, 13);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(106, 39), 3, 3);
}

// Made for a 24 x 24 image: the 22-pixel disc leaves a one-pixel margin, and the digit is centred
// in the same rectangle.
void DrawStepNumber(QPainter& p, int n)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 110, 190));
    p.drawEllipse(QRectF(1, 1, 22, 22));
    QFont font("Sans");
    // A size in pixels keeps the digit fitted to the disc whatever the screen resolution.
    font.setPixelSize(15);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(1, 1, 22, 22), Qt::AlignCenter, QString::number(n));
}

// One table entry. The name is a bare pointer that is not freed, so it must outlive the entry, as
// a string literal does; draw expects a painter on an image of this width and height, already
// filled.
struct Picture {
    const char* name;
    int width;
    int height;
    std::function<void(QPainter&)> draw;
};

std::vector<Picture> Pictures()
{
    std::vector<Picture> list;
    // n is captured by value because the function runs only after this loop has ended.
    for (int n = 1; n <= 3; ++n)
        list.push_back({n == 1 ? "1.png" : n == 2 ? "2.png" : "3.png", 24, 24, [n](QPainter& p) { DrawStepNumber(p, n); }});
    list.push_back({"RedEye.png", kWidth, kHeight, [](QPainter& p) { DrawEye(p, QColor(210, 30, 30)); }});
    list.push_back({"BlackEye.png", kWidth, kHeight, [](QPainter& p) { DrawEye(p, QColor(15, 15, 15)); }});
    // Soft, then crisp: the same photo drawn blurred by smearing and plain.
    list.push_back({"Sharpen1.png", kWidth, kHeight, [](QPainter& p) {
                        // A new QImage has undefined pixels; the photo's sky covers the whole
                        // rectangle, so none of them remain.
                        QImage photo(kWidth, kHeight, QImage::Format_RGB32);
                        QPainter q(&photo);
                        DrawPhoto(q, QRectF(0, 0, kWidth, kHeight));
                        q.end();
                        p.setOpacity(0.2);
                        // Lays 21 shifted copies over each other, 7 across by 3 down. At opacity
                        // 0.2 each, about 1% of the panel colour (0.8 to the power 21) still shows
                        // where all of them overlap, and more along the borders.
                        for (int dx = -3; dx <= 3; ++dx)
                            for (int dy = -3; dy <= 3; dy += 3)
                                p.drawImage(dx, dy, photo);
                        p.setOpacity(1);
                    }});
    list.push_back({"Sharpen2.png", kWidth, kHeight, [](QPainter& p) { DrawPhoto(p, QRectF(0, 0, kWidth, kHeight)); }});
    // The panorama: three photos, then overlapped, then cut to one strip.
    list.push_back({"Panorama1.png", kWidth, kHeight, [](QPainter& p) {
                        // Starts at x 5, 70 and 135 with width 60, leaving gaps of 5.
                        for (int i = 0; i < 3; ++i)
                            DrawPhoto(p, QRectF(5 + i * 65, 20, 60, 50), 0.5 + i * 0.05);
                    }});
    list.push_back({"Panorama2.png", kWidth, kHeight, [](QPainter& p) {
                        // A step of 52 against a width of 64 makes neighbours overlap by 12, and
                        // the middle photo hangs 6 lower.
                        for (int i = 0; i < 3; ++i)
                            DrawPhoto(p, QRectF(15 + i * 52, 18 + (i % 2) * 6, 64, 50), 0.5 + i * 0.05);
                    }});
    list.push_back({"Panorama3.png", kWidth, kHeight, [](QPainter& p) { DrawPhoto(p, QRectF(10, 25, 180, 44)); }});
    list.push_back({"RemoveScratches.png", kWidth, kHeight, [](QPainter& p) {
                        DrawPhoto(p, QRectF(0, 0, kWidth, kHeight));
                        p.setPen(QPen(QColor(245, 245, 240), 2));
                        p.drawLine(QPointF(30, 10), QPointF(120, 80));
                        p.drawLine(QPointF(140, 15), QPointF(170, 60));
                        p.setPen(QPen(QColor(200, 40, 40), 1.5, Qt::DashLine));
                        p.setBrush(Qt::NoBrush);
                        // The circle's centre is the midpoint of the first scratch, so the two
                        // must move together.
                        p.drawEllipse(QPointF(75, 45), 18, 18);
                    }});
    list.push_back({"Warp.png", kWidth, kHeight, [](QPainter& p) {
                        p.fillRect(QRect(0, 0, kWidth, kHeight), QColor(250, 250, 250));
                        p.setPen(QPen(QColor(60, 90, 160), 1.2));
                        for (int row = 0; row <= 8; ++row) {
                            QPainterPath line;
                            for (int x = 0; x <= kWidth; x += 4) {
                                // The shift is strongest at x = 100 and fades to almost nothing at
                                // the sides. The sine runs from about -1 in row 0 through 0 in row
                                // 4 to 1 in row 8, so lines bend away from the middle: row 2 rises
                                // there from y 25 to about 16.5.
                                const double bulge = 12 * std::exp(-std::pow((x - 100) / 40.0, 2)) *
                                                     std::sin((row - 4) / 4.0 * 1.57);
                                const double y = 5 + row * 10 + bulge;
                                // The first point must be a move, otherwise the path would start
                                // with a line from (0, 0).
                                x == 0 ? line.moveTo(x, y) : line.lineTo(x, y);
                            }
                            p.drawPath(line);
                        }
                        for (int col = 0; col <= 20; ++col)
                            p.drawLine(QPointF(col * 10, 0), QPointF(col * 10, kHeight));
                    }});
    list.push_back({"OptColor.png", kWidth, kHeight, [](QPainter& p) {
                        DrawPhoto(p, QRectF(0, 0, 95, kHeight), 0.1);
                        DrawPhoto(p, QRectF(105, 0, 95, kHeight), 0.58);
                    }});
    list.push_back({"Painting.png", kWidth, kHeight, [](QPainter& p) {
                        p.fillRect(QRect(0, 0, kWidth, kHeight), QColor(240, 232, 210));
                        // The multiplications and remainders scatter the strokes without random
                        // numbers, so each run places them alike. For i = 10 the stroke starts at
                        // (170, 80), has hue 290 and ends at (182, 82).
                        for (int i = 0; i < 60; ++i) {
                            const double x = (i * 37) % kWidth, y = (i * 53) % kHeight;
                            p.setPen(QPen(QColor::fromHsv((i * 29) % 360, 150, 200), 5, Qt::SolidLine, Qt::RoundCap));
                            p.drawLine(QPointF(x, y), QPointF(x + 12, y + 6 - (i % 3) * 4));
                        }
                    }});
    list.push_back({"Title.png", kWidth, kHeight, [](QPainter& p) {
                        DrawPhoto(p, QRectF(0, 0, kWidth, kHeight));
                        QFont font("Sans");
                        font.setPixelSize(26);
                        font.setBold(true);
                        p.setFont(font);
                        p.setPen(QColor(40, 40, 40));
                        // The dark copy goes first, 3 pixels right and down, to become the shadow
                        // of the white text. Both rectangles need the same size to keep that
                        // offset.
                        p.drawText(QRectF(3, 3, kWidth, 50), Qt::AlignCenter, "Titel");
                        p.setPen(Qt::white);
                        p.drawText(QRectF(0, 0, kWidth, 50), Qt::AlignCenter, "Titel");
                    }});
    return list;
}

} // namespace

// Returns 2 without a folder and 1 at the first folder or picture that fails; files written before
// that stay.
int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const QString folder = QString::fromLocal8Bit(argv[i]);
        // mkpath also succeeds when the folder already exists, so a repeated run passes here.
        if (!QDir().mkpath(folder))
            return 1;
        for (const Picture& picture : Pictures()) {
            // Opaque on the panel's colour: the pages show pictures without their alpha.
            QImage image(picture.width, picture.height, QImage::Format_RGB32);
            image.fill(kPanelColour);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            picture.draw(p);
            // Painting has to be finished before the image is saved.
            p.end();
            if (!image.save(folder + "/" + picture.name, "PNG"))
                return 1;
        }
    }
    return 0;
}
