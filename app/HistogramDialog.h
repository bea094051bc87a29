// THistogrammDialog: the histogram of the current layer of the main window's active picture, with
// four check boxes choosing the curves drawn. The choice is remembered for the rest of the program
// run (never stored).
#pragma once

#include "kit/SkinFormKinds.h"

class ModalResultButton;
class TCheckBox;
class TGroupBox;
class THistogram;

// The remembered curve switches (red, green, blue, grey), all on at program start.
struct HistogramSwitches {
    bool red = true;
    bool green = true;
    bool blue = true;
    bool gray = true;
};
const HistogramSwitches& GetHistogramSwitches();
// Back to the start state.
void ResetHistogramSwitches();

class THistogrammDialog : public DialogSkinForm {
public:
    explicit THistogrammDialog(TComponent* owner);
    ~THistogrammDialog() override;
    AnsiString ClassName() const override { return "THistogrammDialog"; }

    // Takes the counts of the active picture's current layer and shows the remembered curves.
    void FormShow();

    TGroupBox* GroupBox1;
    TCheckBox* RedBox;
    TCheckBox* GreenBox;
    TCheckBox* BlueBox;
    TCheckBox* GrayBox;
    THistogram* Histogram;
    ModalResultButton* CloseButton;

private:
    TCheckBox* AddBox(int id, int left, int top, int width, void (THistogram::*set)(bool), bool HistogramSwitches::*remembered);
};
