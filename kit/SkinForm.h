// SkinForm: the base of the program's skinned windows. A form without a system frame that draws
// and drives its own frame in the non-client area from a form skin: border, title bar (logo,
// caption, caption buttons), an optional menu bar made from a main menu, and two scroll bars. It
// answers the hit test, moves and resizes itself, keeps its own window state and clips itself to a
// rectangle with rounded corners. Subclasses hear of activation, the pointer, keys, scrolling and
// closing through the virtual operations below.
//
// The kinds (SkinFormKinds.h) set the frame flags in their constructors and apply their skin;
// until a skin is applied the form behaves like a plain form.
#pragma once

#include "libs/GCL/GDropSource.h"
#include "libs/GCL/GDropTarget.h"
#include "libs/GCL/GMap.h"
#include "libs/GCL/GPoint.h"
#include "libs/GCL/GRect.h"
#include "libs/GCL/GSize.h"
#include "libs/GCL/GString.h"
#include "libs/GCL/GVector.h"
#include "kit/GcTypes.h"
#include "kit/SkinScrollBar.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class GCanvas;
class GColor;
class GFormSkin;
class GTimer;
class GcComponent;
class NcButton;
class NcGcButton;
class NcTextButton;
class SkinForm;

// The panel that holds picture windows (kind 2): its size is the size a maximized picture window
// takes, and it hears when one of its windows is maximized, restored or closed.
class SkinFramePanel {
public:
    virtual GSize GetPanelSize() = 0;
    virtual void OnFrameMaximized(SkinForm* frame) = 0;
    virtual void OnFrameRestored(SkinForm* frame) = 0;
    virtual void RemoveFrame(SkinForm* frame) = 0;

protected:
    ~SkinFramePanel() = default;
};

// The frame buttons of a form, in order; the owning list deletes its buttons.
class NcButtonVector : public GVector<NcButton*> {
public:
    using GVector<NcButton*>::GVector;
};

// Menu items by shortcut (not owned).
using TMenuItemMap = GMap<TShortCut, TMenuItem*>;

// A key message as the form's subclasses see it.
struct SkinKeyRecord {
    int key = 0;
    // The key was up before this message (key-down only).
    bool firstPress = false;
    TShiftState shift = 0;
};

class SkinForm : public TForm {
public:
    // Frame parts: where the pointer is over the frame.
    enum : std::uint8_t {
        PartNone = 0,
        PartTopLeft = 1,
        PartLeft = 2,
        PartTop = 3,
        PartTopRight = 4,
        PartRight = 5,
        PartBottomRight = 6,
        PartBottom = 7,
        PartBottomLeft = 8,
        PartClient = 9,
        PartHorzBefore = 10,
        PartHorzThumb = 11,
        PartHorzAfter = 12,
        PartVertBefore = 13,
        PartVertThumb = 14,
        PartVertAfter = 15,
        PartCorner = 17,
        PartTitle = 18,
        PartMenu = 19,
    };
    // What a held left button does.
    enum : std::uint8_t {
        DragNone = 0,
        DragMove = 1,
        DragResize = 2,
        DragButton = 3,
        DragHorzThumb = 4,
        DragVertThumb = 5,
        DragPageLeft = 6,
        DragPageRight = 7,
        DragPageUp = 8,
        DragPageDown = 9,
    };
    enum : std::uint8_t { StateNormal = 0, StateMaximized = 1, StateMinimized = 2 };
    enum : std::uint8_t { KindOrdinary = 0, KindMain = 1, KindPicture = 2 };

    explicit SkinForm(TComponent* owner);
    ~SkinForm() override;
    AnsiString ClassName() const override { return "SkinForm"; }

