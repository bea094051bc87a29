#include "platform/win32/WinMetafile.h"

#include "platform/win32/WinGdiInternal.h"

#include <QByteArray>
#include <QSvgRenderer>

#include <emf2svg.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr std::size_t kHeaderMinBytes = 88; // up to szlMillimeters

struct EnhMetaFile {
    std::vector<BYTE> bytes; // up to and including the end-of-file record
};

std::mutex& RegistryLock()
{
    static std::mutex lock;
    return lock;
}

std::map<HENHMETAFILE, std::unique_ptr<EnhMetaFile>>& RegistryWinMetafile()
{
    static std::map<HENHMETAFILE, std::unique_ptr<EnhMetaFile>> registry;
    return registry;
}

DWORD Get32(const BYTE* p)
{
    return p[0] | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

LONG GetLong(const BYTE* p)
{
    return static_cast<LONG>(static_cast<std::int32_t>(Get32(p)));
}

// The length of the records up to and including the end-of-file record, or 0 when they are not
// a sound metafile.
std::size_t RecordsLength(const BYTE* data, std::size_t size)
{
    if (size < kHeaderMinBytes || Get32(data) != EMR_HEADER || Get32(data + 40) != ENHMETA_SIGNATURE)
        return 0;
    for (std::size_t at = 0; at + 8 <= size;) {
        const DWORD type = Get32(data + at);
        const DWORD length = Get32(data + at + 4);
        if (length < 8 || length % 4 != 0 || length > size - at)
            return 0;
        if (at == 0 && length < kHeaderMinBytes)
            return 0;
        at += length;
        if (type == EMR_EOF)
            return at;
    }
    return 0;
}

EnhMetaFile* FindEnhMetaFile(HENHMETAFILE metafile)
{
    const auto found = RegistryWinMetafile().find(metafile);
    return found == RegistryWinMetafile().end() ? nullptr : found->second.get();
}

} // namespace

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data)
{
    if (!data)
        return nullptr;
    const std::size_t length = RecordsLength(data, size);
    if (length == 0)
        return nullptr;
    auto metafile = std::make_unique<EnhMetaFile>();
    metafile->bytes.assign(data, data + length);
    const auto handle = reinterpret_cast<HENHMETAFILE>(metafile.get());
    std::lock_guard<std::mutex> guard(RegistryLock());
    RegistryWinMetafile().emplace(handle, std::move(metafile));
    return handle;
}

UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header)
{
    std::lock_guard<std::mutex> guard(RegistryLock());
    const EnhMetaFile* m = FindEnhMetaFile(metafile);
    if (!m)
        return 0;
    const BYTE* p = m->bytes.data();
    const UINT recordSize = Get32(p + 4);
    if (!header)
        return recordSize;
    ENHMETAHEADER h{};
    h.iType = Get32(p);
    h.nSize = recordSize;
    h.rclBounds = {GetLong(p + 8), GetLong(p + 12), GetLong(p + 16), GetLong(p + 20)};
    h.rclFrame = {GetLong(p + 24), GetLong(p + 28), GetLong(p + 32), GetLong(p + 36)};
    h.dSignature = Get32(p + 40);
    h.nVersion = Get32(p + 44);
    h.nBytes = Get32(p + 48);
    h.nRecords = Get32(p + 52);
    h.nHandles = static_cast<WORD>(p[56] | p[57] << 8);
    h.sReserved = static_cast<WORD>(p[58] | p[59] << 8);
    h.nDescription = Get32(p + 60);
    h.offDescription = Get32(p + 64);
    h.nPalEntries = Get32(p + 68);
    h.szlDevice = {GetLong(p + 72), GetLong(p + 76)};
    h.szlMillimeters = {GetLong(p + 80), GetLong(p + 84)};
    const UINT copied = std::min<UINT>(size, sizeof(ENHMETAHEADER));
    std::memcpy(header, &h, copied);
    return copied;
}

namespace {

// The header's description and pixel-format fields point into the header record; the drawing
// library reads what they name without looking where it ends. Fields that do not lie wholly
// inside the record (and the bytes present) are cleared in the copy handed to it: they describe
// the file and draw nothing.
void SanitizeHeaderStrings(std::vector<BYTE>& bytes)
{
    if (bytes.size() < 88)
        return;
    BYTE* p = bytes.data();
    const std::uint64_t record = std::min<std::uint64_t>(Get32(p + 4), bytes.size());
    const auto clear = [p](std::size_t at) { std::memset(p + at, 0, 8); };
    const std::uint64_t count = Get32(p + 60), at = Get32(p + 64);
    if ((count != 0 || at != 0) && (count == 0 || at < 88 || at > record || (record - at) / 2 < count))
        clear(60);
    if (record >= 100) {
        const std::uint64_t size = Get32(p + 88), place = Get32(p + 92);
        if ((size != 0 || place != 0) && (size == 0 || place < 100 || place > record || record - place < size))
            clear(88);
    }
}

} // namespace

BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect)
{
    using namespace lwplatform::gdi;
    DC* d = AsDC(dc);
    if (!d || !rect || rect->right <= rect->left || rect->bottom <= rect->top)
        return FALSE;
    std::vector<BYTE> bytes;
    {
        std::lock_guard<std::mutex> guard(RegistryLock());
        const EnhMetaFile* m = FindEnhMetaFile(metafile);
        if (!m)
            return FALSE;
        bytes = m->bytes;
    }
    SanitizeHeaderStrings(bytes);
    generatorOptions options{};
    options.nameSpace = nullptr;
    options.verbose = false;
    options.emfplus = false;
    options.svgDelimiter = true;
    options.imgWidth = rect->right - rect->left;
    options.imgHeight = rect->bottom - rect->top;
    char* svg = nullptr;
    size_t svgLength = 0;
    const int converted = emf2svg(reinterpret_cast<char*>(bytes.data()), bytes.size(), &svg, &svgLength, &options);
    const QByteArray document = svg ? QByteArray(svg, static_cast<qsizetype>(svgLength)) : QByteArray();
    std::free(svg);
    if (!converted || document.isEmpty())
        return FALSE;
    lwplatform::EnsureGuiApplication();
    QSvgRenderer renderer(document);
    if (!renderer.isValid())
        return FALSE;
    const Target target = TargetOf(d);
    TargetPainter painter(target);
    if (!painter.painter)
        return TRUE; // nothing of the target may be drawn
    const QPoint topLeft = ToDevice(d, rect->left, rect->top);
    renderer.render(painter.painter.get(),
                    QRectF(topLeft.x(), topLeft.y(), rect->right - rect->left, rect->bottom - rect->top));
    return TRUE;
}

std::uint64_t lwplatform::MetafileDrawingBudget(std::uint64_t fileBytes, std::uint64_t targetPixels)
{
    const std::uint64_t pictures = kMetafileBasePictures + fileBytes / kMetafileBytesPerPicture;
    // targetPixels is at most a 32-bit side squared; the product is taken where it cannot overflow.
    if (targetPixels != 0 && pictures > kMetafileMaxDrawnPixels / targetPixels)
        return kMetafileMaxDrawnPixels;
    return std::min(pictures * targetPixels, kMetafileMaxDrawnPixels);
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile)
{
    std::lock_guard<std::mutex> guard(RegistryLock());
    return RegistryWinMetafile().erase(metafile) == 1 ? TRUE : FALSE;
}
