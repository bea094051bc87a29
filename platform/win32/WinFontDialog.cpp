// The font dialog: a dialog of the window system over the face list, with the style, the size, the
// effects of CF_EFFECTS and a sample painted in the chosen font. The test hook's answer is entered
// into the shown dialog as a person would enter it.
#include "platform/win32/WinPrintFontDialog.h"

#include "platform/win32/WinCommonDialogInternal.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinDialogTemplate.h"
#include "platform/win32/WinDialogTexts.h"
#include "platform/win32/WinFontList.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinSystem.h"

#include <QFontDatabase>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

constexpr auto& ItemWinFontDialog = lwplatform::CommonDialogItem;
// SetFontDialogHook and ChooseFontA share this one object. As a local static it is built on the
// first call, so a hook entered while other statics are still being built finds it ready.
lwplatform::CommonDialogHook<lwplatform::FontDialogHandler>& HookWinFontDialog()
{
    static lwplatform::CommonDialogHook<lwplatform::FontDialogHandler> hook;
    return hook;
}

// The faces the dialog lists: one per name without regard to case, sorted.
// The dialog's own texts in the program's language: Dutch for a Dutch program, else English.
const char* FontDialogText(const char* english, const char* dutch)
{
    return PRIMARYLANGID(lwplatform::DialogTextLanguage()) == LANG_DUTCH ? dutch : english;
}

struct NamedColor {
    COLORREF color;
    const char* name;
    const char* dutch;
};

// The row number is also the row of the colour combo box: Fill adds the names in this order,
// ReadFields turns a chosen row back into a colour and ColorIndex does the reverse. Rows can be
// added or moved here, but the box has to stay unsorted.
constexpr std::array<NamedColor, 16> kBasicColorsWinFontDialog = {{
    {RGB(0, 0, 0), "Black", "Zwart"},
    {RGB(128, 0, 0), "Maroon", "Kastanjebruin"},
    {RGB(0, 128, 0), "Green", "Groen"},
    {RGB(128, 128, 0), "Olive", "Olijfgroen"},
    {RGB(0, 0, 128), "Navy", "Marineblauw"},
    {RGB(128, 0, 128), "Purple", "Paars"},
    {RGB(0, 128, 128), "Teal", "Blauwgroen"},
    {RGB(128, 128, 128), "Gray", "Grijs"},
    {RGB(192, 192, 192), "Silver", "Zilver"},
    {RGB(255, 0, 0), "Red", "Rood"},
    {RGB(0, 255, 0), "Lime", "Limoen"},
    {RGB(255, 255, 0), "Yellow", "Geel"},
    {RGB(0, 0, 255), "Blue", "Blauw"},
    {RGB(255, 0, 255), "Fuchsia", "Fuchsia"},
    {RGB(0, 255, 255), "Aqua", "Aqua"},
    {RGB(255, 255, 255), "White", "Wit"},
}};

// Offered in the drop-down list as far as they lie within the limits. The field can be typed in
// too, so 13 is a possible answer though it is not listed.
constexpr std::array<int, 16> kSizes = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// The styles in the order of StyleIndex, in English and in Dutch.
constexpr std::array<std::pair<const char*, const char*>, 4> kStyles = {
    {{"Regular", "Standaard"}, {"Italic", "Cursief"}, {"Bold", "Vet"}, {"Bold Italic", "Vet cursief"}}};
constexpr int kMaxPoints = 1638; // the largest size a 16-bit height in tenths of a point holds

// Lives on the stack of ChooseFontA for the whole run. The dialog window keeps a bare pointer to
// it, ReadFields updates it on the controls' notices, and after the dialog ChooseFontA builds the
// returned LOGFONTA from it.
struct FontState {
    DWORD flags = 0;
    std::vector<std::string> faces;
    std::string givenFace; // kept when no listed face is chosen
    int points = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    COLORREF color = 0;
    int minPoints = 1;
    int maxPoints = kMaxPoints;
    int dpi = 96;
    // Set by OK and by Cancel, and handed by reference to RunCommonDialog; `ok` is set by OK alone
    // and tells the two apart.
    bool ended = false;
    bool ok = false;
};

bool Effects(const FontState& s)
{
    return (s.flags & CF_EFFECTS) != 0;
}

