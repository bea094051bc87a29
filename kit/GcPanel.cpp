#include "kit/GcPanel.h"

#include "kit/FlowLayout.h"

#include <algorithm>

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
    m_news->MoveTo(std::max(othersWidth, GetWidth() - kNewsRightSpace), kNewsTop);
}
