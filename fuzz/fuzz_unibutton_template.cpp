// Fuzz target: the skinned button set up from a template record filled from the input (numbers,
// flags, rectangles, colours, fonts, text formats and the icon animation; pictures are chosen
// among a few generated ones, as a record's pointers never come from a file), then painted,
// clicked, hovered, keyed and run through its timers, inside a plain parent and inside a
// composing skinned dialog, and destroyed.
#include "FuzzSkinnedInput.h"
#include "FuzzWindowHarness.h"

#include "kvgui/Controls/KVBaseCtrl.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Controls/KVUniButton.h"
#include "kvgui/Skin/KVUniButtonTemplate.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/win32/WinCommonDialog.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace {

using lwfuzz::Bytes;
using lwfuzz::Library;
using lwfuzz::Picture;

// One byte reader is used up from front to back: the lowest bit of the first byte picks the
// parent, FillRecord turns the next bytes into a record, and what is left decides the item id, the
// optional extra item and the values Exercise sends. The two parents are kept from one input to
// the next, so a run has to end with the button destroyed, the parent's children removed and the
// queue drained. Exercise runs only when ApplyTemplate succeeds, and it tests the window handle
// again after each stretch in which timers may have run.
class Parent : public CWnd {};

class Dialog : public CWnd, public IKV_BeautyDialogMemDCDrawingHelper {
public:
    // The layer is drawn and marked clean first, because RDW_UPDATENOW makes the redraw below
    // paint before it returns. The cast goes sideways from the drawing interface to the window
    // class; a control that is no window gives null and has only its layer drawn.
    void BlitControl(IMemoryDCDrawer* control) override
    {
        control->DrawToLayer();
        control->SetDirty(false);
        if (auto* window = dynamic_cast<CWnd*>(control); window && window->IsWindowVisible())
            window->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    void RepaintBackgroundFor(IMemoryDCDrawer*) override {}
    bool UsesControlBlitting() override { return true; }
};

// Both objects live until the process ends, but a window is created only when its kind is first
// asked for, or again if its handle is gone. It is created visible because IsWindowVisible, which
// BlitControl asks, is false for a child of a hidden parent.
CWnd& ParentOf(bool composing)
{
    static Parent plain;
    static Dialog dialog;
    CWnd& parent = composing ? static_cast<CWnd&>(dialog) : plain;
    if (!parent.GetSafeHwnd())
        parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, 0);
    return parent;
}

