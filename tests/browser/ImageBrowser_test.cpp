// The image browser window: what construction builds and reads from the settings, what
// destruction writes, the title and buttons as folders and albums are shown, the status bar and the
// states of buttons and menu items by the selection, and the view, sort, filter and column menus.
#include <gtest/gtest.h>

#include "tests/browser/ImageBrowserTestSupport.h"

#include <QImage>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinSystem.h"
#include "platform/win32/WinWindowHost.h"
#include "platform/win32/WinPath.h"

namespace {

// The captions of a menu item's sub-items, in order.
std::vector<std::string> BrowserSubCaptions(const TMenuItem* item)
{
    // Only the direct sub-items are taken, separators included, so the sizes compared below count
    // the lines of a menu and not just its commands.
    std::vector<std::string> captions;
    for (int i = 0; i < item->Count(); ++i)
        captions.push_back(item->Items(i)->Caption().c_str());
    return captions;
}

} // namespace

// ---- Construction and destruction ----------------------------------------------------------------

TEST_F(ImageBrowserTest, ConstructionBuildsTheWindowAndPublishesTheDescriptionStore)
{
    // The current store is global to the process. One left over from elsewhere would make the
    // check after construction meaningless, so the test stops here if there is one.
    ASSERT_EQ(GetCurrentDescriptION(), nullptr);
    TImageBrowser& b = Make();
    EXPECT_FALSE(b.Visible());
    EXPECT_EQ(Title(), "Bestandsbeheer");
    ASSERT_NE(b.Descriptions(), nullptr);
    EXPECT_EQ(GetCurrentDescriptION(), b.Descriptions());
    EXPECT_NE(b.SmallSystemImages(), nullptr);

    // The fourteen buttons, each skinned with its hint.
    const char* hints[] = {"Hoofd",  "Bijwerken",         "Afbeeldingen zoeken", "Openen",      "Afdrukken",
                           "Diashow", "Kopiëren naar...", "Verplaatsen naar...", "Verwijderen", "Hernoemen",
                           "Beeld",  "Sorteren",          "Filter",              "Instellingen"};
    // The loop runs to ButtonCount and not to the size of hints, so both must have the same length
    // and order. A button added to the enumeration without a hint here would read past the array.
    for (int i = 0; i < TImageBrowser::ButtonCount; ++i) {
        GcButton* button = b.GetButton(static_cast<TImageBrowser::Button>(i));
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->IsClassicLook()) << hints[i];
        EXPECT_EQ(std::string(button->GetHint().c_str()), hints[i]);
    }
    // The album tree is rooted at the user's albums folder, made when it was missing; the
    // program folder's albums are its read-only defaults, and nothing is made there.
    EXPECT_TRUE(std::filesystem::is_directory(AlbumsHost()));
    // The root is the user folder, which already ends in a backslash, with "albums\" joined on;
    // the tree reports its paths with the closing backslash too.
    EXPECT_EQ(b.AlbumTree()->GetRootPath(), std::string(browserHost.userFolder.c_str()) + "albums\\");
    EXPECT_EQ(b.AlbumTree()->GetDefaultsPath(), std::string(browserHost.programFolder.c_str()) + "albums\\");
    EXPECT_FALSE(std::filesystem::exists(programHost + "/albums"));
    // The list as the window sets it up, with the defaults of an empty settings file.
    TFileListView* list = b.FileViewer();
    EXPECT_TRUE(list->ThumbnailView());
    EXPECT_EQ(list->ThumbWidth(), 90);
    EXPECT_EQ(list->ThumbHeight(), 74);
    EXPECT_EQ(list->ThumbBorder(), 2);
    // The filter is a sum of bits: folders 1, pictures 2 and hidden files 4 give 7. Other files
    // are bit 8 and start switched off.
    EXPECT_EQ(list->TypeFilter(), 7);
    EXPECT_EQ(list->SortCat(), scrNone);
    EXPECT_TRUE(list->SortForward());
    // Five optional columns, one bit each: 1 + 2 + 4 + 8 + 16 = 31. The name column has no bit,
    // because it cannot be switched off.
    EXPECT_EQ(b.ColumnBits(), 31);
    EXPECT_EQ(list->DescFactory, &CreateBrowserFileDesc);
    EXPECT_EQ(list->PopupMenu(), b.ThumbMenu);
    EXPECT_EQ(b.AlbumTree()->PopupMenu(), b.AlbumTreePopup);
    EXPECT_EQ(b.DirTree()->Indent(), 19);
    EXPECT_EQ(b.AlbumTree()->Indent(), 19);
    EXPECT_TRUE(b.DirTree()->ReadOnly());
    EXPECT_FALSE(b.AlbumTree()->ReadOnly());
    // The Filter check marks follow the list's filter: pictures, folders and hidden, not others.
    EXPECT_TRUE(b.FilterPicsItem->Checked());
    EXPECT_TRUE(b.FilterDirsItem->Checked());
    EXPECT_FALSE(b.FilterOtherItem->Checked());
    EXPECT_TRUE(b.FilterHiddenItem->Checked());
    // The bars take the settings' panel colour.
    EXPECT_EQ(b.StatusBar->Color(), static_cast<TColor>(0x906030));
    EXPECT_EQ(b.ToolBar->Color(), b.StatusBar->Color());
    // The five status panels, the second one drawn by the window.
    ASSERT_EQ(b.StatusBar->Panels()->Count(), 5);
    EXPECT_EQ(b.StatusBar->Panels()->Items(1)->Style(), psOwnerDraw);
    EXPECT_EQ(std::string(b.AddImgButton->Caption().c_str()), "Toevoegen...");
    // The pictures of the menus and of the album panel's buttons.
    EXPECT_EQ(b.ImageList->Count(), 14);
    EXPECT_EQ(b.ThumbMenu->Images(), b.ImageList);
    EXPECT_EQ(b.AlbumTreePopup->Images(), b.ImageList);
    // An item without a picture has the index -1 by VCL custom, so zero or more means that one was
    // assigned.
    for (const TMenuItem* item : {b.OpenItem, b.DeleteItem, b.ViewItem, b.ATNewAlbumItem})
        EXPECT_GE(item->ImageIndex(), 0) << item->Caption().c_str();
    EXPECT_EQ(b.NewFolderButton->Glyph()->Width(), 16);

    // Destroying the window has to withdraw the published store as well, since the window owns it
    // and the global pointer would otherwise be left dangling.
    browser.reset();
    EXPECT_EQ(GetCurrentDescriptION(), nullptr);
}

