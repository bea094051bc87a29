// Draws the platform's small icons (16 x 16, transparent where alpha is 0) and the large ones
// (the same drawings at 32 x 32: areas twice the size, outlines one pixel wide) and writes them as
// a C++ source compiled into the platform library, in the order of lwplatform::SmallIcon.
// Usage: SmallIcons <output.cpp>
#include "platform/win32/WinImageList.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr int kSide = 16;
constexpr int kLargeScale = 2;
constexpr int kMaxSide = kSide * kLargeScale;

constexpr std::uint32_t kOutline = 0xFF303030;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kGrey = 0xFFC0C0C0;
constexpr std::uint32_t kDarkGrey = 0xFF808080;
constexpr std::uint32_t kFolder = 0xFFF2CC5C;
constexpr std::uint32_t kFolderDark = 0xFFB8902C;
constexpr std::uint32_t kFolderBack = 0xFFD9B040;
constexpr std::uint32_t kBlue = 0xFF3A6EA5;
constexpr std::uint32_t kSky = 0xFF8CC8F0;
constexpr std::uint32_t kGreen = 0xFF3C9A3C;
constexpr std::uint32_t kSun = 0xFFF0D020;
constexpr std::uint32_t kLed = 0xFF20C020;

// Drawing coordinates are those of the 16 x 16 grid; a canvas of scale 2 draws each grid cell as
// 2 x 2 pixels, and a frame as one-pixel lines along the scaled rectangle's edge.
struct Canvas {
    int scale = 1;
    std::array<std::uint32_t, kMaxSide * kMaxSide> pixels{};

    int Side() const { return kSide * scale; }
    void Put(int px, int py, std::uint32_t c)
    {
        if (px >= 0 && px < Side() && py >= 0 && py < Side())
            pixels[static_cast<std::size_t>(py * Side() + px)] = c;
    }
    void Set(int x, int y, std::uint32_t c)
    {
        for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx)
                Put(x * scale + dx, y * scale + dy, c);
    }
    // Inclusive rectangle.
    void Fill(int x0, int y0, int x1, int y1, std::uint32_t c)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                Set(x, y, c);
    }
    void Frame(int x0, int y0, int x1, int y1, std::uint32_t c)
    {
        const int left = x0 * scale;
        const int top = y0 * scale;
        const int right = (x1 + 1) * scale - 1;
        const int bottom = (y1 + 1) * scale - 1;
        for (int px = left; px <= right; ++px) {
            Put(px, top, c);
            Put(px, bottom, c);
        }
        for (int py = top; py <= bottom; ++py) {
            Put(left, py, c);
            Put(right, py, c);
        }
    }
    void Box(int x0, int y0, int x1, int y1, std::uint32_t fill, std::uint32_t outline)
    {
        Fill(x0, y0, x1, y1, fill);
        Frame(x0, y0, x1, y1, outline);
    }
};

Canvas Drive(int scale)
{
    Canvas c{scale};
    c.Box(1, 5, 14, 11, kGrey, kOutline);
    c.Fill(2, 6, 13, 6, kWhite);
    c.Fill(2, 10, 13, 10, kDarkGrey);
    c.Fill(11, 8, 12, 8, kLed);
    return c;
}

Canvas Folder(int scale)
{
    Canvas c{scale};
    c.Box(1, 2, 6, 4, kFolder, kFolderDark);
    c.Box(1, 4, 14, 13, kFolder, kFolderDark);
    c.Fill(2, 5, 13, 5, kWhite);
    return c;
}

Canvas OpenFolder(int scale)
{
    Canvas c{scale};
    c.Box(1, 2, 6, 4, kFolder, kFolderDark);
    c.Box(1, 4, 13, 13, kFolderBack, kFolderDark);
    // The open flap, leaning towards the viewer: wider at the top than the back.
    for (int y = 7; y <= 13; ++y) {
        const int t = y - 7;
        const int left = 4 - t / 2;
        const int right = 15 - t / 3;
        c.Fill(left, y, right, y, (y == 7 || y == 13) ? kFolderDark : kFolder);
        c.Set(left, y, kFolderDark);
        c.Set(right, y, kFolderDark);
    }
    return c;
}