// The order of the reads is the input format: adding, moving or dropping one shifts the meaning of
// all later bytes in saved inputs. Selectors are reduced by a modulus, while flags and colours
// mostly keep their full width.
void FillRecord(Bytes& b, UniButtonTemplate& t)
{
    t.options = b.U32();
    // With WS_POPUP a window would be top-level and escape the GW_CHILD sweep that ends the run.
    t.style = b.U32() & ~static_cast<DWORD>(WS_POPUP);
    t.rect = b.Rect();
    t.styleEx = b.U32();
    t.flags = b.U32();
    t.extendedFlags = b.U32();
    // At most 255 characters. Setting the lowest bit keeps a zero byte from ending the caption
    // early: 0x00 becomes 0x01 and 0x42 becomes 0x43.
    const std::uint8_t captionLength = b.U8();
    for (std::uint8_t i = 0; i < captionLength; ++i)
        t.text[i] = static_cast<char>(b.U8() | 1);
    t.standardDib = Picture(b);
    t.pressedDib = Picture(b);
    t.disabledDib = Picture(b);
    t.placement = b.SmallRect();
    t.genericOffset = b.SmallRect();
    t.genericType = b.U8() % 4;
    t.genericDrawing.type = b.U8() % 4;
    t.genericDrawing.flags = b.U8();
    t.genericDrawing.source = b.SmallRect();
    t.genericDrawing.inner = b.SmallRect();
    t.genericDrawing.borders = b.SmallRect();
    t.genericDrawing.left = b.U8() % 9;
    t.genericDrawing.top = b.U8() % 9;
    t.genericDrawing.right = b.U8() % 9;
    t.genericDrawing.bottom = b.U8() % 9;
    t.genericDrawing.center = static_cast<WORD>(b.U8() % 9);
    t.genericDrawing.quality = b.U8() % 4;
    // The signed byte gives -128 to 127, so both LOGFONT meanings occur: negative for character
    // height, positive for cell height.
    t.font.lfHeight = static_cast<std::int8_t>(b.U8());
    t.font.lfWeight = b.U16() % 1000;
    t.font.lfItalic = b.U8() & 1;
    std::snprintf(t.font.lfFaceName, sizeof t.font.lfFaceName, "%s", (b.U8() & 1) ? "Arial" : "");
    t.textColor = b.U32();
    t.pressedColor = b.U32();
    t.mouseOverColor = b.U32();
    t.hiliteColor = b.U32();
    t.disabledColor = b.U32();
    t.textOffset = b.SmallRect();
    t.textFormat = b.U32();
    t.minimumTextExtent[0] = b.Small();
    t.minimumTextExtent[1] = b.Small();
    t.maximumTextExtent[0] = b.Small();
    t.maximumTextExtent[1] = b.Small();
    t.hiliteDib = Picture(b);
    t.hilitePlacement = b.SmallRect();
    t.furtherDib = Picture(b);
    t.furtherPlacement = b.SmallRect();
    t.secondDib = Picture(b);
    t.secondPlacement = b.SmallRect();
    t.thirdDib = Picture(b);
    t.thirdPlacement = b.SmallRect();
    t.markerDib = Picture(b);
    t.markerPlacement = b.SmallRect();
    t.markerColor = b.U32();
    t.markerRect = b.SmallRect();
    t.markerStyle = b.U8();
    t.simpleBorder.style = b.U16();
    t.simpleBorder.rect = b.SmallRect();
    t.simpleBorder.nBorder = b.U8();
    // Braces evaluate from left to right, so the reads keep their order; the last one takes a full
    // 32-bit value.
    t.simpleBorder.rect2 = RECT{b.Small(), b.Small(), b.Small(), static_cast<LONG>(b.U32())};
    t.borderStyle.style = b.U16();
    t.borderStyle.borderRect = b.SmallRect();
    t.borderStyle.reserved1 = b.U8();
    t.borderStyle.reserved2 = b.U8();
    t.borderStyle.borderColor = b.U32();
    t.borderStyle.reserved3 = b.U8() % 6;
    t.disabledDIBIndex = b.U16();
    t.disabledCheckedDIBIndex = b.U16();
    t.animationDIBIndex = b.U16();
    t.animationHighlightDIBIndex = b.U16();
    t.animationType = RECT{static_cast<LONG>(b.U32()), static_cast<LONG>(b.U32()), b.Small(), b.Small()};
    t.handledKeys = b.U8();
    // Adds zero to three formats. The second index runs from -1 to 4, as a remainder of 0 becomes
    // -1, and two rounds may pick the same place.
    const std::uint8_t formats = b.U8() % 4;
    for (std::uint8_t i = 0; i < formats; ++i) {
        auto* format = new CKVTextFormat;
        format->SetColor(b.U32());
        format->SetOffset(b.SmallRect());
        format->SetFormat(b.U32());
        t.multiFormat.GetOrCreate()->SetFormat(b.U8() % 8, static_cast<int>(b.U8() % 6) - 1, format);
        t.multiFormat.GetOrCreate()->SetText(b.U8() % 8, "fuzz");
    }
    t.iconDib = Picture(b);
    t.iconPlacement = b.SmallRect();
    // Count and index are signed and independent, so negative values and an index beyond the count
    // both reach the button.
    t.iconCount = static_cast<std::int8_t>(b.U8());
    t.iconIndex = static_cast<std::int8_t>(b.U8());
    t.iconOffset = b.SmallRect();
    for (int& value : t.iconAnimation.values)
        value = static_cast<std::int8_t>(b.U8());
}

