/*
 * Paints a black frame and leaves the interior to the installed services, which draw the current
 * gradient through the display gamma tables. A press runs their chooser and stores its choice.
 */
#include "kit/GcGradientPicker.h"

#include "kit/DisplayGamma.h"
#include "platform/vcl/Graphics.h"

namespace {

GradientPickerServices* g_services = nullptr;

} // namespace

GradientPickerServices* SetGradientPickerServices(GradientPickerServices* services)
{
    GradientPickerServices* previous = g_services;
    g_services = services;
    return previous;
}

void GcGradientPicker::PaintBackground(TCanvas* canvas)
{
    if (!canvas || !canvas->Handle())
        return;
    HDC dc = canvas->Handle();
    const RECT frame{0, 0, GetWidth(), GetHeight()};
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FrameRect(dc, &frame, black);
    DeleteObject(black);
    if (!g_services)
        return;
    // One pixel in from each edge, so the gradient leaves the frame just drawn intact.
    const RECT inside{1, 1, GetWidth() - 1, GetHeight() - 1};
    g_services->DrawGradient(g_services->CurrentGradient(), dc, inside, GetDisplayGammaTables());
}

void GcGradientPicker::MouseDown(TShiftState shift, const GPoint& point)
{
    GcComponent::MouseDown(shift, point);
    const GradientBase* chosen = nullptr;
    // With any result but 1 the current gradient stays.
    if (g_services && g_services->RunGradientDialog(chosen) == 1)
        g_services->SetCurrentGradient(chosen);
    Repaint();
}
