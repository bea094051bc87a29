// The fixture of the batch dialog tests: the window system reset around each test on the manual
// clock, the run fixture's services, and a fake host with a small Effects menu (ampersands,
// sub-menus, three separators), a settings file in the test's folder and recorded usage counts.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "browser/BatchDialog.h"
#include "browser/BrowserHost.h"
#include "platform/vcl/Menus.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinShellDialog.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/browser/BatchRunTestSupport.h"

namespace batchtest {

class FakeBrowserHost : public BrowserHost {
public:
    FakeBrowserHost() : menu(std::make_unique<TMenuItem>(nullptr)) {}
    TMenuItem* GetEffectsMenu() override { return menu.get(); }
    void BringMainWindowToTop() override { ++broughtToTop; }
    GString FormatWithTitle(int id) override { return LoadGStr(id).Replace("%s", "Testprogramma"); }
    std::unique_ptr<GIniFile> OpenIniFile() override { return std::make_unique<GIniFile>(iniFile); }
    GFileName GetProgramFolder() override { return programFolder; }
    GFileName GetUserFolder() override { return userFolder; }
    GFileName GetFrontPictureFolder() override { return frontPictureFolder; }
    void CountUsage(const GString& counter) override { ++counts[counter.c_str()]; }

    // Adds an item under parent; tag 0 for a group or separator.
    TMenuItem* Item(TMenuItem* parent, const char* caption, int tag = 0)
    {
        auto* item = new TMenuItem(nullptr);
        item->SetCaption(caption);
        item->SetTag(tag);
        parent->Add(item);
        return item;
    }

    std::unique_ptr<TMenuItem> menu;
    GFileName iniFile;
    GFileName programFolder;
    GFileName userFolder;
    GFileName frontPictureFolder;
    int broughtToTop = 0;
    std::map<std::string, int> counts;
};

class BatchDialogTest : public BatchFolderTest {
protected:
    BatchDialogTest() : BatchFolderTest("batch-dialog") {}
    void SetUp() override
    {
        BatchFolderTest::SetUp();
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::ResetInputState();
        lwplatform::test::UseManualClock();
        host.iniFile = GFileName(Win("settings.ini").c_str());
        host.programFolder = GFileName(Win("prog\\").c_str());
        host.userFolder = GFileName(Win("user\\").c_str());
        // The Effects menu: a repeat item, two groups before the first separator, a plug-in group
        // after the third.
        TMenuItem* m = host.menu.get();
        host.Item(m, "&Herhalen", 0);
        TMenuItem* colour = host.Item(m, "&Kleur");
        host.Item(colour, "T&int", kTint);
        host.Item(colour, "Zonder record", kNoRecord);
        TMenuItem* empty = host.Item(m, "Leeg");
        host.Item(empty, "Ook zonder", kNoRecord);
        host.Item(m, "-");
        TMenuItem* shapes = host.Item(m, "&Vormen && lijnen");
        TMenuItem* deeper = host.Item(shapes, "Dieper");
        host.Item(deeper, "Twee &getallen", kTwoNumbers);
        host.Item(shapes, "Tekst", kText);
        host.Item(m, "-");
        TMenuItem* flat = host.Item(m, "Plat");
        host.Item(flat, "Leeg effect", kNoEntries);
        host.Item(m, "-");
        TMenuItem* plugins = host.Item(m, "Plug-ins");
        host.Item(plugins, "Nooit", kThreeAndSwitch);
    }
    void TearDown() override
    {
        lwplatform::SetMessageBoxHook({});
        lwplatform::SetFolderDialogHook({});
        lwplatform::test::SetModalIdleHook({});
        lwplatform::test::ResetWindowSystem();
        lwplatform::test::ResetInputState();
        lwplatform::test::UseRealClock();
        BatchFolderTest::TearDown();
    }

    // The tree's node with that text (depth first), or null.
    static TTreeNode* NodeOf(TBatchDialog& d, const char* text)
    {
        for (int i = 0; i < d.ActionTree->Items()->Count(); ++i) {
            TTreeNode* n = d.ActionTree->Items()->Item(i);
            if (n->Text() == text)
                return n;
        }
        return nullptr;
    }
    static std::vector<std::string> Lines(TStrings* s)
    {
        std::vector<std::string> out;
        for (int i = 0; i < s->Count(); ++i)
            out.emplace_back(s->Strings(i).c_str());
        return out;
    }
    // The dialog's run window while it is open.
    static TBatchStatusDialog* RunWindowOf(TBatchDialog& d)
    {
        for (int i = 0; i < d.ComponentCount(); ++i)
            if (auto* s = dynamic_cast<TBatchStatusDialog*>(d.Components(i)))
                return s;
        return nullptr;
    }

    FakeBrowserHost host;
};

} // namespace batchtest
