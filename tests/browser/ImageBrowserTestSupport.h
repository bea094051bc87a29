// The image browser's test fixture: the file list's picture folder, the program's skins, a fake
// host over a settings file and a program folder of the test, and the browser made on demand.
#pragma once

#include "browser/AlbumTree.h"
#include "browser/BrowserHost.h"
#include "browser/ImageBrowser.h"
#include "imageio/DescriptION.h"
#include "kit/GcButton.h"
#include "kit/GcToolBar.h"
#include "libs/GCL/GResource.h"
#include "kit/SkinSrv.h"
#include "kit/TDirTree.h"
#include "platform/vcl/Menus.h"
#include "platform/win32/WinMenu.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/browser/FileListViewTestSupport.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Stands in for the main program around the browser and gives the browser tests their common
// set-up. The fake host answers the browser's questions from plain fields and records its
// requests, such as files opened or printed, for a test to check afterwards. The fixture points
// those fields at a temporary folder in SetUp; a test may put settings and albums there, and Make
// or MakeShown then builds the browser on the host. Settings have to be written before that,
// because construction reads them, and destroying the browser writes them back to the same file.
class ImageBrowserFakeHost final : public BrowserHost {
public:
    TMenuItem* GetEffectsMenu() override { return nullptr; }
    void BringMainWindowToTop() override {}
    GString FormatWithTitle(int id) override { return LoadGStr(id); }
    // The caller owns a new object on the same path each time, so a test reading through Ini()
    // sees the file the browser wrote.
    std::unique_ptr<GIniFile> OpenIniFile() override { return std::make_unique<GIniFile>(iniFile); }
    GFileName GetProgramFolder() override { return programFolder; }
    GFileName GetUserFolder() override { return userFolder; }
    GFileName GetFrontPictureFolder() override { return frontPictureFolder; }
    void CountUsage(const GString& counter) override { ++counts[counter.c_str()]; }
    void SetBrowserShown(bool shown) override { shownRecords.push_back(shown); }
    // Red 0x30, green 0x60, blue 0x90: three different values, so swapped channels would show. A
    // TColor keeps blue in the high byte, which makes this 0x906030.
    GColor PanelColor() override { return GColor(0x30, 0x60, 0x90, 0xFF); }
    void OpenPictureFile(const GFileName& path) override { opened.emplace_back(path.c_str()); }
    void PrintFiles(const std::vector<GString>& paths) override
    {
        // One entry for each call, so a call with no paths still leaves an empty list and the
        // calls can be counted.
        printed.emplace_back();
        for (const GString& p : paths)
            printed.back().emplace_back(p.c_str());
    }
    void RunSlideshow(const std::vector<GString>& paths, int display, int intervalMs, bool loop) override
    {
        slideshows.emplace_back();
        for (const GString& p : paths)
            slideshows.back().emplace_back(p.c_str());
        // Holds the last call only, with loop as 1 or 0, while the path lists in slideshows pile
        // up.
        slideshowSettings = {display, intervalMs, loop ? 1 : 0};
    }

    std::vector<std::string> opened;
    std::vector<std::vector<std::string>> printed;
    std::vector<std::vector<std::string>> slideshows;
    std::vector<int> slideshowSettings;
    GFileName iniFile;
    GFileName programFolder;
    // The user's own folder of the program (the albums live in its "albums").
    GFileName userFolder;
    GFileName frontPictureFolder;
    std::map<std::string, int> counts;
    std::vector<bool> shownRecords;
};

