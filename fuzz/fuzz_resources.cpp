// Resources from outside: the input registered in a module as a bitmap, a cursor, a menu and a
// dialog (copies of exactly its size), then loaded with LoadBitmapA (also with its 3-D colours
// mapped, and into a TBitmap), LoadCursorA, LoadMenuA and CreateDialogParamA, and what loads is
// used and freed.
#include "FuzzWindowHarness.h"

#include "platform/vcl/Graphics.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinImageList.h"
#include "platform/win32/WinMenu.h"
#include "platform/win32/WinResource.h"

#include <cstddef>
#include <cstdint>

namespace {

// Loads the same resource in three ways, each result freed on its own. The mapped load and the
// TBitmap are tried only after the plain load succeeds.
void UseBitmap(HINSTANCE module)
{
    HBITMAP bitmap = LoadBitmapA(module, "FUZZ");
    if (!bitmap)
        return;
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Reads the far corner of the size the bitmap reports, (15, 7) for 16 x 8, so that a size
    // larger than the pixel memory behind it shows up as a bad access.
    GetPixel(dc, info.bmWidth - 1, info.bmHeight - 1);
    // GDI does not delete a bitmap that is still selected into a device context, so the old object
    // goes back before either is deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    if (HANDLE mapped = LoadImageA(module, "FUZZ", IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS))
        DeleteObject(mapped);
    TBitmap own;
    if (own.LoadFromResourceName(module, "FUZZ"))
        own.Canvas()->Pixel(own.Width() - 1, own.Height() - 1);
}

void UseCursor(HINSTANCE module)
{
    HCURSOR cursor = LoadCursorA(module, "FUZZ");
    if (!cursor)
        return;
    HDC dc = CreateCompatibleDC(nullptr);
    // DrawIcon needs a surface to draw on. This one stays the same size whatever size the cursor
    // claims, so a larger cursor has to be clipped.
    HBITMAP target = CreateBitmap(40, 40, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    DrawIcon(dc, 0, 0, reinterpret_cast<HICON>(cursor));
    ICONINFO info{};
    // GetIconInfo hands out new bitmaps that the caller owns, so both are deleted here or each run
    // would leak them. The colour bitmap is null for a monochrome cursor, which DeleteObject
    // merely turns down.
    if (GetIconInfo(reinterpret_cast<HICON>(cursor), &info)) {
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    DestroyCursor(cursor);
}

void UseMenu(HINSTANCE module)
{
    HMENU menu = LoadMenuA(module, "FUZZ");
    if (!menu)
        return;
    // A failed count is -1, which ends the loop before its first pass.
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[64];
        // The size passed bounds the copy, so a longer item text is cut to 63 characters and a
        // terminator.
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        // A submenu belongs to its parent, so its handle is not freed here; DestroyMenu takes the
        // whole tree down.
        GetSubMenu(menu, i);
    }
    // The flags make the search descend into popups and accept disabled items, so nested menus are
    // walked as well.
    GetMenuDefaultItem(menu, FALSE, GMDI_GOINTOPOPUPS | GMDI_USEDISABLED);
    DestroyMenu(menu);
}

void UseDialog(HINSTANCE module, HWND parent)
{
    HWND dialog = CreateDialogParamA(module, "FUZZ", parent, lwfuzz::FuzzDialogProc, 0);
    if (!dialog)
        return;
    // The keys may already have closed the dialog, which is why the handle is tested before it is
    // destroyed.
    lwfuzz::PressDialogKeys(dialog);
    if (IsWindow(dialog))
        DestroyWindow(dialog);
}

} // namespace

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
    HINSTANCE module = lwplatform::CreateResourceModule("Z:\\fuzz\\Resources.dll");
    using lwplatform::ResourceData;
    lwplatform::RegisterResource(module, RT_BITMAP, "FUZZ", 0, data, size, ResourceData::Copied);
    lwplatform::RegisterResource(module, RT_GROUP_CURSOR, "FUZZ", 0, data, size, ResourceData::Copied);
    lwplatform::RegisterResource(module, RT_MENU, "FUZZ", 0, data, size, ResourceData::Copied);
    // The dialog is registered from an adapted buffer, not from the raw input as the other three
    // are.
    const std::vector<std::uint8_t> dialog = lwfuzz::AsChildDialog(data, size);
    lwplatform::RegisterResource(module, RT_DIALOG, "FUZZ", 0, dialog.data(), dialog.size(), ResourceData::Copied);
    UseBitmap(module);
    UseCursor(module);
    UseMenu(module);
    UseDialog(module, parent);
    // Messages still waiting are handled while the module and its resources exist; the module goes
    // last.
    lwfuzz::Drain();
    lwplatform::DestroyResourceModule(module);
    return 0;
}
