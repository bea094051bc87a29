// The kit's gradient picker as the program answers it: the current gradient is the settings' own,
// drawn by the program's gradient library, and a press runs the gradient chooser.
#pragma once

#include "kit/GcGradientPicker.h"

class ConfigGradientPicker final : public GradientPickerServices {
public:
    const GradientBase* CurrentGradient() override;
    void SetCurrentGradient(const GradientBase* gradient) override;
    void DrawGradient(const GradientBase* gradient, HDC dc, const RECT& rect, const std::uint8_t* tables) override;
    int RunGradientDialog(const GradientBase*& chosen) override;
};
