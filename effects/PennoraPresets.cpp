/*
 * Stores an effect's parameters as small binary preset files and keeps the sorted list of the
 * names found on disk. A save checks the name, encodes the brush and paper names with the
 * parameter record, and replaces the file in the user's folder; a load decodes the file completely
 * before the effect receives it. Both directions walk kFields, so that table is the file layout.
 * The list owns the selected index, which goes stale when the names are read again, so saving and
 * deleting refill it first and then tell the effect.
 */
#include "effects/PennoraPresets.h"

#include <algorithm>
#include <cstring>

#include "effects/FxDataFiles.h"
#include "effects/FxPennora.h"
#include "libs/GCL/GDirScan.h"
#include "platform/ByteOrder.h"
#include "platform/win32/WinFile.h"

namespace pennora {

namespace {

using P = PennoraParams;

// The integers in the order of the record.
constexpr std::int32_t P::*kFields[27] = {
    &P::userDefined, &P::brushDensity, &P::bgType,     &P::bgColor,    &P::brushType,  &P::brushRelief,
    &P::brushColor,  &P::minSize,      &P::maxSize,    &P::sizeType,   &P::sizeVar,    &P::minOrient,
    &P::maxOrient,   &P::orientType,   &P::orientVar,  &P::minTransp,  &P::maxTransp,  &P::transpType,
    &P::transpVar,   &P::colorHVar,    &P::colorSVar,  &P::colorBVar,  &P::placeVert,  &P::placeHorz,
    &P::placeType,   &P::paperRelief,  &P::paperThreshold,
};

constexpr std::uint8_t kMagic[4] = {'P', 'N', 'R', 'A'};

} // namespace

// Builds the record in a local buffer and swaps it in at the end, so a name that PutFieldText
// refuses leaves the caller's bytes as they were.
bool EncodePreset(const GString& brush, const GString& paper, const PennoraParams& p, std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint8_t> out(kMagic, kMagic + 4);
    if (!fxdata::PutFieldText(out, brush, kNameField) || !fxdata::PutFieldText(out, paper, kNameField))
        return false;
    for (auto field : kFields)
        lw::AppendLE32(out, static_cast<std::uint32_t>(p.*field));
    bytes.swap(out);
    return true;
}

// The length and mark are tested before any output is written, so a refused file changes nothing.
// Bytes beyond the record are ignored.
bool DecodePreset(const std::uint8_t* bytes, std::size_t size, GString& brush, GString& paper, PennoraParams& p)
{
    if (size < kPresetBytes || std::memcmp(bytes, kMagic, 4) != 0)
        return false;
    brush = fxdata::FieldText(bytes + 4, kNameField);
    paper = fxdata::FieldText(bytes + 4 + kNameField, kNameField);
    const std::uint8_t* at = bytes + 4 + 2 * kNameField;
    // The 27 integers take 108 bytes after the two names; the last, paperThreshold, starts 104
    // bytes into them.
    for (auto field : kFields) {
        p.*field = lw::LoadLEInt32(at);
        at += 4;
    }
    return true;
}

bool IsValidPresetName(const GString& name)
{
    // Fill skips names with a leading dot, so such a preset would be saved but not listed. The
    // empty test also guards the first and last character reads.
    if (name.IsEmpty() || name[0] == '.' || name.Find("..") >= 0)
        return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        // As a signed char, byte 0xE9 would be -23 and fail the control character test; unsigned
        // it is 233 and passes.
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 32 || std::strchr("\\/:*?\"<>|", c))
            return false;
    }
    // Windows drops trailing dots and spaces, so such a name would not be the file's.
    const char last = name[name.GetLength() - 1];
    return last != '.' && last != ' ';
}

} // namespace pennora

namespace {

bool HasSeparator(const GString& name)
{
    return name.Find("\\") >= 0 || name.Find("/") >= 0 || name.Find(":") >= 0;
}

} // namespace

bool ReadPennoraPreset(FxPennora& effect, const GString& presetName)
{
    if (presetName.IsEmpty() || HasSeparator(presetName))
        return false;
    std::vector<std::uint8_t> bytes;
    const GFileName file = effect.GetPresetList().PresetFolder() + presetName;
    // A preset is one small record; anything far longer is not one.
    if (!fxdata::ReadWholeFile(file, 64 * 1024, bytes))
        return false;
    GString brush, paper;
    PennoraParams p;
    if (!pennora::DecodePreset(bytes.data(), bytes.size(), brush, paper, p))
        return false;
    effect.TakePreset(brush, paper, p);
    return true;
}

