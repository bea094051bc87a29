/*
 * Holds a picture in memory as a device-independent bitmap: one buffer with a 40-byte header and
 * its colour table or masks, one buffer with rows padded to four bytes. Pictures arrive from BMP
 * and JPEG files, bitmap resources, raw bits or a GDI bitmap. The cutting, scaling and border
 * methods build on one another, with CopyTo and ResizeTo moving the pixels. Code that touches
 * single pixels goes mostly through RowPointer, which counts rows from the top however they are
 * stored. Drawing hands the buffers to GDI or sets pixels one by one. The list at the end shares
 * loaded pictures by path, with a use count.
 */
#include "kvgui/Skin/KV_DIB.h"

#include "kvgui/Skin/KVDCLayer.h"

#include "kvgui/Skin/KVGUIUtils.h"
#include "platform/ByteOrder.h"
#include "platform/standins/KelpoIpl/KelpoIpl.h"
#include "platform/standins/ijl10/ijl10.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinResource.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <utility>
#include <vector>

IMPLEMENT_DYNCREATE(CKV_DIB, CObject)

namespace {

// Room for the header and a full 256-entry table, 1064 bytes. SetGreyRamp writes all 256 entries,
// so a block it is used on must have at least this size.
constexpr std::size_t kHeaderBlockBytes = 40 + 256 * 4;
// A header plus one four-byte colour entry, the size of a BITMAPINFO. A 24-bit picture needs no
// table.
constexpr std::size_t kJpegHeaderBytes = 44;
// Also the answer of GetPixelColor for a pixel it cannot read, so a caller cannot tell that case
// from a real magenta pixel.
constexpr COLORREF kMagenta = RGB(255, 0, 255);
// Not owned: whoever installs it keeps it alive while pictures are drawn. Null makes DrawPlaced
// fall back to DrawDIBPlacement.
IKVPlacementDrawing* g_placementDrawing = nullptr;
HMODULE g_resourceModule = nullptr;

// Rounds a row up to whole 32-bit words, as GDI expects. Five pixels of 24 bits are 120 bits: (120
// + 31) / 32 = 4 words, 16 bytes. The 64-bit width keeps the product from overflowing.
std::int64_t RowBytesOf(std::int64_t width, int bitCount)
{
    return ((width * bitCount + 31) / 32) * 4;
}

bool SupportedBitCount(int bitCount)
{
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// The signs are tested before the casts, as a negative size would turn into a huge unsigned one.
// The product is formed in 64 bits, so large 32-bit sizes cannot wrap round to a small count.
bool SizeAllowed(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= CKV_DIB::kMaxPixels;
}

bool HasArea(const RECT& r) { return r.right > r.left && r.bottom > r.top; }

// The channel of a bit-field pixel, shifted so that the mask's highest bit lands on bit 7.
// A colour channel of packed pixels: its mask and where the mask's highest bit lies, so that the
// channel's top bits land in the top bits of a byte.
struct MaskedChannel {
    // Walks down from bit 31 to the highest set bit of the mask. A zero mask stops at 0, and the
    // channel then yields 0 for each pixel.
    explicit MaskedChannel(std::uint32_t m) : mask(m)
    {
        while (highest > 0 && !(mask & (1u << highest)))
            --highest;
    }
    // With mask 0x7C00 the highest bit is 14, so the value moves right by 7 and a full channel
    // gives 0xF8. With 0x001F it is 4, so the value moves left by 3, again to 0xF8. The low bits
    // are not filled, so a full 5-bit channel ends at 248, not 255.
    BYTE operator()(std::uint32_t pixel) const
    {
        const std::uint32_t value = pixel & mask;
        return static_cast<BYTE>((highest >= 7 ? value >> (highest - 7) : value << (7 - highest)) & 0xFF);
    }
    std::uint32_t mask;
    int highest = 31;
};

// Owns a file handle for the length of a scope, so LoadBMP can return at any failed check without
// closing it. A size of -1 marks a file that could not be opened or measured; IsOpen must be asked
// first.
class FileReader {
public:
    explicit FileReader(const char* path)
        : m_file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr))
    {
        if (m_file == INVALID_HANDLE_VALUE)
            return;
        DWORD high = 0;
        const DWORD low = GetFileSize(m_file, &high);
        m_size = low == INVALID_FILE_SIZE ? -1 : (static_cast<std::int64_t>(high) << 32) | low;
    }
    ~FileReader()
    {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }
    bool IsOpen() const { return m_file != INVALID_HANDLE_VALUE && m_size >= 0; }
    std::int64_t Size() const { return m_size; }
    // Reads exactly bytes at offset; false for a short read.
    bool ReadAt(std::int64_t offset, void* buffer, std::int64_t bytes)
    {
        // Refusing ranges beyond the file here lets callers pass offsets taken straight from file
        // headers. The last test keeps the count within the DWORD that ReadFile takes.
        if (offset < 0 || bytes < 0 || offset + bytes > m_size || bytes > 0xFFFFFFFFLL)
            return false;
        LARGE_INTEGER position;
        position.QuadPart = offset;
        if (!SetFilePointerEx(m_file, position, nullptr, FILE_BEGIN))
            return false;
        DWORD read = 0;
        // A request for zero bytes succeeds without a read; LoadBMP relies on this when a picture
        // has no colour table.
        return bytes == 0 || (ReadFile(m_file, buffer, static_cast<DWORD>(bytes), &read, nullptr) && read == bytes);
    }

private:
    HANDLE m_file;
    std::int64_t m_size = -1;
};

// The colour masks of a 16- or 32-bit picture.
void MasksOf(const BITMAPINFO* info, std::size_t headerBytes, std::uint32_t masks[3])
{
    const bool fields = info->bmiHeader.biCompression == BI_BITFIELDS && headerBytes >= 52;
    if (fields) {
        const auto* p = reinterpret_cast<const BYTE*>(info) + 40;
        for (int i = 0; i < 3; ++i)
            masks[i] = lw::LoadLE32(p + 4 * i);
    } else if (info->bmiHeader.biBitCount == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else {
        masks[0] = 0xFF0000;
        masks[1] = 0x00FF00;
        masks[2] = 0x0000FF;
    }
}

} // namespace

// Sets the module LoadFromResource searches. While it is null, Windows looks in the program's own
// executable.
void SetKVResourceModule(HMODULE module)
{
    g_resourceModule = module;
}

HMODULE KVResourceModule()
{
    return g_resourceModule;
}

void SetKVPlacementDrawing(IKVPlacementDrawing* drawing)
{
    g_placementDrawing = drawing;
}

CKV_DIB::CKV_DIB() = default;

CKV_DIB::~CKV_DIB()
{
    Free();
}

// Empties the picture but keeps its name. clear() alone would leave the memory reserved, hence
// shrink_to_fit.
void CKV_DIB::Free()
{
    m_header.clear();
    m_header.shrink_to_fit();
    m_bits.clear();
    m_bits.shrink_to_fit();
    m_owns = false;
}

