/*
 * Shows text over a background, with an optional icon, and reports painting, text output and
 * clicks to listeners. ApplyTemplate obtains the window and runs the steps its option bits choose;
 * among them Init turns the flags into m_drawState, which the drawing code reads. m_currentFont
 * and m_currentColour point at the members now in use, and SetActive and UpdateEnabledState
 * redirect them. UpdateScrolling decides whether the text must run through the window, and OnTimer
 * then moves it. Paint builds background, icons and text in memory and copies the result to the
 * screen in one go, except with KVS_NO_BACKGRND, where the text goes straight to the window.
 */
#include "kvgui/Controls/KVStatic.h"

#include "kvgui/Skin/KVDialogUtilities.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KVSkinExtent.h"
#include "kvgui/Skin/KVStaticTemplates.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinImageList.h"
#include "platform/win32/WinSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr UINT kStaticEvents = KVDESIGNER_EVENT_DIALOG_TEXT | KVDESIGNER_EVENT_DIALOG_ACTIVATE;

// Gives null for a window that no permanent object is attached to and for a dialog class without
// this listener list, so callers must test the result.
CKV_BeautyDialogDesignerListenerAccu* DesignerListOf(HWND dialog)
{
    return dynamic_cast<CKV_BeautyDialogDesignerListenerAccu*>(CWnd::FromHandlePermanent(dialog));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Listener fan-outs

void CKV_StaticListenerAccu::FirePaint(CKV_Sender* s, CDC* dc)
{
    // Each event has its own mask bit: 1 for painting, 2 for text output, 4 for button down and 8
    // for button up.
    FanOut<CKV_StaticListener>(m_guard, 1, [&](CKV_StaticListener* l) { l->OnStaticPaint(s, dc); });
}

// A true result means a listener has put out the text itself; DrawTextOut then leaves out its own
// output.
bool CKV_StaticListenerAccu::FireDrawText(CKV_Sender* s, CDC* dc, const char* text, RECT* rect,
                                          DWORD positionOrFlags, bool useTextOut)
{
    return FanOutFirstTrue<CKV_StaticListener>(m_guard, 2, [&](CKV_StaticListener* l) {
        return l->OnStaticDrawText(s, dc, text, rect, positionOrFlags, useTextOut);
    });
}

void CKV_StaticListenerAccu::FireButton(bool down, CKV_Sender* s, UINT flags, POINT p)
{
    FanOut<CKV_StaticListener>(m_guard, down ? 4 : 8, [&](CKV_StaticListener* l) {
        if (down)
            l->OnStaticLButtonDown(s, flags, p);
        else
            l->OnStaticLButtonUp(s, flags, p);
    });
}

// ---------------------------------------------------------------------------------------------
// Construction and set-up

IMPLEMENT_DYNCREATE(CKV_Static, CBaseCtrl)

BEGIN_MESSAGE_MAP(CKV_Static, CBaseCtrl)
ON_MESSAGE(WM_PAINT, OnPaint)
ON_MESSAGE(WM_TIMER, OnTimer)
ON_MESSAGE(WM_DESTROY, OnDestroy)
ON_MESSAGE(WM_SIZE, OnSize)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
ON_MESSAGE(WM_LBUTTONUP, OnLButtonUp)
ON_MESSAGE(WM_ENABLE, OnEnableStatic)
ON_MESSAGE(WM_SETTEXT, OnSetTextMessage)
ON_MESSAGE(WM_GETFONT, OnGetFont)
END_MESSAGE_MAP()

CKV_Static::CKV_Static()
{
    // These point at the object's own members, so a font or colour changed later takes effect
    // without being selected again.
    m_currentFont = &m_normalFont;
    m_currentColour = &m_normalColour;
    m_generic.Init();
    // The default generic background has caps of 10 pixels at the left and right.
    // BuildGenericBitmap reads only the type and the borders of this record.
    m_generic.type = KVS_GENERIC_HORIZONTAL;
    m_generic.borders = RECT{10, 0, 10, 0};
    m_generic.left = KVDIB_IMG_TILEY;
    m_generic.top = KVDIB_IMG_TILEX;
    m_generic.right = KVDIB_IMG_TILEY;
    m_generic.bottom = KVDIB_IMG_TILEX;
    m_generic.center = KVDIB_IMG_STRETCH;
}

// The dialog's list holds a plain pointer to this object, so the registration has to go first. The
// window is destroyed here, while the members that OnDestroy uses still exist.
CKV_Static::~CKV_Static()
{
    UnregisterCaption();
    if (GetSafeHwnd())
        DestroyWindow();
}

// Returns 0 for a missing dialog or template and for a failed subclass or creation. Later steps do
// not affect the result, which is then 1.
int CKV_Static::ApplyTemplate(CWnd* dialog, int id, const StaticTemplate* t)
{
    if (!dialog || !t)
        return 0;
    const DWORD o = t->options;
    if ((o & KVS_OPT_SUBCLASS) && !SubclassDlgItem(static_cast<UINT>(id), dialog))
        return 0;
    // The template's place, no larger than the screens show.
    const RECT place = ClampSkinRect(t->rect);
    if ((o & KVS_OPT_CREATE) && !CBaseCtrl::Create("", t->style, place, dialog, static_cast<UINT>(id)))
        return 0;
    // The bits in the reserved field are added to the extended style; none of the present ones are
    // removed.
    if ((o & 0x4) && GetSafeHwnd())
        ::SetWindowLongPtrA(GetSafeHwnd(), GWL_EXSTYLE, static_cast<LONG_PTR>(GetExStyle() | t->reserved));
    if ((o & KVS_OPT_MOVEWINDOW) && GetSafeHwnd())
        SetWindowPos(nullptr, place.left, place.top, RectWidth(place), RectHeight(place), SWP_NOZORDER | SWP_NOACTIVATE);
    // Borders and type must be known, and the window must have its size, before Init, because Init
    // builds the generic background from them.
    if (o & KVS_OPT_PREGENERIC)
        SetGenericBorders(t->genericOffset.left, t->genericOffset.top, t->genericOffset.right,
                          t->genericOffset.bottom, static_cast<int>(t->genericType));
    if (o & KVS_OPT_PREGENERICSTRUCT)
        SetGenericStruct(&t->genericStruct);
    if (o & KVS_OPT_INIT) {
        // One byte longer than the template's field, so a text that fills the field without a
        // terminator still ends in a zero.
        char text[sizeof t->text + 1] = {};
        std::memcpy(text, t->text, sizeof t->text);
        Init(id, text, t->textHeight, t->textColor, t->flags, t->backgroundDib, &t->placement);
    }
    if (o & KVS_OPT_BKGCOLOR)
        SetBackgroundColor(t->backgroundColor);
    // Selector 3 sets the normal and the active font. It must follow Init, whose MakeFonts would
    // otherwise put the default fonts back.
    if (o & KVS_OPT_SETFONT)
        SetFont(&t->font, 3);
    if (o & KVS_OPT_SETTEXTOFFSET)
        SetTextOffset(t->textOffset);
    if (o & KVS_OPT_DISABLEDCOLOR)
        SetColor(t->disabledColor, 4);
    if (o & KVS_OPT_ACTIVECOLOR)
        SetColor(t->activeColor, 2);
    if (o & KVS_OPT_SETACTIVE)
        SetActive(true);
    if (o & KVS_OPT_MINTEXTEXT)
        SetMinTextExtent(SIZE{t->minimumTextExtent[0], t->minimumTextExtent[1]});
    if (o & KVS_OPT_MAXTEXTEXT)
        SetMaxTextExtent(SIZE{t->maximumTextExtent[0], t->maximumTextExtent[1]});
    // Measuring depends on the font, the insets and both extents, so it waits until all of them
    // are set.
    if (o & KVS_OPT_CENTERTOMINEXT)
        SizeToText(true);
    // A negative count is raised to 0 first; converted directly, -1 would become 4294967295.
    if (o & KVS_OPT_SETICONDIB)
        SetIconBitmap(t->iconDib, &t->iconPlacement, static_cast<unsigned>(std::max(0, t->iconCount)));
    if (o & KVS_OPT_SETICONINDEX)
        SetIconFrame(static_cast<unsigned>(std::max(0, t->iconIndex)));
    if (o & KVS_OPT_SETICONOFFSET)
        SetIconOffset(t->iconOffset);
    if (o & KVS_OPT_SETICONANIMATION)
        SetIconAnimation(&t->iconAnimation);
    if (o & KVS_OPT_STARTICONANIMATION)
        StartIconAnimation();
    if (o & KVS_OPT_SETDRAWTEXTFLAGS)
        SetDrawTextFlags(t->textFormat, false);
    // Comes after the colours and SetActive, since a disabled window must end with the disabled
    // colour whatever those steps selected.
    if (GetSafeHwnd())
        UpdateEnabledState(!::IsWindowEnabled(m_hWnd));
    m_owner = dialog;
    return 1;
}

// Resets the draw state, the captured background and the fonts. Settings that replace its
// defaults, such as a separate active colour, a background colour or another font, therefore have
// to come after it.
void CKV_Static::Init(int id, const char* text, int textHeight, COLORREF colour, DWORD flags, CKV_DIB* bitmap,
                      const RECT* part)
{
    m_textHeight = textHeight;
    m_flags = flags;
    m_id = id;
    // Selector 3 gives the active and the normal text the same colour.
    SetColor(colour, 3);
    m_backgroundColour = 0xC8D0D4;
    // Bits 1 to 6 are taken over as they are; the other flags used for drawing are translated
    // below.
    DWORD state = flags & 0x7E;
    // Centring wins over left and right and also applies when no alignment is given. The stored
    // value is 0 for centre, 1 for left and 2 for right; left and right together give 1.
    const bool centre = (flags & KVS_TEXTALIGN_CENTER) || !(flags & (KVS_TEXTALIGN_LEFT | KVS_TEXTALIGN_RIGHT));
    const DWORD alignment = centre ? 0 : (flags & KVS_TEXTALIGN_LEFT) ? 1 : 2;
    state |= alignment << kAlignShift;
    if (flags & KVS_DRAW_PATH_TEXT)
        state |= kPathText;
    if (flags & KVS_MULTILINE)
        state |= kMultiLine;
    if (flags & KVS_GETTEXT)
        state |= kTakeWindowText;
    m_drawState = state;
    // A text passed in comes before the window's own. A caption static replaces either with its
    // parent's title.
    if (text && *text)
        m_text = text;
    else if ((flags & KVS_GETTEXT) && GetSafeHwnd())
        m_text = GetWindowText();
    if ((flags & KVS_CAPTIONSTATIC) && GetSafeHwnd() && ::GetParent(m_hWnd)) {
        m_text = CWnd::FromHandle(::GetParent(m_hWnd))->GetWindowText();
        // The dialog is taken to be active until an activation event says otherwise.
        SetActive(true);
        RegisterCaption();
    }
    if (bitmap && part && !::IsRectEmpty(part))
        SetBackgroundBitmap(bitmap, part);
    // UpdateScrolling below measures against this size, and CalcSize returns it while there is no
    // window. Paint later replaces it with the real client area.
    m_client = part ? RECT{0, 0, RectWidth(*part), RectHeight(*part)} : RECT{};
    m_captured.DeleteObject();
    m_backgroundCaptured = false;
    MakeFonts();
    SetEnableDefault(0);
    UpdateScrolling();
}

// Normal and active text start with the same bold Arial font; SetFont can make them differ.
void CKV_Static::MakeFonts()
{
    LOGFONT font{};
    font.lfHeight = m_textHeight;
    font.lfWeight = 700;
    font.lfQuality = 4;
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", "Arial");
    m_normalFont.CreateFontIndirect(&font);
    m_activeFont.CreateFontIndirect(&font);
}

void CKV_Static::RegisterCaption()
{
    HWND dialog = ::GetParent(m_hWnd);
    if (CKV_BeautyDialogDesignerListenerAccu* list = DesignerListOf(dialog)) {
        list->AddListenerWithMask(this, kStaticEvents);
        // Remembered only after the registration has been made, so the handle also tells
        // UnregisterCaption whether there is anything to undo.
        m_captionDialog = dialog;
    }
}

// Called from both OnDestroy and the destructor; the cleared handle makes a second call do
// nothing. The dialog may be gone already, hence the window check before its list is looked up.
void CKV_Static::UnregisterCaption()
{
    if (!m_captionDialog)
        return;
    if (::IsWindow(m_captionDialog))
        if (CKV_BeautyDialogDesignerListenerAccu* list = DesignerListOf(m_captionDialog))
            list->RemoveListener(this);
    m_captionDialog = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Settings

void CKV_Static::SetText(const char* text, bool update)
{
    // Null counts as empty text, which OnSetTextMessage relies on because it passes its parameter
    // on untested.
    m_text = text ? text : "";
    if (update)
        UpdateScrolling();
}

// Bit 1 selects the normal, 2 the active and 4 the disabled colour. The result is the old value of
// the last field handled, in the order active, normal, disabled: selector 3 returns the old normal
// colour. With none of these bits it is -1.
COLORREF CKV_Static::SetColor(COLORREF colour, DWORD which)
{
    COLORREF previous = static_cast<COLORREF>(-1);
    auto set = [&](COLORREF& field) {
        previous = field;
        if (field == colour)
            return;
        field = colour;
        // A colour that is not in use now needs no repaint.
        if (m_currentColour == &field)
            Invalidate(false);
    };
    if (which & 2)
        set(m_activeColour);
    if (which & 1)
        set(m_normalColour);
    if (which & 4)
        set(m_disabledColour);
    return previous;
}

void CKV_Static::SetBackgroundColor(COLORREF colour)
{
    m_backgroundColour = colour;
    Invalidate(false);
}

void CKV_Static::SetFont(const LOGFONT* font, DWORD which)
{
    if (!font)
        return;
    if (which & 1)
        m_normalFont.CreateFontIndirect(font);
    if (which & 2)
        m_activeFont.CreateFontIndirect(font);
}

RECT CKV_Static::SetTextOffset(const RECT& insets)
{
    return std::exchange(m_insets, insets);
}

SIZE CKV_Static::SetMinTextExtent(SIZE extent)
{
    return std::exchange(m_minExtent, extent);
}

SIZE CKV_Static::SetMaxTextExtent(SIZE extent)
{
    return std::exchange(m_maxExtent, extent);
}

// Any value but -1 makes DrawStaticText use it as the DrawText format, ahead of the alignment and
// the multi-line setting.
DWORD CKV_Static::SetDrawTextFlags(DWORD flags, bool redraw)
{
    const DWORD previous = std::exchange(m_textFormat, flags);
    if (redraw)
        Invalidate(true);
    return previous;
}

void CKV_Static::SetGenericBorders(int left, int top, int right, int bottom, int type)
{
    m_generic.borders = RECT{left, top, right, bottom};
    // Type 0 leaves the present direction as it is.
    if (type != 0)
        m_generic.type = static_cast<WORD>(type);
}

void CKV_Static::SetGenericStruct(const BitmapPlacement* placement)
{
    if (placement)
        m_generic = *placement;
}

// Returns 0 only when the bitmap is missing or the part is refused. A failed copy still returns 1
// but clears m_hasBackground, so DrawBackground passes over the picture.
int CKV_Static::SetBackgroundBitmap(CKV_DIB* bitmap, const RECT* part)
{
    if (!bitmap || !IsRectInsideDIB(bitmap, part))
        return 0;
    if (!m_background)
        m_background = std::make_unique<CKV_DIB>();
    m_background->Free();
    m_backgroundPart = *part;
    int made = 0;
    if (m_flags & KVS_GENERIC_GRAPHICS)
        made = BuildGenericBitmap(m_background.get(), bitmap, *part);
    // A window too small for the caps (or caps that do not fit the part) shows the part as it is.
    if (!made)
        made = m_background->CopyRect(bitmap, part);
    m_hasBackground = made;
    if (!made || !GetSafeHwnd())
        return 1;
    const int w = m_background->Width(), h = m_background->AbsHeight();
    // The position is worked out from the old size, so this goes before the resizing below. A
    // window at 20, 100 wide, with a picture 60 wide moves to 20 + (100 - 60) / 2 = 40.
    if (m_flags & KVS_BITMAP_SIZE_CENTERED) {
        RECT r{};
        GetWindowRect(&r);
        ScreenToParent(m_hWnd, &r);
        SetWindowPos(nullptr, r.left + (RectWidth(r) - w) / 2, r.top + (RectHeight(r) - h) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (m_flags & KVS_BITMAP_SIZE)
        SetWindowPos(nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 1;
}

// Makes a picture as long as the window from a shorter part by keeping both end caps and
// stretching one line between them. With caps of 10, a part 30 wide and a window 100 wide, the
// column at offset 10 is widened to 80 and the right cap goes to 90. Returns 0 for other types or
// when the sizes do not fit.
int CKV_Static::BuildGenericBitmap(CKV_DIB* target, const CKV_DIB* source, const RECT& part)
{
    RECT window{};
    if (GetSafeHwnd())
        GetClientRect(&window);
    const RECT& b = m_generic.borders;
    const int W = RectWidth(window), H = RectHeight(window);
    auto paste = [&](const RECT& from, int x, int y) {
        // A cap of no width or height is nothing to paste and counts as success.
        if (RectWidth(from) <= 0 || RectHeight(from) <= 0)
            return true;
        CKV_DIB piece;
        return piece.CopyRect(source, &from) && piece.CopyTo(target, x, y) > 0;
    };
    if (m_generic.type == KVS_GENERIC_HORIZONTAL) {
        // Summed in 64 bits, so large borders from a template cannot overflow before they are
        // compared.
        const long long caps = static_cast<long long>(b.left) + b.right;
        // The part must have at least one column between the caps and the window at least two:
        // caps of 20 in total need a part of 21 and a window of 22.
        if (b.left < 0 || b.right < 0 || W <= caps + 1 || caps + 1 > RectWidth(part))
            return 0;
        if (!target->Create(W, RectHeight(part), 24, 0))
            return 0;
        CKV_DIB middle;
        const RECT column{part.left + b.left, part.top, part.left + b.left + 1, part.bottom};
        if (!middle.CopyRectScaled(source, &column, W - b.left - b.right, RectHeight(part), 2, 1))
            return 0;
        middle.CopyTo(target, b.left, 0);
        return paste(RECT{part.left, part.top, part.left + b.left, part.bottom}, 0, 0)
            && paste(RECT{part.right - b.right, part.top, part.right, part.bottom}, W - b.right, 0);
    }
    // The same with the directions exchanged: the part's width stays, and a single row is
    // stretched to fill the height.
    if (m_generic.type == KVS_GENERIC_VERTICAL) {
        const long long caps = static_cast<long long>(b.top) + b.bottom;
        if (b.top < 0 || b.bottom < 0 || H <= caps + 1 || caps + 1 > RectHeight(part))
            return 0;
        if (!target->Create(RectWidth(part), H, 24, 0))
            return 0;
        CKV_DIB middle;
        const RECT row{part.left, part.top + b.top, part.right, part.top + b.top + 1};
        if (!middle.CopyRectScaled(source, &row, RectWidth(part), H - b.top - b.bottom, 4, 1))
            return 0;
        middle.CopyTo(target, 0, b.top);
        return paste(RECT{part.left, part.top, part.right, part.top + b.top}, 0, 0)
            && paste(RECT{part.left, part.bottom - b.bottom, part.right, part.bottom}, 0, H - b.bottom);
    }
    return 0;
}

// Gives the size the text needs with its insets. The maximum width only matters for multi-line
// text, where it sets the width for wrapping.
SIZE CKV_Static::CalcSize()
{
    if (!GetSafeHwnd())
        return SIZE{RectWidth(m_client), RectHeight(m_client)};
    CClientDC dc(this);
    HGDIOBJ old = dc.SelectObject(m_currentFont);
    SIZE size{};
    if (!(m_drawState & kMultiLine)) {
        size = dc.GetTextExtent(m_text);
    } else {
        std::string text(m_text.GetString());
        int longestLine = 0;
        size_t start = 0;
        // The last line has no newline, so its end is cut back to the text's length and the next
        // start lies past it. For "ab\ncd" the ends are 2 and 5, and the start of 6 stops the
        // loop. Empty text passes once with width 0.
        while (start <= text.size()) {
            const size_t end = std::min(text.find('\n', start), text.size());
            longestLine = std::max<int>(longestLine, dc.GetTextExtent(CString(text.substr(start, end - start).c_str())).cx);
            start = end + 1;
        }
        CString word;
        GetLongestToken(&word, text.c_str(), " \n");
        const int wordWidth = dc.GetTextExtent(word).cx;
        int width = longestLine;
        if (m_maxExtent.cx)
            width = std::min(width, static_cast<int>(m_maxExtent.cx));
        // DrawText does not break inside a word, so the longest token sets the least width: a line
        // of 300 with a maximum of 120 and a word of 150 gives 150.
        width = std::max(width, wordWidth);
        RECT r{0, 0, width, 0};
        UINT format = DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS;
        if (m_flags & KVS_NO_PREFIX)
            format |= DT_NOPREFIX;
        dc.DrawText(m_text, &r, format);
        size = SIZE{width, RectHeight(r)};
    }
    dc.SelectObject(old);
    if (m_maxExtent.cy)
        size.cy = std::min(size.cy, m_maxExtent.cy);
    // The minimum is applied after the maximum and so wins where the two contradict each other.
    if (m_minExtent.cx)
        size.cx = std::max(size.cx, m_minExtent.cx);
    if (m_minExtent.cy)
        size.cy = std::max(size.cy, m_minExtent.cy);
    // The text with its insets, no larger than the screens show (the window is sized to it).
    const SIZE limit = SkinExtentLimit();
    // The 64-bit sum cannot overflow, and the lower bound of 0 keeps negative insets from giving a
    // negative size.
    size.cx = static_cast<LONG>(std::clamp<long long>(
        static_cast<long long>(size.cx) + m_insets.left + m_insets.right, 0, limit.cx));
    size.cy = static_cast<LONG>(std::clamp<long long>(
        static_cast<long long>(size.cy) + m_insets.top + m_insets.bottom, 0, limit.cy));
    return size;
}

void CKV_Static::SizeToText(bool centre)
{
    const SIZE size = CalcSize();
    if (!GetSafeHwnd())
        return;
    // Moved before it is resized, because the offset comes from the difference between the old
    // window size and the new one.
    if (centre && ::GetParent(m_hWnd)) {
        RECT r{};
        GetWindowRect(&r);
        ScreenToParent(m_hWnd, &r);
        SetWindowPos(nullptr, r.left + (RectWidth(r) - size.cx) / 2, r.top + (RectHeight(r) - size.cy) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CKV_Static::SetActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    m_currentColour = active ? &m_activeColour : &m_normalColour;
    m_currentFont = active ? &m_activeFont : &m_normalFont;
    Invalidate(true);
}

// A disabled colour of -1 means that none is set, and the look then stays as it is. Disabled text
// uses the normal font, but m_active is kept, so enabling the control brings the active look back.
void CKV_Static::UpdateEnabledState(bool disabled)
{
    if (m_disabledColour == static_cast<COLORREF>(-1))
        return;
    if (disabled) {
        m_currentColour = &m_disabledColour;
        m_currentFont = &m_normalFont;
    } else {
        m_currentColour = m_active ? &m_activeColour : &m_normalColour;
        m_currentFont = m_active ? &m_activeFont : &m_normalFont;
    }
    Invalidate(true);
}

void CKV_Static::UpdateScrolling()
{
    if (!GetSafeHwnd())
        return;
    if (m_text.IsEmpty() || !(m_drawState & kScroll) || RectWidth(m_client) <= 2) {
        Invalidate(false);
        return;
    }
    if (m_scrollTimer)
        KillTimer(static_cast<UINT_PTR>(m_id));
    m_scrollTimer = 0;
    // Zero stands for text that fits. Only text wider than the client area stores its width and
    // gets a timer, starting again from position 0.
    m_textWidth = 0;
    m_scrollPos = 0;
    {
        CClientDC dc(this);
        HGDIOBJ old = dc.SelectObject(m_currentFont);
        const int width = dc.GetTextExtent(m_text).cx;
        dc.SelectObject(old);
        if (width > RectWidth(m_client))
            m_textWidth = width;
    }
    if (!m_textWidth) {
        Invalidate(false);
        return;
    }
    // Set just before the timer starts, so the first tick does not count time that passed earlier.
    m_lastTick = ::timeGetTime();
    // The control's id doubles as the timer id, and OnTimer recognises its ticks by it.
    m_scrollTimer = SetTimer(static_cast<UINT_PTR>(m_id), 30);
}

// Shortens the text until it is narrower than the client area. The first try swaps the last three
// characters for dots, then one more goes each round: "Settings" becomes "Setti...", then
// "Sett...". Texts of up to three characters are left alone.
void CKV_Static::Truncate(CDC* dc, std::string* buffer, bool dots)
{
    if (!dc || !buffer)
        return;
    const int client = RectWidth(m_client);
    auto width = [&](const std::string& s) { return static_cast<int>(dc->GetTextExtent(CString(s.c_str())).cx); };
    if (buffer->size() <= 3 || width(*buffer) <= client)
        return;
    std::string base = *buffer;
    size_t keep = base.size() - 3;
    std::string shown = base.substr(0, keep) + (dots ? "..." : "");
    while (keep > 0 && shown.size() > 3) {
        const int w = width(shown);
        // A width of 0 means that nothing could be measured, and further shortening would not
        // help.
        if (w < client || w == 0)
            break;
        --keep;
        shown = base.substr(0, keep) + (dots ? "..." : "");
    }
    *buffer = shown;
}

void CKV_Static::Invalidate(bool erase)
{
    if (!GetSafeHwnd())
        return;
    ::InvalidateRect(m_hWnd, nullptr, erase);
    // With this flag the paint happens before the call returns instead of when the queue is empty.
    if (m_flags & KVS_UPDATE_WINDOW)
        UpdateWindow();
}

// ---------------------------------------------------------------------------------------------
// Drawing

CKV_Sender CKV_Static::Sender() const
{
    return CKV_Sender(const_cast<CKV_Static*>(this), GetSafeHwnd() ? GetDlgCtrlID() : 0);
}

LRESULT CKV_Static::OnPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    Paint(&dc);
    return 0;
}

void CKV_Static::Paint(CDC* dc)
{
    // The drawing steps all work from m_client, so it is refreshed before any of them.
    GetClientRect(&m_client);
    CKV_Sender sender = Sender();
    if (m_flags & KVS_NO_BACKGRND) {
        DrawStaticText(dc);
        FirePaint(&sender, dc);
        return;
    }
    const int w = RectWidth(m_client), h = RectHeight(m_client);
    if (w <= 0 || h <= 0)
        return;
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ old = memory.SelectObject(&bitmap);
    // The parent's pixels are copied once and then reused. After the control has painted, another
    // copy could pick up its own text. Init, OnDestroy and a resize of a generic background clear
    // the mark and so allow a new capture.
    if ((m_drawState & kScanBackground) && !m_backgroundCaptured) {
        m_captured.DeleteObject();
        m_captured.CreateCompatibleBitmap(dc, w, h);
        POINT origin{0, 0};
        HWND parent = ::GetParent(m_hWnd);
        ::MapWindowPoints(m_hWnd, parent, &origin, 1);
        HDC parentDC = ::GetWindowDC(parent);
        CDC capture;
        capture.CreateCompatibleDC(dc);
        HGDIOBJ previous = capture.SelectObject(&m_captured);
        // The parent's window DC starts at its window corner; the origin is in client coordinates.
        POINT clientOrigin{0, 0};
        ::ClientToScreen(parent, &clientOrigin);
        // With the control at (10, 20) in the parent's client area, that area at (108, 130) on the
        // screen and the window at (100, 100), the copy starts at (18, 50).
        RECT parentWindow{};
        ::GetWindowRect(parent, &parentWindow);
        ::BitBlt(capture, 0, 0, w, h, parentDC, origin.x + clientOrigin.x - parentWindow.left,
                 origin.y + clientOrigin.y - parentWindow.top, SRCCOPY);
        // A bitmap can be selected into only one device context at a time, and DrawBackground
        // selects this one again.
        capture.SelectObject(previous);
        ::ReleaseDC(parent, parentDC);
        m_backgroundCaptured = true;
    }
    DrawBackground(&memory);
    DrawStaticIcon(&memory);
    DrawAnimatedIcon(&memory);
    DrawStaticText(&memory);
    // Listeners paint into the memory picture on top of the text, so their output reaches the
    // screen with the same copy.
    FirePaint(&sender, &memory);
    dc->BitBlt(m_client.left, m_client.top, w, h, &memory, m_client.left, m_client.top, SRCCOPY);
    // A bitmap cannot be deleted while it is selected, and the local bitmap is destroyed before
    // the memory context.
    memory.SelectObject(old);
}

// The first source that applies wins: captured parent pixels, black, the set colour, the picture,
// and light grey when there is nothing else.
void CKV_Static::DrawBackground(CDC* dc)
{
    const RECT& c = m_client;
    if (m_drawState & kScanBackground) {
        CDC capture;
        capture.CreateCompatibleDC(dc);
        HGDIOBJ old = capture.SelectObject(&m_captured);
        dc->BitBlt(c.left, c.top, RectWidth(c), RectHeight(c), &capture, 0, 0, SRCCOPY);
        capture.SelectObject(old);
    } else if (m_drawState & kBlackBackground) {
        dc->FillSolidRect(&c, 0);
    } else if (m_drawState & kUserBackground) {
        dc->FillSolidRect(&c, m_backgroundColour);
    } else if (m_hasBackground && m_background) {
        DrawDIBPart(*dc, *m_background, c.left, c.top, 0, 0, RectWidth(c), RectHeight(c),
                    (m_flags & KVS_TRANSPARENT_BACKGRND) != 0);
    } else {
        ::FillRect(*dc, &c, static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)));
    }
}

// Does nothing unless the window has the icon style. A centred icon is drawn at the system's icon
// size, another one is stretched over the client area.
void CKV_Static::DrawStaticIcon(CDC* dc)
{
    const DWORD style = GetStyle();
    if ((style & SS_TYPEMASK) != SS_ICON)
        return;
    HICON icon = reinterpret_cast<HICON>(SendMessage(STM_GETICON));
    if (!icon)
        return;
    const RECT& c = m_client;
    if (style & SS_CENTERIMAGE) {
        const int iw = ::GetSystemMetrics(SM_CXICON), ih = ::GetSystemMetrics(SM_CYICON);
        ::DrawIcon(*dc, (c.left + c.right) / 2 - iw / 2 - 1, (c.top + c.bottom) / 2 - ih / 2 - 1, icon);
    } else {
        ::DrawIconEx(*dc, c.left, c.top, icon, RectWidth(c), RectHeight(c), 0, nullptr, DI_NORMAL);
    }
}

// positionOrFlags has two meanings: with useTextOut it packs x in the low and y in the high word,
// otherwise it is the DrawText format. The casts to short restore negative positions, which
// scrolling text needs: -5 travels as 0xFFFB.
void CKV_Static::DrawTextOut(CDC* dc, const char* text, RECT* rect, DWORD positionOrFlags, bool useTextOut)
{
    CKV_Sender sender = Sender();
    if (FireDrawText(&sender, dc, text, rect, positionOrFlags, useTextOut))
        return;
    if (useTextOut) {
        const int x = static_cast<short>(LOWORD(positionOrFlags)), y = static_cast<short>(HIWORD(positionOrFlags));
        ::TextOutA(*dc, x, y, text, static_cast<int>(std::strlen(text)));
    } else {
        dc->DrawText(text, -1, rect, positionOrFlags);
    }
}

void CKV_Static::DrawStaticText(CDC* dc)
{
    RECT r{m_client.left + m_insets.left, m_client.top + m_insets.top, m_client.right - m_insets.right,
           m_client.bottom - m_insets.bottom};
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    HGDIOBJ oldFont = dc->SelectObject(m_currentFont);
    // Only the first kTextBufferChars - 1 characters are drawn; the stored text stays complete.
    std::string buffer(m_text.GetString(), std::min<size_t>(m_text.GetLength(), kTextBufferChars - 1));
    if (m_drawState & kTruncate)
        Truncate(dc, &buffer, true);
    const CSize extent = dc->GetTextExtent(CString(buffer.c_str()));
    // Centres the line and lowers it by one pixel: in a height of 20 from top 0, text 13 high
    // starts at 10 - 6 + 1 = 5.
    int y = r.top + RectHeight(r) / 2 - extent.cy / 2 + 1;
    const int alignment = Alignment();
    // x is the text's middle, left or right edge, and the matching alignment mode below makes the
    // output treat it so.
    int x = alignment == 0 ? (r.left + r.right) / 2 : alignment == 1 ? r.left : r.right;
    UINT align = alignment == 0 ? TA_CENTER : alignment == 1 ? TA_LEFT : TA_RIGHT;
    const COLORREF colour = *m_currentColour;
    // An explicit format comes first, then path text, multi-line text and the single line. The
    // DrawText branches set left alignment in the context because DrawText places the text in its
    // rectangle itself.
    if (m_textFormat != static_cast<DWORD>(-1)) {
        ::SetTextAlign(*dc, TA_LEFT);
        dc->SetTextColor(colour);
        DrawTextOut(dc, buffer.c_str(), &r, m_textFormat, false);
    } else if (m_drawState & kPathText) {
        ::SetTextAlign(*dc, TA_LEFT);
        dc->SetTextColor(colour);
        // Single line, vertically centred and shortened in the middle as a path; the last digit
        // adds left, right or centre. This branch draws directly, without asking the listeners.
        const UINT format = alignment == 1 ? 0x4024 : alignment == 2 ? 0x4026 : 0x4025;
        dc->DrawText(buffer.c_str(), -1, &r, format);
    } else if (m_drawState & kMultiLine) {
        // Word breaks and expanded tabs, as in CalcSize, so the text wraps as it was measured;
        // 0x800 stops & from being read as a prefix.
        UINT format = (m_flags & KVS_NO_PREFIX) ? 0x850 : 0x50;
        if (alignment == 2) {
            format |= DT_RIGHT;
        } else if (alignment == 0) {
            // A control that takes over its window's text also follows the window's own style when
            // centring is only the default or was asked for.
            if (m_drawState & kTakeWindowText) {
                const DWORD style = GetStyle() & SS_TYPEMASK;
                format |= style == SS_RIGHT ? DT_RIGHT : style == SS_CENTER ? DT_CENTER : 0;
            } else {
                format |= DT_CENTER;
            }
        }
        ::SetTextAlign(*dc, TA_LEFT);
        dc->SetTextColor(colour);
        DrawTextOut(dc, buffer.c_str(), &r, format, false);
    } else {
        if ((m_drawState & kScroll) && m_scrollTimer) {
            // Scrolling text ignores the alignment and starts m_scrollPos pixels left of the edge.
            // A negative position shifts it right, so -200 starts it 200 pixels inside.
            x = r.left - m_scrollPos;
            align = TA_LEFT;
        }
        ::SetTextAlign(*dc, align);
        // A white copy one pixel to the right and below goes first, and the coloured text covers
        // most of it.
        if (m_drawState & k3DText) {
            dc->SetTextColor(0xFFFFFF);
            DrawTextOut(dc, buffer.c_str(), &r, static_cast<DWORD>(MAKELPARAM(static_cast<WORD>(x + 1), static_cast<WORD>(y + 1))), true);
        }
        dc->SetTextColor(colour);
        DrawTextOut(dc, buffer.c_str(), &r, static_cast<DWORD>(MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y))), true);
        m_lastTextPosition = POINT{x, y};
    }
    dc->SelectObject(oldFont);
    dc->SetBkMode(oldMode);
}

// ---------------------------------------------------------------------------------------------
// Messages

LRESULT CKV_Static::OnTimer(WPARAM wParam, LPARAM lParam)
{
    if (m_scrollTimer && wParam == static_cast<WPARAM>(m_id) && (m_drawState & kScroll)) {
        const DWORD now = ::timeGetTime();
        m_scrollDelay += now - m_lastTick;
        m_lastTick = now;
        // The text rests until two seconds have added up, then moves one pixel per tick.
        if (m_scrollDelay > 2000) {
            ++m_scrollPos;
            Invalidate(false);
            if (m_scrollPos >= m_textWidth) {
                // Starts the next round without another rest. With text 300 wide in a client area
                // of 200, the position runs from 0 to 300 and goes on from -200, so the text comes
                // in again at the right edge.
                m_scrollDelay = 2000;
                m_scrollPos = -RectWidth(m_client);
            }
        }
    }
    OnIconTimer(wParam);
    return DefWindowProc(WM_TIMER, wParam, lParam);
}

LRESULT CKV_Static::OnDestroy(WPARAM wParam, LPARAM lParam)
{
    // The timer and the registration are ended while the window still exists; the drawing objects
    // follow after the default handling.
    if (m_scrollTimer)
        KillTimer(static_cast<UINT_PTR>(m_id));
    m_scrollTimer = 0;
    UnregisterCaption();
    const LRESULT result = DefWindowProc(WM_DESTROY, wParam, lParam);
    m_captured.DeleteObject();
    m_normalFont.DeleteObject();
    m_activeFont.DeleteObject();
    m_backgroundCaptured = false;
    return result;
}

LRESULT CKV_Static::OnSize(WPARAM wParam, LPARAM lParam)
{
    const int cx = LOWORD(lParam), cy = HIWORD(lParam);
    const RECT& b = m_generic.borders;
    // Both directions must leave room between the borders, whatever the type; otherwise the old
    // picture stays.
    if ((m_flags & KVS_GENERIC_GRAPHICS) && static_cast<long long>(b.left) + b.right + 1 < cx
        && static_cast<long long>(b.top) + b.bottom + 1 < cy) {
        m_client.right = m_client.left + cx;
        m_client.bottom = m_client.top + cy;
        if (m_background && !m_background->IsEmpty()) {
            // The source is the present background, whose ends still are the unscaled caps.
            // Building into a second object keeps that source intact and leaves it in place if the
            // build fails.
            auto rebuilt = std::make_unique<CKV_DIB>();
            const RECT whole{0, 0, m_background->Width(), m_background->AbsHeight()};
            if (BuildGenericBitmap(rebuilt.get(), m_background.get(), whole))
                m_background = std::move(rebuilt);
        }
        // The captured pixels have the old size, so the next Paint has to fetch them again.
        m_captured.DeleteObject();
        m_backgroundCaptured = false;
    }
    const LRESULT result = DefWindowProc(WM_SIZE, wParam, lParam);
    UpdateScrolling();
    return result;
}

// The default handling runs first and supplies the result; listeners are told afterwards and
// cannot change it.
LRESULT CKV_Static::OnLButtonDown(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
    CKV_Sender sender = Sender();
    FireButton(true, &sender, static_cast<UINT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return result;
}

LRESULT CKV_Static::OnLButtonUp(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProc(WM_LBUTTONUP, wParam, lParam);
    CKV_Sender sender = Sender();
    FireButton(false, &sender, static_cast<UINT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return result;
}

LRESULT CKV_Static::OnEnableStatic(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = OnEnable(wParam, lParam);
    UpdateEnabledState(wParam == 0);
    return result;
}

LRESULT CKV_Static::OnSetTextMessage(WPARAM wParam, LPARAM lParam)
{
    // When the flags keep the window's own text unchanged, the message still reports success, and
    // only the text drawn by this control changes. KVS_SET_HWND_TEXT overrides
    // KVS_DONT_SET_HWND_TEXT.
    LRESULT result = 1;
    if (!(m_flags & KVS_DONT_SET_HWND_TEXT) || (m_flags & KVS_SET_HWND_TEXT))
        result = DefWindowProc(WM_SETTEXT, wParam, lParam);
    SetText(reinterpret_cast<const char*>(lParam), true);
    return result;
}

LRESULT CKV_Static::OnGetFont(WPARAM wParam, LPARAM lParam)
{
    // Other code that asks for the font gets the normal one, even while the active font is in use.
    if (m_normalFont.GetSafeHandle())
        return reinterpret_cast<LRESULT>(m_normalFont.GetSafeHandle());
    return DefWindowProc(WM_GETFONT, wParam, lParam);
}

void CKV_Static::OnDialogTextSet(CKV_Sender*, CWnd* dialog)
{
    if (!(m_flags & KVS_CAPTIONSTATIC) || !dialog)
        return;
    // The title is read from the dialog again, and its new width may start or stop the scrolling.
    SetText(dialog->GetWindowText().GetString(), true);
}

void CKV_Static::OnDialogActivate(CKV_Sender*, CWnd*, UINT state, CWnd*, BOOL)
{
    // Activation by mouse and by other means both count; any other state returns the caption to
    // its normal look.
    if (m_flags & KVS_CAPTIONSTATIC)
        SetActive(state == WA_ACTIVE || state == WA_CLICKACTIVE);
}
