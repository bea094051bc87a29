// Skinned popup menus: entry sizes, the owner drawing of entries (check marks, headlines,
// separators, shortcut columns), routing WM_MEASUREITEM into sub-menus, popups tracked through
// the menu hook and the real menu loop, and the lifetime of menu handles and item records.
#include "KVControlTest.h"

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVListTemplates.h"
#include "kvgui/Controls/KVMenu.h"
#include "platform/win32/WinMenu.h"
#include "platform/win32/WinModal.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

using kvtest::Canvas;

// The ids are distinct and non-zero, so a result of TrackPopupMenu names the chosen entry and
// can't be mistaken for 0, which means that nothing was chosen.
enum : UINT { kOpen = 101, kSave = 102, kClose = 103, kDeep = 301 };

// The owner of the popups: a skinned dialog's way of answering WM_MEASUREITEM.
class MenuOwnerMenu : public kvtest::ParentWindow {
public:
    // Offers a measure request to the static router and answers TRUE only if the router found the
    // entry; otherwise the message goes on to the base class like any other.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_MEASUREITEM) {
            // Counted before routing, so requests that no menu claims are included in the number.
            ++measured;
            if (CKV_Menu::RouteMeasureItem(this, static_cast<int>(wParam), reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)))
                return TRUE;
        }
        return ParentWindow::WindowProc(message, wParam, lParam);
    }
    int measured = 0;
};

class DrawListener : public CKV_MenuListener {
public:
    void OnMenuDrawItem(CKV_Sender*, CDC*, DRAWITEMSTRUCT* d, CKV_MenuItem* item) override
    {
        // A null item is recorded as "?" rather than dereferenced, so a drawing call without a
        // record would show up when the list is compared.
        drawn.push_back(item ? std::string(item->text.GetString()) : std::string("?"));
        static_cast<void>(d);
    }
    std::vector<std::string> drawn;
};

// A menu handle: Open, Save (checked), separator, More > [Deep > [Deepest], Close].
HMENU SourceMenu()
{
    // Built from the inside out, because MF_POPUP needs the handle of a sub-menu that already
    // exists. Entry positions in the outer menu are 0 Open, 1 Save, 2 separator and 3 More.
    HMENU deep = CreatePopupMenu();
    AppendMenuA(deep, MF_STRING, kDeep, "Deepest");
    HMENU more = CreatePopupMenu();
    AppendMenuA(more, MF_POPUP, reinterpret_cast<UINT_PTR>(deep), "Deep");
    AppendMenuA(more, MF_STRING, kClose, "Close");
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, kOpen, "Open\tCtrl+O");
    AppendMenuA(menu, MF_STRING | MF_CHECKED, kSave, "Save");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(more), "More");
    return menu;
}

// Reads the item data of an entry by position and treats it as the record pointer that CKV_Menu
// keeps there. The structure starts zeroed, so a position that doesn't exist gives null. Use it
// only on menus filled by CKV_Menu, as the cast checks nothing.
CKV_MenuItem* ItemAt(CKV_Menu& menu, UINT position)
{
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA;
    ::GetMenuItemInfoA(menu.GetSafeHmenu(), position, TRUE, &info);
    return reinterpret_cast<CKV_MenuItem*>(info.dwItemData);
}

SIZE TextSize(const LOGFONT& font, const std::string& text)
{
    // A memory DC is enough for measuring text. The old font must be selected back before the
    // deletes, since a font still selected into a DC can't be deleted.
    HDC dc = ::CreateCompatibleDC(nullptr);
    HFONT f = ::CreateFontIndirectA(&font);
    HGDIOBJ old = ::SelectObject(dc, f);
    SIZE size{};
    ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, old);
    ::DeleteObject(f);
    ::DeleteDC(dc);
    return size;
}