    // ---- Operations subclasses may replace ----
    void SetEnabled(bool enabled) override;
    virtual void Disable();
    // Keeps the caption and repaints the title bar (nothing while the form is being destroyed).
    virtual void SetCaption(const GString& caption);
    // 0 x 0 up to the screen size.
    virtual GcSizeConstraints GetSizeConstraints();
    virtual void Paint(GCanvas& canvas);
    // A double click on the title bar when double-click-maximizes is off; true ends its handling.
    virtual bool TitleDoubleClick(TMessage& message);
    // The window moved; true ends the handling.
    virtual bool Moved(TMessage& message);
    // true: key-down answers 1 and ends; key-up answers 0 and ends.
    virtual bool KeyDown(const SkinKeyRecord& key);
    virtual bool KeyUp(const SkinKeyRecord& key);
    // The scroll offsets changed by (dx, dy) (the amounts the contents move); true when the
    // subclass moved its content itself.
    virtual bool ScrollClient(int dx, int dy);
    // After the form scrolled its client area itself.
    virtual void Scrolled();
    virtual void Activated();
    virtual void Deactivated();
    // The pointer entered / left the client area.
    virtual void MouseEnter();
    virtual void MouseLeave();
    // During a capture started by CaptureMouse: the pointer came back into / left the client area.
    virtual void CaptureEnter(TShiftState shift);
    virtual void CaptureLeave(TShiftState shift);
    virtual bool MayClose();
    virtual void Closing();
    // The child buttons of the menu bar were clicked.
    virtual void ChildMinimize();
    virtual void ChildRestore();
    virtual void ChildClose();
    // true gives the window class no cursor.
    virtual bool NoClassCursor();

    // ---- Skin ----
    // Once per form: false for a null skin (the form stays unskinned) and for a second skin.
    bool ApplySkin(GFormSkin* skin);
    GFormSkin* GetSkin() const { return m_skin; }
    bool IsSkinApplied() const { return m_skinApplied; }

    // ---- Geometry ----
    GPoint GetPosition() const { return GPoint(Left(), Top()); }
    int GetLeft() const { return Left(); }
    int GetTop() const { return Top(); }
    int GetWidth() const { return Width(); }
    int GetHeight() const { return Height(); }
    GSize GetSize() const { return GSize(Width(), Height()); }
    GRect GetBoundsRect() const
    {
        const RECT r = BoundsRect();
        return GRect(r.left, r.top, r.right, r.bottom);
    }
    GRect GetLocalRect() const { return GRect(0, 0, Width(), Height()); }
    const GString& GetCaption() const { return m_caption; }
    // Left plus right inset, without the vertical bar unless whole; likewise vertically.
    int GetFrameWidth(bool whole) const;
    int GetFrameHeight(bool whole) const;
    int GetClientWidth() const { return Width() - GetFrameWidth(true); }
    int GetClientHeight() const { return Height() - GetFrameHeight(true); }
    GSize GetClientSize() const { return GSize(GetClientWidth(), GetClientHeight()); }
    GRect GetClientRect() const { return GRect(0, 0, GetClientWidth(), GetClientHeight()); }
    // The frame insets: left, top, right, bottom (shown scroll bars included).
    GRect GetInsets() const { return GRect(m_insetLeft, m_insetTop, m_insetRight, m_insetBottom); }
    bool IsFrameless() const;

    void SetBounds(int left, int top, int width, int height) override;
    void SetBoundsRect(const GRect& rect);
    void SetSize(const GSize& size);
    void SetHeight(int height);
    using TForm::SetPosition;
    void SetPosition(const GPoint& point);
    // The central setter: bounds, content sizes (ranges) and wanted scroll positions.
    void SetGeometry(const GPoint& position, int width, int height, const GSize& ranges, const GPoint& positions);
    void SetSizeAndScroll(const GSize& size, const GSize& ranges, const GPoint& positions);
    void SetScroll(const GSize& ranges, const GPoint& positions);
    void ScrollTo(const GPoint& point);
    void ScrollBy(int dx, int dy);
    SkinScrollBar* GetHorzScrollBar() const { return m_horzBar.get(); }
    SkinScrollBar* GetVertScrollBar() const { return m_vertBar.get(); }

