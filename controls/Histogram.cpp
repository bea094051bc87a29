/*
 * Scales the owner's counts to the plot height and draws the shown curves over a framed
 * background. Paint looks up the channel maxima afresh each time, so new counts need no more than
 * a repaint. DrawCurve then maps each column to a level and asks Count for its value.
 */
#include "controls/Histogram.h"

#include <algorithm>

THistogram::THistogram(TComponent* owner) : TGraphicControl(owner)
{
    // 258 x 130 less the frame leaves a plot of 256 x 128, one column for each level.
    SetBounds(0, 0, 258, 130);
}

void THistogram::SetShown(Curve curve, bool shown)
{
    m_shown[curve] = shown;
    Invalidate();
}

void THistogram::SetRed(bool shown) { SetShown(kRed, shown); }
void THistogram::SetGreen(bool shown) { SetShown(kGreen, shown); }
void THistogram::SetBlue(bool shown) { SetShown(kBlue, shown); }
void THistogram::SetGray(bool shown) { SetShown(kGray, shown); }

void THistogram::SetSolid(Curve curve, bool solid)
{
    if (m_solid[curve] == solid)
        return;
    m_solid[curve] = solid;
    Invalidate();
}

std::int64_t THistogram::Count(Curve curve, int level) const
{
    // The sum is formed in 64 bits, as three large int counts could overflow, and the division
    // rounds down.
    if (curve == kGray)
        return (static_cast<std::int64_t>(m_counts[level]) + m_counts[256 + level] + m_counts[512 + level]) / 3;
    return m_counts[(curve - kRed) * 256 + level];
}

void THistogram::DrawCurve(Curve curve, TColor color, std::int64_t maximum)
{
    const int w = Width();
    const int h = Height();
    const int plotWidth = w - 2;
    const int plotHeight = h - 2;
    TCanvas* canvas = Canvas();
    canvas->Pen()->SetColor(color);
    if (!m_solid[curve])
        canvas->MoveTo(1, h - 2);
    for (int j = 0; j < plotWidth; ++j) {
        // Wider than 258 pixels, the first columns show level 0.
        const int level = std::clamp(((j + 1) * 256) / plotWidth - 1, 0, 255);
        // 64-bit: a large flat picture puts tens of millions of counts into one level.
        const std::int64_t v = maximum > 0 ? Count(curve, level) * plotHeight / maximum : 0;
        // With a height of 130, a count of half the maximum gives v = 64 and top = 64; the maximum
        // itself reaches row 0. Without counts v stays 0 and the curve runs flat along row h - 2.
        const int top = static_cast<int>(h - v - 2);
        if (m_solid[curve]) {
            canvas->MoveTo(j + 1, h - 1);
            canvas->LineTo(j + 1, top);
        } else {
            canvas->LineTo(j + 1, top);
        }
    }
}

void THistogram::Paint()
{
    const int w = Width();
    const int h = Height();
    TCanvas* canvas = Canvas();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(0xDDDDDD);
    canvas->FillRect(TRect(0, 0, w, h));
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetColor(clBtnShadow);
    canvas->MoveTo(0, h - 1);
    canvas->LineTo(0, 0);
    canvas->LineTo(w - 1, 0);
    canvas->Pen()->SetColor(clBtnHighlight);
    canvas->LineTo(w - 1, h - 1);
    canvas->LineTo(0, h - 1);

    for (int c = 0; c < 3; ++c)
        m_maxima[c] = *std::max_element(m_counts + c * 256, m_counts + c * 256 + 256);
    // Hidden channels count too, so switching a curve off doesn't rescale the others. The grey
    // mean can't exceed this maximum.
    const std::int64_t maximum = std::max({m_maxima[0], m_maxima[1], m_maxima[2]});
    // Two pixels or less leave no plot.
    if (w > 2 && h > 2) {
        const TColor colors[4] = {clBlack, 0x0000FF, 0x008000, 0xFF0000};
        // Grey comes first, so the coloured curves are drawn over it.
        for (Curve curve : {kGray, kRed, kGreen, kBlue})
            if (m_shown[curve])
                DrawCurve(curve, colors[curve], maximum);
    }
    if (OnPaint)
        OnPaint(this);
}
