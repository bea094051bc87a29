/*
 * Implements a picture button: mouse, key, timer, focus and set-up calls change m_state, m_style,
 * m_textColor and the picture slots, and RedrawButton then asks for a repaint that reads those
 * fields to choose face, font and colour. SetImages runs InitButton before it stores pictures,
 * because the flags kept there decide how SetImage builds its copies. Events leave on two paths,
 * as Fire calls to the listeners and as WM_COMMAND to the parent window. DrawParts draws the
 * layers of the button, either for DrawButton into a memory bitmap or for DrawToLayer straight
 * into an offscreen layer. WindowProc holds an UpdateBatch while a message is dispatched, so that
 * immediate repaints wait until the outermost message is done.
 */
#include "kvgui/Controls/KVUniButton.h"

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KVSkinExtent.h"
#include "kvgui/Skin/KVUniButtonTemplate.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Copies at most the caption's room, always terminated.
void CopyCaption(char* target, const char* text)
{
    // The target must have room for kCaptionChars + 1 characters. Null text gives an empty
    // caption, and the "%s" format keeps percent signs in the text literal.
    std::snprintf(target, CKV_UniButton::kCaptionChars + 1, "%s", text ? text : "");
}

// Null counts as no pixels, so the result of Slot can be passed in without a test of its own.
bool HasPixels(const CKV_DIB* picture)
{
    return picture && picture->GetHeader() && picture->GetBits();
}

// Gives the lowest set bit among bits 0 to 6: 64 gives 6, and 0x50 gives 4. A mask without any of
// these bits gives -1.
int MaskIndex(DWORD mask)
{
    for (int i = 0; i < 7; ++i)
        if (mask & (1u << i))
            return i;
    return -1;
}

// A positive lfHeight asks GDI for a cell height, while a negative one would ask for a character
// height.
LOGFONT DefaultLogFont(int height)
{
    LOGFONT font{};
    font.lfHeight = height;
    font.lfWeight = 400;
    font.lfQuality = 4;
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", "Arial");
    return font;
}

// An empty or inverted bar draws nothing, so callers can pass computed edges that may collapse.
void FillBar(HDC dc, int left, int top, int right, int bottom, COLORREF color)
{
    if (right <= left || bottom <= top)
        return;
    CDC wrapper(dc);
    const RECT r{left, top, right, bottom};
    wrapper.FillSolidRect(&r, color);
}

// The cast to short keeps the sign. While the mouse is captured the pointer can be left of or
// above the window, and x = -5 would otherwise read as 65531.
POINT PointOfKVUniButton(LPARAM lParam)
{
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Listener list

bool CKV_UniButtonListenerAccu::FireKeyMessage(CKV_Sender* s, MSG* m)
{
    // Each Fire method passes a bit of its own, from 0x1 to 0x2000, and no two share one. A true
    // result makes PreTranslateMessage swallow the key.
    return FanOutAny<CKV_UniButtonListener>(m_guard, 0x1, [&](auto* l) { return l->OnButtonKeyMessage(s, m); });
}
void CKV_UniButtonListenerAccu::FirePressed(CKV_Sender* s, UINT f, POINT p)
{
    FanOut<CKV_UniButtonListener>(m_guard, 0x2, [&](auto* l) { l->OnButtonPressed(s, f, p); });
}
void CKV_UniButtonListenerAccu::FireReleased(CKV_Sender* s, UINT f, POINT p)
{
    FanOut<CKV_UniButtonListener>(m_guard, 0x4, [&](auto* l) { l->OnButtonReleased(s, f, p); });
}
void CKV_UniButtonListenerAccu::FireDoubleClicked(CKV_Sender* s, UINT f, POINT p)
{
    FanOut<CKV_UniButtonListener>(m_guard, 0x8, [&](auto* l) { l->OnButtonDoubleClicked(s, f, p); });
}
bool CKV_UniButtonListenerAccu::FireMoved(CKV_Sender* s, int x, int y)
{
    // A true result makes OnMove return without the default handling of WM_MOVE.
    return FanOutAny<CKV_UniButtonListener>(m_guard, 0x10, [&](auto* l) { return l->OnButtonMoved(s, x, y); });
}
void CKV_UniButtonListenerAccu::FireRightPressed(CKV_Sender* s, UINT f, POINT p)
{
    FanOut<CKV_UniButtonListener>(m_guard, 0x20, [&](auto* l) { l->OnButtonRightPressed(s, f, p); });
}
void CKV_UniButtonListenerAccu::FireRightReleased(CKV_Sender* s, UINT f, POINT p)
{
    // The bits do not follow the order of the methods: the right release has 0x400, while 0x40
    // belongs to the click.
    FanOut<CKV_UniButtonListener>(m_guard, 0x400, [&](auto* l) { l->OnButtonRightReleased(s, f, p); });
}
void CKV_UniButtonListenerAccu::FireClicked(CKV_Sender* s, UINT f, POINT p)
{
    FanOut<CKV_UniButtonListener>(m_guard, 0x40, [&](auto* l) { l->OnButtonClicked(s, f, p); });
}
void CKV_UniButtonListenerAccu::FireDraw(CKV_Sender* s, CDC* dc, const RECT* r)
{
    FanOut<CKV_UniButtonListener>(m_guard, 0x80, [&](auto* l) { l->OnButtonDraw(s, dc, r); });
}
void CKV_UniButtonListenerAccu::FireMouseMove(CKV_Sender* s, POINT p)
{
    FanOut<CKV_UniButtonListener>(m_guard, 0x100, [&](auto* l) { l->OnButtonMouseMove(s, p); });
}
bool CKV_UniButtonListenerAccu::FirePressQuery(CKV_Sender* s, UINT f, POINT p)
{
    // This is the one event sent through FanOutAll. A false result makes OnLButtonDown return
    // before it takes the capture or changes the look.
    return FanOutAll<CKV_UniButtonListener>(m_guard, 0x200, [&](auto* l) { return l->OnButtonPressQuery(s, f, p); });
}
void CKV_UniButtonListenerAccu::FireHoverEnded(CKV_Sender* s)
{
    FanOut<CKV_UniButtonListener>(m_guard, 0x800, [&](auto* l) { l->OnButtonHoverEnded(s); });
}
void CKV_UniButtonListenerAccu::FireFocusGained(CKV_Sender* s, HWND other)
{
    FanOut<CKV_UniButtonListener>(m_guard, 0x1000, [&](auto* l) { l->OnButtonFocusGained(s, other); });
}
void CKV_UniButtonListenerAccu::FireFocusLost(CKV_Sender* s, HWND other)
{
    FanOut<CKV_UniButtonListener>(m_guard, 0x2000, [&](auto* l) { l->OnButtonFocusLost(s, other); });
}

// ---------------------------------------------------------------------------------------------
// Set-up

IMPLEMENT_DYNCREATE(CKV_UniButton, CBaseCtrl)

BEGIN_MESSAGE_MAP(CKV_UniButton, CBaseCtrl)
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
ON_MESSAGE(WM_LBUTTONUP, OnLButtonUp)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
ON_MESSAGE(WM_RBUTTONDOWN, OnRButtonDown)
ON_MESSAGE(WM_RBUTTONUP, OnRButtonUp)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
ON_MESSAGE(WM_TIMER, OnTimer)
ON_MESSAGE(WM_SETFOCUS, OnSetFocus)
ON_MESSAGE(WM_KILLFOCUS, OnKillFocus)
ON_MESSAGE(WM_ENABLE, OnEnableButton)
ON_MESSAGE(WM_KEYDOWN, OnKeyDownButton)
ON_MESSAGE(BM_SETCHECK, OnSetCheck)
ON_MESSAGE(BM_GETCHECK, OnGetCheck)
ON_MESSAGE(BM_SETSTATE, OnSetState)
ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCodeButton)
ON_MESSAGE(WM_GETFONT, OnGetFont)
ON_MESSAGE(WM_STYLECHANGING, OnStyleChanging)
ON_MESSAGE(WM_MOVE, OnMove)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_MESSAGE(WM_PAINT, OnPaint)
ON_MESSAGE(WM_NCCALCSIZE, OnNcCalcSize)
ON_MESSAGE(WM_NCPAINT, OnNcPaint)
ON_MESSAGE(WM_SETTEXT, OnSetTextMessage)
ON_MESSAGE(WM_DESTROY, OnDestroy)
END_MESSAGE_MAP()

CKV_UniButton::CKV_UniButton()
{
    // Init prepares the whole record first, since the lines after it replace only some of its
    // fields.
    m_placement.Init();
    m_placement.type = 1;
    m_placement.borders = RECT{10, 0, 10, 0};
    m_placement.left = 4;
    m_placement.top = 2;
    m_placement.right = 4;
    m_placement.bottom = 2;
    m_placement.center = 1;
    // A null name empties the slot and its rectangle. The loop stops one short of the last slot
    // because LoadImageResource refuses that one.
    for (int slot = 0; slot < kImageSlots - 1; ++slot)
        LoadImageResource(slot, nullptr);
}

// While this body runs, virtual calls still reach this class, so the WM_DESTROY sent by
// DestroyWindow gets to OnDestroy, which uses the border and the fonts.
CKV_UniButton::~CKV_UniButton()
{
    // The window goes before the members that its last messages use.
    if (GetSafeHwnd())
        ::DestroyWindow(GetSafeHwnd());
}