TEST_F(ImageBrowserTest, SettingsAreReadAsStoredWithSortByAsASignedByteClamped)
{
    // SortBy is cut to a signed byte first and clamped to 0..10 afterwards. 300 becomes 300 - 256
    // = 44 and then 10; 260 becomes 4 and stays 4, where clamping first would have given 10. -5
    // fits in a byte and is clamped to 0.
    const struct {
        const char* settings;
        int sortCat;
        bool forward;
        int filter;
        // 4 is the thumbnail view, used when nothing is stored. A stored 9 is out of range and
        // comes back as 3, not as that default.
        int viewMode;
        // Kept as stored, without filling up: 10 is 8 + 2, so two of the five optional columns are
        // on, and 0 is a valid value rather than a missing one.
        int columns;
    } cases[] = {
        {"", 0, true, 7, 4, 31},
        {"[ImageBrowser]\nSortBy=300\n", 10, true, 7, 4, 31},
        {"[ImageBrowser]\nSortBy=-5\n", 0, true, 7, 4, 31},
        {"[ImageBrowser]\nSortBy=260\nSortFwd=0\n", 4, false, 7, 4, 31},
        {"[ImageBrowser]\nFilter=15\nViewStyle=0\nColumns=0\n", 0, true, 15, 0, 0},
        {"[ImageBrowser]\nFilter=0\nViewStyle=2\nColumns=10\n", 0, true, 0, 2, 10},
        {"[ImageBrowser]\nViewStyle=9\n", 0, true, 7, 3, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        // The whole file is replaced, so a key from the case before cannot leak into this one; the
        // empty text of the first case leaves every value at its default.
        WriteSettings(c.settings);
        TImageBrowser& b = Make();
        EXPECT_EQ(b.FileViewer()->SortCat(), c.sortCat);
        EXPECT_EQ(b.FileViewer()->SortForward(), c.forward);
        EXPECT_EQ(b.FileViewer()->TypeFilter(), c.filter);
        EXPECT_EQ(b.GetViewMode(), c.viewMode);
        EXPECT_EQ(b.ColumnBits(), c.columns);
        // The destructor writes the settings, so the window has to be gone before the next case
        // writes its own text.
        browser.reset();
    }
}

TEST_F(ImageBrowserTest, ColumnsZeroLeavesOnlyTheNameColumnAndThirtyOneShowsAll)
{
    // View style 0 is the report view, the one in which the columns appear.
    WriteSettings("[ImageBrowser]\nColumns=0\nViewStyle=0\n");
    Make();
    EXPECT_EQ(browser->FileViewer()->ShownColumns(), std::vector<int>{fcName});
    // Resetting comes before the new settings are written; the other way round the destructor
    // would put Columns=0 back over them.
    browser.reset();
    WriteSettings("[ImageBrowser]\nColumns=31\nViewStyle=0\n");
    Make();
    EXPECT_EQ(browser->FileViewer()->ShownColumns(), (std::vector<int>{fcName, fcSize, fcType, fcDate, fcMedia, fcDesc}));
}

TEST_F(ImageBrowserTest, PositionAndStateRoundTripAndAMaximisedCloseKeepsTheNormalPlace)
{
    WriteSettings("[ImageBrowser]\nFloatXPos=40\nFloatYPos=30\nFloatDX=700\nFloatDY=520\n");
    Make();
    EXPECT_EQ(browser->Left(), 40);
    EXPECT_EQ(browser->Top(), 30);
    EXPECT_EQ(browser->Width(), 700);
    EXPECT_EQ(browser->Height(), 520);
    EXPECT_FALSE(browser->IsMaximized());
    // Larger than the window's minimum of 640 x 480, so the numbers are taken, and later stored,
    // exactly as given.
    browser->SetBounds(50, 60, 800, 600);
    browser.reset();
    {
        // The block ends the reader's life before the next window opens the same file.
        auto ini = Ini();
        EXPECT_EQ(ini->ReadInt("ImageBrowser", "FloatXPos", 0), 50);
        EXPECT_EQ(ini->ReadInt("ImageBrowser", "FloatYPos", 0), 60);
        EXPECT_EQ(ini->ReadInt("ImageBrowser", "FloatDX", 0), 800);
        EXPECT_EQ(ini->ReadInt("ImageBrowser", "FloatDY", 0), 600);
        // Read as a string with "?" as the default, so a key that was never written fails the
        // check instead of passing for "0".
        EXPECT_EQ(ini->ReadString("ImageBrowser", "InitMax", "?"), GString("0"));
    }

    // Closed while maximised: the normal place stays as stored, and the next window is maximised.
    MakeShown();
    browser->SetWindowState(SkinForm::StateMaximized);
    PumpMessages();
    browser.reset();
    {
        auto ini = Ini();
        // 50 and 800 are the bounds set before maximising. Storing the maximised ones would leave
        // the window nowhere to return to when it is restored.
        EXPECT_EQ(ini->ReadInt("ImageBrowser", "FloatXPos", 0), 50);
        EXPECT_EQ(ini->ReadInt("ImageBrowser", "FloatDX", 0), 800);
        EXPECT_EQ(ini->ReadString("ImageBrowser", "InitMax", "?"), GString("1"));
    }
    // Made but not shown: the maximised state is already set by construction.
    Make();
    EXPECT_TRUE(browser->IsMaximized());
}

// A screen of 1024 x 768 with a task bar of 40 pixels at its foot, as the window system asks it.
class ImageBrowserSmallScreen final : public lwplatform::WindowHost {
public:
    // The notifications are dropped while this host is installed, as the test reads the bounds
    // from the browser itself and needs no picture of it.
    void TopLevelShown(HWND, const RECT&) override {}
    void TopLevelHidden(HWND) override {}
    void TopLevelMoved(HWND, const RECT&) override {}
    void TopLevelRepainted(HWND, const RECT&) override {}
    void TopLevelDestroyed(HWND) override {}
    int SystemMetric(int index) override
    {
        // Just the screen's size is replaced; every other metric still comes from the base class,
        // so frames and captions keep their usual sizes.
        return index == SM_CXSCREEN ? 1024 : index == SM_CYSCREEN ? 768 : WindowHost::SystemMetric(index);
    }
    // The bottom is 768 - 40 = 728, which makes the usable height smaller than SM_CYSCREEN. A
    // window fitted to the screen size instead would reach under the task bar.
    RECT WorkArea() override { return RECT{0, 0, 1024, 728}; }
};

TEST_F(ImageBrowserTest, APlaceRememberedOnAnotherScreenOpensWholeInsideTheWorkArea)
{
    ImageBrowserSmallScreen screen;
    // The host is a local object, so the previous one is kept and put back at the end. The checks
    // in between are EXPECTs, which do not leave the test early and skip that.
    lwplatform::WindowHost* previous = lwplatform::SetWindowHost(&screen);
    // The size is limited first and the place afterwards. In the second case 700 + 900 = 1600
    // passes the right edge, so left becomes 1024 - 900 = 124, and top becomes 728 - 600 = 128. In
    // the third, 1500 x 950 shrinks to 1024 x 728, which leaves only 0, 0 as a place.
    const struct {
        const char* what;
        const char* place;
        // The last case guards the arithmetic: 2147483647 + 700 does not fit in a 32-bit int, so
        // adding the width to the stored left would overflow. The window is expected at 1024 - 700
        // = 324, and the lowest possible top at 0.
        int left, top, width, height;
    } cases[] = {
        {"fits: kept", "FloatXPos=40\nFloatYPos=30\nFloatDX=700\nFloatDY=520\n", 40, 30, 700, 520},
        {"at the lower right of 1600 x 1000: moved in", "FloatXPos=700\nFloatYPos=380\nFloatDX=900\nFloatDY=600\n", 124,
         128, 900, 600},
        {"larger than the work area: made its size", "FloatXPos=100\nFloatYPos=50\nFloatDX=1500\nFloatDY=950\n", 0, 0,
         1024, 728},
        {"above and left of the screen", "FloatXPos=-300\nFloatYPos=-20\nFloatDX=700\nFloatDY=520\n", 0, 0, 700, 520},
        {"numbers at the ends of the range", "FloatXPos=2147483647\nFloatYPos=-2147483648\nFloatDX=700\nFloatDY=520\n",
         324, 0, 700, 520},
    };
    for (const auto& c : cases) {
        WriteSettings(std::string("[ImageBrowser]\n") + c.place);
        Make();
        EXPECT_EQ(browser->Left(), c.left) << c.what;
        EXPECT_EQ(browser->Top(), c.top) << c.what;
        EXPECT_EQ(browser->Width(), c.width) << c.what;
        EXPECT_EQ(browser->Height(), c.height) << c.what;
        // Also stores this window's corrected place, so it has to happen before the next case
        // writes its settings.
        browser.reset();
    }
    lwplatform::SetWindowHost(previous);
}

TEST_F(ImageBrowserTest, DestructionWritesTheListSettingsAndTheFolderShown)
{
    MakeShown();
    ShowTestFolder();
    browser->SetViewMode(TImageBrowser::ViewList);
    browser->FileViewer()->SetSortCat(scrFileSize);
    browser->FileViewer()->SetSortForward(false);
    // One handler serves all the column items and goes by the sender, whatever its own name says.
    // Type is bit 2, so 31 becomes 29.
    browser->ColumnSizeItemClick(browser->ColumnTypeItem);
    // The filter items share a handler in the same way: the sender adds bit 8 for other files, and
    // 7 becomes 15.
    browser->FilterPicsItemClick(browser->FilterOtherItem);
    // The settings are checked only after this, because the destructor is what writes them.
    browser.reset();
    auto ini = Ini();
    EXPECT_EQ(ini->ReadInt("ImageBrowser", "ViewStyle", -1), 1);
    EXPECT_EQ(ini->ReadInt("ImageBrowser", "SortBy", -1), 2);
    EXPECT_EQ(ini->ReadString("ImageBrowser", "SortFwd", "?"), GString("0"));
    EXPECT_EQ(ini->ReadInt("ImageBrowser", "Columns", -1), 29);
    EXPECT_EQ(ini->ReadInt("ImageBrowser", "Filter", -1), 15);
    // Stored with a closing backslash, although the fixture's folder is written without one.
    EXPECT_EQ(std::string(ini->ReadString("RecentFiles", "ImgBrowserDir", "").c_str()), folder + "\\");

    // The next window starts there, and lists the folder once shown.
    MakeShown();
    // Nothing was selected by the test this time: the path comes from ImgBrowserDir, and showing
    // the window is enough to fill the list.
    EXPECT_EQ(browser->DirTree()->GetSelectedPath(), folder + "\\");
    EXPECT_NE(ItemNamed("a.jpg"), nullptr);
    EXPECT_EQ(Title(), "Bestandsbeheer -- Map: " + lwplatform::DisplayPath(folder));
}

TEST_F(ImageBrowserTest, AStoredFolderThatIsGoneLeavesTheTreeWhereItStarts)
{
    WriteSettings("[RecentFiles]\nImgBrowserDir=" + folder + "\\gone\\\n");
    MakeShown();
    // The missing folder is not replaced by its nearest existing parent: the path stays empty, so
    // nothing is listed and the title has no folder part.
    EXPECT_EQ(browser->DirTree()->GetSelectedPath(), "");
    EXPECT_EQ(browser->FileViewer()->Items()->Count(), 0);
    EXPECT_EQ(Title(), "Bestandsbeheer");
}

TEST_F(ImageBrowserTest, ClosingThroughTheFrameRecordsTheBrowserAsNotShown)
{
    MakeShown();
    EXPECT_TRUE(browser->CloseWindow());
    // Exactly one record, and it is false: showing the window in MakeShown did not report anything
    // to the host.
    EXPECT_EQ(browserHost.shownRecords, std::vector<bool>{false});
    // Closing hides the window but does not destroy it, so the object can still be asked here and
    // could be shown again.
    EXPECT_FALSE(browser->Visible());
}

// ---- Folders and albums ---------------------------------------------------------------------------

TEST_F(ImageBrowserTest, FolderModeTitlesAndTheParentFolderButton)
{
    MakeShown();
    // The open dialog's "Browser" button hands its folder over.
    browser->SelectFolder(GFileName(folder.c_str()));
    PumpMessages();
    EXPECT_NE(ItemNamed("a.jpg"), nullptr);
    // The main window's refresh after its preferences reads the folder again.
    SavePicture("late.png", ImageFormatPNG, 8, 8);
    // Writing the file does not change the list by itself; without this check the refresh below
    // could pass without having done anything.
    EXPECT_EQ(ItemNamed("late.png"), nullptr);
    // The cast selects the interface's version, which takes no sender. The other tests call the
    // menu handler of the same name with one.
    static_cast<ImageBrowserPort&>(*browser).UpdateItemClick();
    EXPECT_NE(ItemNamed("late.png"), nullptr);
    EXPECT_EQ(Title(), "Bestandsbeheer -- Map: " + lwplatform::DisplayPath(folder));
    EXPECT_TRUE(Enabled(TImageBrowser::ParentFolderButton));

    // The host root reads without its backslash, and a drive's parent is no file-system folder.
    browser->DirTree()->SelectPath("Z:\\");
    PumpMessages();
    EXPECT_EQ(Title(), "Bestandsbeheer -- Map: /");
    EXPECT_FALSE(Enabled(TImageBrowser::ParentFolderButton));

    // Up one level from a sub-folder shows its parent.
    browser->DirTree()->SelectPath(folder + "\\sub");
    PumpMessages();
    browser->ParentFolderButtonClick();
    PumpMessages();
    // The parent is reached by selecting it in the tree, so the path has its closing backslash
    // again and the list shows the folder just left as an item.
    EXPECT_EQ(browser->DirTree()->GetSelectedPath(), folder + "\\");
    EXPECT_NE(ItemNamed("sub"), nullptr);
}

TEST_F(ImageBrowserTest, ADoubleClickOnAFolderItemEntersIt)
{
    MakeShown();
    ShowTestFolder();
    // Two clicks of the mouse on the folder's picture.
    const TRect r = ItemNamed("nopics")->DisplayRect(drBounds);
    // Middle of the item across and 10 pixels below its top, which is on the picture and not on
    // the caption.
    POINT p{(r.left + r.right) / 2, r.top + 10};
    ClientToScreen(browser->FileViewer()->Handle(), &p);
    // The queue is run after each click so that both are handled separately, and the test clock
    // moves just 50 ms between them, near enough for the pair to count as a double click.
    for (int i = 0; i < 2; ++i) {
        lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, p.x, p.y);
        PumpMessages();
        lwplatform::test::AdvanceClock(50);
    }
    PumpMessages();
    EXPECT_EQ(browser->DirTree()->GetSelectedPath(), folder + "\\nopics\\");
    EXPECT_NE(ItemNamed("inner"), nullptr);
    // The old folder's files must be gone as well, which shows that the list was refilled and not
    // added to.
    EXPECT_EQ(ItemNamed("a.jpg"), nullptr);
}

