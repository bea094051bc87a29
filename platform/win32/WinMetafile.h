// Enhanced metafiles: a metafile made from its bytes, its header, playing it into a device
// context, and deleting it. The records are converted to a vector drawing and drawn through the
// DC's target (aliased, as GDI draws); the player knows the records the converter knows.
#pragma once

#include "platform/win32/WinTypes.h"

struct HENHMETAFILE__ {
    int unused;
};
using HENHMETAFILE = HENHMETAFILE__*;

using RECTL = RECT;
using SIZEL = SIZE;

constexpr DWORD EMR_HEADER = 1;
constexpr DWORD EMR_EOF = 14;
constexpr DWORD ENHMETA_SIGNATURE = 0x464D4520; // " EMF"

struct ENHMETAHEADER {
    DWORD iType;
    DWORD nSize;
    RECTL rclBounds; // device units, inclusive
    RECTL rclFrame;  // hundredths of a millimetre, inclusive
    DWORD dSignature;
    DWORD nVersion;
    DWORD nBytes;
    DWORD nRecords;
    WORD nHandles;
    WORD sReserved;
    DWORD nDescription;
    DWORD offDescription;
    DWORD nPalEntries;
    SIZEL szlDevice;
    SIZEL szlMillimeters;
};

// A metafile of the bytes (copied), or null when they are not one: the first record is a header
// with the signature, every record is at least 8 bytes, a multiple of 4 and inside the bytes, and
// an end-of-file record comes before the bytes end (what follows it is ignored).
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data);
// Copies the header record (at most size bytes of it) and returns the bytes copied; with a null
// header, the header record's size. 0 for a bad handle.
UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header);
// Draws the metafile into the rectangle (logical coordinates), its bounds stretched to fill it.
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect);
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);
