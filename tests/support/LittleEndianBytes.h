// Little-endian fields appended to a file's bytes, for the tests and benchmarks that write files
// of the Windows formats by hand.
#pragma once

#include <cstdint>
#include <vector>

namespace lwtest {

inline void PutLe16(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void PutLe32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    PutLe16(bytes, value & 0xFFFF);
    PutLe16(bytes, value >> 16);
}

} // namespace lwtest
