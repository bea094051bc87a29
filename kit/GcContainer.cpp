/*
 * Arranges components inside a parent component: it keeps an ordered list of layout children, a
 * list of embedded VCL controls and a layout manager that does the measuring and placing. Changes
 * to the children, the manager or the layout switches go through InvalidateLayout, which first
 * climbs through the layout parents and then lays out from the outermost container inwards. A
 * resize lays out directly. The size-fixed flag decides whether the preferred size comes from the
 * manager or from the stored value. Templates build the same structure from XML, nested components
 * reading themselves in turn.
 */
#include "kit/GcContainer.h"

#include "libs/GCL/GDebug.h"
#include "kit/BorderLayout.h"
#include "kit/FlowLayout.h"
#include "kit/GcDialog.h"
#include "kit/XCustomControl.h"

#include <tinyxml.h>

#include <algorithm>

GcContainer::GcContainer(GcContainer* owner, GLayoutManager* layoutManager)
    : GcComponent(owner), m_layoutManager(layoutManager)
{
}

GcContainer::~GcContainer()
{
    // Taking a child out removes it from m_children, so work on a copy.
    const GcComponentVector children = m_children;
    for (GcComponent* child : children)
        child->SetParent(nullptr);
    m_children.clear();
    // Without a host the embedded controls died with it (they were its VCL children).
    if (GetHost()) {
        // The base destructor deletes the host after this body, and a VCL window control destroys
        // its child controls. Taking the embedded controls out first lets them outlive the
        // container, which does not own them.
        for (TWinControl* control : m_winControls) {
            control->Hide();
            control->SetParent(nullptr);
        }
    }
    m_winControls.clear();
    m_layoutManager.reset();
}

bool GcContainer::SaveToXml(TiXmlElement* element)
{
    return GcComponent::SaveToXml(element);
}

GSize GcContainer::GetPreferredSize()
{
    if (!m_sizeFixed && m_layoutManager)
        return m_layoutManager->GetPreferredSize(*this);
    return GcComponent::GetPreferredSize();
}

void GcContainer::SetPreferredSize(const GSize& size)
{
    // Without a fixed size the value is dropped, since GetPreferredSize asks the manager as long
    // as there is one.
    if (m_sizeFixed)
        GcComponent::SetPreferredSize(size);
}

bool GcContainer::HasHeightForWidth()
{
    // A fixed size does not depend on the children; otherwise one visible child with wrapped text
    // is enough, and hidden ones do not count.
    if (m_sizeFixed)
        return false;
    for (GcComponent* child : m_children)
        if (child->IsVisible() && child->HasHeightForWidth())
            return true;
    return false;
}

int GcContainer::GetWidthForHeight(int height)
{
    return m_layoutManager ? m_layoutManager->GetWidthForHeight(*this, height) : 0;
}

int GcContainer::GetHeightForWidth(int width)
{
    return m_layoutManager ? m_layoutManager->GetHeightForWidth(*this, width) : 0;
}

void GcContainer::SetFixedSize(const GSize& size)
{
    // Set before the base call, because that invalidates the layout and the parent must then
    // already get the stored size from GetPreferredSize.
    m_sizeFixed = true;
    GcComponent::SetFixedSize(size);
}

void GcContainer::InvalidateLayout()
{
    if (!IsLayoutActive())
        return;
    // The parent goes first, so this container's children are placed within the bounds the parent
    // has just given it.
    if (GetParent())
        GetParent()->InvalidateLayout();
    DoLayout();
}

void GcContainer::Resized()
{
    DoLayout();
}

void GcContainer::EnabledChanged()
{
    const bool enabled = IsEnabled();
    // Children take over the container's state whatever they had before: one disabled on its own
    // is enabled again with the container.
    for (GcComponent* child : m_children)
        child->SetEnabled(enabled);
}

void GcContainer::DoLayout()
{
    if (m_layoutManager)
        m_layoutManager->DoLayout(*this);
}

bool GcContainer::AddChild(GcComponent* child)
{
    if (!child || child == this)
        return false;
    if (std::find(m_children.begin(), m_children.end(), child) != m_children.end())
        return false;
    // Entered before SetParent, which calls back into AddChild; that inner call finds the child in
    // the list and returns false, which ends the recursion.
    m_children.push_back(child);
    child->SetParent(this);
    if (child->IsVisible())
        InvalidateLayout();
    return true;
}

bool GcContainer::InsertChild(GcComponent* child, std::size_t index)
{
    if (!child || child == this)
        return false;
    if (std::find(m_children.begin(), m_children.end(), child) != m_children.end())
        return false;
    // Leaving another container first, so that the index counts this container's children as
    // they are once the child is in.
    child->SetParent(nullptr);
    // An index past the end appends: with 3 children, index 7 becomes 3.
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_children.size())), child);
    child->SetParent(this);
    if (child->IsVisible())
        InvalidateLayout();
    return true;
}