// Builds by hand what the system sends with WM_DRAWITEM for a menu, so DrawItem can paint on a
// canvas without a popup on screen. For menus hwndItem carries the menu handle, not a window.
DRAWITEMSTRUCT DrawRecord(CKV_Menu& menu, UINT position, HDC dc, RECT r, UINT state, UINT action = ODA_DRAWENTIRE)
{
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_MENU;
    d.itemID = ::GetMenuItemID(menu.GetSafeHmenu(), static_cast<int>(position));
    d.itemAction = action;
    d.itemState = state;
    d.hwndItem = reinterpret_cast<HWND>(menu.GetSafeHmenu());
    d.hDC = dc;
    d.rcItem = r;
    d.itemData = reinterpret_cast<ULONG_PTR>(ItemAt(menu, position));
    return d;
}

using KVMenu = kvtest::ControlTest;

TEST_F(KVMenu, EntriesAreAsWideAsTheWidestTextAndSeparatorsTenHigh)
{
    CKV_Menu menu(SourceMenu(), KVM_DEFAULT_FLAGS);
    const KVMenuLook& look = menu.GetLook();
    // An entry is measured as one string with five blanks in front and "  >" behind it, the room
    // for the check mark and the sub-menu arrow. To this come 3 pixels in width and 2 in height.
    const SIZE widest = TextSize(look.font, "     Open\tCtrl+O  >");
    EXPECT_EQ(look.entryWidth, widest.cx + 3);
    EXPECT_EQ(look.entryHeight, widest.cy + 2);
    ASSERT_NE(menu.GetWidestItem(), nullptr);
    EXPECT_STREQ(menu.GetWidestItem()->text.GetString(), "Open\tCtrl+O");
    for (UINT position : {0u, 1u, 2u, 3u}) {
        MEASUREITEMSTRUCT m{ODT_MENU, 0, ::GetMenuItemID(menu.GetSafeHmenu(), static_cast<int>(position)), 0, 0,
                            reinterpret_cast<ULONG_PTR>(ItemAt(menu, position))};
        menu.MeasureItem(&m);
        EXPECT_EQ(m.itemWidth, static_cast<UINT>(look.entryWidth)) << position;
        // The separator at position 2 takes the common width but a fixed height of 10.
        EXPECT_EQ(m.itemHeight, position == 2 ? 10u : static_cast<UINT>(look.entryHeight)) << position;
    }
    // Margins widen later measurements; sizes never shrink.
    menu.SetItemMargins(RECT{4, 2, 4, 2});
    menu.AppendItem(MF_STRING, 110, "x", 0);
    // Even with margins "x" is narrower than the first entry, so the old width stays as it was;
    // the margins aren't added to it afterwards.
    EXPECT_EQ(menu.GetLook().entryWidth, widest.cx + 3);
    menu.AppendItem(MF_STRING, 111, "A considerably longer entry text", 0);
    // 11 is the basic 3 plus the left and right margins of 4 each.
    EXPECT_EQ(menu.GetLook().entryWidth, TextSize(look.font, "     A considerably longer entry text  >").cx + 11);
    // The sub-menus got the look of their parent.
    ASSERT_EQ(menu.GetSubMenuCount(), 1);
    EXPECT_EQ(menu.GetSubMenuObject(0)->GetLook().bkgColor, look.bkgColor);
    EXPECT_EQ(menu.GetSubMenuObject(0)->GetFlags(), KVM_DEFAULT_FLAGS);
}

