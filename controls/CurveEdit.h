// TCurveEdit: the control on which the user edits one tone-curve channel: in mode 0 by drawing the
// table freehand, in modes 1 (smooth curve) and 2 (straight segments) by placing and dragging up to
// 20 control points. A point dragged onto or past a neighbour leaves the list and comes back at
// the same place in the order when the mouse returns between the neighbours. The channel is the
// owner's and outlives the control; the owner reads the result from the channel's table.
//
// Table coordinates map to pixels with one scale s = width / 256 for both axes (the control is
// square): input i at x = (i + 1) s, output v at y = (256 - v) s.
#pragma once

#include "libs/GCL/GPoint.h"
#include "effects/CurveChannel.h"
#include "platform/vcl/Controls.h"

class TCurveEdit : public TCustomControl {
public:
    static constexpr int kFreehand = 0;

    explicit TCurveEdit(TComponent* owner);
    AnsiString ClassName() const override { return "TCurveEdit"; }

    // The channel to edit (null: the control neither paints nor reacts), then SetMode with the
    // current mode.
    void SetChannel(CurveChannel* channel);
    // Stores the mode; modes 1 and 2 rebuild the channel's table from its points. Entering the
    // freehand mode keeps the table as it is. Nothing without a channel.
    void SetMode(int mode);
    // Load-only forms for a panel that shows stored settings: the channel or mode is taken and the
    // stored table shown as it is, never rebuilt, so freehand edits survive a reload.
    void LoadChannel(CurveChannel* channel);
    void LoadMode(int mode);

    CurveChannel* Channel() const { return m_channel; }
    int Mode() const { return m_mode; }
    int SelectedIndex() const { return m_selected; }
    TColor CurveColor() const { return m_curveColor; }
    void SetCurveColor(TColor color);

    // After every change by the user (press, and each move with the left button held).
    TNotifyEvent OnChange;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    double Scale() const { return Width() / 256.0; }
    bool ToTable(int px, int py, GPoint& p) const;
    void FindPoint(const GPoint& p);
    bool AnyPointUnder(const GPoint& p) const;
    void AddPoint(const GPoint& p);
    void CheckPointOrder(int index);
    void RestorePoint(const GPoint& p);
    void DrawFreehand(const GPoint& from, const GPoint& to);
    void UpdateCursor(const GPoint& p);
    void Changed();

    int m_mode = kFreehand;
    CurveChannel* m_channel = nullptr;
    int m_removed = -1;
    GPoint m_last{-1, -1};
    int m_selected = 0;
    TColor m_curveColor = clBlack;
};
