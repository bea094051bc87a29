// Controls of the class library on the window system, the way the class library sits on Windows:
// a TWinControl owns one window of the window system, created on demand (Handle()), whose messages
// go to the control's WndProc; the window's procedure is the class library's, with the window
// class's own procedure as the default handler (so standard window classes can be wrapped later).
//
// Bounds (Left, Top, Width, Height) are in the parent's client coordinates, or on the screen for a
// control without parent; the fields are kept before a window exists and follow the window after.
//
// Messages reach a control through its WindowProc, which is WndProc until someone replaces it (a
// component that hooks its control saves the old WindowProc and passes on what it does not
// handle). WndProc turns mouse messages into the mouse events, OnClick and OnDblClick.
#pragma once

#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ShiftState.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <vector>

class TWinControl;
class TPopupMenu;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// The sides of its parent a control keeps its distance to when the parent's client size changes:
// with both sides of an axis it stretches, with neither it moves by half the change.
using TAnchors = unsigned char;
constexpr TAnchors akLeft = 0x01;
constexpr TAnchors akTop = 0x02;
constexpr TAnchors akRight = 0x04;
constexpr TAnchors akBottom = 0x08;

// Mouse coordinates are in the control's client area.
using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;

// A cursor: crDefault leaves the window class's cursor; the others are system cursors.
using TCursor = short;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;
// A bar between two side-by-side panes (a splitter).
constexpr TCursor crHSplit = -14;
// The pointer during a drag of the class library: over a control that accepts, and over one that
// refuses.
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;

// A hint's two parts, split at its first "|": the short one shown in the hint window and the long
// one for a status line. A hint without "|" serves as both.
AnsiString GetShortHint(const AnsiString& hint);
AnsiString GetLongHint(const AnsiString& hint);

// The system cursor of a TCursor: null for crDefault and crNone (and unknown values).
HCURSOR CursorHandle(TCursor cursor);

// Flags of TControl::ControlStyle.
using TControlStyle = unsigned;
// A press captures the mouse until the release.
constexpr TControlStyle csCaptureMouse = 0x01;
// A left press and release inside the control fire OnClick.
constexpr TControlStyle csClickEvents = 0x02;
// A double click fires OnDblClick (and the press carries ssDouble); without it the second press is
// an ordinary one.
constexpr TControlStyle csDoubleClicks = 0x04;

// dmAutomatic: a left press followed by a move beyond the system's drag distance starts a drag.
enum TDragMode { dmManual, dmAutomatic };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

class TControl;
// source: the dragged control. accept starts true when the handler is set; the handler decides.
using TDragOverEvent =
    std::function<void(TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept)>;
using TDragDropEvent = std::function<void(TObject* sender, TObject* source, int x, int y)>;
using TStartDragEvent = std::function<void(TObject* sender)>;
// target: the control that took the drop, or null when the drag ended without one.
using TEndDragEvent = std::function<void(TObject* sender, TObject* target, int x, int y)>;

// Messages of the class library. A child window's notifications to its parent (WM_COMMAND,
// WM_NOTIFY, WM_HSCROLL/WM_VSCROLL, WM_DRAWITEM/WM_MEASUREITEM, WM_CTLCOLOR…) come back to the
// child's own control as CN_BASE + message; its result is the parent's answer.
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_CTLCOLORMSGBOX = CN_BASE + WM_CTLCOLORMSGBOX;
constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
constexpr UINT CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;
constexpr UINT CN_CTLCOLORDLG = CN_BASE + WM_CTLCOLORDLG;
constexpr UINT CN_CTLCOLORSCROLLBAR = CN_BASE + WM_CTLCOLORSCROLLBAR;
constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;
constexpr UINT CN_HSCROLL = CN_BASE + WM_HSCROLL;
constexpr UINT CN_VSCROLL = CN_BASE + WM_VSCROLL;
constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
constexpr UINT CN_MEASUREITEM = CN_BASE + WM_MEASUREITEM;
// Sent to the focused control by its own key handling before WM_KEYDOWN/WM_SYSKEYDOWN and
// WM_CHAR: a non-zero result means the key was used (a shortcut, Tab) and goes no further.
constexpr UINT CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
constexpr UINT CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN;
constexpr UINT CN_CHAR = CN_BASE + WM_CHAR;
// The control's text changed (edits send it to themselves before OnChange).
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
constexpr UINT CM_CHANGED = CM_BASE + 55;
// Sent to a control the focus enters from outside it (see TWinControl::OnEnter).
constexpr UINT CM_ENTER = CM_BASE + 5;

