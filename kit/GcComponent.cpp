/*
 * Gives a kit component its window, an XCustomControl host, and routes that window's messages,
 * painting and mouse input to overridable methods. HostWindowProc sits in front of the host's own
 * window procedure, PaintHost and the HostMouse methods do the bookkeeping and then call the
 * overridables. Two relations are kept apart: the owner deletes the component, while the parent
 * places it and lends its colour. Mouse handling shares three flags: capture held, leave request
 * open, pointer inside. The host may be destroyed first by its VCL parent; after HostDestroyed the
 * component lives on with the bounds and states it has stored.
 */
#include "kit/GcComponent.h"

#include "document/PixMapARGB32.h"
#include "libs/GCL/GDebug.h"
#include "libs/GCL/GDropTarget.h"
#include "kit/GBitmap.h"
#include "kit/GCanvas.h"
#include "kit/GcContainer.h"
#include "kit/GcCursorMap.h"
#include "kit/GcXmlRead.h"
#include "kit/XCustomControl.h"
#include "platform/vcl/Graphics.h"

GcComponentSet::GcComponentSet() : GPtrOwnerSet<GcComponent*>(true) {}

GcComponentSet::~GcComponentSet() = default;

// The host starts with bounds of its own, which are copied into the fields before anything
// compares against them. The window procedure is saved before it is replaced, because
// HostWindowProc hands it the messages nobody handled. White is used only until a parent exists or
// SetColor is called, as m_parentColor starts out true.
GcComponent::GcComponent(GcContainer* owner)
{
    SetOwner(owner);
    m_host = new XCustomControl(this);
    KeepHostBounds();
    m_color = GColor(255, 255, 255, 255);
    m_parentColor = true;
    m_savedWindowProc = m_host->WindowProc;
    m_host->WindowProc = [this](TMessage& message) { HostWindowProc(message); };
}

// The order matters: the alive flag drops first for callers up the stack that hold a copy, then
// owner and parent forget the component, then the host goes, and last the owned components.
// Overrides of derived classes no longer run here, so a subclass must do its own cleanup in its
// own destructor.
GcComponent::~GcComponent()
{
    *m_alive = false;
    if (m_owner)
        m_owner->RemoveOwnedComponent(this);
    m_owner = nullptr;
    m_paintBitmap.reset();
    m_doubleBuffered = false;
    if (m_parent)
        m_parent->RemoveChild(this);
    if (m_host && m_parentWindow) {
        m_host->Hide();
        m_host->SetParent(nullptr);
    }
    // The canvas wraps the host's device context, so it goes before the host does.
    m_canvas.reset();
    if (m_host) {
        // The capture is released only if this window still holds it; another window may have
        // taken it since.
        if (m_mouseCaptured && m_host->HandleAllocated() && GetCapture() == m_host->Handle())
            ReleaseCapture();
        m_host->DetachComponent();
        XCustomControl* host = m_host;
        // Cleared before the delete, so methods reached while the host is being destroyed already
        // see a component without one.
        m_host = nullptr;
        delete host;
    }
    // Each owned component leaves this set in its own destructor; take it out first so the set
    // never holds a pointer to a dying component.
    while (!m_ownedComponents.empty()) {
        // The first entry is fetched afresh on each round, because deleting one component may take
        // others out of the set and would invalidate an iterator.
        GcComponent* component = *m_ownedComponents.begin();
        m_ownedComponents.erase(m_ownedComponents.begin());
        // Without an owner the component's destructor skips RemoveOwnedComponent, as its entry is
        // already gone.
        component->m_owner = nullptr;
        delete component;
    }
}

void GcComponent::KeepHostBounds()
{
    if (!m_host)
        return;
    m_left = m_host->Left();
    m_top = m_host->Top();
    m_width = m_host->Width();
    m_height = m_host->Height();
}

// ---- Virtual operations ----------------------------------------------------------------------

