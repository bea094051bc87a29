// GcComponent: the root of the kit's components. A component is not a window itself: it owns one
// VCL control, its host (XCustomControl), which gives it a window, a canvas and the VCL's mouse
// events. The component keeps the logical state (bounds, preferred size, constraints, colour,
// caption, name, layout region), forwards changes to the host, and turns the host's paint, resize,
// mouse and window messages into calls of its virtual operations, which concrete components
// override.
//
// Three relations are kept apart:
// - the owner: the container that deletes the component (given at construction, may be null);
// - the layout parent: the container whose layout places it and inside whose host its host lies
//   (SetParent);
// - the parent window: a VCL window control into which a top-level component's host is put
//   directly (SetParentWindow).
//
// Ownership of the host: the component deletes its host when it is destroyed. A TWinControl
// destroys its child controls, so a host may also die with its VCL parent window first; the host
// then tells its component (HostDestroyed), which forgets the host and never deletes it again.
// Everything the component does with its host is skipped from then on.
//
// Only the left mouse button reaches a component; a click is a left press and release with the
// pointer inside the component at the release.
#pragma once

#include "libs/GCL/GColor.h"
#include "libs/GCL/GPoint.h"
#include "libs/GCL/GRect.h"
#include "libs/GCL/GSize.h"
#include "libs/GCL/GString.h"
#include "kit/GcTypes.h"
#include "platform/vcl/Controls.h"

#include <cstdint>
#include <memory>

class GBitmap;
class GCanvas;
class GcContainer;
class GDropTarget;
class PixMapARGB32;
class TBitmap;
class TCanvas;
class TiXmlElement;
class XCustomControl;

class GcComponent {
public:
    // Layout regions of a BorderLayout.
    enum : std::uint8_t { RegionWest = 0, RegionNorth = 1, RegionEast = 2, RegionSouth = 3, RegionCenter = 4 };
    // Flag bit read by horizontal tool bars: no divider in front of this component.
    static constexpr std::uint32_t FlagNoDivider = 2;

    // Enters the owner's owned-component set (owner may be null), then creates the host without a
    // VCL parent: the component shows once SetParent or SetParentWindow gives it one.
    explicit GcComponent(GcContainer* owner);
    GcComponent(const GcComponent&) = delete;
    GcComponent& operator=(const GcComponent&) = delete;

    // ---- Virtual operations (in this order) ----
    virtual ~GcComponent();
    // Nothing when unchanged; else enables or disables the host, takes its resulting state and
    // calls EnabledChanged.
    virtual void SetEnabled(bool enabled);
    virtual void Disable();
    // Gives the caption to the host, stores it and invalidates the host.
    virtual void SetCaption(const GString& caption);
    // Writes nothing; true.
    virtual bool SaveToXml(TiXmlElement* element);
    // Reads the common attributes of a template element (name, caption, hint, bounds, ParentColor,
    // preferred size) and enters a given name in the map; false, with a debug message, when the
    // name is there already.
    virtual bool LoadFromXml(const TiXmlElement& element, GDlgCompPtrMap& components);
    virtual GSize GetPreferredSize();
    // Nothing when equal; else stores it and invalidates the layout.
    virtual void SetPreferredSize(const GSize& size);
    // True for components whose height depends on their width (word-wrapped text).
    virtual bool HasHeightForWidth();
    virtual int GetWidthForHeight(int height);
    virtual int GetHeightForWidth(int width);
    virtual GcSizeConstraints GetSizeConstraints();
    // Nothing when equal; else copies them into the host's VCL constraints, stores them and
    // invalidates the layout.
    virtual void SetSizeConstraints(const GcSizeConstraints& constraints);
    // Preferred size = size, constraints min = max = size (the host's VCL constraints are left
    // alone); invalidates the layout when either changed.
    virtual void SetFixedSize(const GSize& size);
    // Nothing for a plain component (containers re-lay themselves out).
    virtual void InvalidateLayout();
    // Stores the colour and clears ParentColor.
    virtual void SetColor(const GColor& color);
    // Window messages of the host that the component wants to handle itself; true = handled.
    virtual bool HandleMessage(TMessage& message);
    // Fills the host's client rectangle with the effective colour.
    virtual void PaintBackground(TCanvas* canvas);
    virtual void Paint(GCanvas& canvas);
    virtual void Resized();
    // The mouse operations get the VCL shift byte (double-click flag 0x40) and the point in host
    // coordinates. The base MouseDown captures the mouse, the base MouseUp releases it.
    virtual void MouseDown(TShiftState shift, const GPoint& point);
    virtual void MouseUp(TShiftState shift, const GPoint& point);
    virtual void DblClick();
    virtual void MouseMove(TShiftState shift, const GPoint& point);
    virtual void Click(TShiftState shift, const GPoint& point);
    virtual void MouseEnter();
    // Clears the mouse-inside flag.
    virtual void MouseLeave();
    virtual void VisibleChanged();
    virtual void EnabledChanged();

