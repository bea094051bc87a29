/*
 * Turns brush templates and brush tips into bytes and back through a GStream, and builds the paths
 * of the files that hold them. Readers take a fixed-size head first, check the side it gives, and
 * only then size and read the square of tip bytes. A failed read or check ends the record, so
 * callers loop until the first failure and keep what came before.
 */
#include "tools/BrushFiles.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "libs/GCL/GFileStream.h"
#include "platform/ByteOrder.h"
#include "tools/ToolHost.h"

namespace LW {

namespace {

constexpr std::uint8_t kTipMagicBrushFiles[4] = {'T', 'B', 'S', '\n'};

bool ReadAllBrushFiles(GStream& in, void* buffer, std::int32_t count)
{
    return in.Read(buffer, count) == count;
}

// Reads side x side bytes of a tip when the stream still holds them (so that a lying side never
// allocates more than the file can give); false when it does not.
bool ReadTipBytesBrushFiles(GStream& in, int side, std::vector<std::uint8_t>& bytes)
{
    // Widened before multiplying; callers have already held side to kMaxSide, which the narrowing
    // to 32 bits below relies on.
    const std::int64_t count = static_cast<std::int64_t>(side) * side;
    const std::int64_t left = in.BytesLeft();
    // Side 32 needs 1024 bytes, so with 1000 left this fails before allocating. A negative count
    // skips the test, and a shortage then shows as a short read.
    if (left >= 0 && left < count)
        return false;
    bytes.assign(static_cast<std::size_t>(count), 0);
    return ReadAllBrushFiles(in, bytes.data(), static_cast<std::int32_t>(count));
}

bool SideInRangeBrushFiles(std::int32_t side)
{
    return side >= 1 && side <= Brush::kMaxSide;
}

GFileName UnderFolderBrushFiles(const GString& folder, const char* relative)
{
    // The empty name passes on, and ReadBrushTipFile answers it with no tips.
    if (folder.IsEmpty())
        return GFileName();
    GFileName name(folder);
    name.AddSeparator();
    return GFileName(name + relative);
}

} // namespace

bool ReadBrushTemplateRecord(GStream& in, BrushTemplateRecord& record)
{
    std::uint8_t head[kBrushNameBytes + kBrushBlockBytes];
    if (!ReadAllBrushFiles(in, head, sizeof head))
        return false;
    // The name field need not hold a zero byte: it is read within its 64 bytes.
    char name[kBrushNameBytes + 1] = {};
    // The extra byte of name stays zero, so 64 characters without a terminator still end inside
    // the array.
    std::memcpy(name, head, kBrushNameBytes);
    record.name = GString(name);
    for (int i = 0; i < BrushParams::kFieldCount; ++i)
        record.params.Field(i) = lw::LoadLEInt32(head + kBrushNameBytes + 4 * i);
    // The fallback serves the check alone: params.size stays 0 in the record.
    const std::int32_t size = record.params.size == 0 ? record.params.tipSide : record.params.size;
    if (!SideInRangeBrushFiles(size) || !SideInRangeBrushFiles(record.params.maskSide))
        return false;
    // On failure name and params are already overwritten, so the record counts only after true.
    return ReadTipBytesBrushFiles(in, record.params.maskSide, record.mask);
}

bool WriteBrushTemplateRecord(GStream& out, const Brush& brush)
{
    std::uint8_t head[kBrushNameBytes + kBrushBlockBytes] = {};
    const GString name = brush.GetName();
    // Copies at most 63 bytes into the zeroed head, so a terminator remains: a 70-byte name keeps
    // its first 63.
    std::memcpy(head, name.c_str(), std::min<std::size_t>(static_cast<std::size_t>(name.GetLength()), kBrushNameBytes - 1));
    const BrushParams& params = brush.GetParams();
    for (int i = 0; i < BrushParams::kFieldCount; ++i)
        lw::StoreLE32(head + kBrushNameBytes + 4 * i, static_cast<std::uint32_t>(params.Field(i)));
    if (out.Write(head, sizeof head) != static_cast<std::int32_t>(sizeof head))
        return false;
    // Must equal the block's maskSide, by which the reader finds where the next record starts.
    const std::int64_t side = brush.GetMaskSide();
    const auto count = static_cast<std::int32_t>(side * side);
    return out.Write(brush.GetTipMask(), count) == count && !out.HasError();
}

std::vector<BrushTip> ReadBrushTips(GStream& in)
{
    std::vector<BrushTip> tips;
    while (tips.size() < static_cast<std::size_t>(kMaxBrushTips)) {
        std::uint8_t head[8];
        if (!ReadAllBrushFiles(in, head, 4) || std::memcmp(head, kTipMagicBrushFiles, 4) != 0)
            break;
        if (!ReadAllBrushFiles(in, head + 4, 4))
            break;
        BrushTip tip;
        tip.side = lw::LoadLEInt32(head + 4);
        if (!SideInRangeBrushFiles(tip.side) || !ReadTipBytesBrushFiles(in, tip.side, tip.bytes))
            break;
        // Reached only with a whole tip, so a partial one never enters the list.
        tips.push_back(std::move(tip));
    }
    return tips;
}

std::vector<BrushTip> ReadBrushTipFile(const GFileName& fileName)
{
    if (fileName.IsEmpty())
        return {};
    const std::unique_ptr<GFileStream> in = OpenFileStream(fileName, 0, 0);
    if (!in)
        return {};
    return ReadBrushTips(*in);
}

GFileName BrushTemplateFileName()
{
    return UnderFolderBrushFiles(ToolProgramFolder(), "Brushes\\brshs.dat");
}

GFileName BrushTipFileName()
{
    return UnderFolderBrushFiles(ToolProgramFolder(), "Brushes\\brshp.dat");
}

GFileName UserBrushTemplateFileName()
{
    return UnderFolderBrushFiles(ToolUserFolder(), "Brushes\\brshs.dat");
}

std::vector<BrushTip> ReadProgramBrushTips()
{
    return ReadBrushTipFile(BrushTipFileName());
}

} // namespace LW
