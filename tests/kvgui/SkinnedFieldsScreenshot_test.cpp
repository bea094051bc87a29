// Screenshot for review, written into the build folder's "screenshots": an etched and a skinned
// colour frame with captions, edits (owner-drawn border with a level strip, like-static, custom
// colours), a list box with its own scroll bar, an owner-drawn spin button and a date field with
// its skinned drop button, a custom-mode combo box with its background around the edit area. Key
// pixels are checked.
#include "KVControlTest.h"

#include "kvgui/Controls/KVColorFrame.h"
#include "kvgui/Controls/KVComboBox.h"
#include "kvgui/Controls/KVDateTimeCtrl.h"
#include "kvgui/Controls/KVEdit.h"
#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Controls/KVListBox.h"
#include "kvgui/Skin/KVListTemplates.h"
#include "kvgui/Controls/KVScrollBar.h"
#include "kvgui/Controls/KVSpinButtonCtrl.h"
#include "kvgui/Skin/KVStaticTemplates.h"
#include "kvgui/Controls/KVUniButton.h"
#include "tests/support/Screenshots.h"

#include <cstring>

namespace {

using namespace kvtest;

// A picture whose rim (m pixels, `top` at the top for a caption band) is dark blue with lighter
// corners, the inside light.
std::unique_ptr<CKV_DIB> FieldsFramePicture(int size, int m, int top)
{
    auto dib = Solid(size, size, RGB(235, 240, 250));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool rim = x < m || y < top || x >= size - m || y >= size - m;
            const bool corner = (x < m || x >= size - m) && (y < top || y >= size - m);
            if (!rim)
                continue;
            BYTE* p = dib->RowPointer(y) + x * 3;
            const COLORREF c = corner ? RGB(90, 120, 200) : RGB(40, 60, 140);
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return dib;
}

LOGFONTA FieldsFont(int height)
{
    LOGFONTA font{};
    font.lfHeight = -height;
    std::strcpy(font.lfFaceName, "DejaVu Sans");
    return font;
}

class SkinnedFieldsScreenshot : public ControlTest {};

TEST_F(SkinnedFieldsScreenshot, FramesEditsListSpinAndDateField)
{
    ParentWindow dialog;
    ASSERT_TRUE(dialog.Make(40, 40, 460, 280));
    const LOGFONTA font = FieldsFont(11);

    // Etched group frame with its caption band.
    CKV_ColorFrame group;
    ASSERT_TRUE(group.Create("Values", WS_CHILD | WS_VISIBLE, RECT{8, 4, 228, 150}, &dialog, 200));
    group.SetFlags(KVCOLF_FLG_NORMAL);
    group.SetFont(&font, RGB(0, 0, 0));
    group.SetCaptionWidth(14);

    // Skinned eight-piece frame with a caption at a text offset.
    auto framePicture = FieldsFramePicture(32, 6, 16);
    CKV_ColorFrame skinned;
    ASSERT_TRUE(skinned.Create("Skinned", WS_CHILD | WS_VISIBLE, RECT{236, 4, 452, 150}, &dialog, 201));
    skinned.SetFlags(KVCOLF_FLG_GRAPHIC | KVCOLF_FLG_SOLID);
    skinned.SetGraphics(framePicture.get(), nullptr, 6, 16, 6, 6);
    skinned.SetColor(11, RGB(235, 240, 250), FALSE);
    skinned.SetFont(&font, RGB(255, 255, 255));
    skinned.SetTextOffset(RECT{10, 1, -80, -14});
    skinned.SetTextFormat(DT_LEFT | DT_VCENTER | DT_SINGLELINE);

    // Value edit with an owner-drawn border and a level strip.
    CKV_Edit level;
    ASSERT_TRUE(level.CreateEx(WS_EX_CLIENTEDGE, "Edit", "62.50", WS_CHILD | WS_VISIBLE, 24, 30, 120, 22,
                               dialog.GetSafeHwnd(), 210));
    level.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    level.SetColors(RGB(255, 255, 240), RGB(20, 20, 60), CLR_INVALID);
    level.SetLevelDisplay(RGB(30, 140, 60), RGB(230, 230, 230), 5, 3);
    level.SetMaximum(100);
    level.SetFlags(KVE_FLOAT_EDIT | KVE_BORDER_OWNERDRAWN | KVE_LEVELDISPLAY, 0);

    // Like-static edit: no frame until hovered or focused.
    CKV_Edit quiet;
    ASSERT_TRUE(quiet.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{24, 72, 144, 92}, &dialog, 211));
    ::SetWindowTextA(quiet.GetSafeHwnd(), "like a static");
    quiet.SetColors(CLR_INVALID, CLR_INVALID, ::GetSysColor(COLOR_BTNFACE));
    quiet.SetFlags(KVE_LIKE_STATIC, 0);

