/*
 * Gives a borderless VCL form a frame of its own, with border, title bar, menu bar and scroll bars
 * drawn from a skin. ApplySkin builds the frame buttons and puts FormWndProc in front of the
 * form's window procedure, so that HandleMessage sees the messages first. ComputeInsets reserves
 * the frame's room, LayOut places the buttons and the Paint methods draw them. A press in the
 * frame sets a drag mode and takes the mouse capture, so moves arrive as client messages until
 * ButtonUp ends it. Actions and handlers may destroy the form, hence the alive tokens.
 */
#include "kit/SkinForm.h"

#include "libs/GCL/GColor.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GTimer.h"
#include "kit/GBitmap.h"
#include "kit/GButtonPhases.h"
#include "kit/GCanvas.h"
#include "kit/GFormSkin.h"
#include "kit/SkinFormDrawing.h"
#include "kit/GcButton.h"
#include "kit/GcComponent.h"
#include "kit/GcCursorMap.h"
#include "kit/NcButton.h"
#include "kit/XCustomControl.h"
#include "platform/win32/WinSystem.h"

#include <algorithm>
#include <cstdint>

namespace {

using skinform::FillSolid;
using skinform::PixelColor;
using skinform::Usable;

SkinForm::WindowColorProvider& WindowColorSource()
{
    static SkinForm::WindowColorProvider provider;
    return provider;
}

GMap<GMouseCursorIcon, GString>& CursorNames()
{
    static GMap<GMouseCursorIcon, GString> names;
    return names;
}

// Both halves are signed: a point on a monitor left of the main one has a negative x, so a low
// word of 0xFFF6 must give -10 and not 65526.
GPoint PointOfLParam(LPARAM lParam)
{
    return GPoint(static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF));
}

int WidthOf(const GBitmap* bitmap)
{
    return Usable(bitmap) ? bitmap->GetWidth() : 0;
}

int HeightOf(const GBitmap* bitmap)
{
    return Usable(bitmap) ? bitmap->GetHeight() : 0;
}

GBitmap* Phase(GBorderPhases* phases, int index)
{
    return phases ? phases->GetPhase(index) : nullptr;
}

// The program's standard texts of a dialog's OK and Cancel buttons.
constexpr int kOkTextSkinForm = 49860;
constexpr int kCancelTextSkinForm = 49185;

// The enabled, shown button inside `control` (at any depth) that carries `text`; null when none.
GcButton* ButtonWithTextSkinForm(const TWinControl& control, const GString& text)
{
    // Searches depth first in child order: a child is tested before its own children, and the
    // first match wins. A hidden child is skipped with its whole subtree, while a disabled or
    // differently labelled button lets the search go on inside and behind it.
    for (int i = 0; i < control.ControlCount(); ++i) {
        auto* child = dynamic_cast<TWinControl*>(control.Controls(i));
        if (!child || !child->Visible())
            continue;
        if (auto* host = dynamic_cast<XCustomControl*>(child))
            if (auto* button = dynamic_cast<GcButton*>(host->GetComponent()))
                if (button->IsEnabled() && button->GetButtonCaption() == text)
                    return button;
        if (GcButton* inner = ButtonWithTextSkinForm(*child, text))
            return inner;
    }
    return nullptr;
}

// The keys and buttons held now.
TShiftState CurrentShiftState()
{
    TShiftState shift = KeyboardStateToShiftState();
    // GetKeyState is negative while the button is down, since the top bit of its 16-bit result
    // marks that.
    if (GetKeyState(VK_LBUTTON) < 0)
        shift |= ssLeft;
    if (GetKeyState(VK_RBUTTON) < 0)
        shift |= ssRight;
    if (GetKeyState(VK_MBUTTON) < 0)
        shift |= ssMiddle;
    return shift;
}

RECT WorkAreaRect()
{
    // Preset to the whole main screen, which stays the answer if the system call fails.
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

GPoint Minus(const GPoint& a, const GPoint& b)
{
    return GPoint(a.x - b.x, a.y - b.y);
}

} // namespace

void SkinForm::SetWindowColorProvider(WindowColorProvider provider)
{
    WindowColorSource() = std::move(provider);
}

GColor SkinForm::GetWindowColor()
{
    const WindowColorProvider& provider = WindowColorSource();
    return provider ? provider() : GColor(GetSysColor(COLOR_WINDOW) | 0xFF000000u);
}

// The window is made without a system border, caption icons or visible scroll bars, because the
// skin draws these in the non-client area. Frame buttons, insets and the message hook are not
// there yet; they come with ApplySkin.
SkinForm::SkinForm(TComponent* owner)
    : TForm(owner), m_horzBar(std::make_unique<SkinScrollBar>(this, true)),
      m_vertBar(std::make_unique<SkinScrollBar>(this, false)), m_titleBitmap(std::make_unique<TBitmap>()),
      m_menuBitmap(std::make_unique<TBitmap>()),
      m_repeatTimer(std::make_unique<GTimer>(new GFunctor1_void<SkinForm, GTimer*>(this, &SkinForm::RepeatTick), 50)),
      m_menuTimer(std::make_unique<GTimer>(new GFunctor1_void<SkinForm, GTimer*>(this, &SkinForm::MenuTick), 50))
{
    SetBorderStyle(bsNone);
    SetBorderIcons(0);
    SetBorderWidth(0);
    SetScaled(false);
    SetAlphaBlend(false);
    SetAutoScroll(false);
    SetAutoSize(false);
    HorzScrollBar()->SetVisible(false);
    VertScrollBar()->SetVisible(false);
    SetCursor(crDefault);
    // Without this style the class library does not capture the mouse by itself on a press; the
    // form takes the capture through CaptureMouse and NcPress.
    SetControlStyle(ControlStyle() & ~csCaptureMouse);
    SetColor(static_cast<TColor>(GetWindowColor().ToColorRef()));
    m_savedShortCut = OnShortCut;
    OnShortCut = [this](TWMKey& message, bool& handled) { OnShortCutEvent(message, handled); };
}

// The cursor clip is lifted and the callbacks into the form are cut off before the frame buttons
// go: the timers, and the window procedure, whose replacement holds a pointer to the form. A
// message arriving later would otherwise walk through a list of deleted buttons.
SkinForm::~SkinForm()
{
    m_destroying = true;
    EndCursorClip();
    m_repeatTimer.reset();
    m_menuTimer.reset();
    if (m_procInstalled)
        WindowProc = m_savedWndProc;
    OnShortCut = nullptr;
    for (NcButton* button : m_frameButtons)
        delete button;
    m_frameButtons.clear();
    m_dropTarget.Revoke();
}

// ---- Virtual operations ------------------------------------------------------------------------

void SkinForm::SetEnabled(bool enabled)
{
    TForm::SetEnabled(enabled);
}

void SkinForm::Disable()
{
    SetEnabled(false);
}

void SkinForm::SetCaption(const GString& caption)
{
    if (m_destroying)
        return;
    m_caption = caption;
    // The window's own text follows the caption: the screen back end names the window by it.
    SetText(AnsiString(caption.c_str()));
    PaintTitleBar();
}