TEST_F(ImageBrowserTest, AlbumModeTitlesAndTheAddButton)
{
    // The upper-case extension and the sub-folder are deliberate: the file must still be taken for
    // an album, and the title must give its path relative to the albums root with forward slashes.
    const std::string album = WriteAlbum("trips/Summer.VML", {host + "/a.jpg"});
    WriteAlbum("one.vml", {host + "/m.bmp"});
    // A file that is no album in the same folder. It gets a title of its own kind, lists nothing
    // and leaves the add button off.
    std::ofstream(AlbumsHost() + "/notes.txt") << "x";
    MakeShown();
    ShowAlbumsTab();
    EXPECT_TRUE(browser->FileViewer()->UseAlbum());
    EXPECT_EQ(Title(), "Albums");
    EXPECT_FALSE(browser->AddImgButton->Enabled());
    EXPECT_FALSE(Enabled(TImageBrowser::ParentFolderButton));

    // The paths are in the program's form with backslashes, while the titles use the form shown to
    // the user.
    const struct {
        std::string path;
        std::string title;
        bool add;
        std::vector<std::string> listed;
    } cases[] = {
        {album, "Albums -- Album: trips/Summer.VML", true, {"a.jpg"}},
        {lwplatform::FromHostPath(AlbumsHost() + "/one.vml"), "Albums -- Album: one.vml", true, {"m.bmp"}},
        {lwplatform::FromHostPath(AlbumsHost() + "/notes.txt"), "Albums -- Bestand: notes.txt", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        TTreeNode* node = nullptr;
        // Files are leaves of the album tree: select their node as a click would.
        const std::string parent = c.path.substr(0, c.path.find_last_of('\\') + 1);
        // The parent path keeps its closing backslash, because the substring runs one past the
        // last one found.
        browser->AlbumTree()->SelectPath(parent);
        TTreeNode* folderNode = browser->AlbumTree()->Selected();
        ASSERT_NE(folderNode, nullptr);
        // Opens one level only, which is enough for the direct children searched below.
        folderNode->Expand(false);
        const std::string name = c.path.substr(c.path.find_last_of('\\') + 1);
        for (TTreeNode* child = folderNode->GetFirstChild(); child; child = child->GetNextSibling())
            if (child->Text() == name.c_str())
                node = child;
        // Stops the test if the file has no node, since the steps after this would work on a null
        // node.
        ASSERT_NE(node, nullptr);
        browser->AlbumTree()->SetSelected(node);
        browser->AlbumTree()->SetSelectedPath(c.path);
        // The change handler is called directly with the path, so the result does not depend on
        // whether selecting a node from code raises the event.
        browser->AlbumTreeDirChange(browser->AlbumTree(), c.path);
        PumpMessages();
        EXPECT_EQ(Title(), c.title);
        EXPECT_EQ(browser->AddImgButton->Enabled(), c.add);
        // True for one.vml too, although it lies directly in the root: from a file, one level up
        // is the folder that holds it.
        EXPECT_TRUE(Enabled(TImageBrowser::ParentFolderButton));
        std::vector<std::string> listed;
        for (int i = 0; i < browser->FileViewer()->Items()->Count(); ++i)
            listed.push_back(TFileListView::DescOf(browser->FileViewer()->Items()->Item(i))->GetDisplayName().c_str());
        EXPECT_EQ(listed, c.listed);
    }

    // A sub-folder of the albums.
    browser->AlbumTree()->SelectPath(lwplatform::FromHostPath(AlbumsHost() + "/trips"));
    PumpMessages();
    EXPECT_EQ(Title(), "Albums -- Map: trips");
    EXPECT_FALSE(browser->AddImgButton->Enabled());
    // The folder holds Summer.VML, yet the list stays empty: albums appear in the tree, and the
    // list shows only the pictures of an album that is open.
    EXPECT_EQ(browser->FileViewer()->Items()->Count(), 0);

    // Up one level: the albums root, which has no level above in the album tree.
    browser->ParentFolderButtonClick();
    PumpMessages();
    EXPECT_EQ(browser->AlbumTree()->Selected(), browser->AlbumTree()->Items()->GetFirstNode());
    EXPECT_EQ(Title(), "Albums");
    EXPECT_FALSE(Enabled(TImageBrowser::ParentFolderButton));
}

TEST_F(ImageBrowserTest, AnAlbumIsSavedOnEveryChangeAndRefreshKeepsAnUnsavedAddition)
{
    const std::string album = WriteAlbum("keep.vml", {host + "/a.jpg"});
    MakeShown();
    ShowAlbumsTab();
    browser->AlbumTree()->SetSelectedPath(album);
    ASSERT_TRUE(browser->OpenAlbum(album));
    // Changes the list in the window without touching the file by hand; whether it reaches the
    // disk is what the refresh has to show.
    browser->FileViewer()->AddFile(folder + "\\m.bmp");
    // Refresh: the album is written before it is read again, so the addition stays.
    TTreeNode* root = browser->AlbumTree()->Items()->GetFirstNode();
    // The tree's selection is moved to the album's own node before the refresh. The node is found
    // by its text, as it is a leaf directly under the root.
    for (TTreeNode* child = root->GetFirstChild(); child; child = child->GetNextSibling())
        if (child->Text() == "keep.vml")
            browser->AlbumTree()->SetSelected(child);
    browser->UpdateItemClick(nullptr);
    PumpMessages();
    // a.jpg from the file and m.bmp from the addition. Reading before writing would have left one
    // item.
    EXPECT_EQ(browser->FileViewer()->Items()->Count(), 2);
    // Read from the disk without the browser's help, because the list alone could show an addition
    // that was never saved.
    std::ifstream in(AlbumsHost() + "/keep.vml");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("m.bmp"), std::string::npos);

    // Another addition, then back to the folders tab: saved on leaving.
    browser->FileViewer()->AddFile(folder + "\\Zee.PNG");
    browser->TreePage->SetActivePage(browser->TabSheet1);
    // Leaving the album happens in this handler, so the file is checked after it.
    browser->TreePageChange(browser->TreePage);
    EXPECT_FALSE(browser->FileViewer()->UseAlbum());
    std::ifstream again(AlbumsHost() + "/keep.vml");
    std::stringstream saved;
    saved << again.rdbuf();
    EXPECT_NE(saved.str().find("Zee.PNG"), std::string::npos);
}

