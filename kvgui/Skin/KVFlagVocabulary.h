// The flag vocabulary of the library's INI files: the names a flag text may use, as constants for
// the code and as lists of names and values for the flag name table (CKVStringAndIntTable).
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <span>

#define KV_FLAG_BITS(name, value) inline constexpr DWORD name = value;
#define KV_FLAG_NUMBER(name, value) inline constexpr int name = value;
#define KV_WINDOWS_NAME(name)
#include "kvgui/Skin/KVFlagVocabulary.inc"
#undef KV_FLAG_BITS
#undef KV_FLAG_NUMBER
#undef KV_WINDOWS_NAME

struct KVFlagName {
    const char* name;
    std::int32_t value;
};

// A list of style names of one window class, in the order the style formatters write them: the
// type entries first (compared with the style's type field), then the bit entries.
struct KVStyleNames {
    std::span<const KVFlagName> entries;
    int typeEntries;
    DWORD typeMask;
};

// Every name of the vocabulary that is in none of the style lists, "0" included.
std::span<const KVFlagName> KVFlagNamesOutsideStyleLists();

// The style lists, in the order the flag name table appends them to its name list.
const KVStyleNames& KVWindowStyleNames();
const KVStyleNames& KVButtonStyleNames();
const KVStyleNames& KVStaticStyleNames();
const KVStyleNames& KVEditStyleNames();
const KVStyleNames& KVComboBoxStyleNames();
const KVStyleNames& KVListBoxStyleNames();
const KVStyleNames& KVScrollBarStyleNames();

// The extended window styles written by ExStyleToText, alphabetical (a list of its own: these names
// are also among the names outside the style lists).
std::span<const KVFlagName> KVExStyleNames();
