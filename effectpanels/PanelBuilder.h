// Effect panels declared as data. A panel is a table of rows, one per control: its kind, name,
// place, the parameter key it writes, its string-table text (with or without a colon added), its
// edit rule and, where it differs from the effect's panel range, a range of its own. TablePanel
// makes the controls from the rows and gives every control the common handler:
//
// - a control the user moves stores its value under its key through the effect's setter, then
//   every other control of that key shows the value read back from the effect, then the effect is
//   told once (it compares and notifies the parameter window);
// - while the panel loads (UpdateControls), handlers store nothing; a control whose row is not
//   loaded follows its key's loaded control through that control's handler;
// - a number edit with the Modified rule acts only on text the user changed; with EveryChange it
//   acts on every change of its text; either way only on a number other than the one it showed,
//   so a text that is no number (which the edit puts back) stores nothing.
//
// Ranges: a bar or edit takes the panel range of its key from the effect's parameter table unless
// its row gives its own. A value beyond the range stays in the effect while the control shows the
// limit; only a user edit stores the control's value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/ParamEffect.h"
#include "effectpanels/InternEffectPanel.h"

class TControl;

enum class PanelKind {
    Label,       // text or literal; `right` aligns it to the right edge of its box
    Bar,         // horizontal track bar
    VertBar,     // vertical track bar, 0 at the top
    IntEdit,     // TIntEdit; shows value / scale and stores typed value x scale
    CheckBox,    // stores whether it is ticked
    ComboList,   // drop-down list of the text's lines; stores the item index
    RadioGroup,  // radio group of the text's lines; stores the item index
    Radio,       // radio button; stores `value` when it becomes checked
    SpeedButton, // speed button of group `group`; stores `value` when the user puts it down
    GroupBox,    // a frame that other rows name as their parent
    ColorButton, // bitmap button with a colour swatch; the colour dialog's answer is stored
    Memo,        // read-only borderless memo showing the text's lines
    Dial,        // direction dial in hundredths of a degree; stores its direction modulo 36000
};

enum class PanelEditRule { Modified, EveryChange };

struct PanelRow {
    PanelKind kind = PanelKind::Label;
    const char* name = "";
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    const char* key = nullptr; // the parameter the control writes (null: none)
    int text = 0;              // string number (0: none)
    const char* literal = nullptr; // a text shown as it stands
    bool colon = false;        // one colon added to the text
    bool right = false;        // labels: right-aligned
    PanelEditRule rule = PanelEditRule::Modified;
    bool ownRange = false;     // the range below instead of the key's panel range
    int min = 0;
    int max = 0;
    int frequency = 0;         // bars: ticks every so many (0: no tick marks)
    int pageSize = 0;          // bars: page size (0: the bar's own)
    int scale = 1;             // edits: shown = stored / scale
    int value = 0;             // radio and speed buttons: what they store; colour buttons: the alpha byte stored with the colour
    int group = 0;             // speed buttons: their group
    int tabOrder = -1;         // -1: creation order
    bool loaded = true;        // false: UpdateControls leaves it; it follows its key's loaded control
    bool reloadAll = false;    // colour buttons: reload every control after a pick
    const char* parent = nullptr; // a GroupBox row's name: placed in that box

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
};

// Row makers: label, bar, edit, check box and the rest, each at its place.
PanelRow PanelLabel(const char* name, int left, int top, int text, int width = 0);
PanelRow PanelLiteral(const char* name, int left, int top, const char* literal);
PanelRow PanelBar(const char* name, int left, int top, int width, const char* key);
PanelRow PanelVertBar(const char* name, int left, int top, int height, const char* key);
PanelRow PanelEdit(const char* name, int left, int top, int width, const char* key);
PanelRow PanelCheck(const char* name, int left, int top, int width, const char* key, int text);
PanelRow PanelCombo(const char* name, int left, int top, int width, const char* key, int items);
PanelRow PanelRadioGroup(const char* name, int left, int top, int width, int height, const char* key, int items);
PanelRow PanelRadio(const char* name, int left, int top, int width, const char* key, int text, int value);
PanelRow PanelSpeed(const char* name, int left, int top, const char* key, int group, int value);
PanelRow PanelGroup(const char* name, int left, int top, int width, int height, int text);
PanelRow PanelColor(const char* name, int left, int top, const char* key);
PanelRow PanelMemo(const char* name, int left, int top, int width, int height, int text);
PanelRow PanelDial(const char* name, int left, int top, const char* key);

struct PanelSpec {
    const char* className = "";
    int caption = 0; // string number; 0: the effect's name
    int clientWidth = 0;
    int clientHeight = 0;
    std::vector<PanelRow> rows;
};

