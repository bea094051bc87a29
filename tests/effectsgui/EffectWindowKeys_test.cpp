// The keyboard in the effect parameter window: Tab goes round its controls and those of the
// effect's panel in reading order, and Enter and Escape with the keyboard on any of them apply
// and cancel the effect, unless the control keeps the key (a list dropped down).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/EffectPanel.h"
#include "document/Layer.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "effectpanels/EffectParameterDlg.h"
#include "kit/GcButton.h"
#include "kit/GcComboBox.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/document/FakeEffect.h"
#include "tests/effectsgui/QuietWindowHost.h"

namespace {

// The main window's side: which way the session ended.
class KeysWindowHost : public QuietEffectWindowHost {
public:
    void ApplyEffectSession() override { calls.push_back("apply"); }
    void CancelEffectSession() override { calls.push_back("cancel"); }
    void DiscardEffectSession() override { calls.push_back("discard"); }
    // The picture the effect is on, when the test gives one.
    bool FocusPictureWindow() override
    {
        if (!picture)
            return false;
        SetFocus(picture);
        return true;
    }
    std::vector<std::string> calls;
    HWND picture = nullptr;
};

// A panel as the effect panels are (a borderless form the effect owns), its controls made out of
// reading order: the row's number field first, then its bar, then a list on the next row.
class KeysTestPanel : public TForm, public EffectPanel {
public:
    KeysTestPanel() : TForm(nullptr)
    {
        SetBorderStyle(bsNone);
        SetBounds(0, 0, 200, 80);
        edit = new TEdit(this);
        edit->SetBounds(165, 10, 33, 21);
        edit->SetParent(this);
        edit->SetText("12");
        bar = new TTrackBar(this);
        bar->SetBounds(0, 8, 160, 25);
        bar->SetParent(this);
        list = new TComboBox(this);
        list->SetBounds(10, 45, 120, 21);
        list->SetParent(this);
        list->SetStyle(csDropDownList);
        list->Items()->Add("one");
        list->Items()->Add("two");
    }
    void UpdateControls() override {}

    TEdit* edit = nullptr;
    TTrackBar* bar = nullptr;
    TComboBox* list = nullptr;
};

class KeysPanelEffect : public FakeEffect {
public:
    KeysPanelEffect() : FakeEffect(nullptr, 5), panel(std::make_unique<KeysTestPanel>()) {}
    bool HasPanel() const override { return true; }
    EffectPanel* GetPanel() const override { return panel.get(); }
    std::unique_ptr<KeysTestPanel> panel;
};

class EffectWindowKeysTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        lwres::RegisterProgramResources();
        m_previousModule = GetResourceModule();
        GclInitialize(GetModuleHandleA(nullptr));
        picture = std::make_unique<LW::Picture>(GSize(40, 30));
        ASSERT_TRUE(picture->PushDefaultModalSession());
        dlg = new TEffectParameterDlg(nullptr, host);
        dlg->SetParentWindow(Form(260, 320));
        auto* object = new LW::Object(GPoint(2, 2), GSize(10, 8), picture.get());
        ASSERT_TRUE(picture->InsertLayer(object, -1));
        effect = new KeysPanelEffect();
        ASSERT_TRUE(object->AttachEffect(effect, 0));
        dlg->SetObject(object);
        PaintNow();
        ASSERT_EQ(dlg->EmbeddedPanel(), effect->panel.get());
    }
    void TearDown() override
    {
        delete dlg;
        picture.reset();
        GclUninitialize();
        GclInitialize(m_previousModule);
        KitTest::TearDown();
    }

    static HWND WindowOf(const GcComponent* component)
    {
        return component && component->GetHost() ? component->GetHost()->Handle() : nullptr;
    }
    // What the window system says has the keyboard: the name given in `names`, else its class.
    static std::string Focused(const std::vector<std::pair<HWND, std::string>>& names)
    {
        const HWND focus = GetFocus();
        for (const auto& [window, name] : names)
            if (window == focus)
                return name;
        char name[64] = {};
        GetClassNameA(focus, name, sizeof name);
        return std::string("class ") + name;
    }
    void Key(WORD key)
    {
        lwplatform::InjectKeyPress(key);
        PumpMessages();
    }

    KeysWindowHost host;
    std::unique_ptr<LW::Picture> picture;
    TEffectParameterDlg* dlg = nullptr;
    KeysPanelEffect* effect = nullptr;
    HINSTANCE m_previousModule = nullptr;
};

} // namespace

