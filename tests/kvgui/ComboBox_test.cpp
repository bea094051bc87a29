/*
 * Exercises a combo box control against a real parent window, both in the mode where a button
 * opens a popup menu and in the modes that use a drop-down list. A hook stands in for the popup
 * menu: it stores the request it gets and returns the id of the entry to be "chosen". The choice
 * comes back through the combo as a new selection, as notification codes gathered by the parent
 * and as listener calls. Looks are checked by counting pixels on a canvas or by reading the
 * presented top-level image, so pending painting has to be done before a pixel is read.
 */
#include "KVControlTest.h"
#include "kvgui/Controls/KVComboBox.h"
#include "kvgui/Controls/KVEdit.h"
#include "kvgui/Skin/KVStaticTemplates.h"
#include "kvgui/Skin/KVUniButtonTemplate.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVListTemplates.h"
#include "kvgui/Controls/KVMenu.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinMenu.h"
#include "platform/win32/WinWindowHost.h"

#include <functional>

using namespace kvtest;

namespace {

// Notes what reaches the parent without changing how it is handled. Both counters only grow, so a
// test that expects exact numbers has to clear them before the step it measures.
class ComboParent : public ParentWindow {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CKV_ComboBox::kSelectionMessage)
            ++selectionMessages;
        // The high word of wParam is the notification code. Only these two are kept, so that focus
        // or drop-down codes do not upset the exact size checks on the list.
        if (message == WM_COMMAND && (HIWORD(wParam) == CBN_SELENDOK || HIWORD(wParam) == CBN_SELCHANGE))
            codes.push_back(HIWORD(wParam));
        // The message always goes on to the base class, even when it was counted, so the usual
        // handling still takes place.
        return ParentWindow::WindowProc(message, wParam, lParam);
    }
    int selectionMessages = 0;
    std::vector<UINT> codes;
};

class SelCounter : public CKV_ComboBoxListener {
public:
    void OnComboSelChange(CKV_Sender*) override { ++changes; }
    int changes = 0;
};

// The source pictures: the left part red, the stretched column green, the arrow blue.
std::unique_ptr<CKV_DIB> ComboPicture()
{
    // Green fills the whole picture first and the loop overwrites the ends: columns 0 to 5 become
    // red, 24 to 39 blue, and 6 to 23 stay green. All rows are alike, so it makes no difference
    // whether row 0 is the top or the bottom one.
    auto dib = Solid(40, 20, RGB(0, 200, 0));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            // Three bytes per pixel in the order blue, green, red, so p[2] = 200 is the red left
            // part and p[0] = 200 the blue arrow.
            BYTE* p = dib->RowPointer(y) + x * 3;
            if (x < 6) {
                p[0] = 0;
                p[1] = 0;
                p[2] = 200;
            } else if (x >= 24) {
                p[0] = 200;
                p[1] = 0;
                p[2] = 0;
            }
        }
    return dib;
}