    // Framed edit in custom colours.
    CKV_Edit coloured;
    ASSERT_TRUE(coloured.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{24, 104, 144, 124}, &dialog, 212));
    ::SetWindowTextA(coloured.GetSafeHwnd(), "custom colours");
    coloured.SetColors(RGB(30, 40, 70), RGB(240, 220, 120), CLR_INVALID);

    // Owner-drawn spin button beside the level edit.
    auto up = Solid(16, 11, RGB(70, 110, 190));
    auto down = Solid(16, 11, RGB(40, 70, 140));
    CKV_SpinButtonCtrl spin;
    ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE, RECT{160, 27, 176, 55}, &dialog, 213));
    spin.SetFlags(KVSP_FLAG_OWNERDRAWN, nullptr);
    const RECT whole{0, 0, 16, 11};
    const RECT inner{3, 3, 3, 3};
    for (int i = 0; i < 6; ++i)
        spin.SetImage(i, (i % 2 == 0) ? up.get() : down.get(), &whole, &inner);

    // List box with its own vertical scroll bar.
    ScrollBarTemplate bar;
    bar.style = WS_CHILD | WS_VISIBLE | SBS_VERT;
    ListBoxTemplate listTemplate;
    listTemplate.options = KVL_OPT_CREATE | KVL_OPT_INIT | KVL_OPT_SETCOLOR | KVL_OPT_SETFONT |
                           KVL_OPT_SETITEMHEIGHT | KVL_OPT_KVSCROLLBARS;
    listTemplate.style = WS_CHILD | WS_VISIBLE | LBS_NOTIFY;
    listTemplate.rect = {250, 30, 420, 130};
    listTemplate.flags = KVL_FLG_KV_VSCROLLBAR;
    listTemplate.textColor = RGB(20, 30, 60);
    listTemplate.backgroundColor = RGB(250, 252, 255);
    listTemplate.selectedTextColor = RGB(255, 255, 255);
    listTemplate.backgroundSelectedColor = RGB(50, 90, 170);
    listTemplate.font = FieldsFont(11);
    listTemplate.itemHeight = 16;
    listTemplate.vScrollBar = &bar;
    CKV_ListBox list;
    ASSERT_TRUE(list.ApplyTemplate(&dialog, 214, &listTemplate));
    for (const char* name : {"Red", "Green", "Blue", "Cyan", "Magenta", "Yellow", "Black", "White", "Grey"})
        list.AddString(name);
    list.SetCurSel(2);
    list.UpdateScrollBars();

    // Date field with its skinned drop button.
    auto arrow = Solid(17, 22, RGB(60, 100, 180));
    UniButtonTemplate buttonTemplate;
    DateTimeTemplate dateTemplate;
    dateTemplate.options = KVDTC_OPTION_CREATE | KVDTC_OPTION_INIT;
    dateTemplate.rect = {24, 170, 200, 194};
    dateTemplate.parent = dialog.GetSafeHwnd();
    dateTemplate.id = 215;
    dateTemplate.style = WS_CHILD | WS_VISIBLE | WS_BORDER;
    dateTemplate.flags = KVDTC_FLAG_CUSTOMDROPDOWN;
    dateTemplate.dropdownTemplate = &buttonTemplate;
    CKV_DateTimeCtrl date;
    ASSERT_TRUE(date.ApplyTemplate(&dateTemplate));
    KVButtonImages images;
    images.id = CKV_DateTimeCtrl::kButtonId;
    images.standard = arrow.get();
    date.GetButton().SetImages(images);
    SYSTEMTIME day{};
    day.wYear = 2026;
    day.wMonth = 12;
    day.wDay = 15;
    date.SetTime(&day);

    // Custom-mode combo box: a skinned arrow and a background picture around the edit area.
    auto ring = FieldsFramePicture(24, 3, 3);
    auto comboArrow = Solid(16, 16, RGB(60, 100, 180));
    UniButtonTemplate arrowTemplate;
    arrowTemplate.options = KVB_OPT_INIT;
    arrowTemplate.standardDib = comboArrow.get();
    arrowTemplate.placement = RECT{0, 0, 16, 16};
    ComboBoxTemplate comboTemplate;
    comboTemplate.options = KVCB_OPT_CREATE | KVCB_OPT_CUSTOMCOMBO;
    comboTemplate.style = WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST;
    comboTemplate.rect = {250, 170, 420, 270};
    comboTemplate.customTemplate = &arrowTemplate;
    comboTemplate.customBackgroundDib = ring.get();
    comboTemplate.customBackground.center = 1;
    comboTemplate.customBackground.borders = RECT{3, 3, 3, 3};
    comboTemplate.customBackground.left = comboTemplate.customBackground.top = 1;
    comboTemplate.customBackground.right = comboTemplate.customBackground.bottom = 1;
    CKV_ComboBox combo;
    ASSERT_TRUE(combo.ApplyTemplate(&dialog, 216, &comboTemplate));
    for (const char* name : {"Portrait", "Landscape"})
        combo.SetItemData(combo.AddString(name), CKV_ComboBox::kDataEnable);
    combo.SetCurSel(1);

    lwplatform::PaintPendingWindows();
    const QImage shot = lwplatform::PresentedTopLevelImage(dialog.GetSafeHwnd());
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(lwtest::SaveScreenshot(shot, "kvgui_skinned_fields.png"));
    auto pixel = [&](int x, int y) {
        const QRgb v = shot.pixel(x, y);
        return RGB(qRed(v), qGreen(v), qBlue(v));
    };
    // Etched frame's dark top line 6 pixels below its top, the skinned frame's rim and corner.
    EXPECT_EQ(pixel(60, 4 + 6), RGB(1, 1, 1));
    EXPECT_EQ(pixel(236, 4), RGB(90, 120, 200));
    EXPECT_EQ(pixel(300, 6), RGB(40, 60, 140));
    // The level strip's bar (62.5 % of the strip) under the value edit.
    RECT levelWindow{};
    level.GetWindowRect(&levelWindow);
    dialog.ScreenToClient(&levelWindow);
    const RECT delta = level.GetNonClientDelta();
    const int stripTop = levelWindow.bottom - delta.bottom;
    EXPECT_EQ(pixel(levelWindow.left + delta.left + 2, stripTop), RGB(30, 140, 60));
    // Spin halves, the list's selected row and its own bar beside it.
    EXPECT_EQ(pixel(168, 30), RGB(70, 110, 190));
    EXPECT_EQ(pixel(168, 52), RGB(40, 70, 140));
    EXPECT_EQ(pixel(300, 30 + 2 * 16 + 8), RGB(50, 90, 170));
    ASSERT_NE(list.GetOwnScrollBar(true), nullptr);
    // The date field's drop button.
    RECT button{};
    date.GetButton().GetWindowRect(&button);
    dialog.ScreenToClient(&button);
    EXPECT_EQ(pixel((button.left + button.right) / 2, (button.top + button.bottom) / 2), RGB(60, 100, 180));
    // The combo's ring (its top-left edge from the picture's rim) and its skinned arrow.
    POINT comboOrigin{0, 0};
    ::MapWindowPoints(combo.GetSafeHwnd(), dialog.GetSafeHwnd(), &comboOrigin, 1);
    EXPECT_EQ(pixel(comboOrigin.x + 40, comboOrigin.y), RGB(40, 60, 140));
    RECT arrowRect{};
    combo.GetCustomButton()->GetWindowRect(&arrowRect);
    dialog.ScreenToClient(&arrowRect);
    EXPECT_EQ(pixel((arrowRect.left + arrowRect.right) / 2, (arrowRect.top + arrowRect.bottom) / 2),
              RGB(60, 100, 180));
}

} // namespace
