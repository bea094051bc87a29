// The main window's zoom commands, window arrangement and recent-files list: each command hands
// its work to the unit that owns it (window arrangement, recent files), in one place each.
#include "app/MainForm.h"

#include "app/Core.h"
#include "app/UserLogSrv.h"

// ---- Zoom ----

void TMainForm::Zoom100ButtonClick()
{
    // Wired to the window-arrangement unit (actual pixels) when it lands.
}

void TMainForm::ViewAllItemClick()
{
    // Wired to the window-arrangement unit (fit the whole picture) when it lands.
}

void TMainForm::AdaptWindowSizeMIClick()
{
    if (TheCore)
        TheCore->adaptWindowSize.Set(!TheCore->adaptWindowSize.Get());
}

// ---- Arrangement ----

void TMainForm::CascadeFramesMIClick()
{
    // Wired to the window-arrangement unit when it lands.
}

void TMainForm::TileFramesHorzMIClick()
{
    // Wired to the window-arrangement unit when it lands.
}

void TMainForm::TileFramesVertMIClick()
{
    // Wired to the window-arrangement unit when it lands.
}

void TMainForm::TileFramesMatrixMIClick()
{
    // Wired to the window-arrangement unit when it lands.
}

void TMainForm::ChildRestore()
{
    // Wired to the window-arrangement unit when it lands.
}

void TMainForm::ChildClose()
{
    // Wired to the window-arrangement unit when it lands.
}

GcSizeConstraints TMainForm::GetSizeConstraints()
{
    // Wired to the window-arrangement unit when it lands.
    return MainSkinForm::GetSizeConstraints();
}

// ---- Recent files ----

void TMainForm::UpdateRecentMenu()
{
    // Wired to the recent-files unit when it lands.
}

void TMainForm::UpdateRecentFile(const GString& /*path*/)
{
    // Wired to the recent-files unit when it lands.
}

void TMainForm::RecentFileClick(TObject* /*sender*/)
{
    // Wired to the recent-files unit when it lands.
}