TEST_F(ImageBrowserTest, AnAlbumShownStaysListedWhenTheWindowIsShownAgainOrAFolderIsHandedOver)
{
    const std::string album = WriteAlbum("trip.vml", {host + "/a.jpg"});
    MakeShown();
    // Gives the folder tree a selection as well, so there is a folder that could wrongly take the
    // list's place when the window is shown again.
    ShowTestFolder();
    ShowAlbumsTab();
    browser->AlbumTree()->SetSelectedPath(album);
    ASSERT_TRUE(browser->OpenAlbum(album));
    browser->UpdateCaption();
    ASSERT_EQ(browser->FileViewer()->Items()->Count(), 1);
    browser->Hide();
    browser->Show();
    PumpMessages();
    // In album mode the folder is only remembered in the folder tree; the list and the title stay
    // with the album until the tab changes.
    browser->SelectFolder(GFileName((folder + "\\sub").c_str()));
    PumpMessages();
    EXPECT_TRUE(browser->FileViewer()->UseAlbum());
    EXPECT_EQ(browser->FileViewer()->Items()->Count(), 1);
    EXPECT_NE(ItemNamed("a.jpg"), nullptr);
    EXPECT_EQ(Title(), "Albums -- Album: trip.vml");
    // Back on the folders tab, the folder handed over is listed.
    browser->TreePage->SetActivePage(browser->TabSheet1);
    browser->TreePageChange(browser->TreePage);
    EXPECT_EQ(browser->DirTree()->GetSelectedPath(), folder + "\\sub\\");
    // Zero because "sub" holds nothing the default filter lets through; an album still listed
    // would give 1.
    EXPECT_EQ(browser->FileViewer()->Items()->Count(), 0);
    EXPECT_EQ(Title(), "Bestandsbeheer -- Map: " + lwplatform::DisplayPath(folder + "\\sub"));
}

TEST_F(ImageBrowserTest, TheAlbumsFolderRemovedFromOutsideGivesTheAlbumsTitle)
{
    const std::string album = WriteAlbum("gone.vml", {host + "/a.jpg"});
    MakeShown();
    ShowAlbumsTab();
    browser->AlbumTree()->SetSelectedPath(album);
    browser->OpenAlbum(album);
    // The folder disappears while the window has an album from it open, so the tree, the title and
    // the refresh all have to cope with paths that no longer exist.
    std::filesystem::remove_all(AlbumsHost());
    // The tree's selection now names a path shorter than its root.
    browser->AlbumTree()->SetSelectedPath("Z:\\");
    // The caption shows paths relative to the root. "Z:\" is shorter than the root and cannot be
    // cut that way, so the plain title must come out.
    browser->UpdateCaption();
    EXPECT_EQ(Title(), "Albums");
    EXPECT_FALSE(browser->AddImgButton->Enabled());
    browser->UpdateItemClick(nullptr);
    EXPECT_EQ(browser->FileViewer()->Items()->Count(), 0);
}

// ---- Status bar and command states ----------------------------------------------------------------

