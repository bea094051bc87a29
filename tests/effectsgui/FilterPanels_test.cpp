// The filter effects' panels on their real effects, made through the effect factory: every
// control moved by injected input stores its key with one notice, loading stores nothing, the
// edits' rules, the shared rank-filter panel, and the emboss and bump-map panels' own rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/DirectionControl.h"
#include "effects/EffectSrv.h"
#include "effects/InternEffect.h"
#include "effects/MedianEffect.h"
#include "effectpanels/FilterPanels.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinResource.h"
#include "resources/ProgramResources.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/document/FakeEffect.h"
#include "tests/effectsgui/PanelInput.h"

namespace {

// The rank filters' panel writes their first and second parameters; these are their keys in the
// parameter set.
const std::map<EffectId, std::pair<const char*, const char*>> kRankKeysFilterPanels = {
    {19, {"RadiusX", "RadiusY"}},
    {20, {"RadiusX", "RadiusY"}},
    {21, {"RadiusX", "RadiusY"}},
    {22, {"Radius", "Threshold"}},
};

// The screen point at the middle of a control (or at an offset from its top left).
POINT ScreenPointFilterPanels(TControl* control, int dx = -1, int dy = -1)
{
    // Each axis decides for itself, and a negative offset means the middle: in a control 80 wide,
    // -1 gives 40 and 6 gives 6.
    const TPoint p = control->ClientToScreen(TPoint(dx < 0 ? control->Width() / 2 : dx, dy < 0 ? control->Height() / 2 : dy));
    return POINT{p.x, p.y};
}

// The pointer is moved and the messages are pumped before the click, so the control has seen the
// mouse arrive. The second pump lets the click's handlers run before the caller looks at the
// result.
void ClickFilterPanels(TControl* control, int dx = -1, int dy = -1)
{
    const POINT p = ScreenPointFilterPanels(control, dx, dy);
    lwplatform::InjectMouseMove(p.x, p.y);
    PumpMessages();
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, p.x, p.y);
    PumpMessages();
}

// Drags a bar's thumb past one end of its channel, the far end from where it stands, in one move;
// the position that end has.
int DragToEndFilterPanels(TTrackBar* bar)
{
    RECT thumb{};
    // The press has to land on the thumb itself, since a click on the channel beside it moves the
    // bar by a page instead of starting a drag. The rectangle comes in the bar's client
    // coordinates.
    SendMessageA(bar->Handle(), TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    const bool vertical = bar->Orientation() == trVertical;
    // Going to the maximum unless the bar is already there makes sure the position changes: in a
    // range of 0..63, 10 goes to 63 and 63 goes to 0.
    const bool toMax = bar->Position() != bar->Max();
    const int fromX = (thumb.left + thumb.right) / 2;
    const int fromY = (thumb.top + thumb.bottom) / 2;
    // Forty pixels beyond the end leave no doubt that the thumb reaches its last position; a
    // horizontal bar 150 wide is dragged to x = 190, or to -40 for the minimum.
    const int far = toMax ? (vertical ? bar->Height() : bar->Width()) + 40 : -40;
    const TPoint from = bar->ClientToScreen(TPoint(fromX, fromY));
    const TPoint to = bar->ClientToScreen(vertical ? TPoint(fromX, far) : TPoint(far, fromY));
    lwplatform::InjectMouseMove(from.x, from.y);
    PumpMessages();
    // Press, move and release are separate events with the messages pumped between them, so the
    // bar starts tracking before the pointer leaves it and goes on following it outside its own
    // area.
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, from.x, from.y);
    PumpMessages();
    lwplatform::InjectMouseMove(to.x, to.y);
    PumpMessages();
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, to.x, to.y);
    PumpMessages();
    return toMax ? bar->Max() : bar->Min();
}

