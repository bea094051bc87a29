// TGradientBar: a fixed grey ramp drawn beside a histogram or a curve as its scale: horizontal
// from black on the left to white on the right, vertical from white at the top to black at the
// bottom, inside a sunken frame.
#pragma once

#include "platform/vcl/Controls.h"

enum TGradientBarOrientation { gbHorizontal = 0, gbVertical = 1 };

class TGradientBar : public TCustomControl {
public:
    // The control's private message that draws the ramp.
    static constexpr UINT kDrawRamp = 0x8064;

    explicit TGradientBar(TComponent* owner);
    AnsiString ClassName() const override { return "TGradientBar"; }

    // Repaints at once when it changed.
    void SetOrientation(TGradientBarOrientation orientation);
    TGradientBarOrientation Orientation() const { return m_orientation; }

    TNotifyEvent OnPaint;

protected:
    void Paint() override;
    void WndProc(TMessage& message) override;

private:
    void DrawRamp();

    TGradientBarOrientation m_orientation = gbHorizontal;
};
