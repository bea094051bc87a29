// GcContainer: the kit's component with children. It places its layout children through an
// exchangeable layout manager, derives its preferred size from them (unless its size is fixed),
// passes its enabled state down, and can embed plain VCL window controls inside its host.
//
// A layout pass starts when the host is resized (Resized), when a layout-relevant state changes
// (InvalidateLayout: child insertion, preferred size, constraints, fixed size, layout region,
// manager), or on a direct DoLayout. An invalidation walks up to the outermost active container
// first and each level lays out on the way back.
#pragma once

#include "kit/GcComponent.h"
#include "kit/GLayoutManager.h"

#include <cstddef>
#include <memory>

class GcContainer : public GcComponent {
public:
    // Starts with the size fixed and layout enabled; takes ownership of the manager (may be null).
    GcContainer(GcContainer* owner, GLayoutManager* layoutManager);

    // Takes every layout child out (hiding it), hides and unparents every embedded control, deletes
    // the layout manager.
    ~GcContainer() override;
    bool SaveToXml(TiXmlElement* element) override;
    // The common attributes, "sizeadaption", the Layout element and the component elements, each
    // made, read and appended in document order; false as soon as one component fails.
    bool LoadFromXml(const TiXmlElement& element, GDlgCompPtrMap& components) override;
    // The manager's answer when the size is not fixed and there is a manager; else the stored one.
    GSize GetPreferredSize() override;
    // Only while the size is fixed.
    void SetPreferredSize(const GSize& size) override;
    // False while the size is fixed; else true when any visible child answers true.
    bool HasHeightForWidth() override;
    int GetWidthForHeight(int height) override;
    int GetHeightForWidth(int width) override;
    void SetFixedSize(const GSize& size) override;
    // While the layout is active: the layout parent's InvalidateLayout first, then DoLayout.
    void InvalidateLayout() override;
    // Lays out on every resize, active or not.
    void Resized() override;
    // Gives every layout child the container's enabled state.
    void EnabledChanged() override;
    virtual void DoLayout();

    // False for the container itself and for a child already present; else appends it, makes this
    // its layout parent and invalidates the layout when the child is visible.
    bool AddChild(GcComponent* child);
    // As AddChild, but places the child at index among the children (at the end when index is
    // past them): a component made later can take the place it would have had in the order.
    bool InsertChild(GcComponent* child, std::size_t index);
    // False when not a child; else hides it, clears its layout parent and removes it (no layout).
    bool RemoveChild(GcComponent* child);
    // False when already embedded (or when the host is gone); else appends it and makes the host
    // its VCL parent. An embedded control is a VCL child of the host: when the host dies with its
    // own VCL parent, the embedded controls die with it and the container only forgets them.
    bool AddWinControl(TWinControl* control);
    // Hides the control, clears its VCL parent and removes it; false when not embedded.
    bool RemoveWinControl(TWinControl* control);
    // Deletes the old manager, takes the new one (or null) and invalidates the layout.
    void SetLayoutManager(GLayoutManager* layoutManager);
    GLayoutManager* GetLayoutManager() const { return m_layoutManager.get(); }
    void SetSizeFixed(bool fixed);
    bool IsSizeFixed() const { return m_sizeFixed; }
    void SetLayoutEnabled(bool enabled);
    bool IsLayoutEnabled() const { return m_layoutEnabled; }
    // Layout enabled here and, recursively, in the layout parent; a container without a layout
    // parent is active only while it has a parent window.
    bool IsLayoutActive() const;
    const GcComponentVector& GetChildren() const { return m_children; }
    const WinControlVector& GetWinControls() const { return m_winControls; }

private:
    std::unique_ptr<GLayoutManager> m_layoutManager;
    GcComponentVector m_children;
    WinControlVector m_winControls;
    bool m_sizeFixed = true;
    bool m_layoutEnabled = true;
};
