// The standard controls made by the dialog manager from a template that names every class: their
// places in dialog units and the dialog's font, Tab and Shift+Tab across them, arrows within a
// radio group, Enter (the default button, or a new line in an edit that wants it), the colours the
// dialog answers to WM_CTLCOLOR…, statics in icon mode, and a screenshot for review.
#include "ControlTestSupport.h"

#include "platform/win32/WinDialog.h"
#include "platform/win32/WinDialogTemplate.h"

#include <filesystem>
#include <map>

namespace {

// The ids start at 10 to stay clear of IDOK and IDCANCEL, which are 1 and 2 and are used in the
// same dialog.
enum : WORD {
    kLabel = 10,
    kName,
    kCheck,
    kRadio1,
    kRadio2,
    kGroup,
    kList,
    kCombo,
    kScroll,
    kTrack,
    kSpinEdit,
    kSpin,
    kProgress,
    kTree,
    kHeader,
    kView,
    kMemo,
    kIcon,
};

// What the dialog procedure saw, and what it should answer. A test puts brushes in before making
// the dialog, the procedure lends them to the controls, and the fixture deletes them once the
// dialog is gone.
struct DialogRecord {
    std::vector<WORD> commands;
    std::map<UINT, std::vector<HWND>> colourAsks; // WM_CTLCOLOR… message: the controls that asked
    std::map<UINT, HBRUSH> brushes;
};

// A dialog procedure is a plain function with no fixture to reach, so it shares its state with the
// tests through this single record. The fixture empties it before and after each test.
DialogRecord& RecordStandardDialog()
{
    static DialogRecord record;
    return record;
}

INT_PTR CALLBACK RecordingDialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The high word of wParam is the notification and the low word the control's id, so other
    // notifications, such as an edit's change of text, are not recorded.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
        RecordStandardDialog().commands.push_back(LOWORD(wParam));
    // The colour messages from the edit's to the static's are consecutive numbers, with the
    // dialog's own among them, so that one is taken out by name.
    if (message >= WM_CTLCOLOREDIT && message <= WM_CTLCOLORSTATIC && message != WM_CTLCOLORDLG) {
        RecordStandardDialog().colourAsks[message].push_back(reinterpret_cast<HWND>(lParam));
        auto it = RecordStandardDialog().brushes.find(message);
        if (it != RecordStandardDialog().brushes.end()) {
            // A transparent background mode keeps the text from being drawn on a box of the device
            // context's own background colour over the brush.
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            // The colour messages are among those whose answer a dialog procedure returns
            // directly. The brush stays the record's property; the control only paints with it.
            return reinterpret_cast<INT_PTR>(it->second);
        }
    }
    // TRUE for WM_INITDIALOG lets the dialog manager set the first focus; FALSE elsewhere leaves
    // the message to the default handling.
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Fills in one control of the template. Position and size are in dialog units, and the child and
// visible bits are added here, so callers give only what is special to the control.
lwplatform::DialogItemDescription ItemStandardDialog(const char* cls, WORD id, const char* text, DWORD style, short x, short y,
                                       short cx, short cy)
{
    lwplatform::DialogItemDescription item;
    item.className = cls;
    item.id = id;
    item.text = text;
    item.style = WS_CHILD | WS_VISIBLE | style;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    return item;
}

// The order of the items is the order in which the dialog manager walks them, so moving a line
// changes the Tab order that a test below expects. A group runs from one WS_GROUP item to the
// next.
lwplatform::DialogDescription EveryClass()
{
    lwplatform::DialogDescription d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_SETFONT | DS_MODALFRAME;
    d.x = 10;
    d.y = 10;
    d.cx = 300;
    d.cy = 230;
    d.title = "Standard controls";
    d.pointSize = 8;
    d.face = "MS Sans Serif";
    auto& it = d.items;
    it.push_back(ItemStandardDialog("Static", kLabel, "&Name:", SS_LEFT, 7, 9, 30, 8));
    it.push_back(ItemStandardDialog("Edit", kName, "Holiday.jpg", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 40, 7, 100, 12));
    it.push_back(ItemStandardDialog("Button", kCheck, "&Preview", WS_TABSTOP | BS_AUTOCHECKBOX, 150, 7, 60, 12));
    it.push_back(ItemStandardDialog("Button", kGroup, "Size", BS_GROUPBOX, 215, 2, 78, 40));
    // Starts the radio group, which ends before the list box because that carries WS_GROUP again.
    // Only the first button has WS_TABSTOP, so Tab stops once in the group and the arrows do the
    // rest.
    it.push_back(ItemStandardDialog("Button", kRadio1, "&Fit", WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 222, 12, 60, 12));
    it.push_back(ItemStandardDialog("Button", kRadio2, "F&ill", BS_AUTORADIOBUTTON, 222, 26, 60, 12));
    it.push_back(ItemStandardDialog("ListBox", kList, "", WS_GROUP | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                      7, 26, 80, 50));
    // The 80 units of a drop-down list's height take in the list that drops down; the closed field
    // is lower.
    it.push_back(ItemStandardDialog("ComboBox", kCombo, "", WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 95, 26, 110, 80));
    it.push_back(ItemStandardDialog("ScrollBar", kScroll, "", WS_TABSTOP | SBS_HORZ, 95, 45, 110, 10));
    it.push_back(ItemStandardDialog("msctls_trackbar32", kTrack, "", WS_TABSTOP | TBS_HORZ | TBS_AUTOTICKS, 95, 58, 110, 18));
    it.push_back(ItemStandardDialog("Edit", kSpinEdit, "5", WS_TABSTOP | WS_BORDER | ES_NUMBER, 215, 50, 40, 12));
    it.push_back(ItemStandardDialog("msctls_updown32", kSpin, "", UDS_SETBUDDYINT | UDS_ARROWKEYS, 255, 50, 10, 12));
    it.push_back(ItemStandardDialog("msctls_progress32", kProgress, "", WS_BORDER, 215, 66, 78, 10));
    it.push_back(ItemStandardDialog("SysTreeView32", kTree, "", WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                      7, 82, 90, 70));
    it.push_back(ItemStandardDialog("SysHeader32", kHeader, "", HDS_BUTTONS, 105, 82, 188, 12));
    it.push_back(ItemStandardDialog("SysListView32", kView, "", WS_TABSTOP | WS_BORDER | LVS_LIST | LVS_SHOWSELALWAYS, 105, 94, 188, 58));
    // ES_WANTRETURN is what gives Enter to this edit; in the single-line edits the key goes to the
    // default button.
    it.push_back(ItemStandardDialog("Edit", kMemo, "First line\r\nSecond line", WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE |
                      ES_WANTRETURN | ES_AUTOVSCROLL, 7, 158, 150, 40));
    it.push_back(ItemStandardDialog("Static", kIcon, "", SS_ICON | SS_CENTERIMAGE | SS_REALSIZEIMAGE | WS_BORDER, 165, 158, 30, 30));
    it.push_back(ItemStandardDialog("Button", IDOK, "OK", WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 180, 210, 50, 14));
    it.push_back(ItemStandardDialog("Button", IDCANCEL, "Cancel", WS_TABSTOP, 240, 210, 50, 14));
    return d;
}

class StandardDialogTest : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        RecordStandardDialog() = DialogRecord{};
    }
    void TearDown() override
    {
        // The dialog goes before the brushes, since its controls may still paint with them. A test
        // may have closed it already, hence the check.
        if (dialog && IsWindow(dialog))
            DestroyWindow(dialog);
        for (auto& [message, brush] : RecordStandardDialog().brushes)
            DeleteObject(brush);
        RecordStandardDialog() = DialogRecord{};
        ControlTest::TearDown();
    }
    // The description is turned into template bytes, which the fixture keeps, and the dialog is
    // created from them. Filling and then painting at once means that the controls have asked for
    // their colours and have pixels to read on return. Brushes must therefore be in the record
    // before this is called.
    HWND MakeDialog(const lwplatform::DialogDescription& d = EveryClass())
    {
        bytes = lwplatform::BuildDialogTemplate(d);
        dialog = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), nullptr,
                                            RecordingDialogProc, 0);
        EXPECT_NE(dialog, nullptr);
        Fill();
        lwplatform::PaintPendingWindows();
        return dialog;
    }
    // Gives the controls something to show.
    void Fill() const
    {
        HWND list = GetDlgItem(dialog, kList);
        HWND combo = GetDlgItem(dialog, kCombo);
        for (const char* s : {"JPEG", "PNG", "TIFF", "GIF"}) {
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        }
        // Neither list sorts, so index 1 is the second string added, "PNG".
        SendMessageA(list, LB_SETCURSEL, 1, 0);
        SendMessageA(combo, CB_SETCURSEL, 0, 0);
        CheckDlgButton(dialog, kCheck, BST_CHECKED);
        CheckRadioButton(dialog, kRadio1, kRadio2, kRadio1);
        // After the size and the mask come the range 0 to 100, a page of 20 and the position 30.
        SCROLLINFO info{sizeof info, SIF_ALL, 0, 100, 20, 30, 0};
        SetScrollInfo(GetDlgItem(dialog, kScroll), SB_CTL, &info, TRUE);
        SendDlgItemMessageA(dialog, kTrack, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
        SendDlgItemMessageA(dialog, kTrack, TBM_SETPOS, TRUE, 4);
        // The edit that the spin control drives is named outright, so the pairing does not rest on
        // the order of the items.
        SendDlgItemMessageA(dialog, kSpin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog, kSpinEdit)), 0);
        SendDlgItemMessageA(dialog, kSpin, UDM_SETRANGE32, 0, 10);
        SendDlgItemMessageA(dialog, kProgress, PBM_SETPOS, 60, 0);
        HWND tree = GetDlgItem(dialog, kTree);
        TVINSERTSTRUCTA insert{};
        insert.hParent = TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT;
        insert.item.pszText = const_cast<char*>("Pictures");
        // The handle that comes back is needed as the parent of the two items below.
        auto root = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
        insert.hParent = root;
        for (const char* s : {"Holidays", "Family"}) {
            insert.item.pszText = const_cast<char*>(s);
            SendMessageA(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert));
        }
        // Expanding comes after the children are in, since an item without children has nothing to
        // open.
        SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
        HWND header = GetDlgItem(dialog, kHeader);
        for (const char* s : {"Name", "Size", "Date"}) {
            HDITEMA item{};
            item.mask = HDI_TEXT | HDI_WIDTH;
            item.cxy = 80;
            item.pszText = const_cast<char*>(s);
            // An index past the last item appends, so 9 keeps the three headers in the order of
            // the loop.
            SendMessageA(header, HDM_INSERTITEM, 9, reinterpret_cast<LPARAM>(&item));
        }
        HWND view = GetDlgItem(dialog, kView);
        SendMessageA(view, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(lwplatform::SystemSmallIconList()));
        for (int i = 0; i < 9; ++i) {
            const std::string text = "Picture " + std::to_string(i + 1) + ".jpg";
            LVITEMA item{};
            item.mask = LVIF_TEXT | LVIF_IMAGE;
            item.iItem = i;
            item.iImage = i % 3;
            // The text lives only until the end of this turn of the loop, which is long enough
            // because the send returns after the control has handled it.
            item.pszText = const_cast<char*>(text.c_str());
            SendMessageA(view, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
        }
        SendDlgItemMessageA(dialog, kIcon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, IDI_INFORMATION)), 0);
    }
    // Presses a key as a modeless dialog's message loop passes it on.
    void PressKey(int vk, bool shift = false) const
    {
        // Shift has to be down before the key and released after it. The whole sequence is queued
        // before the loop below reads any of it.
        if (shift)
            lwplatform::InjectKey(VK_SHIFT, true);
        lwplatform::InjectKeyPress(vk);
        if (shift)
            lwplatform::InjectKey(VK_SHIFT, false);
        MSG msg;
        // The dialog gets the first look at each message, and only what it does not take is
        // translated and dispatched. A key may close the dialog, so the window is checked again
        // for each message.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!IsWindow(dialog) || !IsDialogMessageA(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
    }
    RECT Placed(WORD id) const
    {
        RECT r{};
        GetWindowRect(GetDlgItem(dialog, id), &r);
        // Mapping from the null window turns screen coordinates into the dialog's client
        // coordinates. A RECT is laid out as two POINTs, hence the count of 2.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    HWND dialog = nullptr;
    std::vector<std::uint8_t> bytes;
};

