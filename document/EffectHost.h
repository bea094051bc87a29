// The services of the application shell that layers and their effects call: the foreground
// colour of the settings (read and set), whether an effect session is open, the display-gamma
// tables and the colour and gradient dialogs. The shell installs its host; tests install a fake.
// Without a host the foreground colour is opaque black, no session is open, colours are shown
// uncorrected and both dialogs count as cancelled. (Who wants to hear of an effect's changes
// subscribes to the effect itself: Effect::AddListener.)
#pragma once

#include <cstdint>

#include "libs/GCL/GColor.h"

class GradientBase;

namespace LW {

class EffectHost {
public:
    // The foreground colour of the settings (the paint effect paints with it).
    virtual GColor GetForegroundColor() const = 0;
    // Sets that colour (a fill through the paint effect swaps it for its own and back).
    virtual void SetForegroundColor(const GColor& colour) = 0;
    // True while an effect session is open on the session stack.
    virtual bool IsEffectSessionActive() const = 0;
    // The display-gamma tables (768 bytes: red, green, blue), or null for uncorrected display.
    virtual const std::uint8_t* GetDisplayTables() const { return nullptr; }
    // Runs the colour dialog preset with a colour reference 0x00BBGGRR; true on OK, with the
    // chosen colour reference.
    virtual bool PickColor(std::uint32_t colorRef, std::uint32_t& chosen)
    {
        (void)colorRef;
        (void)chosen;
        return false;
    }
    // Runs the gradient dialog: the chosen gradient (the program's, not the caller's), or null
    // when the dialog was cancelled or the chosen gradient does not exist.
    virtual const GradientBase* PickGradient() { return nullptr; }

protected:
    ~EffectHost() = default;
};

// Installs the host (null: none) and returns the one installed before. Main thread only.
EffectHost* SetEffectHost(EffectHost* host);
EffectHost* GetEffectHost();

// The installed host's answers, or the defaults above without one.
GColor HostForegroundColor();
bool HostEffectSessionActive();
const std::uint8_t* HostDisplayTables();
bool HostPickColor(std::uint32_t colorRef, std::uint32_t& chosen);
const GradientBase* HostPickGradient();
// Sets the installed host's foreground colour; nothing without a host.
void HostSetForegroundColor(const GColor& colour);

// Gives the host's foreground colour a value for the life of the scope and puts the old one back
// on every way out, exceptions included.
class ForegroundColorSwap {
public:
    explicit ForegroundColorSwap(const GColor& colour);
    ~ForegroundColorSwap();
    ForegroundColorSwap(const ForegroundColorSwap&) = delete;
    ForegroundColorSwap& operator=(const ForegroundColorSwap&) = delete;

private:
    GColor previous;
};

} // namespace LW
