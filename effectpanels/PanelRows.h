// An effect's panel as data: one row per control with its name and place, the box, pages or sheet
// it stands in, its tab order and, by its kind, the fields of that kind alone: the parameter it
// writes (its place in the effect's table), its string-table text, its edit rule, a range of its
// own where it differs from the parameter's panel range … TablePanel (PanelBuilder.h) makes the
// controls from the rows; the effect declares only its parameters (effects/ParamEffect.h).
//
// A row names its parameter by the record's member (PanelRowMaker<P>), which the compiler checks
// against the record; the row keeps the parameter's place in the effect's table. A member that has
// no entry in the table stops the program where the rows are made. A setter a kind has no field
// for does not compile (a colon on a bar, ticks on a label).
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "effects/OwnParams.h"
#include "effects/ParamEffect.h"

// The kinds of rows, in the order of PanelControl's alternatives.
enum class PanelKind {
    Label,       // text or literal; `right` aligns it to the right edge of its box
    Bar,         // horizontal track bar
    VertBar,     // vertical track bar, 0 at the top
    IntEdit,     // whole-number edit; shows value / scale and stores typed value x scale
    CheckBox,    // stores whether it is ticked
    ComboList,   // drop-down list of the text's lines; stores the item index
    RadioGroup,  // radio group of the text's lines; stores the item index
    Radio,       // radio button; stores `value` when it becomes checked
    SpeedButton, // speed button of group `group`; stores `value` when the user puts it down
    GroupBox,    // a frame that other rows name as their parent
    ColorButton, // bitmap button with a colour swatch; the colour dialog's answer is stored
    Memo,        // read-only borderless memo showing the text's lines
    Dial,        // direction dial in hundredths of a degree; stores its direction modulo 36000
    // Decimal parameters: an edit of the value with two decimals in the parameter's panel range,
    // and a bar that stands at trunc(value x scale) and stores position / scale.
    FloatEdit,
    FloatBar,
    Pages, // a page control; its sheets name it as their parent
    Sheet, // a tab sheet of the Pages row named as its parent, the text on its tab; the first one
           // made is shown; rows placed on it name it as their parent
    // A plain edit: a text out of its range becomes the limit, one that is no number becomes `def`
    // (the default); the text is rewritten and the repaired value stored like a typed one.
    TextEdit,
    // A place for a control the panel's own code makes: built as nothing; the panel finds its row
    // by name, makes the control there and hands it over (TablePanel::AdoptCustom).
    Custom,
};

enum class PanelEditRule { Modified, EveryChange };

// What every row has: the name its control is found by, its place, the GroupBox, Pages or Sheet
// row it stands in (null: the panel) and its tab order (-1: creation order).
struct PanelPlace {
    const char* name = "";
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    const char* parent = nullptr;
    int tabOrder = -1;
};

// What a row that writes a parameter has besides: the parameter's place in the effect's table (-1:
// none) and whether the load sets it (false: it follows its parameter's loaded control).
struct PanelBinding {
    int param = -1;
    bool loaded = true;
};

// A range of the row's own instead of its parameter's panel range.
struct PanelRange {
    bool own = false;
    int min = 0;
    int max = 0;
};

// ---- The fields of each kind ----

