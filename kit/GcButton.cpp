/*
 * Runs a button that paints itself from the phases of a skin or, without them, in a classic look
 * of gradients, caption and glyph. Mouse and key input turn into changes of m_state, and painting
 * picks its bitmap or colours from that state. Button and group point at each other: SetGroup
 * enters and leaves the group's list, and a member that goes down raises the others through
 * ReleaseOthers. A group deletes itself when its last member leaves, so a button drops its own
 * pointer before it calls Remove.
 */
#include "kit/GcButton.h"

#include "libs/GCL/GStringVector.h"
#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GCanvas.h"
#include "kit/GSkin.h"
#include "kit/KeyboardHome.h"
#include "kit/SkinSrv.h"
#include "kit/XCustomControl.h"
#include "platform/vcl/Graphics.h"
#include "platform/win32/WinControlMessages.h"
#include "platform/win32/WinGdi.h"

#include <algorithm>
#include <tinyxml.h>

namespace {

// Size of the classic look's corner pieces.
constexpr int kCorner = 4;
// Left margin of a glyph in the classic look.
constexpr int kGlyphLeft = 7;
// The room kept clear on either side of a caption: the corner pieces and a gap.
constexpr int kCaptionMargin = kCorner + 4;

// Null when there is no skin service, no controls skin or no set of that name, so one check covers
// all three. The skin keeps ownership of the set.
GButtonPhases* ControlsPhases(const char* name)
{
    SkinSrv* service = GetSkinSrv();
    GSkin* skin = service ? service->GetControlsSkin() : nullptr;
    return skin ? skin->GetButtonPhases(name) : nullptr;
}

// Phase 0 of a set of the controls skin; null when the set or its phase is missing.
GBitmap* ControlsPiece(const char* name)
{
    GButtonPhases* phases = ControlsPhases(name);
    GBitmap* piece = phases ? phases->GetPhase(0) : nullptr;
    return piece && !piece->IsNull() ? piece : nullptr;
}

} // namespace

GcButton::GcButton(GcContainer* owner) : GcComponent(owner) {}

GcButton::~GcButton()
{
    // The callback goes first. m_group is cleared before Remove, because Remove deletes the group
    // when this was its last button; the group must not be touched after that call.
    m_onClick.reset();
    if (m_group) {
        GcButtonGroup* group = m_group;
        m_group = nullptr;
        group->Remove(this);
    }
}

// ---- Look ------------------------------------------------------------------------------------

void GcButton::SetCaption(const GString& caption)
{
    m_text = caption;
    m_classic = true;
}

// Takes the look and the size from the set: phase 0 fixes the button's size, and without a phase 0
// the size stays as it is. Null is ignored and leaves the present look. The set belongs to its
// skin, which must therefore outlive its use here.
void GcButton::SetPhases(GButtonPhases* phases)
{
    if (!phases)
        return;
    m_phases = phases;
    m_classic = false;
    if (const GBitmap* normal = phases->GetPhase(0)) {
        const GSize size(normal->GetWidth(), normal->GetHeight());
        SetFixedSize(size);
        SetSize(size);
    }
    Repaint();
}

void GcButton::SetGlyph(TGraphic* glyph)
{
    m_glyph = glyph;
    if (m_classic)
        Repaint();
}

bool GcButton::LoadFromXml(const TiXmlElement& element, GDlgCompPtrMap& components)
{
    // The base class reads its part first; when it fails, the phases are not looked at.
    return GcComponent::LoadFromXml(element, components) && LoadPhasesFromXml(&element);
}

// The attribute reads "skin.set", for example "Main.Ok"; "Main" or "a.b.c" does not give two
// pieces and counts as no phases. Any miss on the way, from the attribute to the set, ends in the
// classic look and still returns true, so a missing skin does not make loading fail.
bool GcButton::LoadPhasesFromXml(const TiXmlElement* element)
{
    const char* attribute = element ? element->Attribute("phases") : nullptr;
    if (attribute) {
        const GStringVector pieces = GString(attribute).Split(".");
        SkinSrv* service = GetSkinSrv();
        if (pieces.size() == 2 && service) {
            GSkin* skin = service->GetSkin(pieces[0]);
            GButtonPhases* phases = skin ? skin->GetButtonPhases(pieces[1]) : nullptr;
            if (phases) {
                SetPhases(phases);
                return true;
            }
        }
    }
    // Called for its side effect: the text stays the same, but the button switches to the classic
    // look. With no bitmap to give a size, the present one is fixed.
    SetCaption(m_text);
    SetFixedSize(GSize(GetWidth(), GetHeight()));
    return true;
}

// ---- Callback, group and state ---------------------------------------------------------------

void GcButton::SetOnClick(ClickCallback* callback)
{
    // The button owns the callback from here on and destroys the one before it; null leaves the
    // button without one.
    m_onClick.reset(callback);
}

