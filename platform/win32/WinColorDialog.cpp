// The colour chooser: the test hook, or a modal dialog made by the dialog manager. The dialog paints
// 48 basic and the 16 custom colours as swatches and the current colour as a sample; a click on a
// swatch makes it the current colour, and the Red, Green and Blue fields (0 to 255) show and change
// it. OK (or Enter) answers the current colour, Cancel, Esc or closing the window cancel.
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinCommonDialogInternal.h"

#include "platform/win32/WinControls.h"
#include "platform/win32/WinDialogTemplate.h"
#include "platform/win32/WinDialogTexts.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinModal.h"

#include <algorithm>
#include <array>

namespace {

constexpr auto& ItemWinColorDialog = lwplatform::CommonDialogItem;
// The hook is built on first use and shared by SetColorDialogHook, which sets it, and
// ChooseColorA, which reads it.
lwplatform::CommonDialogHook<lwplatform::ColorDialogHandler>& HookWinColorDialog()
{
    static lwplatform::CommonDialogHook<lwplatform::ColorDialogHandler> hook;
    return hook;
}

// Listed row by row, eight to a row, so index 8 (pure red) starts the second row. The position
// here is the swatch index that SwatchRect and SwatchColor use.
constexpr std::array<COLORREF, 48> kBasicColors = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),
    RGB(128, 255, 255), RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255),
    RGB(255, 0, 0),     RGB(255, 255, 0),   RGB(128, 255, 0),   RGB(0, 255, 64),
    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192), RGB(255, 0, 255),
    RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),
    RGB(128, 0, 0),     RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),
    RGB(0, 0, 255),     RGB(0, 0, 160),     RGB(128, 0, 128),   RGB(128, 0, 255),
    RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),      RGB(0, 64, 64),
    RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128),
    RGB(64, 128, 128),  RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255),
};

// Swatch geometry in client pixels: 8 columns; 6 rows of basic colours, then 2 of custom ones.
constexpr int kColumns = 8;
constexpr int kBasicRows = 6;
constexpr int kCellWidth = 22;
constexpr int kCellHeight = 18;
constexpr int kLeft = 10;
constexpr int kBasicTop = 10;
// Comes to 10 + 6 * 18 + 24 = 142. The extra 24 pixels hold the "Custom colors:" label, which
// Paint draws from 124 to 140.
constexpr int kCustomTop = kBasicTop + kBasicRows * kCellHeight + 24;
constexpr RECT kSampleRect{200, 10, 330, 80};

// Owned by ChooseColorA for the length of the modal call; the dialog procedure reaches it through
// the pointer kept in DWLP_USER.
struct ColorState {
    COLORREF current = 0;
    std::array<COLORREF, 16> custom{};
    bool filling = false; // the fields are being written from the current colour
};

// Indexes 0 to 47 are the basic colours and 48 to 63 the custom ones. Index 50 is cell 2 of the
// custom block: x = 10 + 2 * 22 = 54, y = 142, giving the box 54, 142, 72, 156. The 4 pixels taken
// off each cell are the gap between swatches.
RECT SwatchRect(int index)
{
    const int top = index < 48 ? kBasicTop : kCustomTop;
    const int cell = index < 48 ? index : index - 48;
    const int x = kLeft + (cell % kColumns) * kCellWidth;
    const int y = top + (cell / kColumns) * kCellHeight;
    return RECT{x, y, x + kCellWidth - 4, y + kCellHeight - 4};
}

// The index is not checked here: it must be 0 to 63, as Paint's loop and a non-negative SwatchAt
// result are.
COLORREF SwatchColor(const ColorState& s, int index)
{
    return index < 48 ? kBasicColors[static_cast<std::size_t>(index)] : s.custom[static_cast<std::size_t>(index - 48)];
}

// Tests the same rectangles that are painted, so a click in a gap hits nothing: swatch 0 covers x
// 10 to 27 and swatch 1 starts at 32.
int SwatchAt(POINT p)
{
    for (int i = 0; i < 64; ++i) {
        const RECT r = SwatchRect(i);
        if (PtInRect(&r, p))
            return i;
    }
    return -1;
}

