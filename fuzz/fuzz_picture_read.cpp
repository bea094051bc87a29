// Fuzz target: the picture stream (Picture::Read, with the layer records it reads through
// Picture::ReadLayer) and the whole-picture backup's restore (Picture::RestoreBackup) over
// arbitrary bytes; the first byte picks which. A failed read or restore must leave the picture
// exactly as it was. A picture read whole must be sound (a background, every layer owned by the
// picture, the selection of the background's size), write back a stream another picture reads,
// and survive a backup, the whole-picture turns and mirrors, and the restore of that backup.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzFontconfigLeaks.h"
#include "document/Layer.h"
#include "document/Object.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"
#include "document/TextObject.h"
#include "libs/GCL/GMemStream.h"
#include "platform/win32/WinGdi.h"

namespace {

// Bytes the picture's stream or backup can take: its pixels, masks and records with room to spare.
std::size_t Capacity(const LW::Picture& picture, std::size_t extra)
{
    std::size_t bytes = static_cast<std::size_t>(picture.GetSelection(false)->GetByteSize()) + extra + (1 << 16);
    for (int i = 0; i < picture.GetLayerCount(); ++i) {
        const LW::Layer* layer = picture.GetLayer(i);
        bytes += static_cast<std::size_t>(layer->GetPixMap()->GetByteSize()) + 1024;
        if (layer->GetDeformedSource())
            bytes += static_cast<std::size_t>(layer->GetDeformedSource()->GetByteSize());
    }
    return bytes;
}

std::vector<unsigned char> Stream(const LW::Picture& picture, std::size_t extra)
{
    std::vector<unsigned char> out(Capacity(picture, extra));
    GMemStream stream(out.data(), static_cast<std::int32_t>(out.size()));
    if (!picture.Write(stream))
        std::abort();
    out.resize(static_cast<std::size_t>(stream.Tell()));
    return out;
}

std::vector<unsigned char> Backup(const LW::Picture& picture)
{
    std::vector<unsigned char> out(Capacity(picture, 0));
    GMemStream stream(out.data(), static_cast<std::int32_t>(out.size()));
    if (!picture.SaveBackup(stream))
        std::abort();
    out.resize(static_cast<std::size_t>(stream.Tell()));
    return out;
}

// The sizes, places and pixels of the layers and the samples of the selection.
std::vector<unsigned char> Contents(const LW::Picture& picture)
{
    std::vector<unsigned char> out;
    auto add = [&](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        out.insert(out.end(), b, b + n);
    };
    const Selection& selection = *picture.GetSelection(false);
    add(selection.GetBits(), static_cast<std::size_t>(selection.GetByteSize()));
    for (int i = 0; i < picture.GetLayerCount(); ++i) {
        const LW::Layer* layer = picture.GetLayer(i);
        const GRect r = layer->GetRect();
        add(&r, sizeof r);
        add(layer->GetPixMap()->GetBytes(), static_cast<std::size_t>(layer->GetPixMap()->GetByteSize()));
    }
    return out;
}

void CheckSound(const LW::Picture& picture)
{
    if (picture.GetLayerCount() < 1 || !(picture.GetSelection(false)->GetSize() == picture.GetSize()))
        std::abort();
    for (int i = 0; i < picture.GetLayerCount(); ++i)
        if (picture.GetLayer(i)->GetPicture() != &picture)
            std::abort();
    const int active = picture.GetActiveIndex();
    if (active < 0 || active >= picture.GetLayerCount())
        std::abort();
}

// A small picture with an object, a text layer and a selection, to be overwritten.
void Populate(LW::Picture& picture)
{
    picture.GetBackground()->Fill(GColor(10, 20, 30, 255));
    auto* obj = new LW::Object(GPoint(1, 1), GSize(2, 2), &picture);
    obj->Fill(GColor(200, 100, 0, 255));
    picture.InsertLayer(obj, -1);
    picture.InsertLayer(new LW::TextObject(nullptr, "A", "Arial", 8, GPoint(0, 0), &picture), -1);
    picture.GetSelection(false)->SelectRectangle(0, GRect(0, 0, 2, 2), 0);
    picture.SetActiveIndex(1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    lwplatform::EnsureGuiApplication();
    LW::TextObject warm(nullptr, "Ag", "Arial", 12, GPoint(0, 0), nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Larger inputs only cost time: nothing can hold more pixels than the bytes present.
    if (size < 1 || size > (1u << 20))
        return 0;
    LW::TextObject::SetRenderPixelLimit(1 << 15);
    const bool restore = (data[0] & 1) != 0;
    GMemStream input(data + 1, static_cast<std::int32_t>(size - 1));

    LW::Picture picture(GSize(4, 3));
    Populate(picture);
    const std::vector<unsigned char> before = Stream(picture, size);
    if (restore) {
        if (!picture.RestoreBackup(input)) {
            if (Stream(picture, size) != before)
                std::abort();
            return 0;
        }
        CheckSound(picture);
        return 0;
    }
    if (!picture.Read(input)) {
        if (Stream(picture, size) != before)
            std::abort();
        return 0;
    }
    CheckSound(picture);

    // Written back, another picture reads it.
    const std::vector<unsigned char> written = Stream(picture, size);
    LW::Picture other(GSize(1, 1));
    GMemStream again(written.data(), static_cast<std::int32_t>(written.size()));
    if (!other.Read(again) || Stream(other, size).size() != written.size())
        std::abort();

    // The whole-picture changes a read picture meets, undone through its backup.
    const std::vector<unsigned char> contents = Contents(picture);
    const std::vector<unsigned char> backup = Backup(picture);
    picture.Rotate90Direct();
    picture.FlipHorizontalDirect();
    picture.Rotate180Direct();
    picture.Rotate90RightDirect();
    CheckSound(picture);
    GMemStream back(backup.data(), static_cast<std::int32_t>(backup.size()));
    if (!picture.RestoreBackup(back) || Contents(picture) != contents)
        std::abort();
    return 0;
}
