// TFloatEdit: a VCL edit for a single-precision number between Min and Max (defaults 0, 0 and
// 100). Whatever is typed or set is clamped into the range without a message; text that is no
// number returns to the last position. While the user is still typing ("", "-", "-0") nothing is
// read. Every text the edit writes is the value with two decimals and at most four significant
// digits (FloatToStrF fixed, precision 4, 2 digits) with the desktop's decimal separator.
//
// Unlike TIntEdit there is no updating flag: OnChange fires after every change of the text, the
// setters' included, and twice for a typed value that had to be corrected (once for the corrected
// text, once for the typed one). Owners rely on this: handlers of linked edits move each other
// through it.
#pragma once

#include "platform/vcl/StdCtrls.h"

class TFloatEdit : public TCustomEdit {
public:
    // Position 0, range 0..100, showing 0 formatted.
    explicit TFloatEdit(TComponent* owner);
    ~TFloatEdit() override;
    AnsiString ClassName() const override { return "TFloatEdit"; }

    float Position() const { return m_position; }
    float Max() const { return m_max; }
    float Min() const { return m_min; }
    // Above Max gives Max, not at least Min (a NaN included) gives Min; stored and written.
    void SetPosition(float value);
    // A maximum below Min becomes Min; a position above the new maximum moves to it.
    void SetMax(float value);
    // A minimum above Max becomes Max; a position below the new minimum moves to it.
    void SetMin(float value);

    // The text the edit writes for a value.
    static AnsiString FormatValue(float value);

    // Hides the edit's own change event: this one follows the rules above.
    TNotifyEvent OnChange;

protected:
    // CM_CHANGED goes to CMChanged; the rest as the edit handles it.
    void WndProc(TMessage& message) override;

private:
    void CMChanged(TMessage& message);
    // The value written as the text, the edit marked modified.
    void Rewrite(float value);

    float m_position = 0.0f;
    float m_max = 100.0f;
    float m_min = 0.0f;
};
