// Fuzz target: EXIF reading over a file of arbitrary bytes (the marker scan, the block test and the
// directory walk), and the same walk over the bytes as a block in memory. Neither may read outside
// what it was given; the thumbnail position must lie inside the file; every text is valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imageio/ExifTags.h"
#include "libs/GCL/GMemStream.h"
#include "libs/GCL/GWindows1252.h"

namespace {

void CheckTexts(const ExifTagMap& table)
{
    for (const auto& entry : table) {
        const GString& name = entry.second->GetName();
        const GString& value = entry.second->GetValue();
        if (entry.first != entry.second->GetTag() || !IsValidUtf8(name.c_str(), name.GetLength()) ||
            !IsValidUtf8(value.c_str(), value.GetLength()))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    {
        ExifTags exif;
        GMemStream stream(data, static_cast<std::int32_t>(size));
        exif.Read(stream);
        if (stream.Tell() != 0)
            std::abort();
        const std::int64_t at = exif.GetThumbnailOffset();
        if (at < 0 || (at > 0 && static_cast<std::size_t>(at) >= size))
            std::abort();
        CheckTexts(exif.GetMainTable());
        CheckTexts(exif.GetThumbnailTable());
    }
    {
        ExifTags exif;
        exif.ReadBlock(data, static_cast<std::uint32_t>(size));
        exif.GetThumbnailOffset();
    }
    return 0;
}