    // ---- Window state ----
    std::uint8_t GetWindowState() const { return m_windowState; }
    void SetWindowState(std::uint8_t state);
    bool IsMaximized() const { return m_windowState == StateMaximized; }
    bool IsMinimized() const { return m_windowState == StateMinimized; }
    // Toggles between normal and maximized.
    void Maximize();
    void SetFullScreen(bool fullScreen);

    // ---- Showing, closing, activation ----
    void Show();
    void Hide();
    bool IsVisible() const { return Visible(); }
    void SetVisible(bool visible) override;
    int RunModal();
    // false when MayClose refuses.
    bool CloseWindow();
    void BringToTop();
    void SetActive(bool active);
    bool IsActive() const { return m_active; }
    void SetActiveControl(TWinControl* control);

    // ---- Painting ----
    void InvalidateWindow();
    void InvalidateRect(const GRect& rect);
    void UpdateWindow();
    void RepaintWindow();
    void Invalidate() override;

    using TForm::ClientToScreen;
    using TForm::ScreenToClient;
    GPoint ClientToScreen(const GPoint& point) const;
    GPoint ScreenToClient(const GPoint& point) const;

    // ---- Mouse ----
    // false when the form holds a capture already.
    bool CaptureMouse();
    // false when it holds none.
    bool ReleaseMouse();
    // Positive icons only, each once; false otherwise.
    static bool RegisterMouseCursor(GMouseCursorIcon icon, const GString& resourceName);
    // A registered positive icon loads the program's cursor resource, -14 to 0 the system cursors.
    static bool SetMouseCursor(GMouseCursorIcon icon);

    // ---- Drag and drop ----
    bool AddDropSourceHandler(GDropSourceTypeHandler* handler);
    bool RemoveDropSourceHandler(GDropSourceTypeHandler* handler);
    // Releases the form's capture, then runs the drag (the drag's result; *effect its effect).
    char DoDragDrop(char* effect);
    bool AddDropTargetHandler(GDropTargetTypeHandler* handler);
    bool RegisterDropTarget();
    void RevokeDropTarget();

    // The form's window becomes the component's parent window.
    bool AttachComponent(GcComponent* component);

    // ---- Menu bar, shortcuts, child buttons ----
    bool BuildMenuBar(TMainMenu* menu);
    // The root item of the n-th menu-bar button's popup; std::out_of_range outside.
    TMenuItem* GetMenuBarItem(int n) const;
    int GetMenuBarButtonCount() const { return static_cast<int>(m_menuEntries.size()); }
    NcTextButton* GetMenuBarButton(int n) const;
    void SetShortCutsEnabled(bool enabled) { m_shortCutsEnabled = enabled; }
    void SetChildMaximized(bool maximized);
    void SetChildButtonsEnabled(bool enabled);

    // ---- State read by tests and subclasses ----
    std::uint8_t GetFramePart() const { return m_part; }
    std::uint8_t GetDragMode() const { return m_dragMode; }
    NcButton* GetHotButton() const { return m_hotButton; }
    NcButton* GetPressedButton() const { return m_pressedButton; }
    const NcButtonVector& GetFrameButtons() const { return m_frameButtons; }
    NcGcButton* GetArrowButton(int index) const { return m_arrows[index]; }
    NcGcButton* GetIconButton() const { return m_iconButton; }
    NcGcButton* GetMinimizeButton() const { return m_minimizeButton; }
    NcGcButton* GetMaximizeButton() const { return m_maximizeButton; }
    NcGcButton* GetCloseButton() const { return m_closeButton; }
    NcGcButton* GetChildMinimizeButton() const { return m_childMinimize; }
    NcGcButton* GetChildRestoreButton() const { return m_childRestore; }
    NcGcButton* GetChildCloseButton() const { return m_childClose; }
    bool IsPointerInClient() const { return m_pointerInClient; }
    SkinFramePanel* GetFramePanel() const { return m_framePanel; }

    // Where every skinned form takes its background colour from when it is made: the program's
    // window colour of the settings, asked anew for each form. Empty: the system's window colour.
    using WindowColorProvider = std::function<GColor()>;
    static void SetWindowColorProvider(WindowColorProvider provider);
    static GColor GetWindowColor();

