// GFileStream: a stream over a file of the platform file layer, unbuffered, with the position kept
// in memory. Throws GExFileStreamError from the constructor when the file cannot be opened.
#pragma once

#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GStream.h"
#include "platform/win32/WinTypes.h"

#include <memory>

class GFileStream : public GStream {
public:
    // openMode: 0 open existing, 1 create new (fails when it exists), 2 open always,
    // 3 open always and cut to size 0; other values as 0.
    // access: 0 read, 1 write, 2 read and write; other values read. Modes 1 and 3 raise access 0
    // to 2 (the stream's access byte keeps the value given).
    GFileStream(const GFileName& fileName, int openMode, int access);
    ~GFileStream() override;

    bool Seek(std::int32_t offset, int origin) override;
    std::int32_t Tell() const override { return m_pos; }
    int GetChar() override;
    int PutChar(int c) override;
    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    bool SetSize(std::int32_t size) override;
    bool HasError() const override { return m_error; }
    bool IsEof() const override { return m_eof; }
    bool Flush() override;
    std::int64_t BytesLeft() const override;

    // Flushes a stream opened for writing to the disk and closes; false when already closed, when
    // the flush fails (the stream is closed then) or when closing fails (the handle then stays).
    bool Close();
    // Close, then delete the file; the result is that of the deletion.
    bool CloseAndDelete();

    const GFileName& GetFileName() const { return m_fileName; }
    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }

protected:
    // For derived streams that choose the name and the sharing themselves: the stream starts closed.
    explicit GFileStream(unsigned char access);
    // Opens m_fileName; false (error flag set) on failure. shareMode is the platform's share mode.
    bool Open(int openMode, int access, DWORD shareMode);

    GFileName m_fileName;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    std::int32_t m_pos = 0;
    bool m_error = true;
    bool m_eof = false;
    bool m_writable = false;

    friend std::unique_ptr<GFileStream> OpenFileStream(const GFileName& fileName, int openMode, int access);
};

// Opens a stream, or null when the file cannot be opened (never an exception).
std::unique_ptr<GFileStream> OpenFileStream(const GFileName& fileName, int openMode, int access);
