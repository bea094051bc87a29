/*
 * Builds and reads a parameter record directly in one fixed byte array, with no separate index of
 * entries. Entries have different sizes, so each access walks the kinds from the header to find
 * its offset, and the Add methods go through Append, which keeps count and total size in step. A
 * stored record is first compared with the live one by Accepts; since the kinds then agree, the
 * same offsets serve both buffers while TakeStoredValues copies the values.
 */
#include "document/EffectParamRecord.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies at most size - 1 bytes of text and leaves the rest of the field zero.
void PutText(unsigned char* field, std::size_t size, const GString& text)
{
    // Clearing the whole field first removes leftovers of a longer earlier text and supplies the
    // terminator.
    std::memset(field, 0, size);
    const std::size_t n = std::min(static_cast<std::size_t>(text.GetLength()), size - 1);
    if (n > 0)
        std::memcpy(field, text.c_str(), n);
}

GString TextOf(const unsigned char* field, std::size_t size)
{
    // The extra zero byte ends the text even when all 256 bytes of the field are in use.
    char text[EffectParamRecord::kTextSize + 1] = {};
    std::memcpy(text, field, std::min(size, EffectParamRecord::kTextSize));
    return GString(text);
}

} // namespace

std::uint32_t EffectParamRecord::U32(std::size_t at) const
{
    return lw::LoadLE32(bytes + at);
}

void EffectParamRecord::PutU32(std::size_t at, std::uint32_t v)
{
    lw::StoreLE32(bytes + at, v);
}

// Size 0 marks an unknown kind; callers must check for it, as a walk cannot step over such an
// entry.
std::size_t EffectParamRecord::SizeOfKind(std::uint32_t kind)
{
    switch (kind) {
    case KindInt: return kIntEntrySize;
    case KindSwitch: return kSwitchEntrySize;
    case KindText: return kTextEntrySize;
    default: return 0;
    }
}

void EffectParamRecord::Reset(std::uint8_t id)
{
    // Zeroing everything also sets the entry count, blend mode and transparency to 0.
    std::memset(bytes, 0, sizeof bytes);
    PutU32(0, kHeaderSize);
    PutU32(4, kRecordType);
    bytes[8] = id;
}

// With an integer and a switch in front, entry 2 starts at 16 + 80 + 72 = 168. The index is not
// compared with the count: unused zero bytes read as kind 0, so callers must keep i within the
// count.
std::size_t EffectParamRecord::EntryOffset(std::uint32_t i) const
{
    // The record may have been overwritten by a caller: a kind it does not know ends the walk
    // beyond the storage, which the accessors treat as "no such entry".
    std::size_t at = kHeaderSize;
    for (std::uint32_t k = 0; k < i; ++k) {
        // The kind's four bytes must lie inside the storage before they are read.
        if (at + 4 > kMaxSize)
            return kMaxSize;
        const std::size_t size = SizeOfKind(U32(at));
        if (size == 0)
            return kMaxSize;
        at += size;
    }
    // The last step may pass the end, so the result is capped at kMaxSize, where the accessors'
    // bounds checks fail.
    return std::min(at, kMaxSize);
}

// Reserves the entry and writes its kind; the caller fills in the rest at the returned offset.
// Both checks precede the first write, so a refusal leaves the record unchanged.
bool EffectParamRecord::Append(Kind kind, std::size_t size, std::size_t& at)
{
    const std::uint32_t count = GetCount();
    if (count >= kMaxEntries)
        return false;
    at = EntryOffset(count);
    if (at + size > kMaxSize)
        return false;
    PutU32(at, kind);
    PutU32(12, count + 1);
    // The new entry is the last one, so its end is the total size: a first integer entry gives 16
    // + 80 = 96.
    PutU32(0, static_cast<std::uint32_t>(at + size));
    return true;
}

bool EffectParamRecord::AddInt(const GString& name, std::int32_t min, std::int32_t max, std::int32_t value)
{
    std::size_t at = 0;
    if (!Append(KindInt, kIntEntrySize, at))
        return false;
    PutU32(at + 4, static_cast<std::uint32_t>(min));
    PutU32(at + 8, static_cast<std::uint32_t>(max));
    PutU32(at + 12, static_cast<std::uint32_t>(value));
    PutText(bytes + at + 16, kNameSize, name);
    return true;
}

bool EffectParamRecord::AddSwitch(const GString& name, bool value)
{
    std::size_t at = 0;
    if (!Append(KindSwitch, kSwitchEntrySize, at))
        return false;
    PutU32(at + 4, value ? 1u : 0u);
    PutText(bytes + at + 8, kNameSize, name);
    return true;
}

bool EffectParamRecord::AddText(const GString& name, const GString& value)
{
    std::size_t at = 0;
    if (!Append(KindText, kTextEntrySize, at))
        return false;
    PutText(bytes + at + 4, kTextSize, value);
    PutText(bytes + at + 4 + kTextSize, kNameSize, name);
    return true;
}

