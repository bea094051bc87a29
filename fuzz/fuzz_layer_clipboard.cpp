// Pasted and dropped layers: arbitrary bytes as a layer record or a CF_DIB block (chosen by the
// first byte), read by the layer clipboard directly and through the clipboard (size query and
// paste).
#include "document/Clipboard.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "libs/GCL/GClipboardFormat.h"
#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinGlobal.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static LW::Clipboard clipboard;
    static LW::Picture picture(GSize(16, 16));
    const bool dib = data[0] & 1;
    ++data;
    --size;
    std::unique_ptr<LW::Object> direct(dib ? LW::Clipboard::ReadDib(&picture, data, size)
                                           : LW::Clipboard::ReadLayer(&picture, data, size));
    if (direct && direct->GetDeformedSource())
        (void)direct->GetDeformation().GetBounds();

    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return 0;
    if (size)
        std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    if (!OpenClipboard(nullptr))
        return 0;
    EmptyClipboard();
    if (!SetClipboardData(dib ? CF_DIB : GetClipboardFormatNumber(GCF_LAYER), block))
        GlobalFree(block);
    CloseClipboard();
    (void)clipboard.IsEmpty();
    std::unique_ptr<LW::Object> pasted(clipboard.Paste(&picture));
    return 0;
}
