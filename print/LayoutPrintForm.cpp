// The print layout window's controls, built in code at the places, with the captions, hints and
// limits the window is known by, and their handlers.
#include "print/LayoutPrint.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "browser/FileListView.h"
#include "browser/ImageBrowser.h"
#include "controls/PlaceControl.h"
#include "controls/RowsGlyph.h"
#include "kit/GcButton.h"
#include "kit/GSkin.h"
#include "kit/SkinSrv.h"
#include "kit/TFloatEdit.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinUser.h"

// A button's click bound to an operation of the window.
struct TLayoutPrint::BoundCall {
    // The target is a pointer to a member function without arguments, so one small type serves
    // every skinned button. Call drops the button it is handed, which means an operation bound
    // this way cannot tell which button started it: RearrangeAll runs the same from the tool bar
    // as from OrderBox.
    TLayoutPrint* self;
    void (TLayoutPrint::*fn)();
    void Call(GcButton*) { (self->*fn)(); }
};

namespace {

// The authored glyphs: 16 x 16, '#' black, '+' dark grey, anything else transparent.
const char* const kGlyphOrderLayoutPrintForm[16] = {
    "                ", " ###### ###### ", " #++++# #++++# ", " #++++# #++++# ", " #++++# #++++# ",
    " ###### ###### ", "                ", "                ", " ###### ###### ", " #++++# #++++# ",
    " #++++# #++++# ", " #++++# #++++# ", " ###### ###### ", "                ", "                ",
    "                "};
// Keep sixteen strings of sixteen characters when redrawing a glyph. The array bound rejects a
// seventeenth row at compile time, but a forgotten one compiles and leaves a null pointer at the
// end.
const char* const kGlyphAlignLayoutPrintForm[16] = {
    "                ", " #   #   #   #  ", "                ", "                ", " #   #   #   #  ",
    "     #######    ", "     #+++++#    ", " #   #+++++#  # ", "     #+++++#    ", "     #######    ",
    " #   #   #   #  ", "                ", "                ", " #   #   #   #  ", "                ",
    "                "};
const char* const kGlyphPageLayoutPrintForm[16] = {
    "                ", "  ##########    ", "  #        ##   ", "  #        # #  ", "  #        ####  ",
    "  #           # ", "  #  +++++   # ", "  #  +++++   # ", "  #  +++++   # ", "  #  +++++   # ",
    "  #           # ", "  #           # ", "  #           # ", "  ############ ", "                ",
    "                "};
const char* const kGlyphZoomInLayoutPrintForm[16] = {
    "                ", "    #####       ", "   #     #      ", "  #   #   #     ", "  #   #   #     ",
    "  # ##### #     ", "  #   #   #     ", "  #   #   #     ", "   #     #      ", "    ######      ",
    "         ###    ", "          ###   ", "           ###  ", "            ##  ", "                ",
    "                "};
const char* const kGlyphZoomOutLayoutPrintForm[16] = {
    "                ", "    #####       ", "   #     #      ", "  #       #     ", "  #       #     ",
    "  # ##### #     ", "  #       #     ", "  #       #     ", "   #     #      ", "    ######      ",
    "         ###    ", "          ###   ", "           ###  ", "            ##  ", "                ",
    "                "};
const char* const kGlyphLeftLayoutPrintForm[16] = {
    "                ", "                ", " ############   ", "                ", " ########       ",
    "                ", " ############   ", "                ", " ########       ", "                ",
    " ############   ", "                ", " ########       ", "                ", "                ",
    "                "};
const char* const kGlyphCenterLayoutPrintForm[16] = {
    "                ", "                ", "  ############  ", "                ", "    ########    ",
    "                ", "  ############  ", "                ", "    ########    ", "                ",
    "  ############  ", "                ", "    ########    ", "                ", "                ",
    "                "};
const char* const kGlyphRightLayoutPrintForm[16] = {
    "                ", "                ", "   ############ ", "                ", "       ######## ",
    "                ", "   ############ ", "                ", "       ######## ", "                ",
    "   ############ ", "                ", "       ######## ", "                ", "                ",
    "                "};

// Group 0 gives a plain push button. Buttons with the same nonzero group under one parent release
// each other, so a number may be used again under another parent: AlignButton and the text
// alignment buttons both use 1.
TSpeedButton* PlaceSpeedLayoutPrintForm(TWinControl* parent, int x, int y, int group, const char* const glyph[16])
{
    auto* b = Place<TSpeedButton>(parent, x, y, 23, 22);
    b->SetFlat(true);
    b->SetGroupIndex(group);
    SetRowsGlyph(b, glyph, {{'#', TColor(0x000000)}, {'+', TColor(0x808080)}});
    return b;
}

TGroupBox* PlaceGroupLayoutPrintForm(TWinControl* parent, int textId, int x, int y, int w, int h)
{
    auto* g = Place<TGroupBox>(parent, x, y, w, h);
    g->SetCaption(LoadGStr(textId).c_str());
    return g;
}

TLabel* PlaceLabelLayoutPrintForm(TWinControl* parent, int textId, bool colon, int x, int y)
{
    // The colon is added here and not read from the string, so one string can serve with or
    // without it. The label starts 60 wide; a caller with less room narrows it afterwards.
    std::string text = LoadGStr(textId).c_str();
    if (colon)
        text += ":";
    return PlaceLabel(parent, text.c_str(), x, y, 60);
}

// Fills a unit list whose index is the unit number used throughout the window: 0 for millimetres,
// 1 for inches, as the 25.4 in SwitchUnit shows. The order of the two items therefore matters more
// than their wording.
TComboBox* PlaceUnitBoxLayoutPrintForm(TWinControl* parent, int x, int y, int w)
{
    auto* box = Place<TComboBox>(parent, x, y, w, 21);
    box->SetStyle(csDropDownList);
    // String 49747 holds both units, one a line.
    const std::string units = LoadGStr(49747).c_str();
    // For a text "a\r\nb" cut is 1 and next is 3, which gives the items "a" and "b". Without a
    // line break cut is npos: the whole text becomes the first item and the second is empty. A
    // text that ends in its line break also gives an empty second item, so the list has two
    // entries in each case and index 1 exists.
    const std::size_t cut = units.find_first_of("\r\n");
    box->Items()->Add(units.substr(0, cut).c_str());
    std::size_t next = cut == std::string::npos ? units.size() : units.find_first_not_of("\r\n", cut);
    box->Items()->Add(next == std::string::npos ? "" : units.substr(next).c_str());
    box->SetItemIndex(0);
    // As wide as its longest unit needs, the designed width at least.
    box->SetWidth(std::max(w, ComboWidthForItems(box)));
    return box;
}

// A button of the window sized to show its caption whole, its right edge at `right`.
void FitButtonLayoutPrintForm(GcButton& button, int right, int designedWidth)
{
    // The right edge stays put and the button grows to the left. With right at 313, a designed
    // width of 65 and a caption that needs 80, the button runs from 233 to 313; if 65 is enough it
    // starts at 248.
    const int width = std::max(designedWidth, button.GetNeededWidth());
    button.SetBounds(right - width, button.GetTop(), width, button.GetHeight());
}

TFloatEdit* PlaceEditLayoutPrintForm(TWinControl* parent, int x, int y, int w, int tabOrder, float lo, float hi)
{
    auto* e = Place<TFloatEdit>(parent, x, y, w, 21);
    e->SetTabOrder(tabOrder);
    e->SetMax(hi);
    e->SetMin(lo);
    return e;
}

// A text id of 0 makes a separator, because the VCL draws an item captioned "-" as a line. The
// owner frees the item with itself, so callers keep the returned pointer only to hook or update
// the item.
TMenuItem* MenuItemLayoutPrintForm(TComponent* owner, TMenuItem* parent, int textId)
{
    auto* item = new TMenuItem(owner);
    item->SetCaption(textId ? LoadGStr(textId).c_str() : "-");
    parent->Add(item);
    return item;
}

} // namespace

