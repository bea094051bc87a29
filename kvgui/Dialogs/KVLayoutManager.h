// Keeps the child windows of a skinned dialog in place when the dialog changes size. Each anchor
// ties the edges of one window to sides of a reference window (or of the host window's client
// area) or to a percentage of the reference's size, with offsets, and may centre the window.
//
// Windows are named by handle and looked up when the layout is applied: a control taken down
// while the dialog lives is passed over. Every anchor is stored with its mirror (window and
// reference swapped, side ties turned round) as one pair; mirrors are never applied, they only
// widen the redraw to the reference windows and take part in the test for records already present.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <optional>
#include <vector>

class CObject;
class CWnd;

struct AnchorRecord {
    HWND window = nullptr;
    HWND reference = nullptr;
    // Left-edge tie in bits 24..31, top 16..23, right 8..15, bottom 0..7.
    std::uint32_t ties = 0;
    std::uint32_t sizeFlags = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool operator==(const AnchorRecord&) const = default;
    UINT Tie(int edge) const { return (ties >> (24 - 8 * edge)) & 0xFF; }
};

class CKVLayoutManager {
public:
    CKVLayoutManager();
    virtual ~CKVLayoutManager() = default;

    // False for an object that is not a window; the current set becomes 0.
    bool SetHostWindow(CObject* window);
    bool SelectLayoutSet(std::uint32_t set);
    // False for ties that do not fit their edges or a set beyond the next new one.
    bool AddAnchor(std::uint32_t set, CWnd* reference, CWnd* window, UINT leftTie, UINT topTie, UINT rightTie,
                   UINT bottomTie, UINT sizeFlags, int left, int top, int right, int bottom);
    // Places the anchored windows of the current set, then redraws every window involved.
    virtual bool ApplyLayout(int width, int height);

    std::uint32_t GetSetCount() const { return static_cast<std::uint32_t>(m_sets.size()); }
    // The records of a set in stored order (anchors and mirrors); empty for an unknown set.
    std::vector<AnchorRecord> GetRecords(std::uint32_t set) const;

private:
    struct Pair {
        std::optional<AnchorRecord> anchor;
        std::optional<AnchorRecord> mirror;
    };
    static AnchorRecord MirrorOf(const AnchorRecord& anchor);

    HWND m_host = nullptr;
    std::uint32_t m_current = 0;
    std::vector<std::vector<Pair>> m_sets;
};
