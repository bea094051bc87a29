/*
 * Arranges pictures and their captions on a printer page in a window and prints that page. Each
 * box keeps its rectangle in printer pixels; the preview page is derived from the printer DC and
 * the zoom, and mouse positions are converted back into page pixels before a box changes.
 * UpdatePageGeometry therefore has to run after a change of printer or zoom, before anything
 * converts coordinates. Header, footer and captions go through one text engine that measures on
 * the printer DC, so preview and print break lines alike. Printer blocks, thumbnail loader and
 * picture chooser are shared by the windows; settings are loaded on construction and saved on
 * destruction.
 */
#include "print/LayoutPrint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "browser/FileListView.h"
#include "browser/ImageSelector.h"
#include "document/Blend.h"
#include "document/Layer.h"
#include "document/OperationServices.h"
#include "document/PixMapARGB32.h"
#include "imageio/GImageLimits.h"
#include "imageio/Jpx.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "kit/GcButton.h"
#include "kit/KitMessageBox.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GIniFile.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "kit/TFloatEdit.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Printers.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinPrintFontDialog.h"
#include "platform/win32/WinPrintJob.h"
#include "platform/win32/WinSystem.h"
#include "print/LayoutPrintHost.h"

namespace {

// Set from outside and not owned here. It may be null, so each use checks it first.
LayoutPrintHost* g_layoutPrintHost = nullptr;
// While this is empty, AddFileBox falls back to the current LoaderSrv.
TLayoutPrint::ThumbnailLoader g_thumbnailLoader;
// While this is empty, AddPicturesFromSelector opens a TImageSelector instead.
TLayoutPrint::PictureChooser g_pictureChooserLayoutPrint;

// The printer chosen in this program run, shared by every print layout window.
HGLOBAL g_printerDevNames = nullptr;
// Belongs to g_printerDevNames: GetPrinterDC frees a mode block that has no names block beside it,
// and ForgetChosenPrinter drops both together.
HGLOBAL g_printerDevMode = nullptr;

constexpr const char* kSectionLayoutPrint = "Print";
// Counted in printer pixels of the page, not in preview pixels.
constexpr int kMinBoxSideLayoutPrint = 8;

// A NaN would pass both comparisons and come back unchanged; ReadNumberLayoutPrint turns such
// values into 0 before they get here.
double ClampLayoutPrint(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A double of the settings: absent gives the default; a text that is no finite number reads as 0.
double ReadNumberLayoutPrint(const GIniFile& ini, const char* key, double def)
{
    // The text "\x01" serves as a marker for an absent key, so that a key that is present but
    // empty is told apart from one that is missing.
    const GString text = ini.ReadString(kSectionLayoutPrint, key, "\x01");
    if (std::strcmp(text.c_str(), "\x01") == 0)
        return def;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // No digits at the start gives 0, and so do "inf" and "nan", which strtod accepts. Trailing
    // text is ignored: "12abc" reads as 12. The callers clamp afterwards, so a 0 for RasterWidth
    // in millimetres ends as 1.
    if (end == text.c_str() || !std::isfinite(v))
        return 0.0;
    return v;
}

// Works with the same marker as ReadNumberLayoutPrint. A text without leading digits gives 0 and
// not the default; callers bring the result into range themselves.
int ReadIntLayoutPrint(const GIniFile& ini, const char* key, int def)
{
    const GString text = ini.ReadString(kSectionLayoutPrint, key, "\x01");
    if (std::strcmp(text.c_str(), "\x01") == 0)
        return def;
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// Fills in only the face, height, weight, italic, underline and strike-out. The other fields, such
// as the character set, stay as the caller set them, so they must be prepared before the call.
void ReadFontLayoutPrint(const GIniFile& ini, const char* faceKey, const char* attrKey, std::int32_t defAttr,
                         LOGFONTA& font)
{
    const GString face = ini.ReadString(kSectionLayoutPrint, faceKey, "Arial");
    // Zeroing the whole name first and copying at most LF_FACESIZE - 1 characters leaves a
    // terminator even when the name in the settings is too long.
    std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
    std::strncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    UnpackFontAttr(ReadIntLayoutPrint(ini, attrKey, defAttr), font);
}

void WriteDoubleLayoutPrint(GIniFile& ini, const char* key, double v)
{
    char text[64];
    // Six decimals are kept, so 0.04 is stored as "0.040000". Both snprintf and strtod follow the
    // decimal point of the C locale, which has to be the same for saving and loading.
    std::snprintf(text, sizeof text, "%f", v);
    ini.WriteString(kSectionLayoutPrint, key, text);
}

std::string FileNamePartLayoutPrint(const std::string& path)
{
    // Either separator counts, whichever comes last: "a/b\c.png" gives "c.png". A path that ends
    // in a separator gives an empty name.
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

GString ResolutionTextLayoutPrint(double x, double y)
{
    // A horizontal resolution of 0 means unknown; the vertical one is not looked at. Both forms
    // begin with a line break, which puts the resolution on a line of its own in the caption.
    if (x == 0)
        return "\n-; -";
    char text[128];
    std::snprintf(text, sizeof text, "\n%.2f; %.2f %s", x, y, LoadGStr(50371).c_str());
    return text;
}

GString ColorDepthTextLayoutPrint(int bits)
{
    // The answer is the number of colours, not of bits: 8 bits read as "256". Depths of 24 and 32
    // bits give the same text.
    switch (bits) {
    case 1: return "2";
    case 2: return "4";
    case 4: return "16";
    case 8: return "256";
    case 15: return "32k";
    case 16: return "64k";
    case 24:
    case 32: return "16M";
    default: return "?";
    }
}

int TruncLayoutPrint(double v)
{
    // Converting a double outside the int range is undefined in C++, so the value is limited
    // first: 3e10 becomes 2147483647, -2.9 becomes -2, and an infinite value or NaN becomes 0.
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(v), -2147483647.0, 2147483647.0));
}

} // namespace

// Hands back the host set before, so that a caller can put it back later.
LayoutPrintHost* SetLayoutPrintHost(LayoutPrintHost* host) { return std::exchange(g_layoutPrintHost, host); }
LayoutPrintHost* GetLayoutPrintHost() { return g_layoutPrintHost; }

// ---------------------------------------------------------------------------------------------
// Settings

std::int32_t PackFontAttr(const LOGFONTA& font)
{
    // Word layout: height in the upper 16 bits, weight divided by 100 in bits 8 to 15, then
    // strike-out 4, italic 2 and underline 1. Height -12 with weight 400 gives -786432 + 1024 =
    // -785408. A weight that is no multiple of 100 loses the rest, so 450 comes back as 400.
    std::uint32_t word = (static_cast<std::uint32_t>(font.lfWeight / 100) & 0xFF) << 8;
    word |= static_cast<std::uint32_t>(font.lfHeight) << 16;
    if (font.lfItalic)
        word += 2;
    if (font.lfUnderline)
        word += 1;
    if (font.lfStrikeOut)
        word += 4;
    return static_cast<std::int32_t>(word);
}

void UnpackFontAttr(std::int32_t word, LOGFONTA& font)
{
    // The shift works on the signed word and so keeps a negative height: -785408 gives -12 again,
    // and bits 8 to 15 give 4, that is weight 400.
    font.lfHeight = word >> 16;
    font.lfWeight = ((word >> 8) & 0xFF) * 100;
    // The flags keep their bit value, so italic becomes 2 and strike-out 4 instead of 1.
    // PackFontAttr only tests them for non-zero, which makes the round trip work.
    font.lfItalic = static_cast<BYTE>(word & 2);
    font.lfUnderline = static_cast<BYTE>(word & 1);
    font.lfStrikeOut = static_cast<BYTE>(word & 4);
}

GString ReplaceAll(const GString& text, const GString& what, const GString& with)
{
    std::string s = text.c_str();
    const std::string w = what.c_str(), r = with.c_str();
    // An empty search text would be found at each position and the loop would not advance.
    if (w.empty())
        return text;
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again and the loop ends.
    for (std::size_t at = s.find(w); at != std::string::npos; at = s.find(w, at + r.size()))
        s.replace(at, w.size(), r);
    return s.c_str();
}

void LayoutPrintSettings::Load(const GIniFile& ini)
{
    // Each unit is read before the lengths that use it, because the limits depend on it. Unit 0 is
    // millimetres and 1 is inches; anything else counts as 0.
    RasterUnit = ReadIntLayoutPrint(ini, "RasterUnit", 0);
    if (RasterUnit != 0 && RasterUnit != 1)
        RasterUnit = 0;
    // The limits apply to the defaults as well: with inches chosen and no RasterWidth stored, the
    // default of 10 is cut to 4. The lower limit stays above 0 because MovedBoxRect divides by the
    // raster step.
    const double rMin = RasterUnit == 0 ? 1.0 : 0.04, rMax = RasterUnit == 0 ? 100.0 : 4.0;
    RasterWidth = ClampLayoutPrint(ReadNumberLayoutPrint(ini, "RasterWidth", 10.0), rMin, rMax);
    RasterHeight = ClampLayoutPrint(ReadNumberLayoutPrint(ini, "RasterHeight", 10.0), rMin, rMax);
    RasterShow = ReadIntLayoutPrint(ini, "RasterShow", 1) != 0;
    RasterAlign = ReadIntLayoutPrint(ini, "RasterAlign", 0) != 0;
    BorderUnit = ReadIntLayoutPrint(ini, "BorderUnit", 0);
    if (BorderUnit != 0 && BorderUnit != 1)
        BorderUnit = 0;
    const double bMax = BorderUnit == 0 ? 1000.0 : 40.0;
    BorderLeft = ClampLayoutPrint(ReadNumberLayoutPrint(ini, "BorderLeft", 8.0), 0.0, bMax);
    BorderTop = ClampLayoutPrint(ReadNumberLayoutPrint(ini, "BorderTop", 8.0), 0.0, bMax);
    BorderRight = ClampLayoutPrint(ReadNumberLayoutPrint(ini, "BorderRight", 8.0), 0.0, bMax);
    BorderBottom = ClampLayoutPrint(ReadNumberLayoutPrint(ini, "BorderBottom", 8.0), 0.0, bMax);
    // Lines and columns are kept from 1 to 8, so neither can be zero.
    OrderLines = std::clamp(ReadIntLayoutPrint(ini, "OrderLines", 2), 1, 8);
    OrderColumns = std::clamp(ReadIntLayoutPrint(ini, "OrderColumns", 2), 1, 8);
    OrderUnit = ReadIntLayoutPrint(ini, "OrderUnit", 0);
    if (OrderUnit != 0 && OrderUnit != 1)
        OrderUnit = 0;
    const double oMax = OrderUnit == 0 ? 100.0 : 4.0;
    OrderHorz = ClampLayoutPrint(ReadNumberLayoutPrint(ini, "OrderHorz", 8.0), 0.0, oMax);
    OrderVert = ClampLayoutPrint(ReadNumberLayoutPrint(ini, "OrderVert", 20.0), 0.0, oMax);
    DefaultText = ini.ReadString(kSectionLayoutPrint, "DefaultText", "");
    // The fields that have no key in the settings get fixed values here, before
    // ReadFontLayoutPrint adds the stored ones.
    boxFont = LOGFONTA{};
    boxFont.lfHeight = -12;
    boxFont.lfWeight = 400;
    boxFont.lfCharSet = DEFAULT_CHARSET;
    boxFont.lfOutPrecision = 5; // OUT_DEVICE_PRECIS
    boxFont.lfQuality = PROOF_QUALITY;
    headerFont = LOGFONTA{};
    footerFont = LOGFONTA{};
    // The default words unpack to height -12, weight 400 for the captions and height -18, weight
    // 400 for header and footer. The heights mean points; ScalePrinterFont turns them into printer
    // pixels.
    ReadFontLayoutPrint(ini, "SubFont", "SubAttr", -785408, boxFont);
    ReadFontLayoutPrint(ini, "HeaderFont", "HeaderAttr", -1178624, headerFont);
    ReadFontLayoutPrint(ini, "FooterFont", "FooterAttr", -1178624, footerFont);
    SubColor = static_cast<COLORREF>(ReadIntLayoutPrint(ini, "SubColor", 0));
    HeaderColor = static_cast<COLORREF>(ReadIntLayoutPrint(ini, "HeaderColor", 0));
    FooterColor = static_cast<COLORREF>(ReadIntLayoutPrint(ini, "FooterColor", 0));
    // 0 is left, 1 centred and 2 right, as SetTextAlignment and RefXLayoutPrint read them. The
    // clamp keeps other values from reaching them.
    SubAlign = std::clamp(ReadIntLayoutPrint(ini, "SubAlign", 0), 0, 2);
    HeaderAlign = std::clamp(ReadIntLayoutPrint(ini, "HeaderAlign", 1), 0, 2);
    FooterAlign = std::clamp(ReadIntLayoutPrint(ini, "FooterAlign", 1), 0, 2);
}

// Writes the keys that Load reads. The lengths go out in their current unit, so the unit keys have
// to be saved with them.
void LayoutPrintSettings::Save(GIniFile& ini) const
{
    WriteDoubleLayoutPrint(ini, "RasterWidth", RasterWidth);
    WriteDoubleLayoutPrint(ini, "RasterHeight", RasterHeight);
    ini.WriteInt(kSectionLayoutPrint, "RasterUnit", RasterUnit);
    ini.WriteString(kSectionLayoutPrint, "RasterShow", RasterShow ? "1" : "0");
    ini.WriteString(kSectionLayoutPrint, "RasterAlign", RasterAlign ? "1" : "0");
    WriteDoubleLayoutPrint(ini, "BorderLeft", BorderLeft);
    WriteDoubleLayoutPrint(ini, "BorderTop", BorderTop);
    WriteDoubleLayoutPrint(ini, "BorderRight", BorderRight);
    WriteDoubleLayoutPrint(ini, "BorderBottom", BorderBottom);
    ini.WriteInt(kSectionLayoutPrint, "BorderUnit", BorderUnit);
    ini.WriteInt(kSectionLayoutPrint, "OrderLines", OrderLines);
    ini.WriteInt(kSectionLayoutPrint, "OrderColumns", OrderColumns);
    WriteDoubleLayoutPrint(ini, "OrderHorz", OrderHorz);
    WriteDoubleLayoutPrint(ini, "OrderVert", OrderVert);
    ini.WriteInt(kSectionLayoutPrint, "OrderUnit", OrderUnit);
    ini.WriteString(kSectionLayoutPrint, "DefaultText", DefaultText);
    // A face name may fill its whole array without a terminator, so the length is bounded by
    // LF_FACESIZE.
    auto face = [](const LOGFONTA& f) { return GString(std::string(f.lfFaceName, strnlen(f.lfFaceName, LF_FACESIZE)).c_str()); };
    ini.WriteString(kSectionLayoutPrint, "SubFont", face(boxFont));
    ini.WriteString(kSectionLayoutPrint, "HeaderFont", face(headerFont));
    ini.WriteString(kSectionLayoutPrint, "FooterFont", face(footerFont));
    ini.WriteInt(kSectionLayoutPrint, "SubAttr", PackFontAttr(boxFont));
    ini.WriteInt(kSectionLayoutPrint, "HeaderAttr", PackFontAttr(headerFont));
    ini.WriteInt(kSectionLayoutPrint, "FooterAttr", PackFontAttr(footerFont));
    // Colours are stored as signed integers and cast back in Load.
    ini.WriteInt(kSectionLayoutPrint, "SubColor", static_cast<int>(SubColor));
    ini.WriteInt(kSectionLayoutPrint, "HeaderColor", static_cast<int>(HeaderColor));
    ini.WriteInt(kSectionLayoutPrint, "FooterColor", static_cast<int>(FooterColor));
    ini.WriteInt(kSectionLayoutPrint, "SubAlign", SubAlign);
    ini.WriteInt(kSectionLayoutPrint, "HeaderAlign", HeaderAlign);
    ini.WriteInt(kSectionLayoutPrint, "FooterAlign", FooterAlign);
}

// ---------------------------------------------------------------------------------------------
// Boxes

PrintImgDef::~PrintImgDef()
{
    // The member is the locked pointer of a global block, so the handle has to be looked up before
    // it can be freed. The editor's picture is not touched: the box only points to it.
    if (pixels)
        GlobalFree(GlobalHandle(pixels));
}

// A box from the editor asks the live picture each time, so it follows changes made there; a box
// from a file answers from the header data read with it. Without a picture the size is 0, which
// PrintBoxPicture takes as nothing to print.
int PrintImgDef::PictureWidth() const { return fromEditor ? (picture ? picture->GetWidth() : 0) : info.width; }
int PrintImgDef::PictureHeight() const { return fromEditor ? (picture ? picture->GetHeight() : 0) : info.height; }
double PrintImgDef::XResolution() const { return fromEditor ? (picture ? picture->GetXResolution() : 0) : info.xResolution; }
double PrintImgDef::YResolution() const { return fromEditor ? (picture ? picture->GetYResolution() : 0) : info.yResolution; }
double PrintImgDef::Aspect() const
{
    const double xr = XResolution(), yr = YResolution();
    // The proportions are those of the printed picture, so unequal resolutions count: 600 x 300
    // pixels at 200 x 100 dpi are 3 x 3 inches, and (600 / 300) / (200 / 100) gives 1. A missing
    // resolution counts as square pixels, and a height of 0 gives 1.
    const double rr = (xr == 0 || yr == 0) ? 1.0 : xr / yr;
    const int h = PictureHeight();
    return h <= 0 ? 1.0 : (static_cast<double>(PictureWidth()) / h) / rr;
}

// ---------------------------------------------------------------------------------------------
// The window

TLayoutPrint::TLayoutPrint(TComponent* owner) : ResizeSkinForm(owner)
{
    // Has to come first: the lines below use the text fields, the unit box and the button list
    // without a null check.
    BuildForm();
    SetCaption(LoadGStr(49406).c_str());
    printDialogFlags = 0;
    // May store null when there is no printer. The conversions and rectangles then give 0 and
    // empty results instead of failing.
    SetPrinterDC(GetPrinterDC());
    zoomPercent = 100;
    if (LayoutPrintHost* host = GetLayoutPrintHost()) {
        GIniFile ini(host->SettingsIniFile());
        settings.Load(ini);
    } else {
        // Load runs without a host too, since it is what gives fonts, units and limits their
        // values.
        settings.Load(GIniFile(GFileName("")));
    }
    DefaultImgText->SetText(settings.DefaultText.c_str());
    headerText = "";
    footerText = "";
    listEditorPictures = true;
    singlePictureMode = false;
    pendingPicture = nullptr;
    // A memory DC for ListEditorPictures; the destructor deletes it.
    thumbDC = CreateCompatibleDC(nullptr);
    UnitBox->SetItemIndex(0);
    UpdatePositionEdits();
    ImgTextEdit->SetEnabled(false);
    // The last button in the list is usable only with a selected box, as in SelectBox. A button
    // appended after it would take over this role.
    buttons.back()->SetEnabled(false);
    ShowSettings();
}

TLayoutPrint::~TLayoutPrint()
{
    DeleteAllBoxes();
    DeletePreviewTile();
    // Without a host there is nowhere to save to, and changes made in the window are lost.
    if (LayoutPrintHost* host = GetLayoutPrintHost()) {
        GIniFile ini(host->SettingsIniFile());
        settings.Save(ini);
    }
    buttons.clear();
    // Deletes the printer DC but leaves the shared printer blocks alone, so the next window starts
    // with the same printer.
    SetPrinterDC(nullptr);
    // The list's descriptions have made their bitmaps; the DC is no longer asked for.
    if (thumbDC)
        DeleteDC(thumbDC);
}

void TLayoutPrint::CloseClick() { CloseWindow(); }

void TLayoutPrint::SetPrinterDC(HDC dc)
{
    // The window owns the DC it is given and deletes the one before. Passing the DC it already
    // holds must not delete it, hence the comparison.
    if (printerDC && printerDC != dc)
        DeleteDC(printerDC);
    printerDC = dc;
}

void TLayoutPrint::ForgetChosenPrinter()
{
    // With both handles cleared, the next GetPrinterDC asks the system for the default printer
    // again. A DC that a window already holds stays as it is.
    if (g_printerDevNames)
        GlobalFree(g_printerDevNames);
    if (g_printerDevMode)
        GlobalFree(g_printerDevMode);
    g_printerDevNames = nullptr;
    g_printerDevMode = nullptr;
}

TLayoutPrint::ThumbnailLoader TLayoutPrint::SetThumbnailLoader(ThumbnailLoader loader)
{
    // Returns the former loader so that it can be restored; an empty function brings back the
    // built-in one.
    return std::exchange(g_thumbnailLoader, std::move(loader));
}

void TLayoutPrint::SetSinglePicture(LW::Picture* picture)
{
    // Only notes the picture. Placing it needs the page geometry, so FormShow does that; the call
    // has to come before the window is shown, and the picture must still exist then.
    singlePictureMode = true;
    pendingPicture = picture;
}

void TLayoutPrint::BeginUpdate()
{
    // Calls may be nested, and only the outermost pair reaches the list: two BeginUpdate calls
    // need two EndUpdate calls before it is released.
    if (m_updateDepth++ == 0 && thumbList)
        thumbList->BeginUpdate();
}

void TLayoutPrint::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored, so the depth does not go below zero.
    if (m_updateDepth > 0 && --m_updateDepth == 0 && thumbList)
        thumbList->EndUpdate();
}

