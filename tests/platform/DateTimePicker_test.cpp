// Date-time pickers under a Dutch locale (dd-MM-yyyy): fields stepped by keys and digits, and by
// the up-down child also when it is subclassed; no child without DTS_UPDOWN; the calendar opened
// by a press and release sent to the arrow strip, answered through the hook, driven by injected
// clicks, and closed unchanged; DTN_DATETIMECHANGE for the user's changes only.
#include "ControlTestSupport.h"

#include <QLocale>

namespace {

SYSTEMTIME Day(int year, int month, int day)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    return t;
}

class DateTimeTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
    }
    void TearDown() override
    {
        lwplatform::SetDateCalendarHook(nullptr);
        QLocale::setDefault(m_locale);
        ControlTest::TearDown();
    }
    HWND MakePicker(DWORD style = 0)
    {
        HWND picker = Make(DATETIMEPICK_CLASSA, "", style, 20, 20, 160, 24, 700);
        const SYSTEMTIME start = Day(2024, 1, 31);
        EXPECT_TRUE(SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&start)));
        Pump();
        Notes().clear();
        return picker;
    }
    static std::string DateOf(HWND picker)
    {
        SYSTEMTIME t{};
        if (SendMessageA(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t)) != GDT_VALID)
            return "error";
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.wYear, t.wMonth, t.wDay);
        return text;
    }
    int Changes(HWND picker) const { return CountCode(WM_NOTIFY, DTN_DATETIMECHANGE, picker); }
    // The open calendar's day cell of the highlighted (chosen) day: its client rectangle.
    static RECT HighlightedCell(HWND calendar)
    {
        RECT client{};
        GetClientRect(calendar, &client);
        RECT cell{client.right, client.bottom, 0, 0};
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                if (Pixel(calendar, x, y) == SysRgb(COLOR_HIGHLIGHT)) {
                    cell.left = std::min<LONG>(cell.left, x);
                    cell.top = std::min<LONG>(cell.top, y);
                    cell.right = std::max<LONG>(cell.right, x + 1);
                    cell.bottom = std::max<LONG>(cell.bottom, y + 1);
                }
        return cell;
    }
    // Opens the calendar as another window's button does: a press and a release sent to the
    // picker's arrow strip.
    static void SendArrowClick(HWND picker)
    {
        RECT client{};
        GetClientRect(picker, &client);
        const LPARAM at = MAKELPARAM(client.right - 4, client.bottom / 2);
        SendMessageA(picker, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(picker, WM_LBUTTONUP, 0, at);
        Pump();
    }

private:
    QLocale m_locale;
};

TEST_F(DateTimeTest, FieldsStepByKeysAndTypedDigits)
{
    HWND picker = MakePicker();
    EXPECT_EQ(DateOf(picker), "2024-01-31");
    Click(picker, 4, 12); // the day field
    ASSERT_EQ(GetFocus(), picker);
    struct Step {
        int key;           // a key, or 0 for the text
        const char* text;
        const char* date;  // after the step
        int changes;       // DTN_DATETIMECHANGE so far
    };
    const Step steps[] = {
        {VK_RIGHT, nullptr, "2024-01-31", 0}, // to the month
        {VK_UP, nullptr, "2024-02-29", 1},    // the day held within the month
        {VK_RIGHT, nullptr, "2024-02-29", 1}, // to the year
        {VK_DOWN, nullptr, "2023-02-28", 2},
        {VK_LEFT, nullptr, "2023-02-28", 2},
        {VK_LEFT, nullptr, "2023-02-28", 2},  // back on the day
        {VK_UP, nullptr, "2023-02-01", 3},    // the day wraps
        {VK_DOWN, nullptr, "2023-02-28", 4},
        {0, "15", "2023-02-15", 6},           // the 1st, then the 15th; on to the month
        {0, "3", "2023-03-15", 7},            // no second digit can follow: on to the year
        {0, "1999", "1999-03-15", 8},         // the year is taken at four digits
        {VK_LEFT, nullptr, "1999-03-15", 8},
        {VK_DOWN, nullptr, "1999-02-15", 9},
        {0, "x", "1999-02-15", 9},            // not a digit
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text ? s.text : std::to_string(s.key));
        if (s.key)
            Key(s.key);
        else
            Type(s.text);
        EXPECT_EQ(DateOf(picker), s.date);
        EXPECT_EQ(Changes(picker), s.changes);
    }
}

