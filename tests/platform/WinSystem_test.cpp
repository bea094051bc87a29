// Message boxes, memory, version and screen queries.
#include "platform/win32/WinFile.h"
#include "platform/win32/WinMemory.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinSystem.h"
#include "tests/support/MemoryMaps.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using namespace lwplatform;

// A hook sees the request as the caller made it, after null texts have been filled in: a null text
// becomes empty and a null caption becomes "Error". Its answer is returned as it is, even IDNO for
// a box that has only an OK button.
TEST(MessageBox, HookRecordsAndAnswers)
{
    std::vector<MessageBoxRequest> seen;
    // Installing a hook or presenter returns the one before it, which is put back at the end. Both
    // lambdas refer to locals of this test and must not stay installed after it.
    MessageBoxHandler previous = SetMessageBoxHook([&](const MessageBoxRequest& r) {
        seen.push_back(r);
        return IDNO;
    });
    EXPECT_EQ(MessageBoxA(nullptr, "Save changes?", "Lumidarwell", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OK), IDNO);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "Save changes?");
    EXPECT_EQ(seen[0].caption, "Lumidarwell");
    EXPECT_EQ(seen[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(seen[1].text, "");
    EXPECT_EQ(seen[1].caption, "Error");

    // The hook wins over a presenter; without the hook the presenter answers.
    int presented = 0;
    MessageBoxHandler oldPresenter = SetMessageBoxPresenter([&](const MessageBoxRequest&) {
        ++presented;
        return IDRETRY;
    });
    EXPECT_EQ(MessageBoxA(nullptr, "x", "y", MB_RETRYCANCEL), IDNO);
    EXPECT_EQ(presented, 0);
    // Only the hook is taken out; the presenter installed above stays and now gets the same box.
    SetMessageBoxHook(nullptr);
    EXPECT_EQ(MessageBoxA(nullptr, "x", "y", MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(presented, 1);
    SetMessageBoxPresenter(oldPresenter);
    SetMessageBoxHook(previous);
}

TEST(MessageBox, DefaultButtons)
{
    struct Case {
        UINT type;
        int answer;
    };
    // The default button is counted among the buttons of the box: with MB_YESNOCANCEL and
    // MB_DEFBUTTON3 the third of Yes, No and Cancel answers, so IDCANCEL. Icon bits in the type
    // make no difference.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
        {MB_YESNO | MB_DEFBUTTON3, IDYES}, // beyond the buttons: the first
        {MB_OK | MB_DEFBUTTON4, IDOK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultMessageBoxAnswer(c.type), c.answer) << c.type;
    // With neither hook nor presenter the box goes to standard error and answers its default.
    MessageBoxHandler hook = SetMessageBoxHook(nullptr);
    MessageBoxHandler presenter = SetMessageBoxPresenter(nullptr);
    // The capture is opened just around the call, so the text found can only come from this box.
    // The checks search for caption and message and leave the layout open.
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "Disk full", "Lumidarwell", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Lumidarwell"), std::string::npos);
    EXPECT_NE(err.find("Disk full"), std::string::npos);
    SetMessageBoxPresenter(presenter);
    SetMessageBoxHook(hook);
}

TEST(Memory, VirtualRegions)
{
    // 3145733 bytes, five more than a whole number of 4 KiB pages, so the region ends in a page
    // that is barely used.
    const SIZE_T size = 3 * 1048576 + 5;
    auto* p = static_cast<unsigned char*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(p, nullptr);
    bool zero = true;
    // The step is a little under 4096, so each full page is sampled, at a shifting offset. The
    // last sample is at 3143424, short of the five bytes on the final page, hence the separate
    // look at the last byte.
    for (SIZE_T i = 0; i < size; i += 4093)
        zero = zero && p[i] == 0;
    EXPECT_TRUE(zero && p[size - 1] == 0);
    std::memset(p, 0xAB, size);
    EXPECT_FALSE(VirtualFree(p, size, MEM_RELEASE)); // release takes size 0
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(VirtualFree(p + 4096, 0, MEM_RELEASE)); // and the region's start
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    // The region was released just above, so its start no longer names one.
    EXPECT_FALSE(VirtualFree(p, 0, MEM_RELEASE));

    // Reserve first, commit a part later.
    auto* r = static_cast<unsigned char*>(VirtualAlloc(nullptr, 1 << 20, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(r, nullptr);
    // The offset is on a page boundary, so the address comes back unchanged. The writes below
    // touch the first and the last of the 100 bytes and would crash if the commit had not made
    // them accessible.
    EXPECT_EQ(VirtualAlloc(r + 8192, 100, MEM_COMMIT, PAGE_READWRITE), r + 8192);
    r[8192] = 1;
    r[8192 + 99] = 2;
    EXPECT_EQ(VirtualAlloc(r + (2 << 20), 100, MEM_COMMIT, PAGE_READWRITE), nullptr); // outside the region
    // Decommitting gives back the page but keeps the reservation, so the region still has to be
    // released as a whole.
    EXPECT_TRUE(VirtualFree(r + 8192, 4096, MEM_DECOMMIT));
    EXPECT_TRUE(VirtualFree(r, 0, MEM_RELEASE));

    EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE), nullptr);
    // Rounding this size up to whole pages would run past the largest SIZE_T. The call has to
    // refuse it and not wrap round to a small region.
    EXPECT_EQ(VirtualAlloc(nullptr, ~SIZE_T{0} - 10, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

TEST(Memory, LargePageRegionsStartOnALargePageAndAskForHugePages)
{
    const SIZE_T size = 3 * 1048576 + 5;
    // 0 means that no large pages are on offer. The allocation must succeed even then; only the
    // checks of alignment and of the huge page request are left out.
    const SIZE_T large = GetLargePageMinimum();
    auto* p = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0] | p[size - 1], 0);
    if (large > 0) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % large, 0u);
        EXPECT_TRUE(lwtest::AskedForHugePages(p));
        // The region is whole large pages: its last byte lies in the same mapping.
        const SIZE_T whole = (size + large - 1) / large * large;
        // With large pages of 2 MiB, 3145733 bytes become two pages or 4194304 bytes, so this
        // writes byte 4194303, well beyond the size asked for.
        p[whole - 1] = 1;
        EXPECT_TRUE(lwtest::AskedForHugePages(p + whole - 1));
    }
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));

    // Switched off, the flag is ignored: small pages, no request.
    lwplatform::test::SetLargePagesAvailable(false);
    EXPECT_EQ(GetLargePageMinimum(), 0u);
    p = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE));
    // Switched back on before the pointer is checked, since a failing ASSERT leaves the test at
    // once and the setting would carry over to later tests.
    lwplatform::test::SetLargePagesAvailable(true);
    ASSERT_NE(p, nullptr);
    p[size - 1] = 1;
    EXPECT_FALSE(lwtest::AskedForHugePages(p));
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    // The switch must bring back the same size as before, not just some size.
    EXPECT_EQ(GetLargePageMinimum(), large);
}

