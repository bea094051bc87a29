/*
 * Lets the user pick a gradient from the program's library in one dialog and change that library
 * in a second one opened from it. The editor builds its own working library when it is shown;
 * mouse, key, edit and button handlers change the current gradient there and redraw. Renamed and
 * deleted gradients wait in another library so that OK can remove their files. Closing with OK
 * saves the files and hands the program a new library; Cancel drops both working libraries. In
 * both grids row r stands for gradient r - 1, as row 0 is the header.
 */
#include "tools/GradientDialog.h"

#include <algorithm>
#include <vector>

#include "kit/DisplayGamma.h"
#include "kit/GcButton.h"
#include "kit/KitMessageBox.h"
#include "kit/SkinSrv.h"
#include "kit/TEditDlg.h"
#include "kit/TIntEdit.h"
#include "kit/TMyColorDialog.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinUser.h"
#include "tools/Gradients.h"
#include "tools/ToolHost.h"

namespace {

// Ids of string resources. GradientNameRefusal returns two of them as its result, so those must
// stay above 0, where AskName expects a message id.
constexpr int kGradStrOk = 49860;
constexpr int kGradStrEdit = 49272;
constexpr int kGradStrCancel = 49185;
constexpr int kGradStrChooserCaption = 50133;
constexpr int kGradStrHeaderGradient = 49482;
constexpr int kGradStrHeaderName = 49781;
constexpr int kGradStrEditorCaption = 49487;
constexpr int kGradStrActions = 49193;
constexpr int kGradStrTransparency = 50088;
constexpr int kGradStrColor = 49477;
constexpr int kGradStrNew = 49790;
constexpr int kGradStrCopy = 49654;
constexpr int kGradStrDelete = 49700;
constexpr int kGradStrRename = 50106;
constexpr int kGradStrStopPosition = 49910;
constexpr int kGradStrMidpointPosition = 49911;
constexpr int kGradStrNameExists = 49449;
constexpr int kGradStrNewCaption = 49800;
constexpr int kGradStrCopyCaption = 50134;
constexpr int kGradStrRenameCaption = 50136;
constexpr int kGradStrDeleteQuestion = 49485;
constexpr int kGradStrBadCharacter = 49372;

// The stop row ends and the midpoint row begins this far from the image's edges.
constexpr int kGradStopRowBottom = 18;
// The markers fill only the lowest 8 pixels, so a click up to 4 pixels above them, on the strip
// itself, still counts as one on the midpoint row.
constexpr int kGradMidpointRowHeight = 12;

// Gives null without a host. The editor's OK replaces the library, so callers ask again each time
// and must not keep the pointer across an editor run.
const Gradients* ProgramGradientLibrary()
{
    ToolHost* host = GetToolHost();
    return host ? host->GetGradients() : nullptr;
}

// The kit button callbacks of both dialogs.
template <class Form>
std::unique_ptr<GcButton> MakeGradientButton(Form* form, TWinControl* parent, const GString& caption, int left, int top,
                                             int width, void (Form::*handler)(GcButton*))
{
    auto button = std::make_unique<GcButton>(nullptr);
    button->SetCaption(caption);
    button->SetBounds(left, top, width, 25);
    // The functor holds a plain pointer to the form, so the button must not outlive it; both
    // dialogs reset their buttons in their destructors.
    button->SetOnClick(new GFunctor1_void<Form, GcButton*>(form, handler));
    button->SetParentWindow(parent);
    return button;
}

// The grid of both dialogs: two columns, a header row, whole rows selected, no grid lines.
void SetUpGradientGrid(TStringGrid* grid, int col0, int col1)
{
    grid->SetColCount(2);
    grid->SetFixedCols(0);
    grid->SetFixedRows(1);
    grid->SetDefaultRowHeight(20);
    grid->SetColWidths(0, col0);
    grid->SetColWidths(1, col1);
    grid->SetGridLineWidth(0);
    grid->SetOptions(goRowSelect);
    grid->SetScrollBars(ssVertical);
    grid->SetCells(0, 0, LoadRStr(kGradStrHeaderGradient));
    grid->SetCells(1, 0, LoadRStr(kGradStrHeaderName));
}

// Lists the library's names in the rows below the header.
void FillGradientRows(TStringGrid* grid, const Gradients& library)
{
    grid->SetRowCount(library.GetCount() + 1);
    for (int r = 1; r <= library.GetCount(); ++r)
        grid->SetCells(1, r, AnsiString(Gradients::ShownName(library.GetGradient(r - 1)->GetName()).c_str()));
}

// A stop colour (red in the low byte) shown through the display tables, as a colour reference.
TColor ShownStopColor(std::uint32_t color)
{
    // The top byte of a stop colour is its transparency and is masked off, as it is no part of a
    // colour reference.
    return static_cast<TColor>(ApplyDisplayGammaColorRef(static_cast<int>(color & 0xFFFFFF), GetDisplayGammaTables()));
}

bool IsRefusedGradientCharacter(unsigned char c)
{
    // The size less one leaves the closing zero byte out of the search; a zero byte is refused
    // anyway as a control character. Bytes from 0x80 up are accepted.
    static const char kRefused[] = "\\/:*?\"<>|";
    return c < 0x20 || c == 0x7F || std::find(kRefused, kRefused + sizeof(kRefused) - 1, static_cast<char>(c)) !=
                                        kRefused + sizeof(kRefused) - 1;
}

} // namespace