// The order of the steps matters. The panels come first as parents, then BuildBottomTabs makes the
// group boxes and alignment buttons that the skinned buttons are placed in and measured against,
// and BuildMenus runs before ThumbPopup is handed to the list. A control moved ahead of its parent
// would be given a pointer that is not set yet.
void TLayoutPrint::BuildForm()
{
    SetColor(clAppWorkSpace);
    // The window places itself over the main window when it shows (FormShow).
    SetPosition(poDesigned);
    SetBounds(0, 0, 800, 600);
    Constraints()->SetMinWidth(640);
    Constraints()->SetMinHeight(480);

    ToolBar = new TPanel(this);
    ToolBar->SetParent(this);
    ToolBar->SetAlign(alTop);
    ToolBar->SetHeight(33);
    BottomPanel = new TPanel(this);
    BottomPanel->SetParent(this);
    BottomPanel->SetAlign(alBottom);
    BottomPanel->SetHeight(107);
    LeftPanel = new TPanel(this);
    LeftPanel->SetParent(this);
    LeftPanel->SetAlign(alLeft);
    LeftPanel->SetWidth(137);
    // This panel is docked to the bottom of LeftPanel and keeps 65 pixels for its two buttons;
    // thumbList, docked as client later, gets the height that remains. The list's own SetBounds is
    // thus only a starting size.
    LeftButtonPanel = new TPanel(this);
    LeftButtonPanel->SetParent(LeftPanel);
    LeftButtonPanel->SetAlign(alBottom);
    LeftButtonPanel->SetHeight(65);
    PreviewScrollBox = new TScrollBox(this);
    PreviewScrollBox->SetParent(this);
    PreviewScrollBox->SetAlign(alClient);
    PreviewScrollBox->SetAutoScroll(false);
    PreviewScrollBox->HorzScrollBar()->SetSmooth(true);
    PreviewScrollBox->VertScrollBar()->SetSmooth(true);
    PreviewScrollBox->OnResize = [this](TObject*) { PreviewScrollBoxResize(); };
    PreviewArea = new TPaintBox(this);
    PreviewArea->SetParent(PreviewScrollBox);
    PreviewArea->SetAlign(alClient);
    PreviewArea->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
        PreviewBoxMouseDown(button, x, y);
    };
    PreviewArea->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
        PreviewBoxMouseUp(button, x, y);
    };
    PreviewArea->OnMouseMove = [this](TObject*, TShiftState shift, int x, int y) { PreviewBoxMouseMove(shift, x, y); };
    PreviewArea->OnPaint = [this](TObject*) { PreviewBoxPaint(); };

    // The tool bar's speed buttons between three bevels.
    for (int x : {244, 300, 384}) {
        auto* bevel = Place<TBevel>(ToolBar, x, 4, 2, 25);
        bevel->SetShape(bsLeftLine);
    }
    OrderButton = PlaceSpeedLayoutPrintForm(ToolBar, 250, 5, 0, kGlyphOrderLayoutPrintForm);
    OrderButton->SetHint(LoadGStr(49329).c_str());
    OrderButton->OnClick = [this](TObject*) { RearrangeAll(); };
    // AlignButton is alone in its group and acts as a switch. A grouped speed button cannot be
    // released by clicking it again unless AllowAllUp is set, so without the next line the raster
    // alignment could be turned on here but not off.
    AlignButton = PlaceSpeedLayoutPrintForm(ToolBar, 274, 5, 1, kGlyphAlignLayoutPrintForm);
    AlignButton->SetAllowAllUp(true);
    AlignButton->SetHint(LoadGStr(49223).c_str());
    AlignButton->OnClick = [this](TObject*) {
        // This button and RasterAlignBox show the same setting. Each handler stores the new state
        // first and then sets the other control, so if that control answers with a click of its
        // own, it only writes the same value again.
        settings.RasterAlign = AlignButton->Down();
        RasterAlignBox->SetChecked(settings.RasterAlign);
    };
    PageSizeButton = PlaceSpeedLayoutPrintForm(ToolBar, 306, 5, 0, kGlyphPageLayoutPrintForm);
    PageSizeButton->SetHint(LoadGStr(49527).c_str());
    PageSizeButton->OnClick = [this](TObject*) { PageSizeButtonClick(); };
    ZoomInButton = PlaceSpeedLayoutPrintForm(ToolBar, 330, 5, 0, kGlyphZoomInLayoutPrintForm);
    ZoomInButton->SetHint(LoadGStr(49230).c_str());
    ZoomInButton->OnClick = [this](TObject*) { ZoomInButtonClick(); };
    ZoomOutButton = PlaceSpeedLayoutPrintForm(ToolBar, 354, 5, 0, kGlyphZoomOutLayoutPrintForm);
    ZoomOutButton->SetHint(LoadGStr(49231).c_str());
    ZoomOutButton->OnClick = [this](TObject*) { ZoomOutButtonClick(); };
    for (TSpeedButton* b : {OrderButton, AlignButton, PageSizeButton, ZoomInButton, ZoomOutButton})
        b->SetShowHint(true);

    // The calls to the button lambda further down use TextBox, HFBox and OrderBox as parents, and
    // the fitting at the end reads UAlignLeft and HAlignLeft. All of these are made in here.
    BuildBottomTabs();

    thumbList = new TFileListView(this);
    thumbList->SetParent(LeftPanel);
    thumbList->SetBounds(0, 0, 137, 323);
    thumbList->SetAlign(alClient);
    thumbList->SetCW_Name(160);
    thumbList->SetCW_Size(80);
    thumbList->SetCW_Type(120);
    thumbList->SetCW_Date(90);
    thumbList->SetCW_Media(120);
    thumbList->SetCW_Desc(200);
    thumbList->SetColor(clAppWorkSpace);
    thumbList->SetShowHint(true);
    thumbList->SetTabOrder(0);
    thumbList->SetViewStyle(vsIcon);
    thumbList->SetUseAlbum(true);
    thumbList->SetThumbnailView(true);
    thumbList->SetThumbWidth(76);
    thumbList->SetThumbHeight(62);
    thumbList->SetThumbBorder(4);
    thumbList->SetTypeFilter(6);
    thumbList->SetSortForward(true);
    // With automatic drag mode the list starts a drag by itself when the mouse pulls an item, so
    // no code here begins one. The two OnDragOver handlers decide whether the list and the preview
    // accept it, and PreviewBoxDragDrop receives the drop.
    thumbList->SetDragMode(dmAutomatic);
    thumbList->SetMultiSelect(true);
    thumbList->SetTabStop(true);
    thumbList->OnChange = [this](TObject*, TListItem*, TItemChange) { ThumbViewChange(); };
    thumbList->OnDragOver = [this](TObject*, TObject* source, int, int, TDragState, bool& accept) {
        accept = ThumbViewDragOver(source);
    };
    thumbList->EndInit();
    thumbList->DescFactory = &CreateBrowserFileDesc;
    PreviewArea->OnDragOver = [this](TObject*, TObject* source, int, int, TDragState, bool& accept) {
        accept = PreviewBoxDragOver(source);
    };
    PreviewArea->OnDragDrop = [this](TObject*, TObject* source, int x, int y) { PreviewBoxDragDrop(source, x, y); };

    // The ten skinned buttons.
    auto button = [this](TWinControl* parent, const GString& caption, int x, int y, int w, int h, int hintId,
                         const char* glyph, void (TLayoutPrint::*click)()) {
        // The button gets no owner; the unique_ptr moved into buttons at the end of the lambda is
        // what keeps it alive. Callers that need the new button take it from buttons.back() right
        // after the call.
        auto b = std::make_unique<GcButton>(nullptr);
        b->SetCaption(caption);
        b->SetBounds(x, y, w, h);
        b->SetParentWindow(parent);
        if (hintId)
            b->SetHint(LoadGStr(hintId));
        // Each step of the icon lookup may yield null: no skin service, no icon skin or no snippet
        // of that name. The button then simply stays without a picture and still works by its
        // caption. A null glyph name skips the lookup altogether.
        if (glyph)
            if (SkinSrv* skins = GetSkinSrv())
                if (GSkin* icons = skins->GetIconsSkin())
                    if (GBitmap* g = icons->GetSnippet(glyph))
                        b->SetGlyph(g);
        // The functor is given the raw pointer while boundCalls_ keeps the entry. An entry must
        // therefore stay in boundCalls_ for as long as its button can still be clicked.
        auto* bound = new BoundCall{this, click};
        boundCalls_.emplace_back(bound);
        b->SetOnClick(new GFunctor1_void<BoundCall, GcButton*>(bound, &BoundCall::Call));
        buttons.push_back(std::move(b));
    };
    const GString font = GString((std::string(LoadGStr(49992).c_str()) + "...").c_str());
    button(ToolBar, LoadGStr(49401), 4, 2, 117, 25, 0, "Printer", &TLayoutPrint::PrintPage);
    button(ToolBar, LoadGStr(49442), 124, 2, 117, 25, 0, "Tool", &TLayoutPrint::ShowPrintDialog);
    button(ToolBar, LoadGStr(49989), 410, 2, 81, 25, 0, "Exit", &TLayoutPrint::CloseClick);
    button(LeftButtonPanel, LoadGStr(49227), 8, 4, 113, 25, 49253, "ArrowsRight", &TLayoutPrint::ArrangeSelected);
    button(LeftButtonPanel, GString((std::string(LoadGStr(49572).c_str()) + "...").c_str()), 8, 34, 113, 25, 49330,
           "Picture", &TLayoutPrint::AddPicturesFromSelector);
    button(TextBox, font, 248, 16, 65, 25, 0, nullptr, &TLayoutPrint::ChooseBoxFont);
    // This refers to the button itself and not to the slot in buttons, so it stays valid when
    // later calls add more buttons and the vector moves its pointers.
    GcButton& boxFont = *buttons.back();
    button(HFBox, font, 280, 16, 65, 25, 0, nullptr, &TLayoutPrint::ChooseHeaderFont);
    GcButton& headerFont = *buttons.back();
    button(HFBox, font, 280, 44, 65, 25, 0, nullptr, &TLayoutPrint::ChooseFooterFont);
    GcButton& footerFont = *buttons.back();
    button(OrderBox, LoadGStr(49795), 416, 18, 113, 25, 0, nullptr, &TLayoutPrint::RearrangeAll);
    button(TextBox, "TAG >>", 248, 44, 57, 25, 49323, nullptr, &TLayoutPrint::ShowInfoMenu);
    GcButton& tag = *buttons.back();
    buttons.back()->SetEnabled(false);
    // The font buttons show their caption whole, ending where they were designed to (before the
    // alignment buttons); the text fields left of them give up the room.
    FitButtonLayoutPrintForm(boxFont, UAlignLeft->Left() - 7, 65);
    // The button above was fitted first because this line and the next read its left edge. As
    // designed it starts at 248, so the memo gets 248 - 7 - 8 = 233. If the caption pushes the
    // button out to 233, the memo shrinks to 218 and this button moves left along with it, at
    // least 57 wide.
    tag.SetBounds(boxFont.GetLeft(), tag.GetTop(), std::max(57, tag.GetNeededWidth()), tag.GetHeight());
    ImgTextEdit->SetWidth(boxFont.GetLeft() - 7 - ImgTextEdit->Left());
    // Both rows measure from HAlignLeft because the footer's alignment buttons stand at the same x
    // of 350. The right edge is then 345, and with the designed width of 65 the edits keep 280 - 8
    // - 72 = 200.
    FitButtonLayoutPrintForm(headerFont, HAlignLeft->Left() - 5, 65);
    FitButtonLayoutPrintForm(footerFont, HAlignLeft->Left() - 5, 65);
    HeaderEdit->SetWidth(headerFont.GetLeft() - 8 - HeaderEdit->Left());
    FooterEdit->SetWidth(footerFont.GetLeft() - 8 - FooterEdit->Left());

    BuildMenus();
    thumbList->SetPopupMenu(ThumbPopup);
    OnShow = [this](TObject*) { FormShow(); };
    OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
    OnKeyDown = [this](TObject*, WORD& key, TShiftState) { FormKeyDown(key); };
}

