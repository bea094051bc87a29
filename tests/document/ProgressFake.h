// A progress sink for tests: records every SetMainProgress call while installed.
#pragma once

#include <utility>
#include <vector>

#include "document/GProgressListener.h"

class ProgressFake : public ProgressSink {
public:
    ProgressFake() { previous = SetProgressSink(this); }
    ~ProgressFake() { SetProgressSink(previous); }
    ProgressFake(const ProgressFake&) = delete;
    ProgressFake& operator=(const ProgressFake&) = delete;

    void SetMainProgress(int done, int total) override { calls.emplace_back(done, total); }

    // The percentages of calls made as SetMainProgressPercent (total 100).
    std::vector<int> Percents() const
    {
        std::vector<int> out;
        for (const auto& c : calls)
            out.push_back(c.second == 100 ? c.first : -1);
        return out;
    }

    std::vector<std::pair<int, int>> calls;

private:
    ProgressSink* previous = nullptr;
};

// The calls a row loop makes over `height` rows: 0, then p = y*100/height before each row whose p
// is a multiple of 5, then 0.
inline std::vector<int> ExpectedRowProgress(int height)
{
    std::vector<int> out{0};
    for (int y = 0; y < height; ++y) {
        const int p = y * 100 / height;
        if (p % 5 == 0)
            out.push_back(p);
    }
    out.push_back(0);
    return out;
}
