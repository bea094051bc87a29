// The two brush file formats, read and written field by field, every integer 32-bit little-endian:
//
// Template file ("Brushes\brshs.dat": the templates delivered under the program folder, and the
// ones the user saved under the user's folder): no header, records one after another up to the
// end of the file:
//   name          64 bytes: characters, a zero byte, the rest zero-filled (at most 63 characters)
//   block         140 bytes: the brush's 35 parameters in block order (BrushParams)
//   tip mask      maskSide x maskSide bytes, row by row, 0 transparent to 255 opaque
//
// Tip file ("Brushes\brshp.dat" under the program folder), records one after another:
//   magic         "TBS" and a line feed
//   n             the tip's side
//   tip           n x n bytes, row by row
//
// Both files come from the user's folders and may be cut, hostile or from another program: every
// read is bounded by the bytes the file still holds and by the largest side a brush works with,
// and a record that does not fit ends the list, keeping the records before it.
#pragma once

#include <cstdint>
#include <vector>

#include "libs/GCL/GFileName.h"
#include "libs/GCL/GStream.h"
#include "libs/GCL/GString.h"
#include "tools/Brush.h"

namespace LW {

constexpr int kBrushNameBytes = 64;
constexpr int kBrushBlockBytes = BrushParams::kFieldCount * 4;
// The most tips the tip file gives.
constexpr int kMaxBrushTips = 256;

// One template record as the file holds it.
struct BrushTemplateRecord {
    GString name; // the characters before the name field's first zero byte (at most 64)
    BrushParams params;
    std::vector<std::uint8_t> mask; // params.maskSide squared bytes
};

// Reads the next template record. False at the end of the records: the end of the file, a record
// cut short, or one whose size (a zero size taking tipSide) or maskSide lies outside
// 1..Brush::kMaxSide; the stream's position is then undefined.
bool ReadBrushTemplateRecord(GStream& in, BrushTemplateRecord& record);

// Writes the brush as a template record: its name zero-filled to 64 bytes, its block and its tip
// mask (not the working tip). False when a write failed.
bool WriteBrushTemplateRecord(GStream& out, const Brush& brush);

// One tip of the tip file.
struct BrushTip {
    int side = 0;
    std::vector<std::uint8_t> bytes; // side x side
};

// Reads up to kMaxBrushTips tips. The list ends at the end of the file, at a record without the
// magic, and at a record whose side lies outside 1..Brush::kMaxSide or whose tip is cut short.
std::vector<BrushTip> ReadBrushTips(GStream& in);

// The tips of a tip file; none when it cannot be opened.
std::vector<BrushTip> ReadBrushTipFile(const GFileName& fileName);

// The two files under the program folder (through the tools' host): "Brushes\brshs.dat" and
// "Brushes\brshp.dat"; empty names without a program folder. The program folder's template file
// holds the delivered templates (and, written by an older version, the user's as well); the
// program only reads it.
GFileName BrushTemplateFileName();
GFileName BrushTipFileName();
// The template file of the user's folder, "Brushes\brshs.dat" under it: the templates the user
// saved. Empty without a user folder.
GFileName UserBrushTemplateFileName();

// The tips of the program folder's tip file: what the tip chooser lists.
std::vector<BrushTip> ReadProgramBrushTips();

} // namespace LW