GcSizeConstraints SkinForm::GetSizeConstraints()
{
    // Dragging a border asks for these limits on each move, so an override takes effect at once,
    // even in the middle of a drag.
    return GcSizeConstraints(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

void SkinForm::Paint(GCanvas& canvas)
{
    (void)canvas;
}

bool SkinForm::TitleDoubleClick(TMessage& message)
{
    (void)message;
    return false;
}

bool SkinForm::Moved(TMessage& message)
{
    (void)message;
    return false;
}

bool SkinForm::KeyDown(const SkinKeyRecord& key)
{
    (void)key;
    return false;
}

bool SkinForm::KeyUp(const SkinKeyRecord& key)
{
    (void)key;
    return false;
}

// The class library gets the key first. After that Enter and Escape count only in an enabled form
// that is modal or has m_dialogKeys set, and not when m_namedDialogButtons is set. Enter presses
// the button carrying the OK text, Escape the one with the Cancel text. Without such a button
// Escape closes the form through CloseWindow, and Enter is left unhandled.
bool SkinForm::DialogCommandKey(WORD key)
{
    if (TForm::DialogCommandKey(key))
        return true;
    if (m_namedDialogButtons || !(m_dialogKeys || IsModal()) || !Enabled() || (key != VK_RETURN && key != VK_ESCAPE))
        return false;
    const GString text = LoadGStr(key == VK_RETURN ? kOkTextSkinForm : kCancelTextSkinForm);
    if (GcButton* button = ButtonWithTextSkinForm(*this, text)) {
        button->PerformClick(); // may delete the form
        return true;
    }
    if (key == VK_ESCAPE) {
        CloseWindow();
        return true;
    }
    return false;
}

bool SkinForm::ScrollClient(int dx, int dy)
{
    (void)dx;
    (void)dy;
    return false;
}

void SkinForm::Scrolled() {}
void SkinForm::Activated() {}
void SkinForm::Deactivated() {}
void SkinForm::MouseEnter() {}
void SkinForm::MouseLeave() {}

void SkinForm::CaptureEnter(TShiftState shift)
{
    (void)shift;
}

void SkinForm::CaptureLeave(TShiftState shift)
{
    (void)shift;
}

bool SkinForm::MayClose()
{
    return true;
}

void SkinForm::Closing() {}
void SkinForm::ChildMinimize() {}
void SkinForm::ChildRestore() {}
void SkinForm::ChildClose() {}

bool SkinForm::NoClassCursor()
{
    return false;
}

void SkinForm::Paint()
{
    TCanvas* canvas = Canvas();
    GCanvas gc(canvas ? canvas->Handle() : nullptr);
    Paint(gc);
}

void SkinForm::CreateParams(TCreateParams& params)
{
    TForm::CreateParams(params);
    params.Style &= ~static_cast<DWORD>(WS_VISIBLE);
    if (NoClassCursor()) {
        // A class of its own: the class of the same name with a cursor may exist already.
        params.Cursor = nullptr;
        params.WinClassName = params.WinClassName + "NoCursor";
    }
}

// ---- Skin --------------------------------------------------------------------------------------

bool SkinForm::ApplySkin(GFormSkin* skin)
{
    // A form takes one skin: a second would delete the buttons its menu bar still lists.
    if (!skin || m_skinApplied)
        return false;
    m_skin = skin;
    for (NcButton* button : m_frameButtons)
        delete button;
    m_frameButtons.clear();
    m_iconButton = m_minimizeButton = m_maximizeButton = m_closeButton = nullptr;
    m_childMinimize = m_childRestore = m_childClose = nullptr;
    m_hotButton = m_pressedButton = nullptr;

    // m_arrows is filled in this order, while PaintButton and ClientMouseMove look arrows up by
    // ArrowLeft, ArrowRight, ArrowUp and ArrowDown; the order here must match those indexes.
    GButtonPhases* arrowPhases[4] = {skin->GetArrowLeft(), skin->GetArrowRight(), skin->GetArrowUp(), skin->GetArrowDown()};
    for (int i = 0; i < 4; ++i) {
        m_arrows[i] = new NcGcButton(arrowPhases[i]);
        m_arrows[i]->SetShown(false);
        m_frameButtons.push_back(m_arrows[i]);
    }
    // The list owns the buttons, and the named members are plain references into it.
    // UpdateHotButton walks the list in order, so of two overlapping buttons the later one ends up
    // hot.
    const auto makeButton = [this](GButtonPhases* phases, NcButton::Action click) {
        auto* button = new NcGcButton(phases);
        button->SetClickAction(std::move(click));
        m_frameButtons.push_back(button);
        return button;
    };
    if (m_iconButtonShown)
        m_iconButton = makeButton(skin->GetIcon(), [](NcButton*) {});
    if (m_minimizeButtonShown)
        m_minimizeButton = makeButton(skin->GetMinimize(), [this](NcButton*) { SetWindowState(StateMinimized); });
    if (m_maximizeButtonShown) {
        m_maximizeButton = makeButton(skin->GetMaximize(), [this](NcButton*) { ToggleMaximize(); });
        ChooseMaximizePicture();
    }
    if (m_closeButtonShown)
        m_closeButton = makeButton(skin->GetClose(), [this](NcButton*) { CloseWindow(); });
    if (m_kind == KindMain) {
        m_childMinimize = makeButton(skin->GetMaxChildMinimize(), [this](NcButton*) { ChildMinimize(); });
        m_childRestore = makeButton(skin->GetMaxChildRestore(), [this](NcButton*) { ChildRestore(); });
        m_childClose = makeButton(skin->GetMaxChildClose(), [this](NcButton*) { ChildClose(); });
        m_childMinimize->SetShown(false);
        m_childRestore->SetShown(false);
        m_childClose->SetShown(false);
    }
    // The saved procedure is the way to the class library's own handling, called from FormWndProc.
    // Installing twice would save the lambda itself as the old procedure and make it call itself
    // without end.
    if (!m_procInstalled) {
        m_savedWndProc = WindowProc;
        WindowProc = [this](TMessage& message) { FormWndProc(message); };
        m_procInstalled = true;
    }
    m_skinApplied = true;
    // The insets come first because RecalcFrame makes Windows send WM_NCCALCSIZE, whose answer is
    // computed from them.
    ComputeInsets();
    RecalcFrame();
    if (!m_laidOut)
        LayOut();
    return true;
}

// Frameless means that border, title and menu are neither drawn nor given room: a maximized
// picture form, full screen, or a form with the three parts switched off. Scroll bars are not
// covered by this and keep their inset.
bool SkinForm::IsFrameless() const
{
    return (m_windowState == StateMaximized && m_kind == KindPicture) || m_fullScreen ||
           (!m_borderShown && !m_titleBarShown && !m_menuBarShown);
}

// With borders of 4, a title of 26, a menu bar of 20 and a shown vertical scroll bar of 16, the
// insets become left 4, top 50, right 20 and bottom 4; frameless, right is 16 and the others 0.
// The result tells whether a side changed. The window takes over new insets with its next
// WM_NCCALCSIZE, so callers follow up with RecalcFrame or a change of size.
bool SkinForm::ComputeInsets()
{
    int left = 0, top = 0, right = 0, bottom = 0;
    if (m_skin && !IsFrameless()) {
        left = m_skin->GetBorderLeft();
        top = m_skin->GetBorderTop() + (m_titleBarShown ? m_skin->GetTitleBarHeight() : 0) +
              (m_menuBarShown ? m_skin->GetMenuBarHeight() : 0);
        right = m_skin->GetBorderRight();
        bottom = m_skin->GetBorderBottom();
    }
    const int s = m_skin ? m_skin->GetScrollBarSize() : 0;
    if (m_vertBar->m_shown)
        right += s;
    if (m_horzBar->m_shown)
        bottom += s;
    const bool changed = left != m_insetLeft || top != m_insetTop || right != m_insetRight || bottom != m_insetBottom;
    m_insetLeft = left;
    m_insetTop = top;
    m_insetRight = right;
    m_insetBottom = bottom;
    return changed;
}

void SkinForm::RecalcFrame()
{
    if (!HandleAllocated())
        return;
    // The flags leave place, size and order alone. SWP_FRAMECHANGED is the point: it makes Windows
    // ask for the client area again through WM_NCCALCSIZE.
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOOWNERZORDER |
                     SWP_NOSENDCHANGING);
}

// The vertical scroll bar is part of the right inset and is taken off again unless the whole frame
// is wanted. With insets 4 and 20 and a bar of 16 this gives 24 whole and 8 otherwise.
// GetFrameHeight does the same with the horizontal bar.
int SkinForm::GetFrameWidth(bool whole) const
{
    int width = m_insetLeft + m_insetRight;
    if (m_vertBar->m_shown && !whole && m_skin)
        width -= m_skin->GetScrollBarSize();
    return width;
}

int SkinForm::GetFrameHeight(bool whole) const
{
    int height = m_insetTop + m_insetBottom;
    if (m_horzBar->m_shown && !whole && m_skin)
        height -= m_skin->GetScrollBarSize();
    return height;
}

// ---- Layout and painting -------------------------------------------------------------------------

void SkinForm::LayOut()
{
    if (!m_skin)
        return;
    m_laidOut = true;
    const int w = Width();
    const int h = Height();
    const bool frameless = IsFrameless();
    if (m_titleBarShown && !frameless) {
        if (m_iconButton)
            m_iconButton->SetPosition(GPoint(10, m_skin->GetIconOffsetY()));
        // Caption buttons are placed from the right in fixed steps. At width 400 with right offset
        // 6, button width 20 and gap 2 the step is 22: close stands at 372, maximize at 350,
        // minimize at 328. A missing maximize button leaves its slot empty.
        const int step = m_skin->GetCaptionButtonWidth() + m_skin->GetTitleBarButtonGap();
        const int x = w - m_skin->GetTitleBarButtonOffsetRight() - step;
        const int y = m_skin->GetTitleBarButtonOffsetTop();
        if (m_closeButton)
            m_closeButton->SetPosition(GPoint(x, y));
        if (m_maximizeButton)
            m_maximizeButton->SetPosition(GPoint(x - step, y));
        if (m_minimizeButton)
            m_minimizeButton->SetPosition(GPoint(x - 2 * step, y));
    }
    LayOutChildButtons();
    if (!frameless) {
        ChooseMaximizePicture();
        // The title bitmap spans the room between the two top corner pictures, the menu bitmap
        // that between the side borders; max keeps a very narrow window from giving negative
        // widths.
        const int left = WidthOf(Phase(m_skin->GetTopLeft(), 0));
        const int right = WidthOf(Phase(m_skin->GetTopRight(), 0));
        m_titleBitmapSize = GSize(std::max(0, w - left - right), m_skin->GetTitleBarHeight());
        m_menuBitmapSize =
            GSize(std::max(0, w - m_skin->GetBorderLeft() - m_skin->GetBorderRight()), m_skin->GetMenuBarHeight());
    }
    // Reading Handle would create the window, so without one the region waits for a later layout.
    if (!HandleAllocated())
        return;
    if (frameless) {
        // A null region makes the window a plain rectangle again. Windows owns a region once it is
        // set, so m_region serves as a mark that one is in force and must not be deleted here.
        if (m_region) {
            SetWindowRgn(Handle(), nullptr, TRUE);
            m_region = nullptr;
        }
        return;
    }
    m_region = CreateRoundRectRgn(0, 0, w + 1, h + 1, 5, 5);
    SetWindowRgn(Handle(), m_region, TRUE);
}

void SkinForm::ChooseMaximizePicture()
{
    if (!m_maximizeButton || !m_skin)
        return;
    // SetPhases ignores a null set, so with a skin that lacks one of the two the button keeps its
    // former picture.
    m_maximizeButton->SetPhases(m_windowState == StateMaximized ? m_skin->GetRestore() : m_skin->GetMaximize());
}

// Gives the window's rectangle minus its client rectangle, relative to the window's corner, so
// that painting clipped to it cannot touch the client area. The client corners are mapped to the
// screen first and then shifted by the window's origin. The result goes to the caller; the inner
// region was just an operand and is deleted here.
HRGN SkinForm::NonClientRegion()
{
    RECT window{};
    RECT client{};
    if (!::GetWindowRect(Handle(), &window) || !::GetClientRect(Handle(), &client))
        return nullptr;
    ::MapWindowPoints(Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    HRGN frame = CreateRectRgn(0, 0, window.right - window.left, window.bottom - window.top);
    HRGN inside = CreateRectRgn(client.left - window.left, client.top - window.top, client.right - window.left,
                                client.bottom - window.top);
    CombineRgn(frame, frame, inside, RGN_DIFF);
    DeleteObject(inside);
    return frame;
}

void SkinForm::PaintFrame()
{
    // A hidden window's frame is painted when it shows (WM_NCPAINT); painted now, nobody would
    // see it.
    if (HandleAllocated() && !IsWindowVisible(Handle()))
        return;
    WithWindowCanvas(NonClientRegion(), [this](TCanvas* canvas) {
        if (!IsFrameless())
            PaintBorder(canvas);
        PaintCorner(canvas);
    });
    if (!IsFrameless()) {
        PaintTitleBar();
        PaintMenuBar();
    }
    PaintScrollBar(m_horzBar.get());
    PaintScrollBar(m_vertBar.get());
}

// The side pictures serve as colour strips: one pixel of each column or row is read and drawn as a
// solid line along the whole side, so the same picture fits a window of any size. The corners are
// drawn last, over the ends of those lines. Phase 0 is the active look, phase 1 the inactive one.
void SkinForm::PaintBorder(TCanvas* canvas)
{
    HDC dc = canvas->Handle();
    const int phase = ActiveLook() ? 0 : 1;
    const int w = Width();
    const int h = Height();
    const int l = m_skin->GetBorderLeft();
    const int r = m_skin->GetBorderRight();
    const int b = m_skin->GetBorderBottom();
    GBitmap* topLeft = Phase(m_skin->GetTopLeft(), phase);
    GBitmap* topRight = Phase(m_skin->GetTopRight(), phase);
    GBitmap* bottomLeft = Phase(m_skin->GetBottomLeft(), phase);
    GBitmap* bottomRight = Phase(m_skin->GetBottomRight(), phase);
    if (GBitmap* left = Phase(m_skin->GetLeft(), phase); Usable(left))
        for (int i = 0; i < left->GetWidth(); ++i)
            FillSolid(dc, i, HeightOf(topLeft), i + 1, h - b, PixelColor(left, i, 0));
    if (GBitmap* right = Phase(m_skin->GetRight(), phase); Usable(right))
        for (int i = 0; i < right->GetWidth(); ++i)
            FillSolid(dc, w - r + i, HeightOf(topRight), w - r + i + 1, h - b, PixelColor(right, i, 0));
    if (GBitmap* top = Phase(m_skin->GetTop(), phase); Usable(top))
        for (int j = 0; j < top->GetHeight(); ++j)
            FillSolid(dc, l, j, w - r, j + 1, PixelColor(top, 0, j));
    if (GBitmap* bottom = Phase(m_skin->GetBottom(), phase); Usable(bottom))
        for (int j = 0; j < bottom->GetHeight(); ++j)
            FillSolid(dc, l, h - b + j, w - r, h - b + j + 1, PixelColor(bottom, 0, j));
    if (Usable(topLeft))
        canvas->Draw(0, 0, topLeft);
    if (Usable(topRight))
        canvas->Draw(w - topRight->GetWidth(), 0, topRight);
    if (Usable(bottomLeft))
        canvas->Draw(0, h - bottomLeft->GetHeight(), bottomLeft);
    if (Usable(bottomRight))
        canvas->Draw(w - bottomRight->GetWidth(), h - bottomRight->GetHeight(), bottomRight);
}

// Composes the title bar in a bitmap, back to front: gradient, logos, caption, buttons. It is then
// copied to the window in one go, so half-drawn stages are not seen.
void SkinForm::PaintTitleBar()
{
    m_titleBitmap->SetSize(m_titleBitmapSize.cx, m_titleBitmapSize.cy);
    if (!m_skin || !m_titleBarShown || IsFrameless() || !HandleAllocated() || m_titleBitmap->Empty())
        return;
    TCanvas* canvas = m_titleBitmap->Canvas();
    HDC dc = canvas->Handle();
    const bool active = ActiveLook();
    const int bw = m_titleBitmap->Width();
    const int bh = m_titleBitmap->Height();
    const int leftWidth = WidthOf(Phase(m_skin->GetTopLeft(), 0));
    const int rightWidth = WidthOf(Phase(m_skin->GetTopRight(), 0));
    const int cw = m_skin->GetCaptionButtonWidth();
    const int gap = m_skin->GetTitleBarButtonGap();
    if (GBitmap* gradient = Phase(m_skin->GetGradientTitleBar(), active ? 0 : 1); Usable(gradient))
        for (int j = 0; j < std::min(gradient->GetHeight(), bh); ++j)
            FillSolid(dc, 0, j, bw, j + 1, PixelColor(gradient, 0, j));
    int textStart = 0;
    GBitmap* logo = Phase(m_skin->GetLogo(), 0);
    if (m_skin->IsLogoShown() && Usable(logo)) {
        if (m_skin->IsLogoCentered()) {
            canvas->Draw((bw - leftWidth - rightWidth - logo->GetWidth()) / 2, m_skin->GetLogoOffsetY(), logo);
        } else {
            // A logo at the left pushes the caption text along; a centred one leaves textStart at
            // 0.
            const int x = m_iconButtonShown ? 20 + cw : 0;
            canvas->Draw(x, m_skin->GetLogoOffsetY(), logo);
            textStart = x + logo->GetWidth();
        }
    }
    GBitmap* rightLogo = Phase(m_skin->GetRightLogo(), 0);
    // The right logo ends 10 pixels left of the minimize button, so without that button it is not
    // drawn. GetX is a window coordinate; taking off leftWidth turns it into a bitmap one.
    if (m_skin->IsRightLogoShown() && Usable(rightLogo) && m_minimizeButton)
        canvas->Draw(m_minimizeButton->GetX() - leftWidth - rightLogo->GetWidth() - 10, m_skin->GetRightLogoOffsetY(),
                     rightLogo);
    if (m_skin->IsCaptionShown()) {
        int right = bw;
        // The text ends before the buttons that exist: a bitmap 380 wide, with three buttons 20
        // wide and a gap of 2, gives 380 - 10 - 66 = 304. TextRect cuts off what lies beyond.
        if (m_closeButton) {
            textStart += m_iconButtonShown ? cw + 16 : 6;
            right = bw - 10;
            for (const NcGcButton* button : {m_closeButton, m_maximizeButton, m_minimizeButton})
                if (button)
                    right -= cw + gap;
        } else {
            textStart += 3;
        }
        TFont* font = canvas->Font();
        font->SetName(AnsiString(m_skin->GetCaptionFontFamily().c_str()));
        font->SetStyle(fsBold);
        font->SetHeight(-m_skin->GetCaptionFontHeight());
        font->SetColor(static_cast<TColor>(m_skin->GetCaptionFontColor()));
        canvas->Brush()->SetStyle(bsClear);
        canvas->TextRect(TRect(textStart, m_skin->GetCaptionOffsetY(), right, bh), textStart,
                         m_skin->GetCaptionOffsetY(), AnsiString(m_caption.c_str()));
        canvas->Brush()->SetStyle(bsSolid);
    }
    // Buttons keep window coordinates, while the bitmap starts right of the top left corner and
    // below the top border: with a corner 8 wide, a button at x 372 is drawn at 364.
    const GPoint offset(-leftWidth, -m_skin->GetBorderTop());
    for (NcGcButton* button : {m_iconButton, m_minimizeButton, m_maximizeButton, m_closeButton})
        if (button)
            button->Paint(canvas, active, offset);
    const int top = m_skin->GetBorderTop();
    WithWindowCanvas(CreateRectRgn(leftWidth, top, leftWidth + bw, top + bh),
                     [&](TCanvas* window) { window->Draw(leftWidth, top, m_titleBitmap.get()); });
}

// The square where the scroll bars meet exists only when both are shown, and begins where each of
// them ends. A frameless form gets a plain fill, a framed one the skin's gripper. This matches
// PartAt, which reports PartCorner or PartBottomRight there.
void SkinForm::PaintCorner(TCanvas* canvas)
{
    if (!m_horzBar->m_shown || !m_vertBar->m_shown)
        return;
    const int x = m_horzBar->m_layout.barEnd;
    const int y = m_vertBar->m_layout.barEnd;
    if (IsFrameless()) {
        const int s = m_skin->GetScrollBarSize();
        FillSolid(canvas->Handle(), x, y, x + s, y + s, 0xE4E4E4);
        return;
    }
    if (GBitmap* gripper = Phase(m_skin->GetResizeGripper(), ActiveLook() ? 0 : 1); Usable(gripper))
        canvas->Draw(x, y, gripper);
}

// A button is not painted alone: the strip that holds it is repainted, background included. What
// is neither an arrow nor a caption button is taken to stand in the menu bar.
void SkinForm::PaintButton(NcButton* button)
{
    if (!button)
        return;
    if (IsArrow(button)) {
        PaintScrollBar(button == m_arrows[ArrowLeft] || button == m_arrows[ArrowRight] ? m_horzBar.get()
                                                                                       : m_vertBar.get());
        return;
    }
    if (IsCaptionButton(button))
        PaintTitleBar();
    else
        PaintMenuBar();
}

// The early return matters because UpdateHotButton sets button states on each move of the mouse;
// without it the strips would be repainted all the time.
void SkinForm::SetButtonState(NcButton* button, std::uint8_t state)
{
    if (!button || button->GetState() == state)
        return;
    button->SetState(state);
    PaintButton(button);
}

bool SkinForm::IsCaptionButton(const NcButton* button) const
{
    return button && (button == m_iconButton || button == m_minimizeButton || button == m_maximizeButton ||
                      button == m_closeButton);
}

bool SkinForm::IsArrow(const NcButton* button) const
{
    return button && std::find(std::begin(m_arrows), std::end(m_arrows), button) != std::end(m_arrows);
}

// ---- Hit test ------------------------------------------------------------------------------------

std::uint8_t SkinForm::PartAt(const GPoint& point)
{
    if (!m_skin)
        return PartClient;
    // The point is sorted into a band across and a band down, and the pair decides the part. Near
    // and Far are the borders; Before, On and After lie along a scroll bar around its thumb; Bar
    // is the strip the other scroll bar takes up; Middle is the rest.
    enum Band { Near, Title, Menu, Before, On, After, Middle, Bar, Far };
    const bool frameless = IsFrameless();
    const int w = Width();
    const int h = Height();
    const int l = frameless ? 0 : m_skin->GetBorderLeft();
    const int t = frameless ? 0 : m_skin->GetBorderTop();
    const int r = frameless ? 0 : m_skin->GetBorderRight();
    const int b = frameless ? 0 : m_skin->GetBorderBottom();
    const int th = frameless || !m_titleBarShown ? 0 : m_skin->GetTitleBarHeight();
    const int s = m_skin->GetScrollBarSize();
    const SkinScrollBar& hb = *m_horzBar;
    const SkinScrollBar& vb = *m_vertBar;
    // Take width 400, right border 4, both bars 16 thick, a thumb from 100 to 150 and barEnd 380:
    // x 50 is Before, 120 On, 200 After, 385 Bar and 398 Far. With this bar hidden, the x values
    // left of 380 are Middle instead.
    const auto along = [](int v, const SkinScrollBar& bar, const SkinScrollBar& across, int size, int farInset,
                          int barSize) {
        if (bar.m_shown && v < bar.m_layout.thumbStart)
            return Before;
        if (bar.m_shown && v < bar.m_layout.thumbEnd)
            return On;
        if (!bar.m_shown || v >= bar.m_layout.barEnd) {
            if (v < size - farInset - (across.m_shown ? barSize : 0))
                return Middle;
            return v < size - farInset ? Bar : Far;
        }
        return After;
    };
    Band column = point.x < l ? Near : along(point.x, hb, vb, w, r, s);
    Band row = Near;
    if (point.y < t)
        row = Near;
    else if (!frameless && point.y < t + th)
        row = Title;
    else if (!frameless && m_menuBarShown && point.y < m_insetTop)
        row = Menu;
    else
        row = along(point.y, vb, hb, h, b, s);

    const auto byRow = [row](std::uint8_t top, std::uint8_t middle, std::uint8_t bottom) {
        return row == Near ? top : row == Far ? bottom : middle;
    };
    if (column == Near)
        return byRow(PartTopLeft, PartLeft, PartBottomLeft);
    if (column == Far)
        return byRow(PartTopRight, PartRight, PartBottomRight);
    // Title and menu rows are settled before the scroll bars are looked at: a point in the title
    // bar may well have the column On, because its x lies above the horizontal thumb.
    switch (row) {
    case Near:
        return PartTop;
    case Title:
        return PartTitle;
    case Menu:
        return PartMenu;
    case Far:
        return PartBottom;
    default:
        break;
    }
    if (column == Bar) {
        switch (row) {
        case Before:
            return PartVertBefore;
        case On:
            return PartVertThumb;
        case After:
            return PartVertAfter;
        case Bar:
            // With a frame the corner square resizes the window, like the border corner next to
            // it.
            return frameless ? PartCorner : PartBottomRight;
        default:
            return PartClient;
        }
    }
    // Bar as the row means the strip of the horizontal scroll bar; in other rows these columns are
    // ordinary client area.
    if (row != Bar)
        return PartClient;
    return column == Before ? PartHorzBefore : column == On ? PartHorzThumb : column == After ? PartHorzAfter : PartClient;
}

// m_part is remembered here for the press that follows; NcPress reads it to choose between
// resizing, moving and scrolling. During a drag the method returns before the assignment, so the
// part grabbed first stays in force until the button is up.
int SkinForm::HitTest(const GPoint& point)
{
    if (m_dragMode != DragNone)
        return HTNOWHERE;
    m_part = PartAt(point);
    // Indexed by part, so its order must follow the values of the Part constants.
    static const int codes[] = {HTNOWHERE, HTTOPLEFT, HTLEFT,    HTTOP,     HTTOPRIGHT, HTRIGHT,   HTBOTTOMRIGHT,
                                HTBOTTOM,  HTBOTTOMLEFT, HTCLIENT, HTHSCROLL, HTHSCROLL, HTHSCROLL, HTVSCROLL,
                                HTVSCROLL, HTVSCROLL, HTNOWHERE, HTNOWHERE, HTCAPTION, HTMENU};
    // HTBORDER in place of a sizing code keeps Windows from showing sizing arrows on a form that
    // cannot be resized now.
    if (m_part >= PartTopLeft && m_part <= PartBottomLeft && (!m_resizable || IsMaximized()))
        return HTBORDER;
    return codes[m_part];
}

// ---- Pointer over the frame --------------------------------------------------------------------------

GPoint SkinForm::ScreenOrigin() const
{
    // A form docked into another window has its place relative to that window; the mouse
    // messages' points are on the screen.
    if (HandleAllocated()) {
        RECT frame{};
        if (GetWindowRect(const_cast<SkinForm*>(this)->Handle(), &frame))
            return GPoint(frame.left, frame.top);
    }
    return GPoint(Left(), Top());
}

GPoint SkinForm::CursorInWindow() const
{
    POINT cursor{};
    GetCursorPos(&cursor);
    return Minus(GPoint(cursor.x, cursor.y), ScreenOrigin());
}

// While a button is pressed another one does not light up, yet m_hotButton still names the one
// under the point; ButtonUp compares the two to see whether the release came over the pressed
// button. A pressed button keeps its look while the point is on it, since the change to hot starts
// from the normal state alone.
void SkinForm::UpdateHotButton(const GPoint& point)
{
    NcButton* hot = nullptr;
    for (NcButton* button : m_frameButtons) {
        if (button->IsShown() && button->Contains(point)) {
            hot = button;
            if (button->GetState() == NcButton::StateNormal && (!m_pressedButton || m_pressedButton == button))
                SetButtonState(button, NcButton::StateHot);
        } else {
            SetButtonState(button, NcButton::StateNormal);
        }
    }
    m_hotButton = hot;
}

void SkinForm::SetHotScrollBar(SkinScrollBar* bar)
{
    if (bar == m_hotBar)
        return;
    SkinScrollBar* old = m_hotBar;
    m_hotBar = bar;
    PaintScrollBar(old);
    PaintScrollBar(bar);
}

void SkinForm::NcMouseMove(const GPoint& point)
{
    UpdateHotButton(point);
    const std::uint8_t part = PartAt(point);
    SetHotScrollBar(part == PartHorzThumb ? m_horzBar.get() : part == PartVertThumb ? m_vertBar.get() : nullptr);
    // TrackMouseEvent reports one leave per request, so it must be asked for again after
    // WM_NCMOUSELEAVE; the flag saves asking on each move in between.
    if (!m_leaveTracking) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = TME_LEAVE | TME_NONCLIENT;
        track.hwndTrack = Handle();
        m_leaveTracking = TrackMouseEvent(&track) != FALSE;
    }
}

void SkinForm::NcMouseLeave()
{
    m_leaveTracking = false;
    // During a drag or a press the pointer may leave the frame without ending it, so the part and
    // the hot button are kept.
    if (m_dragMode != DragNone || m_pressedButton)
        return;
    m_part = PartNone;
    if (m_hotButton)
        SetButtonState(m_hotButton, NcButton::StateNormal);
    m_hotButton = nullptr;
    SetHotScrollBar(nullptr);
}

// Concerns picture forms that lie in a parent window: the pointer is held inside the parent's
// rectangle, so the form cannot be dragged out of reach.
void SkinForm::ClipCursorForDrag()
{
    if (m_kind != KindPicture || !Parent() || !Parent()->HandleAllocated())
        return;
    RECT rect{};
    GetWindowRect(Parent()->Handle(), &rect);
    m_cursorClipped = ClipCursor(&rect) != FALSE;
}

// A clip applies to the whole desktop and outlasts the drag, so it must be undone. The flag sees
// to it that a clip set elsewhere is left alone.
void SkinForm::EndCursorClip()
{
    if (!m_cursorClipped)
        return;
    ClipCursor(nullptr);
    m_cursorClipped = false;
}

// Starts what the press means: a frame button, resizing, moving or scrolling, tried in that order.
// The hot button wins over m_part, which comes from the last hit test. The capture taken at the
// end makes moves and the release reach the form as client messages even outside the window.
void SkinForm::NcPress(const GPoint& point)
{
    TakeKeyboard();
    // The press is decided where it happens, not where the last move was seen: a leave notice
    // may have cleared the hot look while the pointer rested on a button.
    if (m_dragMode == DragNone && !m_pressedButton)
        UpdateHotButton(point);
    if (m_hotButton) {
        NcButton* button = m_hotButton;
        m_dragMode = DragButton;
        m_pressedButton = button;
        SetButtonState(button, NcButton::StatePressed);
        if (IsArrow(button)) {
            ArrowPressed(button);
        } else if (button->GetPressAction()) {
            // The action may delete the form and the button with it. The token outlives the form
            // and tells so, and the copy keeps the function object alive while it runs.
            const std::shared_ptr<const bool> alive = AliveToken();
            const NcButton::Action action = button->GetPressAction();
            action(button);
            if (!*alive)
                return;
            if (!IsCaptionButton(button)) {
                m_dragMode = DragNone;
                UpdateHotButton(CursorInWindow());
            }
            return;
        }
    } else {
        const std::uint8_t part = m_part;
        if (part >= PartTopLeft && part <= PartBottomLeft && m_resizable) {
            m_dragMode = DragResize;
            ClipCursorForDrag();
            const int w = Width();
            const int h = Height();
            const int r = IsFrameless() ? 0 : m_skin->GetBorderRight();
            const int b = IsFrameless() ? 0 : m_skin->GetBorderBottom();
            // The anchor records where the pointer took hold of the edge, so that the edge does
            // not jump to the pointer on the first move. On the right it is measured from the
            // border's inner side: width 400, border 4 and a press at 398 give 400 - 4 - 398 = -2.
            if (part == PartTopLeft || part == PartLeft || part == PartBottomLeft)
                m_anchor.x = point.x;
            else if (part == PartTopRight || part == PartRight || part == PartBottomRight)
                m_anchor.x = w - r - point.x;
            if (part == PartTopLeft || part == PartTop || part == PartTopRight)
                m_anchor.y = point.y;
            else if (part == PartBottomRight || part == PartBottom || part == PartBottomLeft)
                m_anchor.y = h - b - point.y;
        } else if (part == PartTitle && m_movable) {
            POINT cursor{};
            GetCursorPos(&cursor);
            m_anchor = GPoint(cursor.x, cursor.y);
            m_dragMode = DragMove;
            ClipCursorForDrag();
        } else if (part >= PartHorzBefore && part <= PartVertAfter) {
            ScrollBarPress(part, point);
        }
    }
    SetMouseCapture(true);
    m_captureHeld = MouseCapture();
    m_captureFromFrame = true;
    m_releaseOnButtonUp = true;
}

void SkinForm::NcDoubleClick(TMessage& message)
{
    const GPoint point = Minus(PointOfLParam(message.LParam), ScreenOrigin());
    m_part = PartAt(point);
    // A double click on a caption button is a press of that button.
    if (m_part == PartTitle && !m_hotButton) {
        // A double click on the title toggles the maximized state or goes to TitleDoubleClick,
        // which ends the handling by answering true. Otherwise the second click counts as another
        // press.
        if (m_doubleClickMaximizes) {
            ToggleMaximize();
            return;
        }
        if (TitleDoubleClick(message))
            return;
    }
    NcPress(point);
}

bool SkinForm::ClientMouseMove(TMessage& message)
{
    const GPoint client = PointOfLParam(message.LParam);
    // The frame code works in window coordinates. With insets of 4 and 30 a captured client point
    // (-2, -20) becomes (2, 10).
    const GPoint point(client.x + m_insetLeft, client.y + m_insetTop);
    // During a capture taken by CaptureMouse, each crossing of the client area's edge is reported,
    // and m_pointerInsideCapture remembers the last side. Without a capture the first move reports
    // MouseEnter once, until ClientPointerLeave clears the flag.
    if (m_captureHeld && !m_captureFromFrame) {
        const bool inside =
            client.x >= 0 && client.y >= 0 && client.x < GetClientWidth() && client.y < GetClientHeight();
        if (inside != m_pointerInsideCapture) {
            m_pointerInsideCapture = inside;
            if (inside)
                CaptureEnter(0);
            else
                CaptureLeave(0);
        }
    } else if (!m_captureHeld && !m_pointerInClient) {
        m_pointerInClient = true;
        MouseEnter();
    }
    if (m_pressedButton) {
        NcButton* pressed = m_pressedButton;
        // Coming back onto a held arrow scrolls one step at once and starts the repeat timer.
        const bool wasOff = pressed->GetState() != NcButton::StatePressed;
        UpdateHotButton(point);
        if (m_hotButton == pressed) {
            SetButtonState(pressed, NcButton::StatePressed);
            if (wasOff && IsArrow(pressed)) {
                ScrollBy(IsArrow(pressed) && (pressed == m_arrows[ArrowLeft] || pressed == m_arrows[ArrowRight])
                             ? ArrowStep(pressed)
                             : 0,
                         pressed == m_arrows[ArrowUp] || pressed == m_arrows[ArrowDown] ? ArrowStep(pressed) : 0);
                m_repeatTimer->SetInterval(50);
                m_repeatTimer->Start();
            }
        }
        return true;
    }
    switch (m_dragMode) {
    case DragHorzThumb:
    case DragVertThumb:
        ThumbDrag(point);
        return true;
    case DragMove:
    case DragResize:
        break;
    default:
        return false;
    }
    if (IsMaximized())
        return false;
    if (m_dragMode == DragMove) {
        // The step is measured on the screen: the window follows the pointer, so a point relative
        // to it would not show the distance moved. The anchor moves along, so going from 500 to
        // 507 gives a step of 7.
        POINT cursor{};
        GetCursorPos(&cursor);
        const GPoint step(cursor.x - m_anchor.x, cursor.y - m_anchor.y);
        m_anchor = GPoint(cursor.x, cursor.y);
        SetPosition(GPoint(Left() + step.x, Top() + step.y));
        return true;
    }
    const GcSizeConstraints limits = GetSizeConstraints();
    const int w = Width();
    const int h = Height();
    const int r = IsFrameless() ? 0 : m_skin->GetBorderRight();
    const int b = IsFrameless() ? 0 : m_skin->GetBorderBottom();
    int left = Left();
    int top = Top();
    int width = w;
    int height = h;
    const std::uint8_t part = m_part;
    // On the left and top the position moves by as much as the size changed, so the opposite edge
    // stays put even when the size is clamped. Width 400, anchor 2 and the pointer at -18 give
    // width 420 and a left side 20 lower.
    if (part == PartTopLeft || part == PartLeft || part == PartBottomLeft) {
        width = limits.ClampWidth(w + m_anchor.x - point.x);
        left += w - width;
    } else if (part == PartTopRight || part == PartRight || part == PartBottomRight) {
        // Reverses the anchor formula of NcPress: border 4, the pointer now at 418 and anchor -2
        // give 420, where a press at 398 began with 400.
        width = limits.ClampWidth(r + point.x + m_anchor.x);
    }
    if (part == PartTopLeft || part == PartTop || part == PartTopRight) {
        height = limits.ClampHeight(h - (point.y - m_anchor.y));
        top += h - height;
    } else if (part == PartBottomRight || part == PartBottom || part == PartBottomLeft) {
        height = limits.ClampHeight(b + point.y + m_anchor.y);
    }
    SetBounds(left, top, width, height);
    message.Result = 0;
    return true;
}

// Ends what NcPress began. True means that the release was used up; a plain release over the
// client area gives false and goes on to the class library.
bool SkinForm::ButtonUp()
{
    if (m_releaseOnButtonUp) {
        m_releaseOnButtonUp = false;
        ReleaseMouse();
    }
    if (m_pressedButton) {
        NcButton* button = m_pressedButton;
        // The press is cleared before the action runs, because the action may delete the form or
        // run a dialog, during which further messages can come in here.
        m_dragMode = DragNone;
        m_pressedButton = nullptr;
        m_repeatTimer->Stop();
        const bool clicked = button == m_hotButton;
        SetButtonState(button, clicked ? NcButton::StateHot : NcButton::StateNormal);
        if (clicked && button->GetClickAction()) {
            const std::shared_ptr<const bool> alive = AliveToken();
            const NcButton::Action action = button->GetClickAction();
            action(button);
            if (*alive && !IsCaptionButton(button))
                UpdateHotButton(CursorInWindow());
        }
        return true;
    }
    if (m_dragMode == DragNone)
        return false;
    // Chosen before the drag mode is reset, so that the right bar can be repainted once the drag
    // is over.
    SkinScrollBar* dragged = m_dragMode == DragHorzThumb ? m_horzBar.get()
                             : m_dragMode == DragVertThumb ? m_vertBar.get()
                                                           : nullptr;
    m_dragMode = DragNone;
    SetHotScrollBar(nullptr);
    PaintScrollBar(dragged);
    ReleaseMouse();
    EndCursorClip();
    return true;
}

void SkinForm::ClientPointerLeave()
{
    if (!m_pointerInClient)
        return;
    m_pointerInClient = false;
    MouseLeave();
}

// A capture taken here belongs to the client area: with m_captureFromFrame false, ClientMouseMove
// reports crossings through CaptureEnter and CaptureLeave. The answer is false when a capture is
// already held or could not be had.
bool SkinForm::CaptureMouse()
{
    if (m_captureHeld)
        return false;
    SetMouseCapture(true);
    m_captureHeld = MouseCapture();
    m_captureFromFrame = false;
    m_pointerInsideCapture = true;
    return m_captureHeld;
}

bool SkinForm::ReleaseMouse()
{
    if (!m_captureHeld)
        return false;
    // The flags go first, so that messages sent during the release already find no capture held.
    m_captureHeld = false;
    m_captureFromFrame = false;
    m_releaseOnButtonUp = false;
    SetMouseCapture(false);
    return true;
}

// ---- Window procedure ------------------------------------------------------------------------------

void SkinForm::FormWndProc(TMessage& message)
{
    // The handler may destroy the form. After that neither m_savedWndProc nor another member may
    // be read, so the message ends here, just as it does when HandleMessage has answered it.
    const std::shared_ptr<const bool> alive = AliveToken();
    if (HandleMessage(message) || !*alive)
        return;
    if (m_savedWndProc)
        m_savedWndProc(message);
}

// True means that the message is finished; false passes it on to the saved procedure, which may
// then write a Result of its own over one set here.
bool SkinForm::HandleMessage(TMessage& message)
{
    switch (message.Msg) {
    case WM_MOVE:
        return Moved(message);
    case WM_SIZE: {
        // The class library takes the new size first: the layout reads it.
        const std::shared_ptr<const bool> alive = AliveToken();
        m_savedWndProc(message);
        if (*alive)
            LayOut();
        return true;
    }
    case WM_KILLFOCUS:
        ClientPointerLeave();
        return false;
    case WM_SETTEXT:
        m_caption = reinterpret_cast<const char*>(message.LParam);
        PaintTitleBar();
        message.Result = 1;
        return false;
    case WM_ERASEBKGND:
        if (m_eraseBackground)
            return false;
        message.Result = 1;
        return true;
    case WM_ACTIVATEAPP:
        if (message.WParam && IsMinimized())
            SetWindowState(StateNormal);
        return true;
    case WM_MOUSEACTIVATE: {
        // A form placed inside another window hears of every press inside it: a picture window
        // takes the activation from each (its panel then makes it the active picture), another
        // form only from a press that activates the window it lies in.
        const std::shared_ptr<const bool> alive = AliveToken();
        const bool inside = Parent() || (GetWindowLongA(Handle(), GWL_STYLE) & WS_CHILD) != 0;
        if (!inside || m_kind == KindPicture || GetActiveWindow() != GetAncestor(Handle(), GA_ROOT))
            SetActive(true);
        if (!*alive)
            return true;
        m_savedWndProc(message);
        // Set after the call, which may have written an answer of its own.
        message.Result = MA_ACTIVATE;
        return true;
    }
    case WM_WINDOWPOSCHANGING: {
        // This message comes before the size changes, so the scroll bars are decided from the
        // coming size and not from Width and Height, which still hold the old one.
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(message.LParam);
        if (pos && !(pos->flags & SWP_NOSIZE) && (pos->cx != Width() || pos->cy != Height()))
            DecideScrollBars(pos->cx, pos->cy, GPoint(m_horzBar->m_position, m_vertBar->m_position));
        return false;
    }
    case WM_NCCALCSIZE: {
        // With WParam set the message carries NCCALCSIZE_PARAMS, whose first rectangle is the new
        // window rectangle; otherwise it carries a plain RECT. What remains after the insets
        // becomes the client area: (0, 0, 400, 300) with insets 4, 30, 4 and 4 gives (4, 30, 396,
        // 296). max keeps a window smaller than its frame from getting a reversed rectangle.
        RECT* rect = message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(message.LParam)->rgrc[0]
                                    : reinterpret_cast<RECT*>(message.LParam);
        if (rect) {
            rect->left += m_insetLeft;
            rect->top += m_insetTop;
            rect->right = std::max(rect->left, static_cast<int>(rect->right - m_insetRight));
            rect->bottom = std::max(rect->top, static_cast<int>(rect->bottom - m_insetBottom));
        }
        message.Result = 0;
        return true;
    }
    case WM_NCHITTEST:
        message.Result = HitTest(Minus(PointOfLParam(message.LParam), ScreenOrigin()));
        return true;
    case WM_NCPAINT:
        PaintFrame();
        message.Result = 0;
        return true;
    case WM_NCACTIVATE:
        m_active = message.WParam != 0;
        if (m_active)
            SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        PaintFrame();
        // The activation is accepted but not passed on, since the default handling would draw a
        // system title bar over the skin.
        message.Result = 1;
        return true;
    case WM_NCMOUSEMOVE:
        ClientPointerLeave();
        NcMouseMove(Minus(PointOfLParam(message.LParam), ScreenOrigin()));
        message.Result = 0;
        return true;
    case WM_NCLBUTTONDOWN:
        NcPress(Minus(PointOfLParam(message.LParam), ScreenOrigin()));
        message.Result = 0;
        return true;
    case WM_NCLBUTTONUP:
        // A release routed before the press took the capture still ends the press.
        if (m_releaseOnButtonUp || m_dragMode != DragNone)
            ButtonUp();
        message.Result = 0;
        return true;
    case WM_NCLBUTTONDBLCLK:
        NcDoubleClick(message);
        message.Result = 0;
        return true;
    case WM_NCMOUSELEAVE:
        NcMouseLeave();
        return true;
    case WM_KEYUP:
        if (!KeyUp(SkinKeyRecord{static_cast<int>(message.WParam), false, CurrentShiftState()}))
            return false;
        message.Result = 0;
        return true;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of the command itself, so they are masked off before
        // comparing.
        switch (message.WParam & 0xFFF0) {
        case SC_MINIMIZE:
            // The state is noted here, and the false below lets the default handling do the
            // minimizing. SetWindowState sends this same command, with the state already set.
            m_windowState = StateMinimized;
            message.Result = 0;
            return false;
        case SC_MAXIMIZE:
            SetWindowState(StateMaximized);
            return true;
        case SC_RESTORE:
            SetWindowState(StateNormal);
            return true;
        default:
            return false;
        }
    case WM_MOUSEMOVE:
        return ClientMouseMove(message);
    case WM_LBUTTONUP:
        return ButtonUp();
    case CM_MOUSELEAVE:
        // While the form holds the capture, moves still come to it, so a leave is not reported
        // then.
        if (!HandleAllocated() || GetCapture() != Handle())
            ClientPointerLeave();
        return false;
    case CN_KEYDOWN: {
        // Bit 30 tells whether the key was down before: 0 marks the first press, 1 the repeats of
        // a held key.
        const bool first = (message.LParam & (LPARAM{1} << 30)) == 0;
        if (!KeyDown(SkinKeyRecord{static_cast<int>(message.WParam), first, CurrentShiftState()}))
            return false;
        message.Result = 1;
        return true;
    }
    default:
        return false;
    }
}

// ---- Geometry ------------------------------------------------------------------------------------------

void SkinForm::SetBounds(int left, int top, int width, int height)
{
    // Without both scroll-bar objects there are no ranges to hand on, so the class library sets
    // the bounds directly.
    if (!m_horzBar || !m_vertBar) {
        TForm::SetBounds(left, top, width, height);
        return;
    }
    SetGeometry(GPoint(left, top), width, height, GSize(m_horzBar->m_range, m_vertBar->m_range),
                GPoint(m_horzBar->m_position, m_vertBar->m_position));
}

void SkinForm::SetBoundsRect(const GRect& rect)
{
    // Sides from outside may lie at the ends of int: the size is taken in 64 bits.
    const auto extent = [](std::int32_t from, std::int32_t to) {
        // From -2000000000 to 2000000000 the extent is 4000000000, which is held at 2147483647
        // instead of wrapping to a negative size.
        return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{to} - from, INT32_MIN, INT32_MAX));
    };
    SetBounds(rect.left, rect.top, extent(rect.left, rect.right), extent(rect.top, rect.bottom));
}

