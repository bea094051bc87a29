// Controls of the class library on the window system, the way the class library sits on Windows:
// a TWinControl owns one window of the window system, created on demand (Handle()), whose messages
// go to the control's WndProc; the window's procedure is the class library's, with the window
// class's own procedure as the default handler (so standard window classes can be wrapped later).
//
// Bounds (Left, Top, Width, Height) are in the parent's client coordinates, or on the screen for a
// control without parent; the fields are kept before a window exists and follow the window after.
#pragma once

#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/win32/WinUser.h"

#include <memory>
#include <vector>

class TWinControl;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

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
    RECT BoundsRect() const { return RECT{m_left, m_top, m_left + m_width, m_top + m_height}; }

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

    virtual void Invalidate();
    void Repaint();
    void Update();

    TNotifyEvent OnResize;

protected:
    // Called after the size changed (fires OnResize).
    virtual void Resize();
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

private:
    friend class TWinControl;
    void ParentFontChanged();

    TWinControl* m_parent = nullptr;
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_visible = true;
    bool m_enabled = true;
    TAlign m_align = alNone;
    std::unique_ptr<TFont> m_font;
    bool m_parentFont = true;
    bool m_settingParentFont = false;
    TColor m_color = clBtnFace;
    AnsiString m_text;
};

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

    // The control whose window this is, or null.
    static TWinControl* FindControl(HWND window);

protected:
    virtual void CreateParams(TCreateParams& params);
    virtual void CreateWnd();
    virtual void DestroyWnd();
    // All messages of the window. The default handles the class library's bookkeeping (size,
    // position, text, font, destruction) and passes the rest to DefaultHandler.
    virtual void WndProc(TMessage& message);
    // The window class's own procedure.
    virtual void DefaultHandler(TMessage& message);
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

    HWND m_handle = nullptr;
    WNDPROC m_defProc = nullptr;
    std::vector<TControl*> m_controls;
    bool m_aligning = false;
};