int ScreenDpi()
{
    HDC dc = GetDC(nullptr);
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc)
        ReleaseDC(nullptr, dc);
    // A zero would end up as the divisor in PointsOfHeight, so a useless answer is replaced by 96.
    return dpi > 0 ? dpi : 96;
}

// The size in points of a given LOGFONTA height: a negative height is the character height, a
// positive one the cell height, which includes the font's internal leading.
int PointsOfHeight(const LOGFONTA& given, int dpi)
{
    // Height 0 asks for a default size, and INT32_MIN has no positive counterpart to negate to;
    // both get the 10 points FontState starts with.
    if (given.lfHeight == 0 || given.lfHeight == INT32_MIN)
        return 10;
    LONG height = given.lfHeight < 0 ? -given.lfHeight : given.lfHeight;
    // A cell height can be turned into a character height only by measuring the real font. A
    // height of 16 with 3 pixels of internal leading leaves 13. The probe is held to 4096 pixels
    // so that no giant font is made, and if the font or its metrics cannot be had, the cell height
    // itself is used.
    if (given.lfHeight > 0) {
        LOGFONTA probe = given;
        probe.lfHeight = std::min<LONG>(given.lfHeight, 4096);
        HFONT font = CreateFontIndirectA(&probe);
        HDC dc = GetDC(nullptr);
        if (font && dc) {
            HGDIOBJ old = SelectObject(dc, font);
            TEXTMETRICA tm{};
            if (GetTextMetricsA(dc, &tm))
                height = std::max<LONG>(probe.lfHeight - tm.tmInternalLeading, 1);
            // The old font goes back first, because DeleteObject refuses a font that a DC still
            // holds.
            SelectObject(dc, old);
        }
        if (dc)
            ReleaseDC(nullptr, dc);
        if (font)
            DeleteObject(font);
    }
    // MulDiv rounds to the nearest: 13 pixels at 96 dpi are 9.75, so 10 points. The cap on the
    // height keeps the product far from MulDiv's overflow answer.
    const int points = MulDiv(static_cast<int>(std::min<LONG>(height, 1 << 20)), 72, dpi);
    return std::clamp(points, 1, kMaxPoints);
}

// The reverse of PointsOfHeight: 10 points at 96 dpi are 13.33 pixels, so lfHeight becomes -13,
// and that reads back as 10 points. The negative sign asks for the character height, without
// internal leading.
LOGFONTA LogFontOf(const FontState& s, const std::string& face, int dpi)
{
    LOGFONTA lf{};
    lf.lfHeight = -MulDiv(s.points, dpi, 72);
    lf.lfWeight = s.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = s.italic ? 1 : 0;
    lf.lfUnderline = s.underline ? 1 : 0;
    lf.lfStrikeOut = s.strikeOut ? 1 : 0;
    // The structure starts zeroed and at most LF_FACESIZE - 1 bytes are copied, so the name stays
    // terminated; a longer one is cut.
    std::memcpy(lf.lfFaceName, face.data(), std::min<std::size_t>(face.size(), LF_FACESIZE - 1));
    return lf;
}

// The row number of the box is used as an index into `faces`, which holds because Fill adds them
// in that order and the box has no sorting style. With no row chosen CB_GETCURSEL gives -1 and the
// caller's face is returned, which may be empty.
std::string ChosenFace(HWND dialog, const FontState& s)
{
    const LRESULT index = SendDlgItemMessageA(dialog, FONT_FACE, CB_GETCURSEL, 0, 0);
    if (index >= 0 && index < static_cast<LRESULT>(s.faces.size()))
        return s.faces[static_cast<std::size_t>(index)];
    return s.givenFace;
}

// The typed or chosen size; nullopt when the field holds no size in range.
std::optional<int> SizeField(HWND dialog, const FontState& s)
{
    std::array<char, 16> text{};
    GetDlgItemTextA(dialog, FONT_SIZE, text.data(), static_cast<int>(text.size()));
    char* end = nullptr;
    const long value = std::strtol(text.data(), &end, 10);
    // The number must reach to the end of the text: "12pt" and an empty field are refused, while
    // leading blanks pass because strtol skips them.
    if (end == text.data() || *end != '\0')
        return std::nullopt;
    if (value < s.minPoints || value > s.maxPoints)
        return std::nullopt;
    return static_cast<int>(value);
}

