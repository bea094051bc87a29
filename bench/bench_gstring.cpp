// GString beside std::string doing the same work: appending short pieces, formatting a line of
// mixed values, and splitting a separated line into pieces.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "libs/GCL/GString.h"

namespace {

constexpr const char* kPiece = "pix_0042";

std::string SeparatedLine(int fields)
{
    std::string line;
    for (int i = 0; i < fields; ++i) {
        if (i > 0)
            line += ';';
        line += "field" + std::to_string(i);
    }
    return line;
}

void BM_Append_GString(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        GString s;
        for (int i = 0; i < count; ++i)
            s += kPiece;
        benchmark::DoNotOptimize(s.c_str());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_Append_std(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += kPiece;
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_Format_GString(benchmark::State& state)
{
    GString s;
    int i = 0;
    for (auto _ : state) {
        s.Format("Layer %d: %s (%.2f%%) at %u", i, "Background", 37.5 + i, 4000000000u);
        benchmark::DoNotOptimize(s.c_str());
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Format_std(benchmark::State& state)
{
    std::string s;
    int i = 0;
    for (auto _ : state) {
        s.resize(1023);
        const int n = std::snprintf(s.data(), s.size() + 1, "Layer %d: %s (%.2f%%) at %u", i,
                                    "Background", 37.5 + i, 4000000000u);
        s.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        benchmark::DoNotOptimize(s.data());
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Split_GString(benchmark::State& state)
{
    const GString line(SeparatedLine(static_cast<int>(state.range(0))).c_str());
    const GString separator(";");
    for (auto _ : state) {
        GStringVector pieces = line.Split(separator);
        benchmark::DoNotOptimize(pieces.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Split_std(benchmark::State& state)
{
    const std::string line = SeparatedLine(static_cast<int>(state.range(0)));
    const std::string separator(";");
    for (auto _ : state) {
        std::vector<std::string> pieces;
        std::size_t pos = 0;
        for (;;) {
            const std::size_t found = line.find(separator, pos);
            if (found == std::string::npos)
                break;
            pieces.emplace_back(line, pos, found - pos);
            pos = found + separator.size();
        }
        if (pos < line.size())
            pieces.emplace_back(line, pos);
        benchmark::DoNotOptimize(pieces.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_Append_GString)->Arg(16)->Arg(1000);
BENCHMARK(BM_Append_std)->Arg(16)->Arg(1000);
BENCHMARK(BM_Format_GString);
BENCHMARK(BM_Format_std);
BENCHMARK(BM_Split_GString)->Arg(8)->Arg(64);
BENCHMARK(BM_Split_std)->Arg(8)->Arg(64);
