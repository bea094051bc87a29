// Fuzz target: window messages to the standard controls of lists, trees, tabs, status bars, tool
// tips, date-time pickers (with their calendar, whose hook answers from the input) and rich edits,
// with parameters from the input. The first bytes choose the class and its style; then
// each step sends one message whose record lies in a buffer the input fills: texts, lengths,
// counts, indexes and item handles lie freely, while every pointer in a record points into the
// buffer and every length or count stays within it, so the controls must keep to the records and
// their own items.
#include "FuzzWindowHarness.h"

#include "platform/win32/WinControls.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// Hands out the input front to back. Past the end Byte gives 0 instead of failing, so a record or
// a message begun with the last bytes is still completed, with zeros.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // Takes four bytes whichever form results, low byte first. With the first byte's top bit
    // clear, the second byte alone is the value, from -128 to 127: 00 05 xx xx gives 5 and 00 FF
    // xx xx gives -1. With it set, all 32 bits count, so 80 00 00 00 gives 128.
    std::int32_t Int()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        // Mostly small values (indexes, counts), some anywhere: the first byte's top bit chooses.
        if (!(v & 0x80u))
            return static_cast<std::int8_t>(v >> 8);
        return static_cast<std::int32_t>(v);
    }
    bool Done() const { return m_pos >= m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

constexpr std::size_t kArena = 1024;

// The buffer the records live in; its last byte stays zero so every text ends inside it.
struct Arena {
    // The alignment of the array is what makes an offset rounded to alignof(T) in Record a
    // properly aligned address.
    alignas(16) std::array<std::uint8_t, kArena> bytes{};

    void Fill(Reader& in)
    {
        // At most 255 * 4 = 1020 bytes are replaced. Those beyond n keep what earlier steps or the
        // controls' answers left there, so a short fill can reuse an old record.
        const std::size_t n = in.Byte() * 4u;
        for (std::size_t i = 0; i < n && i + 1 < kArena; ++i)
            bytes[i] = in.Byte();
        bytes[kArena - 1] = 0;
    }
    // A place in the buffer with room for `size` bytes.
    template <class T>
    T* Record(Reader& in)
    {
        // Leaves out the closing zero byte, so a control that writes into a record can't reach it.
        // For a 16-byte RECT room is 1007: byte 200 gives 1600 % 1007 = 593, rounded down to 592
        // for its alignment of 4.
        const std::size_t room = kArena - sizeof(T) - 1;
        const std::size_t at = (static_cast<std::size_t>(in.Byte()) * 8u) % room / alignof(T) * alignof(T);
        return reinterpret_cast<T*>(bytes.data() + at);
    }
    // A text pointer into the buffer (or the callback marker) and the bytes left after it.
    LPSTR Text(std::uint32_t raw, int* room)
    {
        // The marker is no address: it tells a control to ask its parent for the text. With no
        // buffer behind it, the room is 0.
        if ((raw & 0xFFu) == 0xFFu) {
            *room = 0;
            return LPSTR_TEXTCALLBACKA;
        }
        // The offset runs from 0 to 1022 and the room excludes the closing zero, so it is at least
        // 1. For raw 1000 the text starts at byte 1000 and has room for 23.
        const std::size_t at = raw % (kArena - 1);
        *room = static_cast<int>(kArena - 1 - at);
        return reinterpret_cast<LPSTR>(bytes.data() + at);
    }
    // The lower end of -4 lets negative lengths through to the controls, while no length exceeds
    // the room that Text reported.
    int Bounded(int length, int room) const { return std::clamp(length, -4, room); }
};

// Each value selects the case in Parameter that builds lParam. Ints and Buffer also limit wParam,
// while CalendarClick and DestroyChild do their work there and leave the message itself without
// content.
enum class Kind { Plain, Text, Rect, Ints, LvItem, LvColumn, LvHit, TvItem, TvInsert, TvHit, TcItem, TcHit, HdItem, Tool, Relay, Sort, DestroyChild,
                  Buffer, Date, SpinNotice, CalendarClick };

// An entry is picked by a byte modulo the table's length, so adding, removing or moving one
// changes what stored inputs do with that class.
struct Entry {
    UINT message;
    Kind kind;
};

// The messages each class answers, with the kind of record lParam carries.
const Entry kListView[] = {
    {LVM_INSERTITEMA, Kind::LvItem}, {LVM_SETITEMA, Kind::LvItem},     {LVM_GETITEMA, Kind::LvItem},
    {LVM_GETITEMTEXTA, Kind::LvItem}, {LVM_SETITEMTEXTA, Kind::LvItem}, {LVM_SETITEMSTATE, Kind::LvItem},
    {LVM_DELETEITEM, Kind::Plain},    {LVM_DELETEALLITEMS, Kind::Plain}, {LVM_INSERTCOLUMNA, Kind::LvColumn},
    {LVM_SETCOLUMNA, Kind::LvColumn}, {LVM_GETCOLUMNA, Kind::LvColumn}, {LVM_DELETECOLUMN, Kind::Plain},
    {LVM_SETCOLUMNWIDTH, Kind::Plain}, {LVM_GETCOLUMNORDERARRAY, Kind::Ints}, {LVM_SETCOLUMNORDERARRAY, Kind::Ints},
    {LVM_GETITEMRECT, Kind::Rect},    {LVM_HITTEST, Kind::LvHit},       {LVM_SCROLL, Kind::Plain},
    {LVM_ENSUREVISIBLE, Kind::Plain}, {LVM_SORTITEMS, Kind::Sort},      {LVM_ARRANGE, Kind::Plain},
    {LVM_SETICONSPACING, Kind::Plain}, {LVM_SETEXTENDEDLISTVIEWSTYLE, Kind::Plain}, {LVM_GETNEXTITEM, Kind::Plain},
    {LVM_EDITLABELA, Kind::Plain},    {LVM_GETCOUNTPERPAGE, Kind::Plain}, {WM_KEYDOWN, Kind::Plain},
};
// The Plain messages that take an item handle in lParam get a bare number here, so the tree has to
// tell its own items from handles it never gave out.
const Entry kTreeView[] = {
    {TVM_INSERTITEMA, Kind::TvInsert}, {TVM_SETITEMA, Kind::TvItem},  {TVM_GETITEMA, Kind::TvItem},
    {TVM_DELETEITEM, Kind::Plain},     {TVM_EXPAND, Kind::Plain},     {TVM_SELECTITEM, Kind::Plain},
    {TVM_GETNEXTITEM, Kind::Plain},    {TVM_HITTEST, Kind::TvHit},    {TVM_SETINDENT, Kind::Plain},
    {TVM_EDITLABELA, Kind::Plain},     {TVM_ENDEDITLABELNOW, Kind::Plain}, {TVM_SORTCHILDREN, Kind::Plain},
    {WM_KEYDOWN, Kind::Plain},
};
const Entry kTabs[] = {
    {TCM_INSERTITEMA, Kind::TcItem}, {TCM_SETITEMA, Kind::TcItem}, {TCM_GETITEMA, Kind::TcItem},
    {TCM_DELETEITEM, Kind::Plain},   {TCM_SETCURSEL, Kind::Plain}, {TCM_GETITEMRECT, Kind::Rect},
    {TCM_HITTEST, Kind::TcHit},      {TCM_ADJUSTRECT, Kind::Rect}, {TCM_DELETEALLITEMS, Kind::Plain},
    {WM_KEYDOWN, Kind::Plain},
};
// For the two parts messages wParam is the number of ints in the array, which is why they need
// Ints and its limit.
const Entry kStatus[] = {
    {SB_SETPARTS, Kind::Ints}, {SB_GETPARTS, Kind::Ints}, {SB_SETTEXTA, Kind::Text},
    {SB_GETRECT, Kind::Rect},  {SB_SIMPLE, Kind::Plain},  {SB_GETTEXTLENGTHA, Kind::Plain},
};
const Entry kListBox[] = {
    {LB_ADDSTRING, Kind::Text},   {LB_INSERTSTRING, Kind::Text},    {LB_DELETESTRING, Kind::Plain},
    {LB_SETSEL, Kind::Plain},     {LB_GETSELITEMS, Kind::Ints},     {LB_SETCARETINDEX, Kind::Plain},
    {LB_SETCURSEL, Kind::Plain},  {LB_SETHORIZONTALEXTENT, Kind::Plain}, {LB_GETITEMRECT, Kind::Rect},
    {LB_SETTOPINDEX, Kind::Plain}, {WM_KEYDOWN, Kind::Plain},       {WM_CHAR, Kind::Plain},
};
// WM_NULL is only a carrier: the child is gone before it is sent, and the messages of later steps
// then meet a combo box without that child.
const Entry kCombo[] = {
    {CB_ADDSTRING, Kind::Text},  {CB_INSERTSTRING, Kind::Text}, {CB_DELETESTRING, Kind::Plain},
    {CB_SETCURSEL, Kind::Plain}, {CB_SHOWDROPDOWN, Kind::Plain}, {CB_FINDSTRINGEXACT, Kind::Text},
    {WM_KEYDOWN, Kind::Plain},   {WM_CHAR, Kind::Plain},        {CB_SETITEMDATA, Kind::Plain},
    {CB_GETITEMHEIGHT, Kind::Plain}, {WM_CHARTOITEM, Kind::Plain}, {WM_PARENTNOTIFY, Kind::Plain},
    {WM_NULL, Kind::DestroyChild},
};
const Entry kHeader[] = {
    {HDM_INSERTITEMA, Kind::HdItem}, {HDM_SETITEMA, Kind::HdItem}, {HDM_GETITEMA, Kind::HdItem},
    {HDM_DELETEITEM, Kind::Plain},   {HDM_GETITEMRECT, Kind::Rect}, {HDM_SETORDERARRAY, Kind::Ints},
    {HDM_GETORDERARRAY, Kind::Ints},
};
const Entry kTip[] = {
    {TTM_ADDTOOLA, Kind::Tool}, {TTM_DELTOOLA, Kind::Tool}, {TTM_UPDATETIPTEXTA, Kind::Tool},
    {TTM_NEWTOOLRECTA, Kind::Tool}, {TTM_RELAYEVENT, Kind::Relay}, {TTM_SETDELAYTIME, Kind::Plain},
    {TTM_POP, Kind::Plain},     {TTM_ACTIVATE, Kind::Plain},
};

// Two entries share WM_NULL and differ in kind alone. WM_NOTIFY is sent straight to the picker, as
// its up-down child would send it.
const Entry kDateTime[] = {
    {DTM_SETSYSTEMTIME, Kind::Date}, {DTM_GETSYSTEMTIME, Kind::Date}, {DTM_GETMONTHCAL, Kind::Plain},
    {WM_KEYDOWN, Kind::Plain},       {WM_CHAR, Kind::Plain},          {WM_LBUTTONDOWN, Kind::Plain},
    {WM_LBUTTONUP, Kind::Plain},     {WM_CANCELMODE, Kind::Plain},    {WM_SETFOCUS, Kind::Plain},
    {WM_KILLFOCUS, Kind::Plain},     {WM_NOTIFY, Kind::SpinNotice},   {WM_NULL, Kind::CalendarClick},
    {WM_NULL, Kind::DestroyChild},   {WM_ENABLE, Kind::Plain},
};
// WM_GETTEXT is the one message here that writes into the arena, so it uses Buffer, where wParam
// is held to the room left.
const Entry kRichEdit[] = {
    {EM_SETBKGNDCOLOR, Kind::Plain}, {EM_SETEVENTMASK, Kind::Plain}, {EM_GETEVENTMASK, Kind::Plain},
    {EM_AUTOURLDETECT, Kind::Plain}, {EM_GETAUTOURLDETECT, Kind::Plain}, {WM_CHAR, Kind::Plain},
    {WM_KEYDOWN, Kind::Plain},       {EM_SETSEL, Kind::Plain},       {EM_REPLACESEL, Kind::Text},
    {WM_SETTEXT, Kind::Text},        {WM_GETTEXT, Kind::Buffer},     {WM_VSCROLL, Kind::Plain},
    {WM_HSCROLL, Kind::Plain},       {EM_LINESCROLL, Kind::Plain},   {WM_MOUSEWHEEL, Kind::Plain},
};

// Holds a pointer to a table and not a copy, so the table has to outlive it; the ones used here
// are constants of the namespace.
struct Class {
    const char* name;
    const Entry* entries;
    std::size_t count;
};

template <std::size_t N>
constexpr Class Of(const char* name, const Entry (&entries)[N])
{
    return Class{name, entries, N};
}

// The order matters: choice % 8 reaches the first eight and the rest are reached from index 8 on.
// A new class belongs at the end, and even there it changes the modulus for the later classes.
const Class kClasses[] = {
    Of("SysListView32", kListView), Of("SysTreeView32", kTreeView), Of("SysTabControl32", kTabs),
    Of("msctls_statusbar32", kStatus), Of("ListBox", kListBox),     Of("ComboBox", kCombo),
    Of("SysHeader32", kHeader),        Of("tooltips_class32", kTip),  Of("SysDateTimePick32", kDateTime),
    Of("RichEdit20A", kRichEdit),
};

// Bytes 0 to 231 pick among the first eight classes and 232 to 255 among the later ones. With two
// of those, 232 gives index 8, the date-time picker, and 233 gives index 9, the rich edit.
constexpr std::uint8_t kLaterClasses = 0xE8;

// The compare callback receives only item values, so it finds the reader through this pointer. The
// reader is local to one run, so the pointer must be cleared before that run ends.
Reader* g_sortInput = nullptr;

// Bytes 0, 1 and 2 give -1, 0 and 1. The items are ignored, so answers can contradict one another
// and the list's sort still has to finish and keep its items. Once the input is used up every
// answer is -1.
int CALLBACK Compare(LPARAM, LPARAM, LPARAM)
{
    return g_sortInput ? static_cast<int>(g_sortInput->Byte() % 3) - 1 : 0;
}

// Makes lParam for one message; the pointers in the record point into the arena.
LPARAM Parameter(Kind kind, Reader& in, Arena& arena, WPARAM& wParam, HWND control)
{
    // Set by Text and then used by Bounded, so in each case below the text pointer has to be
    // mapped before its length is limited.
    int room = 0;
    switch (kind) {
    case Kind::Plain:
        return in.Int();
    // Clearing the low byte rules out the marker. A small value from 0 to 127 thus starts at
    // offset 0, and a small negative one becomes 0xFFFFFF00, which is offset 771 with room for
    // 252.
    case Kind::Text:
        // A plain string (these messages take no callback marker).
        return reinterpret_cast<LPARAM>(arena.Text(static_cast<std::uint32_t>(in.Int()) & ~0xFFu, &room));
    case Kind::Rect: {
        RECT* r = arena.Record<RECT>(in);
        return reinterpret_cast<LPARAM>(r);
    }
    // These messages take their count in wParam, so it is cut to the whole ints left before the
    // closing byte: at offset 800 that is 223 / 4 = 55. A negative count becomes 0. The caller
    // sends the changed wParam.
    case Kind::Ints: {
        int* ints = arena.Record<int>(in);
        const int most = static_cast<int>((arena.bytes.data() + kArena - 1 - reinterpret_cast<std::uint8_t*>(ints)) / sizeof(int));
        wParam = static_cast<WPARAM>(std::clamp(static_cast<int>(wParam), 0, most));
        return reinterpret_cast<LPARAM>(ints);
    }
    // The pointer field still holds filled bytes; its low 32 bits serve as the number that Text
    // maps into the arena. Mask, indexes and states stay as they came. The text may overlap the
    // record, so a control that writes a text can overwrite the record it is answering.
    case Kind::LvItem: {
        auto* item = arena.Record<LVITEMA>(in);
        item->pszText = arena.Text(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(item->pszText)), &room);
        item->cchTextMax = arena.Bounded(item->cchTextMax, room);
        return reinterpret_cast<LPARAM>(item);
    }
    case Kind::LvColumn: {
        auto* column = arena.Record<LVCOLUMNA>(in);
        column->pszText = arena.Text(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(column->pszText)), &room);
        column->cchTextMax = arena.Bounded(column->cchTextMax, room);
        return reinterpret_cast<LPARAM>(column);
    }
    // This record holds no pointers, so it goes out just as filled.
    case Kind::LvHit:
        return reinterpret_cast<LPARAM>(arena.Record<LVHITTESTINFO>(in));
    case Kind::TvItem: {
        auto* item = arena.Record<TVITEMA>(in);
        item->pszText = arena.Text(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(item->pszText)), &room);
        item->cchTextMax = arena.Bounded(item->cchTextMax, room);
        return reinterpret_cast<LPARAM>(item);
    }
    // The parent and insert-after handles are left as filled, so the tree has to deal with ones
    // that name no item; only the text inside the nested item is mapped.
    case Kind::TvInsert: {
        auto* insert = arena.Record<TVINSERTSTRUCTA>(in);
        insert->item.pszText =
            arena.Text(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(insert->item.pszText)), &room);
        insert->item.cchTextMax = arena.Bounded(insert->item.cchTextMax, room);
        return reinterpret_cast<LPARAM>(insert);
    }
    case Kind::TvHit:
        return reinterpret_cast<LPARAM>(arena.Record<TVHITTESTINFO>(in));
    case Kind::TcItem: {
        auto* item = arena.Record<TCITEMA>(in);
        item->pszText = arena.Text(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(item->pszText)), &room);
        item->cchTextMax = arena.Bounded(item->cchTextMax, room);
        return reinterpret_cast<LPARAM>(item);
    }
    case Kind::TcHit:
        return reinterpret_cast<LPARAM>(arena.Record<TCHITTESTINFO>(in));
    case Kind::HdItem: {
        auto* item = arena.Record<HDITEMA>(in);
        item->pszText = arena.Text(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(item->pszText)), &room);
        item->cchTextMax = arena.Bounded(item->cchTextMax, room);
        // Filled bytes are no bitmap handle. The handle is cleared and its mask bit removed, so
        // the header is neither given a bitmap nor asked for one.
        item->hbm = nullptr;
        item->mask &= ~HDI_BITMAP;
        return reinterpret_cast<LPARAM>(item);
    }
    case Kind::Tool: {
        auto* tool = arena.Record<TOOLINFOA>(in);
        // The size a caller states tells the control how much of the record exists. Smaller sizes
        // pass, but none larger than the structure.
        tool->cbSize = std::min<UINT>(tool->cbSize, sizeof(TOOLINFOA));
        tool->hwnd = (tool->uFlags & 0x100u) ? control : lwfuzz::FuzzParent();
        // With this flag the id is itself a window handle, so a real window replaces the filled
        // bytes.
        if (tool->uFlags & TTF_IDISHWND)
            tool->uId = reinterpret_cast<UINT_PTR>(lwfuzz::FuzzParent());
        // A tool record has no length field, so room goes unused and the text ends at the first
        // zero, at the latest the arena's last byte.
        tool->lpszText = arena.Text(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(tool->lpszText)), &room);
        return reinterpret_cast<LPARAM>(tool);
    }
    // Only the window is replaced; the message number, its parameters and the position stay as
    // filled.
    case Kind::Relay: {
        auto* msg = arena.Record<MSG>(in);
        msg->hwnd = lwfuzz::FuzzParent();
        return reinterpret_cast<LPARAM>(msg);
    }
    case Kind::Sort:
        return reinterpret_cast<LPARAM>(Compare);
    // Here wParam is the capacity the control may write, so it is limited to the room after the
    // chosen offset. The cleared low byte again keeps the callback marker out.
    case Kind::Buffer: {
        LPSTR text = arena.Text(static_cast<std::uint32_t>(in.Int()) & ~0xFFu, &room);
        wParam = static_cast<WPARAM>(std::clamp(static_cast<int>(wParam), 0, room));
        return reinterpret_cast<LPARAM>(text);
    }
    case Kind::Date:
        return reinterpret_cast<LPARAM>(arena.Record<SYSTEMTIME>(in));
    case Kind::SpinNotice: {
        // An up-down's step notice, from the picker's child (or from nobody).
        auto* nm = arena.Record<NMUPDOWN>(in);
        nm->hdr.hwndFrom = (in.Byte() & 1) ? GetWindow(control, GW_CHILD) : nullptr;
        // The even case leaves the filled code in place, so the picker also sees notices other
        // than a step.
        nm->hdr.code = (in.Byte() & 1) ? UDN_DELTAPOS : nm->hdr.code;
        return reinterpret_cast<LPARAM>(nm);
    }
    case Kind::CalendarClick:
        // A click in the open calendar, anywhere around it.
        if (HWND calendar = reinterpret_cast<HWND>(SendMessageA(control, DTM_GETMONTHCAL, 0, 0))) {
            const LPARAM at = MAKELPARAM(static_cast<short>(in.Int()), static_cast<short>(in.Int()));
            SendMessageA(calendar, WM_LBUTTONDOWN, MK_LBUTTON, at);
            // The button press may close the calendar, so its window is checked again before the
            // release is sent.
            if (IsWindow(calendar))
                SendMessageA(calendar, WM_LBUTTONUP, 0, at);
        }
        return 0;
    // Also listed for the date-time picker, where the child can be its up-down. A control without
    // children is left alone.
    case Kind::DestroyChild:
        // Someone else destroys the control's child (a combo box's edit field).
        if (HWND child = GetWindow(control, GW_CHILD))
            DestroyWindow(child);
        return 0;
    }
    return 0;
}

} // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwfuzz::WarmUpWindows();
    return 0;
}