// Each option bit switches on one group of template fields, and fields without their bit are
// ignored. The order of the steps matters, because later ones use the window, placement, fonts and
// pictures set by earlier ones. False means a null argument or a failed subclassing or creation;
// the results of the later setters do not change the return value.
bool CKV_UniButton::ApplyTemplate(CWnd* parent, int id, const UniButtonTemplate* t)
{
    if (!parent || !t)
        return false;
    // Many setters below redraw. With KVB_XFLG_UPDATEWINDOW each would repaint at once, and the
    // batch joins those repaints into one at the end.
    UpdateBatch batch(*this);
    const DWORD o = t->options;
    if ((o & KVB_OPT_SUBCLASS) && !SubclassDlgItem(static_cast<UINT>(id), parent))
        return false;
    // The template's place, no larger than the screens show.
    const RECT place = ClampSkinRect(t->rect);
    // The window starts with an empty title; the template's text arrives through the KVB_OPT_INIT
    // step.
    if ((o & KVB_OPT_CREATE) && !CWnd::Create("Button", "", t->style, place, parent, static_cast<UINT>(id)))
        return false;
    // The template's bits are added to the extended style that the window already has, so none are
    // removed here.
    if ((o & KVB_OPT_STYLEEX) && GetSafeHwnd())
        ::SetWindowLongPtrA(GetSafeHwnd(), GWL_EXSTYLE, static_cast<LONG_PTR>(GetExStyle() | t->styleEx));
    if (o & KVB_OPT_MOVEWINDOW)
        SetWindowPos(nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                     SWP_NOACTIVATE | SWP_NOZORDER);
    // The placement has to be set before the pictures, because GenerateImage reads it while
    // SetImage makes a copy. Copies already stored are not rebuilt when it changes.
    if (o & KVB_OPT_PREGENERIC)
        SetImageDrawParams(t->genericOffset.left, t->genericOffset.top, t->genericOffset.right,
                           t->genericOffset.bottom, t->genericType);
    if (o & KVB_OPT_PREGENERICSTRUCT)
        SetImagePlacement(t->genericDrawing);
    // The mask 15 replaces fonts 0 to 3. This may come before KVB_OPT_INIT, because MakeFonts
    // fills only empty entries and leaves these alone.
    if (o & KVB_OPT_SETFONT)
        SetFont(t->font, 15, false);
    if (o & KVB_OPT_TEXTOFFSET)
        SetTextRect(t->textOffset.left, t->textOffset.top, t->textOffset.right, t->textOffset.bottom);
    // Set ahead of KVB_OPT_INIT so that InitButton finds the format marked as explicit and does
    // not derive one from the flags.
    if (o & KVB_OPT_TEXTFORMAT)
        SetTextFormat(t->textFormat);
    // The limits must be known before KVB_OPT_INIT, since InitButton may call AutoSize, which
    // measures with them.
    if (o & KVB_OPT_MINTEXTEXT)
        SetMinTextExtent(t->minimumTextExtent[0], t->minimumTextExtent[1]);
    if (o & KVB_OPT_MAXTEXTEXT)
        SetMaxTextExtent(t->maximumTextExtent[0], t->maximumTextExtent[1]);
    if (o & KVB_OPT_INIT) {
        KVButtonImages images;
        images.id = static_cast<UINT>(id);
        images.standard = t->standardDib;
        images.pressed = t->pressedDib;
        images.disabled = t->disabledDib;
        images.rect = &t->placement;
        images.caption = t->text;
        images.flags = t->flags;
        images.extendedFlags = t->extendedFlags;
        SetImages(images);
    }
    // A highlight or disabled colour of -1 leaves the present one in place. The last argument is
    // false, so this step does not switch on the hover look.
    if (o & KVB_OPT_TEXTCOLOR)
        SetTextColors(t->textColor, t->pressedColor, t->mouseOverColor, t->hiliteColor, t->disabledColor, false);
    if (o & KVB_OPT_MOUSEOVERSTATE)
        SetMouseOverImage(t->hiliteDib, &t->hilitePlacement);
    // Slot 6 may already hold disabledDib from the KVB_OPT_INIT step; this picture takes its
    // place.
    if (o & KVB_OPT_SETDISABLED)
        SetImage(6, t->furtherDib, &t->furtherPlacement);
    if (o & KVB_OPT_SECONDDIB)
        SetImage(1, t->secondDib, &t->secondPlacement);
    if (o & KVB_OPT_THIRDDIB)
        SetImage(2, t->thirdDib, &t->thirdPlacement);
    if (o & KVB_OPT_MARKERDIB)
        SetImage(8, t->markerDib, &t->markerPlacement);
    if (o & KVB_OPT_SETMARKER)
        SetMarker(t->markerColor, t->markerRect.left, t->markerRect.top, t->markerRect.right, t->markerRect.bottom,
                  t->markerStyle);
    if (o & KVB_OPT_BORDERSTYLE) {
        // The separate fields: corner width, corner height, pen style and colour follow the
        // border rectangle as four numbers.
        const auto& b = t->simpleBorder;
        SetBorderStyleFields(b.style, b.rect, b.nBorder, b.rect2.left, b.rect2.top, b.rect2.right,
                             static_cast<COLORREF>(b.rect2.bottom));
    }
    if (o & KVB_OPT_BORDERSTYLESTRUCT) {
        const auto& b = t->borderStyle;
        KVButtonBorderStyle border;
        border.style = b.style;
        // The thickness comes from simpleBorder, so this option reads that record as well as
        // borderStyle.
        border.thickness = t->simpleBorder.nBorder;
        border.border = b.borderRect;
        border.cornerWidth = static_cast<int>(b.reserved1);
        border.cornerHeight = static_cast<int>(b.reserved2);
        border.color = b.borderColor;
        border.penStyle = static_cast<int>(b.reserved3);
        SetBorderStyle(border);
    }
    // The cast to short turns a stored 0xFFFF into -1, which means no picture. SetDisabledImages
    // accepts only slots that have pixels, so it has to run after the pictures are set.
    if (o & KVB_OPT_DISABLEDDIBS)
        SetDisabledImages(static_cast<short>(t->disabledDIBIndex), static_cast<short>(t->disabledCheckedDIBIndex));
    if (o & KVB_OPT_ANIMATIONDIBS)
        SetAnimationImages(static_cast<short>(t->animationDIBIndex), static_cast<short>(t->animationHighlightDIBIndex));
    // The rectangle is used here as four plain numbers: type, duration, first and second.
    if (o & KVB_OPT_SETANIMATION)
        SetAnimation(static_cast<DWORD>(t->animationType.left), static_cast<DWORD>(t->animationType.top),
                     t->animationType.right, t->animationType.bottom);
    if (o & KVB_OPT_HANDLEKEYS)
        SetHandledKeys(t->handledKeys);
    if ((o & KVB_OPT_MULTIPLETEXTFORMATCONTROL) && t->multiFormat.Get())
        SetTextFormats(t->multiFormat.Get());
    // A negative count is raised to 0 first, because the cast to unsigned would turn -1 into a
    // huge number.
    if (o & KVB_OPT_SETICONDIB)
        SetIconBitmap(t->iconDib, &t->iconPlacement, static_cast<unsigned>(std::max(t->iconCount, 0)));
    if (o & KVB_OPT_SETICONINDEX)
        SetIconFrame(static_cast<unsigned>(t->iconIndex));
    if (o & KVB_OPT_SETICONOFFSET)
        SetIconOffset(t->iconOffset);
    if (o & KVB_OPT_SETICONANIMATION)
        SetIconAnimation(&t->iconAnimation);
    // The start comes last, when the icon picture, frame, offset and animation data are in place.
    if (o & KVB_OPT_STARTICONANIMATION)
        StartIconAnimation();
    return true;
}

// A null picture leaves its slot as it was and does not empty it. All pictures are cut with the
// same rectangle, and the result is true even if SetImage rejects one of them.
bool CKV_UniButton::SetImages(const KVButtonImages& images)
{
    InitButton(images.id, images.caption, images.flags, images.extendedFlags);
    const std::pair<int, CKV_DIB*> pictures[] = {
        {0, images.standard}, {1, images.second}, {2, images.third}, {5, images.pressed}, {6, images.disabled}};
    for (const auto& [slot, picture] : pictures)
        if (picture)
            SetImage(slot, picture, images.rect);
    m_currentSlot = 0;
    m_stateIndex = 0;
    // Without a pressed picture, DrawFace shows the pressed state as the ordinary face with a
    // sunken edge. SetImage and LoadImageResource clear this bit when slot 5 gets a picture.
    if (!images.pressed)
        m_style |= kSunkenPressed;
    SetEnableDefault((images.extendedFlags & KVB_XFLG_ENABLEWINDOW) ? 1 : 0);
    return true;
}

// May be called again on a live button: the flags and the style bits derived from them are
// rebuilt, while the check and capture bits in m_state stay. The id is kept twice, cut to 16 bits
// in m_id for WM_COMMAND and whole in m_userValue, so 0x12345 gives 0x2345 and 0x12345.
void CKV_UniButton::InitButton(UINT id, const char* caption, DWORD flags, DWORD extendedFlags)
{
    // Maps creation flags to bits of m_style. The flags themselves also stay in m_flags, and the
    // rest of the code tests either form, so both must be kept in step.
    static constexpr std::pair<DWORD, DWORD> kDerived[] = {
        {KVB_STATUS, kToggle},           {KVB_3DTEXT, k3DText},
        {KVB_BITMAP_SIZE, kBitmapSize},  {KVB_ORIGIN_BOTTOM, 0x2},
        {KVB_ORIGIN_RIGHT, 0x4},         {KVB_PRESS_BUTTON, kAutoRepeat},
        {KVB_NO_LBUTTONDOWN, kNoLeftButton}, {KVB_MASKED_BUTTON, 0x400},
        {KVB_ANIMATION_CTRL, 0x800},     {KVB_POSTMESSAGE_CTRL, kPostNotify},
        {KVB_HILITE_PRESSED_TXT, kHilitePressedText}, {KVB_INTERPRET_AMPERSAND, kAmpersand}};
    HWND window = GetSafeHwnd();
    m_id = id & 0xFFFF;
    m_userValue = id;
    m_parent = window ? ::GetParent(window) : nullptr;
    m_flags = flags;
    m_xflags = extendedFlags;
    // These two bits survive because they follow the pictures and colours that were set, not the
    // flags.
    m_style &= kSunkenPressed | kHoverLook;
    for (const auto& [flag, bit] : kDerived)
        if (flags & flag)
            m_style |= bit;
    // Enabled and focused are read afresh from the window, since either may have changed before
    // this object was attached to it.
    m_state = (m_state & ~(kEnabled | kFocused)) | (window && ::IsWindowEnabled(window) ? kEnabled : 0u) |
              (window && ::GetFocus() == window ? kFocused : 0u);
    // A button without a window counts as enabled, as it would otherwise take the disabled look.
    if (!window)
        m_state |= kEnabled;
    m_fontHeight = 14;
    MakeFonts();
    // A given caption wins over the window's own title, which is read only with KVB_GETTEXT.
    // kHasCaption is set only if there is at least one character.
    if (caption && caption[0]) {
        CopyCaption(m_caption, caption);
        m_state |= kHasCaption;
    } else {
        m_state &= ~kHasCaption;
        m_caption[0] = '\0';
        if ((flags & KVB_GETTEXT) && window) {
            ::GetWindowTextA(window, m_caption, kCaptionChars + 1);
            if (m_caption[0])
                m_state |= kHasCaption;
        }
    }
    m_alignment = flags & (KVB_TEXT_LEFT | KVB_TEXT_RIGHT | KVB_TEXT_TOP | KVB_TEXT_BOTTOM);
    // A format set through SetTextFormat is kept. Otherwise KVB_MULTILINE with KVB_TEXT_RIGHT
    // gives DT_WORDBREAK | DT_RIGHT, and without a left or right flag the text is centred.
    if (!m_textFormatExplicit && (flags & (KVB_MULTIPLE_FONTS | KVB_MULTILINE))) {
        m_textFormat = (flags & KVB_MULTIPLE_FONTS) ? 0x8024u : static_cast<UINT>(DT_WORDBREAK);
        if (flags & KVB_TEXT_RIGHT)
            m_textFormat |= DT_RIGHT;
        else if (!(flags & KVB_TEXT_LEFT))
            m_textFormat |= DT_CENTER;
    }
    // Sizing has to follow the fonts and the caption, because it measures the caption with the
    // first font.
    if (extendedFlags & KVB_XFLG_MINEXTENDSIZE)
        AutoSize();
    // The button type is a number in the low four style bits, not a set of flags, so the old type
    // must be cleared before BS_OWNERDRAW goes in.
    if ((extendedFlags & KVB_XFLG_OWNERDRAWSTYLE) && window)
        ::SetWindowLongPtrA(window, GWL_STYLE, static_cast<LONG_PTR>((GetStyle() & ~0xFu) | BS_OWNERDRAW));
    if (extendedFlags & KVB_XFLG_CLOSEBUTTON) {
        // The parent becomes a listener only if its window object also implements the listener
        // interface; otherwise the cast gives null and nothing is added.
        if (auto* listener = dynamic_cast<CKV_UniButtonListener*>(CWnd::FromHandlePermanent(m_parent)))
            AddListenerWithMask(listener, 0);
    }
    // Taken after any resizing above, so that InFace has a rectangle for mouse messages that
    // arrive before the first paint.
    if (window)
        ::GetClientRect(window, &m_faceRect);
}

