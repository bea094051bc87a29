/*
 * Keeps the steps of a batch run as byte records, reads and writes lists of them as script files,
 * and carries them out on a picture. ReadScript loads a file and ParseScript cuts it into records,
 * each of which must pass IsWellFormed to become a BatchAction. The accessors and setters work in
 * place on those same bytes, so ScriptBytes can write the records out without converting them. The
 * appliers at the end take their values from the record, turn them into a size, an angle or an
 * effect, and call the picture.
 */
#include "browser/BatchAction.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "document/Effect.h"
#include "document/EffectFactory.h"
#include "document/EffectParamRecord.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "libs/GCL/GColor.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GSaveFile.h"
#include "libs/GCL/GStoreFile.h"
#include "platform/ByteOrder.h"

namespace {

// The first four bytes of a script. ScriptBytes writes them and ParseScript refuses data without
// them, so changing them would lock out scripts already saved.
constexpr std::uint8_t kBatchMagic[4] = {'V', 'M', 'S', ' '};
constexpr std::size_t kBatchNameSize = EffectParamRecord::kNameSize;
constexpr std::size_t kBatchTextSize = EffectParamRecord::kTextSize;

struct BatchFieldRange {
    std::int64_t min;
    std::int64_t max;
};

// The range of a payload field of a type-2 to type-4 record; none for the paper colour (any word)
// and for offsets outside the payload.
std::optional<BatchFieldRange> BatchRangeOf(std::uint32_t type, std::size_t at)
{
    // The angle is the only limited field of a rotate record, in whole degrees; a full turn is
    // stored as 0, not 360.
    if (type == kBatchRotate)
        return at == BatchField::Angle ? std::optional<BatchFieldRange>({0, 359}) : std::nullopt;
    if (type != kBatchResize && type != kBatchPageSize)
        return std::nullopt;
    switch (at) {
    case BatchField::WidthPixels:
    case BatchField::HeightPixels: return BatchFieldRange{0, kBatchMaxPixels};
    case BatchField::WidthPercent:
    case BatchField::HeightPercent: return BatchFieldRange{0, kBatchMaxPercent};
    case BatchField::PercentMode:
    case BatchField::KeepAspect: return BatchFieldRange{0, 1};
    // The words at 40 and 44 belong to different fields in the two types, so their limits depend
    // on the type: 8 is accepted at 40 in a page size record and refused in a resize record.
    case 40: return type == kBatchResize ? BatchFieldRange{0, 2} : BatchFieldRange{0, 8};
    case 44: return type == kBatchResize ? std::optional<BatchFieldRange>({0, 1}) : std::nullopt;
    case BatchField::NoShrink: return type == kBatchResize ? std::optional<BatchFieldRange>({0, 1}) : std::nullopt;
    default: return std::nullopt;
    }
}

// The one length a record of a fixed-size type may have. It is 0 for an effect record, whose
// length depends on its entries, and for unknown types, so callers have to tell these two apart
// themselves.
std::size_t BatchLengthOf(std::uint32_t type)
{
    switch (type) {
    case kBatchResize: return BatchAction::kResizeSize;
    case kBatchPageSize: return BatchAction::kPageSizeSize;
    case kBatchRotate: return BatchAction::kRotateSize;
    case kBatchFlipVertical:
    case kBatchFlipHorizontal: return BatchAction::kFlipSize;
    default: return 0;
    }
}

// The size of a whole entry, its kind word included. An unknown kind gives 0, and a walk over the
// entries must stop there, because the start of the next entry can't be told.
std::size_t BatchEntrySize(std::uint32_t kind)
{
    switch (kind) {
    case EffectParamRecord::KindInt: return EffectParamRecord::kIntEntrySize;
    case EffectParamRecord::KindSwitch: return EffectParamRecord::kSwitchEntrySize;
    case EffectParamRecord::KindText: return EffectParamRecord::kTextEntrySize;
    default: return 0;
    }
}

// Offset of the name field inside an entry of the kind.
std::size_t BatchNameOffset(std::uint32_t kind)
{
    // The name is the last field of an entry of any kind. The kind must be a known one: otherwise
    // the size is 0 and the unsigned subtraction wraps round.
    return BatchEntrySize(kind) - kBatchNameSize;
}

// Looks for the closing zero within the field only, so text running on into the next field is
// noticed.
bool BatchFieldTerminated(const std::uint8_t* field, std::size_t size)
{
    return std::memchr(field, 0, size) != nullptr;
}

GString BatchFieldText(const std::uint8_t* field, std::size_t size)
{
    const void* end = std::memchr(field, 0, size);
    // A field without a closing zero is read up to its end and no further.
    const std::size_t n = end ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - field) : size;
    const std::string text(reinterpret_cast<const char*>(field), n);
    return GString(text.c_str());
}

