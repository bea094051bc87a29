// The batch converter's actions: each action is one little-endian byte record that carries its
// own length, type and parameters, and is kept in memory, edited, stored in ".vms" scripts and
// applied as the same bytes.
//
//   offset 0   u32  length of the whole record
//   offset 4   u32  type: 1 effect, 2 resize, 3 page size, 4 rotate, 5 flip vertical, 6 flip horizontal
//   offset 8   4 bytes  type 1: effect id, 0, blend mode, transparency; others 0
//   offset 12  u32  parameter count (type 1: its entries; 2-4: 1; 5, 6: 0)
//   offset 16  the type's payload (type 1: the effect's parameter entries, as EffectParamRecord)
//
// A BatchAction in memory is always well formed (BatchAction::IsWellFormed): every accessor stays
// inside the record, and the size fields lie in the ranges the parameter dialog hands out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "libs/GCL/GFileName.h"
#include "libs/GCL/GSize.h"
#include "libs/GCL/GString.h"

class EffectParamRecord;

namespace LW {
class Picture;
}

enum BatchActionType : std::uint32_t {
    kBatchEffect = 1,
    kBatchResize = 2,
    kBatchPageSize = 3,
    kBatchRotate = 4,
    kBatchFlipVertical = 5,
    kBatchFlipHorizontal = 6,
};

// Field offsets of the resize (type 2) and page-size (type 3) records; the rotate angle.
namespace BatchField {
constexpr std::size_t WidthPixels = 16;
constexpr std::size_t HeightPixels = 20;
constexpr std::size_t WidthPercent = 24;
constexpr std::size_t HeightPercent = 28;
constexpr std::size_t PercentMode = 32;
constexpr std::size_t KeepAspect = 36;
constexpr std::size_t Interpolation = 40; // resize
constexpr std::size_t NoEnlarge = 44;     // resize
constexpr std::size_t NoShrink = 48;      // resize
constexpr std::size_t Placement = 40;     // page size
constexpr std::size_t PaperColor = 44;    // page size: 0x00BBGGRR
constexpr std::size_t Angle = 16;         // rotate
constexpr std::size_t MixOp = 10;         // effect
constexpr std::size_t MixTransp = 11;     // effect
} // namespace BatchField

// The largest pixel and percent values a size field may hold.
constexpr std::int32_t kBatchMaxPixels = 32000;
constexpr std::int32_t kBatchMaxPercent = 8000;

class BatchAction {
public:
    static constexpr std::size_t kHeaderSize = 16;
    static constexpr std::size_t kResizeSize = 52;
    static constexpr std::size_t kPageSizeSize = 48;
    static constexpr std::size_t kRotateSize = 20;
    static constexpr std::size_t kFlipSize = 16;

    // The picture actions with their defaults (resize: keep aspect, linear; page size: keep
    // aspect, top left, white paper; rotate: 0 degrees).
    static BatchAction Resize();
    static BatchAction PageSize();
    static BatchAction Rotate();
    static BatchAction Flip(BatchActionType type);
    // A copy of an effect's record as the effect reports it; none when it is not well formed.
    static std::optional<BatchAction> FromEffectRecord(const EffectParamRecord& record);
    // The bytes as a record when they are one well-formed record of exactly that length.
    static std::optional<BatchAction> FromBytes(const std::uint8_t* bytes, std::size_t length);

    // True when the bytes hold one record that fills them exactly: 16 <= length = size; types 2
    // to 6 have their own length and fields within the dialog's ranges; a type-1 record's entries
    // have known kinds, NUL-terminated texts and names, and fill the record exactly. Records of
    // other types need only the length.
    static bool IsWellFormed(const std::uint8_t* bytes, std::size_t size);

    std::uint32_t Length() const { return static_cast<std::uint32_t>(m_bytes.size()); }
    std::uint32_t Type() const { return U32(4); }
    std::uint32_t ParamCount() const { return U32(12); }
    std::uint8_t EffectId() const { return m_bytes[8]; }
    const std::uint8_t* Bytes() const { return m_bytes.data(); }

