// The image selector offscreen: the folder page (listing, adding by button, double click and drag
// from the source list only, removing by button and the Delete key), the title texts, page
// switching, the recursive search on a generated tree (case-blind part of a name, sub-folders only
// with the box, the 1000 limit, a link loop, "Stop" waiting as a click while folders without
// matches are walked), the recent lists in the settings file, the sort menu, the clipboard copy and
// StartFolder after modal runs ended by OK and Cancel.
#include "browser/FileListView.h"
#include "browser/ImageSelector.h"
#include "document/GImageFormat.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "kit/GcButton.h"
#include "kit/TDirTree.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinPath.h"
#include "tests/GUI/KitTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

// The tests drive an offscreen image selector against pictures generated in a temporary folder of
// their own. SetUp builds that folder in its host and Windows spellings, and SavePicture fills it.
// Make then creates and shows the selector, and Search, SelectRows and ClickButton work its
// controls. The tests read the results back from the lists, the caption, the settings file, the
// clipboard or the recorded message texts. Pictures have to be saved before the listing or search
// that should find them, and destroying the selector is what puts the recent lists and the
// sub-folder switch in the settings file.
class ImageSelectorTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        SetCurrentLoaderSrv(&service);
        // mkdtemp overwrites the X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/lw-imgsel-XXXXXX";
        host = mkdtemp(name);
        // Both spellings are kept because files are created through the host path, while the
        // selector takes and returns Windows paths with backslashes.
        folder = lwplatform::FromHostPath(host);
        ini = folder + "\\settings.ini";
        // StartFolder is static and outlives a selector, so a value left by an earlier test would
        // otherwise leak into this one.
        TImageSelector::StartFolder.clear();
        // Message boxes are answered with OK at once and their texts kept, so a test can check
        // both that a message came and that none did. The hook captures this fixture and has to be
        // taken out again in TearDown.
        lwplatform::SetMessageBoxHook([this](const lwplatform::MessageBoxRequest& request) {
            messages.push_back(request.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The selector goes first: its destruction still writes the settings file, which lies in
        // the folder removed below, and the loader service and hooks are still in place for it.
        selector.reset();
        lwplatform::SetMessageBoxHook({});
        lwplatform::test::SetModalIdleHook({});
        lwplatform::test::ResetClipboard();
        SetCurrentLoaderSrv(nullptr);
        std::filesystem::remove_all(host);
        KitTest::TearDown();
    }
    // A small picture written by the program's codec at a host path below the test folder.
    void SavePicture(const std::string& relative, GImageFormat format = ImageFormatBMP)
    {
        // Parent folders are made on demand, so a test can name a picture in a nested folder
        // directly.
        std::filesystem::create_directories(std::filesystem::path(host + "/" + relative).parent_path());
        LW::Picture picture(GSize(8, 6));
        std::uint32_t* bits = picture.GetBackground()->GetPixMap()->GetBits();
        // 8 by 6 pixels make the 48 values filled here; a change of the picture size has to change
        // this count too.
        std::fill(bits, bits + 48, 0xFF3080C0u);
        // The relative name comes with forward slashes for the host; "sub/deeper/x.bmp" becomes
        // "sub\deeper\x.bmp" below the Windows folder.
        std::string windows = folder + "\\" + relative;
        std::replace(windows.begin(), windows.end(), '/', '\\');
        // A fatal assertion leaves only this helper: the test is marked as failed but its body
        // runs on.
        ASSERT_EQ(service.Save(GFileName(windows.c_str()), picture, format, nullptr), 0) << relative;
    }
    // The returned reference is good until the selector is reset or replaced. Calling this while
    // one still exists builds the new selector before the old one is destroyed, so a test needing
    // a second one resets the first itself.
    TImageSelector& Make(const std::string& start = "")
    {
        selector = std::make_unique<TImageSelector>(nullptr, start,
                                                    [this] { return std::make_unique<GIniFile>(GFileName(ini.c_str())); });
        selector->Show();
        PumpMessages();
        return *selector;
    }
    // Runs a search on the search page.
    void Search(const std::string& name, const std::string& in, bool subfolders)
    {
        // The page is switched only when needed, so a repeated search starts with the earlier
        // results still listed and also shows that starting a search drops them.
        if (selector->PageControl->ActivePage() != selector->SearchSheet)
            selector->ShowSearchPage();
        selector->NameBox->SetText(name.c_str());
        selector->FolderList->SetText(in.c_str());
        selector->SubfolderBox->SetChecked(subfolders);
        selector->StartSearch();
        PumpMessages();
    }
    // A set ignores the order of the rows and hides repeated names, so tests that care about
    // duplicates count the album's paths as well.
    std::set<std::string> Found() const
    {
        std::set<std::string> names;
        for (int i = 0; i < selector->DirView->Items()->Count(); ++i)
            names.insert(TFileListView::DescOf(selector->DirView->Items()->Item(i))->GetDisplayName().c_str());
        return names;
    }
    std::string Caption() const { return selector->GetCaption().c_str(); }
    void SelectRows(TFileListView* view, std::initializer_list<int> rows)
    {
        // Selecting an item adds to the selection, so the old one is cleared first; the messages
        // are then pumped so that buttons and caption follow before the test looks at them.
        view->SetSelected(nullptr);
        for (int row : rows)
            view->Items()->Item(row)->SetSelected(true);
        PumpMessages();
    }
    void ClickButton(TImageSelector::Button b)
    {
        ClickLeft(*selector->GetButton(b), GPoint(5, 5));
        SeparateClicks();
    }

    LoaderSrv service;
    std::string host;
    std::string folder;
    std::string ini;
    std::vector<std::string> messages;
    // Declared last, so it would be destroyed before the strings above, which its settings factory
    // reads through the fixture.
    std::unique_ptr<TImageSelector> selector;
};

TEST(ImageSelectorRules, SearchPatternAndRecentLists)
{
    // A star is added at each end that has none: "a*" gains one in front, "*.jp" one behind. A
    // lone "*" counts for both ends and stays single.
    struct Case {
        const char* typed;
        const char* pattern;
    } const cases[] = {{"", "*"}, {"vak", "*vak*"}, {"*.jp", "*.jp*"}, {"a*", "*a*"}, {"*b", "*b*"}, {"*", "*"},
                       {"*x*", "*x*"}};
    for (const Case& c : cases)
        EXPECT_EQ(ImageSearchPattern(c.typed), c.pattern) << c.typed;

    TStringList list;
    // Each new entry goes on top. Of entry0 to entry19 the limit of 16 drops the four oldest,
    // leaving entry19 at index 0 and entry4 at index 15.
    for (int i = 0; i < 20; ++i)
        AddRecentEntry(&list, "entry" + std::to_string(i), TImageSelector::kRecentLimit);
    ASSERT_EQ(list.Count(), 16) << "the oldest go";
    EXPECT_EQ(std::string(list.Strings(0).c_str()), "entry19");
    EXPECT_EQ(std::string(list.Strings(15).c_str()), "entry4");
    // The list still holds entry10 further down; the repeat neither adds a row nor moves the old
    // one to the top.
    AddRecentEntry(&list, "ENTRY10", TImageSelector::kRecentLimit);
    EXPECT_EQ(list.Count(), 16);
    EXPECT_EQ(std::string(list.Strings(0).c_str()), "entry19") << "a name there in other case is not added again";
    AddRecentEntry(&list, "", TImageSelector::kRecentLimit);
    EXPECT_EQ(std::string(list.Strings(0).c_str()), "") << "an empty text is kept like any other";
}

TEST_F(ImageSelectorTest, FolderPageAddsAndRemovesPictures)
{
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        SavePicture(name);
    // The text file and the sub-folder are there to be left out of the listing.
    std::ofstream(host + "/notes.txt") << "text";
    std::filesystem::create_directories(host + "/sub");
    TImageSelector& s = Make(folder);
    EXPECT_EQ(s.GetDirectory(), folder + "\\") << "showing goes to the start folder";
    EXPECT_EQ(Caption(), "Afbeeldingen selecteren... -- " + host + "/a.bmp")
        << "a listing selects its first item, named as the host names it";
    EXPECT_EQ(Found(), (std::set<std::string>{"a.bmp", "b.bmp", "c.bmp"})) << "pictures only, no folders";
    // The listing has selected its first item, and the caption gives the number of pictures only
    // when nothing is selected.
    s.DirView->SetSelected(nullptr);
    s.DirViewChange();
    EXPECT_EQ(Caption(), "Afbeeldingen selecteren... -- 3 afbeeldingen beschikbaar");
    EXPECT_FALSE(s.GetButton(TImageSelector::AddButton)->IsEnabled());
    EXPECT_TRUE(s.GetButton(TImageSelector::AddAllButton)->IsEnabled());
    EXPECT_FALSE(s.GetButton(TImageSelector::RemoveAllButton)->IsEnabled());

    // The popup hides "Kopiëren" with nothing selected.
    s.DirPopupPopup();
    EXPECT_FALSE(s.ClipboardCopyItem->Visible());

    SelectRows(s.DirView, {1});
    EXPECT_EQ(Caption(), "Afbeeldingen selecteren... -- " + host + "/b.bmp");
    EXPECT_TRUE(s.GetButton(TImageSelector::AddButton)->IsEnabled());
    s.DirPopupPopup();
    EXPECT_TRUE(s.ClipboardCopyItem->Visible());
    ClickButton(TImageSelector::AddButton);
    // The chosen files are given as Windows paths, unlike the caption above, which shows the host
    // path.
    EXPECT_EQ(s.ChosenFiles(), (std::vector<std::string>{folder + "\\b.bmp"}));
    EXPECT_EQ(s.DirView->SelCount(), 0) << "adding clears the source selection";
    EXPECT_TRUE(s.GetButton(TImageSelector::RemoveAllButton)->IsEnabled());

    // A double click adds; the same picture added twice is listed once.
    SelectRows(s.DirView, {0, 1});
    // The double click adds the whole selection, a.bmp and b.bmp. b.bmp was chosen before, so one
    // plus two gives two entries, not three.
    s.DirView->OnDblClick(s.DirView);
    EXPECT_EQ(s.ChosenFiles().size(), 2u);
    EXPECT_EQ(s.ImageView->Items()->Count(), 2);

    // Drops are taken from the source list only, and keep its selection.
    bool accept = true;
    // accept starts as true here and as false in the second call, so in both cases the handler has
    // to write its own answer to pass.
    s.ImageView->OnDragOver(s.ImageView, s.ImageView, 0, 0, dsDragMove, accept);
    EXPECT_FALSE(accept);
    s.ImageView->OnDragOver(s.ImageView, s.DirView, 0, 0, dsDragMove, accept);
    EXPECT_TRUE(accept);
    // Row 2 is c.bmp, the one picture not chosen yet, so the drop raises the count from two to
    // three.
    SelectRows(s.DirView, {2});
    s.ImageView->OnDragDrop(s.ImageView, s.DirView, 0, 0);
    EXPECT_EQ(s.ImageView->Items()->Count(), 3);
    EXPECT_EQ(s.DirView->SelCount(), 1);

    // Removing: the button, the Delete key, then all.
    SelectRows(s.ImageView, {0});
    EXPECT_TRUE(s.GetButton(TImageSelector::RemoveButton)->IsEnabled());
    ClickButton(TImageSelector::RemoveButton);
    EXPECT_EQ(s.ImageView->Items()->Count(), 2);
    SelectRows(s.ImageView, {0, 1});
    // 46 is the key code of Delete. The handler is called directly, so the list does not need the
    // keyboard focus.
    WORD key = 46;
    s.ImageView->OnKeyDown(s.ImageView, key, {});
    EXPECT_EQ(s.ImageView->Items()->Count(), 0);
    EXPECT_TRUE(s.ChosenFiles().empty());
    ClickButton(TImageSelector::AddAllButton);
    EXPECT_EQ(s.ChosenFiles().size(), 3u);
    ClickButton(TImageSelector::RemoveAllButton);
    EXPECT_TRUE(s.ChosenFiles().empty());
    EXPECT_FALSE(s.GetButton(TImageSelector::RemoveAllButton)->IsEnabled());
}

TEST_F(ImageSelectorTest, SearchFindsPartOfANameInSubfoldersOnlyWithTheBox)
{
    // Of these pictures only other.bmp lacks the searched part. The rest differ in case, format,
    // depth and place of the match within the name.
    SavePicture("Holiday1.bmp");
    SavePicture("other.bmp");
    SavePicture("sub/HOLIDAY2.png", ImageFormatPNG);
    SavePicture("sub/deeper/myholidayX.bmp");
    // This name matches too, yet it is missing from the results below even with the box checked:
    // the walk passes over a folder whose name starts with a dot.
    SavePicture(".hiddenfolder/holiday3.bmp");
    std::ofstream(host + "/holiday.txt") << "not a picture";
    // A link back to the top: the walk must not follow it.
    std::filesystem::create_directory_symlink(host, host + "/sub/loop");

    TImageSelector& s = Make();
    Search("hOlIdAy", folder, false);
    EXPECT_EQ(Found(), (std::set<std::string>{"Holiday1.bmp"}));
    EXPECT_EQ(Caption(), "Afbeeldingen selecteren... -- 1 afbeeldingen beschikbaar");
    Search("hOlIdAy", folder, true);
    EXPECT_EQ(Found(), (std::set<std::string>{"Holiday1.bmp", "HOLIDAY2.png", "myholidayX.bmp"}));
    // The names are compared as a set, which would hide a picture found twice; the number of paths
    // would not.
    EXPECT_EQ(s.DirView->FAlbum()->Paths()->Count(), 3) << "the link loop added nothing twice";
    EXPECT_TRUE(s.GetButton(TImageSelector::StartButton)->IsEnabled());
    EXPECT_FALSE(s.GetButton(TImageSelector::StopButton)->IsEnabled());
    // The search starts in sub itself with the box off, so neither deeper nor the link is entered.
    Search("", folder + "\\sub", false);
    EXPECT_EQ(Found(), (std::set<std::string>{"HOLIDAY2.png"})) << "an empty name searches everything";
    EXPECT_TRUE(messages.empty());

    // A folder that does not exist: the message, and no search.
    Search("x", folder + "\\missing", true);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], LoadGStr(49373).c_str());
    EXPECT_TRUE(Found().empty());
    EXPECT_TRUE(s.GetButton(TImageSelector::StartButton)->IsEnabled());

    // Recent entries, newest first, each once.
    EXPECT_EQ(s.NameBox->Items()->Count(), 2) << "hOlIdAy and the empty name; the failed start added nothing";
    EXPECT_EQ(std::string(s.NameBox->Items()->Strings(0).c_str()), "");

    // Going to the folder page and back clears the results.
    s.PageControl->SetActivePage(s.DirSheet);
    // The page was set from code, so the change handler is called by hand to do its part of the
    // switch.
    s.PageControlChange();
    s.ShowSearchPage();
    EXPECT_EQ(s.DirView->Items()->Count(), 0);
    EXPECT_EQ(s.DirView->FAlbum()->Paths()->Count(), 0);
}

