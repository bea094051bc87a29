// The folder dialog of the window system (used when no test hook answers): a captioned popup drawn
// through GDI with the request's title, the current folder, a list of its sub-folders and OK and
// Cancel buttons, run in a modal loop. The list starts with ".." when there is a level above
// (above a drive root the drives are listed, unless a root folder was given, which is the top).
// Mouse: a click selects a line, a double click enters it, the buttons answer. Keys: Up and Down
// select, Enter enters the selected line (OK when none is selected), Backspace goes up, Esc
// cancels. OK answers the selected sub-folder, or the current folder when no sub-folder is
// selected; the drives level itself cannot be chosen.
#include "platform/win32/WinDialogTexts.h"
#include "platform/win32/WinFolderSteps.h"
#include "platform/win32/WinShellDialog.h"

#include "platform/win32/WinClock.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinWindowInternal.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using lwplatform::JoinFolder;
using lwplatform::ParentFolder;

// Runs a modal folder chooser whose whole state is one object on RunFolderDialog's stack. The
// window receives a pointer to it at creation, and DialogProc turns each message into a change of
// that object through helpers such as Select, Enter and Choose. Changes to what is shown
// invalidate the window, so Paint redraws from the state alone. Nothing closes the window from
// inside: a handler sets the answer, and the modal loop polls it and ends. Load must follow every
// change of the current folder, because the rows, the selection and the scroll position belong to
// that folder.
constexpr char kDialogClass[] = "LwFolderDialog";
constexpr int kClientWidth = 360;
constexpr int kClientHeight = 320;
constexpr int kMarginWinShellDialogWindow = 10;
constexpr int kRowHeight = 18;
constexpr RECT kTitleRect{kMarginWinShellDialogWindow, kMarginWinShellDialogWindow, kClientWidth - kMarginWinShellDialogWindow, 40};
constexpr RECT kPathRect{kMarginWinShellDialogWindow, 44, kClientWidth - kMarginWinShellDialogWindow, 60};
// In client coordinates, as are the other rectangles. Drawing and hit testing share them, so
// moving one moves both. The height of 200 is one pixel above and one below plus 11 rows of 18.
constexpr RECT kListRect{kMarginWinShellDialogWindow, 64, kClientWidth - kMarginWinShellDialogWindow, 264};
constexpr RECT kOkRect{190, 280, 265, 303};
constexpr RECT kCancelRect{275, 280, 350, 303};
// Folders with more sub-folders than this show the first ones only.
constexpr std::size_t kMaxEntriesWinShellDialogWindow = 20000;
const char kUp[] = "..";

// None keeps the modal loop running; either other value ends it.
enum class Answer { None, Ok, Cancel };

struct DialogStateWinShellDialogWindow {
    lwplatform::FolderDialogRequest request;
    std::string root;    // the top the user may reach ("" : the drives level)
    std::string current; // the folder shown ("" : the drives level)
    // The rows as listed: sub-folder names without their path, after ".." if there is a level
    // above, or drive roots at the drives level.
    std::vector<std::string> entries;
    // Index into entries, -1 for no selection. It may lie outside the visible rows after wheel
    // scrolling.
    int selected = -1;
    int topRow = 0;
    int pressedButton = 0; // 1 OK, 2 Cancel while held
    Answer answer = Answer::None;
    // Set by Choose together with Answer::Ok; with any other answer it stays empty.
    std::string chosen;
};

// Counts whole rows only: (264 - 64 - 2) / 18 = 11.
int VisibleRows()
{
    return (kListRect.bottom - kListRect.top - 2) / kRowHeight;
}

// Stops only at the drives level or on equality with the root, ignoring case. The current folder
// must therefore start at or below the root, which SHBrowseForFolderA sees to; from a folder
// outside it, going up would never meet the root.
bool CanGoUp(const DialogStateWinShellDialogWindow& s)
{
    if (s.current.empty())
        return false;
    if (!s.root.empty() && lwplatform::EqualsNoCase(s.current, s.root))
        return false;
    return true;
}

