/*
 * Presents a combo box in skinned form while the Windows control keeps the items and the
 * selection. In menu mode, Init hides the combo and lays a button with composed pictures over its
 * place; a release or key on the button leads to ShowMenu or a selection step, then through Select
 * to the button text, the parent and the listeners. SetCustom is the other way: the combo stays
 * visible and gets a child button for its arrow, a skinned edit and a painted border.
 * ApplyTemplate drives both and must run the window, Init and button steps in that order, because
 * later steps need what earlier ones create.
 */
#include "kvgui/Controls/KVComboBox.h"

#include "kvgui/Controls/KVEdit.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVStaticTemplates.h"
#include "kvgui/Skin/KVUniButtonTemplate.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KVListTemplates.h"
#include "kvgui/Controls/KVMenu.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/win32/WinMenu.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNCREATE(CKV_ComboBox, CComboBox)

namespace {

// Longest text read from the window or passed on to the button; buffers are one byte larger for
// the terminator.
constexpr int kComboTextLimit = 512;

// Cuts a source rectangle to the picture. For example, {-2, 0, 30, 20} on a 24 by 18 picture gives
// {0, 0, 24, 18}. Without a picture, right and bottom are at most 0, so the result has no area and
// the caller must test for that.
RECT ComboClipToPicture(const RECT& r, const CKV_DIB* picture)
{
    return RECT{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0),
                std::min<LONG>(r.right, picture ? picture->Width() : 0),
                std::min<LONG>(r.bottom, picture ? picture->AbsHeight() : 0)};
}

} // namespace

void CKV_ComboBoxListenerAccu::FireComboSelChange(CKV_Sender* s)
{
    FanOut<CKV_ComboBoxListener>(m_guard, 0x1, [&](CKV_ComboBoxListener* l) { l->OnComboSelChange(s); });
}

void CKV_ComboBoxListenerAccu::FireMenuOpening(CKV_Sender* s)
{
    FanOut<CKV_ComboBoxListener>(m_guard, 0x10, [&](CKV_ComboBoxListener* l) { l->OnComboMenuOpening(s); });
}

// The text goes by reference, so a listener can replace it in place. UpdateButtonText and ShowMenu
// ignore the result and use the text as it comes back.
bool CKV_ComboBoxListenerAccu::FireItemText(CKV_Sender* s, int index, std::string& text)
{
    return FanOutFirstTrue<CKV_ComboBoxListener>(
        m_guard, 0x20, [&](CKV_ComboBoxListener* l) { return l->OnComboItemText(s, index, text); });
}

// The answer decides whether SetCustom still applies the button template: true means that a
// listener has dressed the button itself.
bool CKV_ComboBoxListenerAccu::FireCustomButton(CKV_Sender* s, CKV_UniButton* button, const UniButtonTemplate* t)
{
    return FanOutFirstTrue<CKV_ComboBoxListener>(
        m_guard, 0x8, [&](CKV_ComboBoxListener* l) { return l->OnComboCustomButton(s, button, t); });
}

// The font made here belongs to the combo; SetFontIndirect replaces it and the destructor deletes
// it.
CKV_ComboBox::CKV_ComboBox()
{
    LOGFONTA font{};
    font.lfHeight = 14;
    font.lfWeight = FW_BOLD;
    std::strcpy(font.lfFaceName, "Arial");
    m_font = ::CreateFontIndirectA(&font);
}

// The combo is taken off each button's listener list before that button is destroyed, so no event
// reaches a half-destroyed combo. The edit is only unsubclassed, because its window belongs to the
// Windows combo box and not to the wrapper object.
CKV_ComboBox::~CKV_ComboBox()
{
    if (m_customButton)
        m_customButton->RemoveListener(this);
    m_customButton.reset();
    if (m_customEdit && m_customEdit->GetSafeHwnd())
        m_customEdit->UnsubclassWindow();
    m_customEdit.reset();
    if (m_button)
        m_button->RemoveListener(this);
    m_button.reset();
    if (m_menu)
        m_menu->DestroyMenu();
    if (m_font)
        ::DeleteObject(m_font);
}

void CKV_ComboBox::PreSubclassWindow()
{
    m_flags |= KVCB_STYLE_ENABLE_DISABLE;
    if (HWND self = GetSafeHwnd()) {
        // The style is saved before the 0x210 bits are added, so that SetCustom can later take
        // away just the bits that the window did not have itself.
        m_styleBeforeSubclass = static_cast<DWORD>(::GetWindowLongPtrA(self, GWL_STYLE));
        ::SetWindowLongPtrA(self, GWL_STYLE, static_cast<LONG_PTR>(m_styleBeforeSubclass | 0x210u));
    }
}

