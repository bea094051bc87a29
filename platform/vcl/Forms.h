// Forms and the application object of the class library.
#pragma once

#include "platform/vcl/Controls.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter,
};
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };

// The buttons of a form's caption (stored: the form's border style decides its frame).
using TBorderIcons = unsigned char;
constexpr TBorderIcons biSystemMenu = 0x01;
constexpr TBorderIcons biMinimize = 0x02;
constexpr TBorderIcons biMaximize = 0x04;
constexpr TBorderIcons biHelp = 0x08;

// One of the two frame scroll bars of a form or a scroll box. On a form the values are stored (a
// bar made invisible is taken off the window at once); a scroll box shows the bar when its range
// exceeds the client size and scrolls its children by the position.
class TControlScrollBar : public TObject {
public:
    TControlScrollBar(TWinControl* control, int bar) : m_control(control), m_bar(bar) {}
    AnsiString ClassName() const override { return "TControlScrollBar"; }

    int Kind() const { return m_bar; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    int Range() const { return m_range; }
    void SetRange(int range);
    int Position() const { return m_position; }
    void SetPosition(int position);
    int Increment() const { return m_increment; }
    void SetIncrement(int increment) { m_increment = increment; }
    // Stored: the bar's look is the same either way.
    bool Smooth() const { return m_smooth; }
    void SetSmooth(bool smooth) { m_smooth = smooth; }
    // The position follows a thumb drag at once; without, it changes at the release.
    bool Tracking() const { return m_tracking; }
    void SetTracking(bool tracking) { m_tracking = tracking; }
    // The bar's width across, and its arrows' length (0: the system's), on a scroll box.
    int Size() const { return m_size; }
    void SetSize(int size);
    int ButtonSize() const { return m_buttonSize; }
    void SetButtonSize(int size);
    // Takes the bar's state to the window (after the window was made).
    void Apply();

private:
    friend class TScrollBox;
    void Changed();

    TWinControl* m_control;
    int m_bar;
    bool m_visible = true;
    int m_range = 0;
    int m_position = 0;
    int m_increment = 8;
    bool m_smooth = false;
    bool m_tracking = false;
    int m_size = 0;
    int m_buttonSize = 0;
    // Set by a scroll box: the bar's values changed.
    std::function<void()> m_onChange;
};

// A window control whose children scroll under the frame scroll bars. With AutoScroll the
// ranges reach the children's far edges; without, the program sets them. Scrolling moves the
// children by the change, so a child's Top is relative to the visible area.
class TScrollBox : public TWinControl {
public:
    explicit TScrollBox(TComponent* owner);
    ~TScrollBox() override;
    AnsiString ClassName() const override { return "TScrollBox"; }

    TControlScrollBar* HorzScrollBar() const { return m_horz.get(); }
    TControlScrollBar* VertScrollBar() const { return m_vert.get(); }
    // bsNone or bsSingle (a sunken edge).
    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    bool AutoScroll() const { return m_autoScroll; }
    void SetAutoScroll(bool autoScroll);
    // Scrolls so that the control is inside the visible area.
    void ScrollInView(TControl* control);

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void WndProc(TMessage& message) override;
    void Resize() override;

private:
    friend class TControlScrollBar;
    void UpdateBars();
    void ApplyBarSizes();
    void ScrollMessage(TControlScrollBar* bar, WPARAM wParam);
    // Moves the bar's position (kept inside its range) and the children by the change.
    void ScrollTo(TControlScrollBar* bar, int position);
    int Extent(const TControlScrollBar* bar) const;
    int MaxPosition(const TControlScrollBar* bar) const;

    std::unique_ptr<TControlScrollBar> m_horz;
    std::unique_ptr<TControlScrollBar> m_vert;
    TFormBorderStyle m_borderStyle = bsSingle;
    bool m_autoScroll = true;
    bool m_updating = false;
};

using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
// A key-down of the form's focused control (or the form), before the control sees it.
using TShortCutEvent = std::function<void(TWMKey& message, bool& handled)>;

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;
    AnsiString ClassName() const override { return "TForm"; }

    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    TFormStyle FormStyle() const { return m_formStyle; }
    void SetFormStyle(TFormStyle style);
    TPosition Position() const { return m_position; }
    void SetPosition(TPosition position) { m_position = position; }
    bool Scaled() const { return m_scaled; }
    void SetScaled(bool scaled) { m_scaled = scaled; }

    // The client size. Set before the window exists, it is kept and the window is made around it.
    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetClientWidth(int width) override;
    void SetClientHeight(int height) override;

