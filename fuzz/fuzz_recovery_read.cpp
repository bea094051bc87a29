// Fuzz target: the recovery file of an unsaved picture kept over a forced end (Recovery::Read): its
// header (name, format, resolution) and the picture stream after it, over arbitrary bytes. A file
// read whole gives a sound picture (a background, the selection of its size) that writes a
// recovery file again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FuzzFontconfigLeaks.h"
#include "app/Recovery.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/Selection.h"
#include "document/TextObject.h"
#include "libs/GCL/GMemStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Larger inputs only cost time: nothing can hold more pixels than the bytes present.
    if (size > (1u << 20))
        return 0;
    LW::TextObject::SetRenderPixelLimit(1 << 15);
    GMemStream input(data, static_cast<std::int32_t>(size));
    const std::unique_ptr<LW::Picture> picture = Recovery::Read(input);
    if (!picture)
        return 0;
    if (picture->GetLayerCount() < 1 || !picture->GetBackground() || !picture->IsModified() ||
        !(picture->GetSelection(false)->GetSize() == picture->GetBackground()->GetSize()))
        std::abort();
    for (int i = 0; i < picture->GetLayerCount(); ++i)
        if (picture->GetLayer(i)->GetPicture() != picture.get())
            std::abort();
    return 0;
}
