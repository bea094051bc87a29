/*
 * Lists one picture's layers as rows of a two-column grid and edits the active layer's blend mode
 * and transparency. SetPicture copies the active index and the layer count, and the row mapping
 * and the controls work from these copies, so a picture changed elsewhere needs Refresh or
 * UpdateRow before the list matches it. Clicks lead through SelectLayer or EyeClicked to the main
 * form, while a new mode or transparency is handed to the picture. The edit field and the slider
 * mirror each other, and both end in RecordTransparency.
 */
#include "app/ObjectManager.h"

#include <algorithm>
#include <cstdint>

#include "app/Config.h"
#include "app/MainFormBase.h"
#include "app/PictureWindowLink.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "kit/GcTrackBar.h"
#include "kit/KitMessageBox.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinResource.h"

namespace {

constexpr int kStrCaptionObjectManager = 49855;
constexpr int kStrBlendModes = 49810;
constexpr int kStrMode = 50127;
constexpr int kStrTransparency = 50088;
constexpr int kStrSliderHint = 50091;

constexpr int kEyeColumnWidth = 18;
constexpr int kNameColumnWidth = 162;
// The thumbnail part of the name column, and where the name starts.
constexpr int kThumbnailPart = 40;
constexpr int kNameLeft = 42;

// The length of the UTF-8 character starting with the byte (1 for a stray continuation byte).
int CharLength(unsigned char lead)
{
    // The tests run from the highest threshold down, because a lower one also admits the larger
    // bytes: 0xE2 fails 0xF0, passes 0xE0 and gives 3.
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

} // namespace

TObjectManager::TObjectManager(TComponent* owner) : TForm(owner)
{
    SetBorderStyle(bsNone);
    SetPosition(poDefault);
    SetScaled(false);
    SetClientWidth(189);
    SetClientHeight(244);
    SetCaption(LoadRStr(kStrCaptionObjectManager));
    SetColor(static_cast<TColor>(Config.panelColor.ToColorRef()));

    ObjImageList = new TImageList(16, 16, this);
    TBitmap eyes;
    // Drawing uses image 0 for a visible layer and image 1 for a hidden one, so the order in the
    // bitmap matters. Magenta pixels become transparent.
    if (eyes.LoadFromResourceName(GetModuleHandleA(nullptr), "BMP_OBJECT_EYES"))
        ObjImageList->AddMasked(&eyes, RGB(255, 0, 255));

    ObjectGrid = new TStringGrid(this);
    ObjectGrid->SetParent(this);
    ObjectGrid->SetColCount(2);
    ObjectGrid->SetFixedCols(0);
    ObjectGrid->SetFixedRows(0);
    ObjectGrid->SetColWidths(0, kEyeColumnWidth);
    ObjectGrid->SetColWidths(1, kNameColumnWidth);
    ObjectGrid->SetOptions(goRowSelect | goVertLine | goHorzLine | goThumbTracking);
    ObjectGrid->SetScrollBars(ssVertical);
    ObjectGrid->SetColor(clWhite);
    ObjectGrid->SetRowCount(1);
    ObjectGrid->OnDrawCell = [this](TObject*, int col, int row, TRect rect, TGridDrawState) {
        ObjectGridDrawCell(col, row, rect);
    };
    // The eye column can't be selected, so a click there leaves the grid's current cell alone;
    // OnMouseDown handles the eye.
    ObjectGrid->OnSelectCell = [](TObject*, int col, int, bool& canSelect) { canSelect = col != 0; };
    ObjectGrid->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
        ObjectGridMouseDown(button, x, y);
    };
    ObjectGrid->OnDblClick = [](TObject*) {};

    Label1 = new TLabel(this);
    Label1->SetParent(this);
    Label1->SetAutoSize(false);
    Label1->SetCaption(LoadRStr(kStrMode));

    ModeBox = new TComboBox(this);
    ModeBox->SetParent(this);
    ModeBox->SetStyle(csDropDownList);
    ModeBox->SetDropDownCount(19);
    ModeBox->Items()->SetText(LoadRStr(kStrBlendModes));
    ModeBox->OnChange = [this](TObject*) { ModeBoxChange(); };

