/*
 * Keeps a list of named kernels in memory and mirrors it in a file of fixed-size records. Parse
 * and Serialize convert between bytes and presets without touching the disk, while Load and Save
 * put the file handling around them. Add and Remove follow the same order: Load, to pick up what
 * another holder wrote, change a copy of the list, Save the copy, and only then move it into the
 * member. After a failed write the member therefore still holds what Load read.
 */
#include "effects/ConvolutionPresets.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GFileStream.h"
#include "libs/GCL/GSaveFile.h"
#include "libs/GCL/GStoreFile.h"
#include "platform/ByteOrder.h"
#include "platform/win32/WinFile.h"

// The separator is ensured once here, because FileName and Save append bare names to the folder.
ConvolutionPresets::ConvolutionPresets(const GFileName& presetFolder) : folder(presetFolder.WithSeparator()) {}

GFileName ConvolutionPresets::FileName() const
{
    return folder + "fx\\filtermatrix.dat";
}

std::vector<ConvolutionPreset> ConvolutionPresets::Parse(const unsigned char* bytes, std::size_t size)
{
    std::vector<ConvolutionPreset> list;
    // With size 800 the records at 0 and 368 are taken; at 736 the sum 1104 exceeds 800, so the
    // last 64 bytes are dropped.
    for (std::size_t at = 0; at + kRecordSize <= size; at += kRecordSize) {
        const unsigned char* r = bytes + at;
        // The search ends at r + kNameSize, so a name filling all 256 bytes gets length 256 and
        // does not run on into the kernel.
        const std::size_t length = std::find(r, r + kNameSize, 0) - r;
        std::string name(reinterpret_cast<const char*>(r), length);
        std::replace(name.begin(), name.end(), '\r', ' ');
        std::replace(name.begin(), name.end(), '\n', ' ');
        std::int32_t kernel[25];
        for (int i = 0; i < 25; ++i)
            kernel[i] = std::clamp(lw::LoadLEInt32(r + kNameSize + 4 * static_cast<std::size_t>(i)), -255, 255);
        ConvolutionPreset preset{GString(name.c_str()), GParamSet()};
        preset.params.SetIntArray("Kernel", kernel, 25);
        // The lower bound turns a stored 0 or negative divisor into 1, so no preset read from a
        // file divides by zero.
        preset.params.SetInt("Divisor", std::clamp(lw::LoadLEInt32(r + 356), 1, 255));
        preset.params.SetInt("Bias", std::clamp(lw::LoadLEInt32(r + 360), -255, 255));
        list.push_back(preset);
    }
    return list;
}

std::vector<unsigned char> ConvolutionPresets::Serialize(const std::vector<ConvolutionPreset>& list)
{
    // Zero-filled at the start, so the padding after a short name and the four reserved bytes need
    // no writes of their own.
    std::vector<unsigned char> bytes(list.size() * kRecordSize, 0);
    for (std::size_t i = 0; i < list.size(); ++i) {
        unsigned char* r = bytes.data() + i * kRecordSize;
        const GString& name = list[i].name;
        std::memcpy(r, name.c_str(), std::min<std::size_t>(name.GetLength(), kNameSize));
        std::int32_t kernel[25] = {};
        std::int32_t divisor = 1, bias = 0;
        list[i].params.GetIntArray("Kernel", kernel, 25);
        list[i].params.GetInt("Divisor", divisor);
        list[i].params.GetInt("Bias", bias);
        for (int k = 0; k < 25; ++k)
            lw::StoreLE32(r + kNameSize + 4 * static_cast<std::size_t>(k), static_cast<std::uint32_t>(kernel[k]));
        lw::StoreLE32(r + 356, static_cast<std::uint32_t>(divisor));
        lw::StoreLE32(r + 360, static_cast<std::uint32_t>(bias));
    }
    return bytes;
}

