// The main window's zoom commands, window arrangement, full screen and recent-files list: each
// handler hands its work to the unit that owns it (window arrangement, recent files), in one place
// each.
#include "app/MainForm.h"

#include "app/Config.h"
#include "app/Core.h"
#include "app/GcPictureFramePanel.h"
#include "app/RecentFiles.h"
#include "app/WindowArrangement.h"
#include "document/SessionSrv.h"

// ---- Zoom ----

void TMainForm::Zoom100ButtonClick()
{
    // The helpers in the LW namespace take the panel by reference, so a command given while there
    // is no frame panel has to end here as a no-op.
    if (FramePanel)
        LW::ZoomActualPixels(*FramePanel);
}

void TMainForm::ViewAllItemClick()
{
    if (FramePanel)
        LW::ZoomFitWindow(*FramePanel);
}

void TMainForm::AdaptWindowSizeMIClick()
{
    // Writes back the opposite of the stored value, so a second click restores the first state.
    if (TheCore)
        TheCore->adaptWindowSize.Set(!TheCore->adaptWindowSize.Get());
}

void TMainForm::FitToWindow(TPicFrame* frame, bool alwaysFit)
{
    if (FramePanel)
        LW::FitToWindow(*FramePanel, frame, alwaysFit);
}

void TMainForm::ResizeFrameToPicture(TPicFrame* frame)
{
    if (FramePanel)
        LW::ResizeFrameToPicture(*FramePanel, frame);
}

// ---- Arrangement ----

void TMainForm::CascadeFramesMIClick()
{
    if (FramePanel)
        LW::ArrangeFrames(*FramePanel, LW::FrameArrangement::Cascade);
}

void TMainForm::TileFramesHorzMIClick()
{
    // Horz and Vert name the direction in which the frames follow one another: this one sets them
    // side by side, the Vert command one below the other.
    if (FramePanel)
        LW::ArrangeFrames(*FramePanel, LW::FrameArrangement::SideBySide);
}

void TMainForm::TileFramesVertMIClick()
{
    if (FramePanel)
        LW::ArrangeFrames(*FramePanel, LW::FrameArrangement::OneBelowOther);
}

void TMainForm::TileFramesMatrixMIClick()
{
    if (FramePanel)
        LW::ArrangeFrames(*FramePanel, LW::FrameArrangement::Grid);
}

void TMainForm::ChildMinimize()
{
    if (FramePanel)
        LW::ChildMinimizeClick(*FramePanel);
}

void TMainForm::ChildRestore()
{
    if (FramePanel)
        LW::ChildRestoreClick(*FramePanel);
}

void TMainForm::ChildClose()
{
    if (FramePanel)
        LW::ChildCloseClick(*FramePanel);
}

GcSizeConstraints TMainForm::GetSizeConstraints()
{
    // The presence of a template editor host is looked up on every call, so the limits follow it
    // without being stored.
    return LW::MainWindowSizeConstraints(GetTemplateEditorHost() != nullptr);
}

// ---- Full screen ----

void TMainForm::FullScreenItemClick()
{
    // The order of the tests matters: the second one calls through TheCore.
    if (TheCore && TheCore->GetSessionSrv())
        LW::ToggleFullScreen(*TheCore->GetSessionSrv(), this, m_fullScreen);
}

// ---- Recent files ----

void TMainForm::UpdateRecentMenu()
{
    if (m_recent)
        m_recent->UpdateRecentMenu();
}

void TMainForm::UpdateRecentFile(const GString& fileName, bool remove)
{
    if (m_recent)
        m_recent->UpdateRecentFile(fileName, remove);
}

void TMainForm::updateRecentFiles(int newCount)
{
    // The old count is read as an argument before the result replaces it. Without m_recent the
    // setting keeps its value and newCount is dropped.
    if (m_recent)
        Config.recentFilesNumber = m_recent->updateRecentFiles(newCount, Config.recentFilesNumber);
}