void BatchPutText(std::uint8_t* field, std::size_t size, const GString& text)
{
    // The whole field is cleared first, so nothing of a longer old text stays behind the new one.
    // At most size - 1 bytes are copied, which keeps the closing zero: a field of 8 bytes would
    // take 7 characters.
    std::memset(field, 0, size);
    const std::size_t n = std::min(static_cast<std::size_t>(text.GetLength()), size - 1);
    if (n > 0)
        std::memcpy(field, text.c_str(), n);
}

// Rounds halves up and keeps the result between 0 and the largest int: 2.5 gives 3, 0.4 gives 0
// and a negative value gives 0.
int BatchRound(double v)
{
    v += 0.5;
    // Written as a negated "less than" so that a NaN, for which every comparison is false, ends
    // here too and is never cast to int, which would be undefined.
    if (!(v < static_cast<double>(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return v < 1.0 ? 0 : static_cast<int>(v);
}

// Narrows a 64-bit size to int; negative values become 0 and too large ones the largest int.
int BatchClampInt(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<int>::max()));
}

// A fresh instance of the action's effect with the stored values taken; null when the effect is
// unknown or refuses the record.
std::unique_ptr<LW::Effect> BatchEffectFor(const BatchAction& action, BatchApplyResult& why,
                                           std::uint8_t& mixOp, std::uint8_t& mixTransp)
{
    std::unique_ptr<LW::Effect> effect(LW::CreateEffect(static_cast<EffectId>(action.EffectId()), -1));
    if (!effect) {
        why = BatchApplyResult::UnknownEffect;
        return nullptr;
    }
    // Besides setting up the effect, this call gives back the mix settings of the record, which
    // the caller must set on each layer itself. `why` is written only on failure.
    if (!effect->SetFromStoredRecord(action.Bytes(), action.Length(), &mixOp, &mixTransp)) {
        why = BatchApplyResult::RefusedRecord;
        return nullptr;
    }
    return effect;
}

BatchApplyResult BatchResultOf(bool ok)
{
    return ok ? BatchApplyResult::Applied : BatchApplyResult::Failed;
}

} // namespace

// --- records

BatchAction BatchAction::Blank(BatchActionType type, std::size_t length, std::uint32_t count)
{
    // The header words set here are the length at 0, the type at 4 and the count at 12. All other
    // bytes stay zero, so a field the factories below don't set starts as 0.
    BatchAction a(std::vector<std::uint8_t>(length, 0));
    a.PutU32(0, static_cast<std::uint32_t>(length));
    a.PutU32(4, type);
    a.PutU32(12, count);
    return a;
}

BatchAction BatchAction::Resize()
{
    // Width and height stay 0, which BatchTargetSize takes as not given, so a new resize action
    // leaves the picture's size alone until one of them is set.
    BatchAction a = Blank(kBatchResize, kResizeSize, 1);
    a.PutU32(BatchField::KeepAspect, 1);
    a.PutU32(BatchField::Interpolation, 1);
    return a;
}

