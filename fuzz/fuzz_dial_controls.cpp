// Fuzz target: the knob, the peak meter and the colour table set up from template records filled
// from the input (numbers, flags, rectangles, colours and scale values; pictures are chosen among
// a few generated ones, as a record's pointers never come from a file), fed levels, painted,
// dragged, clicked, wheeled, resized and run through their timers.
#include "FuzzSkinnedInput.h"
#include "FuzzWindowHarness.h"

#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Controls/KVFarbTafelCtrl.h"
#include "kvgui/Controls/KVKnob.h"
#include "kvgui/Controls/KVPeakMeterCtrl.h"

#include <bit>
#include <cstring>

namespace {

using lwfuzz::Bytes;
using lwfuzz::Picture;

// One parent serves every input: it is made on the first call and made again whenever its handle
// is gone, so an input that destroys it does not leave later ones without a parent. The size 500 x
// 400 is fixed, while the mouse points used below may lie outside it.
CWnd& DialParent()
{
    static CWnd parent;
    if (!parent.GetSafeHwnd())
        parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, 0);
    return parent;
}

// Takes any style bits except that WS_POPUP is cleared and WS_CHILD set: 0x80000001 becomes
// 0x40000001. The control must be a child of the parent, as the sweep at the end of each input
// finds windows by GW_CHILD only.
DWORD DialStyle(Bytes& b)
{
    return (b.U32() & ~static_cast<DWORD>(WS_POPUP)) | WS_CHILD;
}

// Any float, NaN and infinities included.
float DialFloat(Bytes& b)
{
    // The bits are reinterpreted, not converted: 0x3F800000 gives 1.0 and 0x7FC00000 gives NaN.
    return std::bit_cast<float>(b.U32());
}

