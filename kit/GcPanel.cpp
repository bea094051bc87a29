/*
 * Containers arranged by a flow layout, two of which correct its result. The tool window column
 * takes height from its upper windows until the lowest fits, and the main tool bar moves one child
 * towards the right edge. Both run the base layout first, because they work from the positions and
 * sizes it leaves.
 */
#include "kit/GcPanel.h"

#include "kit/FlowLayout.h"

#include <algorithm>
#include <vector>

GcPanel::GcPanel(GcContainer* owner, GLayoutManager* layout) : GcContainer(owner, layout)
{
    // The size follows the layout.
    SetSizeFixed(false);
}

GcPanel::~GcPanel() = default;

GcToolBarPanel::GcToolBarPanel(GcContainer* owner) : GcPanel(owner, new FlowLayout(0, 0, 0, 0, 0)) {}

GcToolBarPanel::~GcToolBarPanel() = default;

GcToolWinPanel::GcToolWinPanel(GcContainer* owner) : GcPanel(owner, new FlowLayout(1, 0, 0, 0, 0)) {}

GcToolWinPanel::~GcToolWinPanel() = default;

void GcToolWinPanel::DoLayout()
{
    GcPanel::DoLayout();
    std::vector<GcComponent*> shown;
    for (GcComponent* child : GetChildren())
        if (child && child->IsVisible())
            shown.push_back(child);
    if (shown.empty())
        return;
    // Three windows of 200 stacked from the top of a panel of 450 give an excess of 150: the first
    // shrinks to 120, the second to 130, and the last keeps 200.
    int excess = shown.back()->GetTop() + shown.back()->GetHeight() - GetHeight();
    if (excess <= 0)
        return;
    int y = shown.front()->GetTop();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        GcComponent* window = shown[i];
        int height = window->GetHeight();
        if (i + 1 < shown.size() && excess > 0) {
            const int given = std::min(excess, std::max(0, height - kMinWindowHeight));
            height -= given;
            excess -= given;
        }
        window->SetBounds(window->GetLeft(), y, window->GetWidth(), height);
        y += height;
    }
}

GcMainToolBarPanel::GcMainToolBarPanel(GcContainer* owner) : GcToolBarPanel(owner) {}

GcMainToolBarPanel::~GcMainToolBarPanel() = default;

void GcMainToolBarPanel::SetNewsComponent(GcComponent* news)
{
    m_news = news;
    DoLayout();
}

void GcMainToolBarPanel::DoLayout()
{
    GcToolBarPanel::DoLayout();
    if (!m_news)
        return;
    int othersWidth = 0;
    for (GcComponent* child : GetChildren()) {
        if (child != m_news)
            othersWidth += child->GetWidth();
    }
    // In a panel 800 wide, others totalling 300 give x 709; others totalling 750 give 750, so the
    // news never overlaps them.
    m_news->MoveTo(std::max(othersWidth, GetWidth() - kNewsRightSpace), kNewsTop);
}