Canvas Desktop(int scale)
{
    Canvas c{scale};
    c.Box(0, 1, 15, 12, kBlue, kOutline);
    c.Box(3, 3, 9, 8, kWhite, kOutline);
    c.Fill(4, 4, 8, 4, kBlue);
    c.Fill(5, 13, 10, 14, kDarkGrey);
    return c;
}

Canvas Computer(int scale)
{
    Canvas c{scale};
    c.Box(1, 1, 14, 10, kGrey, kOutline);
    c.Box(3, 3, 12, 8, kBlue, kOutline);
    c.Fill(6, 11, 9, 12, kDarkGrey);
    c.Box(3, 13, 12, 14, kGrey, kOutline);
    return c;
}

Canvas Picture(int scale)
{
    Canvas c{scale};
    c.Box(1, 2, 14, 13, kWhite, kOutline);
    c.Fill(2, 3, 13, 8, kSky);
    c.Fill(10, 4, 11, 5, kSun);
    for (int x = 2; x <= 13; ++x) {
        const int hill = 9 - (x < 8 ? x - 2 : 13 - x) / 2;
        c.Fill(x, hill, x, 12, kGreen);
    }
    return c;
}

Canvas Page(int scale, bool lines)
{
    Canvas c{scale};
    c.Box(2, 1, 13, 14, kWhite, kOutline);
    // The folded corner.
    for (int i = 0; i < 4; ++i) {
        c.Fill(13 - 3 + i, 1, 13, 1 + i, 0);
        c.Set(10 + i, 1 + i, kOutline);
    }
    c.Fill(10, 1, 10, 4, kOutline);
    c.Fill(10, 4, 13, 4, kOutline);
    c.Fill(11, 2, 11, 3, kGrey);
    c.Set(12, 3, kGrey);
    if (lines)
        for (int y = 6; y <= 12; y += 2)
            c.Fill(4, y, y == 12 ? 8 : 11, y, kDarkGrey);
    return c;
}

std::array<Canvas, lwplatform::kSmallIconCount> DrawIcons(int scale)
{
    using lwplatform::SmallIcon;
    std::array<Canvas, lwplatform::kSmallIconCount> icons{};
    icons[static_cast<int>(SmallIcon::Drive)] = Drive(scale);
    icons[static_cast<int>(SmallIcon::Folder)] = Folder(scale);
    icons[static_cast<int>(SmallIcon::OpenFolder)] = OpenFolder(scale);
    icons[static_cast<int>(SmallIcon::Desktop)] = Desktop(scale);
    icons[static_cast<int>(SmallIcon::Computer)] = Computer(scale);
    icons[static_cast<int>(SmallIcon::Picture)] = Picture(scale);
    icons[static_cast<int>(SmallIcon::TextFile)] = Page(scale, true);
    icons[static_cast<int>(SmallIcon::OtherFile)] = Page(scale, false);
    return icons;
}

// One array of the icons at a scale: kSmallIconCount rows of side x side pixels.
void WriteIcons(std::ostream& out, const char* name, int scale)
{
    const int side = kSide * scale;
    const std::string type = std::string("const std::uint32_t ") + name + "[kSmallIconCount][" +
                             std::to_string(side) + " * " + std::to_string(side) + "]";
    out << "extern " << type << ";\n" << type << " = {\n";
    for (const Canvas& icon : DrawIcons(scale)) {
        out << "    {\n";
        for (int y = 0; y < side; ++y) {
            out << "        ";
            for (int x = 0; x < side; ++x) {
                char value[16];
                std::snprintf(value, sizeof value, "0x%08X,", icon.pixels[static_cast<std::size_t>(y * side + x)]);
                out << value;
            }
            out << "\n";
        }
        out << "    },\n";
    }
    out << "};\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.cpp>\n", argv[0]);
        return 2;
    }
    std::ostringstream out;
    out << "// Generated by generators/SmallIcons.cpp; do not edit.\n"
           "#include \"platform/win32/WinImageList.h\"\n\n#include <cstdint>\n\n"
           "namespace lwplatform::detail {\n";
    WriteIcons(out, "kSmallIconPixels", 1);
    WriteIcons(out, "kLargeIconPixels", kLargeScale);
    out << "} // namespace lwplatform::detail\n";
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << out.str();
    return file.good() ? 0 : 1;
}
