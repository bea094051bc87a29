// Tab in the program's open dialog: every control that takes the keyboard in reading order (rows
// from top to bottom, each row from left to right), the program's own controls below the
// system's included, and round again; Shift+Tab the other way.
#include "tests/controls/FileDialogTestSupport.h"

#include "controls/OpenDialogEx.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinInput.h"

#include <string>
#include <vector>

namespace {

class OpenDialogTabOrderTest : public FileDialogTest {
protected:
    OpenDialogTabOrderTest() : FileDialogTest("opendialogtabs") {}
};

// One stop of the keyboard, as the window system tells it.
struct OpenDialogTabStop {
    std::string name;
    RECT place{};
};

} // namespace

TEST_F(OpenDialogTabOrderTest, TabVisitsEveryControlInReadingOrderAndShiftTabGoesBack)
{
    OpenDialogEx dialog(false);
    std::vector<std::pair<HWND, std::string>> names;
    std::vector<OpenDialogTabStop> forward, backward;
    const auto note = [&](std::vector<OpenDialogTabStop>& into) {
        const HWND focus = GetFocus();
        OpenDialogTabStop stop;
        char cls[64] = {};
        GetClassNameA(focus, cls, sizeof cls);
        stop.name = std::string("class ") + cls;
        for (const auto& [window, name] : names)
            if (window == focus)
                stop.name = name;
        GetWindowRect(focus, &stop.place);
        into.push_back(stop);
    };
    constexpr int kStops = 9;
    std::vector<std::function<void(HWND)>> steps;
    steps.push_back([&](HWND d) {
        names = {
            {GetDlgItem(d, cmb2), "look in"},       {GetDlgItem(d, psh1), "up"},
            {GetDlgItem(d, lst1), "list"},          {GetDlgItem(d, edt1), "file name"},
            {GetDlgItem(d, IDOK), "open"},          {GetDlgItem(d, cmb1), "types"},
            {GetDlgItem(d, IDCANCEL), "cancel"},    {GetDlgItem(m_hook, OpenDialogEx::BrowserButtonId), "browser"},
            {GetDlgItem(m_hook, OpenDialogEx::PreviewSwitchId), "preview switch"},
        };
        SetFocus(GetDlgItem(d, cmb2));
    });
    steps.push_back([&](HWND) { note(forward); });
    for (int i = 0; i < kStops; ++i) {
        steps.push_back([](HWND) { lwplatform::InjectKeyPress(VK_TAB); });
        steps.push_back([&](HWND) { note(forward); });
    }
    steps.push_back([&](HWND) {
        note(backward);
        lwplatform::InjectKey(VK_SHIFT, true);
    });
    for (int i = 0; i < kStops; ++i) {
        steps.push_back([](HWND) { lwplatform::InjectKeyPress(VK_TAB); });
        steps.push_back([&](HWND) { note(backward); });
    }
    steps.push_back([](HWND) {
        lwplatform::InjectKey(VK_SHIFT, false);
        lwplatform::InjectKeyPress(VK_ESCAPE);
    });
    Drive(steps);
    bool browser = false;
    EXPECT_FALSE(dialog.Execute(browser));
    EXPECT_FALSE(browser);

    const std::vector<std::string> reading = {"look in", "up",     "list",    "file name",     "open",
                                              "types",   "cancel", "browser", "preview switch"};
    std::vector<std::string> seen;
    for (const OpenDialogTabStop& stop : forward)
        seen.push_back(stop.name);
    std::vector<std::string> expected = reading;
    expected.push_back(reading.front());
    EXPECT_EQ(seen, expected);
    seen.clear();
    for (const OpenDialogTabStop& stop : backward)
        seen.push_back(stop.name);
    expected.assign(reading.rbegin(), reading.rend());
    expected.insert(expected.begin(), reading.front());
    EXPECT_EQ(seen, expected);

    // The order is that of the places on the screen: each stop stands on a lower row than the one
    // before (its middle below that one's bottom) or on the same row further right.
    for (std::size_t i = 1; i + 1 < forward.size(); ++i) {
        const RECT& a = forward[i - 1].place;
        const RECT& b = forward[i].place;
        SCOPED_TRACE(forward[i - 1].name + " -> " + forward[i].name);
        const int middleB = (b.top + b.bottom) / 2;
        const int middleA = (a.top + a.bottom) / 2;
        const bool sameRow = (middleB >= a.top && middleB < a.bottom) || (middleA >= b.top && middleA < b.bottom);
        EXPECT_TRUE(sameRow ? b.left > a.left : b.top >= middleA)
            << "(" << a.left << "," << a.top << ")-(" << a.right << "," << a.bottom << ") then (" << b.left << ","
            << b.top << ")-(" << b.right << "," << b.bottom << ")";
    }
}