TEST_F(ImageSelectorTest, TheThousandthPictureEndsTheSearch)
{
    // One picture goes through the codec and the others are plain file copies. The seed counts as
    // a match as well, so there are 1011 pictures, more than the limit.
    SavePicture("seed/p.bmp");
    std::filesystem::create_directories(host + "/many");
    for (int i = 0; i < 1010; ++i)
        std::filesystem::copy_file(host + "/seed/p.bmp", host + "/many/p" + std::to_string(i) + ".bmp",
                                   std::filesystem::copy_options::none);
    TImageSelector& s = Make();
    Search("", folder, true);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], LoadGStr(49469).c_str());
    // The path list and the visible rows are checked separately, as both have to end exactly at
    // the limit.
    EXPECT_EQ(s.DirView->FAlbum()->Paths()->Count(), TImageSelector::kMaxFound);
    EXPECT_EQ(s.DirView->Items()->Count(), TImageSelector::kMaxFound);
}

TEST_F(ImageSelectorTest, StopWaitingAsAClickEndsAWalkThroughFoldersWithoutMatches)
{
    // Each of the 30 folders has an inner one, giving 60 folders without a match for the walk to
    // go through.
    for (int i = 0; i < 30; ++i)
        std::filesystem::create_directories(host + "/empty" + std::to_string(i) + "/inner");
    SavePicture("zz/match.bmp");
    TImageSelector& s = Make();
    // This first run shows that the picture can be reached, so its absence after the click below
    // can only come from stopping.
    Search("match", folder, true);
    ASSERT_EQ(Found(), (std::set<std::string>{"match.bmp"})) << "without a click the walk reaches the picture";

    // The click waits at the screen while the walk runs inside the start button's handler.
    GcButton& stop = *s.GetButton(TImageSelector::StopButton);
    // SearchFolder is called directly further down, without StartSearch, so the button is enabled
    // here by hand to be able to take the click.
    stop.SetEnabled(true);
    const POINT p = ScreenPointOf(stop, GPoint(5, 5));
    lwplatform::InjectMouseMove(p.x, p.y);
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, p.x, p.y);
    // No messages are pumped after this release: the click has to be still waiting when the walk
    // begins, and the walk itself must pick it up.
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, p.x, p.y);
    // Without this the match of the first run would still be listed and the check for an empty
    // result would fail.
    s.DirView->Clear();
    // The pattern is passed ready-made, in the form ImageSearchPattern gives for "match". A result
    // of false reports a stopped walk.
    EXPECT_FALSE(s.SearchFolder("*match*", folder, true)) << "stopped after the first folder";
    EXPECT_TRUE(Found().empty());
    PumpMessages();
}