// An index of -1, as FaceIndex and ColorIndex give for no match, clears the selection.
void Select(HWND dialog, int id, int index)
{
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Counts bold as 2 and italic as 1, so bold italic is 3, the last row of kStyles. ReadFields takes
// the number apart again with `>= 2` and `& 1`.
int StyleIndex(bool bold, bool italic)
{
    return (bold ? 2 : 0) + (italic ? 1 : 0);
}

// Matches exactly and gives -1 for a colour outside the table. The box then shows no choice and
// ReadFields leaves s.color as the caller gave it.
int ColorIndex(COLORREF color)
{
    for (std::size_t i = 0; i < kBasicColorsWinFontDialog.size(); ++i)
        if (kBasicColorsWinFontDialog[i].color == (color & 0xFFFFFFu))
            return static_cast<int>(i);
    return -1;
}

int FaceIndex(const FontState& s, const std::string& face)
{
    for (std::size_t i = 0; i < s.faces.size(); ++i)
        if (lwplatform::EqualsNoCase(s.faces[i], face))
            return static_cast<int>(i);
    return -1;
}

// The sample's place: inside the "Sample" group box.
RECT SampleRect(HWND dialog)
{
    RECT r{};
    HWND box = GetDlgItem(dialog, FONT_SAMPLE_BOX);
    if (!box)
        return r;
    // GetWindowRect answers in screen coordinates; the two corners are mapped as two points into
    // the dialog's own, which painting and InvalidateRect need.
    GetWindowRect(box, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    InflateRect(&r, -8, -8);
    r.top += 4;
    return r;
}

// Reads the fields into the state (the size only when valid) and repaints the sample.
void ReadFields(HWND dialog, FontState& s)
{
    const LRESULT style = SendDlgItemMessageA(dialog, FONT_STYLE, CB_GETCURSEL, 0, 0);
    if (style >= 0) {
        s.bold = style >= 2;
        s.italic = (style & 1) != 0;
    }
    // A half-typed or empty size leaves the last valid one in place, so the sample keeps a usable
    // font while a person types.
    if (const auto points = SizeField(dialog, s))
        s.points = *points;
    if (Effects(s)) {
        s.underline = IsDlgButtonChecked(dialog, FONT_UNDERLINE) == BST_CHECKED;
        s.strikeOut = IsDlgButtonChecked(dialog, FONT_STRIKEOUT) == BST_CHECKED;
        const LRESULT color = SendDlgItemMessageA(dialog, FONT_COLOR, CB_GETCURSEL, 0, 0);
        if (color >= 0 && color < static_cast<LRESULT>(kBasicColorsWinFontDialog.size()))
            s.color = kBasicColorsWinFontDialog[static_cast<std::size_t>(color)].color;
    }
    const RECT sample = SampleRect(dialog);
    InvalidateRect(dialog, &sample, TRUE);
}

void PaintSample(HWND dialog, const FontState& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dialog, &ps);
    if (dc) {
        const LOGFONTA lf = LogFontOf(s, ChosenFace(dialog, s), s.dpi);
        HFONT font = CreateFontIndirectA(&lf);
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, Effects(s) ? s.color : GetSysColor(COLOR_WINDOWTEXT));
        RECT r = SampleRect(dialog);
        DrawTextA(dc, "AaBbYyZz", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        SelectObject(dc, old);
        if (font)
            DeleteObject(font);
    }
    EndPaint(dialog, &ps);
}

void Fill(HWND dialog, FontState& s)
{
    for (const std::string& face : s.faces)
        SendDlgItemMessageA(dialog, FONT_FACE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
    // A given face that is not in the list selects nothing, and ChosenFace then goes on returning
    // s.givenFace. OK therefore keeps a font that is not installed.
    Select(dialog, FONT_FACE, FaceIndex(s, s.givenFace));
    for (const auto& [english, dutch] : kStyles)
        SendDlgItemMessageA(dialog, FONT_STYLE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FontDialogText(english, dutch)));
    Select(dialog, FONT_STYLE, StyleIndex(s.bold, s.italic));
    for (int size : kSizes)
        if (size >= s.minPoints && size <= s.maxPoints)
            SendDlgItemMessageA(dialog, FONT_SIZE, CB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(std::to_string(size).c_str()));
    SetDlgItemInt(dialog, FONT_SIZE, static_cast<UINT>(s.points), FALSE);
    if (!Effects(s))
        return;
    CheckDlgButton(dialog, FONT_UNDERLINE, s.underline ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, FONT_STRIKEOUT, s.strikeOut ? BST_CHECKED : BST_UNCHECKED);
    for (const NamedColor& c : kBasicColorsWinFontDialog)
        SendDlgItemMessageA(dialog, FONT_COLOR, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FontDialogText(c.name, c.dutch)));
    Select(dialog, FONT_COLOR, ColorIndex(s.color));
}

