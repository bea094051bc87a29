// The kernel's description of this process's mappings (/proc/self/smaps), for tests of how memory
// is mapped.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace lwtest {

// The "VmFlags" line of the mapping that holds `address` (two-letter flags, "hg" for a region that
// asked for huge pages); empty when no mapping holds it.
inline std::string VmFlagsOf(const void* address)
{
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(maps, line)) {
        unsigned long long start = 0, end = 0;
        char dash = 0;
        std::istringstream header(line);
        if (header >> std::hex >> start >> dash >> end && dash == '-') {
            inside = a >= start && a < end;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line.substr(8) + " ";
    }
    return {};
}

inline bool AskedForHugePages(const void* address)
{
    return VmFlagsOf(address).find(" hg ") != std::string::npos;
}

} // namespace lwtest