TEST_F(StandardDialogTest, ControlsSitAtTheirDialogUnitsWithTheDialogsFont)
{
    const lwplatform::DialogDescription d = EveryClass();
    MakeDialog(d);
    const auto font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    for (const auto& item : d.items) {
        HWND control = GetDlgItem(dialog, item.id);
        ASSERT_NE(control, nullptr) << item.className;
        char cls[64] = {};
        GetClassNameA(control, cls, sizeof cls);
        EXPECT_STREQ(cls, item.className.c_str());
        // The expected rectangle starts in dialog units and is converted in place to pixels by the
        // dialog's own font measure, so the comparison holds for the font actually in use.
        RECT expected{item.x, item.y, item.x + item.cx, item.y + item.cy};
        MapDialogRect(dialog, &expected);
        const RECT placed = Placed(item.id);
        EXPECT_EQ(placed.left, expected.left) << item.className << " " << item.id;
        EXPECT_EQ(placed.top, expected.top) << item.className << " " << item.id;
        EXPECT_EQ(placed.right, expected.right) << item.className << " " << item.id;
        // A drop-down list's height is its field's; the rest keep the template's.
        if (item.id != kCombo) {
            EXPECT_EQ(placed.bottom, expected.bottom) << item.className << " " << item.id;
        }
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), font) << item.className;
    }
    // 6 x 13: the edit at (40, 7) dialog units.
    EXPECT_EQ(Placed(kName).left, 60);
    // Horizontal units are quarters of the average width and vertical ones eighths of the height:
    // 40 * 6 / 4 = 60, and 7 * 13 / 8 = 11.375, which becomes 11.
    EXPECT_EQ(Placed(kName).top, 11);
    // A combo box's scroll-bar style is its list's: the field keeps its whole width.
    HWND combo = GetDlgItem(dialog, kCombo);
    EXPECT_FALSE(GetWindowLongA(combo, GWL_STYLE) & WS_VSCROLL);
    RECT field{};
    GetClientRect(combo, &field);
    // A client area as wide as the whole window leaves no strip for a scroll bar.
    EXPECT_EQ(field.right, Placed(kCombo).right - Placed(kCombo).left);
    // The style bit that rescaling reads stays on the icon static.
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(dialog, kIcon), GWL_STYLE) & SS_REALSIZEIMAGE);
}

