/*
 * Turns the bevel profile bitmaps into an image list. The load service decodes a file into a pixel
 * buffer, the rows are copied into one reused 32-bit bitmap, and that bitmap is added to the list.
 * A failed read lowers the count answered but never skips the add.
 */
#include "controls/BevelProfilePictures.h"

#include "document/BevelProfiles.h"
#include "document/Thumbnail.h"
#include "imageio/LoaderSrv.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/ImgList.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kSize = kBevelProfilePictureSize;

// The picture's pixels, kSize x kSize, white where the file gave none.
bool ReadPicture(LoaderSrv& service, const GFileName& file, std::vector<std::uint32_t>& pixels)
{
    // The caller passes the same buffer for each profile, so it is filled again here; otherwise a
    // failed load could leave the previous picture's pixels to be added under this index.
    pixels.assign(static_cast<std::size_t>(kSize) * kSize, 0xFFFFFFFFu);
    Thumbnail thumbnail;
    if (!service.LoadThumbnail(file, thumbnail, true, GSize(kSize, kSize), pixels.data()))
        return false;
    // A smaller picture leaves the rest of its rows white.
    return thumbnail.previewWidth > 0 && thumbnail.previewHeight > 0;
}

} // namespace

GFileName BevelProfilePictureFile(const GFileName& programFolder, int profile)
{
    return GFileName(GString(programFolder) + "fx\\bevel_profile_" + std::to_string(profile).c_str() + ".bmp");
}

int LoadBevelProfilePictures(TImageList& list, LoaderSrv& service, const GFileName& programFolder)
{
    list.SetSize(kSize, kSize);
    list.SetMasked(false);
    list.Clear();
    int read = 0;
    std::vector<std::uint32_t> pixels;
    TBitmap picture;
    picture.SetPixelFormat(pf32bit);
    picture.SetSize(kSize, kSize);
    for (int profile = 0; profile < kBevelProfileCount; ++profile) {
        if (ReadPicture(service, BevelProfilePictureFile(programFolder, profile), pixels))
            ++read;
        // A row is 32 pixels of 4 bytes, 128 bytes; row 2 starts at pixel 64 of the buffer.
        for (int y = 0; y < kSize; ++y)
            std::memcpy(picture.ScanLine(y), pixels.data() + static_cast<std::size_t>(y) * kSize, kSize * 4);
        list.Add(&picture, nullptr);
    }
    return read;
}
