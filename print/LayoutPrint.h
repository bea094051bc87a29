// The print layout window: one printer page with picture boxes, their texts, a header and a footer,
// margins and a raster, measured in the chosen printer's pixels and printed as one page in bands.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <memory>
#include <vector>

#include "document/Picture.h"
#include "document/Thumbnail.h"
#include "kit/SkinFormKinds.h"
#include "libs/GCL/GString.h"
#include "platform/win32/WinGdi.h"
#include "print/ShellPrintPorts.h"

namespace LW {
class ProgressDialog;
}
class GcButton;
class GIniFile;
class GSize;
class GFileName;
class TBevel;
class TCheckBox;
class TComboBox;
class TFileListView;
class TFloatEdit;
class TGroupBox;
class TLabel;
class TListItem;
class TMemo;
class TMenuItem;
class TPageControl;
class TPanel;
class TPaintBox;
class TPopupMenu;
class TScrollBox;
class TSpeedButton;
class TTabSheet;
class TTrackBar;
class TEdit;

// The window's settings (section "Print"), clamped as they are read.
struct LayoutPrintSettings {
    double RasterWidth = 10.0, RasterHeight = 10.0;
    int RasterUnit = 0;
    bool RasterShow = true, RasterAlign = false;
    double BorderLeft = 8.0, BorderTop = 8.0, BorderRight = 8.0, BorderBottom = 8.0;
    int BorderUnit = 0;
    int OrderLines = 2, OrderColumns = 2;
    double OrderHorz = 8.0, OrderVert = 20.0;
    int OrderUnit = 0;
    GString DefaultText;
    LOGFONTA boxFont{}, headerFont{}, footerFont{};
    COLORREF SubColor = 0, HeaderColor = 0, FooterColor = 0;
    int SubAlign = 0, HeaderAlign = 1, FooterAlign = 1;

    void Load(const GIniFile& ini);
    void Save(GIniFile& ini) const;
};

// The packed font word: height in bits 16..31, weight / 100 in bits 8..15, italic 2, underline 1,
// strike-out 4.
std::int32_t PackFontAttr(const LOGFONTA& font);
void UnpackFontAttr(std::int32_t word, LOGFONTA& font);
// Every occurrence of what, scanning on behind each replacement.
GString ReplaceAll(const GString& text, const GString& what, const GString& with);

// One picture box on the page.
struct PrintImgDef {
    LW::Picture* picture = nullptr; // editor boxes; not owned
    Thumbnail info;                 // file boxes
    // File boxes: width x height words 0xAARRGGBB, rows from the top, in zero-filled fixed global
    // memory (GlobalAlloc GPTR), owned and freed with the box.
    std::uint32_t* pixels = nullptr;
    bool fromEditor = false;
    GString path;
    bool keepAspect = true;
    RECT rect{};
    GString text;
    GString textTemplate;
    GString description;

    PrintImgDef() = default;
    PrintImgDef(const PrintImgDef&) = delete;
    PrintImgDef& operator=(const PrintImgDef&) = delete;
    ~PrintImgDef();
    int PictureWidth() const;
    int PictureHeight() const;
    double XResolution() const;
    double YResolution() const;
    // (width / height) / (x resolution / y resolution); the ratio is 1 when a resolution is 0.
    double Aspect() const;
};

class TLayoutPrint : public ResizeSkinForm, public LayoutPrintPort {
public:
    explicit TLayoutPrint(TComponent* owner);
    ~TLayoutPrint() override;
    AnsiString ClassName() const override { return "TLayoutPrint"; }

    // LayoutPrintPort.
    void SetSinglePicture(LW::Picture* picture) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    bool HasFile(const GString& fileName) const override;
    void AddFile(const GString& fileName) override;
    void ScrollList(int dx, int dy) override;
    int ShowModal() override;

    // State (names as the settings and the page use them).
    LayoutPrintSettings settings;
    GString headerText, footerText;
    bool listEditorPictures = true;
    bool singlePictureMode = false;
    LW::Picture* pendingPicture = nullptr;
    DWORD printDialogFlags = 0;
    HDC printerDC = nullptr;
    int zoomPercent = 100;
    RECT previewPage{};
    int pageOffsetX = 0, pageOffsetY = 0;
    int pageWidth = 0, pageHeight = 0;
    std::vector<std::unique_ptr<PrintImgDef>> boxes;
    PrintImgDef* selectedBox = nullptr;

