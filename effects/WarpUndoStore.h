// WarpUndoStore: undo and redo of whole warp strokes, kept in a temporary file. Each entry holds
// the stroke rectangle (4 int32, both ends included) and, for each of its rows from the top, the X
// values of its columns and then the Y values (float32), first as they were before the stroke
// (from the mesh's comparison copy), then as they are after it. At most 1000 entries; the oldest
// goes when a new stroke would be the 1001st.
//
// The file's positions are 32-bit: an entry that would reach past 2 GiB, and any failed write or
// read, puts the store in error, which disables undo and redo for good (strokes can still be made).
#pragma once

#include <cstdint>
#include <memory>

#include "effects/WarpMesh.h"

class GStream;

class WarpUndoStore {
public:
    static constexpr int kMaxEntries = 1000;

    // A new temporary file, nothing to undo, and the mesh's comparison copy taken. The store is in
    // error when the file cannot be created or the mesh is invalid.
    explicit WarpUndoStore(WarpMesh& mesh);
    // The same on a stream of the caller's (tests); null puts the store in error.
    WarpUndoStore(WarpMesh& mesh, std::unique_ptr<GStream> stream);
    ~WarpUndoStore();
    WarpUndoStore(const WarpUndoStore&) = delete;
    WarpUndoStore& operator=(const WarpUndoStore&) = delete;

    bool HasError() const { return error; }
    // The undo and redo buttons' states.
    bool CanUndo() const { return !error && count > 0 && index >= 0; }
    bool CanRedo() const { return !error && index < count - 1; }
    int GetIndex() const { return index; }
    int GetCount() const { return count; }

    // The end of a stroke: writes its entry after the current one (entries that could have been
    // redone are gone), then takes the mesh's comparison copy.
    void RecordStroke(const WarpRect& stroke);
    // Puts the "before" part of the current entry (undo) or the "after" part of the next one
    // (redo) into the mesh and takes the comparison copy; false, nothing changed, when that is not
    // possible.
    bool Undo();
    bool Redo();

private:
    bool WriteEntry(const WarpRect& stroke);
    bool ReadPart(std::int32_t position, bool after);
    void Fail();

    WarpMesh& mesh;
    std::unique_ptr<GStream> stream;
    int index = -1;
    int count = 0;
    std::int32_t positions[kMaxEntries + 1] = {};
    bool error = false;
};
