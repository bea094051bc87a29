// What the template readers and the library utilities need of the dialog utilities and of the
// outside font library, reached through one narrow interface. The drawing foundations install
// the real implementation; until one is installed, the forwarders answer as a system without
// them would (no free id, nothing aligned, no locale template, every font face usable).
#pragma once

#include "platform/win32/WinTypes.h"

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

// Installs the implementation (null: none); the caller keeps it alive while it is installed.
void SetKVDialogUtilities(IKVDialogUtilities* utilities);
IKVDialogUtilities* GetKVDialogUtilities();

bool IsFontUsable(const char* faceName);