struct PanelLabelControl {
    int text = 0;                  // string number (0: none)
    const char* literal = nullptr; // a text shown as it stands
    bool colon = false;            // one colon added to the text
    bool right = false;            // right-aligned
    bool widen = false;            // sized to the text, then given the row's width (the height still follows the text)
    // The box is set after the text and AutoSize stays on, so the box holds (an auto-sized text would
    // take its own width and height) until the text changes.
    bool boxAfterText = false;
};
struct PanelBarControl : PanelBinding {
    PanelRange range;
    int frequency = 0; // ticks every so many (0: no tick marks)
    int pageSize = 0;  // 0: the bar's own
    int lineSize = 0;  // the arrow keys' step (0: the bar's own)
};
struct PanelVertBarControl : PanelBarControl {};
struct PanelIntEditControl : PanelBinding {
    PanelRange range;
    int scale = 1; // shown = stored / scale
    PanelEditRule rule = PanelEditRule::Modified;
};
struct PanelCheckControl : PanelBinding {
    int text = 0;
};
struct PanelComboControl : PanelBinding {
    int text = 0;     // the items, one a line
    int dropDown = 0; // how many items the open list shows (0: the list's own)
};
struct PanelRadioGroupControl : PanelBinding {
    int text = 0;    // the items, one a line
    int caption = 0; // the frame's caption (0: none)
};
struct PanelRadioControl : PanelBinding {
    int text = 0;
    int value = 0; // what it stores
};
struct PanelSpeedControl : PanelBinding {
    int group = 0;
    int value = 0; // what it stores, and the corner its picture turns (2 top left, 0 top right, 1 bottom right, 3 bottom left)
};
struct PanelGroupControl {
    int text = 0;
};
struct PanelColorControl : PanelBinding {
    int alpha = 0;          // the alpha byte stored with the colour
    bool reloadAll = false; // reload every control after a pick
};
struct PanelMemoControl {
    int text = 0; // the lines
};
struct PanelDialControl : PanelBinding {};
struct PanelFloatEditControl : PanelBinding {};
struct PanelFloatBarControl : PanelBinding {
    PanelRange range; // in positions
    int scale = 1;    // positions per unit of the value
    int frequency = 0;
    int pageSize = 0;
    int lineSize = 0;
};
struct PanelPagesControl {
    bool multiLine = false; // the tabs wrap into rows instead of scrolling
};
struct PanelSheetControl {
    int text = 0; // the tab's text
};
struct PanelTextEditControl : PanelBinding {
    PanelRange range;
    int def = 0; // what a text that is no number becomes
};
// What the panel's code reads of the place of a control it makes.
struct PanelCustomControl : PanelBinding {
    int text = 0;     // the string its code shows on it, if any
    int own = -1;     // the place in the effect's own members of the one the control writes (-1: none)
    int ownHigh = -1; // two-marker controls: the member their high marker writes (-1: none)
    PanelRange range;
    int frequency = 0;
    double floatMin = 0; // a float edit's own range
    double floatMax = 0;
};

// In the order of PanelKind.
using PanelControl =
    std::variant<PanelLabelControl, PanelBarControl, PanelVertBarControl, PanelIntEditControl, PanelCheckControl,
                 PanelComboControl, PanelRadioGroupControl, PanelRadioControl, PanelSpeedControl, PanelGroupControl,
                 PanelColorControl, PanelMemoControl, PanelDialControl, PanelFloatEditControl, PanelFloatBarControl,
                 PanelPagesControl, PanelSheetControl, PanelTextEditControl, PanelCustomControl>;

// A row being written: its place and the fields of its kind K, with the setters that kind has.
template <class K>
struct PanelRowOf : PanelPlace {
    K control;

    PanelRowOf(const PanelPlace& place, const K& fields) : PanelPlace(place), control(fields) {}