bool TLayoutPrint::HasFile(const GString& fileName) const
{
    // Upper and lower case are treated alike, as Windows does with file names.
    return std::any_of(listedFiles.begin(), listedFiles.end(),
                       [&](const GString& f) { return strcasecmp(f.c_str(), fileName.c_str()) == 0; });
}

void TLayoutPrint::AddFile(const GString& fileName)
{
    // listedFiles is the record of what the list holds. A name already in it is not added a second
    // time.
    if (HasFile(fileName))
        return;
    listedFiles.push_back(fileName);
    if (thumbList)
        thumbList->AddFile(fileName.c_str());
}

void TLayoutPrint::ScrollList(int dx, int dy)
{
    if (thumbList && thumbList->HandleAllocated())
        SendMessageA(thumbList->Handle(), LVM_SCROLL, static_cast<WPARAM>(dx), static_cast<LPARAM>(dy));
}

int TLayoutPrint::ShowModal() { return RunModal(); }

void TLayoutPrint::FormShow()
{
    // Comes before the list is filled, since it switches off listing the editor's pictures and
    // hides the controls that only make sense for several pictures.
    if (singlePictureMode) {
        listEditorPictures = false;
        LeftPanel->SetVisible(false);
        DefTextBox->SetVisible(false);
        RemoveItem->SetVisible(false);
        TabSheet3->SetTabVisible(false);
        OrderButton->SetVisible(false);
    }
    dragStartX_ = dragStartY_ = -1;
    SelectBox(nullptr);
    if (listEditorPictures)
        ListEditorPictures(thumbList, thumbDC);
    if (LayoutPrintHost* host = GetLayoutPrintHost()) {
        const RECT r = host->MainWindowBounds();
        // An empty rectangle from the host leaves the window's own bounds alone.
        if (r.right > r.left && r.bottom > r.top)
            SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
        // The state is set after the bounds. With the main window minimized it is left as it is,
        // so this window does not open minimized.
        if (!host->MainWindowMinimized())
            SetWindowState(host->MainWindowMaximized() ? wsMaximized : wsNormal);
    }
    // Needs the final window size, and the pending picture needs its result: AddPendingPicture
    // converts page positions into preview positions.
    UpdatePageGeometry();
    if (pendingPicture) {
        AddPendingPicture(pendingPicture);
        // Cleared so that showing the window again does not add the picture a second time.
        pendingPicture = nullptr;
    }
    ThumbViewChange();
}

// The boxes may point to pictures of the editor, so none is kept while the window is closed.
void TLayoutPrint::FormClose() { DeleteAllBoxes(); }

