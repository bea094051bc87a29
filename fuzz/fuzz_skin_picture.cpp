// Skin pictures from outside (the skins folder is the user's to edit, and a copy may be cut short
// or damaged): the bytes are read as a JPEG's header for its size and walked to its end marker,
// each without reading past them, and a skin that reads its picture on first use is made over
// them. A skin is whole only over a picture that runs to its end, and the walk gives the same
// answer however many bytes follow the end.
#include "fuzz/FuzzCheck.h"

#include "kit/GSkin.h"
#include "kit/GSkinDescriptor.h"
#include "kit/SkinPictureDecoder.h"
#include "libs/GCL/GMemStream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Pieces that any picture of at least 1 x 1 holds.
constexpr const char* kDescriptorOfSkinPicture = "<IntValues><Height>2</Height></IntValues>"
                                                 "<Snippets><Corner>(0,0,1,1)</Corner></Snippets>";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 256 * 1024)
        return 0;
    // A buffer of exactly the input's size, so that any read past it is caught.
    const std::unique_ptr<unsigned char[]> bytes(size ? new unsigned char[size] : nullptr);
    if (size)
        std::memcpy(bytes.get(), data, size);
    GSize pictureSize;
    const bool header = ReadJpegPictureSize(bytes.get(), size, pictureSize);
    if (header)
        FuzzCheck(pictureSize.cx > 0 && pictureSize.cy > 0);
    const bool whole = JpegReachesItsEnd(bytes.get(), size);
    // What follows the end does not change the answer.
    if (whole) {
        std::vector<unsigned char> longer(bytes.get(), bytes.get() + size);
        longer.insert(longer.end(), {0xFF, 0xD8, 0x00});
        FuzzCheck(JpegReachesItsEnd(longer.data(), longer.size()));
    }
    const GSkinDescriptor descriptor(kDescriptorOfSkinPicture);
    GMemStream stream(bytes.get(), static_cast<std::int32_t>(size));
    const GSkin skin(descriptor, stream, SkinPictureRead::OnFirstUse);
    FuzzCheck(!skin.HasWholePicture() || (header && whole));
    FuzzCheck(!skin.IsPictureDecoded());
    return 0;
}
