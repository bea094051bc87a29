// File mappings backed by the paging file: views, named mappings, stale and foreign host objects.
#include "platform/win32/WinSync.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks the file mapping calls for memory with no file of the caller's behind it, through
// handles, views and the files that named mappings keep on the host. The helpers build a name that
// carries the process id, so parallel runs do not meet, and they plant, find or remove the host
// files of that name. With them a test can stage the leftovers of a dead process or a file with
// too wide a mode. The named tests then follow a mapping's life: the host file must last as long
// as a handle or a view uses it, and be gone after the last one.
std::string UniqueName(const char* what)
{
    return std::string("lw-map-test-") + what + "-" + std::to_string(getpid());
}

// Where a named mapping of a plain name lives on the host.
std::string HostObject(const std::string& name)
{
    return lwplatform::NamedObjectFolder() + "/map." + name;
}

bool HostObjectExists(const std::string& name)
{
    struct stat st;
    return stat(HostObject(name).c_str(), &st) == 0;
}

// Leaves host files as a process that died while using the mapping would: contents, no locks.
void LeaveStaleObject(const std::string& name, std::size_t size, unsigned char fill, mode_t mode = 0600)
{
    // A named mapping has two host files, the object itself and a ".users" companion. The fill
    // goes into the object and the companion stays empty.
    for (const std::string& file : {HostObject(name), HostObject(name) + ".users"}) {
        const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
        ASSERT_GE(fd, 0);
        // The umask can take bits away from the mode given to open, and an existing file keeps its
        // old mode. fchmod sets the exact mode the test asks for.
        fchmod(fd, mode);
        if (file == HostObject(name)) {
            std::string bytes(size, static_cast<char>(fill));
            ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        }
        close(fd);
    }
}

// Results are ignored, so it does not matter whether one of the files is already gone.
void RemoveHostObject(const std::string& name)
{
    unlink(HostObject(name).c_str());
    unlink((HostObject(name) + ".users").c_str());
}

} // namespace

TEST(MappingUnnamed, ViewsShareZeroedMemoryAndOutliveTheHandle)
{
    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100000, nullptr);
    ASSERT_NE(m, nullptr);
    auto* a = static_cast<unsigned char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    // A size of 0 maps from the offset to the end. From 65536 that leaves 34464 of the 100000
    // bytes.
    auto* b = static_cast<unsigned char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 65536, 0));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[99999], 0);
    EXPECT_TRUE(CloseHandle(m));
    a[65536 + 7] = 42; // still mapped after the handle went
    // Index 7 of the second view is byte 65536 + 7 of the mapping, the byte just written through
    // the first view.
    EXPECT_EQ(b[7], 42);
    EXPECT_TRUE(UnmapViewOfFile(a));
    // The second unmapping of the same address must fail, and it must leave the other view
    // readable.
    EXPECT_FALSE(UnmapViewOfFile(a));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
    EXPECT_EQ(b[7], 42);
    EXPECT_TRUE(UnmapViewOfFile(b));
}

TEST(MappingUnnamed, CopyOnWriteViewKeepsItsChangesPrivate)
{
    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_WRITECOPY, 0, 4096, nullptr);
    ASSERT_NE(m, nullptr);
    // The copy view is the one that may be written under PAGE_WRITECOPY. Its changes go to private
    // pages, so the shared view still reads 0.
    auto* copy = static_cast<unsigned char*>(MapViewOfFile(m, FILE_MAP_COPY, 0, 0, 0));
    auto* shared = static_cast<unsigned char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(shared, nullptr);
    copy[10] = 5;
    EXPECT_EQ(shared[10], 0);
    EXPECT_EQ(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0), nullptr); // not a writable mapping
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    UnmapViewOfFile(copy);
    UnmapViewOfFile(shared);
    CloseHandle(m);
}

TEST(MappingUnnamed, RefusesBadRequests)
{
    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 200000, nullptr);
    ASSERT_NE(m, nullptr);
    // Offsets step by 65536, so 196608 is the third step and leaves 200000 - 196608 = 3392 bytes.
    // Asking for 4000 there is too much, while the 3392 mapped after the loop just fit. The fourth
    // step, 262144, lies beyond the end.
    const struct {
        DWORD offset;
        SIZE_T bytes;
        DWORD error;
    } cases[] = {
        {4096, 0, ERROR_MAPPED_ALIGNMENT}, // offsets go by 64 KiB
        {0, 200001, ERROR_ACCESS_DENIED},  // larger than the mapping
        {196608, 4000, ERROR_ACCESS_DENIED},
        {262144, 0, ERROR_ACCESS_DENIED}, // past the end
    };
    for (const auto& c : cases) {
        // Clearing the error first keeps the code of the previous case from satisfying this one.
        SetLastError(0);
        EXPECT_EQ(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, c.offset, c.bytes), nullptr) << c.offset << "+" << c.bytes;
        EXPECT_EQ(GetLastError(), c.error) << c.offset << "+" << c.bytes;
    }
    void* last = MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 196608, 3392); // exactly to the end
    EXPECT_NE(last, nullptr);
    UnmapViewOfFile(last);
    CloseHandle(m);

    // A size of zero means "as large as the file", and here there is no file to take a size from.
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, 0x40, 0, 16, nullptr), nullptr);
    EXPECT_EQ(MapViewOfFile(reinterpret_cast<HANDLE>(0x5), FILE_MAP_READ, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // Memory that cannot be had is refused when the mapping is made, not when it is touched.
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0x10000, 0, nullptr), nullptr);
}

