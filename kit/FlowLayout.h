// FlowLayout: one row (horizontal) or one column (vertical) of the visible children in child
// order, separated and surrounded by gaps. A row stretches its children to the row's height less
// the gaps, a column to the column's width less the gaps, both within each child's constraints;
// nothing wraps, children simply run past the container's edge.
#pragma once

#include "kit/GLayoutManager.h"

#include <cstdint>

class FlowLayout : public GLayoutManager {
public:
    enum : std::uint8_t { Horizontal = 0, Vertical = 1 };
    // Alignment along each axis.
    enum : std::uint8_t { AlignStart = 0, AlignEnd = 1, AlignCenter = 2 };

    FlowLayout(std::uint8_t orientation, std::uint8_t hAlign, std::uint8_t vAlign, int hgap, int vgap);

    GSize GetPreferredSize(GcContainer& container) override;
    int GetWidthForHeight(GcContainer& container, int height) override;
    int GetHeightForWidth(GcContainer& container, int width) override;
    void DoLayout(GcContainer& container) override;
    // "orientation" ("horizontal" or "vertical"; other text: a debug message), "hgap", "vgap".
    bool LoadFromXml(const TiXmlElement& element) override;

    std::uint8_t GetOrientation() const { return m_orientation; }
    std::uint8_t GetHAlign() const { return m_hAlign; }
    std::uint8_t GetVAlign() const { return m_vAlign; }
    int GetHGap() const { return m_hgap; }
    int GetVGap() const { return m_vgap; }

private:
    enum class Given { None, Width, Height };
    // The content size shared by the three size queries; `value` is the given width or height.
    GSize ComputeSize(GcContainer& container, Given given, int value);

    std::uint8_t m_orientation;
    std::uint8_t m_hAlign;
    std::uint8_t m_vAlign;
    int m_hgap;
    int m_vgap;
};
