// The splash form shown while the program starts; its hidden panel parks windows that are not
// placed yet.
#pragma once

#include "platform/vcl/Forms.h"

class TImage;
class TPanel;

class TNervDialog : public TForm {
public:
    TNervDialog();
    AnsiString ClassName() const override { return "TNervDialog"; }

    // The hidden parking panel. The program's Core takes it over (TakeParkingPanel).
    TPanel* ParkingPanel() const { return m_panel; }
    // Hands the panel to its new owner; the form no longer deletes it.
    TPanel* TakeParkingPanel();
    TImage* Image() const { return m_image; }

private:
    TPanel* m_panel;
    TImage* m_image;
};
