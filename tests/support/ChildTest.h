// Entry points of the second process of two-process tests. A child entry is a test body that
// exists only in a process started with LW_TEST_CHILD=<Suite>.<Name> (the test main registers it
// then), so a normal run neither lists it nor reports it as skipped.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace lwtest {

inline constexpr char kChildTestVariable[] = "LW_TEST_CHILD";

using ChildBody = void (*)();

inline std::map<std::string, ChildBody>& ChildTests()
{
    static std::map<std::string, ChildBody> tests;
    return tests;
}

struct ChildTestRegistration {
    ChildTestRegistration(const char* fullName, ChildBody body) { ChildTests()[fullName] = body; }
};

class ChildTestCase : public ::testing::Test {
public:
    explicit ChildTestCase(ChildBody body) : m_body(body) {}
    void TestBody() override { m_body(); }

private:
    ChildBody m_body;
};

// In the test main: registers the child entry this process was started for, if any.
inline void RegisterChildTest()
{
    const char* wanted = std::getenv(kChildTestVariable);
    if (!wanted)
        return;
    const auto it = ChildTests().find(wanted);
    if (it == ChildTests().end())
        return;
    const std::string full = it->first;
    const std::size_t dot = full.find('.');
    const ChildBody body = it->second;
    ::testing::RegisterTest(full.substr(0, dot).c_str(), full.substr(dot + 1).c_str(), nullptr, nullptr, __FILE__,
                            __LINE__, [body]() -> ::testing::Test* { return new ChildTestCase(body); });
}

} // namespace lwtest

// Defines the child entry <suite>.<name>; its body may use every assertion of a test.
#define LW_CHILD_TEST(suite, name)                                                                                 \
    static void suite##_##name##_ChildBody();                                                                      \
    static const ::lwtest::ChildTestRegistration suite##_##name##_ChildRegistration(#suite "." #name,              \
                                                                                    &suite##_##name##_ChildBody); \
    static void suite##_##name##_ChildBody()