TEST_F(StandardDialogTest, TabOrderRadioArrowsAndEnter)
{
    MakeDialog();
    SetFocus(GetDlgItem(dialog, kName));
    // These are the items with WS_TABSTOP, in template order. The label, the group box, the second
    // radio button, the spin control, the progress bar, the header and the icon are passed over.
    const std::vector<WORD> order{kName, kCheck, kRadio1, kList, kCombo, kScroll, kTrack, kSpinEdit,
                                  kTree, kView, kMemo, IDOK, IDCANCEL};
    std::vector<WORD> seen{static_cast<WORD>(GetDlgCtrlID(GetFocus()))};
    // Presses Tab once for every stop, so the last press goes from Cancel round to the first edit,
    // which forward adds at its end.
    for (std::size_t i = 1; i < order.size() + 1; ++i) {
        PressKey(VK_TAB);
        seen.push_back(static_cast<WORD>(GetDlgCtrlID(GetFocus())));
    }
    std::vector<WORD> forward = order;
    forward.push_back(kName); // round again
    EXPECT_EQ(seen, forward);
    seen.clear();
    for (std::size_t i = 0; i < order.size(); ++i) {
        PressKey(VK_TAB, true);
        seen.push_back(static_cast<WORD>(GetDlgCtrlID(GetFocus())));
    }
    // The focus is back on the first edit, so the first Shift+Tab reaches Cancel and the last
    // returns to the edit: the order exactly reversed.
    std::vector<WORD> backward(order.rbegin(), order.rend());
    EXPECT_EQ(seen, backward);

    // The arrows move within the radio group and check what they reach.
    SetFocus(GetDlgItem(dialog, kRadio1));
    PressKey(VK_DOWN);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kRadio2));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kRadio2), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kRadio1), BST_UNCHECKED);
    // From the last button of the group the arrow goes back to the first and does not go on to the
    // list box.
    PressKey(VK_DOWN);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kRadio1)) << "the group wraps";

    // Enter in a single-line edit presses the default button; in the memo it starts a new line.
    RecordStandardDialog().commands.clear();
    SetFocus(GetDlgItem(dialog, kName));
    PressKey(VK_RETURN);
    EXPECT_EQ(RecordStandardDialog().commands, std::vector<WORD>{IDOK});
    HWND memo = GetDlgItem(dialog, kMemo);
    SetFocus(memo);
    // The caret goes to the very start, so Enter puts an empty line before the two that are there,
    // making 3.
    SendMessageA(memo, EM_SETSEL, 0, 0);
    // Cleared again so that the OK recorded for the first edit does not count against the memo.
    RecordStandardDialog().commands.clear();
    PressKey(VK_RETURN);
    EXPECT_TRUE(RecordStandardDialog().commands.empty());
    EXPECT_EQ(SendMessageA(memo, EM_GETLINECOUNT, 0, 0), 3);
}