// The tests share one way of working: Make replaces the current effect and shows its panel,
// SetValue and Value reach the effect's parameters past the panel, and Notices counts what the
// effect told the host. Only one effect lives at a time, so a panel pointer is good until the next
// Make.
class FilterPanelsTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        lwres::RegisterProgramResources();
        // Kept for TearDown, and therefore read before the library is initialized with the test's
        // module.
        m_previousModule = GetResourceModule();
        GclInitialize(GetModuleHandleA(nullptr));
        RegisterFilterPanels();
        m_folder = std::filesystem::temp_directory_path() / "filter_panels_test";
        std::filesystem::create_directories(m_folder);
        srv = std::make_unique<EffectSrv>(GFileName(("Z:" + m_folder.string() + "/").c_str()));
    }
    void TearDown() override
    {
        // The effect goes before the factory that made it, and both go before the panels are
        // unregistered and the library is shut down.
        effect.reset();
        srv.reset();
        UnregisterFilterPanels();
        GclUninitialize();
        GclInitialize(m_previousModule);
        std::filesystem::remove_all(m_folder);
        KitTest::TearDown();
    }

    // The effect of a number, made by the factory with its panel, the panel shown in the form.
    TablePanel* Make(EffectId id)
    {
        // The old effect is dropped before the factory makes the next; with the second reset
        // alone, both would exist for a moment.
        effect.reset();
        effect.reset(srv->CreateEffect(id, -1));
        EXPECT_NE(effect, nullptr) << int(id);
        // The host listens before the panel is asked for, so anything the effect tells while the
        // panel is made is counted as well. That is why tests compare counts from before and after
        // a step, not with zero.
        if (effect)
            host.Hear(*effect);
        auto* panel = effect ? dynamic_cast<TablePanel*>(effect->GetPanel()) : nullptr;
        // The function returns a value, so it can't use the ASSERT macros, which return nothing.
        // It records the failure and gives null, and each caller has to check for that.
        EXPECT_NE(panel, nullptr) << int(id);
        if (!panel)
            return nullptr;
        panel->SetParent(Form(260, 400));
        // Puts the panel in the form's corner without changing the size it was made with.
        panel->SetBounds(0, 0, panel->Width(), panel->Height());
        panel->Show();
        PumpMessages();
        return panel;
    }
    // The parameter-set key a row writes (the rank filters' keys checked against their own list).
    std::string KeyOf(EffectId id, const TablePanel& panel, std::size_t i) const
    {
        const char* key = panel.RowKey(i);
        EXPECT_NE(key, nullptr) << panel.Spec().rows[i].name;
        if (!key)
            return "";
        // Effects outside the rank list pass with the key their row gives; for the others it must
        // match the list. For effect 22, a row of parameter 0 has to write "Radius" and the
        // panel's other parameter "Threshold".
        const auto rank = kRankKeysFilterPanels.find(id);
        if (rank != kRankKeysFilterPanels.end()) {
            // One side is a std::string so that the texts are compared; two char pointers would be
            // compared by address.
            EXPECT_EQ(key, std::string(panel.Spec().rows[i].Param() == 0 ? rank->second.first : rank->second.second));
        }
        return key;
    }
    // A parameter's value whatever its type.
    double Value(const std::string& key) const
    {
        GParamSet set;
        // The values are read from the effect's own parameters and not from the panel, so the
        // tests see what was stored, not what a control shows.
        effect->GetParams(set);
        const GParam* param = set.Find(key.c_str());
        std::int32_t i = 0;
        float f = 0;
        bool b = false;
        if (!param) {
            // A missing key is a failure of the test but still returns 0, so the caller runs on.
            ADD_FAILURE() << "no parameter " << key;
        } else if (param->GetType() == GParamInt::kType && set.GetInt(key.c_str(), i)) {
            return i;
        } else if (param->GetType() == GParamFloat::kType && set.GetFloat(key.c_str(), f)) {
            // A float widened to double does not equal the double literal of the same decimals
            // (7.9f is not 7.9), so tests with fractions compare as float.
            return f;
        } else if (set.GetBool(key.c_str(), b)) {
            return b ? 1 : 0;
        }
        return 0;
    }
    void SetValue(const std::string& key, double value)
    {
        GParamSet set;
        // The whole set is read, one entry is changed and the whole set is written back, so the
        // other parameters keep their values. The panel isn't told: it shows the new value only
        // after UpdatePanel.
        effect->GetParams(set);
        const GParam* param = set.Find(key.c_str());
        ASSERT_NE(param, nullptr) << key;
        // The type the parameter already has decides how the number is written, since a set of
        // another type would change the entry's type. An integer parameter drops the fraction, so
        // 7.9 is written as 7.
        if (param->GetType() == GParamInt::kType)
            set.SetInt(key.c_str(), static_cast<std::int32_t>(value));
        else if (param->GetType() == GParamFloat::kType)
            set.SetFloat(key.c_str(), static_cast<float>(value));
        else
            set.SetBool(key.c_str(), value != 0);
        effect->SetParams(set);
    }
    // The count runs on through the whole test, across every Make, so only differences mean
    // something.
    std::size_t Notices() const { return host.changedEffects.size(); }

    // The user's typing into an edit: focused, its text selected, then the keys.
    static void Type(TCustomEdit* edit, const char* text) { TypeIntoPanelEdit(edit, text); }
    // Declared before the effect, so the host outlives the effect that reports to it even without
    // the explicit resets in TearDown.
    FakeEffectHost host;
    std::unique_ptr<EffectSrv> srv;
    std::unique_ptr<LW::Effect> effect;

private:
    HINSTANCE m_previousModule = nullptr;
    std::filesystem::path m_folder;
};

// What the injected input of a row's control should store, or false when the control cannot move
// from where it stands (a radio or speed button already chosen).
bool ActOnRowFilterPanels(TablePanel& panel, std::size_t i, double& expected, FakeEffectHost& host);

// Three checks run on each effect: a load from changed parameters writes nothing back, an input to
// each control stores its value with one notice, and running the handler again at that value stays
// silent. Later rows see the values earlier ones stored, so what is expected is worked out from
// the control's present state.
TEST_F(FilterPanelsTest, EveryControlStoresItsKeyWithOneNoticeAndLoadingStoresNothing)
{
    for (const EffectId id : FilterPanelEffects()) {
        TablePanel* panelMade = Make(id);
        ASSERT_NE(panelMade, nullptr);
        TablePanel& panel = *panelMade;
        SCOPED_TRACE(std::string(panel.ClassName().c_str()) + " of effect " + std::to_string(id));
        EXPECT_EQ(panel.ClientWidth(), panel.Spec().clientWidth);
        // Taller only where a caption takes a second line.
        EXPECT_GE(panel.ClientHeight(), panel.Spec().clientHeight);

        // Loading from parameters away from the defaults stores nothing and notifies nothing.
        for (std::size_t i = 0; i < panel.Spec().rows.size(); ++i) {
            const PanelRow& row = panel.Spec().rows[i];
            if (!row.HasParam() || (row.Kind() != PanelKind::Bar && row.Kind() != PanelKind::VertBar))
                continue;
            int min = 0, max = 0;
            panel.RowRange(i, min, max);
            // A third of the way up lies off both ends: 0..63 gives 21, 1..63 gives 1 + 62 / 3 =
            // 21, and -32768..32767 gives -32768 + 21845 = -10923. Edits that write the same key
            // as a bar are tested with that value too.
            SetValue(KeyOf(id, panel, i), min + (max - min) / 3);
        }
        GParamSet before;
        effect->GetParams(before);
        // Taken after the SetValue calls, so that only notices from the load itself count.
        const std::size_t loadNotices = Notices();
        effect->UpdatePanel();
        EXPECT_EQ(Notices(), loadNotices) << "UpdatePanel notified";
        for (std::size_t i = 0; i < panel.Spec().rows.size(); ++i) {
            const PanelRow& row = panel.Spec().rows[i];
            if (!row.HasParam())
                continue;
            GParamSet after;
            effect->GetParams(after);
            const std::string key = KeyOf(id, panel, i);
            const GParam* was = before.Find(key.c_str());
            const GParam* now = after.Find(key.c_str());
            ASSERT_TRUE(was && now) << key;
            // Compared as parameters, which also works for types that Value doesn't turn into a
            // number.
            EXPECT_TRUE(was->IsEqual(*now)) << key << " changed by the load";
            if (row.Kind() == PanelKind::Bar || row.Kind() == PanelKind::VertBar) {
                EXPECT_EQ(static_cast<TTrackBar*>(panel.ControlAt(i))->Position(), static_cast<int>(Value(key))) << row.name;
            }
            if (row.Kind() == PanelKind::IntEdit) {
                // An edit shows the stored value divided by its scale, without the fraction: with
                // a scale of 100, a stored 4550 shows as 45.
                EXPECT_EQ(static_cast<TIntEdit*>(panel.ControlAt(i))->Position(),
                          static_cast<int>(Value(key)) / row.As<PanelIntEditControl>()->scale)
                    << row.name;
            }
        }

        // Each control moved by the user: its key takes the value, one notice.
        for (std::size_t i = 0; i < panel.Spec().rows.size(); ++i) {
            const PanelRow& row = panel.Spec().rows[i];
            if (!row.HasParam())
                continue;
            SCOPED_TRACE(row.name);
            const std::size_t notices = Notices();
            double expected = 0;
            // A control that can't change from here would give neither a new value nor a notice,
            // so nothing is checked for it.
            if (!ActOnRowFilterPanels(panel, i, expected, host))
                continue;
            const std::string key = KeyOf(id, panel, i);
            if (row.Kind() == PanelKind::ColorButton) {
                // An integer colour with the top byte 0xFF reads back negative while the expected
                // one is positive: 0xFF563412 comes as -11127790. Going through 64 bits gives both
                // the same 32-bit pattern, whereas casting a negative double straight to unsigned
                // is undefined.
                EXPECT_EQ(static_cast<std::uint32_t>(static_cast<std::int64_t>(Value(key))),
                          static_cast<std::uint32_t>(static_cast<std::int64_t>(expected)));
            }
            else
                EXPECT_DOUBLE_EQ(Value(key), expected);
            // One input is one notice, even where a bar and an edit write the same parameter and
            // each brings the other up to date.
            EXPECT_EQ(Notices(), notices + 1);
            // The control's handler again at the value the parameter has: nothing to tell.
            if (row.Kind() != PanelKind::ColorButton) {
                panel.RowChanged(i);
                EXPECT_EQ(Notices(), notices + 1) << "a handler at the parameter's own value notified";
            }
        }
    }
}

