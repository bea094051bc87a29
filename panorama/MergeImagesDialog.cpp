/*
 * Lets the user line up pictures in a row, set overlap, vertical offset and blend band for each
 * neighbouring pair, and watch the joined result. The element list, zoom, scroll, chosen pair and
 * preview pointer are file-level state that PanoramaPreviewRow reads; the constructor claims them
 * and the destructor lets them go. A change in a pair control is written into the right-hand
 * element of the chosen pair, then ClampScroll fits the view to the new size and Redraw has the
 * preview fetch its rows again. Rows read the elements directly, so the preview is stopped before
 * an element is freed.
 */
#include "panorama/MergeImagesDialog.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <string>

#include "browser/FileListView.h"
#include "browser/ImageBrowser.h"
#include "browser/ImageSelector.h"
#include "controls/ParamsDialog.h"
#include "controls/PlaceControl.h"
#include "controls/PreviewBoxEx3.h"
#include "controls/RowsGlyph.h"
#include "document/Picture.h"
#include "imageio/FileDesc.h"
#include "imageio/GImageLimits.h"
#include "imageio/Jpx.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "kit/DisplayGamma.h"
#include "kit/GSkin.h"
#include "kit/GcButton.h"
#include "kit/SkinSrv.h"
#include "kit/TIntEdit.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GIniFile.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GTmpWaitCursor.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinUser.h"
#include "print/LayoutPrint.h"
#include "print/LayoutPrintHost.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

enum : int { kResultOkMergeDialog = 1, kResultCancelMergeDialog = 2 };
// The least length of the scratch row, in pixels; ResizeScratch goes beyond it for a wider
// preview.
constexpr int kScratchMinMergeDialog = 10000;

// The state the preview's row function reads: the current dialog's list, view and preview.
LW::MergeElemVector* g_mergeList = nullptr;
// The scroll values are in zoomed pixels, not in pixels of the pictures, so a zoom step has to
// scale them.
LW::PanoramaView g_mergeView;
std::vector<std::uint32_t> g_mergeScratch;
// Number of the chosen pair counted from 1, which is also the list index of its right element:
// link 1 joins elements 0 and 1. 0 means no pair.
int g_mergeLink = 0;
TCallbackPreview* g_mergePreview = nullptr;

// A picture element only borrows its picture, which is left alone here. A file element owns its
// pixel block; the element keeps just the pointer, so the handle is looked up from it before
// freeing.
void FreeElementMergeDialog(LW::MergeElem* element)
{
    if (!element)
        return;
    if (!element->isPicture && element->pixels)
        GlobalFree(GlobalHandle(element->pixels));
    delete element;
}

// For a picture element the size is asked of the picture at each call, so it follows a picture
// whose size changes; a file element carries its own sides.
GSize ElementSizeMergeDialog(const LW::MergeElem& element)
{
    if (element.isPicture && element.picture)
        return GSize(element.picture->GetWidth(), element.picture->GetHeight());
    return GSize(element.width, element.height);
}

// Ticks by the bar's range: up to 29 every one, up to 100 every ten, above 1000 every hundred,
// otherwise every twenty.
int TickFrequencyMergeDialog(int range)
{
    if (range <= 29)
        return 1;
    if (range <= 100)
        return 10;
    // Tested before the general case, so 101 to 1000 falls through to 20: a range of 640 gets a
    // tick every 20, one of 1500 every 100.
    if (range > 1000)
        return 100;
    return 20;
}

TTrackBar* PlaceBarMergeDialog(TWinControl* parent, int left, int top, int frequency)
{
    TTrackBar* bar = Place<PlainTrackBar>(parent, left, top, 203, 25);
    bar->SetFrequency(frequency);
    bar->SetTickStyle(tsAuto);
    return bar;
}

TLabel* PlaceRightLabelMergeDialog(TWinControl* parent, const GString& text, int left, int top, int width)
{
    TLabel* label = PlaceLabel(parent, text.c_str(), left, top, width);
    // Without this the label would shrink to its text and right alignment would have no effect;
    // the fixed width keeps the texts ending beside their bars.
    label->SetAutoSize(false);
    label->SetAlignment(taRightJustify);
    return label;
}

// A skinned button; `icon` names its glyph in the icons skin (none: text only).
std::unique_ptr<GcButton> PlaceButtonMergeDialog(TWinControl* parent, const GString& caption, int left, int top,
                                                 int width, int height, const char* icon = nullptr)
{
    // Made without an owner, so the returned unique_ptr is what keeps the button alive and deletes
    // it.
    auto button = std::make_unique<GcButton>(nullptr);
    button->SetCaption(caption);
    button->SetBounds(left, top, width, height);
    button->SetParentWindow(parent);
    if (icon)
        if (SkinSrv* skins = GetSkinSrv())
            if (GSkin* icons = skins->GetIconsSkin())
                if (GBitmap* glyph = icons->GetSnippet(icon))
                    button->SetGlyph(glyph);
    return button;
}

// The zoom buttons' glyphs, 16 x 16: a magnifier with a plus or a minus. '#' black, 'o' the lens
// rim's grey, '.' the glass's light blue, anything else transparent (magenta).
const char* const kZoomInGlyphMergeDialog[16] = {
    "                ", "    oooooo      ", "   o......o     ", "  o...##...o    ", "  o...##...o    ",
    "  o.######.o    ", "  o.######.o    ", "  o...##...o    ", "  o...##...o    ", "   o......o     ",
    "    oooooo#     ", "          ###   ", "           ###  ", "            ### ", "             ## ",
    "                "};
const char* const kZoomOutGlyphMergeDialog[16] = {
    "                ", "    oooooo      ", "   o......o     ", "  o........o    ", "  o........o    ",
    "  o.######.o    ", "  o.######.o    ", "  o........o    ", "  o........o    ", "   o......o     ",
    "    oooooo#     ", "          ###   ", "           ###  ", "            ### ", "             ## ",
    "                "};


// True when the three tables map every value onto itself (no display gamma): the row then only
// loses its top byte.
bool IdentityGammaMergeDialog(const std::uint8_t* tables)
{
    // Three tables of 256 entries one after the other, each counting 0 to 255: entry 255 is 255
    // and entry 256 is 0 again. Built once, at the first call.
    static const std::array<std::uint8_t, 768> identity = [] {
        std::array<std::uint8_t, 768> t{};
        for (int i = 0; i < 768; ++i)
            t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i & 255);
        return t;
    }();
    return std::memcmp(tables, identity.data(), identity.size()) == 0;
}

