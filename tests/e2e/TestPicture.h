// The picture the end-to-end tests open: no window of the program draws it by chance, since every
// pixel differs from its neighbours, so it is found on the screen pixel for pixel.
#pragma once

#include <QImage>

namespace lwtest {

inline QImage EndToEndPicture()
{
    QImage picture(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) & 255));
    return picture;
}

} // namespace lwtest
