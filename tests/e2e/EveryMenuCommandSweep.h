// What the two sweeps (every menu command, every toolbar button) share beyond the check of a
// command: a record of where each command's time goes, and fresh starts made ahead.
#pragma once

#include "tests/e2e/CommandCheck.h"
#include "tests/support/ProgramHarness.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lwtest {

// The time one command of a sweep took, step by step ("start 2410 ms, choose 830 ms, …"), printed
// as one line per command so that a slow sweep shows where it waits.
class SweepTimes {
public:
    explicit SweepTimes(std::string name) : m_name(std::move(name)), m_last(std::chrono::steady_clock::now()) {}
    // Ends the step `step` begun at the last call (or at the start).
    void Step(const char* step)
    {
        const auto now = std::chrono::steady_clock::now();
        m_steps.emplace_back(step, std::chrono::duration_cast<std::chrono::milliseconds>(now - m_last).count());
        m_last = now;
    }
    void Note(const std::string& note) { m_note = note; }
    ~SweepTimes()
    {
        std::string line = "[ sweep    ] " + m_name + ":";
        long long total = 0;
        for (const auto& [step, ms] : m_steps) {
            line += " " + step + " " + std::to_string(ms) + " ms,";
            total += ms;
        }
        line += " in all " + std::to_string(total) + " ms";
        if (!m_note.empty())
            line += " (" + m_note + ")";
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    SweepTimes(const SweepTimes&) = delete;
    SweepTimes& operator=(const SweepTimes&) = delete;

private:
    std::string m_name;
    std::chrono::steady_clock::time_point m_last;
    std::vector<std::pair<std::string, long long>> m_steps;
    std::string m_note;
};

// Fresh starts of the program with the test picture for a sweep, each one ready (its main window
// shown) when it is taken: while one program serves a command, the next start is made beside it
// on an X server of its own, and a program done with goes in the background too, so that a command
// after one that changed something waits for its start only as long as that has not come up yet.
// A start is a start: nothing is done in it before it is taken.
class FreshStarts {
public:
    FreshStarts() = default;
    ~FreshStarts()
    {
        if (m_next.valid())
            m_next.get(); // the unused start ends with its harness
        for (std::future<void>& retired : m_retired)
            retired.get();
    }
    FreshStarts(const FreshStarts&) = delete;
    FreshStarts& operator=(const FreshStarts&) = delete;

    // A program started with the test picture; with `another` the next start begins at once.
    std::unique_ptr<ProgramHarness> Take(bool another)
    {
        std::unique_ptr<ProgramHarness> program = m_next.valid() ? m_next.get() : StartReady();
        if (another)
            m_next = std::async(std::launch::async, [] { return StartReady(); });
        return program;
    }

    // Ends `program` (the program, its X server, its folders) beside what comes next.
    void Retire(std::unique_ptr<ProgramHarness>& program)
    {
        if (!program)
            return;
        m_retired.push_back(std::async(std::launch::async, [done = std::move(program)]() mutable { done.reset(); }));
    }

private:
    static std::unique_ptr<ProgramHarness> StartReady()
    {
        std::unique_ptr<ProgramHarness> program = StartWithPicture();
        if (program->Started())
            program->WaitForMainWindow();
        return program;
    }

    std::future<std::unique_ptr<ProgramHarness>> m_next;
    std::vector<std::future<void>> m_retired;
};

} // namespace lwtest
