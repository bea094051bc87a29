// GcGradientPicker: a kit component that shows the current gradient of the settings inside a black
// frame and, when pressed, lets the user choose another in the gradient chooser. The gradient
// library, the chooser and the settings' current gradient belong to the program; the picker
// reaches them through the services installed with SetGradientPickerServices (without them it
// shows the frame only and a press does nothing but repaint).
#pragma once

#include <cstdint>

#include "kit/GcComponent.h"

class GradientBase;

class GradientPickerServices {
public:
    // The settings' current gradient (null for none) and its replacement.
    virtual const GradientBase* CurrentGradient() = 0;
    virtual void SetCurrentGradient(const GradientBase* gradient) = 0;
    // Draws a gradient of the library into the rectangle, shown through the display tables.
    virtual void DrawGradient(const GradientBase* gradient, HDC dc, const RECT& rect, const std::uint8_t* tables) = 0;
    // Runs the gradient chooser modally; its modal result (1 for OK) and, on OK, the chosen one.
    virtual int RunGradientDialog(const GradientBase*& chosen) = 0;

protected:
    ~GradientPickerServices() = default;
};

// Installs the services (null: none) and returns the ones installed before. GUI thread only.
GradientPickerServices* SetGradientPickerServices(GradientPickerServices* services);

class GcGradientPicker : public GcComponent {
public:
    explicit GcGradientPicker(GcContainer* parent) : GcComponent(parent) {}

    void PaintBackground(TCanvas* canvas) override;
    void MouseDown(TShiftState shift, const GPoint& point) override;
};
