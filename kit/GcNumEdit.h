// GcNumEdit: the kit's edit for a number between a minimum and a maximum (0 and 100 at first) with
// a step (1). It takes only digits, Backspace, Ctrl+A (select all) and the clipboard keys Ctrl+C,
// Ctrl+V and Ctrl+X (every other character beeps and is dropped); Up and Down step the value, by
// 100 steps with Ctrl, 10 with Shift, and faster while a key is held: ten steps from its 50th
// key-down on, a hundred from its 100th. Every change of the value by the user, typed or stepped, is clamped, shown at
// once ("%G") and reported to the change callback; the setters report nothing.
//
// The text is read as a whole decimal number; "", "-" and "-0" count as 0, any other text that is
// no whole number changes nothing.
#pragma once

#include "libs/GCL/GFunctor.h"
#include "kit/GcEdit.h"

#include <memory>

class GcNumEdit : public GcEdit {
public:
    using ChangeCallback = GFunctorBase1_void<GcNumEdit*>;

    // Value 0, range 0..100, step 1, showing "0".
    explicit GcNumEdit(GcContainer* owner);
    ~GcNumEdit() override;

    // The host edit follows the component's enabled state.
    void EnabledChanged() override;
    // The common attributes, then "Min" and "Max" stored unchanged as the range.
    bool LoadFromXml(const TiXmlElement& element, GDlgCompPtrMap& components) override;
    void TextChanged() override;
    bool KeyDown(int key) override;
    bool KeyPress(char key) override;
    bool KeyUp(int key) override;

    // Clamped into the range, stored and shown, without the callback; true when the value was
    // inside the range.
    bool SetValue(double value);
    double GetValue() const { return m_value; }
    // The value truncated toward zero (held within int).
    int GetIntValue() const;
    // Stored as given; the value is not clamped again.
    void SetRange(double minimum, double maximum);
    double GetMin() const { return m_min; }
    double GetMax() const { return m_max; }
    void SetStep(double step) { m_step = step; }
    double GetStep() const { return m_step; }
    // Keeps the callback (owned; the previous one is deleted).
    void SetOnChange(ChangeCallback* callback);

private:
    // Writes the value as the host edit's text ("%G") with the updating flag set.
    void ShowValue();
    // Clamps, stores, shows and reports a value the user made.
    void UserValue(double value);
    double Clamp(double value) const;

    double m_value = 0.0;
    double m_min = 0.0;
    double m_max = 100.0;
    double m_step = 1.0;
    bool m_updating = false;
    std::unique_ptr<ChangeCallback> m_onChange;
    int m_repeatCount = 0;
};
