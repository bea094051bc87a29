// Fuzz target: the skinned static, fader and scroll bar set up from template records filled from
// the input (numbers, flags, rectangles and colours; pictures are chosen among a few generated
// ones and part templates among a few records of the right class, as a record's pointers never
// come from a file), then painted, dragged, clicked, keyed and run through their timers.
#include "FuzzSkinnedInput.h"
#include "FuzzWindowHarness.h"

#include "kvgui/Controls/KVFader.h"
#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Controls/KVScrollBar.h"
#include "kvgui/Controls/KVStatic.h"
#include "kvgui/Skin/KVStaticTemplates.h"
#include "kvgui/Skin/KVUniButtonTemplate.h"
#include "kvgui/Skin/KV_DIB.h"

#include <array>
#include <cstdio>
#include <memory>

namespace {

using lwfuzz::Bytes;
using lwfuzz::Library;
using lwfuzz::Picture;

// Every kind is cut down by a modulo, so the five part kinds stay in 0..8 and the type in 0..7,
// while the flags take any byte. Each field takes its value from the next read of the input, so
// reordering these lines changes what an existing input means.
void FillPlacement(Bytes& b, BitmapPlacement& p)
{
    p.type = static_cast<WORD>(b.U8() % 8);
    p.flags = b.U8();
    p.source = b.SmallRect();
    p.inner = b.SmallRect();
    p.borders = b.SmallRect();
    p.left = b.U8() % 9;
    p.top = b.U8() % 9;
    p.right = b.U8() % 9;
    p.bottom = b.U8() % 9;
    p.center = static_cast<WORD>(b.U8() % 9);
    p.quality = b.U8() % 4;
}

void FillStatic(Bytes& b, StaticTemplate& t)
{
    t.options = b.U32();
    // WS_POPUP and WS_CHILD exclude each other, and the control is made under a parent, so the
    // first is cleared and the second forced whatever the input holds.
    t.style = (b.U32() & ~static_cast<DWORD>(WS_POPUP)) | WS_CHILD;
    t.rect = b.Rect();
    t.reserved = b.U32();
    t.flags = b.U32();
    const std::uint8_t length = b.U8();
    // At most 255 characters are written, the last at index 254. Setting the low bit keeps a zero
    // byte from ending the text early: 0 becomes 1, and 'B' (0x42) becomes 'C' (0x43).
    for (std::uint8_t i = 0; i < length; ++i)
        t.text[i] = static_cast<char>(b.U8() | 1);
    // The cast keeps the sign, so heights run from -128 to 127: byte 0xF0 gives -16.
    t.textHeight = static_cast<std::int8_t>(b.U8());
    t.textColor = b.U32();
    t.backgroundDib = Picture(b);
    t.placement = b.SmallRect();
    // One bit chooses between a small rectangle and four unrelated numbers, which may be inverted.
    // The braces evaluate left to right, so the fields take their input in a fixed order.
    t.genericOffset = (b.U8() & 1) ? b.SmallRect() : RECT{b.Value(), b.Value(), b.Value(), b.Value()};
    t.genericType = b.U8() % 4;
    FillPlacement(b, t.genericStruct);
    t.backgroundColor = b.U32();
    t.font.lfHeight = static_cast<std::int8_t>(b.U8());
    std::snprintf(t.font.lfFaceName, sizeof t.font.lfFaceName, "%s", "Arial");
    t.textOffset = b.SmallRect();
    t.minimumTextExtent[0] = b.Small();
    t.minimumTextExtent[1] = b.Small();
    t.maximumTextExtent[0] = b.Small();
    t.maximumTextExtent[1] = b.Small();
    t.disabledColor = b.U32();
    t.activeColor = b.U32();
    t.iconDib = Picture(b);
    t.iconPlacement = b.SmallRect();
    // Count and index are read independently and signed, so the count may be zero or negative and
    // the index may lie outside it.
    t.iconCount = static_cast<std::int8_t>(b.U8());
    t.iconIndex = static_cast<std::int8_t>(b.U8());
    t.iconOffset = b.SmallRect();
    for (int& value : t.iconAnimation.values)
        value = static_cast<std::int8_t>(b.U8());
    t.textFormat = b.U32();
}

void FillFader(Bytes& b, FaderTemplate& t)
{
    t.options = b.U32();
    t.style = (b.U32() & ~static_cast<DWORD>(WS_POPUP)) | WS_CHILD;
    t.rect = b.Rect();
    t.reserved = b.U32();
    t.flags = b.U32();
    // Negative numbers wrap in the cast: -1 is stored as 0xFFFFFFFF.
    for (DWORD& value : t.values)
        value = static_cast<DWORD>(b.Value());
    t.genericOffset = (b.U8() & 1) ? b.SmallRect() : RECT{b.Value(), b.Value(), b.Value(), b.Value()};
    t.genericType = b.U8() % 7;
    FillPlacement(b, t.genericBackground);
    // The two ends are not sorted, so the range may be empty or reversed.
    t.range[0] = static_cast<DWORD>(b.Value());
    t.range[1] = static_cast<DWORD>(b.Value());
    t.backgroundDib = Picture(b);
    t.backgroundPlacement = b.SmallRect();
    t.backgroundDefaultDib = Picture(b);
    t.backgroundDefaultPlacement = b.SmallRect();
    t.thumbDib = Picture(b);
    t.thumbPlacement = b.SmallRect();
    t.thumbDefaultDib = Picture(b);
    t.thumbDefaultPlacement = b.SmallRect();
    t.thumbDisabledDib = Picture(b);
    t.thumbDisabledPlacement = b.SmallRect();
    t.thumbMargins = (b.U8() & 1) ? b.SmallRect() : RECT{b.Value(), b.Value(), b.Value(), b.Value()};
    FillPlacement(b, t.genericThumb);
}

// One window serves all runs, and is made again only if its handle is gone. As it outlives a run,
// each run has to remove the children it leaves there.
CWnd& Parent()
{
    static CWnd parent;
    if (!parent.GetSafeHwnd())
        parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, 0);
    return parent;
}

