// Effect panels made from their rows (effectpanels/PanelRows.h). TablePanel makes the controls from
// the rows and gives every control the common handler:
//
// - a control the user moves stores its value in its parameter through the effect's setter, then
//   every other control of that parameter shows the value read back from the effect, then the
//   effect is told once (it compares and notifies the parameter window);
// - while the panel loads (UpdateControls), handlers store nothing; a control whose row is not
//   loaded follows its parameter's loaded control through that control's handler;
// - a number edit with the Modified rule acts only on text the user changed; with EveryChange it
//   acts on every change of its text; either way only on a number other than the one it showed,
//   so a text that is no number (which the edit puts back) stores nothing.
//
// Ranges: a bar or edit takes the panel range of its parameter from the effect's table unless its
// row gives its own. A value beyond the range stays in the effect while the control shows the
// limit; only a user edit stores the control's value.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effectpanels/InternEffectPanel.h"
#include "effectpanels/PanelRows.h"

class TControl;

// How a table panel reads and writes its effect's parameters, by their places in the table. The
// controls are whole-number controls and the values whole numbers from end to end: an int
// parameter takes the value's low 32 bits (a colour with its alpha byte), a float parameter
// reads truncated.
class PanelParams {
public:
    virtual ~PanelParams() = default;
    virtual bool Has(int param) const = 0;
    virtual std::int64_t Get(int param) const = 0;
    virtual void Set(int param, std::int64_t value) = 0;
    // The parameter's panel range from the effect's table.
    virtual bool Range(int param, int& min, int& max) const = 0;
    // The parameter's key in the effect's parameter set (null: none).
    virtual const char* Key(int param) const = 0;

    // Decimal parameters, for the float edits and bars: the value as it stands, stored as given
    // (a whole-number parameter takes it rounded), and the panel range without rounding.
    virtual double GetFloat(int param) const { return static_cast<double>(Get(param)); }
    virtual void SetFloat(int param, double value) { Set(param, std::llround(value)); }
    virtual bool FloatRange(int param, double& min, double& max) const
    {
        int lo = 0;
        int hi = 0;
        if (!Range(param, lo, hi))
            return false;
        min = lo;
        max = hi;
        return true;
    }
};

// The parameters of a ParamEffect, by their places in its table, through Values and SetValues.
template <class P, class Base>
class ParamEffectPanelParams : public PanelParams {
public:
    explicit ParamEffectPanelParams(ParamEffect<P, Base>& effect) : m_fx(effect) {}