// Gives 0 for a usable name, -1 for an empty one and otherwise the string id of the message to
// show. The tests run from cheap to costly, and the library is searched only for a name that is
// well formed.
int GradientNameRefusal(const GString& name, const Gradients& library)
{
    const std::string text = name.c_str();
    if (text.empty())
        return -1;
    for (unsigned char c : text)
        if (IsRefusedGradientCharacter(c))
            return kGradStrBadCharacter;
    // The file layer drops trailing blanks and dots and a name of dots names a folder: such names
    // would not come back as they were given, or would share a file with another name.
    const auto edge = [](char c) { return c == ' ' || c == '.'; };
    // Only the two ends matter here: "a.b" passes, while ".a" and "a " are refused. The empty name
    // has returned above, so front and back are valid.
    if (edge(text.front()) || edge(text.back()))
        return kGradStrBadCharacter;
    // A name is taken when a gradient has it or shows it.
    for (int i = 0; i < library.GetCount(); ++i) {
        const GString& stored = library.GetGradient(i)->GetName();
        if (lwplatform::EqualsNoCase(stored.c_str(), text) ||
            lwplatform::EqualsNoCase(Gradients::ShownName(stored).c_str(), text))
            return kGradStrNameExists;
    }
    return 0;
}

// Draws a one-pixel black frame inside the cell and the gradient within it. The header row is left
// alone, and without a library only the frame is drawn.
void DrawGradientSwatchCell(TStringGrid& grid, const Gradients* library, int row, const TRect& cell)
{
    if (row < 1)
        return;
    const TRect frame(cell.left + 2, cell.top + 1, cell.right - 2, cell.bottom - 1);
    TCanvas* canvas = grid.Canvas();
    canvas->Brush()->SetColor(clBlack);
    canvas->FrameRect(frame);
    if (library)
        library->Draw(row - 1, canvas->Handle(), frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1,
                      GetDisplayGammaTables());
}

// ---- The chooser ----

TGradientDialog::TGradientDialog(TComponent* owner) : DialogSkinForm(owner)
{
    SetName("GradientDialog");
    SetClientAreaSize(301, 334);
    DialogSkinForm::SetCaption(LoadGStr(kGradStrChooserCaption));
    GradientGrid = new TStringGrid(this);
    GradientGrid->SetParent(this);
    GradientGrid->SetBounds(4, 8, 293, 289);
    SetUpGradientGrid(GradientGrid, 154, 136);
    // The library is looked up at each paint, so the swatches follow the new library once the
    // editor has replaced the old one.
    GradientGrid->OnDrawCell = [this](TObject*, int col, int row, TRect rect, TGridDrawState) {
        if (col == 0)
            DrawGradientSwatchCell(*GradientGrid, ProgramGradientLibrary(), row, rect);
    };
    // Pressing the button sends a double click down the same path as OK. The button is made below,
    // which is fine because the handler reads m_ok only when it runs.
    GradientGrid->OnDblClick = [this](TObject*) { m_ok->PushDown(); };
    m_ok = MakeGradientButton(this, this, LoadGStr(kGradStrOk), 12, 304, 73, &TGradientDialog::OkClick);
    m_edit = MakeGradientButton(this, this, LoadGStr(kGradStrEdit) + "...", 91, 304, 81, &TGradientDialog::EditClick);
    m_cancel = MakeGradientButton(this, this, LoadGStr(kGradStrCancel), 220, 304, 73, &TGradientDialog::CancelClick);
    OnShow = [this](TObject*) { FormShow(); };
}

// The kit buttons are destroyed here, while the form that is their parent window still exists.
// OnShow is cleared first because its handler uses this object.
TGradientDialog::~TGradientDialog()
{
    OnShow = nullptr;
    m_ok.reset();
    m_edit.reset();
    m_cancel.reset();
}

// Also called after the editor closes with OK, to list the replaced library. An index at or past
// the library's count leaves the selected row as it was.
void TGradientDialog::FormShow()
{
    const Gradients* library = ProgramGradientLibrary();
    if (!library)
        return;
    FillGradientRows(GradientGrid, *library);
    ToolHost* host = GetToolHost();
    const int current = library->IndexOf(host ? host->GetCurrentGradient() : nullptr);
    if (current < library->GetCount())
        GradientGrid->SetRow(current + 1);
    GradientGrid->Invalidate();
}