    // Indices of GetArrowButton.
    enum : int { ArrowLeft = 0, ArrowRight = 1, ArrowUp = 2, ArrowDown = 3 };

protected:
    // Frame flags, set by the kinds' constructors.
    std::uint8_t m_kind = KindOrdinary;
    bool m_borderShown = false;
    bool m_titleBarShown = false;
    bool m_menuBarShown = false;
    bool m_resizable = false;
    bool m_eraseBackground = false;
    bool m_fullScreen = false;
    bool m_iconButtonShown = false;
    bool m_minimizeButtonShown = false;
    bool m_maximizeButtonShown = false;
    bool m_closeButtonShown = true;
    bool m_alwaysActiveLook = false;
    bool m_movable = true;
    bool m_doubleClickMaximizes = false;
    bool m_scrollByCopying = true;
    SkinFramePanel* m_framePanel = nullptr;

    // Enter and Escape that no shortcut, control or dialog command took, in a form running modally
    // (of any kind) or one that keeps its dialog keys while modeless (m_dialogKeys): Enter clicks
    // its OK button and Escape its Cancel button, the buttons that carry the program's standard
    // OK and Cancel texts; with no Cancel button Escape closes the form as its close box does. A
    // form that names its keyboard buttons (m_namedDialogButtons) has its dialog commands alone.
    bool DialogCommandKey(WORD key) override;
    bool m_dialogKeys = false;
    bool m_namedDialogButtons = false;

    using TForm::KeyDown;
    using TForm::KeyUp;
    void Paint() override;
    void CreateParams(TCreateParams& params) override;

private:
    friend class SkinScrollBar;
    // A menu-bar button, the popup it opens and the top-level item the popup was made from.
    struct MenuEntry {
        NcTextButton* button = nullptr;
        TPopupMenu* popup = nullptr;
        TMenuItem* item = nullptr;
    };

    // Window procedure.
    void FormWndProc(TMessage& message);
    bool HandleMessage(TMessage& message);
    void OnShortCutEvent(TWMKey& message, bool& handled);

    // Frame layout and painting.
    bool ComputeInsets();
    void RecalcFrame();
    void LayOut();
    void PaintFrame();
    void PaintBorder(TCanvas* canvas);
    void PaintTitleBar();
    void PaintMenuBar();
    void PaintScrollBar(SkinScrollBar* bar);
    void PaintCorner(TCanvas* canvas);
    void PaintButton(NcButton* button);
    void ChooseMaximizePicture();
    bool ActiveLook() const { return m_active || m_alwaysActiveLook; }
    // Runs drawing on the window's DC limited to `area` (window coordinates; taken and deleted):
    // once the DC is released, only that part of the window goes to the screen again, not the
    // whole of a large window for its frame or a bar.
    template <class F>
    void WithWindowCanvas(HRGN area, F&& draw);
    // The non-client area (window coordinates): border, title and menu bars, scroll bars.
    HRGN NonClientRegion();

    // Pointer and buttons.
    int HitTest(const GPoint& point);
    std::uint8_t PartAt(const GPoint& point);
    void UpdateHotButton(const GPoint& point);
    void SetButtonState(NcButton* button, std::uint8_t state);
    void NcMouseMove(const GPoint& point);
    void NcMouseLeave();
    void NcPress(const GPoint& point);
    // The form takes the keyboard on a press on its frame or its activation by a click.
    void TakeKeyboard();
    void NcDoubleClick(TMessage& message);
    bool ClientMouseMove(TMessage& message);
    bool ButtonUp();
    void ClientPointerLeave();
    void ClipCursorForDrag();
    void EndCursorClip();
    void SetHotScrollBar(SkinScrollBar* bar);
    bool IsCaptionButton(const NcButton* button) const;
    bool IsArrow(const NcButton* button) const;
    GPoint CursorInWindow() const;
    // The window's top left corner on the screen (a docked form's too).
    GPoint ScreenOrigin() const;