    // Page geometry.
    double MmToDevice(double value, bool horizontal) const;
    double DeviceToMm(double pixels, bool horizontal) const;
    double InchToDevice(double value, bool horizontal) const;
    double DeviceToInch(double pixels, bool horizontal) const;
    // A length in a unit (0 mm, 1 inch) to page pixels and back.
    double UnitToDevice(double value, int unit, bool horizontal) const;
    double DeviceToUnit(double pixels, int unit, bool horizontal) const;
    RECT GetPrintableRect() const;
    RECT GetContentRect() const;
    void ClampMargins();
    void UpdatePageGeometry();
    void UpdateScrollRanges();
    RECT PageToPreview(const RECT& r) const;
    RECT PageToScreen(const RECT& r) const;
    RECT PreviewToPage(const RECT& r) const;
    RECT ScreenToPage(const RECT& r) const;
    void ZoomInButtonClick();
    void ZoomOutButtonClick();
    void PageSizeButtonClick();
    // The preview area's client rectangle (the scroll box's client area).
    RECT PreviewClientRect() const;
    // Horizontal and vertical scroll position.
    int scrollX = 0, scrollY = 0, scrollRangeX = 0, scrollRangeY = 0;

    // Text blocks and fonts.
    LOGFONTA ScalePrinterFont(const LOGFONTA& font) const;
    // The preview's font with its height in twips (1/1440 inch), for a paint box in twips.
    LOGFONTA ScalePreviewFont(const LOGFONTA& font) const;
    // The same height in screen pixels: the preview's texts here are drawn in paint-box pixels.
    LOGFONTA PreviewPixelFont(const LOGFONTA& font) const;
    static void SetTextAlignment(HDC dc, int align);
    RECT MeasureTextBlock(HDC measureDC, const GString& text, int left, int right, int refX, int startY, double hScale,
                          double vScale) const;
    void DrawTextBlock(HDC targetDC, HDC measureDC, const GString& text, int left, int right, int refX, int startY,
                       double hScale, double vScale) const;
    void PrintHeader(HDC dc);
    void PrintFooter(HDC dc);
    void PrintBoxText(PrintImgDef* box, HDC dc);
    void ChooseBoxFont();
    void ChooseHeaderFont();
    void ChooseFooterFont();

    // Boxes.
    void AddPendingPicture(LW::Picture* picture);
    void AddEditorPictureBox(LW::Picture* picture, int x, int y, bool select);
    // A file box from a file; false when no box was made (unreadable file, no memory).
    bool AddFileBox(const GString& path, const GString& description, int x, int y, bool select);
    void PlaceBoxAt(PrintImgDef* box, int x, int y);
    void FitBoxIntoCell(PrintImgDef* box, int left, int top, int right, int bottom);
    // The nine placements: horizontal 0 left, 1 middle, 2 right; vertical likewise top/middle/bottom.
    void PlaceBox(int horizontal, int vertical);
    void PageSizeItemClick();
    void KeepAspectItemClick();
    void UpdateBoxText(PrintImgDef* box);
    void DeleteBox(PrintImgDef* box);
    void DeleteAllBoxes();
    // Every box carried from the content area `from` of the page before to `to` of the page now,
    // whose printer has dpiScaleX and dpiScaleY times the old resolution: the printed size stays
    // unless the box is larger than the new content area (then it shrinks, keeping its
    // proportions); its place keeps its share of the content area on each axis, moved in where the
    // box would stick out. A box that stood outside the old content area is only carried along.
    void FitBoxesToContent(const RECT& from, const RECT& to, double dpiScaleX, double dpiScaleY);
    void RemoveItemClick();
    void SelectBox(PrintImgDef* box);

    // Printer and printing.
    HDC GetPrinterDC();
    void ShowPrintDialog();
    void PrintPage();
    void PrintImage(PrintImgDef* box, HDC dc);
    void PrintBoxPicture(PrintImgDef* box, HDC dc);
    void GetBoxRow(const PrintImgDef* box, int row, std::uint8_t* destination) const;
    // The rows of one band for a picture width (64 KB, at least one row).
    static int BandRows(int width);
    // The four extents of a box's mapping: window (wx, wy), viewport (vx, vy), computed in 64 bits
    // and halved together while a viewport extent exceeds 16000.
    static void BoxExtents(std::int64_t bw, std::int64_t bh, std::int64_t w, std::int64_t h, int dpiX, int dpiY,
                           std::int64_t out[4]);
    // The progress reached by the last print (boxes x 100 at most).
    int lastProgress = 0;

