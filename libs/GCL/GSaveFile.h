// Writing a file so that a failure never loses the old one: the new content goes to a temporary
// file in the target's folder (a GSaveFile stream), which replaces the target only once it was
// written whole and is on the disk. Every replacing write of the product above the platform goes
// through this stream, which stands on the platform's replacing write
// (platform/win32/WinReplace.h); KVNFCHost, which stands on the platform alone, and the INI engine
// of the platform use that one directly.
//
// The replaced file is the one a save names, or, when that name is a symbolic link, the file the
// link points to (the link stays a link). The new file keeps the old one's permissions, and its
// owner and group where this process may set them. A file with several names (hard links) is
// written in place instead, so that all its names show the new content; a copy of the original
// is kept beside it until the new content is on the disk (see GSaveFile.cpp).
//
// Temporary files are named "~lw-<host>-<boot>-<process id>-<number>.tmp[.<extension>]" (host
// and boot: eight hex digits naming the machine and its current boot). One that a killed or
// crashed save left behind is deleted by the next save into its folder once it is known to be
// stale: its process no longer runs on this machine and boot, or it is of an earlier boot, or it is
// another machine's and older than any save lasts (a folder shared by several machines never
// loses a file of a save still under way elsewhere). Temporaries of older versions
// ("~lw<process id>-<number>.tmp…") go when their process id no longer runs here. The copy of an
// original that a killed in-place write left ("….bak…") is settled by that same next save: put
// back into the file when the kill cut the write short, deleted when the file was not written yet
// or was written whole, and kept when the file was changed otherwise since, or when the save is one
// of that cut file itself (its picture may have been read from the cut file): no save deletes the
// only whole copy of the original, and FindInterruptedSave finds it for the next open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "libs/GCL/GFileName.h"
#include "libs/GCL/GFileStream.h"

// A replacing write as a stream:
//
//   GSaveFile out;
//   if (!out.Open(target)) ... out.Error() tells why
//   out.Write(...)            (or a writer's own failure: out.Fail(errno))
//   if (!out.Commit()) ...    the target is as it was; out.Error() tells why
//
// Open makes the temporary beside the replaced file (stale temporaries of that folder go first).
// Commit closes it (a failed flush fails the save) and has it replace the target: flushed, given
// the old file's mode, owner and group, renamed over it and the folder flushed; a file with several
// names is written in place. Any failure before (a write that fell short, Fail, a failed close)
// makes Commit cancel instead. Cancel deletes the temporary and leaves the target as it was; the
// destructor of a stream neither committed nor cancelled cancels. A writer that opens the file by
// its name (TempName) closes the stream first (Close) and commits it when done.
class GSaveFile : public GFileStream {
public:
    GSaveFile();
    ~GSaveFile() override;

    // Starts a replacing write of the target; false (Error tells why) when no temporary could be
    // made. A stream still pending is cancelled first.
    bool Open(const GFileName& target);

    std::int32_t Write(const void* buffer, std::int32_t count) override;
    bool SetSize(std::int32_t size) override;

    // A failure of the writer's own (a codec's library, an encoder): the save will not replace the
    // target. hostError is the host's error number when there is one (the first one noted stays).
    void Fail(int hostError = 0);

    // True when the target holds the new content on the disk. False when nothing is pending, when
    // a write failed, or when a step of the replacement failed: the temporary is gone then and the
    // target as it was.
    bool Commit();
    // Deletes the temporary; the target stays as it was.
    void Cancel();

    // True between a successful Open and the Commit or Cancel that ends it.
    bool IsPending() const { return m_pending; }
    bool HasFailed() const { return m_failed; }
    // Why Open or Commit failed: the host's error number (errno) of the first step that failed
    // (ENOSPC for a full disk); 0 when none failed or no system call failed.
    int Error() const { return m_hostError; }
    const GFileName& Target() const { return m_target; }
    const GFileName& TempName() const { return m_fileName; }

private:
    void Note(int hostError);

    GFileName m_target;
    bool m_pending = false;
    bool m_failed = false;
    int m_hostError = 0;
};

// The file a save to the name replaces: the name, or the end of its chain of symbolic links.
GFileName ReplacedFileOf(const GFileName& target);

// A save of the file (one with several names, written in place) that was cut off: the host path
// of the whole copy of the original it left beside the file, when the save's process has ended
// and the file does not hold the original; empty when there is none. The copy is never deleted by
// a later save while the file differs from it.
std::string FindInterruptedSave(const GFileName& file);
// Puts the whole copy of an interrupted save back into the file (for all its names) and then
// deletes the copy; false (the copy kept) when there was none or it could not be put back.
bool PutBackInterruptedSave(const GFileName& file);

// True when the file (the one a link points to) exists and may not be written: no write
// permission at all, or none for this process.
bool IsReadOnlyFile(const GFileName& fileName);

// Replaces the file's content by the bytes through a GSaveFile.
bool ReplaceFileContent(const GFileName& target, const void* bytes, std::size_t size);

// Why the last failed replacement of this thread failed, as GSaveFile::Error, for callers that
// learn of a failure far from its stream (a codec's save reported by status). Cleared by
// ClearReplaceError and by GSaveFile::Open; every failure a GSaveFile notes is noted here too
// (the first one noted stays).
int LastReplaceError();
void ClearReplaceError();
void NoteReplaceError(int hostError);