// Clears four pixels at a time where SSE2 is there, and the rest one by one: for a width of 10 the
// vector loop does 0 to 7 and the plain loop 8 and 9. The loads and stores are unaligned, so any
// pixel address will do.
void ClearTopBytesMergeDialog(std::uint32_t* pixels, int width)
{
    int i = 0;
#ifdef __SSE2__
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    for (; i + 4 <= width; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), _mm_and_si128(v, colour));
    }
#endif
    for (; i < width; ++i)
        pixels[i] &= 0x00FFFFFFu;
}

} // namespace

// Draws one preview row: renders the elements into pixels, then maps the colours through the
// display gamma tables. Both ways out after rendering leave the top byte of each pixel 0. With no
// dialog or no preview the buffer is left untouched.
void PanoramaPreviewRow(int row, std::uint32_t* pixels)
{
    if (!g_mergeList || !g_mergePreview || !pixels)
        return;
    // The row is as long as the bitmap, which keeps its size while the preview is stopped.
    const int width = std::min<int>(g_mergePreview->Picture()->Bitmap()->Width(), static_cast<int>(g_mergeScratch.size()));
    if (width <= 0)
        return;
    // Taken afresh for each row, because growing the vector moves its memory.
    g_mergeView.scratch = g_mergeScratch.data();
    LW::Picture::RenderPanoramaRow(*g_mergeList, row, g_mergeView, pixels, width);
    const std::uint8_t* gamma = GetDisplayGammaTables();
    if (IdentityGammaMergeDialog(gamma)) {
        ClearTopBytesMergeDialog(pixels, width);
        return;
    }
    // Runs of one colour (white around the pictures, enlarged pixels) look their value up once.
    std::uint32_t lastIn = pixels[0] ^ 1u, lastOut = 0;
    for (int i = 0; i < width; ++i) {
        const std::uint32_t v = pixels[i];
        // lastIn starts as the first pixel with its lowest bit flipped, so the first comparison
        // always differs and lastOut is filled before it is used.
        if (v != lastIn) {
            lastIn = v;
            // The tables lie in the order of bits 16-23, 8-15 and 0-7. 0x00FF8000 reads entries
            // 255, 256 + 128 = 384 and 512.
            lastOut = (static_cast<std::uint32_t>(gamma[(v >> 16) & 255]) << 16) |
                      (static_cast<std::uint32_t>(gamma[256 + ((v >> 8) & 255)]) << 8) |
                      static_cast<std::uint32_t>(gamma[512 + (v & 255)]);
        }
        pixels[i] = lastOut;
    }
}