TEST_F(ImageBrowserTest, StatusPanelsShowCountsAndTheFocusedItemsFacts)
{
    MakeShown();
    ShowTestFolder();
    const int count = browser->FileViewer()->Items()->Count();
    ASSERT_GT(count, 3);
    // An empty list clears the selection and still reports the change, which puts the bar into its
    // state for no selection.
    Select({});
    EXPECT_EQ(Panel(0), std::to_string(count) + " object(en)");
    EXPECT_EQ(PanelWidth(2), 0);
    EXPECT_EQ(Panel(2), "");

    TCanvas* canvas = browser->StatusBar->Canvas();
    Select({"a.jpg"});
    const FileDescBase* desc = TFileListView::DescOf(ItemNamed("a.jpg"));
    const std::string size = desc->GetSizeText().c_str();
    const std::string date = desc->GetDateText().c_str();
    ASSERT_FALSE(size.empty());
    EXPECT_EQ(Panel(0), "1 object(en) geselecteerd");
    EXPECT_EQ(Panel(2), size + ",  " + date + " ");
    // The width is measured with the bar's own canvas, plus 10 pixels of margin, so the
    // expectation does not depend on the font.
    EXPECT_EQ(PanelWidth(2), canvas->TextWidth(Panel(2).c_str()) + 10);
    EXPECT_EQ(Panel(3), std::string(desc->GetDimensionsText().c_str()));
    EXPECT_EQ(PanelWidth(3), canvas->TextWidth(Panel(3).c_str()) + 10);
    // An empty text still gets the margin of 10 for a single item. This differs from the width 0
    // used when there is no item, or more than one, to describe.
    EXPECT_EQ(PanelWidth(4), canvas->TextWidth("") + 10);

    // A folder has a date and no size.
    Select({"sub"});
    // The ",  " between size and date goes away with the size, so the text starts directly with
    // the date.
    EXPECT_EQ(Panel(2), std::string(TFileListView::DescOf(ItemNamed("sub"))->GetDateText().c_str()) + " ");

    // Several items: counts only.
    Select({"a.jpg", "m.bmp"});
    EXPECT_EQ(Panel(0), "2 object(en) geselecteerd");
    EXPECT_EQ(Panel(2), "");
    // Closed completely and not left at the margin, so that no facts of an earlier item seem to
    // belong to the group.
    EXPECT_EQ(PanelWidth(3), 0);
}

TEST_F(ImageBrowserTest, TheOwnerDrawnPanelShowsTheIconAndNameAndPaintsOncePerChange)
{
    MakeShown();
    ShowTestFolder();
    Select({});
    lwplatform::PaintPendingWindows();
    // Without a focused item there is no icon and no name, and the margin of 10 is all that
    // remains.
    EXPECT_EQ(PanelWidth(1), 10);

    int paints = 0;
    // The browser's own handler is kept and called from the counting one, because drawing the
    // panel is also what sets its width.
    const TDrawPanelEvent draw = browser->StatusBar->OnDrawPanel;
    browser->StatusBar->OnDrawPanel = [&](TStatusBar* bar, TStatusPanel* panel, const TRect& rect) {
        if (panel->Index() == 1)
            ++paints;
        draw(bar, panel, rect);
    };
    Select({"m.bmp"});
    lwplatform::PaintPendingWindows();
    PumpMessages();
    // The first paint may change the width and so ask for another. Running the queue and painting
    // again lets the bar reach its final state.
    lwplatform::PaintPendingWindows();
    int iconWidth = 0, iconHeight = 0;
    ImageList_GetIconSize(browser->SmallSystemImages(), &iconWidth, &iconHeight);
    // The name's width, the icon's width and 16 pixels for the gaps. The icon size is asked of the
    // image list, so it need not be 16.
    const int expected = browser->StatusBar->Canvas()->TextWidth("m.bmp") + iconWidth + 16;
    EXPECT_EQ(PanelWidth(1), expected);
    EXPECT_GE(paints, 1);
    // Drawing sets the width it has: the bar settles, and one repaint draws the panel once.
    paints = 0;
    lwplatform::PaintPendingWindows();
    // Nothing may be waiting now. If drawing asked for a new paint even when the width had not
    // changed, the bar would repaint itself without end.
    EXPECT_EQ(paints, 0);
    browser->StatusBar->Invalidate();
    lwplatform::PaintPendingWindows();
    EXPECT_EQ(paints, 1);

    // The icon is drawn at the panel's left plus 2, vertically centred: read back from the window.
    RECT part{};
    SendMessageA(browser->StatusBar->Handle(), SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part));
    QImage image = lwplatform::PresentedTopLevelImage(browser->Handle()).convertToFormat(QImage::Format_RGB32);
    POINT origin{part.left, part.top};
    ClientToScreen(browser->StatusBar->Handle(), &origin);
    POINT formOrigin{0, 0};
    ClientToScreen(browser->Handle(), &formOrigin);
    RECT window{};
    GetWindowRect(browser->Handle(), &window);
    // The picture covers the whole top-level window with its frame, so screen positions are turned
    // into pixels by subtracting the window rectangle's corner, not the client area's.
    const int x0 = origin.x - window.left + 2;
    // The added 1 rounds an odd remainder up: a panel 19 high with an icon 16 high gives (19 - 16
    // + 1) / 2 = 2.
    const int y0 = origin.y - window.top + (part.bottom - part.top - iconHeight + 1) / 2;
    // Taken one pixel inside the panel, left of where the icon begins at 2, so it is the plain
    // background.
    const QRgb background = image.pixel(origin.x - window.left + 1, origin.y - window.top + 1);
    int differing = 0;
    for (int y = y0; y < y0 + iconHeight; ++y)
        for (int x = x0; x < x0 + iconWidth; ++x)
            if (image.pixel(x, y) != background)
                ++differing;
    // More than an eighth of the icon's area must differ, for 16 x 16 more than 32 pixels. Icons
    // are partly transparent, so a full count cannot be asked for.
    EXPECT_GT(differing, iconWidth * iconHeight / 8);
    // The counting handler refers to locals of this test, while the browser lives on until
    // TearDown, so the original goes back before they end.
    browser->StatusBar->OnDrawPanel = draw;
}

