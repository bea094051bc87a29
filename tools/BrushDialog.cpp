/*
 * Builds the brush options window and keeps its controls in step with one painting brush. Tables
 * describe the numeric rows and colour ranges; Build turns them into controls whose handlers reach
 * the brush through member pointers. User input flows from control to brush, while UpdateControls
 * flows the other way with m_updating raised, so that the handlers of edits, bars and check boxes
 * ignore the values it writes. m_brush is the brush shown, and m_owned holds it as long as the
 * window owns it; GiveToCurrentTool passes that ownership to the tool host. Templates are shown as
 * clones, so editing one leaves the stored template unchanged.
 */
#include "tools/BrushDialog.h"

#include <algorithm>
#include <string>

#include "controls/PlaceControl.h"
#include "controls/ReadIntEdit.h"
#include "kit/GcButton.h"
#include "kit/KitMessageBox.h"
#include "kit/SkinForm.h"
#include "kit/TEditDlg.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinUser.h"
#include "tools/BitmapChooser.h"
#include "tools/Brush.h"
#include "tools/BrushSrv.h"
#include "tools/ToolHost.h"
#include "tools/ToolModeSrv.h"

namespace {

// Numbers of the texts loaded through LoadGStr; the ones below and those in the tables are used
// the same way.
constexpr int kBrushStrCaption = 49891;
constexpr int kBrushStrSaveCaption = 49893;
constexpr int kBrushStrNameLabel = 49898;
constexpr int kBrushStrNameExists = 49448;
constexpr int kBrushStrWriteFailed = 49493;
constexpr int kBrushStrSave = 50032;
constexpr int kBrushStrDelete = 49700;
constexpr int kBrushStrNoOptions = 50334;

// Where the parameter edits stand on their tab: the edit, its up-down right of it.
constexpr int kBrushEditLeft = 144;
// A starting and least width. 144 + 25 = 169 puts the edit's right edge against its up-down; Build
// later widens the edits by moving their left edge.
constexpr int kBrushEditWidth = 25;
constexpr int kBrushUpDownLeft = 169;
constexpr int kBrushUpDownWidth = 12;
constexpr int kBrushRowHeight = 21;

// One row of a parameter tab: the edit's name, tab, label (string, ":" appended or not, its left
// and width), the row's top, the range and the brush's field.
struct BrushRowLayout {
    // Serves as the edit's component name and as the key FindParam looks for; the up-down gets the
    // same name with "A" appended.
    const char* name;
    int sheet;
    // 0 makes no label: the three speed rows of the dots tab stand beside the range bars and share
    // one column heading.
    int labelId;
    bool colon;
    int labelLeft;
    int labelWidth;
    int top;
    // The range limits the arrows and is handed to ReadIntEdit for typed text. It can be narrower
    // than what the brush accepts: size ends at 200 here, while the brush works with up to 1024.
    int minimum;
    int maximum;
    // Member pointers let one pair of handlers serve every row.
    int (LW::Brush::*get)() const;
    void (LW::Brush::*set)(int);
    // Set for the rows whose setter rebuilds the working tip, since a change there alters the
    // preview picture. The other rows skip the redraw.
    bool preview;
};

// A new parameter needs just a row here, unless its edit is to be enabled and disabled with a
// switch; then UpdateEnabling must name it too. Rows may stand in any order, because each carries
// its own tab and position.
const BrushRowLayout kBrushRows[] = {
    {"BrushSize", 0, 49543, true, 78, 64, 6, 1, 200, &LW::Brush::GetSize, &LW::Brush::SetSize, true},
    {"BrushStep", 0, 49187, true, 78, 64, 30, 1, 5000, &LW::Brush::GetStep, &LW::Brush::SetStep, false},
    {"BrushRotate", 0, 49392, true, 6, 136, 80, 0, 359, &LW::Brush::GetRotate, &LW::Brush::SetRotate, true},
    {"BrushPressure", 0, 49400, true, 6, 136, 104, 1, 100, &LW::Brush::GetPressure, &LW::Brush::SetPressure, true},
    {"BrushSoft", 0, 50175, false, 6, 136, 128, 0, 100, &LW::Brush::GetSoft, &LW::Brush::SetSoft, true},
    {"BrushSpray", 0, 49410, false, 6, 136, 152, 0, 100, &LW::Brush::GetSpray, &LW::Brush::SetSpray, false},
    {"BrushChange", 1, 49484, false, 6, 136, 6, 0, 100, &LW::Brush::GetChange, &LW::Brush::SetChange, false},
    {"BrushHold", 1, 49483, false, 6, 136, 30, 0, 100, &LW::Brush::GetHold, &LW::Brush::SetHold, false},
    {"BrushSmear", 1, 49987, false, 6, 136, 54, 0, 100, &LW::Brush::GetSmear, &LW::Brush::SetSmear, false},
    {"BrushFader", 1, 49248, true, 6, 136, 78, 0, 100, &LW::Brush::GetFader, &LW::Brush::SetFader, false},
    {"BrushDots", 2, 49233, true, 6, 136, 2, 1, 100, &LW::Brush::GetDots, &LW::Brush::SetDots, false},
    {"BrushDotRadius", 2, 49921, true, 6, 136, 25, 0, 100, &LW::Brush::GetDotRadius, &LW::Brush::SetDotRadius, false},
    {"BrushDotHue", 2, 0, false, 0, 0, 62, 0, 100, &LW::Brush::GetDotHue, &LW::Brush::SetDotHue, false},
    {"BrushDotSat", 2, 0, false, 0, 0, 100, 0, 100, &LW::Brush::GetDotSat, &LW::Brush::SetDotSat, false},
    {"BrushDotBright", 2, 0, false, 0, 0, 138, 0, 100, &LW::Brush::GetDotBright, &LW::Brush::SetDotBright, false},
    {"BrushOrbitNum", 3, 49235, true, 6, 136, 28, 1, 100, &LW::Brush::GetOrbitNum, &LW::Brush::SetOrbitNum, false},
    {"BrushOrbitRadius", 3, 49921, true, 6, 136, 52, 0, 100, &LW::Brush::GetOrbitRadius, &LW::Brush::SetOrbitRadius,
     false},
    {"BrushOrbitRotSpeed", 3, 50104, false, 6, 136, 76, 0, 100, &LW::Brush::GetOrbitRotSpeed,
     &LW::Brush::SetOrbitRotSpeed, false},
    {"BrushOrbitGrowAm", 3, 49923, true, 6, 136, 100, 0, 100, &LW::Brush::GetOrbitGrowAm, &LW::Brush::SetOrbitGrowAm,
     false},
    {"BrushOrbitSpeedGrow", 3, 50124, false, 6, 136, 124, 0, 100, &LW::Brush::GetOrbitSpeedGrow,
     &LW::Brush::SetOrbitSpeedGrow, false},
};

// The colour-wander ranges on the dots tab: label string and top of the label row.
struct BrushRangeLayout {
    // The bar stands 12 pixels below this label row and its number 16 below, so a top of 50 puts
    // them at 62 and 66; the speed edit of the same colour component has the bar's top.
    int labelId;
    int top;
    int (LW::Brush::*get)() const;
    void (LW::Brush::*set)(int);
};
// The order matters: Build pairs entry i with m_ranges[i] and then names the bars hue, saturation
// and brightness by index.
const BrushRangeLayout kBrushRanges[] = {
    {49481, 50, &LW::Brush::GetDotHueMax, &LW::Brush::SetDotHueMax},
    {49973, 88, &LW::Brush::GetDotSatMax, &LW::Brush::SetDotSatMax},
    {49556, 126, &LW::Brush::GetDotBrightMax, &LW::Brush::SetDotBrightMax},
};

// The tab captions in tab order.
const int kBrushSheetCaptions[] = {49512, 49477, 50092, 49867, 50287};

// Converts a program text into the string type the VCL controls take; the colon is added here so
// that one text can serve with and without it.
AnsiString BrushText(int id, bool colon)
{
    GString text = LoadGStr(id);
    if (colon)
        text += ":";
    return AnsiString(text.c_str());
}

// Makes a label of fixed size. With automatic sizing off, a later caption, such as a range's
// number going from "0" to "255", leaves the bounds as they were.
TLabel* MakeBrushLabel(TComponent* owner, TWinControl* parent, const AnsiString& caption, int left, int top, int width)
{
    auto* label = new TLabel(owner);
    label->SetParent(parent);
    label->SetAutoSize(false);
    label->SetBounds(left, top, width, 13);
    label->SetCaption(caption);
    return label;
}

// Sets the caption and place but no handler; the caller attaches OnClick afterwards.
TCheckBox* MakeBrushCheckBox(TComponent* owner, TWinControl* parent, int textId, int left, int top)
{
    auto* box = new TCheckBox(owner);
    box->SetParent(parent);
    box->SetBounds(left, top, 180, 17);
    box->SetCaption(BrushText(textId, false));
    return box;
}

// The width of the column of parameter edits: enough for each row's largest value in the edits'
// font, with the edit's inner margins (two pixels each side, one for the caret) and its sunken
// frame (two pixels each side); at least the usual 25. The edits keep their right edge against
// their up-downs and grow to the left, into the room their captions leave.
int BrushEditColumnWidth(const TControl& edit, const std::vector<TBrushDialog::Param>& params)
{
    // A one-pixel bitmap supplies a canvas to measure on, so no window has to exist yet. It takes
    // the edit's font because text width depends on it.
    TBitmap measure(1, 1);
    measure.Canvas()->Font()->Assign(*edit.Font());
    int widest = measure.Canvas()->TextWidth("100"); // the flatness edit's largest value
    for (const TBrushDialog::Param& param : params)
        widest = std::max(widest, measure.Canvas()->TextWidth(AnsiString(std::to_string(param.maximum).c_str())));
    constexpr int kMarginsAndCaret = 2 * 2 + 1;
    constexpr int kSunkenFrame = 2 * 2;
    // If "5000", the largest step, measured 28 pixels, the result would be 28 + 5 + 4 = 37, and
    // the edits would start at 169 - 37 = 132. Narrow fonts fall back to 25.
    return std::max(kBrushEditWidth, widest + kMarginsAndCaret + kSunkenFrame);
}

// Null when there is no tool host, so callers test the result before using the templates.
BrushSrv* DialogBrushSrv()
{
    ToolHost* host = GetToolHost();
    return host ? host->GetBrushSrv() : nullptr;
}

// Null when the host, its tool service or a current tool is absent; GiveToCurrentTool then leaves
// the brush with the window.
ToolMode* DialogCurrentTool()
{
    ToolHost* host = GetToolHost();
    ToolModeSrv* tools = host ? host->GetToolModeSrv() : nullptr;
    return tools ? tools->GetCurrent() : nullptr;
}

} // namespace

