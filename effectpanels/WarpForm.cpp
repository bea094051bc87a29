/*
 * Runs an interactive warp editor: brush strokes on a zoomable preview bend a mesh laid over one
 * layer, and the layer itself stays as it is until the mesh is applied. Mouse positions are turned
 * into layer coordinates, the mesh reports the area it changed, and that area is resampled into a
 * pixel buffer, copied to a bitmap and painted. Scale, position and sizes live in one shared view
 * record, which the zoom, scroll and resize handlers change before they redraw. A finished stroke
 * goes to the undo store. The sizes must be in the view before anything is rendered.
 */
#include "effectpanels/WarpForm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "controls/ParamsDialog.h"
#include "controls/PlaceControl.h"
#include "document/Layer.h"
#include "document/PixMapARGB32.h"
#include "effects/WarpUndoStore.h"
#include "effectpanels/EffectWindowHost.h"
#include "kit/DisplayGamma.h"
#include "kit/GcButton.h"
#include "libs/GCL/GColor.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GTmpWaitCursor.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinUser.h"

namespace {

constexpr int kWarpCaption = 49508;
constexpr int kWarpSettings = 49453;
constexpr int kWarpSizeLabel = 49896;
constexpr int kWarpAmountLabel = 50049;
constexpr int kWarpModeLabel = 49763;
constexpr int kWarpDirectionLabel = 49956;
constexpr int kWarpHorzHint = 49590;
constexpr int kWarpVertHint = 50152;
constexpr int kWarpPreviewBox = 50169;
constexpr int kWarpViewBox = 49229;
constexpr int kWarpReset = 50222;
constexpr int kWarpOk = 49860;
constexpr int kWarpCancel = 49185;
// The mode buttons' captions, modes 1 to 10.
constexpr int kWarpModeTexts[10] = {50216, 50171, 49998, 49946, 49694, 49368, 49292, 50178, 49472, 49464};
// Their rows in the settings box.
constexpr int kWarpModeTops[10] = {120, 140, 160, 180, 200, 220, 240, 260, 280, 304};

constexpr int kWarpSideWidth = 124;   // the settings column
constexpr int kWarpButtonRow = 36;    // OK and Cancel below the preview
constexpr int kWarpScrollSize = 16;

AnsiString WarpText(int id)
{
    return LoadRStr(id);
}

AnsiString WarpTextColon(int id)
{
    return LoadRStr(id) + ":";
}

// A 16 x 16 glyph on the button face: a double arrow across (horizontal) or up and down, or a
// single arrow to the left or right (undo, redo).
enum class WarpGlyph { Horizontal, Vertical, Left, Right };

// LineTo() leaves out its end pixel, so the shaft drawn from 2 to 14 stops at 13, which is where
// the second arrow head starts. The Left and Right shafts cover 3 to 12 in the same way.
std::unique_ptr<TBitmap> MakeWarpGlyph(WarpGlyph kind)
{
    auto bitmap = std::make_unique<TBitmap>(16, 16);
    TCanvas* canvas = bitmap->Canvas();
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(TRect(0, 0, 16, 16));
    canvas->Pen()->SetColor(clBlack);
    const auto line = [canvas](int x0, int y0, int x1, int y1) {
        canvas->MoveTo(x0, y0);
        canvas->LineTo(x1, y1);
    };
    switch (kind) {
    case WarpGlyph::Horizontal:
        line(2, 8, 14, 8);
        line(2, 8, 5, 5);
        line(2, 8, 5, 11);
        line(13, 8, 10, 5);
        line(13, 8, 10, 11);
        break;
    case WarpGlyph::Vertical:
        line(8, 2, 8, 14);
        line(8, 2, 5, 5);
        line(8, 2, 11, 5);
        line(8, 13, 5, 10);
        line(8, 13, 11, 10);
        break;
    case WarpGlyph::Left:
        line(3, 8, 13, 8);
        line(3, 8, 7, 4);
        line(3, 8, 7, 12);
        break;
    case WarpGlyph::Right:
        line(3, 8, 13, 8);
        line(12, 8, 8, 4);
        line(12, 8, 8, 12);
        break;
    }
    return bitmap;
}

// The picture windows' colour as a preview pixel (opaque 0xAARRGGBB).
std::uint32_t WarpBackgroundPixel(const GColor& color)
{
    // Red and blue change places and the alpha byte is filled: 0x00332211 becomes 0xFF112233.
    const std::uint32_t ref = color.ToColorRef(); // 0x00BBGGRR
    return 0xFF000000u | (ref & 0xFF) << 16 | (ref & 0xFF00) | (ref >> 16 & 0xFF);
}

} // namespace

