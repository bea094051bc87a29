// The main window's five toolbars: their buttons from one table (phase name, hint, what a click
// does), the tool-button group, the colour chooser, the zoom controls, and the tool buttons'
// following of the current tool.
#include "app/MainForm.h"

#include <string_view>

#include "app/Config.h"
#include "app/Core.h"
#include "app/PicFrame.h"
#include "app/UserLogSrv.h"
#include "app/ZoomControls.h"
#include "document/Picture.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "kit/DisplayGamma.h"
#include "kit/GButtonPhases.h"
#include "kit/GSkin.h"
#include "kit/GcButton.h"
#include "kit/GcPanel.h"
#include "kit/GcToolBar.h"
#include "kit/SkinSrv.h"
#include "kit/TMyColorDialog.h"
#include "tools/OverlayObjects.h"
#include "tools/ToolParamsTb.h"

// Builds the main window's toolbars from one static table and sends their clicks back to the
// window. CreateToolBars must run first, because FillToolBars and PlaceToolBars use the bar
// pointers it sets. MakeButton turns each table row into a button and records the pair in
// m_buttons, which the click handlers and the find methods scan to get from button to row or back.
// In the other direction, OnToolModeChanged presses the button of the current tool, and the colour
// chooser is kept in step with Config.foregroundColor.
enum class Bar : std::uint8_t { Standard, OneClick, Effects, Zoom, Tools };
// Decides which handler MakeButton connects and how the row's id is read: Tool casts it to
// ToolModeID, Effect to EffectId, and Command ignores it and calls the row's method.
enum class Kind : std::uint8_t { Command, Tool, Effect };

// m_buttons keeps pointers to these rows, so a row must live as long as the window does; the
// static table ensures that.
struct TMainForm::ButtonRow {
    Bar bar;
    const char* phase;
    int hint;  // 0: none
    Kind kind;
    int id;    // the tool or the effect
    const char* counter;  // null: nothing counted
    // Set in Command rows only; Tool and Effect rows leave it null and work through id.
    void (TMainForm::*command)();
};

