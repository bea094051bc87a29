/*
 * Edits the shadow and bevel settings of the tool's text style in place, with no separate copy to
 * confirm. The constructor builds the controls and LoadControls fills them from the style; later
 * changes lead to ApplyControls, directly or through a paired control, which writes the controls
 * back and has the tool apply the style. Shadow colour and bevel profile are not read from a
 * control, so their handlers write the style themselves. The build order matters: BuildEdits uses
 * the group boxes and up-downs made before it, and LoadControls needs all the controls.
 */
#include "controls/TextDialog.h"

#include "controls/BevelProfilePictures.h"
#include "controls/DirectionControl.h"
#include "controls/PlaceControl.h"
#include "controls/TextStyleTool.h"
#include "document/BevelProfiles.h"
#include "document/TextStyle.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "kit/DisplayGamma.h"
#include "kit/GcButton.h"
#include "kit/TIntEdit.h"
#include "kit/TMyColorDialog.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"

#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>

namespace {

constexpr int kStrShadow = 49983;
constexpr int kStrDirection = 49956;
constexpr int kStrDistance = 49187;
constexpr int kStrPixels = 50284;
constexpr int kStrTransparency = 50088;
constexpr int kStrSoftEdges = 49931;
constexpr int kStrShadowColor = 49986;
constexpr int kStrBevel = 49182;
constexpr int kStrProfile = 49929;
constexpr int kStrWidth = 49341;
constexpr int kStrInclination = 49433;
constexpr int kStrDepth = 50078;
constexpr int kStrGloss = 49536;
constexpr int kStrMetal = 50316;
constexpr int kStrOk = 49860;
constexpr int kStrTitle = 50075;

constexpr int kClientWidth = 248;
constexpr int kClientHeight = 405;
// The shadow colour's swatch inside the colour button's glyph.
constexpr int kGlyphWidth = 25;
constexpr int kGlyphHeight = 17;
// Right and bottom are exclusive, so the swatch is 19 x 13 pixels. The black frame PaintSwatch
// puts around it covers 2..22 across and 1..15 down, which still fits the 25 x 17 glyph.
const TRect kSwatch(3, 2, 22, 15);

AnsiString TextOf(int id, bool colon = false)
{
    AnsiString text = LoadRStr(id);
    if (colon)
        text += ":";
    return text;
}

TCheckBox* PlaceCheckBox(TWinControl* parent, const AnsiString& text, int left, int top, int width)
{
    auto* box = Place<TCheckBox>(parent, left, top, width, 17);
    box->SetCaption(text);
    return box;
}

TTrackBar* PlaceBar(TWinControl* parent, int top, int minimum, int maximum, int frequency)
{
    auto* bar = Place<PlainTrackBar>(parent, 112, top, 81, 25);
    bar->SetRange(minimum, maximum);
    bar->SetFrequency(frequency);
    return bar;
}

TIntEdit* PlaceEdit(TWinControl* parent, int left, int top, int tabOrder, int minimum, int maximum)
{
    auto* edit = Place<TIntEdit>(parent, left, top, 33, 21);
    edit->SetTabOrder(tabOrder);
    edit->SetMin(minimum);
    edit->SetMax(maximum);
    return edit;
}

TUpDown* PlaceUpDown(TWinControl* parent, int top)
{
    // Left 161 sets the arrows against the right edge of the shadow edits, which start at 128 and
    // are 33 wide.
    return Place<TUpDown>(parent, 161, top, 10, 21);
}

// 0x00RRGGBB and the colour reference 0x00BBGGRR, each way.
int SwapRedBlue(int color)
{
    // 0xFF8000 becomes 0x0080FF, and a second swap restores it. A top byte is dropped.
    const unsigned c = static_cast<unsigned>(color);
    return static_cast<int>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

} // namespace

TTextDialog::TTextDialog(TComponent* owner, TextStyleTool& tool)
    : DialogSkinForm(owner), m_tool(tool), m_style(&tool.GetTextStyle())
{
    SetClientAreaSize(kClientWidth, kClientHeight);
    SetFormStyle(fsStayOnTop);
    BuildShadowGroup();
    BuildBevelGroup();
    BuildEdits();

    // Made without an owner, because m_ok holds the button and the destructor releases it.
    m_ok = std::make_unique<GcButton>(nullptr);
    m_ok->SetCaption(LoadGStr(kStrOk));
    m_ok->SetBounds(85, 375, 75, 25);
    m_ok->SetOnClick(new GFunctor1_void<TTextDialog, GcButton*>(this, &TTextDialog::OkPressed));
    m_ok->SetParentWindow(this);

    SetCaption(LoadGStr(kStrTitle));
    LoadControls();
    // Attached last, so that FormShow cannot run before the controls it works on exist and are
    // filled.
    OnShow = [this](TObject*) { FormShow(); };
}

TTextDialog::~TTextDialog()
{
    // Detached first, so that no show event reaches FormShow while the form is being taken down.
    OnShow = nullptr;
    BevelBtn->Glyph()->SetSize(0, 0);
    m_ok.reset();
}

void TTextDialog::BuildShadowGroup()
{
    GroupBox2 = Place<TGroupBox>(this, 4, 0, 241, 153);
    SBox = PlaceCheckBox(GroupBox2, TextOf(kStrShadow), 16, 0, 65);
    Label5 = PlaceLabel(GroupBox2, TextOf(kStrDirection, true), 8, 24, 60);
    Label9 = PlaceLabel(GroupBox2, "°", 52, 46, 8);
    Label4 = PlaceLabel(GroupBox2, TextOf(kStrDistance, true), 8, 80, 110);
    Label6 = PlaceLabel(GroupBox2, TextOf(kStrPixels), 176, 80, 60);
    Label13 = PlaceLabel(GroupBox2, TextOf(kStrTransparency, true), 8, 104, 110);
    Label16 = PlaceLabel(GroupBox2, "%", 173, 104, 12);
    Label14 = PlaceLabel(GroupBox2, TextOf(kStrSoftEdges), 8, 128, 110);
    Label17 = PlaceLabel(GroupBox2, TextOf(kStrPixels), 175, 128, 60);
    Label15 = PlaceLabel(GroupBox2, TextOf(kStrShadowColor, true), 131, 16, 102);
    Label15->SetAlignment(taRightJustify);
    SClrBtn = Place<TBitBtn>(GroupBox2, 148, 32, 29, 21);
    // The up-downs are made here without limits or partner; BuildEdits supplies both once the
    // edits exist.
    SDistA = PlaceUpDown(GroupBox2, 76);
    STransEditA = PlaceUpDown(GroupBox2, 100);
    SSmoothEditA = PlaceUpDown(GroupBox2, 124);
    SBox->OnClick = [this](TObject*) { SBoxClick(); };
    SClrBtn->OnClick = [this](TObject*) { SClrBtnClick(); };
}

void TTextDialog::BuildBevelGroup()
{
    LightBox = Place<TGroupBox>(this, 4, 159, 241, 210);
    BBox = PlaceCheckBox(LightBox, TextOf(kStrBevel), 16, 0, 97);
    Label7 = PlaceLabel(LightBox, TextOf(kStrDirection, true), 8, 22, 60);
    Label18 = PlaceLabel(LightBox, "°", 52, 44, 8);
    Label12 = PlaceLabel(LightBox, TextOf(kStrProfile, true), 152, 16, 84);
    Label12->SetAlignment(taRightJustify);
    BevelBtn = Place<TSpeedButton>(LightBox, 160, 32, 41, 41);
    Label24 = PlaceLabel(LightBox, TextOf(kStrWidth, true), 8, 86, 100);
    // The range of each bar repeats the limits BuildEdits gives its edit, here 1..32. Change both
    // together, or one of the pair can hold a value the other cannot show.
    BevelWBar = PlaceBar(LightBox, 84, 1, 32, 3);
    BevelWBar->SetPageSize(10);
    Label11 = PlaceLabel(LightBox, TextOf(kStrInclination, true), 8, 112, 100);
    BInclBar = PlaceBar(LightBox, 108, 0, 90, 9);
    Label20 = PlaceLabel(LightBox, "°", 226, 112, 8);
    Label21 = PlaceLabel(LightBox, TextOf(kStrDepth, true), 8, 136, 100);
    BDepthBar = PlaceBar(LightBox, 132, 1, 100, 10);
    Label10 = PlaceLabel(LightBox, TextOf(kStrGloss), 8, 160, 100);
    BGlanzBar = PlaceBar(LightBox, 156, 0, 1000, 100);
    Label19 = PlaceLabel(LightBox, "%", 226, 160, 12);
    Label23 = PlaceLabel(LightBox, TextOf(kStrMetal), 8, 184, 100);
    BMetalBar = PlaceBar(LightBox, 180, 0, 255, 25);

    ImageList = new TImageList(kBevelProfilePictureSize, kBevelProfilePictureSize, this);
    ImageList->SetBkColor(clWhite);
    // Without a loader service the list gets no pictures here. The menu items are made all the
    // same, and ShowProfile copes with a picture that is not there.
    if (LoaderSrv* service = GetCurrentLoaderSrv()) {
        LoaderShell* shell = GetLoaderShell();
        LoadBevelProfilePictures(*ImageList, *service, shell ? shell->GetProgramFolder() : GFileName());
    }
    PopupMenu1 = new TPopupMenu(this);
    PopupMenu1->SetImages(ImageList);
    for (int i = 0; i < kBevelProfileCount; ++i) {
        Items[i] = new TMenuItem(PopupMenu1);
        Items[i]->SetCaption(AnsiString(std::to_string(i + 1).c_str()));
        Items[i]->SetImageIndex(i);
        // All items share ItemClick, which learns the profile from the tag. Tags count from 0 and
        // captions from 1, so the item shown as 3 selects profile 2.
        Items[i]->SetTag(i);
        Items[i]->OnClick = [this](TObject* sender) { ItemClick(sender); };
        PopupMenu1->Items()->Add(Items[i]);
    }

    BBox->OnClick = [this](TObject*) { BBoxClick(); };
    BevelBtn->OnClick = [this](TObject*) { BevelBtnClick(); };
    // The edits do not exist yet. The handlers capture only this and look the edit up when they
    // run, so no bar may report a change before BuildEdits is done.
    BevelWBar->OnChange = [this](TObject*) { BarChange(BevelWBar, BevelWEdit); };
    BInclBar->OnChange = [this](TObject*) { BarChange(BInclBar, BInclEdit); };
    BDepthBar->OnChange = [this](TObject*) { BarChange(BDepthBar, BDepthEdit); };
    BGlanzBar->OnChange = [this](TObject*) { BarChange(BGlanzBar, BGlanzEdit); };
    BMetalBar->OnChange = [this](TObject*) { BarChange(BMetalBar, BMetalEdit); };
}

void TTextDialog::BuildEdits()
{
    SDirEdit = PlaceEdit(GroupBox2, 16, 42, 0, 0, 359);
    SDistEdit = PlaceEdit(GroupBox2, 128, 76, 1, 0, 100);
    STransEdit = PlaceEdit(GroupBox2, 128, 100, 7, 0, 99);
    SSmoothEdit = PlaceEdit(GroupBox2, 128, 124, 6, 0, 100);
    BDirEdit = PlaceEdit(LightBox, 16, 40, 0, 0, 359);
    BGlanzEdit = PlaceEdit(LightBox, 189, 156, 1, 0, 1000);
    BInclEdit = PlaceEdit(LightBox, 189, 108, 2, 0, 90);
    BevelWEdit = PlaceEdit(LightBox, 189, 84, 4, 1, 32);
    BDepthEdit = PlaceEdit(LightBox, 189, 132, 5, 1, 100);
    BMetalEdit = PlaceEdit(LightBox, 189, 180, 6, 0, 255);
    SDirection = Place<TDirectionControl>(GroupBox2, 72, 24, 39, 39);
    BDirection = Place<TDirectionControl>(LightBox, 64, 28, 39, 39);

    for (auto [updown, edit] : {std::pair{SDistA, SDistEdit}, std::pair{STransEditA, STransEdit},
                                std::pair{SSmoothEditA, SSmoothEdit}}) {
        // The limits are copied from the edit, so the arrows stop where the edit does and the
        // numbers are kept in one place.
        updown->SetMin(edit->Min());
        updown->SetMax(edit->Max());
        updown->SetAssociate(edit);
        // Made now: a new up-down writes its position into its edit, which LoadControls sets.
        updown->Handle();
    }

    // Handlers are attached only after the up-downs have written into their edits. Attached
    // earlier, they could call ApplyControls and overwrite the style with controls that
    // LoadControls has not filled yet.
    SDirEdit->OnChange = [this](TObject*) { SDirEditChange(); };
    SDistEdit->OnChange = [this](TObject*) { ApplyControls(); };
    STransEdit->OnChange = [this](TObject*) { ApplyControls(); };
    SSmoothEdit->OnChange = [this](TObject*) { ApplyControls(); };
    BDirEdit->OnChange = [this](TObject*) { BDirEditChange(); };
    BGlanzEdit->OnChange = [this](TObject*) { EditChange(BGlanzEdit, BGlanzBar); };
    BInclEdit->OnChange = [this](TObject*) { EditChange(BInclEdit, BInclBar); };
    BevelWEdit->OnChange = [this](TObject*) { EditChange(BevelWEdit, BevelWBar); };
    BDepthEdit->OnChange = [this](TObject*) { EditChange(BDepthEdit, BDepthBar); };
    BMetalEdit->OnChange = [this](TObject*) { EditChange(BMetalEdit, BMetalBar); };
    SDirection->OnChange = [this](TObject*) { SDirectionChange(); };
    BDirection->OnChange = [this](TObject*) { BDirectionChange(); };
}

void TTextDialog::LoadControls()
{
    const LW::TextStyle& style = *m_style;
    // Setting a control can fire its change handler. Without this flag ApplyControls would then
    // write the controls not yet loaded over the very style being read here, since style refers to
    // the live object.
    m_updating = true;
    SBox->SetChecked(style.shadowOn != 0);
    SDistEdit->SetPosition(style.shadowDistance);
    SDirEdit->SetPosition(style.shadowDirection);
    // The dial counts in hundredths of a degree and the edit in whole degrees, so 45 becomes 4500.
    // The value is read back from the edit, here and for the up-downs and bars below, so that the
    // paired controls agree.
    SDirection->SetDirection(SDirEdit->Position() * 100);
    STransEdit->SetPosition(style.shadowTransparency);
    SSmoothEdit->SetPosition(style.shadowSoftness);
    SDistA->SetPosition(SDistEdit->Position());
    STransEditA->SetPosition(STransEdit->Position());
    SSmoothEditA->SetPosition(SSmoothEdit->Position());
    BBox->SetChecked(style.bevelOn != 0);
    ShowProfile(style.bevelProfile);
    BDirEdit->SetPosition(style.bevelDirection);
    BDirection->SetDirection(BDirEdit->Position() * 100);
    for (auto [value, edit, bar] :
         {std::tuple{style.bevelWidth, BevelWEdit, BevelWBar}, std::tuple{style.bevelInclination, BInclEdit, BInclBar},
          std::tuple{style.bevelDepth, BDepthEdit, BDepthBar}, std::tuple{style.bevelGloss, BGlanzEdit, BGlanzBar},
          std::tuple{style.bevelMetal, BMetalEdit, BMetalBar}}) {
        edit->SetPosition(value);
        bar->SetPosition(edit->Position());
    }
    m_updating = false;
}

void TTextDialog::ApplyControls()
{
    // Past this check both switches and all the number fields are written, whichever control
    // changed. shadowColor and bevelProfile are left as they are, because their handlers have
    // stored them before calling; the call is still needed there to have the tool apply the style.
    if (m_updating)
        return;
    LW::TextStyle& style = *m_style;
    style.shadowOn = SBox->Checked() ? 1 : 0;
    style.shadowDistance = SDistEdit->Position();
    style.shadowDirection = SDirEdit->Position();
    style.shadowTransparency = STransEdit->Position();
    style.shadowSoftness = SSmoothEdit->Position();
    style.bevelOn = BBox->Checked() ? 1 : 0;
    style.bevelDirection = BDirEdit->Position();
    style.bevelWidth = BevelWEdit->Position();
    style.bevelDepth = BDepthEdit->Position();
    style.bevelGloss = BGlanzEdit->Position();
    style.bevelInclination = BInclEdit->Position();
    style.bevelMetal = BMetalEdit->Position();
    m_tool.ApplyStyle();
}

void TTextDialog::UpdateEnabled()
{
    // SBox and BBox are in neither list: a group that is switched off must keep the box that
    // switches it on again.
    const bool shadow = m_style->shadowOn != 0;
    for (TControl* control : std::initializer_list<TControl*>{
             SDirEdit, SDirection, SClrBtn, SDistEdit, SDistA, SSmoothEdit, SSmoothEditA, STransEdit, STransEditA,
             Label4, Label5, Label6, Label13, Label14, Label15, Label16, Label17})
        control->SetEnabled(shadow);
    const bool bevel = m_style->bevelOn != 0;
    for (TControl* control : std::initializer_list<TControl*>{
             BevelWBar, BevelWEdit, BDirEdit, BDirection, BevelBtn, BInclEdit, BInclBar, BDepthEdit, BDepthBar,
             BGlanzEdit, BGlanzBar, BMetalEdit, BMetalBar, Label7, Label10, Label11, Label12, Label18, Label19,
             Label20, Label21, Label23, Label24})
        control->SetEnabled(bevel);
}

void TTextDialog::FormShow()
{
    // LoadControls sets neither the swatch nor the enabled states, so both are brought into line
    // with the style when the form is shown.
    PaintSwatch(m_style->shadowColor);
    UpdateEnabled();
}

void TTextDialog::SBoxClick()
{
    // ApplyControls stores this flag too, but UpdateEnabled reads it from the style and runs
    // first.
    m_style->shadowOn = SBox->Checked() ? 1 : 0;
    UpdateEnabled();
    ApplyControls();
}

void TTextDialog::BBoxClick()
{
    m_style->bevelOn = BBox->Checked() ? 1 : 0;
    UpdateEnabled();
    ApplyControls();
}

void TTextDialog::SClrBtnClick()
{
    auto dialog = std::make_unique<TMyColorDialog>(this);
    // Kept on top as well, or it would open under this stay-on-top window.
    dialog->SetFormStyle(fsStayOnTop);
    // The colour dialog takes red in the low byte, the style keeps it in the third, so the colour
    // is swapped on the way in and again on the way back.
    dialog->CurrentColor = static_cast<std::uint32_t>(SwapRedBlue(m_style->shadowColor));
    if (dialog->RunModal() == 1) {
        // The mask keeps the 24 colour bits only. With any other modal result the style's colour
        // stays unchanged.
        m_style->shadowColor = SwapRedBlue(static_cast<int>(dialog->CurrentColor & 0xFFFFFF));
        PaintSwatch(m_style->shadowColor);
    }
    ApplyControls();
}

void TTextDialog::BevelBtnClick()
{
    // Left and Top of the button count from the group box, so the box's own offset is added to
    // reach form coordinates: 160 + 4 and 32 + 159 give (164, 191). The menu thus opens at the
    // button's top left corner.
    const TPoint at = ClientToScreen(
        TPoint(BevelBtn->Left() + LightBox->Left(), BevelBtn->Top() + LightBox->Top()));
    PopupMenu1->Popup(at.x, at.y);
}

void TTextDialog::ItemClick(TObject* sender)
{
    const auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item)
        return;
    m_style->bevelProfile = item->Tag();
    ShowProfile(m_style->bevelProfile);
    ApplyControls();
}