TWarpForm::TWarpForm(TComponent* owner, EffectWindowHost& host, LW::Picture& /*picture*/, LW::Layer& layer)
    : ResizeSkinForm(owner), m_host(host), m_layer(layer), m_mesh(layer)
{
    SetCaption(LoadGStr(kWarpCaption));
    SetColor(static_cast<TColor>(SkinForm::GetWindowColor().ToColorRef()));
    // Has to be set before InitMesh(), which fills the pixel buffer with it.
    m_background = WarpBackgroundPixel(m_host.PictureWindowColor());
    SetBounds(Left(), Top(), kDesignedWidth, kDesignedHeight);
    // The size the form has now is also the smallest that GetSizeConstraints() will allow.
    m_minWidth = Width();
    m_minHeight = Height();
    BuildControls();
    // Only a starting radius: InitMesh() sets the zoom, and that replaces it with one worked out
    // from m_size and the scale.
    m_mesh.SetRadius(50);
    m_mesh.SetAmount(m_amount);
    m_mesh.SetMode(WarpMesh::Draw);

    // Lives to the end of the constructor, so the wait cursor covers both the mesh setup and the
    // first full rendering.
    GTmpWaitCursor wait;
    InitMesh();
    UpdateControls();
    RedrawAll();

    OnMouseWheel = [this](TObject*, TShiftState, int delta, TPoint mousePos, bool& handled) {
        // Marked as handled even when MouseWheel() then ignores the turn because nothing can be
        // edited.
        handled = true;
        MouseWheel(delta, mousePos);
    };
    // Escape cancels and Enter accepts, as the buttons do (not while a page embeds the window).
    OnShortCut = [this](TWMKey& key, bool& handled) {
        if (!m_cancel || !m_cancel->IsVisible())
            return;
        // Result 2 is what CancelClick() sets and 1 what OkClick() sets. Enter needs an editable
        // mesh, just as the OK button does; Escape works without one.
        if (key.CharCode == VK_ESCAPE) {
            handled = true;
            SetModalResult(2);
        } else if (key.CharCode == VK_RETURN && m_editable) {
            handled = true;
            SetModalResult(1);
        }
    };
}

TWarpForm::~TWarpForm()
{
    // The handlers capture this form, so they are unhooked before its members start to go; a late
    // paint or mouse event then finds nothing to call.
    OnMouseWheel = nullptr;
    OnShortCut = nullptr;
    if (Preview) {
        Preview->OnPaint = nullptr;
        Preview->OnMouseDown = nullptr;
        Preview->OnMouseMove = nullptr;
        Preview->OnMouseUp = nullptr;
    }
    for (auto& button : m_modeButtons)
        button.reset();
    // The store was built on m_mesh and is therefore released while the mesh still exists.
    m_undo_store.reset();
}