Gradient* TGradientDialog::GetSelectedGradient() const
{
    const Gradients* library = ProgramGradientLibrary();
    return library ? library->GetGradient(GradientGrid->Row() - 1) : nullptr;
}

void TGradientDialog::OkClick(GcButton*)
{
    SetModalResult(ResultOk);
}

void TGradientDialog::CancelClick(GcButton*)
{
    SetModalResult(ResultCancel);
}

void TGradientDialog::EditClick(GcButton*)
{
    auto editor = std::make_unique<TGradientEditor>(this);
    // Row 0 would give -1 here; the editor's FormShow clamps the index before it is used.
    editor->SetCurrentIndex(GradientGrid->Row() - 1);
    m_editor = editor.get();
    const int result = editor->RunModal();
    m_editor = nullptr;
    if (result == TGradientEditor::ResultOk) {
        // The list is refilled first, since FormShow selects the host's current gradient; the row
        // the editor ended on is then set over that choice.
        FormShow();
        GradientGrid->SetRow(editor->GetCurrentIndex() + 1);
    }
}

// ---- The editor ----

TGradientEditor::TGradientEditor(TComponent* owner) : DialogSkinForm(owner)
{
    SetName("GradientEditor");
    SetClientAreaSize(555, 316);
    DialogSkinForm::SetCaption(LoadGStr(kGradStrEditorCaption));

    Editor = new TImage(this);
    Editor->SetParent(this);
    Editor->SetBounds(24, 184, kImageWidth, kImageHeight);
    Editor->Picture()->Bitmap()->SetSize(kImageWidth, kImageHeight);
    Editor->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState shift, int x, int y) {
        if (button != mbLeft)
            return;
        // The press that carries ssDouble is handled as a plain press first, so by the time
        // EditorDoubleClick runs a stop has been selected or inserted at that place.
        EditorMouseDown(shift, x, y);
        if (shift & ssDouble)
            EditorDoubleClick(x, y);
    };
    Editor->OnMouseMove = [this](TObject*, TShiftState shift, int x, int y) { EditorMouseMove(shift, x, y); };
    Editor->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, int, int) {
        if (button == mbLeft)
            EditorMouseUp();
    };

    Status = new TLabel(this);
    Status->SetParent(this);
    Status->SetAutoSize(false);
    Status->SetAlignment(taCenter);
    Status->SetBounds(24, 164, 513, 13);
    Status->SetCaption("");

    GroupBox1 = new TGroupBox(this);
    GroupBox1->SetParent(this);
    GroupBox1->SetBounds(4, 8, 213, 81);
    GroupBox1->SetCaption(LoadRStr(kGradStrActions));

    GradientGrid = new TStringGrid(this);
    GradientGrid->SetParent(this);
    GradientGrid->SetBounds(224, 12, 321, 144);
    SetUpGradientGrid(GradientGrid, 146, 179);
    GradientGrid->OnDrawCell = [this](TObject*, int col, int row, TRect rect, TGridDrawState) {
        if (col == 0)
            DrawGradientSwatchCell(*GradientGrid, m_working.get(), row, rect);
    };
    // The row comes from the event's argument because the grid raises this event before its own
    // Row changes. While m_shown is false, as during FillGrid, the event must not alter
    // m_currentIndex.
    GradientGrid->OnSelectCell = [this](TObject*, int, int row, bool&) {
        if (!m_shown)
            return;
        m_currentIndex = row - 1;
        Redraw();
        UpdateStopControls();
    };

    TranspBox = new TGroupBox(this);
    TranspBox->SetParent(this);
    TranspBox->SetBounds(4, 100, 117, 57);
    TranspBox->SetCaption(LoadRStr(kGradStrTransparency));
    TranspEdit = new TIntEdit(this);
    TranspEdit->SetParent(TranspBox);
    TranspEdit->SetBounds(21, 20, 29, 21);
    TranspEdit->SetMax(100);
    TranspEdit->SetEnabled(false);
    TranspEdit->OnChange = [this](TObject*) { TranspEditChange(); };
    auto* percent = new TLabel(this);
    percent->SetParent(TranspBox);
    percent->SetBounds(80, 28, 8, 13);
    percent->SetCaption("%");
    TranspEditA = new TUpDown(this);
    TranspEditA->SetParent(TranspBox);
    TranspEditA->SetBounds(66, 24, 10, 21);
    TranspEditA->SetMin(0);
    TranspEditA->SetMax(100);
    TranspEditA->SetAssociate(TranspEdit);
    TranspEditA->SetEnabled(false);
    TranspEditA->OnChangingEx = [](TObject*, bool& allow, short, TUpDownDirection) { allow = true; };
    // The arrows and typing both end in StoreTransparency, which reads the value from the edit and
    // not from the arrows.
    TranspEditA->OnClick = [this](TObject*, TUDBtnType) { TranspEditAClick(); };

    ColorBox = new TGroupBox(this);
    ColorBox->SetParent(this);
    ColorBox->SetBounds(128, 100, 89, 57);
    ColorBox->SetCaption(LoadRStr(kGradStrColor));
    SkinSrv* skins = GetSkinSrv();
    m_chooser = std::make_unique<CtColorChooser>(nullptr, skins ? skins->GetToolsTbButtonsSkin() : nullptr);
    m_chooser->SetPosition(GPoint(26, 20));
    m_chooser->SetParentWindow(ColorBox);
    m_chooser->SetEnabled(false);
    m_chooser->SetOnChange(new GFunctor1_void<TGradientEditor, CtColorChooser*>(this, &TGradientEditor::ColorChange));

    m_new = MakeGradientButton(this, GroupBox1, LoadGStr(kGradStrNew) + "...", 8, 16, 96, &TGradientEditor::NewClick);
    m_copy = MakeGradientButton(this, GroupBox1, LoadGStr(kGradStrCopy), 111, 16, 96, &TGradientEditor::CopyClick);
    m_delete = MakeGradientButton(this, GroupBox1, LoadGStr(kGradStrDelete), 8, 48, 96, &TGradientEditor::DeleteClick);
    m_rename =
        MakeGradientButton(this, GroupBox1, LoadGStr(kGradStrRename) + "...", 111, 48, 96, &TGradientEditor::RenameClick);
    m_ok = MakeGradientButton(this, this, LoadGStr(kGradStrOk), 189, 280, 81, &TGradientEditor::OkClick);
    m_cancel = MakeGradientButton(this, this, LoadGStr(kGradStrCancel), 286, 280, 81, &TGradientEditor::CancelClick);

    OnShow = [this](TObject*) { FormShow(); };
    OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
    // The Delete key deletes the selected stop, unless the transparency edit is being typed in.
    OnShortCut = [this](TWMKey& key, bool& handled) {
        // Reading Handle creates the window when there is none yet, so HandleAllocated is asked
        // first. With the focus in the edit, Delete keeps its usual meaning of removing a
        // character.
        if (key.CharCode != VK_DELETE || (TranspEdit->HandleAllocated() && ::GetFocus() == TranspEdit->Handle()))
            return;
        DeleteKey();
        handled = true;
    };
}