BatchAction BatchAction::PageSize()
{
    BatchAction a = Blank(kBatchPageSize, kPageSizeSize, 1);
    a.PutU32(BatchField::KeepAspect, 1);
    // White paper: all three colour bytes are 255.
    a.PutU32(BatchField::PaperColor, 0x00FFFFFFu);
    return a;
}

BatchAction BatchAction::Rotate()
{
    return Blank(kBatchRotate, kRotateSize, 1);
}

BatchAction BatchAction::Flip(BatchActionType type)
{
    // Any type other than the horizontal flip gives a vertical one, so the result is a valid flip
    // record in every case.
    return Blank(type == kBatchFlipHorizontal ? kBatchFlipHorizontal : kBatchFlipVertical, kFlipSize, 0);
}

std::optional<BatchAction> BatchAction::FromEffectRecord(const EffectParamRecord& record)
{
    const std::size_t size = record.GetSize();
    // The size is checked against the largest a record can have before that many bytes are read.
    if (size > EffectParamRecord::kMaxSize)
        return std::nullopt;
    return FromBytes(record.Bytes(), size);
}

std::optional<BatchAction> BatchAction::FromBytes(const std::uint8_t* bytes, std::size_t length)
{
    if (!bytes || !IsWellFormed(bytes, length))
        return std::nullopt;
    // The action gets its own copy, so the caller's buffer may go away afterwards.
    return BatchAction(std::vector<std::uint8_t>(bytes, bytes + length));
}

// Decides whether bytes may become an action. The other methods rely on it: entries that fit the
// record, closed names and texts, and fixed-type fields within their ranges.
bool BatchAction::IsWellFormed(const std::uint8_t* bytes, std::size_t size)
{
    // The length word must match the bytes given exactly; a record with spare bytes behind it is
    // refused as well.
    if (size < kHeaderSize || lw::LoadLE32(bytes) != size)
        return false;
    const std::uint32_t type = lw::LoadLE32(bytes + 4);
    if (type == kBatchEffect) {
        const std::uint32_t count = lw::LoadLE32(bytes + 12);
        std::size_t at = kHeaderSize;
        for (std::uint32_t i = 0; i < count; ++i) {
            // `at` never passes `size`, because each entry is checked to fit before it is stepped
            // over, so this subtraction can't wrap. An inflated count ends here, once the bytes
            // run out.
            if (size - at < 4)
                return false;
            const std::uint32_t kind = lw::LoadLE32(bytes + at);
            const std::size_t entry = BatchEntrySize(kind);
            if (entry == 0 || size - at < entry)
                return false;
            if (!BatchFieldTerminated(bytes + at + BatchNameOffset(kind), kBatchNameSize))
                return false;
            if (kind == EffectParamRecord::KindText && !BatchFieldTerminated(bytes + at + 4, kBatchTextSize))
                return false;
            at += entry;
        }
        // The entries must fill the record to its last byte; left-over bytes mean that the count
        // and the length disagree.
        return at == size;
    }
    const std::size_t length = BatchLengthOf(type);
    if (length == 0)
        return true; // a type of another version: kept as it is, passed over by the run
    if (size != length)
        return false;
    // Goes through the payload word by word; words without a range, such as the paper colour, may
    // hold anything.
    for (std::size_t at = kHeaderSize; at + 4 <= size; at += 4) {
        const std::optional<BatchFieldRange> range = BatchRangeOf(type, at);
        if (!range)
            continue;
        // Read as a signed number, so a word of 0xFFFFFFFF counts as -1 and falls below the
        // minimum of 0 instead of passing as a huge value.
        const std::int64_t v = lw::LoadLEInt32(bytes + at);
        if (v < range->min || v > range->max)
            return false;
    }
    return true;
}

std::uint32_t BatchAction::U32(std::size_t at) const
{
    // A field outside the record reads as 0, so a getter used on a record of a shorter type does
    // no harm.
    return at + 4 <= m_bytes.size() ? lw::LoadLE32(m_bytes.data() + at) : 0;
}

