// Draws the brush files delivered with the program into <folder> (the program folder's "Brushes"
// folder), at build time:
//   brshs.dat   the brush templates: records of a 64-byte zero-filled name, the 35 parameters
//               (32-bit little-endian) and the tip mask (maskSide x maskSide bytes)
//   brshp.dat   the tips the tip chooser offers: records of "TBS\n", the side n (32-bit
//               little-endian) and n x n bytes
// Template 0 is the general round brush most tools start with, 3 to 6 are the tutor's brushes and
// 23 is the pen's (small and hard). Every record carries a non-zero size and the working tip side
// that its parameters give (no template is rotated, so that side is the size), so a file read and
// written again by the program comes out byte for byte the same. Every mask comes from a formula
// and a fixed hash, so the files are the same at every build.
// Usage: lw_gen_brushdata <folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

void Put32(Bytes& b, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    for (int k = 0; k < 4; ++k)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

bool Save(const fs::path& file, const Bytes& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A fixed hash of a position and a seed, 0 .. 1.
double Hash(int x, int y, int seed)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8DA6B343u ^ static_cast<std::uint32_t>(y) * 0xD8163841u
                      ^ static_cast<std::uint32_t>(seed) * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return (h & 0xFFFFFF) / double(0xFFFFFF);
}

std::uint8_t Grey(double v)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// A mask of side n from a formula of the pixel centre's offset from the middle, in units of the
// half side (so -1 .. 1 across the mask).
template <class F>
Bytes Mask(int n, F value)
{
    Bytes m(static_cast<std::size_t>(n) * n);
    const double half = n / 2.0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            m[static_cast<std::size_t>(y) * n + x] = Grey(value((x + 0.5 - half) / half, (y + 0.5 - half) / half, x, y));
    return m;
}

// A disc whose edge falls off over `edge` (in half sides) to the rim.
Bytes Disc(int n, double edge)
{
    return Mask(n, [edge](double u, double v, int, int) {
        const double r = std::hypot(u, v);
        return edge <= 0 ? (r <= 1.0 ? 1.0 : 0.0) : (1.0 - r) / edge;
    });
}

Bytes Gaussian(int n)
{
    return Mask(n, [](double u, double v, int, int) {
        const double r2 = u * u + v * v;
        return r2 >= 1.0 ? 0.0 : std::exp(-3.0 * r2) * (1.0 - r2);
    });
}

// Scattered specks inside a disc.
Bytes Spray(int n, double density, int seed)
{
    return Mask(n, [=](double u, double v, int x, int y) {
        return std::hypot(u, v) < 1.0 && Hash(x, y, seed) < density ? 1.0 : 0.0;
    });
}

// A grainy disc, as chalk on paper.
Bytes Chalk(int n, int seed)
{
    return Mask(n, [=](double u, double v, int x, int y) {
        const double r = std::hypot(u, v);
        return r >= 1.0 ? 0.0 : (0.35 + 0.65 * Hash(x, y, seed)) * std::min(1.0, (1.0 - r) * 4.0);
    });
}

Bytes Square(int n, double inset)
{
    return Mask(n, [inset](double u, double v, int, int) {
        return std::max(std::abs(u), std::abs(v)) <= 1.0 - inset ? 1.0 : 0.0;
    });
}

Bytes Ring(int n, double inner)
{
    return Mask(n, [inner](double u, double v, int, int) {
        const double r = std::hypot(u, v);
        return r <= 0.95 && r >= inner ? 1.0 : 0.0;
    });
}

Bytes Star(int n, int points)
{
    return Mask(n, [points](double u, double v, int, int) {
        const double r = std::hypot(u, v);
        const double a = std::atan2(v, u);
        const double reach = 0.45 + 0.5 * std::pow(std::abs(std::cos(points * a / 2.0)), 3.0);
        return (reach - r) * 8.0;
    });
}

// An ellipse of axes 1 and `ratio`, its long axis turned by `degrees`: a calligraphy nib.
Bytes Ellipse(int n, double ratio, double degrees)
{
    const double t = degrees * std::numbers::pi / 180.0;
    return Mask(n, [=](double u, double v, int, int) {
        const double p = u * std::cos(t) + v * std::sin(t);
        const double q = (-u * std::sin(t) + v * std::cos(t)) / ratio;
        return (1.0 - std::hypot(p, q)) * 6.0;
    });
}

Bytes Cross(int n, double width)
{
    return Mask(n, [width](double u, double v, int, int) { return std::abs(u) <= width || std::abs(v) <= width ? 1.0 : 0.0; });
}

Bytes Diagonal(int n, double width)
{
    return Mask(n, [width](double u, double v, int, int) { return std::abs(u - v) <= width && std::hypot(u, v) < 1.0 ? 1.0 : 0.0; });
}

Bytes Leaf(int n)
{
    return Mask(n, [](double u, double v, int, int) {
        const double w = 0.55 * (1.0 - v * v);
        return std::abs(v) < 0.95 && std::abs(u) <= w ? 1.0 - std::abs(u) / std::max(w, 1e-9) * 0.4 : 0.0;
    });
}

// The 35 parameters of a template, by field name (block order as the program keeps it).
struct Params {
    std::int32_t pressure = 100, spray = 0, step = 10, soft = 0, flat = 0, hold = 0, change = 0, size = 20, dots = 1,
                 dotRadius = 0, dotHue = 0, dotSat = 0, dotBright = 0, dotLinear = 0, fader = 0, smear = 0,
                 dotHueMax = 0, dotSatMax = 0, dotBrightMax = 0, orbitsOn = 0, orbitNum = 1, orbitRadius = 0,
                 orbitRotSpeed = 0, orbitsMiddle = 0, orbitSpeedGrow = 0, orbitGrowAm = 0;
};

void PutTemplate(Bytes& file, const std::string& name, const Params& p, const Bytes& mask)
{
    const int maskSide = static_cast<int>(std::lround(std::sqrt(double(mask.size()))));
    Bytes nameField(64, 0);
    std::memcpy(nameField.data(), name.data(), std::min<std::size_t>(name.size(), 63));
    file.insert(file.end(), nameField.begin(), nameField.end());
    const std::int32_t fields[35] = {
        p.size, // tipSide: no template is rotated, so the working tip's side is the size
        p.pressure, 0, p.spray, p.step, p.soft, p.flat, 0 /* rotate */, 0, p.hold, p.change, 0 /* delivered */,
        p.size, p.dots, 0, p.dotRadius, p.dotHue, p.dotSat, p.dotBright, p.dotLinear, 0, p.fader, p.smear,
        p.dotHueMax, p.dotSatMax, p.dotBrightMax, 0, p.orbitsOn, p.orbitNum, p.orbitRadius, p.orbitRotSpeed,
        p.orbitsMiddle, p.orbitSpeedGrow, p.orbitGrowAm, maskSide,
    };
    for (std::int32_t f : fields)
        Put32(file, f);
    file.insert(file.end(), mask.begin(), mask.end());
}

Bytes Templates()
{
    Bytes file;
    const auto add = [&file](const std::string& name, const Params& p, const Bytes& mask) { PutTemplate(file, name, p, mask); };
    Params p;

    // 0: the general round brush most tools start with.
    p = {};
    p.size = 20, p.soft = 30, p.step = 10;
    add("Round", p, Disc(64, 0.08));
    p = {};
    p.size = 30, p.soft = 80, p.step = 8;
    add("Round soft", p, Disc(64, 0.08));
    p = {};
    p.size = 8, p.step = 10;
    add("Round hard", p, Disc(32, 0.0));
    // 3 to 6: the tutor's brushes, from small to wide, all with a soft edge.
    p = {};
    p.size = 10, p.soft = 50, p.step = 10;
    add("Tutor small", p, Disc(64, 0.08));
    p = {};
    p.size = 25, p.soft = 50, p.step = 10;
    add("Tutor medium", p, Disc(64, 0.08));
    p = {};
    p.size = 50, p.soft = 60, p.step = 10;
    add("Tutor large", p, Disc(64, 0.08));
    p = {};
    p.size = 80, p.soft = 100, p.step = 8, p.pressure = 60;
    add("Tutor wide", p, Gaussian(64));
    // More for variety.
    p = {};
    p.size = 40, p.soft = 100, p.step = 5, p.pressure = 30, p.spray = 50;
    add("Airbrush", p, Gaussian(64));
    p = {};
    p.size = 40, p.step = 25, p.spray = 70;
    add("Spray", p, Spray(64, 0.08, 11));
    p = {};
    p.size = 6, p.step = 100, p.dots = 5, p.dotRadius = 20;
    add("Dots", p, Disc(16, 0.1));
    p = {};
    p.size = 8, p.step = 80, p.dots = 3, p.dotRadius = 15, p.dotHueMax = 40, p.dotSatMax = 30, p.dotBrightMax = 30;
    add("Confetti", p, Disc(16, 0.1));
    p = {};
    p.size = 16, p.soft = 40, p.step = 15, p.dotLinear = 1, p.dotHue = 50, p.dotHueMax = 255;
    add("Rainbow", p, Disc(64, 0.08));
    p = {};
    p.size = 8, p.step = 20, p.orbitsOn = 1, p.orbitNum = 3, p.orbitRadius = 20, p.orbitRotSpeed = 15, p.orbitsMiddle = 1;
    add("Orbits", p, Disc(32, 0.1));
    p = {};
    p.size = 5, p.step = 20, p.orbitsOn = 1, p.orbitNum = 8, p.orbitRadius = 30, p.orbitRotSpeed = 10,
    p.orbitSpeedGrow = 16, p.orbitGrowAm = 50;
    add("Orbit ring", p, Disc(16, 0.1));
    p = {};
    p.size = 30, p.flat = 80, p.step = 5;
    add("Flat", p, Disc(64, 0.05));
    p = {};
    p.size = 40, p.flat = 95, p.step = 3;
    add("Flat thin", p, Square(64, 0.0));
    p = {};
    p.size = 30, p.step = 15;
    add("Chalk", p, Chalk(64, 5));
    p = {};
    p.size = 20, p.step = 10;
    add("Square", p, Square(32, 0.0));
    p = {};
    p.size = 30, p.step = 120;
    add("Stars", p, Star(64, 5));
    p = {};
    p.size = 30, p.soft = 50, p.step = 5, p.smear = 60;
    add("Smear", p, Disc(64, 0.08));
    p = {};
    p.size = 25, p.soft = 30, p.step = 10, p.change = 50, p.hold = 20;
    add("Mixer", p, Disc(64, 0.08));
    p = {};
    p.size = 20, p.soft = 40, p.step = 10, p.fader = 2;
    add("Fading", p, Disc(64, 0.08));
    p = {};
    p.size = 150, p.soft = 100, p.step = 10, p.pressure = 50;
    add("Large soft", p, Gaussian(64));
    // 23: the pen, small and hard.
    p = {};
    p.size = 2, p.step = 1;
    add("Pen", p, Disc(8, 0.0));
    p = {};
    p.size = 30, p.step = 3;
    add("Calligraphy", p, Ellipse(64, 0.2, 45));
    p = {};
    p.size = 40, p.step = 30;
    add("Leaves", p, Leaf(64));
    p = {};
    p.size = 30, p.step = 40, p.dots = 2, p.dotRadius = 10, p.fader = 1;
    add("Rings", p, Ring(64, 0.7));
    return file;
}

void PutTip(Bytes& file, const Bytes& tip)
{
    const int side = static_cast<int>(std::lround(std::sqrt(double(tip.size()))));
    file.insert(file.end(), {'T', 'B', 'S', '\n'});
    Put32(file, side);
    file.insert(file.end(), tip.begin(), tip.end());
}

Bytes Tips()
{
    Bytes file;
    for (int side : {8, 12, 16, 24, 32, 48, 64})
        PutTip(file, Disc(side, 0.0));
    for (int side : {16, 32, 48, 64})
        PutTip(file, Disc(side, 0.3));
    for (int side : {24, 48, 64})
        PutTip(file, Gaussian(side));
    for (int side : {8, 16, 40})
        PutTip(file, Square(side, 0.0));
    for (int side : {32, 64})
        PutTip(file, Spray(side, 0.1, side));
    for (int side : {32, 56})
        PutTip(file, Chalk(side, side));
    for (int side : {24, 48})
        PutTip(file, Ring(side, 0.6));
    for (int side : {32, 64})
        PutTip(file, Star(side, 5));
    PutTip(file, Star(48, 6));
    for (int side : {24, 40, 64})
        PutTip(file, Ellipse(side, 0.25, 45));
    PutTip(file, Ellipse(48, 0.3, 135));
    for (int side : {20, 36})
        PutTip(file, Cross(side, 0.2));
    PutTip(file, Diagonal(32, 0.2));
    PutTip(file, Leaf(64));
    return file;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: lw_gen_brushdata <folder>\n");
        return 2;
    }
    const fs::path folder = argv[1];
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!Save(folder / "brshs.dat", Templates()) || !Save(folder / "brshp.dat", Tips())) {
        std::fprintf(stderr, "lw_gen_brushdata: cannot write into %s\n", folder.string().c_str());
        return 1;
    }
    return 0;
}