TBrushDialog::TBrushDialog(TComponent* owner) : TBrushDialog(owner, nullptr) {}

// Takes ownership of the chooser passed in, or makes one when it is null. Build has to come first,
// because filling the template list and showing a brush both touch the controls it creates.
TBrushDialog::TBrushDialog(TComponent* owner, TBitmapChooser* chooser) : TForm(owner)
{
    Build();
    m_chooser.reset(chooser ? chooser : new TBitmapChooser(nullptr));
    m_chooser->OnTipChosen = [this] {
        // The allocation test comes first because asking a VCL control for its Handle creates the
        // window when there is none. The controls are refreshed whether or not the focus moves.
        if (HandleAllocated() && Showing())
            ::SetFocus(Handle());
        UpdateControls();
    };
    FillTemplateList();
    ToolHost* host = GetToolHost();
    ToolModeSrv* tools = host ? host->GetToolModeSrv() : nullptr;
    // The paint brush tool's brush is preferred, even if another tool is current. While IsWaiting
    // holds for that tool, the current tool's brush is shown instead. With no tool at all,
    // SetBrush receives null and the window shows the notice without options.
    ToolMode* shown = tools && !tools->IsWaiting(ToolPaintBrush) ? tools->GetToolMode(ToolPaintBrush)
                                                                   : (tools ? tools->GetCurrent() : nullptr);
    SetBrush(shown ? shown->GetBrush() : nullptr);
    DrawPreview();
}