    // ---- Geometry ----
    // Width and height are clamped to the constraints; when all four equal the kept bounds
    // nothing happens, else they are stored and the host moved.
    void SetBounds(int left, int top, int width, int height);
    // Clamped like SetBounds, keeping left and top; stores what the host reports afterwards.
    void SetSize(int width, int height);
    void SetSize(const GSize& size) { SetSize(size.cx, size.cy); }
    void SetWidth(int width);
    void MoveTo(int left, int top);
    void SetPosition(const GPoint& point) { MoveTo(point.x, point.y); }
    // Moves the host up by n pixels and keeps the new top.
    void MoveUp(int n);
    // The host's current values.
    int GetLeft() const;
    int GetTop() const;
    int GetWidth() const;
    int GetHeight() const;
    GSize GetSize() const { return GSize(GetWidth(), GetHeight()); }
    // The kept bounds.
    GRect GetBounds() const { return GRect(m_left, m_top, m_left + m_width, m_top + m_height); }
    GPoint GetPosition() const { return GPoint(m_left, m_top); }
    GRect GetClientRect() const { return GRect(0, 0, GetWidth(), GetHeight()); }
    GPoint ClientToScreen(const GPoint& point);

    // ---- Visibility and state ----
    // Nothing when unchanged; else shows or hides the host, takes its resulting state, then
    // VisibleChanged and InvalidateLayout.
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool IsVisible() const { return m_visible; }
    bool IsEnabled() const { return m_enabled; }
    // Stores the hint, gives it to the host and switches the host's hint display on.
    void SetHint(const GString& hint);
    const GString& GetHint() const { return m_hint; }
    GString GetCaption() const { return m_caption; }
    void SetName(const GString& name) { m_name = name; }
    const GString& GetName() const { return m_name; }
    std::uint32_t GetFlags() const { return m_flags; }
    void SetFlags(std::uint32_t flags) { m_flags = flags; }

    // ---- Painting ----
    void Invalidate();
    void Update();
    void Repaint();
    // True: paints into a bitmap of the component's size that is copied to the window in one go.
    void SetDoubleBuffered(bool doubleBuffered);
    bool IsDoubleBuffered() const { return m_doubleBuffered; }
    // The component's drawing surface on the host canvas's current handle (made on first use,
    // re-pointed when the handle changed).
    GCanvas& GetCanvas();
    // Paints one-pixel bars with the colours of a strip's first row (alongX: bar i covers
    // (at + i, from) to (at + i + 1, to)) or first column (bar i covers (from, at + i) to
    // (to, at + i + 1)). A pixel's 32-bit value is read as a colour reference with alpha.
    void DrawEdgeGradient(bool alongX, const PixMapARGB32& strip, int from, int to, int at);
    // The same for a bitmap strip (a skin's piece).
    void DrawEdgeGradient(bool alongX, const GBitmap& strip, int from, int to, int at);
    // The same on a given surface for a strip of width x height 32-bit pixels (nothing for null
    // pixels): for the drawing a component does on the canvas its paint was given.
    static void DrawEdgeGradient(GCanvas& canvas, bool alongX, const std::uint32_t* pixels, int width, int height,
                                 int from, int to, int at);

    // ---- Colour ----
    // The layout parent's effective colour while ParentColor is on and there is a layout parent,
    // else the own colour.
    GColor GetEffectiveColor() const;
    const GColor& GetColor() const { return m_color; }
    void SetParentColor(bool parentColor) { m_parentColor = parentColor; }
    bool GetParentColor() const { return m_parentColor; }

