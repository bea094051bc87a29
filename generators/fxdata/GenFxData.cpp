// Draws the data files of the painterly and highlight effects into <folder> (the program folder's
// "fx" folder), at build time:
//   pnr_brushes\t_brush1.bmp .. t_brush6.bmp   brushes, 8-bit grey (255 paints, 0 leaves)
//   pnr_paper\canvas.bmp, linnen.bmp, papier.bmp, ruw.bmp
//                                             papers, 8-bit grey, 128 x 128, tiling seamlessly
//   pnr_presets\<name>                         the 26 painterly presets ("PNRA" records)
//   bevel1.dat                                 the highlight presets ("BEV1")
//   bevel_profile_0.bmp .. bevel_profile_6.bmp pictures of the seven bevel profiles, 32 x 32
// Every picture comes from a formula and a fixed hash, so the files are the same at every build.
// Usage: lw_gen_fxdata <folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "document/BevelProfiles.h"
#include "platform/ByteOrder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;


// Replaces the file with exactly these bytes. If it cannot be opened, the stream is already in a
// failed state, the write does nothing and the result is false, so one test covers both steps.
bool Save(const fs::path& file, const Bytes& bytes)
{
    // Binary mode matters: in text mode Windows would put a carriage return before each byte of
    // value 10 and shift the rest.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A grey picture, rows top-down, as an 8-bit bitmap with a grey palette (index = grey value).
Bytes GreyBmp(int w, int h, const std::vector<std::uint8_t>& grey)
{
    // Bitmap rows must fill whole groups of 4 bytes: a width of 30 gives rows of 32, a width of 64
    // stays 64.
    const int row = (w + 3) / 4 * 4;
    // The file header (14 bytes) and info header (40) make 54, and 256 palette entries of 4 bytes
    // follow, so the pixels start at byte 1078.
    const std::uint32_t offset = 54 + 1024;
    Bytes b{'B', 'M'};
    lw::AppendLE32(b, offset + static_cast<std::uint32_t>(row * h));
    lw::AppendLE32(b, 0);
    lw::AppendLE32(b, offset);
    lw::AppendLE32(b, 40);
    lw::AppendLE32(b, static_cast<std::uint32_t>(w));
    // A positive height declares the rows bottom-up, which is why the pixel loop below runs from
    // the last row to the first.
    lw::AppendLE32(b, static_cast<std::uint32_t>(h));
    lw::AppendLE16(b, 1);
    lw::AppendLE16(b, 8);
    // The six zeros are compression (none), image size, the two resolutions, and the used and
    // important colour counts, where 0 means all.
    for (int k = 0; k < 6; ++k)
        lw::AppendLE32(b, 0);
    // The multiplication repeats the grey in three bytes and leaves the fourth 0: index 128 gives
    // 0x808080.
    for (int i = 0; i < 256; ++i)
        lw::AppendLE32(b, static_cast<std::uint32_t>(i * 0x010101));
    // The picture must hold w * h bytes, as each pass copies a slice of w bytes out of it and then
    // pads it with zeros to the row length.
    for (int y = h - 1; y >= 0; --y) {
        b.insert(b.end(), grey.begin() + static_cast<std::ptrdiff_t>(y) * w, grey.begin() + static_cast<std::ptrdiff_t>(y + 1) * w);
        b.insert(b.end(), static_cast<std::size_t>(row - w), 0);
    }
    return b;
}

// A 24-bit bitmap of BGR pixels, rows top-down.
Bytes ColourBmp(int w, int h, const std::vector<std::uint32_t>& rgb)
{
    // Three bytes a pixel, rounded up to a multiple of 4: 32 pixels take 96 bytes, 30 pixels take
    // 92 instead of 90.
    const int row = (3 * w + 3) / 4 * 4;
    Bytes b{'B', 'M'};
    lw::AppendLE32(b, 54 + static_cast<std::uint32_t>(row * h));
    lw::AppendLE32(b, 0);
    lw::AppendLE32(b, 54);
    lw::AppendLE32(b, 40);
    lw::AppendLE32(b, static_cast<std::uint32_t>(w));
    lw::AppendLE32(b, static_cast<std::uint32_t>(h));
    lw::AppendLE16(b, 1);
    lw::AppendLE16(b, 24);
    for (int k = 0; k < 6; ++k)
        lw::AppendLE32(b, 0);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = rgb[static_cast<std::size_t>(y) * w + x];
            // The lowest byte goes first, so a value written as 0xRRGGBB lands in the file as
            // blue, green, red.
            b.push_back(static_cast<std::uint8_t>(v));
            b.push_back(static_cast<std::uint8_t>(v >> 8));
            b.push_back(static_cast<std::uint8_t>(v >> 16));
        }
        b.insert(b.end(), static_cast<std::size_t>(row - 3 * w), 0);
    }
    return b;
}