void GcComponent::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    if (m_host) {
        m_host->SetEnabled(enabled);
        // Read back from the host, so the field holds what the control really accepted.
        m_enabled = m_host->Enabled();
    } else {
        m_enabled = enabled;
    }
    EnabledChanged();
}

void GcComponent::Disable()
{
    SetEnabled(false);
}

void GcComponent::SetCaption(const GString& caption)
{
    if (m_host)
        m_host->SetCaption(caption);
    m_caption = caption;
    Invalidate();
}

bool GcComponent::SaveToXml(TiXmlElement* element)
{
    (void)element;
    return true;
}

bool GcComponent::LoadFromXml(const TiXmlElement& element, GDlgCompPtrMap& components)
{
    // Only a name the template gives is entered: components without one stay out of the map, so
    // any number of them can share the default name.
    if (const char* name = element.Attribute("name")) {
        SetName(name);
        // A doubled name stops the load here: caption, hint and bounds of this element are not
        // applied, and the first component keeps the entry.
        if (!components.emplace(m_name, this).second) {
            ShowDebugMessage(GString("[GUIDialog] Doubled component name: ") + m_name,
                             "..\\..\\..\\libs\\GUI\\GcComponent", __LINE__);
            return false;
        }
    }
    if (const char* caption = element.Attribute("caption"))
        SetCaption(caption);
    if (const char* hint = element.Attribute("hint"))
        SetHint(hint);
    // Starting from the current bounds lets a template give just some of the four values.
    // SetBounds then clamps the size to the constraints in force.
    int left = m_left, top = m_top, width = m_width, height = m_height;
    XmlInt(element, "left", left);
    XmlInt(element, "top", top);
    XmlInt(element, "width", width);
    XmlInt(element, "height", height);
    SetBounds(left, top, width, height);
    if (const char* parentColor = element.Attribute("ParentColor")) {
        const GString text(parentColor);
        // Any other spelling, such as "True" or "1", leaves the setting as it is.
        if (text == "true" || text == "false")
            m_parentColor = text == "true";
    }
    int prefWidth = 0, prefHeight = 0;
    // Both values must be present and non-zero; a PrefWidth of 80 without a PrefHeight changes
    // nothing.
    if (XmlInt(element, "PrefWidth", prefWidth) && XmlInt(element, "PrefHeight", prefHeight) && prefWidth != 0 &&
        prefHeight != 0)
        SetPreferredSize(GSize(prefWidth, prefHeight));
    return true;
}

GSize GcComponent::GetPreferredSize()
{
    return GSize(m_preferredWidth, m_preferredHeight);
}

void GcComponent::SetPreferredSize(const GSize& size)
{
    // An equal size returns early, which spares a layout pass and keeps a layout that sets sizes
    // from triggering itself again.
    if (size == GSize(m_preferredWidth, m_preferredHeight))
        return;
    SetPreferredSizeField(size);
    InvalidateLayout();
}

bool GcComponent::HasHeightForWidth()
{
    return false;
}

int GcComponent::GetWidthForHeight(int height)
{
    (void)height;
    return 0;
}

int GcComponent::GetHeightForWidth(int width)
{
    (void)width;
    return 0;
}

GcSizeConstraints GcComponent::GetSizeConstraints()
{
    return m_constraints;
}

void GcComponent::SetSizeConstraints(const GcSizeConstraints& constraints)
{
    if (constraints == m_constraints)
        return;
    if (m_host) {
        TSizeConstraints* c = m_host->Constraints();
        c->SetMinWidth(constraints.minWidth);
        c->SetMinHeight(constraints.minHeight);
        c->SetMaxWidth(constraints.maxWidth);
        c->SetMaxHeight(constraints.maxHeight);
    }
    m_constraints = constraints;
    InvalidateLayout();
}