void BatchAction::PutU32(std::size_t at, std::uint32_t v)
{
    if (at + 4 > m_bytes.size())
        return;
    lw::StoreLE32(m_bytes.data() + at, v);
}

void BatchAction::SetField(std::size_t at, std::int64_t value)
{
    const std::uint32_t type = Type();
    // The header can't be changed here, as a wrong length or type word would break the record.
    // Effect records and unknown types are left alone too, since their payload has no fixed
    // fields.
    if (at < kHeaderSize || at + 4 > m_bytes.size() || type == kBatchEffect || BatchLengthOf(type) == 0)
        return;
    // A value out of range is moved to the nearest limit, so the record stays well formed: an
    // angle of 400 becomes 359 and one of -5 becomes 0.
    if (const std::optional<BatchFieldRange> range = BatchRangeOf(type, at))
        value = std::clamp(value, range->min, range->max);
    PutU32(at, static_cast<std::uint32_t>(value));
}

void BatchAction::SetByte(std::size_t at, std::uint8_t value)
{
    // Only the two mix bytes of an effect record can be set this way, each held to its maximum;
    // other offsets change nothing.
    if (Type() != kBatchEffect)
        return;
    if (at == BatchField::MixOp)
        m_bytes[at] = std::min<std::uint8_t>(value, EffectParamRecord::kMaxMixOp);
    else if (at == BatchField::MixTransp)
        m_bytes[at] = std::min<std::uint8_t>(value, EffectParamRecord::kMaxMixTransp);
}

// Lists where each parameter of an effect record starts. An entry holds an offset, not a pointer,
// and the setters write in place without moving anything, so it stays usable after them. It
// belongs to this record only.
std::vector<BatchAction::Entry> BatchAction::Entries() const
{
    std::vector<Entry> entries;
    if (Type() != kBatchEffect)
        return entries;
    // The record is well formed: the walk ends exactly at its length.
    std::size_t at = kHeaderSize;
    for (std::uint32_t i = 0, n = ParamCount(); i < n && at + 4 <= m_bytes.size(); ++i) {
        const std::uint32_t kind = U32(at);
        const std::size_t size = BatchEntrySize(kind);
        if (size == 0 || at + size > m_bytes.size())
            break;
        entries.push_back({kind, at});
        at += size;
    }
    return entries;
}

GString BatchAction::EntryName(const Entry& e) const
{
    return BatchFieldText(m_bytes.data() + e.offset + BatchNameOffset(e.kind), kBatchNameSize);
}

// After the kind word an integer entry holds its minimum at 4, its maximum at 8 and its value at
// 12. A switch has its value at 4, and a text entry has its text there. Limits exist for integers
// only.
std::int32_t BatchAction::EntryMin(const Entry& e) const
{
    return e.kind == EffectParamRecord::KindInt ? I32(e.offset + 4) : 0;
}

std::int32_t BatchAction::EntryMax(const Entry& e) const
{
    return e.kind == EffectParamRecord::KindInt ? I32(e.offset + 8) : 0;
}

std::int32_t BatchAction::EntryValue(const Entry& e) const
{
    if (e.kind == EffectParamRecord::KindInt)
        return I32(e.offset + 12);
    if (e.kind == EffectParamRecord::KindSwitch)
        return I32(e.offset + 4);
    // A text entry has no number; EntryText reads it.
    return 0;
}

GString BatchAction::EntryText(const Entry& e) const
{
    if (e.kind != EffectParamRecord::KindText)
        return GString();
    return BatchFieldText(m_bytes.data() + e.offset + 4, kBatchTextSize);
}

// An integer is stored as given. A switch is brought to 0 or 1, so 5 is stored as 1. A text entry
// is left as it is.
void BatchAction::SetEntryValue(const Entry& e, std::int32_t value)
{
    if (e.kind == EffectParamRecord::KindInt)
        PutU32(e.offset + 12, static_cast<std::uint32_t>(value));
    else if (e.kind == EffectParamRecord::KindSwitch)
        PutU32(e.offset + 4, value != 0 ? 1u : 0u);
}