// The input is read in a fixed order: a class byte, four style bytes, then for each step the fill,
// the entry, wParam, whatever Parameter takes, and the paint choice. The compare callback and the
// calendar hook draw from the same reader while a message is being handled, so an added or dropped
// read shifts the meaning of all bytes after it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    HWND parent = lwfuzz::FuzzParent();
    Reader in(data, size);
    // The first eight classes by the first byte's rest of 8, the later ones by its highest values
    // (the committed inputs keep their classes).
    const std::uint8_t choice = in.Byte();
    const Class& cls = choice >= kLaterClasses ? kClasses[8 + (choice - kLaterClasses) % (std::size(kClasses) - 8)]
                                               : kClasses[choice % 8];
    // The low 16 bits are the class's own styles. Masking keeps the input from touching the
    // general window styles above them, such as WS_CHILD.
    const DWORD style = static_cast<DWORD>(in.Int()) & 0x0000FFFFu;
    const bool tip = std::strcmp(cls.name, "tooltips_class32") == 0;
    // A tool tip is a popup, for which the menu argument would be a menu handle, so it gets 0; for
    // a child the same argument is its id, 7. The tip ignores the style, though its bytes have
    // been read.
    HWND control = CreateWindowExA(0, cls.name, "", tip ? WS_POPUP : (WS_CHILD | WS_VISIBLE | style | WS_VSCROLL | WS_HSCROLL),
                                   0, 0, 60, 50, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(tip ? 0 : 7)), nullptr,
                                   nullptr);
    if (!control)
        return 0;
    // One arena serves all steps, which is how bytes can carry over from one message to the next.
    Arena arena;
    // Set only once the control exists, so the early return above leaves nothing to undo.
    g_sortInput = &in;
    // The calendar's hook: a date from the input (valid or not), a cancel, or the real calendar.
    lwplatform::SetDateCalendarHook([&in](const lwplatform::DateCalendarRequest& request) {
        lwplatform::DateCalendarAnswer answer;
        answer.kind = static_cast<lwplatform::DateCalendarAnswer::Kind>(in.Byte() % 3);
        // Starting from the requested date keeps the fields that aren't replaced below. The three
        // that are get cut to 16 bits, so -1 arrives as 65535.
        answer.date = request.date;
        answer.date.wYear = static_cast<WORD>(in.Int());
        answer.date.wMonth = static_cast<WORD>(in.Int());
        answer.date.wDay = static_cast<WORD>(in.Int());
        return answer;
    });
    // A message can destroy the control, so the window is checked before each step. The limit of
    // 64 bounds the time a long input takes.
    for (int step = 0; step < 64 && !in.Done() && IsWindow(control); ++step) {
        arena.Fill(in);
        const Entry& entry = cls.entries[in.Byte() % cls.count];
        // Widening through the signed type keeps -1 as -1 at pointer size.
        WPARAM wParam = static_cast<WPARAM>(static_cast<LONG_PTR>(in.Int()));
        // Has to run before the send, in a statement of its own, because it may change wParam.
        const LPARAM lParam = Parameter(entry.kind, in, arena, wParam, control);
        SendMessageA(control, entry.message, wParam, lParam);
        // Painting after only some steps lets several messages pile up before the control draws.
        // The clock moves by up to 255 * 8 = 2040 first, so timers that fall due can act before
        // the queue is drained.
        if (in.Byte() & 1) {
            lwplatform::test::AdvanceClock(in.Byte() * 8u);
            lwplatform::PaintPendingWindows();
            lwfuzz::Drain();
        }
    }
    // Both refer to the local reader, so they are taken away before it goes out of scope;
    // destroying the control and the last drain then run without them.
    g_sortInput = nullptr;
    lwplatform::SetDateCalendarHook(nullptr);
    if (IsWindow(control))
        DestroyWindow(control);
    lwfuzz::Drain();
    return 0;
}
