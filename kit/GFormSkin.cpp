/*
 * Builds a form's frame data on top of the base skin, which has already cut the picture into named
 * maps when this constructor's body starts. The body then reads the metrics, borrows the pieces by
 * name and turns the scroll-bar pieces for the vertical bar. The turned copies may still be
 * pending, so they take part in the fill that the base starts when a deferred picture is decoded.
 */
#include "kit/GFormSkin.h"

#include "kit/GBitmap.h"
#include "kit/GSkinDescriptor.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

namespace {

// A decimal integer as atol reads it, or a hexadecimal one after "0x" or "0X" (after blanks and an
// optional sign). Values beyond the int range are held at its ends.
int ParseMetric(const GString& text)
{
    const char* t = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*t)))
        ++t;
    const char* digits = t;
    if (*digits == '+' || *digits == '-')
        ++digits;
    // A prefix without a hexadecimal digit after it is not taken as hexadecimal: "0xg" goes the
    // decimal way and gives 0.
    const bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') &&
                     std::isxdigit(static_cast<unsigned char>(digits[2]));
    long long value = 0;
    if (hex) {
        // The sign was skipped, so it is applied by hand: "-0x10" reads "10" as 16 and gives -16.
        value = std::strtoll(digits + 2, nullptr, 16);
        if (*t == '-')
            value = -value;
    } else {
        value = std::strtoll(t, nullptr, 10);
    }
    // Clamping does not wrap: "0xffffffff" becomes 2147483647, not -1.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The value changes only when the lookup succeeds. A text that is there but holds no number still
// replaces the default, with 0.
void ReadInt(const GSkinDescriptor& descriptor, const char* path, int& value)
{
    GString text;
    if (descriptor.Lookup(&descriptor, path, text, GString()))
        value = ParseMetric(text);
}

void ReadBool(const GSkinDescriptor& descriptor, const char* path, bool& value)
{
    // The flag goes in for both arguments, so what it held before, the member's initialiser,
    // remains when the path is missing.
    descriptor.GetBool(path, value, value);
}

// A set whose phases 0 to 2 are the source's turned clockwise; null without a source.
std::unique_ptr<GButtonPhases> Turned(const GButtonPhases* source)
{
    if (!source)
        return nullptr;
    auto turned = std::make_unique<GButtonPhases>();
    // Phases 3 and 4 stay null in the turned set, so its users must check for null.
    for (int i = 0; i < 3; ++i) {
        if (const GBitmap* phase = source->GetPhase(i))
            turned->SetPhase(i, phase->RotatedCopy());
    }
    return turned;
}

std::unique_ptr<GBitmap> Turned(const GBitmap* source)
{
    return std::unique_ptr<GBitmap>(source ? source->RotatedCopy() : nullptr);
}

} // namespace

GFormSkin::GFormSkin(const GSkinDescriptor& descriptor, GStream& imageStream, SkinPictureRead read)
    : GSkin(descriptor, imageStream, read)
{
    // The order matters: the lookups need the maps the base constructor filled, and the turning
    // needs the pointers the lookups store. If the picture could not be read, the maps are empty
    // and the pieces null, but the metrics are still read.
    ReadMetrics(descriptor);
    LookUpPieces();
    MakeTurnedPieces();
}

// Runs from inside the first decode of a deferred picture, while the decoded picture is still
// held. A turned piece left out here would have to decode the bytes again on its first use, so a
// new turned member belongs in these lists too.
void GFormSkin::FillPendingPieces()
{
    GSkin::FillPendingPieces();
    // A set is null when its source was missing, which the loop condition checks. GetPixels is
    // called only for its filling; the result is not needed.
    for (const GButtonPhases* set : {m_arrowUp.get(), m_arrowDown.get(), m_gripperGradientVert.get(), m_gripperTop.get(),
                                     m_gripperCenterVert.get(), m_gripperBottom.get()})
        for (int i = 0; set && i < GButtonPhases::kPhaseCount; ++i)
            if (GBitmap* phase = set->GetPhase(i))
                phase->GetPixels();
    for (GBitmap* piece : {m_scrollBarGradientVert.get(), m_scrollBarTop.get(), m_scrollBarBottom.get()})
        if (piece)
            piece->GetPixels();
}

GFormSkin::~GFormSkin() = default;

