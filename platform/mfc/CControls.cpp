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
    if (!g_afxRichEditModule)
        g_afxRichEditModule = ::LoadLibraryA("RICHED20.DLL");
    return g_afxRichEditModule != nullptr;
}
