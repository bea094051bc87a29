// Opening picture windows: the window that already shows a file, a new window for a picture with
// its callbacks and size, and the File menu's Close and Exit.
#include "app/MainForm.h"

#include <algorithm>

#include "app/Config.h"
#include "app/Core.h"
#include "app/GcPictureFramePanel.h"
#include "app/ObjectManager.h"
#include "app/PicFrame.h"
#include "document/ModalSession.h"
#include "document/Picture.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "libs/GUI/KitMessageBox.h"
#include "libs/GUI/GcForm.h"

TPicFrame* TMainForm::FindFrameOfFile(const GString& path) const
{
    if (!FramePanel)
        return nullptr;
    for (TPicFrame* frame : FramePanel->GetFrames()) {
        LW::Picture* picture = frame->GetPicture();
        if (picture && picture->GetFileName().CompareNoCase(path) == 0)
            return frame;
    }
    return nullptr;
}

namespace {

bool TutorOnTopOfOpen(LW::Picture* picture)
{
    LW::ModalSession* top = picture ? picture->GetTopModalSession() : nullptr;
    return top && (top->GetKind() == LW::SessionKind::TutorMenu || top->GetKind() == LW::SessionKind::TutorPage);
}

// Fits the window into the frame panel: at zoom 1 when the picture fits with the window's frame
// (AutoSize), else at the zoom that shows it whole; without AutoSize at its current zoom.
void SizeNewFrameOfOpen(TMainForm& form, TPicFrame* frame, LW::Picture* picture)
{
    const GSize panel = form.GetFramePanelSize();
    const int w = frame->GetWidth() - frame->GetClientWidth();
    const int h = frame->GetHeight() - frame->GetClientHeight();
    const int pw = picture->GetWidth();
    const int ph = picture->GetHeight();
    if (Config.autoSize && pw > 0 && ph > 0) {
        if (pw + w < panel.cx && ph + h < panel.cy) {
            frame->SetZoom(1.0, true);
        } else {
            const double zoom = std::min(double(panel.cx - w) / pw, double(panel.cy - h) / ph);
            frame->SetZoom(zoom, true);
            return;
        }
    }
    form.ResizeFrameToPicture(frame);
}

} // namespace

TPicFrame* TMainForm::AddPictureWindow(LW::Picture* picture)
{
    if (!picture || !FramePanel || !picture->PushDefaultModalSession())
        return nullptr;
    picture->SetUndoOptions(Config.undo);
    auto* frame = new TPicFrame(nullptr, picture, FramePanel);
    FramePanel->AddFrame(frame);
    if (TheCore && TheCore->objectManager)
        TheCore->objectManager->SetPicture(picture);
    GString counter;
    counter.Format("OpenImageWinCount%03d", FramePanel->GetFrameCount());
    CountUsage(counter.c_str());
    picture->SetChangeCallback(
        new GFunctor2_void<TMainForm, LW::Picture*, LW::PictureAction*>(this, &TMainForm::OnPictureChanged));
    picture->SetActiveCallback(new GFunctor1_void<TMainForm, LW::Picture*>(this, &TMainForm::OnActiveLayerChanged));
    frame->AddZoomListener(new GFunctor1_void<TMainForm, TPicFrame*>(this, &TMainForm::SyncZoomControls));
    if (picture->GetLayerCount() > 1)
        ShowObjectManager();
    const bool maximize = (PicBrowserHost && PicBrowserHost->IsVisible()) || TutorOnTopOfOpen(GetActivePicture());
    SizeNewFrameOfOpen(*this, frame, picture);
    if (maximize)
        frame->SetWindowState(SkinForm::StateMaximized);
    frame->Show();
    return frame;
}

TPicFrame* TMainForm::OpenPictureFile(const GString& path)
{
    if (TPicFrame* open = FindFrameOfFile(path)) {
        open->BringToTop();
        return open;
    }
    if (!GFileName(path).FileExists()) {
        GString quoted("\"");
        quoted += path;
        quoted += "\"";
        GString text;
        text.Format(LoadRStr(49357).c_str(), quoted.c_str());
        ShowErrorBox(text);
        UpdateRecentFile(path, true);
        return nullptr;
    }
    LoaderSrv* loader = TheCore ? TheCore->GetLoaderSrv() : nullptr;
    if (!loader)
        return nullptr;
    LW::Picture* picture = nullptr;
    const std::uint8_t result = loader->Load(GFileName(path), picture, 0, true, true, nullptr);
    if (result == LoaderSrv::Cancelled) {
        delete picture;
        return nullptr;
    }
    if (result != LoaderSrv::Loaded || !picture) {
        delete picture;
        ShowErrorBox(LoadGStr(result == LoaderSrv::Unsupported ? 50342 : 49630));
        UpdateRecentFile(path, true);
        return nullptr;
    }
    TPicFrame* frame = AddPictureWindow(picture);
    if (!frame) {
        delete picture;
        return nullptr;
    }
    CountUsage("OpenedImages");
    UpdateRecentFile(path, false);
    return frame;
}

void TMainForm::FileClose1Execute()
{
    if (TPicFrame* frame = GetActiveFrame())
        frame->CloseWindow();
}

void TMainForm::FileExit1Execute()
{
    CloseWindow();
}
