// EffectPanel: what an effect needs of its parameter panel. The panels themselves are windows
// of the program, made by the panel makers installed at start-up; an effect without an installed
// maker runs without panel (headless runs, tests).
#pragma once

class EffectPanel {
public:
    virtual ~EffectPanel() = default;
    // Loads every control from the effect's parameters.
    virtual void UpdateControls() = 0;
};
