// The entry points the tutor reaches the picture, the tools and the effects through: the tutor
// menu and its task pages, the page buttons' commands, the page track bars' effect parameters, a
// dialog shown in place of the picture windows, and the Tasks menu.
#include "app/MainForm.h"

#include <memory>
#include <string>

#include "app/Core.h"
#include "app/GcPictureFramePanel.h"
#include "document/Effect.h"
#include "document/Layer.h"
#include "document/ModalSession.h"
#include "document/Picture.h"
#include "document/SessionSrv.h"
#include "libs/GCL/GDebug.h"
#include "libs/GCL/GParamSet.h"
#include "kit/GcForm.h"
#include "kit/GcPanel.h"
#include "kit/GcToolBar.h"
#include "tools/BrushSrv.h"
#include "tools/SelLassoToolMode.h"

namespace {

constexpr std::uint8_t kEmbedRegion = 4;

LW::SessionSrv* TutorSessions()
{
    return TheCore ? TheCore->GetSessionSrv() : nullptr;
}

// The parameters a page's track bar sets, by its number: all names of a row take the value.
struct EffectParamRow {
    const char* names[3];
    bool isFloat;
};
constexpr EffectParamRow kEffectParams[] = {
    {{"LowRed", "LowGreen", "LowBlue"}, false},
    {{"MedRed", "MedGreen", "MedBlue"}, false},
    {{"HighRed", "HighGreen", "HighBlue"}, false},
    {{"Red"}, false},
    {{"Green"}, false},
    {{"Blue"}, false},
    {{"Radius"}, false},
    {{"Threshold"}, false},
    {{"PaperRelief"}, false},
    {{"BrushDensity"}, false},
    {{"MinSize"}, false},
    {{"MaxSize"}, false},
    {{"MinOrient"}, false},
    {{"MaxOrient"}, false},
    {{"ColorHVar"}, false},
    {{"ColorSVar"}, false},
    {{"ColorBVar"}, false},
    {{"Distance"}, false},
    {{"Direction"}, false},
    {{"Inclination"}, false},
    {{"EnvLight"}, false},
    {{"Depth"}, false},
    {{"Glanz"}, false},
    {{"Smooth"}, false},
    {{"Metal"}, false},
    // The brightness page's bars: the gamma bar's position is the gamma times 100.
    {{"Brightness"}, false},
    {{"Contrast"}, false},
    {{"Gamma"}, true},
};
constexpr int kEffectParamCount = static_cast<int>(std::size(kEffectParams));

// The effect attached to the active picture's current layer, or null.
LW::Effect* TutorEffect(TMainForm& form)
{
    LW::Picture* picture = form.GetActivePicture();
    LW::Layer* layer = picture ? picture->GetCurrentLayer() : nullptr;
    return layer ? layer->GetEffect() : nullptr;
}

void SetTutorEffectParams(LW::Effect& effect, const EffectParamRow& row, int value)
{
    GParamSet params;
    effect.GetParams(params);
    for (const char* name : row.names) {
        if (!name)
            break;
        if (row.isFloat)
            params.SetFloat(name, static_cast<float>(value) / 100.0f);
        else
            params.SetInt(name, value);
    }
    effect.SetParams(params);
    effect.OnPanelChanged();
}

// Gives the current tool a copy of the brush template.
void UseBrushTemplate(int n)
{
    ToolModeSrv* tools = TheCore ? TheCore->GetToolModeSrv() : nullptr;
    ToolMode* tool = tools ? tools->GetCurrent() : nullptr;
    BrushSrv* brushes = TheCore ? TheCore->GetBrushSrv() : nullptr;
    if (!tool || !brushes)
        return;
    if (LW::BrushBase* brush = brushes->CloneTemplate(n))
        tool->SetBrush(brush);
}

void SetLassoMagnetic(bool magnetic)
{
    ToolModeSrv* tools = TheCore ? TheCore->GetToolModeSrv() : nullptr;
    if (auto* lasso = dynamic_cast<SelLassoToolMode*>(tools ? tools->GetCurrent() : nullptr))
        lasso->SetMagnetic(magnetic);
}

// The picture holding the tutor page: the active one when it holds it, else the first that does.
LW::Picture* PictureWithTutorPage(TMainForm& form)
{
    const auto kind = static_cast<std::uint8_t>(LW::SessionKind::TutorPage);
    LW::Picture* active = form.GetActivePicture();
    if (active && active->FindModalSession(kind))
        return active;
    for (LW::Picture* picture : form.GetPictureList())
        if (picture->FindModalSession(kind))
            return picture;
    return nullptr;
}

} // namespace

// ---- TutorSessions ----

TutorPanelPort* TMainForm::TutorPanel()
{
    if (!Tutor && m_factories.tutorPanel)
        Tutor = m_factories.tutorPanel(this);
    return Tutor;
}