// Creates the four tabs with their controls and connects each control to the settings or to the
// selected box. No values are loaded here: ShowSettings fills the settings' controls, and
// UpdatePositionEdits fills the position edits of the selected box.
void TLayoutPrint::BuildBottomTabs()
{
    PageControl1 = new TPageControl(this);
    PageControl1->SetParent(BottomPanel);
    PageControl1->SetAlign(alClient);
    auto sheet = [this](int textId) {
        auto* s = new TTabSheet(this);
        s->SetPageControl(PageControl1);
        s->SetCaption(LoadGStr(textId).c_str());
        return s;
    };
    TabSheet1 = sheet(49199);
    TabSheet2 = sheet(50071);
    Einstellungen = sheet(49453);
    TabSheet3 = sheet(49228);
    PageControl1->SetActivePage(TabSheet1);

    // The picture box: position and size, its text.
    Position = PlaceGroupLayoutPrintForm(TabSheet1, 49908, 4, 2, 220, 73);
    XPosLabel = PlaceLabel(Position, "X:", 8, 24, 14);
    YPosLabel = PlaceLabel(Position, "Y:", 8, 48, 14);
    WidthLabel = PlaceLabelLayoutPrintForm(Position, 50263, false, 80, 24);
    HeightLabel = PlaceLabelLayoutPrintForm(Position, 50264, false, 80, 48);
    // The helper makes labels 60 wide, which from x = 80 would run under the edits that start at
    // 96. Cut to 14, they end at 94.
    WidthLabel->SetWidth(14);
    HeightLabel->SetWidth(14);
    // A position may be negative, so a box can begin left of or above the page's origin, while a
    // size starts at 0. The least size of a box is enforced in pixels by WidthEditChange and
    // HeightEditChange, not by these limits.
    XPosEdit = PlaceEditLayoutPrintForm(Position, 24, 20, 49, 0, -9999, 9999);
    YPosEdit = PlaceEditLayoutPrintForm(Position, 24, 44, 49, 1, -9999, 9999);
    WidthEdit = PlaceEditLayoutPrintForm(Position, 96, 20, 57, 2, 0, 9999);
    HeightEdit = PlaceEditLayoutPrintForm(Position, 96, 44, 57, 3, 0, 9999);
    UnitBox = PlaceUnitBoxLayoutPrintForm(Position, 158, 20, 56);
    // The group holds the unit box whole; the text group beside it gives up the room it takes.
    const int positionWidth = std::max(220, UnitBox->Left() + UnitBox->Width() + 6);
    Position->SetWidth(positionWidth);
    // With the unit box at 158 and its designed width of 56, the sum is 158 + 56 + 6 = 220 and
    // grown is 0. A unit box 70 wide gives 234 and grown = 14: the text group then starts at 242
    // with a width of 382, and its right edge stays at 624. The memo and the alignment buttons
    // inside subtract the same amount.
    const int grown = positionWidth - 220;
    // Choosing another unit here only shows the numbers anew, since a box's rect is kept in page
    // pixels. The other three unit boxes go through SwitchUnit, because their settings are stored
    // in the chosen unit and have to be converted.
    UnitBox->OnChange = [this](TObject*) { UpdatePositionEdits(); };
    XPosEdit->OnChange = [this](TObject*) { XPosEditChange(); };
    YPosEdit->OnChange = [this](TObject*) { YPosEditChange(); };
    WidthEdit->OnChange = [this](TObject*) { WidthEditChange(); };
    HeightEdit->OnChange = [this](TObject*) { HeightEditChange(); };
    TextBox = PlaceGroupLayoutPrintForm(TabSheet1, 50071, 228 + grown, 2, 396 - grown, 73);
    ImgTextEdit = Place<TMemo>(TextBox, 8, 16, 233 - grown, 50);
    ImgTextEdit->OnChange = [this](TObject*) {
        // Text that the program loads into the memo must not count as an edit, or showing another
        // box's text could write it back and redo that box. Only a modified memo with a box
        // selected passes.
        if (!selectedBox || !ImgTextEdit->Modified())
            return;
        selectedBox->textTemplate = ImgTextEdit->Text().c_str();
        UpdateBoxText(selectedBox);
        Invalidate();
    };
    UAlignLeft = PlaceSpeedLayoutPrintForm(TextBox, 320 - grown, 16, 1, kGlyphLeftLayoutPrintForm);
    UAlignCenter = PlaceSpeedLayoutPrintForm(TextBox, 344 - grown, 16, 1, kGlyphCenterLayoutPrintForm);
    UAlignRight = PlaceSpeedLayoutPrintForm(TextBox, 368 - grown, 16, 1, kGlyphRightLayoutPrintForm);

    // Default text, header and footer.
    DefTextBox = PlaceGroupLayoutPrintForm(TabSheet2, 50045, 4, 2, 250, 73);
    DefaultImgText = Place<TMemo>(DefTextBox, 8, 16, 233, 50);
    DefaultImgText->OnChange = [this](TObject*) { settings.DefaultText = DefaultImgText->Text().c_str(); };
    HFBox = PlaceGroupLayoutPrintForm(TabSheet2, 49659, 258, 2, 430, 73);
    Label1 = PlaceLabelLayoutPrintForm(HFBox, 49658, false, 8, 20);
    Label2 = PlaceLabelLayoutPrintForm(HFBox, 49523, true, 8, 48);
    HeaderEdit = Place<TEdit>(HFBox, 72, 16, 200, 21);
    FooterEdit = Place<TEdit>(HFBox, 72, 44, 200, 21);
    // Unlike the picture memo, the header and footer fields have no test for Modified. A text set
    // by the program therefore reaches headerText or footerText as well, and the fields and the
    // printed lines cannot drift apart.
    HeaderEdit->OnChange = [this](TObject*) {
        headerText = HeaderEdit->Text().c_str();
        Invalidate();
    };
    FooterEdit->OnChange = [this](TObject*) {
        footerText = FooterEdit->Text().c_str();
        Invalidate();
    };
    // The header uses group 2 and the footer group 3 because both rows share the parent HFBox.
    // With one number for both, choosing a footer alignment would release the header's button.
    HAlignLeft = PlaceSpeedLayoutPrintForm(HFBox, 350, 16, 2, kGlyphLeftLayoutPrintForm);
    HAlignCenter = PlaceSpeedLayoutPrintForm(HFBox, 374, 16, 2, kGlyphCenterLayoutPrintForm);
    HAlignRight = PlaceSpeedLayoutPrintForm(HFBox, 398, 16, 2, kGlyphRightLayoutPrintForm);
    FAlignLeft = PlaceSpeedLayoutPrintForm(HFBox, 350, 44, 3, kGlyphLeftLayoutPrintForm);
    FAlignCenter = PlaceSpeedLayoutPrintForm(HFBox, 374, 44, 3, kGlyphCenterLayoutPrintForm);
    FAlignRight = PlaceSpeedLayoutPrintForm(HFBox, 398, 44, 3, kGlyphRightLayoutPrintForm);
    for (TSpeedButton* b : {UAlignLeft, UAlignCenter, UAlignRight, HAlignLeft, HAlignCenter, HAlignRight, FAlignLeft,
                            FAlignCenter, FAlignRight})
        b->OnClick = [this](TObject* sender) { AlignClick(sender); };

    // Raster and margins.
    RasterBox = PlaceGroupLayoutPrintForm(Einstellungen, 49933, 4, 2, 330, 73);
    Label3 = PlaceLabelLayoutPrintForm(RasterBox, 49341, true, 8, 24);
    Label4 = PlaceLabelLayoutPrintForm(RasterBox, 49579, true, 8, 48);
    RasterWidthEdit = PlaceEditLayoutPrintForm(RasterBox, 64, 20, 49, 0, 1, 100);
    RasterHeightEdit = PlaceEditLayoutPrintForm(RasterBox, 64, 44, 49, 1, 1, 100);
    RasterUnitBox = PlaceUnitBoxLayoutPrintForm(RasterBox, 120, 20, 80);
    RasterAlignBox = Place<TCheckBox>(RasterBox, 208, 20, 117, 17);
    RasterAlignBox->SetCaption(LoadGStr(49223).c_str());
    RasterShowBox = Place<TCheckBox>(RasterBox, 208, 44, 117, 17);
    RasterShowBox->SetCaption(LoadGStr(49932).c_str());
    // The check boxes right of the unit box, as wide as their captions; the group holds them and
    // the margins' group stands beside it.
    int rasterWidth = 330;
    // At the designed sizes the unit box ends at 200, so the check boxes stand at 208 and the
    // group needs 208 + 117 + 5 = 330. A caption that needs 150 widens the group to 363, and the
    // margins' group then begins at 371. The wider of the two check boxes decides.
    for (TCheckBox* box : {RasterAlignBox, RasterShowBox}) {
        box->SetBounds(std::max(208, RasterUnitBox->Left() + RasterUnitBox->Width() + 8), box->Top(),
                       std::max(117, CheckBoxWidthForCaption(box)), box->Height());
        rasterWidth = std::max(rasterWidth, box->Left() + box->Width() + 5);
    }
    RasterBox->SetWidth(rasterWidth);
    BorderBox = PlaceGroupLayoutPrintForm(Einstellungen, 50010, 4 + rasterWidth + 4, 2, 300, 73);
    Label5 = PlaceLabelLayoutPrintForm(BorderBox, 49688, true, 8, 24);
    Label7 = PlaceLabelLayoutPrintForm(BorderBox, 49942, true, 8, 48);
    Label6 = PlaceLabelLayoutPrintForm(BorderBox, 49813, true, 120, 24);
    Label8 = PlaceLabelLayoutPrintForm(BorderBox, 50116, true, 120, 48);
    // The limits given here suit millimetres. ShowSettings lowers the maximum to 40 when the
    // margins are in inches, and the minimum of 0 holds for both units. The tab order runs left,
    // right, bottom, top.
    LeftBorderEdit = PlaceEditLayoutPrintForm(BorderBox, 72, 20, 41, 0, 0, 1000);
    RightBorderEdit = PlaceEditLayoutPrintForm(BorderBox, 72, 44, 41, 1, 0, 1000);
    BottomBorderEdit = PlaceEditLayoutPrintForm(BorderBox, 176, 44, 41, 2, 0, 1000);
    TopBorderEdit = PlaceEditLayoutPrintForm(BorderBox, 176, 20, 41, 3, 0, 1000);
    BorderUnitBox = PlaceUnitBoxLayoutPrintForm(BorderBox, 224, 20, 70);
    BorderBox->SetWidth(std::max(300, BorderUnitBox->Left() + BorderUnitBox->Width() + 6));

    // Arrangement.
    OrderBox = PlaceGroupLayoutPrintForm(TabSheet3, 49268, 4, 2, 540, 73);
    LineLabel = PlaceLabelLayoutPrintForm(OrderBox, 50207, true, 8, 24);
    ColumnLabel = PlaceLabelLayoutPrintForm(OrderBox, 50028, true, 8, 48);
    LineBar = Place<PlainTrackBar>(OrderBox, 64, 18, 100, 25);
    ColumnBar = Place<PlainTrackBar>(OrderBox, 64, 42, 100, 25);
    for (TTrackBar* bar : {LineBar, ColumnBar}) {
        // The track bars keep lines and columns from 1 to 8, so a count taken from them is never
        // zero. The "2" in the labels below is only a first text, replaced by ShowSettings or by
        // the first move of a bar.
        bar->SetRange(1, 8);
        bar->SetFrequency(1);
    }
    LineCount = PlaceLabel(OrderBox, "2", 168, 24, 16);
    ColumnCount = PlaceLabel(OrderBox, "2", 168, 48, 16);
    Label9 = PlaceLabelLayoutPrintForm(OrderBox, 49582, true, 188, 24);
    Label10 = PlaceLabelLayoutPrintForm(OrderBox, 50144, true, 188, 48);
    OrderHorzEdit = PlaceEditLayoutPrintForm(OrderBox, 256, 20, 41, 2, 0, 100);
    OrderVertEdit = PlaceEditLayoutPrintForm(OrderBox, 256, 44, 41, 3, 0, 100);
    Label11 = PlaceLabelLayoutPrintForm(OrderBox, 49187, false, 304, 24);
    OrderUnitBox = PlaceUnitBoxLayoutPrintForm(OrderBox, 304, 40, 80);

    // The settings' handlers: each acts on the user's change only.
    RasterWidthEdit->OnChange = [this](TObject*) {
        // ShowSettings also writes to these edits, and its values have passed through float.
        // Without the test, such an echo would replace the stored double by the rounded number
        // shown.
        if (RasterWidthEdit->Modified()) {
            settings.RasterWidth = RasterWidthEdit->Position();
            Invalidate();
        }
    };
    RasterHeightEdit->OnChange = [this](TObject*) {
        if (RasterHeightEdit->Modified()) {
            settings.RasterHeight = RasterHeightEdit->Position();
            Invalidate();
        }
    };
    // One lambda serves the four margins: the pointer to member names the field, and the handler
    // stores through it. The edit and the field are captured by value because the parameters are
    // gone once margin returns.
    auto margin = [this](TFloatEdit* edit, double LayoutPrintSettings::*field) {
        edit->OnChange = [this, edit, field](TObject*) {
            if (!edit->Modified())
                return;
            settings.*field = edit->Position();
            // The typed value is stored first, so ClampMargins works on the new margins.
            // ShowSettings then writes the result back to the edits, this one included; the test
            // for Modified above is what keeps those writes from being taken for further typing.
            ClampMargins();
            ShowSettings();
            Invalidate();
        };
    };
    margin(LeftBorderEdit, &LayoutPrintSettings::BorderLeft);
    margin(RightBorderEdit, &LayoutPrintSettings::BorderRight);
    margin(TopBorderEdit, &LayoutPrintSettings::BorderTop);
    margin(BottomBorderEdit, &LayoutPrintSettings::BorderBottom);
    // The spacing edits and the two track bars below only store their values and do not repaint.
    // The boxes stay where they are until an operation arranges them.
    OrderHorzEdit->OnChange = [this](TObject*) {
        if (OrderHorzEdit->Modified())
            settings.OrderHorz = OrderHorzEdit->Position();
    };
    OrderVertEdit->OnChange = [this](TObject*) {
        if (OrderVertEdit->Modified())
            settings.OrderVert = OrderVertEdit->Position();
    };
    // The first argument picks the group whose values are converted: 0 for the raster, 1 for the
    // margins, 2 for the spacing. SwitchUnit relies on this numbering.
    RasterUnitBox->OnChange = [this](TObject*) { SwitchUnit(0, RasterUnitBox->ItemIndex()); };
    BorderUnitBox->OnChange = [this](TObject*) { SwitchUnit(1, BorderUnitBox->ItemIndex()); };
    OrderUnitBox->OnChange = [this](TObject*) { SwitchUnit(2, OrderUnitBox->ItemIndex()); };
    RasterAlignBox->OnClick = [this](TObject*) {
        settings.RasterAlign = RasterAlignBox->Checked();
        AlignButton->SetDown(settings.RasterAlign);
    };
    RasterShowBox->OnClick = [this](TObject*) {
        settings.RasterShow = RasterShowBox->Checked();
        Invalidate();
    };
    LineBar->OnChange = [this](TObject*) {
        settings.OrderLines = LineBar->Position();
        LineCount->SetCaption(std::to_string(settings.OrderLines).c_str());
    };
    ColumnBar->OnChange = [this](TObject*) {
        settings.OrderColumns = ColumnBar->Position();
        ColumnCount->SetCaption(std::to_string(settings.OrderColumns).c_str());
    };
}

