#include "libs/GCL/GSharedMemory.h"

#include "platform/ByteOrder.h"
#include "platform/win32/WinSync.h"

namespace {

// The creator makes the mutex just after the mapping: an attacher that comes in between waits a
// little for it rather than attaching without the lock.
HANDLE OpenBlockMutex(const GString& mutexName)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (HANDLE mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, mutexName.c_str()))
            return mutex;
        Sleep(5);
    }
    // The creator died before making it: make it ourselves, so users still exclude each other.
    return CreateMutexA(nullptr, FALSE, mutexName.c_str());
}

} // namespace

GSharedMemory::GSharedMemory(const GString& name, int userSize) : m_size(userSize), m_name(name)
{
    // The block must hold the count and the user area in a 32-bit size.
    if (userSize < 0 || userSize > 0x7FFFFFFF - 4)
        throw GExSharedMemory();
    const DWORD total = static_cast<DWORD>(userSize) + 4u;

    m_mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    if (!m_mapping) {
        m_mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, total, name.c_str());
        if (!m_mapping)
            throw GExSharedMemory();
        m_created = GetLastError() != ERROR_ALREADY_EXISTS;
    }

    // The view covers exactly what this object uses: an existing block that is smaller (made by
    // another build with a smaller record) fails here instead of being written past its end.
    m_view = static_cast<unsigned char*>(MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, total));
    if (!m_view) {
        CloseHandle(m_mapping);
        m_mapping = nullptr;
        throw GExSharedMemory();
    }

    const GString mutexName = name + "-Mutex";
    if (m_created) {
        m_mutex = CreateMutexA(nullptr, TRUE, mutexName.c_str());
        if (!m_mutex) {
            UnmapViewOfFile(m_view);
            CloseHandle(m_mapping);
            m_view = nullptr;
            m_mapping = nullptr;
            throw GExSharedMemory();
        }
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            // An attacher made the mutex first, so it is not ours yet and may already have counted
            // itself: take the mutex and add this attach to the count.
            WaitForSingleObject(m_mutex, INFINITE);
            lw::StoreLE32(m_view, lw::LoadLE32(m_view) + 1);
        } else {
            lw::StoreLE32(m_view, 1);
        }
        ReleaseMutex(m_mutex);
        return;
    }

    m_mutex = OpenBlockMutex(mutexName);
    if (m_mutex)
        WaitForSingleObject(m_mutex, INFINITE);
    lw::StoreLE32(m_view, lw::LoadLE32(m_view) + 1);
    if (m_mutex)
        ReleaseMutex(m_mutex);
}

GSharedMemory::~GSharedMemory()
{
    if (m_mutex)
        CloseHandle(m_mutex);
    if (m_view)
        UnmapViewOfFile(m_view);
    if (m_mapping)
        CloseHandle(m_mapping);
}

void* GSharedMemory::Lock()
{
    if (m_mutex)
        WaitForSingleObject(m_mutex, INFINITE);
    return m_view + 4;
}

void GSharedMemory::Unlock()
{
    if (m_mutex)
        ReleaseMutex(m_mutex);
}

std::uint32_t GSharedMemory::GetAttachCount()
{
    Lock();
    const std::uint32_t count = lw::LoadLE32(m_view);
    Unlock();
    return count;
}
