// Draws the splash picture (480 x 300: a calm gradient, a stylised aperture and the product name)
// and writes it as a 24-bit BMP file.
// Usage: SplashBitmap <output.bmp>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

// Paints one fixed picture in layers, background first and text last because later layers lie over
// earlier ones, then saves it and exits with 2 for a wrong argument count or 1 when saving fails.
int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    // Has to come before the application object, which reads it while being built; this way no
    // display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QImage image(480, 300, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0, QColor(34, 58, 94));
    sky.setColorAt(1, QColor(116, 160, 196));
    p.fillRect(image.rect(), sky);
    QRadialGradient glow(360, 110, 120);
    glow.setColorAt(0, QColor(255, 236, 170, 220));
    glow.setColorAt(1, QColor(255, 236, 170, 0));
    p.setBrush(glow);
    p.setPen(Qt::NoPen);
    // The radius equals the gradient's, where alpha has reached 0, so the glow ends without a
    // visible edge.
    p.drawEllipse(QPointF(360, 110), 120, 120);
    p.setPen(QPen(QColor(255, 255, 255, 200), 3));
    p.setBrush(Qt::NoBrush);
    // Concentric rings with radii from 60 down to 15.
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QPointF(110, 150), 60 - i * 9, 60 - i * 9);
    QFont title("DejaVu Sans", 30, QFont::Bold);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(190, 170, 280, 50), Qt::AlignLeft | Qt::AlignVCenter, "Lumidarwell");
    QFont line("DejaVu Sans", 11);
    p.setFont(line);
    p.setPen(QColor(230, 238, 246));
    p.drawText(QRect(192, 218, 280, 24), Qt::AlignLeft | Qt::AlignVCenter, "Foto's bewerken");
    p.end();
    return image.save(QString::fromLocal8Bit(argv[1]), "BMP") ? 0 : 1;
}
