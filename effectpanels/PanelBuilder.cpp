/*
 * Turns a table of rows into a panel of controls and keeps those controls and the effect's
 * parameters in step. The constructor makes the controls row by row: std::visit on a row's control
 * variant picks the RowControls overloads of its kind, after which tab order and text fitting
 * follow. Parameters reach the controls through LoadControls, SetRow and Show; a user's change
 * comes back through RowChanged, Takes and Value into the parameter object, then out to the other
 * rows of the same parameter. m_controls and m_editPositions run parallel to the spec's rows, so
 * the row index is the shared key. m_mirroring and IsLoading() keep changes made by the program
 * from being stored as edits.
 */
#include "effectpanels/PanelBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "controls/DirectionControl.h"
#include "controls/ReadIntEdit.h"
#include "effects/InternEffect.h"
#include "kit/TFloatEdit.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"

namespace {

// A flag held for a scope and given back on every way out.
class PanelBuilderFlag {
public:
    // Remembers the value found and does not assume false, so a guard nested inside another gives
    // back true and the outer one stays in force.
    explicit PanelBuilderFlag(bool& flag) : m_flag(flag), m_before(flag) { flag = true; }
    ~PanelBuilderFlag() { m_flag = m_before; }
    PanelBuilderFlag(const PanelBuilderFlag&) = delete;
    PanelBuilderFlag& operator=(const PanelBuilderFlag&) = delete;

private:
    // Held by reference, so the flag has to outlive the guard; here it is a member of the panel
    // and the guard a local of one of its methods.
    bool& m_flag;
    bool m_before;
};

// The lines of a string-table text (CR LF or LF between them).
std::vector<std::string> PanelBuilderLines(int text)
{
    // An empty line in the middle is kept and a break at the very end adds none: "A", LF, LF, "B",
    // LF gives "A", "" and "B". This matters for lists, where the line's number is the value
    // stored.
    std::vector<std::string> lines;
    const GString all = LoadGStr(text);
    std::string line;
    for (const char c : std::string(all.c_str())) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// The caption of a string number (0: none), with one colon added when asked.
AnsiString PanelBuilderText(int text, bool colon = false)
{
    if (!text)
        return "";
    GString shown = LoadGStr(text);
    if (colon)
        shown += ":";
    return shown.c_str();
}

// A speed button's picture: a page with the corner of its value turned (2 top left, 0 top right,
// 1 bottom right, 3 bottom left).
void DrawPanelCornerGlyph(TBitmap& glyph, int corner)
{
    glyph.SetWidth(16);
    glyph.SetHeight(16);
    TCanvas* canvas = glyph.Canvas();
    canvas->Brush()->SetColor(static_cast<TColor>(0x00FF00FF)); // transparent
    canvas->FillRect(TRect(0, 0, 16, 16));
    canvas->Brush()->SetColor(static_cast<TColor>(0x00FFFFFF));
    canvas->FillRect(TRect(2, 2, 14, 14));
    canvas->Brush()->SetColor(static_cast<TColor>(0x00404040));
    const bool right = corner == 0 || corner == 1;
    const bool bottom = corner == 1 || corner == 3;
    // Six shrinking lines form a triangle whose right angle lies in the page's corner. For corner
    // 0 the line at y 2 runs from x 8 to 13 and the one at y 7 covers x 13 alone; for corner 3 it
    // starts at y 13 with x 2 to 7 and ends at y 8 with x 2. FillRect leaves out the right and
    // bottom edge.
    for (int i = 0; i < 6; ++i) {
        const int y = bottom ? 13 - i : 2 + i;
        const int from = right ? 8 + i : 2;
        const int to = right ? 14 : 8 - i;
        canvas->FillRect(TRect(from, y, to, y + 1));
    }
    // The transparent colour is the bottom-left pixel: keep it outside the page.
    canvas->Brush()->SetColor(static_cast<TColor>(0x00FF00FF));
    canvas->FillRect(TRect(0, 15, 1, 16));
}

} // namespace

// ---- The controls of each kind of row -----------------------------------------------------------

// Make: the control of a row of the kind at its place in `parent`, its handler set (`min` and `max`:
// the row's range, TablePanel::RowRange). Value: the value the control stands at, in parameter
// units. Show: the control set to a value; its handler runs as it does for any change by the
// program. Takes: whether a change the control raised is one to store (a checked radio button, a
// list with an item chosen …); a kind that stores none gives 0, shows nothing and takes nothing.
struct TablePanel::RowControls {
    // One of these is put on the stack for a single call and keeps nothing itself; what has to
    // last goes into the panel's vectors.
    TablePanel& panel;
    std::size_t i;

    const PanelRow& Row() const { return panel.m_spec.rows[i]; }
    TControl* Control() const { return panel.m_controls[i]; }
    template <class C>
    C* Made(TWinControl* parent) const
    {
        // The panel is the owner even when the parent is a group box or a sheet: the parent
        // decides where the control is shown, the owner when it is destroyed.
        auto* control = new C(&panel);
        control->SetParent(parent);
        return control;
    }
    void Place(TControl* control) const
    {
        const PanelRow& row = Row();
        control->SetBounds(row.left, row.top, row.width, row.height);
    }
    // The common handler of the row, for the control's change or click event.
    std::function<void(TObject*)> Changed() const
    {
        // The handler lives as long as the control, while this object is gone after the call. It
        // therefore takes copies of the panel pointer and the index, never `this`.
        TablePanel* p = &panel;
        const std::size_t at = i;
        return [p, at](TObject*) { p->RowChanged(at); };
    }

