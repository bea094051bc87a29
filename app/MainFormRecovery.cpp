// The end of the desktop session with unsaved pictures, and their return at the next start.
#include "app/MainForm.h"

#include "app/GcPictureFramePanel.h"
#include "app/PicFrame.h"
#include "app/Recovery.h"
#include "document/Picture.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GStoreFile.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// "The unsaved work of … came back …": the names of the pictures, one a line.
constexpr int kStrPicturesRecovered = 50771;
// A picture whose kept file cannot be read now (it stays for the next start).
constexpr int kStrRecoveryNotNow = 50945;
// A picture whose kept file is damaged (set aside under a name of its own).
constexpr int kStrRecoveryDamaged = 50946;
// A picture that came back in an older state: its later work could not be kept.
constexpr int kStrRecoveryOlder = 50947;

// The picture a kept file holds, as the user's system names it; the file itself without a name.
GString ShownNameOfRecovery(const GFileName& file)
{
    const GString stored = Recovery::StoredName(file);
    return GString(lwplatform::DisplayPath(stored.IsEmpty() ? file.c_str() : stored.c_str()).c_str());
}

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
            // and no save since) is older. One that could not be kept anew keeps the older one,
            // marked so that the next start says the later work is lost.
            if (kept) {
                ForgetKeptPicture(picture);
            } else {
                for (KeptPictureFile& entry : m_keptPictureFiles)
                    if (entry.picture == picture)
                        entry.file = Recovery::MarkOlder(entry.file);
            }
        }
    }
    // The settings stay as the last close wrote them, as at any end without a close.
}

void TMainForm::RestoreKeptPictures()
{
    GString names;
    std::vector<GString> told;
    bool allBack = true;
    for (const GFileName& file : Recovery::Waiting()) {
        Recovery::RestoreFault fault = Recovery::RestoreFault::None;
        std::unique_ptr<LW::Picture> picture = Recovery::Restore(file, &fault);
        const LW::Picture* shown = picture.get();
        if (picture && AddPictureWindow(picture.get())) {
            picture.release();
            // The file stays until the picture is saved, closed or the program ends as the user
            // ends it: a crash before that would otherwise lose the work for good.
            m_keptPictureFiles.push_back(KeptPictureFile{shown, file});
            const GString name(lwplatform::DisplayPath(shown->GetFileName().c_str()).c_str());
            if (Recovery::IsOlder(file)) {
                GString text;
                text.Format(LoadGStr(kStrRecoveryOlder).c_str(), name.c_str());
                told.push_back(text);
            }
            if (!names.IsEmpty())
                names += "\n";
            names += name;
            continue;
        }
        picture.reset();
        allBack = false;
        std::fprintf(stderr, "lumidarwell: the kept picture %s could not be read back\n", file.c_str());
        GString text;
        if (fault == Recovery::RestoreFault::Damaged) {
            // It never will be: set aside under a name of its own (no later start tries it again),
            // never deleted.
            std::string aside;
            const std::string host = lwplatform::ToHostPath(file.c_str());
            if (!GSetHostFileAside(host, &aside))
                aside = host;
            text.Format(LoadGStr(kStrRecoveryDamaged).c_str(), ShownNameOfRecovery(file).c_str(), aside.c_str());
        } else {
            // Memory that is short now, a passing fault of the disk: the next start tries again.
            text.Format(LoadGStr(kStrRecoveryNotNow).c_str(), ShownNameOfRecovery(file).c_str(),
                        lwplatform::DisplayPath(file.c_str()).c_str());
        }
        told.push_back(text);
    }
    if (!names.IsEmpty()) {
        GString text;
        text.Format(LoadGStr(kStrPicturesRecovered).c_str(), names.c_str());
        told.insert(told.begin(), text);
    }
    if (told.empty())
        return;
    // Told once the window shows, after the start's own work: one box.
    GString all;
    for (const GString& text : told) {
        if (!all.IsEmpty())
            all += "\n\n";
        all += text;
    }
    ShowBusyBoxLater(all, allBack);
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
