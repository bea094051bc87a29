// The print dialog (PrintDlgA) and the font dialog (ChooseFontA), shaped like the common dialogs of
// WinCommonDialog.h: modal dialogs of the window system with English captions, a test hook that is
// called once the dialog is shown and whose answer is entered as a person would enter it, and
// Cancel at once (FALSE, CommDlgExtendedError 0) when nobody can answer.
//
// Print: the dialog lists the printers of the platform's printer list (WinPrinter.h), the papers
// and resolutions the chosen printer offers, portrait and landscape, and the number of copies. It
// starts from the printer and settings of the given DEVNAMES and DEVMODEA blocks, else from the
// default printer. The given blocks are read within their GlobalSize: a block whose offsets or
// strings run outside it is taken as absent. On OK new blocks are allocated (GMEM_MOVEABLE), the
// given ones freed, and Flags written back. PD_RETURNDEFAULT shows nothing and answers the default
// printer's blocks. There is no page range (PD_NOPAGENUMS and PD_NOSELECTION change nothing).
// PD_RETURNDC answers in hDC a DC on the chosen printer (CreateDCA, WinPrintJob.h) for the chosen
// paper, orientation and resolution; the caller deletes it.
//
// Font: the dialog lists the face list, a style (regular, italic, bold, bold italic), a size (8
// to 72 or typed), with CF_EFFECTS strike-out, underline and one of the 16 basic colours, and a
// sample. On OK the LOGFONTA is rewritten: lfHeight = -MulDiv(points, LOGPIXELSY of the screen,
// 72), lfWeight 400 or 700, and iPointSize (tenths) and nFontType are set.
#pragma once

#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinGdi.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Printing.

using LPPRINTHOOKPROC = UINT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
using LPSETUPHOOKPROC = UINT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

struct PRINTDLGA {
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;  // DEVMODEA, in and out
    HGLOBAL hDevNames; // DEVNAMES, in and out
    HDC hDC;
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
    LPPRINTHOOKPROC lpfnPrintHook; // not called by this layer
    LPSETUPHOOKPROC lpfnSetupHook; // not called by this layer
    LPCSTR lpPrintTemplateName;
    LPCSTR lpSetupTemplateName;
    HGLOBAL hPrintTemplate;
    HGLOBAL hSetupTemplate;
};
using LPPRINTDLGA = PRINTDLGA*;

// The record's 32-bit size, accepted beside sizeof(PRINTDLGA).
#define PRINTDLGA_SIZE_32 66u

#define PD_ALLPAGES 0x00000000u
#define PD_SELECTION 0x00000001u
#define PD_PAGENUMS 0x00000002u
#define PD_NOSELECTION 0x00000004u
#define PD_NOPAGENUMS 0x00000008u
#define PD_COLLATE 0x00000010u
#define PD_PRINTTOFILE 0x00000020u
#define PD_PRINTSETUP 0x00000040u
#define PD_NOWARNING 0x00000080u
#define PD_RETURNDC 0x00000100u
#define PD_RETURNIC 0x00000200u
#define PD_RETURNDEFAULT 0x00000400u
#define PD_SHOWHELP 0x00000800u
#define PD_ENABLEPRINTHOOK 0x00001000u
#define PD_ENABLESETUPHOOK 0x00002000u
#define PD_ENABLEPRINTTEMPLATE 0x00004000u
#define PD_ENABLESETUPTEMPLATE 0x00008000u
#define PD_USEDEVMODECOPIES 0x00040000u
#define PD_USEDEVMODECOPIESANDCOLLATE 0x00040000u
#define PD_DISABLEPRINTTOFILE 0x00080000u
#define PD_HIDEPRINTTOFILE 0x00100000u
#define PD_NONETWORKBUTTON 0x00200000u

#define PDERR_PRINTERCODES 0x1000u
#define PDERR_SETUPFAILURE 0x1001u
#define PDERR_PARSEFAILURE 0x1002u
#define PDERR_RETDEFFAILURE 0x1003u
#define PDERR_LOADDRVFAILURE 0x1004u
#define PDERR_GETDEVMODEFAIL 0x1005u
#define PDERR_INITFAILURE 0x1006u
#define PDERR_NODEVICES 0x1007u
#define PDERR_NODEFAULTPRN 0x1008u
#define PDERR_DNDMMISMATCH 0x1009u
#define PDERR_CREATEICFAILURE 0x100Au
#define PDERR_PRINTERNOTFOUND 0x100Bu
#define PDERR_DEFAULTDIFFERENT 0x100Cu

