// The "SysDateTimePick32" class: a date in the locale's short form with day, month and year fields
// stepped by keys, digits and an optional up-down child, and a drop-down calendar (a top-level
// popup of the internal class "LwDateCalendar") with its test hook.
#include "platform/win32/WinControlInternal.h"

#include <QDate>
#include <QLocale>

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace lwplatform::controls {

namespace {

constexpr const char* kCalendarClass = "LwDateCalendar";
// The years a picker can hold, both ends included. Create, UserDate and SetDate check each date
// with InRange before it is kept, so the other methods may use the stored date without testing it.
constexpr int kMinYear = 1601;
constexpr int kMaxYear = 9999;
constexpr int kTextMargin = 2;
// The calendar's layout: a title row with the month arrows, a row of weekday names, six weeks.
constexpr int kCellWidth = 26;
constexpr int kCellHeight = 18;
constexpr int kTitleHeight = 22;
constexpr int kCalendarPad = 4;
constexpr int kWeeks = 6;

std::mutex& HookLock()
{
    static std::mutex lock;
    return lock;
}

// Both accesses to this handler hold HookLock. As a local static it is built at first use, so a
// hook can be set before any picker exists.
DateCalendarHandler& Hook()
{
    static DateCalendarHandler hook;
    return hook;
}

// ---------------------------------------------------------------------------------------------
// The shown form: literal texts and the three fields, in the order of the locale's short format.
enum class Part { Literal, Day, Month, Year, Weekday };

struct Piece {
    Part part = Part::Literal;
    int width = 0; // the format letters' count (dd: 2, MMM: 3, yy: 2 …)
    std::string literal;
};

// Splits a Qt date format into pieces in reading order. "dd.MM.yyyy" gives Day of width 2, ".",
// Month of width 2, ".", Year of width 4. Neighbouring literals join into one piece, so ", " is a
// single entry.
std::vector<Piece> ParseFormat(const QString& format)
{
    std::vector<Piece> pieces;
    auto literal = [&](const QString& text) {
        if (!pieces.empty() && pieces.back().part == Part::Literal)
            pieces.back().literal += text.toStdString();
        else
            pieces.push_back(Piece{Part::Literal, 0, text.toStdString()});
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == '\'') {
            const qsizetype end = format.indexOf('\'', i + 1);
            const QString quoted = format.mid(i + 1, end < 0 ? -1 : end - i - 1);
            // Two quotes in a row stand for one apostrophe. An opening quote with no partner takes
            // the rest of the format as literal text, and the index then jumps to the end so the
            // loop stops.
            literal(quoted.isEmpty() && end == i + 1 ? QString("'") : quoted);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        if (c != 'd' && c != 'M' && c != 'y') {
            literal(QString(c));
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        // One or two d's are the day number, three or more the weekday name.
        Part part = c == 'd' ? (run >= 3 ? Part::Weekday : Part::Day) : c == 'M' ? Part::Month : Part::Year;
        pieces.push_back(Piece{part, static_cast<int>(run), {}});
        i += run;
    }
    return pieces;
}

// A weekday is shown but is no field: it follows from the date, so it can't be focused, stepped or
// typed into.
bool IsField(Part part)
{
    return part == Part::Day || part == Part::Month || part == Part::Year;
}

// The width picks the form: for 5 March 2024, M gives "3", MM "03", MMM the short month name and
// MMMM the long one; yy gives "24" and other year widths "2024".
std::string PieceText(const Piece& p, const QDate& date)
{
    const QLocale locale;
    switch (p.part) {
    case Part::Literal:
        return p.literal;
    case Part::Day:
        return QString::number(date.day()).rightJustified(p.width >= 2 ? 2 : 1, '0').toStdString();
    case Part::Month:
        if (p.width >= 3)
            return locale.monthName(date.month(), p.width == 3 ? QLocale::ShortFormat : QLocale::LongFormat).toStdString();
        return QString::number(date.month()).rightJustified(p.width >= 2 ? 2 : 1, '0').toStdString();
    case Part::Year:
        if (p.width == 2)
            return QString::number(date.year() % 100).rightJustified(2, '0').toStdString();
        return QString::number(date.year()).toStdString();
    case Part::Weekday:
        return locale.dayName(date.dayOfWeek(), p.width == 3 ? QLocale::ShortFormat : QLocale::LongFormat).toStdString();
    }
    return {};
}

bool InRange(const QDate& d)
{
    return d.isValid() && d.year() >= kMinYear && d.year() <= kMaxYear;
}

// Impossible fields, such as month 13 or 30 February, give an invalid QDate, which InRange then
// refuses; callers test the result before they keep it.
QDate DateOf(const SYSTEMTIME& t)
{
    return QDate(t.wYear, t.wMonth, t.wDay);
}

// ---------------------------------------------------------------------------------------------
// State.

struct PickerState : ControlState {
    QDate date;
    // Only its time of day counts. Its date fields go stale once the user changes the date, so
    // NotifyChange, GetDate and OpenCalendar overwrite them in their copies.
    SYSTEMTIME time{}; // the time fields given with the date, kept as given
    std::vector<Piece> pieces;
    // Stays 0 when the format has no field; that piece may then be a literal, or missing if there
    // are no pieces at all, so users of the index must allow for both.
    int field = 0;        // the index of the focused field among the pieces
    std::string typed;    // digits typed into the focused field so far
    bool focused = false;
    HWND upDown = nullptr;
    // Set from the creation of the popup until its closing begins, so also while it is still
    // hidden during DTN_DROPDOWN and the hook. Clearing it is what marks the calendar as ended.
    HWND calendar = nullptr;
};

using PickerPtr = std::shared_ptr<PickerState>;

struct CalendarState : ControlState {
    HWND picker = nullptr;
    // The month on show, which the arrows move without touching the selected day or the picker's
    // date.
    int year = 2000;
    int month = 1;
    QDate selected;
    // Invalid when no day is under a press.
    QDate pressed; // the day under the press, chosen at the release over it
};

using CalendarPtr = std::shared_ptr<CalendarState>;

int FirstField(const PickerState& s)
{
    for (std::size_t i = 0; i < s.pieces.size(); ++i)
        if (IsField(s.pieces[i].part))
            return static_cast<int>(i);
    return 0;
}

// The next (step 1) or previous (step -1) field from the focused one; itself at either end.
int NeighbourField(const PickerState& s, int step)
{
    for (int i = s.field + step; i >= 0 && i < static_cast<int>(s.pieces.size()); i += step)
        if (IsField(s.pieces[static_cast<std::size_t>(i)].part))
            return i;
    return s.field;
}

// The strip at the right edge, as wide as a scroll bar, that holds either the drop-down arrow or
// the up-down child. In a window narrower than that it shrinks to the client area.
RECT ArrowRect(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    client.left = std::max(client.left, client.right - GetSystemMetrics(SM_CXVSCROLL));
    return client;
}

bool HasArrow(HWND window)
{
    return !(StyleOf(window) & DTS_UPDOWN);
}

// The rectangles of the pieces, left to right from the text margin, in a DC with the font.
std::vector<RECT> PieceRects(HWND window, const PickerState& s, HDC dc)
{
    RECT client{};
    GetClientRect(window, &client);
    std::vector<RECT> rects;
    int x = client.left + kTextMargin;
    for (const Piece& p : s.pieces) {
        const int w = TextWidth(dc, PieceText(p, s.date));
        rects.push_back(RECT{x, client.top, x + w, client.bottom});
        x += w;
    }
    return rects;
}

void NotifyChange(HWND window, PickerState& s)
{
    NMDATETIMECHANGE nm{};
    nm.dwFlags = GDT_VALID;
    nm.st = s.time;
    nm.st.wYear = static_cast<WORD>(s.date.year());
    nm.st.wMonth = static_cast<WORD>(s.date.month());
    nm.st.wDay = static_cast<WORD>(s.date.day());
    // Qt counts Monday as 1 to Sunday as 7, SYSTEMTIME counts Sunday as 0: the remainder turns 7
    // into 0 and keeps the others.
    nm.st.wDayOfWeek = static_cast<WORD>(s.date.dayOfWeek() % 7);
    NotifyParent(window, nm.nmhdr, DTN_DATETIMECHANGE);
}

// The user's new date: shown, and told when it differs.
void UserDate(HWND window, const PickerPtr& s, const QDate& date)
{
    if (!InRange(date) || date == s->date)
        return;
    s->date = date;
    Redraw(window);
    NotifyChange(window, *s);
}

// Keeps the day where the month allows it and otherwise takes the month's last: day 31 with
// February 2023 gives the 28th. The month must be 1 to 12, or there would be no days to clamp to.
QDate WithDay(int year, int month, int day)
{
    const int days = QDate(year, month, 1).daysInMonth();
    return QDate(year, month, std::clamp(day, 1, days));
}

// Steps the focused field by one: the day and the month wrap, the year stays in range.
void StepField(HWND window, const PickerPtr& s, int step)
{
    s->typed.clear();
    const QDate d = s->date;
    switch (s->pieces.empty() ? Part::Literal : s->pieces[static_cast<std::size_t>(s->field)].part) {
    case Part::Day: {
        const int days = d.daysInMonth();
        // Adding the month's length keeps the remainder from going negative. In a month of 31
        // days, day 1 stepped by -1 gives (0 - 1 + 31) % 31 + 1 = 31, and day 31 stepped by 1
        // gives 1. Month and year stay.
        UserDate(window, s, QDate(d.year(), d.month(), (d.day() - 1 + step + days) % days + 1));
        return;
    }
    case Part::Month:
        // December stepped up becomes January of the same year; 31 January stepped up becomes the
        // last day of February.
        UserDate(window, s, WithDay(d.year(), (d.month() - 1 + step + 12) % 12 + 1, d.day()));
        return;
    case Part::Year:
        // At the first or last year the clamp gives back the same date, so UserDate does nothing
        // and the parent hears nothing.
        UserDate(window, s, WithDay(std::clamp(d.year() + step, kMinYear, kMaxYear), d.month(), d.day()));
        return;
    default:
        return;
    }
}

void MoveField(HWND window, PickerState& s, int field)
{
    // Half-typed digits belong to the field they were typed into, so they go even when the focus
    // stays where it is.
    s.typed.clear();
    if (field == s.field)
        return;
    s.field = field;
    Redraw(window);
}

// A typed digit enters the focused field: the value so far is taken when it is a valid one, and
// the focus moves on when no further digit could follow.
void TypeDigit(HWND window, const PickerPtr& s, int digit)
{
    const Piece piece = s->pieces[static_cast<std::size_t>(s->field)];
    const QDate d = s->date;
    const int largest = piece.part == Part::Day ? d.daysInMonth() : piece.part == Part::Month ? 12 : 9999;
    const std::size_t digits = piece.part == Part::Year ? (piece.width == 2 ? 2 : 4) : 2;
    s->typed.push_back(static_cast<char>('0' + digit));
    int value = std::stoi(s->typed);
    // A digit that would push the value past the largest starts the field anew: 3 then 5 in a day
    // field is not 35 but 5.
    if (piece.part != Part::Year && value > largest) {
        s->typed = std::string(1, static_cast<char>('0' + digit));
        value = digit;
    }
    const bool full = s->typed.size() >= digits || (piece.part != Part::Year && value * 10 > largest);
    std::optional<QDate> next;
    if (piece.part == Part::Day && value >= 1)
        next = QDate(d.year(), d.month(), value);
    else if (piece.part == Part::Month && value >= 1)
        next = WithDay(d.year(), value, d.day());
    else if (piece.part == Part::Year && full)
        next = WithDay(digits == 2 ? (value < 30 ? 2000 + value : 1900 + value) : std::max(value, kMinYear), d.month(), d.day());
    // The field moves before the date is told, because the parent's handler may destroy the
    // picker; UserDate has to come last.
    if (full)
        MoveField(window, *s, NeighbourField(*s, 1));
    if (full)
        s->typed.clear();
    if (next)
        UserDate(window, s, *next);
}

// ---------------------------------------------------------------------------------------------
// The calendar.

QDate FirstCell(const CalendarState& c)
{
    const QDate first(c.year, c.month, 1);
    const int start = static_cast<int>(QLocale().firstDayOfWeek());
    return first.addDays(-((first.dayOfWeek() - start + 7) % 7));
}

// The outer size of the popup: the last 2 are for its border, one pixel on each side. The width is
// 7 * 26 + 8 + 2 = 192, the height 22 + 7 * 18 + 8 + 2 = 158, where the seventh row holds the
// weekday names.
SIZE CalendarSize()
{
    return SIZE{7 * kCellWidth + 2 * kCalendarPad + 2, kTitleHeight + (kWeeks + 1) * kCellHeight + 2 * kCalendarPad + 2};
}

RECT PrevArrow()
{
    return RECT{kCalendarPad, kCalendarPad, kCalendarPad + kTitleHeight, kCalendarPad + kTitleHeight};
}

RECT NextArrow()
{
    const int right = 7 * kCellWidth + kCalendarPad;
    return RECT{right - kTitleHeight, kCalendarPad, right, kCalendarPad + kTitleHeight};
}

// Cells are numbered row by row from 0, below the title and the weekday names. Index 8 is the
// second cell of the second week: left 4 + 26 = 30, top 4 + 22 + 18 + 18 = 62.
RECT CellRect(int index)
{
    const int left = kCalendarPad + (index % 7) * kCellWidth;
    const int top = kCalendarPad + kTitleHeight + kCellHeight + (index / 7) * kCellHeight;
    return RECT{left, top, left + kCellWidth, top + kCellHeight};
}

// Uses the same cells as the painting. PtInRect leaves out the right and bottom edges, so a point
// on a shared edge belongs to one day; the title, the names and the padding give none.
std::optional<QDate> DayAt(const CalendarState& c, POINT p)
{
    const QDate first = FirstCell(c);
    for (int i = 0; i < 7 * kWeeks; ++i) {
        const RECT r = CellRect(i);
        if (PtInRect(&r, p))
            return first.addDays(i);
    }
    return std::nullopt;
}

void ShowMonth(HWND calendar, CalendarState& c, int step)
{
    const QDate shown = QDate(c.year, c.month, 1).addMonths(step);
    // The arrows stop at January 1601 and December 9999.
    if (!InRange(shown))
        return;
    c.year = shown.year();
    c.month = shown.month();
    Redraw(calendar);
}

// Closes the picker's calendar; a chosen date becomes the picker's as the user's change. Then
// DTN_CLOSEUP.
void CloseCalendar(HWND window, const PickerPtr& s, std::optional<QDate> chosen)
{
    if (!s->calendar)
        return;
    HWND calendar = s->calendar;
    // Cleared before the capture is released and the window destroyed: both send messages to the
    // calendar that lead back to the picker, and with the handle gone they match nothing.
    // Otherwise the calendar would be closed twice and DTN_CLOSEUP sent twice.
    s->calendar = nullptr;
    if (GetCapture() == calendar)
        ReleaseCapture();
    if (IsWindow(calendar))
        DestroyWindow(calendar);
    // Checked here and again after UserDate, since either step can run code that destroys the
    // picker.
    if (!s->alive)
        return;
    if (chosen)
        UserDate(window, s, *chosen);
    if (!s->alive)
        return;
    NMHDR nm{};
    NotifyParent(window, nm, DTN_CLOSEUP);
}

void ShowCalendar(HWND window, PickerState& s)
{
    RECT picker{};
    GetWindowRect(window, &picker);
    const SIZE size = CalendarSize();
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    int top = picker.bottom;
    // Below the picker by default, above it only if it would pass the work area's bottom and there
    // is room above. With a work area of 0 to 1000 and a picker from 900 to 924, 924 + 158 is too
    // low, so the top becomes 742.
    if (top + size.cy > work.bottom && picker.top - size.cy >= work.top)
        top = picker.top - size.cy;
    const int left = std::max<int>(work.left, picker.right - size.cx);
    // Shown without activation, as the picker must keep the focus: its WM_KILLFOCUS closes the
    // calendar.
    SetWindowPos(s.calendar, HWND_TOPMOST, left, top, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // With the capture, a press outside the calendar still reaches it, and CalendarMessage takes
    // that as the end.
    SetCapture(s.calendar);
}

// Creates the calendar hidden, tells the parent, then lets the hook decide if there is one. Each
// call that may run other code is followed by a new look at alive, and at calendar once it exists,
// because the picker may be gone or the calendar closed by then.
void OpenCalendar(HWND window, const PickerPtr& s)
{
    if (s->calendar || !Enabled(window))
        return;
    SetFocus(window);
    if (!s->alive)
        return;
    const SIZE size = CalendarSize();
    s->calendar = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kCalendarClass, "", WS_POPUP | WS_BORDER, 0, 0,
                                  size.cx, size.cy, window, nullptr, nullptr, nullptr);
    if (!s->calendar)
        return;
    if (auto c = StateOf<CalendarState>(s->calendar)) {
        c->picker = window;
        c->year = s->date.year();
        c->month = s->date.month();
        c->selected = s->date;
    }
    NMHDR nm{};
    // Sent when the calendar exists but is not yet shown, so the parent can already get its window
    // with DTM_GETMONTHCAL.
    NotifyParent(window, nm, DTN_DROPDOWN);
    if (!s->alive || !s->calendar)
        return;
    DateCalendarHandler hook;
    {
        // The handler is copied under the lock and called outside it: a hook that itself calls
        // SetDateCalendarHook would otherwise block on the lock this thread holds.
        std::lock_guard<std::mutex> guard(HookLock());
        hook = Hook();
    }
    if (!hook) {
        ShowCalendar(window, *s);
        return;
    }
    DateCalendarRequest request;
    request.picker = window;
    request.date = s->time;
    request.date.wYear = static_cast<WORD>(s->date.year());
    request.date.wMonth = static_cast<WORD>(s->date.month());
    request.date.wDay = static_cast<WORD>(s->date.day());
    request.date.wDayOfWeek = static_cast<WORD>(s->date.dayOfWeek() % 7);
    const DateCalendarAnswer answer = hook(request);
    if (!s->alive || !s->calendar)
        return;
    switch (answer.kind) {
    case DateCalendarAnswer::Show:
        ShowCalendar(window, *s);
        return;
    case DateCalendarAnswer::Choose:
        // An answer outside the valid dates closes the calendar as if nothing had been chosen;
        // DTN_CLOSEUP follows either way.
        CloseCalendar(window, s, InRange(DateOf(answer.date)) ? std::optional<QDate>(DateOf(answer.date)) : std::nullopt);
        return;
    case DateCalendarAnswer::Cancel:
        CloseCalendar(window, s, std::nullopt);
        return;
    }
}

// The calendar ended by the user: a chosen day, or nothing.
void CalendarEnded(HWND calendar, std::optional<QDate> chosen)
{
    auto c = StateOf<CalendarState>(calendar);
    if (!c)
        return;
    HWND picker = c->picker;
    auto s = StateOf<PickerState>(picker);
    // Lets only the picker's current calendar close it. A calendar whose closing has begun no
    // longer matches, so late messages from it do nothing.
    if (s && s->calendar == calendar)
        CloseCalendar(picker, s, chosen);
}

void PaintCalendar(HWND window, const CalendarState& c)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(window, &client);
    const int saved = SaveDC(dc);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    const QLocale locale;
    // The title with the month arrows.
    RECT title{kCalendarPad, kCalendarPad, 7 * kCellWidth + kCalendarPad, kCalendarPad + kTitleHeight};
    FillRect(dc, &title, GetSysColorBrush(COLOR_BTNFACE));
    const RECT prev = PrevArrow();
    const RECT next = NextArrow();
    DrawArrowGlyph(dc, prev, 2, GetSysColor(COLOR_BTNTEXT));
    DrawArrowGlyph(dc, next, 3, GetSysColor(COLOR_BTNTEXT));
    const std::string caption = (locale.standaloneMonthName(c.month) + " " + QString::number(c.year)).toStdString();
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextA(dc, caption.c_str(), static_cast<int>(caption.size()), &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The weekday names, from the locale's first day of the week.
    const int start = static_cast<int>(locale.firstDayOfWeek());
    SetTextColor(dc, GetSysColor(COLOR_HOTLIGHT));
    for (int i = 0; i < 7; ++i) {
        // Brings the day back into 1 to 7. With weeks starting on Sunday (7) the first column is
        // (7 - 1 + 0) % 7 + 1 = 7 and the second 7 % 7 + 1 = 1, Monday.
        const std::string name = locale.dayName((start - 1 + i) % 7 + 1, QLocale::NarrowFormat).toStdString();
        RECT r = CellRect(i);
        OffsetRect(&r, 0, -kCellHeight);
        DrawTextA(dc, name.c_str(), static_cast<int>(name.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The days: those of the shown month in the window text colour, the others grey.
    const QDate first = FirstCell(c);
    for (int i = 0; i < 7 * kWeeks; ++i) {
        const QDate day = first.addDays(i);
        RECT r = CellRect(i);
        const bool selected = day == c.selected;
        if (selected)
            FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        // Comparing the month alone is enough: the 42 days never reach the same month of another
        // year.
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : day.month() == c.month ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        const std::string number = std::to_string(day.day());
        DrawTextA(dc, number.c_str(), static_cast<int>(number.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    RestoreDC(dc, saved);
    EndPaint(window, &ps);
}

LRESULT CalendarMessage(HWND window, const CalendarPtr& c, UINT message, WPARAM wParam, LPARAM lParam)
{
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_PAINT:
        PaintCalendar(window, *c);
        return 0;
    case WM_ERASEBKGND:
        // PaintCalendar fills the whole client area itself; erasing first would only flicker.
        return 1;
    case WM_MOUSEACTIVATE:
        // A click must not activate the popup, or the picker would lose the focus and close it
        // before the day is chosen.
        return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click; treated as a press, it makes
    // fast clicks on an arrow count one month each.
    case WM_LBUTTONDBLCLK: {
        RECT client{};
        GetClientRect(window, &client);
        c->pressed = QDate();
        if (!PtInRect(&client, p)) {
            CalendarEnded(window, std::nullopt);
            return 0;
        }
        const RECT prev = PrevArrow();
        const RECT next = NextArrow();
        if (PtInRect(&prev, p) || PtInRect(&next, p)) {
            ShowMonth(window, *c, PtInRect(&prev, p) ? -1 : 1);
            return 0;
        }
        if (const std::optional<QDate> day = DayAt(*c, p); day && InRange(*day))
            c->pressed = *day;
        return 0;
    }
    case WM_LBUTTONUP: {
        const std::optional<QDate> day = DayAt(*c, p);
        // The day counts only if press and release hit the same one. The release of the click that
        // opened the calendar also arrives here through the capture, and with no pressed day it is
        // ignored.
        if (c->pressed.isValid() && day && *day == c->pressed)
            CalendarEnded(window, *day);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Losing the mouse to another window ends the calendar. While it is still hidden, during
        // the notification or the hook, a capture change does not.
        if (reinterpret_cast<HWND>(lParam) != window && IsWindowVisible(window))
            CalendarEnded(window, std::nullopt);
        return 0;
    case WM_CANCELMODE:
        CalendarEnded(window, std::nullopt);
        return 0;
    case WM_DESTROY:
        // Destroyed by someone else: the picker forgets it (it may open another).
        if (auto s = StateOf<PickerState>(c->picker); s && s->calendar == window)
            s->calendar = nullptr;
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// ---------------------------------------------------------------------------------------------
// The picker.

void PlaceUpDown(HWND window, const PickerState& s)
{
    if (!s.upDown || !IsWindow(s.upDown))
        return;
    const RECT r = ArrowRect(window);
    MoveWindow(s.upDown, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

// Order matters: the first field is looked up in the parsed pieces. The format is read once here,
// so a later locale change does not reach an existing picker. Until a date is set from outside,
// the time of day stays at zero.
void Create(HWND window, const PickerPtr& s)
{
    s->pieces = ParseFormat(QLocale().dateFormat(QLocale::ShortFormat));
    s->field = FirstField(*s);
    s->date = QDate::currentDate();
    if (!InRange(s->date))
        s->date = QDate(2000, 1, 1);
    if (!(StyleOf(window) & DTS_UPDOWN))
        return;
    s->upDown = CreateWindowExA(0, "msctls_updown32", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window, nullptr, nullptr, nullptr);
    // The range runs from low to high so that the up arrow gives a positive delta, which WM_NOTIFY
    // turns into a step of 1. The child is created with no size, so it has to be placed
    // afterwards.
    SendMessageA(s->upDown, UDM_SETRANGE32, static_cast<WPARAM>(-1), 1);
    PlaceUpDown(window, *s);
}

void Erase(HWND window, HDC dc)
{
    RECT client{};
    GetClientRect(window, &client);
    HBRUSH brush = ControlColors(window, dc, Enabled(window) ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
    // The colours are asked for through a message, whose handler may have destroyed the window.
    if (IsWindow(window))
        FillRect(dc, &client, brush);
}

void Paint(HWND window, const PickerState& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc)
        return;
    const int saved = SaveDC(dc);
    SelectObject(dc, FontOf(s));
    SetBkMode(dc, TRANSPARENT);
    const bool enabled = Enabled(window);
    const std::vector<RECT> rects = PieceRects(window, s, dc);
    for (std::size_t i = 0; i < s.pieces.size(); ++i) {
        const std::string text = PieceText(s.pieces[i], s.date);
        RECT r = rects[i];
        // At most one piece is highlighted, and only with the focus. The band is one text line
        // high and centred: in a client height of 22 with a line of 16 it runs from 3 to 19.
        const bool highlighted = s.focused && static_cast<int>(i) == s.field;
        if (highlighted) {
            RECT band = r;
            const int h = LineHeightOf(FontOf(s));
            band.top = (r.top + r.bottom - h) / 2;
            band.bottom = band.top + h;
            FillRect(dc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (HasArrow(window)) {
        const RECT arrow = ArrowRect(window);
        DrawButtonFace(dc, arrow, s.calendar != nullptr);
        DrawArrowGlyph(dc, arrow, 1, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    }
    RestoreDC(dc, saved);
    EndPaint(window, &ps);
}

void Press(HWND window, const PickerPtr& s, POINT p)
{
    if (!Enabled(window))
        return;
    const RECT arrow = ArrowRect(window);
    // Tested before the fields, as a long date text can run underneath the arrow.
    if (HasArrow(window) && PtInRect(&arrow, p)) {
        OpenCalendar(window, s);
        return;
    }
    SetFocus(window);
    if (!s->alive)
        return;
    HDC dc = GetDC(window);
    // PieceRects measures with the DC's font, and a fresh DC does not have the control's. The old
    // font goes back before the DC is released.
    HGDIOBJ old = SelectObject(dc, FontOf(*s));
    const std::vector<RECT> rects = PieceRects(window, *s, dc);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (IsField(s->pieces[i].part) && p.x >= rects[i].left && p.x < rects[i].right)
            MoveField(window, *s, static_cast<int>(i));
}

// Returns false for keys that are not used, which then go to the default procedure. The calendar
// never takes the focus, so Escape for closing it arrives here, and counts only while it is open.
bool KeyDown(HWND window, const PickerPtr& s, WPARAM key)
{
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
        MoveField(window, *s, NeighbourField(*s, key == VK_LEFT ? -1 : 1));
        return true;
    case VK_UP:
    case VK_DOWN:
        StepField(window, s, key == VK_UP ? 1 : -1);
        return true;
    case VK_ESCAPE:
        if (!s->calendar)
            return false;
        CloseCalendar(window, s, std::nullopt);
        return true;
    default:
        return false;
    }
}

// A date set by the program: stored with its time of day and redrawn, but without
// DTN_DATETIMECHANGE, which is for the user's changes. Any flag but GDT_VALID, a null pointer or a
// date out of range gives FALSE and changes nothing.
LRESULT SetDate(HWND window, PickerState& s, WPARAM flag, LPARAM lParam)
{
    const auto* t = reinterpret_cast<const SYSTEMTIME*>(lParam);
    if (static_cast<int>(flag) != GDT_VALID || !t || !InRange(DateOf(*t)))
        return FALSE;
    s.date = DateOf(*t);
    s.time = *t;
    Redraw(window);
    return TRUE;
}

// The date in use with the time of day last set, the same mix that NotifyChange sends.
LRESULT GetDate(const PickerState& s, LPARAM lParam)
{
    auto* t = reinterpret_cast<SYSTEMTIME*>(lParam);
    if (!t)
        return GDT_ERROR;
    *t = s.time;
    t->wYear = static_cast<WORD>(s.date.year());
    t->wMonth = static_cast<WORD>(s.date.month());
    t->wDay = static_cast<WORD>(s.date.day());
    t->wDayOfWeek = static_cast<WORD>(s.date.dayOfWeek() % 7);
    return GDT_VALID;
}

LRESULT PickerMessage(HWND window, const PickerPtr& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        Create(window, s);
        return 0;
    case WM_DESTROY:
        // The handle is emptied before the calendar is destroyed, so the calendar's own messages
        // find no match and no DTN_CLOSEUP comes from a picker that is going away.
        if (HWND calendar = std::exchange(s->calendar, nullptr); calendar && IsWindow(calendar))
            DestroyWindow(calendar);
        return 0;
    case WM_SIZE:
        PlaceUpDown(window, *s);
        Redraw(window);
        return 0;
    case WM_ERASEBKGND:
        Erase(window, reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_PAINT:
        Paint(window, *s);
        return 0;
    case WM_ENABLE:
        if (s->upDown && IsWindow(s->upDown))
            EnableWindow(s->upDown, wParam != 0);
        Redraw(window);
        return 0;
    case WM_GETDLGCODE:
        // In a dialog the arrows would otherwise move between controls instead of fields; Tab is
        // not asked for and still leaves the picker.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s->focused = message == WM_SETFOCUS;
        s->typed.clear();
        // Closing may notify the parent, hence the test of alive before the redraw below.
        if (!s->focused && s->calendar)
            CloseCalendar(window, s, std::nullopt);
        if (s->alive)
            Redraw(window);
        return 0;
    case WM_CANCELMODE:
        CloseCalendar(window, s, std::nullopt);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        Press(window, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_KEYDOWN:
        if (KeyDown(window, s, wParam))
            return 0;
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_CHAR:
        if (wParam >= '0' && wParam <= '9' && !s->pieces.empty())
            TypeDigit(window, s, static_cast<int>(wParam - '0'));
        return 0;
    case WM_NOTIFY: {
        const auto* nm = reinterpret_cast<const NMUPDOWN*>(lParam);
        if (!nm || nm->hdr.code != UDN_DELTAPOS || nm->hdr.hwndFrom != s->upDown)
            return 0;
        StepField(window, s, nm->iDelta > 0 ? 1 : -1);
        return 1; // the up-down's own position stays, so its arrows never reach an end
    }
    case WM_PARENTNOTIFY:
        // The child can be destroyed on its own; forgetting it keeps later sizing and enabling off
        // a dead handle.
        if (LOWORD(wParam) == WM_DESTROY && reinterpret_cast<HWND>(lParam) == s->upDown)
            s->upDown = nullptr;
        return 0;
    case DTM_GETSYSTEMTIME:
        return GetDate(*s, lParam);
    case DTM_SETSYSTEMTIME:
        return SetDate(window, *s, wParam, lParam);
    case DTM_GETMONTHCAL:
        return reinterpret_cast<LRESULT>(s->calendar);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

} // namespace lwplatform::controls

namespace lwplatform {

// Returns the earlier handler so that the caller can put it back. An empty one brings the real
// calendar back. A handler that OpenCalendar has already copied still runs to its end.
DateCalendarHandler SetDateCalendarHook(DateCalendarHandler hook)
{
    std::lock_guard<std::mutex> guard(controls::HookLock());
    DateCalendarHandler previous = std::move(controls::Hook());
    controls::Hook() = std::move(hook);
    return previous;
}

} // namespace lwplatform

namespace lwplatform::detail {

using namespace lwplatform::controls;

LRESULT CALLBACK DateTimeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The layout is measured afresh at each paint, so the last callback has nothing to update and
    // only redraws.
    return ControlWindowProc<PickerState>(window, message, wParam, lParam, PickerMessage, NoControlHook{},
                                          [](HWND w, const std::shared_ptr<PickerState>&, WPARAM, LPARAM) { Redraw(w); });
}

LRESULT CALLBACK DateCalendarWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        // The state is made at WM_NCCREATE, so that the messages after it find one; any that come
        // earlier go to the default procedure.
        CreateState<CalendarState>(window);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    // This shared pointer keeps the state alive for the whole message, even when choosing a day
    // destroys the window halfway through.
    auto c = StateOf<CalendarState>(window);
    if (!c)
        return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        DetachStateSlot(window);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    return CalendarMessage(window, c, message, wParam, lParam);
}

} // namespace lwplatform::detail
