// Writes the gradients delivered with the program: one ".vmg" file per gradient into the folder
// given as the only argument (created when missing). A ".vmg" file, integers little-endian: "VMGD",
// the stop count, then per stop the position (16 bits), the midpoint (16 bits), the colour (red in
// bits 0-7, green 8-15, blue 16-23, transparency 24-31, 0 opaque) and a reserved word of 0.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One colour stop. Position and midpoint share one 32-bit word in the file, so both must stay
// within 0..0xFFFF even though the fields are wider.
struct Stop {
    std::uint32_t position;
    // 0x8000 stands for halfway; the "Chrome", "Fire" and "Smoke" gradients use other values.
    std::uint32_t midpoint;
    std::uint32_t rgb;          // 0xRRGGBB
    std::uint32_t transparency; // 0 opaque .. 255 transparent
};

// One gradient, its stops in ascending position. The name is used as the file name, so it must be
// unique in the list and valid on disk.
struct Entry {
    const char* name;
    std::vector<Stop> stops;
};

// Opaque colours spread evenly over the axis, each midpoint halfway.
Entry Even(const char* name, std::vector<std::uint32_t> colours)
{
    Entry entry{name, {}};
    // At least two colours are needed, since a single one would make the division below divide by
    // zero.
    const std::size_t n = colours.size();
    for (std::size_t i = 0; i < n; ++i)
        entry.stops.push_back({static_cast<std::uint32_t>(i * 0xFFFF / (n - 1)), 0x8000, colours[i], 0});
    return entry;
}

// Builds the whole list in memory. Even serves the plain blends; gradients with hard edges,
// shifted midpoints or transparency spell out their stops.
std::vector<Entry> Gradients()
{
    // Two stops at one position make a hard edge, as at 0x3FFF in "Candy Stripes", and there the
    // order of the pair decides which colour lies on which side. The pure fades keep one colour in
    // all their stops and change only the transparency.
    std::vector<Entry> list = {
        Even("Amber Glow", {0xFFC000, 0xFF8000, 0xA01010}),
        {"Aqua Fade", {{0, 0x8000, 0x00E0E0, 0}, {0xFFFF, 0x8000, 0x00E0E0, 255}}},
        Even("Autumn Leaves", {0x2F4F1F, 0xE0C020, 0xE06010, 0x6B3A1E}),
        Even("Black to White", {0x000000, 0xFFFFFF}),
        Even("Blue Hour", {0x0B1D51, 0x5B3C88, 0xE08AB0}),
        Even("Bronze", {0x4E2A0A, 0xCD7F32, 0xFFD8A0, 0x8C5A2B}),
        {"Candy Stripes",
         {{0, 0x8000, 0xE02030, 0}, {0x3FFF, 0x8000, 0xE02030, 0}, {0x3FFF, 0x8000, 0xFFFFFF, 0},
          {0x7FFF, 0x8000, 0xFFFFFF, 0}, {0x7FFF, 0x8000, 0xE02030, 0}, {0xBFFF, 0x8000, 0xE02030, 0},
          {0xBFFF, 0x8000, 0xFFFFFF, 0}, {0xFFFF, 0x8000, 0xFFFFFF, 0}}},
        {"Chrome",
         {{0, 0x8000, 0x505A64, 0}, {0x6000, 0x4000, 0xF4F8FC, 0}, {0x8000, 0xC000, 0x30363C, 0},
          {0xFFFF, 0x8000, 0xE8ECF0, 0}}},
        Even("Copper", {0x3B1F12, 0xB87333, 0xF0B080}),
        Even("Coral Reef", {0xFF7F50, 0xFFB07A, 0x20B2AA}),
        Even("Dawn", {0x1C2A4A, 0xE07A5F, 0xF8D8A8}),
        Even("Deep Sea", {0x000814, 0x003566, 0x0077B6}),
        Even("Desert Sand", {0xC2B280, 0xE6D3A3, 0xA0522D}),
        Even("Dusk", {0xFFB26B, 0x8E4A8C, 0x1B1B3A}),
        Even("Emerald", {0x013220, 0x50C878, 0xC8F5D8}),
        {"Fire", {{0, 0x6000, 0xFFFFA0, 0}, {0x4000, 0x8000, 0xFFC000, 0}, {0xA000, 0x8000, 0xE03000, 0},
                  {0xFFFF, 0x8000, 0x400000, 60}}},
        {"Fog", {{0, 0x8000, 0xF0F0F0, 255}, {0x8000, 0x8000, 0xF0F0F0, 0}, {0xFFFF, 0x8000, 0xF0F0F0, 255}}},
        Even("Forest", {0x0B3D0B, 0x2E6B30, 0x8DB255}),
        Even("Gold", {0x7A5A00, 0xFFD700, 0xFFF5C0, 0xB8860B}),
        Even("Grass", {0x2D5016, 0x6BA32E, 0xC7E59A}),
        Even("Ice", {0xFFFFFF, 0xBFE6FF, 0x5AA9E6}),
        Even("Lagoon", {0x006D77, 0x83C5BE, 0xEDF6F9}),
        Even("Lavender", {0xE6E6FA, 0xB57EDC, 0x6A3D9A}),
        Even("Lemon", {0xFFFACD, 0xFFF44F, 0xC8B400}),
        Even("Lime", {0xF0FFD0, 0xBFFF00, 0x4C7A00}),
        Even("Midnight", {0x000000, 0x191970, 0x3F3FA0}),
        Even("Mint", {0xF5FFFA, 0x98FF98, 0x3EB489}),
        Even("Neon", {0xFF00FF, 0x00FFFF, 0x39FF14}),
        Even("Ocean", {0x003B5C, 0x0081A7, 0x00AFB9, 0xFDFCDC}),
        Even("Olive", {0x3D3D00, 0x808000, 0xD0D080}),
        Even("Peach", {0xFFE5B4, 0xFFB07C, 0xE07050}),
        Even("Pastel Rainbow", {0xFFB3BA, 0xFFDFBA, 0xFFFFBA, 0xBAFFC9, 0xBAE1FF, 0xD5BAFF}),
        Even("Plum", {0x2E0F2E, 0x8E4585, 0xDDA0DD}),
        Even("Rainbow", {0xFF0000, 0xFF8000, 0xFFFF00, 0x00C000, 0x0000FF, 0x4B0082, 0x8F00FF}),
        Even("Rose", {0xFFE4E1, 0xFF66CC, 0x9E1050}),
        Even("Ruby", {0x3B0010, 0xE0115F, 0xFF8FB0}),
        Even("Rust", {0x5A1E0A, 0xB7410E, 0xE08850}),
        Even("Sapphire", {0x082567, 0x0F52BA, 0x8FB8FF}),
        Even("Sepia", {0x2B1B0E, 0x704214, 0xE8D3B0}),
        Even("Silver", {0x606060, 0xE0E0E0, 0x909090, 0xF8F8F8}),
        Even("Sky", {0x1E5AA8, 0x87CEEB, 0xF0F8FF}),
        Even("Slate", {0x2F3B45, 0x708090, 0xC0CCD6}),
        {"Smoke", {{0, 0x8000, 0x404040, 0}, {0xFFFF, 0x4000, 0x404040, 255}}},
        Even("Spectrum", {0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFF0000}),
        Even("Steel", {0x2C3E50, 0x7F8C8D, 0xBDC3C7}),
        Even("Sunrise", {0x2B1055, 0xD53369, 0xFFB347, 0xFFF1A8}),
        Even("Sunset", {0xFFD26F, 0xFF7A3D, 0xC0392B, 0x3B1C4A}),
        Even("Tangerine", {0xFFE0B0, 0xF28500, 0xA04000}),
        Even("Teal", {0x003333, 0x008080, 0x80E0E0}),
        Even("Twilight", {0x0F0C29, 0x302B63, 0x24243E}),
        Even("Violet", {0x2A0845, 0x8F00FF, 0xE0B0FF}),
        {"White to Transparent", {{0, 0x8000, 0xFFFFFF, 0}, {0xFFFF, 0x8000, 0xFFFFFF, 255}}},
    };
    return list;
}

