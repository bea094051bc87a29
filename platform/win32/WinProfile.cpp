#include "platform/win32/WinProfile.h"
// Temporary stubs, replaced shortly.
DWORD GetPrivateProfileStringA(LPCSTR, LPCSTR, LPCSTR, LPSTR r, DWORD n, LPCSTR) { if (n) r[0] = 0; return 0; }
UINT GetPrivateProfileIntA(LPCSTR, LPCSTR, int d, LPCSTR) { return static_cast<UINT>(d); }
DWORD GetPrivateProfileSectionA(LPCSTR, LPSTR r, DWORD n, LPCSTR) { if (n) r[0] = 0; return 0; }
DWORD GetPrivateProfileSectionNamesA(LPSTR r, DWORD n, LPCSTR) { if (n) r[0] = 0; return 0; }
BOOL WritePrivateProfileStringA(LPCSTR, LPCSTR, LPCSTR, LPCSTR) { return FALSE; }
BOOL WritePrivateProfileSectionA(LPCSTR, LPCSTR, LPCSTR) { return FALSE; }