namespace {

using ButtonTableRow = TMainForm::ButtonRow;

// Within a bar, buttons are added in row order. The phase name is also the key FindButton searches
// by, so it must stay unique in the whole table: "Zoom" is the tool, "Zoom100" the button on the
// zoom bar. A Tool row renamed here must be renamed in kToolGroupOrder too.
const ButtonTableRow kButtonRows[] = {
    {Bar::Standard, "New", 49794, Kind::Command, 0, nullptr, &TMainForm::FileNew1Execute},
    {Bar::Standard, "Open", 49859, Kind::Command, 0, nullptr, &TMainForm::FileOpen1Execute},
    {Bar::Standard, "FileBrowser", 49360, Kind::Command, 0, nullptr, &TMainForm::BrowserItemClick},
    {Bar::Standard, "Save", 50035, Kind::Command, 0, nullptr, &TMainForm::FileSaveItemClick},
    {Bar::Standard, "Print", 49404, Kind::Command, 0, nullptr, &TMainForm::PrintItemClick},
    {Bar::Standard, "Undo", 0, Kind::Command, 0, nullptr, &TMainForm::UndoItemClick},
    {Bar::Standard, "Redo", 0, Kind::Command, 0, nullptr, &TMainForm::RedoItemClick},
    {Bar::Standard, "PicBrowser", 50293, Kind::Command, 0, nullptr, &TMainForm::PicBrowserTwMIClick},
    {Bar::Standard, "LayerWin", 49855, Kind::Command, 0, nullptr, &TMainForm::ObjectManagerTwMIClick},
    {Bar::OneClick, "OneClick", 49241, Kind::Command, 0, nullptr, &TMainForm::OpenTutorMIClick},
    {Bar::Effects, "FxBrCtr", 49558, Kind::Effect, 6, "FxIconBrightContrast", nullptr},
    {Bar::Effects, "FxGamma", 49526, Kind::Effect, 9, "FxIconGamma", nullptr},
    {Bar::Effects, "FxRGB", 49965, Kind::Effect, 7, "FxIconRGB", nullptr},
    {Bar::Effects, "AutoContrast", 50294, Kind::Command, 0, nullptr, &TMainForm::AutoContrastMIClick},
    {Bar::Effects, "AutoColor", 50295, Kind::Command, 0, nullptr, &TMainForm::OnAutoColorMIClick},
    {Bar::Effects, "WhiteBalance", 50361, Kind::Effect, 39, "FxIconWhiteBalance", nullptr},
    {Bar::Effects, "Warp", 49508, Kind::Command, 0, nullptr, &TMainForm::WarpButtonClick},
    {Bar::Effects, "Pennora", 49606, Kind::Effect, 47, "FxIconPennora", nullptr},
    {Bar::Effects, "FxBrowser", 49424, Kind::Command, 0, nullptr, &TMainForm::EffectBrowserTwMIClick},
    {Bar::Tools, "Mover", 49852, Kind::Tool, ToolObjectMover, "ToolMover", nullptr},
    {Bar::Tools, "Zoom", 49702, Kind::Tool, ToolZoom, "ToolZoom", nullptr},
    {Bar::Tools, "SelRect", 49940, Kind::Tool, ToolRectSelection, "ToolSel", nullptr},
    {Bar::Tools, "SelLasso", 49669, Kind::Tool, ToolLassoSelection, "ToolSelLasso", nullptr},
    {Bar::Tools, "SelPaint", 49733, Kind::Tool, ToolPaintMaskSelection, "ToolSelPaintMask", nullptr},
    {Bar::Tools, "MagicWand", 50201, Kind::Tool, ToolMagicWand, "ToolSelMagicWand", nullptr},
    {Bar::Tools, "Crop", 49300, Kind::Tool, ToolCrop, "ToolCrop", nullptr},
    {Bar::Tools, "Horizon", 50362, Kind::Tool, ToolHorizon, "ToolHorizon", nullptr},
    {Bar::Tools, "Text", 50072, Kind::Tool, ToolText, "ToolText", nullptr},
    {Bar::Tools, "RedEyes", 49968, Kind::Tool, ToolRedEyes, "ToolRedEyes", nullptr},
    {Bar::Tools, "Smooth", 50176, Kind::Tool, ToolSmooth, "ToolSmooth", nullptr},
    {Bar::Tools, "Sharpen", 49976, Kind::Tool, ToolSharpen, "ToolSharpen", nullptr},
    {Bar::Tools, "Clone", 49639, Kind::Tool, ToolClone, "ToolClone", nullptr},
    {Bar::Tools, "FloodFill", 50353, Kind::Tool, ToolFloodFill, "ToolFloodFill", nullptr},
    {Bar::Tools, "Gradient", 49756, Kind::Tool, ToolGradient, "ToolGradient", nullptr},
    {Bar::Tools, "Paint", 49753, Kind::Tool, ToolPaintBrush, nullptr, nullptr},
    {Bar::Tools, "Pen", 49349, Kind::Tool, ToolPen, "ToolPen", nullptr},
    {Bar::Tools, "Pipette", 49901, Kind::Tool, ToolPipette, "ToolPipette", nullptr},
    {Bar::Zoom, "Zoom100", 50277, Kind::Command, 0, nullptr, &TMainForm::Zoom100ButtonClick},
    {Bar::Zoom, "ZoomFit", 49529, Kind::Command, 0, nullptr, &TMainForm::ViewAllItemClick},
};

// The order in which the tool buttons join their group.
constexpr const char* kToolGroupOrder[] = {"Mover", "Zoom",  "SelRect", "SelLasso", "SelPaint", "MagicWand",
                                           "Crop",  "Horizon", "Text",  "Gradient", "Paint",    "Pen",
                                           "Pipette", "RedEyes", "Smooth", "Sharpen", "Clone",  "FloodFill"};

SkinSrv* Skins()
{
    return GetSkinSrv();
}

// The tools bar has a button skin of its own and the other four bars share one. Without a skin
// service the result is null, which PhasesOf passes on as null phases.
GSkin* ButtonSkinOf(Bar bar)
{
    SkinSrv* skins = Skins();
    if (!skins)
        return nullptr;
    return bar == Bar::Tools ? skins->GetToolsTbButtonsSkin() : skins->GetMainTbButtonsSkin();
}

GButtonPhases* PhasesOf(GSkin* skin, const char* name)
{
    return skin ? skin->GetButtonPhases(name) : nullptr;
}

} // namespace