// Creates every control once and ends with PlaceControls(), which gives the preview and its scroll
// bars their real bounds; the 100 x 100 used for them here is provisional. Must run before
// InitMesh(), which reads the preview's size.
void TWarpForm::BuildControls()
{
    // The room inside the skin's frame: before the window exists the form's own client size is
    // still the whole window, title bar and borders included.
    const int cw = GetClientWidth();
    const int ch = GetClientHeight();

    SettingsBox = Place<TGroupBox>(this, 4, 2, kWarpSideWidth - 6, 380);
    SettingsBox->SetCaption(WarpText(kWarpSettings));
    m_labels[0] = PlaceLabel(SettingsBox, WarpText(kWarpSizeLabel), 8, 18, 104);
    SizeBar = Place<PlainTrackBar>(SettingsBox, 2, 34, 88, 26);
    SizeValue = PlaceLabel(SettingsBox, "50", 92, 40, 22);
    SizeBar->SetRange(10, 100);
    SizeBar->SetFrequency(10);
    SizeBar->SetPosition(m_size);
    m_labels[1] = PlaceLabel(SettingsBox, WarpTextColon(kWarpAmountLabel), 8, 62, 104);
    AmountBar = Place<PlainTrackBar>(SettingsBox, 2, 78, 88, 26);
    AmountValue = PlaceLabel(SettingsBox, "50", 92, 84, 22);
    AmountBar->SetRange(10, 100);
    AmountBar->SetFrequency(10);
    AmountBar->SetPosition(m_amount);
    m_labels[2] = PlaceLabel(SettingsBox, WarpTextColon(kWarpModeLabel), 8, 104, 100);

    m_modeGroup = new GcButtonGroup();
    // Button i stands for mode i + 1; ModeClick() and UpdateControls() rely on the same mapping.
    for (int i = 0; i < 10; ++i) {
        auto button = MakeFormButton(*this, kWarpModeTexts[i], 5, kWarpModeTops[i], 100, 19);
        // The button is made on the form and then moved into the settings box, so its bounds are
        // set again, now counted from the box's corner.
        button->SetParentWindow(SettingsBox);
        button->SetBounds(5, kWarpModeTops[i], 100, 19);
        button->SetGroup(m_modeGroup);
        button->SetOnClick(new GFunctor1_void<TWarpForm, GcButton*>(this, &TWarpForm::ModeClick));
        m_modeButtons[i] = std::move(button);
    }
    m_modeButtons[0]->SetDown(true);

    m_labels[3] = PlaceLabel(SettingsBox, WarpTextColon(kWarpDirectionLabel), 8, 330, 100);
    // The form owns the glyph bitmaps through its members; the buttons are handed bare pointers to
    // them.
    m_horzGlyph = MakeWarpGlyph(WarpGlyph::Horizontal);
    m_vertGlyph = MakeWarpGlyph(WarpGlyph::Vertical);
    m_horz = std::make_unique<GcButton>(nullptr);
    m_horz->SetParentWindow(SettingsBox);
    m_horz->SetBounds(8, 346, 24, 24);
    m_horz->SetGlyph(m_horzGlyph.get());
    m_horz->SetToggle(true);
    m_horz->SetHint(LoadGStr(kWarpHorzHint));
    m_horz->SetOnClick(new GFunctor1_void<TWarpForm, GcButton*>(this, &TWarpForm::HorzButtonClick));
    m_vert = std::make_unique<GcButton>(nullptr);
    m_vert->SetParentWindow(SettingsBox);
    m_vert->SetBounds(36, 346, 24, 24);
    m_vert->SetGlyph(m_vertGlyph.get());
    m_vert->SetToggle(true);
    m_vert->SetHint(LoadGStr(kWarpVertHint));
    m_vert->SetOnClick(new GFunctor1_void<TWarpForm, GcButton*>(this, &TWarpForm::VertButtonClick));

    ViewBox = Place<TGroupBox>(this, 4, 386, kWarpSideWidth - 6, 112);
    ViewBox->SetCaption(WarpText(kWarpViewBox));
    m_zoomOut = std::make_unique<GcButton>(nullptr);
    m_zoomOut->SetCaption("-");
    m_zoomOut->SetParentWindow(ViewBox);
    m_zoomOut->SetBounds(6, 18, 24, 22);
    m_zoomIn = std::make_unique<GcButton>(nullptr);
    m_zoomIn->SetCaption("+");
    m_zoomIn->SetParentWindow(ViewBox);
    m_zoomIn->SetBounds(88, 18, 24, 22);
    ZoomLabel = PlaceLabel(ViewBox, "100%", 32, 22, 54);
    ZoomLabel->SetAlignment(taCenter);
    ZoomBar = Place<PlainTrackBar>(ViewBox, 2, 44, 114, 26);
    ZoomBar->SetRange(0, 100);
    ZoomBar->SetFrequency(10);
    m_undoGlyph = MakeWarpGlyph(WarpGlyph::Left);
    m_redoGlyph = MakeWarpGlyph(WarpGlyph::Right);
    m_undo = std::make_unique<GcButton>(nullptr);
    m_undo->SetParentWindow(ViewBox);
    m_undo->SetBounds(6, 76, 24, 24);
    m_undo->SetGlyph(m_undoGlyph.get());
    m_redo = std::make_unique<GcButton>(nullptr);
    m_redo->SetParentWindow(ViewBox);
    m_redo->SetBounds(34, 76, 24, 24);
    m_redo->SetGlyph(m_redoGlyph.get());
    // Both stay off until SetEditable() asks the undo store what it can do.
    m_undo->SetEnabled(false);
    m_redo->SetEnabled(false);

    m_reset = MakeFormButton(*this, kWarpReset, 10, 506, kWarpSideWidth - 18, 25);
    m_ok = MakeFormButton(*this, kWarpOk, cw - 160, ch - 31, 73, 25);
    m_cancel = MakeFormButton(*this, kWarpCancel, cw - 80, ch - 31, 73, 25);

    PreviewBox = Place<TGroupBox>(this, kWarpSideWidth, 2, cw - kWarpSideWidth - 4, ch - kWarpButtonRow - 2);
    PreviewBox->SetCaption(WarpText(kWarpPreviewBox));
    Preview = Place<TPaintBox>(PreviewBox, 8, 16, 100, 100);
    Preview->SetCursor(crCross);
    HorzBar = Place<TScrollBar>(PreviewBox, 8, 120, 100, kWarpScrollSize);
    HorzBar->SetKind(sbHorizontal);
    VertBar = Place<TScrollBar>(PreviewBox, 112, 16, kWarpScrollSize, 100);
    VertBar->SetKind(sbVertical);
    // Starts without a size; InvalidatePreview() gives it the preview's size on the first redraw.
    m_image = std::make_unique<TBitmap>();

    // The bars are hooked up only after their ranges and starting positions are set, so building
    // the form does not run the change handlers, which work on the mesh and the view.
    SizeBar->OnChange = [this](TObject*) { SizeBarChange(); };
    AmountBar->OnChange = [this](TObject*) { AmountBarChange(); };
    ZoomBar->OnChange = [this](TObject*) { ZoomBarChange(); };
    m_zoomIn->SetOnClick(new GFunctor1_void<TWarpForm, GcButton*>(this, &TWarpForm::ZoomInClick));
    m_zoomOut->SetOnClick(new GFunctor1_void<TWarpForm, GcButton*>(this, &TWarpForm::ZoomOutClick));
    m_undo->SetOnClick(new GFunctor1_void<TWarpForm, GcButton*>(this, &TWarpForm::UndoClick));
    m_redo->SetOnClick(new GFunctor1_void<TWarpForm, GcButton*>(this, &TWarpForm::RedoClick));
    m_reset->SetOnClick(new GFunctor1_void<TWarpForm, GcButton*>(this, &TWarpForm::ResetButtonClick));
    m_ok->SetOnClick(new GFunctor1_void<TWarpForm, GcButton*>(this, &TWarpForm::OkClick));
    m_cancel->SetOnClick(new GFunctor1_void<TWarpForm, GcButton*>(this, &TWarpForm::CancelClick));
    Preview->OnPaint = [this](TObject*) { PreviewPaint(); };
    Preview->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState shift, int x, int y) {
        PreviewMouseDown(button, shift, x, y);
    };
    Preview->OnMouseMove = [this](TObject*, TShiftState shift, int x, int y) { PreviewMouseMove(shift, x, y); };
    Preview->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { PreviewMouseUp(); };
    // The handlers take the position by value, so they never alter the position the scroll bar
    // passes by reference.
    HorzBar->OnScroll = [this](TObject*, TScrollCode code, int& position) { HorzScroll(code, position); };
    VertBar->OnScroll = [this](TObject*, TScrollCode code, int& position) { VertScroll(code, position); };

    PlaceControls();
}

