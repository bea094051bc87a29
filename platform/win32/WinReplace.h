// Replacing a file so that a failure never loses the old one: the new content is written whole to
// a temporary file beside the replaced file, flushed to the disk, given the old file's permissions
// (and its owner and group where this process may set them) and renamed over it; the folder is
// flushed then, so that the new name stays after a power loss. Every replacing write of the
// product ends in these calls (above the platform through libs/GCL/GSaveFile.h or directly).
//
// The replaced file is the one the name names, or, when that name is a symbolic link, the end of
// its chain of links (the link stays a link); a temporary for it is made in that file's folder.
// Names in Windows form go through the file layer's checks and test hooks (a write of the
// temporary is FileFault::Write, the rename FileFault::Rename); host paths are the INI engine's.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace lwplatform {

// The end of a host path's chain of symbolic links: the path itself when it is no link; empty for
// a loop or a link that cannot be read.
std::string FollowHostLinks(const std::string& host);

// The file a replacing write to the name (Windows form) replaces: the name itself, or the end of
// its chain of links in Windows form.
std::string ReplacedFileName(const std::string& name);

// The temporary (written and closed, in the replaced file's folder) replaces the file the target
// names by the steps above. On a failure before the rename the temporary is deleted and the target
// stays as it was. True when the target holds the new content on the disk; otherwise false, with
// the host's error number (errno) of the step that failed in hostError (0 when no system call
// failed, as for a test hook's fault) and the Windows error set.
bool ReplaceFileWithTemp(const std::string& tempName, const std::string& target, int& hostError);
bool ReplaceHostFileWithTemp(const std::string& tempHost, const std::string& targetHost, int& hostError);

// Writes the bytes to the temporary "<replaced file><tempSuffix>" (readable by its owner only
// while an existing file's content is replaced) and replaces the target with it. beforeReplace,
// when given, runs once the temporary is written and closed; false from it cancels the write (the
// temporary goes, the target stays). Failures as ReplaceFileWithTemp.
bool WriteFileReplacing(const std::string& target, std::string_view bytes, const char* tempSuffix, int& hostError,
                        const std::function<bool()>& beforeReplace = {});

// The mode a new file of this process gets (0666 less the umask), read without changing the umask.
unsigned DefaultHostFileMode();

// Whether a replacing write of the host file could replace it: the file it replaces (the end of its
// chain of links, or the name itself when the chain cannot be followed) must not be protected
// against change (immutable or append-only: not even the superuser's rename replaces it), and its
// folder must take a new file (the temporary). A file that does not exist counts as its folder
// does. `endFolder` receives that folder.
enum class HostReplaceState { Replaceable, FileProtected, FolderNotWritable };
HostReplaceState CheckHostFileReplaceable(const std::string& host, std::string* endFolder = nullptr);

} // namespace lwplatform