// Preferred size, minimum and maximum all become the given size, with a single layout request for
// both changes. The current bounds are not touched: they follow at the next SetBounds or SetSize,
// which clamp to the new limits. After fixing 75 by 25, a SetBounds asking for width 200 gives 75.
void GcComponent::SetFixedSize(const GSize& size)
{
    bool changed = false;
    if (size != GSize(m_preferredWidth, m_preferredHeight)) {
        SetPreferredSizeField(size);
        changed = true;
    }
    const GcSizeConstraints fixed(size, size);
    if (fixed != m_constraints) {
        m_constraints = fixed;
        changed = true;
    }
    if (changed)
        InvalidateLayout();
}

void GcComponent::InvalidateLayout() {}

void GcComponent::SetColor(const GColor& color)
{
    m_color = color;
    // A colour set explicitly ends following the parent, otherwise GetEffectiveColor would go on
    // ignoring it.
    m_parentColor = false;
    Invalidate();
}

// True means the message is finished and its Result stands; false passes it on to the host's saved
// window procedure.
bool GcComponent::HandleMessage(TMessage& message)
{
    (void)message;
    return false;
}

void GcComponent::PaintBackground(TCanvas* canvas)
{
    if (!canvas || !canvas->Handle() || !m_host)
        return;
    const RECT rect{0, 0, m_host->Width(), m_host->Height()};
    // The brush is a GDI object made for this one fill and must be deleted after it, or each paint
    // would use up another handle.
    HBRUSH brush = CreateSolidBrush(GetEffectiveColor().ToColorRef());
    FillRect(canvas->Handle(), &rect, brush);
    DeleteObject(brush);
}

void GcComponent::Paint(GCanvas& canvas)
{
    (void)canvas;
}

void GcComponent::Resized() {}

void GcComponent::MouseDown(TShiftState shift, const GPoint& point)
{
    (void)shift;
    (void)point;
    // The capture keeps moves and the release coming while the button is held, even outside the
    // window. An override that skips this call gets no enter and leave tracking during a drag.
    CaptureMouse();
}

void GcComponent::MouseUp(TShiftState shift, const GPoint& point)
{
    (void)shift;
    (void)point;
    // HostMouseUp has already released the capture, so this does nothing unless Click took it
    // again.
    ReleaseMouse();
}

void GcComponent::DblClick() {}

void GcComponent::MouseMove(TShiftState shift, const GPoint& point)
{
    (void)shift;
    (void)point;
}

void GcComponent::Click(TShiftState shift, const GPoint& point)
{
    (void)shift;
    (void)point;
}

void GcComponent::MouseEnter() {}

void GcComponent::MouseLeave()
{
    m_mouseInside = false;
}

void GcComponent::VisibleChanged() {}

void GcComponent::EnabledChanged() {}

// ---- Geometry --------------------------------------------------------------------------------

void GcComponent::SetBounds(int left, int top, int width, int height)
{
    // Clamping comes before the comparison, so a request that clamps to the present size is
    // recognised as no change. The fields are set before the host is moved, so code called during
    // the move finds the new values in them.
    width = m_constraints.ClampWidth(width);
    height = m_constraints.ClampHeight(height);
    if (left == m_left && top == m_top && width == m_width && height == m_height)
        return;
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    if (m_host)
        m_host->SetBounds(left, top, width, height);
}

void GcComponent::SetSize(int width, int height)
{
    width = m_constraints.ClampWidth(width);
    height = m_constraints.ClampHeight(height);
    if (!m_host) {
        m_width = width;
        m_height = height;
        return;
    }
    m_host->SetBounds(m_left, m_top, width, height);
    // The host may settle on another size than asked for; the fields take what it accepted.
    m_width = m_host->Width();
    m_height = m_host->Height();
}

void GcComponent::SetWidth(int width)
{
    width = m_constraints.ClampWidth(width);
    if (!m_host) {
        m_width = width;
        return;
    }
    m_host->SetWidth(width);
    m_width = m_host->Width();
}

void GcComponent::MoveTo(int left, int top)
{
    if (left == m_left && top == m_top)
        return;
    m_left = left;
    m_top = top;
    if (m_host)
        m_host->SetBounds(left, top, m_host->Width(), m_host->Height());
}

