// The kit's ready-made containers. GcPanel takes its preferred size from its layout manager;
// GcToolBarPanel and GcToolWinPanel lay tool bars and tool windows out in a gapless row or column;
// GcMainToolBarPanel also places the news component near its right edge.
#pragma once

#include "kit/GcContainer.h"

class GLayoutManager;

class GcPanel : public GcContainer {
public:
    // Takes ownership of the layout manager (may be null).
    GcPanel(GcContainer* owner, GLayoutManager* layout);
    ~GcPanel() override;
};

class GcToolBarPanel : public GcPanel {
public:
    explicit GcToolBarPanel(GcContainer* owner);
    ~GcToolBarPanel() override;
};

class GcToolWinPanel : public GcPanel {
public:
    explicit GcToolWinPanel(GcContainer* owner);
    ~GcToolWinPanel() override;

    // The column, then, where the shown windows are taller together than the panel, the upper
    // ones give up height (each keeping kMinWindowHeight) so that the lowest stand whole.
    void DoLayout() override;

    static constexpr int kMinWindowHeight = 120;
};

class GcMainToolBarPanel : public GcToolBarPanel {
public:
    explicit GcMainToolBarPanel(GcContainer* owner);
    ~GcMainToolBarPanel() override;

    // The news component must already be one of the panel's layout children; null removes the
    // placement rule. Lays the panel out at once.
    void SetNewsComponent(GcComponent* news);
    GcComponent* GetNewsComponent() const { return m_news; }

    // The row layout, then the news component at x = max(width of the other children,
    // panel width - kNewsRightSpace), y = kNewsTop, keeping its size.
    void DoLayout() override;

    static constexpr int kNewsRightSpace = 91;
    static constexpr int kNewsTop = 8;

private:
    GcComponent* m_news = nullptr;
};