// A fixed hash of a lattice point to 0..1.
double Hash(int x, int y, int seed)
{
    // Unsigned sums wrap modulo 2^32 by definition, so a large product gives the same number on
    // every machine, which keeps the pictures the same at every build.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Keeps 24 bits and divides by their largest value, so both 0 and 1 can come out.
    return ((h ^ (h >> 16)) & 0xFFFFFF) / double(0xFFFFFF);
}

// Smooth value noise with a lattice of `cell` pixels, wrapping every `period` lattice points.
double Noise(double x, double y, int cell, int period, int seed)
{
    const double fx = x / cell, fy = y / cell;
    // Floor, unlike a plain cast, rounds down below zero too, so the fractions tx and ty stay
    // within 0..1.
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    const double tx = fx - ix, ty = fy - iy;
    // The double remainder also brings negative indices into 0..period - 1: with a period of 16,
    // -1 becomes 15 and 16 becomes 0. This wrap makes the right edge of a paper blend into its
    // left edge.
    const auto at = [&](int i, int j) { return Hash(((i % period) + period) % period, ((j % period) + period) % period, seed); };
    // Smoothed weights with a zero slope at 0 and 1, so no creases show along the lattice lines. A
    // fraction of 0.25 becomes 0.0625 * 2.5 = 0.15625.
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    // Blends the four surrounding lattice values along x first and then along y; with weights
    // within 0..1 the result stays within 0..1 as well.
    const double top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * sx;
    const double bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Clamps to 0..1 before scaling, because the brush formulas run below 0 outside the shape and
// above 1 in its middle, and the cast to a byte would wrap such values. 0.5 gives 127.5, rounded
// to 128.
std::uint8_t Grey(double v)
{
    return static_cast<std::uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 255));
}

// Brushes: a shape (0..1 coverage) times bristle streaks along x.
std::vector<std::uint8_t> Brush(int kind, int size)
{
    std::vector<std::uint8_t> g(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Measures at pixel centres on a -1..1 square, so the shape sits symmetrically: with
            // size 64 the first column is at -0.984375 and the last at 0.984375.
            const double u = (x + 0.5) / size * 2 - 1, v = (y + 0.5) / size * 2 - 1;
            // One value in 0.55..1 for each pair of rows, so a bristle is two pixels thick and
            // runs the full width. The kind is the seed, which gives each brush its own streaks.
            const double streak = 0.55 + 0.45 * Hash(0, y / 2, kind);
            double cover = 0;
            switch (kind) {
            // A round dab that fades to 0 at radius 1. The test comes before the power because a
            // negative base with exponent 0.6 gives no number. Halfway out, 0.5 becomes about
            // 0.66, grey 168.
            case 1: cover = 1 - std::sqrt(u * u + v * v); cover = cover > 0 ? std::pow(cover, 0.6) : 0; break;
            // An ellipse half as high as it is wide; the factor 1.6 lifts the middle, so even the
            // weakest streak still reaches 0.88 there.
            case 2: cover = (1 - (u * u + 4 * v * v)) * 1.6 * streak; break;
            // The sixth power keeps the band almost even along its length and drops it only near
            // the ends: at u = 0.5 just 1/64 is lost. Above and below 0.55 it is cut off hard.
            case 3: cover = (1 - std::pow(std::fabs(u), 6)) * (std::fabs(v) < 0.55 ? 1 : 0) * streak; break;
            // Breaks the ellipse into specks three pixels wide and one high; a hash above 0.45
            // gives a strong speck, the others keep a faint 0.1.
            case 4: cover = (1 - (u * u + 3 * v * v)) * (Hash(x / 3, y, kind) > 0.45 ? 1.3 : 0.1); break;
            // A wedge whose half height shrinks from 0.9 at the left edge to 0.45 at the right.
            // The factor 3 makes its sides steep, and the last factor falls from 1.2 to 0.8 along
            // it.
            case 5: cover = (0.9 - std::fabs(v) - 0.45 * (u + 1) * 0.5) * 3 * (0.8 + 0.2 * (1 - u)); break;
            default: {
                // Nine round dots; a pixel takes the strongest one, and the start at 0 leaves the
                // pixels between them empty.
                double best = 0;
                for (int d = 0; d < 9; ++d) {
                    // The second hash argument (1, 2, 3) draws x, y and radius independently.
                    // Centres stay within 0.7 of the middle and radii within 0.22, so no dot
                    // reaches the picture's edge.
                    const double px = Hash(d, 1, 77) * 1.4 - 0.7, py = Hash(d, 2, 77) * 1.4 - 0.7;
                    const double r = 0.12 + 0.1 * Hash(d, 3, 77);
                    best = std::fmax(best, 1 - std::hypot(u - px, v - py) / r);
                }
                // Doubling saturates the inner half of each dot and leaves a soft rim: at half the
                // radius 0.5 becomes 1.
                cover = best * 2;
            }
            }
            g[static_cast<std::size_t>(y) * size + x] = Grey(cover);
        }
    }
    return g;
}