TEST_F(KVMenu, CheckMarksHeadlinesSeparatorsAndShortcuts)
{
    CKV_Menu menu(nullptr, KVM_DEFAULT_FLAGS);
    MenuTemplate look;
    look.options = 0x7F;
    look.TextColor = RGB(10, 10, 10);
    look.SelTextColor = RGB(250, 250, 0);
    look.BkgColor = RGB(40, 40, 60);
    look.SelBkgColor = RGB(0, 0, 160);
    look.disabledColor = RGB(128, 128, 128);
    look.HeadColor = RGB(90, 0, 0);
    look.HeadTextColor = RGB(255, 255, 255);
    look.HeadULColor = RGB(0, 255, 0);
    // The two default item colours repeat the normal and the selected text colour, so the pixel
    // checks below hold whichever pair the drawing takes.
    look.DefaultItemColor = RGB(10, 10, 10);
    look.SelDefaultItemColor = RGB(250, 250, 0);
    ASSERT_TRUE(menu.ApplyTemplate(&look));
    EXPECT_FALSE(menu.ApplyTemplate(nullptr));
    menu.AppendItem(MF_STRING, kOpen, "Open\tCtrl+O", 0);
    menu.AppendItem(MF_STRING, 0, "Headline", 4);
    menu.AppendItem(MF_SEPARATOR, 0, "", 0);
    DrawListener listener;
    menu.AddListener(&listener);

    struct Check {
        const char* name;
        UINT state;
        COLORREF mark;
    };
    // The entry was added without MF_CHECKED. The mark comes from ODS_CHECKED in the draw record
    // alone, which lets one entry serve all three states; the other bit picks the colour.
    const Check checks[] = {{"selected", ODS_CHECKED | ODS_SELECTED, RGB(250, 250, 0)},
                            {"disabled", ODS_CHECKED | ODS_DISABLED, RGB(128, 128, 128)},
                            {"plain", ODS_CHECKED, RGB(10, 10, 10)}};
    const RECT r{0, 0, 160, 20};
    for (const Check& c : checks) {
        SCOPED_TRACE(c.name);
        Canvas canvas(160, 20);
        DRAWITEMSTRUCT d = DrawRecord(menu, 0, canvas.dc.GetSafeHdc(), r, c.state);
        menu.DrawItem(&d);
        // Seven bars 1 x 3 from x = 4, the first from mid - 1, the last from mid - 3 (mid = 10).
        EXPECT_EQ(canvas.Pixel(4, 9), c.mark);
        EXPECT_EQ(canvas.Pixel(4, 11), c.mark);
        // The last bar stands at x = 10 and covers y = 7 to 9, so (10, 10) lies just under it and
        // must not have the mark's colour. This tells the rising tick from a plain block.
        EXPECT_EQ(canvas.Pixel(10, 7), c.mark);
        EXPECT_NE(canvas.Pixel(10, 10), c.mark);
    }

    // The shortcut text stands right-aligned, followed by two blanks; the label after five blanks.
    Canvas entry(160, 20);
    DRAWITEMSTRUCT d = DrawRecord(menu, 0, entry.dc.GetSafeHdc(), r, 0);
    menu.DrawItem(&d);
    const LOGFONT& font = menu.GetLook().font;
    // The columns are derived from measured text: the shortcut starts at 160 minus the width of
    // "Ctrl+O  ", the label at 3 plus the width of five blanks.
    const int shortcutLeft = 160 - TextSize(font, "Ctrl+O  ").cx;
    const int labelLeft = 3 + TextSize(font, "     ").cx;
    const int labelRight = 3 + TextSize(font, "     Open").cx;
    const COLORREF text = RGB(10, 10, 10);
    EXPECT_GT(entry.Count(RECT{shortcutLeft, 0, 160 - TextSize(font, "  ").cx, 20}, text), 0);
    // The gaps right of the shortcut, between the two texts and left of the label must hold no
    // text colour. One pixel of slack at the inner edges allows for glyphs that reach slightly
    // past their measured width.
    EXPECT_EQ(entry.Count(RECT{160 - TextSize(font, "  ").cx + 1, 0, 160, 20}, text), 0);
    EXPECT_EQ(entry.Count(RECT{labelRight + 1, 0, shortcutLeft - 1, 20}, text), 0);
    EXPECT_EQ(entry.Count(RECT{0, 0, labelLeft - 1, 20}, text), 0);
    EXPECT_GT(entry.Count(RECT{labelLeft, 0, labelRight, 20}, text), 0);

    // A headline (style 4): its own background and an underline 2 pixels above the bottom.
    Canvas headline(160, 20);
    d = DrawRecord(menu, 1, headline.dc.GetSafeHdc(), r, 0);
    menu.DrawItem(&d);
    EXPECT_EQ(headline.Pixel(2, 2), RGB(90, 0, 0));
    // In a 20 pixel entry the underline is row 18 and runs from x = 5 to 154, which makes 150
    // pixels; the next check shows that x = 4 still has the headline's background.
    EXPECT_EQ(headline.Count(RECT{5, 18, 155, 19}, RGB(0, 255, 0)), 150);
    EXPECT_EQ(headline.Pixel(4, 18), RGB(90, 0, 0));

    // A separator: the background and one line in the text colour across the middle.
    Canvas separator(160, 10);
    d = DrawRecord(menu, 2, separator.dc.GetSafeHdc(), RECT{0, 0, 160, 10}, 0);
    menu.DrawItem(&d);
    // Height 10 puts the line in row 5, with the same 5 pixel inset on both sides: 155 - 5 = 150
    // pixels.
    EXPECT_EQ(separator.Count(RECT{5, 5, 155, 6}, text), 150);
    EXPECT_EQ(separator.Pixel(2, 2), RGB(40, 40, 60));
    // One notification per DrawItem call: three from the loop, one for the column check, then the
    // headline and the separator, whose text is empty.
    EXPECT_EQ(listener.drawn, (std::vector<std::string>{"Open\tCtrl+O", "Open\tCtrl+O", "Open\tCtrl+O",
                                                         "Open\tCtrl+O", "Headline", ""}));

    // Item data that is not one of the menu's records is not touched.
    Canvas forged(160, 20, RGB(7, 7, 7));
    d = DrawRecord(menu, 0, forged.dc.GetSafeHdc(), r, ODS_SELECTED);
    // DrawItem has to compare the pointer with its own records before using it. The canvas is
    // filled with a colour outside the look, so even one painted pixel would bring the count below
    // 160 * 20 = 3200.
    d.itemData = 0x1234;
    menu.DrawItem(&d);
    EXPECT_EQ(forged.Count(RGB(7, 7, 7)), 160 * 20);
}

