// An effect's panel as data, declared beside its parameter table: one row per control with its
// kind, name, place, the parameter it writes, its string-table text (with or without a colon
// added), its edit rule and, where it differs from the parameter's panel range, a range of its
// own. No window type appears here; effectpanels/PanelBuilder.h makes the controls from the rows.
//
// A row names its parameter by the record's member (PanelRowMaker<P>), which the compiler checks
// against the record; the row keeps the parameter's place in the effect's table. A member that
// has no entry in the table stops the program where the rows are made.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <string>
#include <variant>
#include <vector>

#include "effects/ParamEffect.h"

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

    // ---- Pages of tabs ----
    Pages, // a page control; its sheets name it as their parent
    Sheet, // a tab sheet of the Pages row named as its parent, the text on its tab; the first one
           // made is shown; rows placed on it name it as their parent

    // ---- Plain number edits that repair their text ----
    TextEdit, // plain edit: a text out of its range becomes the limit, one that is no number becomes
              // `value` (the default); the text is rewritten and the repaired value stored like a typed one

    // ---- Places for controls made by code ----
    Custom, // a place for a control the panel's own code makes: built as nothing; the panel finds
            // its row by name, makes the control there and hands it over (TablePanel::AdoptCustom)
};

enum class PanelEditRule { Modified, EveryChange };

struct PanelRow {
    PanelKind kind = PanelKind::Label;
    const char* name = "";
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int param = -1;            // the place in the effect's table of the parameter the control writes (-1: none)
    int text = 0;              // string number (0: none)
    const char* literal = nullptr; // a text shown as it stands
    bool colon = false;        // one colon added to the text
    bool right = false;        // labels: right-aligned
    PanelEditRule rule = PanelEditRule::Modified;
    bool ownRange = false;     // the range below instead of the parameter's panel range
    int min = 0;
    int max = 0;
    int frequency = 0;         // bars: ticks every so many (0: no tick marks)
    int pageSize = 0;          // bars: page size (0: the bar's own)
    int scale = 1;             // edits: shown = stored / scale
    int value = 0;             // radio and speed buttons: what they store; colour buttons: the alpha byte stored with the colour; text edits: the default
    int group = 0;             // speed buttons: their group
    int tabOrder = -1;         // -1: creation order
    bool loaded = true;        // false: the load leaves it; it follows its parameter's loaded control
    bool reloadAll = false;    // colour buttons: reload every control after a pick
    const char* parent = nullptr; // a GroupBox row's name: placed in that box
    int lineSize = 0;          // bars: the arrow keys' step (0: the bar's own)

    // ---- Labels sized to their text, then widened ----
    bool widen = false; // labels: sized to the text, then given `width` (the height still follows the text)

    // Radio groups: the string number of the frame's caption (0: none).
    int caption = 0;
    // Labels: the box is set after the text and AutoSize stays on, so the box holds (an auto-sized
    // text would take its own width and height) until the text changes.
    bool boxAfterText = false;

    // ---- Members the effect stores itself (PanelOwnMembers) ----
    int own = -1;      // the place in the effect's list of such members of the one the control writes (-1: none)
    int ownHigh = -1;  // two-marker controls: the member their high marker writes (-1: none)
    double floatMin = 0; // float edits made by code: their own range
    double floatMax = 0;

    // ---- Open-list lengths and wrapped tabs ----
    int dropDown = 0;       // combo lists: how many items the open list shows (0: the list's own)
    bool multiLine = false; // pages: the tabs wrap into rows instead of scrolling

    bool HasParam() const { return param >= 0; }
    bool SameParam(const PanelRow& other) const { return param >= 0 && param == other.param; }

    // Builders for tables that read like the forms.
    PanelRow& Colon()
    {
        colon = true;
        return *this;
    }
    PanelRow& Right()
    {
        right = true;
        return *this;
    }
    PanelRow& Every()
    {
        rule = PanelEditRule::EveryChange;
        return *this;
    }
    PanelRow& Range(int lo, int hi)
    {
        ownRange = true;
        min = lo;
        max = hi;
        return *this;
    }
    PanelRow& Ticks(int every)
    {
        frequency = every;
        return *this;
    }
    PanelRow& Page(int size)
    {
        pageSize = size;
        return *this;
    }
    PanelRow& Scale(int by)
    {
        scale = by;
        return *this;
    }
    PanelRow& Tab(int order)
    {
        tabOrder = order;
        return *this;
    }
    PanelRow& In(const char* box)
    {
        parent = box;
        return *this;
    }
    PanelRow& NotLoaded()
    {
        loaded = false;
        return *this;
    }
    PanelRow& ReloadAll()
    {
        reloadAll = true;
        return *this;
    }
    PanelRow& Value(int v)
    {
        value = v;
        return *this;
    }
    PanelRow& Line(int step)
    {
        lineSize = step;
        return *this;
    }
    // Labels: see `widen`.
    PanelRow& Widen(int to)
    {
        widen = true;
        width = to;
        return *this;
    }

