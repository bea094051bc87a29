/*
 * Builds a two-page window of facts about one picture and shortens long file paths to fit its
 * label. The constructor only lays out the controls and hooks the show event; the texts are read
 * from the picture when the window is shown, so the picture must still exist then. Showing fills
 * the first page and then the grid of EXIF tags, whose page is hidden when there are none. The
 * path helpers share one list of byte offsets, so cuts fall between UTF-8 characters.
 */
#include "app/PicInfoDialog.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/Core.h"
#include "app/ShellDialogParts.h"
#include "document/Picture.h"
#include "imageio/ExifTags.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinPath.h"

namespace {

constexpr int kStrCaptionPicInfoDialog = 49321;
constexpr int kStrGeneral = 49216;
constexpr int kStrExif = 49470;
constexpr int kStrFile = 49356;
constexpr int kStrFileName = 49362;
constexpr int kStrFileType = 49364;
constexpr int kStrPicture = 49297;
constexpr int kStrSize = 49543;
constexpr int kStrResolution = 49242;
constexpr int kStrStatus = 50054;
constexpr int kStrSaved = 49535;
constexpr int kStrMask = 49722;
constexpr int kStrObjects = 49850;
constexpr int kStrYesPicInfoDialog = 49614;
constexpr int kStrNoPicInfoDialog = 49788;
constexpr int kStrDpiHorizontal = 49389;
constexpr int kStrDpiVertical = 49391;
constexpr int kStrUnknown = 50372;
constexpr int kStrOkPicInfoDialog = 49860;

// Byte offsets of the UTF-8 characters of the text, and its length as the last entry.
std::vector<int> CharStarts(const std::string& text)
{
    std::vector<int> starts;
    // A byte of the form 10xxxxxx continues a character and is skipped. The bytes 61 C3 A9 give 0,
    // 1, 3: two characters and the length. The list thus has one entry more than there are
    // characters, and an empty text gives just 0.
    for (int i = 0; i < static_cast<int>(text.size()); ++i)
        if ((static_cast<unsigned char>(text[static_cast<std::size_t>(i)]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(static_cast<int>(text.size()));
    return starts;
}

// The first count characters of the text (all when it has fewer).
std::string FirstChars(const std::string& text, int count)
{
    const std::vector<int> starts = CharStarts(text);
    const int chars = static_cast<int>(starts.size()) - 1;
    // The offset at which character number count starts is also the byte length of those before
    // it. The count must not be negative.
    return text.substr(0, static_cast<std::size_t>(starts[static_cast<std::size_t>(std::min(count, chars))]));
}

// The last count characters of the text (all when it has fewer).
std::string LastChars(const std::string& text, int count)
{
    const std::vector<int> starts = CharStarts(text);
    const int chars = static_cast<int>(starts.size()) - 1;
    return text.substr(static_cast<std::size_t>(starts[static_cast<std::size_t>(std::max(chars - count, 0))]));
}

int CharCount(const std::string& text)
{
    return static_cast<int>(CharStarts(text).size()) - 1;
}

// Yes and no, loaded once.
const AnsiString& YesNo(bool yes)
{
    static const AnsiString texts[2] = {LoadRStr(kStrNoPicInfoDialog), LoadRStr(kStrYesPicInfoDialog)};
    return texts[yes ? 1 : 0];
}

AnsiString WithColon(int id)
{
    return LoadRStr(id) + ":";
}

} // namespace

GString ShortenPath(const GString& path, int limit)
{
    const std::string text(path.c_str());
    const std::size_t separator = text.find_last_of("\\/");
    const std::string name = separator == std::string::npos ? text : text.substr(separator + 1);
    // With limit 30, a name of 28 or more characters goes this way: one of 50 gives the dots and
    // its last 33 characters, and the folder is dropped.
    if (CharCount(name) > limit - 3)
        return GString(("..." + LastChars(name, limit + 3)).c_str());
    // The cut form keeps the first 3 and the last limit + 6 characters: a path those cover whole
    // is shown whole (the cut form would repeat its middle and be longer than the path).
    if (CharCount(text) <= limit + 9)
        return path;
    // The name has at most limit - 3 characters here, so the last limit + 6 hold it whole. With
    // limit 30, a path of 60 characters becomes 3 + 3 + 36 = 42.
    return GString((FirstChars(text, 3) + "..." + LastChars(text, limit + 6)).c_str());
}

// The load service falls back to the one of TheCore and stays null when there is no TheCore
// either; FormShow allows for that.
TPicInfoDialog::TPicInfoDialog(TComponent* owner, LW::Picture* picture, LoaderSrv* loader)
    : DialogSkinForm(owner), m_picture(picture), m_loader(loader ? loader : TheCore ? TheCore->GetLoaderSrv() : nullptr)
{
    SetCaption(LoadGStr(kStrCaptionPicInfoDialog));
    SetClientSize(this, 404, 216);

    PageControl = new TPageControl(this);
    PlaceInClient(this, PageControl, 4, 4, 396, 180);
    TabSheet1 = new TTabSheet(this);
    TabSheet1->SetPageControl(PageControl);
    TabSheet1->SetCaption(LoadRStr(kStrGeneral));
    TabSheet2 = new TTabSheet(this);
    TabSheet2->SetPageControl(PageControl);
    TabSheet2->SetCaption(LoadRStr(kStrExif));
    PageControl->SetActivePage(TabSheet1);

    TGroupBox* fileBox = AddGroup(kStrFile, 6, 4, 376, 58);
    FileName = AddRow(fileBox, WithColon(kStrFileName), 16, 100, 273, 18);
    DataType = AddRow(fileBox, WithColon(kStrFileType), 36, 100, 273, 18);
    TGroupBox* picBox = AddGroup(kStrPicture, 6, 66, 220, 80);
    Size = AddRow(picBox, WithColon(kStrSize), 16, 76, 140, 18);
    Resolution = AddRow(picBox, WithColon(kStrResolution), 36, 76, 140, 34);
    TGroupBox* statusBox = AddGroup(kStrStatus, 232, 66, 150, 80);
    Saved = AddRow(statusBox, LoadRStr(kStrSaved), 16, 96, 48, 18);
    Mask = AddRow(statusBox, WithColon(kStrMask), 36, 96, 48, 18);
    Objects = AddRow(statusBox, WithColon(kStrObjects), 56, 96, 48, 18);

    ExifGrid = new TStringGrid(this);
    ExifGrid->SetParent(TabSheet2);
    ExifGrid->SetAlign(alClient);
    ExifGrid->SetColCount(2);
    ExifGrid->SetFixedCols(0);
    ExifGrid->SetFixedRows(0);
    ExifGrid->SetDefaultColWidth(136);
    ExifGrid->SetDefaultRowHeight(16);
    ExifGrid->SetOptions(ExifGrid->Options() | goRowSelect);
    TFont tahoma;
    tahoma.SetName("Tahoma");
    tahoma.SetHeight(-11);
    ExifGrid->SetFont(tahoma);

    OkButton = new ModalResultButton(this, LoadGStr(kStrOkPicInfoDialog), 172, 190, 73, 25, kModalOk);
    // Enter and Escape both close the dialog.
    SetDialogButtons(OkButton, nullptr);
    OnShow = [this](TObject*) { FormShow(); };
}

TPicInfoDialog::~TPicInfoDialog()
{
    // The form lets go of the button before it is deleted, so it keeps no pointer to a dead one.
    SetDialogButtons(nullptr, nullptr);
    delete OkButton;
}

TGroupBox* TPicInfoDialog::AddGroup(int id, int left, int top, int width, int height)
{
    auto* box = new TGroupBox(this);
    box->SetParent(TabSheet1);
    box->SetBounds(left, top, width, height);
    box->SetCaption(LoadRStr(id));
    return box;
}

TLabel* TPicInfoDialog::AddRow(TGroupBox* box, const AnsiString& caption, int top, int valueLeft, int valueWidth,
                               int valueHeight)
{
    auto* label = new TLabel(this);
    label->SetParent(box);
    // The caption ends 4 pixels before the value: with valueLeft 100 it spans 8 to 96.
    label->SetBounds(8, top, valueLeft - 12, 16);
    label->SetAutoSize(false);
    label->SetCaption(caption);
    auto* value = new TLabel(this);
    value->SetParent(box);
    value->SetAutoSize(false);
    // An ampersand in a value, such as a file name, is shown as it is instead of underlining the
    // next letter.
    value->SetShowAccelChar(false);
    value->SetBounds(valueLeft, top, valueWidth, valueHeight);
    return value;
}

void TPicInfoDialog::FormShow()
{
    if (!m_picture) {
        SetModalResult(kModalCancel);
        return;
    }
    Size->SetCaption(AnsiString(std::to_string(m_picture->GetWidth()).c_str()) + " x " +
                     std::to_string(m_picture->GetHeight()).c_str());
    const GString shown(lwplatform::DisplayPath(m_picture->GetFileName().c_str()).c_str());
    FileName->SetCaption(ShortenPath(shown, kPathLimit).c_str());
    char resolution[256];
    // The line break is why this label is made 34 pixels high. Text longer than the buffer is cut
    // off, not written past its end.
    std::snprintf(resolution, sizeof resolution, "%.2f %s\n%.2f %s", m_picture->GetXResolution(),
                  LoadRStr(kStrDpiHorizontal).c_str(), m_picture->GetYResolution(), LoadRStr(kStrDpiVertical).c_str());
    Resolution->SetCaption(resolution);
    const GImageFormat format = m_picture->GetFormat();
    // Format 0 and a missing load service both lead to the text for unknown.
    DataType->SetCaption(format != 0 && m_loader ? AnsiString(m_loader->GetFormatName(format).c_str())
                                                 : LoadRStr(kStrUnknown));
    Saved->SetCaption(YesNo(!m_picture->IsModified()));
    Mask->SetCaption(YesNo(m_picture->HasSelection()));
    // One layer is not counted as an object: a picture of 4 layers shows 3.
    Objects->SetCaption(std::to_string(m_picture->GetLayerCount() - 1).c_str());
    FillExif();
}

void TPicInfoDialog::FillExif()
{
    const ExifTags* tags = m_picture->GetExifTags();
    if (!tags || tags->IsEmpty()) {
        TabSheet2->SetTabVisible(false);
        return;
    }
    const ExifTagMap& table = tags->GetMainTable();
    // One row is kept even for an empty main table, since a grid cannot have zero rows.
    ExifGrid->SetRowCount(std::max(1, static_cast<int>(table.size())));
    int row = 0;
    int widest = 10;
    TCanvas* canvas = ExifGrid->Canvas();
    for (const auto& entry : table) {
        const ExifTag* tag = entry.second;
        ExifGrid->SetCells(0, row, tag->GetName().c_str());
        ExifGrid->SetCells(1, row, tag->GetValue().c_str());
        // Only the values are measured; the name column keeps the default width of 136.
        widest = std::max(widest, canvas->TextWidth(tag->GetValue().c_str()));
        ++row;
    }
    // A widest value of 200 pixels gives a column of 216; the starting value of 10 makes 26 the
    // least.
    ExifGrid->SetColWidths(1, widest + 16);
}
