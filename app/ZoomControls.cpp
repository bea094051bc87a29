/*
 * Builds the zoom slider and combo box, turns their changes into zooms of the active window and
 * shows a window's zoom in them. A user's change runs through one of the two handlers, which ask
 * activeFrame for the window at that moment and call ApplyZoom. The other control is not touched
 * on that path; the two agree again once SyncZoomControls is called for the window. The handlers
 * reach this object through a bare pointer, so it must not move and must detach them before it
 * goes.
 */
#include "app/ZoomControls.h"

#include <cmath>
#include <cstdio>

#include "app/Core.h"
#include "app/PicFrame.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "kit/GcComboBox.h"
#include "kit/GcContainer.h"
#include "kit/GcTrackBar.h"

namespace LW {

namespace {

constexpr int kTrackBarWidth = 81;
// Wide enough for the field to show the widest zoom text whole ("888.8%", six digits' width in
// the field's font) beside the drop-down button and the edit's margins; narrower, the edit scrolls
// the first digit out of sight.
constexpr int kComboWidth = 70;
constexpr int kControlHeight = 20;
constexpr int kItemHeight = 13;
constexpr int kDropDownLines = 20;
constexpr int kTrackBarMin = 0;
constexpr int kTrackBarMax = 100;
constexpr int kTrackBarStart = 50;
constexpr int kHintTrackBar = 50219;
constexpr int kHintCombo = 50132;

// One line per preset in the order of kPresets, so an item's index equals its preset's index;
// PresetIndex and SyncZoomControls rely on that.
GString PresetItemsText()
{
    GString text;
    for (int i = 0; i < ZoomControls::kPresetCount; ++i) {
        // The longest entry, "2000%" with its line end, takes 7 characters and the terminator.
        char item[16];
        std::snprintf(item, sizeof item, "%d%%\r\n", ZoomControls::kPresets[i]);
        text += item;
    }
    return text;
}

int PresetIndex(int percent)
{
    for (int i = 0; i < ZoomControls::kPresetCount; ++i)
        if (ZoomControls::kPresets[i] == percent)
            return i;
    return -1;
}

} // namespace

// The number of values must match kPresetCount: with fewer, the rest would be filled with zeros
// and listed as "0%".
const int ZoomControls::kPresets[kPresetCount] = {10,  25,  33,  50,  66,  75,  100,  150,  200,  300,
                                                  400, 500, 600, 700, 800, 900, 1000, 1200, 1600, 2000};

ZoomControls::ZoomControls(GcContainer* toolBar, ActiveFrameSource activeFrame)
    : activeFrame(std::move(activeFrame)), trackBar(std::make_unique<GcTrackBar>(nullptr)),
      comboBox(std::make_unique<GcComboBox>(nullptr))
{
    trackBar->SetSize(kTrackBarWidth, kControlHeight);
    trackBar->SetGradientThumb(true);
    trackBar->SetMin(kTrackBarMin);
    trackBar->SetMax(kTrackBarMax);
    // Set before the callback is attached, so the start value does not reach a window as a zoom.
    trackBar->SetPosition(kTrackBarStart, true);
    trackBar->SetHint(LoadGStr(kHintTrackBar));
    trackBar->SetFlags(trackBar->GetFlags() | GcComponent::FlagNoDivider);
    trackBar->SetOnChange(new GFunctor2_void<ZoomControls, GcTrackBar*, bool>(this, &ZoomControls::OnZoomTrackBarChanged));

    comboBox->SetSize(kComboWidth, kControlHeight);
    comboBox->SetEditable(true);
    comboBox->SetItemHeight(kItemHeight);
    comboBox->SetDropDownCount(kDropDownLines);
    comboBox->SetItemsText(PresetItemsText());
    comboBox->SetHint(LoadGStr(kHintCombo));
    comboBox->SetFlags(comboBox->GetFlags() | GcComponent::FlagNoDivider);
    comboBox->SetOnChange(new GFunctor1_void<ZoomControls, GcComboBox*>(this, &ZoomControls::OnZoomComboChanged));

    // Without a toolbar the controls still exist and can be synchronised; they are just not placed
    // anywhere.
    if (!toolBar)
        return;
    toolBar->AddChild(trackBar.get());
    toolBar->AddChild(comboBox.get());
    comboBox->UnparkHost();
}

// The controls are destroyed only after this body has run, so their callbacks have to be detached
// here.
ZoomControls::~ZoomControls()
{
    // Nothing reaches this object once it is going.
    comboBox->SetOnChange(nullptr);
    trackBar->SetOnChange(nullptr);
}

// The scale is logarithmic, so equal steps multiply the zoom equally. For position 75 of 0..100,
// half is 50 and the result is 10^(75 / 50 - 1) = 10^0.5, about 3.16. max must differ from min.
double ZoomControls::ZoomOfPosition(int position, int min, int max)
{
    const double half = (max - min) / 2.0;
    return std::pow(10.0, position / half - 1.0);
}

int ZoomControls::PositionOfZoom(double zoom, int min, int max)
{
    const double position = std::floor((std::log10(zoom) + 1.0) * (max - min) / 2.0 + 0.5);
    // Written as a negation so that NaN, the logarithm of a negative zoom, also ends at min; zoom
    // 0 gives minus infinity and does the same. Both limits are applied before the cast, which
    // could not hold such values.
    if (!(position >= min))
        return min;
    return position > max ? max : static_cast<int>(position);
}

void ZoomControls::ApplyZoom(TPicFrame* frame, double zoom)
{
    frame->SetZoom(zoom, TheCore && TheCore->adaptWindowSize.Get());
}

void ZoomControls::OnZoomComboChanged(GcComboBox* combo)
{
    TPicFrame* frame = activeFrame ? activeFrame() : nullptr;
    if (!frame)
        return;
    float percent = 0.0f;
    // Reads the leading number and ignores what follows, so "150%" gives 150 and zoom 1.5. Text
    // without a leading number changes nothing.
    if (std::sscanf(combo->GetText().c_str(), "%f", &percent) != 1)
        return;
    ApplyZoom(frame, percent / 100.0);
}

void ZoomControls::OnZoomTrackBarChanged(GcTrackBar* bar, bool)
{
    if (TPicFrame* frame = activeFrame ? activeFrame() : nullptr)
        ApplyZoom(frame, ZoomOfPosition(bar->GetPosition(), bar->GetMin(), bar->GetMax()));
}

void ZoomControls::SyncZoomControls(TPicFrame* frame)
{
    if (!frame)
        return;
    // The extra item left by an earlier call goes first, so at most one exists and it always sits
    // at index kPresetCount.
    if (comboBox->GetItemCount() > kPresetCount)
        comboBox->DeleteItem(kPresetCount);
    const double zoom = frame->GetZoom();
    // A zoom of 0.333 is cut to 33 and selects the 33% preset.
    int index = PresetIndex(static_cast<int>(zoom * 100.0));
    if (index < 0) {
        comboBox->AddItem(frame->GetZoomText());
        index = kPresetCount;
    }
    comboBox->SetItemIndex(index, false);
    // Passing the shown position back would change the zoom: 2.0 goes to position 65, which stands
    // for 10^0.3, about 1.995.
    trackBar->SetPosition(PositionOfZoom(zoom, trackBar->GetMin(), trackBar->GetMax()), false);
}

} // namespace LW