    std::uint32_t U32(std::size_t at) const;
    std::int32_t I32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
    std::uint8_t Byte(std::size_t at) const { return at < m_bytes.size() ? m_bytes[at] : 0; }
    // Writers for the parameter dialog: the value is clamped into the field's range, so the
    // record stays well formed. Offsets outside the payload change nothing.
    void SetField(std::size_t at, std::int64_t value);
    void SetByte(std::size_t at, std::uint8_t value);

    // Type 1 entries, walked by the same rules as EffectParamRecord (kind 0 number, 1 switch,
    // 2 text). Offsets of entry i; entries beyond the count give nothing.
    struct Entry {
        std::uint32_t kind = 0;
        std::size_t offset = 0;
    };
    std::vector<Entry> Entries() const;
    GString EntryName(const Entry& e) const;
    std::int32_t EntryMin(const Entry& e) const;
    std::int32_t EntryMax(const Entry& e) const;
    std::int32_t EntryValue(const Entry& e) const;
    GString EntryText(const Entry& e) const;
    // Kind 0 and 1: the value (a switch takes value != 0); kind 2: the text, cut to 255 bytes.
    void SetEntryValue(const Entry& e, std::int32_t value);
    void SetEntryText(const Entry& e, const GString& text);

    // Names and ranges of the effect's live record replace the stored ones, entry by entry, while
    // both records have the entry and its kind agrees; the stored values and texts stay.
    void RefreshParamNames(const EffectParamRecord& live);

    bool operator==(const BatchAction& other) const { return m_bytes == other.m_bytes; }

private:
    explicit BatchAction(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    static BatchAction Blank(BatchActionType type, std::size_t length, std::uint32_t count);
    void PutU32(std::size_t at, std::uint32_t v);

    std::vector<std::uint8_t> m_bytes;
};

using BatchActionList = std::vector<BatchAction>;

// Reading and writing ".vms" scripts: "VMS ", the u32 record count, then the records as in memory.
enum class ScriptStatus { Ok, CannotOpen, NotScript, Damaged, WriteFailed };

struct ScriptReadResult {
    ScriptStatus status = ScriptStatus::Ok;
    // The records read (the whole list when Ok): a damaged record whose length holds is stepped
    // over, one whose length does not ends the list; empty for CannotOpen and NotScript, whose
    // list stays as it was.
    BatchActionList actions;
    // Damaged because the file ends inside a record (or before the records its count gives).
    bool cut = false;
};

// The script in the bytes. Type-1 records get their reserved byte cleared and their names and
// ranges refreshed from the installed effect factory's effect (unknown effects stay as read).
ScriptReadResult ParseScript(const std::uint8_t* data, std::size_t size);
// Reads the file and notes how it was read (GStoreFile): a script that is there but could not be
// read, or was read only in part, is told once and never written over.
ScriptReadResult ReadScript(const GFileName& fileName);
// The script's bytes.
std::vector<std::uint8_t> ScriptBytes(const BatchActionList& actions);
// The name with its extension forced to "vms".
GFileName ScriptFileName(const GFileName& fileName);
// Writes the script under ScriptFileName(fileName) through a temporary file that replaces the old
// script only when complete: Ok or WriteFailed (the old file then stays as it was).
ScriptStatus WriteScript(const GFileName& fileName, const BatchActionList& actions);

// The list line of an action: the effect's name, the picture action's name, empty for an unknown
// effect or type.
GString BatchActionName(const BatchAction& action);

// The size a resize (resize = true) or page-size action gives a width x height picture.
GSize BatchTargetSize(const BatchAction& action, int width, int height, bool resize);

// Applying an action to a picture, at once and without undo.
enum class BatchApplyResult { Applied, Failed, UnknownEffect, RefusedRecord, Skipped };
// Effect: shows the effect's name + "..." through status; runs the effect over every layer.
BatchApplyResult BatchActionEffect(LW::Picture& picture, const BatchAction& action,
                                   const std::function<void(const GString&)>& status);
BatchApplyResult BatchActionResize(LW::Picture& picture, const BatchAction& action);
BatchApplyResult BatchActionPageSize(LW::Picture& picture, const BatchAction& action);
BatchApplyResult BatchActionRotate(LW::Picture& picture, const BatchAction& action);
BatchApplyResult BatchActionFlipVertical(LW::Picture& picture, const BatchAction& action);
BatchApplyResult BatchActionFlipHorizontal(LW::Picture& picture, const BatchAction& action);