// How a table panel reads and writes its effect's parameters by key.
class PanelParams {
public:
    virtual ~PanelParams() = default;
    virtual bool Has(const char* key) const = 0;
    virtual double Get(const char* key) const = 0;
    // Whole numbers go in as they are; an int parameter takes the value's low 32 bits.
    virtual void Set(const char* key, double value) = 0;
    // The key's panel range from the effect's parameter table.
    virtual bool Range(const char* key, int& min, int& max) const = 0;
};

// The parameters of a ParamEffect, by the keys of its table, through Values and SetValues.
template <class P, class Base>
class ParamEffectPanelParams : public PanelParams {
public:
    explicit ParamEffectPanelParams(ParamEffect<P, Base>& effect) : m_fx(effect) {}

    bool Has(const char* key) const override { return Spec(key) != nullptr; }
    double Get(const char* key) const override
    {
        const ParamSpec<P>* s = Spec(key);
        if (!s)
            return 0;
        const P p = m_fx.Values();
        if (auto f = std::get_if<std::int32_t P::*>(&s->field))
            return p.**f;
        if (auto g = std::get_if<float P::*>(&s->field))
            return p.**g;
        return p.*std::get<bool P::*>(s->field) ? 1.0 : 0.0;
    }
    void Set(const char* key, double value) override
    {
        const ParamSpec<P>* s = Spec(key);
        if (!s)
            return;
        P p = m_fx.Values();
        if (auto f = std::get_if<std::int32_t P::*>(&s->field))
            p.**f = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(value)));
        else if (auto g = std::get_if<float P::*>(&s->field))
            p.**g = static_cast<float>(value);
        else
            p.*std::get<bool P::*>(s->field) = value != 0;
        m_fx.SetValues(p);
    }
    bool Range(const char* key, int& min, int& max) const override
    {
        const ParamSpec<P>* s = Spec(key);
        if (!s)
            return false;
        min = static_cast<int>(s->panelMin);
        max = static_cast<int>(s->panelMax);
        return true;
    }

private:
    const ParamSpec<P>* Spec(const char* key) const
    {
        for (const ParamSpec<P>& s : m_fx.Table().params)
            if (std::string(s.key) == key)
                return &s;
        return nullptr;
    }
    ParamEffect<P, Base>& m_fx;
};

template <class P, class Base>
std::unique_ptr<PanelParams> MakePanelParams(ParamEffect<P, Base>& effect)
{
    return std::make_unique<ParamEffectPanelParams<P, Base>>(effect);
}

// A panel made from its table.
class TablePanel : public InternEffectPanel {
public:
    TablePanel(InternEffect& effect, std::unique_ptr<PanelParams> params, const PanelSpec& spec);
    ~TablePanel() override;
    AnsiString ClassName() const override { return m_spec.className; }

    const PanelSpec& Spec() const { return m_spec; }
    PanelParams& Params() const { return *m_params; }
    // The control of a row by its name (null: none).
    TControl* Control(const char* name) const;
    TControl* ControlAt(std::size_t row) const { return row < m_controls.size() ? m_controls[row] : nullptr; }
    template <class T>
    T* Find(const char* name) const
    {
        return dynamic_cast<T*>(Control(name));
    }
    // The parameter-set key of the parameter a row writes (null: none).
    const char* RowKey(std::size_t row) const { return row < m_spec.rows.size() ? m_spec.rows[row].key : nullptr; }
    // The range a bar or edit row was given.
    void RowRange(std::size_t row, int& min, int& max) const;

    // The common handler of a row's control (the controls call it; tests may too).
    void RowChanged(std::size_t row);

protected:
    void LoadControls() override;
    // After the rows were loaded (swatches, enabling).
    virtual void AfterLoad() {}
    // After a user change of a row was stored and shown, before the effect is told.
    virtual void AfterStore(const PanelRow& row) { (void)row; }
    // Shows a value in a row's control without its handler storing anything.
    void ShowRow(std::size_t row, double value);
    // Refills a colour button's swatch from its key.
    void PaintSwatch(std::size_t row);
    // Rows are addressed by name in the panels' own code.
    std::size_t RowIndex(const char* name) const;

private:
    void Build();
    void MakeRow(std::size_t row);
    void ColorClicked(std::size_t row);
    // Sets a row's control; its handler runs as it does for any change by the program.
    void SetRow(std::size_t row, double value);
    // The value a row's control stands at, in parameter units.
    double RowValue(std::size_t row) const;

    PanelSpec m_spec;
    std::unique_ptr<PanelParams> m_params;
    std::vector<TControl*> m_controls;
    // The number each edit row showed last (so a repaired text is no edit).
    std::vector<int> m_editPositions;
    bool m_mirroring = false;
};