    Label2 = new TLabel(this);
    Label2->SetParent(this);
    Label2->SetAutoSize(false);
    Label2->SetCaption(LoadRStr(kStrTransparency) + ":");

    TransparencyEdit = new TIntEdit(this);
    TransparencyEdit->SetParent(this);
    TransparencyEdit->SetBounds(72, 162, 29, 21);
    TransparencyEdit->SetMax(100);
    TransparencyEdit->SetTabOrder(2);
    TransparencyEdit->SetAnchors(0);
    TransparencyEdit->OnChange = [this](TObject*) { TransEditChange(); };

    // Created without an owner, unlike the other controls, so the destructor has to delete it.
    TransparencySlider = new GcTrackBar(nullptr);
    TransparencySlider->SetMin(0);
    TransparencySlider->SetMax(100);
    TransparencySlider->SetHint(LoadGStr(kStrSliderHint));
    TransparencySlider->SetOnChange(
        new GFunctor2_void<TObjectManager, GcTrackBar*, bool>(this, &TObjectManager::OnTransparencySlider));
    TransparencySlider->SetParentWindow(this);

    // UpdateControls does nothing while the window is hidden, so the picture's state is read again
    // when it is shown.
    OnShow = [this](TObject*) { Refresh(); };
    OnResize = [this](TObject*) { FormSize(); };
    FormSize();
    UpdateControls();
}

TObjectManager::~TObjectManager()
{
    delete TransparencySlider;
}

// Places everything from the current size; the grid takes up extra height, the lines below keep
// theirs. At 189 x 244 the grid ends at y 182, the mode box takes 189 to 210 and the transparency
// edit 213 to 234.
void TObjectManager::FormSize()
{
    const int w = Width();
    const int h = Height();
    ObjectGrid->SetBounds(2, 2, w - 4, h - 64);
    // The blend list wide enough for its longest mode ("Vermenigvuldiging").
    Label1->SetBounds(2, h - 53, w - 140, 13);
    ModeBox->SetBounds(w - 135, h - 55, 130, 21);
    Label2->SetBounds(2, h - 29, w - 110, 13);
    TransparencyEdit->SetBounds(w - 105, h - 31, 29, 21);
    TransparencySlider->SetBounds(w - 71, h - 31, 65, 21);
}

// With five layers, layer 4 is row 0 and layer 0 is row 4. The count is the cached m_rowCount, so
// after layers are added or removed the mapping is off until SetPicture has run.
int TObjectManager::RowOfLayer(int index) const
{
    return m_rowCount - 1 - index;
}

int TObjectManager::LayerOfRow(int row) const
{
    return m_rowCount - 1 - row;
}

// Looks the layer up at each call instead of keeping a pointer. The result is null without a
// picture, which the callers test.
LW::Layer* TObjectManager::ActiveLayer() const
{
    return m_picture ? m_picture->GetLayer(m_activeIndex) : nullptr;
}

void TObjectManager::SetPicture(LW::Picture* picture)
{
    // The pointer is kept but not owned: another picture or null has to be set before this one is
    // destroyed.
    m_picture = picture;
    // A start value taken from an earlier layer must not become the old value of a change recorded
    // later.
    m_gestureStart.reset();
    if (picture) {
        m_activeIndex = picture->GetActiveIndex();
        m_rowCount = picture->GetLayerCount();
    } else {
        m_rowCount = 0;
    }
    // The grid keeps one row even with nothing to list. m_rowCount is then 0, so drawing and
    // clicks ignore that row.
    ObjectGrid->SetRowCount(std::max(m_rowCount, 1));
    if (picture) {
        ObjectGrid->SetCol(1);
        ObjectGrid->SetRow(RowOfLayer(m_activeIndex));
    }
    ObjectGrid->Invalidate();
    UpdateControls();
}

void TObjectManager::Refresh()
{
    SetPicture(m_picture);
}

void TObjectManager::UpdateRow(int index, bool thumbnailOnly)
{
    if (!m_picture)
        return;
    // The index is turned into a row by subtracting from the cached count, so the count has to be
    // right before that.
    if (m_picture->GetLayerCount() != m_rowCount)
        Refresh();
    const int row = RowOfLayer(index);
    if (row < 0 || row >= m_rowCount)
        return;
    if (thumbnailOnly) {
        DrawThumbnail(index, ObjectGrid->CellRect(1, row));
        return;
    }
    // Paints both cells at once on the grid's canvas instead of waiting for a repaint; a cell
    // without width is skipped by the drawing methods.
    for (int col = 0; col < 2; ++col)
        ObjectGridDrawCell(col, row, ObjectGrid->CellRect(col, row));
}