TEST_F(StandardDialogTest, ColoursTheDialogAnswersArePainted)
{
    struct Case {
        UINT message;
        WORD id;
        COLORREF colour;
    };
    const Case cases[] = {
        {WM_CTLCOLORSTATIC, kLabel, RGB(250, 200, 10)},
        {WM_CTLCOLORBTN, kCheck, RGB(10, 200, 250)},
        {WM_CTLCOLOREDIT, kName, RGB(200, 250, 10)},
        {WM_CTLCOLORLISTBOX, kList, RGB(250, 10, 200)},
        {WM_CTLCOLORSCROLLBAR, kScroll, RGB(10, 250, 200)},
    };
    // The brushes must be in place before the dialog is made, since its first painting asks for
    // them. The fixture deletes them afterwards.
    for (const Case& c : cases)
        RecordStandardDialog().brushes[c.message] = CreateSolidBrush(c.colour);
    MakeDialog();
    for (const Case& c : cases) {
        HWND control = GetDlgItem(dialog, c.id);
        // Looking up a message that nobody sent adds an empty list, so a control that never asked
        // shows up as a failed search.
        const auto& asks = RecordStandardDialog().colourAsks[c.message];
        EXPECT_NE(std::find(asks.begin(), asks.end(), control), asks.end()) << c.message;
        RECT client{};
        GetClientRect(control, &client);
        EXPECT_GT(CountPixels(control, client, Rgb(c.colour)), 0) << c.message << " " << c.id;
    }
    // The label's background: a corner beyond its text.
    EXPECT_EQ(Pixel(GetDlgItem(dialog, kLabel), 40, 2), Rgb(RGB(250, 200, 10)));
    // The list's empty space below its items.
    RECT list{};
    GetClientRect(GetDlgItem(dialog, kList), &list);
    // Two pixels in from the corner, because right and bottom lie just outside the client area.
    EXPECT_EQ(Pixel(GetDlgItem(dialog, kList), list.right - 2, list.bottom - 2), Rgb(RGB(250, 10, 200)));
}