// A key message as OnShortCut sees it: the virtual key and the message's key data.
struct TWMKey {
    WORD CharCode = 0;
    LPARAM KeyData = 0;
};

// The shift state of the keys held now (Shift, Ctrl, Alt).
TShiftState KeyboardStateToShiftState();

using TKeyEvent = std::function<void(TObject* sender, WORD& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, char& key)>;
// delta: the wheel's movement (WHEEL_DELTA per notch); mousePos: the pointer on the screen.
using TMouseWheelEvent =
    std::function<void(TObject* sender, TShiftState shift, int delta, TPoint mousePos, bool& handled)>;

// A window message as a control's WndProc sees it.
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

// What CreateWindowExA receives for a control's window.
struct TCreateParams {
    AnsiString Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    HWND WndParent = nullptr;
    // The window class: registered by the class library under WinClassName with the class style,
    // cursor and background below, unless a class of that name already exists (a standard class).
    AnsiString WinClassName;
    UINT ClassStyle = CS_DBLCLKS;
    HCURSOR Cursor = nullptr;
    HBRUSH Background = nullptr;
};

// A control's message handler: WndProc by default, replaceable (see TControl::WindowProc).
using TWndMethod = std::function<void(TMessage& message)>;

// The limits about to be applied to a control's size, starting from its Constraints (0: none); the
// handler may change them for this application.
using TConstrainedResizeEvent =
    std::function<void(TObject* sender, int& minWidth, int& minHeight, int& maxWidth, int& maxHeight)>;

// Limits of a control's size, applied by SetBounds (and so by alignment). 0 means no limit.
class TSizeConstraints : public TObject {
public:
    AnsiString ClassName() const override { return "TSizeConstraints"; }

    int MinWidth() const { return m_minWidth; }
    int MinHeight() const { return m_minHeight; }
    int MaxWidth() const { return m_maxWidth; }
    int MaxHeight() const { return m_maxHeight; }
    // Negative values count as 0. A maximum below the minimum is raised to it.
    void SetMinWidth(int value);
    void SetMinHeight(int value);
    void SetMaxWidth(int value);
    void SetMaxHeight(int value);

    // The width and height brought inside the limits.
    int ConstrainWidth(int width) const;
    int ConstrainHeight(int height) const;

    // After any change (the control re-applies its bounds).
    TNotifyEvent OnChange;

private:
    void Changed();