// Shared ground for the tests: a parent window, one source picture and the menu hook. Templates
// take the picture as a raw pointer, so it belongs to the fixture and outlives the combos that are
// local to a test.
class ComboBox : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        ASSERT_TRUE(parent.Make(100, 100, 300, 200));
        picture = ComboPicture();
        // The handler reads `answer` at the moment the menu opens, so a test can change it between
        // two openings. Requests are appended, never replaced; a test that opens several menus
        // must clear them or count on.
        hook = lwplatform::SetPopupMenuHook([this](const lwplatform::PopupMenuRequest& r) {
            requests.push_back(r);
            return answer;
        });
    }
    void TearDown() override
    {
        // The installed handler captures the fixture, or locals of a test that set its own, so the
        // earlier one must be back in place before these objects are gone.
        lwplatform::SetPopupMenuHook(hook);
        ControlTest::TearDown();
    }
    // A menu-mode combo at (20, 20), `width` wide, with the items.
    void MakeMenuMode(CKV_ComboBox& combo, DWORD flags, std::initializer_list<const char*> items, int width = 120,
                      const std::function<void(ComboBoxTemplate&)>& adjust = {})
    {
        ComboBoxTemplate t;
        t.options = KVCB_OPT_CREATE | KVCB_OPT_INIT | KVCB_OPT_LEFTPIXELS;
        t.style = WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST;
        // The height of 20 equals that of the source picture, so only the width differs between
        // source and button.
        t.rect = {20, 20, 20 + width, 40};
        t.flags = KVCB_STYLE_OTHER | flags;
        t.standardDib = picture.get();
        t.pressedDib = picture.get();
        // The picture is split at column 24: the first 24 columns are the body and the last 16 the
        // arrow. With leftPixels at 6, a button 120 wide gets 6 red columns, 98 green ones and 16
        // blue ones from column 104 on.
        t.comboDIBPlacement = {0, 0, 24, 20};
        t.buttonDIBPlacement = {24, 0, 40, 20};
        t.buttonId = 77;
        t.leftPixels = 6;
        // Runs after the defaults are set, so a test can override any of them or add options
        // before the template is applied.
        if (adjust)
            adjust(t);
        // A failed assertion here leaves only this helper, not the calling test, which goes on
        // with a combo that was not set up.
        ASSERT_TRUE(combo.ApplyTemplate(&parent, 30, &t));
        for (const char* item : items)
            combo.AddString(item);
        // Drops whatever creating and filling the combo sent, so that the codes a test sees come
        // from its own steps.
        parent.codes.clear();
    }
    ComboParent parent;
    std::unique_ptr<CKV_DIB> picture;
    // The handler that was in place before SetUp, kept for TearDown to put back.
    lwplatform::PopupMenuHandler hook;
    std::vector<lwplatform::PopupMenuRequest> requests;
    // Id of the entry the hook reports as chosen. Ids are the item index plus one, so 4 selects
    // item 3, and 0 means that the menu was closed without a choice.
    UINT answer = 0;
};

TEST_F(ComboBox, MenuShowsSeparatorsAndChoosingSelectsWithNotifications)
{
    CKV_ComboBox combo;
    // Both the dashed marker and the empty string become separators under this flag. They still
    // use up an id, which is why "Two", at index 3, has id 4 and not 2.
    MakeMenuMode(combo, KVCB_INTERPRET_SEPARATOR, {"One", "$----------$", "", "Two"});
    ASSERT_NE(combo.GetButton(), nullptr);
    EXPECT_FALSE(combo.IsWindowVisible());
    SelCounter counter;
    combo.AddListener(&counter);
    answer = 4;
    combo.ShowMenu();
    ASSERT_EQ(requests.size(), 1u);
    const auto& entries = requests[0].entries;
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].id, 1u);
    EXPECT_FALSE(entries[0].type & MFT_SEPARATOR);
    EXPECT_TRUE(entries[1].type & MFT_SEPARATOR);
    EXPECT_TRUE(entries[2].type & MFT_SEPARATOR);
    EXPECT_EQ(entries[3].id, 4u);
    EXPECT_EQ(combo.GetCurSel(), 3);
    EXPECT_EQ(combo.GetButtonText(), "Two");
    // The combo's own notifications: CBN_SELENDOK, then CBN_SELCHANGE.
    ASSERT_EQ(parent.codes.size(), 2u);
    EXPECT_EQ(parent.codes[0], CBN_SELENDOK);
    EXPECT_EQ(parent.codes[1], CBN_SELCHANGE);
    // One choice leads to one listener call, although the parent gets two codes for it.
    EXPECT_EQ(counter.changes, 1);
    // Entries are removed after each opening: fifty openings leave nothing behind.
    const int objects = lwplatform::GdiObjectCount();
    answer = 0;
    for (int i = 0; i < 50; ++i)
        combo.ShowMenu();
    EXPECT_EQ(combo.GetMenu()->GetMenuItemCount(), 0);
    EXPECT_EQ(combo.GetMenu()->GetItemRecordCount(), 0);
    EXPECT_LE(lwplatform::GdiObjectCount(), objects);
    EXPECT_EQ(combo.GetCurSel(), 3);
    // The counter is declared after the combo and so destroyed first; it has to be taken off the
    // list before that, or the combo would be left with a pointer to a dead object.
    combo.RemoveListener(&counter);
}