void GcComponent::MoveUp(int n)
{
    if (!m_host) {
        m_top -= n;
        return;
    }
    // A positive n moves up: top 50 with n 8 becomes 42. A negative n moves down.
    m_host->SetTop(m_host->Top() - n);
    m_top = m_host->Top();
}

int GcComponent::GetLeft() const
{
    // The host's value counts while there is a host, as it may be moved or sized directly; the
    // field answers once the host is gone. The other three getters work the same way.
    return m_host ? m_host->Left() : m_left;
}

int GcComponent::GetTop() const
{
    return m_host ? m_host->Top() : m_top;
}

int GcComponent::GetWidth() const
{
    return m_host ? m_host->Width() : m_width;
}

int GcComponent::GetHeight() const
{
    return m_host ? m_host->Height() : m_height;
}

GPoint GcComponent::ClientToScreen(const GPoint& point)
{
    if (!m_host)
        return point;
    const TPoint screen = m_host->ClientToScreen(TPoint(point.x, point.y));
    return GPoint(screen.x, screen.y);
}

// ---- Visibility and state --------------------------------------------------------------------

void GcComponent::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    if (m_host) {
        m_host->SetVisible(visible);
        // Read back as in SetEnabled. Hiding the host on a change of parent bypasses this method,
        // so m_visible keeps the wanted state for the next parent.
        m_visible = m_host->Visible();
    } else {
        m_visible = visible;
    }
    VisibleChanged();
    InvalidateLayout();
}

void GcComponent::SetHint(const GString& hint)
{
    m_hint = hint;
    if (!m_host)
        return;
    m_host->SetHint(AnsiString(hint.c_str()));
    m_host->SetShowHint(true);
}

// ---- Painting --------------------------------------------------------------------------------

void GcComponent::Invalidate()
{
    if (m_host)
        m_host->Invalidate();
}

void GcComponent::Update()
{
    if (m_host)
        m_host->Update();
}

void GcComponent::Repaint()
{
    if (m_host)
        m_host->Repaint();
}

void GcComponent::SetDoubleBuffered(bool doubleBuffered)
{
    if (doubleBuffered == m_doubleBuffered)
        return;
    m_doubleBuffered = doubleBuffered;
    if (!doubleBuffered) {
        m_paintBitmap.reset();
        return;
    }
    // Sized now for the first paint; HostResized and PaintHost keep the bitmap in step with the
    // component later on.
    m_paintBitmap = std::make_unique<TBitmap>();
    m_paintBitmap->SetSize(GetWidth(), GetHeight());
}

GCanvas& GcComponent::GetCanvas()
{
    // While painting, drawing goes to the surface of the current paint (the paint bitmap when
    // double buffered).
    if (m_paintCanvas)
        return *m_paintCanvas;
    // Outside a paint the host's current device context is looked up on every call, since it can
    // change between calls, and the one canvas object is pointed at it. Without a window the
    // canvas has a null handle. Callers should not keep the handle for later.
    HDC dc = (m_host && m_host->HandleAllocated()) ? m_host->Canvas()->Handle() : nullptr;
    if (!m_canvas)
        m_canvas = std::make_unique<GCanvas>(dc);
    else if (m_canvas->GetHandle() != dc)
        m_canvas->SetHandle(dc);
    return *m_canvas;
}

void GcComponent::DrawEdgeGradient(bool alongX, const PixMapARGB32& strip, int from, int to, int at)
{
    DrawEdgeGradient(GetCanvas(), alongX, strip.GetBits(), strip.GetWidth(), strip.GetHeight(), from, to, at);
}

void GcComponent::DrawEdgeGradient(bool alongX, const GBitmap& strip, int from, int to, int at)
{
    DrawEdgeGradient(GetCanvas(), alongX, strip.GetPixels(), strip.GetWidth(), strip.GetHeight(), from, to, at);
}

