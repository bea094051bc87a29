// Entry points of the second process of two-process tests. A child entry is a test that exists
// only in a process started with LW_TEST_CHILD naming it ("Suite.Name", or "Suite.*" for every
// entry of the suite): the test main registers it then, so a normal run neither lists it nor
// reports it as skipped.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace lwtest {

inline constexpr char kChildTestVariable[] = "LW_TEST_CHILD";

using ChildFactory = ::testing::Test* (*)();

inline std::map<std::string, ChildFactory>& ChildTests()
{
    static std::map<std::string, ChildFactory> tests;
    return tests;
}

struct ChildTestRegistration {
    ChildTestRegistration(const char* fullName, ChildFactory factory) { ChildTests()[fullName] = factory; }
};

// In the test main: registers the child entries this process was started for, if any.
inline void RegisterChildTest()
{
    const char* wanted = std::getenv(kChildTestVariable);
    if (!wanted)
        return;
    const std::string filter = wanted;
    const bool wholeSuite = filter.size() > 2 && filter.compare(filter.size() - 2, 2, ".*") == 0;
    for (const auto& [full, factory] : ChildTests()) {
        const std::size_t dot = full.find('.');
        if (wholeSuite ? full.compare(0, dot + 1, filter, 0, filter.size() - 1) != 0 : full != filter)
            continue;
        ::testing::RegisterTest(full.substr(0, dot).c_str(), full.substr(dot + 1).c_str(), nullptr, nullptr,
                                __FILE__, __LINE__, factory);
    }
}

} // namespace lwtest

// Defines the child entry <fixture>.<name> on a test fixture; its body may use every assertion.
#define LW_CHILD_TEST_F(fixture, name)                                                                            \
    class fixture##_##name##_Child : public fixture {                                                             \
    public:                                                                                                       \
        void TestBody() override;                                                                                 \
    };                                                                                                            \
    static const ::lwtest::ChildTestRegistration fixture##_##name##_ChildRegistration(                            \
        #fixture "." #name, []() -> ::testing::Test* { return new fixture##_##name##_Child; });                   \
    void fixture##_##name##_Child::TestBody()

// Defines the child entry <suite>.<name> without a fixture.
#define LW_CHILD_TEST(suite, name)                                                                                \
    class suite##_##name##_Child : public ::testing::Test {                                                       \
    public:                                                                                                       \
        void TestBody() override;                                                                                 \
    };                                                                                                            \
    static const ::lwtest::ChildTestRegistration suite##_##name##_ChildRegistration(                              \
        #suite "." #name, []() -> ::testing::Test* { return new suite##_##name##_Child; });                       \
    void suite##_##name##_Child::TestBody()