void TMainForm::CreateToolBars()
{
    SkinSrv* skins = Skins();
    GSkin* mainTb = skins ? skins->GetMainTbSkin() : nullptr;
    GSkin* toolsTb = skins ? skins->GetToolsTbSkin() : nullptr;
    StandardToolBar = new GcToolBar(nullptr, mainTb);
    StandardToolBar->SetCaption(LoadGStr(50041));
    OneClickToolBar = new GcToolBar(nullptr, mainTb);
    EffectsToolBar = new GcToolBar(nullptr, mainTb);
    EffectsToolBar->SetCaption(LoadGStr(49426));
    ZoomToolBar = new GcToolBar(nullptr, mainTb);
    ZoomToolBar->SetCaption(LoadGStr(50219));
    ToolsToolBar = new GcToolBar(nullptr, toolsTb);
    ToolsToolBar->SetCaption(LoadGStr(50297));
}

// Expects a row of the static table, not a temporary copy, since the row's address is stored. The
// handlers receive only the button and find the row again through RowOf.
GcButton* TMainForm::MakeButton(GcToolBar* bar, GSkin* skin, const ButtonRow& row)
{
    auto* button = new GcButton(nullptr);
    const std::string_view phase = row.phase;
    // These two start disabled; they are picked out by name because the table has no column for
    // the enabled state.
    if (phase == "Undo" || phase == "Redo")
        button->SetEnabled(false);
    button->SetPhases(PhasesOf(skin, row.phase));
    switch (row.kind) {
    case Kind::Command:
        button->SetOnClick(new GFunctor1_void<TMainForm, GcButton*>(this, &TMainForm::OnCommandButton));
        break;
    case Kind::Tool:
        button->SetOnClick(new GFunctor1_void<TMainForm, GcButton*>(this, &TMainForm::OnToolButton));
        break;
    case Kind::Effect:
        button->SetOnClick(new GFunctor1_void<TMainForm, GcButton*>(this, &TMainForm::OnEffectButton));
        break;
    }
    if (row.hint)
        button->SetHint(LoadGStr(row.hint));
    if (row.kind == Kind::Tool)
        button->SetClickOnPress(true);
    bar->AddChild(button);
    // Without this entry RowOf would return null for the button and its click would do nothing.
    m_buttons.emplace_back(&row, button);
    return button;
}

void TMainForm::FillToolBars()
{
    // Indexed by the value of Bar, so the order must match the enumerators: Bar::Effects is 2 and
    // picks EffectsToolBar. A new bar needs its place in both.
    GcToolBar* bars[] = {StandardToolBar, OneClickToolBar, EffectsToolBar, ZoomToolBar, ToolsToolBar};
    for (const ButtonTableRow& row : kButtonRows) {
        // The zoom controls are created just before the Zoom100 button, so they get the zoom bar
        // before either of its buttons is added. Moving or renaming that row changes where, or
        // whether, they are created.
        if (row.bar == Bar::Zoom && row.phase == std::string_view("Zoom100"))
            CreateZoomControls();
        MakeButton(bars[static_cast<int>(row.bar)], ButtonSkinOf(row.bar), row);
    }

    // Created after the table loop, so it joins the tools bar behind all the tool buttons.
    ColorChooser = new CtColorChooser(nullptr, ButtonSkinOf(Bar::Tools));
    ColorChooser->SetOnChange(
        new GFunctor1_void<TMainForm, CtColorChooser*>(this, &TMainForm::OnColorChooserChanged));
    ColorChooser->SetHint(LoadGStr(49716));
    ToolsToolBar->AddChild(ColorChooser);
    ShowForegroundColor();

    // The group goes with its last button.
    ToolButtonGroup = new GcButtonGroup();
    // The result of FindButton is used unchecked, so each name in kToolGroupOrder must have a
    // table row, and this loop must come after the buttons are made.
    for (const char* name : kToolGroupOrder)
        FindButton(name)->SetGroup(ToolButtonGroup);
}