void TLayoutPrint::FormKeyDown(WORD key)
{
    if (key == VK_DELETE)
        RemoveItemClick();
}

void TLayoutPrint::PreviewScrollBoxResize() { UpdateScrollRanges(); }

// ---------------------------------------------------------------------------------------------
// Geometry

double TLayoutPrint::MmToDevice(double value, bool horizontal) const
{
    // value / 25.4 rather than value x (1 / 25.4): 25.4 mm is then exactly one inch.
    return printerDC ? value / 25.4 * GetDeviceCaps(printerDC, horizontal ? LOGPIXELSX : LOGPIXELSY) : 0.0;
}
double TLayoutPrint::DeviceToMm(double pixels, bool horizontal) const
{
    // The inverse of MmToDevice: 150 pixels at 300 dpi are 12.7 mm. Without a printer both
    // directions give 0. The axis matters because a printer may have different resolutions across
    // and down.
    const int dpi = printerDC ? GetDeviceCaps(printerDC, horizontal ? LOGPIXELSX : LOGPIXELSY) : 0;
    return dpi ? pixels / dpi * 25.4 : 0.0;
}
double TLayoutPrint::InchToDevice(double value, bool horizontal) const
{
    return printerDC ? value * GetDeviceCaps(printerDC, horizontal ? LOGPIXELSX : LOGPIXELSY) : 0.0;
}
double TLayoutPrint::DeviceToInch(double pixels, bool horizontal) const
{
    const int dpi = printerDC ? GetDeviceCaps(printerDC, horizontal ? LOGPIXELSX : LOGPIXELSY) : 0;
    return dpi ? pixels / dpi : 0.0;
}
double TLayoutPrint::UnitToDevice(double value, int unit, bool horizontal) const
{
    // Unit 1 is inches; any other value is taken as millimetres.
    return unit == 1 ? InchToDevice(value, horizontal) : MmToDevice(value, horizontal);
}
double TLayoutPrint::DeviceToUnit(double pixels, int unit, bool horizontal) const
{
    return unit == 1 ? DeviceToInch(pixels, horizontal) : DeviceToMm(pixels, horizontal);
}

RECT TLayoutPrint::GetPrintableRect() const
{
    if (!printerDC)
        return RECT{};
    // The result is in printer pixels, with each margin cut to whole pixels: 8 mm at 600 dpi are
    // 188.97, so 188. On a page 4800 pixels wide the right edge is then 4612.
    const int u = settings.BorderUnit;
    return RECT{TruncLayoutPrint(UnitToDevice(settings.BorderLeft, u, true)), TruncLayoutPrint(UnitToDevice(settings.BorderTop, u, false)),
                pageWidth - TruncLayoutPrint(UnitToDevice(settings.BorderRight, u, true)),
                pageHeight - TruncLayoutPrint(UnitToDevice(settings.BorderBottom, u, false))};
}

RECT TLayoutPrint::GetContentRect() const
{
    // What is left for boxes: the printable area less the height of the header above and of the
    // footer below.
    RECT p = GetPrintableRect();
    if (!printerDC)
        return p;
    const int H = p.bottom - p.top;
    // Measured with scale 1 on the printer DC, so the heights are printer pixels and follow the
    // same line breaks as the print. The old font goes back in before the new one is deleted,
    // because GDI does not delete a selected object.
    auto measure = [&](const LOGFONTA& lf, const GString& text) {
        const LOGFONTA scaled = ScalePrinterFont(lf);
        HFONT font = CreateFontIndirectA(&scaled);
        HGDIOBJ old = SelectObject(printerDC, font);
        const RECT r = MeasureTextBlock(printerDC, ReplaceAll(text, "\t", "        "), p.left, p.right, p.left, 0, 1, 1);
        SelectObject(printerDC, old);
        DeleteObject(font);
        return r.bottom - r.top;
    };
    const int h1 = measure(settings.headerFont, headerText);
    const int h2 = measure(settings.footerFont, footerText);
    // Each text takes at most a third of the height, so at least a third stays for the boxes
    // however long the texts are. An empty text still takes the 4 pixels that the measurement
    // adds.
    p.top += std::min(h1, H / 3);
    p.bottom -= std::min(h2, H / 3);
    return p;
}

void TLayoutPrint::ClampMargins()
{
    if (!printerDC || pageWidth == 0 || pageHeight == 0)
        return;
    const int u = settings.BorderUnit;
    // No margin may exceed a third of the page, so opposite margins cannot meet. On a page 2400
    // pixels wide at 300 dpi a margin of 100 mm is 1181 pixels; it becomes 800 pixels, stored as
    // 67.73 mm. This changes the settings themselves, which are saved later.
    auto clamp = [&](double& margin, int third, bool horizontal) {
        if (UnitToDevice(margin, u, horizontal) > third)
            margin = DeviceToUnit(third, u, horizontal);
    };
    clamp(settings.BorderLeft, pageWidth / 3, true);
    clamp(settings.BorderTop, pageHeight / 3, false);
    clamp(settings.BorderBottom, pageHeight / 3, false);
    clamp(settings.BorderRight, pageWidth / 3, true);
}

RECT TLayoutPrint::PreviewClientRect() const
{
    if (!PreviewScrollBox)
        return RECT{};
    return RECT{0, 0, PreviewScrollBox->ClientWidth(), PreviewScrollBox->ClientHeight()};
}

void TLayoutPrint::UpdatePageGeometry()
{
    pageWidth = printerDC ? GetDeviceCaps(printerDC, HORZRES) : 0;
    pageHeight = printerDC ? GetDeviceCaps(printerDC, VERTRES) : 0;
    ClampMargins();
    // Without a page the preview is empty. The conversion methods test for that before they
    // divide.
    if (!printerDC || pageWidth == 0 || pageHeight == 0) {
        previewPage = RECT{};
        pageOffsetX = pageOffsetY = 0;
        UpdateScrollRanges();
        return;
    }
    const RECT c = PreviewClientRect();
    const int cw = c.right - c.left + 1, ch = c.bottom - c.top + 1;
    // f is the number of page pixels to one preview pixel, the larger ratio of the two axes, so
    // that the whole page fits. A page of 4800 x 6600 in 600 x 800 gives 8.25 and 8, so 8.25: the
    // page shows as 581 x 800.
    double f = static_cast<double>(pageHeight) / ch;
    if (!(f >= static_cast<double>(pageWidth) / cw))
        f = static_cast<double>(pageWidth) / cw;
    const int w = TruncLayoutPrint(pageWidth / f), h = TruncLayoutPrint(pageHeight / f);
    // The zoom acts on the fitted size, less 4 pixels on each axis: 581 x 800 gives 577 x 796 at
    // 100 percent and 1158 x 1596 at 200.
    previewPage = RECT{0, 0, w * zoomPercent / 100 - 4, h * zoomPercent / 100 - 4};
    // Centres the page. A page wider than the view gives a negative offset, which
    // UpdateScrollRanges turns into a scroll position.
    pageOffsetX = (cw - previewPage.right) / 2 + c.left;
    pageOffsetY = (ch - previewPage.bottom) / 2 + c.top;
    UpdateScrollRanges();
}

void TLayoutPrint::UpdateScrollRanges()
{
    const RECT c = PreviewClientRect();
    const int overflowRight = std::max(0, previewPage.right + pageOffsetX - c.right);
    const int overflowBottom = std::max(0, previewPage.bottom + pageOffsetY - c.bottom);
    // A part sticking out on the left or top cannot be reached by scrolling, so it is moved into
    // view by the offset and the scroll position is set to the same amount. With a view 599 wide,
    // a page 1158 wide and an offset of -279, the offset becomes 0, the range 1158 and the
    // position 279, which still shows the middle.
    const int overflowLeft = pageOffsetX < 0 ? -pageOffsetX : 0;
    const int overflowTop = pageOffsetY < 0 ? -pageOffsetY : 0;
    pageOffsetX += overflowLeft;
    pageOffsetY += overflowTop;
    scrollRangeX = (c.right - c.left) + overflowRight + overflowLeft;
    scrollRangeY = (c.bottom - c.top) + overflowBottom + overflowTop;
    scrollX = overflowLeft;
    scrollY = overflowTop;
    if (PreviewScrollBox) {
        // The range is set before the position, so that the position is judged against the new
        // range.
        PreviewScrollBox->HorzScrollBar()->SetRange(scrollRangeX);
        PreviewScrollBox->VertScrollBar()->SetRange(scrollRangeY);
        PreviewScrollBox->HorzScrollBar()->SetPosition(scrollX);
        PreviewScrollBox->VertScrollBar()->SetPosition(scrollY);
    }
}

RECT TLayoutPrint::PageToPreview(const RECT& r) const
{
    const int pw = previewPage.right - previewPage.left, ph = previewPage.bottom - previewPage.top;
    if (pw <= 0 || ph <= 0 || pageWidth == 0 || pageHeight == 0)
        return RECT{};
    // Each axis has its own ratio, because the two preview sides were cut to whole pixels
    // separately.
    const double rx = static_cast<double>(pageWidth) / pw, ry = static_cast<double>(pageHeight) / ph;
    return RECT{TruncLayoutPrint(r.left / rx) + previewPage.left, TruncLayoutPrint(r.top / ry) + previewPage.top,
                TruncLayoutPrint(r.right / rx) + previewPage.left, TruncLayoutPrint(r.bottom / ry) + previewPage.top};
}

RECT TLayoutPrint::PageToScreen(const RECT& r) const
{
    // Adds the offset of the page in the preview. This is the space the mouse handlers and the
    // drag outline work in.
    RECT p = PageToPreview(r);
    p.left += pageOffsetX;
    p.right += pageOffsetX;
    p.top += pageOffsetY;
    p.bottom += pageOffsetY;
    return p;
}

RECT TLayoutPrint::PreviewToPage(const RECT& r) const
{
    const int pw = previewPage.right - previewPage.left, ph = previewPage.bottom - previewPage.top;
    if (pw <= 0 || ph <= 0 || pageWidth == 0 || pageHeight == 0)
        return RECT{};
    // The ratio of the widths serves both axes here, as it does in MovedBoxRect.
    const double r0 = static_cast<double>(pageWidth) / pw;
    return RECT{TruncLayoutPrint((r.left - previewPage.left) * r0), TruncLayoutPrint((r.top - previewPage.top) * r0),
                TruncLayoutPrint((r.right - previewPage.left) * r0), TruncLayoutPrint((r.bottom - previewPage.top) * r0)};
}

RECT TLayoutPrint::ScreenToPage(const RECT& r) const
{
    // Takes off the page offset that PageToScreen adds, then converts. Callers pass a rectangle
    // without area to convert a single point.
    return PreviewToPage(RECT{r.left - pageOffsetX, r.top - pageOffsetY, r.right - pageOffsetX, r.bottom - pageOffsetY});
}

void TLayoutPrint::ZoomInButtonClick()
{
    // Doubling and halving from 100 gives the steps 25, 50, 100, 200 and 400. The limits are
    // checked before the change, so the value stays on these steps.
    if (zoomPercent < 400)
        zoomPercent *= 2;
    UpdatePageGeometry();
    Invalidate();
}

void TLayoutPrint::ZoomOutButtonClick()
{
    if (zoomPercent > 25)
        zoomPercent /= 2;
    UpdatePageGeometry();
    Invalidate();
}