// The chooser and the two buttons were made with a null owner, so the form does not free them.
// Releasing them in this body lets the buttons go while the tab sheet they stand on still exists;
// the form's base destructor frees the owned controls later.
TBrushDialog::~TBrushDialog()
{
    m_chooser.reset();
    m_save.reset();
    m_delete.reset();
}

// Creates every control once. The parameter rows must all exist before the common edit width is
// measured, and the handlers are attached after the rows' values and ranges are set up.
void TBrushDialog::Build()
{
    SetName("BrushDlg");
    SetCaption(BrushText(kBrushStrCaption, false));
    SetBorderStyle(bsNone);
    SetFormStyle(fsStayOnTop);
    SetClientWidth(199);
    SetClientHeight(233);
    SetColor(static_cast<TColor>(SkinForm::GetWindowColor().ToColorRef()));

    // Takes the place of the tabs when there is no brush with options. SetBrush switches between
    // the two.
    NoOptions = new TLabel(this);
    NoOptions->SetParent(this);
    NoOptions->SetAutoSize(false);
    NoOptions->SetWordWrap(true);
    NoOptions->SetAlignment(taCenter);
    NoOptions->SetBounds(24, 72, 153, 93);
    NoOptions->Font()->SetHeight(-14);
    NoOptions->SetCaption(BrushText(kBrushStrNoOptions, false));
    NoOptions->Hide();

    PageControl = new TPageControl(this);
    PageControl->SetParent(this);
    PageControl->SetBounds(0, 0, 199, 233);
    PageControl->SetMultiLine(true);
    // The sheet index also selects the caption, so the caption table needs an entry for each
    // sheet.
    for (std::size_t i = 0; i < Sheets.size(); ++i) {
        Sheets[i] = new TTabSheet(this);
        Sheets[i]->SetPageControl(PageControl);
        Sheets[i]->SetCaption(BrushText(kBrushSheetCaptions[i], false));
    }
    PageControl->SetActivePage(Sheets[0]);

    // The shape tab: the preview button, then the rows.
    BrushShape = new TSpeedButton(this);
    BrushShape->SetParent(Sheets[0]);
    BrushShape->SetBounds(4, 4, 70, 70);
    BrushShape->Glyph()->SetPixelFormat(pf24bit);
    // 64 x 64 is the size of the picture Brush::DrawPreview draws. Magenta is the transparent
    // colour, which the preview's white and greys do not contain.
    BrushShape->Glyph()->SetSize(64, 64);
    BrushShape->Glyph()->SetTransparentColor(static_cast<TColor>(0xFF00FF));
    BrushShape->OnClick = [this](TObject*) { BrushShapeClick(); };

    m_params.reserve(std::size(kBrushRows));
    for (const BrushRowLayout& layout : kBrushRows) {
        TTabSheet* sheet = Sheets[static_cast<std::size_t>(layout.sheet)];
        if (layout.labelId)
            MakeBrushLabel(this, sheet, BrushText(layout.labelId, layout.colon), layout.labelLeft, layout.top + 3, layout.labelWidth);
        Param param;
        param.name = layout.name;
        param.edit = new TEdit(this);
        param.edit->SetName(layout.name);
        param.edit->SetParent(sheet);
        param.edit->SetBounds(kBrushEditLeft, layout.top, kBrushEditWidth, kBrushRowHeight);
        param.upDown = new TUpDown(this);
        param.upDown->SetName(std::string(layout.name) + "A");
        param.upDown->SetParent(sheet);
        param.upDown->SetBounds(kBrushUpDownLeft, layout.top, kBrushUpDownWidth, kBrushRowHeight);
        param.upDown->SetMin(layout.minimum);
        param.upDown->SetMax(layout.maximum);
        // The associated up-down writes its position into the edit. That is why a click on an
        // arrow also reaches the edit's OnChange, after OnChangingEx has been asked.
        param.upDown->SetAssociate(param.edit);
        param.minimum = layout.minimum;
        param.maximum = layout.maximum;
        param.get = layout.get;
        param.set = layout.set;
        param.preview = layout.preview;
        m_params.push_back(param);
    }
    // The handlers find their row by index: the vector no longer grows.
    for (std::size_t i = 0; i < m_params.size(); ++i) {
        m_params[i].edit->OnChange = [this, i](TObject*) { ParamChange(m_params[i]); };
        // Runs before the up-down takes the new position; leaving allow false keeps the old one.
        m_params[i].upDown->OnChangingEx = [this, i](TObject*, bool& allow, short value, TUpDownDirection) {
            allow = ParamChangingEx(m_params[i], value);
        };
    }

    // The flatness edit, made in code, with its up-down of 0 to 99.
    MakeBrushLabel(this, Sheets[0], BrushText(49418, false), 78, 59, 64);
    BrushFlat = new TIntEdit(this);
    BrushFlat->SetName("BrushFlat");
    BrushFlat->SetParent(Sheets[0]);
    BrushFlat->SetBounds(144, 56, 25, 21);
    BrushFlat->SetTabOrder(11);
    // Typing may reach 100, one more than the arrows, whose range ends at 99. The brush computes
    // 100 as a band of one row.
    BrushFlat->SetMax(100);
    BrushFlat->OnChange = [this](TObject*) { BrushFlatChange(); };
    BrushFlatA = new TUpDown(this);
    BrushFlatA->SetName("BrushFlatA");
    BrushFlatA->SetParent(Sheets[0]);
    BrushFlatA->SetBounds(kBrushUpDownLeft, 56, kBrushUpDownWidth, kBrushRowHeight);
    BrushFlatA->SetMin(0);
    BrushFlatA->SetMax(99);
    BrushFlatA->SetAssociate(BrushFlat);
    BrushFlatA->OnChangingEx = [this](TObject*, bool& allow, short value, TUpDownDirection) {
        allow = BrushFlatAChangingEx(value);
    };
    // Every edit as wide as its largest value needs.
    const int editWidth = BrushEditColumnWidth(*BrushFlat, m_params);
    BrushFlat->SetBounds(kBrushUpDownLeft - editWidth, BrushFlat->Top(), editWidth, BrushFlat->Height());
    for (const Param& param : m_params)
        param.edit->SetBounds(kBrushUpDownLeft - editWidth, param.edit->Top(), editWidth, param.edit->Height());

    // The dots tab: the speed column's heading, the three ranges and the linear switch.
    MakeBrushLabel(this, Sheets[2], BrushText(49532, true), 130, 48, 60);
    for (std::size_t i = 0; i < m_ranges.size(); ++i) {
        const BrushRangeLayout& layout = kBrushRanges[i];
        MakeBrushLabel(this, Sheets[2], BrushText(layout.labelId, false), 6, layout.top, 120);
        Range& range = m_ranges[i];
        // Made without the selection band. Its window is made with the form's: a window asked
        // for here would make the form's as a window of its own, which stays one when the shell
        // embeds the form.
        range.bar = new PlainTrackBar(this);
        range.bar->SetParent(Sheets[2]);
        range.bar->SetBounds(0, layout.top + 12, 108, 22);
        // The bar covers the whole range the brush computes with. For hue, 255 stands for 360
        // degrees and 128 for about 181.
        range.bar->SetRange(0, 255);
        range.bar->SetTickStyle(tsNone);
        range.label = MakeBrushLabel(this, Sheets[2], "0", 110, layout.top + 16, 28);
        range.get = layout.get;
        range.set = layout.set;
        range.bar->OnChange = [this, i](TObject*) { RangeChange(m_ranges[i]); };
    }
    // These names rely on the order of kBrushRanges.
    m_ranges[0].bar->SetName("BrushDotHueMax");
    m_ranges[1].bar->SetName("BrushDotSatMax");
    m_ranges[2].bar->SetName("BrushDotBrightMax");
    BrushDotLinear = MakeBrushCheckBox(this, Sheets[2], 49683, 6, 164);
    BrushDotLinear->OnClick = [this](TObject*) { BrushDotLinearClick(); };

    // The orbits tab.
    OrbitsActivate = MakeBrushCheckBox(this, Sheets[3], 49868, 6, 6);
    OrbitsActivate->OnClick = [this](TObject*) { OrbitsActivateClick(); };
    OrbitsMiddle = MakeBrushCheckBox(this, Sheets[3], 49758, 6, 152);
    OrbitsMiddle->OnClick = [this](TObject*) { OrbitsMiddleClick(); };

    // The templates tab.
    TemplatesListBox = new TListBox(this);
    TemplatesListBox->SetParent(Sheets[4]);
    TemplatesListBox->SetBounds(6, 6, 178, 143);
    TemplatesListBox->OnClick = [this](TObject*) { TemplatesListBoxClick(); };
    // The button has no owner and is held by m_save; SetParentWindow below only gives it its place
    // on the sheet.
    m_save = std::make_unique<GcButton>(nullptr);
    m_save->SetCaption(LoadGStr(kBrushStrSave) + "...");
    m_save->SetBounds(6, 155, 89, 25);
    m_save->SetOnClick(new GFunctor1_void<TBrushDialog, GcButton*>(this, &TBrushDialog::SaveClick));
    m_save->SetParentWindow(Sheets[4]);
    m_delete = std::make_unique<GcButton>(nullptr);
    m_delete->SetCaption(LoadGStr(kBrushStrDelete) + "...");
    m_delete->SetBounds(100, 155, 84, 25);
    m_delete->SetOnClick(new GFunctor1_void<TBrushDialog, GcButton*>(this, &TBrushDialog::DeleteClick));
    m_delete->SetParentWindow(Sheets[4]);
    // Stays off until a user template is picked from the list or a brush is saved as one.
    m_delete->SetEnabled(false);
}