TEST_F(DateTimeTest, SettingTheDateIsSilentAndRefusesBadDates)
{
    HWND picker = MakePicker();
    struct Case {
        WPARAM flag;
        SYSTEMTIME date;
        BOOL accepted;
    };
    const Case cases[] = {
        {GDT_VALID, Day(2030, 12, 24), TRUE},
        {GDT_VALID, Day(2030, 2, 30), FALSE},
        {GDT_VALID, Day(1600, 12, 31), FALSE},
        {GDT_VALID, Day(10000, 1, 1), FALSE},
        {GDT_NONE, Day(2031, 1, 1), FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageA(picker, DTM_SETSYSTEMTIME, c.flag, reinterpret_cast<LPARAM>(&c.date)), c.accepted);
    EXPECT_EQ(DateOf(picker), "2030-12-24");
    EXPECT_EQ(SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_VALID, 0), FALSE);
    EXPECT_EQ(SendMessageA(picker, DTM_GETSYSTEMTIME, 0, 0), GDT_ERROR);
    EXPECT_EQ(Changes(picker), 0);
    // The day of the week comes with the date.
    SYSTEMTIME t{};
    SendMessageA(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t));
    EXPECT_EQ(t.wDayOfWeek, 2) << "24 December 2030 is a Tuesday";
}

int g_subclassCalls = 0;
WNDPROC g_upDownProc = nullptr;

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ++g_subclassCalls;
    return CallWindowProcA(g_upDownProc, window, message, wParam, lParam);
}

TEST_F(DateTimeTest, UpDownChildStepsTheFieldAlsoWhenSubclassed)
{
    HWND plain = MakePicker();
    EXPECT_EQ(GetWindow(plain, GW_CHILD), nullptr) << "no child window without DTS_UPDOWN";
    DestroyWindow(plain);

    HWND picker = MakePicker(DTS_UPDOWN);
    HWND spin = GetWindow(picker, GW_CHILD);
    ASSERT_TRUE(spin);
    char cls[64] = {};
    GetClassNameA(spin, cls, sizeof cls);
    EXPECT_STREQ(cls, "msctls_updown32");
    RECT client{};
    GetClientRect(picker, &client);
    RECT place{};
    GetWindowRect(spin, &place);
    EXPECT_EQ(place.right - place.left, GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(place.right, ScreenOf(picker, client.right, 0).x) << "at the right edge";

    RECT spinClient{};
    GetClientRect(spin, &spinClient);
    const int upY = spinClient.bottom / 4;
    const int downY = spinClient.bottom * 3 / 4;
    Click(spin, 4, upY);
    EXPECT_EQ(DateOf(picker), "2024-01-01") << "the day field steps and wraps";
    EXPECT_EQ(Changes(picker), 1);

    g_upDownProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(spin, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingProc)));
    for (int i = 0; i < 3; ++i)
        Click(spin, 4, downY);
    EXPECT_GT(g_subclassCalls, 0);
    EXPECT_EQ(DateOf(picker), "2024-01-29");
    EXPECT_EQ(Changes(picker), 4);
    // The arrows never run out: the up-down's own position is refused.
    for (int i = 0; i < 5; ++i)
        Click(spin, 4, upY);
    EXPECT_EQ(DateOf(picker), "2024-01-03");
    SetWindowLongPtrA(spin, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_upDownProc));
}

TEST_F(DateTimeTest, CalendarOpensBySentPressStaysOpenAndIsDrivenByClicks)
{
    HWND picker = MakePicker();
    std::vector<lwplatform::DateCalendarRequest> requests;
    lwplatform::SetDateCalendarHook([&](const lwplatform::DateCalendarRequest& r) {
        requests.push_back(r);
        return lwplatform::DateCalendarAnswer{lwplatform::DateCalendarAnswer::Show, {}};
    });
    SendArrowClick(picker);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].picker, picker);
    EXPECT_EQ(requests[0].date.wDay, 31);
    HWND calendar = reinterpret_cast<HWND>(SendMessageA(picker, DTM_GETMONTHCAL, 0, 0));
    ASSERT_TRUE(calendar) << "still open after the release";
    EXPECT_TRUE(IsWindowVisible(calendar));
    EXPECT_EQ(GetAncestor(calendar, GA_ROOT), calendar) << "a top-level popup";
    EXPECT_EQ(GetWindow(picker, GW_CHILD), nullptr);
    EXPECT_EQ(Codes(WM_NOTIFY, picker), std::vector<UINT>{DTN_DROPDOWN});

    // The chosen day is highlighted; a click on the cell left of it chooses the day before.
    const RECT cell = HighlightedCell(calendar);
    ASSERT_LT(cell.left, cell.right);
    const int width = cell.right - cell.left;
    Click(calendar, cell.left - width / 2, (cell.top + cell.bottom) / 2);
    EXPECT_EQ(DateOf(picker), "2024-01-30");
    EXPECT_EQ(SendMessageA(picker, DTM_GETMONTHCAL, 0, 0), 0);
    EXPECT_FALSE(IsWindow(calendar));
    EXPECT_EQ(Codes(WM_NOTIFY, picker), (std::vector<UINT>{DTN_DROPDOWN, DTN_DATETIMECHANGE, DTN_CLOSEUP}));

    // An injected click on the arrow opens it too; the next month's arrow and a day of it.
    Notes().clear();
    RECT client{};
    GetClientRect(picker, &client);
    Click(picker, client.right - 4, client.bottom / 2);
    calendar = reinterpret_cast<HWND>(SendMessageA(picker, DTM_GETMONTHCAL, 0, 0));
    ASSERT_TRUE(calendar);
    RECT calendarClient{};
    GetClientRect(calendar, &calendarClient);
    Click(calendar, calendarClient.right - 10, 12); // on to February, which shows 29 to 31 January
    EXPECT_GT(HighlightedCell(calendar).right, 0);
    Click(calendar, calendarClient.right - 10, 12);
    EXPECT_EQ(HighlightedCell(calendar).right, 0) << "30 January is not shown with March";
    EXPECT_EQ(DateOf(picker), "2024-01-30") << "showing a month chooses nothing";
}

