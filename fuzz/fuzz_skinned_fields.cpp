// Fuzz target: the skinned edit, colour frame, spin button, list box, combo box, date field and
// rich edit set up from template
// records filled from the input (numbers, flags, rectangles, colours, the edit's value format;
// pictures are chosen among a few generated ones), then painted, dragged, clicked, wheeled, keyed,
// given typed text from the input and run through their timers.
#include "FuzzSkinnedInput.h"
#include "FuzzWindowHarness.h"

#include "kvgui/Controls/KVColorFrame.h"
#include "kvgui/Controls/KVComboBox.h"
#include "kvgui/Controls/KVDateTimeCtrl.h"
#include "kvgui/Controls/KVRichEditCtrlEx.h"
#include "kvgui/Skin/KVUniButtonTemplate.h"
#include "platform/win32/WinMenu.h"
#include "kvgui/Controls/KVEdit.h"
#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Controls/KVListBox.h"
#include "kvgui/Skin/KVListTemplates.h"
#include "kvgui/Controls/KVSpinButtonCtrl.h"
#include "kvgui/Skin/KVStaticTemplates.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using lwfuzz::Bytes;
using lwfuzz::Library;
using lwfuzz::Picture;

// Turns one input into one skinned control and puts it through a session of use. A Bytes reader
// hands out the input front to back, so the order of the reads is the input format: a read added
// or moved shifts the meaning of the bytes after it. The entry point picks a control, fills its
// template record, applies it to a shared parent window and passes the control to ExerciseField.
// Records are locals declared ahead of their control, so they outlive it. The parent stays for the
// next input, while its children are destroyed at the end of each run.
CWnd& FieldsParent()
{
    static CWnd parent;
    // Runs again if the handle has gone, so an input that destroyed the parent does not spoil the
    // next one.
    if (!parent.GetSafeHwnd())
        parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, 0);
    return parent;
}

DWORD ChildStyle(Bytes& b)
{
    // A window cannot be both popup and child, so one bit is cleared and the other forced:
    // 0x90000000 (popup, visible) becomes 0x50000000 (child, visible). The other style bits stay
    // as the input gave them.
    return (b.U32() & ~static_cast<DWORD>(WS_POPUP)) | WS_CHILD;
}

// Bytes of the input as a text of at most `most` characters (no terminator inside).
std::string FieldsText(Bytes& b, int most)
{
    std::string text;
    // Both ends are possible: with `most` at 40, a byte of 100 gives 100 % 41 = 18 characters, and
    // 41 gives an empty text.
    const int length = b.U8() % (most + 1);
    // Setting the lowest bit keeps a zero out of the text, so c_str() shows its full length; 0x00
    // becomes 0x01 and 'B' becomes 'C'.
    for (int i = 0; i < length; ++i)
        text.push_back(static_cast<char>(b.U8() | 1));
    return text;
}

