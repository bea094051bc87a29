// Fuzz target: the tree list driven by the input as its owner and its window messages would drive
// it: insertions under and after any live or special handle (refused ones included), deletions,
// unlinks and re-insertions anywhere, sorts, expansions, states, layout modes, sizes and
// rectangles that may be zero or extreme, header notifications with any column, label edits
// closed in any way, painting, tile labels wrapped into any rectangle, and the input of the window:
// mouse buttons, moves, double clicks, keys, the wheel and the timers at any point, with scrolling,
// selection, rubber bands and drag and drop following from them.
#include "FuzzWindowHarness.h"

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Controls/KVTreeListCtrl.h"
#include "platform/mfc/CWinApp.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t U8() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::uint32_t U32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(U8()) << (8 * i);
        return v;
    }
    int Small() { return static_cast<std::int8_t>(U8()) * 4; }
    int Value()
    {
        switch (U8() % 6) {
        case 0: return INT32_MIN;
        case 1: return INT32_MAX;
        case 2: return 0;
        case 3: return -1;
        default: return Small();
        }
    }
    RECT Rect() { return RECT{Small(), Small(), Small() + 300, Small() + 300}; }
    std::string Text()
    {
        std::string s;
        const int n = U8() % 90;
        for (int i = 0; i < n; ++i) {
            const std::uint8_t c = U8();
            s += static_cast<char>(c ? c : ' ');
        }
        return s;
    }
    bool Done() const { return m_at >= m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

CWnd& Parent()
{
    // The framework's map of temporary window objects must outlive the application object, whose
    // destructor empties it: made first, it is destroyed last.
    CWnd::DeleteTempMap();
    static CWinApp app("fuzz_tree_list");
    static CWnd parent;
    if (!parent.GetSafeHwnd())
        parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, 0);
    return parent;
}

// Dispatches what the step queued but the paint, which waits for every fourth step (and the end):
// a paint after each of up to 400 steps would take most of the time of an input.
void DrainBut(UINT skipped)
{
    MSG msg;
    for (int i = 0; i < 2000 && (PeekMessageA(&msg, nullptr, 0, skipped - 1, PM_REMOVE) ||
                                 PeekMessageA(&msg, nullptr, skipped + 1, 0xFFFFFFFF, PM_REMOVE));
         ++i)
        DispatchMessageA(&msg);
}

int Compare(LPARAM a, LPARAM b, int column) { return static_cast<int>((a ^ column) % 7) - static_cast<int>(b % 5); }