// Stretches a strip of pixels along an edge. With alongX, pixel i of the first row becomes a
// column one pixel wide at x = at + i, reaching from "from" to "to". A strip 4 wide with at 10,
// from 0 and to 30 fills columns 10 to 13, each 30 high. Otherwise the first pixel of row i
// becomes a line at y = at + i.
void GcComponent::DrawEdgeGradient(GCanvas& canvas, bool alongX, const std::uint32_t* pixels, int width, int height,
                                   int from, int to, int at)
{
    if (!pixels)
        return;
    if (alongX) {
        for (int i = 0; i < width; ++i)
            canvas.FillRect(GRect(at + i, from, at + i + 1, to), GColor(pixels[i]));
        return;
    }
    // Row i starts at index i * width: with width 3, row 2 reads pixel 6. The cast makes the
    // product unsigned and pointer-sized instead of int.
    for (int i = 0; i < height; ++i)
        canvas.FillRect(GRect(from, at + i, to, at + i + 1), GColor(pixels[static_cast<std::size_t>(i) * width]));
}

// ---- Colour ----------------------------------------------------------------------------------

GColor GcComponent::GetEffectiveColor() const
{
    // Climbs the parents until one has a colour of its own or has no parent, so a parent's new
    // colour applies without being copied to its children.
    if (m_parentColor && m_parent)
        return m_parent->GetEffectiveColor();
    return m_color;
}

// ---- Mouse -----------------------------------------------------------------------------------

bool GcComponent::CaptureMouse()
{
    // True goes only to the call that takes the capture; a repeated call while it is held answers
    // false.
    if (m_mouseCaptured || !m_host)
        return false;
    SetCapture(m_host->Handle());
    m_mouseCaptured = true;
    return true;
}

void GcComponent::ReleaseMouse()
{
    if (!m_mouseCaptured)
        return;
    // The flag drops before ReleaseCapture, which sends WM_CAPTURECHANGED at once; a nested call
    // then returns at the top.
    m_mouseCaptured = false;
    if (m_host && m_host->HandleAllocated() && GetCapture() == m_host->Handle())
        ReleaseCapture();
    // HostMouseMove cancelled the leave request during the drag, so with the pointer still inside
    // it has to be made again, or no WM_MOUSELEAVE would come.
    if (m_mouseInside) {
        TrackMouseLeave();
        return;
    }
    // Released outside: the leave was reported while dragging. No request stays open, so the
    // next move into the component is seen as an enter.
    if (m_leaveTracking)
        CancelTrackMouseLeave();
    m_leaveTracking = false;
}

void GcComponent::TrackMouseLeave()
{
    if (!m_host || !m_host->HandleAllocated())
        return;
    // Windows answers a TME_LEAVE request with one WM_MOUSELEAVE and then drops it, so a new
    // request is needed after each leave.
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_host->Handle();
    track.dwHoverTime = HOVER_DEFAULT;
    if (_TrackMouseEvent(&track))
        m_leaveTracking = true;
}

// Leaves m_leaveTracking alone; the callers clear it themselves.
void GcComponent::CancelTrackMouseLeave()
{
    if (!m_host || !m_host->HandleAllocated())
        return;
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE | TME_CANCEL;
    track.hwndTrack = m_host->Handle();
    track.dwHoverTime = HOVER_DEFAULT;
    _TrackMouseEvent(&track);
}

bool GcComponent::IsClickPending()
{
    if (!m_host || !m_host->HandleAllocated())
        return false;
    // A cheap first test: without any key or mouse button message in the thread's queue, peeking
    // is pointless. The peeks use PM_NOREMOVE, so the press is still delivered normally.
    if (!GetInputState())
        return false;
    // A quick second press arrives as a double click: a press all the same.
    MSG msg{};
    HWND window = m_host->Handle();
    return PeekMessageA(&msg, window, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE) != FALSE ||
           PeekMessageA(&msg, window, WM_LBUTTONDBLCLK, WM_LBUTTONDBLCLK, PM_NOREMOVE) != FALSE;
}