    // Forgets the printer chosen in this program run (for tests).
    static void ForgetChosenPrinter();
    // How file boxes read a file's header and pixels (LoaderSrv::LoadThumbnail of the current
    // loader service unless replaced; tests give hostile headers through it). Empty: the default.
    using ThumbnailLoader = std::function<bool(const GFileName& file, Thumbnail& info, bool pixels, const GSize& size,
                                               std::uint32_t* buffer)>;
    static ThumbnailLoader SetThumbnailLoader(ThumbnailLoader loader);

    // Text in the preview: the header, the footer and a box's text, drawn on the paint box's DC (in
    // MM_TEXT, paint-box pixels) at the places their printer advances give, scaled to the preview.
    // DrawPreviewBoxText expects the PreviewPixelFont of the box font on dc and the printer-scaled
    // box font on printerDC, both with the SubAlign alignment.
    void DrawPreviewHeader(HDC dc);
    void DrawPreviewFooter(HDC dc);
    void DrawPreviewBoxText(PrintImgDef* box, HDC dc);
    // Page pixels per preview pixel across and down (0 for an empty preview).
    double PreviewScaleX() const;
    double PreviewScaleY() const;

    // The settings controls show the settings (item indexes set this way run no unit handler).
    void ShowSettings();
    // A unit switch of one group: 0 raster, 1 margins, 2 spacing.
    void SwitchUnit(int group, int unit);
    void UpdatePositionEdits();
    void AlignClick(TObject* sender);
    // "TAG >>": the placeholders' menu at the mouse.
    void ShowInfoMenu();
    // Thumbnail list, drops and arrangement.
    // Appends one item per picture open in the editor (the host's list, in its order, empty
    // entries skipped), each with its name, sizes and a thumbnail fitted into the list's cell.
    static void ListEditorPictures(TFileListView* list, HDC dc);
    // The same for the given pictures (the panorama dialog's list); thumbnails are drawn by the
    // host's renderer, so without a host the items have blank ones.
    static void ListEditorPictures(TFileListView* list, HDC dc, const std::vector<LW::Picture*>& pictures);
    // Whether the window lists the editor's open pictures when it is shown.
    void SetTakeOpenPictures(bool take) override { listEditorPictures = take; }
    // "Arrangeren" is enabled exactly while the list has a selection.
    void ThumbViewChange();
    // Nothing may be dropped onto the list.
    bool ThumbViewDragOver(TObject* source) const;
    // The page takes drags from its own thumbnail list only.
    bool PreviewBoxDragOver(TObject* source) const;
    // One selected item becomes a box at the paint-box point and is selected; several are
    // arranged in the grid after the boxes already on the page.
    void PreviewBoxDragDrop(TObject* source, int x, int y);
    // A box of a list item (a file or an open picture) at the paint-box point; null when none was
    // made (a file that cannot be read).
    PrintImgDef* AddThumbnailBox(TListItem* item, int x, int y, bool select);
    // The selected items as boxes, each fitted into the next cell of the grid.
    void AddSelectedThumbnails();
    // The cell of the k-th box: OrderLines x OrderColumns over the content area, less half the
    // spacing on each side; rows beyond OrderLines continue below the content area.
    RECT ArrangeCell(std::size_t k) const;
    // "Arrangeren": AddSelectedThumbnails under a wait cursor, then a repaint.
    virtual void ArrangeSelected();
    // "Opnieuw arrangeren": every box fitted into its cell again (one box: the whole content area).
    virtual void RearrangeAll();
    // The DC the open pictures' list descriptions make their thumbnail bitmaps on.
    HDC thumbDC = nullptr;
    // "Toevoegen...": the image selector, starting in the folder last shown there; the chosen
    // files join the list (one item each) and the selector's folder is kept, also after cancel.
    virtual void AddPicturesFromSelector();
    // Runs the image selector from a folder: true on OK with the chosen files; the folder it
    // showed last in either case. Replaceable for tests; empty: the image selector.
    using PictureChooser = std::function<bool(TComponent* owner, const std::string& startFolder,
                                              std::vector<std::string>& files, std::string& lastFolder)>;
    static PictureChooser SetPictureChooser(PictureChooser chooser);
    // A thumbnail of a w x h picture in a tw x th cell: fitted with its aspect when larger (integer
    // arithmetic), capped at the cell, at least 1 x 1.
    static GSize FitThumbnailSize(std::int64_t w, std::int64_t h, int tw, int th);
    // The box's rectangle moved by (dx, dy) preview pixels; with the raster alignment on, its
    // top-left corner lands on the raster anchored at the margin corner (halves away from zero).
    RECT MovedBoxRect(PrintImgDef* box, int dx, int dy);
    // The box's rectangle with its corner (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left)
    // dragged to the paint-box point; never below 8 page pixels, keeping the aspect when asked.
    RECT ResizedBoxRect(const PrintImgDef* box, int x, int y, int corner) const;
    // The topmost box whose paint-box rectangle holds the point, or null.
    PrintImgDef* BoxAt(int x, int y) const;
    // The selected box's handle under the paint-box point (0 top-left, 1 top-right, 2 bottom-right,
    // 3 bottom-left, tested in the order 0, 3, 2, 1), or -1.
    int HandleAt(int x, int y) const;
    // The box takes its moved or resized rectangle; the page is repainted and the edits refreshed.
    void MoveBox(PrintImgDef* box, int dx, int dy);
    void ResizeBox(PrintImgDef* box, int x, int y, int corner);
    // The preview's mouse: a press selects the box under it (a handle of the selected box keeps
    // the selection), a left drag moves the box or resizes it by the handle, applied on release;
    // a right press on a box shows the box menu, on empty page only deselects.
    void PreviewBoxMouseDown(TMouseButton button, int x, int y);
    void PreviewBoxMouseUp(TMouseButton button, int x, int y);
    // Drag state: the press point (-1 when idle) and the mode: -1 none, 0 to 3 a handle, 4 move.
    int dragStartX = -1, dragStartY = -1, dragMode = -1;