bool GcContainer::RemoveChild(GcComponent* child)
{
    auto found = std::find(m_children.begin(), m_children.end(), child);
    if (found == m_children.end())
        return false;
    m_children.erase(found);
    // Clearing the layout parent hides the child's host and takes it out of this host.
    child->SetParent(nullptr);
    return true;
}

bool GcContainer::AddWinControl(TWinControl* control)
{
    if (!control || !GetHost())
        return false;
    if (std::find(m_winControls.begin(), m_winControls.end(), control) != m_winControls.end())
        return false;
    m_winControls.push_back(control);
    control->SetParent(GetHost());
    return true;
}

bool GcContainer::RemoveWinControl(TWinControl* control)
{
    auto found = std::find(m_winControls.begin(), m_winControls.end(), control);
    if (found == m_winControls.end())
        return false;
    m_winControls.erase(found);
    // Without a host the control died with it: nothing left to hide.
    if (!GetHost())
        return true;
    control->Hide();
    control->SetParent(nullptr);
    return true;
}

void GcContainer::SetLayoutManager(GLayoutManager* layoutManager)
{
    // The container takes ownership and deletes the previous manager; null leaves the children
    // where they are.
    m_layoutManager.reset(layoutManager);
    InvalidateLayout();
}

void GcContainer::SetSizeFixed(bool fixed)
{
    if (fixed == m_sizeFixed)
        return;
    m_sizeFixed = fixed;
    InvalidateLayout();
}

void GcContainer::SetLayoutEnabled(bool enabled)
{
    if (enabled == m_layoutEnabled)
        return;
    // Switching off makes the call below do nothing; switching on lays out once for the changes
    // made meanwhile.
    m_layoutEnabled = enabled;
    InvalidateLayout();
}

bool GcContainer::IsLayoutActive() const
{
    if (!m_layoutEnabled)
        return false;
    // One disabled ancestor stops the layout of the whole branch, and the topmost container needs
    // a parent window, so a tree still being built is not laid out at each added child.
    if (GetParent())
        return GetParent()->IsLayoutActive();
    return GetParentWindow() != nullptr;
}

// ---- Template reading --------------------------------------------------------------------------

namespace {

const char* const kSourceFile = "..\\..\\..\\libs\\GUI\\GcContainer";

// The manager a Layout element names (null for none or an unknown class), its attributes read.
GLayoutManager* ReadLayoutManager(const TiXmlElement& layout, bool& named)
{
    const char* className = layout.Attribute("class");
    // Tells a missing class, where the caller keeps its present manager, from an unknown one,
    // where null replaces it.
    named = className != nullptr;
    if (!className)
        return nullptr;
    const GString text(className);
    GLayoutManager* manager = nullptr;
    if (text == "BorderLayout")
        manager = new BorderLayout();
    else if (text == "FlowLayout")
        manager = new FlowLayout(FlowLayout::Horizontal, 0, 0, 0, 0);
    else
        ShowDebugMessage(GString("[GcDialog] Unknown container layout: ") + text, kSourceFile, __LINE__);
    if (manager)
        manager->LoadFromXml(layout);
    return manager;
}

} // namespace

bool GcContainer::LoadFromXml(const TiXmlElement& element, GDlgCompPtrMap& components)
{
    if (!GcComponent::LoadFromXml(element, components))
        return false;
    if (const char* adaption = element.Attribute("sizeadaption"); adaption && GString(adaption) == "fixed") {
        // The flag must come first, as SetPreferredSize ignores the size without it; the size used
        // is the one the base has just read from the bounds.
        SetSizeFixed(true);
        SetPreferredSize(GSize(GetWidth(), GetHeight()));
    }
    if (const TiXmlNode* node = element.FirstChild("Layout"); node && node->ToElement()) {
        bool named = false;
        GLayoutManager* manager = ReadLayoutManager(*node->ToElement(), named);
        if (named)
            SetLayoutManager(manager);
    }
    for (const TiXmlElement* child = element.FirstChildElement("Component"); child;
         child = child->NextSiblingElement()) {
        const char* className = child->Attribute("class");
        const GString name(className);
        GcComponent* component = CreateTemplateComponent(this, name);
        if (!component) {
            ShowDebugMessage(GString("[GcDialog] Unknown component: ") + name, kSourceFile, __LINE__);
            continue;
        }
        if (!component->LoadFromXml(*child, components))
            return false;
        // Added only after its own attributes and children are read, so a failed read ends the
        // loading with this component left out of the layout.
        AddChild(component);
    }
    return true;
}