// Papers of 128 x 128 pixels around 128, tiling seamlessly.
std::vector<std::uint8_t> Paper(const std::string& name)
{
    // Each noise period below is n divided by its cell size, and each weave repeats in a divisor
    // of n. Changing one of them alone would leave a visible seam when the paper is tiled.
    constexpr int n = 128;
    std::vector<std::uint8_t> g(n * n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            double v = 0.5;
            if (name == "canvas") {
                // Waves of four pixels: the sine runs 0, 1, 0, -1 over x = 0 to 3.
                const double wx = std::sin(x * 2 * std::numbers::pi / 4), wy = std::sin(y * 2 * std::numbers::pi / 4);
                // A checkerboard of 4 x 4 squares chooses which thread lies on top. With 32
                // squares a side, an even number, the pattern carries on across the edge.
                const bool over = ((x / 4) + (y / 4)) % 2 == 0;
                v = 0.5 + 0.22 * (over ? wx : wy) + 0.08 * (Noise(x, y, 8, n / 8, 3) - 0.5);
            } else if (name == "linnen") {
                // At whole x the wave only flips sign from column to column, so the noise in the
                // phase sets how strongly neighbouring threads differ.
                v = 0.5 + 0.15 * std::sin(x * 2 * std::numbers::pi / 2.0 + 3 * Noise(x, y, 16, n / 16, 5)) +
                    0.15 * std::sin(y * 2 * std::numbers::pi / 2.0) * (Noise(x, y, 4, n / 4, 6) - 0.2);
            } else if (name == "papier") {
                // Fine grain plus broader blotches; the two shares keep the result within
                // 0.2..0.8, grey 51 to 204.
                v = 0.5 + 0.35 * (Noise(x, y, 2, n / 2, 7) - 0.5) + 0.25 * (Noise(x, y, 8, n / 8, 8) - 0.5);
            } else {
                // Takes any name not matched above, which main uses for "ruw". Coarser and
                // stronger than the others: 0.05..0.95, grey 13 to 242.
                v = 0.5 + 0.6 * (Noise(x, y, 16, n / 16, 9) - 0.5) + 0.3 * (Noise(x, y, 4, n / 4, 10) - 0.5);
            }
            g[static_cast<std::size_t>(y) * n + x] = Grey(v);
        }
    }
    return g;
}

// One painterly preset: brush, paper, then the 27 integers in file order.
struct Preset {
    // Becomes the file name and is not stored in the record, so two presets with one name would
    // overwrite each other.
    const char* name;
    const char* brush;
    const char* paper;
    // A row with fewer than 27 numbers still compiles and gets zeros at its end, so a forgotten
    // value shifts the later ones unnoticed.
    std::int32_t v[27];
};

