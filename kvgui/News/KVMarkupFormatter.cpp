/*
 * Breaks a flat list of runs into lines and draws text through GDI. Format measures each child,
 * starts a new line when one does not fit or is a line break, and has LayoutLine align each
 * finished line and set its runs on a common baseline. The render target serves both measuring and
 * drawing, and keeps the fonts it creates, with their descents, for reuse.
 */
#include "kvgui/News/KVMarkupFormatter.h"

#include "platform/win32/WinGdi.h"

#include <algorithm>

namespace {

constexpr size_t kMarkupMaxCachedFonts = 64;

int32_t MarkupRectWidth(const RECT& r)
{
    return r.right - r.left;
}

int32_t MarkupRectHeight(const RECT& r)
{
    return r.bottom - r.top;
}

} // namespace

// Replaces the owner's children by one block that holds the lines; containers found among the
// children go straight to the owner. The entity must not be the owner itself, since clearing the
// owner would empty it before the walk.
void SimpleFormatter::Format(const SharedRef<IRenderTarget>& target, const RECT* rect,
                             const SharedRef<IGraphicalEntity>& entity)
{
    if (!m_owner || !rect)
        return;
    IGraphicalEntity* owner = m_owner;
    // The owner may be the last holder of runs that the entity shares; keep it while laying out.
    const SharedRef<IGraphicalEntity> heldOwner = owner->weak_from_this().lock();
    owner->RemoveAllChildren();
    if (!entity)
        return;

    // Kept in 64 bits like x, so that the sum in the width test cannot overflow.
    const int64_t width = MarkupRectWidth(*rect);
    bool newLine = true;
    bool newBlock = true;
    int32_t maxDescent = 0;
    RECT lineRect{0, 0, 0, 0};
    int32_t lineY = 0;
    int64_t x = 0;
    SharedRef<IGraphicalEntity> line;
    SharedRef<IGraphicalEntity> block;
    // A line is laid out once, when it is complete, with the largest descent as of its last
    // placed run: the same positions as laying it out again after every placement, in linear time.
    SharedRef<IGraphicalEntity> pending;
    int32_t pendingDescent = 0;
    auto layoutPending = [&] {
        if (pending)
            LayoutLine(pending, target, &lineRect, pendingDescent, rect);
        pending.reset();
    };

    for (int i = 0; i < entity->GetChildCount(); ++i) {
        SharedRef<IGraphicalEntity> child;
        entity->GetChild(&child, &i);
        if (!child)
            continue;
        if (child->IsContainer()) {
            owner->AddChild(child);
            continue;
        }
        RECT childRect{};
        child->Measure(&childRect, target);
        const int32_t childWidth = MarkupRectWidth(childRect);
        const int32_t childHeight = MarkupRectHeight(childRect);
        maxDescent = std::max(maxDescent, child->GetDescent());
        // A run that fits exactly stays: with width 100 and x at 70, a run of 30 is placed and one
        // of 40 starts a new line. Runs are never split, so one wider than the rectangle sticks
        // out.
        if (width < x + childWidth || child->IsLineBreak())
            newLine = true;
        if (newBlock) {
            block = std::make_shared<FormattingEntity>();
            owner->AddChild(block);
            newBlock = false;
        }
        if (newLine) {
            // Must come before lineY is advanced, because it sets the height that is added.
            layoutPending();
            lineY += MarkupRectHeight(lineRect);
            x = 0;
            line = std::make_shared<FormattingEntity>();
            const POINT at{0, lineY};
            line->SetPosition(&at);
            block->AddChild(line);
            newLine = false;
        }
        // Line breaks and runs without any size take no place in the line's list.
        if (!child->IsLineBreak() && (childHeight > 0 || childWidth > 0)) {
            line->AddChild(child);
            pending = line;
            // Saved now because maxDescent, which is not reset between lines, will already include
            // the run that forces the next break.
            pendingDescent = maxDescent;
        }
        x += childWidth;
    }
    layoutPending();
}

void SimpleFormatter::LayoutLine(const SharedRef<IGraphicalEntity>& line, const SharedRef<IRenderTarget>& target,
                                 RECT* lineRect, int32_t maxDescent, const RECT* rect)
{
    POINT linePos{};
    line->GetPosition(&linePos);
    line->Measure(lineRect, target);
    const int32_t lineWidth = MarkupRectWidth(*lineRect);
    const int32_t lineHeight = MarkupRectHeight(*lineRect);
    const int32_t rectWidth = MarkupRectWidth(*rect);
    const int32_t rectHeight = MarkupRectHeight(*rect);

    // For a line of 60 in a rectangle of 100 the offset is 20 centred, 40 at the right and
    // otherwise 0. A line wider than the rectangle gets a negative offset when centred or set
    // right.
    int32_t offset = 0;
    if (m_horizontal == kCentre)
        offset = (rectWidth - lineWidth) / 2;
    else if (m_horizontal == kRight)
        offset = rectWidth - lineWidth;
    lineRect->left = offset;
    lineRect->right = offset + lineWidth;
    // Both cases keep the height at lineHeight, so the step to the next line in Format does not
    // depend on the vertical alignment.
    if (m_vertical == 1) {
        lineRect->top = (rectHeight - lineHeight) / 2;
        lineRect->bottom = lineRect->top + lineHeight;
    } else if (m_vertical == 2) {
        lineRect->top = rectHeight - lineHeight;
        lineRect->bottom = rectHeight;
    }

    int32_t x = offset;
    for (int i = 0; i < line->GetChildCount(); ++i) {
        SharedRef<IGraphicalEntity> run;
        line->GetChild(&run, &i);
        if (!run)
            continue;
        RECT size{};
        run->GetSize(&size);
        const int32_t runHeight = MarkupRectHeight(size);
        // Puts all runs on one baseline. In a line at 0 with height 20 and largest descent 4, a
        // run of height 20 and descent 4 gets y 0, and one of height 16 and descent 3 gets y 3;
        // both baselines lie at 16.
        const int32_t y = linePos.y + (lineHeight - runHeight) - (maxDescent - run->GetDescent());
        run->SetPosition(&x, &y);
        x += MarkupRectWidth(size);
    }
}

