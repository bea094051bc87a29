// Draws the object manager's visibility pictures, two 16 x 16 images side by side (an open eye
// for a visible layer, a closed one for a hidden layer) on the mask colour (255, 0, 255), and
// writes them as a 24-bit BMP file.
// Usage: ObjectEyes <output.bmp>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

void DrawEyeOutline(QPainter& p, int x, QColor colour)
{
    QPainterPath lid;
    lid.moveTo(x + 1.5, 8);
    lid.quadTo(x + 8, 1, x + 14.5, 8);
    lid.quadTo(x + 8, 15, x + 1.5, 8);
    p.setPen(QPen(colour, 1.2));
    p.setBrush(Qt::white);
    p.drawPath(lid);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QImage image(32, 16, QImage::Format_RGB888);
    image.fill(QColor(255, 0, 255));
    QPainter p(&image);
    // Visible: an open eye with its iris.
    DrawEyeOutline(p, 0, QColor(40, 40, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 90, 170));
    p.drawEllipse(QPointF(8, 8), 3, 3);
    p.setBrush(QColor(10, 10, 10));
    p.drawEllipse(QPointF(8, 8), 1.2, 1.2);
    // Hidden: a closed lid with lashes, in grey.
    p.setPen(QPen(QColor(120, 120, 120), 1.2));
    QPainterPath closed;
    closed.moveTo(16 + 1.5, 7);
    closed.quadTo(16 + 8, 12, 16 + 14.5, 7);
    p.setBrush(Qt::NoBrush);
    p.drawPath(closed);
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(16 + 4.5 + i * 2.3, 9.5), QPointF(16 + 3.5 + i * 2.8, 12.5));
    p.end();
    return image.save(QString::fromLocal8Bit(argv[1]), "BMP") ? 0 : 1;
}
