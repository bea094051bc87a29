// Dialog utilities of the skinned dialogs and the layout manager: a dialog font for East Asian
// system locales, rescaling dialogs whose dialog units differ from the designed ones, the font
// check against the maker's font library, window regions cut out of skin pictures, clip exclusion
// of siblings, window alignment and a free control id.
//
// The template readers reach some of them through a narrow interface (IKVDialogUtilities) that
// tests may replace; by default it answers with these functions.
#pragma once

#include "kvgui/Skin/KVBitmapPlacement.h"
#include "platform/win32/WinTypes.h"

class CKV_DIB;
class CRgn;

class IKVDialogUtilities {
public:
    virtual ~IKVDialogUtilities() = default;
    // The first control id from 101 upward that no child of the window uses.
    virtual int FindFreeDialogItemId(HWND window) = 0;
    virtual void AlignWindowToWindow(HWND window, HWND reference, UINT referenceSides, UINT windowEdges,
                                     bool resize, const POINT* offset, UINT flags) = 0;
    virtual bool NormalizeDialogScale(HWND dialog) = 0;
    virtual bool LoadDialogTemplateForLocale(const char** resourceName, HGLOBAL* templateHandle,
                                             void* templatePointer, void** initData, DWORD* initSize) = 0;
    // False only for a face of the maker's font library whose fonts are not available.
    virtual bool IsFontUsable(const char* faceName) = 0;
};

// Installs an implementation (null: the library's own); the caller keeps it alive while installed.
void SetKVDialogUtilities(IKVDialogUtilities* utilities);
IKVDialogUtilities* GetKVDialogUtilities();

// The locale dialog font: face, point size, the locale classes it applies to and the mode (0 by
// locale class, -1 never, any other value always).
struct LocaleDialogFont {
    const char* face = "Tahoma";
    WORD pointSize = 8;
    int localeMask = 2;
    int mode = 0;
};
LocaleDialogFont& GetLocaleDialogFont();
// 2 for Chinese, Japanese and Korean system locales, else 1.
int GetLocaleClass();

// With a locale that takes the locale font: the dialog resource of that name from the library's
// resource module with the locale font, detached into *templateHandle (the caller frees it), its
// RT_DLGINIT data (or null) and size; the name is cleared. False otherwise.
bool LoadDialogTemplateForLocale(const char** resourceName, HGLOBAL* templateHandle, void* templatePointer,
                                 void** initData, DWORD* initSize);
bool NormalizeDialogScale(HWND dialog);
bool IsFontUsable(const char* faceName);
bool ExcludeSiblingsFromClip(HDC dc, HWND window);
// Builds a window region from a skin picture drawn by a placement into the rectangle: pixels
// within the tolerances (red, green, blue packed like a colour) of the key are left out. With
// insets, the inner rectangle is taken whole and only the border strips are scanned.
bool CreateRegionFromDIB(CRgn* region, const RECT& rect, const RECT& insets, const CKV_DIB* dib,
                         const BitmapPlacement* placement, COLORREF key, DWORD tolerances);
// Adds the opaque pixels of a rectangle (clipped to the picture or the DC's surface) to the region,
// as row runs or, with rowWise false, column runs.
bool AddRegionFromDIB(CRgn* region, const CKV_DIB* dib, const RECT& rect, COLORREF key, DWORD tolerances,
                      bool rowWise);
bool AddRegionFromDC(CRgn* region, HDC dc, const RECT& rect, COLORREF key, DWORD tolerances, bool rowWise);
bool ScreenToParent(HWND window, RECT* rect);
// 0xE000 when no id below it is free; 0 without a window.
int FindFreeDialogItemId(HWND window);
void AlignWindowToWindow(HWND window, HWND reference, UINT referenceSides, UINT windowSides, bool resize,
                         const POINT* offset, UINT flags);
// Anchors and values in the order left, top, right, bottom.
struct AlignAnchors {
    UINT edge[4];
};
struct AlignValues {
    int value[4];
};
void ComputeAlignedRect(RECT* rect, const RECT& reference, const AlignAnchors& anchors, UINT flags,
                        const AlignValues& values, const POINT* centreOffset);
bool AlignWindowToControl(HWND window, HWND control, const AlignAnchors& anchors, UINT flags,
                          const AlignValues& values, UINT extraFlags, const POINT* centreOffset);
bool AlignWindowInClient(HWND window, HWND container, const AlignAnchors& anchors, UINT flags,
                         const AlignValues& values, UINT extraFlags, const POINT* centreOffset);
