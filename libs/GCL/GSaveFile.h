// Writing a file so that a failure never loses the old one: the new content goes to a temporary
// file in the target's folder, which replaces the target only once it was written whole and is on
// the disk. The codecs' and documents' replacing writes go through these calls, which stand on the
// platform's replacing write (platform/win32/WinReplace.h); writers below imageio/ and KVNFCHost,
// which stands on the platform alone, use that one directly.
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
// ("~lw<process id>-<number>.tmp…") go when their process id no longer runs here.
#pragma once

#include <cstddef>
#include <memory>

#include "libs/GCL/GFileName.h"
#include "libs/GCL/GFileStream.h"

// Opens a stream, or null when the file cannot be opened (never an exception).
std::unique_ptr<GFileStream> OpenFileStream(const GFileName& fileName, int openMode, int access);

// The file a save to the name replaces: the name, or the end of its chain of symbolic links.
GFileName ReplacedFileOf(const GFileName& target);

// True when the file (the one a link points to) exists and may not be written: no write
// permission at all, or none for this process.
bool IsReadOnlyFile(const GFileName& fileName);

// Creates a new temporary file beside the replaced file exclusively (a name that exists is never
// reused or truncated) and returns the open stream and its name; null (and an empty name) on
// failure. Temporaries of processes that no longer run are deleted from that folder first. Over an
// existing file the temporary is readable by its owner only until it replaces the file.
std::unique_ptr<GFileStream> CreateTempBeside(const GFileName& target, GFileName& tempName);

// The temporary file (written and closed) replaces the target when ok: it takes the old file's
// permissions, owner and group, is flushed to the disk and renamed over the replaced file, whose
// folder is flushed then. When ok is false or a step before the rename fails, the temporary is
// deleted and the target stays as it was. True when the target holds the new content on the disk.
bool ReplaceWithTempFile(const GFileName& tempName, const GFileName& target, bool ok);

// Closes the temporary stream (a failed flush fails the save), then ReplaceWithTempFile.
bool CommitTempFile(std::unique_ptr<GFileStream> stream, const GFileName& tempName, const GFileName& target, bool ok);

// Replaces the file's content by the bytes by the steps above.
bool ReplaceFileContent(const GFileName& target, const void* bytes, std::size_t size);

// Why the last failed replacement of this thread failed: the host's error number (errno) of the
// first step that failed (ENOSPC for a full disk), 0 when no system call failed. Cleared by
// ClearReplaceError (ReplaceFileContent and GImage::Save clear it when they begin); a saver that
// writes the temporary file itself notes its own failure with NoteReplaceError (the first one
// noted stays).
int LastReplaceError();
void ClearReplaceError();
void NoteReplaceError(int hostError);