TEST_F(ImageBrowserTest, ButtonsAndMenuItemsFollowTheSelection)
{
    // A second visible JPEG, needed for the row in which every selected file is one.
    SavePicture("b.jpg", ImageFormatJPEG, 24, 24);
    MakeShown();
    ShowTestFolder();
    // The order of the buttons and items below.
    const TImageBrowser::Button buttons[] = {TImageBrowser::OpenButton,   TImageBrowser::PrintButton,
                                             TImageBrowser::SlideShowButton, TImageBrowser::CopyButton,
                                             TImageBrowser::MoveButton,   TImageBrowser::DeleteButton,
                                             TImageBrowser::RenameButton};
    // Menu items: 'h' hidden, '-' shown and disabled, '+' shown and enabled.
    const auto itemState = [](const TMenuItem* item) { return !item->Visible() ? 'h' : item->Enabled() ? '+' : '-'; };
    const struct {
        std::vector<std::string> selection;
        // One digit for each button, 1 for enabled. Rename is on for one item and for several,
        // whereas the menu splits the two: RenameItem is on for a single item, BatchrenameItem for
        // more than one.
        const char* buttons; // Open Print SlideShow Copy Move Delete Rename
        // Open Print Slideshow InsertInAlbum CopyTo MoveTo Delete Rename Batchrename Describe JPEG
        // ClipboardCopy
        const char* items;
    } cases[] = {
        {{}, "0010000", "hh+hhhhhhhh-"},
        // No album is selected: inserting into one is shown but off.
        {{"a.jpg"}, "1111111", "+++-++++-+++"},
        {{"sub"}, "1001111", "+---++++-+-+"},
        {{"a.jpg", "sub"}, "0001111", "----+++-+--+"},
        {{"a.jpg", "m.bmp", "Zee.PNG"}, "1111111", "+++-+++-+--+"},
        {{"a.jpg", "b.jpg", ".secret.jpg"}, "1111111", "+++-+++-+-++"},
        {{"notes.txt"}, "0001111", "----++++-+-+"},
    };
    // Switches other files on, as notes.txt would not be listed otherwise and could not be
    // selected.
    browser->FilterPicsItemClick(browser->FilterOtherItem);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.selection));
        Select(c.selection);
        std::string states;
        for (TImageBrowser::Button b : buttons)
            states += Enabled(b) ? '1' : '0';
        EXPECT_EQ(states, c.buttons);
        // The states are set when the menu is about to open, so the handler is run after each
        // selection; no menu is shown.
        browser->ThumbMenuPopup(browser->ThumbMenu);
        std::string items;
        // The order gives each character its place in the expected string and must stay in step
        // with the table's heading.
        for (const TMenuItem* item :
             {browser->OpenItem, browser->PrintItem, browser->SlideshowItem, browser->InsertInAlbumItem,
              browser->CopyToItem, browser->MoveToItem, browser->DeleteItem, browser->RenameItem,
              browser->BatchrenameItem, browser->DescribeItem, browser->JPEGTrafoItem, browser->ClipboardCopyItem})
            items += itemState(item);
        EXPECT_EQ(items, c.items);
        // The visible items, a separator as "-": never one at the top or the foot, nor two together.
        std::string shown;
        // The separators are judged by what remains visible: when a whole group is hidden, its
        // line has to go as well, or two would meet.
        for (int i = 0; i < browser->ThumbMenu->Items()->Count(); ++i) {
            const TMenuItem* item = browser->ThumbMenu->Items()->Items(i);
            if (item->Visible())
                shown += item->IsLine() ? '-' : 'i';
        }
        EXPECT_NE(shown.front(), '-') << shown;
        EXPECT_NE(shown.back(), '-') << shown;
        EXPECT_EQ(shown.find("--"), std::string::npos) << shown;
    }
    // The buttons outside the table stay enabled.
    for (TImageBrowser::Button b : {TImageBrowser::UpdateButton, TImageBrowser::SearchButton, TImageBrowser::ViewButton,
                                    TImageBrowser::SortButton, TImageBrowser::FilterButton,
                                    TImageBrowser::PreferencesButton})
        EXPECT_TRUE(Enabled(b));
}

TEST_F(ImageBrowserTest, AlbumModeDisablesMoveAndHidesInsertingIntoAnAlbum)
{
    const std::string album = WriteAlbum("pics.vml", {host + "/a.jpg", host + "/m.bmp"});
    MakeShown();
    ShowAlbumsTab();
    browser->AlbumTree()->SetSelectedPath(album);
    browser->OpenAlbum(album);
    Select({"a.jpg"});
    // Moving is off and copying stays on: the album only lists pictures that lie elsewhere.
    EXPECT_FALSE(Enabled(TImageBrowser::MoveButton));
    EXPECT_TRUE(Enabled(TImageBrowser::CopyButton));
    browser->ThumbMenuPopup(browser->ThumbMenu);
    // Shown but disabled here, while inserting into an album is hidden; in folder mode with no
    // album selected that one is shown and disabled.
    EXPECT_TRUE(browser->MoveToItem->Visible());
    EXPECT_FALSE(browser->MoveToItem->Enabled());
    EXPECT_FALSE(browser->InsertInAlbumItem->Visible());
    EXPECT_TRUE(browser->AddImgItem->Visible());

    // The album tree's menu: its root can be neither deleted nor renamed.
    browser->AlbumTree()->SetSelected(browser->AlbumTree()->Items()->GetFirstNode());
    browser->AlbumTreePopupPopup(browser->AlbumTreePopup);
    EXPECT_FALSE(browser->ATDeleteItem->Enabled());
    EXPECT_FALSE(browser->ATRenameItem->Enabled());
    // The first child is pics.vml, an ordinary entry, for which both commands come back on.
    browser->AlbumTree()->SetSelected(browser->AlbumTree()->Items()->GetFirstNode()->GetFirstChild());
    browser->AlbumTreePopupPopup(browser->AlbumTreePopup);
    EXPECT_TRUE(browser->ATDeleteItem->Enabled());
    EXPECT_TRUE(browser->ATRenameItem->Enabled());
}

TEST_F(ImageBrowserTest, PasteFollowsFilesOnTheClipboardAndTheSelection)
{
    MakeShown();
    ShowTestFolder();
    // The clipboard is shared beyond this test, so it is emptied first. The check with "sub" then
    // fails for want of files and not because of the selection.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    Select({"sub"});
    browser->ThumbMenuPopup(browser->ThumbMenu);
    EXPECT_FALSE(browser->ClipboardInsertItem->Enabled());

    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // After a successful call the system owns the handle, so it is not freed here.
    SetClipboardData(CF_HDROP, lwplatform::MakeFileDrop({folder + "\\a.jpg"}));
    CloseClipboard();
    // Pasting needs a single target: the one selected folder, or the folder shown when nothing is
    // selected. A file is no target, and two folders leave no clear choice.
    const struct {
        std::vector<std::string> selection;
        bool paste;
    } cases[] = {{{"sub"}, true}, {{"a.jpg"}, false}, {{}, true}, {{"sub", "nopics"}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.selection));
        Select(c.selection);
        browser->ThumbMenuPopup(browser->ThumbMenu);
        EXPECT_EQ(browser->ClipboardInsertItem->Enabled(), c.paste);
    }
    // Emptied again so that the files do not change the paste state in a later test.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
}

// ---- Views, sorting, filter and columns -----------------------------------------------------------

TEST_F(ImageBrowserTest, ViewItemsSetTheModeAndThumbnailsKeepTheListStyleUnderneath)
{
    MakeShown();
    browser->ViewThumbsItemClick(browser->ViewListItem);
    // The window starts with thumbnails, so choosing a list style has to leave that view as well
    // as set the style.
    EXPECT_FALSE(browser->FileViewer()->ThumbnailView());
    EXPECT_EQ(browser->FileViewer()->ViewStyle(), vsList);
    browser->ViewThumbsItemClick(browser->ViewThumbsItem);
    EXPECT_TRUE(browser->FileViewer()->ThumbnailView());
    EXPECT_EQ(browser->GetViewMode(), TImageBrowser::ViewThumbnails);
    // The check marks are brought up to date when the menu opens, so the handler is run before
    // they are read.
    browser->ThumbMenuPopup(browser->ThumbMenu);
    EXPECT_TRUE(browser->ViewThumbsItem->Checked());
    EXPECT_FALSE(browser->ViewListItem->Checked());
    browser->ViewThumbsItemClick(browser->ViewListItem);
    EXPECT_FALSE(browser->FileViewer()->ThumbnailView());
    EXPECT_EQ(browser->GetViewMode(), TImageBrowser::ViewList);
    browser->ThumbMenuPopup(browser->ThumbMenu);
    EXPECT_TRUE(browser->ViewListItem->Checked());
    EXPECT_FALSE(browser->ViewThumbsItem->Checked());

    const std::pair<TMenuItem*, TViewStyle> styles[] = {{browser->ViewReportItem, vsReport},
                                                        {browser->ViewSmallItem, vsSmallIcon},
                                                        {browser->ViewLargeItem, vsIcon}};
    for (const auto& [item, style] : styles) {
        browser->ViewThumbsItemClick(item);
        EXPECT_EQ(browser->FileViewer()->ViewStyle(), style);
    }
    // Another sender changes nothing.
    browser->ViewThumbsItemClick(browser->SortAscItem);
    // Still the style of the loop's last row, so the order of that table matters here.
    EXPECT_EQ(browser->FileViewer()->ViewStyle(), vsIcon);
}