void BatchAction::SetEntryText(const Entry& e, const GString& text)
{
    // The text field must lie wholly within the record, since BatchPutText clears it to its full
    // size.
    if (e.kind == EffectParamRecord::KindText && e.offset + 4 + kBatchTextSize <= m_bytes.size())
        BatchPutText(m_bytes.data() + e.offset + 4, kBatchTextSize, text);
}

// Takes names and limits from the effect as it is now, while the stored values stay. Entries are
// matched by position, not by name, so a parameter that has been renamed still finds its partner.
void BatchAction::RefreshParamNames(const EffectParamRecord& live)
{
    const std::vector<Entry> stored = Entries();
    const std::uint32_t liveCount = live.GetCount();
    for (std::size_t i = 0; i < stored.size() && i < liveCount; ++i) {
        const Entry& e = stored[i];
        const auto index = static_cast<std::uint32_t>(i);
        // From the first entry of another kind on, the positions no longer correspond, so the
        // remaining entries keep their stored names and limits.
        if (live.GetKind(index) != e.kind)
            break;
        BatchPutText(m_bytes.data() + e.offset + BatchNameOffset(e.kind), kBatchNameSize, live.GetName(index));
        // Only integer entries have a minimum and a maximum to bring up to date.
        if (e.kind == EffectParamRecord::KindInt) {
            PutU32(e.offset + 4, static_cast<std::uint32_t>(live.GetMin(index)));
            PutU32(e.offset + 8, static_cast<std::uint32_t>(live.GetMax(index)));
        }
    }
}

// --- scripts

ScriptReadResult ParseScript(const std::uint8_t* data, std::size_t size)
{
    ScriptReadResult result;
    // The size is tested first, so the comparison never reads beyond short data.
    if (size < 4 || std::memcmp(data, kBatchMagic, 4) != 0) {
        result.status = ScriptStatus::NotScript;
        return result;
    }
    // Set in advance, so that each early return below reports damage; only the end of the function
    // can change it. `cut` further tells data that stops too soon from data that is wrong in
    // itself.
    result.status = ScriptStatus::Damaged;
    if (size < 8) {
        result.cut = true;
        return result;
    }
    const std::uint32_t count = lw::LoadLE32(data + 4);
    // The records start right behind the four magic bytes and the count.
    std::size_t at = 8;
    bool skipped = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Every record holds at least its header, so a count the file cannot hold ends here.
        if (size - at < 4) {
            result.cut = true;
            return result;
        }
        const std::uint32_t length = lw::LoadLE32(data + at);
        // A believable length that reaches past the end means that the data was cut off: a record
        // of 100 bytes with 60 left. The actions read before it stay in the result.
        if (length > size - at && length >= BatchAction::kHeaderSize) {
            result.cut = true;
            return result;
        }
        // A length too small for a header, such as 3, can't be trusted to lead to the next record,
        // so reading ends here as damaged but not cut.
        if (length < BatchAction::kHeaderSize || length > size - at)
            return result;
        std::vector<std::uint8_t> bytes(data + at, data + at + length);
        // Byte 9 of an effect record is cleared in the copy before the check, so what the file
        // held there does not reach the action.
        if (lw::LoadLE32(bytes.data() + 4) == kBatchEffect)
            bytes[9] = 0;
        std::optional<BatchAction> action = BatchAction::FromBytes(bytes.data(), bytes.size());
        if (!action) {
            // The record's length still holds: the records after it are read.
            skipped = true;
            at += length;
            continue;
        }
        // Parameter names and limits follow the effect as the program has it now. An action whose
        // effect can't be created is kept with the names from the file.
        if (action->Type() == kBatchEffect) {
            std::unique_ptr<LW::Effect> effect(LW::CreateEffect(static_cast<EffectId>(action->EffectId()), -1));
            if (effect) {
                if (const EffectParamRecord* live = effect->GetParamRecord())
                    action->RefreshParamNames(*live);
            }
        }
        result.actions.push_back(std::move(*action));
        at += length;
    }
    // Passing over a single record is enough to report damage, even though the list holds all the
    // others.
    result.status = skipped ? ScriptStatus::Damaged : ScriptStatus::Ok;
    return result;
}

