// InternEffectPanel: the base of every effect's own panel. A borderless form that its effect
// makes (with no VCL owner) and owns; the effect parameter window and the preview window only
// parent it.
//
// Loading is not editing: while UpdateControls loads the controls, the platform's controls still
// raise their change events (track bars, float edits, check boxes). The base keeps a loading flag
// around every load; a handler that finds IsLoading() true may mirror its value into its paired
// control but stores nothing into the effect, spreads nothing and notifies nothing.
#pragma once

#include <cstdint>
#include <functional>

#include "document/EffectPanel.h"
#include "platform/vcl/Forms.h"

class EffectWindowHost;
class GradientBase;
class InternEffect;
class TBitmap;

namespace LW {
class Layer;
}

class InternEffectPanel : public TForm, public EffectPanel {
public:
    // Borderless, in the skin's panel colour, tied to its effect (not owned).
    InternEffectPanel(TComponent* owner, InternEffect& effect);
    ~InternEffectPanel() override;
    AnsiString ClassName() const override { return "InternEffectPanel"; }

    // Loads every control from the effect with the loading flag set.
    void UpdateControls() final;
    bool IsLoading() const { return m_loading; }

    // A control changed its parameter: the effect compares and notifies. Nothing while loading.
    void NotifyChanged();
    // The colour dialog preset with a parameter colour 0x00RRGGBB; true with the chosen one.
    static bool PickColor(std::uint32_t current, std::uint32_t& chosen);
    // The gradient dialog: the chosen gradient, or null when cancelled.
    static const GradientBase* PickGradient();
    // A parameter colour 0x00RRGGBB as the picture is shown: each byte through its display table.
    static std::uint32_t ToDisplayColor(std::uint32_t colour);
    // Takes the selection band (TBS_ENABLESELRANGE) off a track bar window.
    static void HideTrackBarSelection(HWND trackBar);
    // Fills a colour button's glyph swatch, (3, 2) to (22, 15), with the displayed colour.
    static void PaintColorSwatch(TBitmap& glyph, std::uint32_t colour);

    InternEffect& GetEffect() const { return m_effect; }

    // Called first thing when the panel is destroyed, so that a window that shows it lets go of it
    // (empty: nobody). The window that embeds the panel sets it and clears it when it removes it.
    void SetDestroyNotice(std::function<void()> notice) { m_destroyNotice = std::move(notice); }

    // The window that shows the panel names the layer it is shown for, each time it binds it, and
    // the main window's interface (null in the fast-preview window, whose copy of the effect must
    // not switch the main window's tool). Panels that show something of the layer or reach the
    // main window take them; the others ignore the call.
    virtual void ShownForLayer(LW::Layer& layer, EffectWindowHost* host)
    {
        (void)layer;
        (void)host;
    }

protected:
    // The panel's own loading of its controls from the effect's parameters.
    virtual void LoadControls() = 0;

private:
    InternEffect& m_effect;
    std::function<void()> m_destroyNotice;
    bool m_loading = false;
};
