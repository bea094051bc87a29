/*
 * Records edge ties between windows and later replays them to place those windows. Anchors collect
 * in numbered sets, where each is checked, packed and paired with its mirror. Applying the current
 * set runs in two passes, first moving windows without painting, then redrawing those the records
 * name. Handles are tested again at that point, so records may outlive their windows.
 */
#include "kvgui/Dialogs/KVLayoutManager.h"

#include "kvgui/Controls/KVControlIdentification.h"
#include "kvgui/Skin/KVDialogUtilities.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "platform/mfc/CWnd.h"

namespace {

constexpr std::size_t kSetRoom = 10;

// Ties of 1, 2, 3 and 4 pack to 0x01020304, from which Tie(1) shifts down by 16 and gets 2 back.
// Bits above the low eight of a tie are lost.
std::uint32_t PackTies(UINT left, UINT top, UINT right, UINT bottom)
{
    return ((left & 0xFF) << 24) | ((top & 0xFF) << 16) | ((right & 0xFF) << 8) | (bottom & 0xFF);
}

HWND HandleOf(const CWnd* window)
{
    return window ? window->GetSafeHwnd() : nullptr;
}

} // namespace

CKVLayoutManager::CKVLayoutManager()
{
    // Set 0 exists from the start, so the reset in SetHostWindow always lands on a valid set.
    m_sets.emplace_back().reserve(kSetRoom);
}

bool CKVLayoutManager::SetHostWindow(CObject* window)
{
    auto* host = dynamic_cast<CWnd*>(window);
    if (!host)
        return false;
    // Only the handle is kept, so the window must already be created; with a null handle, anchors
    // without a reference are passed over.
    m_host = host->GetSafeHwnd();
    m_current = 0;
    return true;
}

bool CKVLayoutManager::SelectLayoutSet(std::uint32_t set)
{
    if (set >= m_sets.size())
        return false;
    m_current = set;
    return true;
}

AnchorRecord CKVLayoutManager::MirrorOf(const AnchorRecord& a)
{
    AnchorRecord m;
    m.window = a.reference;
    m.reference = a.window;
    m.sizeFlags = a.sizeFlags;
    UINT tie[4] = {};
    int offset[4] = {};
    auto set = [&](int edge, UINT value, int off) {
        tie[edge] = value;
        offset[edge] = off;
    };
    // If the window's left edge is tied to the reference's right with offset 5, the mirror ties
    // the reference's right edge to the window's left with -5. Ties matching no side leave zeros,
    // and when two ties land on one mirror edge the later test wins.
    if (a.Tie(0) == KVGUI_LEFT)
        set(0, KVGUI_LEFT, -a.left);
    if (a.Tie(0) == KVGUI_RIGHT)
        set(2, KVGUI_LEFT, -a.left);
    if (a.Tie(1) == KVGUI_TOP)
        set(1, KVGUI_TOP, -a.top);
    if (a.Tie(1) == KVGUI_BOTTOM)
        set(3, KVGUI_TOP, -a.top);
    if (a.Tie(2) == KVGUI_RIGHT)
        set(2, KVGUI_RIGHT, -a.right);
    if (a.Tie(2) == KVGUI_LEFT)
        set(0, KVGUI_RIGHT, -a.right);
    if (a.Tie(3) == KVGUI_BOTTOM)
        set(3, KVGUI_BOTTOM, -a.bottom);
    if (a.Tie(3) == KVGUI_TOP)
        set(1, KVGUI_BOTTOM, -a.bottom);
    m.ties = PackTies(tie[0], tie[1], tie[2], tie[3]);
    m.left = offset[0];
    m.top = offset[1];
    m.right = offset[2];
    m.bottom = offset[3];
    return m;
}

bool CKVLayoutManager::AddAnchor(std::uint32_t set, CWnd* reference, CWnd* window, UINT leftTie, UINT topTie,
                                 UINT rightTie, UINT bottomTie, UINT sizeFlags, int left, int top, int right,
                                 int bottom)
{
    constexpr UINT kVertical = KVGUI_TOP | KVGUI_BOTTOM;
    constexpr UINT kHorizontal = KVGUI_LEFT | KVGUI_RIGHT;
    if ((leftTie & kVertical) || (rightTie & kVertical) || (topTie & kHorizontal) || (bottomTie & kHorizontal))
        return false;
    if (set > m_sets.size())
        return false;
    // Sets grow one at a time: with one set present, 1 creates the second and 2 is refused.
    if (set == m_sets.size())
        m_sets.emplace_back().reserve(kSetRoom);
    AnchorRecord anchor;
    anchor.window = HandleOf(window);
    anchor.reference = HandleOf(reference);
    anchor.ties = PackTies(leftTie, topTie, rightTie, bottomTie);
    anchor.sizeFlags = sizeFlags;
    anchor.left = left;
    anchor.top = top;
    anchor.right = right;
    anchor.bottom = bottom;
    const AnchorRecord mirror = MirrorOf(anchor);
    std::vector<Pair>& records = m_sets[set];
    // Anchors and mirrors are both searched, so adding the exact reverse of a stored anchor stores
    // nothing yet still succeeds; the direction added first is the one applied.
    auto present = [&](const AnchorRecord& record) {
        for (const Pair& pair : records)
            if (pair.anchor == record || pair.mirror == record)
                return true;
        return false;
    };
    Pair pair;
    if (!present(anchor))
        pair.anchor = anchor;
    if (!present(mirror))
        pair.mirror = mirror;
    if (pair.anchor || pair.mirror)
        records.push_back(pair);
    return true;
}

bool CKVLayoutManager::ApplyLayout(int, int)
{
    if (m_current >= m_sets.size())
        return true;
    // The copy keeps both loops valid if moving a window leads to a change in the set.
    const std::vector<Pair> records = m_sets[m_current];
    for (const Pair& pair : records) {
        if (!pair.anchor)
            continue;
        const AnchorRecord& a = *pair.anchor;
        if (!a.window || !IsWindow(a.window))
            continue;
        const AlignAnchors anchors{{a.Tie(0), a.Tie(1), a.Tie(2), a.Tie(3)}};
        const AlignValues values{{a.left, a.top, a.right, a.bottom}};
        if (a.reference) {
            // A destroyed reference skips the anchor instead of falling back to the host.
            if (IsWindow(a.reference))
                AlignWindowToControl(a.window, a.reference, anchors, a.sizeFlags, values, SWP_NOREDRAW, nullptr);
        } else if (m_host && IsWindow(m_host)) {
            AlignWindowInClient(a.window, m_host, anchors, a.sizeFlags, values, SWP_NOREDRAW, nullptr);
        }
    }
    auto redraw = [](HWND window) {
        if (!window || !IsWindow(window))
            return;
        if (auto* control = dynamic_cast<CIKV_ControlIdentification*>(CWnd::FromHandlePermanent(window)))
            control->Redraw(0);
        else
            InvalidateRect(window, nullptr, FALSE);
    };
    for (const Pair& pair : records) {
        if (pair.anchor)
            redraw(pair.anchor->window);
        if (pair.mirror)
            redraw(pair.mirror->window);
    }
    return true;
}

std::vector<AnchorRecord> CKVLayoutManager::GetRecords(std::uint32_t set) const
{
    std::vector<AnchorRecord> out;
    if (set >= m_sets.size())
        return out;
    // Omitted duplicates leave no gap, so a position does not tell anchor from mirror.
    for (const Pair& pair : m_sets[set]) {
        if (pair.anchor)
            out.push_back(*pair.anchor);
        if (pair.mirror)
            out.push_back(*pair.mirror);
    }
    return out;
}