    // ---- Labels, frames, memos, pages and sheets: they show a text and store nothing ----
    TControl* Make(const PanelLabelControl& c, TWinControl* parent, int, int) const
    {
        const PanelRow& row = Row();
        auto* label = Made<TLabel>(parent);
        const AnsiString text = c.literal ? AnsiString(c.literal) : PanelBuilderText(c.text, c.colon);
        if (c.widen) {
            // Sized to the text first, then widened.
            label->SetBounds(row.left, row.top, 8, row.height);
            label->SetCaption(text);
            label->SetWidth(row.width);
            return label;
        }
        // A row with a width gets a fixed box: AutoSize goes off before the caption is set, or the
        // caption would resize the label. Without a width AutoSize stays on and the 8 is only a
        // starting width.
        if (row.width > 0) {
            label->SetAutoSize(false);
            Place(label);
        } else {
            label->SetBounds(row.left, row.top, 8, row.height);
        }
        if (c.right)
            label->SetAlignment(taRightJustify);
        label->SetCaption(text);
        // A label boxed after its text keeps the box its row gives, AutoSize on.
        if (c.boxAfterText) {
            label->SetAutoSize(true);
            Place(label);
        }
        return label;
    }
    TControl* Make(const PanelGroupControl& c, TWinControl* parent, int, int) const
    {
        auto* box = Made<TGroupBox>(parent);
        Place(box);
        box->SetCaption(PanelBuilderText(c.text));
        return box;
    }
    TControl* Make(const PanelMemoControl& c, TWinControl* parent, int, int) const
    {
        auto* memo = Made<TMemo>(parent);
        memo->SetBorderStyle(bsNoBorder);
        memo->SetReadOnly(true);
        memo->SetTabStop(false);
        // The panel's colour and the missing border make the memo read like a label of several
        // lines; the text can be selected but not changed.
        memo->SetColor(panel.Color());
        Place(memo);
        for (const std::string& line : PanelBuilderLines(c.text))
            memo->Lines()->Add(line.c_str());
        return memo;
    }
    TControl* Make(const PanelPagesControl& c, TWinControl* parent, int, int) const
    {
        auto* pages = Made<TPageControl>(parent);
        Place(pages);
        // Wrapped tabs, when the row asks for them.
        if (c.multiLine)
            pages->SetMultiLine(true);
        return pages;
    }
    TControl* Make(const PanelSheetControl& c, TWinControl*, int, int) const
    {
        // A sheet goes by its row's parent name and not by the parent passed in, so the row must
        // have one, and the page control's row must come earlier in the table: its slot is still
        // null otherwise. The first sheet added becomes the active page.
        auto* sheet = new TTabSheet(&panel);
        auto* pages = dynamic_cast<TPageControl*>(panel.Control(Row().parent));
        if (pages) {
            sheet->SetPageControl(pages);
            if (!pages->ActivePage())
                pages->SetActivePage(sheet);
        }
        sheet->SetCaption(PanelBuilderText(c.text));
        return sheet;
    }
    TControl* Make(const PanelCustomControl&, TWinControl*, int, int) const
    {
        return nullptr; // the panel's own code makes it (AdoptCustom)
    }

    // ---- Track bars ----
    TControl* MakeBar(int frequency, int pageSize, int lineSize, bool vertical, TWinControl* parent, int min,
                      int max) const
    {
        auto* bar = Made<TTrackBar>(parent);
        if (vertical)
            bar->SetOrientation(trVertical);
        Place(bar);
        // Range, ticks and steps are all set before the handler. A change raised now would reach
        // RowChanged while this row's slot in m_controls is still null, as MakeRow fills it only
        // after Make returns.
        bar->SetRange(min, max);
        if (frequency > 0)
            bar->SetFrequency(frequency);
        else
            bar->SetTickStyle(tsNone);
        if (pageSize > 0)
            bar->SetPageSize(pageSize);
        if (lineSize > 0)
            bar->SetLineSize(lineSize);
        // This asks for the window handle, which a control can have only once it has a parent;
        // Made has set that already.
        HideTrackBarSelection(bar->Handle());
        bar->OnChange = Changed();
        return bar;
    }
    TControl* Make(const PanelBarControl& c, TWinControl* parent, int min, int max) const
    {
        return MakeBar(c.frequency, c.pageSize, c.lineSize, false, parent, min, max);
    }
    TControl* Make(const PanelVertBarControl& c, TWinControl* parent, int min, int max) const
    {
        return MakeBar(c.frequency, c.pageSize, c.lineSize, true, parent, min, max);
    }
    TControl* Make(const PanelFloatBarControl& c, TWinControl* parent, int min, int max) const
    {
        return MakeBar(c.frequency, c.pageSize, c.lineSize, false, parent, min, max);
    }
    std::int64_t Value(const PanelBarControl&) const { return static_cast<TTrackBar*>(Control())->Position(); }
    std::int64_t Value(const PanelVertBarControl&) const { return static_cast<TTrackBar*>(Control())->Position(); }
    std::int64_t Value(const PanelFloatBarControl&) const { return static_cast<TTrackBar*>(Control())->Position(); }
    void Show(const PanelBarControl&, int shown) const { static_cast<TTrackBar*>(Control())->SetPosition(shown); }
    void Show(const PanelVertBarControl&, int shown) const { static_cast<TTrackBar*>(Control())->SetPosition(shown); }
    // The float rows show their parameter as it stands, not the whole number passed.
    void Show(const PanelFloatBarControl& c, int) const
    {
        // Cut towards zero, not rounded: a parameter of 1.257 at scale 100 puts the bar on 125.
        // The number passed in is not used, so the parameter must hold its new value before the
        // row is shown.
        if (c.param >= 0)
            static_cast<TTrackBar*>(Control())->SetPosition(
                static_cast<int>(std::trunc(panel.m_params->GetFloat(c.param) * c.scale)));
    }

