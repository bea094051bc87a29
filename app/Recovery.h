// Unsaved pictures kept over a forced end of the program (a desktop logging out ends it without
// asking anybody): each is written whole into the per-user folder's "Recovery" folder, and the
// next start opens them again.
//
// A recovery file, integers little-endian: "LWRECOV1"; the picture's name (32-bit length, at most
// 32 KiB, then its bytes); its format (16-bit); its horizontal and vertical resolution (64-bit
// bit patterns of the doubles); then the picture stream (Picture.h), the whole picture with its
// layers and selection. Files are written to a temporary name and renamed, so a file of the
// folder is always whole.
#pragma once

#include "document/GImageFormat.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GString.h"

#include <memory>
#include <vector>

class GStream;

namespace LW {
class Picture;
}

namespace Recovery {

// The recovery folder (with its backslash) below the per-user folder; empty without one.
GFileName Folder();

// Writes the picture into a new file of the recovery folder (never over a file waiting there);
// false when it could not be kept.
bool Keep(const LW::Picture& picture, int index);

// The recovery files waiting, oldest name first.
std::vector<GFileName> Waiting();

// Why a recovery file was not read back.
enum class RestoreFault {
    None,
    Unreadable, // the file could not be opened, or its picture not read, now: memory short, a
                // passing fault, or damage in the picture (a later start tries again)
    NoMemory,   // the picture did not fit into memory now
    Damaged,    // the file holds no recovery data (damaged or foreign): it never will be read
};

// A picture read back from a stream holding a recovery file: named and of the format it had, and
// modified; null when the stream holds none (a damaged or foreign file is never trusted further)
// or its picture cannot be read now; `fault` (may be null) tells which.
std::unique_ptr<LW::Picture> Read(GStream& stream, RestoreFault* fault = nullptr);
// The name stored in a recovery file, without reading the picture; empty when it holds none.
GString StoredName(const GFileName& file);
// Reads a recovery file (Read); a file that cannot be opened is Unreadable.
std::unique_ptr<LW::Picture> Restore(const GFileName& file, RestoreFault* fault = nullptr);

// A file kept at an earlier end that could not be replaced at a later one (a full disk) holds an
// older state of its picture than the one the program had: renamed so that its next start says
// so ("<name>-older.lwr"). Returns the file's name now (the old one when it could not be renamed).
GFileName MarkOlder(const GFileName& file);
// Whether a recovery file was marked as holding an older state.
bool IsOlder(const GFileName& file);

} // namespace Recovery