    int m_minWidth = 0;
    int m_minHeight = 0;
    int m_maxWidth = 0;
    int m_maxHeight = 0;
};

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;
    AnsiString ClassName() const override { return "TControl"; }

    TWinControl* Parent() const { return m_parent; }
    virtual void SetParent(TWinControl* parent);

    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void SetLeft(int left) { SetBounds(left, m_top, m_width, m_height); }
    void SetTop(int top) { SetBounds(m_left, top, m_width, m_height); }
    void SetWidth(int width) { SetBounds(m_left, m_top, width, m_height); }
    void SetHeight(int height) { SetBounds(m_left, m_top, m_width, height); }
    virtual void SetBounds(int left, int top, int width, int height);
    // Sides held within int: positions that come from outside data can sit at the ends of the range.
    RECT BoundsRect() const
    {
        return RECT{m_left, m_top, SaturatedSum(m_left, m_width), SaturatedSum(m_top, m_height)};
    }
    static int SaturatedSum(long long a, long long b) { return static_cast<int>(std::clamp(a + b, 0LL + INT_MIN, 0LL + INT_MAX)); }

    // The client area's size (the whole control for a control without a frame).
    virtual int ClientWidth() const { return m_width; }
    virtual int ClientHeight() const { return m_height; }
    virtual void SetClientWidth(int width) { SetWidth(width); }
    virtual void SetClientHeight(int height) { SetHeight(height); }
    RECT ClientRect() const { return RECT{0, 0, ClientWidth(), ClientHeight()}; }

    bool Visible() const { return m_visible; }
    virtual void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible, and every parent visible as well.
    bool Showing() const;

    bool Enabled() const { return m_enabled; }
    virtual void SetEnabled(bool enabled);

    TAlign Align() const { return m_align; }
    void SetAlign(TAlign align);
    // Left and top by default. Applies to controls without Align.
    TAnchors Anchors() const { return m_anchors; }
    void SetAnchors(TAnchors anchors);

    // The control's font. Changing it clears ParentFont; with ParentFont the control takes its
    // parent's font and follows its changes.
    TFont* Font() const { return m_font.get(); }
    void SetFont(const TFont& font) { m_font->Assign(font); }
    bool ParentFont() const { return m_parentFont; }
    void SetParentFont(bool parentFont);

    TColor Color() const { return m_color; }
    void SetColor(TColor color);

    // The caption (forms, buttons) or text (edits, memos): the window text.
    virtual AnsiString Text() const { return m_text; }
    virtual void SetText(const AnsiString& text);
    AnsiString Caption() const { return Text(); }
    void SetCaption(const AnsiString& caption) { SetText(caption); }

    // With ParentColor the control takes its parent's colour and follows its changes; SetColor
    // clears it.
    bool ParentColor() const { return m_parentColor; }
    void SetParentColor(bool parentColor);

    TSizeConstraints* Constraints() const { return m_constraints.get(); }

    // The tooltip text, shown after the mouse rests on the control when ShowHint is on.
    const AnsiString& Hint() const { return m_hint; }
    void SetHint(const AnsiString& hint) { m_hint = hint; }
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool show) { m_showHint = show; }

    // The cursor over the control's client area (crDefault: the window class's cursor).
    TCursor Cursor() const { return m_cursor; }
    void SetCursor(TCursor cursor);

    TControlStyle ControlStyle() const { return m_controlStyle; }
    void SetControlStyle(TControlStyle style) { m_controlStyle = style; }
    TDragMode DragMode() const { return m_dragMode; }
    void SetDragMode(TDragMode mode) { m_dragMode = mode; }
    // The menu WM_CONTEXTMENU pops up (a right click at the pointer, Shift+F10 at the control's
    // top-left), after its OnPopup and with the control as its PopupComponent. The menu must
    // outlive its use by the control (or be set back to null).
    TPopupMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(TPopupMenu* menu) { m_popupMenu = menu; }

    // Drag and drop among the controls of the application. BeginDrag with immediate starts at
    // once; without, the drag starts when the pointer has moved beyond threshold pixels (-1: the
    // system's drag distance) with the left button held, and a release before that ends it with no
    // drop. EndDrag ends the running drag (dropping on an accepting control when drop is true).
    void BeginDrag(bool immediate, int threshold = -1);
    void EndDrag(bool drop);
    // A drag of this control runs (or waits for its threshold).
    bool Dragging() const;

    // All mouse messages go to the control until the capture is released (a window control takes
    // the window system's capture; a graphic control takes it through its parent).
    bool MouseCapture() const;
    void SetMouseCapture(bool capture);

    // A point of the client area on the screen, and back.
    virtual TPoint ClientToScreen(const TPoint& point) const;
    virtual TPoint ScreenToClient(const TPoint& point) const;

    virtual void Invalidate();
    void Repaint();
    void Update();

    // Passes a message to WindowProc and returns its result.
    LRESULT Perform(UINT message, WPARAM wParam, LPARAM lParam);

    // Every message of the control goes here. It starts as a call of WndProc; a replacement saves
    // the previous value and calls it for the messages it leaves alone. It is put back to WndProc
    // when the control is being destroyed (the replacement's owner may be gone by then).
    TWndMethod WindowProc;

    // Cleared when the control is destroyed. Message handling that runs event handlers keeps a
    // copy and checks it before touching the control again: a handler may delete its own control.
    // Whoever keeps a pointer to another control checks its token before use.
    std::shared_ptr<const bool> AliveToken() const { return m_alive; }

    TNotifyEvent OnResize;
    // Before every application of the constraints: SetBounds, and a frame drag or maximize.
    TConstrainedResizeEvent OnConstrainedResize;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    // A drag over, and dropped on, this control.
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    // A drag of this control begins (at the press for the automatic mode) and ends.
    TStartDragEvent OnStartDrag;
    TEndDragEvent OnEndDrag;