// Fits the preview to the client area. With 800 x 600 and the buttons shown, bottom is 564, the
// box is 672 x 562 and the paint box 640 x 522, the rest going to margins and scroll bars. It
// changes bounds only: the view and the pixel buffer follow through TakePreviewSize().
void TWarpForm::PlaceControls()
{
    if (!PreviewBox)
        return;
    const int cw = GetClientWidth();
    const int ch = GetClientHeight();
    // With OK and Cancel hidden their row is given to the preview box, which then ends 2 pixels
    // above the client area's lower edge.
    const bool buttons = m_ok && m_ok->IsVisible();
    const int bottom = buttons ? ch - kWarpButtonRow : ch - 2;
    PreviewBox->SetBounds(kWarpSideWidth, 2, std::max(cw - kWarpSideWidth - 4, 60), std::max(bottom - 2, 60));
    const int inner = PreviewBox->Width() - 16 - kWarpScrollSize;
    const int innerHeight = PreviewBox->Height() - 24 - kWarpScrollSize;
    Preview->SetBounds(8, 16, std::max(inner, 1), std::max(innerHeight, 1));
    HorzBar->SetBounds(8, 16 + Preview->Height(), Preview->Width(), kWarpScrollSize);
    VertBar->SetBounds(8 + Preview->Width(), 16, kWarpScrollSize, Preview->Height());
    if (m_ok) {
        m_ok->SetBounds(cw - 160, ch - 31, 73, 25);
        m_cancel->SetBounds(cw - 80, ch - 31, 73, 25);
    }
}

// Brings the view's preview size and the pixel buffer into step. RenderRect() and
// InvalidatePreview() index the buffer with m_view.pw, so the two may only change together. The
// old contents are lost, and a full redraw has to follow.
void TWarpForm::TakePreviewSize()
{
    m_view.pw = std::max(Preview->Width(), 1);
    m_view.ph = std::max(Preview->Height(), 1);
    m_pixels.assign(static_cast<std::size_t>(m_view.pw) * static_cast<std::size_t>(m_view.ph), m_background);
}

