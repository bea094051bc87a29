// Draws the sort glyphs of list headers: a small triangle pointing up and one pointing down, in the
// button shadow grey on the button face grey (the loader maps both greys to the system colours),
// written as 24-bit BMP files.
// Usage: SortGlyphs <up.bmp> <down.bmp>
#include <QGuiApplication>
#include <QImage>

namespace {

constexpr int kGlyphWidth = 9;
constexpr int kGlyphHeight = 5;

// Row r of the upward triangle spans the middle 2r + 1 pixels; the downward one is its mirror.
QImage Triangle(bool up)
{
    QImage image(kGlyphWidth, kGlyphHeight, QImage::Format_RGB888);
    image.fill(QColor(192, 192, 192));
    for (int r = 0; r < kGlyphHeight; ++r) {
        const int y = up ? r : kGlyphHeight - 1 - r;
        for (int x = kGlyphWidth / 2 - r; x <= kGlyphWidth / 2 + r; ++x)
            image.setPixelColor(x, y, QColor(128, 128, 128));
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const bool ok = Triangle(true).save(QString::fromLocal8Bit(argv[1]), "BMP") &&
                    Triangle(false).save(QString::fromLocal8Bit(argv[2]), "BMP");
    return ok ? 0 : 1;
}