// UserDefined, BrushDensity, BgType, BgColor, BrushType, BrushRelief, BrushColor, MinSize,
// MaxSize, SizeType, SizeVar, MinOrient, MaxOrient, OrientType, OrientVar, MinTransp, MaxTransp,
// TranspType, TranspVar, ColorHVar, ColorSVar, ColorBVar, PlaceVert, PlaceHorz, PlaceType,
// PaperRelief, PaperThreshold. The names are in the list's (case-blind alphabetical) order, which
// the tutor's preset numbers rely on.
const Preset kPresets[] = {
    {"Aquarel", "t_brush1.bmp", "papier.bmp", {1, 30, 1, 0xFFFFFF, 0, 0, 0, 14, 26, 0, 20, 0, 359, 0, 0, 30, 60, 0, 20, 6, 10, 10, 60, 60, 0, 40, 0}},
    {"Aquarel nat", "t_brush1.bmp", "ruw.bmp", {1, 26, 1, 0xFFFFFF, 0, 0, 0, 20, 34, 0, 30, 0, 359, 0, 0, 45, 75, 0, 20, 10, 20, 16, 80, 80, 0, 60, 0}},
    {"Borstel fijn", "t_brush2.bmp", "canvas.bmp", {1, 36, 1, 0xFFFFFF, 0, 1, 0, 8, 14, 1, 10, 0, 120, 2, 20, 0, 10, 0, 0, 0, 0, 8, 80, 80, 0, 50, 0}},
    {"Borstel grof", "t_brush2.bmp", "canvas.bmp", {1, 28, 0, 0xF0F0F0, 0, 2, 0, 22, 36, 1, 20, 0, 180, 2, 30, 0, 10, 0, 0, 4, 0, 10, 90, 90, 0, 70, 0}},
    {"Droge kwast", "t_brush4.bmp", "ruw.bmp", {1, 30, 0, 0xFFFFFF, 0, 1, 0, 16, 28, 0, 30, 0, 60, 7, 20, 10, 30, 0, 10, 0, 0, 0, 70, 70, 0, 80, 0}},
    {"Expressief", "t_brush3.bmp", "canvas.bmp", {1, 27, 1, 0xFFFFFF, 0, 2, 0, 20, 40, 3, 40, 0, 359, 2, 60, 0, 0, 0, 0, 40, 30, 20, 100, 100, 0, 60, 0}},
    {"Fauvisme", "t_brush3.bmp", "canvas.bmp", {1, 30, 1, 0xFFFFFF, 0, 1, 0, 16, 26, 1, 20, 0, 90, 2, 30, 0, 0, 0, 0, 60, 120, 20, 80, 80, 0, 50, 0}},
    {"Gouache", "t_brush1.bmp", "papier.bmp", {1, 32, 0, 0xFAF6F0, 0, 0, 0, 14, 20, 0, 10, 0, 359, 0, 0, 0, 10, 0, 0, 0, 10, 0, 60, 60, 0, 30, 0}},
    {"Houtskool", "t_brush4.bmp", "papier.bmp", {1, 38, 0, 0xF4F2EE, 1, 1, 0x202020, 16, 7, 11, 20, 30, 60, 0, 20, 0, 100, 1, 20, 0, 0, 0, 40, 40, 0, 60, 0}},
    {"Impressie", "t_brush2.bmp", "canvas.bmp", {1, 33, 1, 0xFFFFFF, 0, 0, 0, 18, 24, 0, 0, 0, 120, 2, 20, 0, 0, 0, 0, 0, 0, 0, 80, 80, 0, 50, 0}},
    {"Impressie licht", "t_brush2.bmp", "canvas.bmp", {1, 34, 0, 0xFFFFFF, 0, 0, 0, 14, 22, 0, 10, 0, 120, 2, 20, 20, 40, 1, 10, 0, 0, 20, 80, 80, 0, 40, 0}},
    {"Krijt", "t_brush4.bmp", "ruw.bmp", {1, 35, 0, 0xE8E4DC, 0, 1, 0, 10, 16, 0, 10, 40, 60, 0, 10, 20, 50, 0, 20, 0, 0, 0, 50, 50, 0, 100, 60}},
    {"Linnen", "t_brush2.bmp", "linnen.bmp", {1, 33, 1, 0xFFFFFF, 0, 1, 0, 16, 24, 0, 10, 0, 120, 2, 20, 0, 0, 0, 0, 0, 0, 0, 80, 80, 0, 90, 0}},
    {"Mozaiek", "t_brush3.bmp", "papier.bmp", {1, 31, 0, 0x303030, 0, 2, 0, 12, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0}},
    {"Nachtelijk", "t_brush2.bmp", "canvas.bmp", {1, 32, 0, 0x101830, 0, 1, 0, 16, 26, 1, 20, 0, 150, 2, 20, 20, 40, 11, 10, 10, 0, 30, 80, 80, 0, 40, 0}},
    {"Olieverf", "t_brush3.bmp", "canvas.bmp", {1, 32, 1, 0xFFFFFF, 0, 2, 0, 18, 28, 0, 10, 0, 180, 2, 30, 0, 0, 0, 0, 0, 0, 6, 80, 80, 0, 60, 0}},
    {"Olieverf dik", "t_brush5.bmp", "canvas.bmp", {1, 29, 1, 0xFFFFFF, 0, 3, 0, 24, 36, 0, 20, 0, 359, 2, 40, 0, 0, 0, 0, 0, 0, 10, 90, 90, 0, 70, 0}},
    {"Paletmes", "t_brush5.bmp", "canvas.bmp", {1, 28, 1, 0xFFFFFF, 0, 3, 0, 20, 34, 1, 30, 0, 90, 7, 40, 0, 0, 0, 0, 0, 0, 0, 100, 100, 0, 30, 0}},
    {"Pastel", "t_brush4.bmp", "ruw.bmp", {1, 34, 0, 0xF8F4EC, 0, 1, 0, 10, 18, 0, 10, 20, 70, 0, 20, 10, 40, 0, 10, 0, 0, 20, 60, 60, 0, 90, 40}},
    {"Pointillisme", "t_brush6.bmp", "papier.bmp", {1, 38, 0, 0xFFFFFF, 0, 0, 0, 6, 9, 0, 20, 0, 359, 0, 0, 0, 0, 0, 0, 20, 30, 20, 100, 100, 0, 20, 0}},
    {"Potlood", "t_brush4.bmp", "papier.bmp", {1, 38, 0, 0xFFFFFF, 1, 0, 0x404040, 10, 4, 11, 0, 35, 55, 0, 10, 0, 100, 1, 10, 0, 0, 0, 30, 30, 0, 40, 0}},
    {"Relief", "t_brush2.bmp", "canvas.bmp", {1, 32, 1, 0xFFFFFF, 0, 3, 0, 18, 26, 0, 10, 0, 120, 2, 20, 0, 0, 0, 0, 0, 0, 0, 80, 80, 0, 120, 0}},
    {"Schets", "t_brush4.bmp", "papier.bmp", {1, 36, 0, 0xFFFFFF, 1, 0, 0x303030, 14, 6, 11, 10, 30, 60, 7, 10, 0, 100, 1, 20, 0, 0, 0, 40, 40, 0, 50, 0}},
    {"Spons", "t_brush6.bmp", "ruw.bmp", {1, 30, 1, 0xFFFFFF, 0, 1, 0, 20, 30, 0, 30, 0, 359, 0, 0, 10, 40, 0, 30, 0, 0, 10, 100, 100, 0, 50, 0}},
    {"Tempera", "t_brush1.bmp", "linnen.bmp", {1, 34, 1, 0xFFFFFF, 0, 0, 0, 12, 18, 0, 10, 0, 359, 0, 0, 0, 20, 0, 0, 0, 0, 6, 60, 60, 0, 60, 0}},
    {"Wervelend", "t_brush2.bmp", "canvas.bmp", {1, 31, 1, 0xFFFFFF, 0, 2, 0, 18, 28, 0, 20, 0, 359, 7, 10, 0, 0, 0, 0, 10, 0, 0, 80, 80, 0, 60, 0}},
};

