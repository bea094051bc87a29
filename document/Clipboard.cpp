/*
 * Moves a layer between a picture and the Windows clipboard, as a private record and as a plain
 * bitmap. Copy places both; Paste prefers the record, which keeps alpha, blend settings and
 * deformation, and otherwise takes the bitmap, whose pixels become opaque. The record is a
 * little-endian header, then the layer's pixels, then those of the deformation's source if there
 * is one. Reading checks the stated sizes against the block before it copies pixels. Blocks are
 * locked and the clipboard is opened through scope objects, so early returns release both.
 */
#include "document/Clipboard.h"

#include "document/Object.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"
#include "libs/GCL/GClipboardFormat.h"
#include "libs/GCL/GExceptions.h"
#include "platform/ByteOrder.h"
#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGlobal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace LW {

const char* const LayerClipboardFormatName = "Lumidarwell Layer 1.0";

namespace {

// Assembles the bits from the highest byte down, so the stored form is little-endian on any
// processor and p needs no alignment.
double ReadDouble(const unsigned char* p)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | p[i];
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Mirror of ReadDouble: byte i takes bits 8i to 8i + 7, so 1.0 is stored as 00 00 00 00 00 00 F0
// 3F.
void WriteDouble(unsigned char* p, double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// Bytes of a width x height map of 32-bit pixels; 0 for a negative side.
std::uint64_t PixelBytes(std::int64_t width, std::int64_t height)
{
    // Negative sides must go before the casts, which would turn them into huge counts. Two sides
    // of at most 2^31 - 1 give less than 2^64 bytes, so the product cannot wrap for 32-bit sides.
    if (width < 0 || height < 0)
        return 0;
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
}

// Locks a block for reading and unlocks it again.
class LockedBlock {
public:
    // The size is derived from data, so the members must stay declared in this order. A null
    // handle or a failed lock leaves data null and size 0.
    explicit LockedBlock(HGLOBAL block)
        : block(block), data(block ? static_cast<const unsigned char*>(GlobalLock(block)) : nullptr),
          size(data ? GlobalSize(block) : 0)
    {
    }
    ~LockedBlock()
    {
        // Unlocks without freeing: a handle from GetClipboardData belongs to the clipboard.
        if (data)
            GlobalUnlock(block);
    }
    // A copy would unlock the same block twice.
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;

    HGLOBAL block;
    const unsigned char* data;
    std::size_t size;
};

// Opens the clipboard for the owner and closes it again.
class OpenedClipboard {
public:
    explicit OpenedClipboard(HWND owner) : open(OpenClipboard(owner) != FALSE) {}
    ~OpenedClipboard()
    {
        // Closing is tied to this object's own successful open.
        if (open)
            CloseClipboard();
    }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;

    bool open;
};

// Relies on the registration in Clipboard's constructor; records are placed and looked up under
// this number.
UINT LayerFormat()
{
    return GetClipboardFormatNumber(GCF_LAYER);
}

// The source rectangle of the current layer in its own coordinates.
GRect SourceRect(const Picture& picture, const Layer& layer)
{
    const GRect whole(layer.GetSize());
    // A selection narrows layer 0 alone; other layers are taken whole.
    if (layer.GetIndex() != 0 || !picture.HasSelection())
        return whole;
    // Cutting to the layer keeps CopyPixels inside the map: a selection from 10 to 60 on a layer
    // 40 wide gives 10 to 40.
    return GRect::Intersect(picture.GetSelection()->GetSelectionBounds(), whole);
}

// Copies the rectangle's rows of the current layer; for a selected background each alpha is
// scaled by the selection sample so that a fully selected opaque pixel stays 255.
void CopyPixels(const Picture& picture, const Layer& layer, const GRect& r, unsigned char* out)
{
    // The rectangle must lie within the map, and out must hold its width x height x 4 bytes.
    const PixMapARGB32& map = *layer.GetPixMap();
    const int w = r.right - r.left;
    const std::uint32_t* src = map.GetBits();
    // The same condition as in SourceRect; the two must change together, or the rectangle and the
    // alpha scaling would disagree.
    const Selection* selection = layer.GetIndex() == 0 && picture.HasSelection() ? picture.GetSelection() : nullptr;
    for (int y = r.top; y < r.bottom; ++y) {
        const std::uint32_t* row = src + static_cast<std::size_t>(y) * map.GetWidth() + r.left;
        unsigned char* dst = out + static_cast<std::size_t>(y - r.top) * w * 4;
        if (!selection) {
            std::memcpy(dst, row, static_cast<std::size_t>(w) * 4);
            continue;
        }
        const unsigned char* s = selection->GetBits() + static_cast<std::size_t>(y) * selection->GetWidth() + r.left;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = row[x];
            // Alpha 200 under a sample of 128 becomes 200 x 128 / 255 = 100; the colour bytes stay
            // as they are.
            const std::uint32_t alpha = (p >> 24) * s[x] / 255;
            const std::uint32_t value = (p & 0x00FFFFFFu) | alpha << 24;
            std::memcpy(dst + static_cast<std::size_t>(x) * 4, &value, 4);
        }
    }
}

// Expects a zeroed block. Without a deformed source the function returns before offset 80, and the
// zero there is what tells ReadLayer that no second pixel block follows.
void WriteHeader(const Layer& layer, int w, int h, unsigned char* out)
{
    lw::StoreLE32(out, static_cast<std::uint32_t>(w));
    lw::StoreLE32(out + 4, static_cast<std::uint32_t>(h));
    lw::StoreLE32(out + 8, static_cast<std::uint32_t>(layer.GetMixTransp()));
    // The mode is sign-extended from one byte: 255 is written as -1, which ReadLayer clamps to 0.
    lw::StoreLE32(out + 12, static_cast<std::uint32_t>(static_cast<signed char>(layer.GetMixOp())));
    const GString name = layer.GetName();
    std::memcpy(out + 16, name.c_str(), std::min<std::size_t>(name.GetLength(), Clipboard::kNameSize));
    const PixMapARGB32* deformed = layer.GetDeformedSource();
    if (!deformed)
        return;
    const DeformQuad& quad = layer.GetDeformation();
    lw::StoreLE32(out + 80, 1);
    // ReadLayer takes these two values as the sides of the second pixel block, so they have to
    // match the deformed source's own size.
    lw::StoreLE32(out + 84, static_cast<std::uint32_t>(static_cast<std::int32_t>(quad.GetWidth())));
    lw::StoreLE32(out + 88, static_cast<std::uint32_t>(static_cast<std::int32_t>(quad.GetHeight())));
    // Corners are stored relative to the layer's position, because a pasted object is created at
    // (0, 0). A corner at x = 130 on a layer at x = 100 is written as 30.
    const GPoint pos = layer.GetPosition();
    for (int i = 0; i < 4; ++i) {
        const P2D c = quad.GetCorner(i);
        WriteDouble(out + 96 + i * 16, c.x - pos.x);
        WriteDouble(out + 104 + i * 16, c.y - pos.y);
    }
}

// Takes the deformed source and quad of a checked record; false when memory fails.
bool TakeDeformation(Object& object, const unsigned char* header, const unsigned char* pixels, int ws, int hs)
{
    // ReadLayer has already checked that the coordinates are finite and that ws x hs pixels lie
    // within the block.
    P2D corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = P2D(ReadDouble(header + 96 + i * 16), ReadDouble(header + 104 + i * 16));
    try {
        object.SetDeformedSource(new PixMapARGB32(pixels, ws, hs));
    } catch (const GExNoMemory&) {
        // ReadLayer still returns the object in this case, with its plain pixels and no
        // deformation.
        return false;
    }
    DeformQuad quad;
    // The source rectangle is set first; the stored corners then replace the ones it gives.
    quad.InitFromRect(GRect(0, 0, ws, hs));
    quad.SetCorners(0, corners[0], corners[1], corners[2], corners[3]);
    object.SetDeformation(quad);
    return true;
}

} // namespace