// Each way out also notes through GNoteStoreRead how the reading went, so that a later save under
// this name knows whether the file was read whole.
ScriptReadResult ReadScript(const GFileName& fileName)
{
    ScriptReadResult result;
    std::unique_ptr<GFileStream> stream = OpenFileStream(fileName, 0, 0);
    if (!stream) {
        result.status = ScriptStatus::CannotOpen;
        GNoteStoreRead(fileName, GStoreReadOfUnopened(fileName));
        return result;
    }
    // The whole file: memory stays within what it holds.
    std::vector<std::uint8_t> data;
    std::uint8_t chunk[16384];
    for (;;) {
        // Both the end of the file and a read error end the loop; HasError tells them apart
        // afterwards.
        const std::int32_t n = stream->Read(chunk, static_cast<std::int32_t>(sizeof chunk));
        if (n <= 0)
            break;
        data.insert(data.end(), chunk, chunk + n);
    }
    // What was read before an error is dropped, not parsed, so half a file is not mistaken for a
    // damaged script.
    if (stream->HasError()) {
        result.status = ScriptStatus::CannotOpen;
        GNoteStoreRead(fileName, GStoreRead::Unreadable);
        return result;
    }
    result = ParseScript(data.data(), data.size());
    // A script read only in part is kept: a save under its name sets it aside first (GStoreFile).
    // A file that is no script at all is not the program's to keep.
    GNoteStoreRead(fileName, result.status != ScriptStatus::Damaged ? GStoreRead::Whole
                             : result.cut                          ? GStoreRead::Cut
                                                                   : GStoreRead::Damaged);
    return result;
}

// Builds the form that ParseScript reads: magic, count, then the records one after another, each
// beginning with its own length. An empty list gives 8 bytes, which read back as a whole script
// without actions.
std::vector<std::uint8_t> ScriptBytes(const BatchActionList& actions)
{
    std::vector<std::uint8_t> out(kBatchMagic, kBatchMagic + 4);
    const auto count = static_cast<std::uint32_t>(actions.size());
    lw::AppendLE32(out, count);
    for (const BatchAction& a : actions)
        out.insert(out.end(), a.Bytes(), a.Bytes() + a.Length());
    return out;
}

GFileName ScriptFileName(const GFileName& fileName)
{
    GFileName name(fileName);
    name.SetExtension("vms");
    return name;
}

ScriptStatus WriteScript(const GFileName& fileName, const BatchActionList& actions)
{
    const std::vector<std::uint8_t> bytes = ScriptBytes(actions);
    // The file is written under the name with the script extension, which may differ from the name
    // passed in; a caller that shows or keeps the name should get it from ScriptFileName.
    return ReplaceFileContent(ScriptFileName(fileName), bytes.data(), bytes.size()) ? ScriptStatus::Ok
                                                                                    : ScriptStatus::WriteFailed;
}

GString BatchActionName(const BatchAction& action)
{
    switch (action.Type()) {
    case kBatchEffect: {
        std::unique_ptr<LW::Effect> effect(LW::CreateEffect(static_cast<EffectId>(action.EffectId()), -1));
        // The name is empty when the effect can't be created and also when it has no parameter
        // record.
        return effect && effect->GetParamRecord() ? effect->GetName() : GString();
    }
    case kBatchResize: return LoadGStr(50015);
    case kBatchPageSize: return LoadGStr(50007);
    case kBatchRotate: return LoadGStr(49392);
    case kBatchFlipVertical: return LoadGStr(50147);
    case kBatchFlipHorizontal: return LoadGStr(49585);
    default: return GString();
    }
}

// --- size arithmetic