TEST_F(KVMenu, MeasureItemIsRoutedIntoASubSubMenuWhileTracked)
{
    MenuOwnerMenu owner;
    ASSERT_TRUE(owner.Make(50, 50, 200, 100));
    CKV_Menu menu(SourceMenu(), KVM_DEFAULT_FLAGS);
    // The index counts sub-menus, not entries: More is entry 3 but sub-menu 0, and Deep is
    // sub-menu 0 of More.
    CKV_Menu* more = menu.GetSubMenuObject(0);
    ASSERT_NE(more, nullptr);
    CKV_Menu* deep = more->GetSubMenuObject(0);
    ASSERT_NE(deep, nullptr);
    // The search starts at the menu itself and goes down through all levels; an id found nowhere
    // gives null.
    EXPECT_EQ(menu.FindMenuOfItem(kDeep), deep);
    EXPECT_EQ(menu.FindMenuOfItem(kOpen), &menu);
    EXPECT_EQ(menu.FindMenuOfItem(999), nullptr);

    // The item data is 0, so the id kDeep is all that leads to the entry, two levels below the
    // tracked menu.
    MEASUREITEMSTRUCT m{ODT_MENU, 0, kDeep, 0, 0, 0};
    // Nothing is being tracked yet, so there is no menu to search and the request is left
    // unanswered.
    EXPECT_FALSE(CKV_Menu::RouteMeasureItem(&owner, 0, &m));
    bool routed = false;
    lwplatform::PopupMenuRequest seen;
    // The hook runs inside TrackPopupMenu in place of the real popup, which is the moment when
    // routing must succeed. Its return value becomes the chosen command. The request is copied out
    // so that it can be examined afterwards.
    lwplatform::SetPopupMenuHook([&](const lwplatform::PopupMenuRequest& request) {
        seen = request;
        routed = CKV_Menu::RouteMeasureItem(&owner, 0, &m);
        return UINT{kSave};
    });
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 60, 60, &owner), static_cast<BOOL>(kSave));
    // The hook captures locals by reference and must be gone before they are.
    lwplatform::SetPopupMenuHook(nullptr);
    EXPECT_TRUE(routed);
    EXPECT_EQ(m.itemWidth, static_cast<UINT>(deep->GetLook().entryWidth));
    EXPECT_EQ(m.itemHeight, static_cast<UINT>(deep->GetLook().entryHeight));
    ASSERT_EQ(seen.entries.size(), 4u);
    EXPECT_TRUE(seen.entries[0].type & MFT_OWNERDRAW);
    // More lists its two direct entries, Deep and Close; Deepest belongs one level further down.
    EXPECT_EQ(seen.entries[3].subEntries.size(), 2u);
    EXPECT_EQ(CMenu::GetTrackingMenu(), nullptr);
}

