// The end of the main window: every picture window must agree, then the settings and the usage
// log are written and a template-editor host learns that the program ends.
#include "app/MainForm.h"

#include <memory>

#include "app/Config.h"
#include "app/Core.h"
#include "app/GcPictureFramePanel.h"
#include "app/PicFrame.h"
#include "app/UserLogSrv.h"
#include "controls/PreviewBoxEx3.h"
#include "document/EditorPictures.h"
#include "libs/GCL/GIniFile.h"
#include "kit/GcStatusBar.h"

bool TMainForm::MayClose()
{
    // After the end of the session the unsaved pictures are kept already: nothing is asked.
    if (m_sessionEnded) {
        m_closeAgreed = true;
        return true;
    }
    if (FramePanel) {
        // Each window asks about its own unsaved picture; the first refusal keeps the program.
        for (TPicFrame* frame : std::vector<TPicFrame*>(FramePanel->GetActivationOrder()))
            if (!frame->MayClose())
                return false;
    }
    m_closeAgreed = true;
    return true;
}

namespace {

MainWindowFacts FactsOfClose(TMainForm& form)
{
    MainWindowFacts facts;
    facts.left = form.Left();
    facts.top = form.Top();
    facts.width = form.Width();
    facts.height = form.Height();
    facts.maximized = form.GetWindowState() == SkinForm::StateMaximized;
    // Without a news panel or its host the stored item states stay.
    facts.newsItemStates = form.GetNewsItemStates();
    ToolModeSrv* tools = TheCore ? TheCore->GetToolModeSrv() : nullptr;
    if (ToolMode* current = tools ? tools->GetCurrent() : nullptr)
        facts.currentTool = current->GetID();
    facts.statusBarVisible = form.StatusBar && form.StatusBar->IsVisible();
    facts.singlePreview = TPreviewBoxEx3::GetSinglePreview();
    return facts;
}

} // namespace

void TMainForm::WriteSettingsOfClose()
{
    const MainWindowFacts facts = FactsOfClose(*this);
    // A settings file that cannot be written loses the changes; its old contents stay intact.
    if (const std::unique_ptr<GIniFile> ini(TheCore ? TheCore->GetIniFile() : nullptr); ini)
        WriteConfig(Config, *ini, facts);
    if (UserLogSrv* log = TheCore ? TheCore->GetUserLogSrv() : nullptr) {
        log->Set("ProgramWinMaximized", facts.maximized ? 1 : 0);
        log->Set("StatusBarEnabled", facts.statusBarVisible ? 1 : 0);
        log->Save();
    }
}

void TMainForm::FormClose(TObject*, TCloseAction& action)
{
    // The system's close message arrives without the windows having been asked.
    if (!m_closeAgreed && !MayClose()) {
        action = caNone;
        return;
    }
    m_closeAgreed = false;
    WriteSettingsOfClose();
    // Ended by the user, every window having agreed: no work is left to bring back (after the end
    // of the session the kept files are what the next start brings back).
    if (!m_sessionEnded) {
        while (!m_keptPictureFiles.empty())
            ForgetKeptPicture(m_keptPictureFiles.back().picture);
    }
    // The application's main form ends the program; a window made outside it (tests) is only
    // hidden, since its maker deletes it.
    if (Application && Application->MainForm() == this)
        action = caFree;
    if (m_hostToldClosing || !FramePanel)
        return;
    for (TPicFrame* frame : FramePanel->GetFrames()) {
        auto* editor = dynamic_cast<LW::TemplateEditorPicture*>(frame->GetPicture());
        if (editor && editor->GetHostWindow()) {
            editor->SendClosing();
            m_hostToldClosing = true;
            return;
        }
    }
}