// Claims the file-level state, restores the saved size, builds the controls and then connects the
// pair controls' handlers, so that setting up their limits runs none of them. INT_MAX in both drag
// fields means that no drag is under way.
TMergeImagesDialog::TMergeImagesDialog(TComponent* owner, PictureSource openPictures)
    : ResizeSkinForm(owner), m_openPictures(std::move(openPictures)), m_dragX(INT_MAX), m_dragY(INT_MAX)
{
    // One dialog at a time: the file-level state is this dialog's from here on.
    m_list = new LW::MergeElemVector();
    g_mergeList = m_list;
    g_mergeScratch.assign(kScratchMinMergeDialog, 0);
    g_mergeView = LW::PanoramaView();
    g_mergeView.scratch = g_mergeScratch.data();
    g_mergeView.zoomStep = -4;
    g_mergeLink = 0;

    int width = 656, height = 522;
    if (LayoutPrintHost* host = GetLayoutPrintHost()) {
        GIniFile ini(host->SettingsIniFile());
        // Never below 200 a side; a stored text that is not a number counts as 0 and so also gives
        // 200.
        width = std::max(200, std::atoi(ini.ReadString("DialogSizes", "MergeDlgWidth", "656").c_str()));
        height = std::max(200, std::atoi(ini.ReadString("DialogSizes", "MergeDlgHeight", "522").c_str()));
    }
    m_eraseBackground = true;
    Font()->SetName("MS Sans Serif");
    Font()->SetHeight(-11);
    SetPosition(poOwnerFormCenter);
    SetSkinClientSize(*this, width, height);
    // The window first: the anchored controls below measure their distances from the client
    // area inside the skinned frame, which only the window has.
    HandleNeeded();
    SetCaption(LoadGStr(49880).c_str());

    Preview = Place<TGroupBox>(this, 4, 3, width - 4, height - 344);
    Preview->SetCaption(LoadGStr(50169).c_str());
    // Tied to all four sides, as is the preview inside it, so these two take up the growth when
    // the dialog is resized.
    Preview->SetAnchors(static_cast<TAnchors>(akLeft | akTop | akRight | akBottom));
    CallbackPreview = new TCallbackPreview(this);
    CallbackPreview->SetParent(Preview);
    CallbackPreview->SetBounds(10, 15, width - 24, height - 366);
    CallbackPreview->SetAnchors(static_cast<TAnchors>(akLeft | akTop | akRight | akBottom));
    CallbackPreview->SetCursor(crHandPoint);
    CallbackPreview->rowFunction = [](int row, std::uint32_t* pixels) { PanoramaPreviewRow(row, pixels); };
    // While this pointer is null PanoramaPreviewRow draws nothing.
    g_mergePreview = CallbackPreview;

    // The controls below the preview keep their size and follow the dialog's bottom edge.
    Panel1 = Place<TPanel>(this, 4, height - 346, 654, 330);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetAnchors(static_cast<TAnchors>(akLeft | akBottom));

    ZoomInButton = Place<TSpeedButton>(Panel1, 40, 28, 21, 21);
    SetRowsGlyph(ZoomInButton, kZoomInGlyphMergeDialog, {{'#', TColor(0x000000)}, {'o', TColor(0x606060)}, {'.', TColor(0xF0D8B0)}});
    ZoomInButton->SetHint(LoadGStr(49230).c_str());
    ZoomInButton->SetFlat(true);
    ZoomOutButton = Place<TSpeedButton>(Panel1, 72, 28, 21, 21);
    SetRowsGlyph(ZoomOutButton, kZoomOutGlyphMergeDialog, {{'#', TColor(0x000000)}, {'o', TColor(0x606060)}, {'.', TColor(0xF0D8B0)}});
    ZoomOutButton->SetHint(LoadGStr(49231).c_str());
    ZoomOutButton->SetFlat(true);
    for (TSpeedButton* zoom : {ZoomInButton, ZoomOutButton})
        zoom->SetShowHint(true);

    // The box leaves the buttons at its left the width of their captions beside their pictures,
    // and its labels the width of theirs.
    OverlappingBox = Place<TGroupBox>(Panel1, 174, 13, 467, 137);
    OverlappingBox->SetCaption(LoadGStr(50100).c_str());
    PlaceLabel(OverlappingBox, (LoadGStr(49198) + ":").c_str(), 8, 20, 105);
    LinkBox = Place<TComboBox>(OverlappingBox, 32, 44, 81, 21);
    LinkBox->SetStyle(csDropDownList);
    PlaceRightLabelMergeDialog(OverlappingBox, LoadGStr(49582) + ":", 120, 20, 72);
    HorzBar = PlaceBarMergeDialog(OverlappingBox, 196, 16, 10);
    HorzEdit = Place<TIntEdit>(OverlappingBox, 402, 16, 41, 21);
    HorzEdit->SetTabOrder(2);
    // Holds only until there is a pair; RefreshControls then sets the limit to the narrower
    // picture's width.
    HorzEdit->SetMax(100);
    HorzEditA = Place<TUpDown>(OverlappingBox, 443, 16, 10, 21);
    HorzEditA->SetMin(0);
    HorzEditA->SetAssociate(HorzEdit);
    PlaceRightLabelMergeDialog(OverlappingBox, LoadGStr(50144) + ":", 120, 48, 72);
    VertBar = PlaceBarMergeDialog(OverlappingBox, 196, 44, 10);
    VertEdit = Place<TIntEdit>(OverlappingBox, 402, 44, 41, 21);
    VertEdit->SetTabOrder(5);
    VertEdit->SetMax(100);
    VertEditA = Place<TUpDown>(OverlappingBox, 443, 44, 10, 21);
    VertEditA->SetMin(0);
    VertEditA->SetAssociate(VertEdit);
    PlaceRightLabelMergeDialog(OverlappingBox, LoadGStr(49344), 8, 84, 184);
    GradientWBar = PlaceBarMergeDialog(OverlappingBox, 196, 80, 5);
    // Band width and band position run from 0 to 100 for every pair, so RefreshControls changes
    // their positions but not their limits.
    GradientWBar->SetMax(100);
    GradientWEdit = Place<TIntEdit>(OverlappingBox, 402, 80, 33, 21);
    GradientWEdit->SetTabOrder(8);
    GradientWEdit->SetMax(100);
    PlaceRightLabelMergeDialog(OverlappingBox, LoadGStr(49912), 8, 112, 184);
    GradientPosBar = PlaceBarMergeDialog(OverlappingBox, 196, 108, 5);
    GradientPosBar->SetMax(100);
    GradientPosEdit = Place<TIntEdit>(OverlappingBox, 402, 108, 33, 21);
    GradientPosEdit->SetTabOrder(10);
    GradientPosEdit->SetMax(100);

    ImgBox = Place<TGroupBox>(Panel1, 4, 165, 637, 133);
    ImgBox->SetCaption(LoadGStr(50130).c_str());
    ImgBox->SetAnchors(static_cast<TAnchors>(akLeft | akBottom));
    // The open pictures and added files as thumbnails, described as the image browser describes
    // its files; items are dragged onto the preview.
    m_thumbDC = CreateCompatibleDC(nullptr);
    ThumbView = new TFileListView(this);
    ThumbView->SetParent(ImgBox);
    ThumbView->SetBounds(8, 14, 489, 113);
    ThumbView->SetCW_Name(160);
    ThumbView->SetCW_Size(80);
    ThumbView->SetCW_Type(120);
    ThumbView->SetCW_Date(90);
    ThumbView->SetCW_Media(120);
    ThumbView->SetCW_Desc(200);
    ThumbView->SetColor(clAppWorkSpace);
    ThumbView->SetDragMode(dmAutomatic);
    ThumbView->SetHideSelection(false);
    ThumbView->SetShowHint(true);
    ThumbView->SetTabOrder(0);
    ThumbView->SetViewStyle(vsIcon);
    ThumbView->SetUseAlbum(true);
    ThumbView->SetThumbnailView(true);
    ThumbView->SetItemArrangement(arDefault);
    ThumbView->SetThumbWidth(84);
    ThumbView->SetThumbHeight(68);
    ThumbView->SetThumbBorder(4);
    ThumbView->SetTypeFilter(kFilterAll);
    ThumbView->SetSortForward(true);
    ThumbView->OnChange = [this](TObject*, TListItem*, TItemChange) { ThumbViewChange(); };
    ThumbView->OnDblClick = [this](TObject*) { ThumbViewDblClick(); };
    ThumbView->EndInit();
    ThumbView->DescFactory = &CreateBrowserFileDesc;
    BrowseButton = PlaceButtonMergeDialog(ImgBox, LoadGStr(49572) + "...", 504, 24, 117, 25, "Picture");
    AddButton = PlaceButtonMergeDialog(Panel1, LoadGStr(49304), 5, 64, 164, 25, "ArrowsUp");
    AddButton->SetEnabled(false);
    RemoveButton = PlaceButtonMergeDialog(Panel1, LoadGStr(49302), 5, 96, 164, 25, "TrashCan");
    CropBox = Place<TCheckBox>(Panel1, 30, 305, 185, 17);
    CropBox->SetAnchors(static_cast<TAnchors>(akLeft | akBottom));
    CropBox->SetCaption(LoadGStr(49925).c_str());
    CropBox->SetChecked(true);
    OkButton = PlaceButtonMergeDialog(Panel1, LoadGStr(49860), 470, 305, 73, 25);
    CancelButton = PlaceButtonMergeDialog(Panel1, LoadGStr(49185), 557, 305, 73, 25);
    RemoveMenu = new TPopupMenu(this);

    OnShow = [this](TObject*) { FormShow(); };
    OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
    ZoomInButton->OnClick = [this](TObject*) { ZoomInButtonClick(); };
    ZoomOutButton->OnClick = [this](TObject*) { ZoomOutButtonClick(); };
    LinkBox->OnChange = [this](TObject*) { LinkBoxChange(); };
    HorzBar->OnChange = [this](TObject*) { HorzBarChange(); };
    HorzEdit->OnChange = [this](TObject*) { HorzEditChange(); };
    HorzEditA->OnClick = [this](TObject*, TUDBtnType) { HorzEditAClick(); };
    VertBar->OnChange = [this](TObject*) { VertBarChange(); };
    VertEdit->OnChange = [this](TObject*) { VertEditChange(); };
    VertEditA->OnClick = [this](TObject*, TUDBtnType) { VertEditAClick(); };
    GradientWBar->OnChange = [this](TObject*) { GradientWBarChange(); };
    GradientWEdit->OnChange = [this](TObject*) { GradientWEditChange(); };
    GradientPosBar->OnChange = [this](TObject*) { GradientPosBarChange(); };
    GradientPosEdit->OnChange = [this](TObject*) { GradientPosEditChange(); };
    CallbackPreview->OnMouseMove = [this](TObject*, TShiftState shift, int x, int y) {
        CallbackPreviewMouseMove(shift, x, y);
    };
    CallbackPreview->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { CallbackPreviewMouseUp(); };
    CallbackPreview->OnDragOver = [this](TObject*, TObject* source, int, int, TDragState, bool& accept) {
        accept = CallbackPreviewDragOver(source);
    };
    CallbackPreview->OnDragDrop = [this](TObject*, TObject* source, int, int) { CallbackPreviewDragDrop(source); };
    // The scratch row follows the size before the preview refills its rows.
    TNotifyEvent previewResize = CallbackPreview->OnResize;
    // The handler the preview came with is wrapped, not replaced: it is captured by value and
    // called second. A plain assignment would lose it.
    CallbackPreview->OnResize = [this, previewResize](TObject* sender) {
        ResizeScratch();
        if (previewResize)
            previewResize(sender);
    };
    using Click = GFunctor1_void<TMergeImagesDialog, GcButton*>;
    BrowseButton->SetOnClick(new Click(this, &TMergeImagesDialog::ButtonClick));
    AddButton->SetOnClick(new Click(this, &TMergeImagesDialog::ButtonClick));
    RemoveButton->SetOnClick(new Click(this, &TMergeImagesDialog::ButtonClick));
    OkButton->SetOnClick(new Click(this, &TMergeImagesDialog::ButtonClick));
    CancelButton->SetOnClick(new Click(this, &TMergeImagesDialog::ButtonClick));
    // The list is still empty, so this zeroes and disables the pair controls and the remove
    // button.
    RefreshControls();
}