// The initialisers in the header are the defaults. Numbers are stored as given, negative ones
// included.
void GFormSkin::ReadMetrics(const GSkinDescriptor& d)
{
    ReadInt(d, "BorderSize.Left", m_borderLeft);
    ReadInt(d, "BorderSize.Top", m_borderTop);
    ReadInt(d, "BorderSize.Right", m_borderRight);
    ReadInt(d, "BorderSize.Bottom", m_borderBottom);
    ReadInt(d, "MenuBar.Height", m_menuBarHeight);
    ReadInt(d, "TitleBar.Height", m_titleBarHeight);
    ReadInt(d, "TitleBar.ButtonGap", m_buttonGap);
    ReadInt(d, "TitleBar.ButtonOffsetTop", m_buttonOffsetTop);
    ReadInt(d, "TitleBar.ButtonOffsetRight", m_buttonOffsetRight);
    ReadBool(d, "TitleBar:Caption.Show", m_captionShown);
    ReadInt(d, "TitleBar:Caption.OffsetY", m_captionOffsetY);
    m_fontFamily = d.GetString("TitleBar:Caption:Font.Family", m_fontFamily);
    ReadInt(d, "TitleBar:Caption:Font.Height", m_fontHeight);
    // The number is used as a GDI colour, with red in the lowest byte: "0xff0000" is therefore
    // blue, not red.
    ReadInt(d, "TitleBar:Caption:Font.Color", m_fontColor);
    ReadBool(d, "TitleBar:Logo.Show", m_logoShown);
    ReadBool(d, "TitleBar:Logo.Center", m_logoCentered);
    ReadInt(d, "TitleBar:Logo.OffsetY", m_logoOffsetY);
    ReadBool(d, "TitleBar:RightLogo.Show", m_rightLogoShown);
    ReadInt(d, "TitleBar:RightLogo.OffsetY", m_rightLogoOffsetY);
    ReadInt(d, "TitleBar.IconOffsetY", m_iconOffsetY);
    ReadInt(d, "ScrollBar.Size", m_scrollBarSize);
    ReadInt(d, "ScrollBar.ButtonWidth", m_scrollButtonWidth);
    ReadInt(d, "ScrollBar.ButtonHeight", m_scrollButtonHeight);
    ReadInt(d, "ScrollBar.EndPartSize", m_endPartSize);
    ReadInt(d, "ScrollBar.GripperEndSize", m_gripperEndSize);
}

// Must run after the descriptor's groups are read, because a repeated name there deletes the
// earlier piece and would leave a pointer taken before it dangling. A name is found only in its
// own group's map, and is also null when its cut lay wholly outside the picture.
void GFormSkin::LookUpPieces()
{
    m_icon = GetButtonPhases("Icon");
    m_minimize = GetButtonPhases("Minimize");
    m_maximize = GetButtonPhases("Maximize");
    m_restore = GetButtonPhases("Restore");
    m_close = GetButtonPhases("Close");
    m_maxChildMinimize = GetButtonPhases("MaxChildMinimize");
    m_maxChildRestore = GetButtonPhases("MaxChildRestore");
    m_maxChildClose = GetButtonPhases("MaxChildClose");
    m_arrowLeft = GetButtonPhases("ArrowLeft");
    m_arrowRight = GetButtonPhases("ArrowRight");
    m_gripperGradient = GetButtonPhases("GripperGradient");
    m_gripperLeft = GetButtonPhases("GripperLeft");
    m_gripperCenter = GetButtonPhases("GripperCenter");
    m_gripperRight = GetButtonPhases("GripperRight");
    m_gradientTitleBar = GetBorderPhases("GradientTitleBar");
    m_logo = GetBorderPhases("Logo");
    m_rightLogo = GetBorderPhases("RightLogo");
    m_topLeft = GetBorderPhases("TopLeft");
    m_topRight = GetBorderPhases("TopRight");
    m_bottomLeft = GetBorderPhases("BottomLeft");
    m_bottomRight = GetBorderPhases("BottomRight");
    m_left = GetBorderPhases("Left");
    m_top = GetBorderPhases("Top");
    m_right = GetBorderPhases("Right");
    m_bottom = GetBorderPhases("Bottom");
    m_resizeGripper = GetBorderPhases("ResizeGripper");
    m_menuBarGradient = GetSnippet("MenuBarGradient");
    m_scrollBarGradient = GetSnippet("ScrollBarGradient");
    m_scrollBarLeft = GetSnippet("ScrollBarLeft");
    m_scrollBarRight = GetSnippet("ScrollBarRight");
}

void GFormSkin::MakeTurnedPieces()
{
    // Clockwise turning moves the left edge to the top: in a left arrow of 19 x 11, the tip at (0,
    // 5) goes to (11 - 1 - 5, 0) = (5, 0), the middle of the top edge.
    m_arrowUp = Turned(m_arrowLeft);
    m_arrowDown = Turned(m_arrowRight);
    m_gripperGradientVert = Turned(m_gripperGradient);
    m_gripperTop = Turned(m_gripperLeft);
    m_gripperCenterVert = Turned(m_gripperCenter);
    m_gripperBottom = Turned(m_gripperRight);
    // From here on the sources are single bitmaps, so the other overload of Turned is chosen.
    m_scrollBarGradientVert = Turned(m_scrollBarGradient);
    m_scrollBarTop = Turned(m_scrollBarLeft);
    m_scrollBarBottom = Turned(m_scrollBarRight);
}

int GFormSkin::GetCaptionButtonWidth() const
{
    // The width is known even while the bitmap is pending, so asking for it does not decode the
    // picture.
    const GBitmap* pressed = m_close ? m_close->GetPhase(2) : nullptr;
    return pressed ? pressed->GetWidth() : 0;
}