void TWarpForm::InitMesh()
{
    // At least 1 each way, so that an invalid mesh cannot put a zero size into the view's
    // arithmetic.
    m_view.Lw = std::max(m_mesh.GetWidth(), 1);
    m_view.Lh = std::max(m_mesh.GetHeight(), 1);
    // The fitting scale is worked out from the view, so both the layer's and the preview's size
    // have to be in it by now.
    TakePreviewSize();
    SetZoom(warpview::FittingScale(m_view));
    if (m_mesh.IsValid()) {
        // The mesh is brought to its initial state before the undo store is built on it.
        m_mesh.ResetMesh();
        m_undo_store = std::make_unique<WarpUndoStore>(m_mesh);
    }
    // Without a mesh, or without its undo file, nothing can be edited here.
    SetEditable(m_mesh.IsValid() && m_undo_store && !m_undo_store->HasError());
}

void TWarpForm::SetEditable(bool editable)
{
    m_editable = editable;
    for (TWinControl* control : {static_cast<TWinControl*>(SizeBar), static_cast<TWinControl*>(AmountBar),
                                 static_cast<TWinControl*>(ZoomBar)})
        control->SetEnabled(editable);
    for (auto& button : m_modeButtons)
        button->SetEnabled(editable);
    // Cancel is left out on purpose of the list: a form that cannot edit must still be possible to
    // close. Undo and Redo depend on the store as well and are set by UpdateUndoButtons().
    for (GcButton* button : {m_horz.get(), m_vert.get(), m_zoomIn.get(), m_zoomOut.get(), m_reset.get(), m_ok.get()})
        button->SetEnabled(editable);
    Preview->SetEnabled(editable);
    UpdateUndoButtons();
}

void TWarpForm::UpdateControls()
{
    SizeBar->SetPosition(m_size);
    SizeValue->SetCaption(AnsiString(std::to_string(m_size).c_str()));
    AmountBar->SetPosition(m_amount);
    AmountValue->SetCaption(AnsiString(std::to_string(m_amount).c_str()));
    m_horz->SetDown(m_mesh.GetHorizontal());
    m_vert->SetDown(m_mesh.GetVertical());
    // Kept within 1 to 10 because it becomes an index: mode 1 is button 0 and mode 10 is button 9.
    const int mode = std::clamp(m_mesh.GetMode(), 1, 10);
    m_modeButtons[static_cast<std::size_t>(mode - 1)]->SetDown(true);
}

// The mesh's radius depends on both the size slider and the scale, so this has to run after a
// change of either one.
void TWarpForm::UpdateRadius()
{
    m_mesh.SetRadius(warpview::Radius(m_size, m_view.s));
}

// Changes the scale first, since the radius and the zoom controls are both derived from it.
// Nothing is redrawn here; that is left to the caller, which may still want to clamp the view.
void TWarpForm::SetZoom(double z)
{
    warpview::SetZoom(m_view, z);
    UpdateRadius();
    ShowZoom();
}

void TWarpForm::ShowZoom()
{
    ZoomLabel->SetCaption(AnsiString(warpview::ZoomLabel(m_view.s).c_str()));
    {
        // Moving the slider can run ZoomBarChange(), which would replace the exact scale with the
        // one belonging to a whole slider step. The guard stops that, and putting back its earlier
        // value keeps an outer guard in force.
        const bool before = m_zoomGuard;
        m_zoomGuard = true;
        ZoomBar->SetPosition(warpview::ZoomSliderPosition(m_view.s));
        m_zoomGuard = before;
    }
    const auto apply = [](TScrollBar* bar, const WarpScrollBar& state) {
        bar->SetEnabled(state.enabled);
        // A disabled bar keeps its old range and position, as there is nothing to scroll.
        if (!state.enabled)
            return;
        bar->SetParams(state.position, 0, state.max);
        bar->SetPageSize(state.page);
        // Steps of at least 1, so that an arrow or page click still moves the bar when the view
        // works out 0.
        bar->SetSmallChange(std::max(state.step, 1));
        bar->SetLargeChange(std::max(state.page, 1));
    };
    apply(HorzBar, warpview::HorizontalBar(m_view));
    apply(VertBar, warpview::VerticalBar(m_view));
}

void TWarpForm::UpdateUndoButtons()
{
    // The store is asked only when ok is true, which also covers the case where it was never
    // created.
    const bool ok = m_editable && m_undo_store && !m_undo_store->HasError();
    m_undo->SetEnabled(ok && m_undo_store->CanUndo());
    m_redo->SetEnabled(ok && m_undo_store->CanRedo());
}

