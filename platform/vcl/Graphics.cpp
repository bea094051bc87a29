#include "platform/vcl/Graphics.h"

#include <cmath>
#include <cstring>

COLORREF ColorToRGB(TColor color)
{
    if (color & clSystemColor)
        return GetSysColor(color & 0xFF);
    return static_cast<COLORREF>(color) & 0xFFFFFFu;
}

TFont::TFont() = default;

TFont::~TFont()
{
    if (m_handle)
        DeleteObject(m_handle);
}

void TFont::Assign(const TFont& other)
{
    if (&other == this || *this == other)
        return;
    m_name = other.m_name;
    m_height = other.m_height;
    m_color = other.m_color;
    m_style = other.m_style;
    m_pitch = other.m_pitch;
    m_charset = other.m_charset;
    Changed();
}

bool TFont::operator==(const TFont& other) const
{
    return m_name == other.m_name && m_height == other.m_height && m_color == other.m_color &&
           m_style == other.m_style && m_pitch == other.m_pitch && m_charset == other.m_charset;
}

void TFont::SetName(const AnsiString& name)
{
    if (name == m_name || name.IsEmpty())
        return;
    m_name = name;
    Changed();
}

void TFont::SetHeight(int height)
{
    if (height == m_height)
        return;
    m_height = height;
    Changed();
}

int TFont::Size() const
{
    // Size = -Height * 72 / PixelsPerInch, rounded to the nearest point.
    const double points = -static_cast<double>(m_height) * 72.0 / ScreenPixelsPerInch;
    return static_cast<int>(std::lround(points));
}

void TFont::SetSize(int points)
{
    const double pixels = static_cast<double>(points) * ScreenPixelsPerInch / 72.0;
    SetHeight(-static_cast<int>(std::lround(pixels)));
}

void TFont::SetColor(TColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    Changed();
}

void TFont::SetStyle(TFontStyles style)
{
    if (style == m_style)
        return;
    m_style = style;
    Changed();
}

void TFont::SetPitch(TFontPitch pitch)
{
    if (pitch == m_pitch)
        return;
    m_pitch = pitch;
    Changed();
}

void TFont::SetCharset(BYTE charset)
{
    if (charset == m_charset)
        return;
    m_charset = charset;
    Changed();
}

HFONT TFont::Handle() const
{
    if (!m_handle) {
        LOGFONTA lf{};
        lf.lfHeight = m_height;
        lf.lfWeight = (m_style & fsBold) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = (m_style & fsItalic) ? 1 : 0;
        lf.lfUnderline = (m_style & fsUnderline) ? 1 : 0;
        lf.lfStrikeOut = (m_style & fsStrikeOut) ? 1 : 0;
        lf.lfCharSet = m_charset;
        lf.lfPitchAndFamily = m_pitch == fpFixed ? FIXED_PITCH : m_pitch == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
        std::strncpy(lf.lfFaceName, m_name.c_str(), sizeof lf.lfFaceName - 1);
        m_handle = CreateFontIndirectA(&lf);
    }
    return m_handle;
}

void TFont::Changed()
{
    if (m_handle) {
        DeleteObject(m_handle);
        m_handle = nullptr;
    }
    if (OnChange)
        OnChange(this);
}