TEST_F(ImageBrowserTest, SortItemsSetTheListAndFollowItsHeaderClicks)
{
    MakeShown();
    ShowTestFolder();
    // The item's index is the category's number: 2 is the file size, the same value that is stored
    // as SortBy.
    browser->SortItemClick(browser->SortCatItems[2]);
    EXPECT_EQ(browser->FileViewer()->SortCat(), scrFileSize);
    EXPECT_TRUE(browser->SortCatItems[2]->Checked());
    EXPECT_FALSE(browser->SortCatItems[0]->Checked());

    // "Afnemend" lists with SortForward true: A to Z by name.
    browser->SortItemClick(browser->SortCatItems[1]);
    browser->SortDesItemClick(browser->SortAscItem);
    EXPECT_FALSE(browser->FileViewer()->SortForward());
    EXPECT_TRUE(browser->SortAscItem->Checked());
    EXPECT_FALSE(browser->SortDesItem->Checked());
    browser->SortDesItemClick(browser->SortDesItem);
    EXPECT_TRUE(browser->FileViewer()->SortForward());
    EXPECT_TRUE(browser->SortDesItem->Checked());
    std::vector<std::string> files;
    for (int i = 0; i < browser->FileViewer()->Items()->Count(); ++i) {
        const FileDescBase* desc = TFileListView::DescOf(browser->FileViewer()->Items()->Item(i));
        // Folders are left out, so the comparison covers the order of the files alone.
        if (!desc->IsFolder())
            files.push_back(desc->GetDisplayName().c_str());
    }
    ASSERT_GE(files.size(), 3u);
    // Upper and lower case are sorted alike: by character codes "Zee.PNG" would come before
    // "a.jpg", since Z is 90 and a is 97.
    EXPECT_EQ(files, (std::vector<std::string>{".secret.jpg", "a.jpg", "m.bmp", "Zee.PNG"}));

    // A header click in the report view moves the check marks.
    browser->SetViewMode(TImageBrowser::ViewDetails);
    PumpMessages();
    view.reset();
    RECT r{};
    HWND header = reinterpret_cast<HWND>(SendMessageA(browser->FileViewer()->Handle(), LVM_GETHEADER, 0, 0));
    // Item 1 is the second column, the size, as all columns are shown and the name is item 0. The
    // rectangle is relative to the header and is converted to the screen before the click.
    SendMessageA(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(header, &p);
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, p.x, p.y);
    PumpMessages();
    lwplatform::test::AdvanceClock(1000);
    PumpMessages();
    EXPECT_EQ(browser->FileViewer()->SortCat(), scrFileSize);
    EXPECT_TRUE(browser->SortCatItems[2]->Checked());
    EXPECT_FALSE(browser->SortCatItems[1]->Checked());
    // The direction is not assumed. The marks are compared with what the list says, so the pair
    // must agree with it and exactly one of the two is checked.
    EXPECT_EQ(browser->SortDesItem->Checked(), browser->FileViewer()->SortForward());
    EXPECT_NE(browser->SortAscItem->Checked(), browser->FileViewer()->SortForward());
}

TEST_F(ImageBrowserTest, FilterItemsToggleTheirBitsAndTheListRefills)
{
    MakeShown();
    ShowTestFolder();
    ASSERT_EQ(ItemNamed("notes.txt"), nullptr);
    const struct {
        // A pointer to a member, so the table can name the items without an object; each is looked
        // up in the browser inside the loop.
        TMenuItem* TImageBrowser::*item;
        // The steps build on each other: 7 + 8 = 15, 15 - 4 = 11, 11 - 1 = 10, 10 - 2 = 8, 8 - 8 =
        // 0. A row moved or removed changes every number after it.
        int filter;
        const char* present;
        const char* absent;
    } steps[] = {
        // Other files on from 7.
        {&TImageBrowser::FilterOtherItem, 15, "notes.txt", nullptr},
        // Hidden is checked at 7: a click turns hidden files off.
        {&TImageBrowser::FilterHiddenItem, 11, "a.jpg", ".secret.jpg"},
        {&TImageBrowser::FilterDirsItem, 10, "a.jpg", "sub"},
        {&TImageBrowser::FilterPicsItem, 8, "notes.txt", "a.jpg"},
        {&TImageBrowser::FilterOtherItem, 0, nullptr, "notes.txt"},
    };
    for (const auto& s : steps) {
        TMenuItem* item = (*browser).*(s.item);
        SCOPED_TRACE(item->Caption().c_str());
        browser->FilterPicsItemClick(item);
        PumpMessages();
        EXPECT_EQ(browser->FileViewer()->TypeFilter(), s.filter);
        if (s.present) {
            EXPECT_NE(ItemNamed(s.present), nullptr);
        }
        if (s.absent) {
            EXPECT_EQ(ItemNamed(s.absent), nullptr);
        }
    }
    // With no bit set even the folders are gone, so 0 is a real filter and does not mean "show
    // all".
    EXPECT_EQ(browser->FileViewer()->Items()->Count(), 0);
}

TEST_F(ImageBrowserTest, ColumnItemsInsertAndRemoveReportColumns)
{
    WriteSettings("[ImageBrowser]\nViewStyle=0\n");
    MakeShown();
    browser->ColumnSizeItemClick(browser->ColumnMediaItem);
    browser->ColumnSizeItemClick(browser->ColumnSizeItem);
    EXPECT_EQ(browser->FileViewer()->ShownColumns(), (std::vector<int>{fcName, fcType, fcDate, fcDesc}));
    EXPECT_FALSE(browser->ColumnMediaItem->Checked());
    // Put back in its fixed place between date and description, not at the end where a newly added
    // column might land.
    browser->ColumnSizeItemClick(browser->ColumnMediaItem);
    EXPECT_EQ(browser->FileViewer()->ShownColumns(), (std::vector<int>{fcName, fcType, fcDate, fcMedia, fcDesc}));
    // 31 without bit 1, the size. Media went off and on again, so its bit is back.
    EXPECT_EQ(browser->ColumnBits(), 30);
    browser->ThumbMenuPopup(browser->ThumbMenu);
    EXPECT_FALSE(browser->ColumnSizeItem->Checked());
    EXPECT_TRUE(browser->ColumnMediaItem->Checked());
}

