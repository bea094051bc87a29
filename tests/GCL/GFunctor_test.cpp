/*
 * Checks callbacks bound to an object and a member function, and the observable flag that calls
 * them when its value changes. Listeners are created with new and handed to the flag, which calls
 * them in the order they were added and deletes them when it goes away. The receivers and counters
 * live outside the flag's scope, so a test can still read them once the flag and its listeners are
 * gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GObsBool.h"
#include "libs/GCL/GString.h"

namespace {

struct Receiver {
    void OnBool(bool v) { calls.push_back(name + (v ? ":1" : ":0")); }
    void OnOther(bool) { calls.push_back("other"); }
    void OnPair(int a, const GString& b) { calls.push_back(std::to_string(a) + b.c_str()); }

    std::string name;
    std::vector<std::string> calls;
};

// A listener that counts its own deletion.
class CountingListener : public GFunctorBase1_void<bool> {
public:
    CountingListener(int& calls, int& deaths) : m_calls(calls), m_deaths(deaths) {}
    ~CountingListener() override { ++m_deaths; }
    void operator()(bool) override { ++m_calls; }
    // Equal only to itself, so two separate counting listeners are different even if they share
    // counters.
    bool Equals(const GFunctorBase1_void<bool>& other) const override { return &other == this; }

private:
    // References to the test's own variables, because the deletions are counted after the listener
    // itself has ceased to exist.
    int& m_calls;
    int& m_deaths;
};

}  // namespace

TEST(GFunctor, CallsTheBoundMember)
{
    Receiver r{"r", {}};
    GFunctor1_void<Receiver, bool> f(&r, &Receiver::OnBool);
    GFunctorBase1_void<bool>& base = f;
    base(true);
    GFunctor2_void<Receiver, int, const GString&> g(&r, &Receiver::OnPair);
    GFunctorBase2_void<int, const GString&>& base2 = g;
    // The temporary string lives until the end of this statement, which covers the call that
    // appends its text.
    base2(7, GString("x"));
    EXPECT_EQ(r.calls, (std::vector<std::string>{"r:1", "7x"}));
}

TEST(GFunctor, EqualityIsSameObjectAndSameMember)
{
    Receiver a, b;
    using F = GFunctor1_void<Receiver, bool>;
    EXPECT_TRUE(F(&a, &Receiver::OnBool).Equals(F(&a, &Receiver::OnBool)));
    EXPECT_FALSE(F(&a, &Receiver::OnBool).Equals(F(&b, &Receiver::OnBool)));
    EXPECT_FALSE(F(&a, &Receiver::OnBool).Equals(F(&a, &Receiver::OnOther)));
    int calls = 0, deaths = 0;
    CountingListener other(calls, deaths);
    EXPECT_FALSE(F(&a, &Receiver::OnBool).Equals(other));  // another kind of callback
}

TEST(GFunctor, BaseCallsDoNothing)
{
    // A listener that keeps the base's call sits among others: the change still reaches the
    // listeners after it, once each.
    struct Plain : GFunctorBase1_void<bool> {
        // Only Equals is supplied, so the call operator stays the one inherited from the base.
        bool Equals(const GFunctorBase1_void<bool>&) const override { return false; }
    };
    Receiver after{"after", {}};
    {
        GObsBool flag;
        flag.AddListener(new Plain);
        flag.AddListener(new GFunctor1_void<Receiver, bool>(&after, &Receiver::OnBool));
        flag.Toggle();
        EXPECT_TRUE(flag.Get());
    }
    EXPECT_EQ(after.calls, (std::vector<std::string>{"after:1"}));

    // A two-argument callback without an override leaves its arguments alone.
    GString text("kept");
    GFunctorBase2_void<int, GString&> two;
    two(1, text);
    EXPECT_EQ(text, GString("kept"));
}

TEST(GObsBool, NotifiesOnlyOnChangeInOrder)
{
    Receiver first{"a", {}};
    Receiver second{"b", {}};
    {
        GObsBool flag;
        EXPECT_FALSE(flag.Get());
        flag.AddListener(new GFunctor1_void<Receiver, bool>(&first, &Receiver::OnBool));
        flag.AddListener(new GFunctor1_void<Receiver, bool>(&second, &Receiver::OnBool));
        // The flag starts as false, so this is no change.
        flag.Set(false);  // same value: nobody is called
        EXPECT_TRUE(first.calls.empty());
        // From false the values run true, false, true, and the repeated assignment of true adds
        // nothing, which leaves three entries per receiver.
        flag.Toggle();
        flag.Toggle();
        flag = true;
        flag = true;
        EXPECT_TRUE(flag.Get());
    }
    EXPECT_EQ(first.calls, (std::vector<std::string>{"a:1", "a:0", "a:1"}));
    EXPECT_EQ(second.calls, (std::vector<std::string>{"b:1", "b:0", "b:1"}));
}

TEST(GObsBool, OwnsItsListenersAndDeletesThemOnce)
{
    int calls = 0, deaths = 0;
    {
        GObsBool flag;
        auto* listener = new CountingListener(calls, deaths);
        flag.AddListener(listener);
        flag.AddListener(listener);  // added twice: called twice
        flag.AddListener(new CountingListener(calls, deaths));
        flag.Toggle();
        // The first listener is registered twice and the second once, so one change makes three
        // calls.
        EXPECT_EQ(calls, 3);
    }
    // Three registrations but two objects: a listener added twice must still be deleted a single
    // time.
    EXPECT_EQ(deaths, 2);
}

TEST(GObsBool, ListenerAddedDuringNotificationWaitsForTheNextChange)
{
    // Its handler adds to the very flag that is calling it, so the listener list grows while it is
    // being walked.
    struct Adder {
        GObsBool* flag;
        int* calls;
        int* deaths;
        void On(bool) { flag->AddListener(new CountingListener(*calls, *deaths)); }
    };
    int calls = 0, deaths = 0;
    {
        GObsBool flag;
        Adder adder{&flag, &calls, &deaths};
        flag.AddListener(new GFunctor1_void<Adder, bool>(&adder, &Adder::On));
        flag.Toggle();
        EXPECT_EQ(calls, 0);
        // The first change added one counting listener without calling it. This one calls that
        // listener and adds another, hence one call and, at the end, two deletions.
        flag.Toggle();
        EXPECT_EQ(calls, 1);
    }
    EXPECT_EQ(deaths, 2);
}
