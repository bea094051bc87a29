/*
 * Fills the client area with the stored colour, corrected through the display gamma tables at
 * painting time.
 */
#include "kit/GcPipette.h"

#include "kit/DisplayGamma.h"
#include "kit/GCanvas.h"

GcPipette::GcPipette(GcContainer* owner) : GcComponent(owner), m_color(0, 0, 0, 255) {}

GcPipette::~GcPipette() = default;

ColorVCL GcPipette::GetShownColor() const
{
    const int shown = ApplyDisplayGammaColorRef(static_cast<int>(m_color.ToColorRef()), GetDisplayGammaTables());
    // The top byte is set to 255 whatever the correction returns there.
    return ColorVCL(GColor(static_cast<std::uint32_t>(shown) | 0xFF000000u));
}

void GcPipette::Paint(GCanvas& canvas)
{
    canvas.FillRect(GetClientRect(), GetShownColor());
}

void GcPipette::SetColor(const ColorVCL& color)
{
    // An equal colour reference needs no repaint.
    if (color.ToColorRef() == m_color.ToColorRef())
        return;
    m_color = color;
    Repaint();
}
