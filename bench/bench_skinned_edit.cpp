// Value steps and typing in the library's value-mode edit (one change notice and one repaint per
// step or character) beside a QDoubleSpinBox doing the same offscreen, and opening a menu-mode
// combo box of 200 items (the popup answered at once by the window system's menu hook) beside a
// QComboBox showing and hiding its popup. The QApplication is made before anything of the
// platform runs, so that the platform uses it.
#include "kvgui/Controls/KVComboBox.h"
#include "kvgui/Controls/KVEdit.h"
#include "kvgui/Skin/KVListTemplates.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/win32/WinMenu.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "platform/mfc/CWinApp.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

QApplication& SkinnedEditApp()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
    // static like the application itself. The name is a writable array because argv takes char*.
    static int argc = 1;
    static char name[] = "bench_skinned_edit";
    static char* argv[] = {name, nullptr};
    // Must come before the QApplication is constructed, which reads the variable. A platform
    // chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// A dialog-like parent counting the change notices that reach its code.
class BenchParent : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    void OnChange() { ++changes; }
    long changes = 0;
};

// The range covers all 16-bit control ids, so the edit's id 7 needs no entry of its own.
BEGIN_MESSAGE_MAP(BenchParent, CWnd)
ON_CONTROL_RANGE(EN_CHANGE, 0, 0xFFFF, OnChange)
END_MESSAGE_MAP()

struct EditScene {
    EditScene()
    {
        SkinnedEditApp();
        library = std::make_unique<CKVGUIUtils>();
        parent.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 240, 60, nullptr, 0);
        edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 10, 130, 32}, &parent, 7);
        edit.SetFlags(KVE_FLOAT_EDIT, 0);
        // With both bounds lifted, no step or typed number is held at a limit, which could
        // suppress a change notice.
        edit.SetMaximum(CKV_Edit::kNoBound);
        edit.SetMinimum(CKV_Edit::kNoBound);
        edit.SetValue(0, nullptr, false);
        edit.SetFocus();
    }
    // Declared first and so destroyed last: the edit and its parent go while the library still
    // exists.
    std::unique_ptr<CKVGUIUtils> library;
    CWinApp app{"bench"};
    BenchParent parent;
    CKV_Edit edit;
};

void BM_SkinnedEdit_WheelSteps(benchmark::State& state)
{
    EditScene scene;
    long steps = 0;
    for (auto _ : state) {
        // The value climbs for 100 steps and falls for 100, so it returns to its start however
        // long the run. 120 is one wheel notch; -120 is passed as an unsigned 16-bit word, 65416.
        scene.edit.SendMessage(CKV_Edit::kForwardedWheel, (steps++ % 200) < 100 ? 120 : static_cast<WORD>(-120), 0);
        // Forces the repaint now. Without it the invalid areas of several steps could merge into a
        // single paint.
        scene.edit.UpdateWindow();
    }
    state.counters["changes/step"] = static_cast<double>(scene.parent.changes) / static_cast<double>(steps);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SkinnedEdit_WheelSteps);

void BM_SkinnedEdit_Typing(benchmark::State& state)
{
    EditScene scene;
    const char typed[] = "1234.56";
    long characters = 0;
    for (auto _ : state) {
        ::SetWindowTextA(scene.edit.GetSafeHwnd(), "");
        for (const char* c = typed; *c; ++c) {
            // The cast keeps a character above 127 from being sign-extended into a huge WPARAM.
            scene.edit.SendMessage(WM_CHAR, static_cast<unsigned char>(*c), 0);
            scene.edit.UpdateWindow();
            ++characters;
        }
    }
    // Only typed characters are in the divisor, seven per iteration. A notice raised by clearing
    // the text would still be counted above the line and lift the ratio.
    state.counters["changes/char"] = static_cast<double>(scene.parent.changes) / static_cast<double>(characters);
    state.SetItemsProcessed(characters);
}
BENCHMARK(BM_SkinnedEdit_Typing);