void TMainForm::CreateZoomControls()
{
    // The lambda asks for the active frame at each call, so the controls follow a change of
    // picture window instead of holding on to one frame.
    m_zoom = std::make_unique<LW::ZoomControls>(ZoomToolBar, [this] { return GetActiveFrame(); });
    ZoomTrackBar = m_zoom->GetTrackBar();
    ZoomComboBox = m_zoom->GetComboBox();
}

void TMainForm::SyncZoomControls(TPicFrame* frame)
{
    // m_zoom is null until FillToolBars reaches the Zoom100 row; calls before that are ignored.
    if (m_zoom)
        m_zoom->SyncZoomControls(frame);
}

void TMainForm::PlaceToolBars()
{
    MainToolBarPanel->AddChild(StandardToolBar);
    MainToolBarPanel->AddChild(OneClickToolBar);
    MainToolBarPanel->AddChild(EffectsToolBar);
    MainToolBarPanel->AddChild(ZoomToolBar);
    ToolsPanel->AddChild(ToolsToolBar);
}

const TMainForm::ButtonRow* TMainForm::RowOf(const GcButton* button) const
{
    for (const auto& [row, b] : m_buttons)
        if (b == button)
            return row;
    return nullptr;
}

// Compares text rather than pointers, and searches the table name, not the look now shown: a
// selection button switched to "SelEllipse" is still found as "SelRect".
GcButton* TMainForm::FindButton(const char* phase) const
{
    for (const auto& [row, button] : m_buttons)
        if (std::string_view(row->phase) == phase)
            return button;
    return nullptr;
}

std::vector<GcButton*> TMainForm::ButtonsOf(const GcToolBar* bar) const
{
    std::vector<GcButton*> buttons;
    // Children that are not buttons are skipped; the rest keep the order they have in the bar.
    for (GcComponent* child : bar->GetChildren())
        if (auto* button = dynamic_cast<GcButton*>(child))
            buttons.push_back(button);
    return buttons;
}

GcButton* TMainForm::ToolButtonOf(ToolModeID id) const
{
    // The kind must be tested along with the id, because effect ids and the 0 of Command rows
    // share the same number range as tool ids.
    for (const auto& [row, button] : m_buttons)
        if (row->kind == Kind::Tool && row->id == id)
            return button;
    return nullptr;
}

void TMainForm::OnCommandButton(GcButton* button)
{
    const ButtonRow* row = RowOf(button);
    if (row && row->command)
        (this->*row->command)();
}

void TMainForm::OnToolButton(GcButton* button)
{
    const ButtonRow* row = RowOf(button);
    if (!row || !TheCore)
        return;
    TheCore->SetToolMode(static_cast<ToolModeID>(row->id), false);
    // The counter may be null, as in the "Paint" row; CountUsage then does nothing and the tool is
    // still switched.
    CountUsage(row->counter);
}

void TMainForm::OnEffectButton(GcButton* button)
{
    const ButtonRow* row = RowOf(button);
    if (!row || !TheCore)
        return;
    StartEffectShown(ToolRectSelection, static_cast<EffectId>(row->id), -1);
    CountUsage(row->counter);
}

void TMainForm::AutoContrastMIClick()
{
    RunAuto(false);
}

void TMainForm::OnAutoColorMIClick()
{
    RunAuto(true);
}

void TMainForm::RunAuto(bool color)
{
    LW::Picture* picture = GetActivePicture();
    if (!picture)
        return;
    // Usage is counted only when the picture reports a change. The table rows of both commands
    // have no counter, so a click is not counted twice.
    const bool changed = color ? picture->AutoColor() : picture->AutoContrast();
    if (changed)
        CountUsage(color ? "AutoColor" : "AutoContrast");
}

void TMainForm::CountUsage(const char* name)
{
    if (name && TheCore && TheCore->GetUserLogSrv())
        TheCore->GetUserLogSrv()->Count(name);
}

// The parameter bar takes the service's current tool and is updated even before the button group
// exists; the pressed button is chosen by id.
void TMainForm::OnToolModeChanged(ToolModeID id)
{
    ToolModeSrv* tools = TheCore ? TheCore->GetToolModeSrv() : nullptr;
    if (ToolParamsBar)
        ToolParamsBar->SetToolMode(tools ? tools->GetCurrent() : nullptr);
    if (!ToolButtonGroup)
        return;
    if (GcButton* button = ToolButtonOf(id))
        button->SetDown(true);
    else
        ToolButtonGroup->ReleaseOthers(nullptr);
}

