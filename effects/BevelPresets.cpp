/*
 * Converts a list of presets to and from a small binary file and edits that list on disk. One
 * table of member pointers drives decoding, encoding and comparison, so the three agree on the ten
 * integers. Append and Delete first run Load, then change the vector in memory, then Save the
 * whole list.
 */
#include "effects/BevelPresets.h"

#include <cstring>
#include <memory>

#include "effects/FxDataFiles.h"
#include "libs/GCL/GFileStream.h"
#include "platform/ByteOrder.h"

namespace {

constexpr std::uint8_t kMagic[4] = {'B', 'E', 'V', '1'};

// The ten integers of a block in file order.
constexpr std::int32_t BevelPreset::*kFields[10] = {
    &BevelPreset::direction, &BevelPreset::bevelW,      &BevelPreset::depth, &BevelPreset::envLight,
    &BevelPreset::smooth,    &BevelPreset::glanz,       &BevelPreset::inclination,
    &BevelPreset::metal,     &BevelPreset::color,       &BevelPreset::bevelNr,
};

BevelPreset DecodeBlock(const std::uint8_t* b)
{
    BevelPreset block;
    // Integer k sits at byte 4k, so the ten fill bytes 0 to 39 and the name starts at 40;
    // reordering kFields would change the file format.
    for (int k = 0; k < 10; ++k)
        block.*kFields[k] = lw::LoadLEInt32(b + 4 * k);
    block.name = fxdata::FieldText(b + 40, bevel::kNameField - 1);
    block.edge = b[104];
    block.userDefined = b[105];
    return block;
}

} // namespace

bool BevelPreset::operator==(const BevelPreset& other) const
{
    for (auto field : kFields)
        if (this->*field != other.*field)
            return false;
    return name == other.name && edge == other.edge && userDefined == other.userDefined;
}

namespace bevel {

std::vector<BevelPreset> ReadPresets(GStream& stream)
{
    std::vector<BevelPreset> presets;
    std::uint8_t head[8];
    if (stream.Read(head, 8) != 8 || std::memcmp(head, kMagic, 4) != 0)
        return presets;
    const std::uint32_t count = static_cast<std::uint32_t>(lw::LoadLEInt32(head + 4));
    // The count is not trusted: the loop ends with the data.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t block[kBlockBytes];
        if (stream.Read(block, kBlockData) != static_cast<std::int32_t>(kBlockData))
            break;
        // Kept before the two trailing bytes are read, so a file ending right after a block's 106
        // data bytes still yields that preset.
        presets.push_back(DecodeBlock(block));
        if (stream.Read(block + kBlockData, 2) != 2)
            break;
    }
    return presets;
}

std::vector<std::uint8_t> EncodePresets(const std::vector<BevelPreset>& presets)
{
    std::vector<std::uint8_t> out(kMagic, kMagic + 4);
    lw::AppendLE32(out, static_cast<std::uint32_t>(presets.size()));
    for (const BevelPreset& block : presets) {
        for (auto field : kFields)
            lw::AppendLE32(out, static_cast<std::uint32_t>(block.*field));
        // Cutting to 63 characters leaves room in the 64-byte field for the closing zero byte.
        fxdata::PutFieldText(out, block.name.Left(kNameField - 1), kNameField);
        out.push_back(block.edge);
        out.push_back(block.userDefined);
        out.push_back(0);
        out.push_back(0);
    }
    return out;
}

} // namespace bevel

void BevelPresetList::Load()
{
    presets.clear();
    // The || binds tighter than the conditional: the delivered file is read only when one was
    // given and the user's own does not exist.
    const GFileName& source = delivered.IsEmpty() || file.FileExists() ? file : delivered;
    try {
        GFileStream stream(source, 0, 0);
        presets = bevel::ReadPresets(stream);
    } catch (const GExFileStreamError&) {
    }
}

bool BevelPresetList::Save() const
{
    return fxdata::ReplaceFile(file, bevel::EncodePresets(presets));
}

bool BevelPresetList::CanDelete(int index) const
{
    return index >= 0 && index < GetCount() && Get(index).userDefined != 0;
}

int BevelPresetList::Append(const BevelPreset& block)
{
    Load();
    presets.push_back(block);
    Save();
    return GetCount() - 1;
}

bool BevelPresetList::Delete(int index)
{
    if (!CanDelete(index))
        return false;
    // A copy, not a reference: Load clears the vector, and afterwards the same index may hold
    // another preset, so the entry is looked up again by value.
    const BevelPreset gone = Get(index);
    Load();
    for (auto it = presets.begin(); it != presets.end(); ++it) {
        if (*it == gone) {
            presets.erase(it);
            break;
        }
    }
    Save();
    return true;
}
