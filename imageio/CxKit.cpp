/*
 * Holds one picture, either as 32-bit pixels or as 8-bit indices with a 256-entry palette, and
 * draws, converts and saves it. Decode fills it from a file through the cxkit functions, and
 * CreateFromPixels fills it from memory. ReduceToPalette turns it into the indexed form, after
 * which MarkTransparent can claim an index and Save can write a GIF. An empty m_indices is what
 * tells the two forms apart, so code that changes the form has to update pixels, indices and
 * palette together. Rows are stored top-down without padding.
 */
#include "imageio/CxKit.h"

#include "imageio/CxKitFormats.h"
#include "imageio/GImageLimits.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GFileStream.h"
#include "platform/ByteOrder.h"
#include "platform/win32/WinGdi.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace {

// Resolution the kit gives every picture it decodes.
constexpr std::uint32_t kKitDpi = 96;

// The nearest palette colour of a pixel (squared distance, the lowest index on a tie). The
// entries are searched outward from the nearest green, stopping once the green distance alone
// exceeds the best found; recent answers are kept in a small cache.
class NearestColour {
public:
    NearestColour(const std::uint32_t* palette, int colours) : m_palette(palette, palette + colours)
    {
        for (int i = 0; i < colours; ++i)
            m_byGreen.push_back(i);
        std::stable_sort(m_byGreen.begin(), m_byGreen.end(),
                         [&](int a, int b) { return Green(m_palette[a]) < Green(m_palette[b]); });
        // All ones marks an empty slot: shifted right by 8 it is still far above any 24-bit
        // colour, so it cannot match.
        m_cache.fill(~std::uint64_t{0});
    }

    int Find(int r, int g, int b)
    {
        const std::uint32_t colour = std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
        // The multiplication wraps at 32 bits and its top 16 bits choose the slot. Colours that
        // share a slot just replace each other, since the stored colour is compared before the
        // index is used.
        std::uint64_t& slot = m_cache[(colour * 2654435761u) >> (32 - kCacheBits)];
        if ((slot >> 8) == colour)
            return static_cast<int>(slot & 255);
        const int index = Search(r, g, b);
        // The colour sits above the index, which has the low 8 bits: colour 0x102030 with index 5
        // is kept as 0x10203005. This limits the palette to 256 entries.
        slot = std::uint64_t{colour} << 8 | static_cast<std::uint64_t>(index);
        return index;
    }

    std::uint32_t Colour(int index) const { return m_palette[index]; }

private:
    static constexpr int kCacheBits = 16;
    static int Red(std::uint32_t c) { return c >> 16 & 255; }
    static int Green(std::uint32_t c) { return c >> 8 & 255; }
    static int Blue(std::uint32_t c) { return c & 255; }

    int Search(int r, int g, int b) const
    {
        const int n = static_cast<int>(m_byGreen.size());
        // The first entry whose green is not below g.
        int lo = 0, hi = n;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (Green(m_palette[m_byGreen[mid]]) < g)
                lo = mid + 1;
            else
                hi = mid;
        }
        int best = -1;
        // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry looked
        // at is taken.
        int bestDistance = 1 << 30;
        const auto consider = [&](int entry) {
            const std::uint32_t c = m_palette[entry];
            const int dr = Red(c) - r, dg = Green(c) - g, db = Blue(c) - b;
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance || (d == bestDistance && entry < best)) {
                bestDistance = d;
                best = entry;
            }
        };
        // Entries are sorted by green, so once one is too far in green, so are all beyond it.
        for (int up = lo, down = lo - 1; up < n || down >= 0;) {
            if (up < n) {
                const int dg = Green(m_palette[m_byGreen[up]]) - g;
                // The test is <= and not <, because an entry exactly at the best distance may
                // still win with a lower index.
                if (dg * dg <= bestDistance)
                    consider(m_byGreen[up++]);
                else
                    up = n;
            }
            if (down >= 0) {
                const int dg = g - Green(m_palette[m_byGreen[down]]);
                if (dg * dg <= bestDistance)
                    consider(m_byGreen[down--]);
                else
                    down = -1;
            }
        }
        return best < 0 ? 0 : best;
    }

    std::vector<std::uint32_t> m_palette;
    std::vector<int> m_byGreen;
    std::array<std::uint64_t, std::size_t{1} << kCacheBits> m_cache;
};

} // namespace