Clipboard::Clipboard(HWND owner) : owner(owner)
{
    RegisterClipboardFormatId(GCF_LAYER, LayerClipboardFormatName);
}

Clipboard::~Clipboard()
{
    // The owner is only reported while it is a live window of this program.
    OpenedClipboard clipboard(owner);
    if (clipboard.open && GetClipboardOwner())
        EmptyClipboard();
}

bool Clipboard::Copy(Picture* picture)
{
    if (!picture)
        return false;
    OpenedClipboard clipboard(owner);
    if (!clipboard.open)
        return false;
    // Emptying also makes the opening window the owner, and has to come before any
    // SetClipboardData.
    EmptyClipboard();
    bool placed = false;
    if (HGLOBAL record = WriteLayer(picture)) {
        placed = SetClipboardData(LayerFormat(), record) != nullptr;
        // Once SetClipboardData succeeds the system owns the block, so it is freed here only after
        // a refusal.
        if (!placed)
            GlobalFree(record);
    }
    // The bitmap holds the whole current layer, even when the record is limited to a selection.
    HBITMAP bitmap = WriteBitmap(*picture->GetCurrentLayer());
    if (!bitmap)
        return false;
    if (!SetClipboardData(CF_BITMAP, bitmap)) {
        DeleteObject(bitmap);
        return false;
    }
    // True needs both formats. When the bitmap fails, a record placed earlier stays on the
    // clipboard although the result is false.
    return placed;
}

