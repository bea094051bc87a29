// GString beside std::string doing the same work: appending short pieces, formatting a line of
// mixed values, and splitting a separated line into pieces. The "Beside" benchmarks run batches of
// ours and of std::string's in turns (which goes first alternates), each batch timed on the
// thread's CPU clock, and report the median batch times and the ratio of the medians (below 1: we
// are faster), the figure to trust on a busy machine; run pinned to one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <time.h>
#include <vector>

#include "bench/BenchSupport.h"
#include "libs/GCL/GString.h"

namespace {

// Eight characters, so 16 appends build a string of 128 characters and 1000 appends one of 8000.
constexpr const char* kPiece = "pix_0042";

// Puts a semicolon before each field but the first, so 3 fields give "field0;field1;field2" with
// no separator at the end, and 0 fields give an empty line.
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
        // Built anew in each pass, so that growing from empty and the final release are timed
        // along with the appends.
        GString s;
        for (int i = 0; i < count; ++i)
            s += kPiece;
        benchmark::DoNotOptimize(s.c_str());
    }
    // Counts appended pieces rather than passes, which makes the rates for 16 and 1000 pieces
    // comparable.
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
    // Lives across the passes, as the std::string in the peer benchmark does; only the formatting
    // is repeated.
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
        // snprintf needs characters that already exist to write into, and the previous pass cut
        // the string to its text, so it is widened again each time. That refill is part of the
        // measured cost.
        s.resize(1023);
        // The size passed is 1024: 1023 characters plus the terminator, which lands on the
        // string's own closing null.
        const int n = std::snprintf(s.data(), s.size() + 1, "Layer %d: %s (%.2f%%) at %u", i,
                                    "Background", 37.5 + i, 4000000000u);
        // Cuts the string to the length snprintf returned; a negative result, its error value,
        // leaves it empty.
        s.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        benchmark::DoNotOptimize(s.data());
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Split_GString(benchmark::State& state)
{
    // The line and separator are made before the loop, so that only the split is timed.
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
            // For "field0;field1" the first search finds 6, takes characters 0 to 5 and moves on
            // to 7; the next search finds nothing and leaves "field1" to the tail step below.
            const std::size_t found = line.find(separator, pos);
            if (found == std::string::npos)
                break;
            pieces.emplace_back(line, pos, found - pos);
            pos = found + separator.size();
        }
        // Takes the text after the last separator. An empty line, or one ending in a separator,
        // adds no empty piece here.
        if (pos < line.size())
            pieces.emplace_back(line, pos);
        benchmark::DoNotOptimize(pieces.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Batches of `batch` calls of ours and of the peer in turns; reports nanoseconds a call.
template <class Ours, class Peer>
void InTurnsGStringBench(benchmark::State& state, int batch, Ours&& ours, Peer&& peer)
{
    std::vector<double> oursTimes, peerTimes;
    // Stores seconds per call: the batch's CPU time divided by its calls, which also spreads the
    // cost of reading the clock over the batch. Time the thread spends waiting for a core is not
    // counted.
    const auto timed = [batch](auto& body, std::vector<double>& into) {
        const double t0 = bench::ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
        for (int i = 0; i < batch; ++i)
            body();
        into.push_back((bench::ClockSeconds(CLOCK_THREAD_CPUTIME_ID) - t0) / batch);
    };
    // Flipped after each pass, so neither side always runs on the caches the other left; in 301
    // passes ours leads 151 times and the peer 150.
    bool oursFirst = true;
    for (auto _ : state) {
        if (oursFirst) {
            timed(ours, oursTimes);
            timed(peer, peerTimes);
        } else {
            timed(peer, peerTimes);
            timed(ours, oursTimes);
        }
        oursFirst = !oursFirst;
    }
    const double o = bench::Median(oursTimes), p = bench::Median(peerTimes);
    state.counters["ours_ns"] = o * 1e9;
    state.counters["peer_ns"] = p * 1e9;
    // Medians of 150 ns and 200 ns give 0.75; a peer median of zero reports 0 instead of dividing
    // by it.
    state.counters["ours/peer"] = p > 0 ? o / p : 0;
}

void BM_SplitBesideStd(benchmark::State& state)
{
    const std::string text = SeparatedLine(static_cast<int>(state.range(0)));
    const GString line(text.c_str());
    const GString separator(";");
    const std::string stdSeparator(";");
    // The bodies capture locals by reference, which holds because every call is made before this
    // function returns.
    InTurnsGStringBench(
        state, 200,
        [&] {
            GStringVector pieces = line.Split(separator);
            benchmark::DoNotOptimize(pieces.data());
        },
        [&] {
            std::vector<std::string> pieces;
            std::size_t pos = 0;
            for (;;) {
                const std::size_t found = text.find(stdSeparator, pos);
                if (found == std::string::npos)
                    break;
                pieces.emplace_back(text, pos, found - pos);
                pos = found + stdSeparator.size();
            }
            if (pos < text.size())
                pieces.emplace_back(text, pos);
            benchmark::DoNotOptimize(pieces.data());
        });
}

void BM_FormatBesideStd(benchmark::State& state)
{
    GString ours;
    std::string peer;
    // One counter per side, so both format the same sequence of numbers whichever goes first.
    int i = 0, j = 0;
    InTurnsGStringBench(
        state, 200,
        [&] {
            ours.Format("Layer %d: %s (%.2f%%) at %u", i, "Background", 37.5 + i, 4000000000u);
            benchmark::DoNotOptimize(ours.c_str());
            ++i;
        },
        [&] {
            peer.resize(1023);
            const int n = std::snprintf(peer.data(), peer.size() + 1, "Layer %d: %s (%.2f%%) at %u", j,
                                        "Background", 37.5 + j, 4000000000u);
            peer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
            benchmark::DoNotOptimize(peer.data());
            ++j;
        });
}

}  // namespace

BENCHMARK(BM_Append_GString)->Arg(16)->Arg(1000);
BENCHMARK(BM_Append_std)->Arg(16)->Arg(1000);
BENCHMARK(BM_Format_GString);
BENCHMARK(BM_Format_std);
BENCHMARK(BM_Split_GString)->Arg(8)->Arg(64);
BENCHMARK(BM_Split_std)->Arg(8)->Arg(64);
// A fixed count gives each side 301 batch times, or 60200 calls at 200 a batch. The benchmark's
// own time covers both sides together, so the counters are what to read.
BENCHMARK(BM_SplitBesideStd)->Arg(8)->Arg(64)->Iterations(301);
BENCHMARK(BM_FormatBesideStd)->Iterations(301);