// Takes things down in dependency order: first the preview that reads the elements, then the
// elements, the thumbnail view, its device context, the file-level state and last the list itself.
TMergeImagesDialog::~TMergeImagesDialog()
{
    // Has to come before the elements are freed, since a row drawn later would read them.
    if (CallbackPreview)
        CallbackPreview->Stop();
    if (LayoutPrintHost* host = GetLayoutPrintHost()) {
        GIniFile ini(host->SettingsIniFile());
        // The client size is stored, the same measure the constructor gives to SetSkinClientSize,
        // so the dialog does not grow by its frame from one use to the next.
        ini.WriteString("DialogSizes", "MergeDlgWidth", GString(std::to_string(GetClientWidth()).c_str()));
        ini.WriteString("DialogSizes", "MergeDlgHeight", GString(std::to_string(GetClientHeight()).c_str()));
    }
    for (std::size_t i = 0; i < m_list->size(); ++i)
        FreeElementMergeDialog((*m_list)[i]);
    // The list's descriptions go with it, before the context they were made on.
    ThumbView->OnChange = nullptr;
    delete ThumbView;
    ThumbView = nullptr;
    if (m_thumbDC)
        DeleteDC(m_thumbDC);
    // The file-level state is let go only when it is still this dialog's.
    if (g_mergeList == m_list) {
        g_mergeList = nullptr;
        g_mergePreview = nullptr;
        g_mergeView.scratch = nullptr;
        // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
        std::vector<std::uint32_t>().swap(g_mergeScratch);
        g_mergeLink = 0;
    }
    delete m_list;
}

// The list and its elements stay the dialog's and are freed in its destructor, so a caller has to
// finish with them while the dialog lives.
const LW::MergeElemVector& TMergeImagesDialog::GetMergeList() const
{
    return *g_mergeList;
}

bool TMergeImagesDialog::IsCropChecked() const
{
    return CropBox && CropBox->Checked();
}

int TMergeImagesDialog::CurrentLink()
{
    return g_mergeLink;
}

int TMergeImagesDialog::ZoomStep()
{
    return g_mergeView.zoomStep;
}

int TMergeImagesDialog::ScrollX()
{
    return g_mergeView.scrollX;
}

int TMergeImagesDialog::ScrollY()
{
    return g_mergeView.scrollY;
}

// Stores the values as given, without a limit or a redraw; the next ClampScroll brings them into
// range.
void TMergeImagesDialog::SetScroll(int x, int y)
{
    g_mergeView.scrollX = x;
    g_mergeView.scrollY = y;
}

// One handler serves all five buttons and tells them apart by address. Add takes the same way as a
// double click on a thumbnail, while Remove only opens the menu in which the element is chosen.
void TMergeImagesDialog::ButtonClick(GcButton* button)
{
    if (button == BrowseButton.get())
        BrowseClick();
    else if (button == AddButton.get())
        ThumbViewDblClick();
    else if (button == RemoveButton.get()) {
        // The menu opens at the mouse, and GetCursorPos already gives screen coordinates, so
        // nothing is converted.
        POINT point{};
        GetCursorPos(&point);
        RemoveMenu->Popup(point.x, point.y);
    } else if (button == OkButton.get())
        CloseOk();
    else if (button == CancelButton.get())
        CloseCancel();
}

// Switches off the frame parts and hides OK and Cancel, which leaves the dialog without closing
// buttons of its own.
void TMergeImagesDialog::PrepareEmbedded()
{
    m_borderShown = false;
    m_titleBarShown = false;
    m_menuBarShown = false;
    OkButton->SetVisible(false);
    CancelButton->SetVisible(false);
}