    // Shows the form (making its window) and brings it to the front; Hide hides it. Visible follows.
    void Show();
    void Hide();
    // Asks the form to close: OnClose decides (caHide by default, the main form ends the
    // application).
    void Close();
    // Deletes the form once the message in hand has been handled (through the queue); a second
    // Release, or a form deleted before, is deleted once.
    void Release();
    // Shows the form modally: every other top-level window is disabled until ModalResult becomes
    // non-zero or the form closes. A non-zero ModalResult (Close sets cancel) closes the form as
    // Close closes a modeless one: OnClose is called with caHide; caNone keeps the form open with
    // ModalResult 0 again, caFree releases it after the loop. Returns the modal result.
    int ShowModal();
    int ModalResult() const { return m_modalResult; }
    // True while ShowModal runs the form.
    bool IsModal() const { return m_modal; }
    void SetModalResult(int result) { m_modalResult = result; }

    // Set before the form shows, it is applied when it shows; set later, it maximizes, minimizes
    // or restores the window. It follows the window's own changes.
    TWindowState WindowState() const { return m_windowState; }
    void SetWindowState(TWindowState state);

    // Drawing on the form: in painting, on the paint DC (after the background and before the
    // graphic controls), else on a DC of the window.
    TCanvas* Canvas() const { return m_canvas.get(); }
    // The form's focused control; set, it takes the focus (at once when the form shows, else when
    // it shows).
    TWinControl* ActiveControl() const;
    void SetActiveControl(TWinControl* control);
    // Gives the keyboard back to the form's control that had it last (ActiveControl), as the form's
    // activation does; a modal form that had none gives it to its first tab stop (a field there
    // with its text selected, as a dialog opens). The focus stays
    // where it is when a control of the form has it already. False when no control of the form
    // has the focus afterwards.
    bool FocusLastControl();
    // A band of this width inside the frame, painted in the form's colour, taken from the client
    // area.
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int width);

    // Stored values.
    TBorderIcons BorderIcons() const { return m_borderIcons; }
    void SetBorderIcons(TBorderIcons icons) { m_borderIcons = icons; }
    bool AlphaBlend() const { return m_alphaBlend; }
    void SetAlphaBlend(bool alphaBlend) { m_alphaBlend = alphaBlend; }
    unsigned char AlphaBlendValue() const { return m_alphaBlendValue; }
    void SetAlphaBlendValue(unsigned char value) { m_alphaBlendValue = value; }
    bool AutoScroll() const { return m_autoScroll; }
    void SetAutoScroll(bool autoScroll) { m_autoScroll = autoScroll; }
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool autoSize) { m_autoSize = autoSize; }
    TControlScrollBar* HorzScrollBar() const { return m_horzScrollBar.get(); }
    TControlScrollBar* VertScrollBar() const { return m_vertScrollBar.get(); }

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseEvent OnClose;
    TShortCutEvent OnShortCut;
    TNotifyEvent OnPaint;
    // Another form of the program became active.
    TNotifyEvent OnDeactivate;

protected:
    // Fires OnPaint.
    virtual void Paint();
    bool PaintsItself() const override { return true; }
    void PaintWindow(HDC dc) override;
    void DestroyWnd() override;
    bool IsShortCut(TWMKey& message) override;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void WndProc(TMessage& message) override;
    void UpdateShowing() override;
    void VisibleChanged() override;

private:
    void PlaceForShow();
    SIZE OuterSize();
    void PaintBorderBand();
    void FocusActiveControl();
    // Keeps the control that has the focus inside the form as its active control (the form loses
    // the activation and takes it back later).
    void KeepFocusedControl();
    // True when the focus is on a window inside the form (not on the form itself).
    bool FocusInside() const;

    std::unique_ptr<TControlCanvas> m_canvas;
    TWinControl* m_activeControl = nullptr;
    std::shared_ptr<const bool> m_activeAlive;
    int m_borderWidth = 0;
    TBorderIcons m_borderIcons = biSystemMenu | biMinimize | biMaximize;
    bool m_alphaBlend = false;
    unsigned char m_alphaBlendValue = 255;
    bool m_autoScroll = true;
    bool m_autoSize = false;
    std::unique_ptr<TControlScrollBar> m_horzScrollBar;
    std::unique_ptr<TControlScrollBar> m_vertScrollBar;

    TFormBorderStyle m_borderStyle = bsSizeable;
    TFormStyle m_formStyle = fsNormal;
    TPosition m_position = poDesigned;
    TWindowState m_windowState = wsNormal;
    RECT m_normalBounds{0, 0, 0, 0};
    bool m_scaled = true;
    bool m_placed = false;
    bool m_hasClientWidth = false;
    bool m_hasClientHeight = false;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_modalResult = 0;
    bool m_modal = false;
    bool m_released = false;
};