INT_PTR CALLBACK FontDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        Fill(dialog, *reinterpret_cast<FontState*>(lParam));
        return TRUE;
    }
    // Messages that reach the window before WM_INITDIALOG, WM_SETFONT for one, find no state yet
    // and are left to the default handling.
    auto* s = reinterpret_cast<FontState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (!s)
        return FALSE;
    if (message == WM_PAINT) {
        PaintSample(dialog, *s);
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wParam)) {
    case FONT_SIZE:
        if (HIWORD(wParam) == CBN_SELCHANGE) {
            // The list's choice reaches the field after this notice: put it there now.
            const LRESULT index = SendDlgItemMessageA(dialog, FONT_SIZE, CB_GETCURSEL, 0, 0);
            std::array<char, 16> text{};
            // The text is fetched only when it fits with its terminating zero, since CB_GETLBTEXT
            // is not told the size of the buffer.
            if (index >= 0 && SendDlgItemMessageA(dialog, FONT_SIZE, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0) <
                                  static_cast<LRESULT>(text.size())) {
                SendDlgItemMessageA(dialog, FONT_SIZE, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                    reinterpret_cast<LPARAM>(text.data()));
                SetDlgItemTextA(dialog, FONT_SIZE, text.data());
            }
        }
        ReadFields(dialog, *s);
        return TRUE;
    case FONT_FACE:
    case FONT_STYLE:
    case FONT_COLOR:
    case FONT_UNDERLINE:
    case FONT_STRIKEOUT:
        ReadFields(dialog, *s);
        return TRUE;
    case IDOK:
        ReadFields(dialog, *s);
        // A face must be chosen (or kept from the caller) and the size must be a number in range.
        if (ChosenFace(dialog, *s).empty() || !SizeField(dialog, *s)) {
            // The dialog stays open, with the focus on what is missing; the face comes first when
            // both are.
            SetFocus(GetDlgItem(dialog, ChosenFace(dialog, *s).empty() ? FONT_FACE : FONT_SIZE));
            return TRUE;
        }
        // Taken while the controls still exist: ChooseFontA reads the face from here once the
        // dialog is gone.
        s->givenFace = ChosenFace(dialog, *s);
        s->ok = true;
        s->ended = true;
        return TRUE;
    case IDCANCEL:
        s->ended = true;
        return TRUE;
    default:
        return FALSE;
    }
}