// Each kind gets a real mouse or keyboard input chosen so that the value must change, because an
// unchanged value would give no notice. Where the target depends on the present state, that state
// is read before the input is sent.
bool ActOnRowFilterPanels(TablePanel& panel, std::size_t i, double& expected, FakeEffectHost& host)
{
    const PanelRow& row = panel.Spec().rows[i];
    TControl* control = panel.ControlAt(i);
    // A disabled control takes no input (the bump map's colour without Metallic).
    if (!control->Enabled())
        return false;
    switch (row.Kind()) {
    case PanelKind::Bar:
    case PanelKind::VertBar: {
        auto* bar = static_cast<TTrackBar*>(control);
        const int target = DragToEndFilterPanels(bar);
        // Checks the drag itself, so that a thumb that stopped short isn't taken for a fault in
        // storing.
        EXPECT_EQ(bar->Position(), target);
        expected = target;
        return true;
    }
    case PanelKind::IntEdit: {
        auto* edit = static_cast<TIntEdit*>(control);
        // Any digit but the one shown would do; 7 becomes 6 only when the edit already stands at
        // 7. A single digit also stays clear of the upper limits, such as 63.
        const int digit = edit->Position() == 7 ? 6 : 7;
        const char text[2] = {static_cast<char>('0' + digit), 0};
        edit->SetFocus();
        // With all the text selected, the digit replaces it; otherwise typing 7 at 12 could give
        // 127 and be cut to the limit.
        edit->SelectAll();
        PumpMessages();
        lwplatform::InjectText(text);
        PumpMessages();
        EXPECT_EQ(edit->Position(), digit);
        // The parameter holds the shown number times the scale, so 7 in an edit of scale 100 is
        // stored as 700.
        expected = static_cast<double>(digit) * row.As<PanelIntEditControl>()->scale;
        return true;
    }
    case PanelKind::CheckBox: {
        auto* box = static_cast<TCheckBox*>(control);
        // Worked out before the click, which turns the state round.
        expected = box->Checked() ? 0 : 1;
        // Six pixels from the left edge lies on the check mark's square, however wide the control
        // is.
        ClickFilterPanels(box, 6, box->Height() / 2);
        return true;
    }
    case PanelKind::ComboList: {
        auto* combo = static_cast<TComboBox*>(control);
        const int now = combo->ItemIndex();
        // The arrow key goes down except on the last item: in a list of three, index 0 goes to 1
        // and index 2 goes back to 1. Pressing down on the last item would change nothing.
        const bool down = now + 1 < combo->Items()->Count();
        combo->SetFocus();
        PumpMessages();
        lwplatform::InjectKeyPress(down ? VK_DOWN : VK_UP);
        PumpMessages();
        expected = down ? now + 1 : now - 1;
        EXPECT_EQ(combo->ItemIndex(), expected);
        return true;
    }
    case PanelKind::RadioGroup: {
        auto* group = static_cast<TRadioGroup*>(control);
        // Picks the last button, or the first when the last is already chosen: of three, index 1
        // goes to 2 and index 2 goes to 0.
        const int other = group->ItemIndex() == group->Items()->Count() - 1 ? 0 : group->Items()->Count() - 1;
        ClickFilterPanels(group->Buttons(other), 6, group->Buttons(other)->Height() / 2);
        expected = other;
        return true;
    }
    case PanelKind::Radio: {
        auto* radio = static_cast<TRadioButton*>(control);
        // Clicking a radio button that is already chosen changes nothing, so there would be no
        // notice to wait for.
        if (radio->Checked())
            return false;
        ClickFilterPanels(radio, 6, radio->Height() / 2);
        // Several radio buttons share one parameter, and each row carries the value its own button
        // stands for.
        expected = row.As<PanelRadioControl>()->value;
        return true;
    }
    case PanelKind::SpeedButton: {
        auto* button = static_cast<TSpeedButton*>(control);
        // A button that is already down counts as chosen, as with the radio buttons.
        if (button->Down())
            return false;
        ClickFilterPanels(button);
        expected = row.As<PanelSpeedControl>()->value;
        return true;
    }
    case PanelKind::ColorButton: {
        host.colorDialogOk = true;
        // Adding the row's index gives each colour button of a panel its own pick, so a colour
        // stored by another row can't pass for this one's.
        host.colorAnswer = 0x00123456u + static_cast<std::uint32_t>(i); // 0x00BBGGRR
        // The dialog's answer has red in the low byte and the parameter has it in the third, so
        // the two ends change places: 0x00123456 becomes 0x00563412. With an alpha byte of 0xFF
        // the stored value is 0xFF563412.
        const std::uint32_t rgb = ((host.colorAnswer & 0xFFu) << 16) | (host.colorAnswer & 0xFF00u) | ((host.colorAnswer >> 16) & 0xFFu);
        expected = static_cast<double>(rgb | (static_cast<std::uint32_t>(row.As<PanelColorControl>()->alpha) << 24));
        ClickFilterPanels(control);
        // From here on a dialog counts as cancelled again, unless a test asks for a pick.
        host.colorDialogOk = false;
        return true;
    }
    case PanelKind::Dial: {
        auto* dial = static_cast<TDirectionControl*>(control);
        // Right of the centre: 90 degrees.
        ClickFilterPanels(dial, dial->Width() / 2 + 12, dial->Height() / 2);
        // Directions are hundredths of a degree, clockwise from the top, so a quarter turn is
        // 9000.
        expected = 9000;
        EXPECT_EQ(dial->GetDirection(), 9000);
        return true;
    }
    default:
        // Rows of other kinds aren't moved, and the caller then skips its checks on them.
        return false;
    }
}