bool Clipboard::Cut(Picture* picture)
{
    // The picture is cut only after a complete copy, so a failed copy removes nothing.
    return Copy(picture) && picture->Cut();
}

Object* Clipboard::Paste(Picture* picture)
{
    if (!picture)
        return nullptr;
    OpenedClipboard clipboard(owner);
    if (!clipboard.open)
        return nullptr;
    // A record that is present but refused by ReadLayer ends the paste with null; the bitmap is
    // not tried then.
    if (IsClipboardFormatAvailable(LayerFormat())) {
        // Declared after the clipboard object and so destroyed before it: the block is unlocked
        // while the clipboard is still open.
        LockedBlock block(static_cast<HGLOBAL>(GetClipboardData(LayerFormat())));
        return ReadLayer(picture, block.data, block.size);
    }
    if (IsClipboardFormatAvailable(CF_BITMAP))
        return ReadBitmap(picture, static_cast<HBITMAP>(GetClipboardData(CF_BITMAP)));
    return nullptr;
}

GSize Clipboard::GetImageSize()
{
    OpenedClipboard clipboard(owner);
    if (!clipboard.open)
        return GSize(0, 0);
    if (IsClipboardFormatAvailable(LayerFormat())) {
        LockedBlock block(static_cast<HGLOBAL>(GetClipboardData(LayerFormat())));
        if (!block.data || block.size < kHeaderSize)
            return GSize(0, 0);
        const std::int32_t w = lw::LoadLEInt32(block.data);
        const std::int32_t h = lw::LoadLEInt32(block.data + 4);
        // The header test above keeps the subtraction from wrapping. A 200 x 100 layer needs 80000
        // bytes after the header.
        if (w < 0 || h < 0 || PixelBytes(w, h) > block.size - kHeaderSize)
            return GSize(0, 0);
        return GSize(w, h);
    }
    // Copy places CF_BITMAP, but Windows converts between that and CF_DIB on request, and a DIB
    // shows its size in its header.
    if (!IsClipboardFormatAvailable(CF_DIB))
        return GSize(0, 0);
    LockedBlock block(static_cast<HGLOBAL>(GetClipboardData(CF_DIB)));
    if (!block.data || block.size < sizeof(BITMAPINFOHEADER))
        return GSize(0, 0);
    BITMAPINFOHEADER header;
    std::memcpy(&header, block.data, sizeof header);
    std::size_t headerBytes = 0;
    std::size_t imageBytes = 0;
    // The header size is compared first, so that block.size - headerBytes cannot wrap below zero.
    if (!lwplatform::DibSizes(&header, DIB_RGB_COLORS, &headerBytes, &imageBytes) || headerBytes > block.size ||
        imageBytes > block.size - headerBytes || header.biWidth < 0)
        return GSize(0, 0);
    // Top-down DIBs have a negative height. Widening before abs handles -2^31, which becomes
    // 2147483648 and is refused by the next test.
    const std::int64_t height = std::abs(static_cast<std::int64_t>(header.biHeight));
    if (height > INT32_MAX)
        return GSize(0, 0);
    return GSize(header.biWidth, static_cast<int>(height));
}

bool Clipboard::IsEmpty()
{
    // Another program's picture is decoded when it is pasted, not to tell whether there is one.
    if (lwplatform::ClipboardHoldsForeignData())
        return !IsClipboardFormatAvailable(LayerFormat()) && !IsClipboardFormatAvailable(CF_DIB);
    const GSize size = GetImageSize();
    // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and look empty. A clipboard
    // that cannot be opened gives 0 x 0 and so counts as empty.
    return static_cast<std::int64_t>(size.cx) * size.cy == 0;
}