    // The preview's painting: the grey surroundings, the page with its shadow, the margin outline,
    // header and footer, every box with its text, the raster dots and the selection marks.
    // PreviewBoxPaint paints on the paint box's canvas; PaintPreview on any DC, inside its clip box.
    void PreviewBoxPaint();
    void PaintPreview(HDC dc);
    void PaintPageBackground(HDC dc);
    void PaintMarginFrame(HDC dc);
    void PaintBox(PrintImgDef* box, HDC dc, const RECT& clip);
    // An editor box: the picture as the editor shows it; a box that no longer keeps the picture's
    // proportions gets it stretched onto the whole box, as it prints.
    void PaintEditorPictureBox(PrintImgDef* box, HDC dc, const RECT& clip);
    // A file box: its own pixels sampled (nearest, 20.12 fixed point) in 128 x 128 tiles, only the
    // tiles meeting the clip, through the display gamma.
    void PaintFileBox(PrintImgDef* box, HDC dc, const RECT& clip);
    // Fills the scratch tile for the tile whose top-left corner lies (ox, oy) screen pixels inside
    // the box, width x height of it; the rest of the tile takes the workspace colour.
    void FillPreviewTile(const PrintImgDef* box, int ox, int oy, int width, int height, std::int64_t stepX,
                         std::int64_t stepY);
    void ApplyGammaToTile();
    void PaintRasterDots(HDC dc, const RECT& clip);
    // The selected box's corner handles and dotted outline, in the not-xor mix: drawn twice they vanish.
    void PaintSelection(HDC dc);
    // The scratch tile (128 x 128 words 0x00RRGGBB, top-down), made at the first file box painted.
    static constexpr int kPreviewTile = 128;
    HBITMAP tileBitmap = nullptr;
    std::uint32_t* tileBits = nullptr;
    // How many tiles were filled since the window was made (a partial expose fills fewer).
    int tileFills = 0;
    void DeletePreviewTile();

    // The mouse over the preview: the cursor by what lies under it; while the left button drags,
    // the candidate rectangle as a dotted not-xor outline.
    void PreviewBoxMouseMove(TShiftState shift, int x, int y);
    // Draws (or, drawn again, removes) a dotted not-xor outline on the paint box.
    void DrawDragOutline(const RECT& r);
    // The outline drawn last, in paint-box pixels; left -1 and right -2 mean none.
    RECT lastOutline{-1, 0, -2, 0};

