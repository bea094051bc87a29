// The painterly effect's preset files: one file per preset in base + "pnr_presets\", named after
// the preset, 632 bytes little-endian:
//   0    4    "PNRA"
//   4    260  brush bitmap name, up to its first zero byte, the rest zero
//   264  260  paper bitmap name, the same form
//   524  108  27 int32 in the order of PennoraParams
// PennoraPresetList is the sorted list of those files that the panel shows and that the effect's
// built-in preset numbers index.
//
// The presets that come with the program lie in the program's base folder, which the user may not
// be able to write. With a user folder given, the list reads the program's presets until the
// user's own presets folder exists; the first save or delete makes that folder with a copy of the
// program's presets and then changes it, and it is read from then on. The program's folder is
// never written.
#pragma once

#include <cstdint>
#include <vector>

#include "libs/GCL/GFileName.h"
#include "libs/GCL/GString.h"

class FxPennora;
struct PennoraParams;

namespace pennora {

constexpr std::size_t kPresetBytes = 632;
constexpr std::size_t kNameField = 260;

// The record of the effect's names and integers; false (nothing made) when a name does not fit its
// field.
bool EncodePreset(const GString& brush, const GString& paper, const PennoraParams& p,
                  std::vector<std::uint8_t>& bytes);
// The names and integers of a whole record with the magic "PNRA"; false for anything else.
bool DecodePreset(const std::uint8_t* bytes, std::size_t size, GString& brush, GString& paper, PennoraParams& p);

// A name a preset can be saved under: not empty, no folder separators, ":" or "..", no leading
// dot (the list hides such files), no character a file name cannot hold.
bool IsValidPresetName(const GString& name);

} // namespace pennora

// Reads base + "pnr_presets\" + name into the effect's names and integers; the bitmaps are not
// read again. A file that cannot be opened, is shorter than the record or has another magic
// changes nothing (false).
bool ReadPennoraPreset(FxPennora& effect, const GString& presetName);
// Writes the effect's names and integers under that preset name (the folder is created when
// missing), with UserDefined set to 1 in the effect. False, nothing written, for an invalid name,
// an empty or over-long bitmap name, or a failed write; an existing file is replaced whole.
bool WritePennoraPreset(FxPennora& effect, const GString& presetName);

class PennoraPresetList {
public:
    enum class SaveResult { Saved, Exists, Failed };

    // baseFolder: the effect's base folder (with its trailing backslash); userFolder: the base
    // folder of the user's presets (empty: the same).
    explicit PennoraPresetList(const GFileName& baseFolder, const GFileName& userFolder = GFileName());

    // The names of all files in the presets folder (not folders, not names beginning with "."),
    // sorted without regard to case; empty when the folder is missing. No entry is selected.
    void Fill();
    int GetCount() const { return static_cast<int>(names.size()); }
    // No range check.
    const GString& GetName(int index) const { return names[static_cast<std::size_t>(index)]; }
    // The entry of that name (compared without regard to case), -1 when there is none.
    int Find(const GString& name) const;
    int GetSelected() const { return selected; }
    // -1, or an index of the list; other values select nothing.
    void SetSelected(int index);

    // Saves the effect under the name unless a preset of that name exists; on success the list
    // is filled again, the new entry is selected and becomes the effect's selected preset.
    SaveResult Save(FxPennora& effect, const GString& name);
    // Deletes the file of the selected entry; on success the list is filled again, nothing is
    // selected and the effect's selected preset becomes -1. False when nothing is selected or the
    // file cannot be deleted.
    bool DeleteSelected(FxPennora& effect);

    // The folder the list is read from.
    GFileName PresetFolder() const;
    // The folder presets are written to and deleted from: the user's, made with a copy of the
    // program's presets when it does not exist yet. Empty when it cannot be made.
    GFileName WritableFolder() const;

private:
    GFileName baseFolder;
    GFileName userFolder;
    std::vector<GString> names;
    int selected = -1;
};
