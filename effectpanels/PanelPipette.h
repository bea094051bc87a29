// PanelPipette: the white-balance toggle of the levels and tone-curve panels. Down, it switches the
// main window to the white-balance tool (remembering the tool before); up, back to that tool. It
// reaches the main window only through the interface the parameter window hands the panel; without
// one (the fast-preview window's copy) it stays disabled.
#pragma once

#include <memory>

class EffectWindowHost;
class GcButton;
class TWinControl;

class PanelPipette {
public:
    // The tool the pipette switches to.
    static constexpr int kWhiteBalanceTool = 200;

    // A toggle button at left, top of the panel, skinned with the "WhiteBalance" phases.
    PanelPipette(TWinControl& panel, int left, int top);
    ~PanelPipette();
    PanelPipette(const PanelPipette&) = delete;
    PanelPipette& operator=(const PanelPipette&) = delete;

    // The main window's interface, or null: the button is enabled only with one.
    void SetHost(EffectWindowHost* host);
    // Up without a click action (the white-balance tool was left).
    void Release();
    GcButton* Button() const { return m_button.get(); }

private:
    void Clicked(GcButton* button);

    std::unique_ptr<GcButton> m_button;
    EffectWindowHost* m_host = nullptr;
};
