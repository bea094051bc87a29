// A small registry of our own, kept in memory for the life of the process and seeded at start-up
// with the keys the program reads (the help control's class registration under HKEY_CLASSES_ROOT).
// Key and value names compare without regard to case; key paths use "\" between names. The empty
// or null value name is the key's default value. Nothing is written to disk.
#pragma once

#include "platform/win32/WinTypes.h"
#include "platform/win32/WinProcess.h" // HKEY

using LSTATUS = LONG;
using REGSAM = DWORD;
using PHKEY = HKEY*;
using LPBYTE = BYTE*;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_EXECUTE KEY_READ
#define KEY_ALL_ACCESS 0xF003Fu

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u

#define REG_OPTION_NON_VOLATILE 0u
#define REG_OPTION_VOLATILE 1u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

struct SECURITY_ATTRIBUTES;

// ERROR_SUCCESS, ERROR_FILE_NOT_FOUND (no such key), ERROR_INVALID_HANDLE (bad parent),
// ERROR_INVALID_PARAMETER (null result).
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// Opens or creates every missing key along the path; disposition REG_CREATED_NEW_KEY or
// REG_OPENED_EXISTING_KEY.
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                        REGSAM access, SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition);
LSTATUS RegCloseKey(HKEY key);
// With data null: the size in *dataSize. With a buffer too small: ERROR_MORE_DATA and the size
// needed in *dataSize (buffer untouched). Strings are stored and returned with their NUL.
// ERROR_ACCESS_DENIED for a key opened without KEY_QUERY_VALUE.
LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
// REG_SZ and REG_EXPAND_SZ data get a NUL added when they lack one. ERROR_ACCESS_DENIED for a key
// opened without KEY_SET_VALUE.
LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName);
// Deletes a key that has no subkeys.
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey);

namespace lwplatform::test {
// Forgets every change and seeds the registry again; open keys become invalid.
void ResetRegistry();
} // namespace lwplatform::test
