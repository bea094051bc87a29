/*
 * Reads and replaces files whole and converts text to and from zero-padded fixed fields.
 * ReplaceFile first has EnsureFolder make the target's folder, then leaves the writing to
 * ReplaceFileContent. Failures come back as false.
 */
#include "effects/FxDataFiles.h"

#include <cstring>
#include <memory>

#include "libs/GCL/GFileStream.h"
#include "libs/GCL/GSaveFile.h"
#include "platform/win32/WinFile.h"

namespace fxdata {

namespace {

} // namespace

bool ReadWholeFile(const GFileName& fileName, std::size_t maxBytes, std::vector<std::uint8_t>& bytes)
{
    std::unique_ptr<GFileStream> in = OpenFileStream(fileName, 0, 0);
    if (!in)
        return false;
    const std::int64_t size = in->BytesLeft();
    // Checked before the buffer is sized, so a refused file leaves the caller's bytes untouched; a
    // short read further down fails after they were replaced.
    if (size < 0 || static_cast<std::uint64_t>(size) > maxBytes)
        return false;
    bytes.assign(static_cast<std::size_t>(size), 0);
    return size == 0 || in->Read(bytes.data(), static_cast<std::int32_t>(size)) == size;
}

bool EnsureFolder(const GFileName& folder)
{
    GString path = folder;
    while (path.GetLength() > 0 && path[path.GetLength() - 1] == '\\')
        path = path.Left(path.GetLength() - 1);
    if (path.IsEmpty() || GFileName(path).DirExists())
        return !path.IsEmpty();
    // Each level from the top, so a missing parent is made before its child.
    for (int at = path.Find("\\", 1); at >= 0; at = path.Find("\\", at + 1)) {
        // For fx\a\b the loop makes fx and then fx\a; the last level has no backslash after it and
        // is made below the loop.
        const GFileName level = path.Left(at);
        if (!level.DirExists())
            ::CreateDirectoryA(level.c_str(), nullptr);
    }
    ::CreateDirectoryA(path.c_str(), nullptr);
    // The results of the create calls go unread, so a folder made meanwhile by another process
    // counts as success too.
    return GFileName(path).DirExists();
}

bool ReplaceFile(const GFileName& target, const std::vector<std::uint8_t>& bytes)
{
    if (!EnsureFolder(target.GetPath()) || bytes.size() > 0x7FFFFFFFu)
        return false;
    return ReplaceFileContent(target, bytes.data(), bytes.size());
}

GString FieldText(const std::uint8_t* field, std::size_t size)
{
    std::size_t n = 0;
    while (n < size && field[n] != 0)
        ++n;
    GString text;
    for (std::size_t i = 0; i < n; ++i)
        text += static_cast<char>(field[i]);
    return text;
}

bool PutFieldText(std::vector<std::uint8_t>& out, const GString& text, std::size_t size)
{
    const auto length = static_cast<std::size_t>(text.GetLength());
    // A field of 8 takes at most 7 characters; on failure nothing is appended to out.
    if (length + 1 > size)
        return false;
    out.insert(out.end(), text.c_str(), text.c_str() + length);
    out.insert(out.end(), size - length, 0);
    return true;
}

} // namespace fxdata
