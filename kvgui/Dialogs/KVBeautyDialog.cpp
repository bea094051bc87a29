/*
 * Gives a dialog window its skin: a background picture, a drawn caption, a window shape, its own
 * system buttons and frameless moving and sizing. A template record or InitAppearance stores a
 * flag word first, and painting, hit testing, sizing and message routing read it afterwards. A
 * size change rebuilds the back buffer or cached background, then the window region, the button
 * places and the child layout; erasing then copies that ready picture or paints afresh. In
 * control-blitting mode one back buffer is shared by the background, the caption and the child
 * controls that draw through layers. GDI objects and buttons are released when the window is
 * destroyed and again, harmlessly, in the destructor.
 */
#include "kvgui/Dialogs/KVBeautyDialog.h"

#include "kvgui/Skin/KVDialogUtilities.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Controls/KVMenu.h"
#include "kvgui/Skin/KVTemplateReaders.h"
#include "kvgui/Skin/KVTexFontMapper.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinResource.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD kBeautySystemButtonStyle = WS_CHILD | WS_VISIBLE | SS_NOTIFY;
constexpr UINT kBeautyPositionFlags = SWP_NOZORDER | SWP_NOACTIVATE;

// An inverted rectangle counts as empty too, so callers may go on to use the width and height as
// positive numbers.
bool BeautyIsEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// The right and bottom edges lie outside, as in Win32 rectangles, so two areas that share an edge
// never both claim a point.
bool BeautyInside(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The dialog's own message that brings its tool-tip tools up to date.
UINT BeautyToolTipsMessage()
{
    // Registered once per process run and then reused. Registration yields 0 on failure, which is
    // also the value of WM_NULL; WindowProc therefore tests for 0 before it trusts a match.
    static const UINT message = ::RegisterWindowMessageA("KVBeautyDialog.UpdateToolTips");
    return message;
}

// A null window object gives a null handle, which SetWindowPos reads as the top of the Z order
// unless SWP_NOZORDER is set.
HWND BeautyHandle(const CWnd* window)
{
    return window ? window->GetSafeHwnd() : nullptr;
}

} // namespace

// The three reflected colour messages share one handler and so get the same brush as their answer.
BEGIN_MESSAGE_MAP(CKV_BeautyDialog, CDialog)
ON_MESSAGE(WM_CREATE, OnCreateMessage)
ON_MESSAGE(WM_DESTROY, OnDestroyMessage)
ON_MESSAGE(WM_REFLECT_BASE + WM_CTLCOLORDLG, OnReflectedCtlColorMessage)
ON_MESSAGE(OCM_CTLCOLORSTATIC, OnReflectedCtlColorMessage)
ON_MESSAGE(OCM_CTLCOLORBTN, OnReflectedCtlColorMessage)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgndMessage)
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDownMessage)
ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheelMessage)
ON_MESSAGE(WM_NCPAINT, OnNcPaintMessage)
ON_MESSAGE(WM_NCHITTEST, OnNcHitTestMessage)
ON_MESSAGE(WM_SIZE, OnSizeMessage)
ON_MESSAGE(WM_ACTIVATE, OnActivateMessage)
ON_MESSAGE(WM_GETMINMAXINFO, OnGetMinMaxInfoMessage)
ON_MESSAGE(WM_SETTEXT, OnSetTextMessage)
ON_MESSAGE(WM_MEASUREITEM, OnMeasureItemMessage)
ON_MESSAGE(WM_PARENTNOTIFY, OnParentNotifyMessage)
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelpMessage)
END_MESSAGE_MAP()

CKV_BeautyDialog::CKV_BeautyDialog()
{
    InitMembers(0, nullptr, 0);
}

// With option bit 0x1 the locale template is already loaded here, before a window exists.
CKV_BeautyDialog::CKV_BeautyDialog(UINT templateId, CWnd* parent, UINT options)
{
    InitMembers(templateId, parent, options);
}

CKV_BeautyDialog::~CKV_BeautyDialog()
{
    // The property window listens to the designer: it goes while both are whole.
    ClosePropertyWindow();
    if (m_backgroundBrush)
        ::DeleteObject(m_backgroundBrush);
    // Set to null because destroying the window further down can run OnDestroyMessage, which
    // deletes a brush that is still set.
    m_backgroundBrush = nullptr;
    m_clientRegion.reset();
    m_backgroundCache.reset();
    DeleteSystemButtons();
    m_backgroundBitmap.reset();
    m_captionFont.reset();
    m_regionBitmap.reset();
    ReleaseLocaleTemplate();
    m_backgroundImage.reset();
    // The controls go before the window object, so that unsubclassing still finds their windows.
    DestroyAllControls(false);
    if (m_hWnd)
        DestroyWindow();
}

// Puts the look back to its defaults without releasing anything, so it suits a fresh object: both
// constructors call it and nothing else here does.
void CKV_BeautyDialog::InitMembers(UINT templateId, CWnd* parent, UINT options)
{
    m_templateId = templateId;
    m_parent = parent;
    m_options = options;
    m_flags = 0;
    m_savedStyles = {};
    // The value -1 stands for no colour; SetBackgroundColor makes no brush for it.
    m_backgroundColor = static_cast<COLORREF>(-1);
    m_backgroundSource = RECT{};
    m_clientRegionRect = RECT{};
    m_margins = RECT{};
    m_captionHeight = 19;
    m_edges = RECT{3, 3, 3, 3};
    m_buttonOffset = POINT{};
    m_caption = CaptionTemplate{};
    std::memset(m_caption.path, 0, sizeof m_caption.path);
    m_generic = DefaultBitmapPlacement();
    // These borders have a second use: UpdateWindowRegion passes them on when the window shape
    // comes from a bitmap.
    m_generic.borders = RECT{10, 10, 10, 10};
    m_generic.left = m_generic.top = m_generic.right = m_generic.bottom = 1;
    m_generic.center = 1;
    m_generic.centerColor = static_cast<COLORREF>(-1);
    m_regionPlacement = DefaultBitmapPlacement();
    m_cornerWidth = m_cornerHeight = 0;
    if (m_options & 0x1)
        PrepareLocaleTemplate();
}

// Loads the dialog template named by m_templateId into memory that this object then owns. On
// failure the locale members stay empty and Create turns to its other sources.
bool CKV_BeautyDialog::PrepareLocaleTemplate()
{
    // The constructor and Create may both get here, so a template from the first call is freed
    // before the second one is loaded.
    ReleaseLocaleTemplate();
    const char* name = MAKEINTRESOURCEA(m_templateId);
    HGLOBAL handle = nullptr;
    void* initData = nullptr;
    DWORD initSize = 0;
    if (!LoadLocaleDialogTemplate(&name, &handle, nullptr, &initData, &initSize) || !handle)
        return false;
    m_localeTemplate = handle;
    m_ownsLocaleTemplate = true;
    m_localeInitData = initData;
    m_localeInitSize = initSize;
    return true;
}

