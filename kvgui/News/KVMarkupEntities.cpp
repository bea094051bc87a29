/*
 * Implements the tree of containers, text runs and links that is measured, positioned, drawn and
 * fed with mouse events. A run measures itself through the render target and keeps the size, which
 * drawing and hit testing then use, so Measure and SetPosition have to come first. Containers pass
 * drawing and mouse events on to their children. A link turns a mouse event into a hover or
 * activate event, which climbs the parent pointers to the listeners of each container above it.
 */
#include "kvgui/News/KVMarkupEntities.h"

#include "kvgui/News/KVMarkupFormatter.h"
#include "platform/win32/WinGdi.h"

#include <algorithm>

namespace {

// Holds an entity while an event passes through it, when references hold it at all (an entity
// on a caller's stack has none and lives by its caller).
SharedRef<IGraphicalEntity> MarkupEntityHold(IGraphicalEntity* entity)
{
    // lock() gives an empty reference for an entity that no SharedRef owns, where
    // shared_from_this() would throw.
    return entity ? entity->weak_from_this().lock() : SharedRef<IGraphicalEntity>();
}

} // namespace

void IGraphicalEntity::FireActivate(const EntityActivateRecord* record)
{
    // Keeps this entity alive for the GetParent() call below, even if a listener drops the last
    // other reference to it.
    const SharedRef<IGraphicalEntity> self = MarkupEntityHold(this);
    KVGuardWord noGuard; // events climb without a re-entry guard
    NotifyAll(noGuard, 1, [record](IGraphicalEntityActionEventListener* l) { l->OnActivate(record); });
    // Read after the listeners: a parent dropped meanwhile has cleared this pointer.
    IGraphicalEntity* parent = GetParent();
    if (parent) {
        const SharedRef<IGraphicalEntity> held = MarkupEntityHold(parent);
        parent->FireActivate(record);
    }
}

void IGraphicalEntity::FireHover(const EntityHoverRecord* record)
{
    const SharedRef<IGraphicalEntity> self = MarkupEntityHold(this);
    KVGuardWord noGuard;
    NotifyAll(noGuard, 1, [record](IGraphicalEntityActionEventListener* l) { l->OnHover(record); });
    IGraphicalEntity* parent = GetParent();
    if (parent) {
        const SharedRef<IGraphicalEntity> held = MarkupEntityHold(parent);
        parent->FireHover(record);
    }
}

// ---------------------------------------------------------------------------------------------

FormattingEntity::FormattingEntity() : FormattingEntity(std::make_shared<SimpleFormatter>()) {}

// The formatter gets a plain pointer back to this container and fills it when Format runs; the
// destructor takes that pointer away again.
FormattingEntity::FormattingEntity(const SharedRef<IFormatter>& formatter) : m_formatter(formatter)
{
    if (m_formatter)
        m_formatter->SetOwner(this);
}

FormattingEntity::~FormattingEntity()
{
    // Children are shared and may outlive the container, so their back pointers must not be left
    // naming it.
    for (const SharedRef<IGraphicalEntity>& child : m_children)
        LetGo(child);
    // The formatter is shared too and may have been given another owner since; that owner is left
    // in place.
    if (m_formatter && m_formatter->GetOwner() == this)
        m_formatter->SetOwner(nullptr);
}

void FormattingEntity::LetGo(const SharedRef<IGraphicalEntity>& child)
{
    // After a layout a run is listed both in the built container and in a line, and its parent
    // pointer names the line. The check keeps the built container from clearing a pointer that is
    // no longer its own.
    if (child && child->GetParent() == this)
        child->SetParent(nullptr);
}

// The origin goes down unchanged and the container's own position is not added, because the layout
// already gives runs positions that include their line's.
void FormattingEntity::Draw(const SharedRef<IRenderTarget>& target, const POINT* origin)
{
    const std::vector<SharedRef<IGraphicalEntity>> children = m_children;
    for (const SharedRef<IGraphicalEntity>& child : children) {
        if (child)
            child->Draw(target, origin);
    }
}

