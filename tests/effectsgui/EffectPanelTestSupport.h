// What the tests of the effect panels share: a fixture with the program's strings, one set of
// panel makers registered and a recording effect host, the effect made with its panel and shown in
// a form, its parameters read back by key, and the user's input injected at a VCL control.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "effects/InternEffect.h"
#include "effectpanels/ColorAdjustPanels.h"
#include "effectpanels/ColorEffectPanels.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GclInit.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/document/FakeEffect.h"
#include "tests/effectsgui/PanelInput.h"

namespace {

// The fixture for the panels that Register makes (Unregister removes them again), shown in a form
// FormHeight pixels high.
template <void (*Register)(), void (*Unregister)(), int FormHeight>
class EffectPanelTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        lwres::RegisterProgramResources();
        m_previousModule = GetResourceModule();
        GclInitialize(GetModuleHandleA(nullptr));
        m_separator = DecimalSeparator;
        DecimalSeparator = '.';
        Register();
    }
    void TearDown() override
    {
        effect.reset();
        Unregister();
        DecimalSeparator = m_separator;
        GclUninitialize();
        GclInitialize(m_previousModule);
        KitTest::TearDown();
    }

    // Makes the effect (with its panel) and shows the panel in the test's form.
    template <class Fx, class Dlg>
    Dlg& Make()
    {
        effect = std::make_unique<Fx>();
        host.Hear(*effect);
        auto* panel = dynamic_cast<Dlg*>(effect->GetPanel());
        EXPECT_NE(panel, nullptr);
        panel->SetParent(Form(260, FormHeight));
        panel->Show();
        PumpMessages();
        return *panel;
    }
    GParamSet Params() const
    {
        GParamSet set;
        effect->GetParams(set);
        return set;
    }
    int Int(const char* key) const
    {
        int v = 0;
        Params().GetInt(key, v);
        return v;
    }
    float Float(const char* key) const
    {
        float v = 0;
        Params().GetFloat(key, v);
        return v;
    }
    bool Bool(const char* key) const
    {
        bool v = false;
        Params().GetBool(key, v);
        return v;
    }
    // Loads a changed parameter set as an undo does: the effect takes it, then the panel.
    void Load(const GParamSet& set)
    {
        effect->SetParams(set);
        effect->UpdatePanel();
    }
    std::size_t Notices() const { return host.changedEffects.size(); }

    // The user's typing into an edit: focused, its text selected, then the keys.
    static void Type(TCustomEdit* edit, const char* text) { TypeIntoPanelEdit(edit, text); }
    // A key pressed while the control has the focus.
    static void Key(TWinControl* control, int virtualKey) { PressKeyOnPanelControl(control, virtualKey); }
    // Mouse input at a client point of a control.
    static void MoveTo(const TControl* control, int x, int y)
    {
        const TPoint p = control->ClientToScreen(TPoint(x, y));
        lwplatform::InjectMouseMove(p.x, p.y);
        PumpMessages();
    }
    static void Press(const TControl* control, int x, int y, bool down)
    {
        const TPoint p = control->ClientToScreen(TPoint(x, y));
        if (down) {
            lwplatform::InjectMouseMove(p.x, p.y);
            PumpMessages();
        }
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, down, p.x, p.y);
        PumpMessages();
    }
    static void Click(const TControl* control, int x, int y) { ClickPanelControlAt(control, x, y); }
    static void ClickMiddle(const TControl* control) { Click(control, control->Width() / 2, control->Height() / 2); }

    FakeEffectHost host;
    std::unique_ptr<InternEffect> effect;

private:
    HINSTANCE m_previousModule = nullptr;
    char m_separator = '.';
};

using ColorEffectPanelTest = EffectPanelTest<RegisterColorEffectPanels, UnregisterColorEffectPanels, 320>;
using ColorAdjustPanelsTest = EffectPanelTest<RegisterEffectPanels, UnregisterEffectPanels, 200>;

} // namespace
