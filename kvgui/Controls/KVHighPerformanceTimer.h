// A stopwatch on the performance counter. Its users read and update both fields themselves: the
// time since the last reading is the counter difference times the seconds per tick, after which
// they store the new reading.
#pragma once

#include <cstdint>

class CKVHighPerformanceTimer {
public:
    // Stores the seconds per tick and the current reading when the system has a counter.
    CKVHighPerformanceTimer();
    virtual ~CKVHighPerformanceTimer() = default;

    // The current counter reading (0 without a counter).
    static std::int64_t Now();

    std::int64_t m_lastCount = 0;
    double m_secondsPerTick = 0.0;
};
