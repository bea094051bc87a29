/*
 * Tests temporary file streams on real files in the temporary folder: the form of their names, the
 * deletion when a stream is destroyed, and the sweeps DeleteStale and DeleteOwn. Leftovers are
 * planted with a plain GFileStream, so they lie on disk with nobody holding them. A file in use is
 * played by a live stream, by a second handle opened without sharing, or by a forked child. The
 * sweeps act on the folder itself, so planted files are removed before a test ends, by a sweep or
 * by hand.
 */
#include "libs/GCL/GTmpFileStream.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"

#include "platform/win32/WinFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

#include <sys/wait.h>
#include <unistd.h>

namespace {

GFileName TempFolder()
{
    char dir[MAX_PATH + 1] = {};
    ::GetTempPathA(sizeof dir, dir);
    return GFileName(dir);
}

// A file left behind by an earlier run: created, written and closed.
GFileName MakeLeftover(const char* name)
{
    // The folder path ends with a backslash, as GetTempPathA delivers it, so the name can be
    // appended directly.
    GFileName path = TempFolder() + name;
    // The stream is local and ends with the function; a handle still open here would make the
    // leftover look like a file in use.
    GFileStream s(path, 3, 2);
    s.Write("old", 3);
    return path;
}

} // namespace

TEST(GTmpFileStream, NameFormAndLifeCycle)
{
    // Declared outside the block so that the names outlive the streams and can be checked after
    // their destruction.
    GFileName first, second;
    {
        GTmpFileStream a;
        GTmpFileStream b;
        first = a.GetFileName();
        second = b.GetFileName();
        EXPECT_NE(first, second);
        for (const GFileName* name : {&first, &second}) {
            EXPECT_EQ(name->GetPath(), TempFolder());
            // regex_match must cover the whole name: the prefix, exactly ten digits and the
            // suffix, as in ~lumidarwell0123456789.tmp.
            EXPECT_TRUE(std::regex_match(name->GetName().c_str(), std::regex("~lumidarwell[0-9]{10}\\.tmp")))
                << name->c_str();
            EXPECT_TRUE(name->FileExists());
        }
        EXPECT_TRUE(a.IsOk());
        EXPECT_EQ(a.GetAccess(), 2);
        EXPECT_EQ(a.Write("backup", 6), 6);
        // The write left the position at 6, so reading without going back would start at the end
        // of the file.
        ASSERT_TRUE(a.Seek(0, 0));
        char buf[6];
        EXPECT_EQ(a.Read(buf, 6), 6);
        // buf has no terminating zero; the length 6 bounds the copy before it is used as a C
        // string.
        EXPECT_EQ(GString("backup"), GString(std::string(buf, 6).c_str()));
    }
    EXPECT_FALSE(first.FileExists());
    EXPECT_FALSE(second.FileExists());
}

TEST(GTmpFileStream, FileIsDeletedEvenAfterAnEarlyClose)
{
    GFileName name;
    {
        GTmpFileStream s;
        name = s.GetFileName();
        EXPECT_TRUE(s.Close());
        // Closing alone keeps the file. The destructor has to delete it even though the stream is
        // no longer open.
        EXPECT_TRUE(name.FileExists());
    }
    EXPECT_FALSE(name.FileExists());
}

TEST(GTmpFileStream, MakeTempNameDrawsFreshNames)
{
    const GFileName a = GTmpFileStream::MakeTempName();
    const GFileName b = GTmpFileStream::MakeTempName();
    EXPECT_NE(a, b);
    EXPECT_TRUE(GTmpFileStream::IsTempFileName(a.GetName().c_str()));
    // Drawing a name creates no file; that is left to the stream.
    EXPECT_FALSE(a.FileExists());
}

