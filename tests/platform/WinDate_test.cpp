// Date and time texts and local file times under a Dutch desktop in Central European time. The
// checks run in a child process whose environment fixes the locale and TZ, as a user's session
// would (Qt reads the locale once per process).
#include "platform/win32/WinDate.h"

#include "platform/win32/WinFile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OutsideTools.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <QTime>

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <optional>
#include <string>

namespace {

const char kDutch[] = "nl_NL.UTF-8";
const char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";
const char kJobVariable[] = "LW_DATE_CHILD";
const char kChildTestWinDate[] = "WinDateChild.DutchTextsAndLocalTimes";

// Sets an environment variable for the scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour, WORD minute)
{
    SYSTEMTIME t{};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    return t;
}

std::string DateText(const SYSTEMTIME& t)
{
    char text[64] = {};
    return GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, text, sizeof text) > 0 ? text : "<fail>";
}

std::string TimeText(const SYSTEMTIME& t)
{
    char text[64] = {};
    return GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &t, nullptr, text, sizeof text) > 0 ? text : "<fail>";
}

} // namespace

TEST(WinDate, DutchTextsAndLocalTimesInAChildProcess)
{
    locale_t dutch = newlocale(LC_ALL_MASK, kDutch, nullptr);
    LW_REQUIRE_OUTSIDE(dutch != nullptr, std::string("locale ") + kDutch);
    freelocale(dutch);

    ScopedEnv all("LC_ALL", kDutch);
    ScopedEnv zone("TZ", kCentralEurope);
    lwtest::ChildProcess child(kJobVariable, kChildTestWinDate, "dates", "nl");
    EXPECT_EQ(child.ReadLine(), "done");
    const int status = child.Finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

LW_CHILD_TEST(WinDateChild, DutchTextsAndLocalTimes)
{
    ASSERT_TRUE(lwtest::ChildJobFrom(kJobVariable).has_value());
    const QLocale system = QLocale::system();
    ASSERT_EQ(system.language(), QLocale::Dutch);

    // The texts are Qt's short forms of the locale; Dutch writes day-month-year and a 24-hour clock.
    struct Case {
        SYSTEMTIME time;
        const char* date;
        const char* clock;
    };
    const Case cases[] = {
        {Time(2026, 7, 1, 14, 5), "01-07-2026", "14:05"},
        {Time(1999, 12, 31, 0, 0), "31-12-1999", "00:00"},
        {Time(2024, 2, 29, 23, 59), "29-02-2024", "23:59"},
    };
    for (const Case& c : cases) {
        const QDate day(c.time.wYear, c.time.wMonth, c.time.wDay);
        const QTime clock(c.time.wHour, c.time.wMinute);
        EXPECT_EQ(DateText(c.time), system.toString(day, QLocale::ShortFormat).toStdString());
        EXPECT_EQ(TimeText(c.time), system.toString(clock, QLocale::ShortFormat).toStdString());
        EXPECT_EQ(DateText(c.time), c.date);
        EXPECT_EQ(TimeText(c.time), c.clock);
    }

    // Size 0 asks for the size with the zero; a buffer one short and a bad date give 0.
    const SYSTEMTIME july = cases[0].time;
    EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &july, nullptr, nullptr, 0), 11);
    char small[10];
    EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &july, nullptr, small, sizeof small), 0);
    const SYSTEMTIME bad = Time(2026, 13, 1, 0, 0);
    EXPECT_EQ(DateText(bad), "<fail>");

    // Local file times follow TZ: one hour ahead in winter, two in summer.
    struct Zone {
        SYSTEMTIME utc;
        WORD localHour;
    };
    const Zone zones[] = {{Time(2026, 1, 15, 12, 0), 13}, {Time(2026, 7, 15, 12, 0), 14}};
    for (const Zone& z : zones) {
        FILETIME utc{}, local{};
        SYSTEMTIME back{};
        ASSERT_TRUE(SystemTimeToFileTime(&z.utc, &utc));
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        ASSERT_TRUE(FileTimeToSystemTime(&local, &back));
        EXPECT_EQ(back.wHour, z.localHour);
        EXPECT_EQ(back.wDay, z.utc.wDay);
    }
    lwtest::WriteToParent("done\n");
}