// The handle is taken once at the start because a message handler may destroy the window; IsWindow
// on that copy then tells whether to go on. A control without a window is left alone.
void DialExercise(CWnd& control, Bytes& b)
{
    HWND window = control.GetSafeHwnd();
    if (!window)
        return;
    control.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const LPARAM start = MAKELPARAM(b.U16() % 600, b.U16() % 400);
    control.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, start);
    const int moves = b.U8() % 6;
    // At most five drag steps. The coordinates are signed, so 0xFFFF is -1 and the drag can leave
    // the control on any side. The clock moves before Drain, so that timers falling due run
    // without real waiting.
    for (int i = 0; i < moves && ::IsWindow(window); ++i) {
        const short x = static_cast<short>(b.U16()), y = static_cast<short>(b.U16());
        control.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
        lwplatform::test::AdvanceClock(40);
        lwfuzz::Drain();
    }
    if (!::IsWindow(window))
        return;
    control.SendMessage(WM_LBUTTONUP, 0, start);
    control.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(b.U16(), b.U16()));
    control.SendMessage(WM_RBUTTONDOWN, 0, start);
    control.SendMessage(0x4E0, b.U16(), 0);
    // Sent by itself, WM_ENABLE only notifies the control; the window's WS_DISABLED style stays as
    // it was.
    control.SendMessage(WM_ENABLE, b.U8() & 1, 0);
    // Width and height are each 0 to 255, so the repaints below also meet an empty client area.
    control.SetWindowPos(nullptr, 0, 0, b.U8(), b.U8(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The window is tested twice per round, since Drain may destroy it between the loop condition
    // and the repaint.
    for (int i = 0; i < 6 && ::IsWindow(window); ++i) {
        lwplatform::test::AdvanceClock(80);
        lwfuzz::Drain();
        if (::IsWindow(window))
            control.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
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
    lwfuzz::Library();
    Bytes b(data, size);
    CWnd& parent = DialParent();
    // The id is 100 to 107. On an odd byte a static control already holds it, so ApplyTemplate
    // meets both a taken and a free id.
    const int id = 100 + (b.U8() % 8);
    if (b.U8() & 1)
        ::CreateWindowExA(0, "Static", "item", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 4, 4, 60, 20, parent.GetSafeHwnd(),
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    // One control per input: a byte of 7 gives 7 % 3 = 1, the meter. All reads share one cursor,
    // so adding, dropping or moving a read changes what saved inputs mean from there on.
    switch (b.U8() % 3) {
    case 0: {
        KnobTemplate t;
        t.options = b.U32();
        t.style = DialStyle(b);
        t.rect = b.Rect();
        t.flags = b.U32();
        t.maximum = b.Value();
        t.value = b.Value();
        t.defaultValue = b.Value();
        t.backgroundDib = Picture(b);
        t.placement = b.SmallRect();
        t.colorPen = b.U32();
        t.colorDefault = b.U32();
        t.needleReduction = b.Value();
        CKV_Knob knob;
        if (knob.ApplyTemplate(&parent, id, &t)) {
            // The float only decides between an integer value and zero. NaN fails the comparison
            // and gives zero, and in that case no further value is read.
            knob.SetControlValue(DialFloat(b) > 0.0f ? static_cast<float>(b.Value()) : 0.0f, 0, 0);
            DialExercise(knob, b);
        }
        break;
    }
    case 1: {
        PeakMeterTemplate t;
        t.options = b.U32();
        t.style = DialStyle(b);
        t.rect = b.Rect();
        t.flags = b.U32();
        t.fullScale = DialFloat(b);
        t.backgroundDib = Picture(b);
        t.ledDib = Picture(b);
        t.placement = b.SmallRect();
        t.genericOffset = b.SmallRect();
        t.genericType = b.U8() % 4;
        t.generic.type = static_cast<WORD>(b.U8() % 4);
        t.generic.borders = b.SmallRect();
        for (DWORD& value : t.further)
            value = static_cast<DWORD>(b.Value());
        CKV_PeakMeterCtrl meter;
        if (!meter.ApplyTemplate(&parent, id, &t))
            break;
        meter.SetScalePositions(b.Value(), b.Value(), b.Value(), b.Value(), b.Value());
        meter.SetBars(b.U8() % 16, static_cast<std::int8_t>(b.U8()), static_cast<std::int8_t>(b.U8()),
                      static_cast<std::int8_t>(b.U8()), b.U32());
        const CKV_PeakMeterCtrl::ColourEntry table[2] = {{b.U32(), b.Value()}, {b.U32(), b.Value()}};
        meter.SetColorTable(table, 2);
        // The two ends are raw floats: they may be reversed, equal, infinite or NaN.
        meter.SetDecibelRange(DialFloat(b), DialFloat(b));
        for (int i = 0; i < 4; ++i) {
            // The bar number is drawn apart from the one given to SetBars, so it may lie past it,
            // such as 9 after 3.
            meter.SetBarValue(b.U8() % 16, DialFloat(b));
            meter.SetNeedleValue(DialFloat(b));
        }
        DialExercise(meter, b);
        break;
    }
    default: {
        FarbTafelTemplate t;
        t.options = b.U32();
        t.rect = b.Rect();
        t.parent = parent.GetSafeHwnd();
        t.id = id;
        t.style = DialStyle(b);
        t.reserved = b.U32();
        t.backgroundDib = Picture(b);
        t.placement = b.SmallRect();
        t.flags = b.U32();
        CKV_FarbTafelCtrl table;
        if (!table.ApplyTemplate(&t))
            break;
        // Separate locals fix the order in which the four ends are read. They are not sorted, so
        // x0 may exceed x1, and the defaults and values that follow may lie outside both ranges.
        const int x0 = b.Value(), x1 = b.Value(), y0 = b.Value(), y1 = b.Value();
        table.SetXRange(x0, x1);
        table.SetYRange(y0, y1);
        table.SetDefaults(b.Value(), b.Value());
        table.SetValues(b.Value(), b.Value());
        DialExercise(table, b);
        break;
    }
    }
    // The first child is asked for anew each time, because the one just destroyed cannot lead to
    // its sibling. This also removes the static item, so the shared parent starts the next input
    // empty.
    for (HWND child = ::GetWindow(parent.GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(parent.GetSafeHwnd(), GW_CHILD))
        ::DestroyWindow(child);
    lwfuzz::Drain();
    return 0;
}