class ImageBrowserTest : public FileListViewTest {
protected:
    void SetUp() override
    {
        FileListViewTest::SetUp();
        SetSkinSrv(&ProgramSkins());
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a literal.
        char name[] = "/tmp/lw-browser-prog-XXXXXX";
        programHost = mkdtemp(name);
        browserHost.programFolder = GFileName((lwplatform::FromHostPath(programHost) + "\\").c_str());
        browserHost.iniFile = GFileName(lwplatform::FromHostPath(programHost + "/settings.ini").c_str());
        // Only "user" is made here; its "albums" is left out so that a test can see the browser
        // make it.
        std::filesystem::create_directories(programHost + "/user");
        browserHost.userFolder = GFileName((lwplatform::FromHostPath(programHost + "/user") + "\\").c_str());
    }
    void TearDown() override
    {
        // The browser goes first: its destructor still writes the settings file, which lies in the
        // folder removed below.
        browser.reset();
        lwplatform::SetPopupMenuHook({});
        SetSkinSrv(nullptr);
        std::filesystem::remove_all(programHost);
        FileListViewTest::TearDown();
    }
    // The settings file's text (sections and keys) before the browser reads it.
    void WriteSettings(const std::string& text) { std::ofstream(programHost + "/settings.ini") << text; }
    std::string SettingsText() const
    {
        std::ifstream in(programHost + "/settings.ini");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::unique_ptr<GIniFile> Ini() { return browserHost.OpenIniFile(); }
    TImageBrowser& Make()
    {
        // The new browser is built before the assignment destroys the old one, which would then
        // write its settings after the new one had read them. A test that makes a second browser
        // therefore resets the first.
        browser = std::make_unique<TImageBrowser>(nullptr, browserHost);
        PumpMessages();
        return *browser;
    }
    TImageBrowser& MakeShown()
    {
        Make();
        browser->Show();
        PumpMessages();
        return *browser;
    }
    // Lists the test folder (pictures, text files, sub-folders) in folder mode.
    void ShowTestFolder()
    {
        browser->DirTree()->SelectPath(folder);
        PumpMessages();
    }
    TListItem* ItemNamed(const std::string& name) const
    {
        TFileListView* list = browser->FileViewer();
        for (int i = 0; i < list->Items()->Count(); ++i)
            if (TFileListView::DescOf(list->Items()->Item(i))->GetDisplayName() == name.c_str())
                return list->Items()->Item(i);
        return nullptr;
    }
    // Selects exactly the named items (the first one focused) and reports the change as the list does.
    void Select(const std::vector<std::string>& names)
    {
        TFileListView* list = browser->FileViewer();
        for (int i = 0; i < list->Items()->Count(); ++i) {
            list->Items()->Item(i)->SetSelected(false);
            list->Items()->Item(i)->SetFocused(false);
        }
        for (std::size_t n = 0; n < names.size(); ++n) {
            TListItem* item = ItemNamed(names[n]);
            // A failed ASSERT leaves only this helper, so the test goes on without the change
            // being reported to the window.
            ASSERT_NE(item, nullptr) << names[n];
            item->SetSelected(true);
            if (n == 0)
                item->SetFocused(true);
        }
        PumpMessages();
        browser->FileViewerChange(list, nullptr, ctState);
    }
    std::string Panel(int index) const { return browser->StatusBar->Panels()->Items(index)->Text().c_str(); }
    int PanelWidth(int index) const { return browser->StatusBar->Panels()->Items(index)->Width(); }
    bool Enabled(TImageBrowser::Button b) const { return browser->GetButton(b)->IsEnabled(); }
    std::string Title() const { return browser->GetCaption().c_str(); }
    // The user's albums folder (host form), where the browser keeps the albums the user makes.
    std::string AlbumsHost() const { return programHost + "/user/albums"; }
    // An album file in the user's albums folder (host path relative to it) listing the given host
    // paths.
    std::string WriteAlbum(const std::string& relative, const std::vector<std::string>& hostPictures)
    {
        const std::string path = AlbumsHost() + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::vector<std::string> paths;
        for (const std::string& picture : hostPictures)
            paths.push_back(lwplatform::FromHostPath(picture));
        // The temporary stream is closed at the end of the statement, so the album is complete on
        // disk when its path is returned in the program's form.
        std::ofstream(path, std::ios::binary) << Album::FormatText(paths);
        return lwplatform::FromHostPath(path);
    }
    void ShowAlbumsTab()
    {
        browser->TreePage->SetActivePage(browser->TabSheet2);
        // The handler is called by hand, as a VCL page control raises no OnChange for a page set
        // from code.
        browser->TreePageChange(browser->TreePage);
        PumpMessages();
    }

    ImageBrowserFakeHost browserHost;
    std::string programHost;
    std::unique_ptr<TImageBrowser> browser;
};

} // namespace