TEST_F(StandardDialogTest, IconStaticCentresItsIconAtItsOwnSize)
{
    MakeDialog();
    HWND icon = GetDlgItem(dialog, kIcon);
    HICON info = LoadIconA(nullptr, IDI_INFORMATION);
    // A stock icon is shared, so loading it again gives the same handle that Fill passed to the
    // control.
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(icon, STM_GETICON, 0, 0)), info);
    RECT client{};
    GetClientRect(icon, &client);
    const int w = GetSystemMetrics(SM_CXICON);
    const int h = GetSystemMetrics(SM_CYICON);
    // Without room to spare on both sides there would be no margin to look at, so the rest depends
    // on this.
    ASSERT_GT(client.right, w);
    // In a client area 43 pixels wide a 32-pixel icon starts at (43 - 32) / 2 = 5, so the columns
    // checked beside it are 4 and 37.
    const int left = (client.right - w) / 2;
    const int top = (client.bottom - h) / 2;
    const QRgb face = SysRgb(COLOR_BTNFACE);
    // The margins around the centred icon keep the face; the icon's middle does not.
    EXPECT_EQ(Pixel(icon, left - 1, client.bottom / 2), face);
    EXPECT_EQ(Pixel(icon, left + w, client.bottom / 2), face);
    EXPECT_EQ(Pixel(icon, client.right / 2, top - 1), face);
    EXPECT_NE(Pixel(icon, left + w / 2, top + h / 2), face);
}

TEST_F(StandardDialogTest, ScreenshotOfEveryStandardControl)
{
    MakeDialog();
    SetFocus(GetDlgItem(dialog, kName));
    // Moving the focus changes how the edit looks, so the painting it calls for is done before the
    // picture is taken.
    lwplatform::PaintPendingWindows();
    const QImage shown = lwplatform::PresentedTopLevelImage(dialog);
    ASSERT_FALSE(shown.isNull());
    // The folder is relative to the working directory of the test run; one that exists already is
    // no error.
    std::filesystem::create_directories("screenshots");
    ASSERT_TRUE(shown.save("screenshots/standard_controls.png", "PNG"));
    // Sanity of what was saved: the list's selected item is highlighted, the progress bar filled.
    RECT list{};
    GetClientRect(GetDlgItem(dialog, kList), &list);
    const int height = static_cast<int>(SendDlgItemMessageA(dialog, kList, LB_GETITEMHEIGHT, 0, 0));
    // Item 1 is selected and its row starts one item height down, so height + 2 lies just inside
    // it. The column near the right edge is clear of the short text.
    EXPECT_EQ(Pixel(GetDlgItem(dialog, kList), list.right - 3, height + 2), SysRgb(COLOR_HIGHLIGHT));
}

} // namespace