// The handlers are cleared and the kit controls destroyed before the form and the group boxes that
// are their parent windows go away.
TGradientEditor::~TGradientEditor()
{
    OnShow = nullptr;
    OnClose = nullptr;
    OnShortCut = nullptr;
    m_new.reset();
    m_copy.reset();
    m_delete.reset();
    m_rename.reset();
    m_ok.reset();
    m_cancel.reset();
    m_chooser.reset();
}

// Null before FormShow and after FormClose, as the working library exists only between them; the
// handlers test for it before they touch a stop.
Gradient* TGradientEditor::GetCurrentGradient() const
{
    return m_working ? m_working->GetGradient(m_currentIndex) : nullptr;
}

// Maps an image x to 0..0xFFFF, with a margin of 4 pixels at each side where half a marker fits.
// With a width of 508, x = 254 gives 250 * 65535 / 500 = 32767, and x = 504 gives 65535.
unsigned TGradientEditor::XToPosition(int x, int width)
{
    if (x < 4)
        return 0;
    if (x > width - 4)
        return 0xFFFF;
    return static_cast<unsigned>(x - 4) * 0xFFFFu / static_cast<unsigned>(width - 8);
}

// Gives the left edge of a marker, whose centre lies 4 pixels further right, so the margin of
// XToPosition is not added here. The division rounds down: with a width of 508, position 32767
// gives 249 and a centre at 253, one pixel left of the x = 254 it came from.
int TGradientEditor::PositionToPixel(unsigned position, int width)
{
    return static_cast<int>(position * static_cast<unsigned>(width - 8) / 0xFFFFu);
}

// Starts an editing session: every change until FormClose is made to m_working. m_shown is set
// last, so that filling the grid is not taken for the user choosing a row.
void TGradientEditor::FormShow()
{
    m_working = std::make_unique<Gradients>(ProgramGradientLibrary());
    m_removed = std::make_unique<Gradients>(nullptr);
    // The inner max keeps the upper bound at 0 for an empty library; a bound of -1 would lie below
    // the lower one, which std::clamp does not allow.
    m_currentIndex = std::clamp(m_currentIndex, 0, std::max(0, m_working->GetCount() - 1));
    GradientGrid->SetCells(0, 0, LoadRStr(kGradStrHeaderGradient));
    GradientGrid->SetCells(1, 0, LoadRStr(kGradStrHeaderName));
    UpdateStopControls();
    FillGrid();
    Redraw();
    m_shown = true;
}

