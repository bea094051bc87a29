// TDirectionControl: a small round dial on which the user points a direction with the mouse. The
// value is in hundredths of a degree clockwise from straight up: 0 up, 9000 right, 18000 down,
// 27000 left. OnChange fires on every change by the user (press, and each move with the left
// button held), never when the owner sets the value.
#pragma once

#include "platform/vcl/Controls.h"

class TDirectionControl : public TCustomControl {
public:
    explicit TDirectionControl(TComponent* owner);
    AnsiString ClassName() const override { return "TDirectionControl"; }

    // The remainder of value by 36000 (a negative value keeps its sign); repaints at once.
    void SetDirection(int value);
    int GetDirection() const { return m_direction; }

    // The direction a point of the control gives, from its offset to the centre.
    static int DirectionAt(int dx, int dy);

    TNotifyEvent OnPaint;
    TNotifyEvent OnChange;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;

private:
    void Point(int x, int y);
    void DrawDial();

    int m_direction = 0;
};