void GcComponent::SetCursor(GMouseCursorIcon cursor)
{
    m_cursor = cursor;
    ApplyCursor();
}

bool GcComponent::ApplyCursor()
{
    return ApplyCursorIcon(m_cursor);
}

// ---- Focus -----------------------------------------------------------------------------------

bool GcComponent::IsFocused() const
{
    return m_host && m_host->Focused();
}

void GcComponent::SetFocus()
{
    if (m_host)
        m_host->SetFocus();
}

// ---- Relations -------------------------------------------------------------------------------

void GcComponent::SetOwner(GcContainer* owner)
{
    if (owner == m_owner)
        return;
    if (m_owner)
        m_owner->RemoveOwnedComponent(this);
    m_owner = owner;
    if (owner)
        owner->AddOwnedComponent(this);
}

void GcComponent::AddOwnedComponent(GcComponent* component)
{
    // The component itself is refused: its destructor deletes what is in the set and would delete
    // itself again.
    if (component && component != this)
        m_ownedComponents.insert(component);
}

void GcComponent::RemoveOwnedComponent(GcComponent* component)
{
    m_ownedComponents.erase(component);
}

void GcComponent::SetParent(GcContainer* parent)
{
    if (parent == m_parent)
        return;
    // Leave the old container's children first, so no container lists a component that has
    // another layout parent (or none).
    if (m_parent) {
        GcContainer* old = m_parent;
        // Cleared before RemoveChild, so a SetParent(nullptr) coming back from the old container
        // finds nothing left to do.
        m_parent = nullptr;
        old->RemoveChild(this);
    }
    if (!parent) {
        if (m_host) {
            m_host->Hide();
            m_host->SetParent(nullptr);
        }
        return;
    }
    // Set before AddChild for the same reason: a SetParent with this parent, called from there,
    // returns at once. A parent without a host still gets the child, but the window is not moved.
    m_parent = parent;
    if (m_host && parent->GetHost()) {
        m_host->SetParent(parent->GetHost());
        // Detaching hid the host, so the wanted visibility is applied again under the new parent.
        m_host->SetVisible(m_visible);
    }
    parent->AddChild(this);
}

void GcComponent::SetParentWindow(TWinControl* window)
{
    if (window == m_parentWindow)
        return;
    m_parentWindow = window;
    if (!m_host)
        return;
    if (!window)
        m_host->Hide();
    m_host->SetParent(window);
    if (window)
        m_host->SetVisible(m_visible);
}

void GcComponent::SetLayoutRegion(std::uint8_t region)
{
    if (region == m_layoutRegion)
        return;
    m_layoutRegion = region;
    InvalidateLayout();
}

bool GcComponent::RegisterDropTarget(GDropTarget& target)
{
    if (!m_host)
        return false;
    HWND window = m_host->Handle();
    return window && target.Register(window);
}

// ---- Host forwarding -------------------------------------------------------------------------

void GcComponent::HostDestroyed()
{
    // The host's VCL parent destroyed it: the window and its capture are gone, and the component
    // must never delete the host itself.
    m_host = nullptr;
    // The window took its capture and leave request with it, so the flags are reset by hand;
    // ReleaseMouse would otherwise act on a state that no longer exists.
    m_mouseCaptured = false;
    m_leaveTracking = false;
    m_mouseInside = false;
    m_parentWindow = nullptr;
    // The canvas object stays for later GetCanvas calls, but must not keep the dead window's
    // device context.
    if (m_canvas)
        m_canvas->SetHandle(nullptr);
}

// Erase and leave messages are answered here and do not reach HandleMessage. The rest go to
// HandleMessage first and, when it returns false, to the window procedure the host had before.
void GcComponent::HostWindowProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_ERASEBKGND:
        // Backgrounds are painted by PaintBackground only.
        message.Result = 1;
        return;
    case WM_MOUSELEAVE:
        // Both flags are cleared before MouseLeave runs, so the next move is treated as an enter.
        m_mouseInside = false;
        m_leaveTracking = false;
        MouseLeave();
        message.Result = 1;
        return;
    default:
        break;
    }
    if (HandleMessage(message))
        return;
    if (m_savedWindowProc)
        m_savedWindowProc(message);
}

