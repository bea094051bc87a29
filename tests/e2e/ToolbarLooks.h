// A main toolbar button's look as the screen shows it, from its phase pictures in the program's
// toolbar skin: enabled (its normal picture) or greyed.
#pragma once

#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/e2e/ToolbarButtons.h"

#include <QImage>
#include <QRect>

#include <optional>
#include <string>

namespace lwtest {

// One phase picture of a main toolbar button (0 normal, 3 greyed), ARGB; null when missing.
inline QImage MainToolbarPhase(const std::string& phase, int look)
{
    GSkin* skin = ProgramSkins().GetMainTbButtonsSkin();
    GButtonPhases* phases = skin ? skin->GetButtonPhases(phase.c_str()) : nullptr;
    const GBitmap* bitmap = phases ? phases->GetPhase(look) : nullptr;
    if (!bitmap || !bitmap->GetPixels())
        return {};
    QImage picture(bitmap->GetWidth(), bitmap->GetHeight(), QImage::Format_ARGB32);
    for (int y = 0; y < bitmap->GetHeight(); ++y)
        for (int x = 0; x < bitmap->GetWidth(); ++x)
            picture.setPixel(x, y, bitmap->GetPixels()[y * bitmap->GetWidth() + x]);
    return picture;
}

// The main toolbar button `phase` (its name in the skin, as in app/MainFormToolbars.cpp) on
// `screen`: true when it shows enabled, false when greyed, nothing when neither look stands in
// the band of the main toolbars below the menu bar.
inline std::optional<bool> MainToolbarButtonEnabled(const QImage& screen, const std::string& phase)
{
    constexpr int kNormal = 0;
    constexpr int kGreyed = 3;
    const QRect band(0, 40, screen.width(), 80);
    for (const int look : {kNormal, kGreyed}) {
        const QImage picture = MainToolbarPhase(phase, look);
        if (!picture.isNull() && FindButtonPicture(screen, picture, band))
            return look == kNormal;
    }
    return std::nullopt;
}

// "enabled", "greyed" or "not found", for failure reports.
inline std::string DescribeToolbarLook(std::optional<bool> enabled)
{
    return enabled ? (*enabled ? "enabled" : "greyed") : "not found";
}

} // namespace lwtest