void CKV_DIB::SetName(const char* name)
{
    // Given its own buffer, the method would wipe the name before copying it.
    if (name == m_name)
        return;
    // The zero fill and the copy of one byte less than the buffer keep the name terminated; a
    // longer name is cut. A null name just clears it.
    std::memset(m_name, 0, sizeof m_name);
    if (name)
        std::strncpy(m_name, name, sizeof m_name - 1);
}

// Gives both buffers zero-filled, or neither: if the second allocation fails, the first is
// released too. The old picture is gone in either case, so callers must not read from it
// afterwards.
bool CKV_DIB::Allocate(std::size_t headerBytes, std::size_t bitsBytes)
{
    Free();
    try {
        m_header.assign(headerBytes, 0);
        m_bits.assign(bitsBytes, 0);
    } catch (const std::bad_alloc&) {
        Free();
        return false;
    }
    m_owns = true;
    return true;
}

// Makes entry i the grey of level i, so an 8-bit pixel value is its own brightness. Entry 5 lies
// at byte 40 + 20 = 60 and holds 5, 5, 5, 0.
void CKV_DIB::SetGreyRamp()
{
    for (int i = 0; i < 256; ++i) {
        BYTE* entry = m_header.data() + 40 + 4 * i;
        entry[0] = entry[1] = entry[2] = static_cast<BYTE>(i);
        entry[3] = 0;
    }
}

// Makes a blank picture, black at 24 bits, with its rows stored bottom-up, as the positive height
// says. Refused arguments leave the old picture in place; a failed allocation leaves it empty.
int CKV_DIB::Create(int width, int height, int bitCount, int colorsUsed)
{
    if (!SizeAllowed(width, height) || !SupportedBitCount(bitCount) || colorsUsed < 0 || colorsUsed > 256)
        return 0;
    // The buffer is longer than its rows: 2 by 2 pixels at 24 bits take 16 bytes of rows, and the
    // buffer gets 60. Its size therefore must not be used as the size of the image.
    const std::int64_t bits = RowBytesOf(width, bitCount) * height + 4 * colorsUsed + 44;
    if (!Allocate(kHeaderBlockBytes, static_cast<std::size_t>(bits)))
        return 0;
    BITMAPINFOHEADER& h = Info()->bmiHeader;
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bitCount);
    h.biCompression = BI_RGB;
    h.biClrUsed = static_cast<DWORD>(colorsUsed);
    SetGreyRamp();
    return 1;
}

// Takes a copy of the caller's rows, in their order: a negative height in the header stays
// negative. header and bits must not point into this picture, because Allocate frees its buffers
// before they are copied. bits must hold all the padded rows.
int CKV_DIB::CreateFromBits(int width, int height, const BITMAPINFO* header, const void* bits)
{
    if (!header || !bits)
        return 0;
    const BITMAPINFOHEADER& given = header->bmiHeader;
    // The rows are stored as the header describes them, so the sizes must be the header's.
    const std::int64_t givenHeight = given.biHeight < 0 ? -static_cast<std::int64_t>(given.biHeight) : given.biHeight;
    if (given.biWidth != width || givenHeight != height || !SizeAllowed(width, height)
        || !SupportedBitCount(given.biBitCount))
        return 0;
    const std::int64_t rowBytes = RowBytesOf(width, given.biBitCount);
    if (!Allocate(kHeaderBlockBytes, static_cast<std::size_t>(rowBytes * height)))
        return 0;
    std::memcpy(m_header.data(), header, 44);
    Info()->bmiHeader.biSize = 40;
    // The caller's colour table is not taken over; pixels of 8 bits are read as grey levels.
    SetGreyRamp();
    std::memcpy(m_bits.data(), bits, m_bits.size());
    return 1;
}

// Asks GDI twice: first for the bitmap's format, then for its rows in that format. The bitmap must
// not be selected into a device context during the call. Any failure after the context is made
// leaves this picture empty.
bool CKV_DIB::CopyFromBitmap(HBITMAP bitmap)
{
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return false;
    std::vector<BYTE> probe(kHeaderBlockBytes, 0);
    auto* info = reinterpret_cast<BITMAPINFO*>(probe.data());
    info->bmiHeader.biSize = 40;
    // With a bit count of zero and no buffer, GetDIBits only describes the bitmap. The probe block
    // has room for masks or a table behind the header, should any be written.
    bool ok = GetDIBits(dc, bitmap, 0, 0, nullptr, info, DIB_RGB_COLORS) != 0;
    const BITMAPINFOHEADER h = info->bmiHeader;
    const std::int64_t height = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
    ok = ok && SizeAllowed(h.biWidth, height) && SupportedBitCount(h.biBitCount);
    if (ok) {
        // The block is made just as long as the format needs: 40 + 8 bytes for 1 bit, 40 + 12 with
        // masks, 40 + 64 for 4 bits, 40 + 1024 for 8 bits, and 40 for the rest.
        std::size_t headerBytes = 40;
        if (h.biBitCount == 1)
            headerBytes += 2 * 4;
        else if ((h.biBitCount == 16 || h.biBitCount == 32) && h.biCompression == BI_BITFIELDS)
            headerBytes += 3 * 4;
        else if (h.biBitCount <= 8)
            headerBytes += (std::size_t{1} << h.biBitCount) * 4;
        ok = Allocate(headerBytes, static_cast<std::size_t>(RowBytesOf(h.biWidth, h.biBitCount) * height));
        if (ok) {
            std::memcpy(m_header.data(), probe.data(), headerBytes);
            if (h.biBitCount == 1)
                Info()->bmiHeader.biClrUsed = 2;
            // GetDIBits returns the number of rows copied; fewer than all of them counts as a
            // failure.
            ok = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), m_bits.data(), Info(), DIB_RGB_COLORS) == height;
        }
    }
    DeleteDC(dc);
    if (!ok)
        Free();
    return ok;
}

int CKV_DIB::Width() const
{
    return m_header.empty() ? 0 : Info()->bmiHeader.biWidth;
}

// Keeps the sign: positive means the bottom row is stored first, negative the top row. Use
// AbsHeight for a count of rows.
int CKV_DIB::Height() const
{
    return m_header.empty() ? 0 : Info()->bmiHeader.biHeight;
}

int CKV_DIB::AbsHeight() const
{
    const int h = Height();
    return h < 0 ? -h : h;
}

int CKV_DIB::BitCount() const
{
    return m_header.empty() ? 0 : Info()->bmiHeader.biBitCount;
}

int CKV_DIB::RowBytes() const
{
    if (m_header.empty())
        return 0;
    return static_cast<int>(RowBytesOf(Width(), BitCount()));
}

// Turns a row counted from the top into its place in memory. In a bottom-up picture of 10 rows,
// row 0 is memory row 9; in a top-down one it is memory row 0. The result is null for an empty
// picture, a row out of range or a row the buffer does not fully hold.
const BYTE* CKV_DIB::RowPointer(int row) const
{
    const int height = AbsHeight();
    if (m_bits.empty() || row < 0 || row >= height)
        return nullptr;
    const std::int64_t memoryRow = Height() > 0 ? height - 1 - row : row;
    const std::int64_t offset = memoryRow * RowBytes();
    if (offset + RowBytes() > static_cast<std::int64_t>(m_bits.size()))
        return nullptr;
    return m_bits.data() + offset;
}