TEST_F(ImageSelectorTest, RecentListsAndTheSwitchLiveInTheSettings)
{
    {
        // The block ends the life of this settings object before the selector opens the same file.
        GIniFile file{GFileName(ini.c_str())};
        // Entries are separated by commas, and one containing a space stands in quotes.
        file.WriteString("ImgSel", "Folderlist", "C:\\a,\"Z:\\with space\"");
        file.WriteString("ImgSel", "Filterlist", "one,two");
        file.WriteBool("ImgSel", "Subfolders", true);
    }
    SavePicture("pic.bmp");
    TImageSelector& s = Make();
    EXPECT_TRUE(s.SubfolderBox->Checked());
    ASSERT_EQ(s.FolderList->Items()->Count(), 2);
    // Listed as the user's own system names the folder; the settings keep the Windows form.
    EXPECT_EQ(std::string(s.FolderList->Items()->Strings(1).c_str()), "/with space");
    EXPECT_EQ(s.NameBox->Items()->Count(), 2);
    // The search puts its name and folder on top of the two stored lists, which is what the
    // written settings are compared with.
    Search("pic", folder, false);
    s.SubfolderBox->SetChecked(false);
    // The settings are written when the selector is destroyed, so the file is read only after
    // this.
    selector.reset();

    GIniFile file{GFileName(ini.c_str())};
    // The default is the opposite of the expected value, so false can only have come from the
    // file.
    EXPECT_FALSE(file.ReadBool("ImgSel", "Subfolders", true));
    EXPECT_EQ(std::string(file.ReadString("ImgSel", "Filterlist", "").c_str()), "pic,one,two");
    // The new folder stands first, and the entry with the space has its quotes and Windows form
    // again although the box listed it as a host path.
    EXPECT_EQ(std::string(file.ReadString("ImgSel", "Folderlist", "").c_str()),
              folder + ",C:\\a,\"Z:\\with space\"");
}

