// The instruction sets the vector kernels run on, for tests that compare every one this processor
// runs.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/NeighbourKernels.h"

namespace kernelunits {

// Pins the kernels to one instruction set for the life of the object.
class UnitPin {
public:
    explicit UnitPin(std::int64_t unit) { nbkernels::PinKernelUnit(unit); }
    ~UnitPin() { nbkernels::PinKernelUnit(0); }
    UnitPin(const UnitPin&) = delete;
    UnitPin& operator=(const UnitPin&) = delete;
};

// Every instruction set this processor runs that the kernels are compiled for, widest first (the
// portable code last).
inline std::vector<std::int64_t> Units()
{
    std::vector<std::int64_t> units;
    for (std::int64_t all = nbkernels::KernelUnits(); all != 0; all &= all - 1)
        units.push_back(all & -all);
    return units;
}

} // namespace kernelunits