// Compares the text of the names, not the pointers. The pointer returned goes into m_params and
// stays valid because the vector does not grow after Build; an unknown name gives null.
TBrushDialog::Param* TBrushDialog::FindParam(const char* name)
{
    for (Param& param : m_params)
        if (std::string(param.name) == name)
            return &param;
    return nullptr;
}

// Shows a brush without taking ownership of it. Null, or a BrushBase that is not an LW::Brush,
// fails the cast and brings up the notice in place of the tabs.
void TBrushDialog::SetBrush(LW::BrushBase* base)
{
    auto* brush = dynamic_cast<LW::Brush*>(base);
    if (!brush) {
        PageControl->Hide();
        NoOptions->Show();
        // Cleared before the owned brush is deleted, so m_brush does not point to a deleted
        // object.
        m_brush = nullptr;
        m_owned.reset();
        return;
    }
    NoOptions->Hide();
    PageControl->Show();
    // The same brush keeps its controls and list selection as they are; a caller that changed its
    // values calls UpdateControls itself.
    if (brush == m_brush)
        return;
    // The selected row belonged to the brush shown before. TemplatesListBoxClick does not come
    // through here, so its row stays selected.
    TemplatesListBox->SetItemIndex(-1);
    m_brush = brush;
    // An owned brush is dropped once another one is shown. When the caller has already put the new
    // brush into m_owned, as DeleteClick does, it is kept.
    if (m_owned && m_owned.get() != brush)
        m_owned.reset();
    UpdateControls();
}