void TMergeImagesDialog::CloseOk()
{
    SetModalResult(kResultOkMergeDialog);
}

void TMergeImagesDialog::CloseCancel()
{
    SetModalResult(kResultCancelMergeDialog);
}

// Brings the thumbnails, controls and scratch row up to date before the preview starts; Start
// comes last so that the first row already finds a scratch row of full length.
void TMergeImagesDialog::FormShow()
{
    if (m_openPictures) {
        // The open pictures are listed afresh at each showing; added files stay.
        for (int i = ThumbView->Items()->Count(); i-- > 0;) {
            // The loop runs from the end because deleting an item moves the later ones down by
            // one.
            TListItem* item = ThumbView->Items()->Item(i);
            if (dynamic_cast<EditorFileDesc*>(TFileListView::DescOf(item)))
                ThumbView->DeleteItem(item);
        }
        TLayoutPrint::ListEditorPictures(ThumbView, m_thumbDC, m_openPictures());
    }
    ThumbViewChange();
    RefreshControls();
    ResizeScratch();
    CallbackPreview->Start();
}

void TMergeImagesDialog::FormClose()
{
    // Counterpart of the Start in FormShow. The elements, zoom and scroll are kept, so a later
    // showing goes on from there.
    CallbackPreview->Stop();
}

void TMergeImagesDialog::ThumbViewChange()
{
    // The tests matter during construction: this handler is connected to the view before AddButton
    // is made.
    if (AddButton && ThumbView)
        AddButton->SetEnabled(ThumbView->SelCount() > 0);
}

// Adds the selected thumbnail to the end of the row. The Add button and a drop on the preview come
// here too, so all three act alike.
void TMergeImagesDialog::ThumbViewDblClick()
{
    TListItem* item = ThumbView->Selected();
    if (!item)
        return;
    {
        // The inner block ends the wait cursor before the menu is rebuilt.
        GTmpWaitCursor wait;
        FileDescBase* desc = TFileListView::DescOf(item);
        // An open picture is borrowed as it is, while a file is decoded into a block of its own.
        // An item without a description, or with one of another kind, adds nothing.
        if (auto* editor = dynamic_cast<EditorFileDesc*>(desc))
            AddPicture(editor->GetPicture());
        else if (auto* file = dynamic_cast<FileDesc*>(desc))
            AddFile(file->GetPath().c_str());
    }
    // The two add methods leave the menu alone, so it is brought in line with the list here.
    RebuildRemoveMenu();
}

// Adds to the thumbnails only; the panorama does not change until the item is added from there.
void TMergeImagesDialog::AddListFile(const std::string& path)
{
    ThumbView->AddFile(path);
}

// The element keeps a borrowed pointer, so the picture has to outlive it; PictureClosing removes
// it in time. The same picture may be added more than once, each time as an element of its own.
void TMergeImagesDialog::AddPicture(LW::Picture* picture)
{
    if (!picture)
        return;
    auto* element = new LW::MergeElem();
    element->picture = picture;
    element->isPicture = true;
    g_mergeList->push_back(element);
    LW::Picture::CalcPanoramaSize(*g_mergeList);
    RefreshControls();
    Redraw();
}

// Reads the file in two passes: the header for the size, then the pixels into a block of that
// size. The list is touched only after both have worked, so a false answer leaves the panorama as
// it was.
bool TMergeImagesDialog::AddFile(const std::string& path)
{
    const GFileName fileName(path.c_str());
    if (!fileName.FileExists())
        return false;
    LoaderSrv* loader = GetCurrentLoaderSrv();
    if (!loader)
        return false;
    Thumbnail info;
    info.Clear();
    // Without pixels: no buffer is given, and only the sides in info are used below.
    if (!loader->LoadThumbnail(fileName, info, false, GSize(0, 0), nullptr))
        return false;
    // The header is outside data: a side of 0 or less, or more pixels than any loader accepts,
    // gives no element; the size is computed in 64 bits.
    const std::int64_t w = info.width, h = info.height;
    if (w <= 0 || h <= 0 || CheckImageSize(w, h) != ImgOk)
        return false;
    // Four bytes a pixel, so 4000 x 3000 takes 48,000,000 bytes; the product is formed in 64 bits
    // from sides already checked. GPTR gives fixed memory filled with zeros.
    HGLOBAL block = GlobalAlloc(GPTR, static_cast<SIZE_T>(w * h * 4));
    if (!block)
        return false;
    auto* pixels = static_cast<std::uint32_t*>(GlobalLock(block));
    // A failed read, or one that tells another size, drops the element.
    if (!loader->LoadThumbnail(fileName, info, true, GSize(static_cast<int>(w), static_cast<int>(h)), pixels) ||
        info.width != w || info.height != h) {
        GlobalFree(block);
        return false;
    }
    // Copies that ApplyToBuffer may change, as a crop or rotation can alter the sides; the element
    // takes these and not the ones in info.
    std::int32_t width = info.width, height = info.height;
    LayoutPrintHost* host = GetLayoutPrintHost();
    if (host && host->JpxEnabled()) {
        JPX jpx(fileName);
        if (jpx.Read()) {
            void* buffer = pixels;
            // When the call answers false, or gives back the same pointer, the block read from the
            // file stays in use and must not be freed.
            if (jpx.ApplyToBuffer(width, height, buffer) && buffer != pixels) {
                // A crop or rotation hands back a new block of the new size; the old one is freed.
                GlobalFree(GlobalHandle(pixels));
                pixels = static_cast<std::uint32_t*>(buffer);
            }
        }
    }
    // From here the element owns the block, and isPicture = false is what makes
    // FreeElementMergeDialog free it.
    auto* element = new LW::MergeElem();
    element->width = width;
    element->height = height;
    element->pixels = pixels;
    element->isPicture = false;
    g_mergeList->push_back(element);
    LW::Picture::CalcPanoramaSize(*g_mergeList);
    RefreshControls();
    Redraw();
    return true;
}

