// Printer device contexts and print jobs. CreateDCA makes a DC on a printer of the platform's
// printer list (WinPrinter.h): the system's printers through Qt's print support, the PDF printer of
// the platform (Qt's PDF writer), and test printers. Making the DC starts no job; StartDocA begins
// one, StartPage / EndPage make the page, EndDoc ends the job and AbortDoc drops it.
//
// On a printer DC, GetDeviceCaps answers HORZRES / VERTRES from the printable area in device pixels
// and LOGPIXELSX / LOGPIXELSY from the printer's resolution; text is measured with the printer's own
// metrics; BitBlt and StretchBlt from memory DCs (SRCCOPY) place the source on the page, stretched
// to the mapped device rectangle (smoothly with HALFTONE); ExtTextOutA and TextOutA place glyphs.
// Lines, shapes and fills do nothing on a printer.
#pragma once

#include "platform/win32/WinGdi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The printer named by device (its driver and output are not needed here), with the settings of
// devMode (a DEVMODEA, read within sizeof(DEVMODEA): paper, orientation, resolution, copies) or its
// defaults. Null when no such printer is listed or its device cannot be opened. DeleteDC releases
// it (aborting a job still open).
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* devMode);

struct DOCINFOA {
    int cbSize;
    LPCSTR lpszDocName; // the job's name and the PDF's title
    LPCSTR lpszOutput;  // a file to print into, or null
    LPCSTR lpszDatatype;
    DWORD fwType;
};
using LPDOCINFOA = DOCINFOA*;
#define DOCINFOA_SIZE_32 20

constexpr int SP_ERROR = -1;

// > 0 when the job began; SP_ERROR (<= 0) on failure. The PDF printer asks for its output file with
// the common save dialog here (unless lpszOutput names one): a cancel there answers SP_ERROR with
// GetLastError() ERROR_CANCELLED, which callers take as the user's choice, not as a failure.
int StartDocA(HDC dc, const DOCINFOA* info);
int StartPage(HDC dc);
int EndPage(HDC dc);
// Ends the job; a job without a finished page is aborted, so no empty page is spooled and no empty
// PDF file is left.
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
inline int StartDoc(HDC dc, const DOCINFOA* info) { return StartDocA(dc, info); }
using DOCINFO = DOCINFOA;

#ifndef ERROR_CANCELLED
#define ERROR_CANCELLED 1223u
#endif

namespace lwplatform {

// The name of the platform's own PDF printer (A4, 600 dots per inch unless chosen otherwise), listed
// beside the system's printers.
extern const char* const kPdfPrinterName;

namespace test {

// A test printer: caps chosen by the test; its pages are drawn into pixels the test reads, and every
// text and image call is recorded.
struct TestPrinterSpec {
    std::string name = "Test Printer";
    int width = 1200;  // HORZRES
    int height = 900;  // VERTRES
    int dpiX = 600;    // LOGPIXELSX
    int dpiY = 300;    // LOGPIXELSY
    // When not 0, text is measured with this advance per character and this line height (ascent is
    // four fifths of it), so text arithmetic can be checked exactly.
    int fixedAdvance = 0;
    int fixedLineHeight = 0;
    bool failStartDoc = false;
    bool failStartPage = false;
};

struct TestPrinterText {
    int x = 0, y = 0;          // device point of the first glyph's left edge and the line's top
    std::string text;          // UTF-8
    std::vector<double> advances; // device units
    COLORREF color = 0;
    int pixelSize = 0;         // the font's height in device pixels
};

struct TestPrinterImage {
    RECT dest{};               // device rectangle
    int sourceWidth = 0, sourceHeight = 0;
    bool smooth = false;
};

struct TestPrinterLog {
    std::vector<std::string> calls; // "StartDoc <name>", "StartPage", "EndPage", "EndDoc", "AbortDoc"
    std::vector<TestPrinterText> texts;
    std::vector<TestPrinterImage> images;
    int finishedPages = 0;
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels; // the last page, 0xAARRGGBB, rows top-down (white at start)
    COLORREF PixelAt(int x, int y) const; // CLR_INVALID outside
};

// Makes the printer known to CreateDCA under spec.name (list it through SetPrinterListHook). The
// log is shared with every DC made on it. Replaces a test printer of the same name.
std::shared_ptr<TestPrinterLog> InstallTestPrinter(const TestPrinterSpec& spec);
void RemoveTestPrinters();

} // namespace test
} // namespace lwplatform