// Text set by the program must reach the parameter only through edits of the EveryChange rule. The
// first loop tests each edit against the rule its own row names, and the second holds that rule
// against a fixed list.
TEST_F(FilterPanelsTest, EditsOfTheModifiedRuleIgnoreProgramTextAndTheOthersTakeIt)
{
    // The directional blurs' edits and the distortions' take every change; the blurs', the
    // sharpening's, the noise panels' and the rank panel's only the user's own.
    for (const EffectId id : FilterPanelEffects()) {
        TablePanel* panelMade = Make(id);
        ASSERT_NE(panelMade, nullptr);
        TablePanel& panel = *panelMade;
        for (std::size_t i = 0; i < panel.Spec().rows.size(); ++i) {
            const PanelRow& row = panel.Spec().rows[i];
            if (row.Kind() != PanelKind::IntEdit)
                continue;
            SCOPED_TRACE(std::string(panel.ClassName().c_str()) + " " + row.name);
            const std::string key = KeyOf(id, panel, i);
            const double before = Value(key);
            const std::size_t notices = Notices();
            auto* edit = static_cast<TIntEdit*>(panel.ControlAt(i));
            // 3, or 4 when 3 is already shown, so the text really changes.
            const int shown = edit->Position() == 3 ? 4 : 3;
            // SetText stands for the program's writing, in contrast to the injected keys that
            // stand for the user's.
            edit->SetText(std::to_string(shown).c_str());
            PumpMessages();
            const PanelIntEditControl& fields = *row.As<PanelIntEditControl>();
            if (fields.rule == PanelEditRule::Modified) {
                EXPECT_EQ(Value(key), before);
                EXPECT_EQ(Notices(), notices);
            } else {
                // An edit of this rule stores at once, with its scale: 3 at a scale of 100 becomes
                // 300, with one notice.
                EXPECT_EQ(Value(key), shown * fields.scale);
                EXPECT_EQ(Notices(), notices + 1);
            }
        }
    }
    // Which panels follow which rule.
    const std::map<EffectId, PanelEditRule> rules = {
        {15, PanelEditRule::Modified},    {33, PanelEditRule::Modified},    {14, PanelEditRule::Modified},
        {16, PanelEditRule::EveryChange}, {17, PanelEditRule::EveryChange}, {18, PanelEditRule::EveryChange},
        {12, PanelEditRule::Modified},    {23, PanelEditRule::Modified},    {24, PanelEditRule::Modified},
        {19, PanelEditRule::Modified},    {22, PanelEditRule::Modified},    {53, PanelEditRule::Modified},
        {54, PanelEditRule::Modified},    {25, PanelEditRule::EveryChange}, {28, PanelEditRule::EveryChange},
        {46, PanelEditRule::EveryChange}, {37, PanelEditRule::EveryChange}, {31, PanelEditRule::EveryChange},
    };
    // The loop above follows whatever rule a row names, so a row given the wrong one would still
    // pass there. This list catches it and has to be changed along with any deliberate change of
    // rule.
    for (const auto& [id, rule] : rules) {
        TablePanel* panelMade = Make(id);
        ASSERT_NE(panelMade, nullptr);
        TablePanel& panel = *panelMade;
        for (const PanelRow& row : panel.Spec().rows)
            if (row.Kind() == PanelKind::IntEdit) {
                EXPECT_EQ(row.As<PanelIntEditControl>()->rule, rule) << int(id) << " " << row.name;
            }
    }
}

TEST_F(FilterPanelsTest, TypedTextOutsideTheRangeStoresTheLimitAndTextThatIsNoNumberNothing)
{
    TablePanel* panelMade = Make(15);
    ASSERT_NE(panelMade, nullptr);
    TablePanel& panel = *panelMade;
    auto* edit = panel.Find<TIntEdit>("HorzEdit");
    ASSERT_NE(edit, nullptr);
    Type(edit, "999");
    // 999 is cut to the upper limit of 63 rather than refused, and the bar that shares the
    // parameter moves with it.
    EXPECT_EQ(Value("X"), 63);
    EXPECT_EQ(panel.Find<TTrackBar>("HorzBar")->Position(), 63);
    const std::size_t notices = Notices();
    // An empty edit and a lone minus sign are what stands there halfway through typing a number,
    // so they must neither store nor notify.
    for (const char* bad : {"abc", "", "-"}) {
        Type(edit, bad);
        EXPECT_EQ(Value("X"), 63) << bad;
    }
    EXPECT_EQ(Notices(), notices);
}

