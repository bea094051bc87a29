// The effect parameter window as the end-to-end tests find it on the screen: by the picture of its
// paint button, in the right third of the screen where the window docks beside the pictures.
#pragma once

#include "kit/GBitmap.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/ToolbarButtons.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <optional>

namespace lwtest {

// The paint button's picture ("PaintBrush" of the icon skin), ARGB; null when the skin lacks it.
inline QImage EffectWindowBrushPicture()
{
    const GBitmap* glyph = ProgramSkins().GetIconsSkin()->GetSnippet("PaintBrush");
    if (!glyph || !glyph->GetPixels())
        return {};
    QImage picture(glyph->GetWidth(), glyph->GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < glyph->GetHeight(); ++y)
        for (int x = 0; x < glyph->GetWidth(); ++x)
            picture.setPixel(x, y, glyph->GetPixels()[y * glyph->GetWidth() + x]);
    return picture;
}

// Where `brush` (EffectWindowBrushPicture) stands on `screen`: the parameter window is shown.
inline std::optional<QPoint> FindEffectWindowBrush(const QImage& screen, const QImage& brush)
{
    if (brush.isNull())
        return std::nullopt;
    const QRect right(screen.width() * 2 / 3, 60, screen.width() / 3, screen.height() - 60);
    return FindButtonPicture(screen, brush, right);
}

} // namespace lwtest
