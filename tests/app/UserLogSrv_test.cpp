/*
 * Checks how UserLogSrv keeps named counters in memory and carries them, together with session,
 * version and system entries, into crm.ini. Most tests seed host files, drive a log through
 * counting, loading, recording a start or saving, and then read crm.ini back through a separate
 * GIniFile. Order matters throughout: counts made before a load are added to the file's values,
 * and a start becomes pending only once the counts have been read. The last test needs no file and
 * checks the timestamp text alone.
 */
#include "app/UserLogSrv.h"

#include <climits>
#include <cstdlib>
#include <memory>

#include "libs/GCL/GIniFile.h"
#include "tests/app/AppTestSupport.h"

namespace {

class UserLogTest : public ProgramFolderTest {
protected:
    // Builds a new GIniFile on each call, so a check made after a save does not use an object
    // created before it. The file name is appended directly, so m_folder must end with a
    // separator.
    GIniFile Log() const { return GIniFile(GFileName(m_folder + "crm.ini")); }
};

TEST_F(UserLogTest, CountsAddUpAndStayWithinThirtyTwoBits)
{
    struct Case {
        const char* name;
        std::function<void(UserLogSrv&)> act;
        std::int32_t expected;
    };
    // The last two rows pin saturation: INT_MAX plus 1 stays INT_MAX instead of wrapping to a
    // negative count, and INT_MIN minus 1 stays INT_MIN.
    const std::vector<Case> cases = {
        {"first count", [](UserLogSrv& log) { log.Count("A"); }, 1},
        {"add of 0 creates", [](UserLogSrv& log) { log.Add("A", 0); }, 0},
        {"add then count", [](UserLogSrv& log) { log.Add("A", 41); log.Count("A"); }, 42},
        {"set replaces", [](UserLogSrv& log) { log.Count("A"); log.Set("A", -7); }, -7},
        {"sum stops at the top", [](UserLogSrv& log) { log.Set("A", INT_MAX); log.Count("A"); }, INT_MAX},
        {"sum stops at the bottom", [](UserLogSrv& log) { log.Set("A", INT_MIN); log.Add("A", -1); }, INT_MIN},
    };
    for (const Case& c : cases) {
        // A new log for each row keeps "A" from carrying over, and since no row loads or saves,
        // the rows can run in any order.
        UserLogSrv log(m_folder);
        c.act(log);
        EXPECT_EQ(log.Get("A"), c.expected) << c.name;
    }
}

TEST_F(UserLogTest, LoadAddsTheFileToEarlyCountsAndRecordsTheStart)
{
    WriteHostFile("crm.ini", "[Counters]\r\nStandaloneRuns=4\r\nBig=2147483000\r\nBig=2147483000\r\n"
                             "Huge=99999999999\r\nWord=abc\r\n[SESSION]\r\nStartCount=2\r\n");
    UserLogSrv log(m_folder);
    // These counts come before Load, which must add to them and not replace them: 1 here plus 4 in
    // the file gives 5.
    log.Count("StandaloneRuns");
    log.Add("Big", 1000);
    ASSERT_TRUE(log.Load());
    EXPECT_EQ(log.Get("StandaloneRuns"), 5);
    // 2147483000 + 1000 is 2147484000, which is 353 above INT_MAX, so the merge has to clamp just
    // as Add does.
    EXPECT_EQ(log.Get("Big"), INT_MAX);
    EXPECT_EQ(log.Get("Word"), 0);
    const GIniFile ini = Log();
    EXPECT_EQ(ini.ReadInt("SESSION", "StartCount", 0), 3);
    const GString start = ini.ReadString("SESSIONS", "StartSession", "");
    // A timestamp is 19 characters: 8 for the time, a space, and 10 for the date. The length is
    // checked because the moment itself varies.
    EXPECT_EQ(start.GetLength(), 19);
    // A second start keeps the first start's timestamp.
    GIniFile(GFileName(m_folder + "crm.ini")).WriteString("SESSIONS", "StartSession", "kept");
    UserLogSrv(m_folder).Load();
    EXPECT_EQ(Log().ReadString("SESSIONS", "StartSession", ""), GString("kept"));
}

// The start's counts are read without a write; the start is written once, by RecordStart or, when
// that never came, by the save, so no start goes uncounted and none twice.
TEST_F(UserLogTest, ReadingTheCountsWritesNothingAndTheStartIsRecordedOnce)
{
    const std::string original = "[Counters]\r\nStandaloneRuns=4\r\n[SESSION]\r\nStartCount=2\r\n";
    for (const bool recordBeforeSave : {true, false}) {
        SCOPED_TRACE(recordBeforeSave ? "recorded, then saved" : "saved only");
        // Each pass needs the file restored, since the pass before has already raised StartCount
        // from 2 to 3.
        WriteHostFile("crm.ini", original);
        UserLogSrv log(m_folder);
        log.ReadCounts();
        EXPECT_EQ(log.Get("StandaloneRuns"), 4);
        EXPECT_TRUE(log.IsStartPending());
        // The whole text is compared, so even a rewrite that left the values alone but changed the
        // layout would fail.
        EXPECT_EQ(ReadHostFile("crm.ini"), original);
        if (recordBeforeSave) {
            ASSERT_TRUE(log.RecordStart());
            EXPECT_FALSE(log.IsStartPending());
            EXPECT_EQ(Log().ReadInt("SESSION", "StartCount", 0), 3);
            EXPECT_EQ(Log().ReadString("SESSIONS", "StartSession", "").GetLength(), 19);
            ASSERT_TRUE(log.RecordStart());
            EXPECT_EQ(Log().ReadInt("SESSION", "StartCount", 0), 3);
        }
        ASSERT_TRUE(log.Save());
        // The second save raises EndCount to 2 but must leave StartCount at 3, because the pending
        // start was used up by RecordStart or by the first save.
        ASSERT_TRUE(log.Save());
        EXPECT_FALSE(log.IsStartPending());
        EXPECT_EQ(Log().ReadInt("SESSION", "StartCount", 0), 3);
        EXPECT_EQ(Log().ReadInt("SESSION", "EndCount", 0), 2);
        EXPECT_EQ(Log().ReadInt("Counters", "StandaloneRuns", 0), 4);
    }
    // A log whose counts were never read records no start.
    WriteHostFile("crm.ini", original);
    UserLogSrv fresh(m_folder);
    EXPECT_FALSE(fresh.IsStartPending());
    // With nothing pending, RecordStart still returns true and leaves the file alone, so true does
    // not by itself mean that a start was written.
    ASSERT_TRUE(fresh.RecordStart());
    EXPECT_EQ(ReadHostFile("crm.ini"), original);
}

TEST_F(UserLogTest, SaveWritesTheSectionsAndCountsItsSaves)
{
    // The ProgName value given here is expected back as ProgramKey in the VERSION section.
    WriteHostFile("Install.cfg", "[Web]\r\nProgName=EDITOR-KEY\r\n");
    UserLogSrv log(m_folder);
    log.Count("ToolZoom");
    log.Set("Zeta", 3);
    log.Add("NFCUpdateReceivwed", 2);
    ASSERT_TRUE(log.Save());
    ASSERT_TRUE(log.Save());
    const GIniFile ini = Log();
    EXPECT_EQ(ini.ReadInt("SESSION", "EndCount", 0), 2);
    EXPECT_EQ(ini.ReadString("VERSION", "Name", ""), GString("Oskiv Lumidarwell 6"));
    EXPECT_EQ(ini.ReadString("VERSION", "ProgramFullName", ""), GString("Oskiv Lumidarwell 6"));
    EXPECT_EQ(ini.ReadString("VERSION", "Number", ""), GString("6.0.10.0"));
    EXPECT_EQ(ini.ReadString("VERSION", "ProgramKey", ""), GString("EDITOR-KEY"));
    EXPECT_EQ(ini.ReadString("SYSTEM", "OS", ""), GString("Unknown"));
    // Screen, monitor count and memory depend on the machine running the test, so only a plausible
    // minimum is required.
    EXPECT_NE(ini.ReadString("SYSTEM", "Screen", "").c_str()[0], '\0');
    EXPECT_GE(ini.ReadInt("SYSTEM", "Monitors", 0), 1);
    EXPECT_GT(ini.ReadInt("SYSTEM", "RAM", 0), 0);
    EXPECT_EQ(ini.ReadString("SESSIONS", "EndSession", "").GetLength(), 19);
    // Without a first-run date in the settings and no recorded start, the first save's time.
    EXPECT_EQ(ini.ReadString("SESSIONS", "StartSessionFirst", "").GetLength(), 19);
    GStringVector keys;
    ini.GetKeys("Counters", keys);
    // An assertion that stops the test, because the lines below index three elements. The keys
    // come back in sorted order, not in the order they were counted.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], GString("NFCUpdateReceivwed"));
    EXPECT_EQ(keys[1], GString("ToolZoom"));
    EXPECT_EQ(keys[2], GString("Zeta"));
}

TEST_F(UserLogTest, TheFirstRunDateComesFromTheSettingsThenTheRecordedStart)
{
    WriteHostFile("crm.ini", "[SESSIONS]\r\nStartSession=01:02:03 04.05.2006\r\n");
    UserLogSrv log(m_folder);
    ASSERT_TRUE(log.Save());
    EXPECT_EQ(Log().ReadString("SESSIONS", "StartSessionFirst", ""), GString("01:02:03 04.05.2006"));
    WriteSettingsFile("[Statistics]\r\nFirstRunDate=09:08:07 06.05.2004\r\n");
    // The same log picks up settings written after its first save, and their date replaces the
    // StartSessionFirst value already in the file.
    ASSERT_TRUE(log.Save());
    EXPECT_EQ(Log().ReadString("SESSIONS", "StartSessionFirst", ""), GString("09:08:07 06.05.2004"));
}

TEST_F(UserLogTest, NamesDifferingInCaseShareOneKeyTheLastWrittenWins)
{
    UserLogSrv log(m_folder);
    log.Set("abc", 1);
    log.Set("ABC", 2);
    // In memory the two spellings are separate counters. They meet only in the file, where "ABC"
    // sorts before "abc", so abc's 1 is written last and replaces the 2, although ABC was set
    // later.
    EXPECT_EQ(log.Get("abc"), 1);
    ASSERT_TRUE(log.Save());
    GStringVector keys;
    Log().GetKeys("Counters", keys);
    EXPECT_EQ(keys.size(), 1u);
    EXPECT_EQ(Log().ReadInt("Counters", "ABC", 0), 1);
}

TEST_F(UserLogTest, SaveFailsOnAFileItCannotWriteAndKeepsTheCounts)
{
    // A directory standing where the file should be blocks the write even for root, which
    // permission bits would not.
    ASSERT_TRUE(std::filesystem::create_directory(HostFile("crm.ini")));
    UserLogSrv log(m_folder);
    log.Count("ToolPen");
    EXPECT_FALSE(log.Save());
    EXPECT_EQ(log.Get("ToolPen"), 1);

    WriteHostFile("plain", "x");
    // Here an ordinary file takes the place of the folder, so no path below it can be opened.
    UserLogSrv through(GFileName(m_folder + "plain\\"));
    EXPECT_FALSE(through.Save());
}

TEST_F(UserLogTest, TimestampsUseTheFixedPattern)
{
    const char* previous = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards
    // previous serves only to tell whether TZ was set at all.
    const std::string saved = previous ? previous : "";
    setenv("TZ", "UTC", 1);
    tzset();
    // 1162562709 is 13455 whole days plus 50709 seconds, which is 14:05:09 on 3 November 2006 in
    // UTC. The expectation does not stop the test, so TZ is restored even when it fails.
    EXPECT_EQ(UserLogSrv::Timestamp(1162562709), GString("14:05:09 03.11.2006"));
    if (previous)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // Makes the C library take up the restored zone, so later tests in this process do not keep
    // running in UTC.
    tzset();
}

} // namespace
