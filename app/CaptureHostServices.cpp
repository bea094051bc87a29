/*
 * Lets the capture code reach the main window through one static CaptureHost object. Each call
 * that needs the window looks it up afresh, so the host may stay installed while no window exists.
 * InstallCaptureHost registers the object and UninstallCaptureHost withdraws it.
 */
#include "app/CaptureHostServices.h"

#include "app/Core.h"
#include "app/MainForm.h"
#include "platform/vcl/Menus.h"
#include "platform/win32/WinCapture.h"
#include "platform/win32/WinUser.h"
#include "capture/CaptureHost.h"

#include <string>

namespace {

class MainFormCaptureHost final : public CaptureHost {
public:
    void SaveCapture(LW::Picture* picture, GImageFormat format, const GString& folder) override
    {
        if (TMainForm* window = GetMainWindow())
            window->SaveCapture(window, picture, format, folder);
    }
    void AddCapturedPicture(LW::Picture* picture, bool bringToFront) override
    {
        TMainForm* window = GetMainWindow();
        if (!window) {
            // With no window to pass the picture to, it is deleted here.
            delete picture;
            return;
        }
        window->AddCapturedPicture(picture, bringToFront);
    }
    HWND MainWindowHandle() const override
    {
        TMainForm* window = GetMainWindow();
        return window ? window->Handle() : nullptr;
    }
    GString ProgramTitle() const override { return Core::GetProgramTitle(false, false); }
    GFileName SettingsIniFile() const override { return Core::GetIniFileName(); }
    // Gives the caption of the menu command that a key combination would trigger, or an empty
    // string if there is none. The key goes in the low byte and the modifiers in the high bits, so
    // Ctrl+S (0x53) becomes 0x4053, the form menu items store.
    GString CommandOnKey(UINT modifiers, UINT virtualKey) const override
    {
        TMainForm* window = GetMainWindow();
        if (!window)
            return GString();
        // Alt+F4 closes the main window, as the File menu's last command does.
        const bool closeKey = modifiers == MOD_ALT && virtualKey == VK_F4;
        TShortCut wanted = static_cast<TShortCut>(virtualKey & 0xFF);
        if (modifiers & MOD_ALT)
            wanted |= scAlt;
        if (modifiers & MOD_CONTROL)
            wanted |= scCtrl;
        if (modifiers & MOD_SHIFT)
            wanted |= scShift;
        const TMenuItem* found = closeKey ? window->FindMenuItem("FileExitItem") : nullptr;
        // The menus hang from the menu bar's buttons once the bar is built.
        for (int i = 0; !found && i < window->GetMenuBarButtonCount(); ++i)
            found = FindShortCutOfCaptureHost(window->GetMenuBarItem(i), wanted);
        return found ? CaptionOfCaptureHost(*found) : GString();
    }

private:
    // Searches depth first, an item before its submenu, so the first match in menu order wins. A
    // null parent yields null.
    static const TMenuItem* FindShortCutOfCaptureHost(const TMenuItem* parent, TShortCut wanted)
    {
        for (int i = 0; parent && i < parent->Count(); ++i) {
            const TMenuItem* item = parent->Items(i);
            if (item->ShortCut() == wanted)
                return item;
            if (const TMenuItem* inner = FindShortCutOfCaptureHost(item, wanted))
                return inner;
        }
        return nullptr;
    }
    // The caption as the menu shows it: the key markers "&" gone, "&&" one ampersand.
    static GString CaptionOfCaptureHost(const TMenuItem& item)
    {
        const std::string caption = item.Caption().c_str();
        std::string shown;
        for (std::size_t i = 0; i < caption.size(); ++i) {
            // "Save && E&xit" becomes "Save & Exit": a marker is skipped and the character after
            // it copied unseen, even another "&". A lone "&" at the very end is kept.
            if (caption[i] == '&' && i + 1 < caption.size())
                ++i;
            shown += caption[i];
        }
        return GString(shown.c_str());
    }
};

MainFormCaptureHost g_mainFormCaptureHost;

} // namespace

void InstallCaptureHost()
{
    SetCaptureHost(&g_mainFormCaptureHost);
}

void UninstallCaptureHost()
{
    // Another host installed in the meantime is left in place.
    if (GetCaptureHost() == &g_mainFormCaptureHost)
        SetCaptureHost(nullptr);
}
