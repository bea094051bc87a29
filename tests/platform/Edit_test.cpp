// The "Edit" class driven by injected keys, text and mouse: caret and selection after each kind of
// key, whole UTF-8 characters, the clipboard, EN_CHANGE per change, the limit, read-only, bounded
// copies, the modification flag, multi-line text with its scroll bar, focus notifications and
// the painted text, caret and selection.
#include "ControlTestSupport.h"

#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinGlobal.h"

#include <cstring>

namespace {

// Fixture for tests that drive one focused edit at a time. MakeEdit creates the control and gives
// it the focus, so the injected keys, which name no window, reach it. The other helpers read the
// selection back and move text through the clipboard. Offsets are in bytes of the UTF-8 text, not
// in characters.
class EditTest : public ControlTest {
protected:
    // The client edge takes 2 pixels on each side, so the default 200 by 22 window has a 196 by 18
    // client area. A test that makes a second edit passes another id and y, so that the two
    // neither share an id nor overlap.
    HWND MakeEdit(DWORD style = ES_AUTOHSCROLL, int cx = 200, int cy = 22, int id = 100, int y = 10)
    {
        HWND edit = Make("Edit", "", style | WS_TABSTOP, 10, y, cx, cy, id, WS_EX_CLIENTEDGE);
        SetFocus(edit);
        Pump();
        // Taking the focus produces notifications of its own. They are dropped last, after the
        // pump, so that a test counts only what it causes itself. Notes of an earlier edit go with
        // them.
        Notes().clear();
        return edit;
    }
    // Reads both ends through pointers, because the packed return value of EM_GETSEL has only 16
    // bits for each. The start is the smaller offset, whichever end the caret is on.
    static std::pair<DWORD, DWORD> Selection(HWND edit)
    {
        DWORD start = 0;
        DWORD end = 0;
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }
    // Gives an empty string both when the clipboard cannot be opened and when it holds no text, so
    // a failed copy shows up as a failed comparison in the caller.
    static std::string Clipboard()
    {
        std::string text;
        if (!OpenClipboard(nullptr))
            return text;
        // The clipboard keeps ownership of this handle: it is locked, copied from and unlocked,
        // but not freed. The text is copied before CloseClipboard, after which the handle must no
        // longer be used.
        if (HANDLE data = GetClipboardData(CF_TEXT)) {
            const char* bytes = static_cast<const char*>(GlobalLock(static_cast<HGLOBAL>(data)));
            text = bytes ? bytes : "";
            GlobalUnlock(static_cast<HGLOBAL>(data));
        }
        CloseClipboard();
        return text;
    }
    // Puts exactly the given bytes on the clipboard and adds no terminating zero, which lets a
    // test offer a block that has none.
    static void PutOnClipboard(const void* bytes, std::size_t size)
    {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
        std::memcpy(GlobalLock(block), bytes, size);
        GlobalUnlock(block);
        // A failed assertion here returns from this helper only; the calling test runs on and
        // fails at its own comparison.
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        // From here on the system owns the block, so it must not be freed or written to again.
        SetClipboardData(CF_TEXT, block);
        CloseClipboard();
    }
};

// The steps build on each other: each starts from the text and caret the one before left, so
// inserting or reordering a step changes the expectations of those after it.
TEST_F(EditTest, KeysMoveCaretAndSelection)
{
    HWND edit = MakeEdit();
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* text;
        DWORD start, end;
    };
    // Offsets can be followed by hand. In "Jlo worl" the second word starts at 4, so
    // Ctrl+Shift+Left from 8 selects 4 to 8. A plain Left then collapses to the start, 4, instead
    // of moving on to 3. In "Jlo " Ctrl+Left from 4 passes the blank and the word and ends at 0.
    const std::vector<Step> steps = {
        {"type", [] { Type("hello world"); }, "hello world", 11, 11},
        {"backspace", [] { Key(VK_BACK); }, "hello worl", 10, 10},
        {"home", [] { Key(VK_HOME); }, "hello worl", 0, 0},
        {"delete", [] { Key(VK_DELETE); }, "ello worl", 0, 0},
        {"shift right x2", [] { Key(VK_RIGHT, true); Key(VK_RIGHT, true); }, "ello worl", 0, 2},
        {"type over selection", [] { Type("J"); }, "Jlo worl", 1, 1},
        {"end", [] { Key(VK_END); }, "Jlo worl", 8, 8},
        {"shift ctrl left", [] { Key(VK_LEFT, true, true); }, "Jlo worl", 4, 8},
        {"left collapses", [] { Key(VK_LEFT); }, "Jlo worl", 4, 4},
        {"shift end", [] { Key(VK_END, true); }, "Jlo worl", 4, 8},
        {"delete selection", [] { Key(VK_DELETE); }, "Jlo ", 4, 4},
        {"ctrl left", [] { Key(VK_LEFT, false, true); }, "Jlo ", 0, 0},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(TextOf(edit), step.text) << step.what;
        EXPECT_EQ(Selection(edit), std::make_pair(step.start, step.end)) << step.what;
    }
}