void SkinForm::SetSize(const GSize& size)
{
    SetBounds(Left(), Top(), size.cx, size.cy);
}

void SkinForm::SetHeight(int height)
{
    SetBounds(Left(), Top(), Width(), height);
}

void SkinForm::SetPosition(const GPoint& point)
{
    SetBounds(point.x, point.y, Width(), Height());
}

void SkinForm::SetSizeAndScroll(const GSize& size, const GSize& ranges, const GPoint& positions)
{
    // Size, ranges and positions go in with one call, so the geometry is not worked out from a new
    // size and old ranges.
    SetGeometry(GetPosition(), size.cx, size.cy, ranges, positions);
}

void SkinForm::SetScroll(const GSize& ranges, const GPoint& positions)
{
    SetGeometry(GetPosition(), Width(), Height(), ranges, positions);
}

GPoint SkinForm::ClientToScreen(const GPoint& point) const
{
    const TPoint p = TForm::ClientToScreen(TPoint(point.x, point.y));
    return GPoint(p.x, p.y);
}

GPoint SkinForm::ScreenToClient(const GPoint& point) const
{
    const TPoint p = TForm::ScreenToClient(TPoint(point.x, point.y));
    return GPoint(p.x, p.y);
}

// ---- Window state ----------------------------------------------------------------------------------