// Builds three menus: one for a box in the preview, one for the thumbnail list and one that
// inserts tags into the picture text. The items call the same operations as the buttons, so
// AddImgItem and the button with the "Picture" glyph both end in AddPicturesFromSelector.
void TLayoutPrint::BuildMenus()
{
    PopupMenu = new TPopupMenu(this);
    // The check mark is set each time the menu opens because keepAspect belongs to the single box,
    // and another box may have been selected since. Without a selection the mark keeps its last
    // state.
    PopupMenu->OnPopup = [this](TObject*) {
        if (selectedBox)
            KeepAspectItem->SetChecked(selectedBox->keepAspect);
    };
    RemoveItem = MenuItemLayoutPrintForm(this, PopupMenu->Items(), 49464);
    RemoveItem->OnClick = [this](TObject*) { RemoveItemClick(); };
    MenuItemLayoutPrintForm(this, PopupMenu->Items(), 0);
    PlacementItem = MenuItemLayoutPrintForm(this, PopupMenu->Items(), 49906);
    const int placements[9] = {49691, 49814, 49944, 49690, 50213, 49941, 49693, 50118, 49945};
    // The nine captions form a grid read row by row, and the index gives both arguments: i = 5
    // calls PlaceBox(2, 1). Changing the order of the ids in placements would put a caption on the
    // wrong place. The handler captures i by value because the loop variable is gone when it runs.
    for (int i = 0; i < 9; ++i) {
        placementItems[i] = MenuItemLayoutPrintForm(this, PlacementItem, placements[i]);
        placementItems[i]->OnClick = [this, i](TObject*) { PlaceBox(i % 3, i / 3); };
    }
    PageSizeItem = MenuItemLayoutPrintForm(this, PopupMenu->Items(), 49239);
    PageSizeItem->OnClick = [this](TObject*) { PageSizeItemClick(); };
    KeepAspectItem = MenuItemLayoutPrintForm(this, PopupMenu->Items(), 50011);
    KeepAspectItem->OnClick = [this](TObject*) { KeepAspectItemClick(); };

    ThumbPopup = new TPopupMenu(this);
    AddImgItem = MenuItemLayoutPrintForm(this, ThumbPopup->Items(), 49325);
    AddImgItem->OnClick = [this](TObject*) { AddPicturesFromSelector(); };

    ImgPopupMenu = new TPopupMenu(this);
    const std::pair<int, const char*> tags[6] = {{49324, "<name>"}, {49363, "<path>"}, {49318, "<size>"},
                                                 {49480, "<colordepth>"}, {49242, "<resolution>"}, {49359, "<description>"}};
    for (const auto& [id, tag] : tags) {
        TMenuItem* item = MenuItemLayoutPrintForm(this, ImgPopupMenu->Items(), id);
        // The handler runs long after the loop, so it keeps its own copy of the tag text. TRUE in
        // the message below lets the user undo the insertion in the memo.
        const std::string placeholder = tag;
        item->OnClick = [this, placeholder](TObject*) {
            // Replacing the selection is the user's change: the memo's handler updates the box.
            SendMessageA(ImgTextEdit->Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(placeholder.c_str()));
            // After a tag is picked the caret goes back to the memo, so typing can continue behind
            // the tag. A memo that is not on screen, for instance because another tab is active,
            // is not given the focus.
            if (IsWindowVisible(ImgTextEdit->Handle()))
                ::SetFocus(ImgTextEdit->Handle());
        };
    }
}