// Builds a record of fixed length: 4 bytes of tag, two names of 260 and 27 numbers of 4, together
// 632 bytes.
Bytes PresetRecord(const Preset& p)
{
    Bytes b{'P', 'N', 'R', 'A'};
    for (const char* text : {p.brush, p.paper}) {
        const std::size_t n = std::strlen(text);
        b.insert(b.end(), text, text + n);
        // "t_brush1.bmp" has 12 characters and gets 248 zeros. A name must stay below 260
        // characters: at 260 no closing zero is left, and beyond that the unsigned difference
        // wraps to a huge count.
        b.insert(b.end(), 260 - n, 0);
    }
    for (std::int32_t v : p.v)
        lw::AppendLE32(b, static_cast<std::uint32_t>(v));
    return b;
}

// One highlight preset. The member order is not the file order: BevelFile writes the ten numbers
// before the name.
struct Bevel {
    const char* name;
    std::int32_t v[10]; // Direction, BevelW, Depth, EnvLight, Smooth, Glanz, Inclination, Metal, Color, BevelNr
    std::uint8_t edge;
    std::uint8_t userDefined;
};

// The first five come with the program and cannot be deleted.
const Bevel kBevels[] = {
    {"Standaard", {0, 10, 75, 50, 100, 100, 0, 0, 0xFFFFFF, 0}, 1, 0},
    {"Knop", {13500, 20, 60, 60, 100, 120, 10, 0, 0xFFFFFF, 1}, 1, 0},
    {"Glas", {4500, 12, 80, 70, 100, 260, 20, 0, 0xFFFFFF, 3}, 1, 0},
    {"Metaal", {31500, 16, 70, 55, 80, 150, 0, 200, 0xE0E8F0, 6}, 1, 0},
    {"Zacht kussen", {0, 32, 30, 60, 100, 80, 30, 0, 0xFFFFFF, 4}, 1, 0},
    {"Smalle rand", {9000, 4, 90, 50, 50, 100, 0, 0, 0xFFFFFF, 0}, 0, 1},
    {"Goud", {22500, 14, 65, 65, 100, 200, 15, 120, 0xFFD700, 2}, 1, 1},
    {"Avondlicht", {27000, 18, 55, 40, 90, 90, 45, 0, 0x8090FF, 5}, 1, 1},
};