TEST_F(KVMenu, RealPopupIsMeasuredAndDrawnThroughItsOwner)
{
    MenuOwnerMenu owner;
    ASSERT_TRUE(owner.Make(50, 50, 300, 200));
    CKV_Menu menu(SourceMenu(), KVM_DEFAULT_FLAGS);
    DrawListener listener;
    menu.AddListener(&listener);
    RECT save{};
    int step = 0;
    // The hook is called while the real menu loop is idle. Save's rectangle exists only once the
    // popup has been laid out, so it is read here and clicked once, in its centre. The 50th call
    // returns false, which bounds the test if the click chooses nothing.
    auto previous = lwplatform::test::SetModalIdleHook([&] {
        if (step == 0) {
            ::GetMenuItemRect(nullptr, menu.GetSafeHmenu(), 1, &save);
            lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, (save.left + save.right) / 2,
                                         (save.top + save.bottom) / 2);
        }
        return ++step < 50;
    });
    const BOOL chosen = menu.TrackPopupMenu(TPM_RETURNCMD, 80, 80, &owner);
    lwplatform::test::SetModalIdleHook(previous);
    EXPECT_EQ(chosen, static_cast<BOOL>(kSave));
    // One request for each top-level entry, the separator included. More is never opened, so the
    // entries below it aren't measured.
    EXPECT_EQ(owner.measured, 4);
    EXPECT_EQ(save.bottom - save.top, menu.GetLook().entryHeight);
    EXPECT_EQ(save.right - save.left >= menu.GetLook().entryWidth, true);
    // A lower bound, because moving the selection may paint entries again.
    EXPECT_GE(listener.drawn.size(), 4u);
}

TEST_F(KVMenu, RemovingAndDestroyingFreeRecordsAndHandles)
{
    // Both handles are kept outside the block so that they can be tested after the menu's
    // destructor has run.
    HMENU handle = nullptr;
    HMENU subHandle = nullptr;
    {
        CKV_Menu menu(SourceMenu(), KVM_DEFAULT_FLAGS);
        handle = menu.GetSafeHmenu();
        subHandle = menu.GetSubMenuObject(0)->GetSafeHmenu();
        const int width = menu.GetLook().entryWidth;
        menu.RemoveAllItems();
        EXPECT_EQ(menu.GetMenuItemCount(), 0);
        EXPECT_EQ(menu.GetItemRecordCount(), 0);
        EXPECT_EQ(menu.GetSubMenuCount(), 0);
        // The pointer to the widest entry must be cleared along with the records, or the next
        // re-measuring would read freed memory.
        EXPECT_EQ(menu.GetWidestItem(), nullptr);
        EXPECT_FALSE(::IsMenu(subHandle));
        // The measured width outlives the entries, in line with sizes that never shrink.
        EXPECT_EQ(menu.GetLook().entryWidth, width);
        // Re-measuring after the removal touches no freed record.
        menu.SetTextHeights(14, 14);
        menu.AppendItem(MF_STRING, kOpen, "Open", 0);
        menu.AppendItem(MF_STRING, kSave, "Save", 0);
        EXPECT_EQ(menu.GetItemRecordCount(), 2);
        EXPECT_EQ(menu.GetLook().entryWidth, width);
        menu.CopyFromMenuHandle(SourceMenu());
        subHandle = menu.GetSubMenuObject(0)->GetSafeHmenu();
        EXPECT_TRUE(::IsMenu(subHandle));
    }
    EXPECT_FALSE(::IsMenu(handle));
    EXPECT_FALSE(::IsMenu(subHandle));
}