// Runs for OK and Cancel alike, but only OK touches files or the host. Both libraries are released
// at the end either way, so nothing may use a gradient from them afterwards.
void TGradientEditor::FormClose()
{
    m_shown = false;
    if (ModalResult() == ResultOk && m_working) {
        // The removed gradients' files go first, unless their name is in use again (the file
        // layer compares names without regard to case): the files end up as the working library.
        for (int i = 0; i < m_removed->GetCount(); ++i) {
            const Gradient* gone = m_removed->GetGradient(i);
            bool reused = false;
            // Without this test a file that OkClick has just written could be deleted again: with
            // "Sky" removed and "sky" in the working library, both names lead to the same file.
            for (int k = 0; k < m_working->GetCount() && !reused; ++k)
                reused = lwplatform::EqualsNoCase(m_working->GetGradient(k)->GetName().c_str(), gone->GetName().c_str());
            if (!reused)
                Gradients::RemoveFile(gone);
        }
        m_working->SaveModified();
        // The host is given a separate Gradients object because m_working is destroyed just below.
        if (ToolHost* host = GetToolHost())
            host->ReplaceGradients(new Gradients(m_working.get()), m_currentIndex);
    }
    m_working.reset();
    m_removed.reset();
}

void TGradientEditor::FillGrid()
{
    if (!m_working)
        return;
    // The old value is put back instead of true, because FormShow calls this before the dialog
    // counts as shown. Meanwhile setting the row cannot change m_currentIndex through
    // OnSelectCell.
    const bool shown = m_shown;
    m_shown = false;
    FillGradientRows(GradientGrid, *m_working);
    GradientGrid->SetRow(m_currentIndex + 1);
    m_shown = shown;
    GradientGrid->Invalidate();
}

// The marker spans p to p + 8, with its tip at p + 4 pointing down at the strip. The red selection
// mark is drawn first and lies inside the black triangle that is drawn last.
void TGradientEditor::DrawStopMarker(int p, std::uint32_t color, bool selected)
{
    TCanvas* canvas = Editor->Canvas();
    if (selected) {
        canvas->Pen()->SetColor(clRed);
        canvas->Polyline({TPoint(p + 2, 12), TPoint(p + 4, 15), TPoint(p + 6, 12), TPoint(p + 2, 12)});
        canvas->Polyline({TPoint(p + 4, 15), TPoint(p + 4, 12)});
    }
    canvas->Pen()->SetColor(clBtnHighlight);
    canvas->Polyline({TPoint(p, 10), TPoint(p, 0), TPoint(p + 8, 0)});
    canvas->Pen()->SetColor(clBtnShadow);
    canvas->Polyline({TPoint(p + 8, 0), TPoint(p + 8, 10), TPoint(p, 10)});
    canvas->Brush()->SetColor(ShownStopColor(color));
    canvas->FillRect(TRect(p + 1, 1, p + 8, 10));
    canvas->Pen()->SetColor(clBlack);
    canvas->Polyline({TPoint(p + 1, 11), TPoint(p + 4, 16), TPoint(p + 7, 11), TPoint(p + 1, 11)});
}

void TGradientEditor::DrawMidpointMarker(int p, bool selected)
{
    const int h = Editor->Height();
    TCanvas* canvas = Editor->Canvas();
    if (selected) {
        canvas->Pen()->SetColor(clRed);
        canvas->Polyline({TPoint(p + 4, h - 6), TPoint(p + 2, h - 3), TPoint(p + 6, h - 3), TPoint(p + 4, h - 6),
                          TPoint(p + 4, h - 3)});
    }
    canvas->Pen()->SetColor(clBlack);
    canvas->Polyline({TPoint(p + 4, h - 7), TPoint(p + 1, h - 2), TPoint(p + 7, h - 2), TPoint(p + 4, h - 8)});
}

