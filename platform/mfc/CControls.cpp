/*
 * Defines the runtime classes of six controls and loads the library that registers the rich edit
 * window class.
 */
#include "platform/mfc/CComboBox.h"
#include "platform/mfc/CDateTimeCtrl.h"
#include "platform/mfc/CEdit.h"
#include "platform/mfc/CListBox.h"
#include "platform/mfc/CRichEditCtrl.h"
#include "platform/mfc/CSpinButtonCtrl.h"
#include "platform/win32/WinLibrary.h"

IMPLEMENT_DYNCREATE(CEdit, CWnd)
IMPLEMENT_DYNCREATE(CComboBox, CWnd)
IMPLEMENT_DYNCREATE(CListBox, CWnd)
IMPLEMENT_DYNCREATE(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNCREATE(CDateTimeCtrl, CWnd)
IMPLEMENT_DYNCREATE(CRichEditCtrl, CWnd)

namespace {
HMODULE g_afxRichEditModule = nullptr;
}

BOOL AfxInitRichEdit2()
{
    // Asked each time (a module switched off fails), but held once.
    HMODULE module = ::LoadLibraryA("RICHED20.DLL");
    if (!module)
        return FALSE;
    // Every successful load adds a reference, so repeats give theirs back and exactly one stays
    // held.
    if (g_afxRichEditModule)
        ::FreeLibrary(module);
    else
        g_afxRichEditModule = module;
    return TRUE;
}