TEST_F(ImageSelectorTest, SortMenuSetsTheSourceOrder)
{
    TImageSelector& s = Make();
    s.SortAscItem->Click();
    // The flag runs against the wording: the ascending item turns SortForward off and the
    // descending one turns it on.
    EXPECT_FALSE(s.DirView->SortForward()) << "Toenemend";
    EXPECT_TRUE(s.SortAscItem->Checked());
    s.SortDesItem->Click();
    EXPECT_TRUE(s.DirView->SortForward()) << "Afnemend";
    EXPECT_FALSE(s.SortAscItem->Checked());
    for (int category = 0; category < TImageSelector::kSortItemCount; ++category) {
        // The index of a menu item is also the number of its sort category, so the items and the
        // categories have to stay in the same order.
        s.SortItems[static_cast<std::size_t>(category)]->Click();
        EXPECT_EQ(static_cast<int>(s.DirView->SortCat()), category);
        // The items act as a radio group: choosing one must uncheck the one before.
        EXPECT_EQ(std::count_if(s.SortItems.begin(), s.SortItems.end(), [](TMenuItem* i) { return i->Checked(); }), 1);
    }
    // The view's own change (a column click) moves the checks.
    s.DirView->SetSortCat(scrName);
    s.DirView->SetSortForward(false);
    EXPECT_TRUE(s.SortItems[1]->Checked());
    EXPECT_TRUE(s.SortAscItem->Checked());
}

