// The gradient chooser and the gradient editor, two modal skinned dialogs on the program's
// gradient library (reached through the tools' host).
//
// TGradientDialog lists the gradients as swatches with their names; OK picks the selected row,
// a double click on a row presses OK, and the edit button opens the editor.
//
// TGradientEditor works on a copy of the library: it edits the stops, midpoints, colours and
// transparencies of the gradients on a 512 x 81 image (a stop row on top, the gradient bar, a
// midpoint row below) and creates, copies, renames and deletes gradients. Confirmed with OK it
// writes the changed gradient files, deletes those of removed gradients and hands the edited
// library to the host, which replaces the program's; Cancel writes nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "kit/SkinFormKinds.h"
#include "libs/GCL/GString.h"
#include "platform/vcl/ShiftState.h"

class CtColorChooser;
class GcButton;
class Gradient;
class Gradients;
class TGradientEditor;
class TGroupBox;
class TImage;
class TIntEdit;
class TLabel;
class TStringGrid;
class TUpDown;

// Why a name for a new, copied or renamed gradient is refused: 0 when it is accepted, -1 for an
// empty name (refused without a message), else the string of the message shown (49372 a character
// a file name cannot hold, "." or "..", a leading or trailing blank or dot; 49449 the name of a
// gradient of the library, compared without regard to case).
int GradientNameRefusal(const GString& name, const Gradients& library);

// Draws column 0 of a grid row r >= 1: a black frame 2 pixels inside the cell's sides and 1 pixel
// inside its top and bottom, and gradient r - 1 of the library inside the frame, through the
// display tables.
void DrawGradientSwatchCell(TStringGrid& grid, const Gradients* library, int row, const TRect& cell);

class TGradientDialog : public DialogSkinForm {
public:
    enum : int { ResultOk = 1, ResultCancel = 2 };

    explicit TGradientDialog(TComponent* owner);
    ~TGradientDialog() override;
    AnsiString ClassName() const override { return "TGradientDialog"; }

    // The gradient of the selected row of the program's library, or null.
    Gradient* GetSelectedGradient() const;

    TStringGrid* GradientGrid = nullptr;
    GcButton* GetOkButton() const { return m_ok.get(); }
    GcButton* GetEditButton() const { return m_edit.get(); }
    GcButton* GetCancelButton() const { return m_cancel.get(); }
    // The editor while the edit button runs it, else null.
    TGradientEditor* GetEditor() const { return m_editor; }

    // Fills the rows from the program's library and selects the current gradient's row.
    void FormShow();
    void EditClick(GcButton* button = nullptr);

private:
    void OkClick(GcButton*);
    void CancelClick(GcButton*);

    std::unique_ptr<GcButton> m_ok;
    std::unique_ptr<GcButton> m_edit;
    std::unique_ptr<GcButton> m_cancel;
    TGradientEditor* m_editor = nullptr;
};

class TGradientEditor : public DialogSkinForm {
public:
    enum : int { ResultOk = 1, ResultCancel = 2 };
    // The editor image's size.
    static constexpr int kImageWidth = 512;
    static constexpr int kImageHeight = 81;

    explicit TGradientEditor(TComponent* owner);
    ~TGradientEditor() override;
    AnsiString ClassName() const override { return "TGradientEditor"; }

    // The row being edited, minus one (set by the chooser before the editor runs).
    int GetCurrentIndex() const { return m_currentIndex; }
    void SetCurrentIndex(int index) { m_currentIndex = index; }
    // The working copy and the removed gradients, while the editor shows (else null).
    Gradients* GetWorkingLibrary() const { return m_working.get(); }
    Gradients* GetRemovedLibrary() const { return m_removed.get(); }
    // The gradient being edited, or null.
    Gradient* GetCurrentGradient() const;

    // Axis conversion on an image of the given width: x to a position of 0 to 0xFFFF, and a
    // position to the left pixel of its 8-pixel marker.
    static unsigned XToPosition(int x, int width);
    static int PositionToPixel(unsigned position, int width);

    TImage* Editor = nullptr;
    TLabel* Status = nullptr;
    TGroupBox* GroupBox1 = nullptr;
    TStringGrid* GradientGrid = nullptr;
    TGroupBox* TranspBox = nullptr;
    TIntEdit* TranspEdit = nullptr;
    TUpDown* TranspEditA = nullptr;
    TGroupBox* ColorBox = nullptr;
    CtColorChooser* GetColorChooser() const { return m_chooser.get(); }
    GcButton* GetNewButton() const { return m_new.get(); }
    GcButton* GetCopyButton() const { return m_copy.get(); }
    GcButton* GetDeleteButton() const { return m_delete.get(); }
    GcButton* GetRenameButton() const { return m_rename.get(); }
    GcButton* GetOkButton() const { return m_ok.get(); }
    GcButton* GetCancelButton() const { return m_cancel.get(); }

    // The handlers (public: the form's events and tests call them).
    void FormShow();
    void FormClose();
    void EditorMouseDown(TShiftState shift, int x, int y);
    void EditorMouseMove(TShiftState shift, int x, int y);
    void EditorMouseUp();
    void EditorDoubleClick(int x, int y);
    // The Delete key: deletes the selected stop of a gradient with more than 2 stops.
    void DeleteKey();
    void TranspEditChange();
    void TranspEditAClick();
    void ColorChange(CtColorChooser* chooser);
    void NewClick(GcButton* = nullptr);
    void CopyClick(GcButton* = nullptr);
    void RenameClick(GcButton* = nullptr);
    void DeleteClick(GcButton* = nullptr);
    void UpdateStopControls();
    void UpdateStatus();
    void Redraw();
    void FillGrid();

private:
    void OkClick(GcButton*);
    void CancelClick(GcButton*);
    // Runs the name dialog until a good name is given (true) or it is cancelled.
    bool AskName(int captionId, const GString& initial, GString& name);
    // Adds the gradient to the working library and makes it current.
    void AddAndShow(Gradient* gradient);
    void DrawStopMarker(int pixel, std::uint32_t color, bool selected);
    void DrawMidpointMarker(int pixel, bool selected);
    void StoreTransparency(int percent);

    std::unique_ptr<Gradients> m_working;
    std::unique_ptr<Gradients> m_removed;
    int m_currentIndex = 0;
    bool m_shown = false;
    bool m_draggedOut = false;
    std::uint32_t m_draggedColor = 0;
    std::unique_ptr<CtColorChooser> m_chooser;
    std::unique_ptr<GcButton> m_new;
    std::unique_ptr<GcButton> m_copy;
    std::unique_ptr<GcButton> m_delete;
    std::unique_ptr<GcButton> m_rename;
    std::unique_ptr<GcButton> m_ok;
    std::unique_ptr<GcButton> m_cancel;
};