std::vector<BYTE> FontDialogTemplate(bool effects)
{
    using lwplatform::DialogText;
    using lwplatform::DialogTextOf;
    lwplatform::DialogDescription d = lwplatform::CommonDialogFrame(FontDialogText("Font", "Lettertype"), 264, 168);
    // No CBS_SORT here: row numbers are used as indices into the faces, styles and colours.
    const DWORD list = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP;
    d.items = {
        ItemWinFontDialog("Static", 0xFFFF, FontDialogText("&Font:", "&Lettertype:"), SS_LEFT, 6, 6, 110, 8),
        ItemWinFontDialog("ComboBox", FONT_FACE, "", list, 6, 16, 110, 140),
        ItemWinFontDialog("Static", 0xFFFF, FontDialogText("Font st&yle:", "S&tijl:"), SS_LEFT, 122, 6, 70, 8),
        ItemWinFontDialog("ComboBox", FONT_STYLE, "", list, 122, 16, 70, 80),
        ItemWinFontDialog("Static", 0xFFFF, FontDialogText("&Size:", "&Grootte:"), SS_LEFT, 198, 6, 60, 8),
        ItemWinFontDialog("ComboBox", FONT_SIZE, "", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 198, 16,
             60, 120),
        ItemWinFontDialog("Button", FONT_SAMPLE_BOX, FontDialogText("Sample", "Voorbeeld"), BS_GROUPBOX, 122, 40, 136, 60),
        ItemWinFontDialog("Button", IDOK, DialogTextOf(DialogText::Ok), BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 152, 148,
                          50, 14),
        ItemWinFontDialog("Button", IDCANCEL, DialogTextOf(DialogText::Cancel), BS_PUSHBUTTON | WS_TABSTOP, 208, 148, 50,
                          14),
    };
    if (effects) {
        d.items.push_back(ItemWinFontDialog("Button", 0xFFFF, FontDialogText("Effects", "Effecten"), BS_GROUPBOX, 6, 40,
                                            110, 70));
        d.items.push_back(ItemWinFontDialog("Button", FONT_STRIKEOUT, FontDialogText("Stri&keout", "&Doorhalen"),
                                            BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 12, 52, 90, 10));
        d.items.push_back(ItemWinFontDialog("Button", FONT_UNDERLINE, FontDialogText("&Underline", "&Onderstrepen"),
                                            BS_AUTOCHECKBOX | WS_TABSTOP, 12, 66, 90, 10));
        d.items.push_back(ItemWinFontDialog("Static", 0xFFFF, FontDialogText("&Color:", "&Kleur:"), SS_LEFT, 12, 80, 90, 8));
        d.items.push_back(ItemWinFontDialog("ComboBox", FONT_COLOR, "", list, 12, 90, 96, 120));
    }
    return lwplatform::BuildDialogTemplate(d);
}

// Enters the hook's answer as a person would: a face that is not listed cancels.
void EnterAnswer(HWND dialog, FontState& s, const std::optional<lwplatform::FontDialogChoice>& answer)
{
    const auto press = [dialog](int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); };
    // Selecting a row by message raises no notice of its own, unlike a person's click, so the
    // notice is sent to the dialog by hand.
    const auto changed = [dialog](int id, UINT code) {
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, static_cast<int>(code)),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    };
    const int face = answer ? FaceIndex(s, answer->face) : -1;
    if (face < 0) {
        press(IDCANCEL);
        return;
    }
    Select(dialog, FONT_FACE, face);
    changed(FONT_FACE, CBN_SELCHANGE);
    Select(dialog, FONT_STYLE, StyleIndex(answer->bold, answer->italic));
    changed(FONT_STYLE, CBN_SELCHANGE);
    SetDlgItemTextA(dialog, FONT_SIZE, std::to_string(answer->points).c_str());
    changed(FONT_SIZE, CBN_EDITCHANGE);
    if (Effects(s)) {
        // The boxes toggle themselves on a click, so one is sent just where the shown state
        // differs from the answer.
        if ((IsDlgButtonChecked(dialog, FONT_UNDERLINE) == BST_CHECKED) != answer->underline)
            press(FONT_UNDERLINE);
        if ((IsDlgButtonChecked(dialog, FONT_STRIKEOUT) == BST_CHECKED) != answer->strikeOut)
            press(FONT_STRIKEOUT);
        const int color = ColorIndex(answer->color);
        if (color >= 0) {
            Select(dialog, FONT_COLOR, color);
            changed(FONT_COLOR, CBN_SELCHANGE);
        }
    }
    // Runs through the same check as a person's OK: a size out of range leaves `ended` false.
    press(IDOK);
}

bool RunFontDialog(HWND owner, const LOGFONTA& given, FontState& s, const lwplatform::FontDialogHandler& hook)
{
    std::function<void(HWND)> enterAnswer;
    if (hook) {
        enterAnswer = [&](HWND dialog) {
            lwplatform::FontDialogRequest request;
            request.owner = owner;
            request.flags = s.flags;
            request.logFont = given;
            request.face = lwplatform::FaceNameOf(given);
            request.color = s.color;
            EnterAnswer(dialog, s, hook(request));
        };
    }
    return lwplatform::RunCommonDialog(owner, FontDialogTemplate(Effects(s)), FontDialogProc,
                                       reinterpret_cast<LPARAM>(&s), s.ended, enterAnswer) &&
           s.ok;
}

} // namespace

