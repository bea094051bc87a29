/*
 * Connects the gradient picker to the global settings, the gradient library and the modal chooser,
 * and keeps no state of its own, so each call works on Config as it stands.
 */
#include "app/GradientPickerServices.h"

#include "app/Config.h"
#include "tools/GradientDialog.h"
#include "tools/Gradients.h"

const GradientBase* ConfigGradientPicker::CurrentGradient()
{
    return Config.currentGradient;
}

void ConfigGradientPicker::SetCurrentGradient(const GradientBase* gradient)
{
    Config.currentGradient = gradient;
}

void ConfigGradientPicker::DrawGradient(const GradientBase* gradient, HDC dc, const RECT& rect, const std::uint8_t* tables)
{
    // A gradient outside the library (none included) has the library's count as its index, which
    // draws nothing.
    if (Config.gradients)
        Config.gradients->Draw(Config.gradients->IndexOf(gradient), dc, rect.left, rect.top, rect.right, rect.bottom, tables);
}

int ConfigGradientPicker::RunGradientDialog(const GradientBase*& chosen)
{
    TGradientDialog dialog(nullptr);
    const int result = dialog.RunModal();
    // The caller's gradient is written on OK alone; after any other result it keeps its value.
    if (result == TGradientDialog::ResultOk)
        chosen = dialog.GetSelectedGradient();
    return result;
}