    // ---- Number edits ----
    TControl* Make(const PanelIntEditControl&, TWinControl* parent, int min, int max) const
    {
        auto* edit = Made<TIntEdit>(parent);
        Place(edit);
        edit->SetMin(min);
        edit->SetMax(max);
        // The starting point for the comparison in Takes, read back from the edit once its limits
        // are set.
        panel.m_editPositions[i] = edit->Position();
        edit->OnChange = Changed();
        return edit;
    }
    std::int64_t Value(const PanelIntEditControl& c) const
    {
        // Widened to 64 bits before the product, so a large number times its scale cannot overflow
        // an int. At scale 100 an edit showing 30 gives 3000.
        return static_cast<std::int64_t>(static_cast<TIntEdit*>(Control())->Position()) * c.scale;
    }
    void Show(const PanelIntEditControl& c, int shown) const
    {
        auto* edit = static_cast<TIntEdit*>(Control());
        // The scale must not be 0. The division drops the remainder: 2550 at scale 100 shows 25,
        // and the parameter keeps 2550 until the user enters another number.
        edit->SetPosition(shown / c.scale);
        // SetPosition may have run the handler, but RowChanged leaves before Takes while loading
        // or mirroring. The number now shown has to be noted here, or the next change would be
        // compared with an old one.
        panel.m_editPositions[i] = edit->Position();
    }
    // A text that is no number puts the edit back on the number it showed and still raises the
    // change: only a number that differs from the one shown before is an edit.
    bool Takes(const PanelIntEditControl& c) const
    {
        // The remembered number moves on even when the change is refused. If 5 becomes 7 and the
        // Modified rule turns it down, 7 is the number the next change is compared with.
        const int position = static_cast<TIntEdit*>(Control())->Position();
        const bool same = position == panel.m_editPositions[i];
        panel.m_editPositions[i] = position;
        return !(same || (c.rule == PanelEditRule::Modified && !static_cast<TCustomEdit*>(Control())->Modified()));
    }
    TControl* Make(const PanelFloatEditControl& c, TWinControl* parent, int min, int max) const
    {
        auto* edit = Made<TFloatEdit>(parent);
        Place(edit);
        // The whole-number range from RowRange stands where the row has no parameter; with one,
        // the parameter object is asked for the range with its fractions.
        double low = min;
        double high = max;
        if (c.param >= 0)
            panel.m_params->FloatRange(c.param, low, high);
        edit->SetMin(static_cast<float>(low));
        edit->SetMax(static_cast<float>(high));
        edit->OnChange = Changed();
        return edit;
    }
    void Show(const PanelFloatEditControl& c, int) const
    {
        if (c.param >= 0)
            static_cast<TFloatEdit*>(Control())->SetPosition(static_cast<float>(panel.m_params->GetFloat(c.param)));
    }
    TControl* Make(const PanelTextEditControl&, TWinControl* parent, int, int) const
    {
        auto* edit = Made<TEdit>(parent);
        Place(edit);
        edit->OnChange = Changed();
        return edit;
    }
    // No limits are set on this edit when it is made; the typed text is checked against the row's
    // range only in RowChanged.
    void Show(const PanelTextEditControl&, int shown) const { static_cast<TEdit*>(Control())->SetText(IntToStr(shown)); }