void TLayoutPrint::PageSizeButtonClick()
{
    zoomPercent = 100;
    UpdatePageGeometry();
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Text

LOGFONTA TLayoutPrint::ScalePrinterFont(const LOGFONTA& font) const
{
    LOGFONTA f = font;
    // The stored height means points, 72 to the inch: -12 at 600 dpi becomes -100 printer pixels.
    // Without a printer the height is 0.
    f.lfHeight = MulDiv(font.lfHeight, printerDC ? GetDeviceCaps(printerDC, LOGPIXELSY) : 0, 72);
    return f;
}

LOGFONTA TLayoutPrint::ScalePreviewFont(const LOGFONTA& font) const
{
    LOGFONTA f = font;
    const int ph = previewPage.bottom - previewPage.top;
    const int printerDpi = printerDC ? GetDeviceCaps(printerDC, LOGPIXELSY) : 0;
    HDC screen = GetDC(nullptr);
    const int screenDpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    if (ph <= 0 || printerDpi <= 0)
        return f;
    // k relates screen resolution to printer resolution, corrected by how far the page is reduced.
    // The result is a height in 1/1440 inch of the screen. With 96 dpi screen, 600 dpi printer,
    // page height 6600 and preview height 796, k is 1.327 and k * 72 is cut to 95, so -12 becomes
    // -182.
    const double k = (static_cast<double>(screenDpi) * pageHeight) / (static_cast<double>(printerDpi) * ph);
    f.lfHeight = MulDiv(font.lfHeight, 1440, TruncLayoutPrint(k * 72));
    return f;
}

LOGFONTA TLayoutPrint::PreviewPixelFont(const LOGFONTA& font) const
{
    LOGFONTA f = ScalePreviewFont(font);
    HDC screen = GetDC(nullptr);
    const int screenDpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // From 1/1440 inch to screen pixels: -182 at 96 dpi gives -12. That agrees with -100 printer
    // pixels reduced by about 8.3.
    f.lfHeight = MulDiv(f.lfHeight, screenDpi, 1440);
    if (f.lfHeight == 0)
        f.lfHeight = font.lfHeight < 0 ? -1 : 1; // never the default size
    return f;
}

void TLayoutPrint::SetTextAlignment(HDC dc, int align)
{
    // Values other than 0, 1 and 2 leave the DC unchanged. The x position passed with the text has
    // to match the alignment, which is what RefXLayoutPrint provides.
    if (align == 0)
        SetTextAlign(dc, TA_LEFT | TA_TOP);
    else if (align == 1)
        SetTextAlign(dc, TA_CENTER);
    else if (align == 2)
        SetTextAlign(dc, TA_RIGHT);
}

namespace {

// The text-block engine: measures (target null) or draws line by line.
RECT RunTextBlockLayoutPrint(HDC target, HDC measureDC, const GString& gtext, int left, int right, int refX, int startY,
                             double hScale, double vScale)
{
    // Measuring and drawing share this loop, so they break lines at the same places. Lines are
    // wrapped in units of measureDC between left and right, while refX and startY are in units of
    // the target; hScale and vScale convert the one into the other. On paper both scales are 1.
    const std::string text = gtext.c_str();
    // Both edges count as part of the line, hence the 1.
    const int maxExtent = right - left + 1;
    double height = 0;
    int widest = left;
    std::size_t pos = 0;
    std::vector<int> widths;
    while (true) {
        std::size_t end = text.find_first_of("\n\r", pos);
        if (end == std::string::npos)
            end = text.size();
        int n = static_cast<int>(end - pos);
        // Nothing is left to set. An empty line inside the text goes on, because pos is still
        // before the end there.
        if (n == 0 && pos >= text.size())
            break;
        int fit = 0;
        SIZE size{};
        const char* line = text.c_str() + pos;
        if (n >= 1) {
            widths.assign(static_cast<std::size_t>(n), 0);
            // Reports how many characters fit and, in widths, the extent from the line's start up
            // to each character.
            GetTextExtentExPointA(measureDC, line, n, maxExtent, &fit, widths.data(), &size);
            if (fit < n) {
                // Goes back from the first character that does not fit to a blank. For "hello
                // world" with 7 fitting, j runs from 7 to 5 and the line is "hello". Without a
                // blank after the first character the word is cut where it stops fitting.
                int j = fit;
                while (j >= 1 && line[j] != ' ')
                    --j;
                if (j >= 1) {
                    fit = j; // the line ends before the blank
                } else if (fit == 0) {
                    // Not even one character fits: it goes on the line alone.
                    fit = 1;
                    if (!target)
                        GetTextExtentExPointA(measureDC, line, 1, 10000, nullptr, nullptr, &size);
                    else
                        widths[0] = 0;
                }
                n = fit;
            }
        } else {
            // An empty line has no extent of its own, so it takes the height of an "X".
            GetTextExtentExPointA(measureDC, "X", 1, 10000, nullptr, nullptr, &size);
        }
        if (!target) {
            widest = std::max(widest, TruncLayoutPrint(left + size.cx / hScale));
        } else if (n > 0) {
            std::vector<int> advances(static_cast<std::size_t>(n));
            for (int j = 0; j < n; ++j) {
                // The extents run from the start of the line, so an advance is the difference of
                // two neighbours. Scaled and rounded, it sets the characters at their printer
                // places whatever the width of the preview font: extents 50 and 110 at scale 8.25
                // give advances 6 and 7.
                const double a = j == 0 ? widths[0] : widths[static_cast<std::size_t>(j)] - widths[static_cast<std::size_t>(j - 1)];
                advances[static_cast<std::size_t>(j)] = TruncLayoutPrint(a / hScale + 0.5);
            }
            ExtTextOutA(target, refX, TruncLayoutPrint(startY + height), 0, nullptr, line, static_cast<UINT>(n), advances.data());
        }
        // The sum is kept as a double and cut only where a line is drawn, so rounding does not add
        // up over many lines.
        height += size.cy / vScale;
        pos += static_cast<std::size_t>(n);
        // Drops the blanks at which a line was wrapped, so the next line does not start with them.
        // Blanks after a line break in the text are kept.
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        // Either order of the two characters counts as one break, while two equal ones in a row
        // give an empty line.
        if (pos < text.size() && text[pos] == '\n') {
            ++pos;
            if (pos < text.size() && text[pos] == '\r')
                ++pos;
        } else if (pos < text.size() && text[pos] == '\r') {
            ++pos;
            if (pos < text.size() && text[pos] == '\n')
                ++pos;
        }
        // A line break at the very end runs the loop once more, where the test at its top stops
        // it; it adds no line.
        if (pos >= text.size() && end >= text.size())
            break;
    }
    // The 4 extra pixels are part of the result, even for an empty text. The callers here use only
    // the height, and those that need the exact end of the text take the 4 off again.
    return RECT{left, startY, widest + 4, TruncLayoutPrint(startY + height) + 4};
}

} // namespace

RECT TLayoutPrint::MeasureTextBlock(HDC measureDC, const GString& text, int left, int right, int refX, int startY,
                                    double hScale, double vScale) const
{
    (void)refX;
    // Without a DC the answer equals that for an empty text.
    if (!measureDC)
        return RECT{left, startY, left + 4, startY + 4};
    return RunTextBlockLayoutPrint(nullptr, measureDC, text, left, right, refX, startY, hScale, vScale);
}

void TLayoutPrint::DrawTextBlock(HDC targetDC, HDC measureDC, const GString& text, int left, int right, int refX,
                                 int startY, double hScale, double vScale) const
{
    if (targetDC && measureDC)
        RunTextBlockLayoutPrint(targetDC, measureDC, text, left, right, refX, startY, hScale, vScale);
}

namespace {
int RefXLayoutPrint(const RECT& area, int align)
{
    // The x position that suits SetTextAlignment: the middle for centred text, the right edge for
    // 2 and the left edge otherwise.
    return align == 1 ? (area.left + area.right) / 2 : align == 2 ? area.right : area.left;
}
} // namespace

void TLayoutPrint::PrintHeader(HDC dc)
{
    LOGFONTA lf = ScalePrinterFont(settings.headerFont);
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    const COLORREF oldColor = SetTextColor(dc, settings.HeaderColor);
    SetTextAlignment(dc, settings.HeaderAlign);
    const RECT area = GetPrintableRect();
    // Tabs become eight blanks because ExtTextOut does not expand them. Font and colour are put
    // back afterwards, since the captions use the same DC with their own.
    DrawTextBlock(dc, dc, ReplaceAll(headerText, "\t", "        "), area.left, area.right,
                  RefXLayoutPrint(area, settings.HeaderAlign), area.top, 1, 1);
    SetTextColor(dc, oldColor);
    SelectObject(dc, old);
    DeleteObject(font);
}

void TLayoutPrint::PrintFooter(HDC dc)
{
    LOGFONTA lf = ScalePrinterFont(settings.footerFont);
    HFONT font = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    const COLORREF oldColor = SetTextColor(dc, settings.FooterColor);
    SetTextAlignment(dc, settings.FooterAlign);
    const RECT area = GetPrintableRect();
    const GString text = ReplaceAll(footerText, "\t", "        ");
    // The footer grows upwards, so its height has to be known before it is drawn. Two lines of 100
    // pixels measure 204 and the text starts 204 above the bottom, which leaves the 4 extra pixels
    // below it.
    const RECT m = MeasureTextBlock(dc, text, area.left, area.right, RefXLayoutPrint(area, settings.FooterAlign), area.bottom, 1, 1);
    DrawTextBlock(dc, dc, text, area.left, area.right, RefXLayoutPrint(area, settings.FooterAlign),
                  area.bottom + m.top - m.bottom, 1, 1);
    SetTextColor(dc, oldColor);
    SelectObject(dc, old);
    DeleteObject(font);
}

void TLayoutPrint::PrintBoxText(PrintImgDef* box, HDC dc)
{
    // The caption starts at the lower edge of the picture and wraps at the width of the box. Font,
    // colour and alignment have to be selected already; PrintPage does that once for all boxes.
    DrawTextBlock(dc, printerDC ? printerDC : dc, ReplaceAll(box->text, "\t", "        "), box->rect.left, box->rect.right,
                  RefXLayoutPrint(box->rect, settings.SubAlign), box->rect.bottom, 1, 1);
}

double TLayoutPrint::PreviewScaleX() const
{
    const int pw = previewPage.right - previewPage.left;
    // Printer pixels to one preview pixel. 0 means there is no page, and the preview text methods
    // then draw nothing instead of dividing by it.
    return pw > 0 && pageWidth > 0 ? static_cast<double>(pageWidth) / pw : 0.0;
}

double TLayoutPrint::PreviewScaleY() const
{
    const int ph = previewPage.bottom - previewPage.top;
    return ph > 0 && pageHeight > 0 ? static_cast<double>(pageHeight) / ph : 0.0;
}

namespace {

// The header or footer in the preview: measured with the printer's font on printerDC, drawn with
// the preview's font, each character at its printer advance scaled to the preview.
void DrawPreviewLineLayoutPrint(TLayoutPrint& w, HDC dc, const LOGFONTA& font, COLORREF color, int align,
                                const GString& rawText, bool footer)
{
    const double hs = w.PreviewScaleX(), vs = w.PreviewScaleY();
    if (!dc || !w.printerDC || hs <= 0 || vs <= 0)
        return;
    const LOGFONTA previewFont = w.PreviewPixelFont(font);
    const LOGFONTA printerFont = w.ScalePrinterFont(font);
    HFONT pf = CreateFontIndirectA(&previewFont);
    HFONT mf = CreateFontIndirectA(&printerFont);
    // Two fonts are needed at once: the printer's for the line breaks and advances, the preview's
    // for the shapes drawn.
    HGDIOBJ oldPreview = SelectObject(dc, pf);
    HGDIOBJ oldPrinter = SelectObject(w.printerDC, mf);
    const COLORREF oldColor = SetTextColor(dc, color);
    const UINT oldAlign = GetTextAlign(dc);
    const UINT oldPrinterAlign = GetTextAlign(w.printerDC);
    TLayoutPrint::SetTextAlignment(dc, align);
    // The printer DC outlives this call and is used for measuring and printing, so its alignment
    // and font are noted and put back below.
    TLayoutPrint::SetTextAlignment(w.printerDC, align);
    const RECT area = w.GetPrintableRect();
    const RECT screen = w.PageToScreen(area);
    const int refX = RefXLayoutPrint(screen, align);
    const GString text = ReplaceAll(rawText, "\t", "        ");
    int y = footer ? screen.bottom : screen.top;
    if (footer) {
        // The vertical scale makes the measured height one of preview pixels, so it can be taken
        // from the screen position.
        const RECT m = w.MeasureTextBlock(w.printerDC, text, area.left, area.right, refX, y, hs, vs);
        y -= m.bottom - m.top - 4; // the lines end at the printable bottom
    }
    w.DrawTextBlock(dc, w.printerDC, text, area.left, area.right, refX, y, hs, vs);
    SetTextAlign(dc, oldAlign);
    SetTextAlign(w.printerDC, oldPrinterAlign);
    SetTextColor(dc, oldColor);
    SelectObject(dc, oldPreview);
    SelectObject(w.printerDC, oldPrinter);
    DeleteObject(pf);
    DeleteObject(mf);
}

} // namespace

void TLayoutPrint::DrawPreviewHeader(HDC dc)
{
    DrawPreviewLineLayoutPrint(*this, dc, settings.headerFont, settings.HeaderColor, settings.HeaderAlign, headerText, false);
}

void TLayoutPrint::DrawPreviewFooter(HDC dc)
{
    DrawPreviewLineLayoutPrint(*this, dc, settings.footerFont, settings.FooterColor, settings.FooterAlign, footerText, true);
}

void TLayoutPrint::DrawPreviewBoxText(PrintImgDef* box, HDC dc)
{
    // The paint handler has selected the box fonts, colour and alignment into both DCs.
    const double hs = PreviewScaleX(), vs = PreviewScaleY();
    if (!box || !dc || !printerDC || hs <= 0 || vs <= 0)
        return;
    const RECT screen = PageToScreen(box->rect);
    // Two spaces meet in this call: the wrapping limits are page pixels, as for the print, while
    // the reference point and the start are preview pixels.
    DrawTextBlock(dc, printerDC, ReplaceAll(box->text, "\t", "        "), box->rect.left, box->rect.right,
                  RefXLayoutPrint(screen, settings.SubAlign), screen.bottom, hs, vs);
}

namespace {
// The font dialog on a LOGFONTA whose height means points: the dialog speaks screen units, so the
// height is converted before and back after.
bool ChooseFontLayoutPrint(HWND owner, LOGFONTA& font, COLORREF& color)
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    LOGFONTA edited = font;
    // At 96 dpi a height of -12 goes in as -16 and comes back as -12. Font and colour are written
    // only after the dialog is confirmed, so cancelling changes neither.
    edited.lfHeight = MulDiv(font.lfHeight, dpi, 72);
    CHOOSEFONTA cf{};
    cf.lStructSize = CHOOSEFONTA_SIZE_32;
    cf.hwndOwner = owner;
    cf.Flags = 0x20141;
    cf.lpLogFont = &edited;
    cf.rgbColors = color;
    cf.nFontType = SCREEN_FONTTYPE;
    if (!ChooseFontA(&cf))
        return false;
    edited.lfHeight = MulDiv(edited.lfHeight, 72, dpi);
    font = edited;
    color = cf.rgbColors;
    return true;
}
} // namespace