// Rebuilds the rows from s.current and drops the old selection and scroll position, whose indexes
// mean nothing in the new list. If the folder cannot be searched, the list holds just "..", or
// nothing at the root.
void Load(DialogStateWinShellDialogWindow& s)
{
    s.entries.clear();
    s.selected = -1;
    s.topRow = 0;
    if (CanGoUp(s))
        s.entries.push_back(kUp);
    if (s.current.empty()) {
        s.entries.push_back("C:\\");
        s.entries.push_back("Z:\\");
        return;
    }
    std::vector<std::string> folders;
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA(JoinFolder(s.current, "*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            // The search's own ".." is skipped so that the row appears only when CanGoUp allows
            // it, and so that the text ".." always means the up row.
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name == "." || name == "..")
                continue;
            // The limit counts folders, not files, and applies in search order before sorting. The
            // names kept are thus the first ones found, not the first in the alphabet.
            folders.push_back(name);
        } while (folders.size() < kMaxEntriesWinShellDialogWindow && FindNextFileA(find, &data));
        FindClose(find);
    }
    std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
        return lwplatform::FoldCase(a) < lwplatform::FoldCase(b);
    });
    // Appending after the sort keeps ".." at index 0, where Backspace expects it.
    s.entries.insert(s.entries.end(), folders.begin(), folders.end());
}

void Enter(DialogStateWinShellDialogWindow& s, int index, HWND window)
{
    if (index < 0 || index >= static_cast<int>(s.entries.size()))
        return;
    // A reference into s.entries, which Load clears: name must not be used after that call.
    const std::string& name = s.entries[static_cast<std::size_t>(index)];
    s.current = name == kUp ? ParentFolder(s.current) : JoinFolder(s.current, name);
    Load(s);
    InvalidateRect(window, nullptr, TRUE);
}

// With ".." or nothing selected the current folder is the answer. With nothing selected at the
// drives level the path is empty, so no answer is set and the dialog stays open.
void Choose(DialogStateWinShellDialogWindow& s)
{
    std::string path = s.current;
    if (s.selected >= 0 && s.selected < static_cast<int>(s.entries.size()) &&
        s.entries[static_cast<std::size_t>(s.selected)] != kUp)
        path = JoinFolder(s.current, s.entries[static_cast<std::size_t>(s.selected)]);
    if (path.empty())
        return; // the drives level is no folder
    s.chosen = path;
    s.answer = Answer::Ok;
}

void Select(DialogStateWinShellDialogWindow& s, int index, HWND window)
{
    const int count = static_cast<int>(s.entries.size());
    if (count == 0)
        return;
    // Clamping lets the arrow keys pass index - 1 or index + 1 unchecked; at either end the
    // selection stays put.
    index = std::clamp(index, 0, count - 1);
    s.selected = index;
    // Scrolls just far enough to show the row. With 11 visible rows and topRow 0, selecting index
    // 11 gives topRow 11 - 11 + 1 = 1.
    if (index < s.topRow)
        s.topRow = index;
    else if (index >= s.topRow + VisibleRows())
        s.topRow = index - VisibleRows() + 1;
    InvalidateRect(window, nullptr, TRUE);
}

int RowAt(const DialogStateWinShellDialogWindow& s, POINT p)
{
    if (!PtInRect(&kListRect, p))
        return -1;
    // The inverse of the row placement in Paint. With topRow 5, a click at y = 100 gives 5 + (100
    // - 64 - 1) / 18 = 6.
    const int row = s.topRow + (p.y - kListRect.top - 1) / kRowHeight;
    return row < static_cast<int>(s.entries.size()) ? row : -1;
}