TEST_F(ComboBox, ButtonBitmapsAreComposedFromThreePiecesAndClipped)
{
    CKV_ComboBox combo;
    MakeMenuMode(combo, 0, {"One"});
    const CKV_DIB* image = combo.GetNormalImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 120);
    EXPECT_EQ(image->AbsHeight(), 20);
    // The three probes lie well inside their pieces: column 2 of the red 0 to 5, column 60 of the
    // green middle, and column 110 of the blue part that starts at 104.
    EXPECT_EQ(image->GetPixelColor(2, 10), RGB(200, 0, 0));   // left part
    EXPECT_EQ(image->GetPixelColor(60, 10), RGB(0, 200, 0));  // stretched column
    EXPECT_EQ(image->GetPixelColor(110, 10), RGB(0, 0, 200)); // arrow part
    // Narrower than left part plus arrow: no middle, nothing outside the picture.
    CKV_ComboBox narrow;
    ComboBoxTemplate t;
    t.options = KVCB_OPT_CREATE | KVCB_OPT_INIT;
    t.style = WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST;
    t.rect = {20, 60, 30, 80};
    t.flags = KVCB_STYLE_OTHER;
    t.standardDib = picture.get();
    t.pressedDib = picture.get();
    // Both placements have to be cut to the 40 by 20 picture before pixels are read: this one
    // overshoots on all four sides, the arrow's only on the right, at 60. Clipped, the arrow part
    // is still 16 columns wide, more than the 10 of the whole button.
    t.comboDIBPlacement = {-10, -5, 500, 300}; // reaches outside the picture
    t.buttonDIBPlacement = {24, 0, 60, 20};
    ASSERT_TRUE(narrow.ApplyTemplate(&parent, 31, &t));
    ASSERT_NE(narrow.GetNormalImage(), nullptr);
    EXPECT_EQ(narrow.GetNormalImage()->Width(), 10);
}

TEST_F(ComboBox, MenuOpensAtTheAlignedCorner)
{
    CKV_ComboBox combo;
    MakeMenuMode(combo, 0, {"One", "Two"});
    RECT b{};
    combo.GetButton()->GetWindowRect(&b);
    struct Case {
        int align;
        POINT at;
    };
    // The points are in screen coordinates, since they come from GetWindowRect. Alignment 0 opens
    // at the top, 16 pixels in from the right edge; 1 opens at the bottom right corner and 2 at
    // the bottom left.
    for (const Case c : {Case{0, POINT{b.right - 16, b.top}}, Case{1, POINT{b.right, b.bottom}},
                         Case{2, POINT{b.left, b.bottom}}}) {
        SCOPED_TRACE(c.align);
        // The hook appends, so without this the size check would fail from the second case on and
        // requests[0] would still be the first opening.
        requests.clear();
        combo.SetMenuAlign(c.align);
        combo.ShowMenu();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].point.x, c.at.x);
        EXPECT_EQ(requests[0].point.y, c.at.y);
    }
}

// Reads one pixel of what the window shows, in coordinates of the top-level image. Pending
// painting is carried out first, as the image would otherwise still show the state before the last
// change. With no image, or a point outside it, the result is CLR_INVALID, which no RGB value can
// equal, so a check for a certain colour fails instead of matching by chance.
COLORREF ComboShownPixel(HWND topLevel, int x, int y)
{
    lwplatform::PaintPendingWindows();
    const QImage shown = lwplatform::PresentedTopLevelImage(topLevel);
    if (shown.isNull() || !shown.rect().contains(x, y))
        return CLR_INVALID;
    const QRgb v = shown.pixel(x, y);
    return RGB(qRed(v), qGreen(v), qBlue(v));
}