void TLayoutPrint::ChooseBoxFont()
{
    if (ChooseFontLayoutPrint(HandleAllocated() ? Handle() : nullptr, settings.boxFont, settings.SubColor))
        Invalidate();
}
void TLayoutPrint::ChooseHeaderFont()
{
    if (ChooseFontLayoutPrint(HandleAllocated() ? Handle() : nullptr, settings.headerFont, settings.HeaderColor))
        Invalidate();
}
void TLayoutPrint::ChooseFooterFont()
{
    if (ChooseFontLayoutPrint(HandleAllocated() ? Handle() : nullptr, settings.footerFont, settings.FooterColor))
        Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Boxes

void TLayoutPrint::UpdateBoxText(PrintImgDef* box)
{
    // The template stays as it is and only the text is made from it, so this can run again after
    // the template changes. With "<name>, <size>" a file c:\a\b.png of 800 x 600 pixels gives
    // "b.png, 800x600".
    std::string path = box->fromEditor ? (box->picture ? box->picture->GetFileName().c_str() : "") : box->path.c_str();
    GString t = box->textTemplate;
    char size[64];
    std::snprintf(size, sizeof size, "%dx%d", box->PictureWidth(), box->PictureHeight());
    t = ReplaceAll(t, "<name>", FileNamePartLayoutPrint(path).c_str());
    t = ReplaceAll(t, "<path>", path.c_str());
    t = ReplaceAll(t, "<size>", size);
    t = ReplaceAll(t, "<colordepth>", box->fromEditor ? GString("24") : ColorDepthTextLayoutPrint(box->info.bitsPerPixel));
    t = ReplaceAll(t, "<resolution>", ResolutionTextLayoutPrint(box->XResolution(), box->YResolution()));
    t = ReplaceAll(t, "<description>", box->fromEditor ? GString("") : box->description);
    box->text = ReplaceAll(t, "\t", "        ");
}

void TLayoutPrint::AddPendingPicture(LW::Picture* picture)
{
    auto box = std::make_unique<PrintImgDef>();
    box->fromEditor = true;
    box->picture = picture;
    box->textTemplate = settings.DefaultText;
    UpdateBoxText(box.get());
    const double xr = picture->GetXResolution(), yr = picture->GetYResolution();
    // A resolution that is missing, not finite or more than ten times larger on one axis would
    // give an unusable box; 300 x 20 dpi is such a case with a ratio of 15. The editor's picture
    // itself is changed to 72 x 72.
    if (!(xr > 0) || !(yr > 0) || !std::isfinite(xr) || !std::isfinite(yr) || xr / yr < 0.1 || xr / yr > 10)
        picture->SetResolution(72, 72);
    // PlaceBoxAt expects preview coordinates, so the corner of the content area is converted
    // first.
    const RECT c = PageToScreen(GetContentRect());
    PlaceBoxAt(box.get(), c.left, c.top);
    // The plain pointer stays valid after the move into the list: when the list grows, only its
    // owning pointers move and not the boxes.
    PrintImgDef* raw = box.get();
    boxes.push_back(std::move(box));
    SelectBox(raw);
}

void TLayoutPrint::AddEditorPictureBox(LW::Picture* picture, int x, int y, bool select)
{
    if (!picture)
        return;
    // The box only refers to the picture, which therefore has to outlive it.
    auto box = std::make_unique<PrintImgDef>();
    box->fromEditor = true;
    box->picture = picture;
    box->textTemplate = settings.DefaultText;
    UpdateBoxText(box.get());
    PlaceBoxAt(box.get(), x, y);
    PrintImgDef* raw = box.get();
    boxes.push_back(std::move(box));
    if (select)
        SelectBox(raw);
}

bool TLayoutPrint::AddFileBox(const GString& path, const GString& description, int x, int y, bool select)
{
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    // The function is called twice, once for the header and once for the pixels, so both reads go
    // through the same loader.
    const TLayoutPrint::ThumbnailLoader load = g_thumbnailLoader ? g_thumbnailLoader
                                                                   : [](const GFileName& file, Thumbnail& info, bool pixels,
                                                                        const GSize& size, std::uint32_t* buffer) {
                                                                         LoaderSrv* loader = GetCurrentLoaderSrv();
                                                                         return loader && loader->LoadThumbnail(file, info, pixels, size, buffer);
                                                                     };
    auto box = std::make_unique<PrintImgDef>();
    box->fromEditor = false;
    box->path = path;
    box->info.Clear();
    if (!load(GFileName(path), box->info, false, GSize(0, 0), nullptr))
        return false;
    // 64-bit values, so that w * h * 4 does not overflow in the check and the allocation.
    const std::int64_t w = box->info.width, h = box->info.height;
    // The header is outside data: a side of 0 or less, or more pixels than any loader accepts, gives
    // no box.
    if (w <= 0 || h <= 0 || CheckImageSize(w, h) != ImgOk)
        return false;
    HGLOBAL block = GlobalAlloc(GPTR, static_cast<SIZE_T>(w * h * 4));
    if (!block)
        return false;
    // From here on the box owns the block, and each early return below frees it through the box's
    // destructor.
    box->pixels = static_cast<std::uint32_t*>(GlobalLock(block));
    // The pixels are read into the block at the size the header gave; a failed read, or a second
    // read that tells another size, drops the box.
    if (!load(GFileName(path), box->info, true, GSize(static_cast<int>(w), static_cast<int>(h)), box->pixels))
        return false;
    if (box->info.width != w || box->info.height != h)
        return false;
    LayoutPrintHost* host = GetLayoutPrintHost();
    if (host && host->JpxEnabled()) {
        // Changes stored beside the file are applied to the pixels before size and caption are
        // used. A new block handed back has to be a global block too, because the box's destructor
        // frees it as one.
        const GFileName jpxName(path);
        JPX jpx(jpxName);
        if (jpx.Read()) {
            std::int32_t jw = box->info.width, jh = box->info.height;
            void* buffer = box->pixels;
            if (jpx.ApplyToBuffer(jw, jh, buffer) && buffer != box->pixels) {
                // A crop or rotation hands back a new block of the new size; the old one is ours to free.
                GlobalFree(GlobalHandle(box->pixels));
                box->pixels = static_cast<std::uint32_t*>(buffer);
                box->info.width = jw;
                box->info.height = jh;
            } else if (buffer == box->pixels) {
                box->info.width = jw;
                box->info.height = jh;
            }
        }
    }
    box->description = description;
    box->textTemplate = settings.DefaultText;
    // Comes after the JPX step, so that <size> shows the size that will be printed.
    UpdateBoxText(box.get());
    double& xr = box->info.xResolution;
    double& yr = box->info.yResolution;
    if (!std::isfinite(xr))
        xr = 0;
    if (!std::isfinite(yr))
        yr = 0;
    // A missing horizontal resolution sets both to 72. A missing vertical one alone is left here,
    // and PlaceBoxAt fills it in from the horizontal one.
    if (xr == 0)
        xr = yr = 72.0;
    if (yr != 0 && (xr / yr < 0.1 || xr / yr > 10))
        xr = yr = 72.0;
    PlaceBoxAt(box.get(), x, y);
    PrintImgDef* raw = box.get();
    boxes.push_back(std::move(box));
    if (select)
        SelectBox(raw);
    return true;
}

void TLayoutPrint::ClampBoxToAspect(PrintImgDef* box)
{
    RECT& r = box->rect;
    const double a = box->Aspect();
    if (!(a > 0) || !std::isfinite(a) || r.bottom == r.top)
        return;
    // Only shrinks the box, with the left top corner fixed: 400 x 200 with proportion 1.5 becomes
    // 300 x 200, and 400 x 400 with proportion 2 becomes 400 x 200. The shortened side keeps at
    // least 8 pixels, even where that departs from the proportion.
    const double ratio = static_cast<double>(r.right - r.left) / (r.bottom - r.top);
    if (ratio > a) {
        r.right = std::max<int>(r.left + TruncLayoutPrint(a * (r.bottom - r.top)), r.left + kMinBoxSideLayoutPrint);
    } else if (ratio < a) {
        r.bottom = std::max<int>(r.top + TruncLayoutPrint((r.right - r.left) / a), r.top + kMinBoxSideLayoutPrint);
    }
}

void TLayoutPrint::PlaceBoxAt(PrintImgDef* box, int x, int y)
{
    // x and y are preview coordinates; all that follows is in page pixels.
    const RECT at = ScreenToPage(RECT{x, y, x, y});
    if (!box->fromEditor) {
        if (!std::isfinite(box->info.xResolution) || box->info.xResolution == 0)
            box->info.xResolution = 72.0;
        if (!std::isfinite(box->info.yResolution) || box->info.yResolution == 0)
            box->info.yResolution = box->info.xResolution;
    }
    const RECT c = GetContentRect();
    // The natural size comes from the picture's resolution: 600 pixels at 150 dpi are 101.6 mm,
    // that is 2400 pixels at 600 dpi.
    double w = MmToDevice(box->PictureWidth() * 25.4 / box->XResolution(), true);
    double h = MmToDevice(box->PictureHeight() * 25.4 / box->YResolution(), false);
    // The natural size is capped in double first: a tiny resolution gives sizes beyond int.
    if (!std::isfinite(w) || w > c.right - c.left)
        w = c.right - c.left;
    if (!std::isfinite(h) || h > c.bottom - c.top)
        h = c.bottom - c.top;
    const int iw = std::max(TruncLayoutPrint(w), kMinBoxSideLayoutPrint);
    const int ih = std::max(TruncLayoutPrint(h), kMinBoxSideLayoutPrint);
    box->rect = RECT{at.left, at.top, at.left + iw, at.top + ih};
    // Width and height were limited separately above, which can distort the box. A picture of 6000
    // x 3000 in an area of 4000 x 5000 is first 4000 x 3000 and then 4000 x 2000.
    if (box->keepAspect)
        ClampBoxToAspect(box);
}

void TLayoutPrint::FitBoxIntoCell(PrintImgDef* box, int l, int t, int r, int b)
{
    if (r - l <= 0 || b - t <= 0) {
        // A cell without area: the least box, centred on it.
        const int cx = l + (r - l) / 2, cy = t + (b - t) / 2;
        box->rect = RECT{cx - 4, cy - 4, cx + 4, cy + 4};
        return;
    }
    double L = l, T = t, R = r, B = b;
    const double a = box->Aspect();
    // A cell wider than the picture is filled in height, a narrower one in width. With keepAspect
    // off, the box takes the whole cell.
    const double cell = static_cast<double>(r - l) / (b - t);
    if (box->keepAspect && cell > a) {
        R = l + std::trunc((b - t) * a);
        if (R - L < 8)
            L = R - 8;
    } else if (box->keepAspect && cell < a) {
        B = t + std::trunc((r - l) / a);
        if (B - T < 8)
            T = B - 8;
    }
    if (R - L < 8)
        R = L + 8;
    if (B - T < 8)
        B = T + 8;
    // Centres the box in the cell: a square picture in a cell of 400 x 200 is 200 x 200, and dx =
    // 100 puts it at 100 to 300. Only the size matters here, so the shift of an edge for the least
    // side of 8 does no harm to the centring.
    const double dx = std::trunc(((r - l) - (R - L)) / 2), dy = std::trunc(((b - t) - (B - T)) / 2);
    box->rect = RECT{TruncLayoutPrint(L + dx), TruncLayoutPrint(T + dy), TruncLayoutPrint(R + dx), TruncLayoutPrint(B + dy)};
}

void TLayoutPrint::PlaceBox(int horizontal, int vertical)
{
    PrintImgDef* box = selectedBox;
    if (!box)
        return;
    const RECT C = GetContentRect();
    const int w = box->rect.right - box->rect.left, h = box->rect.bottom - box->rect.top;
    // Height of the caption, which is printed below the box and has to fit on the page with it. It
    // stays 0 without a printer.
    int th = 0;
    if (printerDC) {
        LOGFONTA lf = ScalePrinterFont(settings.boxFont);
        HFONT font = CreateFontIndirectA(&lf);
        HGDIOBJ old = SelectObject(printerDC, font);
        SetTextAlignment(printerDC, settings.SubAlign);
        const RECT m = MeasureTextBlock(printerDC, box->text, box->rect.left, box->rect.right,
                                        RefXLayoutPrint(box->rect, settings.SubAlign), box->rect.bottom, 1, 1);
        SelectObject(printerDC, old);
        DeleteObject(font);
        th = m.bottom - m.top;
    }
    // The caption may claim at most a third of the content height. With a content area from 0 to
    // 6000, a caption of 104 and a box of 1000, the bottom position is 5896 - 1000 = 4896.
    const int cb = C.bottom - std::min(th, (C.bottom - C.top) / 3);
    // 0 is left or top, 1 the middle, and any other value right or bottom.
    const int left = horizontal == 0 ? C.left : horizontal == 1 ? C.left + ((C.right - C.left) - w) / 2 : C.right - w;
    const int top = vertical == 0 ? C.top : vertical == 1 ? C.top + ((C.bottom - C.top) - th - h) / 2 : cb - h;
    box->rect = RECT{left, top, left + w, top + h};
    Invalidate();
}

void TLayoutPrint::PageSizeItemClick()
{
    PrintImgDef* box = selectedBox;
    if (!box)
        return;
    const RECT C = GetContentRect();
    // Takes the size of the content area but keeps its left top corner, so the box is not moved.
    box->rect.right = box->rect.left + (C.right - C.left);
    box->rect.bottom = box->rect.top + (C.bottom - C.top);
    if (box->keepAspect)
        ClampBoxToAspect(box);
    Invalidate();
}

void TLayoutPrint::KeepAspectItemClick()
{
    PrintImgDef* box = selectedBox;
    if (!box)
        return;
    box->keepAspect = !box->keepAspect;
    // Switching the proportions on applies them at once by shrinking the box; switching them off
    // leaves the rectangle as it is.
    if (box->keepAspect)
        ClampBoxToAspect(box);
    Invalidate();
}

void TLayoutPrint::DeleteBox(PrintImgDef* box)
{
    // The selection is a plain pointer into the list, so it is cleared before the box is
    // destroyed.
    if (selectedBox == box)
        selectedBox = nullptr;
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [&](const std::unique_ptr<PrintImgDef>& b) { return b.get() == box; }),
                boxes.end());
}

