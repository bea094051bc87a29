#include "imageio/ReadWork.h"

#include "platform/win32/WinBusy.h"

#include <array>

namespace readwork {

namespace {

std::array<std::uint64_t, KindCount>& Counts()
{
    thread_local std::array<std::uint64_t, KindCount> counts{};
    return counts;
}

} // namespace

void Add(Kind kind, std::uint64_t amount)
{
    Counts()[static_cast<std::size_t>(kind)] += amount;
    // A long read on the GUI thread keeps the program on the screen as it counts.
    lwplatform::BusyWork::TickCurrent();
}

std::uint64_t Total(Kind kind)
{
    return Counts()[static_cast<std::size_t>(kind)];
}

} // namespace readwork
