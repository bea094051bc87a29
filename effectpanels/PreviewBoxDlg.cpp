/*
 * Builds a window around a private copy of an effect: the preview box on the left, the copy's own
 * panel and the two buttons in a column on the right. The box renders through a provider built on
 * that copy, so parameter changes reach the preview and not the attached effect. Buttons, keys and
 * the close box all end in the opener's EndPreview, with true for acceptance and false for
 * cancelling. Construction and destruction both depend on their order, because box, provider, copy
 * and panel lean on each other.
 */
#include "effectpanels/PreviewBoxDlg.h"

#include "controls/ParamsDialog.h"
#include "controls/PreviewBoxEx3.h"
#include "document/Effect.h"
#include "document/EffectPanel.h"
#include "document/Layer.h"
#include "effectpanels/EffectParameterDlg.h"
#include "effectpanels/EffectProvider.h"
#include "effectpanels/InternEffectPanel.h"
#include "kit/GcButton.h"
#include "libs/GCL/GFunctor.h"
#include "platform/win32/WinUser.h"

namespace {

constexpr int kPreviewOkText = 49860;
constexpr int kPreviewCancelText = 49185;

} // namespace

TPreviewBoxDlg::TPreviewBoxDlg(TComponent* owner, TEffectParameterDlg& opener, std::unique_ptr<LW::Effect> copy,
                               LW::Layer& layer)
    : ResizeSkinForm(owner), m_copy(std::move(copy)), m_opener(opener), m_layer(layer)
{
    m_box = new TPreviewBoxEx3(this);
    m_box->SetParent(this);
    SetCaption("Snelvoorbeeld");
    SetColor(static_cast<TColor>(SkinForm::GetWindowColor().ToColorRef()));
    // Renders of the copy never move the main window's progress bar.
    m_copy->ResetProgress();
    // Null when the copy has no panel or its panel is no TWinControl; the window then shows the
    // box and buttons alone.
    m_panel = dynamic_cast<TWinControl*>(m_copy->GetPanel());
    // The window exists before the panel moves in, so that the panel becomes its child window.
    HandleNeeded();
    if (m_panel) {
        m_panel->SetParent(this);
        m_panel->Show();
    }
    // The copy's panel shows the same layer; it has no way to the main window's tools.
    if (auto* own = dynamic_cast<InternEffectPanel*>(m_copy->GetPanel()))
        own->ShownForLayer(m_layer, nullptr);
    m_provider = std::make_unique<EffectProvider>(*m_copy);
    // Only the sizes given here last: PlaceControls moves both buttons before the constructor
    // ends.
    m_ok = MakeFormButton(*this, kPreviewOkText, 46, 256, 73, 25);
    m_cancel = MakeFormButton(*this, kPreviewCancelText, 138, 256, 73, 25);
    m_cancel->SetShortCutKey(VK_ESCAPE);
    m_ok->SetOnClick(new GFunctor1_void<TPreviewBoxDlg, GcButton*>(this, &TPreviewBoxDlg::OkPressed));
    m_cancel->SetOnClick(new GFunctor1_void<TPreviewBoxDlg, GcButton*>(this, &TPreviewBoxDlg::CancelPressed));

    Constraints()->SetMinWidth(kMinWidth);
    Constraints()->SetMinHeight(kMinHeight);
    Constraints()->SetMaxWidth(GetSystemMetrics(SM_CXSCREEN));
    Constraints()->SetMaxHeight(GetSystemMetrics(SM_CYSCREEN));
    SetBounds(Left(), Top(), kMinWidth, kMinHeight);

    // Escape anywhere in the window cancels, Enter accepts; the close box cancels.
    OnShortCut = [this](TWMKey& key, bool& handled) {
        if (key.CharCode == VK_ESCAPE || key.CharCode == VK_RETURN) {
            handled = true;
            m_opener.EndPreview(key.CharCode == VK_RETURN);
        }
    };
    OnClose = [this](TObject*, TCloseAction& action) {
        // caNone keeps the VCL from hiding or freeing the form, which leaves its end to the
        // opener.
        action = caNone;
        m_opener.EndPreview(false);
    };

    // The box gets a bare pointer to the provider, which this window keeps owning. The client size
    // is read here, after SetBounds has set the window's size.
    m_box->SetEffectPreview(GRect(0, 0, m_layer.GetSize().cx, m_layer.GetSize().cy), m_layer.GetPixMap(true),
                            m_layer.GetEffectMask(), m_layer.GetFxMixTransp(), m_layer.GetFxMixOp(),
                            m_provider.get(), ClientWidth(), ClientHeight(), 0, 0);
    PlaceControls();
}

TPreviewBoxDlg::~TPreviewBoxDlg()
{
    OnShortCut = nullptr;
    OnClose = nullptr;
    // The box's worker renders through the provider and the copy: it stops first.
    delete m_box;
    m_box = nullptr;
    // The provider was built on the copy, so it goes before it; m_panel belonged to the copy and
    // is only cleared.
    m_provider.reset();
    m_copy.reset();
    m_panel = nullptr;
    m_ok.reset();
    m_cancel.reset();
}

void TPreviewBoxDlg::RequestRender()
{
    if (m_box)
        m_box->RequestRender();
}

void TPreviewBoxDlg::StopRendering()
{
    if (m_box)
        m_box->StopRendering();
}

void TPreviewBoxDlg::Resize()
{
    ResizeSkinForm::Resize();
    PlaceControls();
}

void TPreviewBoxDlg::PlaceControls()
{
    // Resize can arrive while the constructor is still making the window, before the box and
    // buttons exist.
    if (!m_box || !m_ok)
        return;
    const int width = ClientWidth();
    const int height = ClientHeight();
    const int panelWidth = m_panel ? m_panel->Width() : 0;
    const int panelHeight = m_panel ? m_panel->Height() : 0;
    m_box->SetPreviewSize(width - panelWidth, height);
    // For a 700 x 500 client area, a 210 x 300 panel and 73 x 25 buttons, top is (500 + 5 - 300 -
    // 25) / 2 = 90. The panel lands at 490, 90, OK at 519, 395 and Cancel at 597, 395.
    const int top = (height + 5 - panelHeight - m_ok->GetHeight()) / 2;
    if (m_panel)
        m_panel->SetBounds(width - panelWidth, top, panelWidth, panelHeight);
    const int pair = m_ok->GetWidth() + 5 + m_cancel->GetWidth();
    const int x = width - panelWidth + (panelWidth - pair) / 2;
    const int y = top + panelHeight + 5;
    m_ok->SetBounds(x, y, m_ok->GetWidth(), m_ok->GetHeight());
    m_cancel->SetBounds(x + m_ok->GetWidth() + 5, y, m_cancel->GetWidth(), m_cancel->GetHeight());
}

void TPreviewBoxDlg::OkPressed(GcButton*)
{
    // EndPreview may delete this window, so no member is touched after it.
    m_opener.EndPreview(true);
}

void TPreviewBoxDlg::CancelPressed(GcButton*)
{
    m_opener.EndPreview(false);
}
