// GcPipette: a colour swatch. It fills its client area with one colour, shown through the display
// gamma tables; the stored colour itself is never corrected.
#pragma once

#include "kit/ColorVCL.h"
#include "kit/GcComponent.h"

class GcPipette : public GcComponent {
public:
    explicit GcPipette(GcContainer* owner);
    ~GcPipette() override;

    void Paint(GCanvas& canvas) override;

    // The swatch colour (stored as given) and a repaint. The component's own background colour
    // is still set through the GColor overload.
    using GcComponent::SetColor;
    void SetColor(const ColorVCL& color);
    const ColorVCL& GetColor() const { return m_color; }
    // The colour as it is painted: each channel through its display gamma table.
    ColorVCL GetShownColor() const;

private:
    ColorVCL m_color;
};
