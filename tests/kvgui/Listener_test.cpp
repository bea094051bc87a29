// Listener lists: registration, masks, the re-entry guards and the result kinds, and the
// designer's events.
#include "kvgui/Controls/KVDesignerListener.h"
#include "kvgui/Controls/KVListener.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {


// A small accu with two kind W events (bits 0x1 and 0x2), one all-kind and one any-kind event.
class TestListener : public CKV_Listener {
public:
    virtual void OnFirst(CKV_Sender*) {}
    virtual void OnSecond(CKV_Sender*) {}
    virtual bool OnAll(CKV_Sender*) { return true; }
    virtual bool OnAny(CKV_Sender*) { return false; }
};

// The guard type is a template parameter so that the same four events can run under either kind of
// guard. Each event passes its own mask bit, and all four share the one guard object, so whether
// one event blocks another depends on the guard type.
template <class Guard>
class TestAccu : public CKV_ListenerAccu {
public:
    void NotifyFirst(CKV_Sender* s) { FanOut<TestListener>(guard, 0x1, [&](TestListener* l) { l->OnFirst(s); }); }
    void NotifySecond(CKV_Sender* s) { FanOut<TestListener>(guard, 0x2, [&](TestListener* l) { l->OnSecond(s); }); }
    bool NotifyAll(CKV_Sender* s)
    {
        return FanOutAll<TestListener>(guard, 0x4, [&](TestListener* l) { return l->OnAll(s); });
    }
    bool NotifyAny(CKV_Sender* s)
    {
        return FanOutAny<TestListener>(guard, 0x8, [&](TestListener* l) { return l->OnAny(s); });
    }
    // Public so that a test can check that it is back at zero after a walk.
    Guard guard;
};