// Repaints the whole image from the working library, so handlers change the data first and then
// call this. Clearing the background first removes markers that have moved or gone.
void TGradientEditor::Redraw()
{
    const int w = Editor->Width(), h = Editor->Height();
    TCanvas* canvas = Editor->Canvas();
    canvas->Brush()->SetColor(static_cast<TColor>(SkinForm::GetWindowColor().ToColorRef()));
    canvas->FillRect(TRect(0, 0, w, h));
    Gradient* gradient = GetCurrentGradient();
    if (gradient) {
        for (GradientStop* s = gradient->GetFirstStop(); s; s = s->next) {
            DrawStopMarker(PositionToPixel(s->position, w), s->color, s == gradient->GetSelectedStop());
            if (s->next) {
                // The midpoint is a fraction of the gap to the next stop, not a position in the
                // whole gradient. For stops at 0 and 32768 and a midpoint of 32768, the marker
                // goes to 0 + 32768 * 32768 / 65535 = 16384. The subtraction needs the stops in
                // ascending order.
                const std::uint64_t at =
                    s->position + static_cast<std::uint64_t>(s->next->position - s->position) * s->midpoint / 0xFFFF;
                DrawMidpointMarker(PositionToPixel(static_cast<unsigned>(at), w), s == gradient->GetSelectedMidpoint());
            }
        }
    }
    canvas->Pen()->SetColor(clBtnHighlight);
    canvas->Polyline({TPoint(2, h - 8), TPoint(w - 2, h - 8), TPoint(w - 2, 18)});
    canvas->Pen()->SetColor(clBtnShadow);
    canvas->Polyline({TPoint(w - 2, 18), TPoint(2, 18), TPoint(2, h - 8)});
    canvas->Brush()->SetColor(clBlack);
    canvas->FrameRect(TRect(3, 19, w - 2, h - 8));
    // The strip runs from x = 4 to w - 4, the centres of the markers for positions 0 and 0xFFFF,
    // so each marker points at its own colour.
    if (m_working)
        m_working->Draw(m_currentIndex, canvas->Handle(), 4, 20, w - 3, h - 9, GetDisplayGammaTables());
    Editor->Invalidate();
    // The swatch of the selected row shows the change too.
    GradientGrid->Invalidate();
}

// Shows the selected stop or midpoint in whole percent, rounded down: 0xFFFF gives 100 and 32767
// gives 49. With nothing selected the text is empty.
void TGradientEditor::UpdateStatus()
{
    Gradient* gradient = GetCurrentGradient();
    GString text;
    if (gradient && gradient->GetSelectedStop()) {
        text.Format("%s%u %%", LoadGStr(kGradStrStopPosition).c_str(), gradient->GetSelectedStop()->position * 100 / 0xFFFF);
    } else if (gradient && gradient->GetSelectedMidpoint()) {
        text.Format("%s%u %%", LoadGStr(kGradStrMidpointPosition).c_str(),
                    gradient->GetSelectedMidpoint()->midpoint * 100 / 0xFFFF);
    }
    Status->SetCaption(text.c_str());
}

// Brings the edit, arrows and colour button in line with the selected stop; call it after the
// selection or the current gradient changes. A selected midpoint disables them, as it has no
// colour of its own.
void TGradientEditor::UpdateStopControls()
{
    Gradient* gradient = GetCurrentGradient();
    GradientStop* stop = gradient ? gradient->GetSelectedStop() : nullptr;
    TranspEdit->SetEnabled(stop != nullptr);
    TranspEditA->SetEnabled(stop != nullptr);
    m_chooser->SetEnabled(stop != nullptr);
    if (stop) {
        const unsigned transparency = stop->color >> 24;
        // Rounding to the nearest percent makes up for the rounding down in StoreTransparency: 50
        // % is stored as 127, which is 49.8 % and shows as 50 again.
        TranspEdit->SetPosition(static_cast<int>(transparency * 100.0 / 255.0 + 0.5));
        // The chooser holds the stop's own colour (0xRRGGBB): its dialog shows colours through the
        // display tables itself, so a colour confirmed there unchanged stays the stop's colour.
        const std::uint32_t c = stop->color;
        // Swaps the red and blue bytes and drops the transparency: a pure red stop, 0xFF in the
        // low byte, becomes 0xFF0000.
        m_chooser->SetColor((c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF));
    }
    UpdateStatus();
}

// Taking the focus away from the transparency edit lets the Delete key act on the stop clicked
// here. Both selections are cleared before a new one is made, so a stop and a midpoint are not
// selected together, and a click on the strip between the rows leaves nothing selected.
void TGradientEditor::EditorMouseDown(TShiftState, int x, int y)
{
    ::SetFocus(nullptr);
    Gradient* gradient = GetCurrentGradient();
    if (!gradient)
        return;
    gradient->SetSelectedStop(nullptr);
    gradient->SetSelectedMidpointStop(nullptr);
    const unsigned pos = XToPosition(x, Editor->Width());
    if (y <= kGradStopRowBottom) {
        m_working->SelectStopAt(m_currentIndex, pos);
        // A press where no stop lies adds one there, and further movement with the button down
        // drags the selected stop.
        if (!gradient->GetSelectedStop())
            Gradients::InsertStop(gradient, Gradients::FindSegment(gradient, pos), pos);
        Redraw();
    } else if (y >= Editor->Height() - kGradMidpointRowHeight) {
        m_working->SelectMidpointAt(m_currentIndex, pos);
        Redraw();
    }
    UpdateStopControls();
}