// Draws straight into the button's glyph, which raises no repaint by itself here; Invalidate asks
// for one.
void TBrushDialog::DrawPreview()
{
    if (!m_brush)
        return;
    m_brush->DrawPreview(*BrushShape->Glyph());
    BrushShape->Invalidate();
}

// Copies the brush's values into all controls. Call it after the brush was changed other than
// through a single row, and after m_brush was replaced.
void TBrushDialog::UpdateControls()
{
    DrawPreview();
    if (!m_brush)
        return;
    // Setting positions, texts and check marks fires the same events as user input. Without this
    // flag, half-updated controls would be written back into the brush.
    m_updating = true;
    // The orbit number's row starts at 1, so a stored 0 is raised in the brush itself, which also
    // calls its changed callback. Orbits still need their own switch to be painted.
    if (m_brush->GetOrbitNum() == 0)
        m_brush->SetOrbitNum(1);
    for (Param& param : m_params) {
        const int value = (m_brush->*param.get)();
        // The text is written after the position, so the edit ends with the field's own value
        // whatever the associated up-down put there.
        param.upDown->SetPosition(value);
        param.edit->SetText(AnsiString(std::to_string(value).c_str()));
    }
    BrushFlatA->SetPosition(m_brush->GetFlat());
    BrushFlat->SetPosition(m_brush->GetFlat());
    for (Range& range : m_ranges) {
        const int value = (m_brush->*range.get)();
        range.bar->SetPosition(value);
        range.label->SetCaption(AnsiString(std::to_string(value).c_str()));
    }
    BrushDotLinear->SetChecked(m_brush->IsDotLinear());
    OrbitsActivate->SetChecked(m_brush->IsOrbitsOn());
    OrbitsMiddle->SetChecked(m_brush->IsOrbitsMiddle());
    UpdateEnabling();
    m_updating = false;
}