// Expects a control whose template has been applied, and does nothing without a window. A message
// may make the control destroy its own window, so the handle is saved first and tested again
// between the stages.
void ExerciseField(CWnd& control, Bytes& b)
{
    HWND window = control.GetSafeHwnd();
    if (!window)
        return;
    control.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    // The press lands within 600 by 400, slightly wider than the parent, while the moves below
    // take full 16-bit coordinates; read as signed, 0xFFFF is -1, so a drag can leave the window
    // on any side.
    const LPARAM start = MAKELPARAM(b.U16() % 600, b.U16() % 400);
    control.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, start);
    for (int i = 0, moves = b.U8() % 5; i < moves && ::IsWindow(window); ++i) {
        control.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(b.U16(), b.U16()));
        // Time moves only on the test clock, so timers that fall due during the drag can run here
        // without real waiting.
        lwplatform::test::AdvanceClock(40);
        lwfuzz::Drain();
    }
    if (!::IsWindow(window))
        return;
    // The release goes back to the point of the press, wherever the drag ended.
    control.SendMessage(WM_LBUTTONUP, 0, start);
    // The high word is the signed wheel distance: 0xFF88 means -120, one notch towards the user.
    control.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, b.U16()), start);
    control.SendMessage(0x4E0, b.U16(), 0);
    for (int i = 0, keys = b.U8() % 4; i < keys && ::IsWindow(window); ++i)
        control.SendMessage(WM_KEYDOWN, b.U8(), 0);
    const std::string typed = FieldsText(b, 24);
    for (char c : typed) {
        if (!::IsWindow(window))
            return;
        // Without the cast to unsigned char, a character above 0x7F would be sign-extended where
        // char is signed, and 0xE9 would arrive as a huge wParam.
        control.SendMessage(WM_CHAR, static_cast<unsigned char>(c), 0);
    }
    if (!::IsWindow(window))
        return;
    // SendMessage returns only after the message is handled, so this local keeps the pointer valid
    // long enough.
    const std::string text = FieldsText(b, 40);
    control.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // Sends only the notification; the window's own disabled state is not changed by it.
    control.SendMessage(WM_ENABLE, b.U8() & 1, 0);
    // Width and height run from 0 to 255, so an empty window is among the cases.
    control.SetWindowPos(nullptr, 0, 0, b.U8(), b.U8(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Six steps of 60 advance the clock by 360 in all, ending early if the window goes.
    for (int i = 0; i < 6 && ::IsWindow(window); ++i) {
        lwplatform::test::AdvanceClock(60);
        lwfuzz::Drain();
    }
    if (::IsWindow(window))
        control.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
}

void FillColorFrame(Bytes& b, ColorFrameTemplate& t)
{
    t.options = b.U32();
    t.style = ChildStyle(b);
    t.rect = b.Rect();
    t.flags = b.U32();
    t.graphicDib = Picture(b);
    t.graphicPlacement = b.SmallRect();
    t.graphicFlags = b.U16();
    t.graphicsDib = Picture(b);
    t.graphicsPlacement = b.SmallRect();
    t.graphicsMargins = b.SmallRect();
    t.frameColor = b.U32();
    t.backgroundColor = b.U32();
    t.transparencyColor = b.U32();
    t.captionWidth = b.Small();
    // Read as signed, so 0xF4 gives -12. A negative height asks for a character height, a positive
    // one for a cell height, and zero for the default.
    t.font.lfHeight = static_cast<std::int8_t>(b.U8());
    std::snprintf(t.font.lfFaceName, sizeof t.font.lfFaceName, "%s", "Arial");
    t.captionColor = b.U32();
    // Cuts the text to the field and always terminates it. Passing it through "%s" keeps percent
    // signs in the input from acting as a format.
    std::snprintf(t.caption, sizeof t.caption, "%s", FieldsText(b, 30).c_str());
    t.generic.type = static_cast<WORD>(b.U8() % 8);
    t.generic.source = b.SmallRect();
    t.generic.borders = b.SmallRect();
    t.frameMargins = b.SmallRect();
    t.textOffset = b.SmallRect();
    t.textFormat = b.U32();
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
    CWnd& parent = FieldsParent();
    // Gives 100 to 107, a small range so that ids can coincide with the combo box's buttonId.
    const int id = 100 + (b.U8() % 8);
    // Half the inputs put a plain window with the same id on the parent first, so the template is
    // applied where that id is already taken. The final sweep removes it.
    if (b.U8() & 1)
        ::CreateWindowExA(0, (b.U8() & 1) ? "Edit" : "ListBox", "item", WS_CHILD | WS_VISIBLE, 4, 4, 60, 20,
                          parent.GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    // The static initialiser installs the hooks once per process. They answer without a user, so a
    // menu opened during a run cannot hold it up.
    static const bool hooked = [] {
        // Popup menus answer at once: the first entry or nothing.
        lwplatform::SetPopupMenuHook([](const lwplatform::PopupMenuRequest& r) -> UINT {
            return r.entries.empty() ? 0 : r.entries.front().id;
        });
        lwplatform::SetDateCalendarHook([](const lwplatform::DateCalendarRequest&) {
            return lwplatform::DateCalendarAnswer{};
        });
        return true;
    }();
    (void)hooked;
    // Remainder 3 has no case of its own and reaches the list box under default; a byte of 10 does
    // so.
    switch (b.U8() % 7) {
    case 0: {
        EditTemplate t;
        t.options = b.U32();
        t.style = ChildStyle(b);
        t.rect = b.Rect();
        t.flags = b.U32();
        t.extendedFlags = b.U32();
        for (DWORD& value : t.reserved1)
            value = b.U32();
        t.backgroundColor = b.U32();
        t.textColor = b.U32();
        t.dialogColor = b.U32();
        t.frameDib = Picture(b);
        t.framePlacement = b.SmallRect();
        t.frameMargins = b.SmallRect();
        t.frameFlags = b.U32();
        t.border = b.SmallRect();
        for (DWORD& value : t.reserved3)
            value = b.U32();
        std::snprintf(t.formatText, sizeof t.formatText, "%s", FieldsText(b, 40).c_str());
        t.nonClientEdge = b.SmallRect();
        // Declared before the edit, which receives its address, so the edit is destroyed first.
        KVEditValueTextTable table;
        table.entries = {{0, "Off"}, {1, "On"}};
        table.numberFormat = FieldsText(b, 12);
        CKV_Edit edit(nullptr, KVE_FLG_TEMPEDIT, 0);
        if (b.U8() & 1)
            edit.SetValueTextTable(&table);
        if (edit.ApplyTemplate(&parent, id, &t)) {
            // The signed cast and the division give negative and fractional values: 10 becomes
            // about 1.43 and 0xFFFFFFF9 becomes -1.
            edit.SetValue(static_cast<double>(static_cast<int>(b.U32())) / 7.0, nullptr, true);
            ExerciseField(edit, b);
            (void)edit.GetEditText();
            (void)edit.GetControlValue(0, 0);
        }
        break;
    }
    case 1: {
        ColorFrameTemplate t;
        FillColorFrame(b, t);
        CKV_ColorFrame frame;
        if (frame.ApplyTemplate(&parent, id, &t))
            ExerciseField(frame, b);
        break;
    }
    case 2: {
        SpinButtonTemplate t;
        t.options = b.U32();
        t.style = ChildStyle(b);
        t.rect = b.Rect();
        t.flags = b.U32();
        t.correction = b.SmallRect();
        for (int i = 0; i < 6; ++i) {
            t.dibs[i] = Picture(b);
            t.placements[i] = b.SmallRect();
            t.borders[i] = b.SmallRect();
        }
        CKV_SpinButtonCtrl spin;
        if (spin.ApplyTemplate(&parent, id, &t)) {
            // The index runs from -2 to 253 although the record holds six pictures, so values
            // outside the valid range are tried too.
            spin.SetImage(static_cast<int>(b.U8()) - 2, Picture(b), nullptr, nullptr);
            ExerciseField(spin, b);
        }
        break;
    }
    case 4: {
        ComboBoxTemplate t;
        t.options = b.U32();
        t.style = ChildStyle(b);
        t.rect = b.Rect();
        t.flags = b.U32();
        t.standardDib = Picture(b);
        t.pressedDib = Picture(b);
        t.comboDIBPlacement = b.SmallRect();
        t.buttonDIBPlacement = b.SmallRect();
        t.buttonId = 100 + (b.U8() % 8);
        t.leftPixels = b.Small();
        t.menuAlign = b.U8() % 4;
        t.menuBreakString = FieldsText(b, 4).c_str();
        CKV_ComboBox combo;
        if (combo.ApplyTemplate(&parent, id, &t) && combo.GetSafeHwnd()) {
            for (int i = 0, n = b.U8() % 10; i < n; ++i) {
                const int at = combo.AddString(FieldsText(b, 16).c_str());
                // A negative result means the string was not added, so there is no item to attach
                // data to.
                if (at >= 0)
                    combo.SetItemData(at, b.U32());
            }
            // Selects -1 to 10 among at most nine items: -1 means no selection, and the upper
            // values can lie past the end.
            combo.SetCurSel(static_cast<int>(b.U8() % 12) - 1);
            combo.ShowMenu();
            combo.SelectNext(b.U8() % 12);
            combo.SelectPrevious(b.U8() % 12);
            ExerciseField(combo, b);
            if (CKV_UniButton* button = combo.GetButton())
                if (button->GetSafeHwnd())
                    ExerciseField(*button, b);
        }
        // A second combo from the same record with the button's further looks and the custom
        // background, read from what is left.
        t.disabledDib = Picture(b);
        t.comboDisabledDIBPlacement = b.SmallRect();
        t.hiliteDib = Picture(b);
        t.comboMouseOverDIBPlacement = b.SmallRect();
        t.buttonBorder.value = b.U32();
        t.buttonBorder.rect = b.SmallRect();
        t.buttonBorder.small = static_cast<WORD>(b.U8());
        for (DWORD& v : t.buttonBorder.values)
            v = b.U32();
        t.buttonTextOffset = b.SmallRect();
        t.buttonTextFormat = b.U32();
        t.customBackgroundDib = Picture(b);
        t.customBackground.source = b.SmallRect();
        t.customBackground.borders = b.SmallRect();
        t.customBackground.center = static_cast<WORD>(b.U8() % 8);
        // The mask lets the input add only these five options; bits already set in the record stay
        // set.
        t.options |= b.U32() & (KVCB_OPT_SETDISABLED | KVCB_OPT_MOUSEOVERSTATE | KVCB_OPT_BORDERSTYLE |
                                KVCB_OPT_BUTTONTEXTOFFSET | KVCB_OPT_CUSTOMCOMBO);
        CKV_ComboBox further;
        // The first combo is still in scope, so the second takes the next id.
        if (further.ApplyTemplate(&parent, id + 1, &t) && further.GetSafeHwnd()) {
            further.AddString(FieldsText(b, 16).c_str());
            further.ShowMenu();
            // Disabled before the repaint, so that the disabled look is what gets drawn.
            further.EnableWindow(FALSE);
            further.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
            lwfuzz::Drain();
        }
        break;
    }
    case 5: {
        UniButtonTemplate button;
        SpinButtonTemplate spin;
        spin.options = b.U32();
        spin.flags = b.U32();
        DateTimeTemplate t;
        t.options = b.U32();
        t.rect = b.Rect();
        // This control takes its parent and id from the record, not as arguments to ApplyTemplate.
        t.parent = parent.GetSafeHwnd();
        t.id = id;
        t.style = ChildStyle(b);
        t.flags = b.U32();
        t.dropdownTemplate = (b.U8() & 1) ? &button : nullptr;
        t.spinTemplate = (b.U8() & 1) ? &spin : nullptr;
        t.backgroundDib = Picture(b);
        t.background.source = b.SmallRect();
        t.nonclientedge = b.SmallRect();
        CKV_DateTimeCtrl date;
        if (date.ApplyTemplate(&t))
            ExerciseField(date, b);
        break;
    }
    case 6: {
        ScrollBarTemplate bar;
        bar.style = ChildStyle(b);
        RichEditTemplate t;
        t.options = b.U32();
        t.style = ChildStyle(b);
        t.rect = b.Rect();
        t.flags = b.U32();
        t.colorBackground = b.U32();
        t.scrollBarSize[0] = b.Small();
        t.scrollBarSize[1] = b.Small();
        // Each direction chooses for itself, so both, one or neither may point to the same bar
        // record.
        t.scrollBarH.templateData = (b.U8() & 1) ? &bar : nullptr;
        t.scrollBarV.templateData = (b.U8() & 1) ? &bar : nullptr;
        t.scrollBarV.style = ChildStyle(b);
        CKV_RichEditCtrlEx rich;
        if (rich.ApplyTemplate(&parent, id, &t))
            ExerciseField(rich, b);
        break;
    }
    default: {
        ScrollBarTemplate bar;
        bar.style = ChildStyle(b);
        ListBoxTemplate t;
        t.options = b.U32();
        t.style = ChildStyle(b);
        t.rect = b.Rect();
        t.flags = b.U32();
        t.backgroundColor = b.U32();
        t.textColor = b.U32();
        // Takes all 32 bits, so zero, negative and enormous heights occur.
        t.itemHeight = static_cast<int>(b.U32());
        t.vScrollBar = (b.U8() & 1) ? &bar : nullptr;
        t.hScrollBar = (b.U8() & 1) ? &bar : nullptr;
        CKV_ListBox list;
        if (list.ApplyTemplate(&parent, id, &t) && list.GetSafeHwnd()) {
            for (int i = 0, n = b.U8() % 12; i < n; ++i)
                list.AddString(FieldsText(b, 20).c_str());
            list.UpdateScrollBars();
            ExerciseField(list, b);
        }
        break;
    }
    }
    // Asks for the first child afresh each time, because destroying one window may take others
    // with it and leave a saved sibling handle stale.
    for (HWND child = ::GetWindow(parent.GetSafeHwnd(), GW_CHILD); child;
         child = ::GetWindow(parent.GetSafeHwnd(), GW_CHILD))
        ::DestroyWindow(child);
    // Handles what the destruction left queued, so that it does not run into the next input.
    lwfuzz::Drain();
    return 0;
}
