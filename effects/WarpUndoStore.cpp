/*
 * Writes each stroke's rectangle and mesh values to a stream and copies them back on undo or redo.
 * Entry i starts at positions[i], index is the last applied entry or -1, and the slot after it
 * tells where the next entry is written. The old values come from the mesh's comparison copy, so
 * that copy must equal the mesh when a stroke begins; recording and each successful undo or redo
 * refresh it last.
 */
#include "effects/WarpUndoStore.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "libs/GCL/GTmpFileStream.h"

static_assert(std::endian::native == std::endian::little, "undo entries are written in memory order");

namespace {

constexpr std::int64_t kMaxPosition = 0x7FFFFFFF;

// Bytes of one part (before or after) of a rectangle's entry.
std::int64_t PartBytes(const WarpRect& r)
{
    // X and Y floats take 8 bytes a pixel, so 3 columns by 2 rows give 48. The 64-bit first factor
    // keeps the product from overflowing int.
    return std::int64_t{r.Rows()} * r.Columns() * 8;
}

std::unique_ptr<GStream> NewTempStream()
{
    try {
        return std::make_unique<GTmpFileStream>();
    } catch (const GExFileStreamError&) {
        return nullptr;
    }
}

} // namespace

WarpUndoStore::WarpUndoStore(WarpMesh& mesh) : WarpUndoStore(mesh, NewTempStream()) {}

// The error flag tests the member, which is initialised before it, because the parameter of the
// same name has already been moved from.
WarpUndoStore::WarpUndoStore(WarpMesh& mesh, std::unique_ptr<GStream> stream)
    : mesh(mesh), stream(std::move(stream)), error(!this->stream || !mesh.IsValid())
{
    mesh.SaveMeshCopy();
}

// Defined here because destroying the unique_ptr needs the complete GStream, which the header only
// declares.
WarpUndoStore::~WarpUndoStore() = default;

void WarpUndoStore::Fail()
{
    error = true;
}

void WarpUndoStore::RecordStroke(const WarpRect& stroke)
{
    if (!error) {
        if (index + 1 == kMaxEntries) {
            // Only the starts move down a slot; the entries stay where they are in the stream. The
            // newest entry's end becomes the new stroke's start.
            std::copy(positions + 1, positions + kMaxEntries + 1, positions);
            --index;
        }
        ++index;
        if (WriteEntry(stroke))
            count = index + 1;
        else
            Fail();
    }
    mesh.SaveMeshCopy();
}

bool WarpUndoStore::WriteEntry(const WarpRect& stroke)
{
    const std::int64_t end = std::int64_t{positions[index]} + 16 + 2 * PartBytes(stroke);
    if (end > kMaxPosition || !stream->Seek(positions[index], 0))
        return false;
    const std::int32_t head[4] = {stroke.left, stroke.top, stroke.right, stroke.bottom};
    if (stream->Write(head, sizeof head) != static_cast<std::int32_t>(sizeof head))
        return false;
    const int w = mesh.GetWidth();
    const auto cols = static_cast<std::int32_t>(stroke.Columns() * sizeof(float));
    for (const bool after : {false, true}) {
        const float* X = after ? mesh.MeshX() : mesh.CopyX();
        const float* Y = after ? mesh.MeshY() : mesh.CopyY();
        // Counting by Rows() instead of up to bottom writes nothing for a rectangle that is empty
        // only in its columns.
        for (int y = stroke.top; y < stroke.top + stroke.Rows(); ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * w + stroke.left;
            if (stream->Write(X + at, cols) != cols || stream->Write(Y + at, cols) != cols)
                return false;
        }
    }
    positions[index + 1] = static_cast<std::int32_t>(end);
    return stream->Tell() == end;
}

bool WarpUndoStore::ReadPart(std::int32_t position, bool after)
{
    std::int32_t head[4];
    if (!stream->Seek(position, 0) || stream->Read(head, sizeof head) != static_cast<std::int32_t>(sizeof head))
        return false;
    const WarpRect r{head[0], head[1], head[2], head[3]};
    // Only an empty rectangle or one inside the layer is an entry of ours.
    if (!r.IsEmpty() && (r.left < 0 || r.top < 0 || r.right >= mesh.GetWidth() || r.bottom >= mesh.GetHeight()))
        return false;
    const std::int64_t part = PartBytes(r);
    if (std::int64_t{position} + 16 + 2 * part > kMaxPosition)
        return false;
    // The stream stands just past the 16-byte rectangle, so a relative seek over the before part
    // reaches the after part.
    if (after && !stream->Seek(static_cast<std::int32_t>(part), 1))
        return false;
    // The whole part first, so a short read changes nothing.
    std::vector<float> values;
    try {
        values.resize(static_cast<std::size_t>(part / 4));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (part > 0 && stream->Read(values.data(), static_cast<std::int32_t>(part)) != part)
        return false;
    const int w = mesh.GetWidth(), cols = r.Columns();
    const float* v = values.data();
    for (int y = r.top; y < r.top + r.Rows(); ++y, v += 2 * cols) {
        const std::size_t at = static_cast<std::size_t>(y) * w + r.left;
        std::copy(v, v + cols, mesh.MeshX() + at);
        std::copy(v + cols, v + 2 * cols, mesh.MeshY() + at);
    }
    return true;
}

bool WarpUndoStore::Undo()
{
    if (!CanUndo())
        return false;
    if (!ReadPart(positions[index], false)) {
        Fail();
        return false;
    }
    // The undone entry stays in the stream, where Redo finds it at index + 1 until a new stroke
    // overwrites it.
    --index;
    mesh.SaveMeshCopy();
    return true;
}

bool WarpUndoStore::Redo()
{
    if (!CanRedo())
        return false;
    if (!ReadPart(positions[index + 1], true)) {
        Fail();
        return false;
    }
    ++index;
    mesh.SaveMeshCopy();
    return true;
}
