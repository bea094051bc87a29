// EffectParamRecord: the fixed little-endian record of an effect's parameters that batch scripts
// store byte for byte.
//
//   offset 0   u32  total size: 16 plus the sizes of all entries
//   offset 4   u32  record type, always 1
//   offset 8   byte effect number
//   offset 9   byte 0
//   offset 10  byte blend mode of the effect result (0..18; 0 = normal)
//   offset 11  byte transparency of the effect result in per cent (0..100)
//   offset 12  u32  number of entries (0..8)
//   offset 16  the entries, one after the other, each starting with its u32 kind:
//     kind 0 integer range (80 bytes): i32 minimum, i32 maximum, i32 value, char[64] name
//     kind 1 switch        (72 bytes): u32 value (0 or 1), char[64] name
//     kind 2 text         (324 bytes): char[256] value, char[64] name
// Names and texts are zero-terminated and zero-padded. Every byte the record does not use is 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libs/GCL/GString.h"

class EffectParamRecord {
public:
    enum Kind : std::uint32_t { KindInt = 0, KindSwitch = 1, KindText = 2 };

    static constexpr std::size_t kHeaderSize = 16;
    static constexpr std::size_t kIntEntrySize = 80;
    static constexpr std::size_t kSwitchEntrySize = 72;
    static constexpr std::size_t kTextEntrySize = 324;
    static constexpr std::size_t kNameSize = 64;
    static constexpr std::size_t kTextSize = 256;
    static constexpr std::uint32_t kMaxEntries = 8;
    static constexpr std::size_t kMaxSize = kHeaderSize + kMaxEntries * kTextEntrySize;
    static constexpr std::uint32_t kRecordType = 1;
    static constexpr std::uint8_t kMaxMixOp = 18;
    static constexpr std::uint8_t kMaxMixTransp = 100;

    EffectParamRecord() { Reset(0); }

    // The header of an effect without entries: size 16, type 1, the id, normal blend, no
    // transparency; all other bytes 0.
    void Reset(std::uint8_t id);
    // Appends an entry; false (record unchanged) when eight entries are there already. Names keep
    // at most 63 bytes, texts at most 255.
    bool AddInt(const GString& name, std::int32_t min, std::int32_t max, std::int32_t value);
    bool AddSwitch(const GString& name, bool value);
    bool AddText(const GString& name, const GString& value);

    std::uint32_t GetSize() const { return U32(0); }
    std::uint32_t GetType() const { return U32(4); }
    std::uint8_t GetId() const { return bytes[8]; }
    std::uint8_t GetMixOp() const { return bytes[10]; }
    std::uint8_t GetMixTransp() const { return bytes[11]; }
    std::uint32_t GetCount() const { return U32(12); }

    // Entry i of the record as built (i < GetCount()); the accessors of the other kinds give 0 or
    // the empty text.
    Kind GetKind(std::uint32_t i) const;
    GString GetName(std::uint32_t i) const;
    std::int32_t GetMin(std::uint32_t i) const;
    std::int32_t GetMax(std::uint32_t i) const;
    // Kind 0: the value; kind 1: the switch (0 or 1).
    std::int32_t GetValue(std::uint32_t i) const;
    GString GetText(std::uint32_t i) const;
    // Kind 0 and 1 only; a switch takes value != 0.
    void SetValue(std::uint32_t i, std::int32_t value);

    // True when the stored bytes have exactly this record's size, type 1, this record's id and
    // entry count, and the same entry kinds in the same order. Names, ranges and values may
    // differ: a stored record keeps its values while names and ranges follow the live effect.
    bool Accepts(const void* stored, std::size_t length) const;
    // Takes the values of a stored record that Accepts: integers clamped to this record's
    // minimum..maximum, switches to 0 or 1, texts cut to 255 bytes; the blend mode clamped to
    // 0..18 and the transparency to 0..100. Names and ranges stay. False, unchanged, otherwise.
    bool TakeStoredValues(const void* stored, std::size_t length);

    unsigned char* Bytes() { return bytes; }
    const unsigned char* Bytes() const { return bytes; }

private:
    std::uint32_t U32(std::size_t at) const;
    void PutU32(std::size_t at, std::uint32_t v);
    // Offset of entry i (i <= count): the sum of the sizes of the entries before it.
    std::size_t EntryOffset(std::uint32_t i) const;
    bool Append(Kind kind, std::size_t size, std::size_t& at);
    static std::size_t SizeOfKind(std::uint32_t kind);

    unsigned char bytes[kMaxSize];
};