// The three speeds matter only to the linear colour sweep, and the orbit fields only while orbits
// are on, so their controls follow these two switches. The switches themselves stay enabled, or
// they could not be turned on again.
void TBrushDialog::UpdateEnabling()
{
    const bool linear = m_brush && m_brush->IsDotLinear();
    const bool orbits = m_brush && m_brush->IsOrbitsOn();
    for (const char* name : {"BrushDotHue", "BrushDotSat", "BrushDotBright"}) {
        // The result is used without a null test, so each name listed here must be in kBrushRows.
        Param* param = FindParam(name);
        param->edit->SetEnabled(linear);
        param->upDown->SetEnabled(linear);
    }
    for (const char* name :
         {"BrushOrbitNum", "BrushOrbitRadius", "BrushOrbitRotSpeed", "BrushOrbitGrowAm", "BrushOrbitSpeedGrow"}) {
        Param* param = FindParam(name);
        param->edit->SetEnabled(orbits);
        param->upDown->SetEnabled(orbits);
    }
    OrbitsMiddle->SetEnabled(orbits);
}

// Adds one row per template in the service's order, so a row's index is also the template's index;
// TemplatesListBoxClick depends on this. Refilling drops the selection.
void TBrushDialog::FillTemplateList()
{
    TemplatesListBox->Items()->Clear();
    if (BrushSrv* brushes = DialogBrushSrv())
        for (const auto& brush : brushes->GetTemplates())
            TemplatesListBox->Items()->Add(AnsiString(BrushSrv::ShownName(brush->GetName()).c_str()));
}