protected:
    // The control's own message handling (see WindowProc). The base turns mouse messages into the
    // mouse events, clicks and hints.
    virtual void WndProc(TMessage& message);
    // The mouse events of a mouse message in client coordinates.
    void MouseMessage(TMessage& message);
    // Fire the drag events; DragOver's accept starts as whether OnDragOver is set.
    virtual void DragOver(TObject* source, int x, int y, TDragState state, bool& accept);
    virtual void DragDrop(TObject* source, int x, int y);
    virtual void DoStartDrag();
    virtual void DoEndDrag(TObject* target, int x, int y);
    // True for a control whose window class says when a drag begins (a tree's or a list's
    // begin-drag notice): its left press starts no automatic drag of its own.
    virtual bool BeginsDragItself() const { return false; }
    // Called after the size changed (fires OnResize).
    virtual void Resize();
    // Fires OnConstrainedResize.
    virtual void ConstrainedResize(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight);
    // The size brought inside the constraints as OnConstrainedResize leaves them.
    void ConstrainSize(int& width, int& height);
    // Fire the events of the same names.
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void FontChanged();
    virtual void ColorChanged();
    virtual void TextChanged();
    virtual void VisibleChanged();
    virtual void EnabledChanged();
    // Stores new bounds without touching a window (the window system reported them).
    void UpdateBoundsFields(int left, int top, int width, int height);
    void SetTextField(const AnsiString& text) { m_text = text; }
    void SetVisibleField(bool visible) { m_visible = visible; }
    void RequestAlign();
    // Remembers the bounds and the parent's client size that the anchors keep distances from.
    void RememberAnchorOrigin();
    // Places the control after its parent's client area took a new size.
    void ApplyAnchors();

    // The default WindowProc (calls WndProc).
    TWndMethod DefaultWindowProc();

private:
    friend class TWinControl;
    friend struct TControlDragAccess;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    void ParentFontChanged();
    void ParentColorChanged();

    TWinControl* m_parent = nullptr;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_visible = true;
    bool m_enabled = true;
    TAlign m_align = alNone;
    TAnchors m_anchors = akLeft | akTop;
    RECT m_anchorBounds{0, 0, 0, 0};
    SIZE m_anchorParentSize{0, 0};
    std::unique_ptr<TFont> m_font;
    bool m_parentFont = true;
    bool m_settingParentFont = false;
    TColor m_color = clBtnFace;
    bool m_parentColor = false;
    AnsiString m_text;
    std::unique_ptr<TSizeConstraints> m_constraints;
    AnsiString m_hint;
    bool m_showHint = false;
    TCursor m_cursor = crDefault;
    TControlStyle m_controlStyle = csCaptureMouse | csClickEvents | csDoubleClicks;
    TDragMode m_dragMode = dmManual;
    TPopupMenu* m_popupMenu = nullptr;
    bool m_clicking = false;
};

// Ownership: a TWinControl destroys its child controls; a control being destroyed removes itself
// from its parent. Whoever keeps a pointer to a child control therefore learns of its end from the
// child's destructor (or WindowProc's WM_DESTROY), not from a delete of its own.

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;
    AnsiString ClassName() const override { return "TWinControl"; }

    // The window, made on first use (after the parent's). Null when it cannot be made.
    HWND Handle();
    bool HandleAllocated() const { return m_handle != nullptr; }
    void HandleNeeded() { Handle(); }
    // Destroys the window and makes it again with the current parameters (when one existed).
    void RecreateWnd();

    // The child controls, in the order they were parented.
    int ControlCount() const { return static_cast<int>(m_controls.size()); }
    TControl* Controls(int index) const;

    void SetBounds(int left, int top, int width, int height) override;
    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetParent(TWinControl* parent) override;
    AnsiString Text() const override;
    void Invalidate() override;

    // Places the aligned child controls (alTop … alClient) in the client area.
    void Realign();

    bool Focused() const;
    void SetFocus();

    TPoint ClientToScreen(const TPoint& point) const override;
    TPoint ScreenToClient(const TPoint& point) const override;

    // The control whose window this is, or null.
    static TWinControl* FindControl(HWND window);
    // The visible, enabled graphic control at a client point (the topmost), or null.
    TControl* ControlAtPos(const TPoint& point) const;

    // The control's own painting (its background, itself and its graphic controls) goes to an
    // off-screen bitmap and reaches the window in one copy; the pixels are those of unbuffered
    // painting. A control on a standard class keeps the value only: its class paints.
    bool DoubleBuffered() const { return m_doubleBuffered; }
    void SetDoubleBuffered(bool doubleBuffered);

    // Tab and Shift+Tab move the focus among the controls of a form with TabStop (enabled and
    // showing), in TabOrder: a control's place among its parent's window controls, children after
    // their parent.
    bool TabStop() const { return m_tabStop; }
    void SetTabStop(bool tabStop);
    int TabOrder() const;
    void SetTabOrder(int order);
    // Moves the focus to the next (or previous) tab stop after the focused control; wraps around.
    void SelectNext(bool forward);
    // Tab and Shift+Tab from a control inside this one stay inside it, wrapping around: a panel
    // that works as a dialog within its form. Otherwise they go through the whole form.
    bool TabGroup() const { return m_tabGroup; }
    void SetTabGroup(bool group) { m_tabGroup = group; }
    // Where Tab past a tab group's last control (Shift+Tab before its first) goes instead of round
    // to its other end: the exit is asked with the direction and answers whether it took the
    // keyboard somewhere (the window the group works beside).
    void SetTabGroupExit(std::function<bool(bool forward)> exit) { m_tabGroupExit = std::move(exit); }
    // Tab visits the controls inside this one, at every depth, in reading order instead of
    // TabOrder: rows from top to bottom, each row from left to right, by their places when the key
    // comes; siblings whose vertical middles lie within each other's height share a row.
    bool TabOrderByPlace() const { return m_tabOrderByPlace; }
    void SetTabOrderByPlace(bool byPlace) { m_tabOrderByPlace = byPlace; }

    // The dialog keys of this control and of every control inside it: Enter runs the default
    // command and Escape the cancel command when no shortcut took the key and the control with the
    // keyboard does not keep it (one that asks for it through WM_GETDLGCODE, such as a combo box
    // with its list down, or a focused push button, which presses itself on Enter). The nearest
    // enabled control with a command for the key, from the control with the keyboard out to its
    // form, runs it; an empty command leaves its key to the controls further out.
    void SetDialogCommands(std::function<void()> defaultCommand, std::function<void()> cancelCommand);

    // Key events of the focused control (a form with no focused control gets them itself).
    // A handler that sets the key to 0 ends the key's handling.
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;
    // The wheel over the focused control. Unhandled, it goes on to the parents up to the form, and
    // then to the window class.
    TMouseWheelEvent OnMouseWheel;
    // The focus arrived at the control (or a window inside it) from outside it.
    TNotifyEvent OnEnter;