    // Scroll bars.
    bool DecideScrollBars(int width, int height, const GPoint& positions);
    void LayOutScrollBar(SkinScrollBar* bar);
    void LayOutScrollBar(SkinScrollBar* bar, int width, int height);
    void ArrowPressed(NcButton* arrow);
    int ArrowStep(const NcButton* arrow) const;
    void RepeatTick(GTimer* timer);
    void ThumbDrag(const GPoint& point);
    void ScrollBarPress(std::uint8_t part, const GPoint& point);

    // Menu bar.
    void OpenPopup(NcButton* button);
    void MenuTick(GTimer* timer);
    void LayOutChildButtons();
    void UpdateChildButtons();

    // Window state.
    void ToggleMaximize();

    GDropSource m_dropSource;
    GDropTarget m_dropTarget;
    bool m_active = false;
    GFormSkin* m_skin = nullptr;
    bool m_leaveTracking = false;
    bool m_cursorClipped = false;
    bool m_shortCutsEnabled = true;
    GString m_caption;
    HRGN m_region = nullptr;
    int m_thumbGrab = 0;
    GPoint m_anchor;
    std::uint8_t m_part = PartNone;
    std::uint8_t m_dragMode = DragNone;
    std::unique_ptr<SkinScrollBar> m_horzBar;
    std::unique_ptr<SkinScrollBar> m_vertBar;
    SkinScrollBar* m_hotBar = nullptr;
    NcGcButton* m_arrows[4] = {nullptr, nullptr, nullptr, nullptr};
    int m_insetLeft = 0;
    int m_insetTop = 0;
    int m_insetRight = 0;
    int m_insetBottom = 0;
    std::unique_ptr<TBitmap> m_titleBitmap;
    std::unique_ptr<TBitmap> m_menuBitmap;
    // The sizes the last layout gave the two bars; their bitmaps take them when next painted (a
    // window laid out several times while it is made pays for one pair of bitmaps).
    GSize m_titleBitmapSize;
    GSize m_menuBitmapSize;
    NcButtonVector m_frameButtons;
    std::vector<MenuEntry> m_menuEntries;
    TMenuItemMap m_shortCuts;
    NcButton* m_hotButton = nullptr;
    NcButton* m_pressedButton = nullptr;
    NcGcButton* m_iconButton = nullptr;
    NcGcButton* m_minimizeButton = nullptr;
    NcGcButton* m_maximizeButton = nullptr;
    NcGcButton* m_closeButton = nullptr;
    NcGcButton* m_childMinimize = nullptr;
    NcGcButton* m_childRestore = nullptr;
    NcGcButton* m_childClose = nullptr;
    TWndMethod m_savedWndProc;
    bool m_procInstalled = false;
    std::unique_ptr<GTimer> m_repeatTimer;
    std::unique_ptr<GTimer> m_menuTimer;
    bool m_popupSwitch = false;
    std::uint8_t m_windowState = StateNormal;
    GRect m_normalRect;
    bool m_skinApplied = false;
    bool m_laidOut = false;
    bool m_childMaximized = false;
    bool m_childButtonsEnabled = true;
    bool m_captureHeld = false;
    bool m_captureFromFrame = false;
    NcButton* m_openButton = nullptr;
    bool m_pointerInClient = false;
    bool m_pointerInsideCapture = false;
    bool m_destroying = false;
    TShortCutEvent m_savedShortCut;
    bool m_releaseOnButtonUp = false;
};

template <class F>
void SkinForm::WithWindowCanvas(HRGN area, F&& draw)
{
    if (m_skin && HandleAllocated() && !m_destroying) {
        if (HDC dc = GetDCEx(Handle(), area, DCX_WINDOW | DCX_INTERSECTRGN)) {
            TCanvas canvas;
            canvas.SetHandle(dc);
            draw(&canvas);
            canvas.SetHandle(nullptr);
            ReleaseDC(Handle(), dc);
        }
    }
    if (area)
        DeleteObject(area);
}
