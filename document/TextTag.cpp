/*
 * Merges, compares and streams the attribute sets of text characters, and copies, deletes and
 * streams the tags that carry them. A set keeps int and string values in two maps, so its
 * operations run over both. A tag's Write and Read hand the attribute part to the set's own. Both
 * Read methods collect into locals and change the object only once the whole record has proved
 * good.
 */
#include "document/TextTag.h"

#include <new>

#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GStream.h"

namespace LW {

bool IsIntAttribute(int id)
{
    // Ids 3 to 9 lie between the two accepted groups and are refused, as is a negative result from
    // GetChar.
    return id == taFontSize || (id >= taBold && id <= taStrikeOut);
}

bool IsStringAttribute(int id)
{
    return id == taFontName;
}

// ---------------------------------------------------------------------------------------------
// AttribTag

int AttribTag::Assign(const AttribTag& other)
{
    for (const auto& [id, value] : other.ints)
        ints[id] = value;
    for (const auto& [id, value] : other.strings)
        strings[id] = value;
    return GetCount();
}

// Insert leaves an id that is already held alone: {taBold 1} given {taBold 0, taItalic 1} becomes
// {taBold 1, taItalic 1}. Fed the sets met on the way to the head, nearest first, it builds the
// attributes a character shows.
int AttribTag::AddMissing(const AttribTag& other)
{
    for (const auto& entry : other.ints)
        ints.insert(entry);
    for (const auto& entry : other.strings)
        strings.insert(entry);
    return GetCount();
}

namespace {

template <class Map>
void EraseEqual(Map& mine, const Map& other)
{
    // The iterator advances either through erase, which returns the next entry, or by ++it, since
    // an erased iterator must not be used again. An id that other holds with a different value
    // stays.
    for (auto it = mine.begin(); it != mine.end();) {
        const auto found = other.find(it->first);
        if (found != other.end() && found->second == it->second)
            it = mine.erase(it);
        else
            ++it;
    }
}

} // namespace

void AttribTag::RemoveEqual(const AttribTag& other)
{
    EraseEqual(ints, other.ints);
    EraseEqual(strings, other.strings);
}

bool AttribTag::Holds(TextAttribId id) const
{
    return ints.count(id) != 0 || strings.count(id) != 0;
}

void AttribTag::Remove(TextAttribId id)
{
    ints.erase(id);
    strings.erase(id);
}

bool AttribTag::Write(GStream& stream) const
{
    bool ok = WriteUInt32LE(stream, static_cast<std::uint32_t>(ints.size()));
    // Once ok is false the short circuit stops further output, but what was already written stays
    // in the stream.
    for (const auto& [id, value] : ints)
        ok = ok && stream.PutChar(id) == id && WriteInt32LE(stream, value);
    ok = ok && WriteUInt32LE(stream, static_cast<std::uint32_t>(strings.size()));
    for (const auto& [id, value] : strings)
        ok = ok && stream.PutChar(id) == id && value.Write(stream);
    return ok;
}

bool AttribTag::Read(GStream& stream)
{
    // The entries arrive one by one, so a lying count ends at the stream's end.
    AttribTag read;
    std::uint32_t count = 0;
    if (!ReadUInt32LE(stream, count))
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const int id = stream.GetChar();
        std::int32_t value = 0;
        // The id is checked before it is cast to the enum and before its value is read.
        if (!IsIntAttribute(id) || !ReadInt32LE(stream, value))
            return false;
        read.ints[static_cast<TextAttribId>(id)] = value;
    }
    if (!ReadUInt32LE(stream, count))
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const int id = stream.GetChar();
        GString value;
        if (!IsStringAttribute(id) || !value.Read(stream))
            return false;
        read.strings[static_cast<TextAttribId>(id)] = value;
    }
    // Both lists are complete here, so the swap is the only change to this set; the former entries
    // go with the local.
    ints.swap(read.ints);
    strings.swap(read.strings);
    return true;
}

// ---------------------------------------------------------------------------------------------
// TextTag

TextTag* TextTag::CloneChain(const TextTag* first)
{
    TextTag* head = nullptr;
    TextTag* last = nullptr;
    try {
        for (const TextTag* t = first; t; t = t->next) {
            // Until it is linked, the copy belongs to the unique_ptr, so a failure while copying
            // its attributes frees it, and the catch blocks delete the tags already linked.
            auto copy = std::make_unique<TextTag>(t->code);
            copy->size = t->size;
            if (t->attribs)
                copy->attribs = std::make_unique<AttribTag>(*t->attribs);
            // The first copy gets a null prev even when the source starts in the middle of a
            // chain.
            copy->prev = last;
            TextTag* raw = copy.release();
            (last ? last->next : head) = raw;
            last = raw;
        }
    } catch (const std::bad_alloc&) {
        DeleteChain(head);
        return nullptr;
    } catch (const GExNoMemory&) {
        DeleteChain(head);
        return nullptr;
    }
    return head;
}

// A tag in front of first keeps its next pointer, so the caller must cut that link.
void TextTag::DeleteChain(TextTag* first)
{
    while (first) {
        TextTag* next = first->next;
        delete first;
        first = next;
    }
}

bool TextTag::Write(GStream& stream) const
{
    bool ok = stream.PutChar(code) == code && WriteInt32LE(stream, size.cx) && WriteInt32LE(stream, size.cy);
    ok = ok && stream.PutChar(attribs ? 1 : 0) >= 0;
    if (ok && attribs)
        ok = attribs->Write(stream);
    return ok;
}

bool TextTag::Read(GStream& stream)
{
    const int c = stream.GetChar();
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (c < 0 || !ReadInt32LE(stream, width) || !ReadInt32LE(stream, height) || width < 0 || height < 0)
        return false;
    const int flag = stream.GetChar();
    if (flag < 0)
        return false;
    std::unique_ptr<AttribTag> set;
    if (flag != 0) {
        set = std::make_unique<AttribTag>();
        if (!set->Read(stream))
            return false;
    }
    // Nothing can be refused any more; with a flag of 0 set is null, which drops the attributes
    // held before.
    code = static_cast<unsigned char>(c);
    size = GSize(width, height);
    attribs = std::move(set);
    return true;
}

} // namespace LW
