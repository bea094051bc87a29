// TShadowDialog: puts a drop shadow under the active object of a picture window's picture: a
// softened, coloured, partly transparent copy of the object, offset by a distance in a direction,
// inserted directly below the object as one undoable step. A trial shadow can be shown before OK;
// it lives in the picture only while the dialog is open and never enters the history, and OK
// keeps it as it was shown even when values changed afterwards. The dialog starts from the same
// values each time.
#pragma once

#include <cstdint>

#include "libs/GUI/SkinFormKinds.h"

class GcButton;
class ModalResultButton;
class PictureWindowLink;
class TBitBtn;
class TDirectionControl;
class TGroupBox;
class TIntEdit;
class TLabel;
class TUpDown;

namespace LW {
class Object;
}

class TShadowDialog : public DialogSkinForm {
public:
    explicit TShadowDialog(TComponent* owner);
    ~TShadowDialog() override;
    AnsiString ClassName() const override { return "TShadowDialog"; }

    // The picture window the shadow goes into (not owned; must outlive the dialog's use).
    void SetWindow(PictureWindowLink* window) { m_window = window; }
    // Runs the dialog modally; its closing applies the result (FormClose). The modal result.
    int Run();

    // The trial shadow from the current values, replacing an earlier one.
    void ShowPreview();
    // Applies the modal result: OK adds the trial shadow (or one from the current values) with
    // undo; anything else takes the trial shadow out again.
    void FormClose(int modalResult);

    // The shadow colour, 0x00RRGGBB.
    std::uint32_t GetColor() const { return m_color; }
    // Asks the effect environment's colour dialog for a new colour and repaints the glyph.
    void ColorButtonClick();
    const LW::Object* GetTrialShadow() const { return m_trial; }

    TGroupBox* GroupBox1;
    TDirectionControl* Direction;
    TIntEdit* DirEdit;
    TIntEdit* DistanceEdit;
    TUpDown* DistanceA;
    TGroupBox* GroupBox2;
    TIntEdit* TransparencyEdit;
    TUpDown* TransparencyA;
    TIntEdit* SmoothEdit;
    TUpDown* SmoothA;
    TBitBtn* ColorButton;
    ModalResultButton* OkButton;
    ModalResultButton* CancelButton;
    GcButton* PreviewButton;

    // Where the glyph shows the colour.
    static constexpr int kGlyphWidth = 25;
    static constexpr int kGlyphHeight = 18;
    static TRect GlyphColorRect() { return TRect(3, 2, 22, 15); }

private:
    TLabel* AddLabel(TWinControl* parent, const AnsiString& text, int left, int top);
    TIntEdit* AddEdit(TWinControl* parent, int left, int top, int max, int value, int tabOrder, TUpDown** upDown);
    void PaintGlyph();
    // A shadow of the active object from the current values (owned by the caller), or null.
    LW::Object* MakeShadow() const;
    void DropTrial();
    void PreviewClicked(GcButton* button);

    PictureWindowLink* m_window = nullptr;
    std::uint32_t m_color = 0;
    LW::Object* m_trial = nullptr;
};