void SkinForm::SetWindowState(std::uint8_t state)
{
    if (state == m_windowState || state > StateMinimized)
        return;
    const GSize ranges(m_horzBar->m_range, m_vertBar->m_range);
    const GPoint positions(m_horzBar->m_position, m_vertBar->m_position);
    if (state == StateMaximized) {
        // A minimized form must go back to normal first; otherwise m_normalRect would be
        // overwritten here with bounds that are not the normal ones.
        if (m_windowState != StateNormal)
            return;
        m_normalRect = GetBoundsRect();
        // The state is set before ComputeInsets because IsFrameless reads it: a maximized picture
        // form loses its frame, and the size it gets is client area apart from the scroll bars.
        m_windowState = StateMaximized;
        GPoint origin;
        GSize size;
        if (m_kind == KindPicture && m_framePanel) {
            size = m_framePanel->GetPanelSize();
        } else {
            // The work area need not start at the screen's corner (a task bar at the top or left).
            const RECT area = WorkAreaRect();
            origin = GPoint(area.left, area.top);
            size = GSize(area.right - area.left, area.bottom - area.top);
        }
        ComputeInsets();
        SetGeometry(origin, size.cx, size.cy, ranges, positions);
        RecalcFrame();
        LayOut();
        if (m_kind == KindPicture && m_framePanel)
            m_framePanel->OnFrameMaximized(this);
        return;
    }
    if (state == StateMinimized) {
        // Restoring puts the form back where it was minimized from.
        if (m_windowState == StateNormal)
            m_normalRect = GetBoundsRect();
        m_windowState = StateMinimized;
        if (HandleAllocated())
            SendMessageA(Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        return;
    }
    m_windowState = StateNormal;
    // The window must stop being an icon before it takes the remembered bounds.
    if (HandleAllocated() && IsIconic(Handle()))
        ShowWindow(Handle(), SW_RESTORE);
    ComputeInsets();
    SetGeometry(GPoint(m_normalRect.left, m_normalRect.top), m_normalRect.Size().cx, m_normalRect.Size().cy, ranges,
                positions);
    RecalcFrame();
    LayOut();
    if (m_kind == KindPicture) {
        if (m_maximizeButton)
            m_maximizeButton->SetShown(true);
        if (m_framePanel)
            m_framePanel->OnFrameRestored(this);
    }
}

// A minimized form matches neither branch and keeps its state. The button's state is set without a
// repaint of its own, because PaintTitleBar at the end draws the whole bar.
void SkinForm::ToggleMaximize()
{
    if (m_windowState == StateNormal)
        SetWindowState(StateMaximized);
    else if (m_windowState == StateMaximized)
        SetWindowState(StateNormal);
    if (m_kind == KindPicture && m_maximizeButton)
        m_maximizeButton->SetState(NcButton::StateNormal);
    ChooseMaximizePicture();
    PaintTitleBar();
}

void SkinForm::Maximize()
{
    ToggleMaximize();
}

void SkinForm::SetFullScreen(bool fullScreen)
{
    if (fullScreen == m_fullScreen)
        return;
    m_fullScreen = fullScreen;
    // A maximized form stays maximized and just its frame is switched, since IsFrameless depends
    // on m_fullScreen. The old client size is kept to tell whether the switch changed anything.
    if (IsMaximized()) {
        const int clientWidth = GetClientWidth();
        const int clientHeight = GetClientHeight();
        ComputeInsets();
        RecalcFrame();
        LayOut();
        // The window keeps its size and only its client area changes (the frame comes or goes),
        // which the class library does not report as a resize: the form lays out its content anew.
        if (GetClientWidth() != clientWidth || GetClientHeight() != clientHeight)
            Resize();
        return;
    }
    SetWindowState(StateMaximized);
}

// ---- Showing, closing, activation --------------------------------------------------------------------

void SkinForm::Show()
{
    TForm::Show();
}

void SkinForm::Hide()
{
    TForm::Hide();
}

void SkinForm::SetVisible(bool visible)
{
    TForm::SetVisible(visible);
}

int SkinForm::RunModal()
{
    return ShowModal();
}

// MayClose can refuse, and then nothing has happened yet. Otherwise Closing runs, a picture form
// leaves its panel, and Close comes last; true says that the closing went ahead.
bool SkinForm::CloseWindow()
{
    if (!MayClose())
        return false;
    Closing();
    if (m_kind == KindPicture && m_framePanel)
        m_framePanel->RemoveFrame(this);
    Close();
    return true;
}

void SkinForm::BringToTop()
{
    if (HandleAllocated())
        BringWindowToTop(Handle());
}

// An unchanged state returns early, so Activated and Deactivated run on changes alone. m_active is
// set before the window calls because these can send activation messages that come back into the
// form.
void SkinForm::SetActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (active && HandleAllocated()) {
        SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        TakeKeyboard();
    }
    PaintFrame();
    if (active)
        Activated();
    else
        Deactivated();
}