bool Clipboard::SetText(const GString& text)
{
    OpenedClipboard clipboard(owner);
    if (!clipboard.open)
        return false;
    EmptyClipboard();
    // One more byte for the terminating zero, which CF_TEXT uses to mark the end of the text.
    const std::size_t bytes = static_cast<std::size_t>(text.GetLength()) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, bytes);
    if (!block)
        return false;
    std::memcpy(GlobalLock(block), text.c_str(), bytes);
    GlobalUnlock(block);
    // From here on the system owns the block; freeing it would break the clipboard's copy.
    if (SetClipboardData(CF_TEXT, block))
        return true;
    GlobalFree(block);
    return false;
}

HGLOBAL Clipboard::WriteLayer(Picture* picture)
{
    if (!picture)
        return nullptr;
    const Layer& layer = *picture->GetCurrentLayer();
    const GRect r = SourceRect(*picture, layer);
    // An empty intersection gives a record with zero sides and no layer pixels, which ReadLayer
    // refuses.
    const int w = std::max(0, r.right - r.left);
    const int h = std::max(0, r.bottom - r.top);
    const PixMapARGB32* deformed = layer.GetDeformedSource();
    const std::uint64_t pixelBytes = PixelBytes(w, h);
    const std::uint64_t deformedBytes = deformed ? PixelBytes(deformed->GetWidth(), deformed->GetHeight()) : 0;
    const std::uint64_t total = kHeaderSize + pixelBytes + deformedBytes;
    // Matters where size_t has 32 bits: the cast in the allocation would otherwise cut the total
    // short.
    if (total > SIZE_MAX)
        return nullptr;
    // Zeroed because WriteHeader leaves parts of the header unwritten. The caller must free the
    // block unless the clipboard accepts it.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, static_cast<std::size_t>(total));
    if (!block)
        return nullptr;
    auto* out = static_cast<unsigned char*>(GlobalLock(block));
    WriteHeader(layer, w, h, out);
    if (w > 0 && h > 0)
        CopyPixels(*picture, layer, r, out + kHeaderSize);
    // The second block follows the first without a gap, where ReadLayer expects it: after a 10 x
    // 10 layer it starts 400 bytes past the header.
    if (deformedBytes)
        std::memcpy(out + kHeaderSize + pixelBytes, deformed->GetBits(), static_cast<std::size_t>(deformedBytes));
    GlobalUnlock(block);
    return block;
}

Object* Clipboard::ReadLayer(Picture* picture, const void* record, std::size_t size)
{
    if (!record || size < kHeaderSize)
        return nullptr;
    const auto* p = static_cast<const unsigned char*>(record);
    const std::int32_t w = lw::LoadLEInt32(p);
    const std::int32_t h = lw::LoadLEInt32(p + 4);
    const std::int32_t transparency = lw::LoadLEInt32(p + 8);
    const std::int32_t mode = lw::LoadLEInt32(p + 12);
    // Stricter than GetImageSize, which lets zero sides through, since an object needs at least
    // one pixel.
    if (w <= 0 || h <= 0)
        return nullptr;
    const std::uint64_t pixelBytes = PixelBytes(w, h);
    if (pixelBytes > size - kHeaderSize)
        return nullptr;
    const bool deformed = lw::LoadLEInt32(p + 80) != 0;
    const std::int32_t ws = deformed ? lw::LoadLEInt32(p + 84) : 0;
    const std::int32_t hs = deformed ? lw::LoadLEInt32(p + 88) : 0;
    if (deformed) {
        // The layer's pixels are already known to fit, so what remains of the size cannot go below
        // zero.
        if (ws <= 0 || hs <= 0 || PixelBytes(ws, hs) > size - kHeaderSize - pixelBytes)
            return nullptr;
        // Four corners of two doubles, at offsets 96 to 159; a NaN or an infinity rejects the
        // whole record.
        for (int i = 0; i < 8; ++i)
            if (!std::isfinite(ReadDouble(p + 96 + i * 8)))
                return nullptr;
    }
    // The record is a byte block, so the pixels are copied into properly aligned words before
    // MakeObject reads them.
    std::vector<std::uint32_t> pixels;
    try {
        pixels.resize(static_cast<std::size_t>(pixelBytes / 4));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::memcpy(pixels.data(), p + kHeaderSize, static_cast<std::size_t>(pixelBytes));
    Object* object = MakeObject(picture, pixels.data(), w, h, true);
    if (!object)
        return nullptr;
    // Values out of range from another program are brought into range.
    object->SetMixOp(static_cast<std::uint8_t>(std::clamp(mode, 0, kMaxBlendMode)));
    object->SetMixTransp(std::clamp(transparency, 0, 100));
    if (deformed)
        TakeDeformation(*object, p, p + kHeaderSize + pixelBytes, ws, hs);
    return object;
}

HGLOBAL Clipboard::WriteDib(const Layer& layer)
{
    const PixMapARGB32& map = *layer.GetPixMap();
    const std::uint64_t pixelBytes = PixelBytes(map.GetWidth(), map.GetHeight());
    // Keeps the pixel data within what a 32-bit byte count can express.
    if (pixelBytes > UINT32_MAX)
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT,
                                sizeof(BITMAPINFOHEADER) + static_cast<std::size_t>(pixelBytes));
    if (!block)
        return nullptr;
    auto* out = static_cast<unsigned char*>(GlobalLock(block));
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = map.GetWidth();
    // A negative height marks the rows as top-down, the order of the map, so they can be copied in
    // one piece.
    header.biHeight = -map.GetHeight();
    header.biPlanes = 1;
    header.biBitCount = 32;
    std::memcpy(out, &header, sizeof header);
    if (pixelBytes)
        std::memcpy(out + sizeof header, map.GetBits(), static_cast<std::size_t>(pixelBytes));
    GlobalUnlock(block);
    return block;
}

