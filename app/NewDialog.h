// TNewDialog: width, height, resolution and paper colour of a new, empty picture. It offers the
// values of its last OK (800 x 600 at 72 dpi on white at the program's start); a standard size
// chosen from the list fills the two size edits.
#pragma once

#include <cstdint>
#include <memory>

#include "kit/SkinFormKinds.h"

class CtColorChooser;
class GcButton;
class GcNumEdit;
class TComboBox;
class TGroupBox;
class TLabel;

class TNewDialog : public DialogSkinForm {
public:
    explicit TNewDialog(TComponent* owner);
    ~TNewDialog() override;
    AnsiString ClassName() const override { return "TNewDialog"; }

    int GetWidth() const;
    int GetHeight() const;
    int GetDpiX() const;
    int GetDpiY() const;
    // 0x00RRGGBB.
    std::uint32_t GetPaperColor() const { return m_paperColor; }

    void StandardBoxChange(TObject* sender);
    // OK: remembers the list entry, the four values and the colour; modal result OK.
    void OkClick();
    void CancelClick();

    GcButton* GetOkButton() const { return m_ok.get(); }
    GcButton* GetCancelButton() const { return m_cancel.get(); }

    TGroupBox* GroupBox1 = nullptr;
    TComboBox* StandardBox = nullptr;
    GcNumEdit* WidthEdit = nullptr;
    GcNumEdit* HeightEdit = nullptr;
    CtColorChooser* PaperColorChooser = nullptr;
    TGroupBox* ResBox = nullptr;
    GcNumEdit* DpiXEdit = nullptr;
    GcNumEdit* DpiYEdit = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* Label6 = nullptr;
    TLabel* Label7 = nullptr;
    TLabel* Label8 = nullptr;
    TLabel* Label9 = nullptr;

private:
    // The chooser shows the paper colour through the display gamma tables.
    void ShowPaperColor();
    void PaperColorChanged(CtColorChooser* chooser);
    void OkPressed(GcButton* button);
    void CancelPressed(GcButton* button);
    // Widens the size group's caption column to its widest caption (see the source).
    static void FitCaptionColumnOfNew(TNewDialog& dialog);

    // The colour itself; the chooser holds the colour as shown.
    std::uint32_t m_paperColor = 0xFFFFFF;
    std::unique_ptr<GcNumEdit> m_widthEdit;
    std::unique_ptr<GcNumEdit> m_heightEdit;
    std::unique_ptr<GcNumEdit> m_dpiXEdit;
    std::unique_ptr<GcNumEdit> m_dpiYEdit;
    std::unique_ptr<CtColorChooser> m_chooser;
    std::unique_ptr<GcButton> m_ok;
    std::unique_ptr<GcButton> m_cancel;
};