class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* owner);
    ~TApplication() override;
    AnsiString ClassName() const override { return "TApplication"; }

    // Starts the screen back end (the Qt application and its display).
    void Initialize();
    // Makes a form owned by the application (further arguments go to its constructor after the
    // owner); the first one becomes the main form.
    template <class T, class... Args>
    void CreateForm(T*& reference, Args&&... args)
    {
        T* form = new T(this, std::forward<Args>(args)...);
        reference = form;
        if (!m_mainForm)
            m_mainForm = form;
    }
    // Shows the main form (when ShowMainForm) and runs the message loop until Terminate or the
    // main form closes.
    void Run();
    // Handles every message waiting now, then returns.
    void ProcessMessages();
    // Waits for one message and handles it.
    void HandleMessage();
    // Ends the message loop (posts WM_QUIT).
    void Terminate();
    bool Terminated() const { return m_terminated; }

    // A message box (MessageBoxA) owned by the active form (or the main form).
    int MessageBox(const char* text, const char* caption, int flags);
    // Minimizes the application's visible top-level forms.
    void Minimize();
    // Restores the forms Minimize minimized, and the main form when it is minimised: they come
    // back in the order they stood, and the form that was active is active again.
    void Restore();
    // Takes the application's visible stay-on-top windows out of the top-most band and remembers
    // them. Calls nest: the last RestoreTopMosts puts back those still alive; one without a
    // matching NormalizeTopMosts does nothing.
    void NormalizeTopMosts();
    void RestoreTopMosts();
    // Brings the active form (or the main form) to the front of the screen.
    void BringToFront();

    // Tooltips: the Hint of a control with ShowHint appears in a small popup window after the
    // mouse has rested on the control for HintPause milliseconds, and goes after HintHidePause
    // milliseconds, when the mouse leaves the control or a button is pressed.
    // The hint window shows a hint's short part (see GetShortHint).
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool show);
    // Whether a menu command's shortcut follows its hint in Hint: "Save the picture (Ctrl+S)".
    bool HintShortCuts() const { return m_hintShortCuts; }
    void SetHintShortCuts(bool value) { m_hintShortCuts = value; }
    // The status text of the menu command under the mouse or the keyboard: while a popup of the
    // class library shows, the highlighted item's long hint (see GetLongHint), with its shortcut
    // when HintShortCuts is on; empty for an item without a hint, a separator and once the popup
    // closes; while the mouse is over a control with a hint (ShowHint on), that hint's long part,
    // and empty again once it is over a control without one. OnHint fires after each change (a
    // status bar shows Hint there).
    const AnsiString& Hint() const { return m_hint; }
    void SetHint(const AnsiString& hint);
    TNotifyEvent OnHint;
    int HintPause() const { return m_hintPause; }
    void SetHintPause(int milliseconds) { m_hintPause = milliseconds; }
    int HintHidePause() const { return m_hintHidePause; }
    void SetHintHidePause(int milliseconds) { m_hintHidePause = milliseconds; }
    void CancelHint();
    // The hint window while a hint shows (else null), and its text.
    HWND HintWindow() const;
    AnsiString CurrentHint() const { return m_hintShown ? m_hintText : AnsiString(); }
    // Called by controls for the mouse messages they receive (client coordinates of control).
    void HintMouseMessage(TControl* control, UINT message, int x, int y);
    // Called by a control being destroyed.
    void ControlDestroyed(TControl* control);

    TForm* MainForm() const { return m_mainForm; }
    bool ShowMainForm() const { return m_showMainForm; }
    void SetShowMainForm(bool show) { m_showMainForm = show; }
    const AnsiString& Title() const { return m_title; }
    void SetTitle(const AnsiString& title) { m_title = title; }

    // Called when the main form is destroyed.
    void MainFormDestroyed(TForm* form);

private:
    bool ProcessMessage(bool wait);
    static void CALLBACK HintTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
    static TApplication* s_hintApplication;
    void HintTimer(UINT_PTR id);
    void ShowHintNow();
    bool HintWindowAlive() const;

    TForm* m_mainForm = nullptr;
    std::vector<HWND> m_minimized; // top to bottom, as they stood
    HWND m_activeBeforeMinimize = nullptr;
    std::vector<HWND> m_topMosts;
    int m_topMostLevel = 0;
    bool m_showHint = true;
    bool m_hintShortCuts = true;
    AnsiString m_hint;
    int m_hintPause = 500;
    int m_hintHidePause = 2500;
    TControl* m_hintControl = nullptr;
    // Whether Hint holds the long hint of the control under the mouse (not a menu item's).
    bool m_controlHintInHint = false;
    AnsiString m_hintText;
    bool m_hintShown = false;
    HWND m_hintWindow = nullptr;
    UINT_PTR m_hintTimer = 0;
    bool m_showMainForm = true;
    bool m_terminated = false;
    AnsiString m_title;
};

// The application object (made when the platform library loads, never deleted).
extern TApplication* Application;

// The class library's screen object, with what the program uses of it.
class TScreen : public TComponent {
public:
    explicit TScreen(TComponent* owner);
    ~TScreen() override;
    AnsiString ClassName() const override { return "TScreen"; }

    // The platform's face list (installed families and the font table's Windows names), one
    // entry per name without regard to case, sorted; read when first asked for.
    TStrings* Fonts();

private:
    std::unique_ptr<TStringList> m_fonts;
};

// The screen object (made when the platform library loads, never deleted).
extern TScreen* Screen;