TEST_F(EditTest, CaretMovesByWholeUtf8Characters)
{
    HWND edit = MakeEdit();
    Type("a\xC3\xA9\xE2\x82\xAC"); // a, e-acute (2 bytes), euro (3 bytes)
    // One, two and three bytes make 6. Each Left then steps over a whole character: from 6 to 3
    // across the euro, and from 3 to 1 across the e-acute.
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{6}, DWORD{6}));
    Key(VK_LEFT);
    EXPECT_EQ(Selection(edit).first, 3u);
    Key(VK_LEFT, true);
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{1}, DWORD{3}));
    Key(VK_END);
    Key(VK_BACK);
    EXPECT_EQ(TextOf(edit), "a\xC3\xA9");
    // A selection asked for in the middle of a character starts at the character.
    SendMessageA(edit, EM_SETSEL, 2, 3);
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{1}, DWORD{3}));
    // Bounded copies: room for "a" and the zero, not for half of the e-acute.
    char small[3] = {'x', 'x', 'x'};
    // The three-byte buffer has room for two bytes of text and the zero. The second byte would be
    // the first half of the e-acute, so the copy stops after one byte.
    EXPECT_EQ(SendMessageA(edit, WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 1);
    EXPECT_STREQ(small, "a");
    // With a size of 0 there is no room even for the zero, so nothing is copied and the result is
    // 0.
    EXPECT_EQ(SendMessageA(edit, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(small)), 0);
    EXPECT_EQ(SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0), 3);
}

TEST_F(EditTest, MouseDragAndDoubleClickSelect)
{
    HWND edit = MakeEdit();
    Type("hello world");
    // The press lies far to the right of the text, which puts the anchor at its end, 11. Dragging
    // to x = 0 moves the caret to 0, so the whole text is selected backwards.
    Press(edit, 190, 8);
    MoveTo(edit, 100, 8);
    MoveTo(edit, 0, 8);
    Release(edit, 0, 8);
    Pump();
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{0}, DWORD{11}));
    SendMessageA(edit, EM_SETSEL, 0, 0);
    // A double click selects the word under the pointer.
    Click(edit, 4, 8);
    // The second click at the same place makes the pair a double click. The selection ends at 5,
    // so the blank after "hello" is not part of it.
    Click(edit, 4, 8);
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{0}, DWORD{5}));
}

TEST_F(EditTest, ClipboardCopyCutAndPaste)
{
    HWND edit = MakeEdit();
    Type("one two");
    Key(VK_LEFT, true, true); // selects "two"
    Key('C', false, true);
    EXPECT_EQ(Clipboard(), "two");
    Key('X', false, true);
    EXPECT_EQ(TextOf(edit), "one ");
    Key(VK_HOME);
    Key('V', false, true);
    EXPECT_EQ(TextOf(edit), "twoone ");
    // The caret stands behind the pasted "two", not at the start where the paste began.
    EXPECT_EQ(Selection(edit).first, 3u);

    // A single line takes a pasted text up to its first line break; a block without a zero is read
    // within its size only.
    SetWindowTextA(edit, "");
    const char lines[] = "first\r\nsecond";
    // The size counts the closing zero, so the cut after "first" comes from the line break and not
    // from the end of the block.
    PutOnClipboard(lines, sizeof lines);
    SendMessageA(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(edit), "first");
    SetWindowTextA(edit, "");
    const char unterminated[] = {'a', 'b', 'c'};
    PutOnClipboard(unterminated, sizeof unterminated);
    Key('V', false, true);
    EXPECT_EQ(TextOf(edit), "abc");
    SendMessageA(edit, EM_SETSEL, 0, 1);
    SendMessageA(edit, WM_CLEAR, 0, 0);
    EXPECT_EQ(TextOf(edit), "bc");
}