    bool Has(int param) const override { return Spec(param) != nullptr; }
    std::int64_t Get(int param) const override
    {
        const ParamSpec<P>* s = Spec(param);
        if (!s)
            return 0;
        const P p = m_fx.Values();
        if (auto f = std::get_if<std::int32_t P::*>(&s->field))
            return p.**f;
        if (auto g = std::get_if<float P::*>(&s->field)) {
            const double v = std::trunc(static_cast<double>(p.**g));
            return std::isnan(v) ? 0 : static_cast<std::int64_t>(std::clamp(v, -2147483648.0, 4294967295.0));
        }
        return p.*std::get<bool P::*>(s->field) ? 1 : 0;
    }
    void Set(int param, std::int64_t value) override
    {
        const ParamSpec<P>* s = Spec(param);
        if (!s)
            return;
        P p = m_fx.Values();
        if (auto f = std::get_if<std::int32_t P::*>(&s->field))
            p.**f = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        else if (auto g = std::get_if<float P::*>(&s->field))
            p.**g = static_cast<float>(value);
        else
            p.*std::get<bool P::*>(s->field) = value != 0;
        m_fx.SetValues(p);
    }
    bool Range(int param, int& min, int& max) const override
    {
        const ParamSpec<P>* s = Spec(param);
        if (!s)
            return false;
        min = static_cast<int>(s->panelMin);
        max = static_cast<int>(s->panelMax);
        return true;
    }
    const char* Key(int param) const override
    {
        const ParamSpec<P>* s = Spec(param);
        return s ? s->key : nullptr;
    }
    double GetFloat(int param) const override
    {
        const ParamSpec<P>* s = Spec(param);
        if (!s)
            return 0;
        const P p = m_fx.Values();
        if (auto g = std::get_if<float P::*>(&s->field))
            return static_cast<double>(p.**g);
        return static_cast<double>(Get(param));
    }
    void SetFloat(int param, double value) override
    {
        const ParamSpec<P>* s = Spec(param);
        if (!s)
            return;
        auto g = std::get_if<float P::*>(&s->field);
        if (!g) {
            Set(param, std::llround(value));
            return;
        }
        P p = m_fx.Values();
        p.**g = static_cast<float>(value);
        m_fx.SetValues(p);
    }
    bool FloatRange(int param, double& min, double& max) const override
    {
        const ParamSpec<P>* s = Spec(param);
        if (!s)
            return false;
        min = s->panelMin;
        max = s->panelMax;
        return true;
    }

private:
    const ParamSpec<P>* Spec(int param) const
    {
        const auto& params = m_fx.Table().params;
        return param >= 0 && static_cast<std::size_t>(param) < params.size() ? &params[static_cast<std::size_t>(param)]
                                                                             : nullptr;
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
    const char* RowKey(std::size_t row) const
    {
        return row < m_spec.rows.size() && m_spec.rows[row].HasParam() ? m_params->Key(m_spec.rows[row].Param()) : nullptr;
    }
    // The range a bar or edit row was given.
    void RowRange(std::size_t row, int& min, int& max) const;

    // The common handler of a row's control (the controls call it; tests may too).
    void RowChanged(std::size_t row);

    // ---- Places for controls made by code (Custom rows) ----
    // The row of a name (null: none).
    const PanelRow* FindRow(const char* name) const;
    // Takes a control the panel's code made at the Custom row `name`: Control(name) finds it from
    // now on, and the rows' tab orders are set again, lowest first, so that it takes its own.
    void AdoptCustom(const char* name, TControl* control);

protected:
    void LoadControls() override;
    // After the rows were loaded (swatches, enabling).
    virtual void AfterLoad() {}
    // After a user change of a row was stored and shown, before the effect is told.
    virtual void AfterStore(const PanelRow& row) { (void)row; }
    // Shows a value in a row's control without its handler storing anything.
    void ShowRow(std::size_t row, std::int64_t value);
    // Refills a colour button's swatch from its parameter.
    void PaintSwatch(std::size_t row);
    // Rows are addressed by name in the panels' own code.
    std::size_t RowIndex(const char* name) const;
    // True while a control is being moved to show a value (its handler stores nothing then);
    // handlers a panel gives its controls itself check it too.
    bool Mirroring() const { return m_mirroring; }

private:
    // The makers, readers and setters of the controls of each kind of row (PanelBuilder.cpp).
    struct RowControls;
    friend struct RowControls;

    void Build();
    void MakeRow(std::size_t row);
    // Shows the rows' texts whole: a check box whose caption runs past its parent's right edge
    // breaks the caption into lines and grows, what stands below it moving down; a field that
    // follows a label boxed after its text on its line starts after the text, where the text is
    // longer than the box.
    void FitTexts();
    // Number fields wide enough for their widest values, bars clear of the fields beside them.
    void FitFields();
    // Moves what stands below `y` in `parent` down by `extra` and grows the parent by it, up to
    // the panel.
    void GrowBelow(TWinControl* parent, int y, int extra);
    void ColorClicked(std::size_t row);
    // Sets a row's control; its handler runs as it does for any change by the program.
    void SetRow(std::size_t row, std::int64_t value);
    // The value a row's control stands at, in parameter units.
    std::int64_t RowValue(std::size_t row) const;
    // A float edit or bar row: stores the value its control stands at.
    void StoreFloatRow(std::size_t row);

    PanelSpec m_spec;
    std::unique_ptr<PanelParams> m_params;
    std::vector<TControl*> m_controls;
    // The number each edit row showed last (so a repaired text is no edit).
    std::vector<int> m_editPositions;
    bool m_mirroring = false;
};