// Tag and count take 8 bytes and each record 108 (40 of numbers, 64 of name, 4 of flags and
// filler), so eight presets make 872 bytes.
Bytes BevelFile()
{
    Bytes b{'B', 'E', 'V', '1'};
    // The count follows the table, so a new row needs no change here.
    lw::AppendLE32(b, sizeof kBevels / sizeof kBevels[0]);
    for (const Bevel& p : kBevels) {
        for (std::int32_t v : p.v)
            lw::AppendLE32(b, static_cast<std::uint32_t>(v));
        const std::size_t n = std::strlen(p.name);
        b.insert(b.end(), p.name, p.name + n);
        // "Knop" gets 60 zeros. As with the preset names, a text longer than the field would wrap
        // the count.
        b.insert(b.end(), 64 - n, 0);
        b.push_back(p.edge);
        b.push_back(p.userDefined);
        // Two filler bytes keep the record length a multiple of 4.
        b.push_back(0);
        b.push_back(0);
    }
    return b;
}

// A profile's cross-section: light ground, the bevel's body in mid grey under a dark outline.
Bytes ProfilePicture(int profile)
{
    constexpr int n = 32;
    std::vector<std::uint32_t> rgb(n * n, 0xD4D4D4);
    for (int x = 0; x < n; ++x) {
        // Scales a height of 0..255 to a row, counted from the top: 0 gives row 31, 128 gives row
        // 16 and 255 gives row 0. A height outside that range would index outside the picture.
        const int top = n - 1 - kBevelProfiles[profile][x] * (n - 1) / 255;
        for (int y = top; y < n; ++y)
            rgb[static_cast<std::size_t>(y) * n + x] = y == top ? 0x202020 : 0x8C8C8C;
    }
    return ColourBmp(n, n, rgb);
}

} // namespace

// Returns 2 for a wrong call, 1 when something could not be written and 0 when all went well.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: lw_gen_fxdata <folder>\n");
        return 2;
    }
    const fs::path root(argv[1]);
    std::error_code ec;
    // Missing parents are created too, so the root itself exists for the files written straight
    // into it below.
    for (const char* sub : {"pnr_brushes", "pnr_paper", "pnr_presets"})
        fs::create_directories(root / sub, ec);
    bool ok = !ec;
    // The test of ok comes first, so after one failure no further picture is drawn or saved; files
    // already written stay.
    for (int kind = 1; kind <= 6; ++kind)
        ok = ok && Save(root / "pnr_brushes" / ("t_brush" + std::to_string(kind) + ".bmp"), GreyBmp(64, 64, Brush(kind, 64)));
    for (const char* name : {"canvas", "linnen", "papier", "ruw"})
        ok = ok && Save(root / "pnr_paper" / (std::string(name) + ".bmp"), GreyBmp(128, 128, Paper(name)));
    for (const Preset& p : kPresets)
        ok = ok && Save(root / "pnr_presets" / p.name, PresetRecord(p));
    ok = ok && Save(root / "bevel1.dat", BevelFile());
    for (int profile = 0; profile < kBevelProfileCount; ++profile)
        ok = ok && Save(root / ("bevel_profile_" + std::to_string(profile) + ".bmp"), ProfilePicture(profile));
    if (!ok)
        std::fprintf(stderr, "lw_gen_fxdata: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
