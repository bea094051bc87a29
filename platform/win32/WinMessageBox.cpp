/*
 * Implements MessageBoxA and a variant with caller-chosen buttons by drawing a dialog window
 * through GDI and running a modal loop until a button is chosen. A request goes first to an
 * installed hook, then to a presenter, then to the built-in window, and finally to stderr with the
 * default answer. The built-in window keeps its state in a struct on the caller's stack: layout
 * fills it before the window exists, the window procedure writes the chosen button id into it, and
 * the loop ends once that id is nonzero. While the loop runs, a scope object keeps the owner or
 * the thread's other windows disabled.
 */
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinDialogTexts.h"

#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinImageList.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinWindowHost.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Guards the two handler slots below. It is held just long enough to swap or copy a handler, not
// while one runs, because std::mutex cannot be locked again by the thread that holds it.
std::mutex g_mutex;
lwplatform::MessageBoxHandler g_hookWinMessageBox;
lwplatform::MessageBoxHandler g_presenter;

// The buttons of each box type, left to right.
const std::vector<int>& ButtonsOf(UINT type)
{
    // Indexed directly by the MB_TYPEMASK bits, so the rows must stay in the numeric order of the
    // MB_ constants: MB_YESNO is 4 and picks the fifth row.
    static const std::vector<int> buttons[] = {
        {IDOK},                             // MB_OK
        {IDOK, IDCANCEL},                   // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},       // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},            // MB_YESNOCANCEL
        {IDYES, IDNO},                      // MB_YESNO
        {IDRETRY, IDCANCEL},                // MB_RETRYCANCEL
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, // MB_CANCELTRYCONTINUE
    };
    const UINT kind = type & MB_TYPEMASK;
    // The mask lets through values up to 15 but the table has seven rows; 7 and above fall back to
    // the lone OK button.
    if (kind >= sizeof buttons / sizeof buttons[0])
        return buttons[0];
    return buttons[kind];
}

// Labels may hold '&' before the mnemonic letter, which MnemonicOf and CopyBoxText both interpret.
// An id without a case gets an empty label, so its button is drawn blank at the minimum width and
// has no mnemonic.
const char* LabelOf(int id)
{
    using lwplatform::DialogText;
    switch (id) {
    case IDOK: return lwplatform::DialogTextOf(DialogText::Ok);
    case IDCANCEL: return lwplatform::DialogTextOf(DialogText::Cancel);
    case IDABORT: return lwplatform::DialogTextOf(DialogText::Abort);
    case IDRETRY: return lwplatform::DialogTextOf(DialogText::Retry);
    case IDIGNORE: return lwplatform::DialogTextOf(DialogText::Ignore);
    case IDYES: return lwplatform::DialogTextOf(DialogText::Yes);
    case IDNO: return lwplatform::DialogTextOf(DialogText::No);
    case IDTRYAGAIN: return lwplatform::DialogTextOf(DialogText::TryAgain);
    case IDCONTINUE: return lwplatform::DialogTextOf(DialogText::Continue);
    case IDYESTOALL: return lwplatform::DialogTextOf(DialogText::YesToAll);
    default: return "";
    }
}

// The answer of Esc and of the close box: Cancel when the box has one, OK for a lone OK button;
// none otherwise (such boxes must be answered with a button).
std::optional<int> EscapeAnswer(const std::vector<int>& ids)
{
    if (std::find(ids.begin(), ids.end(), IDCANCEL) != ids.end())
        return IDCANCEL;
    if (ids.size() == 1)
        return ids[0];
    return std::nullopt;
}

// A recorded thread id of 0 counts as a match for the calling thread, so callers that need a real
// window thread must test for 0 themselves, as BoxModality does.
bool OnGuiThreadWinMessageBox()
{
    const DWORD owner = lwplatform::WindowSystemThreadId();
    return owner == 0 || owner == GetCurrentThreadId();
}

