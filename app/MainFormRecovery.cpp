// The end of the desktop session with unsaved pictures, and their return at the next start.
#include "app/MainForm.h"

#include "app/GcPictureFramePanel.h"
#include "app/PicFrame.h"
#include "app/Recovery.h"
#include "document/Picture.h"
#include "libs/GCL/GResource.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// "The unsaved work of … came back …": the names of the pictures, one a line.
constexpr int kStrPicturesRecovered = 50771;

} // namespace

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
            // The new file holds the picture as it is now; the file it came from (a crash before,
            // and no save since) is older. One that could not be kept anew keeps the older one.
            if (kept)
                ForgetKeptPicture(picture);
        }
    }
    // The settings stay as the last close wrote them, as at any end without a close.
}

void TMainForm::RestoreKeptPictures()
{
    GString names;
    for (const GFileName& file : Recovery::Waiting()) {
        std::unique_ptr<LW::Picture> picture = Recovery::Restore(file);
        const LW::Picture* shown = picture.get();
        if (picture && AddPictureWindow(picture.get())) {
            picture.release();
            // The file stays until the picture is saved, closed or the program ends as the user
            // ends it: a crash before that would otherwise lose the work for good.
            m_keptPictureFiles.push_back(KeptPictureFile{shown, file});
            if (!names.IsEmpty())
                names += "\n";
            names += lwplatform::DisplayPath(shown->GetFileName().c_str()).c_str();
        } else {
            std::fprintf(stderr, "lumidarwell: the kept picture %s could not be read back\n", file.c_str());
            // A file that cannot be read back would fail the same way at every start.
            ::DeleteFileA(file.c_str());
        }
    }
    if (names.IsEmpty())
        return;
    // Told once the window shows, after the start's own work.
    GString text;
    text.Format(LoadGStr(kStrPicturesRecovered).c_str(), names.c_str());
    ShowBusyBoxLater(text, true);
}

void TMainForm::ForgetKeptPicture(const LW::Picture* picture)
{
    if (!picture)
        return;
    const auto kept = std::find_if(m_keptPictureFiles.begin(), m_keptPictureFiles.end(),
                                   [picture](const KeptPictureFile& entry) { return entry.picture == picture; });
    if (kept == m_keptPictureFiles.end())
        return;
    ::DeleteFileA(kept->file.c_str());
    m_keptPictureFiles.erase(kept);
}