    // ---- Buttons and lists ----
    TControl* Make(const PanelCheckControl& c, TWinControl* parent, int, int) const
    {
        auto* box = Made<TCheckBox>(parent);
        Place(box);
        box->SetCaption(PanelBuilderText(c.text));
        box->OnClick = Changed();
        return box;
    }
    std::int64_t Value(const PanelCheckControl&) const { return static_cast<TCheckBox*>(Control())->Checked() ? 1 : 0; }
    void Show(const PanelCheckControl&, int shown) const { static_cast<TCheckBox*>(Control())->SetChecked(shown != 0); }
    TControl* Make(const PanelComboControl& c, TWinControl* parent, int, int) const
    {
        auto* combo = Made<TComboBox>(parent);
        combo->SetStyle(csDropDownList);
        Place(combo);
        // One item per line, added one by one.
        for (const std::string& line : PanelBuilderLines(c.text))
            combo->Items()->Add(line.c_str());
        // The open list's length, when the row gives one.
        if (c.dropDown > 0)
            combo->SetDropDownCount(c.dropDown);
        combo->OnChange = Changed();
        return combo;
    }
    // The value is the item's index, so the order of the lines in the string table is part of what
    // gets stored: the first line is 0, the second 1. With nothing chosen it is -1, which Takes
    // refuses.
    std::int64_t Value(const PanelComboControl&) const { return static_cast<TComboBox*>(Control())->ItemIndex(); }
    void Show(const PanelComboControl&, int shown) const { static_cast<TComboBox*>(Control())->SetItemIndex(shown); }
    bool Takes(const PanelComboControl& c) const { return Value(c) >= 0; }
    TControl* Make(const PanelRadioGroupControl& c, TWinControl* parent, int, int) const
    {
        auto* group = Made<TRadioGroup>(parent);
        Place(group);
        // The frame's caption, when the row gives one.
        if (c.caption)
            group->SetCaption(LoadGStr(c.caption).c_str());
        for (const std::string& line : PanelBuilderLines(c.text))
            group->Items()->Add(line.c_str());
        // The first item is selected before the handler is attached, so this default is not stored
        // in the parameter.
        group->SetItemIndex(0);
        group->OnClick = Changed();
        return group;
    }
    std::int64_t Value(const PanelRadioGroupControl&) const { return static_cast<TRadioGroup*>(Control())->ItemIndex(); }
    void Show(const PanelRadioGroupControl&, int shown) const { static_cast<TRadioGroup*>(Control())->SetItemIndex(shown); }
    bool Takes(const PanelRadioGroupControl& c) const { return Value(c) >= 0; }
    TControl* Make(const PanelRadioControl& c, TWinControl* parent, int, int) const
    {
        auto* radio = Made<TRadioButton>(parent);
        Place(radio);
        radio->SetCaption(PanelBuilderText(c.text));
        radio->OnClick = Changed();
        return radio;
    }
    // Several radio rows share one parameter and each brings its own fixed value; the one that is
    // checked decides what is stored.
    std::int64_t Value(const PanelRadioControl& c) const { return c.value; }
    void Show(const PanelRadioControl& c, int shown) const
    {
        // Only ever checks a button. The others go off because radio buttons of one parent exclude
        // each other, and a value that no button carries leaves the group as it stands.
        if (shown == c.value)
            static_cast<TRadioButton*>(Control())->SetChecked(true);
    }
    // Only the button that became checked stores.
    bool Takes(const PanelRadioControl&) const { return static_cast<TRadioButton*>(Control())->Checked(); }
    TControl* Make(const PanelSpeedControl& c, TWinControl* parent, int, int) const
    {
        auto* button = Made<TSpeedButton>(parent);
        Place(button);
        // Speed buttons with the same group index other than 0 release each other when one is
        // pressed, which lets a set of them work like radio buttons.
        button->SetGroupIndex(c.group);
        TBitmap glyph;
        // The row's value is also the corner drawn on the button, so changing the values of such
        // rows changes their pictures.
        DrawPanelCornerGlyph(glyph, c.value);
        button->SetGlyph(glyph);
        button->OnClick = Changed();
        return button;
    }
    std::int64_t Value(const PanelSpeedControl& c) const { return c.value; }
    void Show(const PanelSpeedControl& c, int shown) const
    {
        if (shown == c.value)
            static_cast<TSpeedButton*>(Control())->SetDown(true);
    }
    bool Takes(const PanelSpeedControl&) const { return static_cast<TSpeedButton*>(Control())->Down(); }
    TControl* Make(const PanelColorControl&, TWinControl* parent, int, int) const
    {
        auto* button = Made<TBitBtn>(parent);
        Place(button);
        TBitmap glyph;
        // A grey frame around a black field, there until a colour is shown. PaintSwatch copies
        // this glyph before painting into it, so the size chosen here is the one it works with.
        glyph.SetWidth(25);
        glyph.SetHeight(17);
        glyph.Canvas()->Brush()->SetColor(static_cast<TColor>(0x00C0C0C0));
        glyph.Canvas()->FillRect(TRect(0, 0, 25, 17));
        glyph.Canvas()->Brush()->SetColor(static_cast<TColor>(0));
        glyph.Canvas()->FillRect(TRect(2, 1, 23, 16));
        button->SetGlyph(glyph);
        TablePanel* p = &panel;
        const std::size_t at = i;
        // Goes to ColorClicked and not to RowChanged: the click carries no value, the colour has
        // yet to be picked.
        button->OnClick = [p, at](TObject*) { p->ColorClicked(at); };
        return button;
    }
    // The value passed is ignored, as PaintSwatch reads the colour from the parameters. They must
    // be set before this is called.
    void Show(const PanelColorControl&, int) const { panel.PaintSwatch(i); }
    TControl* Make(const PanelDialControl&, TWinControl* parent, int, int) const
    {
        auto* dial = Made<TDirectionControl>(parent);
        Place(dial);
        dial->OnChange = Changed();
        return dial;
    }
    std::int64_t Value(const PanelDialControl&) const
    {
        // A full turn and none are stored alike: 36000 gives 0 and 36100 gives 100.
        return static_cast<TDirectionControl*>(Control())->GetDirection() % 36000;
    }
    void Show(const PanelDialControl&, int shown) const { static_cast<TDirectionControl*>(Control())->SetDirection(shown); }

