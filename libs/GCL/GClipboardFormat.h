// Clipboard formats by a small id, and helpers shared by drag and drop and the clipboard.
// Positive ids are the program's own formats, registered by name; negative ids stand for standard
// formats: -1 text (CF_TEXT), -2 bitmap (CF_BITMAP), -3 device-independent bitmap (CF_DIB), -4 a
// list of files (CF_HDROP).
#pragma once

#include "libs/GCL/GString.h"
#include "platform/com/Ole.h"

using GClipboardFormat = signed char;

constexpr GClipboardFormat GCF_TEXT = -1;
constexpr GClipboardFormat GCF_BITMAP = -2;
constexpr GClipboardFormat GCF_DIB = -3;
constexpr GClipboardFormat GCF_FILES = -4;
// The program's own layer format, "Lumidarwell Layer 1.0".
constexpr GClipboardFormat GCF_LAYER = 1;

// RegisterClipboardFormatA(name): false when it gives 0; else the number is kept for the id
// (replacing an earlier one).
bool RegisterClipboardFormatId(GClipboardFormat id, const GString& name);
// The number kept for the id; 0 when it was never registered. Negative ids answer nothing here.
unsigned GetClipboardFormatNumber(GClipboardFormat id);

// A request for the format through global memory: no target device, content aspect, index -1.
// Negative ids give CF_TEXT, CF_BITMAP, CF_DIB, CF_HDROP; others the registered number.
FORMATETC MakeFormatEtc(GClipboardFormat id);

// A new fixed block of the same size with a copy of the bytes; null when the handle is null or
// the allocation fails.
HGLOBAL DuplicateGlobal(HGLOBAL memory);

// With Ctrl down (MK_CONTROL) the allowed copy effect, else with Shift down (MK_SHIFT) the allowed
// move effect, else none; when that is none: move if allowed, else copy if allowed, else none.
DWORD ChooseDropEffect(DWORD keyState, DWORD allowed);
