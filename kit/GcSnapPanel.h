// GcSnapPanel: a clickable header above one content component; a click on the header opens or
// closes the content. The tutor stacks them in its side panel.
#pragma once

#include "kit/GcContainer.h"

class GcSnapPanel;

// The header: the tutor skin's snap snippet and the panel's caption.
class GcSnapPanelHeader : public GcComponent {
public:
    static constexpr int kWidth = 283;
    static constexpr int kHeight = 27;

    GcSnapPanelHeader(GcContainer* owner, GcSnapPanel* panel);

    void PaintBackground(TCanvas* canvas) override;
    void MouseDown(TShiftState shift, const GPoint& point) override;
    // Opens a closed panel or closes an open one when released inside.
    void MouseUp(TShiftState shift, const GPoint& point) override;
    void MouseEnter() override;
    void MouseLeave() override;

    // The snippet the header shows now: "SnapOpen" while open; while closed "SnapClosed" with the
    // pointer outside, "SnapOpen" inside with the button held, "SnapMouseOver" inside otherwise.
    const char* SnippetName() const;

private:
    GcSnapPanel* m_panel;
};

class GcSnapPanel : public GcContainer {
public:
    // A vertical flow of the header and the content (not owned), captioned like the content;
    // starts closed.
    GcSnapPanel(GcContainer* owner, GcComponent* content);
    ~GcSnapPanel() override;

    void Expand();
    void Collapse();
    bool IsCollapsed() const { return m_collapsed; }
    GcSnapPanelHeader* GetHeader() const { return m_header; }
    GcComponent* GetContent() const { return m_content; }

private:
    bool m_collapsed = false;
    GcSnapPanelHeader* m_header = nullptr;
    GcComponent* m_content = nullptr;
};
