/*
 * Draws the bar in layers. Paint clears the background and sends the control its own message,
 * which WndProc turns into DrawRamp, then adds the frame and calls OnPaint last. A changed
 * orientation redraws along the same path.
 */
#include "controls/GradientBar.h"

TGradientBar::TGradientBar(TComponent* owner) : TCustomControl(owner)
{
    SetControlStyle(csCaptureMouse | csClickEvents | csDoubleClicks);
}

void TGradientBar::SetOrientation(TGradientBarOrientation orientation)
{
    if (m_orientation == orientation)
        return;
    m_orientation = orientation;
    Repaint();
}

void TGradientBar::WndProc(TMessage& message)
{
    if (message.Msg == kDrawRamp) {
        DrawRamp();
        return;
    }
    TCustomControl::WndProc(message);
}

void TGradientBar::DrawRamp()
{
    const bool horizontal = m_orientation == gbHorizontal;
    const int length = horizontal ? Width() : Height();
    const int side = horizontal ? Height() : Width();
    // The frame takes one pixel at either end, and the minimum of 2 keeps n - 1 from being zero. A
    // length of 258 gives n = 256, so step r has level r.
    const int n = length >= 4 ? length - 2 : 2;
    HDC dc = Canvas()->Handle();
    for (int r = 0; r < n; ++r) {
        const int a = (r * 255) / (n - 1);
        const int grey = horizontal ? a : 255 - a;
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(grey, grey, grey));
        HGDIOBJ old = SelectObject(dc, pen);
        if (horizontal) {
            // LineTo leaves out its end point, so the line covers rows 1 to side - 2 and stays
            // inside the frame.
            MoveToEx(dc, r + 1, 1, nullptr);
            LineTo(dc, r + 1, side - 1);
        } else {
            MoveToEx(dc, 1, r + 1, nullptr);
            LineTo(dc, side - 1, r + 1);
        }
        // A pen can't be deleted while it is selected, so the old one goes back first.
        SelectObject(dc, old);
        DeleteObject(pen);
    }
}

void TGradientBar::Paint()
{
    TCanvas* canvas = Canvas();
    const int w = Width();
    const int h = Height();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clSystemColor | COLOR_MENU);
    canvas->FillRect(TRect(0, 0, w, h));
    Perform(kDrawRamp, 0, 0);
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetColor(clBtnShadow);
    canvas->MoveTo(0, h - 1);
    canvas->LineTo(0, 0);
    canvas->LineTo(w - 1, 0);
    canvas->Pen()->SetColor(clBtnHighlight);
    canvas->LineTo(w - 1, h - 1);
    canvas->LineTo(0, h - 1);
    if (OnPaint)
        OnPaint(this);
}