// Treats the children as one row: widths add up and the largest height counts, so runs of 30 by 16
// and 20 by 18 give 50 by 18. The sum is kept in 64 bits and clamped, so that many wide runs
// cannot overflow it.
void FormattingEntity::Measure(RECT* out, const SharedRef<IRenderTarget>& target)
{
    int64_t width = 0;
    int32_t height = 0;
    for (const SharedRef<IGraphicalEntity>& child : m_children) {
        if (!child)
            continue;
        RECT r{};
        child->Measure(&r, target);
        width += static_cast<int64_t>(r.right) - r.left;
        height = std::max<int32_t>(height, r.bottom - r.top);
    }
    m_width = static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
    m_height = height;
    if (out)
        *out = RECT{0, 0, m_width, m_height};
}

void FormattingEntity::GetSize(RECT* out) const
{
    if (out)
        *out = RECT{0, 0, m_width, m_height};
}

bool FormattingEntity::HitTest(const EntityMouseEvent* event)
{
    const std::vector<SharedRef<IGraphicalEntity>> children = m_children;
    bool any = false;
    for (const SharedRef<IGraphicalEntity>& child : children) {
        if (child && child->HitTest(event))
            any = true;
    }
    return any;
}

bool FormattingEntity::OnMouse(const EntityMouseEvent* event)
{
    // A copy of the list, so that a listener that rebuilds this container ends no walk early.
    const SharedRef<IGraphicalEntity> self = MarkupEntityHold(this);
    const std::vector<SharedRef<IGraphicalEntity>> children = m_children;
    bool any = false;
    for (const SharedRef<IGraphicalEntity>& child : children) {
        // The walk goes on after a child has accepted the event, because a link has to see the
        // events that miss it to return to its normal colour.
        if (child && child->OnMouse(event))
            any = true;
    }
    return any;
}

void FormattingEntity::SetPosition(const POINT* point)
{
    if (point) {
        m_x = point->x;
        m_y = point->y;
    }
}

void FormattingEntity::SetPosition(const int* x, const int* y)
{
    if (x)
        m_x = *x;
    if (y)
        m_y = *y;
}

void FormattingEntity::GetPosition(POINT* out) const
{
    if (out)
        *out = POINT{m_x, m_y};
}

// The child is not taken out of a container that already lists it; only its parent pointer moves
// here. An empty reference is stored as well, which is why the walks test each child.
void FormattingEntity::AddChild(const SharedRef<IGraphicalEntity>& child)
{
    m_children.push_back(child);
    if (child)
        child->SetParent(this);
}

bool FormattingEntity::SetChild(const SharedRef<IGraphicalEntity>& child, const int* index)
{
    // Only an existing place can be replaced: with two children, index 2 is refused.
    if (!index || *index < 0 || static_cast<size_t>(*index) >= m_children.size())
        return false;
    SharedRef<IGraphicalEntity> old = std::move(m_children[static_cast<size_t>(*index)]);
    m_children[static_cast<size_t>(*index)] = child;
    LetGo(old);
    return true;
}

void FormattingEntity::RemoveAllChildren()
{
    std::vector<SharedRef<IGraphicalEntity>> old;
    // The list is emptied before any child is let go, so whatever runs when a child is destroyed
    // finds the container already empty.
    old.swap(m_children);
    for (const SharedRef<IGraphicalEntity>& child : old)
        LetGo(child);
}

void FormattingEntity::GetChild(SharedRef<IGraphicalEntity>* out, const int* index) const
{
    if (!out)
        return;
    if (!index || *index < 0 || static_cast<size_t>(*index) >= m_children.size())
        out->reset();
    else
        *out = m_children[static_cast<size_t>(*index)];
}

// The entity is the source of the runs, and the lines go to the formatter's owner, which the
// constructor made this container. Without a formatter nothing changes.
void FormattingEntity::Format(const SharedRef<IGraphicalEntity>& entity, const SharedRef<IRenderTarget>& target,
                              const RECT* rect)
{
    if (m_formatter)
        m_formatter->Format(target, rect, entity);
}

// ---------------------------------------------------------------------------------------------

void SimpleString::Draw(const SharedRef<IRenderTarget>& target, const POINT* origin)
{
    if (!target)
        return;
    const int32_t ox = origin ? origin->x : 0;
    const int32_t oy = origin ? origin->y : 0;
    // With origin (10, 5), position (30, 16) and size 40 by 16 the rectangle is 40, 21, 80, 37. A
    // run not yet measured has no size and so an empty rectangle.
    const RECT rect{ox + m_x, oy + m_y, ox + m_x + m_width, oy + m_y + m_height};
    EntitySize size;
    const int flags = 0;
    target->DrawText(&size, m_text, &m_format, &rect, &m_descent, &flags);
}