void SkinForm::TakeKeyboard()
{
    if (!HandleAllocated())
        return;
    // A form inside another window (a picture window) takes the keyboard itself; a window of its
    // own gets it back where it was, in the control that had it (the form itself when none).
    const bool inside = Parent() || (GetWindowLongA(Handle(), GWL_STYLE) & WS_CHILD) != 0;
    if (inside || !FocusLastControl())
        ::SetFocus(Handle());
}

void SkinForm::SetActiveControl(TWinControl* control)
{
    TForm::SetActiveControl(control);
}

// ---- Painting ----------------------------------------------------------------------------------------

void SkinForm::InvalidateWindow()
{
    TForm::Invalidate();
}

void SkinForm::Invalidate()
{
    TForm::Invalidate();
}

void SkinForm::InvalidateRect(const GRect& rect)
{
    if (!HandleAllocated())
        return;
    // FALSE asks for no erasing of the background; the area is painted with the next paint
    // message.
    const RECT r{rect.left, rect.top, rect.right, rect.bottom};
    ::InvalidateRect(Handle(), &r, FALSE);
}

void SkinForm::UpdateWindow()
{
    TForm::Update();
}

void SkinForm::RepaintWindow()
{
    TForm::Repaint();
}

// ---- Cursors -----------------------------------------------------------------------------------------

