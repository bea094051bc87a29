// TMyColorDialog: the program's one colour dialog. Four picker pages (bars, wheel, square, ring
// with square), six edits for red, green, blue, hue, saturation and brightness, the current colour
// as a swatch with its HTML code, and 48 custom colour swatches that keep their colours for the
// rest of the run (not stored in any file). The user stores the current colour in a swatch by
// dragging the current swatch onto it, copies a swatch by dragging it onto another and picks a
// swatch's colour by pressing it.
//
// Callers construct it without owner, set CurrentColor (a colour reference 0x00BBGGRR), run it
// with RunModal (1 after OK, 2 after Cancel) and read CurrentColor after OK.
//
// CtColorChooser: a skinned kit button that shows its colour in a swatch painted into its button
// bitmaps and opens the dialog when clicked.
#pragma once

#include "libs/GCL/GFunctor.h"
#include "kit/GcButton.h"
#include "kit/SkinFormKinds.h"

#include <array>
#include <cstdint>
#include <memory>

class GBitmap;
class GSkin;
class TColorPanelBase;
class TGroupBox;
class TImageList;
class TIntEdit;
class TLabel;
class TPageControl;
class TShape;
class TTabSheet;

constexpr int kCustomColorCount = 48;

// Fills the shared custom colours: row r (hue r x 60) runs from black through three shades to the
// full colour (columns 0 to 3, brightness k x 0.25) and on through three tints (columns 4 to 7,
// saturation 1 - (k - 4) x 0.25).
void InitColorSwatches();
const std::array<std::uint32_t, kCustomColorCount>& GetCustomColors();
// The page shown when a dialog opens (0 to 3; the one last closed on).
int GetLastColorPage();

// "HTML-code: #RRGGBB" for a colour reference (the prefix is the string-table text).
GString HtmlColorText(std::uint32_t colorRef);

class TMyColorDialog : public DialogSkinForm {
public:
    explicit TMyColorDialog(TComponent* owner);
    ~TMyColorDialog() override;
    AnsiString ClassName() const override { return "TMyColorDialog"; }

    std::uint32_t CurrentColor = 0xAA33FF;  // red 255, green 51, blue 170
    float CurrentHSB[3] = {0, 0, 0};

    // The parts, for the callers' tests and screenshots.
    TPageControl* GetPageControl() const { return m_pages; }
    TColorPanelBase* GetPanel(int page) const { return m_panels[page]; }
    TIntEdit* GetEdit(int index) const { return m_edits[index]; }
    TShape* GetCurrentSwatch() const { return m_color1; }
    TShape* GetSwatch(int index) const { return m_swatches[index]; }
    TLabel* GetHtmlLabel() const { return m_htmlLabel; }
    GcButton* GetOkButton() const { return m_ok.get(); }
    GcButton* GetCancelButton() const { return m_cancel.get(); }

    // The handlers (public: the form's events and tests call them).
    void FormShow();
    void FormClose();
    void PanelChange(int page);
    void SheetShow(int page);
    void ChannelEditChange(int channel);
    void HsbEditChange(int which);
    // Takes a shape's colour (its tag) as the current colour; other sources are refused.
    void TakeColorFrom(TObject* source);
    // A swatch takes a dragged shape's tag and brush colour.
    void SwatchDrop(TShape* swatch, TObject* source);
    void ShowCurrentColor();
    void ShowValues();

private:
    void OkClick(GcButton*);
    void CancelClick(GcButton*);
    void BuildForm();
    void SetAllPanels();
    void ColorFromTriple();
    void TripleFromColor();

    TPageControl* m_pages = nullptr;
    TImageList* m_sheetIcons = nullptr;
    std::array<TTabSheet*, 4> m_sheets{};
    std::array<TColorPanelBase*, 4> m_panels{};
    std::array<TIntEdit*, 6> m_edits{};
    std::array<TLabel*, 9> m_labels{};
    TGroupBox* m_groupBox1 = nullptr;
    TShape* m_color1 = nullptr;
    TLabel* m_htmlLabel = nullptr;
    TGroupBox* m_colorBox = nullptr;
    std::array<TShape*, kCustomColorCount> m_swatches{};
    std::unique_ptr<GcButton> m_ok;
    std::unique_ptr<GcButton> m_cancel;
};

// Opens the dialog on a pixel colour (0x00RRGGBB); the picked colour with alpha 255, or the input
// unchanged after Cancel.
std::uint32_t PickColor(std::uint32_t pixelColor);

class CtColorChooser : public GcButton {
public:
    using ChangeCallback = GFunctorBase1_void<CtColorChooser*>;

    // A copy of the skin's "Color" phases (none without them); a click opens the dialog.
    CtColorChooser(GcContainer* owner, GSkin* skin);
    ~CtColorChooser() override;

    // Stores the pixel colour and paints it (alpha 0) into (6, 4)..(24, 18) of every phase. (The
    // component's background colour stays GcComponent::SetColor.)
    using GcButton::SetColor;
    void SetColor(std::uint32_t pixelColor);
    std::uint32_t GetColor() const { return m_color; }
    void SetOnChange(ChangeCallback* callback);
    // Runs the dialog on the colour; after OK the picked colour is set. The change callback runs
    // after OK and Cancel alike.
    void ChooseColor(GcButton* = nullptr);

private:
    std::uint32_t m_color = 0;
    std::unique_ptr<ChangeCallback> m_onChange;
    std::unique_ptr<GButtonPhases> m_phases;
    // The skin's pixels of phases still pending, which the colour is painted over when they fill.
    std::array<std::shared_ptr<GBitmap>, 5> m_unpainted;
};