// Works on a copy of the window handle, since a handler may destroy the window while the button
// object lives on.
void Exercise(CKV_UniButton& button, Bytes& b)
{
    HWND window = button.GetSafeHwnd();
    if (!window)
        return;
    RECT client{};
    ::GetClientRect(window, &client);
    const LPARAM centre = MAKELPARAM((client.left + client.right) / 2, (client.top + client.bottom) / 2);
    button.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    button.SendMessage(WM_SETFOCUS, 0, 0);
    button.SendMessage(WM_MOUSEMOVE, 0, centre);
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, centre);
    // The mouse button stays down while the clock moves 20 times 10, 200 in all; draining after
    // each step lets due timers run one step at a time.
    for (int i = 0; i < 20 && ::IsWindow(window); ++i) {
        lwplatform::test::AdvanceClock(10);
        lwfuzz::Drain();
    }
    if (!::IsWindow(window))
        return;
    button.SendMessage(WM_LBUTTONUP, 0, centre);
    button.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, centre);
    // This ends the double click's press far outside the 400 by 300 parent, unlike the first
    // release at the centre.
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(2000, 2000));
    button.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, centre);
    button.SendMessage(WM_RBUTTONUP, 0, centre);
    // The key takes the route of a message loop, first PreTranslateMessage and then the window,
    // but is sent on even if the first call handled it.
    MSG key{window, WM_KEYDOWN, static_cast<WPARAM>(b.U8()), 1, 0, {0, 0}};
    button.PreTranslateMessage(&key);
    button.SendMessage(WM_KEYDOWN, key.wParam, 1);
    button.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("a longer caption"));
    button.SendMessage(WM_ENABLE, b.U8() & 1, 0);
    button.SendMessage(BM_SETCHECK, b.U8() % 3, 0);
    // The message only claims a size and does not resize the window, so the client rectangle is
    // read again before the last drawing.
    button.SendMessage(WM_SIZE, 0, MAKELPARAM(b.U8(), b.U8()));
    button.SendMessage(WM_KILLFOCUS, 0, 0);
    button.SendMessage(WM_SHOWWINDOW, 0, 0);
    for (int i = 0; i < 10 && ::IsWindow(window); ++i) {
        lwplatform::test::AdvanceClock(40);
        lwfuzz::Drain();
    }
    if (!::IsWindow(window))
        return;
    ::GetClientRect(window, &client);
    HDC screen = ::GetDC(window);
    CDC dc(screen);
    button.DrawButton(&dc, client);
    ::ReleaseDC(window, screen);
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
    // The static initialiser installs the hook once per process. It answers with a fixed colour,
    // so a click that asks for one does not wait for a user.
    static const auto previousHook = lwplatform::SetColorDialogHook(
        [](const lwplatform::ColorDialogRequest&) { return std::optional<COLORREF>(RGB(9, 8, 7)); });
    static_cast<void>(previousHook);
    Bytes b(data, size);
    const bool composing = b.U8() & 1;
    CWnd& parent = ParentOf(composing);
    UniButtonTemplate record;
    FillRecord(b, record);
    const int id = 100 + (b.U8() % 8);
    // A dialog item of that id for the subclassing option, sometimes.
    if (b.U8() & 1)
        ::CreateWindowExA(0, "Button", "item", WS_CHILD | WS_VISIBLE | (b.U8() & 1 ? BS_AUTOCHECKBOX : 0), 4, 4, 60,
                          20, parent.GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    {
        // The inner scope destroys the button before the sweep below, while the record, declared
        // outside, outlives it.
        CKV_UniButton button;
        if (button.ApplyTemplate(&parent, id, &record))
            Exercise(button, b);
    }
    // Anything the button left behind in its parent is gone with it.
    for (HWND child = ::GetWindow(parent.GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(parent.GetSafeHwnd(), GW_CHILD))
        ::DestroyWindow(child);
    // Messages still queued must not run into the next input, which may use the same parent.
    lwfuzz::Drain();
    return 0;
}