// Clears the init data along with the handle and may be called repeatedly, since the handle is
// null after the first call.
void CKV_BeautyDialog::ReleaseLocaleTemplate()
{
    m_localeInitData = nullptr;
    m_localeInitSize = 0;
    if (m_ownsLocaleTemplate && m_localeTemplate)
        ::GlobalFree(m_localeTemplate);
    m_localeTemplate = nullptr;
    m_ownsLocaleTemplate = false;
}

BOOL CKV_BeautyDialog::Create(UINT templateId, CWnd* parent)
{
    // Must be stored before the locale template is prepared, because PrepareLocaleTemplate reads
    // the id from the member and not from an argument.
    m_templateId = templateId;
    // The sources are tried in order: the locale template if option 0x1 is set, the library's
    // resource module, then the plain CDialog way. A source that yields nothing falls through to
    // the next one.
    if ((m_options & 0x1) && PrepareLocaleTemplate())
        return CDialog::CreateIndirect(m_localeTemplate, parent, nullptr);
    // The library's own templates come from its resource module, whatever module the process's
    // resource handle names.
    if (HMODULE module = KVResourceModule()) {
        HRSRC resource = ::FindResourceA(module, MAKEINTRESOURCEA(templateId), RT_DIALOG);
        // Memory from LoadResource belongs to the module, so nothing is freed here, unlike the
        // locale template.
        HGLOBAL data = resource ? ::LoadResource(module, resource) : nullptr;
        if (const void* dialogTemplate = data ? ::LockResource(data) : nullptr)
            return CDialog::CreateIndirect(dialogTemplate, parent, module);
    }
    return CDialog::Create(templateId, parent);
}

BOOL CKV_BeautyDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The controls have been created by the time WM_INITDIALOG arrives and the base class has done
    // its part, so the template memory is no longer needed.
    if (m_options & 0x1)
        ReleaseLocaleTemplate();
    if (m_options & 0x2)
        NormalizeDialog(m_hWnd);
    // A nonzero answer lets the system give the focus to the default control.
    return 1;
}

// Passes a nonzero ok through as 1 and otherwise returns 0, so a caller can return its result
// directly. Mode bit 0x1 shows the two texts joined, cut to 1023 characters, and bit 0x2 ends the
// dialog with IDCANCEL. With mode 3 the message comes first, while its owner window is still open.
int CKV_BeautyDialog::ReportFailure(int ok, int mode, const char* text1, const char* text2)
{
    if (ok)
        return 1;
    if (mode & 0x1) {
        char text[1024];
        std::snprintf(text, sizeof text, "%s%s", text1 ? text1 : "", text2 ? text2 : "");
        ::MessageBoxA(m_hWnd, text, nullptr, MB_OK);
    }
    if ((mode & 0x2) && m_hWnd)
        EndDialog(IDCANCEL);
    return 0;
}

// RemoveDialogFrame strips style bits from the live window, so once it has run the style it saved
// beforehand decides whether the user may resize.
bool CKV_BeautyDialog::IsSizable()
{
    const DWORD style = (m_flags & KVBDLG_FLG_NO_DLGFRAME) && m_savedStyles.saved ? m_savedStyles.style : GetStyle();
    return (style & WS_THICKFRAME) != 0;
}

// Nonzero means the key was used up, and PreTranslateMessage then stops there. Only the space key
// is looked at, and OnSpaceKey gets the id of the focused control, or 0 when nothing has the
// focus.
int CKV_BeautyDialog::HandleKey(UINT key)
{
    if (key != VK_SPACE)
        return 0;
    HWND focus = ::GetFocus();
    return OnSpaceKey(focus ? ::GetDlgCtrlID(focus) : 0);
}

int CKV_BeautyDialog::OnSpaceKey(int)
{
    return 0;
}

// Returns the former state of just the named bits, so a caller can put them back later. With flags
// 0x5, bits 0x6 and clear set, the result is 0x4 and the flags become 0x1. It changes the word
// alone and neither repaints nor rebuilds anything.
UINT CKV_BeautyDialog::ModifyFlags(UINT bits, bool clear)
{
    const UINT old = m_flags & bits;
    if (clear)
        m_flags &= ~bits;
    else
        m_flags |= bits;
    return old;
}

bool CKV_BeautyDialog::InitAppearance(UINT flags, COLORREF background, CKV_DIB* bitmap, const RECT* source)
{
    // Replaces the whole flag word and has to come first, because the background, region and
    // button steps below read it.
    m_flags = flags;
    SetBackgroundColor(background);
    if (bitmap)
        SetBackgroundBitmap(bitmap, source);
    // The frame goes before the client region is worked out, since UpdateClientRegion measures the
    // margins of the frame that is left.
    if ((m_flags & KVBDLG_FLG_NO_DLGFRAME) && m_hWnd)
        RemoveDialogFrame();
    if ((m_flags & KVBDLG_FLG_NO_NONCLIENT) && m_hWnd)
        UpdateClientRegion();
    // Earlier system buttons are deleted inside, so a repeated call leaves no duplicates.
    CreateSystemButtons();
    // With WS_CLIPCHILDREN the dialog's own drawing leaves out the areas of its children, so
    // copying the back buffer to the window does not paint over them.
    if ((m_flags & KVBDLG_FLG_USE_CONTROL_BLITTING) && m_hWnd)
        ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(GetStyle() | WS_CLIPCHILDREN));
    return true;
}

