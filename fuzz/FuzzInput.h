// Reading a harness's parameters off the front of the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The next sizeof(T) bytes of the input as a T, consumed; zero (nothing consumed) once fewer are
// left.
template <class T>
T FuzzTake(const uint8_t*& data, size_t& size)
{
    T value{};
    if (size < sizeof value)
        return value;
    std::memcpy(&value, data, sizeof value);
    data += sizeof value;
    size -= sizeof value;
    return value;
}