bool WritePennoraPreset(FxPennora& effect, const GString& presetName)
{
    const GString brush = effect.GetBrushName(), paper = effect.GetPaperName();
    if (!pennora::IsValidPresetName(presetName) || brush.IsEmpty() || paper.IsEmpty())
        return false;
    PennoraParams p = effect.Values();
    p.userDefined = 1;
    std::vector<std::uint8_t> bytes;
    if (!pennora::EncodePreset(brush, paper, p, bytes))
        return false;
    // Asked for after the name and encoding checks, because this call may create the folder and
    // copy presets into it.
    const GFileName folder = effect.GetPresetList().WritableFolder();
    if (folder.IsEmpty())
        return false;
    effect.SetValues(p);
    return fxdata::ReplaceFile(folder + presetName, bytes);
}

PennoraPresetList::PennoraPresetList(const GFileName& baseFolder, const GFileName& userFolder)
    : baseFolder(baseFolder), userFolder(userFolder.IsEmpty() ? baseFolder : userFolder)
{
}

GFileName PennoraPresetList::PresetFolder() const
{
    // The two folders are not merged: once the user's folder exists, the program's is no longer
    // listed.
    return GFileName(userFolder + "pnr_presets").DirExists() ? userFolder + "pnr_presets\\" : baseFolder + "pnr_presets\\";
}

GFileName PennoraPresetList::WritableFolder() const
{
    const GFileName user = userFolder + "pnr_presets\\";
    // An existing folder is not filled again, so presets the user deleted do not come back.
    if (GFileName(userFolder + "pnr_presets").DirExists())
        return user;
    if (!fxdata::EnsureFolder(user))
        return GFileName();
    // The user's folder starts as a copy of the program's presets, so the list stays whole.
    const GFileName delivered = baseFolder + "pnr_presets\\";
    // The paths are equal when no separate user folder was given; there is then nothing to copy.
    if (delivered.CompareNoCase(user) != 0) {
        for (GDirScan scan(delivered + "*"); scan.IsValid(); scan.Next()) {
            const GString name = scan.GetFileName();
            if (scan.IsDirectory() || name.IsEmpty() || name[0] == '.')
                continue;
            std::vector<std::uint8_t> bytes;
            if (fxdata::ReadWholeFile(delivered + name, 64 * 1024, bytes))
                fxdata::ReplaceFile(user + name, bytes);
        }
    }
    return user;
}

void PennoraPresetList::Fill()
{
    names.clear();
    selected = -1;
    for (GDirScan scan(PresetFolder() + "*"); scan.IsValid(); scan.Next()) {
        const GString name = scan.GetFileName();
        if (!scan.IsDirectory() && !name.IsEmpty() && name[0] != '.')
            names.push_back(name);
    }
    // Names differing only in case fall back to the exact comparison, so their order does not
    // depend on the scan.
    std::sort(names.begin(), names.end(), [](const GString& a, const GString& b) {
        const int c = a.CompareNoCase(b);
        return c != 0 ? c < 0 : a.Compare(b) < 0;
    });
}

int PennoraPresetList::Find(const GString& name) const
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i].CompareNoCase(name) == 0)
            return static_cast<int>(i);
    return -1;
}

void PennoraPresetList::SetSelected(int index)
{
    selected = index >= 0 && index < GetCount() ? index : -1;
}

PennoraPresetList::SaveResult PennoraPresetList::Save(FxPennora& effect, const GString& name)
{
    // On a first save this looks in the program's folder, whose presets are about to be copied, so
    // their names count as taken too. An invalid name goes on to WritePennoraPreset, which refuses
    // it.
    if (pennora::IsValidPresetName(name) && GFileName(PresetFolder() + name).FileExists())
        return SaveResult::Exists;
    if (!WritePennoraPreset(effect, name))
        return SaveResult::Failed;
    // Fill clears the selection and reorders the names, so the index must be looked up afterwards.
    Fill();
    SetSelected(Find(name));
    effect.SetSelectedPreset(selected);
    return SaveResult::Saved;
}

bool PennoraPresetList::DeleteSelected(FxPennora& effect)
{
    if (selected < 0)
        return false;
    // May first create the user's copy, so that a delivered preset is deleted there and the
    // program's own file stays. The names are not refilled by this, so the selected index still
    // fits.
    const GFileName folder = WritableFolder();
    if (folder.IsEmpty() || !::DeleteFileA((folder + names[static_cast<std::size_t>(selected)]).c_str()))
        return false;
    Fill();
    effect.SetSelectedPreset(-1);
    return true;
}
