/*
 * Draws the caption on a filled field and reports the caption's extent as the preferred size. Both
 * paths set the font through ApplyFont, so the measured size matches the drawn text. The mouse
 * handlers store no hover state of their own: they invalidate, and PaintBackground picks the
 * colour from IsMouseInside.
 */
#include "kit/GcTextLink.h"

#include "kit/XCustomControl.h"

GcTextLink::GcTextLink(GcContainer* owner) : GcComponent(owner)
{
    SetDoubleBuffered(true);
    SetCursor(-4);  // the hand
}

GcTextLink::~GcTextLink() = default;

void GcTextLink::ApplyFont(TFont& font) const
{
    font.SetName(m_fontName.c_str());
    font.SetSize(m_fontSize);
    font.SetStyle(m_fontStyle);
    font.SetColor(m_textColor);
}

void GcTextLink::PaintBackground(TCanvas* canvas)
{
    if (!canvas)
        return;
    TBrush* brush = canvas->Brush();
    brush->SetStyle(bsSolid);
    brush->SetColor(IsMouseInside() ? m_hoverColor : m_backgroundColor);
    canvas->FillRect(TRect(0, 0, GetWidth(), GetHeight()));
    // The solid brush was for the field only; with a clear one the text is drawn without a filled
    // box behind it.
    brush->SetStyle(bsClear);
    ApplyFont(*canvas->Font());
    canvas->TextOut(0, 0, GetCaption().c_str());
}

GSize GcTextLink::GetPreferredSize()
{
    // Measured on the host's canvas while it has a device context (during painting), else on a
    // scratch bitmap: the same font gives the same extent on both.
    TCanvas* canvas = GetHost() ? GetHost()->Canvas() : nullptr;
    std::unique_ptr<TBitmap> scratch;
    if (!canvas || !canvas->HandleAllocated()) {
        scratch = std::make_unique<TBitmap>(1, 1);
        canvas = scratch->Canvas();
    }
    // The canvas may be the host's own, so its font is kept here and put back after measuring;
    // otherwise later drawing on it would use the link's font.
    TFont saved;
    saved.Assign(*canvas->Font());
    ApplyFont(*canvas->Font());
    const TSize extent = canvas->TextExtent(GetCaption().c_str());
    canvas->Font()->Assign(saved);
    return GSize(extent.cx, extent.cy);
}

void GcTextLink::Click(TShiftState, const GPoint&)
{
    // Without a callback a click does nothing.
    if (m_onClick)
        (*m_onClick)(this);
}

void GcTextLink::MouseEnter()
{
    GcComponent::MouseEnter();
    Invalidate();
}

void GcTextLink::MouseLeave()
{
    GcComponent::MouseLeave();
    Invalidate();
}

void GcTextLink::SetOnClick(GFunctorBase1_void<GcTextLink*>* callback)
{
    // Passing null removes the callback.
    m_onClick.reset(callback);
}

void GcTextLink::SetFontName(const GString& name)
{
    // An unchanged value returns early and causes no repaint; the other setters follow the same
    // rule.
    if (name == m_fontName)
        return;
    m_fontName = name;
    Invalidate();
}

void GcTextLink::SetFontSize(int points)
{
    if (points == m_fontSize)
        return;
    m_fontSize = points;
    Invalidate();
}

void GcTextLink::SetFontStyle(TFontStyles style)
{
    if (style == m_fontStyle)
        return;
    m_fontStyle = style;
    Invalidate();
}

void GcTextLink::SetTextColor(TColor color)
{
    if (color == m_textColor)
        return;
    m_textColor = color;
    Invalidate();
}

void GcTextLink::SetBackgroundColor(TColor color)
{
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    Invalidate();
}

void GcTextLink::SetHoverColor(TColor color)
{
    if (color == m_hoverColor)
        return;
    m_hoverColor = color;
    Invalidate();
}