// Moves the mark in this window only; telling the picture is left to SelectLayer.
void TObjectManager::SelectRow(int index)
{
    if (index == m_activeIndex)
        return;
    const int old = m_activeIndex;
    m_activeIndex = index;
    // The old frame is redrawn as inactive, which wipes its red. The range test covers the initial
    // -1 and an index beyond the listed layers.
    if (m_picture && old >= 0 && old < m_rowCount)
        DrawThumbnailFrame(old, false);
    if (m_picture)
        DrawThumbnailFrame(index, true);
    UpdateControls();
}

void TObjectManager::UpdateControls()
{
    if (!Visible())
        return;
    const LW::Layer* layer = ActiveLayer();
    if (layer) {
        // Should this set off TransEditChange, the value equals the layer's own and
        // RecordTransparency drops it, so showing a layer records no change.
        TransparencyEdit->SetPosition(layer->GetMixTransp());
        TransparencySlider->SetPosition(layer->GetMixTransp(), false);
        ModeBox->SetItemIndex(layer->GetMixOp());
    }
    // Layer 0 is the background: its values are shown but can't be edited. Without a layer the
    // last values stay visible, disabled.
    const bool enabled = layer && m_activeIndex != 0;
    TransparencyEdit->SetEnabled(enabled);
    TransparencySlider->SetEnabled(enabled);
    ModeBox->SetEnabled(enabled);
    Label1->SetEnabled(enabled);
    Label2->SetEnabled(enabled);
}

void TObjectManager::SelectLayer(int index)
{
    if (index == m_activeIndex)
        return;
    SelectRow(index);
    // The index goes to the main form's active picture, not to m_picture, so this window is
    // expected to list that picture.
    if (LW::Picture* active = MainForm ? MainForm->GetActivePicture() : nullptr)
        active->SetActiveIndex(index);
}

// The limit 1.6 is 32 / 20. A 640 x 480 picture is narrower, so it becomes 640 * 20 / 480 = 26
// wide and 20 high, starting at (7, 2) of the cell. A 1000 x 10 picture would be 0 high and is
// raised to 1. Sizes below 1 count as 1, which avoids dividing by zero, and 64-bit values keep the
// products from overflowing.
TRect TObjectManager::ThumbnailRect(int pictureWidth, int pictureHeight, const TRect& cell)
{
    const std::int64_t w = std::max(pictureWidth, 1);
    const std::int64_t h = std::max(pictureHeight, 1);
    std::int64_t tw = 32;
    std::int64_t th = 20;
    if (static_cast<double>(w) / static_cast<double>(h) >= 1.6)
        th = std::max<std::int64_t>(h * 32 / w, 1);
    else
        tw = std::max<std::int64_t>(w * 20 / h, 1);
    const int x = cell.left + static_cast<int>((32 - tw) / 2) + 4;
    const int y = cell.top + static_cast<int>((20 - th) / 2) + 2;
    return TRect(x, y, x + static_cast<int>(tw), y + static_cast<int>(th));
}

void TObjectManager::DrawThumbnail(int index, const TRect& cell)
{
    if (!m_picture || cell.right <= cell.left)
        return;
    TCanvas* canvas = ObjectGrid->Canvas();
    canvas->Brush()->SetColor(clWhite);
    // Clears the whole thumbnail part first, since the picture's rectangle usually covers less and
    // old pixels would remain around it.
    canvas->FillRect(TRect(cell.left, cell.top, std::min<int>(cell.left + kThumbnailPart, cell.right), cell.bottom));
    const TRect dest = ThumbnailRect(m_picture->GetWidth(), m_picture->GetHeight(), cell);
    RenderLayerThumbnail(*m_picture, index, canvas, canvas->ClipRect(), dest);
    DrawThumbnailFrame(index, index == m_picture->GetActiveIndex());
}