    // The kinds without a value, a way to show one or a test of a change store nothing and show
    // nothing.
    template <class K>
    std::int64_t Value(const K&) const
    {
        // The compiler prefers an overload for the exact kind to these templates. A new kind that
        // forgets its own Value or Show still compiles and ends up here, reading 0 and showing
        // nothing; a missing Make does not compile, as it has no such fallback.
        return 0;
    }
    template <class K>
    void Show(const K&, int) const
    {
    }
    template <class K>
    bool Takes(const K&) const
    {
        // Check boxes, plain bars and dials come here, so each change they raise outside a load is
        // stored.
        return true;
    }
};

// ---- TablePanel ---------------------------------------------------------------------------------

TablePanel::TablePanel(InternEffect& effect, std::unique_ptr<PanelParams> params, const PanelSpec& spec)
    : InternEffectPanel(nullptr, effect), m_spec(spec), m_params(std::move(params))
{
    // The derived part of the panel does not exist yet, so only controls are made here; values and
    // the AfterLoad hook wait for LoadControls. m_params is already set, which Build needs for the
    // ranges.
    Build();
}

TablePanel::~TablePanel() = default;

void TablePanel::Build()
{
    SetClientWidth(m_spec.clientWidth);
    SetClientHeight(m_spec.clientHeight);
    SetCaption(m_spec.caption ? AnsiString(LoadGStr(m_spec.caption).c_str()) : AnsiString(GetEffect().GetName().c_str()));
    // Both lists get their full size before the first row is made, since making a row writes to
    // its slot and looks up its parent's. A null slot means a row not made yet or a custom one not
    // adopted, so loops over m_controls have to accept null.
    m_controls.assign(m_spec.rows.size(), nullptr);
    m_editPositions.assign(m_spec.rows.size(), 0);
    // Rows are made in table order, so a parent's row has to stand before the rows inside it.
    for (std::size_t i = 0; i < m_spec.rows.size(); ++i)
        MakeRow(i);
    // A tab order is a place among siblings, so it is given in a second pass, when the siblings
    // are there.
    for (std::size_t i = 0; i < m_spec.rows.size(); ++i) {
        auto* control = dynamic_cast<TWinControl*>(m_controls[i]);
        if (control && m_spec.rows[i].tabOrder >= 0)
            control->SetTabOrder(m_spec.rows[i].tabOrder);
    }
    FitTexts();
}

// Makes room for captions wider than their boxes: a check box grows or wraps, a right-aligned
// label grows to the left, another label pushes the fields beside it. Rows are taken in table
// order and each sees what the earlier ones moved. It needs the final captions, fonts and parents,
// so it runs last in Build.
void TablePanel::FitTexts()
{
    for (std::size_t i = 0; i < m_spec.rows.size(); ++i) {
        TControl* control = m_controls[i];
        TWinControl* parent = control ? control->Parent() : nullptr;
        // (A sheet not yet laid out has no width to fit into.)
        if (!parent || parent->ClientWidth() <= 0)
            continue;
        // A bitmap of one pixel is enough to get a canvas for measuring; the control's own font
        // has to be put into it, as the widths depend on it.
        TBitmap measure(1, 1);
        measure.Canvas()->Font()->Assign(*control->Font());
        if (auto* box = dynamic_cast<TCheckBox*>(control)) {
            const int text = measure.Canvas()->TextWidth(box->Caption());
            const int needed = TCheckBox::CaptionLeft + text + 2;
            const int room = parent->ClientWidth() - box->Left() - 2;
            // As designed where the caption fits, never past the parent's edge.
            const int width = std::max(needed, std::min(box->Width(), room));
            // With a room of 200 and a box 120 wide, a caption needing 150 widens the box to 150,
            // while one needing 250 goes on to be wrapped. A box of 220 whose caption needs 150 is
            // cut back to 200.
            if (width <= room) {
                box->SetWidth(width);
                continue;
            }
            // Broken into lines within the room, from the top; the rows below make way.
            RECT lines{0, 0, room - TCheckBox::CaptionLeft, 0};
            const AnsiString caption = box->Caption();
            // DT_CALCRECT draws nothing: it wraps the text at the rectangle's width and returns
            // the height in `bottom`. DT_NOPREFIX makes an ampersand count as a character.
            DrawTextA(measure.Canvas()->Handle(), caption.c_str(), caption.Length(), &lines,
                      DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
            const int height = std::max<int>(box->Height(), lines.bottom + 2);
            const int extra = height - box->Height();
            box->SetWordWrap(true);
            box->SetBounds(box->Left(), box->Top(), room, height);
            // The limit is one pixel below the box's top, so the box itself and whatever starts
            // level with it stay in place.
            if (extra > 0)
                GrowBelow(parent, box->Top() + 1, extra);
            continue;
        }
        const auto* label = m_spec.rows[i].As<PanelLabelControl>();
        auto* shown = dynamic_cast<TLabel*>(control);
        if (!label || !shown || shown->WordWrap())
            continue;
        const int text = measure.Canvas()->TextWidth(shown->Caption());
        if (label->right) {
            // A label ending at its field grows to the left.
            const int right = shown->Left() + shown->Width();
            // The right edge is held: left 50, width 40 and a text of 60 give left 30 and width
            // 60. At the parent's left edge the growth stops, so left 10 with the same sizes gives
            // 0 and 50.
            if (shown->Width() < text) {
                shown->SetAutoSize(false);
                const int left = std::max(0, right - text);
                shown->SetBounds(left, shown->Top(), right - left, shown->Height());
            }
            continue;
        }
        // A field that starts right of the label on its line, before the text's end, starts after
        // the text; it keeps its width where the line has room for it, else its right edge.
        const int after = shown->Left() + text + 4;
        // Here the overlap is measured against the label's height alone, so a tall field beside a
        // low label still counts as on its line.
        const auto onLine = [shown](const TControl* other) {
            const int overlap = std::min(shown->Top() + shown->Height(), other->Top() + other->Height()) -
                                std::max(shown->Top(), other->Top());
            return overlap * 2 >= shown->Height();
        };
        for (int c = 0; c < parent->ControlCount(); ++c) {
            TControl* field = parent->Controls(c);
            // Other labels are never pushed, and a field that comes no more than two pixels too
            // early is left where it is.
            if (field == shown || dynamic_cast<TLabel*>(field) || field->Left() <= shown->Left() ||
                field->Left() >= after - 2 || !onLine(field))
                continue;
            const int right = field->Left() + field->Width();
            int limit = parent->ClientWidth() - 2;
            // Looks for the nearest control to the right on the same line; the field has to end
            // four pixels before it.
            for (int n = 0; n < parent->ControlCount(); ++n) {
                const TControl* next = parent->Controls(n);
                if (next != field && next->Left() >= right && onLine(next))
                    limit = std::min(limit, next->Left() - 4);
            }
            const int newRight = std::max(right, std::min(after + field->Width(), limit));
            // Label at 8 with a text of 60: `after` is 72. A field at 60, 50 wide, with a
            // neighbour at 118 may reach 114, so it goes to 72 and shrinks to 42. Without the
            // neighbour, and with room in the parent, it keeps its 50 and ends at 122.
            field->SetBounds(after, field->Top(), std::max(1, newRight - after), field->Height());
        }
        if (shown->Width() < text) {
            // AutoSize goes off so that the width set here stays. The fields were moved first,
            // using the measured text and not the label's width.
            shown->SetAutoSize(false);
            shown->SetWidth(text);
        }
    }
    // Follows the row loop because it compares the fields at the places that loop has given them.
    FitFields();
}

void TablePanel::FitFields()
{
    // Beside each other: sharing at least half the height of the lower one.
    const auto onLine = [](const TControl* a, const TControl* b) {
        const int shared = std::min(a->Top() + a->Height(), b->Top() + b->Height()) - std::max(a->Top(), b->Top());
        return shared * 2 >= std::min(a->Height(), b->Height());
    };
    // A number field too narrow for the ends of its range (sizes up to four digits) grows to the
    // left by what it lacks.
    for (TControl* control : m_controls) {
        std::vector<AnsiString> widest;
        if (auto* whole = dynamic_cast<TIntEdit*>(control)) {
            // A range of 0 to 100000 is measured as "0" and "9999", one of -5 to 255 as "-5" and
            // "255"; both ends count because a minus sign can make the lower one the wider.
            for (int v : {std::max(whole->Min(), -999), std::min(whole->Max(), 9999)})
                widest.emplace_back(std::to_string(v).c_str());
        } else if (auto* real = dynamic_cast<TFloatEdit*>(control)) {
            for (float v : {real->Min(), real->Max()})
                widest.push_back(TFloatEdit::FormatValue(std::clamp(v, -999.0f, 9999.0f)));
        }
        if (widest.empty())
            continue;
        TBitmap measure(1, 1);
        measure.Canvas()->Font()->Assign(*control->Font());
        int text = 0;
        for (const AnsiString& value : widest)
            text = std::max(text, measure.Canvas()->TextWidth(value));
        // The cast holds because only the two edit kinds put anything into `widest`. With a text
        // of 30 in a client width of 26 the lack is 6: the left edge moves 6 to the left and the
        // right one stays, unless the parent's edge stops it.
        const int lack = text - (static_cast<TWinControl*>(control)->ClientWidth() - 2);
        if (lack > 0)
            control->SetBounds(std::max(0, control->Left() - lack), control->Top(), control->Width() + lack,
                               control->Height());
    }
    // A horizontal bar ends where a field beside its right half on its line begins.
    for (TControl* control : m_controls) {
        auto* bar = dynamic_cast<TTrackBar*>(control);
        if (!bar || !bar->Parent() || bar->Orientation() != trHorizontal)
            continue;
        int right = bar->Left() + bar->Width();
        for (int c = 0; c < bar->Parent()->ControlCount(); ++c) {
            const TControl* field = bar->Parent()->Controls(c);
            // Only windowed controls count, so a label never shortens a bar. The fields have
            // already grown to the left by now, which is why this loop comes second. A bar from 10
            // to 110 with a field at 104 ends up 94 wide.
            if (field != bar && dynamic_cast<const TWinControl*>(field) &&
                field->Left() > bar->Left() + bar->Width() / 2 && field->Left() < right && onLine(bar, field))
                right = field->Left();
        }
        if (right < bar->Left() + bar->Width())
            bar->SetWidth(std::max(1, right - bar->Left()));
    }
    // A horizontal bar whose edge runs a few pixels into the label or field above or below it
    // (its margin over their text) gives those pixels up.
    constexpr int kMargin = 4;
    for (TControl* control : m_controls) {
        auto* bar = dynamic_cast<TTrackBar*>(control);
        if (!bar || !bar->Parent() || bar->Orientation() != trHorizontal)
            continue;
        int top = bar->Top();
        int bottom = bar->Top() + bar->Height();
        for (int c = 0; c < bar->Parent()->ControlCount(); ++c) {
            const TControl* other = bar->Parent()->Controls(c);
            // Hidden controls, bevels and those with no column in common with the bar are passed
            // over. The bars' widths are final by this loop, so the test for common columns uses
            // the right ones.
            if (other == bar || !other->Visible() || dynamic_cast<const TBevel*>(other) ||
                std::min(other->Left() + other->Width(), bar->Left() + bar->Width()) <= std::max(other->Left(), bar->Left()))
                continue;
            const int otherBottom = other->Top() + other->Height();
            // Overlaps of more than kMargin are left alone. A bar from 40 to 70 with a label
            // starting at 67 ends at 67; a label above it that ends at 42 moves its top to 42,
            // leaving a height of 25.
            if (other->Top() > bar->Top() && other->Top() < bottom && bottom - other->Top() <= kMargin)
                bottom = other->Top();
            if (otherBottom < bar->Top() + bar->Height() && otherBottom > top && otherBottom - bar->Top() <= kMargin)
                top = otherBottom;
        }
        if (top != bar->Top() || bottom != bar->Top() + bar->Height())
            bar->SetBounds(bar->Left(), top, bar->Width(), std::max(1, bottom - top));
    }
}

// `y` is in the parent's own coordinates. Controls starting at or below it move down, the parent
// grows by the same amount, and the step repeats outwards until the panel itself has grown.
void TablePanel::GrowBelow(TWinControl* parent, int y, int extra)
{
    for (int c = 0; c < parent->ControlCount(); ++c) {
        TControl* below = parent->Controls(c);
        if (below->Top() >= y)
            below->SetTop(below->Top() + extra);
    }
    if (parent == this) {
        SetClientHeight(ClientHeight() + extra);
        return;
    }
    parent->SetHeight(parent->Height() + extra);
    // The height already includes `extra`, so taking it off gives the old bottom edge. A box at 20
    // that grew from 100 to 113 calls with 120, and a control at 120 in the outer parent moves to
    // 133.
    if (TWinControl* outer = parent->Parent())
        GrowBelow(outer, parent->Top() + parent->Height() - extra, extra);
}

// The first row of that name wins, and the number of rows stands for "not found", which callers
// must test before indexing. The name must not be null, as strcmp reads it.
std::size_t TablePanel::RowIndex(const char* name) const
{
    for (std::size_t i = 0; i < m_spec.rows.size(); ++i)
        if (std::strcmp(m_spec.rows[i].name, name) == 0)
            return i;
    return m_spec.rows.size();
}

const PanelRow* TablePanel::FindRow(const char* name) const
{
    const std::size_t i = RowIndex(name);
    return i < m_spec.rows.size() ? &m_spec.rows[i] : nullptr;
}

void TablePanel::AdoptCustom(const char* name, TControl* control)
{
    // Ignored for an unknown name or a row of another kind. Parent, bounds and handlers of the
    // control are not touched here, so its maker has to set them.
    const std::size_t at = RowIndex(name);
    if (at >= m_spec.rows.size() || m_spec.rows[at].Kind() != PanelKind::Custom)
        return;
    m_controls[at] = control;
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < m_spec.rows.size(); ++i)
        if (m_spec.rows[i].tabOrder >= 0 && dynamic_cast<TWinControl*>(m_controls[i]))
            order.push_back(i);
    // Set from the lowest order upwards, so placing one control does not shift those already
    // placed. A stable sort keeps table order between equal numbers, which occur when rows sit in
    // different parents.
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return m_spec.rows[a].tabOrder < m_spec.rows[b].tabOrder; });
    for (const std::size_t i : order)
        static_cast<TWinControl*>(m_controls[i])->SetTabOrder(m_spec.rows[i].tabOrder);
}