void TLayoutPrint::ShowInfoMenu()
{
    // GetCursorPos yields screen coordinates, which is what Popup takes, so the menu opens at the
    // pointer and not at the button. Should the call fail, the zeroed point opens it at the
    // screen's origin.
    POINT p{};
    GetCursorPos(&p);
    ImgPopupMenu->Popup(p.x, p.y);
}

// Nine buttons share this handler, which finds the group and the place of the sender in a table.
// The pressed look is not touched here, since the speed button groups take care of that
// themselves.
void TLayoutPrint::AlignClick(TObject* sender)
{
    int* target = nullptr;
    int value = 0;
    // The column is the stored value: 0 left, 1 centre, 2 right. ShowSettings reads the three
    // fields by the same numbers, and the rows must stay in the order of the fields array below. A
    // click on HAlignRight, row 1 and column 2, sets HeaderAlign to 2.
    TSpeedButton* const groups[3][3] = {{UAlignLeft, UAlignCenter, UAlignRight},
                                        {HAlignLeft, HAlignCenter, HAlignRight},
                                        {FAlignLeft, FAlignCenter, FAlignRight}};
    int* const fields[3] = {&settings.SubAlign, &settings.HeaderAlign, &settings.FooterAlign};
    for (int g = 0; g < 3; ++g)
        for (int i = 0; i < 3; ++i)
            if (sender == groups[g][i]) {
                target = fields[g];
                value = i;
            }
    // Clicking the alignment that is already set costs no repaint. A sender outside the table
    // changes no setting and only has the window redrawn.
    if (!target || *target != value) {
        if (target)
            *target = value;
        Invalidate();
    }
}