// Goes through every edit of every panel, starting from values an edit can't show exactly, so that
// writing the shown number back would be noticed.
TEST_F(FilterPanelsTest, TextThatIsNoNumberStoresNothingInAnyEdit)
{
    // Values the edits cannot show as they are: between their steps, or beyond their range.
    const struct {
        EffectId id;
        const char* key;
        double value;
    } odd[] = {
        {33, "Sigma", 7.9}, {46, "Direction", 4550}, {22, "Threshold", 200}, {14, "Sigma", 3.5},
    };
    for (const EffectId id : FilterPanelEffects()) {
        TablePanel* made = Make(id);
        ASSERT_NE(made, nullptr);
        TablePanel& panel = *made;
        // Must come before UpdatePanel, so that the edits load the odd values.
        for (const auto& o : odd)
            if (o.id == id)
                SetValue(o.key, o.value);
        effect->UpdatePanel();
        for (std::size_t i = 0; i < panel.Spec().rows.size(); ++i) {
            const PanelRow& row = panel.Spec().rows[i];
            if (row.Kind() != PanelKind::IntEdit)
                continue;
            SCOPED_TRACE(std::string(panel.ClassName().c_str()) + " " + row.name);
            const std::string key = KeyOf(id, panel, i);
            // Read back from the effect and not taken from the table, since the effect may keep
            // another number than it was given.
            const double before = Value(key);
            const std::size_t notices = Notices();
            Type(static_cast<TIntEdit*>(panel.ControlAt(i)), "abc");
            // If the edit stored what it had shown, a direction of 4550 would become 45 * 100 =
            // 4500 and a threshold of 200 would become 63.
            EXPECT_EQ(Value(key), before);
            EXPECT_EQ(Notices(), notices);
        }
    }
}