TControl* TablePanel::Control(const char* name) const
{
    return ControlAt(RowIndex(name));
}

void TablePanel::RowRange(std::size_t row, int& min, int& max) const
{
    const PanelRow& r = m_spec.rows[row];
    const PanelRange* range = r.Range();
    min = range ? range->min : 0;
    max = range ? range->max : 0;
    const bool own = range && range->own;
    const auto* edit = r.As<PanelIntEditControl>();
    // Range is called for its effect on min and max whatever the row's kind, so it has to stay
    // ahead of the edit tests. A range of 0 to 1000 becomes 0 to 100 for an edit of scale 10. A
    // range marked `own` is used undivided, in the control's units.
    if (!own && r.HasParam() && m_params->Range(r.Param(), min, max) && edit && edit->scale > 1) {
        min /= edit->scale;
        max /= edit->scale;
    }
    // A float bar's positions are the panel range times its scale.
    double low = 0;
    double high = 0;
    const auto* floatBar = r.As<PanelFloatBarControl>();
    // Rounded, not cut: 0.29 times 100 comes out just below 29 in floating point and would lose a
    // position. A range of 0.1 to 10 at scale 100 gives 10 to 1000.
    if (floatBar && !own && r.HasParam() && m_params->FloatRange(r.Param(), low, high)) {
        min = static_cast<int>(std::lround(low * floatBar->scale));
        max = static_cast<int>(std::lround(high * floatBar->scale));
    }
}