// Fills columns j0 up to but not including j1 and rows i0 up to but not including i1 of the
// buffer. Each preview pixel is traced back to a layer position and resampled through the mesh;
// positions off the layer get the background colour. The caller keeps the ranges inside the
// buffer.
void TWarpForm::RenderRect(int j0, int j1, int i0, int i1)
{
    PixMapARGB32* source = m_layer.GetPixMap();
    // The mesh is laid out for one layer size. If the pixmap is gone or its size differs, the
    // whole area is shown as background.
    const bool render = m_editable && source && source->GetWidth() == m_mesh.GetWidth() &&
                        source->GetHeight() == m_mesh.GetHeight();
    const std::uint8_t* tables = GetDisplayGammaTables();
    const std::size_t pw = static_cast<std::size_t>(m_view.pw);
    for (int i = i0; i < i1; ++i) {
        std::uint32_t* row = m_pixels.data() + static_cast<std::size_t>(i) * pw;
        const double y = warpview::LayerY(m_view, i);
        const bool rowInside = y >= 0 && y < m_view.Lh;
        for (int j = j0; j < j1; ++j) {
            const double x = warpview::LayerX(m_view, j);
            if (!render || !rowInside || x < 0 || x >= m_view.Lw) {
                row[j] = m_background;
                continue;
            }
            const std::uint32_t c = m_mesh.ResamplePixel(*source, x, y);
            const int alpha = static_cast<int>(c >> 24);
            // The gamma tables lie one after another, 256 entries each for red, green and blue:
            // for 0xFF102030 the entries read are 16, 288 and 560.
            int r = tables[(c >> 16) & 0xFF];
            int g = tables[256 + ((c >> 8) & 0xFF)];
            int b = tables[512 + (c & 0xFF)];
            if (alpha != 255) {
                // The checker is chosen by preview coordinates, so the pattern stays put on screen
                // while the layer is scrolled or zoomed beneath it.
                const int checker = warpview::CheckerValue(j, i);
                r = warpview::OverChecker(checker, r, alpha);
                g = warpview::OverChecker(checker, g, alpha);
                b = warpview::OverChecker(checker, b, alpha);
            }
            // Stored as opaque, since any transparency has already been blended into the checker.
            row[j] = 0xFF000000u | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
                     static_cast<std::uint32_t>(b);
        }
    }
}

// Needed whenever the view or the whole mesh may have changed; during a stroke RedrawRect() limits
// the work to the touched area.
void TWarpForm::RedrawAll()
{
    std::fill(m_pixels.begin(), m_pixels.end(), m_background);
    RenderRect(0, m_view.pw, 0, m_view.ph);
    InvalidatePreview(0, m_view.pw, 0, m_view.ph);
}

// Takes a rectangle in layer pixels and turns it into preview columns and rows. An area scrolled
// out of sight gives an empty span and costs no rendering.
void TWarpForm::RedrawRect(const WarpRect& rect)
{
    if (rect.IsEmpty())
        return;
    const WarpSpan columns = warpview::RedrawColumns(m_view, rect);
    const WarpSpan rows = warpview::RedrawRows(m_view, rect);
    if (columns.first >= columns.last || rows.first >= rows.last)
        return;
    RenderRect(columns.first, columns.last, rows.first, rows.last);
    InvalidatePreview(columns.first, columns.last, rows.first, rows.last);
}

void TWarpForm::InvalidatePreview(int j0, int j1, int i0, int i1)
{
    // The image the paint box shows is updated for the changed area, then painted at once.
    if (m_image->GetWidth() != m_view.pw || m_image->GetHeight() != m_view.ph)
        m_image->SetSize(m_view.pw, m_view.ph);
    for (int i = i0; i < i1; ++i) {
        auto* dst = static_cast<std::uint32_t*>(m_image->ScanLine(i));
        if (!dst)
            continue;
        std::memcpy(dst + j0, m_pixels.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(m_view.pw) + j0,
                    static_cast<std::size_t>(j1 - j0) * 4);
    }
    // Without a window there is nothing to repaint yet; the image is already up to date for the
    // first paint.
    if (!PreviewBox->HandleAllocated())
        return;
    // The paint box has no window of its own, so the area is shifted into the group box's
    // coordinates: with the preview at 8, 16 the pixel 10, 20 becomes 18, 36. The background is
    // not erased, which avoids flicker.
    RECT area{Preview->Left() + j0, Preview->Top() + i0, Preview->Left() + j1, Preview->Top() + i1};
    ::InvalidateRect(PreviewBox->Handle(), &area, FALSE);
    ::UpdateWindow(PreviewBox->Handle());
}