// One panel class serves the effects 19 to 22. The table gives the lower limit, the labels and the
// caption each must show, and only effect 22 differs in its limit and labels.
TEST_F(FilterPanelsTest, TheRankPanelServesFourEffectsAndSpotRemovalRaisesItsMinimaAndRenamesItsLabels)
{
    const struct {
        EffectId id;
        int min;
        const char* label2;
        const char* label1;
        const char* caption;
    } cases[] = {
        {19, 0, "horizontale radius", "verticale radius", "Mediaan"},
        {20, 0, "horizontale radius", "verticale radius", "Maximum"},
        {21, 0, "horizontale radius", "verticale radius", "Minimum"},
        {22, 1, "Radius", "Waarde beperken", "Vlekken verwijderen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        TablePanel* panelMade = Make(c.id);
        ASSERT_NE(panelMade, nullptr);
        TablePanel& panel = *panelMade;
        EXPECT_EQ(std::string(panel.ClassName().c_str()), "TFxMinMaxMedDlg");
        EXPECT_EQ(std::string(panel.Caption().c_str()), c.caption);
        EXPECT_EQ(std::string(panel.Find<TLabel>("Label2")->Caption().c_str()), c.label2);
        EXPECT_EQ(std::string(panel.Find<TLabel>("Label1")->Caption().c_str()), c.label1);
        for (const char* name : {"HorzBar", "VertBar"}) {
            // The raised minimum of effect 22 holds for both bars, and the edits below must have
            // the same one.
            EXPECT_EQ(panel.Find<TTrackBar>(name)->Min(), c.min) << name;
            EXPECT_EQ(panel.Find<TTrackBar>(name)->Max(), 63) << name;
        }
        for (const char* name : {"HorzEdit", "VertEdit"}) {
            EXPECT_EQ(panel.Find<TIntEdit>(name)->Min(), c.min) << name;
        }
        // The cast to a reference throws if the factory made an effect of another class, which
        // fails the test at once.
        auto& fx = dynamic_cast<MedianEffect&>(*effect);
        // The bar stores through the set operation and shows the value read back in its edit.
        panel.Find<TTrackBar>("VertBar")->SetPosition(9);
        // A bar stores even when the program moves it, unlike an edit of the Modified rule; the
        // edit beside it then shows the same 9.
        EXPECT_EQ(fx.GetSecondParam(), 9);
        EXPECT_EQ(panel.Find<TIntEdit>("VertEdit")->Position(), 9);
        // The other way round: the typed number is stored and the bar follows it.
        Type(panel.Find<TIntEdit>("HorzEdit"), "5");
        EXPECT_EQ(fx.GetFirstParam(), 5);
        EXPECT_EQ(panel.Find<TTrackBar>("HorzBar")->Position(), 5);
    }

    // A threshold of 200 from a parameter set stays in the effect while the panel shows 63; only
    // a user edit stores the panel's value.
    TablePanel* panelMade = Make(22);
    ASSERT_NE(panelMade, nullptr);
    TablePanel& panel = *panelMade;
    auto& fx = dynamic_cast<MedianEffect&>(*effect);
    SetValue("Threshold", 200);
    const std::size_t notices = Notices();
    effect->UpdatePanel();
    // The load may cut only what the controls show. Had the bar's 63 been written back, opening
    // the panel would change the picture's effect.
    EXPECT_EQ(fx.GetSecondParam(), 200);
    EXPECT_EQ(panel.Find<TTrackBar>("VertBar")->Position(), 63);
    EXPECT_EQ(panel.Find<TIntEdit>("VertEdit")->Position(), 63);
    EXPECT_EQ(Notices(), notices);
    Type(panel.Find<TIntEdit>("VertEdit"), "7");
    // Now the user has typed, so the 200 gives way to 7, with a single notice.
    EXPECT_EQ(fx.GetSecondParam(), 7);
    EXPECT_EQ(Notices(), notices + 1);
}

// The expected texts are those of the Dutch string table, so the test depends on the resources
// that SetUp registers.
TEST_F(FilterPanelsTest, CaptionsAndTextsComeFromTheStringTable)
{
    const struct {
        EffectId id;
        const char* caption;
        const char* control;
        const char* text;
    } cases[] = {
        {15, "Soft-focuseffect", "Label1", "horizontale radius"},
        {14, "Gaussiaanse vervaging (intelligent)", "Label1", "Radius:"},
        {33, "Gaussiaanse vervaging", "RadiusLabel", "Radius"},
        {16, "Bewegingsvervaging", "Label3", "\xC2\xB0"},
        {18, "Rotatie", "Label1", "Hoeveelheid:"},
        {13, "Verscherpen", "Label2", "gemiddeld"},
        {23, "Ruis toevoegen", "ColorBox", "gekleurd"},
        {54, nullptr, "HighBox", "Zeer sterke correctie (zeer langzaam)"},
        {28, "Gelijkmatige golven", "Label2", "Amplitude:"},
        {28, "Gelijkmatige golven", "Label3", "Amplitude"},
        {28, "Gelijkmatige golven", "Label4", "Grens pixels:"},
        {55, "Bol-/Holvervorming", "Label5", "Effect:"},
        {37, "Omdraaien", "Label8", "Achterkant:"},
        {29, "Randen zoeken", "Label1", "horizontale randen:"},
        {46, "Bosseleren", "Label4", "Schijnsel:"},
        {44, "Bumpmap", "MetallicBox", "Metallic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        TablePanel* panelMade = Make(c.id);
        ASSERT_NE(panelMade, nullptr);
        TablePanel& panel = *panelMade;
        // A null caption in the table means that only the control's text is checked for that
        // effect.
        if (c.caption) {
            EXPECT_EQ(std::string(panel.Caption().c_str()), c.caption);
        }
        TControl* control = panel.Control(c.control);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(std::string(control->Text().c_str()), c.text);
    }
    // The lists: one item per line of their text.
    const struct {
        EffectId id;
        const char* control;
        std::vector<std::string> items;
    } lists[] = {
        {17, "ModeBox", {"Hoeveelheid", "inzoomen", "uitzoomen"}},
        {18, "ModeBox", {"Hoeveelheid", "Links roteren", "Rechts roteren"}},
        {28, "BorderPixels", {"Zwart", "Modulo", "Behouden"}},
    };
    for (const auto& l : lists) {
        TablePanel* panelMade = Make(l.id);
        ASSERT_NE(panelMade, nullptr);
        TablePanel& panel = *panelMade;
        auto* combo = panel.Find<TComboBox>(l.control);
        ASSERT_NE(combo, nullptr);
        // Stops here when the counts differ, because the loop below uses the list's count to index
        // the expected items.
        ASSERT_EQ(combo->Items()->Count(), static_cast<int>(l.items.size()));
        for (int k = 0; k < combo->Items()->Count(); ++k) {
            EXPECT_EQ(std::string(combo->Items()->Strings(k).c_str()), l.items[static_cast<std::size_t>(k)]);
        }
    }
    TablePanel* reliefMade = Make(31);
    ASSERT_NE(reliefMade, nullptr);
    TablePanel& relief = *reliefMade;
    // Only the number of choices is checked for this group, not their texts.
    EXPECT_EQ(relief.Find<TRadioGroup>("ModeGroup")->Items()->Count(), 3);
    // Track bars show no selection band; the bidirectional sharpen's has no ticks.
    TablePanel* bidirMade = Make(57);
    ASSERT_NE(bidirMade, nullptr);
    TablePanel& bidir = *bidirMade;
    auto* bar = bidir.Find<TTrackBar>("SharpenBar");
    // The style bit is read from the window itself, since that is what decides whether Windows
    // draws the band.
    EXPECT_EQ(GetWindowLongA(bar->Handle(), GWL_STYLE) & TBS_ENABLESELRANGE, 0);
    EXPECT_EQ(bar->TickStyle(), tsNone);
    // The bar spans the whole signed 16-bit range, negative half included.
    EXPECT_EQ(bar->Min(), -32768);
    EXPECT_EQ(bar->Max(), 32767);
}

} // namespace

namespace {

// The colour a swatch shows at (3, 2) of a colour button's glyph, 0x00RRGGBB.
std::uint32_t SwatchFilterPanels(TablePanel& panel, const char* button)
{
    auto* bitBtn = panel.Find<TBitBtn>(button);
    if (!bitBtn)
        return 0xFFFFFFFFu;
    const auto screen = static_cast<std::uint32_t>(bitBtn->Glyph()->Canvas()->Pixel(3, 2)) & 0xFFFFFFu;
    // The canvas gives red in the low byte, so the ends are swapped: 0x336699 read from the glyph
    // comes out as 0x996633.
    return ((screen & 0xFFu) << 16) | (screen & 0xFF00u) | ((screen >> 16) & 0xFFu);
}

TEST_F(FilterPanelsTest, EmbossDirectionEditAndDialAndTheEditsThatFollowTheirBars)
{
    TablePanel* made = Make(46);
    ASSERT_NE(made, nullptr);
    TablePanel& panel = *made;
    auto* dial = panel.Find<TDirectionControl>("DirDial");
    auto* dirEdit = panel.Find<TIntEdit>("DirEdit");
    ASSERT_TRUE(dial && dirEdit);
    EXPECT_EQ(dirEdit->Max(), 360);

    // Typed degrees store hundredths and turn the dial.
    Type(dirEdit, "359");
    // The edit's scale is 100, so 359 degrees are stored as 35900, and the dial takes the stored
    // number as it is.
    EXPECT_EQ(Value("Direction"), 35900);
    EXPECT_EQ(dial->GetDirection(), 35900);

    // The dial stores its direction; the edit shows it in degrees.
    const std::size_t notices = Notices();
    // Twelve pixels left of the centre points at 270 degrees, stored as 27000.
    ClickFilterPanels(dial, dial->Width() / 2 - 12, dial->Height() / 2);
    EXPECT_EQ(Value("Direction"), 27000);
    EXPECT_EQ(dirEdit->Position(), 270);
    EXPECT_EQ(Notices(), notices + 1);

    // 360 typed is a full turn: stored as 36000, the dial shows it modulo 36000.
    Type(dirEdit, "360");
    EXPECT_EQ(Value("Direction"), 36000);
    EXPECT_EQ(dial->GetDirection(), 0);

    // A reload: the gloss, depth, smoothing and reflection edits are not loaded but follow their
    // bars; the light intensity's bar stops at 1 while its edit shows 0 and the effect keeps 0.
    SetValue("Glanz", 250);
    SetValue("Depth", 40);
    SetValue("Smooth", 20);
    SetValue("Metal", 128);
    SetValue("EnvLight", 0);
    SetValue("Direction", 4550);
    // Taken after the SetValue calls, so the comparison below concerns the load alone.
    const std::size_t before = Notices();
    effect->UpdatePanel();
    EXPECT_EQ(Notices(), before);
    const struct {
        const char* bar;
        const char* edit;
        int value;
    } follow[] = {
        {"GlanzBar", "GlanzEdit", 250},
        {"DepthBar", "DepthEdit", 40},
        {"SmoothBar", "SmoothEdit", 20},
        {"MetalBar", "MetalEdit", 128},
    };
    // The effect's parameters were set past the panel, so an edit can show the right number only
    // if the load of its bar passed it on.
    for (const auto& f : follow) {
        EXPECT_EQ(panel.Find<TTrackBar>(f.bar)->Position(), f.value) << f.bar;
        EXPECT_EQ(panel.Find<TIntEdit>(f.edit)->Position(), f.value) << f.edit;
    }
    EXPECT_EQ(panel.Find<TTrackBar>("EnvBar")->Position(), 1);
    EXPECT_EQ(panel.Find<TIntEdit>("EnvEdit")->Position(), 0);
    // The bar can't go below 1, and its position must not be written back over the stored 0.
    EXPECT_EQ(Value("EnvLight"), 0);
    EXPECT_EQ(dial->GetDirection(), 4550);
    // The edit drops the half degree (4550 / 100 = 45), while the dial keeps all of it.
    EXPECT_EQ(dirEdit->Position(), 45);

    // Typing 0 into the intensity edit stores 0 while its bar rests at 1.
    panel.Find<TTrackBar>("EnvBar")->SetPosition(30);
    EXPECT_EQ(Value("EnvLight"), 30);
    Type(panel.Find<TIntEdit>("EnvEdit"), "0");
    EXPECT_EQ(Value("EnvLight"), 0);
    // Storing 0 sends the bar to its lowest position, 1, and that move must not store a 1 in its
    // turn.
    EXPECT_EQ(panel.Find<TTrackBar>("EnvBar")->Position(), 1);

    // The light colour: the pick is stored and the swatch shows it.
    host.colorDialogOk = true;
    host.colorAnswer = 0x00336699u;
    ClickFilterPanels(panel.Control("ColorButton"));
    // The answer 0x00336699 has its outer bytes swapped and gets no alpha byte here, so the stored
    // number is exactly 0x996633.
    EXPECT_EQ(Value("Color"), 0x996633);
    EXPECT_EQ(SwatchFilterPanels(panel, "ColorButton"), 0x996633u);
}

TEST_F(FilterPanelsTest, BumpMapColourAndItsLabelAreEnabledOnlyWithMetallic)
{
    TablePanel* made = Make(44);
    ASSERT_NE(made, nullptr);
    TablePanel& panel = *made;
    TControl* button = panel.Control("ColorButton");
    TControl* label = panel.Control("Lichtfarbe");
    auto* box = panel.Find<TCheckBox>("MetallicBox");
    ASSERT_TRUE(button && label && box);
    // The clicks below depend on this start: the first one has to switch Metallic off.
    ASSERT_TRUE(box->Checked());
    EXPECT_TRUE(button->Enabled());
    EXPECT_TRUE(label->Enabled());
    EXPECT_EQ(panel.Find<TTrackBar>("VertBar")->Orientation(), trVertical);
    // Lines count from 0, so this is the memo's second line.
    EXPECT_EQ(std::string(panel.Find<TMemo>("Memo1")->Lines()->Strings(1).c_str()), "lichtbron");
    EXPECT_TRUE(panel.Find<TMemo>("Memo1")->ReadOnly());

    ClickFilterPanels(box, 6, box->Height() / 2);
    EXPECT_EQ(Value("Metallic"), 0);
    // The click alone must disable both controls, without a reload.
    EXPECT_FALSE(button->Enabled());
    EXPECT_FALSE(label->Enabled());
    // The host is ready to answer, so a dialog that did open would be recorded and its colour
    // stored.
    host.colorDialogOk = true;
    host.colorAnswer = 0x000000FFu;
    ClickFilterPanels(button);
    EXPECT_TRUE(host.colorDialogs.empty()) << "a disabled colour button opened the dialog";

    // A reload follows the parameter.
    SetValue("Metallic", 1);
    // SetValue leaves the panel as it was; the check box and the two controls that depend on it
    // change only with this load.
    effect->UpdatePanel();
    EXPECT_TRUE(box->Checked());
    EXPECT_TRUE(button->Enabled());
    EXPECT_TRUE(label->Enabled());
    ClickFilterPanels(button);
    // The answer set before the disabled click still stands: 0x000000FF is red in the dialog's
    // order and 0xFF0000 in the parameter's.
    EXPECT_EQ(Value("Color"), 0xFF0000);
    EXPECT_EQ(SwatchFilterPanels(panel, "ColorButton"), 0xFF0000u);
}

TEST_F(FilterPanelsTest, ColourButtonsStoreThePickAndKeepTheirRulesWhenCancelled)
{
    // Perspective: the background takes the alpha byte 0xFF with a chosen colour and keeps
    // whatever it had when the dialog is cancelled.
    {
        TablePanel* made = Make(50);
        ASSERT_NE(made, nullptr);
        // The top byte is 0 here, so an alpha byte of 0xFF added on cancelling would show.
        SetValue("BackgroundColor", 0x00112233);
        effect->UpdatePanel();
        EXPECT_EQ(SwatchFilterPanels(*made, "BackButton"), 0x112233u);
        const std::size_t notices = Notices();
        host.colorDialogOk = false;
        ClickFilterPanels(made->Control("BackButton"));
        EXPECT_EQ(Value("BackgroundColor"), 0x00112233);
        EXPECT_EQ(Notices(), notices);
        // Shows that the click did open the dialog; without this, a dead button would pass for a
        // cancelled pick.
        ASSERT_EQ(host.colorDialogs.size(), 1u);
        // The stored 0x112233 goes to the dialog in its own byte order, with red lowest.
        EXPECT_EQ(host.colorDialogs[0], 0x332211u) << "the dialog starts on the current colour";
        host.colorDialogOk = true;
        host.colorAnswer = 0x00CCBBAAu;
        ClickFilterPanels(made->Control("BackButton"));
        // The value is a negative integer because its top byte is 0xFF, so it goes through int32
        // to recover the unsigned pattern. The pick 0x00CCBBAA becomes 0xAABBCC with 0xFF on top.
        EXPECT_EQ(static_cast<std::uint32_t>(static_cast<std::int32_t>(Value("BackgroundColor"))), 0xFFAABBCCu);
        EXPECT_EQ(SwatchFilterPanels(*made, "BackButton"), 0xAABBCCu);
        EXPECT_EQ(Notices(), notices + 1);
        EXPECT_EQ(made->Find<TTrackBar>("RBar")->Orientation(), trVertical);
    }
    // Barrel and page flip: a pick reloads every control.
    for (const EffectId id : {EffectId(55), EffectId(37)}) {
        TablePanel* made = Make(id);
        ASSERT_NE(made, nullptr);
        const char* key = id == 55 ? "Value" : "Width";
        // No UpdatePanel follows, so the bar goes on showing the old value until something else
        // reloads the panel.
        SetValue(key, 42); // behind the panel's back
        host.colorDialogOk = true;
        host.colorAnswer = 0x00010203u;
        ClickFilterPanels(made->Control("BackButton"));
        // The bar can stand at 42 only because the pick loaded all controls again.
        EXPECT_EQ(made->Find<TTrackBar>("HorzBar")->Position(), 42) << int(id);
        // Unlike the perspective background, these colours are stored with a top byte of 0.
        EXPECT_EQ(Value(id == 55 ? "Color" : "BackgroundColor"), 0x030201) << int(id);
    }
}

TEST_F(FilterPanelsTest, PageFlipCornersRadiosAndTheEditsThatFollowTheirBars)
{
    TablePanel* made = Make(37);
    ASSERT_NE(made, nullptr);
    TablePanel& panel = *made;
    const struct {
        const char* button;
        int edge;
    } corners[] = {{"LTButton", 2}, {"RTButton", 0}, {"RBButton", 1}, {"LBButton", 3}};
    for (const auto& c : corners) {
        ClickFilterPanels(panel.Control(c.button));
        // The four buttons write one parameter, and the edge numbers don't follow the order of the
        // corners: a mixed-up pair of rows would show here.
        EXPECT_EQ(Value("Edge"), c.edge) << c.button;
        EXPECT_TRUE(panel.Find<TSpeedButton>(c.button)->Down());
    }
    // The program's reload puts the corner's button down and fires nothing.
    SetValue("Edge", 2);
    const std::size_t notices = Notices();
    effect->UpdatePanel();
    EXPECT_TRUE(panel.Find<TSpeedButton>("LTButton")->Down());
    EXPECT_FALSE(panel.Find<TSpeedButton>("LBButton")->Down());
    EXPECT_EQ(Notices(), notices);

    // Vertical is chosen first and horizontal second, so the second click is sure to change the
    // parameter.
    ClickFilterPanels(panel.Control("VertRadio"), 6, 8);
    EXPECT_EQ(Value("Vertical"), 1);
    ClickFilterPanels(panel.Control("HorzRadio"), 6, 8);
    EXPECT_EQ(Value("Vertical"), 0);

    SetValue("Width", 35);
    SetValue("Height", 65);
    // The bars take the two sizes from this load, and the edits get them by following the bars.
    effect->UpdatePanel();
    EXPECT_EQ(panel.Find<TIntEdit>("WidthEdit")->Position(), 35);
    EXPECT_EQ(panel.Find<TIntEdit>("HeightEdit")->Position(), 65);
    Type(panel.Find<TIntEdit>("HeightEdit"), "8");
    EXPECT_EQ(Value("Height"), 8);
    // Typing works the other way: the edit stores 8 and its bar moves there.
    EXPECT_EQ(panel.Find<TTrackBar>("VertBar")->Position(), 8);
}

// Three effects have their radius under the key "Sigma". The fraction has to go when the value is
// set, and neither the load nor the controls may change the whole number after that.
TEST_F(FilterPanelsTest, GaussianRadiiAreWholeNumbersShownTruncated)
{
    for (const EffectId id : {EffectId(33), EffectId(14), EffectId(12)}) {
        TablePanel* made = Make(id);
        ASSERT_NE(made, nullptr);
        SCOPED_TRACE(int(id));
        // A stored 7.9 is the radius 7 the blur always took from it; the load keeps it.
        SetValue("Sigma", 7.9);
        // Read before any panel load, so it is the effect, not a control, that is seen to hold 7.
        EXPECT_FLOAT_EQ(static_cast<float>(Value("Sigma")), 7.0f);
        effect->UpdatePanel();
        EXPECT_EQ(made->Find<TTrackBar>("ValueBar")->Position(), 7);
        EXPECT_EQ(made->Find<TIntEdit>("ValueEdit")->Position(), 7);
        EXPECT_FLOAT_EQ(static_cast<float>(Value("Sigma")), 7.0f) << "the load keeps the radius";
        // Moving the bar from the program stores at once, and the radius becomes 5.
        made->Find<TTrackBar>("ValueBar")->SetPosition(5);
        EXPECT_FLOAT_EQ(static_cast<float>(Value("Sigma")), 5.0f);
    }
}

} // namespace