void SimpleString::Measure(RECT* out, const SharedRef<IRenderTarget>& target)
{
    // The size is kept until the text or format changes. Without a target the mark stays set, so a
    // later call with one still measures.
    if (m_needsMeasure && target) {
        const RECT rect{0, 0, 0, 0};
        EntitySize size;
        const int flags = static_cast<int>(DT_CALCRECT);
        target->DrawText(&size, m_text, &m_format, &rect, &m_descent, &flags);
        m_width = size.width;
        m_height = size.height;
        m_needsMeasure = false;
    }
    if (out)
        *out = RECT{0, 0, m_width, m_height};
}

void SimpleString::GetSize(RECT* out) const
{
    if (out)
        *out = RECT{0, 0, m_width, m_height};
}

bool SimpleString::HitTest(const EntityMouseEvent* event)
{
    if (!event)
        return false;
    const int64_t x = event->x, y = event->y;
    // Right and bottom edges are excluded: at position 30 with width 40, x from 30 to 69 hits and
    // 70 belongs to the next run. The 64-bit sums cannot overflow.
    return m_x <= x && x < static_cast<int64_t>(m_x) + m_width && m_y <= y && y < static_cast<int64_t>(m_y) + m_height;
}

bool SimpleString::OnMouse(const EntityMouseEvent* event)
{
    return HitTest(event);
}

void SimpleString::SetPosition(const POINT* point)
{
    if (point) {
        m_x = point->x;
        m_y = point->y;
    }
}

void SimpleString::SetPosition(const int* x, const int* y)
{
    if (x)
        m_x = *x;
    if (y)
        m_y = *y;
}

void SimpleString::GetPosition(POINT* out) const
{
    if (out)
        *out = POINT{m_x, m_y};
}

void SimpleString::SetFormat(const EntityFormat* format)
{
    if (format)
        m_format = *format;
    m_needsMeasure = true;
}

void SimpleString::GetFormat(EntityFormat* out) const
{
    if (out)
        *out = m_format;
}

void SimpleString::SetText(const std::string& text)
{
    ReplaceText(text);
}

// Not virtual, so SpecialCharacter can set its text in the constructor although its SetText
// ignores all calls.
void SimpleString::ReplaceText(const std::string& text)
{
    m_text = text;
    m_needsMeasure = true;
}

SpecialCharacter::SpecialCharacter(int32_t kind) : m_kind(kind)
{
    // An unknown kind shows a space, yet Kind() still returns the number that was passed.
    switch (kind) {
    case kTab:
        ReplaceText("\t");
        break;
    case kLineBreak:
        ReplaceText("\n");
        break;
    default:
        ReplaceText(" ");
        break;
    }
}

void HyperLink::SetFormat(const EntityFormat* format)
{
    SimpleString::SetFormat(format);
    if (format)
        m_normal = format->color;
}

// Picks a colour for the event: normal for a miss, hover for a move and activated for a click
// inside the link. It returns true even for a miss, so a container holding a link reports each
// event as taken.
bool HyperLink::OnMouse(const EntityMouseEvent* event)
{
    if (!event)
        return true;
    // A listener may drop the link while the event climbs, and its format is still written
    // afterwards.
    const SharedRef<IGraphicalEntity> self = weak_from_this().lock();
    EntityFormat format;
    GetFormat(&format);
    if (!HitTest(event)) {
        format.color = m_normal;
    } else if (event->kind != 0) {
        format.color = kHoverColor;
        const EntityHoverRecord record{event->x, event->y, event->kind, 1};
        FireHover(&record);
    } else {
        format.color = kActivatedColor;
        // The record holds a copy of the target, so a listener that changes the link's address
        // does not change what the parents' listeners receive.
        const EntityActivateRecord record{1, m_target};
        FireActivate(&record);
    }
    // Calls the base version on purpose: the link's own SetFormat would store the hover or
    // activated colour as the normal one.
    SimpleString::SetFormat(&format);
    return true;
}