class RecorderListener : public TestListener {
public:
    // The log is borrowed and must outlive the calls. It may be null as long as no event reaches
    // this listener, because each callback dereferences it.
    RecorderListener(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    void OnFirst(CKV_Sender*) override
    {
        // Logged before the hook runs, so the outer call appears ahead of anything a nested event
        // adds.
        log->push_back(name + ".first");
        if (onFirst)
            onFirst();
    }
    void OnSecond(CKV_Sender*) override { log->push_back(name + ".second"); }
    bool OnAll(CKV_Sender*) override
    {
        log->push_back(name + ".all");
        return answer;
    }
    bool OnAny(CKV_Sender*) override
    {
        log->push_back(name + ".any");
        return answer;
    }
    std::vector<std::string>* log;
    std::string name;
    // Read by both OnAll and OnAny, so one setting drives either result kind.
    bool answer = true;
    // Hook for acting on the accu in the middle of a walk; left empty, OnFirst just logs.
    std::function<void()> onFirst;
};

// Shares just the CKV_Listener base with TestListener: an accu accepts it, but it is no
// TestListener, so the typed walks have nothing to call on it.
class OtherInterface : public CKV_Listener {};

using WordAccu = TestAccu<KVGuardWord>;
using ByteAccu = TestAccu<KVGuardByte>;

TEST(ListenerAccu, AddsOnceRemovesCompletelyAndIgnoresNull)
{
    std::vector<std::string> log;
    RecorderListener a(&log, "a"), b(&log, "b");
    WordAccu accu;
    accu.AddListener(&a);
    accu.AddListener(&b);
    // The second add of the same pointer must change neither the count nor the order: two entries
    // remain and a is still called once, ahead of b.
    accu.AddListener(&a);
    accu.AddListener(nullptr);
    EXPECT_EQ(accu.GetCount(), 2u);
    CKV_Sender sender(&accu);
    accu.NotifyFirst(&sender);
    EXPECT_EQ(log, (std::vector<std::string>{"a.first", "b.first"}));
    accu.RemoveListener(&a);
    accu.RemoveListener(nullptr);
    EXPECT_EQ(accu.GetCount(), 1u);
    EXPECT_FALSE(accu.Contains(&a));
    accu.RemoveAllListeners();
    EXPECT_EQ(accu.GetCount(), 0u);
    log.clear();
    accu.NotifyFirst(&sender);
    EXPECT_TRUE(log.empty());
}

// The steps build on each other, each starting from the masks and list the previous one left, so
// reordering them changes the expected values. Mask 0 means no filter: both events are heard. With
// 0x2 just the second gets through, with 0x1 just the first.
TEST(ListenerAccu, MasksSelectEventsAndSurviveRemoval)
{
    std::vector<std::string> log;
    RecorderListener a(&log, "a");
    WordAccu accu;
    CKV_Sender sender(&accu);
    struct Step {
        std::function<void()> change;
        uint32_t maskAfter;
        std::vector<std::string> heard;
    };
    const std::vector<Step> steps = {
        {[&] { accu.AddListenerWithMask(&a, 0); }, 0, {"a.first", "a.second"}},
        {[&] { accu.AddListenerWithMask(&a, 0x2); }, 0x2, {"a.second"}},
        {[&] { accu.SetListenerMask(&a, 0x1); }, 0x1, {"a.first"}},
        {[&] { accu.RemoveListenerChecked(&a); }, 0x1, {}},
        {[&] { accu.AddListener(&a); }, 0x1, {"a.first"}},
        {[&] { accu.SetListenerMask(&a, 0); }, 0, {"a.first", "a.second"}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].change();
        // Cleared after the change and before both events, so the log holds what this step's mask
        // let through.
        log.clear();
        accu.NotifyFirst(&sender);
        accu.NotifySecond(&sender);
        EXPECT_EQ(accu.maskFor(&a), steps[i].maskAfter) << "step " << i;
        EXPECT_EQ(log, steps[i].heard) << "step " << i;
    }
    // A null listener reads as 0, the same value as a listener without a filter.
    EXPECT_EQ(accu.maskFor(nullptr), 0u);
}

TEST(ListenerAccu, MaskZeroForANewListenerAddsNoPair)
{
    // A null log is fine here because this test sends no event.
    RecorderListener a(nullptr, "a");
    WordAccu accu;
    // The listener is not in the list yet. Setting mask 0 beforehand must not get in the way of
    // the 0x4 given when it is added.
    accu.SetListenerMask(&a, 0);
    accu.AddListenerWithMask(&a, 0x4);
    EXPECT_EQ(accu.maskFor(&a), 0x4u);
    RecorderListener b(nullptr, "b");
    accu.AddListenerWithMask(&b, 0);
    accu.SetListenerMask(&b, 0);
    EXPECT_EQ(accu.maskFor(&b), 0u);
    EXPECT_EQ(accu.GetCount(), 2u);
}

// From inside the first event, the listener raises the first and second events again. The word
// guard tracks bits: 0x1 is taken, so the nested first is dropped, while 0x2 is free and the
// second gets through. The byte guard is one busy state for all events, so both are dropped. If
// the nested first were let through, the hook would call itself without end.
TEST(ListenerAccu, GuardsDropNestedEventsByKind)
{
    struct Case {
        bool byteGuard;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {false, {"a.first", "a.second"}},
        {true, {"a.first"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        RecorderListener a(&log, "a");
        WordAccu word;
        ByteAccu byte;
        CKV_Sender sender(nullptr);
        a.onFirst = [&] {
            if (c.byteGuard) {
                byte.NotifyFirst(&sender);
                byte.NotifySecond(&sender);
            } else {
                word.NotifyFirst(&sender);
                word.NotifySecond(&sender);
            }
        };
        if (c.byteGuard) {
            byte.AddListener(&a);
            byte.NotifyFirst(&sender);
            // The guard must be released once the walk ends, or later events would be dropped too.
            EXPECT_EQ(byte.guard.busy, 0);
        } else {
            word.AddListener(&a);
            word.NotifyFirst(&sender);
            EXPECT_EQ(word.guard.flags, 0u);
        }
        EXPECT_EQ(log, c.expected) << (c.byteGuard ? "kind B" : "kind W");
    }
}

// The call count shows where a walk stops. The all kind ends at the first false: true, false, true
// gives false after 2 calls. The any kind asks everyone even after a true: false, true, false
// gives true after 3 calls. With no listeners, all gives true and any gives false.
TEST(ListenerAccu, ResultKindsCombineAnswers)
{
    struct Case {
        bool all;
        std::vector<bool> answers;
        bool result;
        size_t calls;
    };
    const Case cases[] = {
        {true, {}, true, 0},
        {true, {true, false, true}, false, 2},
        {true, {true, true}, true, 2},
        {false, {}, false, 0},
        {false, {false, true, false}, true, 3},
        {false, {false, false}, false, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        // The accu is given raw pointers, so the listeners live on the heap, where their addresses
        // stay valid as the vector grows. Declared before the accu, they are also destroyed after
        // it.
        std::vector<std::unique_ptr<RecorderListener>> listeners;
        WordAccu accu;
        for (bool answer : c.answers) {
            listeners.push_back(std::make_unique<RecorderListener>(&log, "x"));
            listeners.back()->answer = answer;
            accu.AddListener(listeners.back().get());
        }
        CKV_Sender sender(nullptr);
        const bool result = c.all ? accu.NotifyAll(&sender) : accu.NotifyAny(&sender);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(log.size(), c.calls);
    }
}

TEST(ListenerAccu, ListenersOfAnotherInterfaceAreNeverCalled)
{
    std::vector<std::string> log;
    OtherInterface other;
    RecorderListener a(&log, "a");
    WordAccu accu;
    // The mask 0x1 would let the first event through, so it is the interface, not the mask, that
    // keeps this listener out. It must not count as a false answer in NotifyAll either.
    accu.AddListenerWithMask(&other, 0x1);
    accu.AddListener(&a);
    CKV_Sender sender(nullptr);
    accu.NotifyFirst(&sender);
    EXPECT_TRUE(accu.NotifyAll(&sender));
    EXPECT_EQ(log, (std::vector<std::string>{"a.first", "a.all"}));
}

TEST(ListenerAccu, ListenersMayRemoveThemselvesAndOthersDuringAWalk)
{
    std::vector<std::string> log;
    RecorderListener a(&log, "a"), b(&log, "b"), c(&log, "c");
    WordAccu accu;
    accu.AddListener(&a);
    accu.AddListener(&b);
    accu.AddListener(&c);
    // Removes the entry being called and the next one, which has not been reached yet. The walk
    // must skip b and still arrive at c.
    a.onFirst = [&] {
        accu.RemoveListener(&a);
        accu.RemoveListener(&b);
    };
    CKV_Sender sender(nullptr);
    accu.NotifyFirst(&sender);
    EXPECT_EQ(log, (std::vector<std::string>{"a.first", "c.first"}));
    EXPECT_EQ(accu.GetCount(), 1u);
    log.clear();
    // Empties the list from its last remaining entry. The second notification then finds nobody,
    // so c.first appears once.
    c.onFirst = [&] { accu.RemoveAllListeners(); };
    accu.NotifyFirst(&sender);
    accu.NotifyFirst(&sender);
    EXPECT_EQ(log, (std::vector<std::string>{"c.first"}));
}

// Here NotifyAll returns whether the walk took place, not a combined answer, since the callbacks
// return nothing. The nested call finds bit 0x1 in use and gives false; the outer one gives true
// and still reaches b.
TEST(ListenerAccu, TypedAccuCallsEveryListenerUnderAWordGuard)
{
    std::vector<std::string> log;
    RecorderListener a(&log, "a"), b(&log, "b");
    CListenerAccu<TestListener> accu;
    KVGuardWord guard;
    accu.AddListener(&a);
    accu.AddListener(&b);
    CKV_Sender sender(nullptr);
    a.onFirst = [&] { EXPECT_FALSE(accu.NotifyAll(guard, 0x1, [&](TestListener* l) { l->OnFirst(&sender); })); };
    EXPECT_TRUE(accu.NotifyAll(guard, 0x1, [&](TestListener* l) { l->OnFirst(&sender); }));
    EXPECT_EQ(log, (std::vector<std::string>{"a.first", "b.first"}));
}

// The number in each log entry matches the NotifyEvent call that triggers it, so a log shows both
// who was called and for which event.
class DesignerRecorder : public CKV_BeautyDialogDesignerListener {
public:
    DesignerRecorder(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    // Writes through id without a check, so the caller has to pass a valid pointer.
    void OnApplyUnknownControl(CKV_Sender*, CString, CString, int, int, int, int, uint8_t, int*, int* id,
                               CKVControlTemplateCacheEntry*) override
    {
        log->push_back(name + ".6");
        *id = 42;
    }
    bool OnAcceptControlType(CKV_Sender*, CString type) override
    {
        log->push_back(name + ".8");
        // Accepts every type except the one in veto, so the default "none" lets the types used in
        // these tests pass.
        return type != veto;
    }
    void OnDialogTextSet(CKV_Sender* sender, CWnd*) override
    {
        log->push_back(name + ".15");
        // Raises the same event from inside itself. It ends only because the accu's guard drops
        // the nested call.
        if (accu)
            accu->NotifyEvent15(sender, nullptr);
    }
    // The result is written whether or not the message counts as handled, so it must not be null;
    // the return value alone tells the two cases apart.
    bool OnDialogMessage(CKV_Sender*, LRESULT* result, UINT message, WPARAM, LPARAM) override
    {
        log->push_back(name + ".17");
        *result = 7;
        return message == handled;
    }
    CString OnQueryText(CKV_Sender*, int32_t, int32_t, int32_t) override
    {
        log->push_back(name + ".18");
        return text;
    }
    bool OnToolTipText(CKV_Sender*, UINT, NMHDR*, LRESULT*) override
    {
        log->push_back(name + ".19");
        return toolTip;
    }
    std::vector<std::string>* log;
    std::string name;
    CString veto = "none";
    UINT handled = 0;
    // Left empty, it means no answer, and the query moves on to the next listener.
    CString text;
    bool toolTip = false;
    CKV_BeautyDialogDesignerListenerAccu* accu = nullptr;
};

TEST(DesignerListener, DefaultsAreNeutral)
{
    CKV_BeautyDialogDesignerListener plain;
    CKV_Sender sender(nullptr);
    EXPECT_TRUE(plain.OnAcceptControlType(&sender, "CKV_Static"));
    EXPECT_FALSE(plain.OnDialogMessage(&sender, nullptr, WM_PAINT, 0, 0));
    EXPECT_TRUE(plain.OnQueryText(&sender, 1, 2, 3).IsEmpty());
    EXPECT_FALSE(plain.OnToolTipText(&sender, 1, nullptr, nullptr));

    CKV_BeautyDialogDesignerListenerAccu accu;
    accu.AddListener(&plain);
    // The default for event 8 has to be true, since a single false rejects the control type.
    EXPECT_TRUE(accu.NotifyEvent8(&sender, "x"));
    LRESULT result = 0;
    EXPECT_FALSE(accu.NotifyEvent17(&sender, &result, WM_PAINT, 0, 0));
    EXPECT_TRUE(accu.NotifyEvent18(&sender, 0, 0, 0).IsEmpty());
    EXPECT_FALSE(accu.NotifyEvent19(&sender, 1, nullptr, &result));
}

TEST(DesignerListener, EventsCombineAsEachEventSays)
{
    std::vector<std::string> log;
    DesignerRecorder a(&log, "a"), b(&log, "b"), c(&log, "c");
    CKV_BeautyDialogDesignerListenerAccu accu;
    accu.AddListener(&a);
    accu.AddListener(&b);
    accu.AddListener(&c);
    CKV_Sender sender(&accu);

    b.veto = "CKV_Edit";
    // The veto from b settles the answer, so c is not asked.
    EXPECT_FALSE(accu.NotifyEvent8(&sender, "CKV_Edit"));
    EXPECT_EQ(log, (std::vector<std::string>{"a.8", "b.8"}));

    log.clear();
    // Both would handle the message, which shows that the walk stops at a, the first to return
    // true.
    a.handled = b.handled = WM_SIZE;
    LRESULT result = 0;
    EXPECT_TRUE(accu.NotifyEvent17(&sender, &result, WM_SIZE, 0, 0));
    EXPECT_EQ(result, 7);
    EXPECT_EQ(log, (std::vector<std::string>{"a.17"}));

    log.clear();
    b.text = "second";
    c.text = "third";
    // The empty text from a is passed over, b supplies the first non-empty one, and c is not
    // asked.
    EXPECT_EQ(std::string(accu.NotifyEvent18(&sender, 1, 2, 3).GetString()), "second");
    EXPECT_EQ(log, (std::vector<std::string>{"a.18", "b.18"}));

    log.clear();
    a.toolTip = true;
    // Unlike event 17, a true answer does not end this walk: b and c are still called after a.
    EXPECT_TRUE(accu.NotifyEvent19(&sender, 5, nullptr, &result));
    EXPECT_EQ(log, (std::vector<std::string>{"a.19", "b.19", "c.19"}));
}

TEST(DesignerListener, MaskSelectsOneEventAndNestedEventsAreDropped)
{
    std::vector<std::string> log;
    DesignerRecorder a(&log, "a"), b(&log, "b");
    CKV_BeautyDialogDesignerListenerAccu accu;
    // With this mask a hears event 6 alone, while b, added without one, hears all three events
    // sent below.
    accu.AddListenerWithMask(&a, KVDESIGNER_EVENT_APPLY_UNKNOWN);
    accu.AddListener(&b);
    // Makes b raise event 15 again from inside its own handler. A single b.15 at the end of the
    // log shows that the nested one was dropped.
    b.accu = &accu;
    CKV_Sender sender(&accu);
    int unused = 0, id = 0;
    accu.NotifyEvent6(&sender, "ctl", "tpl", 0, 0, 10, 10, 1, &unused, &id, nullptr);
    EXPECT_EQ(id, 42);
    accu.NotifyEvent8(&sender, "CKV_Static");
    accu.NotifyEvent15(&sender, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a.6", "b.6", "b.8", "b.15"}));
}

} // namespace
