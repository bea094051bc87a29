// The imaging kit of the kit-based codecs (GIF, ICO and metafiles): decodes a file in full into a
// picture object, draws a picture into a device context, makes a picture from 32-bit pixels,
// reduces one to a given 256-entry palette with error diffusion, and writes GIF and ICO files.
// Files are opened through the platform's file layer; the libraries behind it (giflib, libpng for
// icons with PNG entries, libwmf, the platform's enhanced-metafile player) never see a host path.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imageio/CxKitFormats.h"
#include "imageio/GImage.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GString.h"
#include "platform/win32/WinTypes.h"

// The kit's numbers of the formats.
enum : int {
    KitTypeGif = 1,
    KitTypeIco = 2,
    KitTypeMetafile = 3,
};

// The GIF codings of the kit (its codec option for GIF).
enum : int {
    KitGifUncompressed = 0,
    KitGifLzw = 1,
    KitGifRunLength = 2,
};

// A decoded picture, or one being built for saving: top-down 32-bit pixels (B, G, R, A), or 8-bit
// indices into a 256-entry palette of such pixels (GIF). Alpha 0 marks pixels the picture does
// not cover (transparent ones).
class CxKitPicture final : public GKitPicture {
public:
    CxKitPicture() = default;

    // Decodes the file in full as the kit type's format. Null only when the object cannot be had;
    // a file that does not decode gives a picture that is not valid, with its reason in
    // GetLastError. maxPixels above 0 bounds the picture for a reduced copy: a larger GIF is
    // refused, an icon takes its largest entry within it. A metafile is drawn as metafileDraw
    // asks: at its own size, fitted into a box, or not at all (the picture then holds its size
    // and no pixels).
    static std::unique_ptr<CxKitPicture> Decode(const GFileName& fileName, int kitType, std::uint64_t maxPixels = 0,
                                                const cxkit::MetafileDraw& metafileDraw = {});

    bool IsValid() const { return m_valid; }
    // The decode failed because the picture is larger than its format's cap.
    bool IsTooLarge() const { return m_tooLarge; }
    // False for a metafile decoded for its size only.
    bool HoldsPixels() const { return m_width > 0 && m_height > 0; }
    // The size of the pixels held.
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // The picture's own size: that of the pixels unless it was drawn smaller for a reduced copy.
    int GetNominalWidth() const { return m_nominalWidth; }
    int GetNominalHeight() const { return m_nominalHeight; }
    std::uint32_t GetXDpi() const { return m_xDpi; }
    std::uint32_t GetYDpi() const { return m_yDpi; }
    // Bits a pixel of the decoded data (1, 4, 8, 24, 32).
    int GetDepth() const { return m_depth; }
    const GString& GetLastError() const { return m_lastError; }
    // A copy of the top-down 32-bit pixels (width x height words, 0xAARRGGBB).
    std::vector<std::uint32_t> GetPixels() const;

    // Draws the picture at (0, 0) in its own size into the device context: each pixel blended
    // over what is there by its alpha, so pixels the picture does not cover are not drawn. (Over
    // a DC whose bits are not known, the picture is blended over black.)
    bool Draw(HDC dc) const;
    // The same drawing over black, straight into width x height 32-bit pixels (rows without
    // gaps); the alpha bytes written are 0.
    void DrawOverBlack(std::uint8_t* target) const;
    // The pixels themselves with their alpha, straight into width x height 32-bit pixels (rows
    // without gaps, 0xAARRGGBB words).
    void CopyWithAlpha(std::uint8_t* target) const;

    // The picture as a packed 24-bit device-independent bitmap (header, rows bottom-up, each
    // padded to 4 bytes), empty when it cannot be had.
    std::vector<std::uint8_t> GetDib24() const;

    // Takes width x height 32-bit pixels (rows top-down, stride bytes apart). False, picture
    // unchanged, for a size the framework's cap refuses or when memory runs out.
    bool CreateFromPixels(const std::uint8_t* pixels, int width, int height, std::size_t stride);

    // Maps every pixel to the nearest of the palette's colours (entries B, G, R, reserved),
    // carrying each pixel's error to its neighbours (Floyd-Steinberg). The picture then holds
    // 8-bit indices into that palette (opaque).
    bool ReduceToPalette(const std::uint8_t* palette, int colours);
    const std::vector<std::uint8_t>& GetIndices() const { return m_indices; }
    // After ReduceToPalette: every pixel whose alpha in bgra (the picture's B, G, R, A bytes, rows
    // without gaps) is below 128 takes the index, which a GIF then names as its transparent one.
    void MarkTransparent(const std::uint8_t* bgra, int index);

// The coding of the next save (a KitGif value for GIF; other kit types ignore it).
    void SetCodecOption(int option, int kitType);

    // Writes the picture as the kit type's format: GIF from the indices of ReduceToPalette, ICO
    // as one 32-bit entry with an AND mask from alpha. Metafiles cannot be written.
    bool Save(const GFileName& fileName, int kitType);

private:
    std::uint32_t PixelAt(std::size_t i) const { return m_indices.empty() ? m_pixels[i] : m_palette[m_indices[i]]; }
    std::size_t PixelCount() const { return static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height); }

    bool m_valid = false;
    bool m_tooLarge = false;
    int m_width = 0;
    int m_height = 0;
    int m_nominalWidth = 0;
    int m_nominalHeight = 0;
    std::uint32_t m_xDpi = 0;
    std::uint32_t m_yDpi = 0;
    int m_depth = 0;
    GString m_lastError;
    // Either pixels, or indices with their palette (256 entries).
    std::vector<std::uint32_t> m_pixels;
    std::vector<std::uint8_t> m_indices;
    std::vector<std::uint32_t> m_palette;
    bool m_opaque = false; // every pixel's alpha is 255
    int m_gifOption = KitGifLzw;
    int m_transparentIndex = -1;
};