TEST_F(KVMenu, ItemTextsAndBackgroundBrush)
{
    CKV_Menu menu(SourceMenu(), KVM_FLG_OWNERDRAW);
    CString text;
    // The result is the full length of the text. Flag 0 looks the entry up by id, MF_BYPOSITION by
    // place: "Open\tCtrl+O" has 4 + 1 + 6 = 11 characters.
    EXPECT_EQ(menu.GetItemText(kSave, text, 0), 4);
    EXPECT_STREQ(text.GetString(), "Save");
    EXPECT_EQ(menu.GetItemText(0, text, MF_BYPOSITION), 11);
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // With size 0 nothing is written, not even a terminator, yet the length is returned, so a
    // caller can ask for the needed size first.
    EXPECT_EQ(menu.GetItemText(kSave, buffer, 0, 0), 4);
    EXPECT_EQ(buffer[0], '#');
    // Size 3 leaves room for two characters and the terminator; the return value still gives the
    // uncut length of 4.
    EXPECT_EQ(menu.GetItemText(kSave, buffer, 3, 0), 4);
    EXPECT_STREQ(buffer, "Sa");
    EXPECT_EQ(menu.GetItemText(999, buffer, 8, 0), 0);

    menu.SetBackgroundColors(RGB(1, 2, 3), RGB(4, 5, 6));
    // Without the full default flags no brush is made, but the colours are stored and handed down
    // to the sub-menus.
    EXPECT_EQ(menu.GetBackgroundBrush(), nullptr);
    EXPECT_EQ(menu.GetLook().bkgColor, RGB(1, 2, 3));
    EXPECT_EQ(menu.GetSubMenuObject(0)->GetLook().selBkgColor, RGB(4, 5, 6));

    CKV_Menu custom(nullptr, KVM_DEFAULT_FLAGS);
    lwplatform::SetOptionalFunctionAvailable("SetMenuInfo", false);
    custom.SetBackgroundColors(RGB(1, 2, 3), RGB(4, 5, 6));
    EXPECT_EQ(custom.GetBackgroundBrush(), nullptr);
    lwplatform::SetOptionalFunctionAvailable("SetMenuInfo", true);
    // The same colours are set a second time on purpose: the call must not be skipped as
    // unchanged, because the brush is still missing from the first attempt.
    custom.SetBackgroundColors(RGB(1, 2, 3), RGB(4, 5, 6));
    ASSERT_NE(custom.GetBackgroundBrush(), nullptr);
    MENUINFO info{};
    info.cbSize = sizeof info;
    info.fMask = MIM_BACKGROUND;
    ASSERT_TRUE(::GetMenuInfo(custom.GetSafeHmenu(), &info));
    EXPECT_EQ(info.hbrBack, custom.GetBackgroundBrush());
}

TEST_F(KVMenu, PictureModeWithAndWithoutPictures)
{
    auto picture = kvtest::Solid(24, 16, RGB(0, 200, 0));
    // The vector holds plain pointers; the picture stays owned by the local above, which outlives
    // both menus of the loop.
    std::vector<CKV_DIB*> pictures{picture.get()};
    for (bool given : {false, true}) {
        SCOPED_TRACE(given);
        CKV_Menu menu(nullptr, 0);
        menu.LoadMenuResource(0, KVM_DEFAULT_FLAGS | KVM_FLG_PICTURES, given ? &pictures : nullptr);
        menu.AppendItem(MF_STRING, kOpen, "Open", 0);
        // 5 and 7 are marker values: without pictures MeasureItem leaves them untouched, with a
        // picture it replaces them by its size of 24 x 16.
        MEASUREITEMSTRUCT m{ODT_MENU, 0, kOpen, 5, 7, reinterpret_cast<ULONG_PTR>(ItemAt(menu, 0))};
        menu.MeasureItem(&m);
        EXPECT_EQ(m.itemWidth, given ? 24u : 5u);
        EXPECT_EQ(m.itemHeight, given ? 16u : 7u);
        Canvas canvas(60, 20);
        DRAWITEMSTRUCT d = DrawRecord(menu, 0, canvas.dc.GetSafeHdc(), RECT{0, 0, 60, 20}, 0);
        menu.DrawItem(&d);
        EXPECT_EQ(canvas.Count(RGB(0, 200, 0)) > 0, given);
    }
}

} // namespace
