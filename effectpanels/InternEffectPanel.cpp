#include "effectpanels/InternEffectPanel.h"

#include "document/EffectHost.h"
#include "effects/InternEffect.h"
#include "kit/SkinForm.h"
#include "platform/vcl/Graphics.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinUser.h"

namespace {

// 0x00RRGGBB and 0x00BBGGRR into each other: red and blue exchange.
std::uint32_t SwapPanelRedBlue(std::uint32_t colour)
{
    return ((colour & 0xffu) << 16) | (colour & 0xff00u) | ((colour >> 16) & 0xffu);
}

// Sets a flag for a scope and gives back its value on every way out.
class PanelLoadingScope {
public:
    explicit PanelLoadingScope(bool& flag) : m_flag(flag), m_before(flag) { flag = true; }
    ~PanelLoadingScope() { m_flag = m_before; }
    PanelLoadingScope(const PanelLoadingScope&) = delete;
    PanelLoadingScope& operator=(const PanelLoadingScope&) = delete;

private:
    bool& m_flag;
    bool m_before;
};

} // namespace

InternEffectPanel::InternEffectPanel(TComponent* owner, InternEffect& effect) : TForm(owner), m_effect(effect)
{
    SetBorderStyle(bsNone);
    SetColor(static_cast<TColor>(SkinForm::GetWindowColor().ToColorRef()));
}

InternEffectPanel::~InternEffectPanel()
{
    if (auto notice = std::move(m_destroyNotice))
        notice();
    // A panel that dies with a window rather than with its effect: the effect must not delete it
    // again (when the effect deletes it, it has let go already and this does nothing).
    m_effect.ForgetPanel(this);
}

void InternEffectPanel::UpdateControls()
{
    PanelLoadingScope scope(m_loading);
    LoadControls();
}

void InternEffectPanel::NotifyChanged()
{
    if (!m_loading)
        m_effect.OnPanelChanged();
}

bool InternEffectPanel::PickColor(std::uint32_t current, std::uint32_t& chosen)
{
    std::uint32_t colorRef = 0;
    if (!LW::HostPickColor(SwapPanelRedBlue(current & 0xffffffu), colorRef))
        return false;
    chosen = SwapPanelRedBlue(colorRef & 0xffffffu);
    return true;
}

const GradientBase* InternEffectPanel::PickGradient()
{
    return LW::HostPickGradient();
}

std::uint32_t InternEffectPanel::ToDisplayColor(std::uint32_t colour)
{
    const std::uint8_t* tables = LW::HostDisplayTables();
    std::uint32_t r = (colour >> 16) & 0xffu;
    std::uint32_t g = (colour >> 8) & 0xffu;
    std::uint32_t b = colour & 0xffu;
    if (tables) {
        r = tables[r];
        g = tables[256 + g];
        b = tables[512 + b];
    }
    return (r << 16) | (g << 8) | b;
}

void InternEffectPanel::HideTrackBarSelection(HWND trackBar)
{
    if (!trackBar)
        return;
    const LONG_PTR style = GetWindowLongA(trackBar, GWL_STYLE);
    SetWindowLongA(trackBar, GWL_STYLE, style & ~static_cast<LONG_PTR>(TBS_ENABLESELRANGE));
    InvalidateRect(trackBar, nullptr, TRUE);
}

void InternEffectPanel::PaintColorSwatch(TBitmap& glyph, std::uint32_t colour)
{
    TCanvas* canvas = glyph.Canvas();
    if (!canvas)
        return;
    // The screen takes 0x00BBGGRR.
    canvas->Brush()->SetColor(static_cast<TColor>(SwapPanelRedBlue(ToDisplayColor(colour))));
    canvas->FillRect(TRect(3, 2, 22, 15));
}
