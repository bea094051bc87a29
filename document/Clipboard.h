// LW::Clipboard: moves layers between pictures through the clipboard. The current layer (or the
// selected part of the background) goes out in the program's own format, which keeps
// transparency, blend mode and deformation, and beside it as a plain 32-bit bitmap for other
// programs; the own format or any other program's bitmap comes back as a new object. The same
// record and the same DIB form serve layer drags between picture windows.
//
// Layer record (one global block; integers 32-bit little-endian, doubles IEEE 754 little-endian):
//   0 width, 4 height, 8 transparency (percent), 12 blend mode, 16 name (64 bytes, zero padded,
//   not terminated at 64 characters), 80 deformed flag, 84 deformed source width, 88 its height,
//   92 zero, 96 the quad's corners 0..3 (x, y) relative to the layer's top-left corner,
//   160 width x height pixels (B, G, R, A), then the deformed source's pixels when flagged.
// Bytes the record does not use are zero. Records from other programs are checked against the
// block's size before anything is allocated.
#pragma once

#include "libs/GCL/GSize.h"
#include "libs/GCL/GString.h"
#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <cstdint>

namespace LW {

class Layer;
class Object;
class Picture;

// Name under which the layer format is registered.
extern const char* const LayerClipboardFormatName;

class Clipboard {
public:
    // Byte offsets of the layer record.
    static constexpr std::size_t kHeaderSize = 160;
    static constexpr std::size_t kNameSize = 64;
    static constexpr int kMaxBlendMode = 18;

    // Registers the layer format. The owner window opens the clipboard and owns what is placed.
    explicit Clipboard(HWND owner = nullptr);
    // Empties the clipboard when it still holds what a window of this program placed; another
    // program's data stay.
    virtual ~Clipboard();
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

    // Places the current layer as the layer record and as CF_BITMAP; true only when both were
    // placed. False without picture or when the clipboard cannot be opened.
    bool Copy(Picture* picture);
    // Copy, then the picture's cut; true when both succeed.
    bool Cut(Picture* picture);
    // A new object (in no layer list yet) from the layer record, else from CF_BITMAP; null
    // without picture, clipboard or usable data.
    Object* Paste(Picture* picture);
    // The layer record's size, else the CF_DIB header's width and |height|, else (0, 0). Data
    // that do not fit their block give (0, 0).
    GSize GetImageSize();
    bool IsEmpty();
    // Empties the clipboard and places the text as CF_TEXT.
    bool SetText(const GString& text);

    // A new movable block with the current layer's record; null without picture or memory.
    static HGLOBAL WriteLayer(Picture* picture);
    // A new object from a record of size bytes; null when the record does not hold what its
    // header announces, a corner is not finite or memory fails. Blend mode (0 to 18) and
    // transparency (0 to 100) are clamped.
    static Object* ReadLayer(Picture* picture, const void* record, std::size_t size);
    // A new movable CF_DIB block: 40-byte header (32 bits, top-down) and the shown pixels.
    static HGLOBAL WriteDib(const Layer& layer);
    // A new opaque object from a CF_DIB block of size bytes; null for a block its header does not
    // fit.
    static Object* ReadDib(Picture* picture, const void* dib, std::size_t size);
    // A 32-bit bitmap of the shown pixels, fully transparent pixels white.
    static HBITMAP WriteBitmap(const Layer& layer);
    // A new opaque object of the bitmap's size with its pixels.
    static Object* ReadBitmap(Picture* picture, HBITMAP bitmap);
    // A new object at (0, 0) of the size in the picture with a copy of the pixels; alpha forced
    // to 255 unless keepAlpha. Null for a zero side or when memory fails.
    static Object* MakeObject(Picture* picture, const std::uint32_t* pixels, int width, int height, bool keepAlpha);

private:
    HWND owner;
};

} // namespace LW