// Appends the lowest byte first by shifting, so the result does not depend on the machine's byte
// order: 0x80004000 becomes 00 40 00 80.
void PutLe32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

// Returns 2 for a wrong call, 1 at the first file that fails, leaving the earlier ones in place,
// and 0 when all are written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    // With an error code this call does not throw for a folder it cannot make; the failure then
    // shows at the first file, which cannot be opened.
    std::filesystem::create_directories(folder, ec);
    // The loop keeps the returned list alive until it ends, so the references into it stay valid.
    for (const Entry& entry : Gradients()) {
        std::string bytes = "VMGD";
        PutLe32(bytes, static_cast<std::uint32_t>(entry.stops.size()));
        for (const Stop& s : entry.stops) {
            // Swaps red and blue and leaves green where it is: 0xFF8000, opaque, becomes
            // 0x000080FF, and 0x400000 with transparency 60 becomes 0x3C000040.
            const std::uint32_t colour = ((s.rgb >> 16) & 0xFF) | (s.rgb & 0xFF00) | ((s.rgb & 0xFF) << 16) |
                                         (s.transparency << 24);
            // The position sits in the low half so that it comes first in the little-endian file,
            // before the midpoint.
            PutLe32(bytes, (s.midpoint << 16) | s.position);
            PutLe32(bytes, colour);
            PutLe32(bytes, 0);
        }
        // Each stop takes 12 bytes after the 8 of tag and count, so a gradient of three stops
        // gives a file of 44 bytes.
        std::ofstream out(folder / (std::string(entry.name) + ".vmg"), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Also catches a file that could not be opened, because writing to a failed stream leaves
        // it failed.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", entry.name);
            return 1;
        }
    }
    return 0;
}