    // The position edits: a typed value (in the unit of UnitBox) moves or sizes the selected box.
    void XPosEditChange();
    void YPosEditChange();
    void WidthEditChange();
    void HeightEditChange();
    bool updatingPositionEdits = false;
    // The window's repaint takes the preview with it: the scroll box is a child window of its own,
    // repainted without erasing (the paint covers all of it).
    void Invalidate() override;

    // Handlers.
    void FormShow();
    void FormClose();
    void FormKeyDown(WORD key);
    void PreviewScrollBoxResize();

    // Controls.
    TPanel* ToolBar = nullptr;
    TPanel* LeftPanel = nullptr;
    TPanel* LeftButtonPanel = nullptr;
    TPanel* BottomPanel = nullptr;
    TScrollBox* PreviewScrollBox = nullptr;
    TPaintBox* PreviewArea = nullptr;
    TSpeedButton *OrderButton = nullptr, *AlignButton = nullptr, *PageSizeButton = nullptr, *ZoomInButton = nullptr,
                 *ZoomOutButton = nullptr;
    TPageControl* PageControl1 = nullptr;
    TTabSheet *TabSheet1 = nullptr, *TabSheet2 = nullptr, *Einstellungen = nullptr, *TabSheet3 = nullptr;
    TGroupBox *Position = nullptr, *TextBox = nullptr, *DefTextBox = nullptr, *HFBox = nullptr, *RasterBox = nullptr,
              *BorderBox = nullptr, *OrderBox = nullptr;
    TLabel *XPosLabel = nullptr, *YPosLabel = nullptr, *WidthLabel = nullptr, *HeightLabel = nullptr;
    TLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr,
           *Label7 = nullptr, *Label8 = nullptr, *Label9 = nullptr, *Label10 = nullptr, *Label11 = nullptr;
    TLabel *LineLabel = nullptr, *ColumnLabel = nullptr, *LineCount = nullptr, *ColumnCount = nullptr;
    TComboBox *UnitBox = nullptr, *RasterUnitBox = nullptr, *BorderUnitBox = nullptr, *OrderUnitBox = nullptr;
    TMemo *ImgTextEdit = nullptr, *DefaultImgText = nullptr;
    TEdit *HeaderEdit = nullptr, *FooterEdit = nullptr;
    TSpeedButton *UAlignLeft = nullptr, *UAlignCenter = nullptr, *UAlignRight = nullptr;
    TSpeedButton *HAlignLeft = nullptr, *HAlignCenter = nullptr, *HAlignRight = nullptr;
    TSpeedButton *FAlignLeft = nullptr, *FAlignCenter = nullptr, *FAlignRight = nullptr;
    TCheckBox *RasterAlignBox = nullptr, *RasterShowBox = nullptr;
    TTrackBar *LineBar = nullptr, *ColumnBar = nullptr;
    TFloatEdit *XPosEdit = nullptr, *YPosEdit = nullptr, *WidthEdit = nullptr, *HeightEdit = nullptr;
    TFloatEdit *RasterWidthEdit = nullptr, *RasterHeightEdit = nullptr;
    TFloatEdit *LeftBorderEdit = nullptr, *RightBorderEdit = nullptr, *BottomBorderEdit = nullptr, *TopBorderEdit = nullptr;
    TFloatEdit *OrderHorzEdit = nullptr, *OrderVertEdit = nullptr;
    TPopupMenu *PopupMenu = nullptr, *ThumbPopup = nullptr, *ImgPopupMenu = nullptr;
    TMenuItem *RemoveItem = nullptr, *PlacementItem = nullptr, *PageSizeItem = nullptr, *KeepAspectItem = nullptr,
              *AddImgItem = nullptr;
    TMenuItem* placementItems[9] = {};
    TFileListView* thumbList = nullptr;
    // The ten skinned buttons in the order: Afdrukken, Setup, Sluiten, Arrangeren, Toevoegen, the
    // three Lettertype buttons (box, header, footer), Opnieuw arrangeren, TAG >>.
    std::vector<std::unique_ptr<GcButton>> buttons;
    std::vector<GString> listedFiles;

private:
    struct BoundCall;
    void CloseClick();
    void BuildForm();
    void BuildBottomTabs();
    void BuildMenus();

    void SetPrinterDC(HDC dc);
    void ClampBoxToAspect(PrintImgDef* box);
    int m_updateDepth = 0;
    int dragStartX_ = -1, dragStartY_ = -1;
    std::vector<std::unique_ptr<BoundCall>> boundCalls_;
    LW::ProgressDialog* progress_ = nullptr;
};