void TLayoutPrint::FitBoxesToContent(const RECT& from, const RECT& to, double dpiScaleX, double dpiScaleY)
{
    const double fromWidth = from.right - from.left, fromHeight = from.bottom - from.top;
    const int toWidth = to.right - to.left, toHeight = to.bottom - to.top;
    // Guards the divisions below; without a usable old or new area the boxes stay where they are.
    if (fromWidth <= 0 || fromHeight <= 0 || toWidth <= 0 || toHeight <= 0 || !(dpiScaleX > 0) || !(dpiScaleY > 0))
        return;
    for (const std::unique_ptr<PrintImgDef>& box : boxes) {
        const RECT r = box->rect;
        // The printed size stays (in the new printer's pixels); only a box larger than the new
        // content area shrinks, keeping its proportions.
        double width = (r.right - r.left) * dpiScaleX, height = (r.bottom - r.top) * dpiScaleY;
        // One factor for both sides keeps the proportions. A box of 1200 x 900 going from 300 to
        // 600 dpi needs 2400 x 1800; if the new area is 1200 x 5000, the factor is 0.5 and the box
        // becomes 1200 x 900.
        const double shrink = std::min({1.0, toWidth / std::max(width, 1.0), toHeight / std::max(height, 1.0)});
        const int w = std::max(TruncLayoutPrint(width * shrink), kMinBoxSideLayoutPrint);
        const int h = std::max(TruncLayoutPrint(height * shrink), kMinBoxSideLayoutPrint);
        // The place keeps its share of the content area on each axis, moved in as far as the box
        // would stick out on the right or at the bottom.
        int left = to.left + TruncLayoutPrint((r.left - from.left) / fromWidth * toWidth);
        int top = to.top + TruncLayoutPrint((r.top - from.top) / fromHeight * toHeight);
        // Only a box that lay wholly inside the old area is held inside the new one. One that
        // stuck out before may stick out again.
        const bool inside = r.left >= from.left && r.top >= from.top && r.right <= from.right && r.bottom <= from.bottom;
        if (inside) {
            // The upper limit is raised to the left edge when the box is wider than the area,
            // because std::clamp needs its limits in order.
            left = std::clamp(left, static_cast<int>(to.left), std::max(static_cast<int>(to.left), static_cast<int>(to.right) - w));
            top = std::clamp(top, static_cast<int>(to.top), std::max(static_cast<int>(to.top), static_cast<int>(to.bottom) - h));
        }
        box->rect = RECT{left, top, left + w, top + h};
    }
}

void TLayoutPrint::DeleteAllBoxes()
{
    selectedBox = nullptr;
    boxes.clear();
}

void TLayoutPrint::RemoveItemClick()
{
    if (!selectedBox)
        return;
    DeleteBox(selectedBox);
    SelectBox(nullptr);
    Invalidate();
}