void GcButton::SetGroup(GcButtonGroup* group)
{
    // Joining a group and toggling exclude each other, so the flag is cleared even when the group
    // stays the same. The return below keeps a button from being listed twice.
    m_toggle = false;
    if (group == m_group)
        return;
    // Leave the old group first: it must never keep a button that has moved on (or died).
    if (m_group) {
        GcButtonGroup* old = m_group;
        m_group = nullptr;
        old->Remove(this);
    }
    m_group = group;
    if (group)
        group->Add(this);
}

void GcButton::SetDown(bool down)
{
    m_state = down ? StateDown : StateUp;
    if (m_group)
        m_group->ReleaseOthers(this);
    Invalidate();
}

// Presses the button from code. It does nothing when the button is already down, does not ask
// whether it is enabled, and runs the callback without the ControlDone report that UserFire makes.
void GcButton::PushDown()
{
    if (IsDown())
        return;
    if (m_group)
        m_group->ReleaseOthers(this);
    SetDown(true);
    Update();
    if (m_onClick)
        (*m_onClick)(this);
}

void GcButton::SetState(std::uint8_t state)
{
    // Mouse moves arrive here in long runs, so an unchanged state must not cause a repaint.
    if (state == m_state)
        return;
    m_state = state;
    Repaint();
}

void GcButton::UserFire()
{
    // Reported first: the callback may delete the button.
    ControlDone(GetHost());
    Fire();
}

void GcButton::Fire()
{
    if (m_onClick)
        (*m_onClick)(this);
}

// ---- Mouse -----------------------------------------------------------------------------------

bool GcButton::IsInside(const GPoint& point) const
{
    // The point is relative to the button's own corner, and the far edges are outside: a button 80
    // wide takes x from 0 to 79.
    const GRect bounds = GetBounds();
    return point.x >= 0 && point.x < bounds.right - bounds.left && point.y >= 0 && point.y < bounds.bottom - bounds.top;
}

void GcButton::MouseDown(TShiftState shift, const GPoint& point)
{
    (void)point;
    if (!IsEnabled())
        return;
    // Capture brings the release to this button even when the pointer has left it. It is taken
    // before the checks below, and MouseUp gives it back in every case.
    CaptureMouse();
    if (m_state == StateDown || !(shift & ssLeft))
        return;
    SetState(StatePressed);
    // The callback comes last: it may delete the button.
    if (m_clickOnPress)
        UserFire();
}

// Dragging a pressed button off its area raises it, and dragging back with the left button held
// presses it again. A button that is down keeps its state.
void GcButton::MouseMove(TShiftState shift, const GPoint& point)
{
    if (!IsEnabled() || m_state == StateDown)
        return;
    if (!IsInside(point)) {
        SetState(StateUp);
        return;
    }
    SetState((shift & ssLeft) ? StatePressed : StateHover);
}

void GcButton::MouseLeave()
{
    GcComponent::MouseLeave();
    if (m_state == StateHover || m_state == StatePressed)
        SetState(StateUp);
}

void GcButton::MouseUp(TShiftState shift, const GPoint& point)
{
    (void)shift;
    // Capture is given back before anything else, since the callback at the end may delete the
    // button.
    ReleaseMouse();
    // A group member that is already down stays down, and clicking it again does not fire.
    if (m_state == StateDown && !m_toggle)
        return;
    if (!IsInside(point)) {
        SetState(StateUp);
        return;
    }
    if (m_toggle) {
        // A toggle that goes off shows hover because the pointer is still over it; PerformClick,
        // which has no pointer, uses StateUp instead.
        SetState(m_state == StateDown ? StateHover : StateDown);
    } else if (m_group) {
        m_state = StateDown;
        m_group->ReleaseOthers(this);
        Repaint();
    } else {
        SetState(StateHover);
    }
    // The callback comes last: it may delete the button.
    if (!m_clickOnPress)
        UserFire();
}

void GcButton::DblClick() {}

void GcButton::EnabledChanged()
{
    Repaint();
}

void GcButton::SetTabStop(bool tabStop)
{
    m_tabStop = tabStop;
    if (GetHost())
        GetHost()->SetTabStop(tabStop);
}

bool GcButton::HasKeyboard() const
{
    // HandleAllocated is asked before Handle because in VCL reading the handle creates the window.
    return m_tabStop && GetHost() && GetHost()->HandleAllocated() && ::GetFocus() == GetHost()->Handle();
}

// The keyboard's counterpart of a press and release. It fires whatever m_clickOnPress says, and a
// button without toggle or group keeps its state.
void GcButton::PerformClick()
{
    if (!IsEnabled() || (m_state == StateDown && !m_toggle))
        return;
    if (m_toggle) {
        SetState(m_state == StateDown ? StateUp : StateDown);
    } else if (m_group) {
        m_state = StateDown;
        m_group->ReleaseOthers(this);
        Repaint();
    }
    // The callback comes last: it may delete the button.
    UserFire();
}

