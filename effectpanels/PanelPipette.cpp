/*
 * Turns a toggle button into switches of the host's tool mode: each click pushes or pops the tool
 * according to the button's new state. Clicks do nothing until SetHost supplies a host.
 */
#include "effectpanels/PanelPipette.h"

#include "effectpanels/EffectWindowHost.h"
#include "kit/GSkin.h"
#include "kit/GcButton.h"
#include "kit/SkinSrv.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"

PanelPipette::PanelPipette(TWinControl& panel, int left, int top) : m_button(std::make_unique<GcButton>(nullptr))
{
    // The phases live with the main tool bar's buttons (the tool bar shows the same tool).
    SkinSrv* skins = GetSkinSrv();
    GSkin* buttons = skins ? skins->GetMainTbButtonsSkin() : nullptr;
    // Without skin phases the button gets a plain 25 x 25 size; MoveTo then places it in both
    // cases.
    if (GButtonPhases* phases = buttons ? buttons->GetButtonPhases("WhiteBalance") : nullptr)
        m_button->SetPhases(phases);
    else
        m_button->SetBounds(0, 0, 25, 25);
    m_button->MoveTo(left, top);
    m_button->SetToggle(true);
    m_button->SetHint(LoadGStr(50360));
    m_button->SetOnClick(new GFunctor1_void<PanelPipette, GcButton*>(this, &PanelPipette::Clicked));
    m_button->SetParentWindow(&panel);
    m_button->SetEnabled(false);
}

// Defined here, where GcButton is a complete type, as the unique_ptr's deleter requires.
PanelPipette::~PanelPipette() = default;

void PanelPipette::SetHost(EffectWindowHost* host)
{
    m_host = host;
    m_button->SetEnabled(host != nullptr);
}

void PanelPipette::Release()
{
    m_button->SetDown(false);
}

void PanelPipette::Clicked(GcButton*)
{
    if (!m_host)
        return;
    if (m_button->IsDown())
        m_host->PushToolMode(kWhiteBalanceTool);
    else
        m_host->PopToolMode();
}