// Writing an edit field sends EN_CHANGE back to the dialog. Without the filling flag, going from
// black to (255, 128, 0) would read the fields after red was written, while green still showed 0,
// and overwrite the current colour before its green was shown.
void FillFields(HWND dialog, ColorState& s)
{
    s.filling = true;
    SetDlgItemInt(dialog, COLOR_RED, GetRValue(s.current), FALSE);
    SetDlgItemInt(dialog, COLOR_GREEN, GetGValue(s.current), FALSE);
    SetDlgItemInt(dialog, COLOR_BLUE, GetBValue(s.current), FALSE);
    s.filling = false;
}

// A field's value, limited to 0 … 255; an empty or non-numeric field counts as 0.
int FieldValue(HWND dialog, int id)
{
    BOOL ok = FALSE;
    const UINT value = GetDlgItemInt(dialog, id, &ok, FALSE);
    // Limited while still unsigned, so a huge number becomes 255 and not a negative int.
    return ok ? static_cast<int>(std::min<UINT>(value, 255)) : 0;
}

// Takes the colour from the fields without writing them back, so typing is not disturbed: a typed
// 300 stays visible while 255 is used. Only the sample needs repainting.
void ReadFields(HWND dialog, ColorState& s)
{
    s.current = RGB(FieldValue(dialog, COLOR_RED), FieldValue(dialog, COLOR_GREEN), FieldValue(dialog, COLOR_BLUE));
    const RECT sample = kSampleRect;
    InvalidateRect(dialog, &sample, FALSE);
}

// The edge is drawn one pixel outside the filled area, which fits in the 4-pixel gap between
// swatches. The rectangle is taken by value, so inflating it leaves the caller's alone.
void FillBox(HDC dc, RECT r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    InflateRect(&r, 1, 1);
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
}

void Paint(HWND dialog, const ColorState& s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dialog, &ps);
    if (dc) {
        // A device context does not start with the dialog's font, so the label would otherwise not
        // match the controls.
        HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        RECT label{kLeft, kCustomTop - 18, kLeft + kColumns * kCellWidth, kCustomTop - 2};
        DrawTextA(dc, "Custom colors:", -1, &label, DT_LEFT | DT_SINGLELINE | DT_BOTTOM | DT_NOPREFIX);
        for (int i = 0; i < 64; ++i)
            FillBox(dc, SwatchRect(i), SwatchColor(s, i));
        FillBox(dc, kSampleRect, s.current);
        SelectObject(dc, oldFont);
    }
    // Called even without a device context, to pair with BeginPaint.
    EndPaint(dialog, &ps);
}