Object* Clipboard::ReadDib(Picture* picture, const void* dib, std::size_t size)
{
    // The platform reads the DIB within its block into a 32-bit top-down section of its size.
    HBITMAP bitmap = lwplatform::BitmapFromDib(dib, size);
    if (!bitmap)
        return nullptr;
    Object* object = ReadBitmap(picture, bitmap);
    // ReadBitmap copies the pixels out and leaves the handle alone, so the bitmap is deleted here
    // whether or not an object was made.
    DeleteObject(bitmap);
    return object;
}

HBITMAP Clipboard::WriteBitmap(const Layer& layer)
{
    const PixMapARGB32& map = *layer.GetPixMap();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = map.GetWidth();
    info.bmiHeader.biHeight = -map.GetHeight();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap)
            DeleteObject(bitmap);
        return nullptr;
    }
    const std::size_t count = static_cast<std::size_t>(map.GetWidth()) * map.GetHeight();
    const std::uint32_t* src = map.GetBits();
    auto* dst = static_cast<std::uint32_t*>(bits);
    // Fully transparent pixels become white, so a program that ignores alpha does not show their
    // hidden colour: 0x00123456 turns into 0x00FFFFFF, while 0x80123456 stays.
    for (std::size_t i = 0; i < count; ++i)
        dst[i] = (src[i] >> 24) == 0 ? 0x00FFFFFFu : src[i];
    return bitmap;
}

Object* Clipboard::ReadBitmap(Picture* picture, HBITMAP bitmap)
{
    BITMAP description{};
    if (!bitmap || GetObjectA(bitmap, sizeof description, &description) == 0)
        return nullptr;
    const int width = description.bmWidth;
    const int height = description.bmHeight < 0 ? -description.bmHeight : description.bmHeight;
    if (width <= 0 || height <= 0)
        return nullptr;
    std::vector<std::uint32_t> pixels;
    try {
        pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // Asks GetDIBits for top-down rows, the order MakeObject copies them in.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    // The call returns the number of rows read; fewer than all of them counts as failure.
    if (GetDIBits(nullptr, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS) != height)
        return nullptr;
    return MakeObject(picture, pixels.data(), width, height, false);
}

// The caller owns the returned object. The pixels must be width x height words without padding
// between rows.
Object* Clipboard::MakeObject(Picture* picture, const std::uint32_t* pixels, int width, int height, bool keepAlpha)
{
    if (width <= 0 || height <= 0 || !pixels)
        return nullptr;
    std::unique_ptr<Object> object;
    try {
        object = std::make_unique<Object>(GPoint(0, 0), GSize(width, height), picture);
    } catch (const GExNoMemory&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::uint32_t* dst = object->GetPixMap()->GetBits();
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::memcpy(dst, pixels, count * 4);
    // The top byte of a plain bitmap's pixels is often 0, which would make the object invisible;
    // 0x00123456 becomes 0xFF123456.
    if (!keepAlpha)
        for (std::size_t i = 0; i < count; ++i)
            dst[i] |= 0xFF000000u;
    return object.release();
}

} // namespace LW
