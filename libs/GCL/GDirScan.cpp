/*
 * Walks a directory with the Win32 find functions, keeping one search handle and one record that
 * holds the current entry. Start and Next both fill the record and then let SkipDots move past
 * unwanted entries, so callers see only entries they asked for.
 */
#include "libs/GCL/GDirScan.h"

#include "platform/win32/WinFile.h"

#include <cstring>
#include <string>

// Defined here so that the header needs no Win32 find types.
struct GDirScan::FindRecord {
    WIN32_FIND_DATAA data{};
};

GDirScan::GDirScan(const GFileName& pattern, bool skipDots)
    : m_skipDots(skipDots), m_handle(INVALID_HANDLE_VALUE), m_record(std::make_unique<FindRecord>())
{
    Start(pattern);
}

GDirScan::~GDirScan()
{
    Close();
}

void GDirScan::Close()
{
    if (m_handle != INVALID_HANDLE_VALUE)
        FindClose(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    m_valid = false;
}

bool GDirScan::Start(const GFileName& pattern)
{
    Close();
    m_pattern = pattern;
    m_handle = FindFirstFileA(m_pattern.c_str(), &m_record->data);
    m_valid = m_handle != INVALID_HANDLE_VALUE;
    SkipDots();
    return m_valid;
}

bool GDirScan::Next()
{
    if (!m_valid)
        return false;
    if (!FindNextFileA(m_handle, &m_record->data)) {
        // The handle stays open at the end of the listing; Close releases it on the next Start or
        // on destruction.
        m_valid = false;
        return false;
    }
    SkipDots();
    return m_valid;
}

void GDirScan::SkipDots()
{
    if (!m_skipDots)
        return;
    // The loop ends on a real entry or when the listing runs out, so a folder holding only the dot
    // entries leaves the scan invalid.
    while (m_valid) {
        const char* name = m_record->data.cFileName;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
            return;
        if (!FindNextFileA(m_handle, &m_record->data))
            m_valid = false;
    }
}

GFileName GDirScan::GetFileName() const
{
    if (!m_valid)
        return GFileName();
    const char* name = m_record->data.cFileName;
    const std::string bounded(name, strnlen(name, sizeof m_record->data.cFileName));
    return GFileName(bounded.c_str());
}

bool GDirScan::IsDirectory() const
{
    return m_valid && (m_record->data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