void TLayoutPrint::SelectBox(PrintImgDef* box)
{
    // Selecting the selected box again returns here, so the text field is not refilled on each
    // click.
    if (selectedBox == box)
        return;
    selectedBox = box;
    UpdatePositionEdits();
    ImgTextEdit->SetEnabled(box != nullptr);
    // The field shows the template with its tags, not the finished caption.
    ImgTextEdit->SetText(box ? box->textTemplate.c_str() : "");
    buttons.back()->SetEnabled(box != nullptr);
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Printer and printing

HDC TLayoutPrint::GetPrinterDC()
{
    // The kept blocks take precedence over the system's default printer. The caller owns the DC
    // returned, which is null when it could not be made.
    if (g_printerDevNames) {
        const auto* names = static_cast<const char*>(GlobalLock(g_printerDevNames));
        const SIZE_T size = GlobalSize(g_printerDevNames);
        HDC dc = nullptr;
        if (names && size >= sizeof(DEVNAMES)) {
            DEVNAMES dn;
            std::memcpy(&dn, names, sizeof dn);
            const void* mode = g_printerDevMode ? GlobalLock(g_printerDevMode) : nullptr;
            // The three names are offsets into the block, so each is checked against the block's
            // size, and the device name must end inside it. If a check fails, no DC is made.
            if (dn.wDriverOffset < size && dn.wDeviceOffset < size && dn.wOutputOffset < size &&
                std::memchr(names + dn.wDeviceOffset, 0, size - dn.wDeviceOffset))
                dc = CreateDCA(names + dn.wDriverOffset, names + dn.wDeviceOffset, names + dn.wOutputOffset, mode);
            if (g_printerDevMode)
                GlobalUnlock(g_printerDevMode);
        }
        GlobalUnlock(g_printerDevNames);
        return dc;
    }
    // A mode block without the names it belongs to is dropped, because the call below supplies a
    // new pair.
    if (g_printerDevMode) {
        GlobalFree(g_printerDevMode);
        g_printerDevMode = nullptr;
    }
    PRINTDLGA pd{};
    pd.lStructSize = PRINTDLGA_SIZE_32;
    // PD_RETURNDEFAULT brings the default printer's data without showing a dialog; it requires
    // both handles in the structure to be null, as they are after the zero initialisation. The
    // blocks are kept, so later calls take the first branch.
    pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
    if (!PrintDlgA(&pd))
        return nullptr;
    g_printerDevNames = pd.hDevNames;
    g_printerDevMode = pd.hDevMode;
    return pd.hDC;
}

void TLayoutPrint::ShowPrintDialog()
{
    PRINTDLGA pd{};
    pd.lStructSize = PRINTDLGA_SIZE_32;
    pd.hwndOwner = HandleAllocated() ? Handle() : nullptr;
    // The dialog starts from the current printer and may replace the blocks, so the handles are
    // taken back after it is confirmed. When it is cancelled, the globals stay as they are.
    pd.hDevMode = g_printerDevMode;
    pd.hDevNames = g_printerDevNames;
    pd.Flags = printDialogFlags | PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
    if (PrintDlgA(&pd)) {
        g_printerDevMode = pd.hDevMode;
        g_printerDevNames = pd.hDevNames;
        // Keeps the choices made in the dialog for the next time it is opened.
        printDialogFlags = pd.Flags;
        if (pd.hDC)
            DeleteDC(pd.hDC); // the window makes its own from the kept blocks
        // The content area on the old page and the old resolution, measured with the old printer
        // before it goes.
        const RECT oldContent = GetContentRect();
        const int oldDpiX = printerDC ? GetDeviceCaps(printerDC, LOGPIXELSX) : 0;
        const int oldDpiY = printerDC ? GetDeviceCaps(printerDC, LOGPIXELSY) : 0;
        SetPrinterDC(GetPrinterDC());
        const int w = printerDC ? GetDeviceCaps(printerDC, HORZRES) : 0;
        const int h = printerDC ? GetDeviceCaps(printerDC, VERTRES) : 0;
        // pageWidth and pageHeight still describe the old page, because UpdatePageGeometry has not
        // run yet.
        if (w != pageWidth || h != pageHeight) {
            if (singlePictureMode) {
                // Has to run before the placement, which reads the new page size and preview. The
                // single picture is then placed afresh at its natural size.
                UpdatePageGeometry();
                if (!boxes.empty()) {
                    const RECT c = PageToScreen(GetContentRect());
                    PlaceBoxAt(boxes.front().get(), c.left, c.top);
                }
            } else {
                // Another page (orientation, paper, printer): the placed pictures stay, fitted
                // to the new page.
                UpdatePageGeometry();
                const int dpiX = printerDC ? GetDeviceCaps(printerDC, LOGPIXELSX) : 0;
                const int dpiY = printerDC ? GetDeviceCaps(printerDC, LOGPIXELSY) : 0;
                if (oldDpiX > 0 && oldDpiY > 0 && dpiX > 0 && dpiY > 0)
                    FitBoxesToContent(oldContent, GetContentRect(), double(dpiX) / oldDpiX, double(dpiY) / oldDpiY);
            }
        }
    }
    Invalidate();
}

// The rows that fit into 64 KB at 4 bytes a pixel: a width of 800 gives 20. Wider rows than that
// still give 1, and the inner limit avoids a division by zero.
int TLayoutPrint::BandRows(int width) { return std::max(1, 65536 / std::max(1, width * 4)); }

void TLayoutPrint::BoxExtents(std::int64_t bw, std::int64_t bh, std::int64_t w, std::int64_t h, int dpiX, int dpiY,
                              std::int64_t out[4])
{
    // The first pair is the window extent and the second the viewport extent, so that one logical
    // unit is one picture pixel. For a box 4800 wide, a picture 800 wide and 600 dpi they are 600
    // and 3600, a factor of 6.
    out[0] = dpiX;
    out[1] = dpiY;
    out[2] = w > 0 ? bw * dpiX / w : 0;
    out[3] = h > 0 ? static_cast<std::int64_t>(dpiY) * bh / h : 0;
    // Halving all four keeps the ratio, apart from rounding. With a box 48000 wide, 36000 becomes
    // 9000 and 600 becomes 150, and the factor is still 60.
    while (out[2] > 16000 || out[3] > 16000) {
        for (int i = 0; i < 4; ++i)
            out[i] >>= 1;
    }
}

void TLayoutPrint::PrintPage()
{
    if (printerDC) {
        const GString name = GetLayoutPrintHost() ? GetLayoutPrintHost()->FormatWithTitle(49515) : LoadGStr(49515);
        DOCINFOA doc{DOCINFOA_SIZE_32, name.c_str(), nullptr, nullptr, 0};
        if (StartDocA(printerDC, &doc) <= 0) {
            // A cancelled output file is the user's choice, not a failure.
            if (GetLastError() != ERROR_CANCELLED)
                ShowMessageBox("failed StartDoc", kMsgButtonsOk, kMsgIconWarning, false);
        } else {
            if (StartPage(printerDC) <= 0) {
                ShowMessageBox("failed StartPage", kMsgButtonsOk, kMsgIconWarning, false);
            } else {
                std::unique_ptr<LW::ProgressDialog> progress(LW::CreateProgressDialog());
                if (progress) {
                    progress->SetCaption(GString((std::string(LoadGStr(49401).c_str()) + "...").c_str()));
                    // Each box counts for 100 steps, which PrintBoxPicture adds to lastProgress
                    // band by band.
                    progress->SetMaximum(static_cast<int>(boxes.size()) * 100);
                    progress->Show();
                }
                lastProgress = 0;
                // A borrowed pointer for PrintBoxPicture. It may be null and is cleared before the
                // dialog is destroyed at the end of this block.
                progress_ = progress.get();
                // Keeps the background of the letters from covering what lies beneath.
                SetBkMode(printerDC, TRANSPARENT);
                PrintHeader(printerDC);
                PrintFooter(printerDC);
                // Font, colour and alignment for the captions are selected once, after header and
                // footer have put back their own.
                LOGFONTA lf = ScalePrinterFont(settings.boxFont);
                HFONT font = CreateFontIndirectA(&lf);
                HGDIOBJ old = SelectObject(printerDC, font);
                const COLORREF oldColor = SetTextColor(printerDC, settings.SubColor);
                SetTextAlignment(printerDC, settings.SubAlign);
                for (const auto& box : boxes)
                    PrintImage(box.get(), printerDC);
                SetTextColor(printerDC, oldColor);
                SelectObject(printerDC, old);
                DeleteObject(font);
                EndPage(printerDC);
                progress_ = nullptr;
            }
            // Runs after a failed StartPage as well, since the document was already started.
            EndDoc(printerDC);
        }
        GdiFlush();
    } else {
        // No printer: say so (the counter below still counts the command).
        ShowMessageBox(LoadGStr(49631), kMsgButtonsOk, kMsgIconWarning, false);
    }
    if (LayoutPrintHost* host = GetLayoutPrintHost())
        host->Count(singlePictureMode ? "PrintedSinglePicPages" : "PrintedMultiPicPages");
}

void TLayoutPrint::PrintImage(PrintImgDef* box, HDC dc)
{
    PrintBoxPicture(box, dc);
    PrintBoxText(box, dc);
}

void TLayoutPrint::PrintBoxPicture(PrintImgDef* box, HDC dc)
{
    const int W = box->PictureWidth(), H = box->PictureHeight();
    // A width of 0 also stands for an editor box without a picture, so the code below can rely on
    // one.
    if (W <= 0 || H <= 0 || (!box->fromEditor && !box->pixels))
        return;
    const RECT& r = box->rect;
    // Both edges belong to the box, hence the 1.
    const std::int64_t bw = std::int64_t(r.right) - r.left + 1, bh = std::int64_t(r.bottom) - r.top + 1;
    const double sx = static_cast<double>(bw) / W, sy = static_cast<double>(bh) / H;
    // The picture is sent in bands of n rows, so a large one does not need a second full copy in
    // memory.
    const int n = BandRows(W);
    const int base = lastProgress;
    HDC mem = CreateCompatibleDC(dc);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = W;
    // A positive height makes the bitmap bottom-up, which is why rows are written from its end
    // backwards.
    bi.bmiHeader.biHeight = n;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP band = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!band || !bits) {
        DeleteDC(mem);
        return;
    }
    HGDIOBJ oldBitmap = SelectObject(mem, band);
    SetStretchBltMode(dc, HALFTONE);
    // Has to come before the extents: GDI ignores them in the modes with fixed units.
    const int oldMode = SetMapMode(dc, MM_ANISOTROPIC);
    SIZE oldWindow{}, oldViewport{};
    std::int64_t ext[4];
    BoxExtents(bw, bh, W, H, GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY), ext);
    // A very small box can give an extent of 0, which GDI does not accept, so 1 is the least.
    SetWindowExtEx(dc, static_cast<int>(std::max<std::int64_t>(ext[0], 1)), static_cast<int>(std::max<std::int64_t>(ext[1], 1)), &oldWindow);
    SetViewportExtEx(dc, static_cast<int>(std::max<std::int64_t>(ext[2], 1)), static_cast<int>(std::max<std::int64_t>(ext[3], 1)), &oldViewport);
    const std::size_t rowBytes = static_cast<std::size_t>(W) * 4;
    for (int e = 0; e < H; e += n) {
        int c = 0;
        for (int i = 0; i < n && e + i < H; ++i, ++c)
            GetBoxRow(box, e + i, static_cast<std::uint8_t*>(bits) + static_cast<std::size_t>(n - i - 1) * rowBytes);
        // Row i went into memory row n - i - 1 of the bottom-up band: it is the band's row i from the top.
        BitBlt(dc, TruncLayoutPrint(r.left / sx), TruncLayoutPrint(r.top / sy + e), W, c, mem, 0, 0, SRCCOPY);
        lastProgress = base + static_cast<int>(static_cast<std::int64_t>(e) * 100 / H);
        if (progress_)
            progress_->Advance(0);
    }
    lastProgress = base + 100;
    SelectObject(mem, oldBitmap);
    DeleteObject(band);
    DeleteDC(mem);
    // The caption that follows is placed in plain page pixels, so the mapping has to be undone
    // here. The old extents are written back only if the mode before used its own.
    SetMapMode(dc, oldMode);
    if (oldMode == MM_ANISOTROPIC) {
        SetWindowExtEx(dc, oldWindow.cx, oldWindow.cy, nullptr);
        SetViewportExtEx(dc, oldViewport.cx, oldViewport.cy, nullptr);
    }
}

void TLayoutPrint::GetBoxRow(const PrintImgDef* box, int row, std::uint8_t* destination) const
{
    const int W = box->PictureWidth(), H = box->PictureHeight();
    if (row < 0 || row >= H || W <= 0)
        return;
    // Stores blue, green and red in the byte order of a 32-bit DIB; the fourth byte is left alone.
    auto put = [&](int x, std::uint32_t p) {
        destination[x * 4] = static_cast<std::uint8_t>(p & 0xFF);
        destination[x * 4 + 1] = static_cast<std::uint8_t>((p >> 8) & 0xFF);
        destination[x * 4 + 2] = static_cast<std::uint8_t>((p >> 16) & 0xFF);
    };
    if (!box->fromEditor) {
        // The block holds the rows from the top down without gaps, each W pixels long.
        const std::uint32_t* src = box->pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(W);
        for (int x = 0; x < W; ++x)
            put(x, src[x]);
        return;
    }
    LW::Picture* picture = box->picture;
    LW::Layer* background = picture->GetLayer(0);
    if (!background || !background->GetPixMap())
        return;
    const PixMapARGB32* map = background->GetPixMap();
    const std::uint32_t* src = map->GetBits() + static_cast<std::size_t>(row) * static_cast<std::size_t>(map->GetWidth());
    // A background narrower than the picture leaves the rest of the row at 0, that is black.
    const int bgw = std::min(W, map->GetWidth());
    std::vector<std::uint32_t> line(static_cast<std::size_t>(W), 0);
    for (int x = 0; x < bgw; ++x)
        line[static_cast<std::size_t>(x)] = src[x];
    // Layers are blended from the lowest upwards, each onto the result so far. Hidden layers and
    // layers without pixels are passed over.
    for (int i = 1; i < picture->GetLayerCount(); ++i) {
        LW::Layer* layer = picture->GetLayer(i);
        if (!layer)
            break;
        if (!layer->IsVisible() || !layer->GetPixMap())
            continue;
        const PixMapARGB32* lm = layer->GetPixMap();
        const GPoint p = layer->GetPosition();
        const int lw = lm->GetWidth(), lh = lm->GetHeight();
        if (row < p.y || row >= p.y + lh)
            continue;
        const std::uint32_t* lrow = lm->GetBits() + static_cast<std::size_t>(row - p.y) * static_cast<std::size_t>(lw);
        // Covers only the part of the layer that lies on the picture: with p.x = -10 the loop
        // starts at x = 0 and reads the layer's pixel 10.
        for (int x = std::max(0, p.x); x < W && x - p.x < lw; ++x) {
            const std::uint32_t q = lrow[x - p.x];
            // Above this value the top byte is not zero. Pixels whose top byte is zero leave the
            // line as it is.
            if (q > 0x00FFFFFFu)
                line[static_cast<std::size_t>(x)] =
                    BlendPixelRGB(line[static_cast<std::size_t>(x)], q, layer->GetMixOp(), layer->GetMixTransp());
        }
    }
    for (int x = 0; x < W; ++x)
        put(x, line[static_cast<std::size_t>(x)]);
}

TLayoutPrint::PictureChooser TLayoutPrint::SetPictureChooser(PictureChooser chooser)
{
    return std::exchange(g_pictureChooserLayoutPrint, std::move(chooser));
}