// The printer's names: offsets in bytes from the block's start to the driver, the device (the
// printer's name) and the output, each ending in a zero.
struct DEVNAMES {
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault; // DN_DEFAULTPRN for the default printer
};
#define DN_DEFAULTPRN 0x0001u

#define CCHDEVICENAME 32
#define CCHFORMNAME 32

// A printer's settings (the printer view of the record; its size is Windows' 156 bytes).
struct DEVMODEA {
    BYTE dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    short dmOrientation;
    short dmPaperSize;
    short dmPaperLength;
    short dmPaperWidth;
    short dmScale;
    short dmCopies;
    short dmDefaultSource;
    short dmPrintQuality;
    short dmColor;
    short dmDuplex;
    short dmYResolution;
    short dmTTOption;
    short dmCollate;
    BYTE dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmNup;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
};
using LPDEVMODEA = DEVMODEA*;

#define DM_SPECVERSION 0x0401u
#define DM_ORIENTATION 0x00000001u
#define DM_PAPERSIZE 0x00000002u
#define DM_PAPERLENGTH 0x00000004u
#define DM_PAPERWIDTH 0x00000008u
#define DM_SCALE 0x00000010u
#define DM_COPIES 0x00000100u
#define DM_DEFAULTSOURCE 0x00000200u
#define DM_PRINTQUALITY 0x00000400u
#define DM_COLOR 0x00000800u
#define DM_DUPLEX 0x00001000u
#define DM_YRESOLUTION 0x00002000u

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2

#define DMPAPER_LETTER 1
#define DMPAPER_LEGAL 5
#define DMPAPER_A3 8
#define DMPAPER_A4 9
#define DMPAPER_A5 11
#define DMPAPER_B5 13

BOOL PrintDlgA(LPPRINTDLGA request);

// The control ids of the print dialog.
#define PRINT_PRINTER 0x0473 // printer names
#define PRINT_PAPER 0x0471   // papers of the chosen printer
#define PRINT_QUALITY 0x0472 // resolutions of the chosen printer
#define PRINT_PORTRAIT 0x0420
#define PRINT_LANDSCAPE 0x0421
#define PRINT_COPIES 0x0482
#define PRINT_COPIES_SPIN 0x0483

namespace lwplatform {

// A printer as the print dialog's hook sees it.
struct PrintDialogPrinter {
    std::string name;
    std::vector<short> papers;     // DMPAPER_ values
    std::vector<int> resolutions;  // dots per inch
};

// The choice of the dialog: a printer by name, a paper (DMPAPER_), an orientation (DMORIENT_), a
// resolution in dots per inch (0: the printer's first) and copies.
struct PrintDialogChoice {
    std::string printer;
    short paper = DMPAPER_A4;
    short orientation = DMORIENT_PORTRAIT;
    int resolution = 0;
    int copies = 1;
};

struct PrintDialogRequest {
    HWND owner = nullptr;
    DWORD flags = 0;
    std::vector<PrintDialogPrinter> printers;
    PrintDialogChoice current; // what the dialog shows when the hook is called
};

// The choice to enter, or nullopt for Cancel. A printer or paper that is not offered cancels.
using PrintDialogHandler = std::function<std::optional<PrintDialogChoice>(const PrintDialogRequest&)>;

// Test hook: called once the dialog is shown (never for PD_RETURNDEFAULT). An empty function removes
// it. Returns the previous hook.
PrintDialogHandler SetPrintDialogHook(PrintDialogHandler hook);

// A paper's name as the dialog lists it ("A4", "Letter"; "Paper <n>" for an unknown value).
std::string PaperName(short dmPaper);

// The printer named by caller's blocks, read within their GlobalSize; "" when the DEVNAMES block is
// absent, too small, or its device string runs outside it. Settings are read from the DEVMODEA
// block only when it is whole and its device name (read within its 32 bytes) names that printer or
// no DEVNAMES block was given. Used by PrintDlgA; open for the input fuzzer.
struct PrintBlocks {
    std::string device;                  // from DEVNAMES, else from DEVMODEA
    std::optional<DEVMODEA> settings;    // a whole DEVMODEA block
};
PrintBlocks ReadPrintBlocks(HGLOBAL devNames, HGLOBAL devMode);

} // namespace lwplatform