TEST(MappingNamed, SecondCreateGetsTheSameMemoryAtItsSize)
{
    const std::string name = UniqueName("same");
    HANDLE first = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, name.c_str());
    ASSERT_NE(first, nullptr);
    // The last error is how a caller tells a new mapping (0) from one that was already there
    // (ERROR_ALREADY_EXISTS), since both calls return a valid handle.
    EXPECT_EQ(GetLastError(), 0u);
    HANDLE second = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 128, name.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE opened = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(GetLastError(), 0u);

    auto* a = static_cast<unsigned char*>(MapViewOfFile(first, FILE_MAP_ALL_ACCESS, 0, 0, 64));
    auto* c = static_cast<unsigned char*>(MapViewOfFile(opened, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(c, nullptr);
    // Seven bytes are the six letters and the terminator, so the other view can be read as a
    // string.
    std::memcpy(a, "shared", 7);
    EXPECT_STREQ(reinterpret_cast<char*>(c), "shared");
    // The mapping keeps the size it was made with.
    EXPECT_EQ(MapViewOfFile(second, FILE_MAP_ALL_ACCESS, 0, 0, 128), nullptr);
    UnmapViewOfFile(a);
    UnmapViewOfFile(c);
    CloseHandle(first);
    CloseHandle(second);
    // Two of the three handles are closed, and the one from OpenFileMappingA still holds the
    // object.
    EXPECT_TRUE(HostObjectExists(name));
    CloseHandle(opened);
    // The last user removed the host object; the name is free.
    EXPECT_FALSE(HostObjectExists(name));
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(MappingNamed, AViewKeepsANamedMappingAlive)
{
    const std::string name = UniqueName("view");
    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, name.c_str());
    auto* v = static_cast<unsigned char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(v, nullptr);
    v[3] = 9;
    // From here the view is the mapping's sole user, and that must be enough for the name to be
    // found again.
    CloseHandle(m);
    HANDLE again = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    ASSERT_NE(again, nullptr);
    auto* w = static_cast<unsigned char*>(MapViewOfFile(again, FILE_MAP_READ, 0, 0, 0));
    EXPECT_EQ(w[3], 9);
    UnmapViewOfFile(v);
    UnmapViewOfFile(w);
    CloseHandle(again);
    // Two views and a handle were given up in turn. The host object must go with the last of them,
    // whichever kind it is.
    EXPECT_FALSE(HostObjectExists(name));
}

TEST(MappingNamed, StaleObjectOfDeadUsersIsStartedAfresh)
{
    const std::string name = UniqueName("stale");
    // The fill of 0xAB makes old contents recognisable: a mapping that reused the leftovers would
    // not read as zero.
    LeaveStaleObject(name, 32, 0xAB);
    // Opening finds no live user: the leftovers are removed, not handed out.
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(HostObjectExists(name));

    LeaveStaleObject(name, 32, 0xAB);
    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, name.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), 0u); // created, not attached
    auto* v = static_cast<unsigned char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 64));
    ASSERT_NE(v, nullptr);
    // The new mapping has 64 bytes and the leftovers had 32, so the loop covers the old range as
    // well as the part beyond it.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(v[i], 0) << i;
    UnmapViewOfFile(v);
    CloseHandle(m);
    EXPECT_FALSE(HostObjectExists(name));
}

TEST(MappingNamed, ObjectOthersCouldReadIsRefused)
{
    const std::string name = UniqueName("foreign");
    // Mode 0644 lets other users read the file. Leftovers with mode 0600 are replaced, as the test
    // before shows, so here it is the mode that leads to the refusal.
    LeaveStaleObject(name, 16, 0, 0644);
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    RemoveHostObject(name);
}

TEST(MappingNamed, FileBackedMappingIsNotSupported)
{
    // A handle other than INVALID_HANDLE_VALUE asks for a mapping of a file. The value is made up,
    // so the test needs no open file.
    EXPECT_EQ(CreateFileMappingA(reinterpret_cast<HANDLE>(0x104), nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}
