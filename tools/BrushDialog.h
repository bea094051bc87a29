// TBrushDialog: the brush tool window. It shows one brush, normally the current tool's, and edits
// it in place: its parameters on four tabs (shape, colour, dots, orbits), the brush templates on a
// fifth with save and delete, and a preview of the working tip on a button that opens the tip
// chooser. With a tool without brush only a notice shows. The shell creates it once, keeps it in
// the core and calls SetBrush whenever the current tool or its brush changes.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/ShiftState.h"

namespace LW {
class BrushBase;
class Brush;
}
class GcButton;
class TBitmapChooser;
class TCheckBox;
class TEdit;
class TIntEdit;
class TLabel;
class TListBox;
class TPageControl;
class TSpeedButton;
class TTabSheet;
class TTrackBar;
class TUpDown;

class TBrushDialog : public TForm {
public:
    // One numeric parameter: its edit and up-down, the range typed values are held to, the
    // brush's getter and setter, and whether a change redraws the preview.
    struct Param {
        const char* name;
        TEdit* edit = nullptr;
        TUpDown* upDown = nullptr;
        int minimum = 0;
        int maximum = 0;
        int (LW::Brush::*get)() const = nullptr;
        void (LW::Brush::*set)(int) = nullptr;
        bool preview = false;
    };
    // The three colour-wander ranges: a track bar of 0 to 255 with its number label.
    struct Range {
        TTrackBar* bar = nullptr;
        TLabel* label = nullptr;
        int (LW::Brush::*get)() const = nullptr;
        void (LW::Brush::*set)(int) = nullptr;
    };

    // Builds the window and the tip chooser and shows the paint-brush tool's brush, or the current
    // tool's while the paint brush has not been made (a tool is made on its first use).
    explicit TBrushDialog(TComponent* owner);
    // The same, with the tip chooser given (tests; taken over, may be null for the file's tips).
    TBrushDialog(TComponent* owner, TBitmapChooser* chooser);
    ~TBrushDialog() override;
    AnsiString ClassName() const override { return "TBrushDialog"; }

    // Null shows the notice; another brush than the one shown becomes the shown brush.
    void SetBrush(LW::BrushBase* brush);
    LW::Brush* GetBrush() const { return m_brush; }
    // Writes the shown brush into every control and redraws the preview.
    void UpdateControls();
    void FillTemplateList();

    // The parameter with the edit's name ("BrushSize", "BrushDotHue" ...), or null.
    Param* FindParam(const char* name);
    const std::vector<Param>& GetParams() const { return m_params; }
    const std::array<Range, 3>& GetRanges() const { return m_ranges; }

    TPageControl* PageControl = nullptr;
    std::array<TTabSheet*, 5> Sheets{};
    TLabel* NoOptions = nullptr;
    TSpeedButton* BrushShape = nullptr;
    TIntEdit* BrushFlat = nullptr;
    TUpDown* BrushFlatA = nullptr;
    TCheckBox* BrushDotLinear = nullptr;
    TCheckBox* OrbitsActivate = nullptr;
    TCheckBox* OrbitsMiddle = nullptr;
    TListBox* TemplatesListBox = nullptr;
    TBitmapChooser* GetChooser() const { return m_chooser.get(); }
    GcButton* GetSaveButton() const { return m_save.get(); }
    GcButton* GetDeleteButton() const { return m_delete.get(); }

    // The handlers (public: the form's events and tests call them).
    void ParamChange(Param& param);
    // The up-down's step to value: allowed within the range (the brush takes it).
    bool ParamChangingEx(Param& param, short value);
    void BrushFlatChange();
    bool BrushFlatAChangingEx(short value);
    void RangeChange(Range& range);
    void OrbitsActivateClick();
    void OrbitsMiddleClick();
    void BrushDotLinearClick();
    void BrushShapeClick();
    void TemplatesListBoxClick();
    void SaveClick(GcButton* = nullptr);
    void DeleteClick(GcButton* = nullptr);
    void DrawPreview();

private:
    void Build();
    // The dependent controls follow the two check boxes.
    void UpdateEnabling();
    // The shown brush goes to the current tool; one the window owned is handed over.
    void GiveToCurrentTool();

    LW::Brush* m_brush = nullptr;
    // A brush no tool holds (the copy of template 0 shown after a delete), owned by the window.
    std::unique_ptr<LW::Brush> m_owned;
    std::unique_ptr<TBitmapChooser> m_chooser;
    std::vector<Param> m_params;
    std::array<Range, 3> m_ranges{};
    std::unique_ptr<GcButton> m_save;
    std::unique_ptr<GcButton> m_delete;
    // Set while the window writes its controls: their change events do not reach the brush.
    bool m_updating = false;
};