std::unique_ptr<CxKitPicture> CxKitPicture::Decode(const GFileName& fileName, int kitType, std::uint64_t maxPixels,
                                                   const cxkit::MetafileDraw& metafileDraw)
{
    // Null is returned only when this object cannot be allocated. Other failures give back a
    // picture that carries the reason in m_lastError.
    std::unique_ptr<CxKitPicture> picture(new (std::nothrow) CxKitPicture());
    if (!picture)
        return nullptr;
    std::unique_ptr<GFileStream> stream = OpenFileStream(fileName, 0, 0);
    if (!stream) {
        picture->m_lastError = "the file cannot be opened";
        return picture;
    }
    cxkit::DecodedPicture decoded;
    GString error;
    bool ok = false;
    try {
        switch (kitType) {
        case KitTypeGif: ok = cxkit::DecodeGif(*stream, decoded, error, maxPixels); break;
        case KitTypeIco: ok = cxkit::DecodeIco(*stream, decoded, error, maxPixels); break;
        case KitTypeMetafile: ok = cxkit::DecodeMetafile(*stream, decoded, error, metafileDraw); break;
        default: error = "unknown format"; break;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
        error = "out of memory";
    }
    if (!ok) {
        picture->m_lastError = error;
        picture->m_tooLarge = decoded.tooLarge;
        return picture;
    }
    picture->m_valid = true;
    picture->m_width = decoded.width;
    picture->m_height = decoded.height;
    picture->m_nominalWidth = decoded.nominalWidth > 0 ? decoded.nominalWidth : decoded.width;
    picture->m_nominalHeight = decoded.nominalHeight > 0 ? decoded.nominalHeight : decoded.height;
    picture->m_depth = decoded.depth;
    picture->m_xDpi = kKitDpi;
    picture->m_yDpi = kKitDpi;
    picture->m_pixels = std::move(decoded.pixels);
    picture->m_indices = std::move(decoded.indices);
    picture->m_palette = std::move(decoded.palette);
    const auto opaque = [](std::uint32_t p) { return (p >> 24) == 255; };
    if (picture->m_indices.empty()) {
        picture->m_opaque = std::all_of(picture->m_pixels.begin(), picture->m_pixels.end(), opaque);
    } else {
        // Any byte may occur as an index, so the palette is brought to 256 entries before it is
        // used for lookups. The filler is opaque black, which keeps it from making m_opaque false.
        picture->m_palette.resize(256, 0xFF000000u);
        picture->m_opaque = std::all_of(picture->m_palette.begin(), picture->m_palette.end(), opaque);
    }
    return picture;
}

namespace {

// One pixel over another by the first one's alpha (rounded); the result keeps the upper alpha.
inline std::uint32_t Over(std::uint32_t p, std::uint32_t under)
{
    const std::uint32_t a = p >> 24;
    if (a == 255)
        return p;
    // Adding 127 rounds to the nearest value: a top of 200 at alpha 128 over 100 gives (25600 +
    // 12700 + 127) / 255 = 150.
    const auto mix = [a](std::uint32_t top, std::uint32_t bottom) { return (top * a + bottom * (255 - a) + 127) / 255; };
    return a << 24 | mix(p >> 16 & 255, under >> 16 & 255) << 16 | mix(p >> 8 & 255, under >> 8 & 255) << 8
           | mix(p & 255, under & 255);
}

// An opaque picture's pixels over black are its colours: a loop over every pixel that no byte of
// the file steers, built without a fuzzing build's coverage hooks (one call a pixel, telling the
// fuzzer nothing); the address checks stay.
#if defined(__clang__)
__attribute__((no_sanitize("coverage")))
#elif defined(__GNUC__) && __GNUC__ >= 12
__attribute__((no_sanitize_coverage))
#endif
void CopyOpaqueOverBlack(const std::uint32_t* pixels, std::uint32_t* out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = pixels[i] & 0x00FFFFFFu;
}

// The 32-bit DIB section selected into dc when the DC neither moves nor clips what is drawn:
// its pixels, size and row order; false otherwise.
bool PlainSectionOf(HDC dc, DIBSECTION& section)
{
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    // GetObject fills a whole DIBSECTION only for a DIB section; for other bitmaps it returns a
    // smaller size, so the comparison rejects them.
    if (!bitmap || GetObject(bitmap, sizeof section, &section) != static_cast<int>(sizeof section)
        || !section.dsBm.bmBits || section.dsBmih.biBitCount != 32)
        return false;
    POINT viewport{}, window{};
    if (!GetViewportOrgEx(dc, &viewport) || !GetWindowOrgEx(dc, &window) || viewport.x || viewport.y || window.x
        || window.y)
        return false;
    // GetClipRgn copies into an existing region, so an empty one is made for it and deleted at
    // once. It returns 0 when the DC has no clip region, 1 when it has one and -1 on failure; only
    // 0 counts as unclipped.
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    const int clipped = clip ? GetClipRgn(dc, clip) : -1;
    if (clip)
        DeleteObject(clip);
    return clipped == 0;
}

} // namespace

bool CxKitPicture::Draw(HDC dc) const
{
    if (!m_valid || m_width <= 0 || m_height <= 0)
        return false;
    // Straight into the section's memory when nothing stands between.
    DIBSECTION section{};
    if (PlainSectionOf(dc, section)) {
        const int width = std::min<int>(m_width, section.dsBm.bmWidth);
        const int height = std::min<int>(m_height, section.dsBm.bmHeight);
        const bool bottomUp = section.dsBmih.biHeight > 0;
        auto* bits = static_cast<std::uint8_t*>(section.dsBm.bmBits);
        for (int y = 0; y < height; ++y) {
            // A bottom-up section keeps its first row last: with 10 rows, y = 0 goes to row 9.
            const int row = bottomUp ? section.dsBm.bmHeight - 1 - y : y;
            auto* target = reinterpret_cast<std::uint32_t*>(bits + static_cast<std::size_t>(row) * section.dsBm.bmWidthBytes);
            const std::size_t first = static_cast<std::size_t>(y) * m_width;
            // An opaque picture's row can be copied whole, but only in the pixel form:
            // ReduceToPalette leaves m_pixels empty.
            if (m_opaque && m_indices.empty()) {
                std::memcpy(target, m_pixels.data() + first, static_cast<std::size_t>(width) * 4);
                continue;
            }
            for (int x = 0; x < width; ++x)
                target[x] = Over(PixelAt(first + x), target[x]);
        }
        return true;
    }
    // Otherwise blended over black (a device that starts empty) and set into the DC.
    std::vector<std::uint32_t> blended;
    try {
        blended.resize(PixelCount());
    } catch (const std::bad_alloc&) {
        return false;
    }
    DrawOverBlack(reinterpret_cast<std::uint8_t*>(blended.data()));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = m_width;
    info.bmiHeader.biHeight = -m_height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(m_width), static_cast<DWORD>(m_height), 0, 0, 0,
                             static_cast<UINT>(m_height), blended.data(), &info, DIB_RGB_COLORS)
           == m_height;
}