// Makes one item per element. The items carry list indexes, so the menu has to be rebuilt after a
// removal, or a click would hit the wrong element.
void TMergeImagesDialog::RebuildRemoveMenu()
{
    RemoveMenu->Items()->Clear();
    for (std::size_t i = 0; i < g_mergeList->size(); ++i) {
        auto* item = new TMenuItem(RemoveMenu);
        GString caption;
        caption.Format(LoadGStr(49298).c_str(), static_cast<int>(i) + 1);
        item->SetCaption(caption.c_str());
        // The tag counts from 0 and the caption from 1: the item captioned with 3 removes list
        // index 2.
        item->SetTag(static_cast<int>(i));
        item->OnClick = [this](TObject* sender) {
            if (auto* clicked = dynamic_cast<TMenuItem*>(sender))
                RemoveMenuItemClick(clicked->Tag());
        };
        RemoveMenu->Items()->Add(item);
    }
}

// Frees the element and closes the gap; the caller has to check the index and stop the preview
// first.
void TMergeImagesDialog::RemoveAt(int index)
{
    LW::MergeElemVector& list = *g_mergeList;
    FreeElementMergeDialog(list[static_cast<std::size_t>(index)]);
    list.erase(list.begin() + index);
    if (index < static_cast<int>(list.size())) {
        // The element that moves up had its overlap and band set against the neighbour now gone,
        // so it starts again. Removing B from A, B, C leaves C beside A with overlap 0, offset 0
        // and a band of width 100 at position 0.
        LW::MergeElem* next = list[static_cast<std::size_t>(index)];
        next->overlap = 0;
        next->offsetY = 0;
        next->blendPos = 0;
        next->blendWidth = 100;
    }
}

// Removes one element with the preview stopped, so that no row reads a freed one. An index outside
// the list is ignored.
void TMergeImagesDialog::RemoveMenuItemClick(int index)
{
    if (index < 0 || index >= static_cast<int>(g_mergeList->size()))
        return;
    // Remembered so that a removal while the dialog is not showing does not start the preview.
    const bool active = CallbackPreview->Active();
    CallbackPreview->Stop();
    RemoveAt(index);
    RebuildRemoveMenu();
    RefreshControls();
    // The panorama is now smaller, and the old scroll may lie beyond its end.
    ClampScroll();
    if (active)
        CallbackPreview->Start();
    Redraw();
}

// To be called while the picture still exists, since elements and thumbnails hold plain pointers
// to it. Removes each use of it from the panorama and then its thumbnails.
void TMergeImagesDialog::PictureClosing(LW::Picture* picture)
{
    if (!picture || !g_mergeList)
        return;
    // Goes downwards, as a removal moves the later elements down by one; a picture added twice is
    // found twice.
    for (int i = static_cast<int>(g_mergeList->size()) - 1; i >= 0; --i)
        if ((*g_mergeList)[static_cast<std::size_t>(i)]->picture == picture)
            RemoveMenuItemClick(i);
    for (int i = ThumbView->Items()->Count(); i-- > 0;) {
        TListItem* item = ThumbView->Items()->Item(i);
        auto* editor = dynamic_cast<EditorFileDesc*>(TFileListView::DescOf(item));
        if (editor && editor->GetPicture() == picture)
            ThumbView->DeleteItem(item);
    }
    ThumbViewChange();
}

// The element that holds the chosen pair's settings. With three elements, link 2 gives index 2,
// the right one of "[2]<->[3]". Null for link 0 or a link past the end, and the change handlers
// then write nothing.
LW::MergeElem* TMergeImagesDialog::RightElement() const
{
    if (g_mergeLink < 1 || g_mergeLink >= static_cast<int>(g_mergeList->size()))
        return nullptr;
    return (*g_mergeList)[static_cast<std::size_t>(g_mergeLink)];
}

void TMergeImagesDialog::SetBandPosEnabled()
{
    // At a band width of 100 the position controls are off. Testing the width bar's own state as
    // well keeps them off while there is no pair.
    const bool enabled = GradientWBar->Position() != 100 && GradientWBar->Enabled();
    GradientPosBar->SetEnabled(enabled);
    GradientPosEdit->SetEnabled(enabled);
}