void TTextDialog::SDirectionChange()
{
    // The integer division drops parts of a degree: 4599 on the dial gives 45 in the edit.
    SDirEdit->SetPosition(SDirection->GetDirection() / 100);
    ApplyControls();
}

void TTextDialog::SDirEditChange()
{
    SDirection->SetDirection(SDirEdit->Position() * 100);
    ApplyControls();
}

void TTextDialog::BDirectionChange()
{
    BDirEdit->SetPosition(BDirection->GetDirection() / 100);
    ApplyControls();
}

void TTextDialog::BDirEditChange()
{
    BDirection->SetDirection(BDirEdit->Position() * 100);
    ApplyControls();
}

void TTextDialog::BarChange(TTrackBar* bar, TIntEdit* edit)
{
    // The edit has to be set before the call, because ApplyControls reads the edits and not the
    // bars.
    edit->SetPosition(bar->Position());
    ApplyControls();
}

void TTextDialog::EditChange(TIntEdit* edit, TTrackBar* bar)
{
    bar->SetPosition(edit->Position());
    // Only the width applies the style from here. For the other edits the way to ApplyControls
    // leads through the bar's OnChange and BarChange.
    if (edit == BevelWEdit)
        ApplyControls();
}

void TTextDialog::ShowProfile(int profile)
{
    TBitmap glyph;
    // A profile outside the list, which includes any profile while the list is empty, leaves the
    // bitmap blank, so the button does not go on showing the previous picture.
    if (profile >= 0 && profile < ImageList->Count())
        ImageList->GetBitmap(profile, &glyph);
    BevelBtn->SetGlyph(glyph);
    // The pictures have no transparent part.
    BevelBtn->Glyph()->SetTransparentColor(clNone);
}

void TTextDialog::PaintSwatch(int color)
{
    TBitmap glyph;
    glyph.SetSize(kGlyphWidth, kGlyphHeight);
    TCanvas* canvas = glyph.Canvas();
    // Painted from the outside in: the button face over the whole glyph, then the black frame,
    // then the colour, each fill covering the middle of the one before.
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(TRect(0, 0, kGlyphWidth, kGlyphHeight));
    canvas->Brush()->SetColor(clBlack);
    canvas->FillRect(TRect(kSwatch.left - 1, kSwatch.top - 1, kSwatch.right + 1, kSwatch.bottom + 1));
    // The gamma correction is for display only and never reaches the style. It is applied to the
    // style's own byte order; red and blue are swapped afterwards for the canvas.
    const int shown = ApplyDisplayGamma(color, GetDisplayGammaTables());
    canvas->Brush()->SetColor(static_cast<TColor>(SwapRedBlue(shown)));
    canvas->FillRect(kSwatch);
    SClrBtn->SetGlyph(glyph);
}

void TTextDialog::OkPressed(GcButton*)
{
    // Nothing is left to store, as the handlers have written the changes to the style along the
    // way.
    CloseWindow();
}