// Moves the selected stop or midpoint while the left button is down. Pulling a stop above the
// image takes it out, and coming back before the button is released puts it in again at the mouse.
void TGradientEditor::EditorMouseMove(TShiftState shift, int x, int y)
{
    Gradient* gradient = GetCurrentGradient();
    if (!gradient || !(shift & ssLeft))
        return;
    const unsigned pos = XToPosition(x, Editor->Width());
    if (gradient->GetSelectedStop() || m_draggedOut) {
        if (m_draggedOut && y < 0)
            return;
        GradientStop* stop = gradient->GetSelectedStop();
        // The last two stops cannot be pulled out; above the image they just move along with x.
        if (stop && y < 0 && Gradients::GetStopCount(gradient) > 2) {
            // Of the removed stop only the colour is kept, with the transparency in its top byte;
            // its midpoint is not restored.
            m_draggedColor = stop->color;
            Gradients::DeleteStop(gradient, stop);
            gradient->SetSelectedStop(nullptr);
            m_draggedOut = true;
        } else if (m_draggedOut) {
            Gradients::InsertStop(gradient, Gradients::FindSegment(gradient, pos), pos);
            // InsertStop has to leave a stop selected for the kept colour to be put back.
            if (GradientStop* back = gradient->GetSelectedStop())
                back->color = m_draggedColor;
            m_draggedOut = false;
        } else {
            m_working->MoveSelectedStop(m_currentIndex, pos);
        }
        Redraw();
        UpdateStatus();
    } else if (gradient->GetSelectedMidpoint()) {
        m_working->SetSelectedMidpoint(m_currentIndex, pos);
        Redraw();
        UpdateStatus();
    }
}

void TGradientEditor::EditorMouseUp()
{
    // A stop still outside the image when the button is released stays deleted, because nothing
    // will insert it again.
    m_draggedOut = false;
    UpdateStopControls();
}

void TGradientEditor::EditorDoubleClick(int x, int y)
{
    Gradient* gradient = GetCurrentGradient();
    if (!gradient)
        return;
    const unsigned pos = XToPosition(x, Editor->Width());
    if (y <= kGradStopRowBottom) {
        m_working->SelectStopAt(m_currentIndex, pos);
        // The chooser reports a new colour through ColorChange, which stores it in the selected
        // stop.
        if (gradient->GetSelectedStop())
            m_chooser->ChooseColor();
    } else if (y >= Editor->Height() - kGradMidpointRowHeight) {
        m_working->SelectMidpointAt(m_currentIndex, pos);
        Redraw();
    }
}

void TGradientEditor::DeleteKey()
{
    Gradient* gradient = GetCurrentGradient();
    GradientStop* stop = gradient ? gradient->GetSelectedStop() : nullptr;
    // A gradient keeps at least two stops, the same limit as when a stop is dragged out.
    if (!stop || Gradients::GetStopCount(gradient) <= 2)
        return;
    Gradients::DeleteStop(gradient, stop);
    gradient->SetSelectedStop(nullptr);
    Redraw();
    UpdateStatus();
}

void TGradientEditor::StoreTransparency(int percent)
{
    Gradient* gradient = GetCurrentGradient();
    GradientStop* stop = gradient ? gradient->GetSelectedStop() : nullptr;
    if (!stop)
        return;
    // Percent is turned into 0..255, rounded down: 50 gives 127 and 100 gives 255. The clamp keeps
    // the value within the top byte it is shifted into.
    const std::uint32_t transparency = static_cast<std::uint32_t>(std::clamp(percent, 0, 100)) * 255 / 100;
    stop->color = (stop->color & 0xFFFFFF) | transparency << 24;
    gradient->SetModified(true);
    Redraw();
}

void TGradientEditor::TranspEditChange()
{
    StoreTransparency(TranspEdit->Position());
}

void TGradientEditor::TranspEditAClick()
{
    // The arrows have written their step into the edit by now: the stop takes what it shows.
    StoreTransparency(TranspEdit->Position());
}