    PanelRowOf& In(const char* box)
    {
        parent = box;
        return *this;
    }
    PanelRowOf& Tab(int order)
    {
        tabOrder = order;
        return *this;
    }
    // The load leaves the control; it follows its parameter's loaded control.
    PanelRowOf& NotLoaded()
        requires std::is_base_of_v<PanelBinding, K>
    {
        control.loaded = false;
        return *this;
    }
    PanelRowOf& Range(int lo, int hi)
        requires requires(K k) { k.range; }
    {
        control.range = PanelRange{true, lo, hi};
        return *this;
    }
    PanelRowOf& Ticks(int every)
        requires requires(K k) { k.frequency; }
    {
        control.frequency = every;
        return *this;
    }
    PanelRowOf& Page(int size)
        requires requires(K k) { k.pageSize; }
    {
        control.pageSize = size;
        return *this;
    }
    PanelRowOf& Line(int step)
        requires requires(K k) { k.lineSize; }
    {
        control.lineSize = step;
        return *this;
    }
    PanelRowOf& Scale(int by)
        requires requires(K k) { k.scale; }
    {
        control.scale = by;
        return *this;
    }
    PanelRowOf& Every()
        requires std::is_same_v<K, PanelIntEditControl>
    {
        control.rule = PanelEditRule::EveryChange;
        return *this;
    }
    PanelRowOf& Text(int number)
        requires requires(K k) { k.text; }
    {
        control.text = number;
        return *this;
    }
    PanelRowOf& Colon()
        requires std::is_same_v<K, PanelLabelControl>
    {
        control.colon = true;
        return *this;
    }
    PanelRowOf& Right()
        requires std::is_same_v<K, PanelLabelControl>
    {
        control.right = true;
        return *this;
    }
    // Sized to the text, then widened to `to`.
    PanelRowOf& Widen(int to)
        requires std::is_same_v<K, PanelLabelControl>
    {
        control.widen = true;
        width = to;
        return *this;
    }
    PanelRowOf& BoxAfterText(int boxWidth, int boxHeight)
        requires std::is_same_v<K, PanelLabelControl>
    {
        control.boxAfterText = true;
        width = boxWidth;
        height = boxHeight;
        return *this;
    }
    PanelRowOf& Caption(int text)
        requires std::is_same_v<K, PanelRadioGroupControl>
    {
        control.caption = text;
        return *this;
    }
    PanelRowOf& DropDown(int items)
        requires std::is_same_v<K, PanelComboControl>
    {
        control.dropDown = items;
        return *this;
    }
    PanelRowOf& Alpha(int byte)
        requires std::is_same_v<K, PanelColorControl>
    {
        control.alpha = byte;
        return *this;
    }
    PanelRowOf& ReloadAll()
        requires std::is_same_v<K, PanelColorControl>
    {
        control.reloadAll = true;
        return *this;
    }
    PanelRowOf& MultiLine()
        requires std::is_same_v<K, PanelPagesControl>
    {
        control.multiLine = true;
        return *this;
    }
    PanelRowOf& FloatRange(double lo, double hi)
        requires std::is_same_v<K, PanelCustomControl>
    {
        control.floatMin = lo;
        control.floatMax = hi;
        return *this;
    }
};

// A row of a panel: its place and its kind's fields.
struct PanelRow : PanelPlace {
    PanelControl control;

    template <class K>
    PanelRow(const PanelRowOf<K>& row) : PanelPlace(row), control(std::in_place_type<K>, row.control)
    {
    }

    PanelKind Kind() const { return static_cast<PanelKind>(control.index()); }
    // The fields of kind K (null: the row is of another kind).
    template <class K>
    const K* As() const
    {
        return std::get_if<K>(&control);
    }
    // The parameter the row writes (-1: none, or a kind that writes none).
    int Param() const
    {
        return std::visit(
            [](const auto& c) {
                if constexpr (std::is_base_of_v<PanelBinding, std::decay_t<decltype(c)>>)
                    return c.param;
                else
                    return -1;
            },
            control);
    }
    // Whether the load sets the row's control.
    bool Loaded() const
    {
        return std::visit(
            [](const auto& c) {
                if constexpr (std::is_base_of_v<PanelBinding, std::decay_t<decltype(c)>>)
                    return c.loaded;
                else
                    return true;
            },
            control);
    }
    // The range of the kinds that have one (null: the kind has none).
    const PanelRange* Range() const
    {
        return std::visit(
            [](const auto& c) -> const PanelRange* {
                if constexpr (requires { c.range; })
                    return &c.range;
                else
                    return nullptr;
            },
            control);
    }
    bool HasParam() const { return Param() >= 0; }
    bool SameParam(const PanelRow& other) const { return HasParam() && Param() == other.Param(); }
};