void ConvolutionPresets::Load()
{
    // Cleared before the file is opened, so the early return below leaves an empty list and not
    // the previous one.
    presets.clear();
    const GFileName file = FileName();
    std::unique_ptr<GFileStream> in = OpenFileStream(file, 0, 0);
    if (!in) {
        // One that is there but cannot be read is never written over by the next change.
        GNoteStoreRead(file, GStoreReadOfUnopened(file));
        return;
    }
    std::vector<unsigned char> bytes;
    unsigned char record[kRecordSize];
    std::int32_t got = 0;
    // The count that ends the loop stays in got for the check below: 0 when the last record was
    // complete, above 0 when the file stops inside one.
    while ((got = in->Read(record, static_cast<std::int32_t>(kRecordSize))) == static_cast<std::int32_t>(kRecordSize))
        bytes.insert(bytes.end(), record, record + kRecordSize);
    presets = Parse(bytes.data(), bytes.size());
    // A read that failed before the end (an error of the disk) leaves the stream short of its end.
    GNoteStoreRead(file, !in->IsEof() || in->HasError() ? GStoreRead::Unreadable
                         : got > 0                      ? GStoreRead::Cut
                                                        : GStoreRead::Whole);
}

bool ConvolutionPresets::Save(const std::vector<ConvolutionPreset>& list)
{
    const GFileName target = FileName();
    const GFileName fx = folder + "fx";
    // CreateDirectoryA makes a single level, so the preset folder itself must already exist.
    if (!fx.DirExists())
        ::CreateDirectoryA(fx.c_str(), nullptr);
    GSaveFile out;
    if (!out.Open(target))
        return false;
    const std::vector<unsigned char> bytes = Serialize(list);
    const auto size = static_cast<std::int32_t>(bytes.size());
    // An empty list skips the write but still commits, which is how removing the last preset
    // empties the file.
    if (size > 0)
        out.Write(bytes.data(), size);
    return out.Commit();
}

bool ConvolutionPresets::Add(const GString& name, const GParamSet& params)
{
    Load();
    ConvolutionPreset preset{name, GParamSet()};
    // Just the three known keys are carried over, so anything else in params stays out of the
    // list.
    std::int32_t kernel[25] = {};
    std::int32_t divisor = 1, bias = 0;
    params.GetIntArray("Kernel", kernel, 25);
    params.GetInt("Divisor", divisor);
    params.GetInt("Bias", bias);
    preset.params.SetIntArray("Kernel", kernel, 25);
    preset.params.SetInt("Divisor", divisor);
    preset.params.SetInt("Bias", bias);
    std::vector<ConvolutionPreset> list = presets;
    list.push_back(preset);
    if (!Save(list))
        return false;
    presets = std::move(list);
    return true;
}

bool ConvolutionPresets::Remove(int index)
{
    // The entry is copied before Load replaces the list that index refers to; afterwards the same
    // number could name another preset.
    const bool chosen = index >= 0 && static_cast<std::size_t>(index) < presets.size();
    const ConvolutionPreset gone = chosen ? presets[static_cast<std::size_t>(index)] : ConvolutionPreset();
    Load();
    std::vector<ConvolutionPreset> list = presets;
    if (chosen) {
        // Searched by content, as positions may have shifted in the file. If another holder has
        // already removed the preset, nothing matches and the list is written back as read.
        const auto it = std::find_if(list.begin(), list.end(), [&](const ConvolutionPreset& p) {
            return p.name == gone.name && p.params.IsEqual(gone.params);
        });
        if (it != list.end())
            list.erase(it);
    }
    if (!Save(list))
        return false;
    presets = std::move(list);
    return true;
}

GString ConvolutionPresets::ItemsText() const
{
    GString text;
    for (std::size_t i = 0; i < presets.size(); ++i) {
        // The break goes before each name but the first, so the text does not end in an empty
        // item.
        if (i > 0)
            text += "\r\n";
        text += presets[i].name;
    }
    return text;
}