GSize BatchTargetSize(const BatchAction& action, int width, int height, bool resize)
{
    // Sides of at least 1 keep the two ratios below from dividing by zero.
    const std::int64_t W = std::max(width, 1);
    const std::int64_t H = std::max(height, 1);
    const bool percent = action.U32(BatchField::PercentMode) != 0;
    const std::int64_t wPx = action.I32(BatchField::WidthPixels);
    const std::int64_t hPx = action.I32(BatchField::HeightPixels);
    const std::int64_t wPct = action.I32(BatchField::WidthPercent);
    const std::int64_t hPct = action.I32(BatchField::HeightPercent);
    // A stored 0 means that the side was not given, and only the fields of the chosen mode, pixels
    // or percent, count.
    const bool widthGiven = percent ? wPct != 0 : wPx != 0;
    const bool heightGiven = percent ? hPct != 0 : hPx != 0;
    // Percentages are worked out in 64 bits, so the product can't overflow, and are cut to whole
    // pixels: 50 percent of 333 gives 166.
    const std::int64_t givenW = percent ? W * wPct / 100 : wPx;
    const std::int64_t givenH = percent ? H * hPct / 100 : hPx;

    int w = static_cast<int>(W);
    int h = static_cast<int>(H);
    // A side that was not given starts from the picture's own size.
    if (widthGiven)
        w = BatchClampInt(givenW);
    if (heightGiven)
        h = BatchClampInt(givenH);
    w = std::max(w, 1);
    h = std::max(h, 1);

    if (action.U32(BatchField::KeepAspect) != 0) {
        const double wOverH = static_cast<double>(W) / static_cast<double>(H);
        const double hOverW = static_cast<double>(H) / static_cast<double>(W);
        // The given width leads and the height follows from it; without a width the height leads.
        // For a picture of 800 x 600 a width of 400 gives a height of 300.
        if (widthGiven)
            h = BatchRound(w / wOverH);
        else
            w = BatchRound(h / hOverW);
        // With both sides given the result must fit within them. For 800 x 600 and the given sides
        // 400 x 200, the height of 300 found above is too large, so it becomes 200 and the width
        // 200 / 0.75, rounded to 267.
        if (heightGiven && givenH < h) {
            h = BatchClampInt(givenH);
            w = BatchRound(h / hOverW);
        } else if (widthGiven && givenW < w) {
            w = BatchClampInt(givenW);
            h = BatchRound(w / wOverH);
        }
        // Rounding can bring a side of a very long picture to 0: 4000 x 30 at a width of 10 gives
        // a height of 0.075. It then becomes 1.
        w = std::max(w, 1);
        h = std::max(h, 1);
    }
    if (resize) {
        // These limits work on each side alone and after the proportions are settled, so they can
        // change the shape: 1600 x 300 wanted from 800 x 600 becomes 800 x 300. With both switches
        // on, each side ends at the picture's own size.
        if (action.U32(BatchField::NoEnlarge) != 0) {
            w = std::min<int>(w, static_cast<int>(W));
            h = std::min<int>(h, static_cast<int>(H));
        }
        if (action.U32(BatchField::NoShrink) != 0) {
            w = std::max<int>(w, static_cast<int>(W));
            h = std::max<int>(h, static_cast<int>(H));
        }
    }
    return GSize(w, h);
}

// --- appliers