void TWarpForm::PreviewPaint()
{
    // Only copies the finished image; the mesh is not resampled for a repaint.
    Preview->Canvas()->Draw(0, 0, m_image.get());
}

void TWarpForm::Resize()
{
    ResizeSkinForm::Resize();
    // A resize can arrive before BuildControls() has made the preview.
    if (!Preview)
        return;
    PlaceControls();
    if (Preview->Width() == m_view.pw && Preview->Height() == m_view.ph)
        return;
    TakePreviewSize();
    // The scale stays the same, but the scroll bars and the clamping depend on the new preview
    // size, and the emptied buffer has to be rendered again.
    SetZoom(m_view.s);
    warpview::ClampView(m_view);
    RedrawAll();
}

GcSizeConstraints TWarpForm::GetSizeConstraints()
{
    // The upper limit never drops below the lower one, even on a screen smaller than the designed
    // size.
    return GcSizeConstraints(m_minWidth, m_minHeight, std::max(GetSystemMetrics(SM_CXSCREEN), m_minWidth),
                             std::max(GetSystemMetrics(SM_CYSCREEN), m_minHeight));
}

int TWarpForm::RunModal()
{
    return ShowModal();
}

// Pressing OK does not lead here: OkClick() only sets the modal result, so the caller has to apply
// the warp afterwards.
bool TWarpForm::ApplyToLayer()
{
    return m_mesh.ApplyToLayer();
}

// Prepares the form for being embedded in a page. Applying the skin again makes the changed frame
// flags count, and PlaceControls() then uses the freed room. Hiding Cancel also switches off the
// Escape and Enter shortcuts, which test whether it is visible.
void TWarpForm::HideOkCancel()
{
    m_borderShown = false;
    m_titleBarShown = false;
    m_menuBarShown = false;
    if (GetSkin())
        ApplySkin(GetSkin());
    m_ok->SetVisible(false);
    m_cancel->SetVisible(false);
    PlaceControls();
}

// ---- Controls ----

void TWarpForm::SizeBarChange()
{
    m_size = SizeBar->Position();
    SizeValue->SetCaption(AnsiString(std::to_string(m_size).c_str()));
    // The new radius serves the strokes that follow; the mesh is unchanged, so nothing is redrawn.
    UpdateRadius();
}

void TWarpForm::AmountBarChange()
{
    m_amount = AmountBar->Position();
    AmountValue->SetCaption(AnsiString(std::to_string(m_amount).c_str()));
    m_mesh.SetAmount(m_amount);
}

void TWarpForm::ZoomBarChange()
{
    // Set while ShowZoom() moves the slider itself; only the user's own moves may change the
    // scale.
    if (m_zoomGuard)
        return;
    SetZoom(warpview::ZoomOfSlider(ZoomBar->Position()));
    RedrawAll();
}

void TWarpForm::ModeClick(GcButton* button)
{
    for (int i = 0; i < 10; ++i)
        if (m_modeButtons[i].get() == button)
            m_mesh.SetMode(i + 1);
}

void TWarpForm::HorzButtonClick(GcButton*)
{
    m_mesh.SetHorizontal(m_horz->IsDown());
    // One direction at least stays allowed.
    if (!m_horz->IsDown() && !m_vert->IsDown()) {
        m_vert->SetDown(true);
        m_mesh.SetVertical(true);
    }
}

void TWarpForm::VertButtonClick(GcButton*)
{
    // Mirrors HorzButtonClick(): releasing this button while the other is up presses the other
    // one, in the mesh as well as on screen.
    m_mesh.SetVertical(m_vert->IsDown());
    if (!m_horz->IsDown() && !m_vert->IsDown()) {
        m_horz->SetDown(true);
        m_mesh.SetHorizontal(true);
    }
}

void TWarpForm::ZoomInClick(GcButton*)
{
    // A smaller scale value is a closer view. The two buttons undo each other: 1.5 * 2 / 3 gives
    // 1, and 1 * 1.5 gives 1.5 again.
    SetZoom(m_view.s * 2 / 3);
    warpview::ClampView(m_view);
    // SetZoom() has already shown the view as it was before clamping, so the scroll bars are set
    // once more.
    ShowZoom();
    RedrawAll();
}

void TWarpForm::ZoomOutClick(GcButton*)
{
    SetZoom(m_view.s * 1.5);
    warpview::ClampView(m_view);
    ShowZoom();
    RedrawAll();
}