// target must have room for 4 bytes a pixel; the rows follow each other with no gap and the fourth
// byte comes out 0.
void CxKitPicture::DrawOverBlack(std::uint8_t* target) const
{
    auto* out = reinterpret_cast<std::uint32_t*>(target);
    const std::size_t count = PixelCount();
    if (!m_indices.empty()) {
        // Blending the 256 palette entries once replaces a blend for each pixel by a lookup.
        std::uint32_t colours[256];
        for (int i = 0; i < 256; ++i)
            colours[i] = Over(m_palette[i], 0) & 0x00FFFFFFu;
        for (std::size_t i = 0; i < count; ++i)
            out[i] = colours[m_indices[i]];
        return;
    }
    if (m_opaque) {
        CopyOpaqueOverBlack(m_pixels.data(), out, count);
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        out[i] = Over(m_pixels[i], 0) & 0x00FFFFFFu;
}

void CxKitPicture::CopyWithAlpha(std::uint8_t* target) const
{
    auto* out = reinterpret_cast<std::uint32_t*>(target);
    const std::size_t count = PixelCount();
    for (std::size_t i = 0; i < count; ++i)
        out[i] = PixelAt(i);
}

std::vector<std::uint32_t> CxKitPicture::GetPixels() const
{
    std::vector<std::uint32_t> pixels(PixelCount());
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = PixelAt(i);
    return pixels;
}

// Gives a 40-byte header followed by rows of blue, green and red, with alpha dropped and not
// blended. The result is empty when the picture has no size or memory runs out.
std::vector<std::uint8_t> CxKitPicture::GetDib24() const
{
    std::vector<std::uint8_t> dib;
    if (m_width <= 0 || m_height <= 0)
        return dib;
    // Rows are padded to 4 bytes: 5 pixels take 15 bytes, (15 + 3) / 4 * 4 = 16.
    const std::size_t stride = (static_cast<std::size_t>(m_width) * 3 + 3) / 4 * 4;
    try {
        // Filling with zeros also settles the row padding and the header fields not written below,
        // such as the compression, where 0 means uncompressed.
        dib.assign(40 + stride * static_cast<std::size_t>(m_height), 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    lw::StoreLE32(dib.data(), 40);
    lw::StoreLE32(dib.data() + 4, static_cast<std::uint32_t>(m_width));
    lw::StoreLE32(dib.data() + 8, static_cast<std::uint32_t>(m_height));
    lw::StoreLE16(dib.data() + 12, 1);
    lw::StoreLE16(dib.data() + 14, 24);
    lw::StoreLE32(dib.data() + 20, static_cast<std::uint32_t>(stride * static_cast<std::size_t>(m_height)));
    // Rows bottom-up, as the kit keeps them.
    for (int y = 0; y < m_height; ++y) {
        std::uint8_t* row = dib.data() + 40 + stride * static_cast<std::size_t>(m_height - 1 - y);
        const std::size_t first = static_cast<std::size_t>(y) * m_width;
        for (int x = 0; x < m_width; ++x) {
            const std::uint32_t p = PixelAt(first + x);
            row[3 * x] = static_cast<std::uint8_t>(p);
            row[3 * x + 1] = static_cast<std::uint8_t>(p >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(p >> 16);
        }
    }
    return dib;
}

bool CxKitPicture::CreateFromPixels(const std::uint8_t* pixels, int width, int height, std::size_t stride)
{
    if (!pixels || CheckImageSize(width, height) != ImgOk || stride < static_cast<std::size_t>(width) * 4)
        return false;
    // The pixels are gathered in a separate buffer first, so a failed allocation leaves the
    // picture as it was.
    std::vector<std::uint32_t> copy;
    try {
        copy.resize(static_cast<std::size_t>(width) * height);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(copy.data() + static_cast<std::size_t>(y) * width, pixels + stride * static_cast<std::size_t>(y),
                    static_cast<std::size_t>(width) * 4);
    m_pixels = std::move(copy);
    m_opaque = std::all_of(m_pixels.begin(), m_pixels.end(), [](std::uint32_t p) { return (p >> 24) == 255; });
    m_indices.clear();
    m_palette.clear();
    m_width = m_nominalWidth = width;
    m_height = m_nominalHeight = height;
    m_depth = 32;
    m_valid = true;
    return true;
}

// Maps each pixel to its nearest palette colour and spreads the remaining error over its
// neighbours (Floyd-Steinberg dithering). palette holds 4 bytes an entry: blue, green, red and one
// that is ignored. The picture is changed only at the end, so a false return leaves it untouched;
// on success the pixels' alpha is lost.
bool CxKitPicture::ReduceToPalette(const std::uint8_t* palette, int colours)
{
    if (!m_valid || !palette || colours < 1 || colours > 256)
        return false;
    std::vector<std::uint32_t> table(256, 0);
    for (int i = 0; i < colours; ++i)
        table[i] = std::uint32_t(palette[4 * i + 2]) << 16 | std::uint32_t(palette[4 * i + 1]) << 8 | palette[4 * i];
    std::unique_ptr<NearestColour> nearest(new (std::nothrow) NearestColour(table.data(), colours));
    std::vector<std::uint8_t> indices;
    // Errors in sixteenths, for this row and the next, with a guard column on each side.
    std::vector<int> current, next;
    try {
        indices.resize(PixelCount());
        // The guard columns take the errors that fall off the left and right edges, so the loop
        // below needs no edge test; what lands there is not read back.
        current.assign(3 * (static_cast<std::size_t>(m_width) + 2), 0);
        next.assign(current.size(), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!nearest)
        return false;
    for (int y = 0; y < m_height; ++y) {
        std::fill(next.begin(), next.end(), 0);
        for (int x = 0; x < m_width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * m_width + x;
            const std::uint32_t p = PixelAt(i);
            int* e = &current[3 * (static_cast<std::size_t>(x) + 1)];
            const auto withError = [](int c, int sixteenths) {
                // Rounds to the nearest, alike for both signs: 24 sixteenths become 2 and -24
                // become -2, where a plain (-24 + 8) / 16 would give -1.
                const int v = c + (sixteenths >= 0 ? (sixteenths + 8) / 16 : -((-sixteenths + 8) / 16));
                return v < 0 ? 0 : v > 255 ? 255 : v;
            };
            const int r = withError(p >> 16 & 255, e[0]);
            const int g = withError(p >> 8 & 255, e[1]);
            const int b = withError(p & 255, e[2]);
            const int index = nearest->Find(r, g, b);
            indices[i] = static_cast<std::uint8_t>(index);
            const std::uint32_t chosen = nearest->Colour(index);
            // Measured from the clamped value, so the part cut off at 0 or 255 is not carried on
            // and errors cannot build up there.
            const int errors[3] = {r - int(chosen >> 16 & 255), g - int(chosen >> 8 & 255), b - int(chosen & 255)};
            int* right = e + 3;
            int* below = &next[3 * (static_cast<std::size_t>(x) + 1)];
            // The shares 7, 3, 5 and 1 add up to 16, so the whole error is passed on: an error of
            // 10 puts 70 to the right and 30, 50 and 10 below, 160 sixteenths in all.
            for (int c = 0; c < 3; ++c) {
                right[c] += errors[c] * 7;
                below[c - 3] += errors[c] * 3;
                below[c] += errors[c] * 5;
                below[c + 3] += errors[c];
            }
        }
        std::swap(current, next);
    }
    for (std::uint32_t& colour : table)
        colour |= 0xFF000000u;
    // Stored only now, because PixelAt had to read the old pixels or indices until the last one
    // was mapped.
    m_indices = std::move(indices);
    m_palette = std::move(table);
    m_pixels.clear();
    m_pixels.shrink_to_fit();
    m_opaque = true;
    m_depth = 8;
    return true;
}

// Gives the pixels whose alpha in bgra is below 128 the palette index set aside for transparency.
// bgra must hold 4 bytes for each pixel, in the picture's order. Without one index per pixel the
// call does nothing, so ReduceToPalette has to come first on a picture of 32-bit pixels.
void CxKitPicture::MarkTransparent(const std::uint8_t* bgra, int index)
{
    if (!bgra || index < 0 || index > 255 || m_indices.size() != PixelCount())
        return;
    for (std::size_t i = 0; i < m_indices.size(); ++i) {
        if (bgra[4 * i + 3] < 128)
            m_indices[i] = static_cast<std::uint8_t>(index);
    }
    m_transparentIndex = index;
}

void CxKitPicture::SetCodecOption(int option, int kitType)
{
    if (kitType == KitTypeGif)
        m_gifOption = option;
}

bool CxKitPicture::Save(const GFileName& fileName, int kitType)
{
    if (!m_valid)
        return false;
    // EncodeGif gets bare pointers, so both sizes are checked here, and before the file is opened,
    // so that a refused save does not touch it.
    if (kitType == KitTypeGif && (m_indices.size() != PixelCount() || m_palette.size() != 256))
        return false;
    if (kitType != KitTypeGif && kitType != KitTypeIco)
        return false;
    std::unique_ptr<GFileStream> stream = OpenFileStream(fileName, 3, 1);
    if (!stream)
        return false;
    GString error;
    bool ok = false;
    try {
        // The vector from GetPixels is a temporary that lives to the end of this statement, long
        // enough for EncodeIco to read it.
        ok = kitType == KitTypeGif
                 ? cxkit::EncodeGif(*stream, m_width, m_height, m_indices.data(), m_palette.data(), m_gifOption, error,
                                   m_transparentIndex)
                 : cxkit::EncodeIco(*stream, m_width, m_height, GetPixels().data(), error);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    m_lastError = error;
    // Close stands first so that it also runs after a failed encoding; a failure to close makes
    // the save fail too.
    return stream->Close() && ok;
}
