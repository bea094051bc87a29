/*
 * Measures and places visible children along one axis. The three size queries share ComputeSize,
 * which adds up the children along the main axis, takes the largest across it and then adds the
 * gaps. DoLayout calls the same function with the container's actual cross size, turns the result
 * into a start offset by alignment, and walks the children in order with a running position. Both
 * passes skip null and invisible children, so measuring and placing count the same ones.
 */
#include "kit/FlowLayout.h"

#include "libs/GCL/GDebug.h"
#include "kit/GcContainer.h"
#include "kit/GcXmlRead.h"

#include <algorithm>
#include <vector>

FlowLayout::FlowLayout(std::uint8_t orientation, std::uint8_t hAlign, std::uint8_t vAlign, int hgap, int vgap)
    : m_orientation(orientation), m_hAlign(hAlign), m_vAlign(vAlign), m_hgap(hgap), m_vgap(vgap)
{
}

GSize FlowLayout::ComputeSize(GcContainer& container, Given given, int value)
{
    const bool row = m_orientation == Horizontal;
    int width = 0;
    int height = 0;
    int n = 0;
    // Children whose one side depends on the other wait here, because their share can only be
    // worked out once the fixed children have been added up.
    std::vector<GcComponent*> dependent;
    for (GcComponent* child : container.GetChildren()) {
        if (!child || !child->IsVisible())
            continue;
        // Counts dependent children too, since each takes a gap just like a fixed one.
        ++n;
        if (child->HasHeightForWidth()) {
            dependent.push_back(child);
            continue;
        }
        const GSize p = child->GetPreferredSize();
        if (row) {
            width += p.cx;
            height = std::max(height, p.cy);
        } else {
            width = std::max(width, p.cx);
            height += p.cy;
        }
    }

    const int k = static_cast<int>(dependent.size());
    // Also protects the division by k below.
    if (k > 0) {
        if (given == Given::None) {
            for (GcComponent* child : dependent) {
                if (row)
                    width += child->GetWidthForHeight(height - 2 * m_vgap);
                else
                    height += child->GetHeightForWidth(width - 2 * m_hgap);
            }
        } else if (given == Given::Width && row) {
            // The width left after the fixed children and the gaps is shared by the dependent
            // ones; the tallest of them sets the row's height.
            const int share = (value - width - 2 * k * m_hgap) / k;
            for (GcComponent* child : dependent)
                height = std::max(height, child->GetHeightForWidth(share - 2 * m_hgap));
        }
    }

    // Along the main axis n children have n + 1 gaps, counting both ends; across it there are two.
    // Three children with a gap of 4 add 16. With no visible child the size stays 0 x 0, without
    // gaps.
    if (n > 0) {
        if (row) {
            width += (n + 1) * m_hgap;
            height += 2 * m_vgap;
        } else {
            width += 2 * m_hgap;
            height += (n + 1) * m_vgap;
        }
    }
    return GSize(width, height);
}

GSize FlowLayout::GetPreferredSize(GcContainer& container)
{
    return ComputeSize(container, Given::None, 0);
}

int FlowLayout::GetWidthForHeight(GcContainer& container, int height)
{
    return ComputeSize(container, Given::Height, height).cx;
}

int FlowLayout::GetHeightForWidth(GcContainer& container, int width)
{
    return ComputeSize(container, Given::Width, width).cy;
}

namespace {

// The offset of a run of `content` pixels in `space` pixels by an alignment.
int AlignOffset(std::uint8_t align, int space, int content)
{
    // The result is negative when the content is larger than the space: 120 pixels in 100 give -20
    // for end and -10 for centre, so the run starts before the leading edge.
    switch (align) {
    case FlowLayout::AlignEnd:
        return space - content;
    case FlowLayout::AlignCenter:
        return (space - content) / 2;
    default:
        return 0;
    }
}

} // namespace

void FlowLayout::DoLayout(GcContainer& container)
{
    if (container.GetChildren().empty())
        return;
    const int W = container.GetWidth();
    const int H = container.GetHeight();
    const bool row = m_orientation == Horizontal;
    const GSize content = row ? ComputeSize(container, Given::Height, H) : ComputeSize(container, Given::Width, W);

    // Both start offsets come from the content size; on the cross axis the content is the
    // stretched children plus the gaps, so end and centre alignments there only matter for
    // children held smaller by their constraints.
    const int startX = m_hgap + AlignOffset(m_hAlign, W, content.cx);
    const int startY = m_vgap + AlignOffset(m_vAlign, H, content.cy);

    if (row) {
        const int crossHeight = H - 2 * m_vgap;
        int x = startX;
        for (GcComponent* child : container.GetChildren()) {
            if (!child || !child->IsVisible())
                continue;
            const int height = child->GetSizeConstraints().ClampHeight(crossHeight);
            const int width = child->HasHeightForWidth() ? child->GetWidthForHeight(crossHeight)
                                                         : child->GetPreferredSize().cx;
            child->SetBounds(x, startY, width, height);
            // Moves on by the width just assigned; skipped children never get here, so they leave
            // no double gap.
            x += width + m_hgap;
        }
        return;
    }
    // The column mirrors the row with the axes swapped. A container 100 wide with a gap of 5
    // offers 90, and a child whose constraints allow at most 60 gets 60.
    const int crossWidth = W - 2 * m_hgap;
    int y = startY;
    for (GcComponent* child : container.GetChildren()) {
        if (!child || !child->IsVisible())
            continue;
        const int width = child->GetSizeConstraints().ClampWidth(crossWidth);
        const int height = child->HasHeightForWidth() ? child->GetHeightForWidth(crossWidth)
                                                      : child->GetPreferredSize().cy;
        child->SetBounds(startX, y, width, height);
        y += height + m_vgap;
    }
}

bool FlowLayout::LoadFromXml(const TiXmlElement& element)
{
    // When no text is found, or it is unknown, the current orientation stays. Alignments are not
    // read here; they come from the constructor alone.
    if (const char* orientation = XmlText(element, "orientation")) {
        const GString text(orientation);
        if (text == "horizontal")
            m_orientation = Horizontal;
        else if (text == "vertical")
            m_orientation = Vertical;
        else
            ShowDebugMessage(GString("[FlowLayout] Unknown orientation: ") + text, "..\\..\\..\\libs\\GUI\\FlowLayout",
                             __LINE__);
    }
    XmlInt(element, "hgap", m_hgap);
    XmlInt(element, "vgap", m_vgap);
    // An unknown orientation is only reported, so loading still counts as successful.
    return true;
}