void TablePanel::MakeRow(std::size_t i)
{
    const PanelRow& row = m_spec.rows[i];
    TWinControl* parent = this;
    if (row.parent) {
        // A parent name that is unknown, not made yet or not a windowed control leaves the row
        // directly on the panel.
        if (auto* box = dynamic_cast<TWinControl*>(Control(row.parent)))
            parent = box;
    }
    int min = 0;
    int max = 0;
    RowRange(i, min, max);
    const RowControls controls{*this, i};
    m_controls[i] = std::visit([&](const auto& c) { return controls.Make(c, parent, min, max); }, row.control);
}

std::int64_t TablePanel::RowValue(std::size_t i) const
{
    // RowControls wants a panel it can write to, for making controls and for Takes; Value only
    // reads, so the const promise is kept.
    const RowControls controls{const_cast<TablePanel&>(*this), i};
    return std::visit([&](const auto& c) { return controls.Value(c); }, m_spec.rows[i].control);
}

void TablePanel::ShowRow(std::size_t i, std::int64_t value)
{
    // The difference from SetRow: the handler still fires but RowChanged returns at once, so
    // showing a value cannot store it or start another round between rows of one parameter.
    PanelBuilderFlag mirror(m_mirroring);
    SetRow(i, value);
}

void TablePanel::SetRow(std::size_t i, std::int64_t value)
{
    // Parameters are 64 bits wide and controls take an int: 3000000000 is shown as 2147483647 and
    // does not wrap to a negative number.
    const int shown = static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    const RowControls controls{*this, i};
    std::visit([&](const auto& c) { controls.Show(c, shown); }, m_spec.rows[i].control);
}