    // ---- Mouse ----
    // Captures the mouse to the host window unless already captured; true only when it captured.
    bool CaptureMouse();
    // Releases a held capture, then asks for a leave notification while the pointer is inside
    // (released outside, the leave has been reported already).
    void ReleaseMouse();
    bool IsMouseCaptured() const { return m_mouseCaptured; }
    bool IsMouseInside() const { return m_mouseInside; }
    // True when the thread has input waiting and the host window has a left-button press (or the
    // double-click press) queued, looked at without removing it.
    bool IsClickPending();
    // Stores the icon and applies it at once; it is applied again on every mouse move.
    void SetCursor(GMouseCursorIcon cursor);
    GMouseCursorIcon GetCursor() const { return m_cursor; }

    // ---- Focus ----
    bool IsFocused() const;
    void SetFocus();

    // ---- Relations ----
    GcContainer* GetOwner() const { return m_owner; }
    // Moves the component from the old owner's set to the new one's.
    void SetOwner(GcContainer* owner);
    // The owner side of SetOwner; removing never deletes.
    void AddOwnedComponent(GcComponent* component);
    void RemoveOwnedComponent(GcComponent* component);
    const GcComponentSet& GetOwnedComponents() const { return m_ownedComponents; }
    GcContainer* GetParent() const { return m_parent; }
    // Nothing when unchanged. With a container: stores it, has the container add it to its layout
    // children and puts the host into the container's host. With null: hides the host and takes it
    // out of its VCL parent.
    void SetParent(GcContainer* parent);
    TWinControl* GetParentWindow() const { return m_parentWindow; }
    // Nothing when unchanged; null hides the host first; then the window becomes the host's VCL
    // parent.
    void SetParentWindow(TWinControl* window);
    std::uint8_t GetLayoutRegion() const { return m_layoutRegion; }
    void SetLayoutRegion(std::uint8_t region);
    // Registers the host window for OLE drag and drop with the target.
    bool RegisterDropTarget(GDropTarget& target);

    // The VCL control (null once its VCL parent destroyed it).
    XCustomControl* GetHost() const { return m_host; }

    // ---- Called by the host ----
    void HostResized();
    void HostMouseDown(TShiftState shift, int x, int y);
    void HostMouseMove(TShiftState shift, int x, int y);
    void HostMouseUp(TShiftState shift, int x, int y);
    void PaintHost(TCanvas* canvas);
    // The host is being destroyed by someone else (its VCL parent): forget it.
    void HostDestroyed();

protected:
    // Loads the cursor of the icon and makes it current; true when that succeeded.
    bool ApplyCursor();
    // Asks the window system for a leave notification on the host window.
    void TrackMouseLeave();
    void SetPreferredSizeField(const GSize& size) { m_preferredWidth = size.cx; m_preferredHeight = size.cy; }
    void SetSizeConstraintsField(const GcSizeConstraints& c) { m_constraints = c; }

private:
    // The hook installed as the host's window procedure.
    void HostWindowProc(TMessage& message);
    void CancelTrackMouseLeave();
    void KeepHostBounds();

    std::uint32_t m_flags = 0;
    GcContainer* m_owner = nullptr;
    GcContainer* m_parent = nullptr;
    TWinControl* m_parentWindow = nullptr;
    std::unique_ptr<GCanvas> m_canvas;
    // The surface of the paint in progress (null outside PaintHost).
    GCanvas* m_paintCanvas = nullptr;
    std::uint8_t m_layoutRegion = RegionNorth;
    XCustomControl* m_host = nullptr;
    bool m_enabled = true;
    bool m_visible = true;
    GString m_caption;
    GString m_hint;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    TWndMethod m_savedWindowProc;
    bool m_mouseCaptured = false;
    GString m_name = "Unnamed";
    int m_preferredWidth = 0;
    int m_preferredHeight = 0;
    GcSizeConstraints m_constraints;
    bool m_doubleBuffered = false;
    std::unique_ptr<TBitmap> m_paintBitmap;
    bool m_mouseInside = false;
    bool m_leaveTracking = false;
    GcComponentSet m_ownedComponents;
    GColor m_color{255, 255, 255, 255};
    bool m_parentColor = true;
    GMouseCursorIcon m_cursor = 0;
    // Cleared by the destructor: lets the mouse forwarding notice a component that its own Click
    // deleted (a close button taking its panel with it).
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