BYTE* CKV_DIB::RowPointer(int row)
{
    // Casting the const away is sound here, because this overload is called on a picture that is
    // not const.
    return const_cast<BYTE*>(std::as_const(*this).RowPointer(row));
}

int CKV_DIB::ColorsUsed() const
{
    return m_header.empty() ? 0 : ColorTableSize(&Info()->bmiHeader);
}

// Returns the number of entries, not bytes. A count stated in the header wins over the one the bit
// count implies, even at 24 bits, and is not checked against it, so callers set their own limit of
// 256.
int CKV_DIB::ColorTableSize(const BITMAPINFOHEADER* header)
{
    if (!header)
        return 0;
    int bitCount = header->biBitCount;
    if (header->biSize == 12) {
        // A core header holds its bit count at byte 10.
        bitCount = lw::LoadLE16(reinterpret_cast<const BYTE*>(header) + 10);
    } else if (header->biClrUsed != 0) {
        // The cap keeps a count above the int range from turning negative and slipping past the
        // callers' upper limits.
        return static_cast<int>(std::min<DWORD>(header->biClrUsed, 0x7FFFFFFF));
    }
    switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// Counts y from the top. Only 8-bit and 24-bit pictures are read; other depths give magenta, as do
// places outside the picture.
COLORREF CKV_DIB::GetPixelColor(int x, int y) const
{
    const BYTE* row = RowPointer(y);
    if (!row || x < 0 || x >= Width())
        return kMagenta;
    if (BitCount() == 24) {
        const BYTE* p = row + 3 * x;
        // Pixels and table entries are stored blue first, while RGB takes red first, hence the
        // reversed indices.
        return RGB(p[2], p[1], p[0]);
    }
    if (BitCount() == 8) {
        const std::size_t entry = 40 + 4 * static_cast<std::size_t>(row[x]);
        // A table may be shorter than the 256 entries a byte can index, so the entry must lie
        // within the block.
        if (entry + 4 > m_header.size())
            return kMagenta;
        const BYTE* c = m_header.data() + entry;
        return RGB(c[2], c[1], c[0]);
    }
    return kMagenta;
}

// ---------------------------------------------------------------------------------------------
// Loading

int CKV_DIB::Load(const char* path)
{
    if (!path || std::strlen(path) >= MAX_PATH)
        return 0;
    // The name is set before anything is opened, so it stays even if loading then fails.
    SetName(path);
    const char* dot = std::strrchr(path, '.');
    // The last dot counts as the start of an extension only behind the last separator of either
    // kind: in "skin.v2/button" the dot belongs to the folder, and the load is refused.
    const char* separator = std::max(std::strrchr(path, '\\'), std::strrchr(path, '/'));
    if (!dot || (separator && dot < separator))
        return 0;
    if (strcasecmp(dot, ".jpg") == 0)
        return LoadJPEG(path);
    if (strcasecmp(dot, ".bmp") == 0)
        return LoadBMP(path);
    return 0;
}

// Reads a 12-byte or 40-byte header into one 40-byte form, then checks sizes before it allocates
// the pixels. The old picture is dropped at the start, and the new buffers move in only after the
// last read, so a failure leaves the picture empty rather than half filled.
int CKV_DIB::LoadBMP(const char* path)
{
    Free();
    if (!path)
        return 0;
    FileReader file(path);
    BYTE fileHeader[14];
    BYTE sizeField[4];
    if (!file.IsOpen() || !file.ReadAt(0, fileHeader, 14) || lw::LoadLE16(fileHeader) != 0x4D42
        || !file.ReadAt(14, sizeField, 4))
        return 0;
    const std::uint32_t headerSize = lw::LoadLE32(sizeField);
    if (headerSize != 40 && headerSize != 12)
        return 0;
    BYTE info[40] = {};
    // Reads the header again from its start, now at full length, so the offsets below include the
    // size field.
    if (!file.ReadAt(14, info, headerSize))
        return 0;

    BITMAPINFOHEADER h{};
    h.biSize = 40;
    if (headerSize == 12) {
        // The short header holds unsigned 16-bit sizes, so such a picture is bottom-up in all
        // cases. Its compression stays at the zero of the cleared header, which is BI_RGB.
        h.biWidth = lw::LoadLE16(info + 4);
        h.biHeight = lw::LoadLE16(info + 6);
        h.biPlanes = lw::LoadLE16(info + 8);
        h.biBitCount = lw::LoadLE16(info + 10);
    } else {
        h.biWidth = static_cast<LONG>(lw::LoadLE32(info + 4));
        h.biHeight = static_cast<LONG>(lw::LoadLE32(info + 8));
        h.biPlanes = lw::LoadLE16(info + 12);
        h.biBitCount = lw::LoadLE16(info + 14);
        h.biCompression = lw::LoadLE32(info + 16);
        h.biSizeImage = lw::LoadLE32(info + 20);
        h.biXPelsPerMeter = static_cast<LONG>(lw::LoadLE32(info + 24));
        h.biYPelsPerMeter = static_cast<LONG>(lw::LoadLE32(info + 28));
        h.biClrUsed = lw::LoadLE32(info + 32);
        h.biClrImportant = lw::LoadLE32(info + 36);
    }
    const std::int64_t height = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
    const bool bitFields = h.biCompression == BI_BITFIELDS;
    if (!SizeAllowed(h.biWidth, height) || !SupportedBitCount(h.biBitCount)
        || !(h.biCompression == BI_RGB || (bitFields && (h.biBitCount == 16 || h.biBitCount == 32))))
        return 0;

    // The colour table fits the header block and what the bit count can index.
    std::int64_t colors = bitFields ? 0 : ColorTableSize(&h);
    if (headerSize == 12)
        colors = h.biBitCount <= 8 ? (1 << h.biBitCount) : 0;
    // A 4-bit picture may have up to 16 entries, and 17 are refused. The general limit of 256 also
    // covers the deeper formats, whose table would otherwise run over the block.
    if (colors > 256 || (h.biBitCount <= 8 && colors > (1 << h.biBitCount)))
        return 0;
    // Stores the count really used: an 8-bit file that states 0 gets 256, and a picture with masks
    // gets 0.
    h.biClrUsed = static_cast<DWORD>(colors);

    const std::int64_t rowBytes = RowBytesOf(h.biWidth, h.biBitCount);
    const std::int64_t pixelBytes = rowBytes * height;
    const std::int64_t declaredSize = lw::LoadLE32(fileHeader + 2);
    const std::int64_t pixelOffset = lw::LoadLE32(fileHeader + 10);
    // Both the size the file states and its real size must hold the rows. Signed 64-bit values
    // make the first difference negative, and so refused, when the offset lies beyond the stated
    // size. For 4 by 2 pixels at 24 bits and offset 54, 54 + 24 = 78 bytes are needed.
    if (declaredSize - pixelOffset < pixelBytes || pixelOffset + pixelBytes > file.Size())
        return 0;

    std::vector<BYTE> block(kHeaderBlockBytes, 0);
    std::memcpy(block.data(), &h, sizeof h);
    const std::int64_t tableOffset = 14 + headerSize;
    if (bitFields) {
        // The three masks go right behind the header, where MasksOf looks for them.
        if (!file.ReadAt(tableOffset, block.data() + 40, 12))
            return 0;
    } else if (headerSize == 40) {
        if (!file.ReadAt(tableOffset, block.data() + 40, 4 * colors))
            return 0;
    } else {
        // The short header's table has three bytes per colour. Each entry is widened to four, and
        // the last byte stays zero from the cleared block.
        std::vector<BYTE> triples(static_cast<std::size_t>(3 * colors));
        if (!file.ReadAt(tableOffset, triples.data(), 3 * colors))
            return 0;
        for (std::int64_t i = 0; i < colors; ++i)
            std::memcpy(block.data() + 40 + 4 * i, triples.data() + 3 * i, 3);
    }
    std::vector<BYTE> bits;
    try {
        bits.resize(static_cast<std::size_t>(pixelBytes));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!file.ReadAt(pixelOffset, bits.data(), pixelBytes))
        return 0;
    m_header = std::move(block);
    m_bits = std::move(bits);
    m_owns = true;
    return 1;
}

// Reads the file twice with one set of properties: first the size, then the pixels into a buffer
// made to fit. Unlike LoadBMP, it leaves the old picture in place until the new one is complete.
int CKV_DIB::LoadJPEG(const char* path)
{
    if (!path)
        return 0;
    JpegCoreProperties properties{};
    if (LwJpegInit(&properties) != 0)
        return 0;
    properties.fileName = path;
    std::vector<BYTE> bits;
    // From here failures are carried in ok instead of returning, so that LwJpegFree is reached on
    // each path after a successful LwJpegInit.
    bool ok = LwJpegRead(&properties, LWJPEG_READ_PARAMS) == 0
           && SizeAllowed(properties.jpegWidth, properties.jpegHeight);
    const std::int64_t rowBytes = ok ? RowBytesOf(properties.jpegWidth, 24) : 0;
    if (ok) {
        try {
            bits.resize(static_cast<std::size_t>(rowBytes * properties.jpegHeight));
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (ok) {
        properties.outWidth = properties.jpegWidth;
        // The header built below has a positive height, which means bottom-up rows; the negated
        // height asks the decoder for that order.
        properties.outHeight = -properties.jpegHeight;
        properties.outChannels = 3;
        properties.outColor = LWJPEG_COLOR_BGR;
        // Bytes the decoder must leave at the end of each row: for a width of 5 the row takes 16
        // bytes, the pixels 15, so 1.
        properties.outPadBytes = static_cast<int>(rowBytes - 3LL * properties.jpegWidth);
        properties.outBuffer = bits.data();
        ok = LwJpegRead(&properties, LWJPEG_READ_WHOLE) == 0;
    }
    LwJpegFree(&properties);
    if (!ok)
        return 0;
    std::vector<BYTE> block(kJpegHeaderBytes, 0);
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = properties.jpegWidth;
    h.biHeight = properties.jpegHeight;
    h.biPlanes = 1;
    h.biBitCount = 24;
    std::memcpy(block.data(), &h, sizeof h);
    m_header = std::move(block);
    m_bits = std::move(bits);
    m_owns = true;
    return 1;
}

// A bitmap resource is a BMP without its 14-byte file header, so the data starts at the info
// header. Only uncompressed 8-bit and 24-bit pictures are taken. On failure the old picture stays,
// and the name is not touched in either case.
int CKV_DIB::LoadFromResource(const char* name)
{
    if (!name)
        return 0;
    HRSRC resource = FindResourceA(g_resourceModule, name, RT_BITMAP);
    const std::size_t size = resource ? SizeofResource(g_resourceModule, resource) : 0;
    HGLOBAL loaded = size ? LoadResource(g_resourceModule, resource) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data || size < 40)
        return 0;
    const auto* bytes = static_cast<const BYTE*>(data);
    BITMAPINFOHEADER h{};
    std::memcpy(&h, bytes, sizeof h);
    const std::int64_t height = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
    if (h.biSize != 40 || (h.biBitCount != 8 && h.biBitCount != 24) || h.biCompression != BI_RGB
        || !SizeAllowed(h.biWidth, height))
        return 0;
    const std::int64_t colors = ColorTableSize(&h);
    const std::int64_t tableBytes = 4 * colors;
    const std::int64_t pixelBytes = RowBytesOf(h.biWidth, h.biBitCount) * height;
    // The table and all rows must lie within the resource before anything is copied from it.
    if (colors > 256 || 40 + tableBytes + pixelBytes > static_cast<std::int64_t>(size))
        return 0;
    std::vector<BYTE> block(kHeaderBlockBytes, 0);
    std::vector<BYTE> bits;
    try {
        // The rows are copied because resource memory belongs to its module, while a picture's own
        // rows can be changed later.
        bits.assign(bytes + 40 + tableBytes, bytes + 40 + tableBytes + pixelBytes);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    std::memcpy(block.data(), bytes, static_cast<std::size_t>(40 + tableBytes));
    m_header = std::move(block);
    m_bits = std::move(bits);
    m_owns = true;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Depth conversion

std::unique_ptr<CKV_DIB> CKV_DIB::ConvertedTo24() const
{
    const int bitCount = BitCount();
    if (m_header.empty() || !SupportedBitCount(bitCount))
        return nullptr;
    // The target is made bottom-up. Since both sides are addressed by rows from the top, a
    // top-down source comes out the right way up.
    auto target = std::make_unique<CKV_DIB>();
    if (!target->Create(Width(), AbsHeight(), 24, 0))
        return nullptr;
    target->SetName(m_name);
    std::uint32_t masks[3] = {};
    if (bitCount == 16 || bitCount == 32)
        MasksOf(Info(), m_header.size(), masks);
    // For depths without masks these stay zero and are not used.
    const MaskedChannel red(masks[0]), green(masks[1]), blue(masks[2]);
    // With the usual 32-bit layout the first three bytes already are blue, green and red, so they
    // are copied without any shifting.
    const bool plainBgrx = bitCount == 32 && masks[0] == 0xFF0000 && masks[1] == 0x00FF00 && masks[2] == 0x0000FF;
    const int width = Width();
    // The number of entries the block really holds: 256 for a full block, 1 for a picture loaded
    // from a JPEG. An index beyond it becomes black instead of reading past the block.
    const std::size_t paletteEntries = m_header.size() > 40 ? (m_header.size() - 40) / 4 : 0;
    auto paletteColour = [&](unsigned index, BYTE* out) {
        if (index >= paletteEntries) {
            out[0] = out[1] = out[2] = 0;
            return;
        }
        std::memcpy(out, m_header.data() + 40 + 4 * index, 3);
    };
    for (int row = 0; row < AbsHeight(); ++row) {
        const BYTE* in = RowPointer(row);
        BYTE* out = target->RowPointer(row);
        if (!in || !out)
            return nullptr;
        for (int x = 0; x < width; ++x) {
            BYTE* o = out + 3 * x;
            switch (bitCount) {
            case 1: {
                // The leftmost pixel is the highest bit of its byte: x = 10 is bit 5 of byte 1. A
                // set bit gives white and a clear one black, whatever the colour table holds.
                const BYTE v = (in[x / 8] >> (7 - (x & 7))) & 1 ? 255 : 0;
                o[0] = o[1] = o[2] = v;
                break;
            }
            // The left pixel of a pair is the high half of the byte: 0x3A gives index 3, then
            // index 10.
            case 4: paletteColour((in[x / 2] >> ((x & 1) ? 0 : 4)) & 0xF, o); break;
            case 8: paletteColour(in[x], o); break;
            case 16:
            case 32: {
                if (plainBgrx) {
                    std::memcpy(o, in + 4 * x, 3);
                    break;
                }
                const std::uint32_t p = bitCount == 16 ? lw::LoadLE16(in + 2 * x) : lw::LoadLE32(in + 4 * x);
                o[2] = red(p);
                o[1] = green(p);
                o[0] = blue(p);
                break;
            }
            default: std::memcpy(o, in + 3 * x, 3); break;
            }
        }
    }
    return target;
}

// Offers 24 and 8 bits only and returns a new picture, or null. The way to 8 bits leads through
// 24, so coloured tables and masks are resolved before the grey is taken.
std::unique_ptr<CKV_DIB> CKV_DIB::ConvertedTo(int bitCount) const
{
    if (bitCount == 24)
        return ConvertedTo24();
    if (bitCount != 8)
        return nullptr;
    std::unique_ptr<CKV_DIB> rgb = ConvertedTo24();
    auto grey = std::make_unique<CKV_DIB>();
    if (!rgb || !grey->Create(Width(), AbsHeight(), 8, 256))
        return nullptr;
    grey->SetName(m_name);
    for (int row = 0; row < AbsHeight(); ++row) {
        const BYTE* in = rgb->RowPointer(row);
        BYTE* out = grey->RowPointer(row);
        // The plain mean of the three channels: 10, 20 and 33 give 21. It can be stored as the
        // index because Create has filled the table with the grey ramp.
        for (int x = 0; x < Width(); ++x)
            out[x] = static_cast<BYTE>((in[3 * x] + in[3 * x + 1] + in[3 * x + 2]) / 3);
    }
    return grey;
}

// Replaces the pixels in place, but only once the conversion has succeeded; on 0 the picture is
// unchanged. Going to 8 bits gives grey even from an 8-bit colour picture, and the result is
// bottom-up. Row pointers taken earlier become invalid.
int CKV_DIB::ConvertBitDepth(int targetDepth)
{
    if (!m_owns || (targetDepth != 8 && targetDepth != 24))
        return 0;
    std::unique_ptr<CKV_DIB> converted = ConvertedTo(targetDepth);
    if (!converted)
        return 0;
    m_header = std::move(converted->m_header);
    m_bits = std::move(converted->m_bits);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Copying and scaling

int CKV_DIB::CopyRect(const CKV_DIB* source, const RECT* rect)
{
    // The rectangle must lie wholly within the source; it is not clipped. The source must be a
    // different picture, since Create below replaces this one's buffers before the source is read.
    if (!source || !rect || source->IsEmpty() || rect->left >= rect->right || rect->top >= rect->bottom
        || rect->left < 0 || rect->top < 0 || rect->right > source->Width() || rect->bottom > source->AbsHeight())
        return 0;
    const int bitCount = source->BitCount();
    const int colors = std::min(source->ColorsUsed(), 256);
    char name[MAX_PATH];
    std::memcpy(name, source->m_name, sizeof name);
    if (!Create(RectWidth(*rect), RectHeight(*rect), bitCount, colors))
        return 0;
    SetName(name);
    // Takes over the source's header fields and table, then sets the sizes anew. The height
    // becomes positive, so the copy is bottom-up whatever the source was.
    std::memcpy(m_header.data(), source->m_header.data(), std::min<std::size_t>(44, source->m_header.size()));
    const std::size_t table = std::min<std::size_t>(4 * static_cast<std::size_t>(colors),
                                                    source->m_header.size() > 40 ? source->m_header.size() - 40 : 0);
    std::memcpy(m_header.data() + 40, source->m_header.data() + 40, table);
    BITMAPINFOHEADER& h = Info()->bmiHeader;
    h.biSize = 40;
    h.biWidth = RectWidth(*rect);
    h.biHeight = RectHeight(*rect);
    // The source's byte count does not fit the cut piece; zero is allowed for uncompressed rows.
    h.biSizeImage = 0;
    if (bitCount != 8 && bitCount != 24)
        return 0;
    const int bytesPerPixel = bitCount / 8;
    for (int row = 0; row < RectHeight(*rect); ++row)
        std::memcpy(RowPointer(row), source->RowPointer(rect->top + row) + rect->left * bytesPerPixel,
                    static_cast<std::size_t>(RectWidth(*rect) * bytesPerPixel));
    return 1;
}

// Copies this picture into the target, converted to the target's depth if need be. What runs over
// the right or bottom edge is cut off, not wrapped. Returns the number of rows copied, so 0 means
// nothing was done.
int CKV_DIB::CopyTo(CKV_DIB* target, int x, int y) const
{
    if (!target || IsEmpty() || target->IsEmpty())
        return 0;
    const int targetWidth = target->Width();
    const int targetHeight = target->AbsHeight();
    if (targetWidth <= 0 || targetHeight <= 0)
        return 0;
    std::unique_ptr<CKV_DIB> converted;
    const CKV_DIB* from = this;
    if (target->BitCount() != BitCount()) {
        converted = ConvertedTo(target->BitCount());
        if (!converted)
            return 0;
        from = converted.get();
    }
    if (from->BitCount() % 8 != 0)
        return 0;
    const int bytesPerPixel = from->BitCount() / 8;
    // Brings any position into the target, negative ones too: in a target 10 wide, x = -3 gives
    // (-3 + 10) % 10 = 7. The second addition is needed because % keeps the sign of x.
    const int left = ((x % targetWidth) + targetWidth) % targetWidth;
    const int top = ((y % targetHeight) + targetHeight) % targetHeight;
    const int columns = std::min(from->Width(), targetWidth - left);
    const int rows = std::min(from->AbsHeight(), targetHeight - top);
    for (int row = 0; row < rows; ++row)
        std::memcpy(target->RowPointer(top + row) + static_cast<std::int64_t>(left) * bytesPerPixel,
                    from->RowPointer(row), static_cast<std::size_t>(columns) * bytesPerPixel);
    return rows;
}

// Fills the target at the size it already has; the factors follow from the two sizes. Both
// pictures must have 8 or 24 bits.
bool CKV_DIB::ResizeTo(CKV_DIB* target, int interpolation) const
{
    if (!target)
        return false;
    IplImageHeader from{};
    IplImageHeader to{};
    if (!DescribeForImageLibrary(&from) || !target->DescribeForImageLibrary(&to))
        return false;
    // Codes 0, 2 and 3 are passed on, and any other value becomes 1.
    const int code = interpolation == 0 || interpolation == 2 || interpolation == 3 ? interpolation : 1;
    return iplResize(&from, &to, to.width, from.width, to.height, from.height, code) == 0;
}

// Describes the picture without copying pixels. The header points into m_bits, so it is valid only
// until this picture is changed or freed.
int CKV_DIB::DescribeForImageLibrary(IplImageHeader* header) const
{
    if (!header || IsEmpty() || m_bits.empty())
        return 0;
    const int bitCount = BitCount();
    // Every 24-bit picture of positive size is described, one pixel wide or high included, so a
    // one-pixel border strip still scales.
    if (bitCount != 24 && bitCount != 8)
        return 0;
    *header = IplImageHeader{};
    header->size = 112;
    header->channels = bitCount == 24 ? 3 : 1;
    // "RGB" is copied with its ending zero, while "Gray" fills all four bytes without one.
    std::memcpy(header->colorModel, bitCount == 24 ? "RGB" : "Gray", bitCount == 24 ? 4 : 4);
    std::memcpy(header->channelSequence, bitCount == 24 ? "BGR" : "GRAY", 4);
    header->depth = IPL_DEPTH_8U;
    header->dataOrder = IPL_DATA_ORDER_PIXEL;
    // Tells the library which end the rows start from, so a bottom-up and a top-down picture can
    // be combined.
    header->origin = Height() > 0 ? IPL_ORIGIN_BL : IPL_ORIGIN_TL;
    header->alignment = 4;
    header->width = Width();
    header->height = AbsHeight();
    header->imageSize = AbsHeight() * RowBytes();
    // ResizeTo has the library write into its target through this pointer, hence the cast in a
    // const method.
    header->data = const_cast<BYTE*>(m_bits.data());
    header->dataOrigin = header->data;
    header->rowStep = RowBytes();
    return 1;
}

// Cuts the rectangle out, then brings it to the new size in steps: bit 2 of modeFlags repeats it
// across, bit 4 repeats it down, bit 1 stretches what comes out. Each step reads the result of the
// one before, so their order matters. A scaled result has 24 bits.
int CKV_DIB::CopyRectScaled(const CKV_DIB* source, const RECT* rect, int width, int height, DWORD modeFlags,
                            int interpolation)
{
    if (!rect)
        return 0;
    // With no positive size given, or the same size, this is a plain cut that keeps the source's
    // depth.
    if (width <= 0 || height <= 0 || (width == RectWidth(*rect) && height == RectHeight(*rect)))
        return CopyRect(source, rect);
    CKV_DIB cut;
    if (!cut.CopyRect(source, rect))
        return 0;
    if (!Create(width, height, 24, 0))
        return 0;
    const CKV_DIB* result = &cut;
    CKV_DIB acrossX;
    CKV_DIB acrossY;
    if (modeFlags & 2) {
        if (!acrossX.Create(width, result->AbsHeight(), 24, 0))
            return 0;
        // A piece 10 wide in a width of 25 is placed at 0, 10 and 20, and CopyTo cuts the last one
        // to 5 columns. It also converts an 8-bit piece to the strip's 24 bits.
        for (int x = 0; x < width; x += result->Width())
            result->CopyTo(&acrossX, x, 0);
        // result only points at one of the local pictures, which is why they are declared outside
        // the steps.
        result = &acrossX;
    }
    if (modeFlags & 4) {
        if (!acrossY.Create(result->Width(), height, 24, 0))
            return 0;
        for (int y = 0; y < height; y += result->AbsHeight())
            result->CopyTo(&acrossY, 0, y);
        result = &acrossY;
    }
    // After repeating across alone, the width already fits and the stretch only changes the
    // height. After both repeats, the sizes are equal.
    if (modeFlags & 1) {
        std::unique_ptr<CKV_DIB> rgb;
        if (result->BitCount() != 24) {
            rgb = result->ConvertedTo24();
            result = rgb.get();
        }
        if (result)
            result->ResizeTo(this, interpolation);
    } else {
        // Without stretching, the piece goes to the top left corner. What it does not cover stays
        // black from Create.
        result->CopyTo(this, 0, 0);
    }
    SetName(source->m_name);
    return 1;
}

// Scales the piece to the size of the target rectangle first, then copies it in. This picture must
// already exist, and its depth is kept; a position outside it is wrapped as in CopyTo.
int CKV_DIB::PasteScaled(const CKV_DIB* source, const RECT* sourceRect, const RECT* targetRect, DWORD modeFlags,
                         int interpolation)
{
    if (!targetRect)
        return 0;
    CKV_DIB piece;
    if (!piece.CopyRectScaled(source, sourceRect, RectWidth(*targetRect), RectHeight(*targetRect), modeFlags, interpolation))
        return 0;
    return piece.CopyTo(this, targetRect->left, targetRect->top) > 0 ? 1 : 0;
}

// Builds the picture from nine parts, so that a frame can grow without distorting its corners.
// With borders of 10, a source 30 wide and a width of 100, source columns 10 to 20 fill columns 10
// to 90, and the outer 10 on each side keep their width. The source must be a different picture,
// as Create replaces this one before it is read.
int CKV_DIB::CopyRectBordered(const CKV_DIB* source, const RECT* sourceRect, const RECT* borders, int width,
                              int height, DWORD modeFlags, const DWORD* sideModes, int interpolation)
{
    if (!source || !sourceRect || !borders)
        return 0;
    const RECT& s = *sourceRect;
    const RECT& b = *borders;
    if (b.left == 0 && b.top == 0 && b.right == 0 && b.bottom == 0)
        return CopyRectScaled(source, sourceRect, width, height, modeFlags, interpolation);
    char name[MAX_PATH];
    std::memcpy(name, source->m_name, sizeof name);
    if (!Create(width, height, 24, 0))
        return 0;
    const DWORD lowMode = modeFlags & 0xFFFF;
    // The order is left, top, right, bottom. Without sideModes the edges share the low 16 bits of
    // modeFlags.
    auto side = [&](int i) { return sideModes ? sideModes[i] : lowMode; };
    auto paste = [&](const RECT& from, const RECT& to, DWORD mode) {
        // An empty target must be skipped here: CopyRectScaled takes a size of zero or less as a
        // wish for the unscaled piece. Such targets arise when the borders use up the whole width
        // or height.
        if (HasArea(from) && HasArea(to))
            PasteScaled(source, &from, &to, mode, interpolation);
    };
    const int W = width, H = height;
    paste({s.left + b.left, s.top + b.top, s.right - b.right, s.bottom - b.bottom},
          {b.left, b.top, W - b.right, H - b.bottom}, modeFlags);
    if (b.left)
        paste({s.left, s.top + b.top, s.left + b.left, s.bottom - b.bottom}, {0, b.top, b.left, H - b.bottom}, side(0));
    if (b.top)
        paste({s.left + b.left, s.top, s.right - b.right, s.top + b.top}, {b.left, 0, W - b.right, b.top}, side(1));
    if (b.right)
        paste({s.right - b.right, s.top + b.top, s.right, s.bottom - b.bottom}, {W - b.right, b.top, W, H - b.bottom},
              side(2));
    if (b.bottom)
        paste({s.left + b.left, s.bottom - b.bottom, s.right - b.right, s.bottom},
              {b.left, H - b.bottom, W - b.right, H}, side(3));
    // Corners have the same size in source and target, so they are copied unscaled and need no
    // mode.
    if (b.left && b.top)
        paste({s.left, s.top, s.left + b.left, s.top + b.top}, {0, 0, b.left, b.top}, 0);
    if (b.right && b.top)
        paste({s.right - b.right, s.top, s.right, s.top + b.top}, {W - b.right, 0, W, b.top}, 0);
    if (b.right && b.bottom)
        paste({s.right - b.right, s.bottom - b.bottom, s.right, s.bottom}, {W - b.right, H - b.bottom, W, H}, 0);
    if (b.left && b.bottom)
        paste({s.left, s.bottom - b.bottom, s.left + b.left, s.bottom}, {0, H - b.bottom, b.left, H}, 0);
    SetName(name);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Drawing

int CKV_DIB::Draw(HDC dc, int x, int y) const
{
    return DrawPart(dc, x, y, Width(), AbsHeight(), 0, 0);
}

int CKV_DIB::DrawPart(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc) const
{
    // xSrc and ySrc are passed to GDI as they are, so in a bottom-up picture ySrc counts from the
    // bottom row.
    return StretchDraw(dc, x, y, width, height, xSrc, ySrc, width, height, SRCCOPY);
}

// Returns what StretchDIBits returns, not a plain 1, so callers should test for nonzero only. Info
// supplies the colours as RGB values, hence DIB_RGB_COLORS.
int CKV_DIB::StretchDraw(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth,
                         int srcHeight, DWORD rop) const
{
    if (!dc || IsEmpty())
        return 0;
    return StretchDIBits(dc, x, y, width, height, xSrc, ySrc, srcWidth, srcHeight, m_bits.data(), Info(),
                         DIB_RGB_COLORS, rop);
}

// Other depths are drawn whole, magenta included. The device is asked once per pixel drawn, so the
// cost grows with the area.
int CKV_DIB::DrawSkippingMagenta(HDC dc, int x, int y) const
{
    if (BitCount() != 24)
        return Draw(dc, x, y);
    if (!dc)
        return 0;
    for (int row = 0; row < AbsHeight(); ++row)
        for (int column = 0; column < Width(); ++column) {
            const COLORREF c = GetPixelColor(column, row);
            if (c != kMagenta)
                SetPixel(dc, x + column, y + row, c);
        }
    return 1;
}

int CKV_DIB::DrawPartKeyed(HDC dc, int x, int y, int xSrc, int ySrc, int width, int height, COLORREF key)
{
    // A width or height of -1 stands for the whole picture's, not for what is left beyond xSrc or
    // ySrc; with a positive offset the range check then refuses the call.
    if (width == -1)
        width = Width();
    if (height == -1)
        height = AbsHeight();
    if (BitCount() != 24)
        return DrawPart(dc, x, y, width, height, xSrc, ySrc);
    if (!dc || xSrc < 0 || ySrc < 0 || width < 0 || height < 0 || static_cast<std::int64_t>(xSrc) + width > Width()
        || static_cast<std::int64_t>(ySrc) + height > AbsHeight())
        return 0;
    // Source rows count from the bottom; the part's bottom row goes to y + height - 1.
    for (int j = 0; j < height; ++j) {
        // In a picture of 10 rows with ySrc = 2 and height = 3, j = 0 takes row 7 from the top and
        // draws it at y + 2, while j = 2 takes row 5 and draws it at y.
        const int rowFromTop = AbsHeight() - 1 - (ySrc + j);
        for (int i = 0; i < width; ++i) {
            const COLORREF c = GetPixelColor(xSrc + i, rowFromTop);
            if (c != key)
                SetPixelV(dc, x + i, y + height - 1 - j, c);
        }
    }
    return 1;
}

// Leaves out pixels close to the key, either by setting the others one by one or, in one call,
// through TransparentBlt. The second way changes this picture's own pixels, so later draws and
// copies see them changed.
int CKV_DIB::DrawWithColorKey(HDC dc, int x, int y, COLORREF key, int tolerance, bool perPixel)
{
    if (BitCount() != 24)
        return Draw(dc, x, y);
    if (!dc)
        return 0;
    // The sum of the squared differences, without a root. The tolerance is on that scale too: a
    // difference of 10 in one channel gives 100.
    auto distance = [key](const BYTE* p) {
        const int db = p[0] - GetBValue(key), dg = p[1] - GetGValue(key), dr = p[2] - GetRValue(key);
        return db * db + dg * dg + dr * dr;
    };
    TransparentBltProc transparentBlt = GetTransparentBltProc();
    if (perPixel || !transparentBlt) {
        for (int row = 0; row < AbsHeight(); ++row) {
            const BYTE* p = RowPointer(row);
            for (int column = 0; column < Width(); ++column, p += 3)
                if (distance(p) > tolerance)
                    SetPixelV(dc, x + column, y + row, RGB(p[2], p[1], p[0]));
        }
        return 1;
    }
    for (int row = 0; row < AbsHeight(); ++row) {
        BYTE* p = RowPointer(row);
        for (int column = 0; column < Width(); ++column, p += 3)
            if (distance(p) < tolerance) {
                // TransparentBlt leaves out just one exact colour, so pixels near the key are set
                // to it first.
                p[0] = GetBValue(key);
                p[1] = GetGValue(key);
                p[2] = GetRValue(key);
            }
    }
    HDC memory = CreateCompatibleDC(dc);
    // Made from dc and not from memory: a new memory context holds a monochrome bitmap, and one
    // made to match it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, Width(), AbsHeight());
    HGDIOBJ old = SelectObject(memory, bitmap);
    Draw(memory, 0, 0);
    transparentBlt(dc, x, y, Width(), AbsHeight(), memory, 0, 0, Width(), AbsHeight(), key);
    // The bitmap has to be out of the context before it can be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return 1;
}

int CKV_DIB::DrawGrey(HDC dc, int x, int y) const
{
    if (BitCount() != 24)
        return Draw(dc, x, y);
    if (!dc)
        return 0;
    const auto grey = [](const BYTE* p) { return static_cast<BYTE>((p[0] + p[1] + p[2]) / 3); };
    // Where a logical pixel is one pixel of a 32-bit device, the greyed copy is drawn in one call:
    // the pixels the pixel-by-pixel drawing below sets, at a cost of the picture's bytes and not of
    // a device call each. (Into fewer bits the two pick their colours apart.)
    const std::size_t rowBytes = static_cast<std::size_t>(RowBytes());
    if (GetMapMode(dc) == MM_TEXT && GetDeviceCaps(dc, BITSPIXEL) == 32
        && m_bits.size() >= rowBytes * static_cast<std::size_t>(AbsHeight())) {
        // Works on a copy, so the picture keeps its colours.
        std::vector<BYTE> greyed(m_bits);
        // Rows are taken in memory order, which does not matter as all are treated alike. Create
        // makes the buffer longer than the rows, hence the test that a whole row still fits.
        for (std::size_t start = 0; start + rowBytes <= greyed.size(); start += rowBytes) {
            BYTE* p = greyed.data() + start;
            for (int column = 0; column < Width(); ++column, p += 3)
                p[0] = p[1] = p[2] = grey(p);
        }
        StretchDIBits(dc, x, y, Width(), AbsHeight(), 0, 0, Width(), AbsHeight(), greyed.data(), Info(),
                      DIB_RGB_COLORS, SRCCOPY);
        return 1;
    }
    for (int row = 0; row < AbsHeight(); ++row) {
        const BYTE* p = RowPointer(row);
        for (int column = 0; p && column < Width(); ++column, p += 3) {
            const BYTE g = grey(p);
            SetPixel(dc, x + column, y + row, RGB(g, g, g));
        }
    }
    return 1;
}

int CKV_DIB::DrawSkippingColor(HDC dc, int x, int y, COLORREF key, int opacity) const
{
    // Draws 24-bit pictures only, and returns 0 for others instead of drawing them whole. At
    // opacity 255 unbroken runs go to the device in one call each; below that, each pixel is mixed
    // with what the device shows.
    if (BitCount() != 24 || !dc)
        return 0;
    const int height = AbsHeight();
    for (int row = 0; row < height; ++row) {
        const BYTE* p = RowPointer(row);
        if (opacity == 255) {
            int column = 0;
            while (column < Width()) {
                while (column < Width() && GetPixelColor(column, row) == key)
                    ++column;
                // In a row of key, key, A, B, key the run starts at 2 and ends at 4, so two pixels
                // are drawn. A row that ends in key pixels leaves an empty run, which is not
                // drawn.
                const int start = column;
                while (column < Width() && GetPixelColor(column, row) != key)
                    ++column;
                if (column > start) {
                    // Source rows of a bottom-up picture count from the bottom.
                    const int ySrc = Height() > 0 ? height - 1 - row : row;
                    SetDIBitsToDevice(dc, x + start, y + row, static_cast<DWORD>(column - start), 1, start, ySrc, 0,
                                      static_cast<UINT>(height), m_bits.data(), Info(), DIB_RGB_COLORS);
                }
            }
            continue;
        }
        for (int column = 0; column < Width(); ++column) {
            const BYTE* q = p + 3 * column;
            if (RGB(q[2], q[1], q[0]) == key)
                continue;
            const COLORREF under = GetPixel(dc, x + column, y + row);
            auto mix = [opacity](int picture, int target) {
                // Opacity 128 with 200 over 100 gives (25600 + 12700) / 256 = 149. Dividing by 256
                // makes results slightly darker: 255 over 255 gives 254. The opacity must lie
                // between 0 and 255 for the value to fit a byte.
                return static_cast<BYTE>((opacity * picture + (255 - opacity) * target) / 256);
            };
            SetPixel(dc, x + column, y + row,
                     RGB(mix(q[2], GetRValue(under)), mix(q[1], GetGValue(under)), mix(q[0], GetBValue(under))));
        }
    }
    return 1;
}

// Fills in the defaults, then draws directly if nothing needs scaling, or through the placement
// drawing. False means a null argument only; an empty picture still gives true.
bool CKV_DIB::DrawPlaced(HDC dc, const RECT* destination, const BitmapPlacement* placement) const
{
    if (!dc || !destination || !placement)
        return false;
    // A copy, so the defaults set below do not reach the caller's placement.
    BitmapPlacement p = *placement;
    const RECT& s = p.source;
    // An all-zero source rectangle stands for the whole picture.
    if (s.left == 0 && s.top == 0 && s.right == 0 && s.bottom == 0)
        p.source = RECT{0, 0, Width(), AbsHeight()};
    if (p.ROP == 0)
        p.ROP = SRCCOPY;
    const bool direct = p.source.left == 0 && p.source.top == 0 && RectWidth(p.source) == RectWidth(*destination)
                     && RectHeight(p.source) == RectHeight(*destination);
    if (direct) {
        if (p.flags & 1)
            DrawSkippingMagenta(dc, destination->left, destination->top);
        else
            Draw(dc, destination->left, destination->top);
        return true;
    }
    if (IsEmpty())
        return true;
    if (g_placementDrawing)
        g_placementDrawing->DrawPlaced(dc, *destination, *this, p);
    else
        DrawDIBPlacement(dc, *destination, *this, p);
    return true;
}

// Packs separate arguments into a placement for DrawPlaced. Rectangles passed as null keep what
// Init sets, and without sideModes the edges use the low 16 bits of partMode, as the centre does.
bool CKV_DIB::DrawPlacedParts(HDC dc, const RECT* destination, const RECT* source, const RECT* borders,
                              DWORD partMode, const DWORD* sideModes, const RECT* inner, COLORREF key) const
{
    BitmapPlacement p;
    p.Init();
    if (source)
        p.source = *source;
    if (inner)
        p.inner = *inner;
    if (borders)
        p.borders = *borders;
    const DWORD low = partMode & 0xFFFF;
    p.left = sideModes ? sideModes[0] : low;
    p.top = sideModes ? sideModes[1] : low;
    p.right = sideModes ? sideModes[2] : low;
    p.bottom = sideModes ? sideModes[3] : low;
    p.center = static_cast<WORD>(low);
    // The value 0xFFFFFFFF stands for "no key given" and selects magenta.
    p.transparency = key == 0xFFFFFFFFu ? kMagenta : key;
    return DrawPlaced(dc, destination, &p);
}

// ---------------------------------------------------------------------------------------------
// The shared list

CKV_DIBList::~CKV_DIBList()
{
    // Removes the entries from the last to the first. The pictures go whatever their counts or
    // keep flags, so pointers from Acquire must not be used after the list.
    while (!m_entries.empty())
        m_entries.pop_back();
}

// Returns the picture already loaded for this path, or loads it. The list owns it, and each
// successful call needs one Release. Failed loads are not recorded, so the next call tries the
// file again.
CKV_DIB* CKV_DIBList::Acquire(const char* path, bool keep)
{
    if (!path || std::strlen(path) >= MAX_PATH)
        return nullptr;
    for (const auto& entry : m_entries)
        if (std::strcmp(entry->path, path) == 0) {
            // Only the count changes; keep has effect just in the call that loads the picture.
            ++entry->count;
            return entry->picture.get();
        }
    auto picture = std::make_unique<CKV_DIB>();
    if (!picture->Load(path))
        return nullptr;
    auto entry = std::make_unique<Entry>();
    std::memset(entry->path, 0, sizeof entry->path);
    std::strncpy(entry->path, path, sizeof entry->path - 1);
    entry->picture = std::move(picture);
    entry->keep = keep;
    entry->count = 1;
    m_entries.push_back(std::move(entry));
    // The picture lives in its own allocation, so this pointer stays valid when the vector grows.
    return m_entries.back()->picture.get();
}

// Finds the entry by the picture's address and sets the caller's pointer to null, so it cannot be
// used or released again by mistake. For a picture not in the list it returns false and leaves the
// pointer alone.
bool CKV_DIBList::Release(CKV_DIB** picture)
{
    if (!picture || !*picture)
        return false;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        Entry& entry = **it;
        if (entry.picture.get() != *picture)
            continue;
        // An entry marked keep stays loaded at a count of zero, ready for the next Acquire.
        // Erasing ends the life of entry and it, which is safe only because the loop is left right
        // after.
        if (--entry.count <= 0 && !entry.keep)
            m_entries.erase(it);
        *picture = nullptr;
        return true;
    }
    return false;
}