void TObjectManager::DrawThumbnailFrame(int index, bool active)
{
    if (!m_picture)
        return;
    const int row = RowOfLayer(index);
    if (row < 0 || row >= m_rowCount)
        return;
    const TRect cell = ObjectGrid->CellRect(1, row);
    // Any height but the default is taken to mean that the row isn't fully in view. An inactive
    // frame is then left out; for the active one the list scrolls.
    if (cell.bottom - cell.top != ObjectGrid->DefaultRowHeight()) {
        if (!active)
            return;
        // Scroll the row into view; the repaint draws its frame.
        const int top = row > ObjectGrid->TopRow() ? std::max(0, row + 1 - ObjectGrid->VisibleRowCount()) : row;
        // Refresh invalidates the grid, and its painting comes back here through DrawThumbnail.
        // Without this return, a row that can't be shown in full would cause one repaint after
        // another. Example for the line above: row 9 with 6 visible rows gives top row 4, so rows
        // 4 to 9 show.
        if (top == ObjectGrid->TopRow())
            return;
        ObjectGrid->SetTopRow(top);
        Refresh();
        return;
    }
    const TRect thumb = ThumbnailRect(m_picture->GetWidth(), m_picture->GetHeight(), cell);
    const TRect frame(thumb.left - 1, thumb.top - 1, thumb.right + 1, thumb.bottom + 1);
    const TRect grown(frame.left - 1, frame.top - 1, frame.right + 1, frame.bottom + 1);
    TCanvas* canvas = ObjectGrid->Canvas();
    // The grid's current row follows the active frame; the test avoids setting it again at each
    // painting.
    if (active && ObjectGrid->Row() != row) {
        ObjectGrid->SetCol(1);
        ObjectGrid->SetRow(row);
    }
    canvas->Brush()->SetColor(active ? clRed : clBlack);
    canvas->FrameRect(frame);
    // An active layer gets a red frame two pixels thick, another a black one of one pixel. The
    // white outer ring erases red left from before. Thumbnails start at least 4 and 2 pixels
    // inside the cell, so the outer ring stays within it.
    canvas->Brush()->SetColor(active ? clRed : clWhite);
    canvas->FrameRect(grown);
}

// Measures whole prefixes rather than adding up character widths. At 10 units a character,
// "Picture" needs 70; with width 60 the dots take 30, leaving room for three letters: "Pic...". If
// not even the dots fit, they are returned alone and exceed the width.
AnsiString TObjectManager::FitText(const AnsiString& text, int width,
                                   const std::function<int(const AnsiString&)>& measure)
{
    if (measure(text) <= width)
        return text;
    const AnsiString dots("...");
    const int room = width - measure(dots);
    const char* s = text.c_str();
    const int length = static_cast<int>(text.Length());
    int fits = 0;
    for (int at = 0; at < length;) {
        // The limit to the length keeps a character cut off at the end of the text from reading
        // past it.
        const int next = std::min(length, at + CharLength(static_cast<unsigned char>(s[at])));
        if (measure(AnsiString(std::string(s, static_cast<std::size_t>(next)).c_str())) > room)
            break;
        fits = next;
        at = next;
    }
    return AnsiString(std::string(s, static_cast<std::size_t>(fits)).c_str()) + dots;
}

AnsiString TObjectManager::FitText(const AnsiString& text, int width)
{
    TCanvas* canvas = ObjectGrid->Canvas();
    return FitText(text, width, [canvas](const AnsiString& t) { return canvas->TextWidth(t); });
}

void TObjectManager::ObjectGridDrawCell(int col, int row, const TRect& rect)
{
    // Also skips the grid's placeholder row when no layers are listed.
    if (!m_picture || row >= m_rowCount || rect.right <= rect.left)
        return;
    const int index = LayerOfRow(row);
    const LW::Layer* layer = m_picture->GetLayer(index);
    if (!layer)
        return;
    TCanvas* canvas = ObjectGrid->Canvas();
    if (col == 0) {
        canvas->Brush()->SetColor(clWhite);
        canvas->FillRect(rect);
        ObjImageList->Draw(canvas, rect.left, rect.top + 7, layer->IsVisible() ? 0 : 1);
        return;
    }
    DrawThumbnail(index, rect);
    canvas->Brush()->SetColor(clWhite);
    canvas->FillRect(TRect(std::min<int>(rect.left + kThumbnailPart, rect.right), rect.top, rect.right, rect.bottom));
    canvas->Font()->SetColor(clBlack);
    const AnsiString name(layer->GetName().c_str());
    canvas->TextOut(rect.left + kNameLeft, rect.top + 4, FitText(name, rect.right - rect.left - kNameLeft));
}