// Copies the settings to the controls, never the other way. It is called again after a unit switch
// and after the margins were clamped, so it must be harmless to repeat; it relies on the controls'
// handlers ignoring or merely repeating values set by the program.
void TLayoutPrint::ShowSettings()
{
    const bool inch = settings.RasterUnit == 1;
    // The raster edits take their unit's limits before their values.
    for (TFloatEdit* e : {RasterWidthEdit, RasterHeightEdit}) {
        // Raising or lowering the maximum first keeps the range in order both ways: from
        // millimetres to inches it passes through 1 to 4, and back through 0.04 to 100. Four
        // inches are 101.6 mm, so a raster of 100 mm, about 3.94 inches, still fits after a
        // switch.
        e->SetMax(inch ? 4.0f : 100.0f);
        e->SetMin(inch ? 0.04f : 1.0f);
    }
    RasterWidthEdit->SetPosition(static_cast<float>(settings.RasterWidth));
    RasterHeightEdit->SetPosition(static_cast<float>(settings.RasterHeight));
    RasterUnitBox->SetItemIndex(settings.RasterUnit);
    RasterAlignBox->SetChecked(settings.RasterAlign);
    AlignButton->SetDown(settings.RasterAlign);
    RasterShowBox->SetChecked(settings.RasterShow);
    BorderUnitBox->SetItemIndex(settings.BorderUnit);
    // The limit must follow the unit before the values are set. Two inches turned into 50.8 mm
    // would otherwise meet the old maximum of 40. The spacing edits below follow the same rule
    // with 4 and 100.
    const float borderMax = settings.BorderUnit == 1 ? 40.0f : 1000.0f;
    for (TFloatEdit* e : {LeftBorderEdit, RightBorderEdit, TopBorderEdit, BottomBorderEdit})
        e->SetMax(borderMax);
    LeftBorderEdit->SetPosition(static_cast<float>(settings.BorderLeft));
    RightBorderEdit->SetPosition(static_cast<float>(settings.BorderRight));
    TopBorderEdit->SetPosition(static_cast<float>(settings.BorderTop));
    BottomBorderEdit->SetPosition(static_cast<float>(settings.BorderBottom));
    ColumnBar->SetPosition(settings.OrderColumns);
    LineBar->SetPosition(settings.OrderLines);
    ColumnCount->SetCaption(std::to_string(settings.OrderColumns).c_str());
    LineCount->SetCaption(std::to_string(settings.OrderLines).c_str());
    OrderUnitBox->SetItemIndex(settings.OrderUnit);
    const float orderMax = settings.OrderUnit == 1 ? 4.0f : 100.0f;
    OrderHorzEdit->SetMax(orderMax);
    OrderVertEdit->SetMax(orderMax);
    OrderHorzEdit->SetPosition(static_cast<float>(settings.OrderHorz));
    OrderVertEdit->SetPosition(static_cast<float>(settings.OrderVert));
    // In a group without AllowAllUp, pressing one button releases the others, so the call that
    // passes true settles each group of three whatever its place in the order. This needs a stored
    // value from 0 to 2.
    UAlignLeft->SetDown(settings.SubAlign == 0);
    UAlignCenter->SetDown(settings.SubAlign == 1);
    UAlignRight->SetDown(settings.SubAlign == 2);
    HAlignLeft->SetDown(settings.HeaderAlign == 0);
    HAlignCenter->SetDown(settings.HeaderAlign == 1);
    HAlignRight->SetDown(settings.HeaderAlign == 2);
    FAlignLeft->SetDown(settings.FooterAlign == 0);
    FAlignCenter->SetDown(settings.FooterAlign == 1);
    FAlignRight->SetDown(settings.FooterAlign == 2);
}

