/*
 * Builds the gradient tool's option panel and turns a mouse drag into a gradient fill. The press
 * sets both ends of an overlay line, each move while pressed shifts its end, and the left release
 * hands the line's two points to the picture together with a snapshot of the panel's values. The
 * drag state and the line are the data the three mouse handlers share, so a release without an
 * earlier press fills nothing. The gradient comes from the tool host at the moment of release.
 */
#include "tools/GradientToolMode.h"

#include "document/Effect.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "kit/GcCheckBox.h"
#include "kit/GcComboBox.h"
#include "kit/GcGradientPicker.h"
#include "kit/GcImage.h"
#include "kit/GcLabel.h"
#include "kit/GcNumEdit.h"
#include "libs/GCL/GResource.h"
#include "tools/ToolFrame.h"
#include "tools/ToolHost.h"

// ---- GradientToolModeDlg ----

GradientToolModeDlg::GradientToolModeDlg(GcContainer* owner) : ToolParamsDlg(owner)
{
    picker = new GcGradientPicker(this);
    picker->SetSize(100, 17);

    fillModeLabel = new GcLabel(this);
    fillModeLabel->SetCaption(LoadGStr(49521));
    fillMode = new GcComboBox(this);
    fillMode->SetSize(100, 20);
    fillMode->SetItemsText(LoadGStr(49685));
    fillMode->SetItemIndex(0, false);
    fillMode->UnparkHost();

    repetitionsLabel = new GcLabel(this);
    repetitionsLabel->SetCaption(LoadGStr(50189));
    repetitions = new GcNumEdit(this);
    repetitions->SetSize(30, 23);
    repetitions->SetRange(0, 100);
    repetitions->SetStep(1);
    repetitions->SetValue(0);

    colorLimit = new GcCheckBox(this);
    colorLimit->SetSize(130, 20);
    colorLimit->SetCaption(LoadGStr(49474) + ":");
    colorCount = new GcNumEdit(this);
    colorCount->SetSize(36, 23);
    colorCount->SetRange(1, 1000);
    colorCount->SetValue(255);

    repeat = new GcCheckBox(this);
    repeat->SetSize(110, 20);
    repeat->SetCaption(LoadGStr(50188));

    // The controls are listed group by group with dividers between them. blendMode and
    // transparency join the list here although this constructor does not create them, and the
    // destructor does not delete them either.
    GcComponentVector& list = GetControls();
    list.push_back(picker);
    list.push_back(NewDivider());
    list.push_back(fillModeLabel);
    list.push_back(fillMode);
    list.push_back(repetitionsLabel);
    list.push_back(repetitions);
    list.push_back(NewDivider());
    list.push_back(colorLimit);
    list.push_back(colorCount);
    list.push_back(NewDivider());
    list.push_back(repeat);
    list.push_back(NewDivider());
    list.push_back(blendMode);
    list.push_back(transparency);
}

GradientToolModeDlg::~GradientToolModeDlg()
{
    delete picker;
    delete fillModeLabel;
    delete fillMode;
    delete repetitionsLabel;
    delete repetitions;
    delete colorLimit;
    delete colorCount;
    delete repeat;
}

std::uint8_t GradientToolModeDlg::GetFillMode() const
{
    // An index outside 1 to 4 becomes 0 before the cast. Without that check an index of -1 would
    // turn into 255 as an unsigned byte.
    const int index = fillMode->GetItemIndex();
    return index >= 1 && index <= 4 ? static_cast<std::uint8_t>(index) : 0;
}

int GradientToolModeDlg::GetRepetitions() const { return repetitions->GetIntValue(); }
bool GradientToolModeDlg::IsColorCountLimited() const { return colorLimit->IsChecked(); }
int GradientToolModeDlg::GetColorCount() const { return colorCount->GetIntValue(); }
bool GradientToolModeDlg::IsRepeat() const { return repeat->IsChecked(); }

GradientFillSettings GradientToolModeDlg::GetFillSettings() const
{
    GradientFillSettings settings;
    settings.fillMode = GetFillMode();
    settings.colorCountLimited = IsColorCountLimited();
    settings.colorCount = GetColorCount();
    settings.repeat = IsRepeat();
    settings.repetitions = GetRepetitions();
    return settings;
}

// ---- GradientToolMode ----

GradientToolMode::GradientToolMode()
{
    // The overlay list receives the address of a member, so the entry is valid just as long as
    // this tool object lives.
    overlays.push_back(&line);
    panel = new GradientToolModeDlg(nullptr);
}

GradientToolMode::~GradientToolMode() { delete panel; }

void GradientToolMode::MouseDown(ToolFrame*, const GPoint&, const GPoint& p, std::uint8_t, int button)
{
    if (button != ToolButtonLeft)
        return;
    BeginDrag();
    // Both ends start at the press point, so a release without any move fills with equal start and
    // end points.
    line.SetPoints(p, p);
}

void GradientToolMode::MouseMove(ToolFrame* frame, const GPoint&, const GPoint& p, std::uint8_t)
{
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (frame && picture)
        frame->SetMouseCursor(picture->ObjectIndexAt(p) == picture->GetActiveIndex() ? 7 : -7);
    GString status = FormatPoint(p);
    ToolHost* host = GetToolHost();
    if (host && host->IsEffectSessionActive())
        status += LoadGStr(49275);
    ShowStatus(status);
    // Moves without a pressed button still refresh the cursor and the status text, but leave the
    // line alone.
    if (pressed)
        line.SetEnd(p);
}

void GradientToolMode::MouseUp(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t, int button)
{
    if (button == ToolButtonRight) {
        // A right release returns before EndDrag, so it leaves a left drag in progress as it is.
        if (frame)
            frame->ShowContextMenu(client, false);
        return;
    }
    if (button != ToolButtonLeft)
        return;
    ShowStatus(FormatPoint(p));
    // Hiding the line does not lose its points: the fill below still reads its start and end.
    line.SetVisible(false);
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    // The pressed state must be read before EndDrag closes the drag.
    if (pressed && picture) {
        // Inside an effect session the fill goes into the effect of the current layer; a layer
        // without an effect is filled as outside a session.
        ToolHost* host = GetToolHost();
        // These two values change together: the effect's own id goes with 1, while the paint id
        // goes with 0, also in a session whose current layer is absent or has no effect.
        EffectId effectId = EffectIdPaint;
        std::uint8_t inSession = 0;
        if (host && host->IsEffectSessionActive()) {
            const LW::Layer* layer = picture->GetCurrentLayer();
            if (const LW::Effect* effect = layer ? layer->GetEffect() : nullptr) {
                effectId = effect->GetId();
                inSession = 1;
            }
        }
        picture->FillGradient(picture->GetActiveIndex(), effectId, inSession, line.GetStart(), line.GetEnd(),
                              host ? host->GetCurrentGradient() : nullptr, panel->GetFillSettings());
    }
    EndDrag();
}
