/*
 * Keeps named counters in memory and carries them from run to run in the file crm.ini of the
 * folder the object stands for. Loading adds the file's numbers to those already counted and then
 * records the start; saving writes the totals back, with the program's version, facts about the
 * system and the session's end. A start that could not be recorded stays pending in a flag that
 * the load sets and the next save acts on. Each step opens the file anew, and a failed write ends
 * the save at that point.
 */
#include "app/UserLogSrv.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "app/Core.h"
#include "libs/GCL/GIniFile.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GStringVector.h"
#include "libs/GCL/GSystem.h"
#include "platform/win32/WinSystem.h"

namespace {

constexpr const char* kTimestampFormat = "%H:%M:%S %d.%m.%Y";

// Sums are made in 64 bits and clamped here, so a counter at 2147483647 that is raised by 1 stays
// there instead of wrapping to a negative number.
std::int32_t Saturate(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

GString IntText(std::int64_t value)
{
    GString text;
    text.Format("%lld", static_cast<long long>(value));
    return text;
}

// Writes every pair in turn and stops at the first failure.
bool WriteAll(GIniFile& ini, const char* section, std::initializer_list<std::pair<const char*, GString>> values)
{
    for (const auto& [key, value] : values)
        if (!ini.WriteString(section, key, value))
            return false;
    return true;
}

} // namespace

bool UserLogSrv::ByteOrder::operator()(const GString& a, const GString& b) const
{
    // Bytes decide first, so case matters; when the common part is equal the shorter name comes
    // first, as "Run" before "Runs".
    const int common = std::min(a.GetLength(), b.GetLength());
    const int c = std::memcmp(a.c_str(), b.c_str(), static_cast<std::size_t>(common));
    return c != 0 ? c < 0 : a.GetLength() < b.GetLength();
}

UserLogSrv::UserLogSrv(const GFileName& folder) : GFileName(folder) {}

void UserLogSrv::AddTo(const GString& name, std::int64_t n)
{
    // A name not seen before starts at 0 here.
    std::int32_t& count = m_counters[name];
    count = Saturate(static_cast<std::int64_t>(count) + n);
}

void UserLogSrv::Count(const GString& name)
{
    AddTo(name, 1);
}

void UserLogSrv::Add(const GString& name, std::int32_t n)
{
    AddTo(name, n);
}

void UserLogSrv::Set(const GString& name, std::int32_t n)
{
    m_counters[name] = n;
}

std::int32_t UserLogSrv::Get(const GString& name) const
{
    // Looked up without inserting, so asking for an unknown name does not make a counter that Save
    // would write.
    const auto it = m_counters.find(name);
    return it == m_counters.end() ? 0 : it->second;
}

// The caller owns the returned object.
GIniFile* UserLogSrv::OpenIniFile() const
{
    return new GIniFile(GFileName(*this + "crm.ini"));
}

bool UserLogSrv::Load()
{
    ReadCounts();
    RecordStart();
    return true;
}

// Adds to the counters rather than replacing them: 3 counted before the load and 5 in the file
// give 8. A second call would add the file's numbers again.
void UserLogSrv::ReadCounts()
{
    const std::unique_ptr<GIniFile> ini(OpenIniFile());
    GStringVector keys;
    ini->GetKeys("Counters", keys);
    for (const GString& key : keys)
        AddTo(key, ini->ReadInt("Counters", key, 0));
    m_startPending = true;
}

bool UserLogSrv::RecordStart()
{
    if (!m_startPending)
        return true;
    const std::unique_ptr<GIniFile> ini(OpenIniFile());
    // An existing StartSession is kept, so a retry after a failed StartCount write does not move
    // the time.
    if (ini->ReadString("SESSIONS", "StartSession", "").IsEmpty() &&
        !ini->WriteString("SESSIONS", "StartSession", Timestamp()))
        return false;
    const std::int64_t starts = static_cast<std::int64_t>(ini->ReadInt("SESSION", "StartCount", 0)) + 1;
    if (!ini->WriteString("SESSION", "StartCount", IntText(Saturate(starts))))
        return false;
    // Cleared only after both writes succeeded; until then the start is still due, and afterwards
    // further calls do not count it twice.
    m_startPending = false;
    return true;
}

bool UserLogSrv::Save()
{
    // A start not yet recorded goes in first; one whose write failed is tried again by the next
    // save.
    if (!RecordStart())
        return false;
    const std::unique_ptr<GIniFile> ini(OpenIniFile());
    const GString title = Core::GetProgramTitle(true, true);
    if (!WriteAll(*ini, "VERSION",
                  {{"Name", title},
                   {"ProgramFullName", title},
                   {"Number", GetProductVersionString(4)},
                   {"ProgramKey", Core::ReadProgName(*this)}}))
        return false;
    // These are totals that replace the file's values, so ReadCounts has to come first or the
    // earlier runs' counts are lost.
    for (const auto& [name, count] : m_counters)
        if (!ini->WriteString("Counters", name, IntText(count)))
            return false;

    const GSize screen = GetScreenSize();
    GString screenText;
    screenText.Format("%dx%d", screen.cx, screen.cy);
    const int monitors = GetSystemMetrics(SM_CMONITORS);
    // A monitor count of zero or less is written as 1; the shift by 20 divides by 1048576, so
    // 8589934592 becomes 8192.
    if (!WriteAll(*ini, "SYSTEM",
                  {{"OS", GetWindowsVersionName(GetWindowsVersion())},
                   {"Screen", screenText},
                   {"Monitors", IntText(monitors > 0 ? monitors : 1)},
                   {"RAM", IntText(static_cast<std::int64_t>(GetMemoryStatus().totalPhys >> 20))}}))
        return false;

    if (!ini->WriteString("SESSIONS", "EndSession", Timestamp()))
        return false;
    const std::int64_t endCount = static_cast<std::int64_t>(ini->ReadInt("SESSION", "EndCount", 0)) + 1;
    if (!ini->WriteString("SESSION", "EndCount", IntText(Saturate(endCount))))
        return false;

    // The program's own settings take precedence, then the StartSession kept in crm.ini, and the
    // present time only when both are empty.
    GString first = GIniFile(Core::GetIniFileName()).ReadString("Statistics", "FirstRunDate", "");
    if (first.IsEmpty())
        first = ini->ReadString("SESSIONS", "StartSession", "");
    if (first.IsEmpty())
        first = Timestamp();
    return ini->WriteString("SESSIONS", "StartSessionFirst", first);
}

GString UserLogSrv::Timestamp()
{
    return Timestamp(std::time(nullptr));
}

GString UserLogSrv::Timestamp(std::time_t time)
{
    return FormatTime(time, kTimestampFormat);
}