TEST_F(ImageSelectorTest, CopyPutsTheSelectedFilesOnTheClipboardAndClosesIt)
{
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        SavePicture(name);
    TImageSelector& s = Make();
    s.DirTree->SelectPath(folder);
    PumpMessages();
    // A listing selects its first item, so the selection has to be cleared to test a copy of
    // nothing.
    s.DirView->SetSelected(nullptr);
    s.ClipboardCopyItemClick();
    EXPECT_EQ(CountClipboardFormats(), 0) << "nothing selected: nothing copied";
    SelectRows(s.DirView, {0, 2});
    s.ClipboardCopyItemClick();
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr) << "the clipboard is closed again";
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The clipboard keeps ownership of this block: it is only locked and read, never freed, and it
    // is parsed before the clipboard is closed.
    auto* block = static_cast<HDROP>(GetClipboardData(CF_HDROP));
    ASSERT_NE(block, nullptr);
    std::vector<std::string> names;
    ASSERT_TRUE(lwplatform::ParseFileDrop(GlobalLock(block), GlobalSize(block), &names));
    GlobalUnlock(block);
    CloseClipboard();
    // Sorting keeps the comparison independent of the order in which the files were put in the
    // block.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{folder + "\\a.bmp", folder + "\\c.bmp"}));
}