// Loads the pair controls from the list, or zeroes and disables them when there are fewer than two
// elements. Setters may run the change handlers, which write back into the chosen pair's right
// element, so the order of the steps below matters.
void TMergeImagesDialog::RefreshControls()
{
    const int count = static_cast<int>(g_mergeList->size());
    if (count >= 2) {
        // The lines are rebuilt only when the number of pairs has changed, which keeps the user's
        // choice otherwise. Three elements give two lines, "[1]<->[2]" and "[2]<->[3]".
        if (LinkBox->Items()->Count() != count - 1) {
            GString lines;
            for (int i = 0; i < count - 1; ++i) {
                GString line;
                line.Format("[%d]<->[%d]", i + 1, i + 2);
                if (i > 0)
                    lines += "\r\n";
                lines += line;
            }
            LinkBox->Items()->SetText(lines.c_str());
            LinkBox->SetItemIndex(-1);
            if (LinkBox->Items()->Count() < g_mergeLink) {
                LinkBox->SetItemIndex(LinkBox->Items()->Count() - 1);
                g_mergeLink = LinkBox->ItemIndex() + 1;
            }
            if (LinkBox->ItemIndex() < 0) {
                LinkBox->SetItemIndex(0);
                g_mergeLink = 1;
            }
        }
        for (TWinControl* control : {static_cast<TWinControl*>(LinkBox), static_cast<TWinControl*>(HorzBar),
                                     static_cast<TWinControl*>(HorzEdit), static_cast<TWinControl*>(HorzEditA),
                                     static_cast<TWinControl*>(VertBar), static_cast<TWinControl*>(VertEdit),
                                     static_cast<TWinControl*>(VertEditA), static_cast<TWinControl*>(GradientWBar),
                                     static_cast<TWinControl*>(GradientWEdit)})
            control->SetEnabled(true);
        SetBandPosEnabled();
        const int line = LinkBox->ItemIndex();
        if (line >= 0 && line + 1 < count) {
            LW::MergeElem* left = (*g_mergeList)[static_cast<std::size_t>(line)];
            LW::MergeElem* right = (*g_mergeList)[static_cast<std::size_t>(line) + 1];
            // With a left picture 600 high and a right one 400 high the offset runs from -400 to
            // 600; at either end the two no longer share a row.
            const GSize leftSize = ElementSizeMergeDialog(*left);
            const GSize rightSize = ElementSizeMergeDialog(*right);
            // The bars' setters run their change handlers, which clamp the element into the range.
            VertBar->SetMin(-rightSize.cy);
            VertBar->SetMax(leftSize.cy);
            VertEdit->SetMin(-rightSize.cy);
            VertEdit->SetMax(leftSize.cy);
            VertEditA->SetMin(-rightSize.cy);
            VertEditA->SetMax(leftSize.cy);
            VertBar->SetPosition(right->offsetY);
            // The overlap cannot exceed the narrower picture: widths of 800 and 500 allow 0 to
            // 500.
            const int narrower = std::min(leftSize.cx, rightSize.cx);
            HorzBar->SetMax(narrower);
            HorzEdit->SetMax(narrower);
            HorzEditA->SetMax(narrower);
            HorzBar->SetPosition(right->overlap);
            // Worked out after the new limits are in. A range of -400 to 600 spans 1000 and gets a
            // tick every 20.
            VertBar->SetFrequency(TickFrequencyMergeDialog(VertBar->Max() - VertBar->Min()));
            HorzBar->SetFrequency(TickFrequencyMergeDialog(HorzBar->Max() - HorzBar->Min()));
            // Both are read before the first setter runs, because the handlers write into this
            // same element and could change what a later line would load.
            const int band = right->blendWidth, bandPos = right->blendPos;
            GradientWBar->SetPosition(band);
            GradientWEdit->SetPosition(band);
            GradientPosEdit->SetPosition(bandPos);
            GradientPosBar->SetPosition(bandPos);
            // Needed again: the call further up judged the width bar while it still showed its
            // former value.
            SetBandPosEnabled();
        }
    } else {
        // With fewer than two elements RightElement gives null whatever g_mergeLink holds, so
        // zeroing the controls writes nothing into a single element that remains.
        LinkBox->SetEnabled(false);
        VertBar->SetPosition(0);
        VertBar->SetMin(0);
        VertBar->SetMax(100);
        VertBar->SetEnabled(false);
        HorzBar->SetPosition(0);
        HorzBar->SetMax(100);
        HorzBar->SetEnabled(false);
        HorzEdit->SetMax(100);
        HorzEdit->SetEnabled(false);
        HorzEditA->SetMax(100);
        HorzEditA->SetEnabled(false);
        VertEdit->SetMax(100);
        VertEdit->SetMin(0);
        VertEdit->SetEnabled(false);
        VertEditA->SetMax(100);
        VertEditA->SetMin(0);
        VertEditA->SetEnabled(false);
        for (TTrackBar* bar : {GradientWBar, GradientPosBar}) {
            bar->SetPosition(0);
            bar->SetEnabled(false);
        }
        for (TIntEdit* edit : {GradientWEdit, GradientPosEdit}) {
            edit->SetPosition(0);
            edit->SetEnabled(false);
        }
    }
    // One element is enough here, while the pair controls need two.
    RemoveButton->SetEnabled(count > 0);
}

// Common end of the pair controls' handlers. Overlap and offset change the size of the whole
// panorama, so the scroll is limited before the redraw.
void TMergeImagesDialog::ElementChanged()
{
    ClampScroll();
    Redraw();
}

void TMergeImagesDialog::LinkBoxChange()
{
    // No selection is index -1 and so becomes link 0, for which RightElement gives null.
    g_mergeLink = LinkBox->ItemIndex() + 1;
    RefreshControls();
}

// Bar and edit set each other, here and in the other pairs of handlers below. The ring ends only
// if a setter given the value it already holds does not call its handler again, so a new control
// in such a pair has to behave that way.
void TMergeImagesDialog::HorzBarChange()
{
    if (LW::MergeElem* right = RightElement()) {
        HorzEdit->SetPosition(HorzBar->Position());
        right->overlap = HorzBar->Position();
    }
    ElementChanged();
}

void TMergeImagesDialog::HorzEditChange()
{
    if (LW::MergeElem* right = RightElement()) {
        HorzBar->SetPosition(HorzEdit->Position());
        right->overlap = HorzEdit->Position();
    }
    ElementChanged();
}

void TMergeImagesDialog::HorzEditAClick()
{
    // The up-down is tied to the edit, so the new value is read from the edit.
    HorzEditChange();
}

// The same ring for the vertical offset, which, unlike the overlap, may be negative.
void TMergeImagesDialog::VertBarChange()
{
    if (LW::MergeElem* right = RightElement()) {
        VertEdit->SetPosition(VertBar->Position());
        right->offsetY = VertBar->Position();
    }
    ElementChanged();
}

void TMergeImagesDialog::VertEditChange()
{
    if (LW::MergeElem* right = RightElement()) {
        VertBar->SetPosition(VertEdit->Position());
        right->offsetY = VertEdit->Position();
    }
    ElementChanged();
}

void TMergeImagesDialog::VertEditAClick()
{
    VertEditChange();
}

// Besides storing the width this switches the position controls: going from 100 to 99 enables
// them, going back disables them. The stored blendPos is kept in both cases.
void TMergeImagesDialog::GradientWBarChange()
{
    if (LW::MergeElem* right = RightElement()) {
        GradientWEdit->SetPosition(GradientWBar->Position());
        right->blendWidth = GradientWBar->Position();
        SetBandPosEnabled();
    }
    ElementChanged();
}

void TMergeImagesDialog::GradientWEditChange()
{
    if (LW::MergeElem* right = RightElement()) {
        GradientWBar->SetPosition(GradientWEdit->Position());
        right->blendWidth = GradientWEdit->Position();
        SetBandPosEnabled();
    }
    ElementChanged();
}

void TMergeImagesDialog::GradientPosBarChange()
{
    if (LW::MergeElem* right = RightElement()) {
        GradientPosEdit->SetPosition(GradientPosBar->Position());
        right->blendPos = GradientPosBar->Position();
    }
    ElementChanged();
}

void TMergeImagesDialog::GradientPosEditChange()
{
    if (LW::MergeElem* right = RightElement()) {
        GradientPosBar->SetPosition(GradientPosEdit->Position());
        right->blendPos = GradientPosEdit->Position();
    }
    ElementChanged();
}