void TWarpForm::MouseWheel(int delta, TPoint screenPoint)
{
    if (!m_editable || !Preview->Parent() || !Preview->Parent()->HandleAllocated())
        return;
    POINT p{screenPoint.x, screenPoint.y};
    ::ScreenToClient(PreviewBox->Handle(), &p);
    // The screen point is made relative to the preview: a group box point of 58, 66 with the
    // preview at 8, 16 is passed as 50, 50. Wheel() changes the view directly, without SetZoom(),
    // so the radius and the zoom controls are updated separately.
    warpview::Wheel(m_view, delta, p.x - Preview->Left(), p.y - Preview->Top());
    UpdateRadius();
    ShowZoom();
    RedrawAll();
}

void TWarpForm::HorzScroll(TScrollCode code, int position)
{
    // The view decides whether the position led to a change, and only then is the preview rendered
    // again. The last argument tells it that the scrolling has ended.
    if (warpview::HorizontalScroll(m_view, position, HorzBar->Max(), HorzBar->PageSize(), code == scEndScroll))
        RedrawAll();
}

void TWarpForm::VertScroll(TScrollCode code, int position)
{
    if (warpview::VerticalScroll(m_view, position, VertBar->Max(), VertBar->PageSize(), code == scEndScroll))
        RedrawAll();
}

void TWarpForm::UndoClick(GcButton*)
{
    UndoRedo(true);
}

void TWarpForm::RedoClick(GcButton*)
{
    UndoRedo(false);
}

void TWarpForm::UndoRedo(bool undo)
{
    if (!m_undo_store || m_undo_store->HasError()) {
        m_undo->SetEnabled(false);
        m_redo->SetEnabled(false);
        return;
    }
    // A step may alter the mesh anywhere, hence the full redraw. The buttons are updated even if
    // the step failed, because the store may have run into an error or reached its end.
    if (undo ? m_undo_store->Undo() : m_undo_store->Redo())
        RedrawAll();
    UpdateUndoButtons();
}

void TWarpForm::ResetButtonClick(GcButton*)
{
    if (!m_editable)
        return;
    GTmpWaitCursor wait;
    m_mesh.ResetMesh();
    RedrawAll();
}

void TWarpForm::OkClick(GcButton*)
{
    if (m_editable)
        SetModalResult(1);
}

void TWarpForm::CancelClick(GcButton*)
{
    SetModalResult(2);
}

// ---- Strokes ----

void TWarpForm::PreviewMouseDown(TMouseButton button, TShiftState, int x, int y)
{
    if (!m_editable || (button != mbLeft && button != mbRight))
        return;
    if (HandleAllocated() && Visible())
        SetFocus();
    const GPoint p = warpview::ViewToLayer(m_view, x, y);
    // Gives the stroke its starting point; without it the first segment would begin where the
    // previous stroke ended.
    m_mesh.SetLastPoint(p.x, p.y);
    // Starts inside out, {99, 79, 0, 0} for a layer of 100 x 80, so that the first merged
    // rectangle sets all four edges.
    m_stroke = WarpRect{m_view.Lw - 1, m_view.Lh - 1, 0, 0};
    m_stroking = true;
    char counter[32];
    // The clamp keeps the number to three digits, so the name fits the buffer; mode 4 gives
    // WarpModeApplied004. The use is counted at the press, whether or not the mouse then moves.
    std::snprintf(counter, sizeof counter, "WarpModeApplied%03d", std::clamp(m_mesh.GetMode(), 0, 999));
    m_host.CountEffectUsage(counter);
}

void TWarpForm::PreviewMouseMove(TShiftState shift, int x, int y)
{
    // Needs a stroke begun on the preview as well as a button still held, so dragging in from
    // elsewhere does nothing.
    if (!m_editable || !m_stroking || !(shift & (ssLeft | ssRight)))
        return;
    const GPoint p = warpview::ViewToLayer(m_view, x, y);
    const bool right = (shift & ssRight) != 0;
    // Draw with the left button works along the line from the last point; the other modes, and the
    // right button in any mode, apply the brush at the current point and are told which button it
    // is.
    const WarpRect touched = m_mesh.GetMode() == WarpMesh::Draw && !right ? m_mesh.ApplyStrokeSegment(p.x, p.y)
                                                                          : m_mesh.ApplyBrush(p.x, p.y, right);
    // The stroke's rectangle grows with each move for the undo record, while only the part just
    // touched is redrawn.
    m_stroke.Merge(touched);
    RedrawRect(touched);
}

void TWarpForm::PreviewMouseUp()
{
    if (!m_stroking)
        return;
    m_stroking = false;
    if (!m_undo_store)
        return;
    // One record covers everything from press to release, so a single Undo takes back the whole
    // stroke. A press without a move hands over the starting rectangle unchanged.
    m_undo_store->RecordStroke(m_stroke);
    UpdateUndoButtons();
}
