// Short strings take the buffers that ended strings gave back: live strings never share a buffer
// and keep their bytes whatever other strings of any size end, grow or move, also when strings are
// made in one thread and end in another and when threads end holding given-back buffers.
#include "libs/GCL/GString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Deterministic choices.
struct LcgGStringBuffers {
    std::uint32_t state;
    std::uint32_t Next(std::uint32_t below)
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    }
};

// A string and what it must hold.
struct MirroredGStringBuffers {
    GString text;
    std::string expected;
};

std::string TextGStringBuffers(std::uint32_t serial, std::size_t length)
{
    std::string s(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        s[i] = static_cast<char>('!' + (serial * 31 + i * 7) % 90);
    return s;
}

// Makes, ends and grows strings of lengths around every buffer size kept (and beyond) in a mixed
// order, then checks every live string's bytes and that no two live strings share a buffer.
void ChurnGStringBuffers(std::vector<MirroredGStringBuffers>& live, std::uint32_t seed, int steps)
{
    LcgGStringBuffers random{seed};
    for (int step = 0; step < steps; ++step) {
        const std::uint32_t action = random.Next(10);
        if (action < 5 || live.empty()) {
            const std::string text = TextGStringBuffers(seed + static_cast<std::uint32_t>(step), random.Next(80));
            live.push_back({GString(text.c_str()), text});
        } else if (action < 8) {
            const std::size_t at = random.Next(static_cast<std::uint32_t>(live.size()));
            live[at] = std::move(live.back());
            live.pop_back();
        } else {
            // Grow in place or into a larger buffer.
            MirroredGStringBuffers& m = live[random.Next(static_cast<std::uint32_t>(live.size()))];
            const std::string more = TextGStringBuffers(static_cast<std::uint32_t>(step), random.Next(40));
            m.text += more.c_str();
            m.expected += more;
        }
    }
    std::set<const char*> buffers;
    for (const MirroredGStringBuffers& m : live) {
        ASSERT_EQ(std::string(m.text.c_str(), static_cast<std::size_t>(m.text.GetLength())), m.expected);
        ASSERT_EQ(m.text.c_str()[m.text.GetLength()], '\0');
        EXPECT_TRUE(buffers.insert(m.text.c_str()).second) << "two live strings share a buffer";
    }
}

// Lives in a worker thread from before its first string ends, so it ends after the thread's kept
// buffers were given back.
thread_local GString t_earlyGStringBuffers;

} // namespace

TEST(GStringBuffers, LiveStringsKeepTheirBytesWhileOthersComeAndGo)
{
    std::vector<MirroredGStringBuffers> live;
    ChurnGStringBuffers(live, 1, 5000);
    // Split pieces take given-back buffers too.
    std::string line;
    for (int i = 0; i < 300; ++i)
        line += TextGStringBuffers(static_cast<std::uint32_t>(i), static_cast<std::size_t>(i % 70)) + "|";
    for (int round = 0; round < 3; ++round) {
        const GStringVector pieces = GString(line.c_str()).Split("|");
        ASSERT_EQ(pieces.size(), 300u);
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(std::string(pieces[static_cast<std::size_t>(i)].c_str()),
                      TextGStringBuffers(static_cast<std::uint32_t>(i), static_cast<std::size_t>(i % 70)));
        ChurnGStringBuffers(live, 10 + static_cast<std::uint32_t>(round), 2000);
    }
}

TEST(GStringBuffers, StringsEndInOtherThreadsThanTheyWereMadeIn)
{
    constexpr int kWorkers = 4;
    std::vector<std::vector<MirroredGStringBuffers>> made(kWorkers);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&made, w] {
            t_earlyGStringBuffers = "made before any string of this thread ended";
            ChurnGStringBuffers(made[static_cast<std::size_t>(w)], 100 + static_cast<std::uint32_t>(w), 3000);
        });
    for (std::thread& t : workers)
        t.join();
    // The workers have ended; their strings end here, and new ones are made in their place.
    std::vector<MirroredGStringBuffers> live;
    for (auto& strings : made) {
        for (std::size_t k = 0; k < strings.size(); k += 2)
            live.push_back(std::move(strings[k]));
        strings.clear();
        ChurnGStringBuffers(live, 200, 1000);
    }
    // And strings of this thread end in another.
    std::thread ender([moved = std::move(live)]() mutable {
        for (const MirroredGStringBuffers& m : moved)
            ASSERT_EQ(std::string(m.text.c_str()), m.expected);
        moved.clear();
    });
    ender.join();
    std::vector<MirroredGStringBuffers> after;
    ChurnGStringBuffers(after, 300, 2000);
}
