// The main window's news panel: made from "Install.cfg" and the stored item states, placed right of
// the toolbar buttons, and the two requests the panel makes of the main window.
#include "app/MainForm.h"

#include <memory>

#include "app/Config.h"
#include "app/Core.h"
#include "app/GcNFC.h"
#include "app/HelpTopics.h"
#include "libs/GCL/GIniFile.h"
#include "kit/GcPanel.h"
#include "platform/win32/WinFile.h"

namespace {

constexpr const char* kProductPath = "/foto/wl/std";

} // namespace

// The panel's requests, answered by the main window.
class TMainForm::NewsListener final : public NFCListener {
public:
    explicit NewsListener(TMainForm& form) : m_form(form) {}
    // The news centre's own page, beside the news centre while it shows.
    void OnHelp() override
    {
        const HWND centre = m_form.NewsPanel ? m_form.NewsPanel->ShownNewsCentre() : nullptr;
        m_form.ShowHelpTarget({GString(LW::HelpPageOfWindow(LW::kNewsCentreTopic, "").c_str()),
                               centre ? centre : m_form.Handle()});
    }
    // The same hand-off as the Help menu's update item.
    void OnAutoUpdate() override { m_form.OnAutoUpdateClick(); }

private:
    TMainForm& m_form;
};

NFCListener& TMainForm::GetNewsListener()
{
    if (!m_newsListener)
        m_newsListener = std::make_unique<NewsListener>(*this);
    return *m_newsListener;
}

bool TMainForm::CreateNewsPanel()
{
    if (NewsPanel)
        return true;
    GString feedUrl;
    GString installDate;
    if (const std::unique_ptr<GIniFile> install{TheCore ? TheCore->GetInstallCfg() : nullptr}) {
        feedUrl = install->ReadString("Web", "NewsFeedURL", "");
        installDate = install->ReadString("Install", "InstallDate", "");
    }
    NewsPanel = new GcNFC(nullptr, feedUrl, installDate, kProductPath, &GetNewsListener());
    NewsPanel->SetVisible(Config.showNewsCenter);
    NewsPanel->SetParent(MainToolBarPanel);

    GString itemStates;
    if (const std::unique_ptr<GIniFile> ini{TheCore ? TheCore->GetIniFile() : nullptr})
        itemStates = ini->ReadString("NFC", "ItemStates", "");
    // A missing or failing news host leaves an empty panel; the program carries on without it.
    NewsPanel->Init(itemStates);
    MainToolBarPanel->SetNewsComponent(NewsPanel);
    // A picture of the host's own skin missing or damaged is a damaged installation, told as a
    // damaged skin picture of the program is; at the start it ends the start.
    const GFileName failed(NewsPanel->GetFailedPicture());
    if (failed.IsEmpty())
        return true;
    Core::TellDamagedSkinFile(failed.GetName(), GFileName(failed.GetPath()),
                              GetFileAttributesA(failed.c_str()) == INVALID_FILE_ATTRIBUTES);
    return false;
}

void TMainForm::EndDamagedStart()
{
    Core::MarkStartFailed();
    // Unsaved pictures already open (kept over a crash) are kept again, as at the end of a
    // session, and nothing asks.
    OnEndSession();
    CloseWindow();
}

void TMainForm::DeleteNewsPanel()
{
    if (!NewsPanel)
        return;
    if (MainToolBarPanel)
        MainToolBarPanel->SetNewsComponent(nullptr);
    delete NewsPanel;
    NewsPanel = nullptr;
}

std::optional<GString> TMainForm::GetNewsItemStates() const
{
    if (!NewsPanel || !NewsPanel->HasHost())
        return std::nullopt;
    return NewsPanel->GetItemStates();
}