// Paints, drags across and past both ends, clicks, double-clicks, wheels, keys and runs timers.
void Exercise(CWnd& control, Bytes& b)
{
    // The handle is kept apart from the control because a message may destroy the window; later
    // checks ask IsWindow about this saved value.
    HWND window = control.GetSafeHwnd();
    if (!window)
        return;
    control.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const UINT shift = (b.U8() & 1) ? MK_SHIFT : 0;
    const LPARAM start = MAKELPARAM(b.U16() % 600, b.U16() % 400);
    control.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | shift, start);
    const int moves = b.U8() % 6;
    for (int i = 0; i < moves && ::IsWindow(window); ++i) {
        // The cast to short makes half of the values negative (0xFFFF is -1), so the drag can
        // leave the control on any side.
        const short x = static_cast<short>(b.U16()), y = static_cast<short>(b.U16());
        control.SendMessage(WM_MOUSEMOVE, MK_LBUTTON | shift, MAKELPARAM(x, y));
        lwplatform::test::AdvanceClock(40);
        lwfuzz::Drain();
    }
    if (!::IsWindow(window))
        return;
    // The button is released at the point of the press, not where the last move ended.
    control.SendMessage(WM_LBUTTONUP, shift, start);
    control.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, start);
    control.SendMessage(0x4E0, b.U16(), 0);
    control.SendMessage(WM_USER + (b.U8() % 0x17), b.U32(), static_cast<LPARAM>(b.Value()));
    control.SendMessage(WM_KEYDOWN, b.U8(), static_cast<LPARAM>(b.U32()));
    // Sent directly, this only notifies the control; the window's own enabled state does not
    // change as it would through EnableWindow.
    control.SendMessage(WM_ENABLE, b.U8() & 1, 0);
    control.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("a text long enough to be cut or to scroll"));
    // SWP_NOMOVE makes the two zeros ignored; width and height are 0..255, so an empty control is
    // tried too.
    control.SetWindowPos(nullptr, 0, 0, b.U8(), b.U8(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Ten steps of 300 ms move the clock on by 3 seconds, and a timer handler may end the window
    // between them.
    for (int i = 0; i < 10 && ::IsWindow(window); ++i) {
        lwplatform::test::AdvanceClock(300);
        lwfuzz::Drain();
    }
    if (::IsWindow(window))
        control.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwfuzz::WarmUpWindows();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    lwfuzz::FuzzParent();
    Library();
    Bytes b(data, size);
    CWnd& parent = Parent();
    // Ids are 100..107. Half of the byte values below also put a plain Static with this id on the
    // parent, so ApplyTemplate runs both with and without an existing child of that id.
    const int id = 100 + (b.U8() % 8);
    if (b.U8() & 1)
        ::CreateWindowExA(0, "Static", "item", WS_CHILD | WS_VISIBLE, 4, 4, 60, 20, parent.GetSafeHwnd(),
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    switch (b.U8() % 3) {
    case 0: {
        // The record is declared before the control and so destroyed after it; a pointer the
        // control keeps to it stays valid. The other cases keep the same order.
        StaticTemplate record;
        FillStatic(b, record);
        CKV_Static control;
        if (control.ApplyTemplate(&parent, id, &record))
            Exercise(control, b);
        break;
    }
    case 1: {
        FaderTemplate record;
        FillFader(b, record);
        CKV_Fader control;
        if (control.ApplyTemplate(&parent, id, &record))
            Exercise(control, b);
        break;
    }
    default: {
        UniButtonTemplate button;
        button.options = b.U8() & 0x3;
        button.standardDib = Picture(b);
        button.placement = b.SmallRect();
        FaderTemplate fader;
        FillFader(b, fader);
        StaticTemplate decoration;
        FillStatic(b, decoration);
        ScrollBarTemplate record;
        record.options = b.U32();
        record.style = (b.U32() & ~static_cast<DWORD>(WS_POPUP)) | WS_CHILD;
        record.rect = b.Rect();
        record.flags = b.U32();
        // The order must match the class each slot of record.parts expects, since the common base
        // pointer hides a mix-up. Two slots share the button record and two share the decoration.
        KVTemplateData* parts[5] = {&button, &button, &fader, &decoration, &decoration};
        for (int i = 0; i < 5; ++i) {
            SubControlSpec& spec = record.parts[i];
            // Part ids come from the same 100..107 as the bar's own id, so they may clash with it
            // and with each other.
            spec.reserved = 100 + (b.U8() % 8);
            // A byte divisible by 4 leaves the slot without a template, so bars with missing parts
            // are set up as well.
            spec.templateData = (b.U8() % 4) ? parts[i] : nullptr;
            spec.style = (b.U32() & ~static_cast<DWORD>(WS_POPUP)) | WS_CHILD;
            spec.exStyle = b.U32();
            const RECT create = b.SmallRect();
            spec.further[0] = static_cast<DWORD>(create.left);
            spec.further[1] = static_cast<DWORD>(create.top);
            spec.further[2] = static_cast<DWORD>(create.right);
            spec.further[3] = static_cast<DWORD>(create.bottom);
            spec.offset = b.SmallRect();
        }
        CKV_ScrollBar bar;
        if (!bar.ApplyTemplate(&parent, id, &record))
            break;
        // The order is minimum, maximum, page, position, track position; nothing makes the minimum
        // the smaller or the page fit.
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, b.Value(), b.Value(), b.U32(), b.Value(), 0};
        bar.SetScrollInfo(&info, true);
        bar.SetScrollPos(b.Value(), true);
        bar.ShowScrollBar(b.U8() % 10);
        // Sizes run from -256 to 254 in steps of 2: byte 0x80 is -128 and gives -256.
        bar.SetThumbSize(static_cast<float>(static_cast<std::int8_t>(b.U8())) * 2.0f);
        // Each part is asked for just before its use and may be null.
        if (CKV_Fader* thumb = bar.GetFader())
            Exercise(*thumb, b);
        if (CKV_UniButton* less = bar.GetLessButton())
            less->Click();
        if (CKV_UniButton* more = bar.GetMoreButton())
            more->Click();
        bar.SetWindowPos(nullptr, b.U8(), b.U8(), b.U8(), b.U8(), SWP_NOZORDER | SWP_NOACTIVATE);
        lwfuzz::Drain();
        break;
    }
    }
    // The first child is fetched anew each time, as a destroyed window cannot lead to its sibling.
    // The controls of the switch are already gone here, so this clears what remains, such as the
    // plain Static.
    for (HWND child = ::GetWindow(parent.GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(parent.GetSafeHwnd(), GW_CHILD))
        ::DestroyWindow(child);
    lwfuzz::Drain();
    return 0;
}