    // Float edits made by code: their own range.
    PanelRow& FloatRange(double lo, double hi)
    {
        floatMin = lo;
        floatMax = hi;
        return *this;
    }

    // Radio groups' captions and labels boxed after their text (see the fields above).
    PanelRow& Caption(int text)
    {
        caption = text;
        return *this;
    }
    PanelRow& BoxAfterText(int boxWidth, int boxHeight)
    {
        boxAfterText = true;
        width = boxWidth;
        height = boxHeight;
        return *this;
    }

    // Open-list lengths and wrapped tabs (see the fields above).
    PanelRow& DropDown(int items)
    {
        dropDown = items;
        return *this;
    }
    PanelRow& MultiLine()
    {
        multiLine = true;
        return *this;
    }
};

// A panel: its window class name, caption, client size and rows.
struct PanelSpec {
    const char* className = "";
    int caption = 0; // string number; 0: the effect's name
    int clientWidth = 0;
    int clientHeight = 0;
    std::vector<PanelRow> rows;
};

// Rows that write no parameter.
inline PanelRow MakePanelRow(PanelKind kind, const char* name, int left, int top, int width, int height)
{
    PanelRow row;
    row.kind = kind;
    row.name = name;
    row.left = left;
    row.top = top;
    row.width = width;
    row.height = height;
    return row;
}

inline PanelRow PanelLabel(const char* name, int left, int top, int text, int width = 0)
{
    PanelRow row = MakePanelRow(PanelKind::Label, name, left, top, width, 15);
    row.text = text;
    return row;
}

inline PanelRow PanelLiteral(const char* name, int left, int top, const char* literal)
{
    PanelRow row = MakePanelRow(PanelKind::Label, name, left, top, 0, 15);
    row.literal = literal;
    return row;
}

inline PanelRow PanelGroup(const char* name, int left, int top, int width, int height, int text)
{
    PanelRow row = MakePanelRow(PanelKind::GroupBox, name, left, top, width, height);
    row.text = text;
    return row;
}

inline PanelRow PanelMemo(const char* name, int left, int top, int width, int height, int text)
{
    PanelRow row = MakePanelRow(PanelKind::Memo, name, left, top, width, height);
    row.text = text;
    return row;
}

// A page control and its sheets (PanelKind::Pages, PanelKind::Sheet).
inline PanelRow PanelPages(const char* name, int left, int top, int width, int height)
{
    return MakePanelRow(PanelKind::Pages, name, left, top, width, height);
}

inline PanelRow PanelSheet(const char* name, const char* pages, int text)
{
    PanelRow row = MakePanelRow(PanelKind::Sheet, name, 0, 0, 0, 0);
    row.text = text;
    row.parent = pages;
    return row;
}

// A place for a control the panel's own code makes (PanelKind::Custom); `text` is the string its
// code shows on it, if any.
inline PanelRow PanelCustom(const char* name, int left, int top, int width, int height, int text = 0)
{
    PanelRow row = MakePanelRow(PanelKind::Custom, name, left, top, width, height);
    row.text = text;
    return row;
}

// The place of a record's member in a parameter table; a member the table has no entry for is a
// fault of the table or of the caller.
template <class P>
int PanelParamIndex(const ParamTable<P>& table, const decltype(ParamSpec<P>::field)& field)
{
    for (std::size_t i = 0; i < table.params.size(); ++i)
        if (table.params[i].field == field)
            return static_cast<int>(i);
    throw std::logic_error("a panel row names a member without an entry in its effect's parameter table");
}

// Rows that write a parameter of record P, named by its member, e.g.
//     const PanelRowMaker<GaussBlurParams> p(kTableFxGaussBlur);
//     p.Bar("ValueBar", 0, 24, 161, &GaussBlurParams::radius).Ticks(5)
template <class P>
class PanelRowMaker {
public:
    using Field = decltype(ParamSpec<P>::field);

    explicit PanelRowMaker(const ParamTable<P>& table) : m_table(table) {}

