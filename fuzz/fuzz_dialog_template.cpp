// Dialog templates from outside: the bounded reader, then the dialog made (headless, as a child
// window) from what it accepts, with the standard controls it names, from a global memory block of
// exactly the input's size, and driven with the dialog keys and a few clicks.
#include "FuzzWindowHarness.h"

#include "platform/win32/WinDialogTemplate.h"
#include "platform/win32/WinGlobal.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwfuzz::WarmUpWindows();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    HWND parent = lwfuzz::FuzzParent();
    lwplatform::DialogDescription read;
    const bool accepted = lwplatform::ReadDialogTemplate(data, size, read);
    // What the reader accepts is written back the same.
    if (accepted && lwplatform::BuildDialogTemplate(read).size() > size)
        __builtin_trap();
    const std::vector<std::uint8_t> copy = lwfuzz::AsChildDialog(data, size);
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, size);
    if (!block)
        return 0;
    if (size)
        std::memcpy(GlobalLock(block), copy.data(), size);
    HWND dialog = CreateDialogIndirectParamA(nullptr, static_cast<LPCDLGTEMPLATEA>(GlobalLock(block)), parent,
                                             lwfuzz::FuzzDialogProc, 0);
    if (dialog && !accepted)
        __builtin_trap(); // made from a template the reader refuses
    if (dialog) {
        RECT r{0, 0, 4, 8};
        MapDialogRect(dialog, &r);
        GetNextDlgTabItem(dialog, nullptr, FALSE);
        lwfuzz::PressDialogKeys(dialog);
        lwfuzz::ClickAround(dialog);
        lwplatform::PaintPendingWindows();
        if (IsWindow(dialog))
            DestroyWindow(dialog);
    }
    GlobalFree(block);
    lwfuzz::Drain();
    return 0;
}
