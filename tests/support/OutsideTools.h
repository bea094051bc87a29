// Checks that need something from outside the project (a program such as an oracle decoder, a
// generated locale, a virtual X server). Where it is missing the check is left out, except in CI
// (environment variable CI set, as .ci/run does): scripts/setup.sh installs everything the tests
// use, so a missing one there means a missing set-up line and fails the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace lwtest {

inline bool InContinuousIntegration()
{
    const char* ci = std::getenv("CI");
    return ci && *ci && std::string(ci) != "0" && std::string(ci) != "false";
}

// `present` as it is; a missing `what` adds a failure in CI.
inline bool OutsidePresent(bool present, const std::string& what)
{
    if (!present && InContinuousIntegration())
        ADD_FAILURE() << what << " is missing: scripts/setup.sh installs it";
    return present;
}

} // namespace lwtest

// Ends the test when `what` is missing: skipped, or failed in CI (a failure, not a skip with a
// failure, so that nothing reports it as skipped).
#define LW_REQUIRE_OUTSIDE(present, what)                                                               \
    do {                                                                                                \
        if (!(present)) {                                                                               \
            if (::lwtest::InContinuousIntegration())                                                    \
                GTEST_FAIL() << (what) << " is missing: scripts/setup.sh installs it";                   \
            else                                                                                        \
                GTEST_SKIP() << (what) << " is missing";                                                \
        }                                                                                               \
    } while (0)