BatchApplyResult BatchActionEffect(LW::Picture& picture, const BatchAction& action,
                                   const std::function<void(const GString&)>& status)
{
    // Like the other appliers, this one leaves the picture untouched and answers Skipped when
    // handed an action of another type.
    if (action.Type() != kBatchEffect)
        return BatchApplyResult::Skipped;
    BatchApplyResult why = BatchApplyResult::Applied;
    std::uint8_t mixOp = 0;
    std::uint8_t mixTransp = 0;
    // The effect is built before the first layer is touched, so an unknown effect or a refused
    // record leaves the picture as it was.
    std::unique_ptr<LW::Effect> effect = BatchEffectFor(action, why, mixOp, mixTransp);
    if (!effect)
        return why;
    // The callback may be empty; it is called once, before the work on the layers begins.
    if (status)
        status(effect->GetName() + "...");
    for (int i = 0; i < picture.GetLayerCount(); ++i) {
        LW::Layer* layer = picture.GetLayer(i);
        if (!layer)
            continue;
        if (!effect) {
            // The layer before refused and deleted the instance: a fresh one for this layer.
            effect = BatchEffectFor(action, why, mixOp, mixTransp);
            if (!effect)
                return BatchApplyResult::Failed;
        }
        // Ownership is given up before the call because a refusing layer deletes the instance; a
        // pointer still held here would then be deleted twice.
        LW::Effect* held = effect.release();
        if (!layer->AttachEffect(held, 0))
            continue; // deleted by the layer
        // The mix settings belong to the layer's attached effect, so they are set after attaching
        // and before ApplyEffect uses them.
        layer->SetFxMixTransp(mixTransp);
        layer->SetFxMixOp(mixOp);
        layer->ApplyEffect();
        layer->DetachEffect(true, false, false);
        // The detached instance is taken back, so it serves the next layer and is freed at the
        // end.
        effect.reset(held);
    }
    return BatchApplyResult::Applied;
}

BatchApplyResult BatchActionResize(LW::Picture& picture, const BatchAction& action)
{
    if (action.Type() != kBatchResize)
        return BatchApplyResult::Skipped;
    // The last argument lets the switches against enlarging and shrinking take part; the page size
    // applier passes false.
    const GSize size = BatchTargetSize(action, picture.GetWidth(), picture.GetHeight(), true);
    return BatchResultOf(picture.ScaleDirect(size, static_cast<std::uint8_t>(action.U32(BatchField::Interpolation))));
}

BatchApplyResult BatchActionPageSize(LW::Picture& picture, const BatchAction& action)
{
    if (action.Type() != kBatchPageSize)
        return BatchApplyResult::Skipped;
    const GSize size = BatchTargetSize(action, picture.GetWidth(), picture.GetHeight(), false);
    // A page that already has the wanted size counts as done, without a call to the picture.
    if (size == picture.GetSize())
        return BatchApplyResult::Applied;
    // 0x00BBGGRR; the paper is opaque.
    const std::uint32_t c = action.U32(BatchField::PaperColor);
    // The lowest byte comes first: 0x00FFFFFF gives 255, 255, 255, and the top byte of the word is
    // not used.
    const GColor paper(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                       static_cast<std::uint8_t>(c >> 16), 255);
    return BatchResultOf(
        picture.ResizeCanvasDirect(size, static_cast<std::uint8_t>(action.U32(BatchField::Placement)), paper));
}

BatchApplyResult BatchActionRotate(LW::Picture& picture, const BatchAction& action)
{
    if (action.Type() != kBatchRotate)
        return BatchApplyResult::Skipped;
    const std::int32_t angle = action.I32(BatchField::Angle);
    // No turn is needed, so the picture is not touched and the action still counts as applied.
    if (angle == 0)
        return BatchApplyResult::Applied;
    // The record holds degrees and the picture is given radians: 90 becomes about 1.5708.
    return BatchResultOf(picture.RotateDirect(0, 0, angle * std::numbers::pi / 180.0));
}

BatchApplyResult BatchActionFlipVertical(LW::Picture& picture, const BatchAction& action)
{
    if (action.Type() != kBatchFlipVertical)
        return BatchApplyResult::Skipped;
    // A flip record has no fields to read; its type alone says what to do.
    return BatchResultOf(picture.FlipVerticalDirect());
}

BatchApplyResult BatchActionFlipHorizontal(LW::Picture& picture, const BatchAction& action)
{
    if (action.Type() != kBatchFlipHorizontal)
        return BatchApplyResult::Skipped;
    return BatchResultOf(picture.FlipHorizontalDirect());
}
