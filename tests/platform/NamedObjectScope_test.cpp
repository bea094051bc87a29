// Named objects and message sockets are scoped by the profile folder, so the processes of two
// tests (and a test and the user's own running program) never find each other.
#include "platform/win32/WinRemoteMessage.h"
#include "platform/win32/WinSync.h"

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

// Sets LW_PROFILE_DIR for the object's life (unset for null) and restores it after.
class ProfileAs {
public:
    explicit ProfileAs(const char* folder)
    {
        const char* old = std::getenv("LW_PROFILE_DIR");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        if (folder)
            setenv("LW_PROFILE_DIR", folder, 1);
        else
            unsetenv("LW_PROFILE_DIR");
    }
    ~ProfileAs()
    {
        if (m_had)
            setenv("LW_PROFILE_DIR", m_old.c_str(), 1);
        else
            unsetenv("LW_PROFILE_DIR");
    }

private:
    bool m_had = false;
    std::string m_old;
};

HANDLE CreateNamed(const char* name)
{
    return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, name);
}

} // namespace

TEST(NamedObjectScope, EachProfileFolderHasItsOwnScope)
{
    std::string a, b, none;
    {
        ProfileAs profile("/tmp/lw-scope-a");
        a = lwplatform::NamedObjectScope();
    }
    {
        ProfileAs profile("/tmp/lw-scope-b");
        b = lwplatform::NamedObjectScope();
    }
    {
        ProfileAs profile(nullptr);
        none = lwplatform::NamedObjectScope();
    }
    EXPECT_EQ(a.size(), 17u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(none.empty());
}

// In the second process: whether the named mapping is found, reported as "found" or "missing".
LW_CHILD_TEST(NamedObjectScopeChild, Look)
{
    const auto job = lwtest::ChildJobFrom("LW_SCOPE_CHILD");
    ASSERT_TRUE(job);
    HANDLE found = OpenFileMappingA(FILE_MAP_READ, FALSE, job->name.c_str());
    lwtest::WriteToParent(found ? "found\n" : "missing\n");
    if (found)
        CloseHandle(found);
}

TEST(NamedObjectScope, ProcessesOfAnotherProfileDoNotFindTheObjects)
{
    const std::string name = "lw-scope-test-" + std::to_string(getpid());
    HANDLE mine = CreateNamed(name.c_str());
    ASSERT_TRUE(mine);
    {
        lwtest::ChildProcess same("LW_SCOPE_CHILD", "NamedObjectScopeChild.Look", "look", name);
        EXPECT_EQ(same.ReadLine(), "found");
    }
    {
        // A process started with another profile folder (as another test's program would be).
        ProfileAs other("/tmp/lw-test-scope-other");
        lwtest::ChildProcess foreign("LW_SCOPE_CHILD", "NamedObjectScopeChild.Look", "look", name);
        EXPECT_EQ(foreign.ReadLine(), "missing");
    }
    CloseHandle(mine);
}

TEST(NamedObjectScope, MessageSocketsLiveInTheProfilesPrivateFolder)
{
    const std::string folder = lwplatform::MessageSocketFolder();
    ASSERT_FALSE(folder.empty());
    const std::string scope = lwplatform::NamedObjectScope();
    ASSERT_FALSE(scope.empty()); // every test process runs with a profile folder
    EXPECT_EQ(folder.substr(folder.size() - scope.size()), scope);
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
}
