/*
 * Gives frame buttons their geometry and drawing. A button's size comes from its content: phase 0
 * of the skin's set, or the measured text plus margins. The owner sets position, state and
 * visibility, and Paint turns these into a picture. Both kinds draw at their position plus the
 * offset, so the same button can go to a window or into a bitmap.
 */
#include "kit/NcButton.h"

#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "platform/vcl/Graphics.h"

NcButton::NcButton() = default;

NcButton::~NcButton() = default;

bool NcButton::Contains(const GPoint& point) const
{
    // A button at x 10 with width 20 takes x 10 to 29, so adjoining buttons do not share a pixel.
    return m_shown && point.x >= m_x && point.x < m_x + m_width && point.y >= m_y && point.y < m_y + m_height;
}

// ---- NcGcButton ------------------------------------------------------------------------------

NcGcButton::NcGcButton(GButtonPhases* phases)
{
    SetPhases(phases);
}

NcGcButton::~NcGcButton() = default;

void NcGcButton::SetPhases(GButtonPhases* phases)
{
    if (!phases)
        return;
    m_phases = phases;
    const GBitmap* normal = phases->GetPhase(0);
    // A missing phase 0 gives 0 x 0, a size that contains no point.
    SetSize(normal ? normal->GetWidth() : 0, normal ? normal->GetHeight() : 0);
}

void NcGcButton::Paint(TCanvas* canvas, bool active, const GPoint& offset)
{
    (void)active;
    if (!IsShown() || !m_phases || !canvas)
        return;
    int phase = 0;
    if (GetState() == StatePressed)
        phase = 2;
    else if (GetState() == StateHot)
        phase = 1;
    // A skin may lack a phase (a set turned from another keeps three): nothing is drawn then.
    GBitmap* bitmap = m_phases->GetPhase(phase);
    if (bitmap && !bitmap->IsNull())
        canvas->Draw(GetX() + offset.x, GetY() + offset.y, bitmap);
}

// ---- NcTextButton ----------------------------------------------------------------------------

NcTextButton::NcTextButton(const GString& text) : m_bitmap(std::make_unique<TBitmap>())
{
    TFont* font = m_bitmap->Canvas()->Font();
    font->SetName("Arial");
    // A negative height asks for the character height, without the font's internal leading.
    font->SetHeight(-12);
    font->SetStyle(0);
    SetText(text);
}

NcTextButton::~NcTextButton() = default;

void NcTextButton::SetText(const GString& text)
{
    m_text = text;
    const TSize extent = m_bitmap->Canvas()->TextExtent(AnsiString(text.c_str()));
    SetSize(extent.cx + 2 * kMarginX, extent.cy + 2 * kMarginY);
    m_bitmap->SetSize(GetWidth(), GetHeight());
}

void NcTextButton::Paint(TCanvas* canvas, bool active, const GPoint& offset)
{
    (void)active;
    if (!canvas)
        return;
    TCanvas* face = m_bitmap->Canvas();
    HDC dc = face->Handle();
    const int width = m_bitmap->Width();
    const int height = m_bitmap->Height();
    // The normal face is a plain rectangle; pressed and hot get an outlined one with rounded
    // corners.
    if (GetState() == StateNormal) {
        face->Brush()->SetStyle(bsSolid);
        face->Brush()->SetColor(static_cast<TColor>(kFaceColor));
        face->FillRect(TRect(0, 0, width, height));
    } else if (dc) {
        HBRUSH brush = CreateSolidBrush(GetState() == StatePressed ? kPressedColor : kFaceColor);
        HPEN pen = CreatePen(PS_SOLID, 1, kOutlineColor);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        RoundRect(dc, 0, 0, width, height, 2, 2);
        // The old objects go back in first: a brush or pen still selected must not be deleted.
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
    }
    // Cleared so that the text does not paint a box over the face.
    face->Brush()->SetStyle(bsClear);
    face->Font()->SetColor(clBlack);
    face->TextOut(kMarginX, kMarginY, AnsiString(m_text.c_str()));
    canvas->Draw(GetX() + offset.x, GetY() + offset.y, m_bitmap.get());
}
