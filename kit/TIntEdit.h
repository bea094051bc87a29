// TIntEdit: a VCL edit for a whole number between Min and Max (defaults 0, 0 and 100). Whatever is
// typed or set is clamped into the range without a message; text that is no number returns to the
// last position. While the user is still typing ("", "-", "-0") nothing is read.
//
// OnChange fires once for each change the user makes to the text, never for the setters: the
// edit's own writing of its text runs with its updating flag set.
#pragma once

#include "platform/vcl/StdCtrls.h"

class TIntEdit : public TCustomEdit {
public:
    // Position 0, range 0..100, showing "0".
    explicit TIntEdit(TComponent* owner);
    ~TIntEdit() override;
    AnsiString ClassName() const override { return "TIntEdit"; }

    int Position() const { return m_position; }
    int Max() const { return m_max; }
    int Min() const { return m_min; }
    // Clamped into Min..Max, stored and shown.
    void SetPosition(int value);
    // A maximum below Min becomes Min; a position above the new maximum moves to it.
    void SetMax(int value);
    // A minimum above Max becomes Max; a position below the new minimum moves to it.
    void SetMin(int value);

    // Hides the edit's own change event: this one follows the rules above.
    TNotifyEvent OnChange;

protected:
    // CM_CHANGED goes to CMChanged; the rest as the edit handles it.
    void WndProc(TMessage& message) override;

private:
    void CMChanged(TMessage& message);
    // Writes the number as the text with the updating flag set and marks the edit modified.
    void ShowValue(int value);

    bool m_updating = false;
    int m_position = 0;
    int m_max = 100;
    int m_min = 0;
};
