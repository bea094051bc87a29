#include "tutor/TutorSizePages.h"

#include <cstdio>

#include "kit/GcCheckBox.h"
#include "kit/GcComboBox.h"
#include "kit/GcNumEdit.h"
#include "kit/GcTextBlock.h"
#include "kit/KitMessageBox.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"

namespace {

constexpr int kStrSizePageOriginal = 50122;
constexpr int kStrSizePagePlacements = 49692;
constexpr int kStrSizePageFormats = 50273;
// "... 1 to %d pixels ... %d x %d pixels ..." when a size had to be held to the edits' range.
constexpr int kStrSizePageLimited = 51911;
// The pixel edits' maximum in the page's template.
constexpr int kSizePageMaxPixels = 32000;
constexpr int kSizePageCentred = 4;

// Width : height of the formats' list, in its order.
constexpr double kSizePageRatios[9][2] = {{1, 1}, {3, 2}, {4, 3}, {9, 7}, {16, 9}, {2, 3}, {3, 4}, {7, 9}, {9, 16}};

// "Originele afmeting: 640 x 480".
GString SizePageOriginalText(std::int32_t width, std::int32_t height)
{
    char size[48];
    std::snprintf(size, sizeof size, " %d x %d", static_cast<int>(width), static_cast<int>(height));
    return LoadGStr(kStrSizePageOriginal) + size;
}

// Truncation toward zero of a value already inside the edits' range or near it.
double SizePageTrunc(double value)
{
    return static_cast<double>(static_cast<long long>(value));
}

} // namespace

// ---- ScalePictureDlg ----

ScalePictureDlg::ScalePictureDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : TutorPageDlg(owner, resourceName, tutor)
{
    Bind("TbOriginalSize", TbOriginalSize);
    Bind("NeWidthPixel", NeWidthPixel);
    Bind("NeHeightPixel", NeHeightPixel);
    Bind("NeWidthPercent", NeWidthPercent);
    Bind("NeHeightPercent", NeHeightPercent);
    Bind("ChKeepRatio", ChKeepRatio);
    BindOrThrow();
    using Edit = GFunctor1_void<ScalePictureDlg, GcNumEdit*>;
    NeWidthPixel->SetOnChange(new Edit(this, &ScalePictureDlg::OnWidthPixelChanged));
    NeHeightPixel->SetOnChange(new Edit(this, &ScalePictureDlg::OnHeightPixelChanged));
    NeWidthPercent->SetOnChange(new Edit(this, &ScalePictureDlg::OnWidthPercentChanged));
    NeHeightPercent->SetOnChange(new Edit(this, &ScalePictureDlg::OnHeightPercentChanged));
    ChKeepRatio->SetOnChange(new GFunctor1_void<ScalePictureDlg, GcCheckBox*>(this, &ScalePictureDlg::OnKeepRatioChanged));
}

ScalePictureDlg::~ScalePictureDlg() = default;

void ScalePictureDlg::SetSize(const GSize& size)
{
    m_width = size.cx;
    m_height = size.cy;
    TbOriginalSize->SetCaption(SizePageOriginalText(m_width, m_height));
    NeWidthPixel->SetValue(m_width);
    NeHeightPixel->SetValue(m_height);
    NeWidthPercent->SetValue(100);
    NeHeightPercent->SetValue(100);
}

GSize ScalePictureDlg::GetSize() const
{
    return GSize(NeWidthPixel->GetIntValue(), NeHeightPixel->GetIntValue());
}

// Before SetSize the starting size is 0: the handlers then change nothing rather than divide by it.
void ScalePictureDlg::OnWidthPixelChanged(GcNumEdit*)
{
    if (m_width <= 0 || m_height <= 0)
        return;
    NeWidthPercent->SetValue(SizePageTrunc(NeWidthPixel->GetValue() * 100.0 / m_width));
    if (ChKeepRatio->IsChecked() && !HeightFromWidth())
        ReportLimited();
}

void ScalePictureDlg::OnHeightPixelChanged(GcNumEdit*)
{
    if (m_width <= 0 || m_height <= 0)
        return;
    NeHeightPercent->SetValue(SizePageTrunc(NeHeightPixel->GetValue() * 100.0 / m_height));
    if (ChKeepRatio->IsChecked() && !WidthFromHeight())
        ReportLimited();
}

void ScalePictureDlg::OnWidthPercentChanged(GcNumEdit*)
{
    if (m_width <= 0 || m_height <= 0)
        return;
    bool inside = NeWidthPixel->SetValue(SizePageTrunc(NeWidthPercent->GetValue() * m_width * 0.01));
    if (ChKeepRatio->IsChecked())
        inside = HeightFromWidth() && inside;
    if (!inside)
        ReportLimited();
}

void ScalePictureDlg::OnHeightPercentChanged(GcNumEdit*)
{
    if (m_width <= 0 || m_height <= 0)
        return;
    bool inside = NeHeightPixel->SetValue(SizePageTrunc(NeHeightPercent->GetValue() * m_height * 0.01));
    if (ChKeepRatio->IsChecked())
        inside = WidthFromHeight() && inside;
    if (!inside)
        ReportLimited();
}

void ScalePictureDlg::OnKeepRatioChanged(GcCheckBox*)
{
    if (ChKeepRatio->IsChecked() && m_width > 0 && m_height > 0 && !HeightFromWidth())
        ReportLimited();
}