TEST_F(ComboBox, ButtonLooksPressedWhileItsMenuIsOpen)
{
    // Declared before the combo so that it is destroyed after it; the template holds only a raw
    // pointer to it.
    const auto pressed = Solid(40, 20, RGB(200, 200, 0));
    CKV_ComboBox combo;
    MakeMenuMode(combo, 0, {"One", "Two"}, 120, [&](ComboBoxTemplate& t) { t.pressedDib = pressed.get(); });
    CKV_UniButton* button = combo.GetButton();
    ASSERT_NE(button, nullptr);
    const HWND top = parent.GetSafeHwnd();
    // The combo sits at (20, 20), so (22, 30) is its column 2, row 10, within the six red columns
    // at the left. The same point turns yellow once the pressed picture is used.
    EXPECT_EQ(ComboShownPixel(top, 22, 30), RGB(200, 0, 0));
    DWORD stateWhileOpen = 0;
    COLORREF shownWhileOpen = CLR_INVALID;
    // Replaces the fixture's handler so that the look is taken from inside ShowMenu, while the
    // menu counts as open. After ShowMenu returns the pressed look is gone again, so checking
    // there would be too late. The result 2 picks the second entry, index 1.
    lwplatform::SetPopupMenuHook([&](const lwplatform::PopupMenuRequest&) {
        stateWhileOpen = button->GetState();
        shownWhileOpen = ComboShownPixel(top, 22, 30);
        return 2u;
    });
    combo.ShowMenu();
    EXPECT_TRUE(stateWhileOpen & CKV_UniButton::kPressedLook);
    EXPECT_EQ(shownWhileOpen, RGB(200, 200, 0));
    EXPECT_FALSE(button->GetState() & CKV_UniButton::kPressedLook);
    EXPECT_EQ(ComboShownPixel(top, 22, 30), RGB(200, 0, 0));
    EXPECT_EQ(combo.GetCurSel(), 1);
}

TEST_F(ComboBox, TemplateGivesTheButtonItsDisabledAndHoverPicturesBorderAndTextPlace)
{
    const auto disabled = Solid(40, 20, RGB(90, 90, 90));
    const auto hilite = Solid(40, 20, RGB(250, 250, 0));
    // Applied to two combos, one with a button and one without. The options are added with |=
    // because creating and initialising are already asked for and must stay.
    auto adjust = [&](ComboBoxTemplate& t) {
        t.options |= KVCB_OPT_SETDISABLED | KVCB_OPT_MOUSEOVERSTATE | KVCB_OPT_BORDERSTYLE | KVCB_OPT_BUTTONTEXTOFFSET;
        t.disabledDib = disabled.get();
        t.comboDisabledDIBPlacement = {0, 0, 40, 20};
        t.hiliteDib = hilite.get();
        t.comboMouseOverDIBPlacement = {2, 0, 38, 20};
        // The fields all get different values, so that two of them swapped on the way to the
        // button's border style would show up in the checks below.
        t.buttonBorder.value = 0x3;
        t.buttonBorder.rect = {1, 2, 3, 4};
        t.buttonBorder.small = 5;
        t.buttonBorder.values[0] = 7;
        t.buttonBorder.values[1] = 8;
        t.buttonBorder.values[2] = PS_DOT;
        t.buttonBorder.values[3] = RGB(1, 2, 3);
        t.buttonTextOffset = {9, 1, 30, 2};
        t.buttonTextFormat = DT_RIGHT | DT_SINGLELINE;
    };
    CKV_ComboBox combo;
    MakeMenuMode(combo, 0, {"One"}, 120, adjust);
    CKV_UniButton* button = combo.GetButton();
    ASSERT_NE(button, nullptr);
    RECT source{};
    // The source rectangles tell the two pictures apart: image 6 ends at column 40 as the disabled
    // placement does, and image 7 starts at column 2 as the hover placement does.
    ASSERT_NE(button->GetImage(6, &source), nullptr);
    EXPECT_EQ(source.right, 40);
    ASSERT_NE(button->GetImage(7, &source), nullptr);
    EXPECT_EQ(source.left, 2);
    EXPECT_TRUE(button->GetStyleBits() & CKV_UniButton::kHoverLook);
    const KVButtonBorderStyle& border = button->GetBorderStyle();
    EXPECT_EQ(border.style, 0x3);
    EXPECT_EQ(border.border.left, 1);
    EXPECT_EQ(border.border.bottom, 4);
    EXPECT_EQ(border.thickness, 5);
    EXPECT_EQ(border.cornerWidth, 7);
    EXPECT_EQ(border.cornerHeight, 8);
    EXPECT_EQ(border.penStyle, PS_DOT);
    EXPECT_EQ(border.color, RGB(1, 2, 3));
    EXPECT_EQ(button->GetTextRect().left, 9);
    EXPECT_EQ(button->GetTextRect().right, 30);
    EXPECT_EQ(button->GetTextFormat(), static_cast<UINT>(DT_RIGHT | DT_SINGLELINE));
    // A disabled combo shows the disabled picture on its button.
    combo.EnableWindow(FALSE);
    EXPECT_EQ(ComboShownPixel(parent.GetSafeHwnd(), 22, 30), RGB(90, 90, 90));

    // Without a button (not menu mode) the options have nothing to reach.
    CKV_ComboBox plain;
    ComboBoxTemplate t;
    // No KVCB_STYLE_OTHER in the flags, hence no menu mode and no button. The template must still
    // be accepted.
    t.options = KVCB_OPT_CREATE | KVCB_OPT_INIT;
    t.style = WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST;
    t.rect = {20, 60, 140, 160};
    adjust(t);
    EXPECT_TRUE(plain.ApplyTemplate(&parent, 36, &t));
    EXPECT_EQ(plain.GetButton(), nullptr);
}

