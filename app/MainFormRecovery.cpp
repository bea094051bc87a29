// The end of the desktop session with unsaved pictures, and their return at the next start.
#include "app/MainForm.h"

#include "app/GcPictureFramePanel.h"
#include "app/PicFrame.h"
#include "app/Recovery.h"
#include "document/Picture.h"
#include "platform/win32/WinFile.h"

#include <cstdio>
#include <memory>
#include <vector>

void TMainForm::OnEndSession()
{
    if (m_sessionEnded)
        return;
    m_sessionEnded = true;
    int index = 0;
    if (FramePanel) {
        for (TPicFrame* frame : std::vector<TPicFrame*>(FramePanel->GetFrames())) {
            const LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
            // Plain pictures only: a host program's picture or layout goes back to its host.
            if (!picture || picture->GetKind() != 0 || !picture->IsModified())
                continue;
            const bool kept = Recovery::Keep(*picture, ++index);
            std::fprintf(stderr, kept ? "lumidarwell: the unsaved picture %s is kept for the next start\n"
                                      : "lumidarwell: the unsaved picture %s could not be kept\n",
                         picture->GetFileName().c_str());
        }
    }
    // The settings stay as the last close wrote them, as at any end without a close.
}

void TMainForm::RestoreKeptPictures()
{
    for (const GFileName& file : Recovery::Waiting()) {
        std::unique_ptr<LW::Picture> picture = Recovery::Restore(file);
        if (picture && AddPictureWindow(picture.get())) {
            picture.release();
        } else {
            std::fprintf(stderr, "lumidarwell: the kept picture %s could not be read back\n", file.c_str());
        }
        // Open again, unsaved, the picture is the user's as before; a file that cannot be read
        // back would fail the same way at every start.
        ::DeleteFileA(file.c_str());
    }
}