// Changes the unit of one group of settings and converts its values, so that the lengths stay the
// same and only the numbers change. The raster, the margins and the spacing each have a unit of
// their own.
void TLayoutPrint::SwitchUnit(int group, int unit)
{
    // A combo box without a selection reports the index -1. Such a value is turned away here
    // before it can be stored as a unit.
    if (unit != 0 && unit != 1)
        return;
    int* field = group == 0 ? &settings.RasterUnit : group == 1 ? &settings.BorderUnit : &settings.OrderUnit;
    if (*field == unit)
        return; // the same unit again changes nothing
    // The factor leads to the new unit: a margin of 2 inches becomes 50.8 on switching to 0, and
    // 50.8 mm becomes 2 on switching to 1. The new unit is stored before ShowSettings sets the
    // combo box, so a repeated call caused by that ends at the comparison above and does not
    // convert twice.
    const double factor = unit == 0 ? 25.4 : 1 / 25.4;
    *field = unit;
    if (group == 0) {
        settings.RasterWidth *= factor;
        settings.RasterHeight *= factor;
    } else if (group == 1) {
        settings.BorderLeft *= factor;
        settings.BorderTop *= factor;
        settings.BorderRight *= factor;
        settings.BorderBottom *= factor;
    } else {
        settings.OrderHorz *= factor;
        settings.OrderVert *= factor;
    }
    ShowSettings();
    Invalidate();
}