void TGradientEditor::ColorChange(CtColorChooser* chooser)
{
    Gradient* gradient = GetCurrentGradient();
    GradientStop* stop = gradient ? gradient->GetSelectedStop() : nullptr;
    if (!stop)
        return;
    const std::uint32_t c = chooser->GetColor();
    // Swaps red and blue back and keeps the stop's transparency: 0x123456 from the chooser is
    // stored as 0x563412 below the old top byte.
    const std::uint32_t color = (stop->color & 0xFF000000u) | (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
    // A dialog left with Cancel (or OK without a change) changes nothing.
    if (color != stop->color) {
        stop->color = color;
        gradient->SetModified(true);
    }
    UpdateStopControls();
    Redraw();
}

// Asks until the name is accepted or the dialog is left. An empty name (-1) brings the dialog back
// without a message. The text in name counts only when the result is true, as refused names are
// written to it too.
bool TGradientEditor::AskName(int captionId, const GString& initial, GString& name)
{
    TEditDlg dialog(this, LoadGStr(kGradStrHeaderName) + ":", LoadGStr(captionId));
    dialog.SetText(initial);
    while (dialog.RunModal() == 1) {
        name = dialog.GetText();
        const int refusal = GradientNameRefusal(name, *m_working);
        if (refusal == 0)
            return true;
        if (refusal > 0)
            ShowMessageBox(LoadGStr(refusal), kMsgButtonsOk, kMsgIconWarning, false);
    }
    return false;
}

// Gives the gradient to the working library and makes it current. Its index is looked up after
// Add, not taken to be the last, and must be set before FillGrid, which selects the row from it.
void TGradientEditor::AddAndShow(Gradient* gradient)
{
    gradient->SetModified(true);
    m_working->Add(gradient);
    m_currentIndex = m_working->IndexOf(gradient);
    FillGrid();
    Redraw();
    UpdateStopControls();
}

void TGradientEditor::NewClick(GcButton*)
{
    GString name;
    if (!m_working || !AskName(kGradStrNewCaption, GString(), name))
        return;
    // The gradient is made only once a name is accepted, so leaving the name dialog leaves nothing
    // to free.
    Gradient* gradient = Gradients::NewDefault();
    gradient->SetName(name);
    AddAndShow(gradient);
}

void TGradientEditor::CopyClick(GcButton*)
{
    GString name;
    Gradient* current = GetCurrentGradient();
    if (!current || !AskName(kGradStrCopyCaption, GString(), name))
        return;
    Gradient* gradient = Gradients::CopyGradient(current);
    gradient->SetName(name);
    AddAndShow(gradient);
}

void TGradientEditor::RenameClick(GcButton*)
{
    GString name;
    Gradient* current = GetCurrentGradient();
    // The gradient is still in the working library while the name is checked, so its present name
    // counts as taken, in any letter case.
    if (!current || !AskName(kGradStrRenameCaption, Gradients::ShownName(current->GetName()), name))
        return;
    Gradient* old = m_working->Remove(m_working->IndexOf(current));
    Gradient* gradient = Gradients::CopyGradient(old);
    // The old gradient keeps its old name in m_removed, by which its file is found on OK; the copy
    // carries the new one.
    m_removed->Add(old);
    gradient->SetName(name);
    AddAndShow(gradient);
}

void TGradientEditor::DeleteClick(GcButton*)
{
    // The last gradient cannot be deleted, so m_currentIndex has a gradient to point at
    // afterwards.
    if (!m_working || m_working->GetCount() < 2)
        return;
    if (ShowMessageBox(LoadGStr(kGradStrDeleteQuestion), kMsgButtonsOkCancel, kMsgIconWarning, false) != kMsgResultOk)
        return;
    if (Gradient* gone = m_working->Remove(m_currentIndex))
        m_removed->Add(gone);
    // The index stays, so the next gradient moves into its place. Only after deleting the last row
    // does it step back: with three gradients and index 2, the count falls to 2 and the index to
    // 1.
    if (m_currentIndex >= m_working->GetCount())
        m_currentIndex = m_working->GetCount() - 1;
    FillGrid();
    Redraw();
    UpdateStopControls();
}

void TGradientEditor::OkClick(GcButton*)
{
    // A removed gradient's name given again in other letter case: the file layer would find the
    // old file by its name and keep its spelling, so the old file goes before the new one is
    // written.
    if (m_working && m_removed)
        for (int i = 0; i < m_removed->GetCount(); ++i) {
            const Gradient* gone = m_removed->GetGradient(i);
            for (int k = 0; k < m_working->GetCount(); ++k) {
                const GString& name = m_working->GetGradient(k)->GetName();
                // Example: "Sky" renamed to "Dusk" and then to "sky" leaves "Sky" among the
                // removed, so its file is deleted here. An exactly equal name is passed over, as
                // its file already has the right spelling.
                if (name != gone->GetName() && lwplatform::EqualsNoCase(name.c_str(), gone->GetName().c_str()))
                    Gradients::RemoveFile(gone);
            }
        }
    if (m_working)
        for (int i = 0; i < m_working->GetCount(); ++i)
            if (Gradient* gradient = m_working->GetGradient(i); gradient->IsModified())
                Gradients::WriteFile(gradient);
    // Set after the files are written; FormClose reads this result to decide whether the working
    // library replaces the program's.
    SetModalResult(ResultOk);
}

void TGradientEditor::CancelClick(GcButton*)
{
    SetModalResult(ResultCancel);
}