bool SkinForm::RegisterMouseCursor(GMouseCursorIcon icon, const GString& resourceName)
{
    // The first name registered for a value stays: a second registration changes nothing and
    // answers false.
    if (icon < 0 || CursorNames().count(icon))
        return false;
    CursorNames()[icon] = resourceName;
    return true;
}

// Positive values look up the registered resource name, 0 to -14 go to LoadCursorOfIcon, and lower
// ones find nothing. A cursor that cannot be had leaves the present one in place. LoadCursorA
// hands out shared cursors, so there is nothing to destroy.
bool SkinForm::SetMouseCursor(GMouseCursorIcon icon)
{
    HCURSOR cursor = nullptr;
    if (icon > 0) {
        const auto found = CursorNames().find(icon);
        if (found != CursorNames().end())
            cursor = LoadCursorA(GetResourceModule(), found->second.c_str());
    } else if (icon >= -14) {
        cursor = LoadCursorOfIcon(icon);
    }
    if (!cursor)
        return false;
    ::SetCursor(cursor);
    return true;
}

// ---- Drag and drop, components -------------------------------------------------------------------------

bool SkinForm::AddDropSourceHandler(GDropSourceTypeHandler* handler)
{
    return m_dropSource.AddHandler(handler);
}

bool SkinForm::RemoveDropSourceHandler(GDropSourceTypeHandler* handler)
{
    return m_dropSource.RemoveHandler(handler);
}

char SkinForm::DoDragDrop(char* effect)
{
    // A capture still held from the press is given up first, so that the form does not count it as
    // held during the drag.
    ReleaseMouse();
    return m_dropSource.DoDragDrop(effect);
}

bool SkinForm::AddDropTargetHandler(GDropTargetTypeHandler* handler)
{
    return m_dropTarget.AddHandler(handler);
}

bool SkinForm::RegisterDropTarget()
{
    // Reading Handle creates the window when there is none yet, so this works before the form is
    // first shown.
    return m_dropTarget.Register(Handle());
}

void SkinForm::RevokeDropTarget()
{
    m_dropTarget.Revoke();
}

bool SkinForm::AttachComponent(GcComponent* component)
{
    // The component must not be null; the answer is true in each case.
    component->SetParentWindow(this);
    return true;
}
