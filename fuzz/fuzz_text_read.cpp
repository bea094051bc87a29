// Fuzz target: the text layer record (TextObject::Read) over arbitrary bytes, as it arrives from
// stored pictures and the clipboard. A failed read must leave the layer exactly as it was; a
// successful one must hold a sound chain, write back a record that reads back to itself, and
// survive the editing a text layer meets next. Renders are capped, so a record whose stored sizes
// describe a huge text takes the out-of-memory path instead of only costing time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzFontconfigLeaks.h"
#include "document/PixMapARGB32.h"
#include "document/TextObject.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GMemStream.h"
#include "platform/win32/WinGdi.h"

namespace {

std::vector<unsigned char> Record(const LW::TextObject& object, std::size_t capacity)
{
    std::vector<unsigned char> out(capacity);
    GMemStream stream(out.data(), static_cast<std::int32_t>(out.size()));
    if (!object.Write(stream))
        std::abort();
    out.resize(static_cast<std::size_t>(stream.Tell()));
    return out;
}

// The invariants every edit keeps: a chain ending with a line break, a head with all six
// attributes, the caret and the anchor on tags of the chain.
void CheckSound(const LW::TextObject& object)
{
    const LW::TextTag* head = object.GetFirstTag();
    if (!head || !head->attribs || head->attribs->GetCount() != LW::AttribTag::kAttributeCount || head->prev)
        std::abort();
    bool caretFound = false;
    bool anchorFound = object.GetAnchor() == nullptr;
    const LW::TextTag* last = head;
    for (const LW::TextTag* t = head; t; t = t->next) {
        if (t->next && t->next->prev != t)
            std::abort();
        caretFound = caretFound || t == object.GetCaret();
        anchorFound = anchorFound || t == object.GetAnchor();
        last = t;
    }
    if (!last->IsLineBreak() || !caretFound || !anchorFound)
        std::abort();
}

template <class F>
void Edit(LW::TextObject& object, F&& edit)
{
    try {
        edit();
    } catch (const GExNoMemory&) {
        // A render beyond the cap: the text changed, the pixels stay.
    }
    CheckSound(object);
}

} // namespace


extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    lwplatform::EnsureGuiApplication();
    for (const char* face : {"Arial", "Times New Roman", "Courier New", "Unknown face", ""}) {
        LW::TextObject warm(nullptr, "Ag", face, 12, GPoint(0, 0), nullptr);
        warm.HandleKey(36, 1);
        for (LW::TextAttribId id : {LW::taBold, LW::taItalic, LW::taUnderline, LW::taStrikeOut})
            warm.SetIntAttribute(id, 1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    LW::TextObject::SetRenderPixelLimit(1 << 15);

    LW::TextObject object(nullptr, "Vorige", "Arial", 12, GPoint(3, 4), nullptr);
    const std::vector<unsigned char> before = Record(object, 1 << 16);
    GMemStream stream(data, static_cast<std::int32_t>(size));
    if (!object.Read(stream)) {
        if (Record(object, 1 << 16) != before)
            std::abort();
        return 0;
    }
    CheckSound(object);
    const std::size_t consumed = static_cast<std::size_t>(stream.Tell());
    if (consumed > size || object.GetWidth() < 1 || object.GetHeight() < 1)
        std::abort();

    // The record written back reads back to itself (the pixels are those of the new render).
    const std::size_t capacity = consumed + static_cast<std::size_t>(object.GetPixMap()->GetByteSize()) + (1 << 12);
    const std::vector<unsigned char> back = Record(object, capacity);
    LW::TextObject again;
    GMemStream reread(back.data(), static_cast<std::int32_t>(back.size()));
    if (!again.Read(reread) || Record(again, capacity) != back)
        std::abort();

    // The editing a text layer meets next.
    Edit(object, [&] { object.HandleKey(40, 1); });
    Edit(object, [&] { object.HandleKey(38, 0); });
    Edit(object, [&] { object.HandleKey(35, 1); });
    Edit(object, [&] { object.SetIntAttribute(LW::taBold, 1); });
    int bold = 0;
    object.GetIntAttribute(LW::taBold, bold);
    Edit(object, [&] { object.HandleKey(46, 0); });
    Edit(object, [&] { object.PlaceCaretAt(GPoint(5, 6)); });
    Edit(object, [&] { object.InsertChar("x"); });
    Edit(object, [&] { object.HandleKey(13, 0); });
    Edit(object, [&] { object.HandleKey(36, 1); });
    Edit(object, [&] { object.HandleKey(8, 0); });
    Edit(object, [&] { object.HandleKey(8, 0); });

    LW::TextObject* copy = object.Clone();
    if (!copy)
        std::abort();
    Edit(*copy, [&] { copy->HandleKey(40, 1); });
    Edit(*copy, [&] { copy->HandleKey(40, 1); });
    Edit(*copy, [&] { copy->HandleKey(38, 0); });
    delete copy;
    return 0;
}