protected:
    virtual void CreateParams(TCreateParams& params);
    virtual void CreateWnd();
    virtual void DestroyWnd();
    // All messages of the window. The default handles the class library's bookkeeping (size,
    // position, text, font, destruction), the mouse events and the cursor, and passes the rest to
    // DefaultHandler.
    void WndProc(TMessage& message) override;
    // The window class's own procedure.
    virtual void DefaultHandler(TMessage& message);
    // Fires OnEnter.
    virtual void DoEnter();
    // Fire the key events; the key may be cleared.
    virtual void KeyDown(WORD& key, TShiftState shift);
    virtual void KeyPress(char& key);
    virtual void KeyUp(WORD& key, TShiftState shift);
    // Fires OnMouseWheel; true when handled.
    virtual bool DoMouseWheel(TShiftState shift, int delta, TPoint mousePos);
    // A key-down of the focused control, offered to its form first (forms answer true for a
    // shortcut they used). The base uses nothing.
    virtual bool IsShortCut(TWMKey& message)
    {
        (void)message;
        return false;
    }
    // Enter or Escape of the focused control that neither a shortcut nor the control itself took,
    // offered to the control and then to each of its parents out to the form until one takes it:
    // the base runs its dialog command for the key (see SetDialogCommands) while enabled.
    virtual bool DialogCommandKey(WORD key);
    // The outermost parent (the form) of this control, or the control itself.
    TWinControl* TopParent();
    // WM_PAINT of a control that paints itself: the DC is the BeginPaint one.
    virtual void PaintWindow(HDC dc) { (void)dc; }
    // Whether the control paints itself on WM_PAINT (TCustomControl-like controls say true).
    virtual bool PaintsItself() const { return false; }

    void FontChanged() override;
    void ColorChanged() override;
    void TextChanged() override;
    void VisibleChanged() override;
    void EnabledChanged() override;

    // Shows or hides the window to match Showing(); forms override it for their own rules.
    virtual void UpdateShowing();
    void UpdateBoundsFromWindow();
    // The window's frame sizes (window minus client) for the given styles.
    static SIZE FrameSize(DWORD style, DWORD exStyle);