TEST_F(DateTimeTest, CalendarClosesUnchangedOnEscapeOutsideClickAndHookAnswers)
{
    HWND picker = MakePicker();
    lwplatform::DateCalendarAnswer answer{lwplatform::DateCalendarAnswer::Show, {}};
    lwplatform::SetDateCalendarHook([&](const lwplatform::DateCalendarRequest&) { return answer; });
    struct Case {
        const char* name;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"escape", [] { Key(VK_ESCAPE); }},
        {"outside", [this] { Click(parent, 300, 250); }},
        {"cancel mode", [picker] { SendMessageA(picker, WM_CANCELMODE, 0, 0); }},
        {"focus lost", [this] { SetFocus(parent); Pump(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFocus(picker);
        Notes().clear();
        SendArrowClick(picker);
        ASSERT_TRUE(SendMessageA(picker, DTM_GETMONTHCAL, 0, 0));
        c.close();
        EXPECT_EQ(SendMessageA(picker, DTM_GETMONTHCAL, 0, 0), 0);
        EXPECT_EQ(Codes(WM_NOTIFY, picker), (std::vector<UINT>{DTN_DROPDOWN, DTN_CLOSEUP}));
        EXPECT_EQ(DateOf(picker), "2024-01-31");
    }

    // The hook's own answers: a date is entered as a click on it, a cancel as Escape.
    Notes().clear();
    answer = {lwplatform::DateCalendarAnswer::Choose, Day(2025, 6, 1)};
    SendArrowClick(picker);
    EXPECT_EQ(DateOf(picker), "2025-06-01");
    EXPECT_EQ(Codes(WM_NOTIFY, picker), (std::vector<UINT>{DTN_DROPDOWN, DTN_DATETIMECHANGE, DTN_CLOSEUP}));
    Notes().clear();
    answer = {lwplatform::DateCalendarAnswer::Cancel, {}};
    SendArrowClick(picker);
    EXPECT_EQ(DateOf(picker), "2025-06-01");
    EXPECT_EQ(Codes(WM_NOTIFY, picker), (std::vector<UINT>{DTN_DROPDOWN, DTN_CLOSEUP}));
    EXPECT_EQ(SendMessageA(picker, DTM_GETMONTHCAL, 0, 0), 0);
}

TEST_F(DateTimeTest, HandlersThatDestroyThePickerOrItsCalendarAreSafe)
{
    lwplatform::SetDateCalendarHook([](const lwplatform::DateCalendarRequest&) {
        return lwplatform::DateCalendarAnswer{lwplatform::DateCalendarAnswer::Choose, Day(2024, 2, 2)};
    });
    struct Case {
        UINT code;
        std::vector<UINT> seen; // the picker's notices up to its end
    };
    const Case cases[] = {
        // The picker loses the focus on its way out, which closes the calendar it was opening.
        {DTN_DROPDOWN, {DTN_DROPDOWN, DTN_CLOSEUP}},
        {DTN_DATETIMECHANGE, {DTN_DROPDOWN, DTN_DATETIMECHANGE}},
        {DTN_CLOSEUP, {DTN_DROPDOWN, DTN_DATETIMECHANGE, DTN_CLOSEUP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        HWND picker = MakePicker();
        Handler() = [picker, code = c.code](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == code)
                DestroyWindow(picker);
            return std::nullopt;
        };
        SendArrowClick(picker);
        EXPECT_FALSE(IsWindow(picker));
        EXPECT_EQ(Codes(WM_NOTIFY, picker), c.seen) << "nothing after the picker is gone";
        Notes().clear();
        Handler() = nullptr;
    }

    // A calendar destroyed by someone else is forgotten; the next press opens a new one.
    lwplatform::SetDateCalendarHook([](const lwplatform::DateCalendarRequest&) {
        return lwplatform::DateCalendarAnswer{lwplatform::DateCalendarAnswer::Show, {}};
    });
    HWND picker = MakePicker();
    SendArrowClick(picker);
    HWND calendar = reinterpret_cast<HWND>(SendMessageA(picker, DTM_GETMONTHCAL, 0, 0));
    ASSERT_TRUE(calendar);
    DestroyWindow(calendar);
    EXPECT_EQ(SendMessageA(picker, DTM_GETMONTHCAL, 0, 0), 0);
    SendArrowClick(picker);
    EXPECT_TRUE(IsWindow(reinterpret_cast<HWND>(SendMessageA(picker, DTM_GETMONTHCAL, 0, 0))));
    // Destroying the picker with its calendar open takes the calendar along.
    calendar = reinterpret_cast<HWND>(SendMessageA(picker, DTM_GETMONTHCAL, 0, 0));
    DestroyWindow(picker);
    EXPECT_FALSE(IsWindow(calendar));
}

TEST_F(DateTimeTest, ErasesThroughItsParentsColoursAndHighlightsTheFocusedField)
{
    HWND picker = MakePicker();
    InvalidateRect(picker, nullptr, TRUE);
    Pump();
    EXPECT_GT(CountCode(WM_CTLCOLOREDIT, 0, picker), 0);
    RECT client{};
    GetClientRect(picker, &client);
    EXPECT_EQ(CountPixels(picker, client, SysRgb(COLOR_HIGHLIGHT)), 0);
    SetFocus(picker);
    EXPECT_GT(CountPixels(picker, client, SysRgb(COLOR_HIGHLIGHT)), 10);
    // Text in the window's text colour right of the day field: the month and the year.
    EXPECT_GT(CountPixels(picker, RECT{30, 0, client.right - 20, client.bottom}, SysRgb(COLOR_WINDOWTEXT)), 10);
}

WNDPROC g_pickerProc = nullptr;
const COLORREF kBackdrop = RGB(30, 160, 200);

// A subclass as a skinned picker makes it: a four-pixel edge of its own around the client area,
// and its own background.
LRESULT CALLBACK EdgeAndBackdropProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCALCSIZE) {
        const LRESULT result = CallWindowProcA(g_pickerProc, window, message, wParam, lParam);
        RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        InflateRect(r, -4, -4);
        return result;
    }
    if (message == WM_ERASEBKGND) {
        RECT client{};
        GetClientRect(window, &client);
        HBRUSH brush = CreateSolidBrush(kBackdrop);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        DeleteObject(brush);
        return 1;
    }
    return CallWindowProcA(g_pickerProc, window, message, wParam, lParam);
}

TEST_F(DateTimeTest, SubclassSizesTheClientAndErasesTheBackground)
{
    HWND picker = MakePicker();
    g_pickerProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(picker, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EdgeAndBackdropProc)));
    SetWindowPos(picker, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    Pump();
    RECT client{};
    GetClientRect(picker, &client);
    EXPECT_EQ(client.right, 160 - 8);
    EXPECT_EQ(client.bottom, 24 - 8);
    // The picker paints over the subclass's background, its arrow strip at the new client edge.
    EXPECT_GT(CountPixels(picker, RECT{0, 0, 40, client.bottom}, Rgb(kBackdrop)), 100);
    const RECT strip{client.right - GetSystemMetrics(SM_CXVSCROLL), 0, client.right, client.bottom};
    EXPECT_EQ(CountPixels(picker, strip, Rgb(kBackdrop)), 0) << "the arrow is drawn over it";
    // The press in the strip of the smaller client opens the calendar.
    lwplatform::SetDateCalendarHook([](const lwplatform::DateCalendarRequest&) {
        return lwplatform::DateCalendarAnswer{lwplatform::DateCalendarAnswer::Choose, Day(2024, 3, 3)};
    });
    SendArrowClick(picker);
    EXPECT_EQ(DateOf(picker), "2024-03-03");
    SetWindowLongPtrA(picker, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_pickerProc));
}

} // namespace
