// Edit notifications and up-down placement driven by injected input: EN_UPDATE before EN_CHANGE
// for typing, EN_UPDATE when the caret scrolls the view, EN_VSCROLL for a frame-bar click and the
// wheel, and UDS_ALIGNRIGHT/UDS_ALIGNLEFT placing the up-down at its buddy's edge.
#include "ControlTestSupport.h"

namespace {

using EditUpdateAlignTest = ControlTest;

std::vector<UINT> EditCodes(HWND edit)
{
    std::vector<UINT> out;
    for (UINT code : Codes(WM_COMMAND, edit))
        if (code == EN_UPDATE || code == EN_CHANGE || code == EN_VSCROLL || code == EN_HSCROLL)
            out.push_back(code);
    return out;
}

TEST_F(EditUpdateAlignTest, UpdateComesBeforeChangeAndWhenTheViewScrolls)
{
    HWND edit = Make("Edit", "", ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER, 10, 10, 200, 60, 100);
    SetFocus(edit);
    Notes().clear();
    Type("a");
    EXPECT_EQ(EditCodes(edit), (std::vector<UINT>{EN_UPDATE, EN_CHANGE}));
    // Lines typed past the bottom scroll the view: an EN_UPDATE for that too, before the change's.
    for (int i = 0; i < 8; ++i)
        Key(VK_RETURN);
    Notes().clear();
    const LRESULT before = SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
    ASSERT_GT(before, 0);
    // Moving the caret to the top scrolls with no change of the text: EN_UPDATE alone.
    Key(VK_HOME, false, true);
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_EQ(EditCodes(edit), std::vector<UINT>{EN_UPDATE});
    Notes().clear();
    Key(VK_END, false, true);
    EXPECT_EQ(EditCodes(edit), std::vector<UINT>{EN_UPDATE});

    // A click on the frame bar's up arrow: EN_UPDATE for the scroll, then EN_VSCROLL.
    Notes().clear();
    RECT r{};
    GetWindowRect(edit, &r);
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, r.right - 8, r.top + 8);
    Pump();
    const std::vector<UINT> codes = EditCodes(edit);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), EN_UPDATE);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_VSCROLL), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), EN_CHANGE), 0);
    Notes().clear();
    const POINT at = ScreenOf(edit, 20, 20);
    lwplatform::InjectMouseWheel(WHEEL_DELTA, at.x, at.y);
    Pump();
    const std::vector<UINT> wheel = EditCodes(edit);
    EXPECT_EQ(std::count(wheel.begin(), wheel.end(), EN_VSCROLL), 1);
}

TEST_F(EditUpdateAlignTest, AnAlignedUpDownTakesTheBuddysEdgeAndNarrowsIt)
{
    struct Case {
        DWORD align;
        bool right;
    };
    for (const Case c : {Case{UDS_ALIGNRIGHT, true}, Case{UDS_ALIGNLEFT, false}}) {
        HWND buddy = Make("Edit", "5", WS_BORDER, 20, 40, 100, 24, 110);
        HWND updown = Make("msctls_updown32", "", c.align | UDS_SETBUDDYINT, 200, 200, 16, 40, 111);
        SendMessageA(updown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
        RECT b{};
        RECT u{};
        GetWindowRect(buddy, &b);
        GetWindowRect(updown, &u);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&b), 2);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&u), 2);
        EXPECT_EQ(u.right - u.left, 16);
        EXPECT_EQ(u.top, 40);
        EXPECT_EQ(u.bottom - u.top, 24) << "the buddy's height";
        EXPECT_EQ(b.right - b.left, 84) << "narrowed by the up-down's width";
        if (c.right) {
            EXPECT_EQ(u.right, 120);
            EXPECT_EQ(b.right, u.left);
        } else {
            EXPECT_EQ(u.left, 20);
            EXPECT_EQ(b.left, u.right);
        }
        DestroyWindow(updown);
        DestroyWindow(buddy);
    }
    // Without an alignment nothing moves.
    HWND buddy = Make("Edit", "5", WS_BORDER, 20, 40, 100, 24, 110);
    HWND updown = Make("msctls_updown32", "", UDS_SETBUDDYINT, 200, 200, 16, 40, 111);
    SendMessageA(updown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
    RECT b{};
    GetWindowRect(buddy, &b);
    EXPECT_EQ(b.right - b.left, 100);
}

} // namespace