TEST_F(ImageBrowserTest, ToolBarPopupsShowTheSubmenuBelowTheButtonAndGiveItsItemsBack)
{
    MakeShown();
    const std::vector<std::string> sortBefore = BrowserSubCaptions(browser->SortItem);
    ASSERT_EQ(sortBefore.size(), 14u); // eleven categories, a separator, two directions
    std::vector<lwplatform::PopupMenuRequest> requests;
    // Returned when no entry matches; zero means that nothing was chosen, as when a menu is
    // dismissed.
    UINT choose = 0;
    std::string chooseText;
    // Answers in place of the user. It refers to locals of this test, and TearDown removes it
    // again.
    lwplatform::SetPopupMenuHook([&](const lwplatform::PopupMenuRequest& request) -> UINT {
        requests.push_back(request);
        for (const auto& entry : request.entries)
            if (entry.text == chooseText)
                return entry.id;
        return choose;
    });
    // The Sort button: "Datum" chosen from the tool bar's popup.
    chooseText = "Datum";
    GcButton* sort = browser->GetButton(TImageBrowser::SortButton);
    browser->ToolButtonClick(sort);
    PumpMessages();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].entries.size(), 14u);
    // The button's lower left corner on the screen, where the popup should open.
    const GPoint below = sort->ClientToScreen(GPoint(0, sort->GetHeight()));
    EXPECT_EQ(requests[0].point.x, below.x);
    EXPECT_EQ(requests[0].point.y, below.y);
    EXPECT_EQ(browser->FileViewer()->SortCat(), scrDate);
    // The popup borrows the submenu's own items, so they must be back afterwards, complete and in
    // order, or the context menu would lose them.
    EXPECT_EQ(BrowserSubCaptions(browser->SortItem), sortBefore);

    // The View button switches to the report view; the Filter button shows its four items and a line.
    chooseText = "Meer informatie";
    browser->ToolButtonClick(browser->GetButton(TImageBrowser::ViewButton));
    PumpMessages();
    EXPECT_EQ(browser->GetViewMode(), TImageBrowser::ViewDetails);
    EXPECT_EQ(BrowserSubCaptions(browser->ViewItem).size(), 5u);
    chooseText.clear();
    browser->ToolButtonClick(browser->GetButton(TImageBrowser::FilterButton));
    PumpMessages();
    ASSERT_EQ(requests.size(), 3u);
    // The third request, after those of the Sort and View buttons; the list is never cleared, so
    // the indices depend on the order of the clicks.
    EXPECT_EQ(requests[2].entries.size(), 5u);
    EXPECT_EQ(BrowserSubCaptions(browser->FilterItem).size(), 5u);
    // "Instellingen" does nothing.
    browser->ToolButtonClick(browser->GetButton(TImageBrowser::PreferencesButton));
    EXPECT_EQ(requests.size(), 3u);
}

// ---- The window ------------------------------------------------------------------------------------

TEST_F(ImageBrowserTest, TheWindowIsNeverSmallerThanItsMinimum)
{
    // Not from the settings either.
    WriteSettings("[ImageBrowser]\nFloatXPos=10\nFloatYPos=10\nFloatDX=300\nFloatDY=200\n");
    MakeShown();
    EXPECT_EQ(browser->Width(), 640);
    EXPECT_EQ(browser->Height(), 480);
    // The same limit for a size set from code, since the stored size above takes a different way
    // into the window.
    browser->SetBounds(10, 10, 300, 200);
    EXPECT_EQ(browser->Width(), 640);
    EXPECT_EQ(browser->Height(), 480);
    browser->SetBounds(10, 10, 900, 700);
    EXPECT_EQ(browser->Width(), 900);
    EXPECT_EQ(browser->Height(), 700);

    // A drag of the lower right corner far up and left.
    PumpMessages();
    RECT window{};
    GetWindowRect(browser->Handle(), &window);
    // Two pixels inside the corner, which puts the pointer on the sizing frame rather than beyond
    // the window.
    const int x = window.right - 2, y = window.bottom - 2;
    lwplatform::InjectMouseMove(x, y);
    PumpMessages();
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, x, y);
    PumpMessages();
    // From 900 x 700 this asks for 300 x 200, so both directions run into the limit.
    lwplatform::InjectMouseMove(x - 600, y - 500);
    PumpMessages();
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, x - 600, y - 500);
    PumpMessages();
    EXPECT_EQ(browser->Width(), 640);
    EXPECT_EQ(browser->Height(), 480);
    // The skinned tool bar spans the client width.
    EXPECT_EQ(browser->SkinToolBar()->GetWidth(), browser->GetClientWidth());
    EXPECT_EQ(browser->SkinToolBar()->GetHeight(), TImageBrowser::kToolBarHeight);
}

TEST_F(ImageBrowserTest, TheSplitterDraggedResizesTheTreesAndTheListLive)
{
    MakeShown();
    PumpMessages();
    const int treeWidth = browser->TreePage->Width();
    const int listLeft = browser->FileViewer()->Left();
    EXPECT_EQ(treeWidth, 169);
    EXPECT_EQ(browser->Splitter1->Left(), browser->TreePage->Left() + treeWidth);
    // Page, splitter and list lie edge to edge, with the splitter 5 pixels wide.
    EXPECT_EQ(listLeft, browser->Splitter1->Left() + 5);
    POINT p{2, browser->Splitter1->Height() / 2};
    // A VCL splitter has no window of its own, so the point is converted through its parent, and
    // the splitter's position in that parent is added afterwards.
    ClientToScreen(browser->Splitter1->Parent()->Handle(), &p);
    p.x += browser->Splitter1->Left();
    p.y += browser->Splitter1->Top();
    lwplatform::InjectMouseMove(p.x, p.y);
    PumpMessages();
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, p.x, p.y);
    PumpMessages();
    lwplatform::InjectMouseMove(p.x + 60, p.y);
    PumpMessages();
    // Live: before the release.
    EXPECT_EQ(browser->TreePage->Width(), treeWidth + 60);
    EXPECT_EQ(browser->FileViewer()->Left(), listLeft + 60);
    // The tree must follow its page; otherwise widening the page would only uncover empty space.
    EXPECT_EQ(browser->DirTree()->Width(), browser->TabSheet1->ClientWidth());
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, p.x + 60, p.y);
    PumpMessages();
    // The release keeps the width reached by the drag and does not add the 60 a second time.
    EXPECT_EQ(browser->TreePage->Width(), treeWidth + 60);
}

TEST_F(ImageBrowserTest, AnAlbumRenamedInTheTreeWithKeysReachesTheEditedHandler)
{
    WriteAlbum("old.vml", {host + "/a.jpg"});
    MakeShown();
    ShowAlbumsTab();
    PumpMessages();
    TTreeNode* node = browser->AlbumTree()->Items()->GetFirstNode()->GetFirstChild();
    ASSERT_NE(node, nullptr);
    std::string edited;
    // The wrapper takes its copy before passing the text on, because the browser's handler
    // receives it by reference and may change it.
    browser->AlbumTree()->OnEdited = [&](TObject* sender, TTreeNode* n, AnsiString& text) {
        edited = text.c_str();
        browser->AlbumTreeEdited(sender, n, text);
    };
    browser->AlbumTree()->SetSelected(node);
    // Keys go to the focused window, so the tree needs the focus before its label is opened for
    // editing.
    browser->AlbumTree()->SetFocus();
    ASSERT_TRUE(node->EditText());
    PumpMessages();
    for (char c : std::string("new")) {
        // The virtual key codes of the letters are their capitals in ASCII, so 'n' is sent as 'N'.
        // Without Shift it is still typed as a small letter.
        lwplatform::InjectKey(static_cast<WORD>(std::toupper(c)), true);
        lwplatform::InjectKey(static_cast<WORD>(std::toupper(c)), false);
        PumpMessages();
    }
    // Enter ends the editing and accepts the text, which is what leads to the handler.
    lwplatform::InjectKey(VK_RETURN, true);
    lwplatform::InjectKey(VK_RETURN, false);
    PumpMessages();
    EXPECT_NE(edited.find("new"), std::string::npos) << edited;
}

TEST_F(ImageBrowserTest, ActivationTakesStayOnTopWindowsOutOfTheTopBandUntilItEnds)
{
    MakeShown();
    TForm floating(nullptr);
    floating.SetBounds(10, 10, 100, 80);
    floating.Show();
    // The flags leave size, place and activation alone, so only the window's position in the
    // stacking order changes.
    SetWindowPos(floating.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    PumpMessages();
    // Asks the system for the style each time, as the window's own object need not know that its
    // band was changed.
    const auto topMost = [&] { return (GetWindowLongA(floating.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
    ASSERT_TRUE(topMost());
    // Called directly, so the test does not depend on which window the system makes active.
    browser->Activated();
    EXPECT_FALSE(topMost());
    browser->Deactivated();
    // Only a window that was taken out can be put back, so the two calls belong together and in
    // this order.
    EXPECT_TRUE(topMost());
}