// The numbers match pressedButton, and 0 for neither lets callers test the result as a condition.
int ButtonAt(POINT p)
{
    if (PtInRect(&kOkRect, p))
        return 1;
    if (PtInRect(&kCancelRect, p))
        return 2;
    return 0;
}

void DrawButton(HDC dc, RECT r, const char* text, bool pressed)
{
    lwplatform::DrawPushButton(dc, r, text, pressed ? lwplatform::kPushPressed : 0u);
}

void Paint(HWND window, DialogStateWinShellDialogWindow& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc) {
        EndPaint(window, &ps);
        return;
    }
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    RECT r = kTitleRect;
    // DT_NOPREFIX keeps an ampersand in a title or folder name as a character instead of
    // underlining the next letter.
    DrawTextA(dc, s.request.title.c_str(), -1, &r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    r = kPathRect;
    // Folders and drives are shown as the folders of the user's own system they stand for.
    const std::string shown = s.current.empty()
                                  ? std::string(lwplatform::DialogTextOf(lwplatform::DialogText::Computer))
                                  : lwplatform::DisplayPath(s.current);
    DrawTextA(dc, shown.c_str(), -1, &r, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);

    RECT list = kListRect;
    FillRect(dc, &list, GetSysColorBrush(COLOR_WINDOW));
    DrawEdge(dc, &list, EDGE_SUNKEN, BF_RECT);
    const int rows = VisibleRows();
    for (int i = 0; i < rows; ++i) {
        const int index = s.topRow + i;
        if (index >= static_cast<int>(s.entries.size()))
            break;
        RECT row{list.left + 2, list.top + 1 + i * kRowHeight, list.right - 2, list.top + 1 + (i + 1) * kRowHeight};
        if (index == s.selected) {
            FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        }
        RECT text = row;
        text.left += 4;
        const std::string& entry = s.entries[static_cast<std::size_t>(index)];
        // Only the drives level holds full paths, so only there is an entry translated for
        // display; the stored entry keeps its Windows form for Enter and Choose.
        const std::string name = s.current.empty() ? lwplatform::DisplayPath(entry) : entry;
        DrawTextA(dc, name.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    DrawButton(dc, kOkRect, lwplatform::DialogTextOf(lwplatform::DialogText::Ok), s.pressedButton == 1);
    DrawButton(dc, kCancelRect, lwplatform::DialogTextOf(lwplatform::DialogText::Cancel), s.pressedButton == 2);
    SelectObject(dc, oldFont);
    EndPaint(window, &ps);
}

LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // Stored at WM_NCCREATE so that later messages find the state. Messages arriving earlier
        // see a null pointer and go to DefWindowProcA.
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcA(window, message, wParam, lParam);
    }
    auto* s = reinterpret_cast<DialogStateWinShellDialogWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!s)
        return DefWindowProcA(window, message, wParam, lParam);
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_PAINT:
        Paint(window, *s);
        return 0;
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_UP:
            Select(*s, s->selected < 0 ? 0 : s->selected - 1, window);
            return 0;
        case VK_DOWN:
            Select(*s, s->selected + 1, window);
            return 0;
        case VK_RETURN:
            if (s->selected >= 0)
                Enter(*s, s->selected, window);
            else
                Choose(*s);
            return 0;
        case VK_BACK:
            if (CanGoUp(*s) && !s->entries.empty())
                Enter(*s, 0, window);
            return 0;
        case VK_ESCAPE:
            s->answer = Answer::Cancel;
            return 0;
        default:
            return 0;
        }
    case WM_MOUSEWHEEL: {
        // A turn smaller than one notch divides to 0 and scrolls nothing. With 20 entries the last
        // top row is 20 - 11 = 9, so one notch down from 8 asks for 11 and stops at 9.
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        const int last = std::max(static_cast<int>(s->entries.size()) - VisibleRows(), 0);
        s->topRow = std::clamp(s->topRow - notches * 3, 0, last);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (const int row = RowAt(*s, p); row >= 0) {
            Select(*s, row, window);
        } else if (const int button = ButtonAt(p)) {
            s->pressedButton = button;
            // Capture brings the release here even when the mouse has left the window, so a press
            // always gets its end.
            SetCapture(window);
            InvalidateRect(window, nullptr, TRUE);
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        if (const int row = RowAt(*s, p); row >= 0)
            Enter(*s, row, window);
        return 0;
    case WM_LBUTTONUP:
        if (s->pressedButton) {
            // Copied first, since the field is cleared before ReleaseCapture, which sends
            // WM_CAPTURECHANGED at once; that handler then finds no press to undo. The button acts
            // only if the release is over the one pressed.
            const int pressed = s->pressedButton;
            s->pressedButton = 0;
            ReleaseCapture();
            InvalidateRect(window, nullptr, TRUE);
            if (ButtonAt(p) == pressed) {
                if (pressed == 1)
                    Choose(*s);
                else
                    s->answer = Answer::Cancel;
            }
        }
        return 0;
    // Losing capture to another window drops the held button, so a later release does not count as
    // a click.
    case WM_CAPTURECHANGED:
        if (s->pressedButton) {
            s->pressedButton = 0;
            InvalidateRect(window, nullptr, TRUE);
        }
        return 0;
    case WM_CLOSE:
        // Returning without DefWindowProcA keeps the window from being destroyed here; the modal
        // loop sees the answer instead.
        s->answer = Answer::Cancel;
        return 0;
    case WM_NCDESTROY:
        // Detaches the state, so a message after this one cannot reach it.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        return DefWindowProcA(window, message, wParam, lParam);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

namespace lwplatform {

std::optional<std::string> RunFolderDialog(const FolderDialogRequest& request)
{
    // Gives the same result as a cancel, so the caller needs no separate case.
    if (!lwplatform::ModalWindowCanBeAnswered()) {
        std::fprintf(stderr, "%s: no folder can be chosen without a display\n", request.title.c_str());
        std::fflush(stderr);
        return std::nullopt;
    }
    WNDCLASSA existing{};
    if (!GetClassInfoA(nullptr, kDialogClass, &existing)) {
        WNDCLASSA wc{};
        // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK, and a double click could
        // not enter a folder.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = DialogProc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = kDialogClass;
        if (!RegisterClassA(&wc))
            return std::nullopt;
    }

    // Must outlive the window, which holds a bare pointer to it.
    DialogStateWinShellDialogWindow state;
    state.request = request;
    // Normalized so that CanGoUp compares it with the current folder in the same form.
    state.root = request.root.empty() ? std::string() : NormalizeWindowsPath(request.root);
    std::string start = request.start.empty() ? state.root : request.start;
    if (start.empty())
        start = "Z:\\";
    state.current = start;
    Load(state);

    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
    // An owner handle that is no longer a window counts as none, and a child control is replaced
    // by its top-level window.
    HWND owner = request.owner && IsWindow(request.owner) ? GetAncestor(request.owner, GA_ROOT) : nullptr;
    const RECT frame = CenteredDialogFrame(owner, SIZE{kClientWidth, kClientHeight}, style, exStyle);
    const ActivationKeeper before;
    HWND dialog = CreateWindowExA(exStyle, kDialogClass, lwplatform::DialogTextOf(lwplatform::DialogText::FolderTitle),
                                  style, frame.left, frame.top,
                                  frame.right - frame.left, frame.bottom - frame.top, owner, nullptr, nullptr,
                                  &state);
    if (!dialog)
        return std::nullopt;
    {
        // The inner block ends the modal scope before Restore runs below.
        TaskModalScope modality(dialog);
        RunDialogWindow(dialog, [&] { return state.answer != Answer::None; });
    }
    before.Restore();
    if (state.answer != Answer::Ok)
        return std::nullopt;
    return state.chosen;
}

} // namespace lwplatform
