// The usage log: named counters of the features used, added to the counts of "crm.ini" in the
// program folder at start and written back with facts about the sessions and the machine.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>

#include "libs/GCL/GFileName.h"
#include "libs/GCL/GString.h"

class GIniFile;

class UserLogSrv : public GFileName {
public:
    // folder: where "crm.ini" lies, with its trailing backslash.
    explicit UserLogSrv(const GFileName& folder);
    virtual ~UserLogSrv() = default;

    // Counts stay within the 32-bit range: a sum beyond it stops at the limit.
    void Count(const GString& name);
    void Add(const GString& name, std::int32_t n);
    void Set(const GString& name, std::int32_t n);
    // The count of a name, 0 for one not counted.
    std::int32_t Get(const GString& name) const;

    // A new INI object on folder + "crm.ini"; the caller deletes it.
    GIniFile* OpenIniFile() const;
    // Adds the file's counters to the table and records the start. False only without an INI object.
    bool Load();
    // Load in two halves: the file's counters added to the table without writing anything, and the
    // start recorded later (the first window shows without waiting for a file write). RecordStart
    // writes once after ReadCounts and does nothing otherwise; Save records a start still pending.
    void ReadCounts();
    bool RecordStart();
    bool IsStartPending() const { return m_startPending; }
    // Writes the table and the facts; false when any write fails (the table stays).
    bool Save();

    // The current local time as "%H:%M:%S %d.%m.%Y", and the same for a given time.
    static GString Timestamp();
    static GString Timestamp(std::time_t time);

private:
    struct ByteOrder {
        bool operator()(const GString& a, const GString& b) const;
    };
    void AddTo(const GString& name, std::int64_t n);

    std::map<GString, std::int32_t, ByteOrder> m_counters;
    bool m_startPending = false;
};
