// Value readers of the library's INI files: rectangles (any four integers), colours, flag words
// from flag names, integers, fields of delimited texts and point lists anchored to rectangle edges.
// Every reader takes a possibly null INI reader and answers the caller's default when the reader,
// the section, the key or the value is missing; values are read up to 511 characters.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/win32/WinTypes.h"

#include <vector>

class CKVIniFileReader;

// A point anchored to a rectangle: a negative x counts from the right edge (rightOffset), a negative
// y from the bottom edge (bottomOffset).
struct PointAnchorRecord {
    int x;
    int y;
    int rightOffset;
    int bottomOffset;
};

bool ReadRect(CKVIniFileReader* reader, const char* section, const char* key, RECT* output, const RECT* defaultRect);
COLORREF ReadColor(CKVIniFileReader* reader, const char* section, const char* key, COLORREF defaultColor);
DWORD ReadFlags(CKVIniFileReader* reader, const char* section, const char* key, DWORD defaultFlags);
// The OR of the flag names of the text with the library's flag table; the default without one.
DWORD ParseFlags(const char* text, DWORD defaultFlags);
// The base key's flags (or the default when it is absent), with the add key's flags ORed in and
// the remove key's flags cleared.
DWORD ReadFlagsWithChanges(CKVIniFileReader* reader, const char* section, const char* baseKey, const char* addKey,
                           const char* removeKey, DWORD defaultFlags);
int ReadInt(CKVIniFileReader* reader, const char* section, const char* key, int defaultValue);

// Four decimal integers separated by commas or blanks into the RECT fields in order; missing ones
// read as 0.
bool ParseFourInts(const char* text, RECT* output);
// Three decimal integers red, green, blue (each cut to 8 bits) as a Windows colour.
bool ParseColor(const char* text, COLORREF* output);
// Field n (from 1) of the text cut at every occurrence of the delimiter text; a text without the
// delimiter has no fields. The field goes to output cut to capacity - 1 characters and a NUL.
bool GetDelimitedField(const char* text, char* output, int capacity, const char* delimiter, int n);
bool GetDelimitedInt(const char* text, int* output, const char* delimiter, int n);
// Numbers separated by blanks, commas, semicolons or parentheses, in groups of four; an
// incomplete last group is dropped. Returns the number of records.
int ParsePointList(const char* text, std::vector<PointAnchorRecord>* list);
// Replaces the array in the slot (freed with free) by one point per record (allocated with
// malloc; the slot's owner frees it). 0 and no change for a null slot or an empty list.
int MakeAnchoredPoints(POINT** slot, const std::vector<PointAnchorRecord>& list, const RECT& rect);