// A height the width leads to beyond the edits' range is held there and the width follows it, so
// the ratio stays; false when a value had to be held.
bool ScalePictureDlg::HeightFromWidth()
{
    const double ratio = static_cast<double>(m_width) / m_height;
    NeHeightPercent->SetValue(NeWidthPercent->GetValue());
    if (NeHeightPixel->SetValue(SizePageTrunc(NeWidthPixel->GetValue() / ratio + 0.5)))
        return true;
    NeWidthPixel->SetValue(SizePageTrunc(NeHeightPixel->GetValue() * ratio + 0.5));
    return false;
}

bool ScalePictureDlg::WidthFromHeight()
{
    const double ratio = static_cast<double>(m_height) / m_width;
    NeWidthPercent->SetValue(NeHeightPercent->GetValue());
    if (NeWidthPixel->SetValue(SizePageTrunc(NeHeightPixel->GetValue() / ratio + 0.5)))
        return true;
    NeHeightPixel->SetValue(SizePageTrunc(NeWidthPixel->GetValue() * ratio + 0.5));
    return false;
}

// The edits held a size to their range: the percents are brought to the pixels the picture will
// really get, and the user is told, since the typed scale is no longer what the page shows.
void ScalePictureDlg::ReportLimited()
{
    NeWidthPercent->SetValue(SizePageTrunc(NeWidthPixel->GetValue() * 100.0 / m_width));
    NeHeightPercent->SetValue(SizePageTrunc(NeHeightPixel->GetValue() * 100.0 / m_height));
    const GSize size = GetSize();
    GString text;
    text.Format(LoadGStr(kStrSizePageLimited).c_str(), kSizePageMaxPixels, static_cast<int>(size.cx),
                static_cast<int>(size.cy));
    ShowMessageBox(text, kMsgButtonsOk, kMsgIconWarning, false);
}

// ---- PageSizeDlg ----

PageSizeDlg::PageSizeDlg(GcContainer* owner, const char* resourceName, Tutor* tutor)
    : TutorPageDlg(owner, resourceName, tutor)
{
    Bind("TbOriginalSize", TbOriginalSize);
    Bind("CbFormats", CbFormats);
    Bind("CbPlacement", CbPlacement);
    Bind("NeWidthPixel", NeWidthPixel);
    Bind("NeHeightPixel", NeHeightPixel);
    Bind("ChCutBorders", ChCutBorders);
    BindOrThrow();
    CbFormats->ParkHost();
    CbFormats->SetItemsText(LoadGStr(kStrSizePageFormats));
    CbFormats->SetOnChange(new GFunctor1_void<PageSizeDlg, GcComboBox*>(this, &PageSizeDlg::OnFormatChanged));
    CbFormats->UnparkHost();
    CbPlacement->ParkHost();
    CbPlacement->SetItemsText(LoadGStr(kStrSizePagePlacements));
    CbPlacement->SetItemIndex(kSizePageCentred, false);
    CbPlacement->UnparkHost();
    ChCutBorders->SetEnabled(false);
    ChCutBorders->SetOnChange(new GFunctor1_void<PageSizeDlg, GcCheckBox*>(this, &PageSizeDlg::OnCutBordersChanged));
    using Edit = GFunctor1_void<PageSizeDlg, GcNumEdit*>;
    NeWidthPixel->SetOnChange(new Edit(this, &PageSizeDlg::OnSizeEdited));
    NeHeightPixel->SetOnChange(new Edit(this, &PageSizeDlg::OnSizeEdited));
}

// The combo boxes' hosts go back to the parking panel before the page's window goes.
PageSizeDlg::~PageSizeDlg()
{
    CbFormats->ParkHost();
    CbPlacement->ParkHost();
}

void PageSizeDlg::SetSize(const GSize& size)
{
    m_width = size.cx;
    m_height = size.cy;
    TbOriginalSize->SetCaption(SizePageOriginalText(m_width, m_height));
    NeWidthPixel->SetValue(m_width);
    NeHeightPixel->SetValue(m_height);
}

GSize PageSizeDlg::GetSize() const
{
    return GSize(NeWidthPixel->GetIntValue(), NeHeightPixel->GetIntValue());
}

int PageSizeDlg::GetPlacement() const
{
    return CbPlacement->GetItemIndex();
}

void PageSizeDlg::OnSizeEdited(GcNumEdit*)
{
    CbFormats->SetItemIndex(-1, false);
    ChCutBorders->SetEnabled(false);
}

void PageSizeDlg::OnFormatChanged(GcComboBox*)
{
    ChCutBorders->SetEnabled(true);
    ApplyFormat();
}

void PageSizeDlg::OnCutBordersChanged(GcCheckBox*)
{
    ApplyFormat();
}

void PageSizeDlg::ApplyFormat()
{
    const bool cut = ChCutBorders->IsChecked();
    const int index = CbFormats->GetItemIndex();
    if (index < 0 || index > 8 || m_width <= 0 || m_height <= 0)
        return;
    const double r = kSizePageRatios[index][0] / kSizePageRatios[index][1];
    const double a = static_cast<double>(m_width) / m_height;
    double width = m_width;
    double height = m_height;
    // Extending: the side the format lacks grows; cutting: the side it has too much of shrinks.
    if ((a > r) != cut)
        height = SizePageTrunc(m_width / r + 0.5);
    else
        width = SizePageTrunc(m_height * r + 0.5);
    NeWidthPixel->SetValue(width < 1 ? 1 : width);
    NeHeightPixel->SetValue(height < 1 ? 1 : height);
}
