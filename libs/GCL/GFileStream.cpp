/*
 * Moves bytes between a caller's buffer and a Win32 file handle, with m_pos mirroring the handle's
 * own file pointer. The throwing constructor and OpenFileStream both open through Open, which
 * either leaves a usable handle or none. ReadFile and WriteFile start at the system's pointer, so
 * Seek sets that pointer and m_pos together, and Read and Write advance m_pos by the bytes really
 * moved. Positions stay within 0 to INT32_MAX.
 */
#include "libs/GCL/GFileStream.h"

#include "platform/win32/WinFile.h"

#include <cstdint>

namespace {

constexpr std::int64_t kMaxPosition = INT32_MAX;

// Mode 3 opens like mode 2; Open does the cut to size 0 afterwards.
DWORD CreationOf(int openMode)
{
    switch (openMode) {
    case 1: return CREATE_NEW;
    case 2:
    case 3: return OPEN_ALWAYS;
    default: return OPEN_EXISTING;
    }
}

DWORD DesiredAccessOf(int access)
{
    switch (access) {
    case 1: return GENERIC_WRITE;
    case 2: return GENERIC_READ | GENERIC_WRITE;
    default: return GENERIC_READ;
    }
}

} // namespace

GFileStream::GFileStream(const GFileName& fileName, int openMode, int access)
    : GStream(static_cast<unsigned char>(access)), m_fileName(fileName)
{
    if (!Open(openMode, access, FILE_SHARE_READ))
        throw GExFileStreamError();
}

GFileStream::GFileStream(unsigned char access) : GStream(access) {}

GFileStream::~GFileStream()
{
    Close();
}

bool GFileStream::Open(int openMode, int access, DWORD shareMode)
{
    // SetEndOfFile needs a handle with write access, so a read-only request with mode 3 could not
    // cut the file.
    if ((openMode == 1 || openMode == 3) && access == 0)
        access = 2;
    HANDLE h = ::CreateFileA(m_fileName.c_str(), DesiredAccessOf(access), shareMode, nullptr,
                             CreationOf(openMode), FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        m_error = true;
        return false;
    }
    // The handle is stored before SetSize runs, because Seek refuses to work on a stream that is
    // not open.
    m_handle = h;
    m_writable = access == 1 || access == 2;
    m_pos = 0;
    if (openMode == 3 && !SetSize(0)) {
        ::CloseHandle(m_handle);
        // Marks the stream closed, so the destructor does not close the same handle a second time.
        m_handle = INVALID_HANDLE_VALUE;
        m_error = true;
        return false;
    }
    m_pos = 0;
    m_error = false;
    return true;
}

bool GFileStream::Seek(std::int32_t offset, int origin)
{
    if (!IsOpen())
        return false;
    // The sum is formed in 64 bits so it cannot overflow before the range test: from 2147483000,
    // an offset of 1000 gives 2147484000, which is above 2147483647 and is refused.
    std::int64_t target;
    switch (origin) {
    case 0: target = offset; break;
    case 1: target = static_cast<std::int64_t>(m_pos) + offset; break;
    case 2: {
        LARGE_INTEGER size;
        if (!::GetFileSizeEx(m_handle, &size))
            return false;
        target = size.QuadPart + offset;
        break;
    }
    default: return false;
    }
    // Positions are 32-bit: a target past 2 GiB is refused rather than wrapped.
    if (target < 0 || target > kMaxPosition)
        return false;
    // A target beyond the end of the file is accepted here; SetSize relies on this to enlarge a
    // file as well as to shorten it.
    if (::SetFilePointer(m_handle, static_cast<LONG>(target), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER
        && ::GetLastError() != NO_ERROR)
        return false;
    m_pos = static_cast<std::int32_t>(target);
    return true;
}

int GFileStream::GetChar()
{
    unsigned char c;
    // The byte comes back as 0 to 255, so a stored 0xFF is not confused with the -1 for failure.
    return Read(&c, 1) == 1 ? c : -1;
}

int GFileStream::PutChar(int c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    return Write(&b, 1) == 1 ? c : -1;
}

std::int32_t GFileStream::Read(void* buffer, std::int32_t count)
{
    if (!IsOpen() || count <= 0)
        return 0;
    // The request is refused as a whole, not shortened, when its full length would carry the
    // position past the limit.
    if (static_cast<std::int64_t>(m_pos) + count > kMaxPosition)
        return 0;
    DWORD got = 0;
    if (!::ReadFile(m_handle, buffer, static_cast<DWORD>(count), &got, nullptr)) {
        if (::GetLastError() == ERROR_HANDLE_EOF)
            m_eof = true;
        return 0;
    }
    m_pos += static_cast<std::int32_t>(got);
    // Only a short read sets the flag. In a 10-byte file, Read of 10 returns 10 and leaves it
    // alone; the next Read gets 0 bytes and sets it.
    if (static_cast<std::int32_t>(got) < count)
        m_eof = true;
    return static_cast<std::int32_t>(got);
}

std::int32_t GFileStream::Write(const void* buffer, std::int32_t count)
{
    // Cleared before the checks, so even a refused write resets the end-of-file state.
    m_eof = false;
    if (!IsOpen() || count <= 0)
        return 0;
    if (static_cast<std::int64_t>(m_pos) + count > kMaxPosition)
        return 0;
    DWORD written = 0;
    if (!::WriteFile(m_handle, buffer, static_cast<DWORD>(count), &written, nullptr))
        return 0;
    m_pos += static_cast<std::int32_t>(written);
    return static_cast<std::int32_t>(written);
}

bool GFileStream::SetSize(std::int32_t size)
{
    // The file is cut or extended at the current pointer, hence the seek first; the position is
    // left at the new end.
    return Seek(size, 0) && ::SetEndOfFile(m_handle) != FALSE;
}

bool GFileStream::Flush()
{
    return IsOpen() && ::FlushFileBuffers(m_handle) != FALSE;
}

std::int64_t GFileStream::BytesLeft() const
{
    if (!IsOpen())
        return 0;
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(m_handle, &size))
        return -1;
    // A position past the end, possible after Seek, counts as nothing left rather than a negative
    // number.
    return size.QuadPart > m_pos ? size.QuadPart - m_pos : 0;
}

bool GFileStream::Close()
{
    if (!IsOpen())
        return false;
    m_eof = false;
    // What was written must be on the disk before the file counts as written: a failed flush
    // fails the close (the handle is closed all the same). A stream opened for reading has nothing
    // to flush.
    const bool flushed = !m_writable || Flush();
    if (!::CloseHandle(m_handle))
        return false;
    m_handle = INVALID_HANDLE_VALUE;
    return flushed;
}

bool GFileStream::CloseAndDelete()
{
    // The close comes first because a handle opened without delete sharing, as with
    // FILE_SHARE_READ alone, makes the deletion fail. The deletion is tried whatever Close
    // returns.
    Close();
    return ::DeleteFileA(m_fileName.c_str()) != FALSE;
}

std::unique_ptr<GFileStream> OpenFileStream(const GFileName& fileName, int openMode, int access)
{
    // As the constructor opens, without its exception: a file not there is common (the user's
    // files before they are first saved), and an exception costs more than the look for the file.
    std::unique_ptr<GFileStream> stream;
    try {
        // This constructor leaves the stream closed, so when Open fails the stream is destroyed
        // without a handle to release.
        stream.reset(new GFileStream(static_cast<unsigned char>(access)));
    } catch (const GExNoMemory&) {
        return nullptr;
    }
    stream->m_fileName = fileName;
    if (!stream->Open(openMode, access, FILE_SHARE_READ))
        return nullptr;
    return stream;
}
