// Fuzz target: the skinned report list with its modes, looks, columns, rows and own scroll bars
// set from the input, then driven by window messages whose codes and parameters come from the
// input (scroll codes and positions, the wheel, keys, clicks), by row insertions, deletions and
// selections, column widths, and by repaints into its layer.
#include "FuzzSkinnedInput.h"
#include "FuzzWindowHarness.h"

#include "kvgui/Controls/KVListCtrl.h"
#include "kvgui/Controls/KVScrollBar.h"

#include <string>

namespace {

using lwfuzz::Bytes;

// The parent window outlives a single input: it is created on the first call and created again
// only when its handle is gone, so later inputs reuse it.
CWnd& ListFuzzParent()
{
    static CWnd parent;
    if (!parent.GetSafeHwnd())
        parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, 0);
    return parent;
}

std::string ListFuzzText(Bytes& b)
{
    // The length is 0 to 23, so a byte of 30 gives 6 characters. Setting the lowest bit keeps zero
    // bytes out (0x00 becomes 0x01, 0x40 becomes 0x41), so c_str() hands over the whole length.
    std::string text(b.U8() % 24, 'x');
    for (char& c : text)
        c = static_cast<char>(b.U8() | 1);
    return text;
}

// An own bar of the list, plain or made of parts, or none.
CKV_ScrollBar* ListFuzzBar(Bytes& b, CWnd& parent, bool vertical)
{
    // A first byte divisible by three means no bar, and the caller passes that null on to
    // SetOwnScrollBars.
    if (b.U8() % 3 == 0)
        return nullptr;
    auto* bar = new CKV_ScrollBar;
    const RECT r = b.Rect();
    // The control id is 200 for the horizontal bar and 201 for the vertical one, so the two differ
    // under their shared parent.
    if (!bar->Create(WS_CHILD | (vertical ? SBS_VERT : SBS_HORZ) | ((b.U8() & 1) ? WS_VISIBLE : 0), r, &parent,
                     static_cast<UINT>(200 + vertical))) {
        // A bar whose window could not be created never reaches the list, so it is freed here.
        delete bar;
        return nullptr;
    }
    return bar;
}

void ListFuzzSteps(CKV_ListCtrl& list, Bytes& b)
{
    // At most 64 steps run, and a zero byte ends them sooner. Operation 0 is therefore reached
    // through 12, 24 and other nonzero multiples of 12.
    for (int step = 0; step < 64; ++step) {
        const std::uint8_t op = b.U8();
        if (op == 0)
            break;
        switch (op % 12) {
        case 0:
            list.SendMessage(WM_HSCROLL, MAKEWPARAM(b.U8() % 10, b.U16()), 0);
            break;
        case 1:
            list.SendMessage(WM_VSCROLL, MAKEWPARAM(b.U8() % 10, b.U16()), 0);
            break;
        case 2:
            list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, b.U16()), 0);
            break;
        case 3:
            list.SendMessage(WM_KEYDOWN, b.U8(), 0);
            break;
        case 4: {
            // The index is not tied to the current row count, so insertions, deletions and
            // selections also arrive with rows that do not exist.
            const int at = b.U8() % 48;
            list.InsertItem(at, ListFuzzText(b).c_str());
            break;
        }
        case 5:
            list.DeleteItem(b.U8() % 48);
            break;
        case 6:
            list.SetRowSelected(b.U8() % 48, b.U8() & 1);
            break;
        case 7:
            list.SendMessage(LVM_SETCOLUMNWIDTH, b.U8() % 5, MAKELPARAM(b.U16(), 0));
            break;
        case 8:
            list.UpdateScrollState(b.U8() & 1);
            break;
        case 9:
            list.RedrawVisible();
            break;
        case 10: {
            const POINT p{static_cast<LONG>(b.U8()), static_cast<LONG>(b.U8())};
            list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
            list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
            break;
        }
        // Only remainder 11 lands here; the repaint follows whether or not the rows were cleared.
        default:
            if (b.U8() & 1)
                list.DeleteAllItems();
            list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            break;
        }
        lwfuzz::Drain();
        // A step may leave the list without a window; the remaining steps need one, so they are
        // dropped.
        if (!list.GetSafeHwnd())
            return;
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
    CWnd& parent = ListFuzzParent();
    {
        // The list lives in an inner block so that it is destroyed before the last Drain.
        CKV_ListCtrl list;
        // The input picks only the low 16 style bits, which Win32 leaves to the control class;
        // child and visible stay set.
        const DWORD style = WS_CHILD | WS_VISIBLE | (b.U32() & 0xFFFFu);
        if (list.Create(style, b.Rect(), &parent, 100)) {
            const int columns = b.U8() % 5;
            for (int c = 0; c < columns; ++c)
                list.InsertColumn(c, ListFuzzText(b).c_str(), b.U8() % 3, b.U16() % 2048, c);
            const int rows = b.U8() % 48;
            for (int r = 0; r < rows; ++r) {
                list.InsertItem(r, ListFuzzText(b).c_str());
                // InsertItem has already set the text of column 0, so the other cells start at 1.
                for (int c = 1; c < columns; ++c)
                    list.SetItemText(r, c, ListFuzzText(b).c_str());
            }
            list.SetModeFlags(b.U8() & CKV_ListCtrl::kCustomColors);
            list.SetRowsAsSteps(b.U8() & 1);
            list.SetFullRect(b.Rect());
            if (CKV_DIB* picture = lwfuzz::Picture(b))
                list.SetBackground(*picture);
            list.SetRowColors(b.U32(), b.U32());
            list.SetSelectedColors(b.U32(), b.U32());
            list.SetTextOffset(b.Value(), b.Value());
            CKV_ScrollBar* vertical = ListFuzzBar(b, parent, true);
            CKV_ScrollBar* horizontal = ListFuzzBar(b, parent, false);
            list.SetOwnScrollBars(vertical, horizontal);
            if (b.U8() & 1) {
                list.SetHeaderOwnerDrawn(b.U8() & 1);
                if (CKV_DIB* picture = lwfuzz::Picture(b))
                    list.GetSkinHeader().SetBackground(*picture);
                list.GetSkinHeader().SetTextOffset(b.Value(), b.Value());
                list.GetSkinHeader().SetColor(b.U32());
            }
            list.SetLayerMode(b.U8() & 1);
            ListFuzzSteps(list, b);
            // This is also reached when the steps stopped early because the window was gone.
            list.SetLayerMode(false);
        }
    }
    lwfuzz::Drain();
    return 0;
}
