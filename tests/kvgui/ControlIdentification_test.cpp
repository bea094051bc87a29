// The identification part of skinned controls: defaults, tags, redraw and linked controls.
#include "kvgui/Controls/KVControlIdentification.h"
#include "platform/mfc/CWnd.h"
#include "platform/win32/WinGdi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Test double that stores each notification as a * 10 + b, so the arguments 1 and 2 become 12 and
// one vector comparison checks number, order and values of the calls.
class Linked : public CIKV_ControlIdentification {
public:
    void OnLinkedControlChanged(CIKV_ControlIdentification* source, int a, int b) override
    {
        // Recorded before the nested call, which passes 9 and 9. If nesting were let through, 99
        // would follow, and reenter, still set, would start yet another round.
        calls.push_back(a * 10 + b);
        if (reenter)
            source->NotifyLinkedControls(source, 9, 9);
        if (removeOther)
            owner->RemoveLinkedControl(removeOther);
    }
    std::vector<int> calls;
    bool reenter = false;
    // Must be set whenever removeOther is, because the callback dereferences it without a check.
    CIKV_ControlIdentification* owner = nullptr;
    CIKV_ControlIdentification* removeOther = nullptr;
};

TEST(ControlIdentification, DefaultsAnswerNeutrally)
{
    CIKV_ControlIdentification id;
    for (unsigned index : {0u, 3u, 1000u})
        EXPECT_EQ(id.GetControlValue(index, index % 2), 0.0f);
    // The value is accepted and dropped: after writing 5 the same position still reads 0.
    id.SetControlValue(5.0f, 0, 0);
    EXPECT_EQ(id.GetControlValue(0, 0), 0.0f);
    EXPECT_EQ(id.Redraw(0), 0);
    id.NotifyLinkedControls(&id, 1, 2);
    EXPECT_EQ(id.GetLinkedControlCount(), 0u);
}

TEST(ControlIdentification, TagsAreBoundedOnBothSides)
{
    struct Case {
        std::string text;
        // Bytes stored including the terminating zero: 12 characters answer 13, and 300 are cut to
        // 259 and answer 260.
        int setAnswer;
        std::string stored;
    };
    const std::string long300(300, 'x');
    // 258 ASCII bytes and a two-byte character: the character would end at byte 260, past the room.
    const std::string cutSequence = std::string(258, 'a') + "\xC3\xA4";
    const Case cases[] = {
        {"", 1, ""},
        {"combo.button", 13, "combo.button"},
        {long300, 260, std::string(259, 'x')},
        {cutSequence, 259, std::string(258, 'a')},
    };
    for (const Case& c : cases) {
        CIKV_ControlIdentification id;
        EXPECT_EQ(id.SetTag(c.text.c_str()), c.setAnswer);
        char buffer[CIKV_ControlIdentification::kTextSize];
        EXPECT_EQ(id.GetTag(buffer), c.setAnswer);
        EXPECT_EQ(std::string(buffer), c.stored);
    }
    CIKV_ControlIdentification id;
    id.SetTag("abcdef");
    // Filled with question marks so that a missing terminator would show. Three characters and the
    // zero fit, while the answer stays 7, the full size of the stored tag.
    char small[4] = {'?', '?', '?', '?'};
    EXPECT_EQ(id.GetTag(small, sizeof small), 7);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(id.SetTag(nullptr), 1);
}

TEST(ControlIdentification, LinkedControlsAreNotifiedOnceWithoutNesting)
{
    CIKV_ControlIdentification source;
    Linked a, b, c;
    source.AddLinkedControl(&a);
    source.AddLinkedControl(&b);
    // Adding a second time changes nothing, so the count is 2 and a is called once.
    source.AddLinkedControl(&a);
    EXPECT_EQ(source.GetLinkedControlCount(), 2u);
    a.reenter = true;
    source.NotifyLinkedControls(&source, 1, 2);
    EXPECT_EQ(a.calls, (std::vector<int>{12}));
    EXPECT_EQ(b.calls, (std::vector<int>{12}));

    source.AddLinkedControl(&c);
    a.reenter = false;
    a.owner = &source;
    a.removeOther = &b;
    // The first callback removes b before its turn: b keeps its single old call, c is still
    // reached, and three links become two.
    source.NotifyLinkedControls(&source, 3, 4);
    EXPECT_EQ(b.calls.size(), 1u);
    EXPECT_EQ(c.calls, (std::vector<int>{34}));
    EXPECT_EQ(source.GetLinkedControlCount(), 2u);
}

// Joins a window and the identification part in one object, which gives Redraw something to paint.
class IdentifiedWindow : public CWnd, public CIKV_ControlIdentification {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PAINT)
            ++paints;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    int paints = 0;
};

TEST(ControlIdentification, RedrawPaintsTheCombinedWindowNow)
{
    ASSERT_TRUE(lwplatform::EnsureGuiApplication());
    IdentifiedWindow window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, "w", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, 0));
    ::UpdateWindow(window.m_hWnd);
    // The first paint is already done, so the one extra paint belongs to Redraw. No message loop
    // runs here, so it must happen inside the call.
    const int before = window.paints;
    EXPECT_NE(window.Redraw(0), 0);
    EXPECT_EQ(window.paints, before + 1);
    window.DestroyWindow();
    // With the window destroyed, Redraw answers 0 just as it does for an object that never had
    // one.
    EXPECT_EQ(window.Redraw(0), 0);
}

} // namespace
