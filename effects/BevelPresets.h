// The highlight effect's presets, one file "fx\bevel1.dat" below the program folder,
// little-endian:
//   0  4    "BEV1"
//   4  u32  number of presets
//   8  108 each: the 106 bytes of a BevelPreset and two zero bytes
// BevelPreset: ten int32 (Direction, BevelW, Depth, EnvLight, Smooth, Glanz, Inclination, Metal,
// Color, BevelNr), a 64-byte name ending with a zero byte, Edge (1 byte), Userdefined (1 byte, 0
// marks a preset that cannot be deleted).
#pragma once

#include <cstdint>
#include <vector>

#include "libs/GCL/GFileName.h"
#include "libs/GCL/GString.h"

class GStream;

struct BevelPreset {
    std::int32_t direction = 0;
    std::int32_t bevelW = 10;
    std::int32_t depth = 75;
    std::int32_t envLight = 50;
    std::int32_t smooth = 100;
    std::int32_t glanz = 100;
    std::int32_t inclination = 0;
    std::int32_t metal = 0;
    std::int32_t color = 0xFFFFFF;
    std::int32_t bevelNr = 0;
    GString name; // at most 63 characters
    std::uint8_t edge = 1;
    std::uint8_t userDefined = 1;

    bool operator==(const BevelPreset& other) const;
};

namespace bevel {

constexpr std::size_t kBlockData = 106;
constexpr std::size_t kBlockBytes = 108;
constexpr std::size_t kNameField = 64;

// The presets of a stream holding the file: empty for another magic or an unreadable count; a
// truncated file gives the presets read whole.
std::vector<BevelPreset> ReadPresets(GStream& stream);
// The file's bytes for the presets; a name longer than 63 characters is cut to 63.
std::vector<std::uint8_t> EncodePresets(const std::vector<BevelPreset>& presets);

} // namespace bevel

// The preset list the highlight panel keeps. Every change re-reads the file first and writes the
// whole list back through a temporary file, so two lists editing one file lose nothing of each
// other's.
//
// The presets that come with the program may lie in a folder the user cannot write: with a
// delivered file given, the list reads it for as long as the user's own file does not exist, and
// the first change writes the user's file (the delivered presets with the change), which is read
// from then on. The delivered file is never written.
class BevelPresetList {
public:
    explicit BevelPresetList(const GFileName& file) : file(file) {}
    BevelPresetList(const GFileName& file, const GFileName& delivered) : file(file), delivered(delivered) {}

    // Takes the file's presets (none when it is missing or not a preset file); while the file is
    // missing, those of the delivered file.
    void Load();
    // Writes the list (the folder is created when missing); false, the old file as it was, when
    // that fails.
    bool Save() const;

    int GetCount() const { return static_cast<int>(presets.size()); }
    // No range check.
    const BevelPreset& Get(int index) const { return presets[static_cast<std::size_t>(index)]; }
    // True for an index of the list whose preset's Userdefined byte is not 0.
    bool CanDelete(int index) const;

    // Re-reads the file, appends the block (names may repeat) and writes the list; the index of
    // the new block. A failed write is not reported: the list stays as edited.
    int Append(const BevelPreset& block);
    // Re-reads the file, removes the first preset equal to entry index of this list and writes
    // the list (a failed write as for Append). False, nothing changed, for an index that cannot be
    // deleted.
    bool Delete(int index);

    const GFileName& GetFile() const { return file; }

private:
    GFileName file;
    GFileName delivered;
    std::vector<BevelPreset> presets;
};
