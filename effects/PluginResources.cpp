/*
 * Turns the resources of a plug-in library into PSPluginInfo records. Each enumeration callback
 * takes the scan's sink from param, reads one resource of the module, resolves the entry point by
 * its exported name and appends a record the sink then owns. The PiPL route parses a property list
 * that names the entry point; the PIMI route derives that name from the resource number and looks
 * for the display text behind the resource's data. A rejected resource adds nothing and the
 * enumeration goes on.
 */
#include "effects/PluginResources.h"

#include <cstring>

#include "platform/ByteOrder.h"
#include "platform/win32/LibraryResources.h"
#include "platform/win32/WinLibrary.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinUser.h"

namespace {

// A length-prefixed string (one length byte, then the characters) that must fit its data.
bool PiplPascalString(const std::uint8_t* data, std::size_t length, GString& out)
{
    // The test for an empty string comes first, or length - 1 would wrap. With length 5 a prefix
    // of 4 fits and 5 is refused.
    if (length < 1 || static_cast<std::size_t>(data[0]) > length - 1)
        return false;
    // The bounded copy supplies the terminator that c_str() needs; a zero byte among the
    // characters ends the text early.
    out = GString(std::string(reinterpret_cast<const char*>(data + 1), data[0]).c_str());
    return true;
}

constexpr std::size_t kPiplCountAt = 6;
constexpr std::size_t kPiplFirstProperty = 10;
constexpr std::size_t kPiplPropertyHeader = 16;
constexpr std::size_t kPiplCaseTableBytes = fplug::kFilterCaseCount * 4;

// The resource's data with its size, or false.
bool PluginResourceBytes(HMODULE module, LPCSTR type, LPCSTR name, const std::uint8_t*& data, std::size_t& size)
{
    // FindResourceA takes the name before the type, the reverse of the callbacks' order.
    HRSRC found = FindResourceA(module, name, type);
    if (!found)
        return false;
    size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    // The pointer leads into the loaded module: nothing is freed, and it holds only while the
    // module stays loaded.
    data = loaded ? static_cast<const std::uint8_t*>(LockResource(loaded)) : nullptr;
    return data != nullptr;
}

} // namespace

bool ParsePiPL(const std::uint8_t* data, std::size_t size, PiPLContents& out)
{
    // Starts from an empty result, but a later failure leaves the properties read so far in it, so
    // out counts only when true is returned.
    out = PiPLContents();
    if (!data || size < kPiplFirstProperty)
        return false;
    const std::uint32_t count = lw::LoadLE32(data + kPiplCountAt);
    std::size_t at = kPiplFirstProperty;
    // Invariant: at never exceeds size, so size - at cannot wrap. The check above ensures it at
    // the start, and the length check keeps it for each step.
    for (std::uint32_t read = 0; read < count; ++read) {
        // A count larger than the properties present ends the list where the resource ends.
        if (size - at < kPiplPropertyHeader)
            break;
        const std::uint32_t key = lw::LoadLE32(data + at + 4);
        const std::uint32_t length = lw::LoadLE32(data + at + 12);
        const std::size_t start = at + kPiplPropertyHeader;
        // Compared by subtraction, since start + length could overflow. With size 40 and the first
        // property's data at 26, a length of 14 passes and 15 fails.
        if (length > size - start)
            return false;  // a property must fit whole
        const std::uint8_t* p = data + start;
        switch (key) {
        case PluginCode("catg"):
            if (!PiplPascalString(p, length, out.info.category))
                return false;
            break;
        case PluginCode("name"):
            if (!PiplPascalString(p, length, out.info.name))
                return false;
            break;
        case PluginCode("kind"):
            if (length < 4 || lw::LoadLE32(p) != PluginCode("8BFM"))
                return false;
            break;
        case PluginCode("mode"):
            if (length < 4)
                return false;
            std::memcpy(out.info.modes, p, 4);
            break;
        case PluginCode("fici"):
            if (length < kPiplCaseTableBytes)
                return false;
            std::memcpy(out.info.cases, p, kPiplCaseTableBytes);
            break;
        case PluginCode("vers"):
            out.info.version.assign(p, p + length);
            break;
        // The search stops at length, so the name never runs into the next property; an empty
        // property has no zero and is refused.
        case PluginCode("wx86"): {
            const void* zero = std::memchr(p, 0, length);
            if (!zero)
                return false;
            out.entryName.assign(reinterpret_cast<const char*>(p),
                                 static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - p));
            break;
        }
        // Unknown keys are stepped over by their length.
        default:
            break;
        }
        at = start + length;
    }
    return true;
}