// In a fresh process each: the heap's state is the process's own, and a second call finds the
// threshold already raised.
TEST(Memory, StartHeapGrowsOnceIntoStretchAskedForHugePages)
{
    // In this style the child process runs the test program afresh and does not go on from a fork,
    // so its heap has not been grown by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 8 MiB. With large pages of 2 MiB the check below accepts a growth of 6 MiB or more, which
    // leaves room for rounding to large pages.
    constexpr std::size_t kStart = 8u << 20;
    const std::size_t large = GetLargePageMinimum();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators keep no heap of the C library's";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the sanitizers' allocators keep no heap of the C library's";
#endif
#endif
    if (large == 0)
        GTEST_SKIP() << "the system offers no huge pages";
    // The child can report only through its exit code, so all findings are gathered into flags and
    // 0 means that each one held. sbrk(0) reads the end of the heap without moving it, which makes
    // the growth measurable.
    EXPECT_EXIT(
        {
            char* const before = static_cast<char*>(sbrk(0));
            PrepareStartHeap(kStart);
            char* const after = static_cast<char*>(sbrk(0));
            // The heap serves from the stretch: a block of a large page ends in it, and writing
            // it all grows the heap no further. (Asked first: reading the mappings allocates.)
            auto* block = static_cast<char*>(std::malloc(large));
            const bool inside = block && block + large > before && block + large <= after;
            if (block)
                std::memset(block, 1, large);
            std::free(block);
            const bool stayed = static_cast<char*>(sbrk(0)) == after;
            // Grown by about the size asked, all of the stretch asked for as huge pages.
            const bool grown = after - before >= static_cast<std::ptrdiff_t>(kStart - large);
            const bool asked = grown && lwtest::AskedForHugePages(before + large / 2) &&
                               lwtest::AskedForHugePages(after - 1);
            std::exit(grown && asked && inside && stayed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Switched off, the heap is left as it is.
    EXPECT_EXIT(
        {
            lwplatform::test::SetLargePagesAvailable(false);
            char* const before = static_cast<char*>(sbrk(0));
            PrepareStartHeap(kStart);
            std::exit(static_cast<char*>(sbrk(0)) == before ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Memory, ProcessHeap)
{
    HANDLE heap = GetProcessHeap();
    ASSERT_NE(heap, nullptr);
    auto* p = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 100));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    // The size told is the one asked for, not that of a block rounded up for alignment.
    EXPECT_EQ(HeapSize(heap, 0, p), 100u);
    bool zero = true;
    for (int i = 0; i < 100; ++i)
        zero = zero && p[i] == 0;
    EXPECT_TRUE(zero);
    // Filled with a value other than zero, so that after the resize the kept bytes can be told
    // from the added ones: byte 99 is still 7, while bytes 100 and 299 are zero.
    std::memset(p, 7, 100);
    p = static_cast<unsigned char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 300));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(HeapSize(heap, 0, p), 300u);
    EXPECT_EQ(p[99], 7);
    EXPECT_EQ(p[100], 0);
    EXPECT_EQ(p[299], 0);
    EXPECT_TRUE(HeapFree(heap, 0, p));
    EXPECT_TRUE(HeapFree(heap, 0, nullptr));
    // So near the top of the range that anything added to the size would overflow; the answer must
    // be null and not a block that is too small.
    EXPECT_EQ(HeapAlloc(heap, 0, ~SIZE_T{0} - 4), nullptr);
    // A request for zero bytes gives a real block of size 0, which has to be freed like any other.
    void* empty = HeapAlloc(heap, 0, 0);
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(HeapSize(heap, 0, empty), 0u);
    HeapFree(heap, 0, empty);
}

TEST(Memory, StatusUsesSixtyFourBitCounts)
{
    MEMORYSTATUSEX status{};
    // The length field is still zero here, and the call refuses a structure whose size has not
    // been filled in.
    EXPECT_FALSE(GlobalMemoryStatusEx(&status));
    status.dwLength = sizeof status;
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    EXPECT_GT(status.ullTotalPhys, 16ull << 20);
    EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
    EXPECT_LE(status.dwMemoryLoad, 100u);
    EXPECT_GE(status.ullTotalPageFile, status.ullTotalPhys);
    EXPECT_LE(status.ullAvailPageFile, status.ullTotalPageFile);
    // More than 32 bits can hold, so a count cut down to a DWORD on the way would fail here.
    EXPECT_GT(status.ullTotalVirtual, 0xFFFFFFFFull);
    EXPECT_LE(status.ullAvailVirtual, status.ullTotalVirtual);
}

TEST(System, VersionIsUnknownUnlessInjected)
{
    OSVERSIONINFOA v{};
    // Filled with a pattern first, so the zeros found afterwards must have been written by the
    // call. The size field is set after this, as the fill overwrites it too.
    std::memset(&v, 0x55, sizeof v);
    v.dwOSVersionInfoSize = sizeof v;
    ASSERT_TRUE(GetVersionExA(&v));
    EXPECT_EQ(v.dwMajorVersion, 0u);
    EXPECT_EQ(v.dwMinorVersion, 0u);
    EXPECT_EQ(v.dwPlatformId, 0u);
    EXPECT_EQ(v.dwBuildNumber, 0u);
    EXPECT_EQ(v.szCSDVersion[0], '\0');

    OSVERSIONINFOA xp{};
    xp.dwMajorVersion = 5;
    xp.dwMinorVersion = 1;
    xp.dwBuildNumber = 2600;
    xp.dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::strcpy(xp.szCSDVersion, "Service Pack 2");
    SetVersionInfoForTesting(&xp);
    OSVERSIONINFOA got{};
    got.dwOSVersionInfoSize = sizeof got;
    ASSERT_TRUE(GetVersionExA(&got));
    // The injected structure has 0 in its size field; the caller's own size must survive the copy,
    // and the next call with the same structure relies on it.
    EXPECT_EQ(got.dwOSVersionInfoSize, sizeof got);
    EXPECT_EQ(got.dwMajorVersion, 5u);
    EXPECT_EQ(got.dwBuildNumber, 2600u);
    EXPECT_STREQ(got.szCSDVersion, "Service Pack 2");
    SetVersionInfoForTesting(nullptr);
    ASSERT_TRUE(GetVersionExA(&got));
    EXPECT_EQ(got.dwMajorVersion, 0u);
    // Eight bytes cannot hold the structure, so the call has to fail without filling it.
    got.dwOSVersionInfoSize = 8;
    EXPECT_FALSE(GetVersionExA(&got));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(System, ScreenDefaultsAndReplaceableBackEnd)
{
    // Starts away from the origin, so that the zeros show the call has stored a position.
    POINT pt{5, 5};
    ASSERT_TRUE(GetCursorPos(&pt));
    EXPECT_EQ(pt.x, 0);
    EXPECT_EQ(pt.y, 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.left, 0);
    EXPECT_EQ(work.top, 0);
    EXPECT_EQ(work.right, 1024);
    EXPECT_EQ(work.bottom, 768);
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETWORKAREA, 0, nullptr, 0));

    // Nested cursor changes restore what was there before.
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(wait, nullptr);
    EXPECT_NE(arrow, wait);
    // A resource number passed as a pointer, as the IDC_ names are, but one that belongs to no
    // system cursor.
    EXPECT_EQ(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(12345))), nullptr);
    SetCursor(arrow);
    // SetCursor returns the cursor it replaces: outer becomes the arrow and inner the wait cursor.
    // Putting them back in reverse order goes through wait and ends at the arrow.
    HCURSOR outer = SetCursor(wait);
    HCURSOR inner = SetCursor(wait);
    SetCursor(inner);
    SetCursor(outer);
    EXPECT_EQ(GetCursor(), arrow);

    // Each answer differs from the defaults checked above, so a value that did not come from this
    // back end is noticed. Every metric except the monitor count is 1920.
    struct Big : ScreenBackend {
        POINT CursorPosition() override { return POINT{10, 20}; }
        int SystemMetric(int index) override { return index == SM_CMONITORS ? 2 : 1920; }
        RECT WorkArea() override { return RECT{0, 0, 1920, 1040}; }
    } big;
    ScreenBackend* previous = SetScreenBackend(&big);
    ASSERT_TRUE(GetCursorPos(&pt));
    EXPECT_EQ(pt.y, 20);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.bottom, 1040);
    // The back end is a local object, so it has to be taken out before the test returns. Null
    // brings the default screen of 1024 by 768 back.
    SetScreenBackend(nullptr);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    (void)previous;
}