void TablePanel::PaintSwatch(std::size_t i)
{
    auto* button = dynamic_cast<TBitBtn*>(m_controls[i]);
    if (!button || !m_spec.rows[i].HasParam())
        return;
    const auto colour = static_cast<std::uint32_t>(m_params->Get(m_spec.rows[i].Param()));
    TBitmap glyph;
    // Painted on a copy that is then set as the glyph again. The mask below keeps the top byte of
    // the stored value out of the swatch.
    glyph.Assign(*button->Glyph());
    PaintColorSwatch(glyph, colour & 0xFFFFFFu);
    button->SetGlyph(glyph);
}

// IsLoading() has to be true while this runs: SetRow lets the handlers through, and RowChanged
// would otherwise store each value and report a change.
void TablePanel::LoadControls()
{
    for (std::size_t i = 0; i < m_spec.rows.size(); ++i) {
        const PanelRow& row = m_spec.rows[i];
        // The handlers run (and store nothing while loading): the rows the load leaves follow.
        if (row.HasParam() && row.Loaded() && m_params->Has(row.Param()))
            SetRow(i, m_params->Get(row.Param()));
    }
    // Comes last so that a derived panel finds the loaded rows already showing their values.
    AfterLoad();
}

void TablePanel::RowChanged(std::size_t i)
{
    // Tested before loading, so a row shown by ShowRow during a load does not set off rows in
    // turn.
    if (m_mirroring || i >= m_spec.rows.size())
        return;
    const PanelRow& row = m_spec.rows[i];
    if (!row.HasParam())
        return;
    if (IsLoading()) {
        // Controls the load leaves follow this one's value.
        const std::int64_t value = RowValue(i);
        // Rows the load does set are left out, as LoadControls gives them their value itself.
        for (std::size_t j = 0; j < m_spec.rows.size(); ++j)
            if (j != i && !m_spec.rows[j].Loaded() && row.SameParam(m_spec.rows[j]))
                ShowRow(j, value);
        return;
    }
    // Float rows take their own path because Value gives only whole numbers, and for a float edit
    // just the 0 of the fallback.
    if (row.As<PanelFloatEditControl>() || row.As<PanelFloatBarControl>()) {
        StoreFloatRow(i);
        return;
    }
    std::int64_t value = 0;
    if (const auto* edit = row.As<PanelTextEditControl>()) {
        // The repair written back into the edit raises its change again: that one stores nothing.
        int typed = 0;
        bool modified = false;
        {
            PanelBuilderFlag reading(m_mirroring);
            int min = 0;
            int max = 0;
            RowRange(i, min, max);
            modified = ReadIntEdit(static_cast<TEdit*>(m_controls[i]), typed, min, max, edit->def);
        }
        if (!modified)
            return;
        value = typed;
    } else {
        const RowControls controls{*this, i};
        if (!std::visit([&](const auto& c) { return controls.Takes(c); }, row.control))
            return;
        value = RowValue(i);
    }
    m_params->Set(row.Param(), value);
    // Read back and not taken from `value`, so the other rows show what the parameter really
    // holds. The changed row itself is left alone, which keeps the user's typing undisturbed.
    const std::int64_t stored = m_params->Get(row.Param());
    for (std::size_t j = 0; j < m_spec.rows.size(); ++j)
        if (j != i && row.SameParam(m_spec.rows[j]))
            ShowRow(j, stored);
    // The sibling rows are up to date before the hook runs, and the change is reported last, when
    // panel and parameters agree.
    AfterStore(row);
    NotifyChanged();
}

void TablePanel::StoreFloatRow(std::size_t i)
{
    const PanelRow& row = m_spec.rows[i];
    // A float edit stores the number it shows after every change of its text; a bar its position
    // divided by its scale.
    if (row.As<PanelFloatEditControl>())
        m_params->SetFloat(row.Param(), static_cast<TFloatEdit*>(m_controls[i])->Position());
    else
        m_params->SetFloat(row.Param(), static_cast<TTrackBar*>(m_controls[i])->Position() *
                                            (1.0 / std::max(row.As<PanelFloatBarControl>()->scale, 1)));
    // The number passed serves the whole-number rows; float rows ignore it and read the parameter
    // with its fraction. A bar at 125 with scale 100 has stored 1.25, and a float edit beside it
    // shows that.
    for (std::size_t j = 0; j < m_spec.rows.size(); ++j)
        if (j != i && row.SameParam(m_spec.rows[j]))
            ShowRow(j, m_params->Get(row.Param()));
    AfterStore(row);
    NotifyChanged();
}

void TablePanel::ColorClicked(std::size_t i)
{
    // A click does not pass through RowChanged, so the loading test has to be made here again.
    if (IsLoading() || i >= m_spec.rows.size())
        return;
    const PanelRow& row = m_spec.rows[i];
    const auto* colour = row.As<PanelColorControl>();
    if (!colour || !row.HasParam())
        return;
    const auto current = static_cast<std::uint32_t>(m_params->Get(row.Param()));
    std::uint32_t chosen = 0;
    // Leaving the picker without a colour ends here, with nothing stored and no change reported.
    if (!PickColor(current & 0xFFFFFFu, chosen))
        return;
    // The alpha byte the row asks for goes with the chosen colour.
    const std::uint32_t stored = (chosen & 0xFFFFFFu) | (static_cast<std::uint32_t>(colour->alpha & 0xFF) << 24);
    // With a row alpha of 255 the colour 0x123456 is stored as 0xFF123456. It has to be stored
    // before the repaint below, which reads it from the parameters.
    m_params->Set(row.Param(), stored);
    if (colour->reloadAll)
        UpdateControls();
    else
        PaintSwatch(i);
    AfterStore(row);
    NotifyChanged();
}
