// Private-profile (INI) files. Sections and keys are matched case-insensitively, the first match
// wins and key order is kept. Values are trimmed, one matching pair of surrounding quotes ('' or
// "") is stripped, and a value is read as at most 4093 characters. Writes go through at once: the
// whole file is written to a temporary file in the same folder and renamed over the old one, with
// CRLF line ends (LF and CRLF are both read) and the UTF-8 byte-order mark the file began with, if
// any (a mark at the start is not part of the first line). Section names, keys and values containing CR or LF
// are refused (the write fails with ERROR_INVALID_PARAMETER). A file name without a folder lives in
// the Windows folder, as on Windows.
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The value of a key, or the default (trailing blanks removed; null is ""). A null key gives the
// section's key names and a null section the section names, each NUL-terminated with one more NUL
// at the end. Returns the characters copied without the final NUL; a cut value returns size - 1, a
// cut list size - 2.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR returned, DWORD size,
                               LPCSTR fileName);
// The leading decimal number of the value ("12px" is 12, "abc" 0); the default when the key is
// missing or its value empty.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
// "key=value" entries of a section, as a NUL-terminated list with a final NUL.
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR returned, DWORD size, LPCSTR fileName);
DWORD GetPrivateProfileSectionNamesA(LPSTR returned, DWORD size, LPCSTR fileName);
// A null value deletes the key, a null key deletes the section; the file and the section are
// created on the first write.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// Replaces the keys of a section with the "key=value" list (NUL-separated, final NUL); a null list
// deletes the section.
BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR keyValues, LPCSTR fileName);

namespace lwplatform {

// Gives several keys of one section their values in one change of the file, as many calls of
// WritePrivateProfileStringA with values would one after the other (the file is replaced once, and
// only when a value changed). Nothing is written when a name or a value is refused.
BOOL WritePrivateProfileStrings(LPCSTR section, const std::vector<std::pair<std::string, std::string>>& values,
                                LPCSTR fileName);

// What a settings file holds, told before a program takes its settings from it: the profile
// functions read whatever they can and would rewrite a damaged file with the settings the program
// falls back to.
enum class ProfileFileState {
    Missing,    // no file of that name
    Readable,   // a settings file
    Unreadable, // it cannot be read: no permission, an error while reading, not a regular file, or
                // larger than any settings file (the profile functions read none of it)
    Damaged,    // not text of settings: a control character other than tab, CR and LF (a block of
                // zeros written by a crash), a line that is neither blank, a comment (';' or '#'), a
                // whole section header ("[...]") nor a "key=value" line, or a key before the first
                // section (a file cut off in the middle of a line mostly ends in such a line)
};
// `why` (may be null) gets the host's error number of an unreadable file (0 when none).
ProfileFileState CheckProfileFile(const std::string& hostPath, int* why = nullptr);

// While one lives on a thread, that thread's profile reads read each file once, by the name it is
// given, and answer later reads of that name from what they read: settings read in one go (a
// window's, as it is made) cost one reading of the file instead of one per value. A profile write
// of the thread (and the flush request) forgets what was kept; changes made by other threads or
// programs meanwhile are seen once the outermost scope has ended. Scopes nest.
class ProfileReadScope {
public:
    ProfileReadScope();
    // A scope whose reads of `fileName` (by that name) are answered from `text` as they would be
    // from a file holding it: for a caller that has read the file itself, once and within a bound
    // of its own. The text answers until the scope ends or a write of the thread forgets it.
    ProfileReadScope(const std::string& fileName, std::string_view text);
    ~ProfileReadScope();
    ProfileReadScope(const ProfileReadScope&) = delete;
    ProfileReadScope& operator=(const ProfileReadScope&) = delete;

private:
    std::string m_given; // the name answered from a given text (empty: none)
};

} // namespace lwplatform