// Takes over a value from the edit's text, whether typed or written by the up-down. Arrow clicks
// have already stored their value in ParamChangingEx, so the setter then finds the value unchanged
// and does nothing.
void TBrushDialog::ParamChange(Param& param)
{
    if (m_updating || !m_brush)
        return;
    // The colour mix reads nothing the user did not type.
    if (std::string(param.name) == "BrushChange" && !param.edit->Modified())
        return;
    // The field's present value goes in as the starting value and the same variable receives the
    // result. m_brush is tested again after the call, so a brush cleared meanwhile is not written
    // to.
    int value = (m_brush->*param.get)();
    if (ReadIntEdit(param.edit, value, param.minimum, param.maximum, value) && m_brush)
        (m_brush->*param.set)(value);
    if (param.preview)
        DrawPreview();
}

// Stores the value an arrow click asks for, or refuses it. With size at 200, a step up proposes
// 201, which is over the maximum: false is returned and the field stays 200. A short is wide
// enough, since the largest maximum is 5000.
bool TBrushDialog::ParamChangingEx(Param& param, short value)
{
    const bool allowed = m_brush && value >= param.minimum && value <= param.maximum;
    if (allowed)
        (m_brush->*param.set)(value);
    if (param.preview)
        DrawPreview();
    return allowed;
}

// The comparison skips the setter and the redraw when the edit merely repeats what the brush
// holds.
void TBrushDialog::BrushFlatChange()
{
    if (m_updating || !m_brush || m_brush->GetFlat() == BrushFlat->Position())
        return;
    m_brush->SetFlat(BrushFlat->Position());
    DrawPreview();
}

// While brush and up-down agree, the step is just allowed and the store is left to
// BrushFlatChange: from 30 to 31, the up-down writes 31 into the edit, whose change sets the
// field. If they differ, the value is stored here directly.
bool TBrushDialog::BrushFlatAChangingEx(short value)
{
    if (!m_brush || m_brush->GetFlat() == BrushFlatA->Position())
        return true;
    m_brush->SetFlat(value);
    DrawPreview();
    return true;
}

// The brush gets the bar's position at once and the label shows the same number; no preview is
// drawn, because these ranges affect the dabs' colour and not the tip.
void TBrushDialog::RangeChange(Range& range)
{
    if (m_updating || !m_brush)
        return;
    (m_brush->*range.set)(range.bar->Position());
    range.label->SetCaption(AnsiString(std::to_string(range.bar->Position()).c_str()));
}

// A VCL check box also fires OnClick when SetChecked changes it, hence the m_updating test. The
// full refresh afterwards enables or disables the orbit rows.
void TBrushDialog::OrbitsActivateClick()
{
    if (m_updating || !m_brush)
        return;
    m_brush->SetOrbitsOn(OrbitsActivate->Checked());
    UpdateControls();
}

// No refresh is needed, as no other control depends on this switch.
void TBrushDialog::OrbitsMiddleClick()
{
    if (m_updating || !m_brush)
        return;
    m_brush->SetOrbitsMiddle(OrbitsMiddle->Checked());
}

// The refresh enables the three speed edits for a linear sweep and disables them for random
// wander.
void TBrushDialog::BrushDotLinearClick()
{
    if (m_updating || !m_brush)
        return;
    m_brush->SetDotLinear(BrushDotLinear->Checked());
    UpdateControls();
}

// Opens the chooser with its top left corner at the button's lower left corner, in screen
// coordinates, keeping its size. Show returns at once; a choice comes back later through
// OnTipChosen.
void TBrushDialog::BrushShapeClick()
{
    const TPoint at = BrushShape->ClientToScreen(TPoint(0, BrushShape->Height()));
    m_chooser->SetBounds(at.x, at.y, m_chooser->Width(), m_chooser->Height());
    m_chooser->Show();
}

// Hands the shown brush to the current tool, provided that tool already has a brush. Otherwise
// nothing changes and the window keeps what it owns.
void TBrushDialog::GiveToCurrentTool()
{
    ToolMode* tool = DialogCurrentTool();
    ToolHost* host = GetToolHost();
    if (!m_brush || !tool || !tool->GetBrush() || !host)
        return;
    LW::Brush* brush = m_brush;
    // Ownership is given up before the host receives the brush, so it is not deleted twice.
    // m_brush still points to it, and further edits therefore act on the tool's brush.
    if (m_owned.get() == brush)
        m_owned.release();
    host->SetCurrentToolBrush(brush);
}