// A panel: its window class name, caption, client size and rows.
struct PanelSpec {
    const char* className = "";
    int caption = 0; // string number; 0: the effect's name
    int clientWidth = 0;
    int clientHeight = 0;
    std::vector<PanelRow> rows;
};

// ---- Rows that write no parameter ----

template <class K>
PanelRowOf<K> MakePanelRow(const char* name, int left, int top, int width, int height, const K& fields = K{})
{
    return PanelRowOf<K>(PanelPlace{name, left, top, width, height}, fields);
}

inline PanelRowOf<PanelLabelControl> PanelLabel(const char* name, int left, int top, int text, int width = 0)
{
    PanelLabelControl label;
    label.text = text;
    return MakePanelRow(name, left, top, width, 15, label);
}

inline PanelRowOf<PanelLabelControl> PanelLiteral(const char* name, int left, int top, const char* literal)
{
    PanelLabelControl label;
    label.literal = literal;
    return MakePanelRow(name, left, top, 0, 15, label);
}

inline PanelRowOf<PanelGroupControl> PanelGroup(const char* name, int left, int top, int width, int height, int text)
{
    return MakePanelRow(name, left, top, width, height, PanelGroupControl{text});
}

inline PanelRowOf<PanelMemoControl> PanelMemo(const char* name, int left, int top, int width, int height, int text)
{
    return MakePanelRow(name, left, top, width, height, PanelMemoControl{text});
}

// A page control and its sheets.
inline PanelRowOf<PanelPagesControl> PanelPages(const char* name, int left, int top, int width, int height)
{
    return MakePanelRow<PanelPagesControl>(name, left, top, width, height);
}

inline PanelRowOf<PanelSheetControl> PanelSheet(const char* name, const char* pages, int text)
{
    return MakePanelRow(name, 0, 0, 0, 0, PanelSheetControl{text}).In(pages);
}

// A radio button and a drop-down list the panel's own code handles (they write no parameter).
inline PanelRowOf<PanelRadioControl> PanelRadio(const char* name, int left, int top, int width, int text)
{
    PanelRadioControl radio;
    radio.text = text;
    return MakePanelRow(name, left, top, width, 17, radio);
}

inline PanelRowOf<PanelComboControl> PanelCombo(const char* name, int left, int top, int width, int items)
{
    PanelComboControl combo;
    combo.text = items;
    return MakePanelRow(name, left, top, width, 21, combo);
}

// A place for a control the panel's own code makes; `text` is the string its code shows on it, if
// any.
inline PanelRowOf<PanelCustomControl> PanelCustom(const char* name, int left, int top, int width, int height,
                                                  int text = 0)
{
    PanelCustomControl custom;
    custom.text = text;
    return MakePanelRow(name, left, top, width, height, custom);
}

// ---- Rows that write a parameter ----

// Rows that write a parameter of record P, named by its member, e.g.
//     const PanelRowMaker<GaussBlurParams> p(FxGaussBlur::Params());
//     p.Bar("ValueBar", 0, 24, 161, &GaussBlurParams::radius).Ticks(5)
template <class P>
class PanelRowMaker {
public:
    using Field = decltype(ParamSpec<P>::field);

    explicit PanelRowMaker(const ParamTable<P>& table) : m_table(table) {}

