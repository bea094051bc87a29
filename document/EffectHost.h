// The services of the application shell that layers and their effects call: the foreground
// colour of the settings (read and set) and whether an effect session is open. The shell
// installs its host; tests install a fake. Without a host the foreground colour is opaque black
// and no session is open.
#pragma once

#include "libs/GCL/GColor.h"

namespace LW {

class EffectHost {
public:
    // The foreground colour of the settings (the paint effect paints with it).
    virtual GColor GetForegroundColor() const = 0;
    // Sets that colour (a fill through the paint effect swaps it for its own and back).
    virtual void SetForegroundColor(const GColor& colour) = 0;
    // True while an effect session is open on the session stack.
    virtual bool IsEffectSessionActive() const = 0;

protected:
    ~EffectHost() = default;
};

// Installs the host (null: none) and returns the one installed before. Main thread only.
EffectHost* SetEffectHost(EffectHost* host);
EffectHost* GetEffectHost();

// The installed host's answers, or the defaults above without one.
GColor HostForegroundColor();
bool HostEffectSessionActive();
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