TEST_F(ComboBox, LeaveSelectionHighlightsTheSelectedEntry)
{
    CKV_ComboBox combo;
    MakeMenuMode(combo, KVCB_LEAVE_SELECTION, {"One", "Two", "Three"});
    combo.SetCurSel(1);
    combo.ShowMenu();
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_EQ(requests[0].entries.size(), 3u);
    // Entries are in item order, so selected item 1 is entries[1]; the entry before it is checked
    // to show that the mark goes to the selection alone.
    EXPECT_TRUE(requests[0].entries[1].state & MFS_HILITE);
    EXPECT_FALSE(requests[0].entries[0].state & MFS_HILITE);
}

TEST_F(ComboBox, KeysStepOverEmptyItemsAndFixedTextStays)
{
    CKV_ComboBox combo;
    // Only items 0 and 3 can be stepped to, so a single step from either has to pass over both
    // empty items.
    MakeMenuMode(combo, 0, {"One", "", "", "Two"});
    // No selection: item 0, silently.
    combo.SelectNext(1);
    EXPECT_EQ(combo.GetCurSel(), 0);
    EXPECT_TRUE(parent.codes.empty());
    combo.SelectNext(1);
    EXPECT_EQ(combo.GetCurSel(), 3);
    // One step sends the same two codes as a choice in the menu. The list is not cleared
    // afterwards, so a size still at 2 after the next call proves that a step at the end sends
    // nothing.
    EXPECT_EQ(parent.codes.size(), 2u);
    combo.SelectNext(1); // the last item: nothing
    EXPECT_EQ(combo.GetCurSel(), 3);
    EXPECT_EQ(parent.codes.size(), 2u);
    combo.SelectPrevious(1);
    EXPECT_EQ(combo.GetCurSel(), 0);
    EXPECT_EQ(combo.GetButtonText(), "One");
    // Steps of no length count as one (they would never leave an empty item).
    combo.SelectNext(0);
    EXPECT_EQ(combo.GetCurSel(), 3);
    combo.SelectPrevious(-5);
    EXPECT_EQ(combo.GetCurSel(), 0);

    CKV_ComboBox fixed;
    MakeMenuMode(fixed, KVCB_FIXED_TEXT, {"One", "Two"});
    // Read before the selection changes, as the test compares with whatever text the button had
    // and not with a given string.
    const std::string before = fixed.GetButtonText();
    fixed.SetCurSel(1);
    EXPECT_EQ(fixed.GetCurSel(), 1);
    EXPECT_EQ(fixed.GetButtonText(), before);
}

TEST_F(ComboBox, ReleasingTheButtonOpensTheMenu)
{
    CKV_ComboBox combo;
    MakeMenuMode(combo, 0, {"One", "Two"});
    answer = 2;
    lwplatform::PaintPendingWindows();
    RECT b{};
    combo.GetButton()->GetWindowRect(&b);
    // The button's rectangle is in screen coordinates and so is the click. Pump then lets the
    // queued input be handled, which has to happen before the request can be counted.
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, b.left + 10, (b.top + b.bottom) / 2);
    Pump();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(combo.GetButtonText(), "Two");
}

