// The main window's side of the traffic with the picture windows: activation and deactivation,
// the active object, layer visibility and the list of open pictures.
#include "app/MainForm.h"

#include "app/Core.h"
#include "app/GcPictureFramePanel.h"
#include "app/ObjectManager.h"
#include "app/PicFrame.h"
#include "document/EditorPictures.h"
#include "document/Layer.h"
#include "document/ModalSession.h"
#include "document/Picture.h"

std::vector<LW::Picture*> TMainForm::GetPictureList() const
{
    std::vector<LW::Picture*> pictures;
    if (!FramePanel)
        return pictures;
    for (TPicFrame* frame : FramePanel->GetFrames())
        if (LW::Picture* picture = frame->GetPicture())
            pictures.push_back(picture);
    return pictures;
}

void TMainForm::ActivatePicture(LW::Picture* picture)
{
    TPicFrame* frame = FramePanel && picture ? FramePanel->FindFrame(picture) : nullptr;
    if (!frame)
        return;
    FramePanel->ActivateFrame(frame);
    CountUsage("PicBrowserClicks");
}

void TMainForm::SetLayerVisible(LW::Picture* picture, int index, bool visible)
{
    MainFormBase::SetLayerVisible(picture, index, visible);
    if (TPicFrame* frame = GetActiveFrame())
        frame->InvalidateClient();
}

void TMainForm::OnActiveLayerChanged(LW::Picture* picture)
{
    TPicFrame* frame = GetActiveFrame();
    if (!frame || !picture)
        return;
    const int index = picture->GetActiveIndex();
    picture->SetActiveIndex(index);
    frame->RepaintDirty();
    if (TheCore && TheCore->objectManager)
        TheCore->objectManager->SelectRow(index);
}

void TMainForm::OnFrameActivated(TPicFrame* frame)
{
    if (!frame || !FramePanel)
        return;
    FramePanel->ActivateFrame(frame);
    SyncWithFrame(frame, false);
    LW::Picture* picture = frame->GetPicture();
    if (TheCore && TheCore->objectManager)
        TheCore->objectManager->SetPicture(picture);
    if (auto* editor = dynamic_cast<LW::TemplateEditorPicture*>(picture))
        editor->SendActivated();
}

void TMainForm::OnFrameDeactivated(TPicFrame* frame)
{
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture)
        return;
    for (LW::ModalSession* top = picture->GetTopModalSession(); top; top = picture->GetTopModalSession()) {
        if (top->GetKind() == LW::SessionKind::TutorPage || top->GetKind() == LW::SessionKind::DefaultModal)
            return;
        if (!picture->CloseModalSession(static_cast<std::uint8_t>(top->GetCloseMode())))
            return;
    }
}