void TObjectManager::ObjectGridMouseDown(TMouseButton button, int x, int y)
{
    if (!m_picture)
        return;
    int col = -1;
    int row = -1;
    ObjectGrid->MouseToCell(x, y, col, row);
    if (col < 0 || row < 0 || row >= m_rowCount)
        return;
    // The menu opens without making the clicked row's layer active.
    if (button == mbRight) {
        if (MainForm)
            MainForm->ShowActiveContextMenu(ObjectGrid->ClientToScreen(TPoint(x, y)));
        return;
    }
    if (button != mbLeft)
        return;
    if (col == 1)
        SelectLayer(LayerOfRow(row));
    else
        EyeClicked(LayerOfRow(row));
}

void TObjectManager::EyeClicked(int index)
{
    const LW::Layer* layer = m_picture->GetLayer(index);
    if (!layer)
        return;
    const bool visible = layer->IsVisible();
    if (visible && index == m_picture->GetActiveIndex()) {
        // Hiding the effective active layer: another visible layer becomes active first.
        int other = -1;
        // Searches from the background upwards and takes the first visible layer: with 0 hidden, 1
        // visible and 2 being hidden now, 1 becomes active. If there is none, the message appears
        // and the layer stays visible.
        for (int i = 0; i < m_picture->GetLayerCount() && other < 0; ++i)
            if (i != index && m_picture->GetLayer(i)->IsVisible())
                other = i;
        if (other < 0) {
            ShowMessageBox(LoadGStr(kMessageOneVisible), kMsgButtonsOk, kMsgIconNone, false);
            return;
        }
        SelectLayer(other);
    }
    if (MainForm)
        MainForm->SetLayerVisible(m_picture, index, !visible);
    UpdateRow(index, false);
    // The eye is drawn again by the grid's own painting, which what was drawn beside it may not
    // reach otherwise.
    ObjectGrid->Invalidate();
}

void TObjectManager::ModeBoxChange()
{
    // With nothing chosen the index is -1, which the cast below would turn into mode 255.
    if (!m_picture || ModeBox->ItemIndex() < 0)
        return;
    if (m_picture->ChangeLayerMixOp(m_activeIndex, static_cast<std::uint8_t>(ModeBox->ItemIndex())))
        CountUsage("ObjPaintModeChanged");
}

// The old value is passed in because after a slider drag the layer already holds the new one.
// m_picture must be set; both callers make sure by fetching a layer first.
void TObjectManager::RecordTransparency(int oldValue, int newValue)
{
    if (oldValue == newValue)
        return;
    if (m_picture->ChangeLayerMixTransp(m_activeIndex, oldValue, newValue))
        CountUsage("ObjPaintModeTranspChanged");
}

void TObjectManager::TransEditChange()
{
    LW::Layer* layer = ActiveLayer();
    if (!layer)
        return;
    const int value = TransparencyEdit->Position();
    TransparencySlider->SetPosition(value, false);
    RecordTransparency(layer->GetMixTransp(), value);
}

// While dragging, the layer is changed directly as a preview; the closing call with tracking false
// records the change. Dragging from 20 over 35 to 50 keeps 20 in m_gestureStart and ends in
// RecordTransparency(20, 50).
void TObjectManager::OnTransparencySlider(GcTrackBar* slider, bool tracking)
{
    const int value = slider->GetPosition();
    TransparencyEdit->SetPosition(value);
    LW::Layer* layer = ActiveLayer();
    if (!layer)
        return;
    if (tracking) {
        if (!m_gestureStart)
            m_gestureStart = layer->GetMixTransp();
        layer->SetMixTransp(value);
        if (MainForm)
            MainForm->InvalidateActiveLayer(m_activeIndex);
        return;
    }
    // Without a preceding tracking call the layer is still unchanged, so its own value is the old
    // one.
    const int old = m_gestureStart.value_or(layer->GetMixTransp());
    m_gestureStart.reset();
    RecordTransparency(old, value);
}