bool ReadPIMIName(const std::uint8_t* block, std::size_t blockSize, std::size_t resourceOffset,
                  std::size_t resourceSize, GString& name)
{
    // The offset is checked before it is subtracted, so neither comparison can wrap.
    if (!block || resourceOffset > blockSize || resourceSize > blockSize - resourceOffset)
        return false;
    std::size_t end = resourceOffset + resourceSize;
    // An end of 13 becomes 16 and the text starts at 18; an end of 16 stays. Rounding can pass the
    // block's end, hence the check that follows.
    end = (end + 3) / 4 * 4;
    if (end > blockSize || blockSize - end < 2)
        return false;
    const std::size_t start = end + 2;
    // With exactly 2 bytes left the search covers nothing and finds no zero, so the result is
    // false.
    const void* zero = std::memchr(block + start, 0, blockSize - start);
    if (!zero)
        return false;
    name = GString(std::string(reinterpret_cast<const char*>(block + start),
                               static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - (block + start)))
                       .c_str());
    return true;
}

BOOL ReadPiPLResource(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param)
{
    auto* sink = reinterpret_cast<PluginScanSink*>(param);
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    if (!sink || !PluginResourceBytes(module, type, name, data, size))
        return TRUE;
    PiPLContents contents;
    if (!ParsePiPL(data, size, contents))
        return TRUE;
    auto info = std::make_unique<PSPluginInfo>(std::move(contents.info));
    // Without a "wx86" name, or when the module does not export it, entry is null and the record
    // is still added.
    if (!contents.entryName.empty())
        info->entry = reinterpret_cast<fplug::EntryProc>(GetProcAddress(module, contents.entryName.c_str()));
    info->library = module;
    sink->found.push_back(std::move(info));
    return TRUE;
}

BOOL ReadPIMIResource(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param)
{
    auto* sink = reinterpret_cast<PluginScanSink*>(param);
    // The entry point's digit comes from the resource's number: a named resource has none.
    if (!sink || !IS_INTRESOURCE(name))
        return TRUE;
    const auto id = static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name));
    std::string entryName = "ENTRYPOINT";
    // Resource number 1 gives "ENTRYPOINT1".
    entryName += static_cast<char>('0' + id);
    auto info = std::make_unique<PSPluginInfo>();
    info->entry = reinterpret_cast<fplug::EntryProc>(GetProcAddress(module, entryName.c_str()));
    // Unlike the PiPL route, a resource without its exported function is dropped here.
    if (!info->entry)
        return TRUE;
    // No modes or cases are read from a PIMI resource, so fixed values stand in: RGB only, with
    // straight data in and out for every case.
    info->modes[0] = fplug::kModeBitRGB;
    for (auto& entry : info->cases) {
        entry[0] = fplug::kInputStraightData;
        entry[1] = fplug::kOutputStraightData;
    }
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    // The data pointer must prove to lie within this block before the difference of the two is
    // used as an unsigned offset.
    const unsigned char* block = nullptr;
    std::size_t blockSize = 0;
    GString text;
    // The name lies past the resource's own data: it is read only inside the module's resource
    // data, otherwise the plug-in has no name (and is discarded).
    if (PluginResourceBytes(module, type, name, data, size) &&
        lwplatform::LibraryResourceBlock(module, &block, &blockSize) && data >= block && data <= block + blockSize)
        ReadPIMIName(block, blockSize, static_cast<std::size_t>(data - block), size, text);
    // The one text serves as both name and category, and stays empty when any step above fails.
    info->name = text;
    info->category = text;
    info->library = module;
    sink->found.push_back(std::move(info));
    return TRUE;
}