// Only empty entries are filled. A font given through SetFont therefore survives a later
// InitButton, and entries released by OnDestroy are made again.
void CKV_UniButton::MakeFonts()
{
    const LOGFONT font = DefaultLogFont(m_fontHeight);
    for (auto& f : m_fonts) {
        if (f)
            continue;
        f = std::make_unique<CFont>();
        f->CreateFontIndirect(&font);
    }
}

// The button stores a copy, so the caller keeps its picture. A null picture empties the slot and
// counts as success. The copy is finished before the slot is touched, so a failure leaves the old
// picture in place.
bool CKV_UniButton::SetImage(int slot, CKV_DIB* picture, const RECT* rect)
{
    if (slot < 0 || slot >= kImageSlots)
        return false;
    if (!picture) {
        m_images[static_cast<size_t>(slot)].reset();
        m_imageRects[static_cast<size_t>(slot)] = RECT{};
        return true;
    }
    // Without a rectangle the whole picture is taken; either way the area is clipped to the
    // picture before copying.
    const RECT whole{0, 0, picture->Width(), picture->AbsHeight()};
    RECT clipped{};
    if (!ClipRectToDIB(&clipped, picture, rect ? rect : &whole))
        return false;
    auto copy = std::make_unique<CKV_DIB>();
    // Only slots 0 to 7 are generated to the button's size. The marker in slot 8 is copied as it
    // is.
    const bool generate = slot < 8 && (m_flags & KVB_GENERIC_GRAPHICS);
    if (generate ? !GenerateImage(copy.get(), picture, clipped) : !copy->CopyRect(picture, &clipped))
        return false;
    // Only the standard picture sets the window's size. SWP_NOMOVE makes the two zeros for the
    // position count for nothing.
    if (slot == 0 && (m_style & kBitmapSize) && GetSafeHwnd())
        SetWindowPos(nullptr, 0, 0, copy->Width(), copy->AbsHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_images[static_cast<size_t>(slot)] = std::move(copy);
    m_imageRects[static_cast<size_t>(slot)] = clipped;
    // With a picture for the pressed state, the sunken edge is no longer needed as a substitute.
    if (slot == 5)
        m_style &= ~kSunkenPressed;
    return true;
}

// Builds a face picture as wide as the client area. Placement type 2 uses the centre mode, sides
// and quality from m_placement, and other types use fixed values. Without a window the client size
// is passed as zero.
bool CKV_UniButton::GenerateImage(CKV_DIB* target, const CKV_DIB* picture, const RECT& rect)
{
    if (!(m_flags & KVB_GENERIC_GRAPHICS))
        return false;
    RECT client{};
    if (GetSafeHwnd())
        GetClientRect(&client);
    const int rectHeight = rect.bottom - rect.top;
    if (m_placement.type == 2) {
        const DWORD sides[4] = {m_placement.left, m_placement.top, m_placement.right, m_placement.bottom};
        // If all four sides are zero, a null pointer is passed in place of the array.
        const bool anySide = sides[0] || sides[1] || sides[2] || sides[3];
        // With a cut rectangle 20 high and a client area 30 high, the result is 20 high under
        // kBitmapSize and 30 otherwise.
        const int height = (m_style & kBitmapSize) ? rectHeight : client.bottom;
        return target->CopyRectBordered(picture, &rect, &m_placement.borders, client.right, height, m_placement.center,
                                        anySide ? sides : nullptr, static_cast<int>(m_placement.quality)) != 0;
    }
    // A multiline button takes the larger height, 30 for a rectangle of 20 and a client area of
    // 30. Other buttons keep the rectangle's 20.
    const int height = (m_flags & KVB_MULTILINE) ? std::max(rectHeight, static_cast<int>(client.bottom)) : rectHeight;
    return target->CopyRectBordered(picture, &rect, &m_placement.borders, client.right, height, 6, nullptr, 1) != 0;
}

// The button still owns the returned picture, and the pointer dies when the slot is next replaced
// or emptied. For a valid but empty slot the result is null and the rectangle is still written;
// for a bad slot it is not touched.
CKV_DIB* CKV_UniButton::GetImage(int slot, RECT* rect) const
{
    if (slot < 0 || slot >= kImageSlots)
        return nullptr;
    if (rect)
        *rect = m_imageRects[static_cast<size_t>(slot)];
    return m_images[static_cast<size_t>(slot)].get();
}

// Unlike SetImage, this empties the slot before loading, so a failed load leaves it empty. The
// loaded picture goes in whole, without clipping or generating, even with KVB_GENERIC_GRAPHICS.
bool CKV_UniButton::LoadImageResource(int slot, const char* name)
{
    if (slot < 0 || slot >= kImageSlots - 1)
        return false;
    m_images[static_cast<size_t>(slot)].reset();
    m_imageRects[static_cast<size_t>(slot)] = RECT{};
    if (!name)
        return true;
    auto picture = std::make_unique<CKV_DIB>();
    if (!picture->LoadFromResource(name))
        return false;
    m_imageRects[static_cast<size_t>(slot)] = RECT{0, 0, picture->Width(), picture->AbsHeight()};
    if (slot == 0 && (m_style & kBitmapSize) && GetSafeHwnd())
        SetWindowPos(nullptr, 0, 0, picture->Width(), picture->AbsHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (slot == 5)
        m_style &= ~kSunkenPressed;
    m_images[static_cast<size_t>(slot)] = std::move(picture);
    return true;
}

// An index outside 0 to 4 only sets m_stateIndex to -1: the current slot stays and nothing is
// redrawn. DrawFace tests for a value other than 0, so -1 still lets the current slot count as a
// state picture.
void CKV_UniButton::SetImageState(int index)
{
    if (index < 0 || index > 4) {
        m_stateIndex = -1;
        return;
    }
    const bool changed = index != m_currentSlot || m_stateIndex != index;
    m_currentSlot = index;
    m_stateIndex = index;
    if (changed)
        RedrawButton();
}

// The hover bit follows the result. A null picture empties slot 7, while one that SetImage rejects
// leaves the slot alone but still clears the bit, after which HoverOrCurrent passes over slot 7.
bool CKV_UniButton::SetMouseOverImage(CKV_DIB* picture, const RECT* rect)
{
    const bool set = picture && SetImage(7, picture, rect);
    if (!picture)
        SetImage(7, nullptr, nullptr);
    m_style = set ? (m_style | kHoverLook) : (m_style & ~kHoverLook);
    return set;
}

// Both indexes are checked before either is stored, so a refusal changes nothing. -1 means no
// picture; any other value must name a slot that already has pixels.
bool CKV_UniButton::SetDisabledImages(int disabledIndex, int disabledCheckedIndex)
{
    auto valid = [this](int index) { return index == -1 || HasPixels(Slot(index)); };
    if (!valid(disabledIndex) || !valid(disabledCheckedIndex))
        return false;
    m_disabledIndex = disabledIndex;
    m_disabledCheckedIndex = disabledCheckedIndex;
    return true;
}

// A checked button also wears the pressed look, so both bits change together. An unchanged value
// returns early, with no redraw and no messages to the radio group.
void CKV_UniButton::SetCheck(bool checked, bool redraw)
{
    if (checked == GetCheck())
        return;
    if (checked)
        m_state |= kChecked | kPressedLook;
    else
        m_state &= ~(kChecked | kPressedLook);
    // This must follow the change of m_state, because UncheckRadioGroup returns at once while the
    // button is not checked. Unchecking does not touch the group, so members do not answer each
    // other in a loop.
    if (checked)
        UncheckRadioGroup();
    if (redraw)
        RedrawButton();
}

// Changes only the drawn caption, neither the window's title nor its size. An empty string still
// counts as a caption, while null is refused.
bool CKV_UniButton::SetText(const char* text)
{
    if (!text)
        return false;
    CopyCaption(m_caption, text);
    m_state |= kHasCaption;
    RedrawButton();
    return true;
}

DWORD CKV_UniButton::SetUserValue(DWORD value)
{
    const DWORD previous = m_userValue;
    m_userValue = value;
    return previous;
}

// Bit i of the mask sets colour i, so 0x41 sets colours 0 and 6. The drawing code uses 0 for
// normal text, 1 for highlighted, 2 for disabled, 3 for pressed and 4 for mouse-over text, 5 for
// the focus frame and 6 for the marker.
void CKV_UniButton::SetColor(COLORREF color, DWORD mask, bool redraw)
{
    for (int i = 0; i < 7; ++i)
        if (mask & (1u << i))
            m_colors[static_cast<size_t>(i)] = color;
    if (redraw)
        RedrawButton();
}

// With several bits in the mask the lowest one decides. Without a usable bit the result is -1,
// which is the same value that marks an unset colour.
COLORREF CKV_UniButton::GetColor(DWORD mask) const
{
    const int index = MaskIndex(mask);
    return index < 0 ? static_cast<COLORREF>(-1) : m_colors[static_cast<size_t>(index)];
}

// For highlight and disabled, -1 means to keep the old colour; the other three are always stored.
// The current text colour restarts at the normal one until a mouse event picks another. The hover
// argument can switch the hover look on but not off.
void CKV_UniButton::SetTextColors(COLORREF text, COLORREF pressed, COLORREF mouseOver, COLORREF highlight,
                                  COLORREF disabled, bool hover)
{
    m_colors[0] = text;
    m_textColor = text;
    m_colors[3] = pressed;
    m_colors[4] = mouseOver;
    if (highlight != static_cast<COLORREF>(-1))
        m_colors[1] = highlight;
    if (disabled != static_cast<COLORREF>(-1))
        m_colors[2] = disabled;
    if (hover)
        m_style |= kHoverLook;
    if (m_state & kHasCaption)
        RedrawButton();
}

// The explicit mark keeps InitButton from replacing the format. It takes effect at the next paint,
// as no redraw is asked for here.
void CKV_UniButton::SetTextFormat(UINT format)
{
    m_textFormat = format;
    m_textFormatExplicit = true;
}

// Returns the old extent so that the caller can restore it. GetTextExtent applies the minimum
// after the maximum, so the minimum wins if they conflict.
SIZE CKV_UniButton::SetMinTextExtent(int width, int height)
{
    const SIZE previous = m_minTextExtent;
    m_minTextExtent = SIZE{width, height};
    return previous;
}

// A width or height of 0 or less means no limit in that direction.
SIZE CKV_UniButton::SetMaxTextExtent(int width, int height)
{
    const SIZE previous = m_maxTextExtent;
    m_maxTextExtent = SIZE{width, height};
    return previous;
}

// Bit i of the mask replaces font i. The old font object goes with the replacement, so a handle
// obtained through WM_GETFONT should not be kept across this call.
void CKV_UniButton::SetFont(const LOGFONT& font, DWORD mask, bool redraw)
{
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        if (!(mask & (1u << i)))
            continue;
        m_fonts[i] = std::make_unique<CFont>();
        m_fonts[i]->CreateFontIndirect(&font);
    }
    if (redraw)
        RedrawButton();
}

// A style of 0 keeps the earlier one. Without centring, four zeros keep the earlier rectangle, so
// the colour can be changed alone.
void CKV_UniButton::SetMarker(COLORREF color, int left, int top, int right, int bottom, DWORD style)
{
    if (style)
        m_markerStyle = style;
    RECT client{};
    if (GetSafeHwnd())
        GetClientRect(&client);
    if (m_markerStyle & KVB_MST_CENTERED) {
        // A centred marker takes the picture's size (or the numbers' size) whatever the numbers.
        const CKV_DIB* picture = Slot(8);
        // In a client area of 100 by 40 with no marker picture, the numbers 0, 0, 20, 10 give x =
        // 40 and y = 15, and so the rectangle 40, 15, 60, 25.
        const int width = HasPixels(picture) ? picture->Width() : right - left;
        const int height = HasPixels(picture) ? picture->AbsHeight() : bottom - top;
        const int x = client.left + (client.right - client.left - width) / 2;
        const int y = client.top + (client.bottom - client.top - height) / 2;
        m_markerRect = RECT{x, y, x + width, y + height};
    } else if (left || top || right || bottom) {
        // As margins, 5, 5, 5, 5 in a client area of 100 by 40 give the rectangle 5, 5, 95, 35.
        // Without that style bit the numbers are the rectangle itself.
        if (m_markerStyle & KVB_MST_MARGINS)
            m_markerRect = RECT{client.left + left, client.top + top, client.right - right, client.bottom - bottom};
        else
            m_markerRect = RECT{left, top, right, bottom};
    }
    // The mask 64 is colour 6. DrawParts leaves the marker out while this colour is -1, even if
    // slot 8 has a picture.
    SetColor(color, 64, false);
    RedrawButton();
}

// A type of 0 keeps the present type. The new values reach pictures generated from now on and
// pictures drawn with KVB_XFLG_GENERICDRAWING; nothing is redrawn here.
void CKV_UniButton::SetImageDrawParams(int left, int top, int right, int bottom, DWORD type)
{
    BitmapPlacement placement = m_placement;
    placement.source = RECT{left, top, right, bottom};
    if (type)
        placement.type = static_cast<WORD>(type);
    m_placement = placement;
}

void CKV_UniButton::SetBorderStyleFields(WORD style, const RECT& border, WORD thickness, int cornerWidth,
                                         int cornerHeight, int penStyle, COLORREF color)
{
    KVButtonBorderStyle record;
    record.style = style;
    record.border = border;
    record.thickness = thickness;
    record.cornerWidth = cornerWidth;
    record.cornerHeight = cornerHeight;
    record.penStyle = penStyle;
    record.color = color;
    SetBorderStyle(record);
}

void CKV_UniButton::SetBorderStyle(const KVButtonBorderStyle& border)
{
    // The old widths are saved before the record is replaced, because the window is resized by the
    // difference.
    const RECT before = m_border.border;
    // The new border must be stored before the window is moved: SWP_FRAMECHANGED makes Windows
    // send WM_NCCALCSIZE, and OnNcCalcSize then reads it.
    m_border = border;
    // The mask 32 is colour 5, the one DrawFocusFrame draws with.
    SetColor(border.color, 32, false);
    HWND window = GetSafeHwnd();
    if (!(m_xflags & KVB_XFLG_NCBORDER) || !window)
        return;
    // The window grows or shrinks by the change of the border so that the client area stays.
    RECT r{};
    ::GetWindowRect(window, &r);
    // GetWindowRect answers in screen coordinates, while SetWindowPos places a child window in
    // those of its parent.
    if (HWND parent = ::GetParent(window))
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    // If every side goes from 2 to 5, a window 100 wide becomes 106 wide. The client width stays
    // 96, as 100 - 4 and 106 - 10 are equal.
    r.left -= border.border.left - before.left;
    r.top -= border.border.top - before.top;
    r.right += border.border.right - before.right;
    r.bottom += border.border.bottom - before.bottom;
    r = ClampSkinRect(r);
    ::SetWindowPos(window, nullptr, r.left, r.top, std::max(0L, static_cast<long>(r.right - r.left)),
                   std::max(0L, static_cast<long>(r.bottom - r.top)), SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// A duration under 500 is raised to 500, so 100 is stored as 500.
void CKV_UniButton::SetAnimation(DWORD type, DWORD duration, int first, int second)
{
    m_animation.type = type;
    m_animation.duration = std::max<DWORD>(duration, 500);
    m_animation.first = first;
    m_animation.second = second;
    m_animation.set = true;
}

void CKV_UniButton::SetAnimationImages(int image, int highlightImage)
{
    m_animation.image = image;
    m_animation.highlightImage = highlightImage;
}

// Without a caption this returns the client size. Otherwise the text is measured, cut to the
// maximum, raised to the minimum and then widened by the insets. A width of 80 with a maximum of
// 60, a minimum of 70 and insets of 4 on both sides gives 78.
SIZE CKV_UniButton::GetTextExtent(DWORD stateMask)
{
    RECT client{};
    HWND window = GetSafeHwnd();
    if (window)
        GetClientRect(&client);
    if (!(m_state & kHasCaption))
        return SIZE{client.right, client.bottom};
    // Without a window the handle is null and GetDC gives a screen context, so text can be
    // measured before the window exists.
    HDC dc = ::GetDC(window);
    CFont* font = FontOfMask(stateMask);
    HGDIOBJ old = font && font->GetSafeHandle() ? ::SelectObject(dc, font->GetSafeHandle()) : nullptr;
    const int length = static_cast<int>(std::strlen(m_caption));
    SIZE size{0, 0};
    ::GetTextExtentPoint32A(dc, m_caption, length, &size);
    if (m_maxTextExtent.cx > 0)
        size.cx = std::min(size.cx, m_maxTextExtent.cx);
    if (m_flags & KVB_MULTILINE) {
        // The three extra characters are the space, the newline and the terminator added to the
        // longest caption.
        char widened[kCaptionChars + 3];
        std::snprintf(widened, sizeof widened, "%s \n", m_caption);
        SIZE wide{0, 0};
        ::GetTextExtentPoint32A(dc, widened, static_cast<int>(std::strlen(widened)), &wide);
        size.cx = std::max(size.cx, wide.cx);
        // DT_CALCRECT draws nothing. DrawText wraps the caption to the given width and returns the
        // height of the lines.
        RECT calc{0, 0, size.cx, 0};
        size.cy = ::DrawTextA(dc, m_caption, length, &calc, DT_CALCRECT | DT_WORDBREAK);
    }
    if (m_maxTextExtent.cy > 0)
        size.cy = std::min(size.cy, m_maxTextExtent.cy);
    size.cx = std::max(size.cx, m_minTextExtent.cx);
    size.cy = std::max(size.cy, m_minTextExtent.cy);
    // The font has to leave the context before the context is released, since m_fonts still owns
    // it and may delete it later.
    if (old)
        ::SelectObject(dc, old);
    ::ReleaseDC(window, dc);
    size.cx += m_textInsets.left + m_textInsets.right;
    size.cy += m_textInsets.top + m_textInsets.bottom;
    return size;
}

// Does nothing without a window. It measures with font 0 whatever the button's state, so the size
// does not jump when the look changes.
void CKV_UniButton::AutoSize()
{
    HWND window = GetSafeHwnd();
    if (!window)
        return;
    SIZE size = GetTextExtent(1);
    // With only KVB_XFLG_DYNAMICHRESIZE set, the window keeps its height and just the width
    // follows the text. With both bits or neither, both directions follow it.
    if ((m_xflags & KVB_XFLG_DYNAMICHRESIZE) && !(m_xflags & KVB_XFLG_DYNAMICVRESIZE)) {
        RECT r{};
        ::GetWindowRect(window, &r);
        size.cy = r.bottom - r.top;
    }
    // The text's size with the template's insets, no larger than the screens show.
    const SIZE limit = SkinExtentLimit();
    ::SetWindowPos(window, nullptr, 0, 0, std::clamp<long>(size.cx, 0, limit.cx), std::clamp<long>(size.cy, 0, limit.cy),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Sends a real press and release at the centre, so listeners can still refuse it and toggling and
// notifications run as for the mouse. Both messages are handled before this returns. No member is
// read after the first one, because a handler may have destroyed the button.
void CKV_UniButton::Click()
{
    HWND window = GetSafeHwnd();
    if (!window)
        return;
    RECT client{};
    GetClientRect(&client);
    const LPARAM centre = MAKELPARAM((client.left + client.right) / 2, (client.top + client.bottom) / 2);
    ::SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    ::SendMessageA(window, WM_LBUTTONUP, 0, centre);
}

// Only the four keys listed can click, and each needs its bit in m_handledKeys. True means that
// the click messages were sent.
bool CKV_UniButton::HandleKey(UINT key)
{
    DWORD bit = 0;
    switch (key) {
    case VK_RETURN: bit = KVB_HANDLE_RETURN; break;
    case VK_SPACE: bit = KVB_HANDLE_SPACE; break;
    case VK_PRIOR: bit = KVB_HANDLE_PRIOR; break;
    case VK_NEXT: bit = KVB_HANDLE_NEXT; break;
    default: return false;
    }
    if (!(m_handledKeys & bit))
        return false;
    Click();
    return true;
}

// Returns -1 and changes nothing if the dialog is cancelled. The dialog is modal and runs its own
// message loop, so other messages can reach the button while it is open.
COLORREF CKV_UniButton::ChooseMarkerColor()
{
    CColorDialog dialog(0, CC_FULLOPEN | CC_ANYCOLOR, CWnd::FromHandle(m_parent));
    if (dialog.DoModal() != IDOK)
        return static_cast<COLORREF>(-1);
    SetColor(dialog.GetColor(), 64, false);
    RedrawButton();
    return dialog.GetColor();
}

// Disabled outranks hover, hover outranks pressed, and normal is what remains. The press handlers
// clear kHover for this reason, as the pressed state would not show here otherwise. The values are
// the mask bits that FontOfMask expects.
int CKV_UniButton::GetVisualState() const
{
    if (!(m_state & kEnabled))
        return 4;
    if (m_state & kHover)
        return 8;
    if (m_state & kPressedLook)
        return 2;
    return 1;
}

// Turns the state bit into an index for the multiple text formats: normal 0, pressed 1, hover 2,
// disabled 3. The fonts are numbered differently, with disabled at 2 and hover at 3, so the two
// indexes must not be mixed.
int CKV_UniButton::GetStateIndex() const
{
    switch (GetVisualState()) {
    case 2: return 1;
    case 8: return 2;
    case 4: return 3;
    default: return 0;
    }
}

// In MFC this runs before the window procedure is replaced, so the original control answers and
// its check state is taken over.
void CKV_UniButton::PreSubclassWindow()
{
    if (::SendMessageA(GetSafeHwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED)
        m_state |= kChecked | kPressedLook;
    else
        m_state &= ~(kChecked | kPressedLook);
}

// ---------------------------------------------------------------------------------------------
// Input, timers and notifications

CKV_Sender CKV_UniButton::Sender() const
{
    HWND window = GetSafeHwnd();
    return CKV_Sender(const_cast<CKV_UniButton*>(this), window ? ::GetDlgCtrlID(window) : 0);
}

bool CKV_UniButton::HasParent() const
{
    // The handle was stored by InitButton, and the parent may have been destroyed since then.
    return m_parent && ::IsWindow(m_parent);
}

// The low word is the 16-bit id and the high word the code, so id 100 with BN_CLICKED, which is 0,
// gives 0x64.
void CKV_UniButton::Notify(WORD code)
{
    if (!HasParent())
        return;
    const WPARAM wParam = MAKEWPARAM(m_id, code);
    const LPARAM lParam = reinterpret_cast<LPARAM>(GetSafeHwnd());
    // A posted notification is handled after the present message is finished. A sent one runs the
    // parent's handler inside this call, and that handler may change or destroy the button.
    if (m_style & kPostNotify)
        ::PostMessageA(m_parent, WM_COMMAND, wParam, lParam);
    else
        ::SendMessageA(m_parent, WM_COMMAND, wParam, lParam);
}

// Only the batch that finds m_batching clear becomes the outermost. Copying the shared m_alive
// lets the destructor find out whether the button still exists.
CKV_UniButton::UpdateBatch::UpdateBatch(CKV_UniButton& button)
    : m_button(button), m_alive(button.m_alive), m_outermost(!button.m_batching)
{
    button.m_batching = true;
}

// A nested batch, such as the one for the messages that Click sends, leaves both the flag and the
// pending update to the outer one.
CKV_UniButton::UpdateBatch::~UpdateBatch()
{
    // The button's own reference is gone when a handler deleted it.
    if (!m_outermost || m_alive.use_count() == 1)
        return;
    m_button.m_batching = false;
    if (!m_button.m_updatePending)
        return;
    // Cleared before UpdateWindow, which sends WM_PAINT at once and so enters WindowProc and a new
    // batch.
    m_button.m_updatePending = false;
    if (HWND window = m_button.GetSafeHwnd())
        ::UpdateWindow(window);
}

// Invalidates the window and also marks the button dirty for composed drawing. Passing FALSE
// leaves the old background in place until the new face is copied over it.
void CKV_UniButton::RedrawButton()
{
    HWND window = GetSafeHwnd();
    if (!window)
        return;
    ::InvalidateRect(window, nullptr, FALSE);
    SetDirty(true);
    // Without this flag the paint comes later through the message loop.
    if (!(m_xflags & KVB_XFLG_UPDATEWINDOW))
        return;
    if (m_batching)
        m_updatePending = true;
    else
        ::UpdateWindow(window);
}

// InvalidateRect covers only the client area. With KVB_XFLG_NCBORDER the focus frame lies outside
// it, so SWP_FRAMECHANGED is needed to have the frame drawn again.
void CKV_UniButton::RefreshFrame()
{
    if ((m_xflags & KVB_XFLG_NCBORDER) && !(m_flags & KVB_NO_FOCUSFRAME) && GetSafeHwnd())
        SetWindowPos(nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Works only with the style bit from KVB_PRESS_BUTTON. An interval of -1 asks for the next,
// shorter step; any other value starts from that value.
void CKV_UniButton::StartAutoRepeat(int interval)
{
    if (!(m_style & kAutoRepeat) || !GetSafeHwnd())
        return;
    if (m_repeatRunning)
        KillTimer(KVB_TIMER_REPEAT);
    if (interval == -1) {
        // Each step takes off 1 ms, with jumps at four points: 160 runs down to 151, then come 110
        // to 101, 70 to 66, 45 to 26, and from 20 down to 0, where it stays.
        int next = m_repeatInterval - 1;
        if (next == 150)
            next = 110;
        else if (next == 100)
            next = 70;
        else if (next == 65)
            next = 45;
        else if (next == 25)
            next = 20;
        m_repeatInterval = std::max(next, 0);
    } else {
        m_repeatInterval = interval;
    }
    // The window system runs intervals below 10 ms at 10 ms.
    m_repeatRunning = SetTimer(KVB_TIMER_REPEAT, static_cast<UINT>(std::max(m_repeatInterval, 0))) != 0;
}

// The interval goes back to 160 even if no timer was running, so the next press begins slowly
// again.
void CKV_UniButton::StopAutoRepeat()
{
    if (m_repeatRunning && GetSafeHwnd())
        KillTimer(KVB_TIMER_REPEAT);
    m_repeatRunning = false;
    m_repeatInterval = 160;
}

// PtInRect leaves out the right and bottom edges, so a face 100 wide takes x from 0 to 99.
bool CKV_UniButton::InFace(POINT p) const
{
    return ::PtInRect(&m_faceRect, p) != FALSE;
}

// Undoes a press however the capture ended. A checked toggle button goes back to its pressed look
// and not to the normal one.
void CKV_UniButton::OnCaptureLost()
{
    StopAutoRepeat();
    m_state &= ~(kLeftCaptured | kRightCaptured);
    if ((m_style & kToggle) && GetCheck())
        m_state |= kPressedLook;
    else
        m_state &= ~kPressedLook;
    if (!(m_state & kPressedLook))
        m_textColor = m_colors[0];
    RedrawButton();
}

// Sets the look only, without capture, check state or notifications. Hover is cleared on a press
// because GetVisualState would otherwise choose it, and a release keeps a checked toggle button
// pressed.
void CKV_UniButton::ShowPressed(bool pressed)
{
    if (pressed) {
        m_state = (m_state & ~kHover) | kPressedLook;
        m_textColor = m_colors[3];
    } else {
        m_state = ((m_style & kToggle) && GetCheck()) ? (m_state | kPressedLook) : (m_state & ~kPressedLook);
        if (!(m_state & kPressedLook))
            m_textColor = m_colors[0];
    }
    RedrawButton();
}

// The group is the run of sibling windows from one with WS_GROUP up to the next one with it. Among
// A, B, C and D, with the style on A and D, checking C walks back to A, unchecks A and B, passes
// over C and stops before D.
void CKV_UniButton::UncheckRadioGroup()
{
    HWND self = GetSafeHwnd();
    if (!(m_flags & KVB_RADIO) || !GetCheck() || !self)
        return;
    HWND first = self;
    while (!(::GetWindowLongPtrA(first, GWL_STYLE) & WS_GROUP)) {
        HWND previous = ::GetWindow(first, GW_HWNDPREV);
        if (!previous)
            break;
        first = previous;
    }
    for (HWND w = first; w;) {
        // Only siblings that call themselves radio buttons are unchecked. OnGetDlgCodeButton gives
        // that answer for KVB_RADIO, so other buttons of this class take part and end up in
        // OnSetCheck.
        if (w != self && (::SendMessageA(w, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
            ::SendMessageA(w, BM_SETCHECK, BST_UNCHECKED, 0);
        w = ::GetWindow(w, GW_HWNDNEXT);
        if (w && (::GetWindowLongPtrA(w, GWL_STYLE) & WS_GROUP))
            break;
    }
}

LRESULT CKV_UniButton::OnLButtonDown(WPARAM wParam, LPARAM lParam)
{
    const POINT p = PointOfKVUniButton(lParam);
    CKV_Sender sender = Sender();
    const UINT keys = static_cast<UINT>(wParam);
    // The listeners are asked before the hit test, so they also hear of presses that then miss the
    // face.
    if (!FirePressQuery(&sender, keys, p) || !InFace(p))
        return 0;
    // Such a button does not react itself but hands the press to its parent, with the point moved
    // to the parent's coordinates: 5, 5 in a button at 50, 20 becomes 55, 25.
    if (m_style & kNoLeftButton) {
        if (HasParent()) {
            POINT q = p;
            ::MapWindowPoints(GetSafeHwnd(), m_parent, &q, 1);
            ::SendMessageA(m_parent, WM_LBUTTONDOWN, wParam, MAKELPARAM(q.x, q.y));
        }
        return 0;
    }
    ::SetCapture(GetSafeHwnd());
    // OnLButtonUp acts only while this bit is set, so a release without a press on this button is
    // ignored. The capture brings moves and the release here even from outside the window.
    m_state |= kLeftCaptured;
    if (m_flags & KVB_FOCUSONLBUTTON)
        ::SetFocus(GetSafeHwnd());
    // The pressed look replaces hover, which would otherwise take precedence when the font is
    // chosen.
    m_state = (m_state & ~kHover) | kPressedLook;
    m_textColor = m_colors[3];
    RedrawButton();
    FirePressed(&sender, keys, p);
    if (HasParent()) {
        ::SendMessageA(m_parent, KVB_MSG_PRESSNOTICE, 0, 0);
        Notify(KVB_NOTIFY_PRESSED);
    }
    // Takes effect only for buttons with KVB_PRESS_BUTTON; the first repeat comes after 160 ms.
    StartAutoRepeat(160);
    return 0;
}

LRESULT CKV_UniButton::OnLButtonUp(WPARAM wParam, LPARAM lParam)
{
    if (!(m_state & kLeftCaptured))
        return 0;
    const POINT p = PointOfKVUniButton(lParam);
    // Whether this is a click is settled here, before the capture is released and the colour
    // dialog can run.
    const bool inside = InFace(p);
    StopAutoRepeat();
    ::ReleaseCapture();
    // ReleaseCapture sends WM_CAPTURECHANGED, so OnCaptureLost may already have reset the look.
    // The steps below derive it again from the new check state.
    m_state &= ~(kLeftCaptured | kRightCaptured);
    if (m_style & kToggle) {
        // A checked radio button stays checked when clicked again; only another member of its
        // group unchecks it. A plain toggle button flips with each release inside the face, and a
        // release outside changes nothing.
        const bool checkedRadio = (m_flags & KVB_RADIO) && GetCheck();
        if (inside && !checkedRadio) {
            m_state ^= kChecked;
            // The check bit must be flipped first, as UncheckRadioGroup does nothing for an
            // unchecked button.
            UncheckRadioGroup();
        }
        m_state = GetCheck() ? (m_state | kPressedLook) : (m_state & ~kPressedLook);
    } else {
        m_state &= ~kPressedLook;
    }
    if (!(m_state & kPressedLook))
        m_textColor = m_colors[0];
    RedrawButton();
    // The dialog runs before the release is reported, so listeners and the parent already find the
    // chosen colour.
    if (m_flags & KVB_COLORBUTTON)
        ChooseMarkerColor();
    CKV_Sender sender = Sender();
    const UINT keys = static_cast<UINT>(wParam);
    FireReleased(&sender, keys, p);
    // Listeners hear of every release that ends a left press, but of a click only inside the face
    // and with a living parent. The parent gets the release code before BN_CLICKED.
    if (inside && HasParent()) {
        FireClicked(&sender, keys, p);
        Notify(KVB_NOTIFY_RELEASED);
        Notify(BN_CLICKED);
    }
    return 0;
}

// Windows sends this message in place of the second button-down, so it has to take the capture and
// set the press bit for the next release to count as a click. It neither asks the listeners for
// permission nor starts the auto-repeat.
LRESULT CKV_UniButton::OnLButtonDblClk(WPARAM wParam, LPARAM lParam)
{
    const POINT p = PointOfKVUniButton(lParam);
    if (!InFace(p) || (m_style & kNoLeftButton))
        return 0;
    ::SetCapture(GetSafeHwnd());
    m_state |= kLeftCaptured | kPressedLook;
    m_textColor = m_colors[3];
    RedrawButton();
    CKV_Sender sender = Sender();
    FireDoubleClicked(&sender, static_cast<UINT>(wParam), p);
    if (HasParent())
        Notify(KVB_NOTIFY_DBLCLK);
    return 0;
}

LRESULT CKV_UniButton::OnRButtonDown(WPARAM wParam, LPARAM lParam)
{
    const POINT p = PointOfKVUniButton(lParam);
    if (!InFace(p))
        return 0;
    ::SetCapture(GetSafeHwnd());
    // A right press changes no look; the bit only lets OnRButtonUp recognise the release that
    // belongs to it.
    m_state |= kRightCaptured;
    CKV_Sender sender = Sender();
    FireRightPressed(&sender, static_cast<UINT>(wParam), p);
    return 0;
}

LRESULT CKV_UniButton::OnRButtonUp(WPARAM wParam, LPARAM lParam)
{
    if (!(m_state & kRightCaptured))
        return 0;
    ::ReleaseCapture();
    m_state &= ~kRightCaptured;
    const POINT p = PointOfKVUniButton(lParam);
    // A right release outside the face still ends the capture but is reported to nobody.
    if (!InFace(p))
        return 0;
    CKV_Sender sender = Sender();
    FireRightReleased(&sender, static_cast<UINT>(wParam), p);
    if (HasParent())
        Notify(KVB_NOTIFY_RCLICK);
    return 0;
}

LRESULT CKV_UniButton::OnMouseMove(WPARAM, LPARAM lParam)
{
    const POINT p = PointOfKVUniButton(lParam);
    HWND self = GetSafeHwnd();
    // During a left press the look follows the pointer, pressed inside the face and released
    // outside. The hover handling below runs only without such a press.
    if (m_state & kLeftCaptured) {
        const bool inside = InFace(p);
        if (!inside && (m_state & kPressedLook)) {
            // A checked button keeps its pressed look when the pointer is dragged off; only the
            // text colour goes back to normal.
            if (!GetCheck())
                m_state &= ~kPressedLook;
            m_textColor = m_colors[0];
            RedrawButton();
        } else if (inside && !(m_state & kPressedLook)) {
            m_state |= kPressedLook;
            m_textColor = m_colors[3];
            RedrawButton();
        }
    } else {
        bool changed = false;
        if (m_xflags & KVB_XFLG_MOUSEOVERFOCUS) {
            HWND focus = ::GetFocus();
            char className[16] = {};
            if (focus)
                ::GetClassNameA(focus, className, sizeof className);
            // The focus is not taken from an edit control, so that typing there goes on. Windows
            // can also send a move while the pointer stands still, and comparing with the last
            // point keeps such a message from taking the focus.
            if (focus != self && std::strcmp(className, "Edit") != 0 &&
                (p.x != m_lastMouse.x || p.y != m_lastMouse.y))
                ::SetFocus(self);
        }
        const bool hoverLook = (m_style & kHoverLook) != 0;
        if ((m_state & kHasCaption) && hoverLook && m_textColor != m_colors[4]) {
            m_textColor = m_colors[4];
            changed = true;
        }
        // Moves stop arriving once the pointer leaves the window, so a 40 ms timer checks from
        // here on whether it is still over the button.
        if (hoverLook && !(m_state & kHover)) {
            m_state |= kHover;
            m_hoverRunning = SetTimer(KVB_TIMER_HOVER, 40) != 0;
            changed = true;
        }
        if (changed)
            RedrawButton();
    }
    // Stored only now, because the focus test above compares with the point of the previous move.
    m_lastMouse = p;
    CKV_Sender sender = Sender();
    FireMouseMove(&sender, p);
    return 0;
}

// Also arrives when another window takes the capture in the middle of a press. The capture bits
// are then cleared, so a later release no longer counts as a click.
LRESULT CKV_UniButton::OnCaptureChanged(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProc(WM_CAPTURECHANGED, wParam, lParam);
    OnCaptureLost();
    return result;
}

LRESULT CKV_UniButton::OnTimer(WPARAM wParam, LPARAM)
{
    const UINT_PTR id = wParam;
    if (id == KVB_TIMER_REPEAT && m_repeatRunning && HasParent()) {
        CKV_Sender sender = Sender();
        RECT client{};
        GetClientRect(&client);
        // A repeated press has no mouse message behind it, so it reports no keys and the centre of
        // the client area. The click for the parent is posted, so the timer does not wait for the
        // parent's handler.
        FirePressed(&sender, 0, POINT{(client.left + client.right) / 2, (client.top + client.bottom) / 2});
        ::PostMessageA(m_parent, WM_COMMAND, MAKEWPARAM(m_id, BN_CLICKED), reinterpret_cast<LPARAM>(GetSafeHwnd()));
        // Restarts the timer with the next shorter interval, which makes the repeats faster the
        // longer the button is held.
        StartAutoRepeat(-1);
    } else if (id == KVB_TIMER_HOVER && m_hoverRunning) {
        // The cursor is asked for its present position, because the last mouse move may have been
        // well inside the button.
        POINT cursor{};
        ::GetCursorPos(&cursor);
        ::ScreenToClient(GetSafeHwnd(), &cursor);
        RECT client{};
        GetClientRect(&client);
        if (::PtInRect(&client, cursor)) {
            if (m_textColor != m_colors[4]) {
                m_textColor = m_colors[4];
                if (m_state & kHasCaption)
                    RedrawButton();
            }
        } else {
            // The timer and the hover state are ended before the listeners are told, so they find
            // the button already in its normal look.
            KillTimer(KVB_TIMER_HOVER);
            m_hoverRunning = false;
            m_state &= ~kHover;
            m_textColor = m_colors[0];
            RedrawButton();
            CKV_Sender sender(this, static_cast<int32_t>(m_id));
            FireHoverEnded(&sender);
        }
    }
    // Each timer id is passed on, as the icon animation runs on timers of the same window.
    OnIconTimer(id);
    return 0;
}

LRESULT CKV_UniButton::OnSetFocus(WPARAM wParam, LPARAM lParam)
{
    DefWindowProc(WM_SETFOCUS, wParam, lParam);
    m_state |= kFocused;
    RefreshFrame();
    RedrawButton();
    CKV_Sender sender = Sender();
    // With WM_SETFOCUS, wParam is the window that loses the focus; in OnKillFocus it is the one
    // that receives it.
    FireFocusGained(&sender, reinterpret_cast<HWND>(wParam));
    return 0;
}

LRESULT CKV_UniButton::OnKillFocus(WPARAM wParam, LPARAM lParam)
{
    DefWindowProc(WM_KILLFOCUS, wParam, lParam);
    m_state &= ~kFocused;
    RefreshFrame();
    RedrawButton();
    // A held button must not go on repeating after the focus has moved elsewhere.
    StopAutoRepeat();
    CKV_Sender sender = Sender();
    FireFocusLost(&sender, reinterpret_cast<HWND>(wParam));
    return 0;
}

LRESULT CKV_UniButton::OnEnableButton(WPARAM wParam, LPARAM lParam)
{
    // The bit is stored before the redraw so that the next paint already shows the right look.
    m_state = wParam ? (m_state | kEnabled) : (m_state & ~kEnabled);
    RedrawButton();
    return OnEnable(wParam, lParam);
}

LRESULT CKV_UniButton::OnKeyDownButton(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = OnKeyMessage(WM_KEYDOWN, wParam, lParam);
    // With this flag PreTranslateMessage leaves these keys alone, so one key press does not click
    // twice.
    if (m_xflags & KVB_XFLG_HANDLEKEYDOWN)
        HandleKey(static_cast<UINT>(wParam));
    return result;
}

LRESULT CKV_UniButton::OnSetCheck(WPARAM wParam, LPARAM)
{
    // Other values, such as BST_INDETERMINATE, leave the check state as it is.
    if (wParam == BST_UNCHECKED)
        SetCheck(false, true);
    else if (wParam == BST_CHECKED)
        SetCheck(true, true);
    // Unless the flag forbids it, the tab stop is removed on every BM_SETCHECK, whichever value it
    // carries and even if the check state did not change.
    if (!(m_xflags & KVB_XFLG_NOTABSTOPREMOVE))
        ::SetWindowLongPtrA(GetSafeHwnd(), GWL_STYLE, static_cast<LONG_PTR>(GetStyle() & ~WS_TABSTOP));
    return 1;
}

// The radio answer also decides whether UncheckRadioGroup in a sibling sees this button. With
// neither flag set the button asks for all keys, so the dialog does not use them for navigation.
LRESULT CKV_UniButton::OnGetDlgCodeButton(WPARAM, LPARAM)
{
    LRESULT code = 0;
    if (m_flags & KVB_RADIO)
        code |= DLGC_RADIOBUTTON;
    if (m_flags & KVB_HANDLE_SHORTCUTS)
        code |= DLGC_BUTTON;
    return code ? code : DLGC_WANTALLKEYS;
}

LRESULT CKV_UniButton::OnGetFont(WPARAM wParam, LPARAM lParam)
{
    // Hands out font 0 without giving it away: the button still owns it, and the caller must not
    // delete it.
    if (m_fonts[0] && m_fonts[0]->GetSafeHandle())
        return reinterpret_cast<LRESULT>(m_fonts[0]->GetSafeHandle());
    return DefWindowProc(WM_GETFONT, wParam, lParam);
}

LRESULT CKV_UniButton::OnStyleChanging(WPARAM wParam, LPARAM lParam)
{
    auto* change = reinterpret_cast<STYLESTRUCT*>(lParam);
    // Windows lets a window edit the new style before it is applied, so with this flag nobody can
    // give the button a tab stop by a style change.
    if (static_cast<int>(wParam) == GWL_STYLE && change && (m_xflags & KVB_XFLG_NOTABSTOP))
        change->styleNew &= ~WS_TABSTOP;
    return DefWindowProc(WM_STYLECHANGING, wParam, lParam);
}

LRESULT CKV_UniButton::OnMove(WPARAM wParam, LPARAM lParam)
{
    CKV_Sender sender = Sender();
    // The coordinates are cast to short because a position can be negative. If a listener returns
    // true, the default handling is left out.
    if (FireMoved(&sender, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))))
        return 1;
    return DefWindowProc(WM_MOVE, wParam, lParam);
}

LRESULT CKV_UniButton::OnSetTextMessage(WPARAM, LPARAM lParam)
{
    // The default handler is not called, so only the drawn caption changes. Null text gives an
    // empty caption that still counts as one.
    CopyCaption(m_caption, reinterpret_cast<const char*>(lParam));
    m_state |= kHasCaption;
    // The new caption must be in place before this, since AutoSize measures it.
    if (m_xflags & (KVB_XFLG_DYNAMICHRESIZE | KVB_XFLG_DYNAMICVRESIZE))
        AutoSize();
    RedrawButton();
    return 1;
}

LRESULT CKV_UniButton::OnDestroy(WPARAM wParam, LPARAM lParam)
{
    SetCheck(false, true);
    // With the border at zero, a window created later starts without one, and SetBorderStyle
    // measures its change from there.
    m_border.border = RECT{0, 0, 0, 0};
    StopAutoRepeat();
    const LRESULT result = DefWindowProc(WM_DESTROY, wParam, lParam);
    // The fonts go last, after the default handling; MakeFonts creates them again if InitButton is
    // called for a new window.
    for (auto& font : m_fonts)
        font.reset();
    return result;
}

// The listeners see key presses first and may swallow them. System keys are offered only to them,
// while plain keys may then click the button, unless OnKeyDownButton is the one to handle them.
BOOL CKV_UniButton::PreTranslateMessage(MSG* msg)
{
    if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN)) {
        CKV_Sender sender = Sender();
        if (FireKeyMessage(&sender, msg))
            return TRUE;
        if (msg->message == WM_KEYDOWN && (m_flags & KVB_HANDLE_KEYPRESSED) && !(m_xflags & KVB_XFLG_HANDLEKEYDOWN) &&
            HandleKey(static_cast<UINT>(msg->wParam)))
            return TRUE;
    }
    return CBaseCtrl::PreTranslateMessage(msg);
}

LRESULT CKV_UniButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const UINT doDrop = KVRegisteredDoDropMessage();
    const UINT queryDrop = KVRegisteredQueryDropMessage();
    // A registered number of 0 would match WM_NULL, so 0 is ruled out before the comparison. The
    // drop message counts as handled even without a parent.
    if (message != 0 && message == doDrop) {
        if (HasParent())
            ::SendMessageA(m_parent, KVB_MSG_DROP, m_id, lParam);
        return 1;
    }
    if (message != 0 && message == queryDrop)
        return HasParent() ? ::SendMessageA(m_parent, KVB_MSG_QUERYDROP, m_id, lParam) : 0;
    // Lives until the dispatch has returned, so that its destructor runs the one pending update
    // after all handlers, including those of nested messages.
    UpdateBatch batch(*this);
    return MemoryDCDrawer<CBaseCtrl>::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Drawing

CKV_DIB* CKV_UniButton::Slot(int slot) const
{
    // Any index out of range gives null. The value -1, used for no picture, can therefore be
    // passed straight in.
    return slot >= 0 && slot < kImageSlots ? m_images[static_cast<size_t>(slot)].get() : nullptr;
}

// Falls back to slot 0 if the current slot has no pixels. The result can still be null, so callers
// test it again.
CKV_DIB* CKV_UniButton::CurrentOrStandard() const
{
    CKV_DIB* current = Slot(m_currentSlot);
    return HasPixels(current) ? current : Slot(0);
}

// The hover picture needs three things: the hover style, the pointer over the button and pixels in
// slot 7.
CKV_DIB* CKV_UniButton::HoverOrCurrent() const
{
    if ((m_style & kHoverLook) && (m_state & kHover) && HasPixels(Slot(7)))
        return Slot(7);
    return CurrentOrStandard();
}

// Takes the values of GetVisualState: 2 gives font 1, 4 gives font 2, 8 gives font 3, and anything
// else gives font 0. With several bits set the lowest of these three decides.
CFont* CKV_UniButton::FontOfMask(DWORD mask) const
{
    int index = 0;
    if (mask & 2)
        index = 1;
    else if (mask & 4)
        index = 2;
    else if (mask & 8)
        index = 3;
    return m_fonts[static_cast<size_t>(index)].get();
}

void CKV_UniButton::DrawPlacedOrPlain(CDC* dc, const CKV_DIB* picture, const RECT& rect)
{
    if (!HasPixels(picture))
        return;
    // Without this flag the picture is drawn from the top left corner, and the size of the
    // rectangle plays no part.
    if (!(m_xflags & KVB_XFLG_GENERICDRAWING)) {
        picture->Draw(dc->GetSafeHdc(), rect.left, rect.top);
        return;
    }
    RECT destination = rect;
    // Type 1 keeps the picture's own height; only the width follows the rectangle.
    if (m_placement.type == 1)
        destination.bottom = destination.top + picture->AbsHeight();
    picture->DrawPlaced(dc->GetSafeHdc(), &destination, &m_placement);
}

// The states are tried in a fixed order, disabled, pressed, focused with KVB_XFLG_MOUSEOVERFOCUS,
// hover, normal, and the first that applies draws and returns.
void CKV_UniButton::DrawFace(CDC* dc, const RECT& rect)
{
    // A state picture replaces both the pressed and the hover picture, but only for an index other
    // than 0 and a slot that has pixels.
    const bool useStateDibs = (m_xflags & KVB_XFLG_USESTATEDIBS) && m_stateIndex != 0 && HasPixels(Slot(m_currentSlot));
    if (!(m_state & kEnabled)) {
        // A checked button uses its own disabled picture if one was set, and otherwise the common
        // one.
        const int index = GetCheck() && m_disabledCheckedIndex != -1 ? m_disabledCheckedIndex : m_disabledIndex;
        const CKV_DIB* disabled = Slot(index);
        if (HasPixels(disabled)) {
            DrawPlacedOrPlain(dc, disabled, rect);
            return;
        }
        // Without a disabled picture the face is drawn in grey, so the button still looks
        // disabled.
        const CKV_DIB* face = HoverOrCurrent();
        if (HasPixels(face))
            face->DrawGrey(dc->GetSafeHdc(), rect.left, rect.top);
        return;
    }
    if (m_state & kPressedLook) {
        if (m_style & kSunkenPressed) {
            // The ordinary face is drawn first and the sunken edge over it, since an edge drawn
            // first would be covered.
            DrawPlacedOrPlain(dc, HoverOrCurrent(), rect);
            RECT edge = rect;
            ::DrawEdge(dc->GetSafeHdc(), &edge, EDGE_SUNKEN, BF_RECT);
            return;
        }
        DrawPlacedOrPlain(dc, useStateDibs ? Slot(m_currentSlot) : Slot(5), rect);
        return;
    }
    // With this flag the keyboard focus alone shows the hover picture, even if the pointer is
    // elsewhere.
    if ((m_xflags & KVB_XFLG_MOUSEOVERFOCUS) && (m_state & kFocused) && HasPixels(Slot(7))) {
        DrawPlacedOrPlain(dc, Slot(7), rect);
        return;
    }
    if ((m_state & kHover) && (m_style & kHoverLook) && HasPixels(Slot(7))) {
        DrawPlacedOrPlain(dc, useStateDibs ? Slot(m_currentSlot) : Slot(7), rect);
        return;
    }
    DrawPlacedOrPlain(dc, CurrentOrStandard(), rect);
}

// Draws everything into a memory bitmap and copies it over in one step, so that half-drawn faces
// do not show. Empty areas are skipped, and so is an area of 1 by 1.
void CKV_UniButton::DrawButton(CDC* dc, const RECT& rect)
{
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (!dc || !dc->GetSafeHdc() || width <= 0 || height <= 0 || (width <= 1 && height <= 1))
        return;
    CDC memory;
    if (!memory.CreateCompatibleDC(dc))
        return;
    CBitmap bitmap;
    if (!bitmap.CreateCompatibleBitmap(dc, width, height))
        return;
    HGDIOBJ oldBitmap = memory.SelectObject(&bitmap);
    // Over an offscreen target (a layer, a picture) the memory bitmap starts with what lies under
    // the button, so that transparent parts of the face keep it; a window's pixels are not read.
    if (::GetObjectType(dc->GetSafeHdc()) == OBJ_MEMDC)
        memory.BitBlt(0, 0, width, height, dc, rect.left, rect.top, SRCCOPY);
    DrawParts(&memory, RECT{0, 0, width, height});
    dc->BitBlt(rect.left, rect.top, width, height, &memory, 0, 0, SRCCOPY);
    // The bitmap is destroyed before the memory context at the end of this scope, so it must no
    // longer be selected there.
    memory.SelectObject(oldBitmap);
}

// The order is the stacking order: listeners draw over the face but under the caption, followed by
// the marker, the icon and the frame. The rectangle starts at 0, 0, so the listeners draw in
// client coordinates.
void CKV_UniButton::DrawParts(CDC* dc, const RECT& local)
{
    DrawFace(dc, local);
    CKV_Sender sender = Sender();
    FireDraw(&sender, dc, &local);
    if (m_state & kHasCaption)
        DrawCaption(dc, local);
    if (!::IsRectEmpty(&m_markerRect) && m_colors[6] != static_cast<COLORREF>(-1))
        DrawMarker(dc, POINT{0, 0});
    DrawIcon(dc);
    // With KVB_XFLG_NCBORDER the frame lies outside the client area, and OnNcPaint draws it.
    if (!(m_xflags & KVB_XFLG_NCBORDER) && !(m_flags & KVB_NO_FOCUSFRAME))
        DrawFocusFrame(dc, local);
}

void CKV_UniButton::DrawCaption(CDC* dc, const RECT& rect)
{
    if (m_xflags & KVB_XFLG_MULTIPLETEXTFORMATCONTROL) {
        DrawTexts(dc, &rect, GetStateIndex());
        return;
    }
    const bool multipleFonts = (m_flags & KVB_MULTIPLE_FONTS) != 0;
    // Underlined access keys, line breaks and the format flags need DrawText. Other captions are
    // placed by the code below and go out through TextOut.
    const bool useDrawText = (m_flags & (KVB_INTERPRET_AMPERSAND | KVB_MULTILINE)) || multipleFonts;
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CFont* font = FontOfMask(multipleFonts ? static_cast<DWORD>(GetVisualState()) : 1u);
    HGDIOBJ oldFont = font && font->GetSafeHandle() ? dc->SelectObject(font) : nullptr;
    const CString caption(m_caption);
    RECT text = rect;
    // A text of 60 by 16 in a face of 100 by 40 starts at 20, 12 if centred and at x = 40 if
    // right-aligned. If opposite flags are both set, right wins over left and bottom over top.
    if (!(m_flags & KVB_MULTILINE) && !multipleFonts) {
        const CSize extent = dc->GetTextExtent(caption);
        const int width = rect.right - rect.left;
        const int height = rect.bottom - rect.top;
        int x = (m_flags & KVB_TEXT_LEFT) ? rect.left + 1 : rect.left + width / 2 - extent.cx / 2;
        if (m_flags & KVB_TEXT_RIGHT)
            x = rect.right - extent.cx;
        int y = (m_flags & KVB_TEXT_TOP) ? rect.top + 1 : rect.top + height / 2 - extent.cy / 2;
        if (m_flags & KVB_TEXT_BOTTOM)
            y = rect.bottom - extent.cy;
        text = RECT{x, y, x + extent.cx, y + extent.cy};
    }
    // For TextOut only the left and top insets have an effect, because it is given just the
    // starting point.
    text.left += m_textInsets.left;
    text.top += m_textInsets.top;
    text.right -= m_textInsets.right;
    text.bottom -= m_textInsets.bottom;
    // A white copy goes under the text, one pixel down and to the right. With TextOut the offset
    // comes from drawing the real text one pixel up and to the left below.
    if (m_style & k3DText) {
        dc->SetTextColor(RGB(255, 255, 255));
        if (useDrawText) {
            RECT shadow = text;
            ::OffsetRect(&shadow, 1, 1);
            dc->DrawText(caption, &shadow, m_textFormat);
        } else {
            dc->TextOut(text.left, text.top, caption);
        }
    }
    COLORREF color = m_textColor;
    const bool pressed = (m_state & kPressedLook) != 0;
    // With multiple fonts the colour is derived from the state at paint time, not from
    // m_textColor. Pressed is tested before hover here, while the font comes from GetVisualState,
    // where hover goes first.
    if (multipleFonts) {
        if (!(m_state & kEnabled))
            color = m_colors[2];
        else if (pressed)
            color = (m_style & kHilitePressedText) ? m_colors[1] : m_colors[3];
        else if (m_state & kHover)
            color = m_colors[4];
        else
            color = m_colors[0];
    } else if (!(m_state & kEnabled)) {
        // With a single font a disabled caption is always this grey; the disabled colour from
        // SetTextColors is used only with multiple fonts.
        color = RGB(128, 128, 128);
    } else if (pressed && (m_style & kHilitePressedText)) {
        color = m_colors[1];
    }
    dc->SetTextColor(color);
    if (useDrawText)
        dc->DrawText(caption, &text, m_textFormat);
    else
        dc->TextOut(text.left - 1, text.top - 1, caption);
    if (oldFont)
        dc->SelectObject(oldFont);
    dc->SetBkMode(oldMode);
}

void CKV_UniButton::DrawMarker(CDC* dc, POINT origin)
{
    RECT r = m_markerRect;
    ::OffsetRect(&r, origin.x, origin.y);
    const CKV_DIB* picture = Slot(8);
    // A picture takes the place of the filled rectangle and is drawn at its own size, not at the
    // size of the marker.
    if (HasPixels(picture))
        picture->Draw(dc->GetSafeHdc(), r.left, r.top);
    else
        dc->FillSolidRect(&r, m_colors[6]);
    if (!(m_markerStyle & KVB_MST_BORDER))
        return;
    HDC h = dc->GetSafeHdc();
    const COLORREF dark = RGB(0x81, 0x82, 0x87);
    const COLORREF light = RGB(0xF2, 0xF2, 0xF2);
    // For a marker from 0, 0 to 10, 10 the dark lines lie at x and y of 0 and 8 and the light ones
    // at 9, which gives a dark frame with a light edge below and to the right.
    FillBar(h, r.left, r.top, r.right - 1, r.top + 1, dark);
    FillBar(h, r.right - 2, r.top, r.right - 1, r.bottom - 1, dark);
    FillBar(h, r.left, r.bottom - 2, r.right - 1, r.bottom - 1, dark);
    FillBar(h, r.left, r.top, r.left + 1, r.bottom - 1, dark);
    FillBar(h, r.right - 1, r.top + 1, r.right, r.bottom, light);
    FillBar(h, r.left + 1, r.bottom - 1, r.right, r.bottom, light);
}

// Draws nothing without the focus. In the client area the border widths move the frame inwards;
// with KVB_XFLG_NCBORDER the rectangle is the whole window and the frame runs along its outer
// edge.
void CKV_UniButton::DrawFocusFrame(CDC* dc, const RECT& rect)
{
    if (!(m_state & kFocused))
        return;
    RECT r = rect;
    if (!(m_xflags & KVB_XFLG_NCBORDER)) {
        r.left += m_border.border.left;
        r.top += m_border.border.top;
        r.right -= m_border.border.right;
        r.bottom -= m_border.border.bottom;
    }
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    const COLORREF color = m_colors[5];
    const DWORD style = m_border.style;
    HDC h = dc->GetSafeHdc();
    // Every second pixel is set, by the parity of x + y, so the dots run on evenly around the
    // corners. The columns leave out the first and last row, which the loop above has already
    // covered.
    if (style & KVB_BST_DOTTED) {
        for (int x = r.left; x < r.right; ++x)
            for (int y : {static_cast<int>(r.top), static_cast<int>(r.bottom) - 1})
                if ((x + y) & 1)
                    ::SetPixelV(h, x, y, color);
        for (int y = r.top + 1; y < r.bottom - 1; ++y)
            for (int x : {static_cast<int>(r.left), static_cast<int>(r.right) - 1})
                if ((x + y) & 1)
                    ::SetPixelV(h, x, y, color);
        return;
    }
    // The two lengths are the arms of a corner mark and start as the full sides. With a width of
    // 100 and a corner width of 4, the relative style gives 25 and the absolute style gives 4;
    // relative wins if both are set.
    int e = r.right - r.left;
    int f = r.bottom - r.top;
    if (style & KVB_BST_RELATIVE) {
        // Corner sizes of 0 from a template would divide by zero: no marks then.
        if (m_border.cornerWidth == 0 || m_border.cornerHeight == 0)
            return;
        e /= m_border.cornerWidth;
        f /= m_border.cornerHeight;
    } else if (style & KVB_BST_ABSOLUTE) {
        e = m_border.cornerWidth;
        f = m_border.cornerHeight;
    }
    // With full-length arms, the bottom right and top left corners alone make a closed frame, so
    // the other two are left out in the complete style.
    const bool complete = (style & KVB_BST_COMPLETE) != 0;
    const int t = m_border.thickness;
    if (style & KVB_BST_FILLSOLID) {
        if (!complete) {
            FillBar(h, r.left, r.bottom - t, r.left + e, r.bottom, color);
            FillBar(h, r.left, r.bottom - f, r.left + t, r.bottom, color);
        }
        FillBar(h, r.right - e, r.bottom - t, r.right, r.bottom, color);
        FillBar(h, r.right - t, r.bottom - f, r.right, r.bottom, color);
        if (!complete) {
            FillBar(h, r.right - e, r.top, r.right, r.top + t, color);
            FillBar(h, r.right - t, r.top, r.right, r.top + f, color);
        }
        FillBar(h, r.left, r.top, r.left + e, r.top + t, color);
        FillBar(h, r.left, r.top, r.left + t, r.top + f, color);
    }
    if (style & 0x20) {
        // Half lengths, rounded up, let the arms meet. LineTo leaves out its end point: at a
        // height of 40 the upper arm covers rows 0 to 19 and the lower one rows 39 to 20, which
        // closes the side.
        if (complete) {
            e = (r.right - r.left + 1) / 2;
            f = (r.bottom - r.top + 1) / 2;
        }
        // The pen gets a width of at least 1, so a thickness of 0 still draws a line here, while
        // the filled bars above would vanish.
        CPen pen(m_border.penStyle, std::max<int>(t, 1), color);
        HGDIOBJ old = dc->SelectObject(&pen);
        const int right = r.right - 1;
        const int bottom = r.bottom - 1;
        const POINT corners[4][3] = {{{r.left + e, r.top}, {r.left, r.top}, {r.left, r.top + f}},
                                     {{right - e, r.top}, {right, r.top}, {right, r.top + f}},
                                     {{r.left + e, bottom}, {r.left, bottom}, {r.left, bottom - f}},
                                     {{right - e, bottom}, {right, bottom}, {right, bottom - f}}};
        for (const auto& corner : corners) {
            dc->MoveTo(corner[0].x, corner[0].y);
            dc->LineTo(corner[1].x, corner[1].y);
            dc->LineTo(corner[2].x, corner[2].y);
        }
        // The pen is destroyed at the end of this block, so it must be taken out of the context
        // first.
        dc->SelectObject(old);
    }
}

// False means that there is no layer context or no window. True with an empty client area means
// that there was nothing to draw.
bool CKV_UniButton::DrawToLayer()
{
    HDC layerDC = GetLayer()->GetHDC();
    if (!layerDC || !GetSafeHwnd())
        return false;
    // OnPaint returns before it refreshes this rectangle while the button is composed, so the hit
    // tests depend on its being set here.
    GetClientRect(&m_faceRect);
    const int width = m_faceRect.right - m_faceRect.left;
    const int height = m_faceRect.bottom - m_faceRect.top;
    if (width <= 0 || height <= 0 || (width <= 1 && height <= 1))
        return true;
    // The layer is the button's own offscreen picture of the client size: the parts are drawn
    // into it directly, as DrawButton would draw them into a copy of it and copy that back. The
    // layer's drawing state is the same before and after.
    CDC dc(layerDC);
    const int saved = dc.SaveDC();
    DrawParts(&dc, RECT{0, 0, width, height});
    dc.RestoreDC(saved);
    return true;
}

int CKV_UniButton::InvalidateIcon()
{
    const int result = CKVAnimatedIconControl::InvalidateIcon();
    // The layer has to be drawn again too, since invalidating the window does not bring a composed
    // button up to date.
    SetDirty(true);
    return result;
}

LRESULT CKV_UniButton::OnEraseBkgnd(WPARAM wParam, LPARAM lParam)
{
    // A result of 1 tells Windows that the background is taken care of, so nothing is painted
    // under the face.
    if (IsComposed() || (m_xflags & KVB_XFLG_NOERASEBKGND))
        return 1;
    return DefWindowProc(WM_ERASEBKGND, wParam, lParam);
}

LRESULT CKV_UniButton::OnPaint(WPARAM, LPARAM)
{
    // The paint is always validated, also when the composing dialog draws the button.
    CPaintDC dc(this);
    if (IsComposed())
        return 0;
    // The rectangle is refreshed on each paint, which keeps InFace in step with changes of the
    // window's size.
    GetClientRect(&m_faceRect);
    DrawButton(&dc, m_faceRect);
    return 0;
}

LRESULT CKV_UniButton::OnNcCalcSize(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProc(WM_NCCALCSIZE, wParam, lParam);
    // For both values of wParam the data begins with the rectangle to adjust, so one cast serves
    // both forms.
    auto* r = reinterpret_cast<RECT*>(lParam);
    if ((m_xflags & KVB_XFLG_NCBORDER) && r) {
        r->left += m_border.border.left;
        r->top += m_border.border.top;
        // A window of 10 with borders of 8 on both sides gives left 8 and right 8, an empty client
        // area and not an inverted one.
        r->right = std::max(r->left, r->right - m_border.border.right);
        r->bottom = std::max(r->top, r->bottom - m_border.border.bottom);
    }
    return result;
}

LRESULT CKV_UniButton::OnNcPaint(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProc(WM_NCPAINT, wParam, lParam);
    if ((m_xflags & KVB_XFLG_NCBORDER) && !(m_flags & KVB_NO_FOCUSFRAME)) {
        CWindowDC dc(this);
        RECT r{};
        GetWindowRect(&r);
        // A window context has its origin at the window's top left corner, so the screen rectangle
        // is used only for its size.
        DrawFocusFrame(&dc, RECT{0, 0, r.right - r.left, r.bottom - r.top});
    }
    return result;
}