// Counts EN_CHANGE per action. An action that leaves the text as it is, such as Backspace at
// offset 0 or setting an equal text, must send none.
TEST_F(EditTest, OneChangeNotificationPerChange)
{
    HWND edit = MakeEdit();
    struct Step {
        const char* what;
        std::function<void()> act;
        int changes;
    };
    // The order matters: the paste step inserts the "new" that the cut before it left on the
    // clipboard, into the edit that this cut emptied.
    const std::vector<Step> steps = {
        {"typed character", [] { Type("a"); }, 1},
        {"two typed characters", [] { Type("bc"); }, 2},
        {"backspace", [] { Key(VK_BACK); }, 1},
        {"backspace at the start", [] { Key(VK_HOME); Key(VK_BACK); }, 0},
        {"set text", [edit] { SetWindowTextA(edit, "new"); }, 1},
        {"set the same text", [edit] { SetWindowTextA(edit, "new"); }, 0},
        {"select all and cut", [] { Key('A', false, true); Key('X', false, true); }, 1},
        {"paste", [] { Key('V', false, true); }, 1},
        {"arrow keys", [] { Key(VK_LEFT); Key(VK_RIGHT, true); }, 0},
    };
    for (const Step& step : steps) {
        // Cleared per step, so each count stands for one step and not for the sum so far.
        Notes().clear();
        step.act();
        EXPECT_EQ(CountCode(WM_COMMAND, EN_CHANGE, edit), step.changes) << step.what;
    }
    // A multi-line edit tells nothing of WM_SETTEXT.
    HWND memo = MakeEdit(ES_MULTILINE, 200, 80, 101);
    SetWindowTextA(memo, "text");
    EXPECT_EQ(CountCode(WM_COMMAND, EN_CHANGE, memo), 0);
    Type("x");
    EXPECT_EQ(CountCode(WM_COMMAND, EN_CHANGE, memo), 1);
}

TEST_F(EditTest, LimitReadOnlyAndModificationFlag)
{
    HWND edit = MakeEdit();
    SendMessageA(edit, EM_LIMITTEXT, 3, 0);
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 3);
    Type("abcd");
    // The limit of 3 lets "abc" in with one EN_CHANGE each. The "d" is refused, and gives one
    // EN_MAXTEXT and no fourth EN_CHANGE.
    EXPECT_EQ(TextOf(edit), "abc");
    EXPECT_EQ(CountCode(WM_COMMAND, EN_MAXTEXT, edit), 1);
    EXPECT_EQ(CountCode(WM_COMMAND, EN_CHANGE, edit), 3);
    EXPECT_TRUE(SendMessageA(edit, EM_GETMODIFY, 0, 0)) << "set by typing";

    struct Step {
        const char* what;
        std::function<void()> act;
        bool modified;
    };
    // The limit of 3 still holds here. Pasting "xy" behind "xy" finds room for one more byte,
    // which is enough to set the flag.
    const std::vector<Step> steps = {
        {"set text clears", [edit] { SetWindowTextA(edit, "xy"); }, false},
        {"arrows leave it", [] { Key(VK_HOME); }, false},
        {"paste sets", [] { Key('A', false, true); Key('C', false, true); Key(VK_END); Key('V', false, true); }, true},
        {"set text again", [edit] { SetWindowTextA(edit, "xy"); }, false},
        {"EM_SETMODIFY sets", [edit] { SendMessageA(edit, EM_SETMODIFY, TRUE, 0); }, true},
        {"EM_SETMODIFY clears", [edit] { SendMessageA(edit, EM_SETMODIFY, FALSE, 0); }, false},
        {"delete sets", [] { Key(VK_HOME); Key(VK_DELETE); }, true},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(SendMessageA(edit, EM_GETMODIFY, 0, 0) != 0, step.modified) << step.what;
    }

    // Read-only: no typing, no cutting, copying still works.
    SetWindowTextA(edit, "abc");
    // Read-only stops the user's edits, not the program's. The SetWindowTextA before it also
    // cleared the modification flag, so the last check of this test shows that none of the refused
    // edits set it.
    SendMessageA(edit, EM_SETREADONLY, TRUE, 0);
    EXPECT_TRUE(GetWindowLongA(edit, GWL_STYLE) & ES_READONLY);
    Type("z");
    Key(VK_BACK);
    Key('A', false, true);
    Key('X', false, true);
    SendMessageA(edit, WM_CLEAR, 0, 0);
    EXPECT_EQ(TextOf(edit), "abc");
    Key('C', false, true);
    EXPECT_EQ(Clipboard(), "abc");
    EXPECT_FALSE(SendMessageA(edit, EM_GETMODIFY, 0, 0));
}