bool GcButton::HandleMessage(TMessage& message)
{
    if (m_tabStop) {
        switch (message.Msg) {
        case WM_GETDLGCODE:
            message.Result = DLGC_UNDEFPUSHBUTTON;
            return true;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The focus frame depends on who has the keyboard, so both messages need a new paint;
            // false lets them go on to further handling.
            Invalidate();
            return false;
        case WM_KEYDOWN:
            // GetKeyState is negative while a key is held, so Space and Enter count only without
            // Ctrl and Alt.
            if ((message.WParam == VK_SPACE || message.WParam == VK_RETURN) && GetKeyState(VK_CONTROL) >= 0 &&
                GetKeyState(VK_MENU) >= 0) {
                // Set before the click, because the callback may delete the button and nothing of
                // it may be used afterwards.
                message.Result = 0;
                PerformClick();
                return true;
            }
            return false;
        default:
            break;
        }
    }
    if (message.Msg == WM_ENABLE) {
        Repaint();
        return false;
    }
    if (message.Msg == WM_ERASEBKGND) {
        // A nonzero result tells Windows the background is done, so it is not wiped before each
        // paint, which would flicker.
        message.Result = 1;
        return true;
    }
    return false;
}

// ---- Painting --------------------------------------------------------------------------------

GColor GcButton::ClassicTopColor(bool enabled, std::uint8_t state)
{
    if (enabled && (state == StatePressed || state == StateDown))
        return GColor(168, 172, 189, 255);
    return GColor(255, 255, 255, 255);
}

// Disabled gives white here as at the top, hence a flat face. Pressed and down share the default:
// light at the bottom under the darker top colour, the reverse of the raised look.
GColor GcButton::ClassicBottomColor(bool enabled, std::uint8_t state)
{
    if (!enabled)
        return GColor(255, 255, 255, 255);
    switch (state) {
    case StateUp: return GColor(198, 202, 219, 255);
    case StateHover: return GColor(218, 222, 239, 255);
    default: return GColor(245, 245, 245, 255);
    }
}

GColor GcButton::ClassicCaptionColor(bool enabled, std::uint8_t state)
{
    if (!enabled)
        return GColor(160, 160, 160, 255);
    return state == StateHover ? GColor(48, 48, 80, 255) : GColor(0, 0, 0, 255);
}

int GcButton::GetNeededWidth() const
{
    // Measured as the caption is drawn: in a canvas's own font.
    TBitmap measure(1, 1);
    const int text = measure.Canvas()->TextWidth(AnsiString(m_text.c_str()));
    const int glyph = m_glyph && !m_glyph->Empty() ? kGlyphLeft + m_glyph->Width() : 0;
    // A 16 wide glyph and a 50 wide text need 7 + 16 + 50 + 2 * 8 = 89.
    return glyph + text + 2 * kCaptionMargin;
}

void GcButton::PaintBackground(TCanvas* canvas)
{
    if (!canvas || !canvas->Handle())
        return;
    if (m_classic)
        PaintClassic(canvas);
    else
        PaintSkinned(canvas);
    if (HasKeyboard() && GetWidth() > 8 && GetHeight() > 8) {
        const RECT frame{3, 3, GetWidth() - 3, GetHeight() - 3};
        DrawFocusRect(canvas->Handle(), &frame);
    }
}

void GcButton::PaintSkinned(TCanvas* canvas)
{
    if (!m_phases)
        return;
    // Up, hover and pressed serve directly as phase numbers, so their values must follow the order
    // of the set. Disabled is phase 3 and wins over down, which is phase 4.
    const int phase = !IsEnabled() ? 3 : (m_state == StateDown ? 4 : m_state);
    GBitmap* bitmap = m_phases->GetPhase(phase);
    if (bitmap && !bitmap->IsNull())
        canvas->Draw(0, 0, bitmap);
}

