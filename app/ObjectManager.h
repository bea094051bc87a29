// TObjectManager: the tool window listing the layers of the active picture, topmost object first
// and the background last. A row shows the layer's visibility eye, a small thumbnail and its
// name; a click makes the layer active, the eye shows or hides it, the right button opens the
// picture window's context menu. Below the list, the active layer's blend mode and transparency
// (undoable changes of the picture); both stay disabled for the background.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/vcl/Forms.h"

class GcTrackBar;
class TComboBox;
class TImageList;
class TIntEdit;
class TLabel;
class TStringGrid;

namespace LW {
class Layer;
class Picture;
}

class TObjectManager : public TForm {
public:
    explicit TObjectManager(TComponent* owner);
    ~TObjectManager() override;
    AnsiString ClassName() const override { return "TObjectManager"; }

    // Lists the picture's layers (null: none) and shows the active layer's settings.
    void SetPicture(LW::Picture* picture);
    LW::Picture* GetPicture() const { return m_picture; }
    // SetPicture with the current picture.
    void Refresh();
    // Redraws the layer's row (or only its thumbnail); a changed layer count refreshes first.
    void UpdateRow(int index, bool thumbnailOnly);
    // Marks the layer's row active (its thumbnail framed red, scrolled into view).
    void SelectRow(int index);
    // Shows the marked layer's transparency and blend mode; enabled only for an object.
    void UpdateControls();
    // Marks the layer and makes it the active layer of the main window's active picture.
    void SelectLayer(int index);
    int GetActiveIndex() const { return m_activeIndex; }

    // The layer's thumbnail in the cell of its row, and its frame.
    void DrawThumbnail(int index, const TRect& cell);
    void DrawThumbnailFrame(int index, bool active);
    // The text cut to the width with the grid's font.
    AnsiString FitText(const AnsiString& text, int width);

    // Where a picture of the size is drawn in a row's thumbnail cell: 32 pixels wide for pictures
    // at least 1.6 times as wide as high, else 20 high; centred in 32 x 20 from (4, 2) of the cell.
    static TRect ThumbnailRect(int pictureWidth, int pictureHeight, const TRect& cell);
    // A text that fits is kept whole; else its longest prefix that fits together with "...",
    // followed by "...". Counts UTF-8 characters, never splitting one.
    static AnsiString FitText(const AnsiString& text, int width, const std::function<int(const AnsiString&)>& measure);

    // The row of a layer and back (rows run from the top object down to the background).
    int RowOfLayer(int index) const;
    int LayerOfRow(int row) const;

    TStringGrid* ObjectGrid;
    TLabel* Label1;
    TComboBox* ModeBox;
    TLabel* Label2;
    TImageList* ObjImageList;
    TIntEdit* TransparencyEdit;
    GcTrackBar* TransparencySlider;

    static constexpr int kMessageOneVisible = 49748;

private:
    void FormSize();
    void ObjectGridDrawCell(int col, int row, const TRect& rect);
    void ObjectGridMouseDown(TMouseButton button, int x, int y);
    void EyeClicked(int index);
    void ModeBoxChange();
    void TransEditChange();
    void OnTransparencySlider(GcTrackBar* slider, bool tracking);
    void RecordTransparency(int oldValue, int newValue);
    LW::Layer* ActiveLayer() const;

    LW::Picture* m_picture = nullptr;
    int m_activeIndex = -1;
    int m_rowCount = 0;
    // The layer's transparency before the first tracking change of the slider gesture in hand.
    std::optional<int> m_gestureStart;
};