// The modality of a box for as long as it lives: task-modal boxes (and system-modal ones, which
// this system treats alike) disable every top-level window of the thread except the box; a box
// with an owner disables the owner's top-level window.
class BoxModality {
public:
    BoxModality(HWND owner, UINT type, HWND box)
    {
        if (lwplatform::WindowSystemThreadId() == 0 || !OnGuiThreadWinMessageBox())
            return;
        // Task modality takes precedence over the owner: with either flag set the owner is not
        // disabled separately, so the destructor has one kind of disabling to undo.
        if (type & (MB_TASKMODAL | MB_SYSTEMMODAL)) {
            m_scope.emplace(box);
            return;
        }
        // The owner may be a child control, so the top-level window above it is the one to
        // disable.
        HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
        // An already disabled window is left alone and not remembered. With nested boxes on one
        // owner, the inner box therefore does not enable it while the outer box is still open.
        if (root && IsWindow(root) && IsWindowEnabled(root)) {
            EnableWindow(root, FALSE);
            m_owner = root;
        }
    }
    ~BoxModality()
    {
        m_scope.reset();
        // The owner may have been destroyed while the modal loop ran, hence the second IsWindow
        // test.
        if (m_owner && IsWindow(m_owner))
            EnableWindow(m_owner, TRUE);
    }
    // A copy would enable the owner a second time, possibly while another box still needs it
    // disabled.
    BoxModality(const BoxModality&) = delete;
    BoxModality& operator=(const BoxModality&) = delete;

private:
    std::optional<lwplatform::TaskModalScope> m_scope;
    HWND m_owner = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The message box window, drawn through GDI.
constexpr char kBoxClass[] = "LwMessageBox";
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
constexpr int kMaxTextWidth = 420;

// Shared by ShowBoxWindow, which owns it, and BoxProc, which reaches it through a raw pointer in
// the window's user data. The entries of ids and buttons correspond by index, and focus and
// pressed are indices into both.
struct BoxState {
    lwplatform::MessageBoxRequest request;
    std::vector<int> ids;
    std::vector<RECT> buttons;
    RECT textRect{};
    RECT iconRect{};
    bool hasIcon = false;
    int focus = 0;
    // Index of the button the mouse went down on, or -1 when no press is in progress;
    // pressedInside has meaning only while this is 0 or more.
    int pressed = -1;
    bool pressedInside = false;
    // Zero means not answered yet and is what the modal loop tests, so button ids must be nonzero.
    int answer = 0;
};

BoxState* StateOfWinMessageBox(HWND window)
{
    return reinterpret_cast<BoxState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

HFONT BoxFont()
{
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The text's size when wrapped at the widest allowed line.
SIZE MeasureText(const std::string& text, UINT flags, int maxWidth)
{
    // A memory DC is enough for measuring and is needed because layout runs before the box window
    // exists. The old font is selected back before the DC is deleted, so the stock font is not
    // left selected in it.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, BoxFont());
    RECT r{0, 0, maxWidth, 0};
    // DT_CALCRECT draws nothing and instead resizes r to the space the text needs.
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, flags | DT_CALCRECT);
    SelectObject(dc, old);
    DeleteDC(dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Places icon, text and buttons; returns the client size.
SIZE LayOut(BoxState& s)
{
    s.hasIcon = (s.request.type & MB_ICONMASK) != 0 && (s.request.type & MB_ICONMASK) != MB_USERICON;
    // Paint must draw with these same flags, or lines would wrap differently from the rectangle
    // measured here.
    const SIZE text = MeasureText(s.request.text, DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS, kMaxTextWidth);
    const int textLeft = kMargin + (s.hasIcon ? kIconSize + kMargin : 0);
    const int bodyHeight = std::max<int>(text.cy, s.hasIcon ? kIconSize : 0);
    s.iconRect = RECT{kMargin, kMargin, kMargin + kIconSize, kMargin + kIconSize};
    const int textTop = kMargin + (bodyHeight - text.cy) / 2;
    s.textRect = RECT{textLeft, textTop, textLeft + text.cx, textTop + text.cy};

    std::vector<int> widths;
    for (int id : s.ids) {
        // DT_NOPREFIX is left out here so that the '&' of a mnemonic does not add to the width.
        const SIZE label = MeasureText(LabelOf(id), DT_SINGLELINE, 1000);
        widths.push_back(std::max<int>(kButtonWidth, label.cx + 16));
    }
    int rowWidth = 0;
    for (int w : widths)
        rowWidth += w;
    // Relies on at least one button; with none, the unsigned size minus one would wrap.
    // ShowBoxWindow rejects an empty list before it calls this.
    rowWidth += kButtonGap * static_cast<int>(widths.size() - 1);

    const int clientWidth = std::max({static_cast<int>(textLeft + text.cx + kMargin), rowWidth + 2 * kMargin, 160});
    const int buttonTop = kMargin + bodyHeight + kMargin + 4;
    int x = (clientWidth - rowWidth) / 2;
    s.buttons.clear();
    for (int w : widths) {
        s.buttons.push_back(RECT{x, buttonTop, x + w, buttonTop + kButtonHeight});
        x += w + kButtonGap;
    }
    return SIZE{clientWidth, buttonTop + kButtonHeight + kMargin};
}

// The box's icon: the system's standard icon of the box type.
void DrawBoxIcon(HDC dc, const BoxState& s)
{
    // The asterisk serves MB_ICONASTERISK and the remaining icon values without a case. A box with
    // no icon does not get here, because Paint checks hasIcon first.
    LPCSTR id = IDI_ASTERISK;
    switch (s.request.type & MB_ICONMASK) {
    case MB_ICONHAND: id = IDI_HAND; break;
    case MB_ICONQUESTION: id = IDI_QUESTION; break;
    case MB_ICONEXCLAMATION: id = IDI_EXCLAMATION; break;
    default: break;
    }
    DrawIconEx(dc, s.iconRect.left, s.iconRect.top, LoadIconA(nullptr, id), kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
}

void DrawButton(HDC dc, const BoxState& s, std::size_t index)
{
    const bool focused = static_cast<int>(index) == s.focus;
    // A held button looks pressed only while the pointer is over it, which shows that releasing
    // elsewhere will not choose it.
    const bool down = static_cast<int>(index) == s.pressed && s.pressedInside;
    const UINT look = (down ? lwplatform::kPushPressed : 0u) | (focused ? lwplatform::kPushDefault | lwplatform::kPushFocused : 0u);
    lwplatform::DrawPushButton(dc, s.buttons[index], LabelOf(s.ids[index]), look);
}

void Paint(HWND window, BoxState& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc)
        return;
    HGDIOBJ oldFont = SelectObject(dc, BoxFont());
    SetBkMode(dc, TRANSPARENT);
    if (s.hasIcon)
        DrawBoxIcon(dc, s);
    SelectObject(dc, BoxFont());
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    // DrawTextA takes a modifiable rectangle, so it gets a copy and the stored layout stays as
    // computed.
    RECT text = s.textRect;
    DrawTextA(dc, s.request.text.c_str(), static_cast<int>(s.request.text.size()), &text,
              DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    for (std::size_t i = 0; i < s.buttons.size(); ++i)
        DrawButton(dc, s, i);
    SelectObject(dc, oldFont);
    EndPaint(window, &ps);
}

// Returns the button's index, not its id, or -1 for a point in the margins or in a gap between
// buttons.
int ButtonAt(const BoxState& s, POINT p)
{
    for (std::size_t i = 0; i < s.buttons.size(); ++i)
        if (PtInRect(&s.buttons[i], p))
            return static_cast<int>(i);
    return -1;
}

// The first letter after '&' of a button's label.
int MnemonicOf(int id)
{
    const char* label = LabelOf(id);
    for (const char* p = label; *p; ++p)
        if (*p == '&' && p[1])
            return std::tolower(static_cast<unsigned char>(p[1]));
    return 0;
}

void SetFocusButton(HWND window, BoxState& s, int index)
{
    const int n = static_cast<int>(s.ids.size());
    // Wraps in both directions: with three buttons, -1 becomes 2 and 3 becomes 0. The extra
    // addition is needed because % keeps the sign of a negative index in C++.
    index = ((index % n) + n) % n;
    if (index == s.focus)
        return;
    s.focus = index;
    InvalidateRect(window, nullptr, TRUE);
}

// Ctrl+C copies the box as text, the way the desktop's own boxes do: caption, message and buttons
// between dashed lines, CR LF line ends.
void CopyBoxText(HWND window, const BoxState& s)
{
    const std::string rule = "---------------------------\r\n";
    std::string text = rule + s.request.caption + "\r\n" + rule;
    for (char c : s.request.text) {
        // Adds the carriage return only where it is missing: "a\nb" becomes "a\r\nb", while an
        // existing "\r\n" is kept as it is.
        if (c == '\n' && (text.empty() || text.back() != '\r'))
            text += '\r';
        text += c;
    }
    text += "\r\n" + rule;
    for (int id : s.ids) {
        for (const char* p = LabelOf(id); *p; ++p)
            if (*p != '&')
                text += *p;
        text += "   ";
    }
    text += "\r\n" + rule;
    // CF_TEXT data must end in a null byte, hence the extra one, and the clipboard requires
    // movable memory.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!memory)
        return;
    if (void* bytes = GlobalLock(memory)) {
        std::memcpy(bytes, text.c_str(), text.size() + 1);
        GlobalUnlock(memory);
    }
    if (!OpenClipboard(window)) {
        GlobalFree(memory);
        return;
    }
    EmptyClipboard();
    // On success the system owns the memory and it must not be freed here; on failure it still
    // belongs to this function.
    if (!SetClipboardData(CF_TEXT, memory))
        GlobalFree(memory);
    CloseClipboard();
}

// Input handlers record an answer in the state and do not destroy the window; the modal loop in
// ShowBoxWindow notices the answer.
LRESULT CALLBACK BoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        // Stores the BoxState passed to CreateWindowExA before other handling, so that later
        // messages find it. Messages that arrive earlier see a null pointer and take the default
        // path below.
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        return DefWindowProcA(window, message, wParam, lParam);
    }
    BoxState* s = StateOfWinMessageBox(window);
    if (!s)
        return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        Paint(window, *s);
        return 0;
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_RETURN:
        case VK_SPACE:
            s->answer = s->ids[static_cast<std::size_t>(s->focus)];
            return 0;
        case VK_ESCAPE:
            if (const auto answer = EscapeAnswer(s->ids))
                s->answer = *answer;
            return 0;
        case VK_TAB:
            SetFocusButton(window, *s, s->focus + ((GetKeyState(VK_SHIFT) & 0x8000) ? -1 : 1));
            return 0;
        case VK_RIGHT:
        case VK_DOWN:
            SetFocusButton(window, *s, s->focus + 1);
            return 0;
        case VK_LEFT:
        case VK_UP:
            SetFocusButton(window, *s, s->focus - 1);
            return 0;
        case 'C':
            if (GetKeyState(VK_CONTROL) & 0x8000)
                CopyBoxText(window, *s);
            return 0;
        default:
            return 0;
        }
    // Plain and Alt-modified letters both choose a button by mnemonic; if two labels share a
    // letter, the leftmost button wins. The test of c keeps a zero character from matching a label
    // without a mnemonic.
    case WM_CHAR:
    case WM_SYSCHAR: {
        const int c = std::tolower(static_cast<int>(wParam & 0xFF));
        for (int id : s->ids)
            if (c && MnemonicOf(id) == c) {
                s->answer = id;
                return 0;
            }
        // An unmatched Alt combination goes on to the default handler, which keeps system keys
        // such as Alt+Space working.
        return message == WM_SYSCHAR ? DefWindowProcA(window, message, wParam, lParam) : 0;
    }
    case WM_LBUTTONDOWN: {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const int hit = ButtonAt(*s, p);
        if (hit >= 0) {
            s->pressed = hit;
            s->pressedInside = true;
            s->focus = hit;
            // Capture keeps mouse moves and the release coming to this window even when the
            // pointer leaves it.
            SetCapture(window);
            InvalidateRect(window, nullptr, TRUE);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->pressed >= 0) {
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            const bool inside = ButtonAt(*s, p) == s->pressed;
            if (inside != s->pressedInside) {
                s->pressedInside = inside;
                InvalidateRect(window, nullptr, TRUE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->pressed >= 0) {
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            const int pressed = s->pressed;
            // Cleared before ReleaseCapture, which itself sends WM_CAPTURECHANGED; that handler
            // then finds no press to cancel. The local copy keeps the index for the hit test that
            // follows.
            s->pressed = -1;
            ReleaseCapture();
            InvalidateRect(window, nullptr, TRUE);
            if (ButtonAt(*s, p) == pressed)
                s->answer = s->ids[static_cast<std::size_t>(pressed)];
        }
        return 0;
    // Capture lost to something else, such as another window, cancels the press without an answer.
    case WM_CAPTURECHANGED:
        if (s->pressed >= 0) {
            s->pressed = -1;
            InvalidateRect(window, nullptr, TRUE);
        }
        return 0;
    // Does not pass the message on, since default handling would destroy the window. For a Yes/No
    // box the close box therefore has no effect.
    case WM_CLOSE:
        if (const auto answer = EscapeAnswer(s->ids))
            s->answer = *answer;
        return 0;
    case WM_NCDESTROY:
        // Drops the pointer to the state, so messages after this one fall through to default
        // handling.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        return DefWindowProcA(window, message, wParam, lParam);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

bool RegisterBoxClass()
{
    // Registering the same class name twice fails, so later boxes reuse the class made by the
    // first one.
    WNDCLASSA existing{};
    if (GetClassInfoA(nullptr, kBoxClass, &existing))
        return true;
    WNDCLASSA wc{};
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = BoxProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // Win32 accepts a system colour index plus one in place of a brush handle.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kBoxClass;
    return RegisterClassA(&wc) != 0;
}

// Shows the box window with its buttons and runs its modal loop; nullopt when no window could be
// made.
std::optional<int> ShowBoxWindow(const lwplatform::MessageBoxRequest& request, const std::vector<int>& ids,
                                 int defaultAnswer)
{
    if (ids.empty() || !RegisterBoxClass())
        return std::nullopt;
    BoxState state;
    state.request = request;
    state.ids = ids;
    // The default button gets the initial focus; if its id is not in the list, focus stays on the
    // first button.
    for (std::size_t i = 0; i < state.ids.size(); ++i)
        if (state.ids[i] == defaultAnswer)
            state.focus = static_cast<int>(i);

    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
    DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
    if (request.type & (MB_TOPMOST | MB_SYSTEMMODAL))
        exStyle |= WS_EX_TOPMOST;
    const SIZE client = LayOut(state);
    HWND owner = request.owner && IsWindow(request.owner) ? GetAncestor(request.owner, GA_ROOT) : nullptr;
    // Takes the same style pair as CreateWindowExA below, so that the frame leaves exactly the
    // client area that LayOut computed.
    const RECT frame = lwplatform::CenteredDialogFrame(owner, client, style, exStyle);

    // Constructed before the box, because creating and showing the box can change which window is
    // active.
    const lwplatform::ActivationKeeper before;
    HWND box = CreateWindowExA(exStyle, kBoxClass, request.caption.c_str(), style, frame.left, frame.top,
                               frame.right - frame.left, frame.bottom - frame.top, owner, nullptr, nullptr, &state);
    if (!box)
        return std::nullopt;
    int answer = 0;
    {
        // The inner scope ends modality before Restore runs, so the owner is enabled again by the
        // time activation is handed back.
        BoxModality modality(request.owner, request.type, box);
        // A box that is not (or no longer) shown cannot be answered: it ends with its default
        // answer rather than keep its owner disabled behind nothing.
        lwplatform::RunDialogWindow(box, [&] { return state.answer != 0 || !IsWindowVisible(box); });
        answer = state.answer;
    }
    before.Restore();
    // Nobody answered (the loop was abandoned or the program is quitting): the default button.
    return answer != 0 ? answer : defaultAnswer;
}

} // namespace

namespace lwplatform {

// Returns the previous handler so a caller can put it back later; an empty handler removes the
// hook.
MessageBoxHandler SetMessageBoxHook(MessageBoxHandler hook)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return std::exchange(g_hookWinMessageBox, std::move(hook));
}

MessageBoxHandler SetMessageBoxPresenter(MessageBoxHandler presenter)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return std::exchange(g_presenter, std::move(presenter));
}

// Goes straight to the built-in window, without asking the hook or the presenter. The first button
// is the default whatever the MB_DEFMASK bits of the request say.
int ShowButtonBox(const MessageBoxRequest& request, const std::vector<int>& buttons)
{
    if (buttons.empty())
        return IDCANCEL;
    if (ModalWindowCanBeAnswered()) {
        if (const auto answer = ShowBoxWindow(request, buttons, buttons.front()))
            return *answer;
    }
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    std::fflush(stderr);
    return buttons.front();
}

int DefaultMessageBoxAnswer(UINT type)
{
    const std::vector<int>& ids = ButtonsOf(type);
    // The default-button bits count in steps of 0x100, so MB_DEFBUTTON2 gives index 1, which is
    // IDNO in an MB_YESNO box. An index past the last button, such as MB_DEFBUTTON3 there, falls
    // back to the first.
    const UINT index = (type & MB_DEFMASK) >> 8;
    if (index < ids.size())
        return ids[index];
    return ids[0];
}

} // namespace lwplatform

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    lwplatform::MessageBoxRequest request;
    request.owner = owner;
    // Null is replaced before the assignment, because a std::string cannot be built from a null
    // pointer.
    request.text = text ? text : "";
    request.caption = caption ? caption : lwplatform::DialogTextOf(lwplatform::DialogText::ErrorCaption);
    request.type = type;

    lwplatform::MessageBoxHandler hook;
    lwplatform::MessageBoxHandler presenter;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        hook = g_hookWinMessageBox;
        presenter = g_presenter;
    }
    // Handlers are called outside the lock: a box's modal loop may show further boxes.
    if (hook) {
        // The hook stands in for the box, so the windows are disabled as the box would disable them.
        BoxModality modality(owner, type, nullptr);
        // The result is computed before modality is destroyed, so the windows stay disabled for
        // the whole call and are enabled again even if the hook throws.
        return hook(request);
    }
    if (presenter)
        return presenter(request);
    if (lwplatform::ModalWindowCanBeAnswered()) {
        if (const auto answer = ShowBoxWindow(request, ButtonsOf(type), lwplatform::DefaultMessageBoxAnswer(type)))
            return *answer;
    }
    // Nobody could answer a window (no display, or a worker thread): report and take the default.
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    std::fflush(stderr);
    return lwplatform::DefaultMessageBoxAnswer(type);
}