GSize TLayoutPrint::FitThumbnailSize(std::int64_t w, std::int64_t h, int tw, int th)
{
    // Only shrinks: a picture that fits both limits keeps its size, and a size of 0 or less goes
    // straight to the limits below.
    if (w > 0 && h > 0 && tw > 0 && th > 0 && (w > tw || h > th)) {
        // tw / th > w / h, compared without division.
        if (static_cast<std::int64_t>(tw) * h > w * th) {
            w = w * th / h;
            h = th;
        } else {
            // 4000 x 3000 into 100 x 100: 100 * 3000 is not greater than 4000 * 100, so the width
            // decides and the result is 100 x 75.
            h = h * tw / w;
            w = tw;
        }
    }
    // A very flat picture would otherwise lose a side: 10000 x 10 gives a height of 0, which
    // becomes 1.
    w = std::max<std::int64_t>(1, std::min<std::int64_t>(w, tw));
    h = std::max<std::int64_t>(1, std::min<std::int64_t>(h, th));
    return GSize(static_cast<int>(w), static_cast<int>(h));
}

void TLayoutPrint::AddPicturesFromSelector()
{
    LayoutPrintHost* host = GetLayoutPrintHost();
    const GFileName iniName = host ? host->SettingsIniFile() : GFileName();
    std::string folder;
    if (host)
        folder = GIniFile(iniName).ReadString("RecentFiles", "PrintLayoutPath", "").c_str();
    std::vector<std::string> files;
    // Starts as the remembered folder, so a chooser that reports none leaves the stored one
    // unchanged.
    std::string lastFolder = folder;
    bool chosen = false;
    if (g_pictureChooserLayoutPrint) {
        chosen = g_pictureChooserLayoutPrint(this, folder, files, lastFolder);
    } else {
        TImageSelector selector(this, folder, [host, iniName]() -> std::unique_ptr<GIniFile> {
            return host ? std::make_unique<GIniFile>(iniName) : nullptr;
        });
        chosen = selector.RunModal() == TImageSelector::kModalOk;
        if (chosen)
            files = selector.ChosenFiles();
        lastFolder = selector.GetDirectory();
    }
    if (chosen) {
        // Holds the list back while the files are added, so it is updated once for all of them.
        BeginUpdate();
        for (const std::string& file : files) {
            const GString name(file.c_str());
            if (!HasFile(name))
                AddFile(name);
        }
        EndUpdate();
        ScrollList(16, 0);
    }
    // The folder is remembered even when the choice was cancelled.
    if (host)
        GIniFile(iniName).WriteString("RecentFiles", "PrintLayoutPath", lastFolder.c_str());
}

RECT TLayoutPrint::MovedBoxRect(PrintImgDef* box, int dx, int dy)
{
    // Computes the moved rectangle without changing the box. The mouse handler uses it for the
    // outline and MoveBox for the final place, so both agree.
    RECT r = box->rect;
    const int previewWidth = previewPage.right - previewPage.left;
    if (previewWidth == 0 || pageWidth == 0 || pageHeight == 0)
        return r;
    const double m = static_cast<double>(pageWidth) / previewWidth;
    auto ox = static_cast<std::int64_t>(dx * m), oy = static_cast<std::int64_t>(dy * m);
    if (settings.RasterAlign) {
        // The raster starts at the corner of the printable area, so the margins are taken off
        // before snapping and added again after it.
        const auto ml = static_cast<std::int64_t>(UnitToDevice(settings.BorderLeft, settings.BorderUnit, true));
        const auto mt = static_cast<std::int64_t>(UnitToDevice(settings.BorderTop, settings.BorderUnit, false));
        const double vx = DeviceToUnit(static_cast<double>(r.left + ox - ml), settings.RasterUnit, true);
        const double vy = DeviceToUnit(static_cast<double>(r.top + oy - mt), settings.RasterUnit, false);
        // snap divides by the step, so a step of 0 is replaced, in the settings themselves, by a
        // very small one.
        if (settings.RasterWidth == 0)
            settings.RasterWidth = 0.01;
        if (settings.RasterHeight == 0)
            settings.RasterHeight = 0.01;
        auto snap = [](double v, double step) {
            // Rounds to the nearest step, the same way on both sides of zero: with a step of 10,
            // 23 gives 20, 26 gives 30 and -26 gives -30.
            const double g = std::trunc((std::fabs(v) + step / 2) / step) * step;
            return v < 0 ? -g : g;
        };
        const double gx = snap(vx, settings.RasterWidth), gy = snap(vy, settings.RasterHeight);
        const double px = UnitToDevice(gx, settings.RasterUnit, true);
        const double py = UnitToDevice(gy, settings.RasterUnit, false);
        // A snapped place that no page could have leaves the box where it is.
        if (!std::isfinite(px) || !std::isfinite(py) || std::fabs(px) > 1e9 || std::fabs(py) > 1e9)
            return r;
        // Replaces the raw distance by the one to the snapped place. All four edges then move by
        // the same amount, so the size stays.
        ox = static_cast<std::int64_t>(px) + ml - r.left;
        oy = static_cast<std::int64_t>(py) + mt - r.top;
    }
    r.left = static_cast<LONG>(r.left + ox);
    r.right = static_cast<LONG>(r.right + ox);
    r.top = static_cast<LONG>(r.top + oy);
    r.bottom = static_cast<LONG>(r.bottom + oy);
    return r;
}

RECT TLayoutPrint::ResizedBoxRect(const PrintImgDef* box, int x, int y, int corner) const
{
    // x and y are the preview position of the dragged corner. The corners are numbered 0 left top,
    // 1 right top, 2 right bottom and 3 left bottom, as HandleAt returns them.
    const RECT point = ScreenToPage(RECT{x, y, x, y});
    const int px = point.left, py = point.top;
    LONG L = box->rect.left, T = box->rect.top, R = box->rect.right, B = box->rect.bottom;
    const bool left = corner == 0 || corner == 3, top = corner == 0 || corner == 1;
    (left ? L : R) = px;
    (top ? T : B) = py;
    // A corner dragged past the opposite one stops 8 pixels before it; the opposite corner stays
    // in place.
    if (L >= R - 8) {
        if (left)
            L = R - 8;
        else
            R = L + 8;
    }
    if (T >= B - 8) {
        if (top)
            T = B - 8;
        else
            B = T + 8;
    }
    if (box->keepAspect) {
        const double a = box->Aspect();
        // Here the side that is too short grows, unlike in ClampBoxToAspect: 200 x 200 with
        // proportion 2 becomes 400 x 200. The edge that moves is the one on the dragged corner's
        // side.
        const double d = static_cast<double>(R - L) / static_cast<double>(B - T);
        if (d < a) {
            const auto g = static_cast<LONG>((B - T) * a);
            if (left)
                L = R - g;
            else
                R = L + g;
            if (L >= R - 8)
                L = R - 8;
        } else if (d > a) {
            const auto g = static_cast<LONG>((R - L) / a);
            if (top)
                T = B - g;
            else
                B = T + g;
            if (T >= B - 8)
                T = B - 8;
        }
    }
    return RECT{L, T, R, B};
}

PrintImgDef* TLayoutPrint::BoxAt(int x, int y) const
{
    // Searched from the end, because boxes later in the list are printed over earlier ones. The
    // right and bottom edges do not belong to the box.
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
        const RECT r = PageToScreen((*it)->rect);
        if (r.left <= x && x < r.right && r.top <= y && y < r.bottom)
            return it->get();
    }
    return nullptr;
}

int TLayoutPrint::HandleAt(int x, int y) const
{
    if (!selectedBox)
        return -1;
    const RECT r = PageToScreen(selectedBox->rect);
    // Each corner has a field of 6 x 6 preview pixels that reaches 3 pixels out of the box. Where
    // the fields of a very small box overlap, the order of the tests below decides, with the left
    // top corner first.
    const bool atLeft = r.left - 3 <= x && x <= r.left + 2, atRight = r.right - 2 <= x && x <= r.right + 3;
    const bool atTop = r.top - 3 <= y && y <= r.top + 2, atBottom = r.bottom - 2 <= y && y <= r.bottom + 3;
    if (atLeft && atTop)
        return 0;
    if (atLeft && atBottom)
        return 3;
    if (atRight && atBottom)
        return 2;
    if (atRight && atTop)
        return 1;
    return -1;
}

void TLayoutPrint::MoveBox(PrintImgDef* box, int dx, int dy)
{
    if (!box)
        return;
    // dx and dy are preview pixels. The position fields are refreshed after the rectangle has
    // changed, since they show it.
    box->rect = MovedBoxRect(box, dx, dy);
    Invalidate();
    UpdatePositionEdits();
}

void TLayoutPrint::ResizeBox(PrintImgDef* box, int x, int y, int corner)
{
    if (!box)
        return;
    box->rect = ResizedBoxRect(box, x, y, corner);
    Invalidate();
    UpdatePositionEdits();
}

void TLayoutPrint::PreviewBoxMouseDown(TMouseButton button, int x, int y)
{
    // Takes the keyboard focus into the preview, but only when its window exists and is visible.
    if (PreviewScrollBox && PreviewScrollBox->HandleAllocated() && IsWindowVisible(PreviewScrollBox->Handle()))
        ::SetFocus(PreviewScrollBox->Handle());
    // The corners of the selected box are tested first, so one can be grasped where it reaches out
    // of the box or lies over another box; the selection stays then.
    const int handle = HandleAt(x, y);
    if (handle == -1)
        SelectBox(BoxAt(x, y));
    if (button == mbLeft) {
        if (PreviewArea)
            PreviewArea->SetMouseCapture(true);
        dragStartX = x;
        dragStartY = y;
        // 0 to 3 resize at that corner, 4 moves the box and -1 means that nothing is dragged.
        dragMode = handle != -1 ? handle : (selectedBox ? 4 : -1);
        // Nothing of the drag is drawn yet; the first outline drawn again removes the selected
        // box's own dotted outline, so the box is not outlined twice while it is dragged.
        lastOutline = selectedBox ? PageToScreen(selectedBox->rect) : RECT{-1, 0, -2, 0};
    } else if (button == mbRight && selectedBox && PopupMenu && PreviewArea) {
        const TPoint at = PreviewArea->ClientToScreen(TPoint(x, y));
        PopupMenu->Popup(at.x, at.y);
    }
}

void TLayoutPrint::PreviewBoxMouseMove(TShiftState shift, int x, int y)
{
    // A start of -1 means that no drag began in the preview, so a button pressed elsewhere does
    // not count.
    const bool dragging = (shift & ssLeft) && dragStartX != -1;
    int mode = dragMode;
    // Without a drag, the cursor shows what a press at this place would do.
    if (!dragging) {
        mode = HandleAt(x, y);
        if (mode == -1 && BoxAt(x, y))
            mode = 4;
    }
    if (PreviewScrollBox) {
        const TCursor cursor = mode == 4 ? crSizeAll
                               : mode == 0 || mode == 2 ? crSizeNWSE
                               : mode == 1 || mode == 3 ? crSizeNESW
                                                        : crArrow;
        PreviewScrollBox->SetCursor(cursor);
    }
    if (!dragging || !selectedBox || mode < 0 || mode > 4)
        return;
    // Only a candidate: the box keeps its rectangle until the button is released. The distance is
    // counted from the press, not from the last move, so rounding does not add up.
    const RECT candidate = mode == 4 ? MovedBoxRect(selectedBox, x - dragStartX, y - dragStartY)
                                     : ResizedBoxRect(selectedBox, x, y, mode);
    const RECT outline = PageToScreen(candidate);
    // The marker with right less than left stands for no outline; then there is nothing to remove.
    if (!(lastOutline.left == -1 && lastOutline.right == -2))
        DrawDragOutline(lastOutline);
    DrawDragOutline(outline);
    lastOutline = outline;
}

void TLayoutPrint::PreviewBoxMouseUp(TMouseButton button, int x, int y)
{
    if (button != mbLeft)
        return;
    if (PreviewArea)
        PreviewArea->SetMouseCapture(false);
    // Uses the same distance and corner as the outline, so the box lands where the last outline
    // showed it.
    if (selectedBox && dragMode == 4)
        MoveBox(selectedBox, x - dragStartX, y - dragStartY);
    else if (selectedBox && dragMode >= 0 && dragMode <= 3)
        ResizeBox(selectedBox, x, y, dragMode);
    // Later moves are treated as plain hovering from here on.
    dragStartX = dragStartY = -1;
    dragMode = -1;
    lastOutline = RECT{-1, 0, -2, 0};
}
