// TWarpForm: the interactive warp window. The user pushes the pixels of one layer around with a
// circular brush in ten modes on a large preview with zoom and scrolling; whole strokes can be
// undone and redone, Reset starts over, OK hands the window to the picture's warp operation, which
// renders the mesh into the layer through ApplyToLayer. A tutorial page embeds the window without
// its frame and buttons (HideOkCancel).
#pragma once

#include <memory>
#include <vector>

#include "effects/WarpDialog.h"
#include "effects/WarpMesh.h"
#include "effects/WarpView.h"
#include "kit/SkinFormKinds.h"
#include "platform/vcl/StdCtrls.h"

class EffectWindowHost;
class GcButton;
class GcButtonGroup;
class TBitmap;
class TGroupBox;
class TLabel;
class TPaintBox;
class TScrollBar;
class TTrackBar;
class WarpUndoStore;

namespace LW {
class Layer;
class Picture;
}

class TWarpForm : public ResizeSkinForm, public WarpDialog {
public:
    // The designed window size, which is also its minimum.
    static constexpr int kDesignedWidth = 737;
    static constexpr int kDesignedHeight = 590;

    TWarpForm(TComponent* owner, EffectWindowHost& host, LW::Picture& picture, LW::Layer& layer);
    ~TWarpForm() override;
    AnsiString ClassName() const override { return "TWarpForm"; }

    // Shows the window modally: 1 for OK, 2 for Cancel.
    int RunModal() override;
    // Renders the mesh into the layer (the picture's warp operation calls it once).
    bool ApplyToLayer() override;
    // Without frame, OK and Cancel: for a page that embeds the window.
    void HideOkCancel();
    GcSizeConstraints GetSizeConstraints() override;

    // False when the layer cannot be warped (below 2 x 2 pixels, or no memory for the mesh or its
    // undo file): the preview shows the background, every editing control and OK are disabled.
    bool CanEdit() const { return m_editable; }

    WarpMesh& GetMesh() { return m_mesh; }
    const WarpView& GetView() const { return m_view; }
    int GetBrushSize() const { return m_size; }
    // The preview image (preview-sized, rows top-down, 0xAARRGGBB).
    const std::vector<std::uint32_t>& GetPreviewPixels() const { return m_pixels; }

    // The controls, for the page that embeds the window and for tests.
    TTrackBar* SizeBar = nullptr;
    TTrackBar* AmountBar = nullptr;
    TTrackBar* ZoomBar = nullptr;
    TLabel* SizeValue = nullptr;
    TLabel* AmountValue = nullptr;
    TLabel* ZoomLabel = nullptr;
    TPaintBox* Preview = nullptr;
    TScrollBar* HorzBar = nullptr;
    TScrollBar* VertBar = nullptr;
    TGroupBox* SettingsBox = nullptr;
    TGroupBox* PreviewBox = nullptr;
    TGroupBox* ViewBox = nullptr;
    GcButton* ModeButton(int mode) const { return m_modeButtons[static_cast<std::size_t>(mode - 1)].get(); }
    GcButton* HorzButton() const { return m_horz.get(); }
    GcButton* VertButton() const { return m_vert.get(); }
    GcButton* ZoomInButton() const { return m_zoomIn.get(); }
    GcButton* ZoomOutButton() const { return m_zoomOut.get(); }
    GcButton* UndoButton() const { return m_undo.get(); }
    GcButton* RedoButton() const { return m_redo.get(); }
    GcButton* ResetButton() const { return m_reset.get(); }
    GcButton* OkButton() const { return m_ok.get(); }
    GcButton* CancelButton() const { return m_cancel.get(); }

protected:
    void Resize() override;

private:
    void BuildControls();
    void PlaceControls();
    void InitMesh();
    void UpdateControls();
    void UpdateRadius();
    void SetZoom(double z);
    void ShowZoom();
    void UpdateUndoButtons();
    void SetEditable(bool editable);
    void RenderRect(int j0, int j1, int i0, int i1);
    void RedrawAll();
    void RedrawRect(const WarpRect& rect);
    void InvalidatePreview(int j0, int j1, int i0, int i1);
    void TakePreviewSize();

    void SizeBarChange();
    void AmountBarChange();
    void ZoomBarChange();
    void ModeClick(GcButton* button);
    void HorzButtonClick(GcButton* button);
    void VertButtonClick(GcButton* button);
    void ZoomInClick(GcButton* button);
    void ZoomOutClick(GcButton* button);
    void UndoClick(GcButton* button);
    void RedoClick(GcButton* button);
    void ResetButtonClick(GcButton* button);
    void OkClick(GcButton* button);
    void CancelClick(GcButton* button);
    void PreviewMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void PreviewMouseMove(TShiftState shift, int x, int y);
    void PreviewMouseUp();
    void PreviewPaint();
    void HorzScroll(TScrollCode code, int position);
    void VertScroll(TScrollCode code, int position);
    void MouseWheel(int delta, TPoint screenPoint);
    void UndoRedo(bool undo);

    EffectWindowHost& m_host;
    LW::Layer& m_layer;
    WarpMesh m_mesh;
    std::unique_ptr<WarpUndoStore> m_undo_store;
    WarpView m_view;
    std::vector<std::uint32_t> m_pixels;
    std::unique_ptr<TBitmap> m_image;
    std::uint32_t m_background = 0; // the picture windows' colour, 0xAARRGGBB
    int m_size = 50;
    int m_amount = 50;
    bool m_editable = false;
    bool m_zoomGuard = false;
    bool m_stroking = false;
    WarpRect m_stroke;
    int m_minWidth = kDesignedWidth;
    int m_minHeight = kDesignedHeight;

    std::unique_ptr<GcButton> m_modeButtons[10];
    GcButtonGroup* m_modeGroup = nullptr; // deletes itself with its last member
    std::unique_ptr<GcButton> m_horz, m_vert;
    std::unique_ptr<GcButton> m_zoomIn, m_zoomOut;
    std::unique_ptr<GcButton> m_undo, m_redo, m_reset;
    std::unique_ptr<GcButton> m_ok, m_cancel;
    std::unique_ptr<TBitmap> m_horzGlyph, m_vertGlyph, m_undoGlyph, m_redoGlyph;
    TLabel* m_labels[5] = {};
};