// Picking a row shows a clone of that template and gives it to the current tool. The index is
// checked against the service's present list as well as against -1 for no selection.
void TBrushDialog::TemplatesListBoxClick()
{
    BrushSrv* brushes = DialogBrushSrv();
    const int index = TemplatesListBox->ItemIndex();
    if (!brushes || index < 0 || index >= static_cast<int>(brushes->GetTemplates().size()))
        return;
    LW::Brush* clone = brushes->GetTemplate(index)->Clone();
    // The brush shown so far, when the window owned it, goes once the clone is shown.
    std::unique_ptr<LW::Brush> previous = std::move(m_owned);
    m_owned.reset(clone);
    m_brush = clone;
    m_delete->SetEnabled(clone->IsUserTemplate());
    UpdateControls();
    // Comes last because m_owned must already hold the clone for its ownership to pass on. If no
    // tool takes it, the window remains the owner.
    GiveToCurrentTool();
}

// Saves the shown brush as a user template under a name not yet in use. Cancelling the dialog
// leaves brush and templates untouched.
void TBrushDialog::SaveClick(GcButton*)
{
    BrushSrv* brushes = DialogBrushSrv();
    if (!m_brush || !brushes)
        return;
    TEditDlg dialog(this, LoadGStr(kBrushStrNameLabel) + ":", LoadGStr(kBrushStrSaveCaption));
    // The name as the list shows it (a delivered template's in the program's language).
    dialog.SetText(BrushSrv::ShownName(m_brush->GetName()));
    GString name;
    // Asks again until the name is free; the dialog object lives outside the loop and is run again
    // after the warning.
    for (;;) {
        if (dialog.RunModal() != 1)
            return;
        name = dialog.GetText();
        // Compared as the brush will store it (cut at the first "." and to 63 characters), with
        // the names the templates have and those the list shows for them.
        std::unique_ptr<LW::Brush> probe(m_brush->Clone());
        // SetName does the cutting, so the comparison uses its result: "Soft.v2" is stored as
        // "Soft" and clashes with a template of that name.
        probe->SetName(name);
        const auto shownAlready = [&] {
            for (const auto& brush : brushes->GetTemplates())
                if (BrushSrv::ShownName(brush->GetName()) == probe->GetName())
                    return true;
            return false;
        };
        if (!brushes->FindTemplate(probe->GetName()) && !shownAlready())
            break;
        ShowMessageBox(LoadGStr(kBrushStrNameExists), kMsgButtonsOk, kMsgIconWarning, false);
    }
    // The shown brush takes the new name too, so DeleteClick, which removes by the shown brush's
    // name, finds this template.
    m_brush->SetName(name);
    // The service gets a separate clone, so later edits in the window do not alter the saved
    // template. The user mark is set on the clone alone.
    LW::Brush* added = m_brush->Clone();
    added->SetUserTemplate(true);
    brushes->AddTemplate(added);
    // A failed write is reported, but the template stays in the service's list and the steps below
    // still run.
    if (!brushes->Save())
        ShowMessageBox(LoadGStr(kBrushStrWriteFailed), kMsgButtonsOk, kMsgIconError, false);
    GiveToCurrentTool();
    FillTemplateList();
    // The template just saved is the user's: it may be deleted again.
    m_delete->SetEnabled(true);
}

// Removes the template by the shown brush's name rather than by list row, because refilling the
// list after a save leaves no row selected.
void TBrushDialog::DeleteClick(GcButton*)
{
    BrushSrv* brushes = DialogBrushSrv();
    if (!m_brush || !brushes)
        return;
    brushes->RemoveTemplate(m_brush->GetName());
    if (!brushes->Save())
        ShowMessageBox(LoadGStr(kBrushStrWriteFailed), kMsgButtonsOk, kMsgIconError, false);
    FillTemplateList();
    // A copy of template 0 is shown (the current tool keeps its own brush); with no template
    // left there is nothing to show.
    if (!brushes->GetTemplates().empty()) {
        LW::Brush* first = brushes->GetTemplate(0)->Clone();
        // The old brush is kept alive to the end of this block, since m_brush points to it until
        // SetBrush switches over. SetBrush finds the clone already in m_owned and leaves it there.
        std::unique_ptr<LW::Brush> previous = std::move(m_owned);
        m_owned.reset(first);
        SetBrush(first);
    } else {
        SetBrush(nullptr);
    }
    // SetBrush has cleared the list selection, so deleting again first takes a click on a user
    // template or another save.
    m_delete->SetEnabled(false);
}