TEST_F(EditTest, MultiLineLinesAndTheScrollBarFollowingTheCaret)
{
    HWND memo = MakeEdit(ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL, 200, 60);
    RECT client{};
    GetClientRect(memo, &client);
    // 4 is the client edge, 2 pixels on the left and 2 on the right.
    EXPECT_EQ(client.right, 200 - 4 - GetSystemMetrics(SM_CXVSCROLL)) << "the bar takes its room";
    Type("one\rtwo\rthree");
    EXPECT_EQ(TextOf(memo), "one\r\ntwo\r\nthree");
    EXPECT_EQ(SendMessageA(memo, EM_GETLINECOUNT, 0, 0), 3);
    // Each line break counts as two bytes: "one" starts at 0, "two" at 5 and "three" at 10.
    EXPECT_EQ(SendMessageA(memo, EM_LINEINDEX, 2, 0), 10);
    // EM_GETLINE reads the buffer's size from its first WORD and writes no closing zero. The array
    // starts zeroed and "two" overwrites the size, so the fourth byte is still zero and ends the
    // string.
    char line[8] = {};
    *reinterpret_cast<WORD*>(line) = sizeof line;
    EXPECT_EQ(SendMessageA(memo, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 3);
    EXPECT_STREQ(line, "two");
    *reinterpret_cast<WORD*>(line) = 2;
    EXPECT_EQ(SendMessageA(memo, EM_GETLINE, 2, reinterpret_cast<LPARAM>(line)), 2) << "cut at the buffer's size";
    // Backspace after a line break takes the whole CR LF.
    Key(VK_HOME);
    Key(VK_BACK);
    EXPECT_EQ(TextOf(memo), "one\r\ntwothree");
    Key('Z', false, true); // no undo here: nothing happens
    // Splits "twothree" again at the caret, which gives three lines. The ten typed breaks below
    // make thirteen.
    Type("\r");

    // More lines than fit: the view and the bar follow the caret.
    for (int i = 0; i < 10; ++i)
        Type("\rline");
    const int count = static_cast<int>(SendMessageA(memo, EM_GETLINECOUNT, 0, 0));
    const int first = static_cast<int>(SendMessageA(memo, EM_GETFIRSTVISIBLELINE, 0, 0));
    EXPECT_GT(first, 0);
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(memo, SB_VERT, &info));
    EXPECT_EQ(info.nPos, first);
    // The bar's range counts lines from zero, so thirteen lines give a maximum of 12.
    EXPECT_EQ(info.nMax, count - 1);
    EXPECT_GT(static_cast<int>(info.nPage), 0);
    Key(VK_HOME, false, true);
    EXPECT_EQ(SendMessageA(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    GetScrollInfo(memo, SB_VERT, &info);
    EXPECT_EQ(info.nPos, 0);
    // Scrolling by message, by the wheel and by the bar moves the view, not the caret.
    EXPECT_TRUE(SendMessageA(memo, EM_LINESCROLL, 0, 2));
    EXPECT_EQ(SendMessageA(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
    const POINT at = ScreenOf(memo, 20, 20);
    lwplatform::InjectMouseWheel(-WHEEL_DELTA, at.x, at.y);
    Pump();
    // One wheel notch towards the user moves the view by three lines, from 2 to 5.
    EXPECT_EQ(SendMessageA(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 5);
    SendMessageA(memo, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(SendMessageA(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_EQ(SendMessageA(memo, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 0);
}

TEST_F(EditTest, MultiLineWrapsAtWordsWithoutAutoHScroll)
{
    HWND memo = MakeEdit(ES_MULTILINE, 80, 100);
    SetWindowTextA(memo, "aaaa bbbb cccc dddd eeee ffff");
    const int lines = static_cast<int>(SendMessageA(memo, EM_GETLINECOUNT, 0, 0));
    EXPECT_GT(lines, 1);
    // Every wrapped line starts at a word.
    for (int i = 1; i < lines; ++i) {
        const LRESULT start = SendMessageA(memo, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
        // Each word with its blank takes five bytes, so a wrapped line that starts at a word
        // starts at a multiple of 5.
        EXPECT_EQ(start % 5, 0) << i;
    }
    EXPECT_EQ(TextOf(memo), "aaaa bbbb cccc dddd eeee ffff") << "wrapping adds no characters";
}

TEST_F(EditTest, FocusNotificationsAndAClickElsewhere)
{
    HWND edit = MakeEdit();
    HWND other = MakeEdit(ES_AUTOHSCROLL, 100, 22, 101, 60);
    // The second edit was made last and has the focus. The first click must therefore take it from
    // there, which gives one EN_KILLFOCUS and one EN_SETFOCUS.
    Notes().clear();
    Click(edit, 5, 5);
    EXPECT_EQ(CountCode(WM_COMMAND, EN_SETFOCUS, edit), 1);
    EXPECT_EQ(CountCode(WM_COMMAND, EN_KILLFOCUS, other), 1);
    Click(other, 5, 5);
    EXPECT_EQ(CountCode(WM_COMMAND, EN_KILLFOCUS, edit), 1);
}

TEST_F(EditTest, PaintsTextCaretAndSelection)
{
    HWND edit = MakeEdit();
    const RECT area{2, 1, 150, 16};
    const QRgb window = SysRgb(COLOR_WINDOW);
    // Only the caret on an empty edit: one column at the left margin.
    EXPECT_GT(CountPixels(edit, RECT{2, 1, 3, 16}, SysRgb(COLOR_WINDOWTEXT)), 10);
    // The rectangle's right and bottom edges are exclusive: columns 3 to 149 and rows 1 to 15 give
    // 147 * 15 pixels, all in the window colour.
    EXPECT_EQ(CountPixels(edit, RECT{3, 1, 150, 16}, window), 147 * 15);
    Type("Wide text");
    // Ink is whatever differs from the background, so smoothed glyph edges and the caret count
    // too.
    const int ink = (area.right - area.left) * (area.bottom - area.top) - CountPixels(edit, area, window);
    EXPECT_GT(ink, 40);
    Key(VK_HOME, true);
    EXPECT_GT(CountPixels(edit, area, SysRgb(COLOR_HIGHLIGHT)), 100);
    // Focus gone: the selection is hidden and the caret too.
    SetFocus(parent);
    EXPECT_EQ(CountPixels(edit, area, SysRgb(COLOR_HIGHLIGHT)), 0);
    // The parent's WM_CTLCOLOREDIT answer paints the background.
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    Handler() = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_CTLCOLOREDIT)
            return reinterpret_cast<LRESULT>(yellow);
        return std::nullopt;
    };
    InvalidateRect(edit, nullptr, TRUE);
    // The point lies right of the text, where only background is painted. The mask drops the
    // opaque alpha that qRgb sets.
    EXPECT_EQ(Pixel(edit, 180, 10), qRgb(255, 255, 0) & 0xFFFFFFu);
    // The handler refers to the local brush, so it is removed before the brush is deleted and the
    // test returns.
    Handler() = nullptr;
    DeleteObject(yellow);
}

// Compares the edit pixel by pixel with a picture composed here by the rule it has to follow.
// ES_NOHIDESEL keeps the selection painted after the focus moves to the parent, which takes the
// caret out of the picture.
TEST_F(EditTest, CharactersAreDrawnOneByOneAtTheirOwnAdvances)
{
    // Each character stands at the sum of the widths before it, drawn by itself: no pair of
    // characters is shaped together (no ligature of "fi", no kerning of "Wa").
    HWND edit = MakeEdit(ES_AUTOHSCROLL | ES_NOHIDESEL, 240, 22);
    LOGFONTA lf{};
    lf.lfHeight = -13;
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    HFONT font = CreateFontIndirectA(&lf);
    SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    const std::string text = "Wave fi \xC3\x84\xC3\x96 12,5 AVAT";
    SetWindowTextA(edit, text.c_str());
    SendMessageA(edit, EM_SETSEL, 5, 10); // "fi \xC3\x84"
    SetFocus(parent); // no caret; the selection stays shown
    Pump();
    RECT client{};
    GetClientRect(edit, &client);

    // The reference: every character drawn by TextOutA at its advance.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = client.right;
    // A negative height makes the bitmap top-down, so row yy starts at yy * client.right. At 32
    // bits per pixel the rows need no padding.
    info.bmiHeader.biHeight = -client.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ oldFont = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SetBkMode(dc, TRANSPARENT);
    int x = 2;
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        // Takes the character's length from its first byte: 0xC3 >> 5 is 6, so two bytes. Anything
        // else from 0x80 up counts as three, so a four-byte character in the text would need
        // another case here.
        const int n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : 3;
        SIZE size{};
        GetTextExtentPoint32A(dc, text.data() + at, n, &size);
        const bool selected = at >= 5 && at < 10;
        if (selected) {
            const RECT back{x, 1, x + size.cx, 1 + tm.tmHeight};
            // The highlight goes down before the character, and the text is drawn transparently,
            // so the part of a glyph that reaches into its neighbour's cell is not wiped out by a
            // text background.
            FillRect(dc, &back, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        TextOutA(dc, x, 1, text.data() + at, n);
        x += size.cx;
        at += static_cast<std::size_t>(n);
    }
    SelectObject(dc, oldFont);
    int different = 0;
    int ink = 0;
    const QRgb window = SysRgb(COLOR_WINDOW);
    for (int yy = 1; yy < client.bottom - 1; ++yy)
        for (int xx = 2; xx < client.right - 2; ++xx) {
            const QRgb expected = static_cast<const quint32*>(bits)[yy * client.right + xx] & 0xFFFFFFu;
            const QRgb shown = Pixel(edit, xx, yy);
            different += expected != shown;
            ink += shown != window;
        }
    // Guards the comparison below: two empty pictures would also have no differing pixels.
    EXPECT_GT(ink, 200);
    EXPECT_EQ(different, 0);
    SelectObject(dc, oldBitmap);
    // The bits belong to the bitmap, so it is deleted only after the comparison, and after it has
    // been selected out of the DC.
    DeleteObject(bitmap);
    DeleteDC(dc);
    DestroyWindow(edit);
    // The edit uses this font without owning it, so the window is destroyed first.
    DeleteObject(font);
}

TEST_F(EditTest, SingleLineScrollsToKeepTheCaretInView)
{
    HWND edit = MakeEdit(ES_AUTOHSCROLL, 60);
    Type("0123456789012345678901234567890123456789");
    // For a single-line edit this message gives the index of the first character shown, not a
    // line.
    EXPECT_GT(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "the first shown character moved";
    Key(VK_HOME);
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // Without ES_AUTOHSCROLL a single line takes no more than it shows.
    HWND fixed = MakeEdit(0, 60, 22, 101, 60);
    Type("0123456789012345678901234567890123456789");
    EXPECT_LT(GetWindowTextLengthA(fixed), 40);
    // The lower bound makes sure that the edit took typing until it was full, and did not refuse
    // it from the start.
    EXPECT_GT(GetWindowTextLengthA(fixed), 3);
}

} // namespace