namespace lwplatform {

FontDialogHandler SetFontDialogHook(FontDialogHandler hook)
{
    return HookWinFontDialog().Set(std::move(hook));
}

// A name that fills all of lfFaceName has no terminating zero. The search is bounded by
// LF_FACESIZE, so such a name comes back in full length instead of reading on past the array.
std::string FaceNameOf(const LOGFONTA& font)
{
    const void* end = std::memchr(font.lfFaceName, 0, LF_FACESIZE);
    const std::size_t n = end ? static_cast<std::size_t>(static_cast<const CHAR*>(end) - font.lfFaceName) : LF_FACESIZE;
    return std::string(font.lfFaceName, n);
}

} // namespace lwplatform

BOOL ChooseFontA(LPCHOOSEFONTA request)
{
    if (!lwplatform::AcceptCommonDialogRecord(request, {CHOOSEFONTA_SIZE_32, sizeof(CHOOSEFONTA)}))
        return FALSE;
    if (!request->lpLogFont) {
        lwplatform::SetCommonDialogError(CDERR_INITIALIZATION);
        return FALSE;
    }
    const lwplatform::FontDialogHandler hook = HookWinFontDialog().Get();
    if (!hook && !lwplatform::ModalWindowCanBeAnswered())
        return FALSE; // nobody to answer: Cancel, error 0

    // A copy, since *lpLogFont is overwritten at the end; a cancelled dialog leaves the caller's
    // record as it was.
    const LOGFONTA given = *request->lpLogFont;
    FontState s;
    s.flags = request->Flags;
    s.faces = lwplatform::FaceNames();
    s.dpi = ScreenDpi();
    s.color = (s.flags & CF_EFFECTS) ? request->rgbColors & 0xFFFFFFu : 0;
    // Limits that are below 1 or the wrong way round are ignored, and 1 to kMaxPoints stays.
    // Capping both ends alike keeps their order, which std::clamp demands.
    if ((s.flags & CF_LIMITSIZE) && request->nSizeMin >= 1 && request->nSizeMin <= request->nSizeMax) {
        s.minPoints = std::min(request->nSizeMin, kMaxPoints);
        s.maxPoints = std::min(request->nSizeMax, kMaxPoints);
    }
    if (s.flags & CF_INITTOLOGFONTSTRUCT) {
        s.givenFace = lwplatform::FaceNameOf(given);
        s.points = PointsOfHeight(given, s.dpi);
        // The dialog knows just two weights: 600 counts as bold and comes back as 700, 500 counts
        // as normal and comes back as 400.
        s.bold = given.lfWeight > FW_MEDIUM;
        s.italic = given.lfItalic != 0;
        s.underline = Effects(s) && given.lfUnderline != 0;
        s.strikeOut = Effects(s) && given.lfStrikeOut != 0;
    }
    s.points = std::clamp(s.points, s.minPoints, s.maxPoints);
    if (!RunFontDialog(request->hwndOwner, given, s, hook))
        return FALSE;

    LOGFONTA chosen = LogFontOf(s, s.givenFace, s.dpi);
    // The dialog showed no boxes for these, so the caller's values pass through when it gave a
    // font to start from.
    if (!Effects(s)) {
        chosen.lfUnderline = (s.flags & CF_INITTOLOGFONTSTRUCT) ? given.lfUnderline : 0;
        chosen.lfStrikeOut = (s.flags & CF_INITTOLOGFONTSTRUCT) ? given.lfStrikeOut : 0;
    }
    // Fields the dialog has no control for are handed back unchanged; without the flag they keep
    // the zeros of LogFontOf.
    if (s.flags & CF_INITTOLOGFONTSTRUCT) {
        chosen.lfCharSet = given.lfCharSet;
        chosen.lfOutPrecision = given.lfOutPrecision;
        chosen.lfClipPrecision = given.lfClipPrecision;
        chosen.lfQuality = given.lfQuality;
        chosen.lfPitchAndFamily = given.lfPitchAndFamily;
    }
    *request->lpLogFont = chosen;
    request->iPointSize = s.points * 10;
    request->nFontType = static_cast<WORD>(SCREEN_FONTTYPE | (s.bold ? BOLD_FONTTYPE : REGULAR_FONTTYPE) |
                                           (s.italic ? ITALIC_FONTTYPE : 0u));
    if (Effects(s))
        request->rgbColors = s.color;
    return TRUE;
}