// From the panel's bar: its number field, the list below, the buttons row by row, Apply and
// Cancel, the blend list at the top and back to the bar; Shift+Tab the same way back.
TEST_F(EffectWindowKeysTest, TabGoesRoundTheWindowAndItsPanelInReadingOrder)
{
    KeysTestPanel& panel = *effect->panel;
    const std::vector<std::pair<HWND, std::string>> names = {
        {dlg->BlendModeBox()->GetHostComboBox()->Handle(), "blend list"},
        {panel.bar->Handle(), "panel bar"},
        {panel.edit->Handle(), "panel number"},
        {panel.list->Handle(), "panel list"},
        {WindowOf(dlg->PaintBrushButton()), "paint"},
        {WindowOf(dlg->FastPreviewButton()), "fast preview"},
        {WindowOf(dlg->ResetParamsButton()), "reset"},
        {WindowOf(dlg->ApplyButton()), "Apply"},
        {WindowOf(dlg->CancelButton()), "Cancel"},
    };
    const std::vector<std::string> reading = {"panel bar", "panel number", "panel list", "paint", "fast preview",
                                              "reset", "Apply", "Cancel", "blend list"};
    panel.bar->SetFocus();
    PumpMessages();
    std::vector<std::string> forward{Focused(names)};
    for (std::size_t i = 0; i < reading.size(); ++i) {
        Key(VK_TAB);
        forward.push_back(Focused(names));
    }
    std::vector<std::string> expected = reading;
    expected.push_back(reading.front());
    EXPECT_EQ(forward, expected);

    std::vector<std::string> backward{Focused(names)};
    lwplatform::InjectKey(VK_SHIFT, true);
    for (std::size_t i = 0; i < reading.size(); ++i) {
        Key(VK_TAB);
        backward.push_back(Focused(names));
    }
    lwplatform::InjectKey(VK_SHIFT, false);
    PumpMessages();
    expected.assign(reading.rbegin(), reading.rend());
    expected.insert(expected.begin(), reading.front());
    EXPECT_EQ(backward, expected);
    EXPECT_TRUE(host.calls.empty()) << "Tab ended the session";
}

// With a picture beside it, Tab past Cancel and Shift+Tab before the blend list take the keyboard
// to the picture, and from the picture Tab comes in at the blend list, Shift+Tab at Cancel.
TEST_F(EffectWindowKeysTest, TabLeadsFromTheWindowToThePictureAndBackIn)
{
    auto* picture = new TEdit(Form());
    picture->SetBounds(0, 300, 50, 20);
    picture->SetParent(Form());
    PumpMessages();
    host.picture = picture->Handle();
    const std::vector<std::pair<HWND, std::string>> names = {
        {dlg->BlendModeBox()->GetHostComboBox()->Handle(), "blend list"},
        {WindowOf(dlg->CancelButton()), "Cancel"},
        {picture->Handle(), "picture"},
    };
    const auto tab = [&](bool shift) {
        if (shift)
            lwplatform::InjectKey(VK_SHIFT, true);
        Key(VK_TAB);
        if (shift)
            lwplatform::InjectKey(VK_SHIFT, false);
        PumpMessages();
        return Focused(names);
    };
    dlg->CancelButton()->GetHost()->SetFocus();
    PumpMessages();
    EXPECT_EQ(tab(false), "picture");
    dlg->TabInto(true);
    PumpMessages();
    EXPECT_EQ(Focused(names), "blend list");
    EXPECT_EQ(tab(true), "picture");
    dlg->TabInto(false);
    PumpMessages();
    EXPECT_EQ(Focused(names), "Cancel");
    EXPECT_TRUE(host.calls.empty()) << "Tab ended the session";
}

// Enter applies and Escape cancels with the keyboard on a control of the panel; a dropped list
// keeps both (Enter chooses, Escape closes it); on the Cancel button Enter presses Cancel.
TEST_F(EffectWindowKeysTest, EnterAndEscapeOnThePanelsControlsApplyAndCancelUnlessAListIsDown)
{
    KeysTestPanel& panel = *effect->panel;
    struct Case {
        const char* name;
        TWinControl* focus;
        WORD key;
        bool dropList;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"Enter in the number field", panel.edit, VK_RETURN, false, {"apply"}},
        {"Escape in the number field", panel.edit, VK_ESCAPE, false, {"discard"}},
        {"Enter on the bar", panel.bar, VK_RETURN, false, {"apply"}},
        {"Escape on the bar", panel.bar, VK_ESCAPE, false, {"discard"}},
        {"Enter in a closed list", panel.list, VK_RETURN, false, {"apply"}},
        {"Enter in a dropped list chooses", panel.list, VK_RETURN, true, {}},
        {"Escape in a dropped list closes it", panel.list, VK_ESCAPE, true, {}},
        {"Enter on Cancel presses it", dlg->CancelButton()->GetHost(), VK_RETURN, false, {"discard"}},
        {"Enter in the blend list", dlg->BlendModeBox()->GetHostComboBox(), VK_RETURN, false, {"apply"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.focus->SetFocus();
        PumpMessages();
        ASSERT_EQ(GetFocus(), c.focus->Handle());
        if (c.dropList) {
            SendMessageA(panel.list->Handle(), CB_SHOWDROPDOWN, TRUE, 0);
            PumpMessages();
            ASSERT_TRUE(SendMessageA(panel.list->Handle(), CB_GETDROPPEDSTATE, 0, 0));
        }
        host.calls.clear();
        Key(c.key);
        EXPECT_EQ(host.calls, c.expected);
        EXPECT_FALSE(SendMessageA(panel.list->Handle(), CB_GETDROPPEDSTATE, 0, 0));
    }

    // With the window's buttons disabled (the fast preview is open) the keys end nothing.
    dlg->EnableButtons(false);
    panel.edit->SetFocus();
    PumpMessages();
    host.calls.clear();
    Key(VK_RETURN);
    Key(VK_ESCAPE);
    EXPECT_TRUE(host.calls.empty());
}