private:
    friend class TControl;
    static LRESULT CALLBACK StandardWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    void SetParentWindowOf(TWinControl* child);
    void CreateHandle();
    void DetachWindow();

    void WinMouseMessage(TMessage& message);
    void PaintMessage(TMessage& message);
    // Background, own painting and graphic controls on a DC.
    void PaintAll(HDC dc);
    bool RouteMouseToGraphic(TMessage& message);
    void SetMouseControl(TControl* control);
    void MouseLeftWindow();
    // Paints the graphic controls in z-order, each clipped to itself.
    void PaintControls(HDC dc);
    bool HasGraphicControls() const;
    // A standard window class's procedure stands behind the control; it keeps the capture itself.
    bool HasClassProcedure() const { return m_defProc && m_defProc != DefWindowProcA; }
    bool ReflectToChild(TMessage& message);
    bool DialogKey(const TMessage& message);
    bool WantsKey(WPARAM key);
    bool KeyMessage(TMessage& message);
    void MouseWheelMessage(TMessage& message);
    void ContextMenuMessage(TMessage& message);
    // Fires OnEnter on this control and its parents that the focus entered from lostFocus.
    void EnterMessage(HWND lostFocus);
    void CtlColor(TMessage& message);
    // byPlace: an outer control asked for reading order (SetTabOrderByPlace).
    void CollectTabStops(std::vector<TWinControl*>& out, bool byPlace);

    HWND m_handle = nullptr;
    bool m_tabStop = false;
    bool m_tabGroup = false;
    std::function<bool(bool forward)> m_tabGroupExit;
    bool m_tabOrderByPlace = false;
    std::function<void()> m_defaultCommand;
    std::function<void()> m_cancelCommand;
    std::vector<TWinControl*> m_tabList;
    HBRUSH m_ctlColorBrush = nullptr;
    TColor m_ctlColorBrushColor = clNone;
    WNDPROC m_defProc = nullptr;
    std::vector<TControl*> m_controls;
    bool m_aligning = false;
    bool m_anchoring = false;
    // The graphic control keeping the mouse while a button is down, and the one under the pointer.
    TControl* m_captureControl = nullptr;
    std::shared_ptr<const bool> m_captureAlive;
    TControl* m_mouseControl = nullptr;
    std::shared_ptr<const bool> m_mouseAlive;
    bool m_mouseInWindow = false;
    bool m_doubleBuffered = false;
    HDC m_bufferDC = nullptr; // the off-screen DC while a buffered painting runs
};

// The canvas of a control: outside painting it takes a DC of the control's window when its Handle
// is asked for, and gives it back on FreeHandle.
class TControlCanvas : public TCanvas {
public:
    explicit TControlCanvas(TWinControl* control) : m_control(control) {}
    ~TControlCanvas() override;
    AnsiString ClassName() const override { return "TControlCanvas"; }

    TWinControl* Control() const { return m_control; }
    // Gives back a DC taken from the window (a DC set from outside is only let go).
    void FreeHandle();

protected:
    void CreateHandle() override;

private:
    TWinControl* m_control;
    HWND m_window = nullptr; // the window whose DC the canvas took
};

// A control that paints itself: on WM_PAINT its Canvas is on the paint DC and Paint is called.
// Outside painting the Canvas takes a DC of the window when its Handle is asked for (to measure
// text, for example) and gives it back at the next paint or when the window goes.
class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* owner);
    ~TCustomControl() override;
    AnsiString ClassName() const override { return "TCustomControl"; }

    TCanvas* Canvas() const;

protected:
    // Draws the control on Canvas (the canvas has the control's font, and its brush the control's
    // colour). The base draws nothing.
    virtual void Paint() {}
    bool PaintsItself() const override { return true; }
    void PaintWindow(HDC dc) override;
    void DestroyWnd() override;
    void WndProc(TMessage& message) override;

private:
    std::unique_ptr<TControlCanvas> m_canvas;
};

// A control without a window: its parent paints it in its own painting, in z-order after its own
// drawing and clipped to the control, and routes the mouse messages over it to it (while a button
// is down the control keeps them). Its Canvas draws on the parent's DC, with the control's top-left
// corner as origin.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* owner);
    ~TGraphicControl() override;
    AnsiString ClassName() const override { return "TGraphicControl"; }

    TCanvas* Canvas() const;
    // Repaints the control's part of its parent.
    void Invalidate() override;
    void SetParent(TWinControl* parent) override;

protected:
    // Draws the control on Canvas. The base draws nothing.
    virtual void Paint() {}
    // WM_PAINT carries the parent's DC, set up for the control.
    void WndProc(TMessage& message) override;
    void VisibleChanged() override;

private:
    friend class TWinControl;
    class TGraphicCanvas;
    void ReleaseCanvas();
    std::unique_ptr<TGraphicCanvas> m_canvas;
};