TEST(GTmpFileStream, IsTempFileNameTable)
{
    struct Case {
        const char* name;
        bool matches;
    };
    // Each refused name breaks one part of the form: nine digits, eleven digits, a letter among
    // the digits, a longer or missing suffix, other text after the prefix, no tilde. Empty and
    // null names are refused too.
    const Case cases[] = {
        {"~lumidarwell0123456789.tmp", true},
        {"~LUMIDARWELL0123456789.TMP", true},  // names compare without case, as on Windows
        {"~lumidarwell012345678.tmp", false},
        {"~lumidarwell01234567890.tmp", false},
        {"~lumidarwell01234x6789.tmp", false},
        {"~lumidarwell0123456789.tmpx", false},
        {"~lumidarwell0123456789", false},
        {"~lumidarwell-notes.txt", false},
        {"lumidarwell0123456789.tmp", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GTmpFileStream::IsTempFileName(c.name), c.matches) << (c.name ? c.name : "(null)");
}

TEST(GTmpFileStream, DeleteStaleSparesHeldAndForeignFiles)
{
    const GFileName stale1 = MakeLeftover("~lumidarwell1111111111.tmp");
    const GFileName stale2 = MakeLeftover("~lumidarwell2222222222.tmp");
    // Shares the prefix but has no ten digits, so it shows that the sweep goes by the full form of
    // the name.
    const GFileName foreign = MakeLeftover("~lumidarwell-notes.txt");
    auto held = std::make_unique<GTmpFileStream>();
    ASSERT_EQ(held->Write("live", 4), 4);
    const GFileName heldName = held->GetFileName();

    GTmpFileStream::DeleteStale();

    EXPECT_FALSE(stale1.FileExists());
    EXPECT_FALSE(stale2.FileExists());
    EXPECT_TRUE(foreign.FileExists());
    ASSERT_TRUE(heldName.FileExists());
    ASSERT_TRUE(held->Seek(0, 0));
    char buf[4];
    EXPECT_EQ(held->Read(buf, 4), 4);  // the open stream still works on its file

    held.reset();
    EXPECT_FALSE(heldName.FileExists());
    // The sweep leaves this file alone, so the test has to remove it itself.
    EXPECT_TRUE(::DeleteFileA(foreign.c_str()));
}

// The end of a run: the files of streams still alive go, files of other instances stay, and the
// streams themselves can still be destroyed, as can new ones be made and used.
TEST(GTmpFileStream, DeleteOwnRemovesTheFilesOfStreamsStillAlive)
{
    auto first = std::make_unique<GTmpFileStream>();
    auto second = std::make_unique<GTmpFileStream>();
    ASSERT_EQ(first->Write("a", 1), 1);
    const GFileName firstName = first->GetFileName();
    const GFileName secondName = second->GetFileName();
    // A stream that ended before the sweep: its file is already gone when DeleteOwn runs.
    auto gone = std::make_unique<GTmpFileStream>();
    const GFileName goneName = gone->GetFileName();
    gone.reset();
    const GFileName others = MakeLeftover("~lumidarwell4444444444.tmp");
    // Share mode 0 keeps the file in use for as long as the handle is open, like a file of another
    // running instance.
    HANDLE held = ::CreateFileA(others.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    GTmpFileStream::DeleteOwn();

    EXPECT_FALSE(firstName.FileExists());
    EXPECT_FALSE(secondName.FileExists());
    EXPECT_FALSE(goneName.FileExists());
    EXPECT_TRUE(others.FileExists()) << "another instance's file";
    // These destructors run after their files were deleted and have to cope with that.
    first.reset();
    second.reset();
    GTmpFileStream fresh;
    EXPECT_EQ(fresh.Write("b", 1), 1);
    EXPECT_TRUE(fresh.GetFileName().FileExists());
    ::CloseHandle(held);
    EXPECT_TRUE(::DeleteFileA(others.c_str()));
}

// The program's main routine ends the foundation library last: that is where a run that ends
// normally loses its temporary files.
TEST(GTmpFileStream, TheLibrarysEndRemovesTheFilesOfLiveStreams)
{
    auto live = std::make_unique<GTmpFileStream>();
    const GFileName name = live->GetFileName();
    ASSERT_TRUE(name.FileExists());
    // Read before the library ends, because the handle is needed to start it again for the tests
    // that follow. The live stream is destroyed only at the end of the test, when the library is
    // up again.
    const HINSTANCE module = GetResourceModule();
    GclUninitialize();
    EXPECT_FALSE(name.FileExists());
    GclInitialize(module);
}

TEST(GTmpFileStream, DeleteStaleSparesAFileHeldByAnotherOpener)
{
    // Another instance holds its backup through its own handle without sharing.
    const GFileName name = MakeLeftover("~lumidarwell3333333333.tmp");
    HANDLE other = ::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    GTmpFileStream::DeleteStale();
    EXPECT_TRUE(name.FileExists());
    ::CloseHandle(other);
    GTmpFileStream::DeleteStale();
    EXPECT_FALSE(name.FileExists());
}

TEST(GTmpFileStream, DeleteStaleSparesAFileHeldByAnotherProcess)
{
    const GFileName name = MakeLeftover("~lumidarwell4444444444.tmp");
    // The ready pipe carries one status byte from the child. The release pipe carries no data:
    // closing its write end is the signal.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other instance: holds the file as its own temporary streams do, until told to stop.
        ::close(ready[0]);
        ::close(release[1]);
        HANDLE h = ::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        // The child reports by a byte because a failed assertion in its copy of the process would
        // not reach the parent's test.
        const char status = h != INVALID_HANDLE_VALUE ? 'y' : 'n';
        (void)!::write(ready[1], &status, 1);
        // Blocks until the parent closes its write end. The child closed its own copy above;
        // otherwise the read would never see the end of the pipe.
        char c;
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char status = 0;
    // Waits until the child has opened the file; without this the sweep could run before the file
    // is held.
    ASSERT_EQ(::read(ready[0], &status, 1), 1);
    ASSERT_EQ(status, 'y');

    GTmpFileStream::DeleteStale();
    EXPECT_TRUE(name.FileExists());

    ::close(release[1]);
    // The child must be gone before the second sweep, since its handle ends with it.
    int wstatus = 0;
    ::waitpid(child, &wstatus, 0);
    ::close(ready[0]);
    GTmpFileStream::DeleteStale();
    EXPECT_FALSE(name.FileExists());
}