// Each option bit switches on one part of the template. The result is false for a null dialog or
// template, or when the window cannot be subclassed or created; failures in the later parts are
// not reported.
bool CKV_ComboBox::ApplyTemplate(CWnd* dialog, int id, const ComboBoxTemplate* t)
{
    if (!dialog || !t)
        return false;
    const DWORD o = t->options;
    if ((o & KVCB_OPT_SUBCLASS) && !SubclassDlgItem(static_cast<UINT>(id), dialog))
        return false;
    if (o & KVCB_OPT_CREATE) {
        if (!Create(t->style | 0x210u, t->rect, dialog, static_cast<UINT>(id)))
            return false;
        // Gives a created combo the same enable flag and saved style as a subclassed one. The
        // saved style already contains 0x210 here, because Create was given those bits.
        PreSubclassWindow();
    }
    if ((o & KVCB_OPT_MOVEWINDOW) && GetSafeHwnd()) {
        int height = t->rect.bottom - t->rect.top;
        // The height set for a drop-down combo includes its list. With this flag the present
        // dropped height is kept, so the template's rectangle changes only the position and the
        // width.
        if (t->flags & 0x80) {
            RECT dropped{};
            GetDroppedControlRect(&dropped);
            height = dropped.bottom - dropped.top;
        }
        SetWindowPos(nullptr, t->rect.left, t->rect.top, t->rect.right - t->rect.left, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const int buttonId = (o & KVCB_OPT_GETBUTTONID) ? GetFreeDialogItemId(dialog->GetSafeHwnd())
                                                    : static_cast<int>(t->buttonId);
    // Has to come before Init, which composes the button pictures with this width.
    if (o & KVCB_OPT_LEFTPIXELS)
        SetLeftPixels(t->leftPixels);
    if (o & KVCB_OPT_INIT)
        Init(dialog, t->standardDib, t->pressedDib, t->comboDIBPlacement, t->buttonDIBPlacement, buttonId, t->flags,
             t->buttonFlags, t->buttonXFlags);
    // Has to come before the text colours, because SetTextColors falls back on the menu background
    // for the disabled colour.
    if (o & KVCB_OPT_MENUCOLOR)
        SetMenuColors(t->backgroundColor, t->backgroundSelectedColor);
    if (o & KVCB_OPT_TEXTCOLOR)
        SetTextColors(t->textColor, t->selectedTextColor, CLR_INVALID);
    // Runs after the plain text colour step, so when both options are set the explicit disabled
    // colour replaces the fallback.
    if (o & KVCB_OPT_DISTEXTCOLOR)
        SetTextColors(t->textColor, t->selectedTextColor, t->disabledTextColor);
    if (o & KVCB_OPT_CHANGEFONT)
        SetFontIndirect(t->font);
    if (o & KVCB_OPT_MENUALIGN)
        m_menuAlign = static_cast<int>(t->menuAlign);
    // Removal wins over addition: starting from 0, adding 0x3 and removing 0x1 leaves 0x2.
    if (o & KVCB_OPT_MENUPOPUPFLAGS)
        m_popupFlags = (m_popupFlags | t->menuPopupFlagsToAdd) & ~t->menuPopupFlagsToRemove;
    // The button and the menu are created by Init in menu mode only, so this and the following
    // steps do nothing for a combo that has none.
    if (m_button && (o & KVCB_OPT_SETDISABLED))
        m_button->SetImage(6, t->disabledDib, &t->comboDisabledDIBPlacement);
    if (m_button && (o & KVCB_OPT_MOUSEOVERSTATE))
        m_button->SetMouseOverImage(t->hiliteDib, &t->comboMouseOverDIBPlacement);
    if (m_button && (o & KVCB_OPT_BORDERSTYLE)) {
        // The border values: style, border rectangle, thickness, then corner width, corner
        // height, pen style and colour.
        const auto& b = t->buttonBorder;
        m_button->SetBorderStyleFields(static_cast<WORD>(b.value), b.rect, b.small, static_cast<int>(b.values[0]),
                                       static_cast<int>(b.values[1]), static_cast<int>(b.values[2]),
                                       static_cast<COLORREF>(b.values[3]));
    }
    if (m_button && (o & KVCB_OPT_BUTTONTEXTCOLOR))
        m_button->SetTextColors(t->buttonTextColor, t->buttonPressedColor, t->buttonMouseOverColor,
                                t->buttonHighlightColor, t->buttonDisabledColor, false);
    if (m_button && (o & KVCB_OPT_BUTTONTEXTOFFSET)) {
        const RECT& r = t->buttonTextOffset;
        m_button->SetTextRect(r.left, r.top, r.right, r.bottom);
        // A format of 0 leaves the button's own.
        if (t->buttonTextFormat)
            m_button->SetTextFormat(t->buttonTextFormat);
    }
    if (m_menu && (o & KVCB_OPT_MENUPROPS))
        m_menu->ApplyTemplate(&t->menu);
    if (o & KVCB_OPT_CUSTOMCOMBO) {
        SetCustom(t->customTemplate, t->customEditTemplate);
        if (t->customBackgroundDib)
            SetCustomBackground(t->customBackgroundDib, t->customBackground);
    }
    // ShowMenu starts a new menu column at an item whose text ends in this string, provided that
    // KVCB_INTERPRET_MENUBREAK is set.
    if (o & KVCB_OPT_MENUBREAK)
        m_menuBreakString = static_cast<const char*>(t->menuBreakString);
    return true;
}

// The place of the drop-down arrow in client coordinates: the client area less the system's edge,
// then a strip as wide as a vertical scroll bar at the right. Button creation, resizing, painting
// and click translation all use it, so they agree on the place.
RECT CKV_ComboBox::CustomArrowArea() const
{
    RECT client{};
    if (GetSafeHwnd())
        ::GetClientRect(GetSafeHwnd(), &client);
    ::InflateRect(&client, -::GetSystemMetrics(SM_CXEDGE), -::GetSystemMetrics(SM_CYEDGE));
    // With a client area of 120 by 24, edges of 2 and a scroll bar width of 17, this gives {101,
    // 2, 118, 22}.
    return RECT{client.right - ::GetSystemMetrics(SM_CXVSCROLL), client.top, client.right, client.bottom};
}

// Turns the visible combo into the custom form. It can be called again: the edit and the button
// are attached once and later calls only apply the button template anew. The result is false
// without a window, or when the edit cannot be subclassed or the button cannot be created.
bool CKV_ComboBox::SetCustom(const UniButtonTemplate* buttonTemplate, const EditTemplate* editTemplate)
{
    HWND self = GetSafeHwnd();
    if (!self)
        return false;
    m_flags |= 0x80;
    const DWORD style = static_cast<DWORD>(::GetWindowLongPtrA(self, GWL_STYLE));
    // Only bits that PreSubclassWindow added are removed. If the window had 0x200 before, this
    // gives 0x10 and 0x200 stays; if it had both bits, this gives 0 and nothing is removed.
    // WS_CLIPCHILDREN then keeps the combo's own painting off the arrow button.
    const DWORD added = 0x210u & ~m_styleBeforeSubclass;
    ::SetWindowLongPtrA(self, GWL_STYLE, static_cast<LONG_PTR>((style & ~added) | WS_CLIPCHILDREN));
    // 1001 is the id that Windows gives to the edit inside a combo box. A combo without an edit
    // yields null here and the step is skipped, as it is when the edit already has a permanent
    // wrapper, since it must not be subclassed twice.
    HWND editChild = ::GetDlgItem(self, 1001);
    if (editTemplate && editChild && !CWnd::FromHandlePermanent(editChild)) {
        // Skins set the edit's flags; without them it is a temporary edit.
        m_customEdit = std::make_unique<CKV_Edit>(nullptr, KVE_FLG_TEMPEDIT, 0);
        if (!m_customEdit->SubclassWindow(editChild)) {
            m_customEdit.reset();
            return false;
        }
        // The edit is already attached, so the options that would subclass or create it are
        // removed, from a copy because the template is constant.
        EditTemplate copy = *editTemplate;
        copy.options &= ~static_cast<DWORD>(KVE_OPT_SUBCLASS | KVE_OPT_CREATE);
        m_customEdit->ApplyTemplate(this, 1001, &copy);
    }
    if (!m_customButton) {
        m_customButton = std::make_unique<CKV_UniButton>();
        if (!m_customButton->Create("", WS_CHILD | WS_VISIBLE | 0x100, CustomArrowArea(), this, 101)) {
            m_customButton.reset();
            return false;
        }
        // Releases of this button arrive in OnButtonReleased, which tells it from the menu button
        // by the sender.
        m_customButton->AddListenerWithMask(this, 0);
    }
    CKV_Sender sender(this, ::GetDlgCtrlID(self));
    // Listeners come first and the template is only the fallback. With neither, the button stays
    // as it was created.
    const bool answered = FireCustomButton(&sender, m_customButton.get(), buttonTemplate);
    if (!answered && buttonTemplate) {
        UniButtonTemplate copy = *buttonTemplate;
        // The move option is removed as well, so that the template cannot take the button away
        // from the arrow area.
        copy.options &= ~static_cast<DWORD>(KVB_OPT_CREATE | KVB_OPT_SUBCLASS | KVB_OPT_MOVEWINDOW);
        m_customButton->ApplyTemplate(this, 101, &copy);
    }
    return true;
}

// Replaces the background with the combo's own copy of the picture. A null or empty picture
// removes the background and returns false; the placement is stored in either case.
bool CKV_ComboBox::SetCustomBackground(const CKV_DIB* picture, const BitmapPlacement& placement)
{
    m_customBackground.reset();
    m_customPlacement = placement;
    if (GetSafeHwnd())
        Invalidate(TRUE);
    if (!picture || picture->IsEmpty())
        return false;
    auto copy = std::make_unique<CKV_DIB>();
    const RECT whole{0, 0, picture->Width(), picture->AbsHeight()};
    if (!copy->CopyRect(picture, &whole))
        return false;
    m_customBackground = std::move(copy);
    return true;
}

// The area that the painted ring leaves free: the client area less the edges and the arrow strip.
// With a client area of 120 by 24, edges of 2 and an arrow 17 wide it is {2, 2, 101, 22}.
RECT CKV_ComboBox::CustomInnerArea() const
{
    RECT inner{};
    if (GetSafeHwnd())
        ::GetClientRect(GetSafeHwnd(), &inner);
    ::InflateRect(&inner, -::GetSystemMetrics(SM_CXEDGE), -::GetSystemMetrics(SM_CYEDGE));
    // The outer maximum keeps a very narrow combo from giving an inverted rectangle. At a client
    // width of 15 the arrow would start at -4, so right becomes 2, equal to left, and the area is
    // empty.
    inner.right = std::max(inner.left, std::min(inner.right, CustomArrowArea().left));
    return inner;
}

// Draws the custom background into the ring between the client area and the edit area (the
// arrow area belongs to the ring) and takes the ring out of the update region, so that the
// default painting that follows leaves it as drawn.
void CKV_ComboBox::PaintCustomBackground()
{
    HWND self = GetSafeHwnd();
    if (!self || !m_customBackground)
        return;
    RECT client{};
    ::GetClientRect(self, &client);
    const RECT inner = CustomInnerArea();
    // The ring is the client rectangle minus the inner one. It serves twice, first as the clip for
    // drawing and then as the region to validate.
    HRGN ring = ::CreateRectRgnIndirect(&client);
    HRGN hole = ::CreateRectRgnIndirect(&inner);
    ::CombineRgn(ring, ring, hole, RGN_DIFF);
    // A plain client DC is used because BeginPaint would validate the whole update region and
    // leave the default painting nothing to draw. Selecting a clip region copies it, so the ring
    // is still ours to validate and delete afterwards.
    if (HDC dc = ::GetDC(self)) {
        ::SelectClipRgn(dc, ring);
        m_customBackground->DrawPlaced(dc, &client, &m_customPlacement);
        ::ReleaseDC(self, dc);
    }
    ::ValidateRgn(self, ring);
    ::DeleteObject(hole);
    ::DeleteObject(ring);
}

// Only stores the width and returns the former one. Pictures already composed keep their layout
// until Init runs again.
int CKV_ComboBox::SetLeftPixels(int pixels)
{
    const int old = m_leftPixels;
    m_leftPixels = pixels;
    return old;
}

// The background is stored in every mode because SetTextColors uses it as the fallback for
// disabled text. A later change here does not alter a fallback that was already taken.
void CKV_ComboBox::SetMenuColors(COLORREF background, COLORREF selectedBackground)
{
    m_menuBkColor = background;
    m_menuSelectedBkColor = selectedBackground;
    if (MenuMode() && m_menu)
        m_menu->SetBackgroundColors(background, selectedBackground);
}

// CLR_INVALID for the disabled colour means none was given: the button then uses the menu
// background colour for disabled text and the menu keeps its own disabled colour. Outside menu
// mode the colours are only stored.
void CKV_ComboBox::SetTextColors(COLORREF text, COLORREF selected, COLORREF disabled)
{
    m_textColor = text;
    m_selectedTextColor = selected;
    m_disabledTextColor = disabled == CLR_INVALID ? m_menuBkColor : disabled;
    if (!MenuMode())
        return;
    if (m_menu) {
        m_menu->SetTextColors(text, selected);
        if (disabled != CLR_INVALID)
            m_menu->SetDisabledColor(disabled);
    }
    if (m_button)
        m_button->SetTextColors(text, selected, selected, selected, m_disabledTextColor, false);
}

// If the font cannot be created, the old one stays in use. In menu mode the menu and the button
// receive the description; otherwise the control receives the handle, which it does not own, so
// m_font must live as long as the control uses it.
void CKV_ComboBox::SetFontIndirect(const LOGFONTA& font)
{
    HFONT made = ::CreateFontIndirectA(&font);
    if (!made)
        return;
    if (m_font)
        ::DeleteObject(m_font);
    m_font = made;
    if (MenuMode()) {
        if (m_menu)
            m_menu->SetFont(&font);
        if (m_button)
            m_button->SetFont(font, 0xF, true);
    } else if (GetSafeHwnd()) {
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
    }
}

// Builds a picture as wide as the control from three pieces: the left end, one pixel column
// stretched over the middle, and the button at the right. The height is that of the combo
// rectangle. The target stays null if the source is missing or empty, a dimension is not positive,
// or the picture cannot be created.
void CKV_ComboBox::ComposeImage(std::unique_ptr<CKV_DIB>& target, const CKV_DIB* source, const RECT& combo,
                                const RECT& button, int width)
{
    target.reset();
    const int height = combo.bottom - combo.top;
    if (!source || source->IsEmpty() || width <= 0 || height <= 0)
        return;
    auto image = std::make_unique<CKV_DIB>();
    if (!image->Create(width, height, 24, 0))
        return;
    // Every piece is clipped to its source and to the composed picture; a middle of no width is
    // left out.
    auto paste = [&](RECT from, int x, int stretchTo) {
        from = ComboClipToPicture(from, source);
        if (from.right <= from.left || from.bottom <= from.top)
            return;
        const int w = stretchTo > 0 ? stretchTo : static_cast<int>(from.right - from.left);
        RECT to{x, 0, x + w, static_cast<LONG>(from.bottom - from.top)};
        to.left = std::max<LONG>(to.left, 0);
        to.right = std::min<LONG>(to.right, width);
        to.bottom = std::min<LONG>(to.bottom, height);
        if (to.right <= to.left || to.bottom <= to.top)
            return;
        // An unstretched piece keeps its scale, so its source shrinks with its target. A button 40
        // wide in a control 30 wide starts at -10, is cut to 0..30 and takes 30 source columns. A
        // stretched piece keeps its single column.
        if (stretchTo <= 0)
            from.right = from.left + (to.right - to.left);
        // Heights are cut and not stretched: the source takes the height that is left in the
        // target.
        from.bottom = from.top + (to.bottom - to.top);
        image->PasteScaled(source, &from, &to, 1, 0);
    };
    paste(RECT{combo.left, combo.top, combo.left + m_leftPixels, combo.bottom}, 0, 0);
    // With a width of 150, 10 left pixels and a button of 20, the middle is 120: the column at
    // offset 10 covers 10 to 130 and the button follows at 130.
    const int middle = width - m_buttonWidth - m_leftPixels;
    if (middle > 0)
        paste(RECT{combo.left + m_leftPixels, combo.top, combo.left + m_leftPixels + 1, combo.bottom}, m_leftPixels,
              middle);
    paste(button, width - m_buttonWidth, 0);
    target = std::move(image);
}

// Stores the flags and the dialog and, in menu mode, puts the button in the combo's place. The
// hidden combo goes on holding items and selection. Outside menu mode, or without a window or
// dialog, nothing beyond the flags and the dialog is changed.
void CKV_ComboBox::Init(CWnd* dialog, const CKV_DIB* standard, const CKV_DIB* pressed, const RECT& comboPlacement,
                        const RECT& buttonPlacement, int buttonId, DWORD flags, DWORD buttonFlags, DWORD buttonXFlags)
{
    // The new flags replace the old ones except for the enable bit, which PreSubclassWindow has
    // set and which must survive.
    m_flags = (m_flags & KVCB_STYLE_ENABLE_DISABLE) | flags;
    m_parentDialog = dialog;
    HWND self = GetSafeHwnd();
    if (!MenuMode() || !self || !dialog)
        return;
    m_buttonWidth = std::max<LONG>(0, buttonPlacement.right - buttonPlacement.left);
    m_buttonId = buttonId;
    const DWORD style = static_cast<DWORD>(::GetWindowLongPtrA(self, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(::GetWindowLongPtrA(self, GWL_EXSTYLE));
    // The button inherits visibility, disabled state and tab stop from the combo. The style has to
    // be read before the combo is hidden, since hiding clears WS_VISIBLE and the button would be
    // created invisible.
    const DWORD buttonStyle = (style & (WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_TABSTOP)) | 0x100;
    const bool focused = ::GetFocus() == self;
    const int selected = GetCurSel();
    std::string text = selected >= 0 ? ItemText(selected) : std::string();
    // Without a selected item the text can still come from the window itself, as with typed text
    // in an editable combo.
    if (selected < 0) {
        char buffer[kComboTextLimit + 1] = {};
        ::GetWindowTextA(self, buffer, sizeof buffer);
        text = buffer;
    }
    ShowWindow(SW_HIDE);
    RECT r{};
    GetWindowRect(&r);
    // The button is a child of the dialog and not of the combo, so the screen rectangle is
    // converted to the dialog's coordinates.
    dialog->ScreenToClient(&r);
    const int width = r.right - r.left;
    ComposeImage(m_normalImage, standard, comboPlacement, buttonPlacement, width);
    ComposeImage(m_pressedImage, pressed, comboPlacement, buttonPlacement, width);
    // A later Init keeps the existing button and only gives it new pictures, text and order behind
    // the combo.
    if (!m_button) {
        m_button = std::make_unique<CKV_UniButton>();
        if (!m_button->Create("", buttonStyle, r, dialog, static_cast<UINT>(buttonId))) {
            m_button.reset();
            return;
        }
        if (exStyle & WS_EX_TRANSPARENT)
            ::SetWindowLongPtrA(m_button->GetSafeHwnd(), GWL_EXSTYLE,
                                ::GetWindowLongPtrA(m_button->GetSafeHwnd(), GWL_EXSTYLE) | WS_EX_TRANSPARENT);
    }
    ::SetWindowPos(m_button->GetSafeHwnd(), self, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The combo is hidden by now, so a focus it held is handed to the button.
    if (focused)
        m_button->SetFocus();
    m_button->SetImageDrawParams(m_leftPixels, 0, m_buttonWidth, 0, 0);
    KVButtonImages images;
    images.id = static_cast<UINT>(buttonId);
    images.standard = m_normalImage.get();
    images.pressed = m_pressedImage.get();
    images.caption = text.c_str();
    images.flags = buttonFlags;
    images.extendedFlags = buttonXFlags;
    m_button->SetImages(images);
    m_button->SetText(text.c_str());
    m_button->SetTextRect(m_leftPixels, 0, m_leftPixels + m_buttonWidth, 0);
    if (m_flags & KVCB_CHANGE_BUTTONNOTIFYID)
        m_button->SetUserValue(static_cast<DWORD>(GetDlgCtrlID()));
    // The menu is created once and stays empty between uses; ShowMenu fills it and clears it
    // again.
    if (!m_menu) {
        m_menu = std::make_unique<CKV_Menu>(nullptr, KVM_FLG_OWNERDRAW);
        m_menu->LoadMenuResource(0, KVM_FLG_OWNERDRAW | KVM_FLG_CUSTOMBKGND, nullptr);
    }
    m_button->AddListenerWithMask(this, 0);
    m_button->SetTag(GetTagText());
}

// Returns an empty string for an empty item as well as for an invalid index, whose length is
// reported as negative. Callers treat an empty text as a separator.
std::string CKV_ComboBox::ItemText(int index) const
{
    const int length = GetLBTextLen(index);
    if (length <= 0)
        return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    GetLBText(index, text.data());
    // Removes the extra place for the terminator, and also any surplus if the reported length was
    // larger than the text.
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string CKV_ComboBox::GetButtonText() const
{
    return m_button ? std::string(m_button->GetText() ? m_button->GetText() : "") : std::string();
}

// Listeners may change the text before it is shown. They get index 0 and sender id 0 here whatever
// item is selected, unlike in ShowMenu, which passes the real index.
void CKV_ComboBox::UpdateButtonText(const std::string& text)
{
    if (!m_button)
        return;
    std::string shown = text;
    CKV_Sender sender(this, 0);
    FireItemText(&sender, 0, shown);
    m_button->SetText(shown.c_str());
    m_button->Invalidate(FALSE);
}

// Reads the enable bit from the item data; an index past the end counts as enabled. For a bitmap
// item the data is a pointer and the bit means nothing, so DrawItem rules such items out before
// asking.
bool CKV_ComboBox::IsItemEnabled(int index) const
{
    if (index >= CComboBox::GetCount())
        return true;
    return (GetItemData(index) & kDataEnable) != 0;
}

// Windows sends no notifications for a selection made by program, so the pair that a user's choice
// would cause is sent from here, SELENDOK before SELCHANGE. KVCB_DISABLE_MESSAGES silences the
// messages but not the listeners.
bool CKV_ComboBox::FireSelChange()
{
    HWND self = GetSafeHwnd();
    if (!self)
        return false;
    const int id = ::GetDlgCtrlID(self);
    if (!(m_flags & KVCB_DISABLE_MESSAGES)) {
        HWND target = m_parentDialog && m_parentDialog->GetSafeHwnd() ? m_parentDialog->GetSafeHwnd() : ::GetParent(self);
        ::SendMessageA(target, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(self));
        ::SendMessageA(target, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(self));
    }
    CKV_Sender sender(this, id);
    FireComboSelChange(&sender);
    return true;
}

// SetCurSel passes through WindowProc, which updates the button text, so the parent and the
// listeners already find the new state. SetCurSel alone tells neither of them.
void CKV_ComboBox::Select(int index)
{
    SetCurSel(index);
    FireSelChange();
}

// Moves down by n items and passes over empty texts, which stand for separators; the enable bit is
// not looked at. Without a selection, item 0 is selected and nobody is notified.
void CKV_ComboBox::SelectNext(int n)
{
    // A step of 0 (or less) would never leave an empty item.
    n = std::max(n, 1);
    const int count = CComboBox::GetCount();
    if (count <= 0)
        return;
    const int current = GetCurSel();
    if (current < 0) {
        SetCurSel(0);
        return;
    }
    if (current >= count - 1)
        return;
    // The step stops at the last item: from item 3 of 8, a step of 10 leads to 7.
    int i = std::min(current + n, count - 1);
    // With the texts A, empty, empty, D and a step of 1 from item 0, this passes 1 and 2 and stops
    // at 3. If the last item is empty too, the second loop walks back to the nearest item with
    // text, which may be the one already selected.
    while (ItemText(i).empty() && i < count - 1)
        i = std::min(i + n, count - 1);
    while (ItemText(i).empty() && i > 0)
        --i;
    Select(i);
}

// The mirror of SelectNext: it moves up, stops at item 0 and, if that is empty, walks down again
// to the first item with text.
void CKV_ComboBox::SelectPrevious(int n)
{
    n = std::max(n, 1);
    const int count = CComboBox::GetCount();
    if (count <= 0)
        return;
    const int current = GetCurSel();
    if (current < 0) {
        SetCurSel(0);
        return;
    }
    if (current <= 0)
        return;
    int i = std::max(current - n, 0);
    while (ItemText(i).empty() && i > 0)
        i = std::max(i - n, 0);
    while (ItemText(i).empty() && i < count - 1)
        ++i;
    Select(i);
}

// Index -1 appends at the end, and inserting does not sort even if the combo has the sort style.
int CKV_ComboBox::AddBitmapItem(const KVComboBitmapItem* item, const char* text)
{
    return InsertBitmapItem(-1, item, text);
}

// Stores the record's pointer as the item data without copying it, so the caller must keep the
// record alive as long as the item can be drawn. A negative result is the combo's error code and
// nothing has been recorded then.
int CKV_ComboBox::InsertBitmapItem(int index, const KVComboBitmapItem* item, const char* text)
{
    const int at = InsertString(index, text ? text : "");
    if (at < 0)
        return at;
    SetItemData(at, reinterpret_cast<DWORD_PTR>(item));
    if (item) {
        m_bitmapItems.insert(item);
        BITMAP info{};
        if (item->bitmap && ::GetObjectA(item->bitmap, sizeof info, &info)) {
            m_maxBitmapWidth = std::max(m_maxBitmapWidth, static_cast<int>(info.bmWidth));
            m_maxBitmapHeight = std::max(m_maxBitmapHeight, static_cast<int>(info.bmHeight));
        }
        // Index -1 is the selection field, so it grows together with the rows. The height follows
        // the tallest bitmap so far: after bitmaps of 16 and 24, every row is 30 high.
        for (int i = -1; i < CComboBox::GetCount(); ++i)
            SetItemHeight(i, static_cast<UINT>(m_maxBitmapHeight + 6));
    }
    return at;
}

// Fills the menu from the combo's items, shows it, waits for the choice and empties it again. It
// does nothing outside menu mode or without the menu or the button's window.
void CKV_ComboBox::ShowMenu()
{
    if (!MenuMode() || !m_menu || !m_button || !m_button->GetSafeHwnd())
        return;
    CKV_Sender sender(this, GetDlgCtrlID());
    FireMenuOpening(&sender);
    // Counted after the listeners have heard of the opening, so items they add or remove at that
    // moment are taken into account.
    const int count = CComboBox::GetCount();
    for (int i = 0; i < count; ++i) {
        std::string text = ItemText(i);
        CKV_Sender itemSender(this, 0);
        FireItemText(&itemSender, i, text);
        // Ids start at 1 because the menu call returns 0 when nothing is chosen. Separators use up
        // their number too: for A, empty, B the ids are 1 and 3, and id minus 1 is the item's
        // index.
        const UINT id = static_cast<UINT>(i + 1);
        if (text.empty()) {
            m_menu->AppendItem(MF_SEPARATOR, 0, nullptr, 0);
            continue;
        }
        if ((m_flags & KVCB_INTERPRET_SEPARATOR) && text == m_separatorString) {
            m_menu->AppendItem(MF_SEPARATOR, 0, nullptr, 0);
            continue;
        }
        UINT flags = 0;
        // Compares the end of the text after listeners have changed it; the length test keeps the
        // subtraction from wrapping. With the break string ## the text Blue## appears as Blue in a
        // new column.
        if ((m_flags & KVCB_INTERPRET_MENUBREAK) && !m_menuBreakString.empty() &&
            text.size() >= m_menuBreakString.size() &&
            text.compare(text.size() - m_menuBreakString.size(), m_menuBreakString.size(), m_menuBreakString) == 0) {
            text.resize(text.size() - m_menuBreakString.size());
            flags |= MF_MENUBREAK;
        }
        // An item whose data is 0, as when none was ever set, stays available although
        // IsItemEnabled denies it. Only data that is not 0 and lacks the enable bit greys the
        // entry.
        if (!IsItemEnabled(i) && (m_flags & KVCB_STYLE_ENABLE_DISABLE) && GetItemData(i) != 0)
            flags |= MF_GRAYED;
        m_menu->AppendItem(flags, id, text.c_str(), 0);
    }
    // The button stays pressed while its menu is open.
    m_button->ShowPressed(true);
    m_button->UpdateWindow();
    const int selected = GetCurSel();
    // Marks the current item, addressed by its id, while the menu is open; the mark is taken back
    // after the menu closes.
    if ((m_flags & KVCB_LEAVE_SELECTION) && selected >= 0) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STATE;
        info.fState = MFS_HILITE;
        ::SetMenuItemInfoA(m_menu->GetSafeHmenu(), static_cast<UINT>(selected + 1), FALSE, &info);
    }
    RECT b{};
    m_button->GetWindowRect(&b);
    // Screen position of the menu. For a button at {100, 50, 250, 72} with an arrow part of 20
    // this is (230, 50); alignment 1 gives (250, 72) and alignment 2 gives (100, 72).
    POINT at{b.right - m_buttonWidth, b.top};
    if (m_menuAlign == 1)
        at = {b.right, b.bottom};
    else if (m_menuAlign == 2)
        at = {b.left, b.bottom};
    HWND owner = m_parentDialog && m_parentDialog->GetSafeHwnd() ? m_parentDialog->GetSafeHwnd()
                                                                 : ::GetParent(GetSafeHwnd());
    // Does not return until the menu is closed. TPM_RETURNCMD makes the chosen id the result, or 0
    // when the menu was cancelled.
    const UINT command = static_cast<UINT>(
        ::TrackPopupMenu(m_menu->GetSafeHmenu(), m_popupFlags | TPM_RETURNCMD, at.x, at.y, 0, owner, nullptr));
    if ((m_flags & KVCB_LEAVE_SELECTION) && selected >= 0) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STATE;
        info.fState = MFS_UNHILITE;
        ::SetMenuItemInfoA(m_menu->GetSafeHmenu(), static_cast<UINT>(selected + 1), FALSE, &info);
    }
    // Tested again because messages are handled while the menu is open, and the button's window
    // may have gone in the meantime.
    if (m_button && m_button->GetSafeHwnd())
        m_button->ShowPressed(false);
    // An id within the count selects its item and notifies. A larger id belongs to no item of the
    // combo, so the earlier selection is set again without notifying anyone. A result of 0 changes
    // nothing.
    if (command >= 1 && static_cast<int>(command) <= count) {
        Select(static_cast<int>(command) - 1);
    } else if (command > static_cast<UINT>(count)) {
        SetCurSel(selected);
    }
    // Without this the next opening would append the items to the old ones.
    m_menu->RemoveAllItems();
}

// The menu button is a child of the dialog, so Windows does not destroy it along with the combo.
BOOL CKV_ComboBox::DestroyWindow()
{
    if (m_button && m_button->GetSafeHwnd())
        m_button->DestroyWindow();
    return CComboBox::DestroyWindow();
}

int CKV_ComboBox::Redraw(int unused)
{
    if (m_button && m_button->GetSafeHwnd())
        return m_button->Redraw(unused);
    return CIKV_ControlIdentification::Redraw(unused);
}

// Gives the menu button the keys of a combo box: arrows move by one item, the page keys by ten. It
// returns 1 for a key it has used and 0 otherwise.
int CKV_ComboBox::OnButtonKeyMessage(CKV_Sender*, MSG* message)
{
    if (!message || (m_flags & KVCB_NO_UNIBUTTON_KEYNAVI))
        return 0;
    if (message->message == WM_KEYDOWN) {
        switch (message->wParam) {
        case VK_PRIOR:
            SelectPrevious(10);
            return 1;
        case VK_NEXT:
            SelectNext(10);
            return 1;
        case VK_UP:
            SelectPrevious(1);
            return 1;
        case VK_DOWN:
            SelectNext(1);
            return 1;
        default:
            return 0;
        }
    }
    // Arrow keys pressed together with Alt arrive as system keys and open the menu.
    if (message->message == WM_SYSKEYDOWN && (message->wParam == VK_UP || message->wParam == VK_DOWN)) {
        ShowMenu();
        return 1;
    }
    return 0;
}

void CKV_ComboBox::OnButtonReleased(CKV_Sender* sender, UINT flags, POINT point)
{
    // The custom arrow passes its click on once the button is released (the button holds the
    // mouse while pressed), so that the combo opens its own list.
    if (m_customButton && sender && sender->sender == static_cast<void*>(m_customButton.get())) {
        const RECT area = CustomArrowArea();
        // The point is relative to the arrow button, while the combo expects its own client
        // coordinates: with the arrow area at (101, 2), a release at (5, 8) becomes (106, 10).
        const LPARAM at = MAKELPARAM(point.x + area.left, point.y + area.top);
        SendMessage(WM_LBUTTONDOWN, flags | MK_LBUTTON, at);
        SendMessage(WM_LBUTTONUP, flags & ~static_cast<UINT>(MK_LBUTTON), at);
        return;
    }
    ShowMenu();
}

// Draws a list row or the selection field. The text colour and background mode are put back at the
// end, so the device context is returned as it came.
void CKV_ComboBox::DrawItem(DRAWITEMSTRUCT* item)
{
    if (!item || !item->hDC)
        return;
    HDC dc = item->hDC;
    const int index = static_cast<int>(item->itemID);
    const bool comboEnabled = ::IsWindowEnabled(GetSafeHwnd()) != FALSE;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    // The item data may be a plain number, so this pointer is only compared at first and is
    // followed only once it has been found in m_bitmapItems.
    const auto* record = reinterpret_cast<const KVComboBitmapItem*>(item->itemData);
    // Only the records given to AddBitmapItem/InsertBitmapItem are drawn as bitmaps; any other item
    // data (a number, the enable bit) is text.
    const bool bitmapItem =
        (m_flags & KVCB_STYLE_BITMAP) && index >= 0 && record && m_bitmapItems.count(record) != 0;
    std::string text;
    if (index >= 0) {
        // An item id of -1 means that the selection field has no item; the window text is drawn
        // then.
        text = ItemText(index);
    } else {
        char buffer[kComboTextLimit + 1] = {};
        ::GetWindowTextA(GetSafeHwnd(), buffer, sizeof buffer);
        text = buffer;
    }
    const bool enabled = comboEnabled && (index < 0 || !(m_flags & KVCB_STYLE_ENABLE_DISABLE) || bitmapItem ||
                                          IsItemEnabled(index));
    // A disabled item gets no highlight even when it is selected, and its text stays grey.
    const bool highlight = selected && enabled;
    HBRUSH brush = ::CreateSolidBrush(::GetSysColor(highlight ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    ::FillRect(dc, &item->rcItem, brush);
    ::DeleteObject(brush);
    const COLORREF oldText = ::SetTextColor(
        dc, !enabled ? RGB(0x80, 0x80, 0x80) : ::GetSysColor(highlight ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    RECT r = item->rcItem;
    if (bitmapItem && record->bitmap) {
        BITMAP info{};
        ::GetObjectA(record->bitmap, sizeof info, &info);
        HDC memory = ::CreateCompatibleDC(dc);
        HGDIOBJ old = ::SelectObject(memory, record->bitmap);
        // Centred by the tallest bitmap and not by this one, so all bitmaps start at the same
        // offset: in a row from 0 to 30 with a maximum of 24, each starts at 3. Without text the
        // bitmap is also centred horizontally.
        const int top = (r.top + r.bottom) / 2 - m_maxBitmapHeight / 2;
        const int left = text.empty() ? (r.left + r.right - info.bmWidth) / 2 : r.left + 2;
        ::BitBlt(dc, left, top, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteDC(memory);
        // Uses the widest bitmap, so the texts of all bitmap rows begin in one line.
        r.left += m_maxBitmapWidth + 4;
    } else {
        r.left += 2;
    }
    if (!text.empty())
        ::DrawTextA(dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    if (item->itemAction & ODA_FOCUS)
        ::DrawFocusRect(dc, &item->rcItem);
    ::SetBkMode(dc, oldMode);
    ::SetTextColor(dc, oldText);
}

// Without the bitmap style the structure keeps the values it arrived with. InsertBitmapItem later
// sets the row heights itself.
void CKV_ComboBox::MeasureItem(MEASUREITEMSTRUCT* item)
{
    if (item && (m_flags & KVCB_STYLE_BITMAP)) {
        item->itemWidth = static_cast<UINT>(m_maxBitmapWidth + 2);
        item->itemHeight = static_cast<UINT>(m_maxBitmapHeight + 2);
    }
}

// Handles the messages that the parent receives about this combo and reflects back to it. TRUE
// ends the handling with the given result; FALSE lets the parent go on.
BOOL CKV_ComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_DRAWITEM:
        DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        *result = TRUE;
        return TRUE;
    case WM_MEASUREITEM:
        MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        *result = TRUE;
        return TRUE;
    case WM_COMMAND:
        // The flag keeps a second CBN_SELENDOK, raised while the parent or a listener is being
        // told, from entering here again.
        if (HIWORD(wParam) == CBN_SELENDOK && !m_inSelEndOk) {
            m_inSelEndOk = true;
            HWND self = GetSafeHwnd();
            char buffer[kComboTextLimit + 1] = {};
            ::GetWindowTextA(self, buffer, sizeof buffer);
            m_lastText = buffer;
            m_dialogId = ::GetDlgCtrlID(self);
            // The item is found by its text, searching the whole list. Text that matches no item,
            // or a disabled item, is not announced; the text just read is written back instead.
            const int found = FindStringExact(-1, buffer);
            if (found >= 0 && IsItemEnabled(found)) {
                if (!(m_flags & KVCB_DISABLE_MESSAGES))
                    ::SendMessageA(::GetParent(self), kSelectionMessage, static_cast<WPARAM>(m_dialogId), 0);
                CKV_Sender sender(this, m_dialogId);
                FireComboSelChange(&sender);
            } else {
                ::SendMessageA(self, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(m_lastText.c_str()));
            }
            m_inSelEndOk = false;
            return FALSE; // the parent hears it afterwards
        }
        return FALSE;
    default:
        return CComboBox::OnChildNotify(message, wParam, lParam, result);
    }
}

LRESULT CKV_ComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // A result of 0 or more is the index of the item to select. For a disabled item it becomes -2,
    // which tells the list that the key is dealt with and the selection stays.
    case WM_CHARTOITEM: {
        const LRESULT r = CComboBox::WindowProc(message, wParam, lParam);
        // Typing selects enabled items only.
        if (r >= 0 && !IsItemEnabled(static_cast<int>(r)))
            return -2;
        return r;
    }
    // Both messages can change the selection, so the default handling runs first and the button
    // then shows the new item, or an empty text if none is selected. KVCB_FIXED_TEXT keeps the
    // button's text as it is.
    case CB_SETCURSEL:
    case CB_SELECTSTRING: {
        const LRESULT r = CComboBox::WindowProc(message, wParam, lParam);
        if (MenuMode() && !(m_flags & KVCB_FIXED_TEXT)) {
            const int selected = GetCurSel();
            UpdateButtonText(selected >= 0 ? ItemText(selected) : std::string());
        }
        return r;
    }
    // In menu mode the text goes to the button alone, cut to the limit; the hidden combo's own
    // text is not set.
    case WM_SETTEXT:
        if (MenuMode()) {
            const char* text = reinterpret_cast<const char*>(lParam);
            UpdateButtonText(text ? std::string(text, strnlen(text, kComboTextLimit)) : std::string());
            return TRUE;
        }
        break;
    // Keeps the buttons in step with the combo: the custom arrow is laid out again after a change
    // of size, and the menu button follows both moves and size changes, even though the combo is
    // hidden.
    case WM_MOVE:
    case WM_SIZE: {
        const LRESULT r = CComboBox::WindowProc(message, wParam, lParam);
        if (message == WM_SIZE && m_customButton && m_customButton->GetSafeHwnd()) {
            const RECT area = CustomArrowArea();
            m_customButton->MoveWindow(&area, TRUE);
        }
        if (MenuMode() && m_button && m_button->GetSafeHwnd() && ::GetParent(GetSafeHwnd())) {
            RECT w{};
            GetWindowRect(&w);
            ::MapWindowPoints(nullptr, ::GetParent(GetSafeHwnd()), reinterpret_cast<POINT*>(&w), 2);
            // The rectangle carries both position and size, but a move applies only the position
            // and a size change only the size.
            m_button->SetWindowPos(nullptr, w.left, w.top, w.right - w.left, w.bottom - w.top,
                                   (message == WM_MOVE ? SWP_NOSIZE : SWP_NOMOVE) | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return r;
    }
    // The background has to be drawn before the default painting, which then covers only the part
    // still marked for update.
    case WM_PAINT:
        if ((m_flags & 0x80) && m_customBackground)
            PaintCustomBackground();
        break;
    // The edit's window is destroyed after the combo has received this message, so the wrapper is
    // detached while the window still exists. The destructor then finds no handle and only frees
    // the object.
    case WM_DESTROY:
        if (m_customEdit && m_customEdit->GetSafeHwnd())
            m_customEdit->UnsubclassWindow();
        break;
    // The menu button is a separate window and has to be enabled or disabled together with the
    // combo.
    case WM_ENABLE: {
        const LRESULT r = CComboBox::WindowProc(message, wParam, lParam);
        if (m_button && m_button->GetSafeHwnd())
            m_button->EnableWindow(wParam != 0);
        return r;
    }
    default:
        break;
    }
    return CComboBox::WindowProc(message, wParam, lParam);
}