void GcButton::PaintClassic(TCanvas* canvas)
{
    const int w = GetWidth();
    const int h = GetHeight();
    GCanvas surface(canvas->Handle());
    // The frame comes from the controls skin; without it (or with pieces missing) the face and
    // the caption are still drawn, so a button that takes clicks is always seen.
    const struct {
        const char* name;
        GPoint at;
    } corners[] = {{"BtnTopLeft", GPoint(0, 0)},
                   {"BtnTopRight", GPoint(w - kCorner, 0)},
                   {"BtnBottomLeft", GPoint(0, h - kCorner)},
                   {"BtnBottomRight", GPoint(w - kCorner, h - kCorner)}};
    for (const auto& corner : corners) {
        if (const GBitmap* piece = ControlsPiece(corner.name))
            surface.DrawBitmap(corner.at, *piece);
    }

    // from and to bound the run of an edge, at is its fixed coordinate. On an 80 x 24 button the
    // left edge runs from y 4 to 20 at x 0, the bottom one from x 4 to 76 at y 22.
    struct Edge {
        const char* name;
        bool alongX;
        int from;
        int to;
        int at;
    };
    const Edge edges[] = {
        {"BtnGrdLeft", true, kCorner, h - kCorner, 0},
        {"BtnGrdTop", false, kCorner, w - kCorner, 0},
        {"BtnGrdRight", true, kCorner, h - kCorner, w - kCorner},
        {"BtnGrdBottom", false, kCorner, w - kCorner, h - 2},
    };
    for (const Edge& edge : edges) {
        if (const GBitmap* strip = ControlsPiece(edge.name))
            DrawEdgeGradient(surface, edge.alongX, strip->GetPixels(), strip->GetWidth(), strip->GetHeight(), edge.from,
                             edge.to, edge.at);
    }

    const bool enabled = IsEnabled();
    const GColor top = ClassicTopColor(enabled, m_state);
    const GColor bottom = ClassicBottomColor(enabled, m_state);
    // One strip per row: with h = 24 the rows are 2 to 21 on a scale from 2 to 22. Below a height
    // of 5 the loop does not run, so the scale is never empty.
    for (int y = 2; y <= h - 3; ++y)
        surface.FillRect(GRect(kCorner, y, w - kCorner, y + 1), GColor::Interpolate(top, bottom, 2, h - 2, y));

    const AnsiString caption(m_text.c_str());
    const TSize extent = canvas->TextExtent(caption);
    const bool pushed = m_state == StatePressed || m_state == StateDown;
    int x = (w - extent.cx) / 2;
    int y = (h - extent.cy) / 2;
    if (m_glyph && !m_glyph->Empty()) {
        const int gw = m_glyph->Width();
        const int gh = m_glyph->Height();
        x = kGlyphLeft + (pushed ? 1 : 0);
        y = (h - gh) / 2 + (pushed ? 1 : 0);
        TPen* pen = canvas->Pen();
        pen->SetColor(static_cast<TColor>(GColor(169, 170, 188, 255).ToColorRef()));
        // The frame lies one pixel outside the glyph. Each line starts where the last one ended,
        // so the order matters: grey up the left side and along the top, then white down the right
        // and back along the bottom.
        canvas->MoveTo(x - 1, y + gh + 1);
        canvas->LineTo(x - 1, y - 1);
        canvas->LineTo(x + gw + 1, y - 1);
        pen->SetColor(clWhite);
        canvas->LineTo(x + gw + 1, y + gh + 1);
        canvas->LineTo(x - 1, y + gh + 1);
        canvas->Draw(x, y, m_glyph);
        // Centres the caption in the room right of the glyph: w = 100, gw = 16 and a 40 wide text
        // give 23 + 37 / 2 = 41. The next line lines up the middles of text and glyph.
        x = gw + kGlyphLeft + (w - gw - kGlyphLeft - extent.cx) / 2;
        y += (gh - extent.cy) / 2;
    } else if (pushed) {
        ++x;
        ++y;
    }
    // Without a clear brush the text would be drawn on a filled box over the gradient.
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->SetColor(static_cast<TColor>(ClassicCaptionColor(enabled, m_state).ToColorRef()));
    canvas->TextOut(x, y, caption);
}

// ---- GcButtonGroup ---------------------------------------------------------------------------

GcButtonGroup::GcButtonGroup() = default;

GcButtonGroup::~GcButtonGroup()
{
    m_dying = true;
    // SetGroup(nullptr) calls back into Remove, which would erase from the list being walked. With
    // a copy walked and the list emptied first, Remove finds nothing and returns.
    const GcButtonVector members = m_buttons;
    m_buttons.clear();
    for (GcButton* button : members) {
        if (button->GetGroup() == this)
            button->SetGroup(nullptr);
    }
}

void GcButtonGroup::Add(GcButton* button)
{
    m_buttons.push_back(button);
}

void GcButtonGroup::Remove(GcButton* button)
{
    const auto found = std::find(m_buttons.begin(), m_buttons.end(), button);
    if (found == m_buttons.end())
        return;
    m_buttons.erase(found);
    // The group must come from new, and callers must not use it after Remove. Its own destructor
    // sets m_dying to keep this from deleting it a second time.
    if (m_buttons.empty() && !m_dying)
        delete this;
}

// Members go up through SetState, so those already up are not repainted, and no callback runs.
void GcButtonGroup::ReleaseOthers(GcButton* button)
{
    for (GcButton* member : m_buttons) {
        if (member != button)
            member->SetState(GcButton::StateUp);
    }
}