// TRUE means the message was handled; FALSE leaves it to the dialog manager's default handling.
INT_PTR CALLBACK ColorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        auto* s = reinterpret_cast<ColorState*>(lParam);
        FillFields(dialog, *s);
        // The first field takes the focus with its text selected, so typing replaces it.
        HWND red = GetDlgItem(dialog, COLOR_RED);
        SetFocus(red);
        SendMessageA(red, EM_SETSEL, 0, -1);
        // FALSE tells the dialog manager to keep the focus set here.
        return FALSE;
    }
    // Null for messages that arrive before WM_INITDIALOG has stored the pointer.
    auto* s = reinterpret_cast<ColorState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (!s)
        return FALSE;
    switch (message) {
    case WM_PAINT:
        Paint(dialog, *s);
        return TRUE;
    case WM_LBUTTONDOWN: {
        const int swatch = SwatchAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (swatch < 0)
            return FALSE;
        s->current = SwatchColor(*s, swatch);
        // This write does not go through ReadFields, because the filling flag blocks it, so the
        // sample is invalidated separately below.
        FillFields(dialog, *s);
        const RECT sample = kSampleRect;
        InvalidateRect(dialog, &sample, FALSE);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case COLOR_RED:
        case COLOR_GREEN:
        case COLOR_BLUE:
            if (HIWORD(wParam) == EN_CHANGE && !s->filling)
                ReadFields(dialog, *s);
            return TRUE;
        case IDOK:
            // Reads the fields once more, so the answer is what they hold when the dialog closes.
            ReadFields(dialog, *s);
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            // The current colour may have changed by now, but RunColorDialog returns false for
            // this result and ChooseColorA then drops the state.
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

// The dialog's own texts in the program's language: Dutch for a Dutch program, else English.
const char* ColorDialogText(const char* english, const char* dutch)
{
    // Compares the primary language only, so every regional form of Dutch gets the Dutch text.
    return PRIMARYLANGID(lwplatform::DialogTextLanguage()) == LANG_DUTCH ? dutch : english;
}

std::vector<BYTE> ColorDialogTemplate()
{
    using lwplatform::DialogText;
    using lwplatform::DialogTextOf;
    lwplatform::DialogDescription d = lwplatform::CommonDialogFrame(ColorDialogText("Color", "Kleur"), 228, 134);
    const DWORD field = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    // Order matters: a label's mnemonic moves the focus to the next control that can take it, so
    // each label stands right before its field. These positions are in dialog units, unlike the
    // swatches' pixels.
    d.items = {
        ItemWinColorDialog("Static", 0xFFFF, ColorDialogText("&Red:", "&Rood:"), SS_RIGHT, 132, 58, 40, 8),
        ItemWinColorDialog("Edit", COLOR_RED, "", field | WS_GROUP, 176, 56, 28, 12),
        ItemWinColorDialog("Static", 0xFFFF, ColorDialogText("&Green:", "&Groen:"), SS_RIGHT, 132, 74, 40, 8),
        ItemWinColorDialog("Edit", COLOR_GREEN, "", field, 176, 72, 28, 12),
        ItemWinColorDialog("Static", 0xFFFF, ColorDialogText("&Blue:", "&Blauw:"), SS_RIGHT, 132, 90, 40, 8),
        ItemWinColorDialog("Edit", COLOR_BLUE, "", field, 176, 88, 28, 12),
        ItemWinColorDialog("Button", IDOK, DialogTextOf(DialogText::Ok), BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 116,
                           114, 50, 14),
        ItemWinColorDialog("Button", IDCANCEL, DialogTextOf(DialogText::Cancel), BS_PUSHBUTTON | WS_TABSTOP, 172, 114,
                           50, 14),
    };
    return lwplatform::BuildDialogTemplate(d);
}

bool RunColorDialog(HWND owner, ColorState& state)
{
    const std::vector<BYTE> bytes = ColorDialogTemplate();
    // The template bytes and the state must outlive the dialog; they do, as this call returns only
    // once it has closed. A dialog that could not be made gives a result other than IDOK and so
    // counts as cancelled.
    const INT_PTR result = DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), owner,
                                                   ColorDialogProc, reinterpret_cast<LPARAM>(&state));
    return result == IDOK;
}

} // namespace

namespace lwplatform {

ColorDialogHandler SetColorDialogHook(ColorDialogHandler hook)
{
    return HookWinColorDialog().Set(std::move(hook));
}

} // namespace lwplatform

BOOL ChooseColorA(LPCHOOSECOLORA request)
{
    if (!lwplatform::AcceptCommonDialogRecord(request, {36, sizeof(CHOOSECOLORA)}))
        return FALSE;
    // Required because 16 colours are read from this array below.
    if (!request->lpCustColors) {
        lwplatform::SetCommonDialogError(CDERR_INITIALIZATION);
        return FALSE;
    }
    lwplatform::ColorDialogRequest asked;
    asked.owner = request->hwndOwner;
    asked.flags = request->Flags;
    // Without CC_RGBINIT the choice starts at black; the mask keeps just the red, green and blue
    // bytes.
    asked.initial = (request->Flags & CC_RGBINIT) ? request->rgbResult & 0xFFFFFFu : 0;
    asked.customColors.assign(request->lpCustColors, request->lpCustColors + 16);

    const lwplatform::ColorDialogHandler hook = HookWinColorDialog().Get();
    std::optional<COLORREF> answer;
    // A hook replaces the dialog entirely. With no hook and no way to answer a modal window, the
    // answer stays empty and the call returns FALSE as for a cancel.
    if (hook) {
        answer = hook(asked);
    } else if (lwplatform::ModalWindowCanBeAnswered()) {
        ColorState state;
        state.current = asked.initial;
        std::copy(asked.customColors.begin(), asked.customColors.end(), state.custom.begin());
        // An owner handle that is no longer a window is replaced by none, so the dialog still
        // opens.
        HWND owner = request->hwndOwner && IsWindow(request->hwndOwner) ? request->hwndOwner : nullptr;
        if (RunColorDialog(owner, state))
            answer = state.current;
    }
    if (!answer)
        return FALSE;
    // Reached only with an answer, so a cancel leaves rgbResult unwritten here.
    request->rgbResult = *answer & 0xFFFFFFu;
    return TRUE;
}