TEST_F(ComboBox, OwnerDrawnItemsShowTheirEnabledState)
{
    CKV_ComboBox combo;
    ComboBoxTemplate t;
    t.options = KVCB_OPT_CREATE;
    t.style = WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST;
    t.rect = {20, 20, 140, 200};
    ASSERT_TRUE(combo.ApplyTemplate(&parent, 32, &t));
    // The template sets no flags of its own; the style that tells enabled from disabled items is
    // there all the same.
    EXPECT_TRUE(combo.GetFlags() & KVCB_STYLE_ENABLE_DISABLE);
    combo.AddString("enabled");
    combo.AddString("disabled");
    combo.SetItemData(0, CKV_ComboBox::kDataEnable);
    // Data without the enable bit marks an item as disabled, while an index past the end, such as
    // 5 with two items, counts as enabled.
    combo.SetItemData(1, 0);
    EXPECT_TRUE(combo.IsItemEnabled(0));
    EXPECT_FALSE(combo.IsItemEnabled(1));
    EXPECT_TRUE(combo.IsItemEnabled(5));
    // Calls DrawItem directly with a hand-made structure and returns the number of grey pixels and
    // of pixels in the window text colour. The structure starts zeroed, so its itemState says
    // nothing about being disabled: the grey can only come from the item's data. The odd
    // background colour keeps the empty canvas out of both counts.
    auto draw = [&](int index, DWORD flagsToAdd, ULONG_PTR data) {
        Canvas canvas(120, 16, RGB(1, 2, 3));
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_COMBOBOX;
        item.itemID = static_cast<UINT>(index);
        item.itemAction = ODA_DRAWENTIRE;
        item.hDC = canvas.dc;
        item.rcItem = {0, 0, 120, 16};
        item.itemData = data;
        (void)flagsToAdd;
        combo.DrawItem(&item);
        return std::make_pair(canvas.Count(RGB(0x80, 0x80, 0x80)), canvas.Count(::GetSysColor(COLOR_WINDOWTEXT)));
    };
    const auto enabled = draw(0, 0, CKV_ComboBox::kDataEnable);
    EXPECT_GT(enabled.second, 0);
    EXPECT_EQ(enabled.first, 0);
    const auto disabled = draw(1, 0, 0);
    EXPECT_GT(disabled.first, 0);
    EXPECT_EQ(disabled.second, 0);
}

TEST_F(ComboBox, BitmapStyleDrawsOnlyRegisteredRecordsAsBitmaps)
{
    CKV_ComboBox combo;
    ComboBoxTemplate t;
    t.options = KVCB_OPT_CREATE | KVCB_OPT_INIT;
    t.style = WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST;
    t.rect = {20, 20, 140, 200};
    t.flags = KVCB_STYLE_BITMAP;
    ASSERT_TRUE(combo.ApplyTemplate(&parent, 33, &t));
    // An item added as a string carries a number (the enable bit) as its data.
    combo.AddString("plain");
    combo.SetItemData(0, CKV_ComboBox::kDataEnable | 0x1234);
    Canvas canvas(120, 16, RGB(1, 2, 3));
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_COMBOBOX;
    item.itemID = 0;
    item.itemAction = ODA_DRAWENTIRE;
    item.hDC = canvas.dc;
    item.rcItem = {0, 0, 120, 16};
    item.itemData = CKV_ComboBox::kDataEnable | 0x1234;
    combo.DrawItem(&item); // must not read the number as a record
    EXPECT_GT(canvas.Count(::GetSysColor(COLOR_WINDOWTEXT)), 0);
    // A registered record draws its bitmap.
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    // A negative height makes the bitmap top-down. It has 8 by 8 pixels, the 64 that are filled
    // below and counted at the end.
    info.bmiHeader.biWidth = 8;
    info.bmiHeader.biHeight = -8;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // A 32-bit pixel is laid out as 0x00RRGGBB, so 0xC8 in the third byte is red 200, the RGB(200,
    // 0, 0) that is counted later.
    for (int i = 0; i < 64; ++i)
        static_cast<std::uint32_t*>(bits)[i] = 0x00C80000; // red
    KVComboBitmapItem record;
    record.bitmap = bitmap;
    // The address of the record becomes the item's data, so record and bitmap must both stay alive
    // while the item can be drawn.
    const int index = combo.AddBitmapItem(&record, "picture");
    ASSERT_GE(index, 0);
    Canvas second(120, 16, RGB(1, 2, 3));
    item.itemID = static_cast<UINT>(index);
    item.hDC = second.dc;
    item.itemData = reinterpret_cast<ULONG_PTR>(&record);
    combo.DrawItem(&item);
    // All 64 pixels have to appear: the bitmap is drawn whole and at its own size, which the
    // 16-pixel-high item leaves room for.
    EXPECT_EQ(second.Count(RGB(200, 0, 0)), 64);
    ::DeleteObject(bitmap);
}