// Shows the selected box's place and size in the unit of UnitBox. Without a selection the fields
// are disabled and the method ends before writing, so the last numbers remain in them, greyed.
void TLayoutPrint::UpdatePositionEdits()
{
    TFloatEdit* const edits[4] = {XPosEdit, YPosEdit, WidthEdit, HeightEdit};
    const bool on = selectedBox != nullptr;
    for (TFloatEdit* e : edits)
        e->SetEnabled(on);
    for (TLabel* l : {XPosLabel, YPosLabel, WidthLabel, HeightLabel})
        l->SetEnabled(on);
    UnitBox->SetEnabled(on);
    if (!on)
        return;
    const int unit = UnitBox->ItemIndex() == 1 ? 1 : 0;
    // The last argument of DeviceToUnit separates horizontal lengths from vertical ones: true goes
    // with left and width, false with top and height. EditPixelsLayoutPrintForm makes the same
    // distinction on the way back.
    const RECT& r = selectedBox->rect;
    // The values shown here are no typed changes: the edits' handlers leave the box alone.
    updatingPositionEdits = true;
    XPosEdit->SetPosition(static_cast<float>(DeviceToUnit(r.left, unit, true)));
    YPosEdit->SetPosition(static_cast<float>(DeviceToUnit(r.top, unit, false)));
    WidthEdit->SetPosition(static_cast<float>(DeviceToUnit(r.right - r.left + 1, unit, true)));
    HeightEdit->SetPosition(static_cast<float>(DeviceToUnit(r.bottom - r.top + 1, unit, false)));
    updatingPositionEdits = false;
}

namespace {

// A typed edit value in page pixels: the unit of UnitBox converted, truncated toward zero (the
// edits' range keeps it far inside int).
int EditPixelsLayoutPrintForm(const TLayoutPrint& w, const TFloatEdit* edit, bool horizontal)
{
    // Any index other than 1 counts as millimetres, including the -1 of an empty selection.
    const int unit = w.UnitBox->ItemIndex() == 1 ? 1 : 0;
    // A result of 12.7 becomes 12 and -12.7 becomes -12. The test for a finite number and the
    // clamp come before the cast because converting NaN or a value beyond int's range is undefined
    // in C++. NaN and infinity give 0, and one billion still fits a 32-bit int.
    const double v = std::trunc(w.UnitToDevice(edit->Position(), unit, horizontal));
    return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1e9, 1e9)) : 0;
}

} // namespace

// Typing a position moves the box and keeps its width. Values written by UpdatePositionEdits are
// stopped by the flag, since otherwise showing a box would round its place to the number
// displayed.
void TLayoutPrint::XPosEditChange()
{
    if (updatingPositionEdits || !selectedBox || !XPosEdit->Modified())
        return;
    RECT& r = selectedBox->rect;
    const int v = EditPixelsLayoutPrintForm(*this, XPosEdit, true);
    // The right edge has to come first, as it needs the old left edge to know the width. With left
    // 10, right 110 and a typed 50, right becomes 150 and then left 50. In the other order the
    // width would be lost.
    r.right = v + (r.right - r.left);
    r.left = v;
    Invalidate();
}

void TLayoutPrint::YPosEditChange()
{
    if (updatingPositionEdits || !selectedBox || !YPosEdit->Modified())
        return;
    RECT& r = selectedBox->rect;
    const int v = EditPixelsLayoutPrintForm(*this, YPosEdit, false);
    // As with the x position, the bottom edge is worked out while top still holds its old value,
    // so the height survives the move.
    r.bottom = v + (r.bottom - r.top);
    r.top = v;
    Invalidate();
}

// A typed width moves the right edge and, if the box keeps its aspect, the bottom edge too.
// WidthEdit itself is not written back, so the text being typed is left alone.
void TLayoutPrint::WidthEditChange()
{
    if (updatingPositionEdits || !selectedBox || !WidthEdit->Modified())
        return;
    RECT& r = selectedBox->rect;
    // At least 8 pixels are kept between the edges, so an emptied field or a typed 0 cannot
    // collapse or invert the box.
    r.right = r.left + std::max(EditPixelsLayoutPrintForm(*this, WidthEdit, true), 8);
    // The aspect is width divided by height: with 300 pixels across and an aspect of 1.5 the
    // height becomes 200. An aspect that is zero, negative, infinite or NaN cannot be used for
    // this, and then only the width changes. The clamp below keeps a very small aspect from
    // overflowing the cast to int.
    const double a = selectedBox->Aspect();
    if (selectedBox->keepAspect && a > 0 && std::isfinite(a)) {
        r.bottom = r.top + static_cast<int>(std::clamp(std::trunc((r.right - r.left) / a), 0.0, 1e9));
        if (r.top >= r.bottom - 8)
            r.top = r.bottom - 8;
        const int unit = UnitBox->ItemIndex() == 1 ? 1 : 0;
        // Only the height field shows a derived value. The flag stops its handler, which would
        // otherwise compute the width from the truncated height and change what was just typed.
        updatingPositionEdits = true;
        HeightEdit->SetPosition(static_cast<float>(DeviceToUnit(r.bottom - r.top + 1, unit, false)));
        updatingPositionEdits = false;
    }
    Invalidate();
}

// The counterpart of WidthEditChange: the typed height leads and the width follows.
void TLayoutPrint::HeightEditChange()
{
    if (updatingPositionEdits || !selectedBox || !HeightEdit->Modified())
        return;
    RECT& r = selectedBox->rect;
    r.bottom = r.top + std::max(EditPixelsLayoutPrintForm(*this, HeightEdit, false), 8);
    const double a = selectedBox->Aspect();
    if (selectedBox->keepAspect && a > 0 && std::isfinite(a)) {
        // Here the height is multiplied by the aspect, so 200 pixels at 1.5 give a width of 300.
        // The clamp keeps the product within int before the cast.
        r.right = r.left + static_cast<int>(std::clamp(std::trunc((r.bottom - r.top) * a), 0.0, 1e9));
        if (r.left >= r.right - 8)
            r.left = r.right - 8;
        const int unit = UnitBox->ItemIndex() == 1 ? 1 : 0;
        // WidthEdit is written under the flag for the same reason as in WidthEditChange: its
        // handler would derive the height again from a truncated width.
        updatingPositionEdits = true;
        WidthEdit->SetPosition(static_cast<float>(DeviceToUnit(r.right - r.left + 1, unit, true)));
        updatingPositionEdits = false;
    }
    Invalidate();
}