// ---------------------------------------------------------------------------------------------
// Fonts.

using LPCFHOOKPROC = UINT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

struct CHOOSEFONTA {
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;
    LPLOGFONTA lpLogFont;
    int iPointSize; // out: tenths of a point
    DWORD Flags;
    COLORREF rgbColors; // with CF_EFFECTS, in and out
    LPARAM lCustData;
    LPCFHOOKPROC lpfnHook; // not called by this layer
    LPCSTR lpTemplateName;
    HINSTANCE hInstance;
    LPSTR lpszStyle;
    WORD nFontType; // out
    WORD wAlignment; // keeps the record's layout
    int nSizeMin;
    int nSizeMax;
};
using LPCHOOSEFONTA = CHOOSEFONTA*;

// The record's 32-bit size, accepted beside sizeof(CHOOSEFONTA).
#define CHOOSEFONTA_SIZE_32 60u

#define CF_SCREENFONTS 0x00000001u
#define CF_PRINTERFONTS 0x00000002u
#define CF_BOTH (CF_SCREENFONTS | CF_PRINTERFONTS)
#define CF_SHOWHELP 0x00000004u
#define CF_ENABLEHOOK 0x00000008u
#define CF_ENABLETEMPLATE 0x00000010u
#define CF_ENABLETEMPLATEHANDLE 0x00000020u
#define CF_INITTOLOGFONTSTRUCT 0x00000040u
#define CF_USESTYLE 0x00000080u
#define CF_EFFECTS 0x00000100u
#define CF_APPLY 0x00000200u
#define CF_ANSIONLY 0x00000400u
#define CF_NOVECTORFONTS 0x00000800u
#define CF_NOSIMULATIONS 0x00001000u
#define CF_LIMITSIZE 0x00002000u
#define CF_FIXEDPITCHONLY 0x00004000u
#define CF_WYSIWYG 0x00008000u
#define CF_FORCEFONTEXIST 0x00010000u
#define CF_SCALABLEONLY 0x00020000u
#define CF_TTONLY 0x00040000u
#define CF_NOFACESEL 0x00080000u
#define CF_NOSTYLESEL 0x00100000u
#define CF_NOSIZESEL 0x00200000u

#define SIMULATED_FONTTYPE 0x8000u
#define PRINTER_FONTTYPE 0x4000u
#define SCREEN_FONTTYPE 0x2000u
#define BOLD_FONTTYPE 0x0100u
#define ITALIC_FONTTYPE 0x0200u
#define REGULAR_FONTTYPE 0x0400u

BOOL ChooseFontA(LPCHOOSEFONTA request);

// The control ids of the font dialog.
#define FONT_FACE 0x0470
#define FONT_STYLE 0x0471
#define FONT_SIZE 0x0472
#define FONT_COLOR 0x0473
#define FONT_SAMPLE_BOX 0x0431 // the "Sample" group box
#define FONT_STRIKEOUT 0x0410
#define FONT_UNDERLINE 0x0411

namespace lwplatform {

// What the font dialog's hook sees: the LOGFONTA as given (its face name read within its 32 bytes)
// and the colour (with CF_EFFECTS).
struct FontDialogRequest {
    HWND owner = nullptr;
    DWORD flags = 0;
    LOGFONTA logFont{};
    std::string face; // the given face name, bounded
    COLORREF color = 0;
};

// The choice to enter: a face, a size in points, the style and, with CF_EFFECTS, the effects and a
// colour (one of the 16 basic colours).
struct FontDialogChoice {
    std::string face;
    int points = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    COLORREF color = 0;
};

// The choice, or nullopt for Cancel. A face that is not listed cancels.
using FontDialogHandler = std::function<std::optional<FontDialogChoice>(const FontDialogRequest&)>;

// Test hook: called once the dialog is shown. An empty function removes it. Returns the previous
// hook.
FontDialogHandler SetFontDialogHook(FontDialogHandler hook);

// A face name from a LOGFONTA, read within its 32 bytes whether or not it ends in a zero.
std::string FaceNameOf(const LOGFONTA& font);

} // namespace lwplatform