    PanelRowOf<PanelBarControl> Bar(const char* name, int left, int top, int width, const Field& f) const
    {
        return Row<PanelBarControl>(name, left, top, width, 25, f);
    }
    PanelRowOf<PanelVertBarControl> VertBar(const char* name, int left, int top, int height, const Field& f) const
    {
        return Row<PanelVertBarControl>(name, left, top, 25, height, f);
    }
    PanelRowOf<PanelIntEditControl> Edit(const char* name, int left, int top, int width, const Field& f) const
    {
        return Row<PanelIntEditControl>(name, left, top, width, 21, f);
    }
    PanelRowOf<PanelCheckControl> Check(const char* name, int left, int top, int width, const Field& f, int text) const
    {
        return Row<PanelCheckControl>(name, left, top, width, 17, f).Text(text);
    }
    PanelRowOf<PanelComboControl> Combo(const char* name, int left, int top, int width, const Field& f, int items) const
    {
        return Row<PanelComboControl>(name, left, top, width, 21, f).Text(items);
    }
    PanelRowOf<PanelRadioGroupControl> RadioGroup(const char* name, int left, int top, int width, int height,
                                                  const Field& f, int items) const
    {
        return Row<PanelRadioGroupControl>(name, left, top, width, height, f).Text(items);
    }
    PanelRowOf<PanelRadioControl> Radio(const char* name, int left, int top, int width, const Field& f, int text,
                                        int value) const
    {
        auto row = Row<PanelRadioControl>(name, left, top, width, 17, f).Text(text);
        row.control.value = value;
        return row;
    }
    PanelRowOf<PanelSpeedControl> Speed(const char* name, int left, int top, const Field& f, int group, int value) const
    {
        auto row = Row<PanelSpeedControl>(name, left, top, 23, 22, f);
        row.control.group = group;
        row.control.value = value;
        return row;
    }
    PanelRowOf<PanelColorControl> Color(const char* name, int left, int top, const Field& f) const
    {
        return Row<PanelColorControl>(name, left, top, 33, 25, f);
    }
    PanelRowOf<PanelDialControl> Dial(const char* name, int left, int top, const Field& f) const
    {
        return Row<PanelDialControl>(name, left, top, 39, 39, f);
    }
    // A decimal parameter: its edit, and a bar that shows it multiplied by scale.
    PanelRowOf<PanelFloatEditControl> FloatEdit(const char* name, int left, int top, int width, const Field& f) const
    {
        return Row<PanelFloatEditControl>(name, left, top, width, 21, f);
    }
    PanelRowOf<PanelFloatBarControl> FloatBar(const char* name, int left, int top, int width, const Field& f,
                                              int scale) const
    {
        return Row<PanelFloatBarControl>(name, left, top, width, 25, f).Scale(scale);
    }
    // A plain edit that repairs its text; `def` stands for text that is no number.
    PanelRowOf<PanelTextEditControl> TextEdit(const char* name, int left, int top, int width, const Field& f,
                                              int def) const
    {
        auto row = Row<PanelTextEditControl>(name, left, top, width, 21, f);
        row.control.def = def;
        return row;
    }
    // A place for a control made by code that writes the parameter.
    PanelRowOf<PanelCustomControl> Custom(const char* name, int left, int top, int width, int height,
                                          const Field& f) const
    {
        return Row<PanelCustomControl>(name, left, top, width, height, f);
    }

private:
    template <class K>
    PanelRowOf<K> Row(const char* name, int left, int top, int width, int height, const Field& f) const
    {
        K fields;
        fields.param = m_table.IndexOf(f);
        return MakePanelRow(name, left, top, width, height, fields);
    }

    const ParamTable<P>& m_table;
};

// Places for controls made by code that write members the effect stores itself
// (effects/OwnParams.h).
template <class P>
class PanelOwnRowMaker {
public:
    using Member = typename OwnParamMembers<P>::Member;

    explicit PanelOwnRowMaker(const OwnParamMembers<P>& list) : m_list(list) {}

    PanelRowOf<PanelCustomControl> Custom(const char* name, int left, int top, int width, int height,
                                          const Member& member) const
    {
        PanelCustomControl custom;
        custom.own = m_list.IndexOf(member);
        return MakePanelRow(name, left, top, width, height, custom);
    }
    // A control with two markers: the low one writes `low`, the high one `high`.
    PanelRowOf<PanelCustomControl> Custom(const char* name, int left, int top, int width, int height,
                                          const Member& low, const Member& high) const
    {
        auto row = Custom(name, left, top, width, height, low);
        row.control.ownHigh = m_list.IndexOf(high);
        return row;
    }

private:
    const OwnParamMembers<P>& m_list;
};