void TMainForm::UpdateBrushOutline()
{
    // The outline follows the current tool's brush: its old and new place are repainted.
    TPicFrame* frame = GetActiveFrame();
    ToolModeSrv* tools = TheCore ? TheCore->GetToolModeSrv() : nullptr;
    const ToolMode* tool = tools ? tools->GetCurrent() : nullptr;
    const OverlayObjectVector* overlays = tool ? tool->GetOverlays() : nullptr;
    if (!frame || !overlays)
        return;
    bool changed = false;
    for (OverlayObject* overlay : *overlays) {
        // Overlays of other types and hidden outlines add no area to repaint.
        if (!dynamic_cast<BrushOutlineOvOb*>(overlay) || !overlay->IsVisible())
            continue;
        frame->InvalidateRect(GRect::Union(overlay->GetLastBounds(), overlay->GetBounds()));
        changed = true;
    }
    // One repaint after the loop serves all the outlines, and none happens if no visible outline
    // was found.
    if (changed)
        frame->RepaintDirty();
}

// Config holds the colour without display gamma, and only the chooser gets the adjusted value.
// Code that changes the foreground colour has to call this for the chooser to follow.
void TMainForm::ShowForegroundColor()
{
    if (ColorChooser)
        ColorChooser->SetColor(
            static_cast<std::uint32_t>(ApplyDisplayGamma(static_cast<int>(Config.foregroundColor.ToRGB()),
                                                         GetDisplayGammaTables())));
}

void TMainForm::OnColorChooserChanged(CtColorChooser* chooser)
{
    // The chooser shows the foreground colour through the display gamma; a cancelled dialog hands
    // that shown colour back, which must not replace the stored colour.
    const std::uint32_t shown = static_cast<std::uint32_t>(
        ApplyDisplayGamma(static_cast<int>(Config.foregroundColor.ToRGB()), GetDisplayGammaTables()));
    // The mask drops the top byte, leaving only red, green and blue for the comparison.
    const std::uint32_t chosen = chooser->GetColor() & 0xffffffu;
    if (chosen == shown)
        return;
    // Red is in the high byte: 0x336699 is split into 0x33, 0x66 and 0x99, stored fully opaque.
    Config.foregroundColor = GColor(static_cast<std::uint8_t>(chosen >> 16), static_cast<std::uint8_t>(chosen >> 8),
                                    static_cast<std::uint8_t>(chosen), 255);
    ShowForegroundColor();
}

namespace {

struct SelectionLook {
    const char* phase;
    int hint;
};

// The phases and hint of a selection button for a mode; null phases for an unknown mode.
SelectionLook LookOf(const SelectionLook (&looks)[2], int mode)
{
    return mode == 0 || mode == 1 ? looks[mode] : SelectionLook{nullptr, 0};
}

// A null phase keeps the present picture, but a hint of 0 clears the hint. An unknown mode such as
// 2 therefore leaves the button looking as it was, without a hint.
void ApplyLook(GcButton* button, const SelectionLook& look)
{
    if (!button)
        return;
    if (look.phase)
        button->SetPhases(PhasesOf(ButtonSkinOf(Bar::Tools), look.phase));
    button->SetHint(look.hint ? LoadGStr(look.hint) : GString());
}

} // namespace

void TMainForm::UpdateSelFormButton(int mode)
{
    // Indexed by mode: 0 is the rectangle, 1 the ellipse with hint 49971.
    static const SelectionLook looks[2] = {{"SelRect", 49940}, {"SelEllipse", 49971}};
    ApplyLook(FindButton("SelRect"), LookOf(looks, mode));
}

void TMainForm::UpdateSelLassoButton(int mode)
{
    static const SelectionLook looks[2] = {{"SelLasso", 49668}, {"SelMagnLasso", 50298}};
    // The button is looked up by its table name in both modes, since ApplyLook changes the button
    // but not its row.
    ApplyLook(FindButton("SelLasso"), LookOf(looks, mode));
}