EffectParamRecord::Kind EffectParamRecord::GetKind(std::uint32_t i) const
{
    const std::size_t at = EntryOffset(i);
    // The value 0xFFFFFFFF equals none of the kinds, so comparisons in the other accessors fail
    // for an entry outside the storage.
    return at + 4 <= kMaxSize ? static_cast<Kind>(U32(at)) : static_cast<Kind>(0xFFFFFFFFu);
}

GString EffectParamRecord::GetName(std::uint32_t i) const
{
    const std::size_t at = EntryOffset(i);
    const std::size_t size = at + 4 <= kMaxSize ? SizeOfKind(U32(at)) : 0;
    if (size == 0 || at + size > kMaxSize)
        return GString();
    // The name is the last 64 bytes of every kind, so counting back from the entry's end works for
    // all: 80 - 64 = 16 for an integer, 72 - 64 = 8 for a switch.
    return TextOf(bytes + at + size - kNameSize, kNameSize);
}

std::int32_t EffectParamRecord::GetMin(std::uint32_t i) const
{
    const std::size_t at = EntryOffset(i);
    return GetKind(i) == KindInt && at + kIntEntrySize <= kMaxSize ? static_cast<std::int32_t>(U32(at + 4)) : 0;
}

std::int32_t EffectParamRecord::GetMax(std::uint32_t i) const
{
    const std::size_t at = EntryOffset(i);
    return GetKind(i) == KindInt && at + kIntEntrySize <= kMaxSize ? static_cast<std::int32_t>(U32(at + 8)) : 0;
}

std::int32_t EffectParamRecord::GetValue(std::uint32_t i) const
{
    const std::size_t at = EntryOffset(i);
    const Kind kind = GetKind(i);
    if (kind == KindInt && at + kIntEntrySize <= kMaxSize)
        return static_cast<std::int32_t>(U32(at + 12));
    if (kind == KindSwitch && at + kSwitchEntrySize <= kMaxSize)
        return U32(at + 4) != 0 ? 1 : 0;
    return 0;
}

GString EffectParamRecord::GetText(std::uint32_t i) const
{
    const std::size_t at = EntryOffset(i);
    if (GetKind(i) != KindText || at + kTextEntrySize > kMaxSize)
        return GString();
    return TextOf(bytes + at + 4, kTextSize);
}

// An integer is stored without a range check; TakeStoredValues clamps before calling. Text entries
// are left alone.
void EffectParamRecord::SetValue(std::uint32_t i, std::int32_t value)
{
    const std::size_t at = EntryOffset(i);
    const Kind kind = GetKind(i);
    if (kind == KindInt && at + kIntEntrySize <= kMaxSize)
        PutU32(at + 12, static_cast<std::uint32_t>(value));
    else if (kind == KindSwitch && at + kSwitchEntrySize <= kMaxSize)
        PutU32(at + 4, value != 0 ? 1u : 0u);
}

bool EffectParamRecord::Accepts(const void* stored, std::size_t length) const
{
    const auto* s = static_cast<const unsigned char*>(stored);
    // The length is checked before any stored byte is read, so the header reads below stay inside
    // the buffer.
    if (!s || length != GetSize() || length < kHeaderSize || length > kMaxSize)
        return false;
    if (lw::LoadLE32(s) != length || lw::LoadLE32(s + 4) != kRecordType || s[8] != GetId())
        return false;
    const std::uint32_t count = GetCount();
    if (lw::LoadLE32(s + 12) != count)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The offset comes from the live record and holds for the stored one because all earlier
        // kinds have already compared equal.
        const std::size_t at = EntryOffset(i);
        // The live entries fit in the live size, which equals the stored length.
        if (at + 4 > length || lw::LoadLE32(s + at) != U32(at))
            return false;
    }
    return true;
}

bool EffectParamRecord::TakeStoredValues(const void* stored, std::size_t length)
{
    if (!Accepts(stored, length))
        return false;
    const auto* s = static_cast<const unsigned char*>(stored);
    // Accepts does not look at this byte, so it is set to 0 rather than taken over.
    bytes[9] = 0;
    bytes[10] = std::min(s[10], kMaxMixOp);
    // Both bytes are unsigned, so only the upper limit needs enforcing.
    bytes[11] = std::min(s[11], kMaxMixTransp);
    for (std::uint32_t i = 0, count = GetCount(); i < count; ++i) {
        const std::size_t at = EntryOffset(i);
        switch (GetKind(i)) {
        case KindInt: {
            const auto v = static_cast<std::int32_t>(lw::LoadLE32(s + at + 12));
            const std::int32_t lo = GetMin(i), hi = GetMax(i);
            // With a range of 0 to 100 a stored 150 becomes 100. std::clamp requires lo <= hi, so
            // a reversed range yields its minimum instead.
            SetValue(i, lo <= hi ? std::clamp(v, lo, hi) : lo);
            break;
        }
        case KindSwitch:
            SetValue(i, lw::LoadLE32(s + at + 4) != 0 ? 1 : 0);
            break;
        case KindText:
            // Going through TextOf drops any bytes after the stored terminator, and PutText pads
            // with zeros again. Reading 255 bytes leaves room for the terminator.
            PutText(bytes + at + 4, kTextSize, TextOf(s + at + 4, kTextSize - 1));
            break;
        }
    }
    return true;
}
