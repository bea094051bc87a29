// Ends the run as a finding when a harness's own expectation about the code under test fails.
#pragma once

#include <cstdlib>

inline void FuzzCheck(bool condition)
{
    if (!condition)
        std::abort();
}
