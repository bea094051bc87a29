// Dropped and pasted data from other programs: arbitrary bytes as a global block in one of the
// clipboard formats (chosen by the first byte), read through the format conversions (text, DIB,
// file list, layer record), the file-list and uri-list readers, the DIB reader, and the drop
// target's hand-over of data with its size.
#include "libs/GCL/GClipboardFormat.h"
#include "libs/GCL/GDataObjectWrapper.h"
#include "libs/GCL/GDropTarget.h"
#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGlobal.h"

#include <QImage>
#include <QMimeData>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads every byte it is given, so an overrun of the reported size shows.
class SummingHandler final : public GDropTargetTypeHandler {
public:
    explicit SummingHandler(GClipboardFormat format) : m_format(format) {}
    GClipboardFormat GetFormat() override { return m_format; }
    void Drop(const void* data, SIZE_T size, const POINTL&) override
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (SIZE_T i = 0; i < size; ++i)
            sum += p[i];
    }
    unsigned sum = 0;

private:
    GClipboardFormat m_format;
};

HGLOBAL BlockWith(const uint8_t* data, size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block && size) {
        std::memcpy(GlobalLock(block), data, size);
        GlobalUnlock(block);
    }
    return block;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const bool registered = RegisterClipboardFormatId(GCF_LAYER, "Lumidarwell Layer 1.0");
    (void)registered;
    const UINT layer = GetClipboardFormatNumber(GCF_LAYER);
    const UINT formats[] = {CF_TEXT, CF_DIB, CF_HDROP, layer};
    const GClipboardFormat ids[] = {GCF_TEXT, GCF_DIB, GCF_FILES, GCF_LAYER};
    const unsigned pick = data[0] % 4;
    const uint8_t* payload = data + 1;
    const size_t length = size - 1;

    // The readers on their own.
    std::vector<std::string> names;
    POINT point{};
    lwplatform::ParseFileDrop(payload, length, &names, &point);
    lwplatform::WindowsPathsFromUriList(std::string(reinterpret_cast<const char*>(payload), length));
    if (HBITMAP bitmap = lwplatform::BitmapFromDib(payload, length)) {
        lwplatform::ImageOfBitmap(bitmap);
        DeleteObject(bitmap);
    }

    // The block through the conversions to another program's types and back.
    HGLOBAL block = BlockWith(payload, length);
    if (!block)
        return 0;
    char name[300];
    const UINT count = DragQueryFileA(block, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < count && i < 8; ++i) {
        DragQueryFileA(block, i, nullptr, 0);
        DragQueryFileA(block, i, name, sizeof name);
    }
    QMimeData mime;
    if (lwplatform::AddGlobalToMimeData(&mime, formats[pick], block)) {
        for (UINT f : lwplatform::FormatsOfMimeData(mime)) {
            if (f == CF_BITMAP)
                continue;
            if (HGLOBAL back = lwplatform::GlobalFromMimeData(mime, f))
                GlobalFree(back);
        }
    }

    // The drop target hands the data over with its size.
    FORMATETC format = MakeFormatEtc(ids[pick]);
    STGMEDIUM medium{};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = block; // passes to the data object
    auto* object = new GDataObjectWrapper(&format, &medium, 1);
    SummingHandler handler(ids[pick]);
    GDropTarget target;
    target.AddHandler(&handler);
    auto* wrapper = new GDropTargetWrapper(&target);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    wrapper->DragEnter(object, 0, POINTL{0, 0}, &effect);
    effect = DROPEFFECT_COPY;
    wrapper->Drop(object, 0, POINTL{0, 0}, &effect);
    wrapper->Release();
    object->Release();
    return 0;
}
