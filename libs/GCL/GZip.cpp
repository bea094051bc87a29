/*
 * Writes zip archives through minizip, with file access routed to Windows handles by callbacks.
 * Open prepares a temporary file through GSaveFile and lets minizip write there; AddFile resolves
 * a path against the base folder, derives the entry name and copies the data in blocks; Close
 * finishes the archive and commits the temporary to the target path. m_zip is non-null only
 * between a successful Open and the next Close, and m_save is set for the same span, so AddFile
 * fails outside it.
 */
#include "libs/GCL/GZip.h"

#include <cstdio>
#include <cstring>

#include <minizip/zip.h>

#include "libs/GCL/GFileName.h"
#include "libs/GCL/GFileStream.h"
#include "libs/GCL/GSaveFile.h"
#include "platform/win32/WinFile.h"

namespace {

// minizip's file functions over the platform's file handles: the archive is opened by its
// Windows path like every other file of the program.
voidpf ZCALLBACK ZipOpen(voidpf, const void* fileName, int mode)
{
    // CREATE_ALWAYS empties an existing file, which suits the reserved temporary; share mode 0
    // keeps other handles out while the archive is being written.
    const DWORD disposition = (mode & ZLIB_FILEFUNC_MODE_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING;
    HANDLE file = CreateFileA(static_cast<const char*>(fileName), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

uLong ZCALLBACK ZipRead(voidpf, voidpf stream, void* buffer, uLong size)
{
    DWORD done = 0;
    // ReadFile takes a 32-bit count, so a larger size is refused rather than cut.
    if (size > 0xFFFFFFFFul || !ReadFile(stream, buffer, static_cast<DWORD>(size), &done, nullptr))
        return 0;
    return done;
}

uLong ZCALLBACK ZipWrite(voidpf, voidpf stream, const void* buffer, uLong size)
{
    DWORD done = 0;
    if (size > 0xFFFFFFFFul || !WriteFile(stream, buffer, static_cast<DWORD>(size), &done, nullptr))
        return 0;
    return done;
}

ZPOS64_T ZCALLBACK ZipTell(voidpf, voidpf stream)
{
    LARGE_INTEGER zero{};
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(stream, zero, &position, FILE_CURRENT))
        return static_cast<ZPOS64_T>(-1);
    return static_cast<ZPOS64_T>(position.QuadPart);
}

long ZCALLBACK ZipSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    DWORD method = FILE_BEGIN;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        method = FILE_CURRENT;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        method = FILE_END;
    else if (origin != ZLIB_FILEFUNC_SEEK_SET)
        return -1;
    LARGE_INTEGER distance{};
    distance.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(stream, distance, nullptr, method) ? 0 : -1;
}

int ZCALLBACK ZipClose(voidpf, voidpf stream)
{
    return CloseHandle(stream) ? 0 : -1;
}

int ZCALLBACK ZipError(voidpf, voidpf)
{
    return 0;  // failed reads and writes already show in their counts
}

zlib_filefunc64_def PlatformFileFunctions()
{
    zlib_filefunc64_def functions{};
    functions.zopen64_file = ZipOpen;
    functions.zread_file = ZipRead;
    functions.zwrite_file = ZipWrite;
    functions.ztell64_file = ZipTell;
    functions.zseek64_file = ZipSeek;
    functions.zclose_file = ZipClose;
    functions.zerror_file = ZipError;
    return functions;
}

bool FileExists(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The DOS date of a zip entry covers 1980 to 2107; times outside are pinned to its ends.
tm_zip ZipTime(const SYSTEMTIME& time)
{
    tm_zip result{};
    // A zeroed time, as GetFileWriteTime leaves on failure, has year 0 and so becomes 1 January
    // 1980.
    if (time.wYear < 1980) {
        result.tm_year = 1980;
        result.tm_mday = 1;
        return result;
    }
    if (time.wYear > 2107) {
        // The order is second, minute, hour, day, month from 0, year. The seconds stop at 58
        // because DOS times count in steps of two.
        result = {58, 59, 23, 31, 11, 2107};
        return result;
    }
    result.tm_sec = time.wSecond;
    result.tm_min = time.wMinute;
    result.tm_hour = time.wHour;
    result.tm_mday = time.wDay;
    result.tm_mon = time.wMonth > 0 ? time.wMonth - 1u : 0u;
    result.tm_year = time.wYear;
    return result;
}

} // namespace

// Reads the time from the directory entry, without opening the file. Whenever time is given and
// the result is false, the structure is all zeros.
bool GetFileWriteTime(const char* path, SYSTEMTIME* time, bool local)
{
    if (!time)
        return false;
    std::memset(time, 0, sizeof *time);
    // A wildcard would find some other file.
    if (!path || !*path || std::strpbrk(path, "*?"))
        return false;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    FILETIME written = found.ftLastWriteTime;
    if (local && !FileTimeToLocalFileTime(&found.ftLastWriteTime, &written))
        return false;
    if (!FileTimeToSystemTime(&written, time)) {
        std::memset(time, 0, sizeof *time);
        return false;
    }
    return true;
}

GZip::GZip(const char* path, const char* baseFolder, bool append)
{
    if (path)
        Open(path, baseFolder, append);
}

GZip::~GZip()
{
    Close();
}

// Accepts 0 to 9, and 255 for zlib's default level (-1); other values leave the level as it was.
// AddFile passes the level for each entry, so a change affects the entries added afterwards.
bool GZip::SetCompressionLevel(unsigned char level)
{
    if (level <= 9) {
        m_level = level;
        return true;
    }
    if (level == 255) {
        m_level = -1;
        return true;
    }
    return false;
}

bool GZip::Open(const char* path, const char* baseFolder, bool append)
{
    // Finishes an archive still open, even when the new path is then refused.
    Close();
    if (!path || !*path)
        return false;

    char full[kMaxPath + 1];
    const DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
    // If the buffer is too small the call returns the size needed, which is above kMaxPath, so one
    // test covers both cases.
    if (length == 0 || length > kMaxPath)
        return false;
    const GFileName target(full);
    append = append && FileExists(full);

    GString base;
    // Null takes the archive's own folder as base; an empty string leaves the base empty, so
    // relative paths are opened from the current folder.
    if (!baseFolder) {
        base = target.GetPath();
    } else if (*baseFolder) {
        base = GFileName(baseFolder).WithSeparator();
    }
    if (base.GetLength() > kMaxPath)
        return false;

    // The archive's library opens the temporary by its name: the stream only reserves it.
    auto save = std::make_unique<GSaveFile>();
    // The stream must be closed before zipOpen2_64: ZipOpen asks for share mode 0 and would fail
    // while another handle is open.
    if (!save->Open(target) || save->TempName().GetLength() > kMaxPath || !save->Close())
        return false;
    const GString temp = save->TempName();
    if (append && !CopyFileA(full, temp.c_str(), FALSE))
        return false;
    zlib_filefunc64_def functions = PlatformFileFunctions();
    m_zip = zipOpen2_64(temp.c_str(), append ? APPEND_STATUS_CREATEAFTER : APPEND_STATUS_CREATE, nullptr, &functions);
    if (!m_zip)
        return false;
    // The save object is handed over only now; after a failure above m_zip is null and the object
    // counts as closed.
    m_save = std::move(save);
    m_baseFolder = base;
    m_filesAdded = 0;
    m_bytesRead = 0;
    return true;
}

// Calling it with nothing open succeeds. The destructor drops the result, so only an explicit call
// shows whether the archive was committed.
bool GZip::Close()
{
    if (!m_zip)
        return true;
    // zipClose writes the central directory, without which the file is no readable archive.
    bool ok = zipClose(static_cast<zipFile>(m_zip), nullptr) == ZIP_OK;
    m_zip = nullptr;
    // The archive's file functions close without flushing: the commit flushes the archive to the
    // disk before it replaces the old one (keeping its mode and links).
    if (!ok)
        m_save->Fail();
    ok = m_save->Commit();
    Abandon();
    return ok;
}

void GZip::Abandon()
{
    m_baseFolder.Clear();
    m_save.reset();
    m_filesAdded = 0;
    m_bytesRead = 0;
}

bool GZip::MakeFullPath(GString& path) const
{
    // A colon marks a path with a drive, which is used as it stands; others get the base folder in
    // front.
    if (path.Find(":") >= 0)
        return path.GetLength() <= kMaxPath;
    if (m_baseFolder.GetLength() + path.GetLength() > kMaxPath)
        return false;
    path = m_baseFolder + path;
    return true;
}

bool GZip::EntryName(const GString& path, bool flatten, GString& entry) const
{
    if (flatten) {
        // Keeps what follows the last separator; a path that ends in one gives an empty name,
        // refused below.
        int start = 0;
        for (int i = 0; i < path.GetLength(); ++i) {
            if (IsSeparator(path[i]))
                start = i + 1;
        }
        entry = path.Mid(start);
    } else if (path.Find(":") >= 0) {
        const int baseLength = m_baseFolder.GetLength();
        if (path.GetLength() < baseLength || path.Left(baseLength).CompareNoCase(m_baseFolder) != 0)
            return false;
        entry = path.Mid(baseLength);
    } else {
        entry = path;
        // Strips each leading "." folder: .\.\a.txt becomes a.txt.
        while (entry.GetLength() >= 2 && entry[0] == '.' && IsSeparator(entry[1]))
            entry = entry.Mid(2);
    }

    // Zip entries use "/"; a name must stay inside the folder it is extracted to.
    entry = entry.Replace("\\", "/");
    if (entry.IsEmpty() || entry[0] == '/' || entry.Find(":") >= 0)
        return false;
    const GStringVector pieces = entry.Split("/");
    for (const GString& piece : pieces) {
        // Whole pieces are compared, so a..b is allowed and sub/../x is refused.
        if (piece == "..")
            return false;
    }
    return true;
}

bool GZip::AddFile(const char* path, bool flatten)
{
    if (!m_zip || !path || !*path)
        return false;
    const GString given(path);
    if (!flatten && given.GetLength() >= 3 && given[0] == '.' && given[1] == '.' && IsSeparator(given[2]))
        return false;
    if (given.GetLength() > kMaxPath)
        return false;

    GString full(given);
    if (!MakeFullPath(full))
        return false;
    GString entry;
    if (!EntryName(given, flatten, entry))
        return false;

    zip_fileinfo info{};
    SYSTEMTIME written;
    GetFileWriteTime(full.c_str(), &written, true);
    info.tmz_date = ZipTime(written);
    // The attributes of the file that is read (a relative path as given would be looked up in
    // the current folder, not in the base folder).
    const DWORD attributes = GetFileAttributesA(full.c_str());
    info.external_fa = attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes;

    // Opened before the entry is begun, so an unreadable file adds nothing to the archive.
    HANDLE file = CreateFileA(full.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;

    zipFile zip = static_cast<zipFile>(m_zip);
    bool ok = zipOpenNewFileInZip(zip, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, m_level) ==
              ZIP_OK;
    if (ok) {
        ++m_filesAdded;
        char block[2048];
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(file, block, sizeof block, &got, nullptr)) {
                ok = false;
                break;
            }
            if (got == 0)
                break;
            m_bytesRead += got;
            if (zipWriteInFileInZip(zip, block, got) != ZIP_OK) {
                ok = false;
                break;
            }
        }
        // The entry is closed after a failed copy as well, so that minizip completes its header;
        // ok keeps the failure.
        if (zipCloseFileInZip(zip) != ZIP_OK)
            ok = false;
    }
    CloseHandle(file);
    return ok;
}