bool TMainForm::StartTutorPage(int page)
{
    LW::SessionSrv* sessions = TutorSessions();
    if (!sessions)
        return false;
    // The panel the menu and the pages show in.
    TutorPanel();
    bool result = true;
    if (!sessions->HasSession(LW::SessionKind::TutorMenu)) {
        auto* menu = new LW::TutorMenuSession();
        result = sessions->Push(menu);
        if (result)
            TutorMenu = menu;
        else
            delete menu;
    }
    LW::Picture* picture = GetActivePicture();
    if (!result || !picture || page <= 0)
        return result;
    if (!m_factories.tutorPage)
        return false;
    LW::ModalSession* session = m_factories.tutorPage(picture, page, Tutor);
    return session && picture->PushModalSession(session);
}

bool TMainForm::EndTutorMenuSession()
{
    LW::SessionSrv* sessions = TutorSessions();
    LW::Session* menu = sessions ? sessions->FindByKind(LW::SessionKind::TutorMenu) : nullptr;
    if (!menu)
        return false;
    TutorMenu = nullptr;
    return sessions->Pop(menu);
}

bool TMainForm::EndTutorPageSession(bool accept)
{
    // Only the picture holding the page is touched: another picture's sessions stay open.
    LW::Picture* picture = PictureWithTutorPage(*this);
    if (!picture)
        return false;
    const std::uint8_t mode = accept ? 1 : 2;
    for (;;) {
        LW::ModalSession* top = picture->GetTopModalSession();
        if (!top)
            return false;
        const LW::SessionKind kind = top->GetKind();
        const bool closed = picture->CloseModalSession(mode);
        if (!closed || kind == LW::SessionKind::TutorPage || picture->GetTopModalSession() == top)
            return closed;
    }
}

bool TMainForm::IsTutorPageActive()
{
    LW::Picture* picture = GetActivePicture();
    LW::ModalSession* top = picture ? picture->GetTopModalSession() : nullptr;
    return top && (top->GetKind() == LW::SessionKind::TutorMenu || top->GetKind() == LW::SessionKind::TutorPage);
}

// ---- Page commands ----

void TMainForm::TutorPageControlCommand(int command)
{
    switch (command) {
    case 0: case 1: case 2: case 3:
        UseBrushTemplate(command + 3);
        return;
    case 4: case 5:
        if (LW::Effect* effect = TutorEffect(*this)) {
            effect->SetDefaults();
            if (command == 4)
                AutoContrastMIClick();
            else
                OnAutoColorMIClick();
        }
        return;
    case 6: case 7: case 8:
        if (LW::Effect* effect = TutorEffect(*this))
            SetTutorEffectParams(*effect, EffectParamRow{{"Sharp"}, false}, command - 6);
        return;
    case 9: case 10:
        SetLassoMagnetic(command == 10);
        return;
    case 11: Pic90LeftItemClick(); return;
    case 12: Pic90RightItemClick(); return;
    case 13: Pic180ItemClick(); return;
    case 14: PicRotateItemClick(); return;
    case 15: PicFlipHorzItemClick(); return;
    case 16: PicFlipVertItemClick(); return;
    default:
        ShowDebugMessage(GString(("[Tutor] Unkown tutor page control command: " + std::to_string(command)).c_str()),
                         "Main", 6809);
    }
}

void TMainForm::TutorSetEffectParam(int number, int value)
{
    if (number < 0 || number >= kEffectParamCount)
        return;
    if (LW::Effect* effect = TutorEffect(*this))
        SetTutorEffectParams(*effect, kEffectParams[number], value);
}

// ---- A dialog in place of the picture windows ----

void TMainForm::EmbedForm(TForm* form)
{
    if (!RootPanel || !form)
        return;
    if (EmbeddedForm)
        RemoveEmbeddedForm();
    if (ZoomToolBar)
        ZoomToolBar->SetEnabled(false);
    if (FramePanel)
        FramePanel->SetVisible(false);
    EmbeddedForm = new GcForm(RootPanel, form);
    EmbeddedForm->SetLayoutRegion(kEmbedRegion);
    EmbeddedForm->SetParent(RootPanel);
    RootPanel->DoLayout();
    EmbeddedForm->ShowForm();
}

void TMainForm::RemoveEmbeddedForm()
{
    if (!EmbeddedForm)
        return;
    // The holder deletes the form it holds.
    delete EmbeddedForm;
    EmbeddedForm = nullptr;
    if (FramePanel)
        FramePanel->SetVisible(true);
    if (ZoomToolBar)
        ZoomToolBar->SetEnabled(true);
    if (RootPanel)
        RootPanel->DoLayout();
}

// ---- The Tasks menu ----

void TMainForm::OnAssiMIClick(TObject* sender)
{
    if (auto* item = dynamic_cast<TMenuItem*>(sender))
        StartTutorPage(item->Tag());
}

void TMainForm::OpenTutorMIClick()
{
    StartTutorPage(0);
}

void TMainForm::TasksMIClick()
{
    // The menu the bar shows holds the items; the first one names it.
    TMenuItem* first = FindMenuItem("OpenTutorMI");
    TMenuItem* tasks = first ? first->Parent() : nullptr;
    LW::SessionSrv* sessions = TutorSessions();
    if (!tasks)
        return;
    for (int i = 0; i < tasks->Count(); ++i) {
        const LW::ControlID id = i == 0 ? LW::Ctl::OpenTutorMI : LW::Ctl::TutorTasksMI;
        tasks->Items(i)->SetEnabled(sessions && sessions->IsEnabled(id));
    }
}