    PanelRow Bar(const char* name, int left, int top, int width, const Field& f) const
    {
        return Row(PanelKind::Bar, name, left, top, width, 25, f);
    }
    PanelRow VertBar(const char* name, int left, int top, int height, const Field& f) const
    {
        return Row(PanelKind::VertBar, name, left, top, 25, height, f);
    }
    PanelRow Edit(const char* name, int left, int top, int width, const Field& f) const
    {
        return Row(PanelKind::IntEdit, name, left, top, width, 21, f);
    }
    PanelRow Check(const char* name, int left, int top, int width, const Field& f, int text) const
    {
        PanelRow row = Row(PanelKind::CheckBox, name, left, top, width, 17, f);
        row.text = text;
        return row;
    }
    PanelRow Combo(const char* name, int left, int top, int width, const Field& f, int items) const
    {
        PanelRow row = Row(PanelKind::ComboList, name, left, top, width, 21, f);
        row.text = items;
        return row;
    }
    PanelRow RadioGroup(const char* name, int left, int top, int width, int height, const Field& f, int items) const
    {
        PanelRow row = Row(PanelKind::RadioGroup, name, left, top, width, height, f);
        row.text = items;
        return row;
    }
    PanelRow Radio(const char* name, int left, int top, int width, const Field& f, int text, int value) const
    {
        PanelRow row = Row(PanelKind::Radio, name, left, top, width, 17, f);
        row.text = text;
        row.value = value;
        return row;
    }
    PanelRow Speed(const char* name, int left, int top, const Field& f, int group, int value) const
    {
        PanelRow row = Row(PanelKind::SpeedButton, name, left, top, 23, 22, f);
        row.group = group;
        row.value = value;
        return row;
    }
    PanelRow Color(const char* name, int left, int top, const Field& f) const
    {
        return Row(PanelKind::ColorButton, name, left, top, 33, 25, f);
    }
    PanelRow Dial(const char* name, int left, int top, const Field& f) const
    {
        return Row(PanelKind::Dial, name, left, top, 39, 39, f);
    }
    // A decimal parameter: its edit, and a bar that shows it multiplied by scale.
    PanelRow FloatEdit(const char* name, int left, int top, int width, const Field& f) const
    {
        return Row(PanelKind::FloatEdit, name, left, top, width, 21, f);
    }
    PanelRow FloatBar(const char* name, int left, int top, int width, const Field& f, int scale) const
    {
        PanelRow row = Row(PanelKind::FloatBar, name, left, top, width, 25, f);
        row.scale = scale;
        return row;
    }
    // A plain edit that repairs its text (PanelKind::TextEdit); `def` stands for text that is no number.
    PanelRow TextEdit(const char* name, int left, int top, int width, const Field& f, int def) const
    {
        PanelRow row = Row(PanelKind::TextEdit, name, left, top, width, 21, f);
        row.value = def;
        return row;
    }
    // A place for a control made by code that writes the parameter (PanelKind::Custom).
    PanelRow Custom(const char* name, int left, int top, int width, int height, const Field& f) const
    {
        return Row(PanelKind::Custom, name, left, top, width, height, f);
    }

private:
    PanelRow Row(PanelKind kind, const char* name, int left, int top, int width, int height, const Field& f) const
    {
        PanelRow row = MakePanelRow(kind, name, left, top, width, height);
        row.param = PanelParamIndex(m_table, f);
        return row;
    }

    const ParamTable<P>& m_table;
};

// ---- Members the effect stores itself ----
// Some records hold values the effect reads and writes itself, without entries in its table, so
// that their stored format stays as it is: arrays of one value per channel, say. They are listed
// beside the rows, and a row made by PanelOwnRowMaker names one by the record's member (the
// compiler checks it against the record and the list's types); the row keeps the member's place
// in the list. Of an array, the control writes the element the panel's code picks (the channel it
// shows); PanelOwnValue reaches it in a record.
template <class P>
struct PanelOwnMembers {
    using Member = std::variant<std::int32_t P::*, std::array<std::int32_t, 4> P::*, std::array<double, 4> P::*>;
    std::vector<Member> members;

    // The place of a member in the list; one not listed is a fault of the list or of the caller.
    int IndexOf(const Member& member) const
    {
        for (std::size_t i = 0; i < members.size(); ++i)
            if (members[i] == member)
                return static_cast<int>(i);
        throw std::logic_error("a panel row names a member its effect does not list as its own");
    }
};

// The value of record p a row's member names: a plain member, or element `element` of an array.
// T is the value's type; a row of another member type, or no member, is a fault of the caller.
template <class T, class P>
T& PanelOwnValue(P& p, const PanelOwnMembers<P>& list, int own, std::size_t element)
{
    if (own < 0 || static_cast<std::size_t>(own) >= list.members.size())
        throw std::logic_error("a panel row names no member of its effect's own");
    const auto& member = list.members[static_cast<std::size_t>(own)];
    if constexpr (std::is_same_v<T, std::int32_t>)
        if (auto m = std::get_if<std::int32_t P::*>(&member))
            return p.**m;
    if (auto a = std::get_if<std::array<T, 4> P::*>(&member))
        return (p.**a).at(element);
    throw std::logic_error("a panel row's member holds values of another type");
}

// Places for controls made by code (PanelKind::Custom) that write members of the effect's own.
template <class P>
class PanelOwnRowMaker {
public:
    using Member = typename PanelOwnMembers<P>::Member;

    explicit PanelOwnRowMaker(const PanelOwnMembers<P>& list) : m_list(list) {}

    PanelRow Custom(const char* name, int left, int top, int width, int height, const Member& member) const
    {
        PanelRow row = MakePanelRow(PanelKind::Custom, name, left, top, width, height);
        row.own = m_list.IndexOf(member);
        return row;
    }
    // A control with two markers: the low one writes `low`, the high one `high`.
    PanelRow Custom(const char* name, int left, int top, int width, int height, const Member& low,
                    const Member& high) const
    {
        PanelRow row = Custom(name, left, top, width, height, low);
        row.ownHigh = m_list.IndexOf(high);
        return row;
    }

private:
    const PanelOwnMembers<P>& m_list;
};