struct SpinScene {
    SpinScene()
    {
        SkinnedEditApp();
        // The default range of a QDoubleSpinBox ends at 99.99, which would refuse 1234.56.
        spin.setRange(-1e9, 1e9);
        spin.setDecimals(2);
        spin.resize(120, 22);
        // Connected after the range and decimals are set, so signals from that setup are not
        // counted. The lambda holds this, so a scene must stay where it was built.
        QObject::connect(&spin, &QDoubleSpinBox::valueChanged, [this](double) { ++changes; });
        spin.show();
        spin.setFocus();
    }
    QDoubleSpinBox spin;
    long changes = 0;
};

void BM_QDoubleSpinBox_WheelSteps(benchmark::State& state)
{
    SpinScene scene;
    long steps = 0;
    for (auto _ : state) {
        // Follows the same cycle of 100 up and 100 down as the skinned edit, but calls the step
        // directly instead of sending a wheel event.
        scene.spin.stepBy((steps++ % 200) < 100 ? 1 : -1);
        // repaint draws at once, where update would only queue a paint event that this loop never
        // processes.
        scene.spin.repaint();
    }
    state.counters["changes/step"] = static_cast<double>(scene.changes) / static_cast<double>(steps);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QDoubleSpinBox_WheelSteps);

void BM_QDoubleSpinBox_Typing(benchmark::State& state)
{
    SpinScene scene;
    const char typed[] = "1234.56";
    long characters = 0;
    for (auto _ : state) {
        scene.spin.clear();
        for (const char* c = typed; *c; ++c) {
            // The key code is 0 because the line edit inserts the event's text. sendEvent delivers
            // synchronously and does not take ownership, so the event can live on the stack.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(*c)));
            QApplication::sendEvent(&scene.spin, &press);
            scene.spin.repaint();
            ++characters;
        }
    }
    state.counters["changes/char"] = static_cast<double>(scene.changes) / static_cast<double>(characters);
    state.SetItemsProcessed(characters);
}
BENCHMARK(BM_QDoubleSpinBox_Typing);

constexpr int kComboItems = 200;

void BM_SkinnedCombo_OpenMenu(benchmark::State& state)
{
    EditScene scene;
    // Must be in place before ShowMenu, which would otherwise have no one to answer its popup. The
    // hook outlives this function's locals, so it is cleared at the end.
    lwplatform::SetPopupMenuHook([](const lwplatform::PopupMenuRequest&) -> UINT { return 0; });
    // One 40 x 20 picture serves both parts: columns 0 to 24 for the combo and 24 to 40 for its
    // button. It is declared before the combo, so it outlives it.
    CKV_DIB picture;
    picture.Create(40, 20, 24, 0);
    ComboBoxTemplate t;
    t.options = KVCB_OPT_CREATE | KVCB_OPT_INIT;
    t.style = WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST;
    t.rect = {10, 34, 130, 54};
    t.flags = KVCB_STYLE_OTHER;
    t.standardDib = &picture;
    t.pressedDib = &picture;
    t.comboDIBPlacement = {0, 0, 24, 20};
    t.buttonDIBPlacement = {24, 0, 40, 20};
    CKV_ComboBox combo;
    combo.ApplyTemplate(&scene.parent, 8, &t);
    for (int i = 0; i < kComboItems; ++i)
        combo.AddString(("Item " + std::to_string(i)).c_str());
    for (auto _ : state)
        combo.ShowMenu();
    // Counts items, not openings: each opening adds 200, so the rate compares directly with the
    // QComboBox benchmark.
    state.SetItemsProcessed(state.iterations() * kComboItems);
    lwplatform::SetPopupMenuHook({});
}
BENCHMARK(BM_SkinnedCombo_OpenMenu);

void BM_QComboBox_OpenPopup(benchmark::State& state)
{
    // A widget cannot be constructed without a QApplication, so this must precede the combo.
    SkinnedEditApp();
    QComboBox combo;
    for (int i = 0; i < kComboItems; ++i)
        combo.addItem(QString("Item %1").arg(i));
    combo.resize(120, 22);
    combo.show();
    for (auto _ : state) {
        combo.showPopup();
        combo.hidePopup();
    }
    state.SetItemsProcessed(state.iterations() * kComboItems);
}
BENCHMARK(BM_QComboBox_OpenPopup);

} // namespace