// ---------------------------------------------------------------------------------------------

GDIRenderTarget::~GDIRenderTarget()
{
    for (auto& [key, cached] : m_fonts)
        DeleteObject(cached.font);
}

// The pointer leads into the cache and holds only until the cache is next emptied. It is null when
// the font cannot be created; that failure is not stored, so the next call tries again.
GDIRenderTarget::CachedFont* GDIRenderTarget::FontFor(const EntityFormat& f)
{
    // The colour is not part of the key, so a link that changes colour under the mouse keeps its
    // font.
    FontKey key{f.height,    f.width,       f.escapement,   f.orientation,  f.weight,  f.italic,
                f.underline, f.strikeOut,   f.charSet,      f.outPrecision, f.clipPrecision, f.quality,
                f.pitchAndFamily, f.faceName};
    auto it = m_fonts.find(key);
    if (it != m_fonts.end())
        return &it->second;
    // A full cache is emptied as a whole. DrawText has put the previous font back by then, so none
    // of the deleted fonts is still selected.
    if (m_fonts.size() >= kMarkupMaxCachedFonts) {
        for (auto& [k, cached] : m_fonts)
            DeleteObject(cached.font);
        m_fonts.clear();
    }
    HFONT font = CreateFontA(f.height, f.width, f.escapement, f.orientation, f.weight, f.italic, f.underline,
                             f.strikeOut, f.charSet, f.outPrecision, f.clipPrecision, f.quality, f.pitchAndFamily,
                             f.faceName.c_str());
    if (!font)
        return nullptr;
    // The descent is filled in later by DrawText, since the metrics can only be read while the
    // font is selected.
    CachedFont cached{font, 0, false};
    return &m_fonts.emplace(std::move(key), cached).first->second;
}

// Returns the size of the rectangle after the call: the text's extent with DT_CALCRECT, otherwise
// that of the rectangle passed in. Without a device context or format nothing is drawn and the
// descent stays untouched.
EntitySize* GDIRenderTarget::DrawText(EntitySize* size, const std::string& text, const EntityFormat* format,
                                      const RECT* rect, int* descent, const int* flags)
{
    RECT copy = rect ? *rect : RECT{0, 0, 0, 0};
    // Without DT_NOPREFIX GDI would take an ampersand as a mark to underline the next character,
    // and not show it.
    const UINT drawFlags = static_cast<UINT>(flags ? *flags : 0) | DT_NOPREFIX;
    if (m_dc && format) {
        CachedFont* cached = FontFor(*format);
        // Without a cached font the text is measured and drawn in whatever font the device context
        // holds.
        HGDIOBJ previous = cached ? SelectObject(m_dc, cached->font) : nullptr;
        if (!cached || !cached->metricsKnown) {
            TEXTMETRICA metrics{};
            const bool known = GetTextMetricsA(m_dc, &metrics);
            if (known && cached) {
                cached->descent = metrics.tmDescent;
                cached->metricsKnown = true;
            }
            if (known && descent)
                *descent = metrics.tmDescent;
        } else if (descent) {
            *descent = cached->descent;
        }
        // Blanks without underline or strike-out leave no ink with the transparent background:
        // only their size is needed.
        const bool blank = !(drawFlags & DT_CALCRECT) && !format->underline && !format->strikeOut &&
                           text.find_first_not_of(' ') == std::string::npos;
        if (!blank) {
            SetBkMode(m_dc, TRANSPARENT);
            SetTextColor(m_dc, RGB(format->color.red, format->color.green, format->color.blue));
            // The length is passed explicitly and clamped to what an int can hold.
            DrawTextA(m_dc, text.data(), static_cast<int>(std::min<size_t>(text.size(), INT32_MAX)), &copy,
                      drawFlags);
        }
        // A font must not be deleted while it is selected, so the device context gets its old one
        // back before the cache can drop this one.
        if (previous)
            SelectObject(m_dc, previous);
    }
    if (size) {
        size->width = copy.right - copy.left;
        size->height = copy.bottom - copy.top;
    }
    return size;
}

void GDIRenderTarget::FillRect(const int* left, const int* top, const int* right, const int* bottom,
                               const EntityColor* color)
{
    if (!m_dc || !left || !top || !right || !bottom || !color)
        return;
    const COLORREF c = RGB(color->red, color->green, color->blue);
    SetBkColor(m_dc, c);
    const RECT r{*left, *top, *right, *bottom};
    // With ETO_OPAQUE and no text this fills the rectangle in the background colour, with no brush
    // to create and delete. The changed background colour does not show behind text, which
    // DrawText draws transparently.
    ExtTextOutA(m_dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}