int Text(LPARAM data, char* buffer, int size, const char* key, UINT* format)
{
    std::snprintf(buffer, static_cast<size_t>(size), "%ld %s", static_cast<long>(data % 1000), key);
    *format = static_cast<UINT>(data);
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Besides the window system and the fonts, the application object, the parent and a first tree
// (its class, its faces and its painting) start here: one run over every byte value.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwfuzz::WarmUpWindows();
    std::uint8_t every[256];
    for (int i = 0; i < 256; ++i)
        every[i] = static_cast<std::uint8_t>(i);
    LLVMFuzzerTestOneInput(every, sizeof every);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    lwfuzz::FuzzParent();
    Bytes b(data, size);
    CWnd& parent = Parent();
    const RECT r{0, 0, 200 + b.U8(), 150 + b.U8()};
    auto* tree = static_cast<CKVTreeListCtrl*>(CreateTreeListCtrl(&parent, &r, nullptr, nullptr, 5, 0, 0, 0));
    if (!tree)
        return 0;
    tree->SetNotify(0x9100, &parent);
    tree->SetExStyle(b.U32() & ~static_cast<DWORD>(KVTVX_USE_FOREGROUND_CLIPPING | KVTVX_CUSTOM_FOREGROUND_CLIPPING));
    tree->SetStyle(b.U32() & ~static_cast<DWORD>(KVTV_OWNERDRAW_BG | KVTV_OWNERDRAW_FG));
    std::vector<HTREEITEM> live; // linked or unlinked, never freed
    std::vector<HTREEITEM> unlinked;
    const HTREEITEM specials[] = {nullptr, TVI_ROOT, TVI_FIRST, TVI_LAST, TVI_SORT};
    auto pick = [&]() -> HTREEITEM {
        const std::uint8_t c = b.U8();
        if (live.empty() || c < 40)
            return specials[c % 5];
        return live[c % live.size()];
    };
    auto forgetFreed = [&]() {
        // Items freed by a deletion are those no longer reachable from the root or an unlinked top.
        std::vector<HTREEITEM> reachable;
        std::vector<HTREEITEM> tops = unlinked;
        tops.push_back(TVI_ROOT);
        for (HTREEITEM top : tops) {
            if (top != TVI_ROOT)
                reachable.push_back(top);
            std::vector<HTREEITEM> stack;
            for (HTREEITEM h = tree->GetChildItem(top); h; h = tree->GetNextSiblingItem(h))
                stack.push_back(h);
            while (!stack.empty()) {
                HTREEITEM h = stack.back();
                stack.pop_back();
                reachable.push_back(h);
                for (HTREEITEM c = tree->GetChildItem(h); c; c = tree->GetNextSiblingItem(c))
                    stack.push_back(c);
            }
        }
        live = reachable;
    };
    CKV_LabelDlg* edit = nullptr;
    for (int step = 0; step < 400 && !b.Done(); ++step) {
        switch (b.U8() % 20) {
        case 0:
        case 1:
        case 2: {
            HTREEITEM h = tree->InsertItemWithState(b.Text().c_str(), b.Value(), b.U32(), pick(), pick());
            if (h)
                live.push_back(h);
            break;
        }
        case 3: {
            HTREEITEM h = pick();
            if (h && h != TVI_ROOT && std::find(unlinked.begin(), unlinked.end(), h) != unlinked.end())
                break; // an unlinked top is never deleted: its element would be lost
            tree->DeleteItem(h);
            forgetFreed();
            if (edit && !tree->GetOpenLabelEdit())
                edit = nullptr;
            break;
        }
        case 4: {
            HTREEITEM h = pick();
            if (tree->UnlinkItem(h))
                unlinked.push_back(h);
            break;
        }
        case 5:
            if (!unlinked.empty()) {
                const size_t i = b.U8() % unlinked.size();
                if (tree->InsertElement(CKVTreeListCtrl::Element(unlinked[i]), pick(), pick()))
                    unlinked.erase(unlinked.begin() + static_cast<long>(i));
            }
            break;
        case 6: tree->SortChildrenEx(pick(), b.U8() & 1, b.U8() & 1, 0); break;
        case 7:
            tree->SetTextCallback(b.U8() & 1 ? Text : nullptr);
            tree->SortChildrenByColumnEx(pick(), b.Value(), b.U8() & 1, b.U8() & 1, b.U8() & 1 ? Compare : nullptr);
            break;
        case 8: tree->ExpandEx(pick(), b.U8() % 4 == 3 ? TVE_COLLAPSERESET : b.U8() % 4, b.U8() & 1); forgetFreed(); break;
        case 9: tree->ModifyItemState(pick(), b.U32(), b.U32()); break;
        case 10:
            tree->SetLayoutModeEx(b.U8() % 5, b.U8() & 1);
            tree->SetFlow(b.U8() % 3);
            tree->SetTileSize(b.Value(), b.Value());
            tree->SetItemHeight(b.Value());
            tree->SetIndent(static_cast<UINT>(b.Value()));
            break;
        case 11: {
            const RECT rect = b.Rect();
            tree->SetRect(b.U32() & 0x8000001F, &rect);
            break;
        }
        case 12: {
            CHeadCtrlEx* header = tree->GetHeaderCtrl();
            if (!header) {
                tree->InsertColumn(b.Value(), b.Value());
                break;
            }
            tree->InsertColumn(b.Value(), b.Value());
            static const UINT codes[] = {HDN_BEGINDRAG, HDN_ENDDRAG, HDN_BEGINTRACK, HDN_TRACK, HDN_ITEMCHANGED,
                                         HDN_ITEMCLICK};
            NMHEADERA nm{};
            nm.hdr.hwndFrom = header->m_hWnd;
            nm.hdr.idFrom = CKVTreeListCtrl::kHeaderId;
            nm.hdr.code = codes[b.U8() % 6];
            nm.iItem = b.Value();
            tree->SendMessage(WM_NOTIFY, CKVTreeListCtrl::kHeaderId, reinterpret_cast<LPARAM>(&nm));
            header->SetColumnState(b.Value(), b.U32(), b.Value());
            header->SetHotState(b.Value());
            header->SetPressedState(b.Value());
            break;
        }
        case 13: {
            HTREEITEM h = pick();
            if (!edit && h && !CKVTreeListCtrl::IsSpecial(h)) {
                const RECT rect = b.Rect();
                edit = tree->EditLabel(h, b.U8() & 1 ? b.Text().c_str() : nullptr, b.U8() & 1 ? &rect : nullptr);
            } else if (edit && tree->GetOpenLabelEdit() == edit) {
                edit->Close(b.U8() & 1);
                edit = nullptr;
            }
            break;
        }
        case 14: tree->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); break;
        case 16: {
            static const UINT mouse[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE, WM_LBUTTONDBLCLK,
                                         WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_MOUSELEAVE};
            const UINT message = mouse[b.U8() % 8];
            const WPARAM keys = b.U8() & (MK_LBUTTON | MK_SHIFT | MK_CONTROL);
            tree->SendMessage(message, keys, MAKELPARAM(b.Small(), b.Small()));
            forgetFreed();
            break;
        }
        case 17: {
            static const WPARAM keys[] = {VK_BACK, VK_RETURN, VK_SPACE, VK_PRIOR, VK_NEXT, VK_UP, VK_DOWN,
                                          VK_LEFT, VK_RIGHT, VK_DELETE, VK_ADD, VK_SUBTRACT};
            static const UINT messages[] = {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP};
            tree->SendMessage(messages[b.U8() % 4], keys[b.U8() % 12], b.U32());
            forgetFreed();
            if (edit && !tree->GetOpenLabelEdit())
                edit = nullptr;
            break;
        }
        case 18:
            switch (b.U8() % 7) {
            case 0: tree->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, b.Value()), MAKELPARAM(b.Small(), b.Small())); break;
            case 1: tree->SetScrollPosition(POINT{b.Value(), b.Value()}, b.U8() & 1); break;
            case 2: tree->EnsureVisibleEx(pick(), b.U8() & 1); break;
            case 3: tree->SetTopItem(pick()); break;
            case 4: tree->ScrollByPage(b.U8() & 1, nullptr); break;
            case 5: tree->ScrollLines(b.U8() & 1, b.U8() & 1, b.Small()); break;
            default: tree->SetFaderFlags(b.U8() & 1, b.U8() & 1, b.U32(), b.U32()); break;
            }
            break;
        case 19:
            switch (b.U8() % 4) {
            case 0: tree->SendMessage(WM_TIMER, 1 + b.U8() % 3, 0); break;
            case 1: tree->SetHoverNotify(b.U8() & 1, b.U32()); break;
            case 2: tree->SelectItemEx(pick(), b.U8() & 1); break;
            default: tree->DrawGridDropMarker(b.Value(), b.Value()); break;
            }
            break;
        default: {
            HDC dc = ::CreateCompatibleDC(nullptr);
            const std::string text = b.Text();
            const RECT rect{0, 0, b.Small(), b.Small()};
            CKVTreeListCtrl::WrapLabel(dc, rect, text.c_str(), b.U8() & 1);
            ::DeleteDC(dc);
            break;
        }
        }
        if (step % 4 == 3)
            lwfuzz::Drain();
        else
            DrainBut(WM_PAINT);
    }
    lwfuzz::Drain();
    for (HTREEITEM h : unlinked)
        tree->InsertElement(CKVTreeListCtrl::Element(h), TVI_ROOT, TVI_LAST);
    DestroyTreeListCtrl(tree);
    lwfuzz::Drain();
    return 0;
}
