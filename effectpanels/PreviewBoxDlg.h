// TPreviewBoxDlg: the fast-preview window. The user tries parameters on a copy of the attached
// effect, shown before and after in a preview box, without touching the picture. OK, Cancel,
// Enter, Escape and the close box all go to the opening parameter window, which ends the preview
// and deletes this window; the window never closes itself.
#pragma once

#include <memory>

#include "kit/SkinFormKinds.h"

class EffectProvider;
class GcButton;
class TEffectParameterDlg;
class TPreviewBoxEx3;
class TWinControl;

namespace LW {
class Effect;
class Layer;
}

class TPreviewBoxDlg : public ResizeSkinForm {
public:
    // Takes the copy; shows its panel in this window.
    TPreviewBoxDlg(TComponent* owner, TEffectParameterDlg& opener, std::unique_ptr<LW::Effect> copy, LW::Layer& layer);
    // The preview box, the provider, the copy (with its panel) and the buttons, in this order.
    ~TPreviewBoxDlg() override;
    AnsiString ClassName() const override { return "TPreviewBoxDlg"; }

    // Asks the preview box for a new after view.
    void RequestRender();
    // Stops the preview box's worker (waiting for a pass under way) and lets go of the layer's
    // maps: the window may outlive the layer while it waits to be deleted.
    void StopRendering();

    LW::Effect* GetCopy() const { return m_copy.get(); }
    TPreviewBoxEx3* GetPreviewBox() const { return m_box; }
    GcButton* GetOkButton() const { return m_ok.get(); }
    GcButton* GetCancelButton() const { return m_cancel.get(); }

    static constexpr int kMinWidth = 700;
    static constexpr int kMinHeight = 500;

protected:
    void Resize() override;

private:
    void OkPressed(GcButton* button);
    void CancelPressed(GcButton* button);
    void PlaceControls();

    std::unique_ptr<LW::Effect> m_copy;
    std::unique_ptr<EffectProvider> m_provider;
    TEffectParameterDlg& m_opener;
    std::unique_ptr<GcButton> m_ok;
    std::unique_ptr<GcButton> m_cancel;
    TPreviewBoxEx3* m_box = nullptr;
    TWinControl* m_panel = nullptr;
    LW::Layer& m_layer;
};
