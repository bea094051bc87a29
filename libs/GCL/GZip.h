// GZip: writes zip archives (deflate) of files named relative to a base folder.
//
// The archive is built in a save-file stream (libs/GCL/GSaveFile.h) that replaces the target when
// it is closed, so a failed or abandoned archive never replaces an existing file. All file
// access goes through the program's file layer. Entry names are stored with "/" as the zip
// format requires; names that would reach outside the extraction folder (a ".." element, a
// leading separator, a drive) are refused. Paths are Windows paths of at most 260 characters.
// Every failure is a false result; nothing is shown.
#pragma once

#include "libs/GCL/GString.h"
#include "platform/win32/WinTypes.h"

#include <memory>

class GSaveFile;

class GZip {
public:
    static constexpr int kMaxPath = 260;

    // With a path, opens it at once (see Open); the compression level starts as the library's
    // default.
    explicit GZip(const char* path = nullptr, const char* baseFolder = nullptr, bool append = false);
    virtual ~GZip();

    GZip(const GZip&) = delete;
    GZip& operator=(const GZip&) = delete;

    // 0 to 9 select that deflate level, 255 the library's default; other values are refused and
    // keep the level.
    bool SetCompressionLevel(unsigned char level);
    // The deflate level of files added from now on; -1 is the library's default.
    int GetCompressionLevel() const { return m_level; }

    // Closes any open archive, then starts a new one at path (made absolute). Without append the
    // archive replaces the file on Close; with append (dropped when the file does not exist) the
    // archive follows the file's existing bytes. Base folder: null takes the archive's folder, a
    // non-empty one is used with a trailing backslash, an empty one means none.
    bool Open(const char* path, const char* baseFolder, bool append);
    // Finishes the archive and commits it over the target; true when nothing was open or all went
    // well. The base folder and the counters are cleared in every case.
    bool Close();
    bool IsOpen() const { return m_zip != nullptr; }

    // Adds one file. Its entry name: with flatten, the file's name and extension; otherwise a
    // path with a drive must lie in the base folder and is named by the rest, a relative path by
    // itself (without a leading ".\"; a leading "..\" is refused). The archive stays open after a
    // failure; a read that fails part-way leaves the entry with the bytes read so far.
    bool AddFile(const char* path, bool flatten);

    // A path without a drive (no ":") is prefixed with the base folder in place; false, leaving
    // the path alone, when the result would be longer than kMaxPath.
    bool MakeFullPath(GString& path) const;

private:
    bool EntryName(const GString& path, bool flatten, GString& entry) const;
    void Abandon();

    void* m_zip = nullptr;       // the minizip archive; null when none is open
    GString m_baseFolder;        // empty, or ending with a backslash
    int m_filesAdded = 0;        // since the archive was opened
    long long m_bytesRead = 0;   // read from the added files since the archive was opened
    int m_level = -1;            // 0 to 9, or -1 for the library's default
    std::unique_ptr<GSaveFile> m_save; // the archive's replacing write until Close
};

// The file's last-write time, in local time when asked. The time is cleared first; false when
// the file cannot be found.
bool GetFileWriteTime(const char* path, SYSTEMTIME* time, bool local);