// Applies only the parts whose option bit is set and leaves the others as they are. Results of the
// single steps are not passed on: 1 means there was a record, 0 that there was none.
int CKV_BeautyDialog::ApplyTemplate(const DialogTemplate* record)
{
    if (!record)
        return 0;
    const DWORD options = record->options;
    if (options & KVBDLG_OPT_PREINITGENERIC)
        SetGenericPlacement(&record->background);
    // Comes ahead of the sizing and the bitmaps because it replaces the flags they depend on;
    // SetVisibleWindowPos, for instance, adds margins only under KVBDLG_FLG_NO_NONCLIENT.
    if (options & KVBDLG_OPT_INIT)
        InitAppearance(record->flags, record->backgroundColor, nullptr, nullptr);
    if ((options & KVBDLG_OPT_MOVEWINDOW) && m_hWnd) {
        // Only the width and height of this rectangle are used; SWP_NOMOVE keeps the window where
        // it is.
        const RECT size = ClampSkinRect(record->reservedRect);
        SetVisibleWindowPos(nullptr, 0, 0, size.right - size.left, size.bottom - size.top,
                            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (options & KVBDLG_OPT_CAPTIONBARHEIGHT)
        SetCaptionHeight(record->captionbar);
    if (options & KVBDLG_OPT_CAPTIONFONT)
        SetCaptionFont(&record->caption);
    if (options & KVBDLG_OPT_BACKGROUNDDIB)
        SetBackgroundBitmap(record->backgroundDib, &record->backgroundplacement);
    if (options & KVBDLG_OPT_REGIONDIB)
        SetRegionBitmap(record->regionDib, &record->regionDIB);
    if (options & KVBDLG_OPT_REGIONCORNERS) {
        const SIZE limit = SkinExtentLimit();
        // Negative corner sizes become 0, and a 0 in either direction turns rounding off, because
        // UpdateWindowRegion needs both values to be nonzero.
        const SIZE corners{std::clamp<LONG>(record->regionCorners[0], 0, limit.cx),
                           std::clamp<LONG>(record->regionCorners[1], 0, limit.cy)};
        SetRegionCorners(&corners);
    }
    // The points are merely stored here; the polygon is built at the next UpdateWindowRegion,
    // which a size change triggers.
    if (options & KVBDLG_OPT_REGIONPOINTS)
        SetRegionPoints(&record->regionPoints);
    if ((options & KVBDLG_OPT_ENABLE_TOOLTIPS) && m_hWnd) {
        // Controls made later (the dialog INI's) become tools as they are created.
        m_toolTips = EnableToolTips(TRUE) != FALSE;
    }
    return 1;
}

// Returns the previous colour so that it can be restored. The brush always matches the stored
// colour, and with -1 there is none.
COLORREF CKV_BeautyDialog::SetBackgroundColor(COLORREF color)
{
    const COLORREF old = m_backgroundColor;
    if (m_backgroundBrush)
        ::DeleteObject(m_backgroundBrush);
    m_backgroundBrush = nullptr;
    m_backgroundColor = color;
    if (color != static_cast<COLORREF>(-1))
        m_backgroundBrush = ::CreateSolidBrush(color);
    return old;
}

// Takes the place and size of the visible part and adds the hidden margins around it. With margins
// of 4 left, 23 top, 4 right and 4 bottom, a visible part at (100, 100) of 200 by 150 gives a
// window at (96, 77) of 208 by 177. The final size is capped at the skin limit.
BOOL CKV_BeautyDialog::SetVisibleWindowPos(CWnd* after, int x, int y, int cx, int cy, UINT swpFlags)
{
    if (m_flags & KVBDLG_FLG_NO_NONCLIENT) {
        x -= m_margins.left;
        y -= m_margins.top;
        cx += m_margins.left + m_margins.right;
        cy += m_margins.top + m_margins.bottom;
    }
    const SIZE limit = SkinExtentLimit();
    return ::SetWindowPos(m_hWnd, BeautyHandle(after), x, y, std::min<int>(cx, limit.cx), std::min<int>(cy, limit.cy),
                          swpFlags);
}

// The reverse of SetVisibleWindowPos, in screen coordinates: the window rectangle less the margins
// that the client region cuts away.
void CKV_BeautyDialog::GetVisibleWindowRect(RECT* out)
{
    if (!out)
        return;
    ::GetWindowRect(m_hWnd, out);
    if (m_flags & KVBDLG_FLG_NO_NONCLIENT) {
        out->left += m_margins.left;
        out->top += m_margins.top;
        out->right -= m_margins.right;
        out->bottom -= m_margins.bottom;
    }
}

void CKV_BeautyDialog::SetSystemButtonOffset(const POINT* offset)
{
    if (offset)
        m_buttonOffset = *offset;
}

// The argument is a single flag bit that names the button. An unknown bit, or one not set in the
// flags, gives false.
bool CKV_BeautyDialog::GetSystemButton(int which, CWnd** button, int* controlId)
{
    CKV_UniButton* found = nullptr;
    switch (which) {
    case 0x80:
        found = m_closeButton;
        break;
    case 0x100:
        found = m_maximizeButton;
        break;
    case 0x200:
        found = m_restoreButton;
        break;
    case 0x400:
        found = m_minimizeButton;
        break;
    default:
        return false;
    }
    if (!(m_flags & static_cast<DWORD>(which)))
        return false;
    // May hand out null together with a true result, as when the button could not be created, so
    // callers have to check the pointer; the control id is left untouched in that case.
    if (button)
        *button = found;
    if (found && controlId)
        *controlId = found->GetDlgCtrlID();
    return true;
}

// Walks over the addresses of the members so that each one is set to null after its delete, which
// makes repeated calls harmless.
void CKV_BeautyDialog::DeleteSystemButtons()
{
    for (CKV_UniButton** slot : {&m_closeButton, &m_maximizeButton, &m_restoreButton, &m_minimizeButton}) {
        delete *slot;
        *slot = nullptr;
    }
}

// Makes the buttons the flags ask for, 10 by 10 pixels at provisional places near the top right
// corner; PositionSystemButtons arranges them later.
void CKV_BeautyDialog::CreateSystemButtons()
{
    DeleteSystemButtons();
    if (!m_hWnd)
        return;
    RECT rc{};
    GetClientRect(&rc);
    auto make = [&](int right) {
        auto* button = new CKV_UniButton;
        // The argument is the distance of the button's right edge from the client's right edge. In
        // a client 300 wide, 20 gives a button from x 270 to 280 and y 5 to 15.
        const RECT r{rc.right - right - 10, rc.top + 5, rc.right - right, rc.top + 15};
        const UINT id = static_cast<UINT>(GetFreeDialogItemId(m_hWnd));
        // On failure the object is freed at once and the member stays null, which the code that
        // uses these buttons checks for.
        if (!button->Create("", kBeautySystemButtonStyle, r, this, id)) {
            delete button;
            return static_cast<CKV_UniButton*>(nullptr);
        }
        // A button with the defaults: it knows its parent, so that its clicks are reported.
        button->InitButton(id, "", 0, 0);
        // This registration is what brings the button's clicks to OnButtonClicked.
        button->AddListenerWithMask(static_cast<CKV_UniButtonListener*>(this), 0);
        return button;
    };
    if (m_flags & KVBDLG_FLG_CLOSE_BUTTON)
        m_closeButton = make(20);
    // These two come as a pair, because a click on one hides it and shows the other in its place;
    // with just one of the flags set neither is made.
    if ((m_flags & KVBDLG_FLG_MAXIMIZE_BUTTON) && (m_flags & KVBDLG_FLG_RESTORE_BUTTON)) {
        m_maximizeButton = make(30);
        m_restoreButton = make(30);
    }
    if (m_flags & KVBDLG_FLG_MINIMIZE_BUTTON)
        m_minimizeButton = make(40);
}

// Places the close button by the stored offset from the top right corner and lines up the rest
// from it, so without a close button nothing moves. In a client 300 wide, a button 20 wide with
// offset (4, 3) goes to (276, 3).
void CKV_BeautyDialog::PositionSystemButtons()
{
    if (!m_closeButton || !m_closeButton->GetSafeHwnd() || !m_hWnd)
        return;
    RECT client{};
    GetClientRect(&client);
    RECT r{};
    m_closeButton->GetWindowRect(&r);
    const int width = r.right - r.left;
    ::SetWindowPos(m_closeButton->GetSafeHwnd(), nullptr, client.right - m_buttonOffset.x - width,
                   client.top + m_buttonOffset.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    const POINT none{0, 0};
    // Tracks the last button placed so far. The minimize button is aligned to the restore button
    // when the pair exists and directly to the close button otherwise.
    CKV_UniButton* leftmost = m_closeButton;
    if (m_maximizeButton && m_restoreButton) {
        // Both buttons of the pair are aligned to the close button with the same arguments, so
        // they share one spot.
        AlignWindow(m_maximizeButton->GetSafeHwnd(), m_closeButton->GetSafeHwnd(), 5, 6, false, &none);
        AlignWindow(m_restoreButton->GetSafeHwnd(), m_closeButton->GetSafeHwnd(), 5, 6, false, &none);
        leftmost = m_restoreButton;
    }
    if (m_minimizeButton)
        AlignWindow(m_minimizeButton->GetSafeHwnd(), leftmost->GetSafeHwnd(), 5, 6, false, &none);
}

void CKV_BeautyDialog::OnButtonClicked(CKV_Sender* sender, UINT, POINT)
{
    if (!sender || !m_hWnd)
        return;
    // The cast is unchecked: this listener must be attached only to objects that send themselves
    // as a CKV_UniButton.
    auto* button = static_cast<CKV_UniButton*>(sender->sender);
    if (!button)
        return;
    if (button == m_closeButton) {
        // Posted rather than sent, because closing can destroy the very button whose click is
        // still being handled.
        PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (button == m_maximizeButton) {
        m_maximizeButton->ShowWindow(SW_HIDE);
        // Sent, so the window already has its new size when PositionSystemButtons measures the
        // client area below.
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        if (m_restoreButton)
            m_restoreButton->ShowWindow(SW_SHOW);
        PositionSystemButtons();
    } else if (button == m_restoreButton) {
        m_restoreButton->ShowWindow(SW_HIDE);
        SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
        if (m_maximizeButton)
            m_maximizeButton->ShowWindow(SW_SHOW);
        PositionSystemButtons();
    } else if (button == m_minimizeButton) {
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (button->GetExtendedFlags() & KVB_XFLG_CLOSEBUTTON) {
        // A button other than the four system buttons can close the dialog too if it carries this
        // extended flag.
        PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}

// The dialog's own key handling gets the first look at a key press. With
// KVBDLG_FLG_DONOTSWALLOWKEYS the CDialog step is skipped, so keys such as Tab, Enter and Escape
// are not taken for dialog navigation and reach the focused control.
BOOL CKV_BeautyDialog::PreTranslateMessage(MSG* msg)
{
    if (!msg)
        return FALSE;
    if (msg->message == WM_KEYDOWN && (m_flags & KVBDLG_FLG_HANDLE_KEYS) && HandleKey(static_cast<UINT>(msg->wParam)))
        return TRUE;
    if (m_flags & KVBDLG_FLG_DONOTSWALLOWKEYS)
        return CWnd::PreTranslateMessage(msg);
    return CDialog::PreTranslateMessage(msg);
}

LRESULT CKV_BeautyDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == BeautyToolTipsMessage() && message != 0) {
        // Cleared before the update, so a child created from now on can post a fresh request.
        m_toolTipsPending = false;
        if (m_toolTips)
            EnableToolTips(TRUE);
        return 0;
    }
    // Listeners see the message ahead of the message map. If one claims it, its result is returned
    // and no handler below runs; the tool-tip message above is never offered.
    if (m_flags & KVBDLG_FLG_OFFER_MESSAGES) {
        LRESULT result = 0;
        CKV_Sender sender(static_cast<CDialog*>(this));
        if (NotifyEvent17(&sender, &result, message, wParam, lParam))
            return result;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Message handlers

LRESULT CKV_BeautyDialog::OnCreateMessage(WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(WM_CREATE, wParam, lParam);
}

LRESULT CKV_BeautyDialog::OnDestroyMessage(WPARAM wParam, LPARAM lParam)
{
    ReleaseLayout();
    // Forgotten so that a window created later gets its region set: UpdateClientRegion returns
    // early when the area equals the remembered one.
    m_clientRegionRect = RECT{};
    if (m_backgroundBrush)
        ::DeleteObject(m_backgroundBrush);
    m_backgroundBrush = nullptr;
    m_clientRegion.reset();
    m_backgroundCache.reset();
    // Deleted while the parent window still exists, before the default handling goes on with the
    // destruction.
    DeleteSystemButtons();
    return DefWindowProc(WM_DESTROY, wParam, lParam);
}

// The brush stays the dialog's property. Zero, which also results when the background colour is
// -1, means that no brush is supplied.
LRESULT CKV_BeautyDialog::OnReflectedCtlColorMessage(WPARAM, LPARAM)
{
    return (m_flags & KVBDLG_FLG_CUSTOMBKGND) ? reinterpret_cast<LRESULT>(m_backgroundBrush) : 0;
}

LRESULT CKV_BeautyDialog::OnMeasureItemMessage(WPARAM wParam, LPARAM lParam)
{
    if (m_flags & KVBDLG_FLG_MEASUREPOPUPITEMS)
        CKV_Menu::RouteMeasureItem(this, static_cast<int>(wParam), reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    return DefWindowProc(WM_MEASUREITEM, wParam, lParam);
}

// Has two separate ways of working. With control blitting the finished back buffer is copied to
// the window; otherwise the background is painted or copied from the cache, if wanted through a
// temporary layer.
LRESULT CKV_BeautyDialog::OnEraseBkgndMessage(WPARAM wParam, LPARAM lParam)
{
    HDC target = reinterpret_cast<HDC>(wParam);
    RECT client{};
    GetClientRect(&client);
    if (m_flags & KVBDLG_FLG_USE_CONTROL_BLITTING) {
        // Without a buffer there is nothing to copy, yet 1 is returned so that the system does not
        // erase with the class brush.
        if (!m_backBuffer.GetHDC())
            return 1;
        RECT clip{};
        ::GetClipBox(target, &clip);
        CDC buffer(m_backBuffer.GetHDC());
        DrawCaption(&buffer);
        // Visible children that draw through layers are redrawn immediately, before the buffer is
        // copied to the window below.
        for (const ControlInfo& info : m_controls) {
            CWnd* window = info.window;
            if (window && ::IsWindow(window->GetSafeHwnd()) && dynamic_cast<IMemoryDCDrawer*>(window) &&
                window->IsWindowVisible())
                window->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        }
        ::BitBlt(target, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, m_backBuffer.GetHDC(),
                 clip.left, clip.top, SRCCOPY);
        return 1;
    }
    // The default erase is left out when the solid fill covers the area anyway, and the message
    // then counts as handled.
    LRESULT result = 1;
    if (!(m_flags & KVBDLG_FLG_SOLIDERASEBKGND))
        result = DefWindowProc(WM_ERASEBKGND, wParam, lParam);
    std::unique_ptr<CKVDCLayer> temporary;
    HDC dc = target;
    // The picture and the caption are put together in memory and appear in one copy, which avoids
    // flicker. If the layer has no device context, drawing goes straight to the target.
    if (m_flags & KVBDLG_FLG_BACKBUFFERERASEBKGND) {
        temporary = std::make_unique<CKVDCLayer>(target, client, true);
        if (temporary->GetHDC())
            dc = temporary->GetHDC();
    }
    CDC drawing(dc);
    EraseBackground(&drawing, &client, nullptr, nullptr, true);
    if (temporary && temporary->GetHDC())
        temporary->BlitRect(target, client);
    return result;
}

LRESULT CKV_BeautyDialog::OnLButtonDownMessage(WPARAM wParam, LPARAM lParam)
{
    // A click on the dialog's own surface takes the focus away from the child that had it.
    if (m_flags & KVBDLG_FLG_HANDLE_FOCUS)
        SetFocus();
    return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
}

LRESULT CKV_BeautyDialog::OnMouseWheelMessage(WPARAM wParam, LPARAM lParam)
{
    if (!(m_flags & KVBDLG_FLG_MOUSE_REFLECT))
        return DefWindowProc(WM_MOUSEWHEEL, wParam, lParam);
    // The message carries screen coordinates, which are negative on a monitor left of or above the
    // main one, so both halves are read as signed values.
    const POINT screen{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (HWND under = ::WindowFromPoint(screen)) {
        // Widened with its sign: one notch backwards, -120, is still -120 when the receiver casts
        // the parameter back.
        const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
        ::SendMessageA(under, KVWM_MOUSEWHEEL_REFLECT, static_cast<WPARAM>(static_cast<INT_PTR>(delta)), 0);
    }
    return TRUE;
}

LRESULT CKV_BeautyDialog::OnNcPaintMessage(WPARAM wParam, LPARAM lParam)
{
    // The window region already hides the frame in this mode, so painting it would be wasted.
    if (m_flags & KVBDLG_FLG_NO_NONCLIENT)
        return 0;
    return DefWindowProc(WM_NCPAINT, wParam, lParam);
}

// Lets a window without a normal frame be moved and sized by its skin. KVBDLG_FLG_NO_DRAGNDROP
// overrules the flags that switch this on, and points outside the edge and caption zones keep the
// default answer.
LRESULT CKV_BeautyDialog::OnNcHitTestMessage(WPARAM wParam, LPARAM lParam)
{
    const LRESULT answer = DefWindowProc(WM_NCHITTEST, wParam, lParam);
    if ((m_flags & KVBDLG_FLG_NO_DRAGNDROP) ||
        !(m_flags & (KVBDLG_FLG_NO_NONCLIENT | KVBDLG_FLG_NO_DLGFRAME | KVBDLG_FLG_DRAGNDROP)))
        return answer;
    const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    RECT r{};
    GetVisibleWindowRect(&r);
    const int L = m_edges.left, T = m_edges.top, R = m_edges.right, B = m_edges.bottom;
    if (IsSizable()) {
        // Corners stand before sides because they overlap and the first match wins. With the
        // visible part starting at (100, 100) and edges of 3, the point (101, 101) lies in the top
        // left corner and in the left side, and must answer HTTOPLEFT.
        const struct {
            RECT area;
            LRESULT code;
        } zones[] = {
            {{r.left, r.top, r.left + L, r.top + T}, HTTOPLEFT},
            {{r.right - R, r.top, r.right, r.top + T}, HTTOPRIGHT},
            {{r.left, r.bottom - B, r.left + L, r.bottom}, HTBOTTOMLEFT},
            {{r.right - R, r.bottom - B, r.right, r.bottom}, HTBOTTOMRIGHT},
            {{r.left, r.top, r.left + L, r.bottom}, HTLEFT},
            {{r.left, r.top, r.right, r.top + T}, HTTOP},
            {{r.right - R, r.top, r.right, r.bottom}, HTRIGHT},
            {{r.left, r.bottom - B, r.right, r.bottom}, HTBOTTOM},
        };
        for (const auto& zone : zones)
            if (BeautyInside(zone.area, p))
                return zone.code;
    }
    // Tested after the edges, so with the defaults of 3 and 19 a sizable window has 3 rows for
    // sizing and 16 for dragging, while a fixed one has all 19 for dragging.
    const RECT caption{r.left, r.top, r.right, r.top + m_captionHeight};
    if (BeautyInside(caption, p))
        return HTCAPTION;
    return answer;
}

LRESULT CKV_BeautyDialog::OnSizeMessage(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProc(WM_SIZE, wParam, lParam);
    const int cx = static_cast<short>(LOWORD(lParam));
    const int cy = static_cast<short>(HIWORD(lParam));
    // Minimizing reports a size of 0 by 0; the buffer of the last real size is kept then.
    if ((m_flags & KVBDLG_FLG_USE_CONTROL_BLITTING) && cx > 0 && cy > 0) {
        HDC dc = ::GetDC(m_hWnd);
        const SIZE limit = SkinExtentLimit();
        // The new buffer has to exist before UpdateAfterSize, which paints the background into it.
        m_backBuffer.Create(dc, RECT{0, 0, std::min<int>(cx, limit.cx), std::min<int>(cy, limit.cy)}, 255, false);
        ::ReleaseDC(m_hWnd, dc);
    }
    UpdateAfterSize(cx, cy);
    return result;
}

// Brings whatever depends on the size up to date, in an order that matters: the ready picture
// first, then the window shape, then the buttons and children, and the repaint last.
void CKV_BeautyDialog::UpdateAfterSize(int cx, int cy)
{
    // Generic drawing fits the picture to the whole client area, so a new size changes it
    // everywhere. A plain picture sits at the top left and needs a repaint only if the layout asks
    // for one.
    bool repaint = (m_flags & KVBDLG_FLG_GENERICDRAWING) != 0;
    if (m_flags & KVBDLG_FLG_USE_CONTROL_BLITTING) {
        if (m_backBuffer.GetHDC()) {
            CDC buffer(m_backBuffer.GetHDC());
            const RECT all{0, 0, cx, cy};
            PaintBackground(&buffer, &all);
        }
    } else if ((m_flags & KVBDLG_FLG_CACHE_BACKGROUND) && m_hWnd && ::IsWindow(m_hWnd)) {
        RECT client{};
        GetClientRect(&client);
        HDC dc = ::GetDC(m_hWnd);
        CDC window(dc);
        CacheBackground(&window, &client, FALSE);
        ::ReleaseDC(m_hWnd, dc);
    }
    // Skipped without a shape, because UpdateWindowRegion would otherwise remove the region the
    // window has.
    if (m_regionBitmap || (m_cornerWidth && m_cornerHeight) || !m_regionPoints.empty())
        UpdateWindowRegion();
    if (m_flags & KVBDLG_FLG_NO_NONCLIENT)
        UpdateClientRegion();
    PositionSystemButtons();
    if (ApplyLayoutSize(cx, cy))
        repaint = true;
    if (repaint && m_hWnd)
        Invalidate(TRUE);
}

LRESULT CKV_BeautyDialog::OnActivateMessage(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProc(WM_ACTIVATE, wParam, lParam);
    const UINT state = LOWORD(wParam);
    if (m_captionFont) {
        // The colour is switched before the redraw: activation by click or by other means gives
        // the active colour, deactivation the inactive one.
        m_captionFont->SetTextColor(state == WA_ACTIVE || state == WA_CLICKACTIVE ? m_caption.fontcolor
                                                                                   : m_caption.inactivecolor);
        m_captionFont->SetBackgroundColor(m_caption.background);
        DrawCaption(nullptr);
    }
    CKV_Sender sender(static_cast<CDialog*>(this));
    // The high word of the parameter tells the listeners whether the window is minimized.
    NotifyEvent16(&sender, this, state, CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam) != 0);
    return result;
}

// Grows the maximized window by the edges so that these fall outside the work area. With edges of
// 3, a place of (0, 0) and a size of 1920 by 1080 become (-3, -3) and 1926 by 1086. The tracking
// limits grow by the same sums, so they do not hold back the larger size.
LRESULT CKV_BeautyDialog::OnGetMinMaxInfoMessage(WPARAM wParam, LPARAM lParam)
{
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    if (info && (m_flags & KVBDLG_FLG_NO_NONCLIENT)) {
        const int dx = m_edges.left + m_edges.right;
        const int dy = m_edges.top + m_edges.bottom;
        info->ptMaxPosition.x -= m_edges.left;
        info->ptMaxPosition.y -= m_edges.top;
        info->ptMaxSize.x += dx;
        info->ptMaxSize.y += dy;
        info->ptMinTrackSize.x += dx;
        info->ptMinTrackSize.y += dy;
        info->ptMaxTrackSize.x += dx;
        info->ptMaxTrackSize.y += dy;
    }
    return DefWindowProc(WM_GETMINMAXINFO, wParam, lParam);
}

LRESULT CKV_BeautyDialog::OnParentNotifyMessage(WPARAM wParam, LPARAM lParam)
{
    // A new child becomes a tool once its creation (and its object's hold on its window
    // procedure) is complete: the tools are brought up to date from the queue.
    if (LOWORD(wParam) == WM_CREATE && m_toolTips && !m_toolTipsPending) {
        // Holds back further requests until WindowProc has handled this one, so ten controls
        // created in a row cause one update instead of ten.
        m_toolTipsPending = true;
        PostMessage(BeautyToolTipsMessage(), 0, 0);
    }
    return DefWindowProc(WM_PARENTNOTIFY, wParam, lParam);
}

LRESULT CKV_BeautyDialog::OnSetTextMessage(WPARAM wParam, LPARAM lParam)
{
    // The default handling stores the new text first, since DrawCaption reads it back from the
    // window.
    const LRESULT result = DefWindowProc(WM_SETTEXT, wParam, lParam);
    DrawCaption(nullptr);
    CKV_Sender sender(static_cast<CDialog*>(this));
    NotifyEvent15(&sender, this);
    return result;
}

BOOL CKV_BeautyDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // The request of a tip (a popup of control id 0); a tool named by its window handle is asked
    // of the listeners with that window's control id.
    if (header && header->code == TTN_NEEDTEXTA && ::GetDlgCtrlID(header->hwndFrom) == 0) {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
        LRESULT answer = 0;
        bool answered = false;
        // Only with this flag does idFrom hold a window handle; for other tools no listener is
        // asked and the result is FALSE.
        if (info->uFlags & TTF_IDISHWND) {
            CKV_Sender sender(static_cast<CDialog*>(this));
            const UINT id = static_cast<UINT>(::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom)));
            answered = NotifyEvent19(&sender, id, header, &answer);
        }
        if (result)
            *result = answered ? TRUE : FALSE;
        // The request ends here even if no listener answered, so the base class does not see it.
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

// ---------------------------------------------------------------------------------------------
// Painting and shape

bool CKV_BeautyDialog::SetGenericPlacement(const BitmapPlacement* placement)
{
    if (!placement)
        return false;
    m_generic = *placement;
    return true;
}

void CKV_BeautyDialog::SetCaptionHeight(int height)
{
    RECT client{};
    if (m_hWnd)
        GetClientRect(&client);
    // A height outside the client area is ignored and the old one kept. Without a window the
    // rectangle is all zeros and only 0 passes, so this is to be called once the window exists.
    if (height >= client.top && height <= client.bottom)
        m_captionHeight = height;
}

// Keeps a copy of the chosen part, so the caller goes on owning the bitmap. A null source means
// the part chosen last time. The new picture replaces the old one only after clipping and copying
// have succeeded.
bool CKV_BeautyDialog::SetBackgroundBitmap(CKV_DIB* bitmap, const RECT* source)
{
    if (!bitmap)
        return false;
    RECT chosen{};
    if (!ClipRectToDIB(&chosen, bitmap, source ? source : &m_backgroundSource))
        return false;
    auto copy = std::make_unique<CKV_DIB>();
    if (!copy->CopyRect(bitmap, &chosen))
        return false;
    m_backgroundBitmap = std::move(copy);
    // Plain drawing uses the cropped copy, while generic drawing uses a layer with the whole
    // bitmap and needs this rectangle to find the part within it.
    m_backgroundSource = chosen;
    // Without a window there is no device context to build the layer from, so generic drawing
    // needs a call made while the window exists.
    if (!m_hWnd)
        return true;
    HDC windowDc = ::GetDC(m_hWnd);
    if (m_flags & KVBDLG_FLG_USE_CONTROL_BLITTING) {
        RECT client{};
        GetClientRect(&client);
        // Made anew before the picture layer, which is built from the buffer's device context; the
        // background is then painted in because the fresh buffer does not have it yet.
        m_backBuffer.Create(windowDc, client, 255, false);
        if (m_backBuffer.GetHDC()) {
            m_backgroundImage = std::make_unique<CKVDCLayer>(m_backBuffer.GetHDC(), bitmap);
            CDC buffer(m_backBuffer.GetHDC());
            PaintBackground(&buffer, &client);
        }
    } else {
        m_backgroundImage = std::make_unique<CKVDCLayer>(windowDc, static_cast<const CKV_DIB*>(bitmap), BYTE{255});
    }
    ::ReleaseDC(m_hWnd, windowDc);
    Invalidate(TRUE);
    return true;
}

// Fills the colour first, if both background flags are set, and puts the picture on top. A missing
// picture still counts as success; only a null argument gives false.
bool CKV_BeautyDialog::PaintBackground(CDC* dc, const RECT* rect)
{
    if (!dc || !rect)
        return false;
    if ((m_flags & KVBDLG_FLG_CUSTOMBKGND) && (m_flags & KVBDLG_FLG_SOLIDERASEBKGND))
        dc->FillSolidRect(rect, m_backgroundColor);
    if (!m_backgroundBitmap)
        return true;
    if (!(m_flags & KVBDLG_FLG_GENERICDRAWING)) {
        m_backgroundBitmap->Draw(dc->GetSafeHdc(), rect->left, rect->top);
        return true;
    }
    if (m_backgroundImage && m_backgroundImage->GetHDC()) {
        // Works on a copy, so the stored placement keeps its own source and raster operation.
        BitmapPlacement placement = m_generic;
        placement.source = m_backgroundSource;
        placement.ROP = SRCCOPY;
        if (BeautyIsEmpty(placement.source))
            return true;
        DrawImagePlacement(dc->GetSafeHdc(), *rect, m_backgroundImage->GetHDC(), placement);
    }
    return true;
}

void CKV_BeautyDialog::EraseBackground(CDC* dc, const RECT* client, const RECT* source, const RECT* destination,
                                       bool drawCaption)
{
    if (!dc || !client)
        return;
    // Chooses a picture that is ready to copy: the back buffer in blitting mode, else the cache if
    // it is switched on and present.
    HDC picture = nullptr;
    if (m_flags & KVBDLG_FLG_USE_CONTROL_BLITTING)
        picture = m_backBuffer.GetHDC();
    else if ((m_flags & KVBDLG_FLG_CACHE_BACKGROUND) && m_backgroundCache)
        picture = m_backgroundCache->GetHDC();
    // A copy takes its size from the source and only its corner from the destination: source (10,
    // 10, 60, 40) with a destination starting at (0, 0) copies 50 by 30 pixels there. Without a
    // ready picture neither is used and the whole client rectangle is painted.
    const RECT& from = source ? *source : *client;
    const RECT& to = destination ? *destination : *client;
    if (picture)
        ::BitBlt(dc->GetSafeHdc(), to.left, to.top, from.right - from.left, from.bottom - from.top, picture, from.left,
                 from.top, SRCCOPY);
    else
        PaintBackground(dc, client);
    if (drawCaption)
        DrawCaption(dc);
}

void CKV_BeautyDialog::CacheBackground(CDC* dc, const RECT* rect, BOOL copy)
{
    // Dropped before the checks, so a null or empty rectangle leaves no stale cache and
    // EraseBackground paints directly.
    m_backgroundCache.reset();
    if (!dc || !rect || BeautyIsEmpty(*rect))
        return;
    const RECT clamped = ClampSkinRect(*rect);
    m_backgroundCache = std::make_unique<CKVDCLayer>(dc->GetSafeHdc(), clamped, copy != FALSE);
    if (m_backgroundCache->GetHDC()) {
        CDC cache(m_backgroundCache->GetHDC());
        PaintBackground(&cache, &clamped);
    }
}

// Loads the font and takes over the record, then optionally the title from a control and a
// background for the letters. A font that fails to load leaves none at all, and DrawCaption then
// draws nothing.
BOOL CKV_BeautyDialog::SetCaptionFont(const CaptionTemplate* caption)
{
    if (!caption)
        return FALSE;
    m_captionFont = std::make_unique<CKVTexFontMapper>();
    // One byte longer than the record's field, so the path is terminated even if it fills that
    // field completely.
    char path[sizeof caption->path + 1] = {};
    std::memcpy(path, caption->path, sizeof caption->path);
    if (!m_captionFont->LoadFont(path)) {
        m_captionFont.reset();
        return FALSE;
    }
    m_captionFont->SetTextColor(caption->fontcolor);
    m_captionFont->SetBackgroundColor(caption->background);
    m_caption = *caption;
    if (!(m_caption.flags & KVBDLG_CFM_USEDIALOGTEXT)) {
        HWND control = m_hWnd ? ::GetDlgItem(m_hWnd, m_caption.ID) : nullptr;
        // The font and the record stay in force even though FALSE is returned.
        if (!control)
            return FALSE;
        char text[128] = {};
        ::GetWindowTextA(control, text, sizeof text);
        // Sends WM_SETTEXT, whose handler redraws the caption and tells the listeners.
        SetWindowText(text);
    }
    if ((m_caption.flags & KVBDLG_CFM_SETBACKGROUND) && m_caption.bitmap && m_hWnd) {
        // The layer starts at (0, 0) because the area keeps its own offset inside it: an area of
        // (10, 5, 110, 25) needs a layer of 110 by 25.
        const RECT area = ClampSkinRect(RECT{0, 0, m_caption.area.right, m_caption.area.bottom});
        HDC client = ::GetDC(m_hWnd);
        CKVDCLayer layer(client, area, false);
        if (layer.GetHDC()) {
            m_caption.bitmap->DrawPlaced(layer.GetHDC(), &m_caption.area, &m_caption.generic);
            m_captionFont->CaptureBackground(layer.GetHDC(), m_caption.area);
            m_captionFont->SetTransparentMode(1);
        }
        ::ReleaseDC(m_hWnd, client);
    }
    return TRUE;
}

// Draws into the given context, or directly into the window when it is null; only a context
// fetched here is released at the end.
void CKV_BeautyDialog::DrawCaption(CDC* dc)
{
    if (!m_captionFont || !m_hWnd)
        return;
    HDC target = dc ? dc->GetSafeHdc() : ::GetDC(m_hWnd);
    if (!target)
        return;
    char text[128] = {};
    ::GetWindowTextA(m_hWnd, text, sizeof text);
    POINT at{m_caption.position[0], m_caption.position[1]};
    // If the control named by the record exists, its top left corner replaces the stored position,
    // and its text replaces the window text unless the record asks for the dialog's text.
    if (HWND control = ::GetDlgItem(m_hWnd, m_caption.ID)) {
        RECT r{};
        ::GetWindowRect(control, &r);
        ScreenToClient(&r);
        if (m_caption.flags & KVBDLG_CFM_ERASECTRLBKGND) {
            CDC fill(target);
            fill.FillSolidRect(&r, m_caption.background);
        }
        at = POINT{r.left, r.top};
        if (!(m_caption.flags & KVBDLG_CFM_USEDIALOGTEXT))
            ::GetWindowTextA(control, text, sizeof text);
    }
    m_captionFont->DrawText(target, at.x, at.y, text, static_cast<int>(std::strlen(text)),
                            std::clamp<int>(m_caption.height, 0, SkinExtentLimit().cy));
    if (!dc)
        ::ReleaseDC(m_hWnd, target);
}

bool CKV_BeautyDialog::SetRegionBitmap(CKV_DIB* bitmap, const BitmapPlacement* placement)
{
    if (!bitmap || !placement)
        return false;
    auto copy = std::make_unique<CKV_DIB>();
    RECT source = placement->source;
    if (!copy->CopyRect(bitmap, &source))
        return false;
    m_regionBitmap = std::move(copy);
    m_regionPlacement = *placement;
    // The copy holds just the cropped part, so the source must start at zero: (20, 0, 60, 30)
    // becomes (0, 0, 40, 30).
    m_regionPlacement.source = RECT{0, 0, m_regionBitmap->Width(), m_regionBitmap->AbsHeight()};
    if (m_regionPlacement.ROP == 0)
        m_regionPlacement.ROP = SRCCOPY;
    UpdateWindowRegion();
    return true;
}

// A null size keeps the present corners and just rebuilds the region.
bool CKV_BeautyDialog::SetRegionCorners(const SIZE* size)
{
    if (size) {
        m_cornerWidth = size->cx;
        m_cornerHeight = size->cy;
    }
    UpdateWindowRegion();
    return true;
}

bool CKV_BeautyDialog::SetRegionPoints(const std::vector<PointAnchorRecord>* points)
{
    if (!points)
        return false;
    m_regionPoints = *points;
    return !m_regionPoints.empty();
}

// Builds the window shape from one source only: the bitmap comes before the corners and the
// corners before the points. Without a source, or when building fails, a null region is set and
// the window is a full rectangle again.
void CKV_BeautyDialog::UpdateWindowRegion()
{
    if (!m_hWnd)
        return;
    RECT bounds{};
    GetWindowRect(&bounds);
    ::OffsetRect(&bounds, -bounds.left, -bounds.top);
    // By now the rectangle starts at (0, 0), because window regions are measured from the window's
    // own corner and not from the screen's.
    bounds = ClampSkinRect(bounds);
    CRgn made;
    bool have = false;
    if (m_regionBitmap) {
        have = CreateRegionFromDIB(&made, bounds, m_generic.borders, m_regionBitmap.get(), &m_regionPlacement, 0xFF00FF,
                                   0x141414);
    } else if (m_cornerWidth && m_cornerHeight) {
        // The two sizes are the full axes of the corner ellipse, so a value of 10 rounds with a
        // radius of 5.
        have = made.Attach(::CreateRoundRectRgn(bounds.left, bounds.top, bounds.right, bounds.bottom, m_cornerWidth,
                                                m_cornerHeight)) != FALSE;
    } else if (!m_regionPoints.empty()) {
        POINT* points = nullptr;
        const int count = MakeAnchoredPoints(&points, m_regionPoints, bounds);
        if (count > 0 && points)
            have = made.Attach(::CreatePolygonRgn(points, count, WINDING)) != FALSE;
        // The point array was allocated by the helper and is released here whatever the outcome; a
        // null pointer does no harm.
        std::free(points);
    }
    // The window owns the region handed to it; this object keeps none of its own.
    m_windowRegion.Detach();
    ::SetWindowRgn(m_hWnd, have ? static_cast<HRGN>(made.Detach()) : nullptr, TRUE);
}

// Cuts the window down to its client area. A window of (100, 100, 308, 277) with its client at
// (104, 123, 304, 273) on the screen gives margins 4, 23, 4, 4 and a region of (4, 23, 204, 173).
// The margins are refreshed even when the region stays the same, as the visible-rectangle methods
// depend on them.
void CKV_BeautyDialog::UpdateClientRegion()
{
    if (!m_hWnd)
        return;
    RECT window{};
    RECT client{};
    GetWindowRect(&window);
    GetClientRect(&client);
    ClientToScreen(&client);
    m_margins = RECT{client.left - window.left, client.top - window.top, window.right - client.right,
                     window.bottom - client.bottom};
    const RECT area{m_margins.left, m_margins.top, m_margins.left + (client.right - client.left),
                    m_margins.top + (client.bottom - client.top)};
    // An unchanged area needs no new region, which saves a redraw of the window.
    if (::EqualRect(&area, &m_clientRegionRect))
        return;
    ::SetWindowRgn(m_hWnd, nullptr, FALSE);
    m_clientRegion.reset();
    // The system owns the region once SetWindowRgn has taken it, so it is not kept in
    // m_clientRegion.
    HRGN region = ::CreateRectRgn(area.left, area.top, area.right, area.bottom);
    ::SetWindowRgn(m_hWnd, region, TRUE);
    m_clientRegionRect = area;
}

// Strips the frame and shrinks the window to its old client size, so the usable area stays as
// large as before: a window of 208 by 177 with a client of 200 by 150 becomes 200 by 150.
void CKV_BeautyDialog::RemoveDialogFrame()
{
    RECT client{};
    GetClientRect(&client);
    // Saved just once; a second call would otherwise overwrite the original styles, which
    // IsSizable needs, with the stripped ones.
    if (!m_savedStyles.saved) {
        m_savedStyles.saved = true;
        m_savedStyles.style = GetStyle();
        m_savedStyles.exStyle = GetExStyle();
    }
    ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(GetStyle() & ~0xCC0080u));
    ::SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(GetExStyle() & ~0x301u));
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------------------------
// Back-buffer interface

bool CKV_BeautyDialog::UsesControlBlitting()
{
    return (m_flags & KVBDLG_FLG_USE_CONTROL_BLITTING) != 0;
}

// Brings one control up to date: it draws into its own layer, the layer is copied to the control's
// place in the back buffer, and the control's window is then redrawn at once. Does nothing outside
// control-blitting mode.
void CKV_BeautyDialog::BlitControl(IMemoryDCDrawer* control)
{
    if (!UsesControlBlitting() || !control)
        return;
    control->DrawToLayer();
    control->SetDirty(false);
    // A drawer need not be a window; one that is not has had its layer drawn but has no place in
    // the buffer.
    auto* window = dynamic_cast<CWnd*>(control);
    if (!window || !window->GetSafeHwnd())
        return;
    // A hidden control is left out, or its picture would show up in the background.
    if (m_backBuffer.GetHDC() && window->IsWindowVisible() && control->GetLayer() && control->GetLayer()->GetHDC()) {
        RECT r{};
        window->GetWindowRect(&r);
        ScreenToClient(&r);
        ::BitBlt(m_backBuffer.GetHDC(), r.left, r.top, r.right - r.left, r.bottom - r.top, control->GetLayer()->GetHDC(),
                 0, 0, SRCCOPY);
    }
    if (window->IsWindowVisible())
        window->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Repaints the whole background and not just the control's area, which also wipes the other
// controls' pictures from the buffer. The redraw that follows erases the window, and
// OnEraseBkgndMessage then has the visible layer-drawing children redraw themselves.
void CKV_BeautyDialog::RepaintBackgroundFor(IMemoryDCDrawer* control)
{
    if (!UsesControlBlitting() || !dynamic_cast<CWnd*>(control) || !m_hWnd)
        return;
    RECT client{};
    GetClientRect(&client);
    if (m_backBuffer.GetHDC()) {
        CDC buffer(m_backBuffer.GetHDC());
        PaintBackground(&buffer, &client);
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}
