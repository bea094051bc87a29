/*
 * Defines tree, header and list view window procedures that pass every message to DefWindowProcA.
 */
#include "platform/win32/WinControlInternal.h"
namespace lwplatform::detail {
#define STUB(n) LRESULT CALLBACK n(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }
STUB(TreeViewWindowProc)
STUB(HeaderWindowProc)
STUB(ListViewWindowProc)
}