TEST_F(ImageSelectorTest, StartFolderAfterOkAndCancel)
{
    std::filesystem::create_directories(host + "/start");
    std::filesystem::create_directories(host + "/other");
    const std::string start = folder + "\\start";
    // Cancel runs first and must leave StartFolder at the given folder; OK then stores the folder
    // that was changed to.
    for (const bool ok : {false, true}) {
        TImageSelector& s = Make(start);
        EXPECT_EQ(TImageSelector::StartFolder, start);
        // Make has already shown the window; it is hidden again so that the modal run starts from
        // a hidden one.
        s.Hide();
        int step = 0;
        // The hook plays the user inside the modal loop: the first call changes the folder, and
        // later calls click the closing button. Returning false from step 10 on limits the run
        // should the button not close it.
        lwplatform::test::SetModalIdleHook([&] {
            if (step++ == 0) {
                s.DirTree->SelectPath(folder + "\\other");
                return true;
            }
            ClickLeft(*s.GetButton(ok ? TImageSelector::OkButton : TImageSelector::CancelButton), GPoint(5, 5));
            return step < 10;
        });
        const int result = s.RunModal();
        // The hook refers to locals of this pass, so it must be gone before they are.
        lwplatform::test::SetModalIdleHook({});
        EXPECT_EQ(result, ok ? TImageSelector::kModalOk : TImageSelector::kModalCancel);
        EXPECT_EQ(s.GetDirectory(), folder + "\\other\\");
        // OK stores the directory with its trailing backslash, while after Cancel the start folder
        // stands exactly as it was passed in.
        EXPECT_EQ(TImageSelector::StartFolder, ok ? folder + "\\other\\" : start);
        // The old selector is destroyed before the next pass makes its own.
        selector.reset();
    }
}

} // namespace

namespace {

TEST_F(ImageSelectorTest, TheAddAndRemoveButtonsShowTheirWholeCaptions)
{
    Make();
    PaintNow();
    for (const TImageSelector::Button b : {TImageSelector::AddButton, TImageSelector::AddAllButton,
                                          TImageSelector::RemoveButton, TImageSelector::RemoveAllButton}) {
        GcButton& button = *selector->GetButton(b);
        SCOPED_TRACE(button.GetButtonCaption().c_str());
        // The caption colour depends on whether the button is enabled and on its state, so each
        // button is searched for its own colour.
        const GColor ink = GcButton::ClassicCaptionColor(button.IsEnabled(), button.GetState());
        const COLORREF text = ink.ToColorRef();
        // The start values are reversed on purpose: if no pixel has the caption colour, right
        // stays at -1 and the check after the scan fails.
        int left = button.GetWidth(), right = -1;
        for (int y = 0; y < button.GetHeight(); ++y)
            for (int x = 0; x < button.GetWidth(); ++x)
                if (ComponentPixel(button, GPoint(x, y)) == text) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, 0) << "no caption drawn";
        // A caption wider than its button is cut at both ends, right up to the edges.
        EXPECT_GE(left, 4);
        // Four columns must stay free on each side: in a button 80 wide the text may reach from
        // column 4 to column 75.
        EXPECT_LE(right, button.GetWidth() - 5);
    }
}

} // namespace
