// THistogram: the brightness distribution of a picture as up to four curves (grey, red, green,
// blue), each a polyline or solid bars, on one shared scale so the channels compare. The owner
// fills the counts (the layout PixMapARGB32::CalcHistogram writes: red 0..255, green, blue) and
// repaints; the grey curve is the mean of the three channels.
#pragma once

#include <cstdint>

#include "platform/vcl/Controls.h"

class THistogram : public TGraphicControl {
public:
    explicit THistogram(TComponent* owner);
    AnsiString ClassName() const override { return "THistogram"; }

    // Which curves are drawn; each setter repaints, also when the value is unchanged.
    void SetRed(bool shown);
    void SetGreen(bool shown);
    void SetBlue(bool shown);
    void SetGray(bool shown);
    bool Red() const { return m_shown[kRed]; }
    bool Green() const { return m_shown[kGreen]; }
    bool Blue() const { return m_shown[kBlue]; }
    bool Gray() const { return m_shown[kGray]; }
    // Bars instead of a polyline; repaints when the value changed.
    void SetSolidRed(bool solid) { SetSolid(kRed, solid); }
    void SetSolidGreen(bool solid) { SetSolid(kGreen, solid); }
    void SetSolidBlue(bool solid) { SetSolid(kBlue, solid); }
    void SetSolidGray(bool solid) { SetSolid(kGray, solid); }

    // The 3 x 256 counts, written by the owner.
    int* Counts() { return m_counts; }

    TNotifyEvent OnPaint;

protected:
    void Paint() override;

private:
    enum Curve { kGray, kRed, kGreen, kBlue };
    void SetShown(Curve curve, bool shown);
    void SetSolid(Curve curve, bool solid);
    std::int64_t Count(Curve curve, int level) const;
    void DrawCurve(Curve curve, TColor color, std::int64_t maximum);

    bool m_shown[4] = {true, true, true, true};
    bool m_solid[4] = {false, false, false, false};
    int m_counts[768] = {};
    int m_maxima[3] = {};
};