void GcComponent::PaintHost(TCanvas* canvas)
{
    if (!canvas)
        return;
    if (m_doubleBuffered && m_paintBitmap) {
        const int width = GetWidth();
        const int height = GetHeight();
        // Catches up with a size that changed without HostResized, so the copy below covers the
        // whole component.
        if (m_paintBitmap->Width() != width || m_paintBitmap->Height() != height)
            m_paintBitmap->SetSize(width, height);
        TCanvas* bitmapCanvas = m_paintBitmap->Canvas();
        PaintBackground(bitmapCanvas);
        GCanvas paintCanvas(bitmapCanvas->Handle());
        // Lets GetCanvas hand out the bitmap's canvas during Paint. The pointer refers to a local
        // object, so it must be cleared before this block ends.
        m_paintCanvas = &paintCanvas;
        Paint(paintCanvas);
        m_paintCanvas = nullptr;
        canvas->Draw(0, 0, m_paintBitmap.get());
        return;
    }
    PaintBackground(canvas);
    GCanvas& paintCanvas = GetCanvas();
    // The shared canvas borrows the paint's device context. A later GetCanvas outside a paint
    // notices the different handle and points it back at the host's.
    paintCanvas.SetHandle(canvas->Handle());
    m_paintCanvas = &paintCanvas;
    Paint(paintCanvas);
    m_paintCanvas = nullptr;
}

void GcComponent::HostResized()
{
    // The bitmap is resized before Resized is called, so a repaint from there already has the
    // right surface.
    if (m_doubleBuffered && m_paintBitmap)
        m_paintBitmap->SetSize(GetWidth(), GetHeight());
    Resized();
}

void GcComponent::HostMouseDown(TShiftState shift, int x, int y)
{
    MouseDown(shift, GPoint(x, y));
}

void GcComponent::HostMouseMove(TShiftState shift, int x, int y)
{
    if (m_mouseCaptured) {
        // While the button is held, enter and leave follow the component's rectangle.
        if (m_leaveTracking) {
            CancelTrackMouseLeave();
            m_leaveTracking = false;
        }
        // x and y are relative to the component, its bounds to the parent, so the position is
        // added. At left 100, an x of -5 becomes 95 and is outside; an x of 10 becomes 110 and is
        // inside if the width exceeds 10.
        const bool inside = GetBounds().Contains(GPoint(x + m_left, y + m_top));
        if (inside != m_mouseInside) {
            m_mouseInside = inside;
            if (inside)
                MouseEnter();
            else
                MouseLeave();
        }
    } else if (!m_leaveTracking) {
        // No open request means the pointer was outside until now, so this move is the enter. The
        // flag is set before MouseEnter, so a move handled during that call does not count as a
        // second enter.
        m_leaveTracking = true;
        m_mouseInside = true;
        MouseEnter();
        TrackMouseLeave();
    }
    // Applied on every move, and before MouseMove, so a cursor that an override sets there stays.
    ApplyCursor();
    MouseMove(shift, GPoint(x, y));
}

void GcComponent::HostMouseUp(TShiftState shift, int x, int y)
{
    const GPoint point(x, y);
    // The release comes before Click, so a click handler that opens a window or deletes the
    // component does not run with the mouse still captured.
    ReleaseMouse();
    // A press that was dragged out of the component and released there gives a MouseUp but no
    // Click.
    if (m_mouseInside) {
        // Click may delete the component. The local copy keeps the flag readable after m_alive
        // itself is gone, and MouseUp is then skipped.
        const std::shared_ptr<bool> alive = m_alive;
        Click(shift, point);
        if (!*alive)
            return;
    }
    MouseUp(shift, point);
}
