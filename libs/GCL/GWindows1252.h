// The Windows-1252 character set: one byte per character, as text layers keep their characters.
// Program strings hold UTF-8; these convert between the two.
#pragma once

#include <cstdint>

#include "libs/GCL/GString.h"

// The Unicode code point of a Windows-1252 byte. The five bytes the set leaves unassigned (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters of the same value.
char32_t Windows1252ToUnicode(unsigned char c);

// The Windows-1252 byte of a code point; false when the set has no such character.
bool UnicodeToWindows1252(char32_t codePoint, unsigned char& out);

// The UTF-8 form of Windows-1252 bytes.
GString Windows1252ToUtf8(const char* text, int length);

// The Windows-1252 bytes of a UTF-8 text. Characters the set lacks and malformed UTF-8 sequences
// (each byte of them) are left out.
GString Utf8ToWindows1252(const GString& utf8);