TEST_F(ComboBox, SelEndOkWithoutAnEnabledMatchRestoresTheText)
{
    CKV_ComboBox combo;
    ComboBoxTemplate t;
    t.options = KVCB_OPT_CREATE;
    // This style has an editable field, which is needed because "Gamma" must be able to stand
    // there although no item has that text.
    t.style = WS_CHILD | WS_VISIBLE | CBS_DROPDOWN;
    t.rect = {20, 20, 140, 200};
    ASSERT_TRUE(combo.ApplyTemplate(&parent, 34, &t));
    combo.AddString("Alpha");
    combo.AddString("Beta");
    combo.SetItemData(0, CKV_ComboBox::kDataEnable);
    SelCounter counter;
    combo.AddListener(&counter);
    struct Case {
        const char* text;
        int messages;
        int changes;
    };
    // The three ways a text can fare: "Alpha" matches an enabled item and is reported once, "Beta"
    // matches an item without the enable bit, and "Gamma" matches nothing. The last two must be
    // reported to nobody, and in all three cases the text stays as it was typed.
    for (const Case c : {Case{"Alpha", 1, 1}, Case{"Beta", 0, 0}, Case{"Gamma", 0, 0}}) {
        SCOPED_TRACE(c.text);
        parent.selectionMessages = 0;
        counter.changes = 0;
        parent.codes.clear();
        ::SetWindowTextA(combo.GetSafeHwnd(), c.text);
        // Imitates the control's own notification: its id 34 in the low word, the code in the high
        // word and its window in lParam. Sending rather than posting means the counts are final
        // when the call returns.
        parent.SendMessage(WM_COMMAND, MAKEWPARAM(34, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo.GetSafeHwnd()));
        EXPECT_EQ(parent.selectionMessages, c.messages);
        EXPECT_EQ(counter.changes, c.changes);
        char text[32] = {};
        ::GetWindowTextA(combo.GetSafeHwnd(), text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
    combo.RemoveListener(&counter);
}

} // namespace

namespace {

TEST_F(ComboBox, CustomModeArrowOpensTheListAndSurvivesItsTemporaryEdit)
{
    CKV_ComboBox combo;
    ComboBoxTemplate t;
    t.options = KVCB_OPT_CREATE;
    t.style = WS_CHILD | WS_VISIBLE | CBS_DROPDOWN;
    t.rect = {20, 20, 160, 200};
    ASSERT_TRUE(combo.ApplyTemplate(&parent, 35, &t));
    for (const char* name : {"North", "South", "East"})
        combo.AddString(name);
    UniButtonTemplate buttonTemplate;
    EditTemplate editTemplate;
    // Custom mode is switched on for a combo that already exists and has items; a template can
    // also ask for it from the start, as the background test does.
    ASSERT_TRUE(combo.SetCustom(&buttonTemplate, &editTemplate));
    EXPECT_TRUE(combo.GetFlags() & 0x80);
    // The button and the edit are child windows of the combo; without this style the combo's own
    // painting would run over them.
    EXPECT_TRUE(::GetWindowLongPtrA(combo.GetSafeHwnd(), GWL_STYLE) & WS_CLIPCHILDREN);
    ASSERT_NE(combo.GetCustomButton(), nullptr);
    ASSERT_NE(combo.GetCustomEdit(), nullptr);
    EXPECT_EQ(combo.GetCustomEdit()->GetSafeHwnd(), ::GetDlgItem(combo.GetSafeHwnd(), 1001));
    EXPECT_EQ(combo.GetCustomEdit()->GetFlags(), static_cast<DWORD>(KVE_FLG_TEMPEDIT));
    // The button covers the arrow.
    RECT button{};
    combo.GetCustomButton()->GetWindowRect(&button);
    // CustomArrowArea is compared in the combo's client coordinates, so the screen rectangle has
    // to be converted first.
    combo.ScreenToClient(&button);
    const RECT area = combo.CustomArrowArea();
    EXPECT_TRUE(::EqualRect(&button, &area));

    // The rectangle is read anew for each click, so the helper still hits the button if the layout
    // changed when the edit went away.
    auto clickArrow = [&] {
        lwplatform::PaintPendingWindows();
        RECT b{};
        combo.GetCustomButton()->GetWindowRect(&b);
        lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
        Pump();
    };
    clickArrow();
    EXPECT_TRUE(combo.GetDroppedState());
    // Closes the list again so that the later click starts from a closed list and has to open it.
    combo.ShowDropDown(FALSE);
    Pump();
    // The temporary edit goes when it loses the focus; the combo keeps working.
    combo.GetCustomEdit()->SetFocus();
    Pump();
    parent.SetFocus();
    Pump();
    // Only the window is gone: the edit object is still there to be asked, but its handle is null.
    EXPECT_EQ(combo.GetCustomEdit()->GetSafeHwnd(), nullptr);
    EXPECT_EQ(::GetDlgItem(combo.GetSafeHwnd(), 1001), nullptr);
    clickArrow();
    EXPECT_TRUE(combo.GetDroppedState());
    combo.ShowDropDown(FALSE);
    Pump();
    EXPECT_EQ(combo.SetCurSel(2), 2);
    EXPECT_EQ(combo.GetCurSel(), 2);
}

TEST_F(ComboBox, CustomBackgroundFillsTheRingAroundTheEditArea)
{
    const auto background = Solid(16, 16, RGB(220, 30, 30));
    UniButtonTemplate buttonTemplate;
    CKV_ComboBox combo;
    ComboBoxTemplate t;
    t.options = KVCB_OPT_CREATE | KVCB_OPT_CUSTOMCOMBO;
    t.style = WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST;
    t.rect = {20, 20, 160, 200};
    t.customTemplate = &buttonTemplate;
    t.customBackgroundDib = background.get();
    t.customBackground.center = 1; // stretched over the client area
    ASSERT_TRUE(combo.ApplyTemplate(&parent, 37, &t));
    ASSERT_TRUE(combo.GetFlags() & 0x80);
    combo.Invalidate(TRUE);
    RECT client{};
    combo.GetClientRect(&client);
    const RECT inner = combo.CustomInnerArea();
    // Makes sure there is a ring at the left to look at; otherwise the pixel just left of the
    // inner area would lie outside the combo.
    ASSERT_GT(inner.left, client.left);
    // The + 1 lets the inner area touch the arrow area, but not overlap it.
    ASSERT_LT(inner.right, combo.CustomArrowArea().left + 1);
    // The combo's client origin in the top level.
    POINT origin{0, 0};
    ::MapWindowPoints(combo.GetSafeHwnd(), parent.GetSafeHwnd(), &origin, 1);
    const HWND top = parent.GetSafeHwnd();
    const int middle = (inner.top + inner.bottom) / 2;
    // Three points on the ring: the combo's left edge, the column just left of the inner area and
    // the row just above it. The fourth, three pixels inside, must not have the background colour.
    EXPECT_EQ(ComboShownPixel(top, origin.x + client.left, origin.y + middle), RGB(220, 30, 30));
    EXPECT_EQ(ComboShownPixel(top, origin.x + inner.left - 1, origin.y + middle), RGB(220, 30, 30));
    EXPECT_EQ(ComboShownPixel(top, origin.x + 20, origin.y + inner.top - 1), RGB(220, 30, 30));
    EXPECT_NE(ComboShownPixel(top, origin.x + inner.left + 3, origin.y + middle), RGB(220, 30, 30));
    // A null picture takes the background away again.
    EXPECT_FALSE(combo.SetCustomBackground(nullptr, DefaultBitmapPlacement()));
    // The test does not invalidate the combo itself here, so taking the picture away has to cause
    // the repaint that this line then carries out.
    lwplatform::PaintPendingWindows();
    EXPECT_NE(ComboShownPixel(top, origin.x + inner.left - 1, origin.y + middle), RGB(220, 30, 30));
}

} // namespace