// Keeps the visible part inside the zoomed panorama. With a zoomed width of 1000, a preview 600
// wide and scrollX 700, the rest is 300, so the scroll moves by 300 - 600 to 400, and 400 + 600
// ends exactly at the edge.
void TMergeImagesDialog::ClampScroll()
{
    g_mergeView.scrollX = std::max(0, g_mergeView.scrollX);
    g_mergeView.scrollY = std::max(0, g_mergeView.scrollY);
    const GSize size = LW::Picture::CalcPanoramaSize(*g_mergeList);
    const std::int64_t restX = LW::ApplyZoomStep(size.cx, g_mergeView.zoomStep) - g_mergeView.scrollX;
    if (restX < CallbackPreview->Width())
        g_mergeView.scrollX += static_cast<std::int32_t>(restX - CallbackPreview->Width());
    const std::int64_t restY = LW::ApplyZoomStep(size.cy, g_mergeView.zoomStep) - g_mergeView.scrollY;
    if (restY < CallbackPreview->Height())
        g_mergeView.scrollY += static_cast<std::int32_t>(restY - CallbackPreview->Height());
    // Needed a second time: a panorama smaller than the preview, say 500 in 600, has just given
    // -100, and it belongs at 0.
    g_mergeView.scrollX = std::max(0, g_mergeView.scrollX);
    g_mergeView.scrollY = std::max(0, g_mergeView.scrollY);
}

void TMergeImagesDialog::ZoomInButtonClick()
{
    // Step 7 still passes and becomes 8, the highest step; zooming out stops at -8 in the same
    // way.
    if (g_mergeView.zoomStep > 7)
        return;
    ++g_mergeView.zoomStep;
    // Doubled with the zoom, so the same point of the panorama stays at the top left corner. The
    // product is formed in 64 bits and cut to INT_MAX, as a 32-bit one could overflow.
    g_mergeView.scrollX = static_cast<std::int32_t>(std::min<std::int64_t>(INT_MAX, 2LL * g_mergeView.scrollX));
    g_mergeView.scrollY = static_cast<std::int32_t>(std::min<std::int64_t>(INT_MAX, 2LL * g_mergeView.scrollY));
    ClampScroll();
    Redraw();
}

void TMergeImagesDialog::ZoomOutButtonClick()
{
    if (g_mergeView.zoomStep < -7)
        return;
    --g_mergeView.zoomStep;
    // Halved for the same reason; an odd value loses its half, so 101 becomes 50 and zooming in
    // again gives 100.
    g_mergeView.scrollX /= 2;
    g_mergeView.scrollY /= 2;
    ClampScroll();
    Redraw();
}

// Scrolls by dragging with the left button. The first move only records where the drag began, as
// no earlier point exists to measure from.
void TMergeImagesDialog::CallbackPreviewMouseMove(TShiftState shift, int x, int y)
{
    if (!(shift & ssLeft))
        return;
    if (m_dragX == INT_MAX && m_dragY == INT_MAX) {
        m_dragX = x;
        m_dragY = y;
        return;
    }
    // The picture follows the mouse: moving left from 100 to 90 adds 10 to scrollX.
    g_mergeView.scrollX += m_dragX - x;
    g_mergeView.scrollY += m_dragY - y;
    ClampScroll();
    // Stored after each move, even when the scroll was held at an edge, so the picture moves again
    // as soon as the mouse turns back.
    m_dragX = x;
    m_dragY = y;
    Redraw();
}

void TMergeImagesDialog::CallbackPreviewMouseUp()
{
    // Without this the next drag would begin with a jump by the distance between the two drags.
    m_dragX = INT_MAX;
    m_dragY = INT_MAX;
}

bool TMergeImagesDialog::CallbackPreviewDragOver(TObject* source) const
{
    // Only this dialog's own thumbnails may be dropped. The null test keeps a missing source from
    // matching a ThumbView that is null.
    return source != nullptr && source == ThumbView;
}

void TMergeImagesDialog::CallbackPreviewDragDrop(TObject* source)
{
    // Checked again at the drop itself. The drop position plays no part: the element goes to the
    // end of the row.
    if (CallbackPreviewDragOver(source))
        ThumbViewDblClick();
}

// Lets the user choose files and adds them to the thumbnails, not to the panorama. Without a host
// there are no settings: the start folder is empty and the callback gives null.
void TMergeImagesDialog::BrowseClick()
{
    LayoutPrintHost* host = GetLayoutPrintHost();
    const GFileName iniName = host ? host->SettingsIniFile() : GFileName();
    std::string folder;
    if (host) {
        GIniFile ini(iniName);
        folder = ini.ReadString("RecentFiles", "PanoramaAddPicPath", "").c_str();
    }
    auto selector = std::make_unique<TImageSelector>(this, folder, [host, iniName]() -> std::unique_ptr<GIniFile> {
        return host ? std::make_unique<GIniFile>(iniName) : nullptr;
    });
    if (selector->RunModal() == TImageSelector::kModalOk) {
        // Holds back repainting, so that many files cause one update and not one each.
        ThumbView->BeginUpdate();
        for (const std::string& file : selector->ChosenFiles())
            AddListFile(file);
        ThumbView->EndUpdate();
        // Scrolls the list by 16 horizontally and 0 vertically. HandleAllocated is asked first
        // because Handle would create a window that does not exist yet.
        if (ThumbView->HandleAllocated())
            SendMessageA(ThumbView->Handle(), LVM_SCROLL, 16, 0);
    }
    // The folder is kept whatever the result.
    if (host) {
        GIniFile ini(iniName);
        ini.WriteString("RecentFiles", "PanoramaAddPicPath", selector->GetDirectory().c_str());
    }
}

void TMergeImagesDialog::ResizeScratch()
{
    // Sized outside the row function, so a redraw allocates nothing; a preview wider than the
    // usual row is provided for.
    const std::size_t wanted = static_cast<std::size_t>(std::max(kScratchMinMergeDialog, CallbackPreview->Width()));
    // The row only grows: a preview 800 wide keeps 10000 entries, one 12000 wide gets 12000.
    // Making the preview narrower again frees nothing.
    if (g_mergeScratch.size() < wanted)
        g_mergeScratch.assign(wanted, 0);
    // Set even when nothing grew, since assign may have moved the memory and g_mergeView keeps a
    // plain pointer.
    g_mergeView.scratch = g_mergeScratch.data();
}

void TMergeImagesDialog::Redraw()
{
    // A stopped preview is left alone, so handlers may call this during construction or in the
    // middle of a removal without a row being drawn.
    if (CallbackPreview->Active()) {
        ResizeScratch();
        CallbackPreview->Redraw();
    }
}
