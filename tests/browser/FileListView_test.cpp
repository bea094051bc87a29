// The file list view over a fixture folder: listings by type filter, the path rules, an unreadable
// folder listed empty, adding and removing files with the album, sorting with the header glyphs,
// column clicks through the mouse, hiding and showing columns, the texts of every column at every
// position, label editing refused, and album mode.
#include "tests/browser/FileListViewTestSupport.h"

#include "libs/GCL/GResource.h"
#include "platform/win32/WinFile.h"

namespace {

// These tests steer the view through its setters, the mouse and the keyboard, and compare the
// rows, the path, the album and the header with what is expected. A listing turns files into
// descriptors through DescFactory; Names reads those descriptors, while RowText asks the list
// control for the text it shows. MakeView replaces the fixture's view, so a reference from an
// earlier call is dead after the next one. Injected input takes effect once PumpMessages has run,
// and the expectations follow it.
TEST(FileListPaths, TrailingBackslash)
{
    // An empty path stays empty and an existing backslash is not doubled. Any other text gets one,
    // even "x", since only the last character matters.
    struct Case {
        const char* path;
        const char* expected;
    } const cases[] = {{"", ""}, {"C:\\", "C:\\"}, {"C:\\a", "C:\\a\\"}, {"C:\\a\\", "C:\\a\\"}, {"x", "x\\"}};
    for (const Case& c : cases)
        EXPECT_EQ(AddTrailingBackslash(c.path), c.expected) << c.path;
}

TEST_F(FileListViewTest, TypeFiltersChooseTheItems)
{
    const std::set<std::string> pictures = {"a.jpg", "Zee.PNG", "m.bmp"};
    // The cases show the filter's bits: 1 lists folders, 2 pictures, 4 hidden files and 8 other
    // files. Hidden files need 4 as well as their own kind, so 9 lists notes.txt but neither
    // .hidden nor listed.txt, which .hidden names, while 6 adds .secret.jpg to the pictures. Bits
    // above 15 change nothing.
    struct Case {
        int filter;
        std::set<std::string> names;
    } const cases[] = {
        {15, {"a.jpg", "Zee.PNG", "m.bmp", ".secret.jpg", "notes.txt", "listed.txt", ".hidden", "sub", "locked", "nopics"}},
        {65535, {"a.jpg", "Zee.PNG", "m.bmp", ".secret.jpg", "notes.txt", "listed.txt", ".hidden", "sub", "locked", "nopics"}},
        {7, {"a.jpg", "Zee.PNG", "m.bmp", ".secret.jpg", "sub", "locked", "nopics"}},
        {6, {"a.jpg", "Zee.PNG", "m.bmp", ".secret.jpg"}},
        {2, {"a.jpg", "Zee.PNG", "m.bmp"}},
        {9, {"notes.txt", "sub", "locked", "nopics"}},
        {0, {}},
    };
    for (const Case& c : cases) {
        TFileListView& v = MakeView(vsReport, c.filter);
        v.SetPath(folder);
        const std::vector<std::string> names = Names();
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), c.names) << "filter " << c.filter;
        // The set above ignores the order but would also swallow an item listed twice; the count
        // catches that.
        EXPECT_EQ(names.size(), c.names.size()) << "filter " << c.filter;
    }
    // Changing the filter lists the folder again.
    TFileListView& v = MakeView(vsReport, 15);
    v.SetPath(folder);
    // No SetPath follows, so the three pictures can only come from the view listing the folder
    // again by itself.
    v.SetTypeFilter(2);
    EXPECT_EQ(v.Items()->Count(), 3);
}

TEST_F(FileListViewTest, PathRules)
{
    TFileListView& v = MakeView();
    v.SetPath("");
    EXPECT_EQ(v.Path(), "");
    EXPECT_EQ(v.Items()->Count(), 0);

    // The typed text is in lower case throughout and ends in a backslash. Path must come back in
    // the spelling found on disk, which shows that it is not just the text passed in.
    std::string typed = folder + "\\SUB\\";
    std::transform(typed.begin(), typed.end(), typed.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    // The file is written before the listing, so the folder has exactly one item to be selected
    // and focused.
    std::ofstream(host + "/sub/x.txt") << "x";
    v.SetPath(typed);
    EXPECT_EQ(v.Path(), folder + "\\sub") << "the shell's parsing name, without the trailing backslash";
    ASSERT_EQ(v.Items()->Count(), 1);
    EXPECT_TRUE(v.Items()->Item(0)->Selected());
    EXPECT_TRUE(v.Items()->Item(0)->Focused());

    v.SetPath(folder);
    const int listed = v.Items()->Count();
    EXPECT_TRUE(v.Items()->Item(0)->Selected()) << "the first item is selected";
    // A path that cannot be resolved changes Path, with a backslash added, but leaves the rows of
    // the previous folder. Path and list then no longer belong together.
    v.SetPath(folder + "\\missing");
    EXPECT_EQ(v.Path(), folder + "\\missing\\") << "the new text stays";
    EXPECT_EQ(v.Items()->Count(), listed) << "the list stays as it was";
    // Once a path is set, an empty one is ignored and does not clear it.
    v.SetPath("");
    EXPECT_EQ(v.Path(), folder + "\\missing\\");

    // This destroys the view behind v, so only root may be used from here on.
    TFileListView& root = MakeView(vsReport, kFilterFolders);
    root.SetPath("z:\\");
    EXPECT_EQ(root.Path(), "Z:\\") << "a drive root keeps its backslash";
    EXPECT_GT(root.Items()->Count(), 0);
}

TEST_F(FileListViewTest, AnUnreadableFolderIsListedEmpty)
{
    TFileListView& v = MakeView();
    v.SetPath(folder);
    ASSERT_GT(v.Items()->Count(), 0);
    // The folder gets a file, so an empty list below comes from the failed listing and not from an
    // empty folder.
    std::ofstream(host + "/locked/inside.txt") << "x";
    const std::string locked = folder + "\\locked";
    // Taken before the listing so that the failing path, too, is shown to restore the cursor.
    const HCURSOR before = GetCursor();
    // Only listing this one folder fails; resolving its path still works, which is why Path
    // becomes the locked folder. TearDown removes the hook.
    lwplatform::SetFileFaultHook([&](lwplatform::FileFault fault, const std::string& path) {
        return fault == lwplatform::FileFault::ListFolder && lwplatform::EqualsNoCase(path, locked);
    });
    EXPECT_NO_THROW(v.SetPath(locked));
    EXPECT_EQ(v.Items()->Count(), 0);
    EXPECT_EQ(v.Path(), locked);
    EXPECT_EQ(GetCursor(), before) << "the cursor is back";
}

TEST_F(FileListViewTest, AddingAndRemovingFilesKeepsTheAlbum)
{
    TFileListView& v = MakeView();
    const std::string picture = folder + "\\a.jpg";
    const std::string text = folder + "\\notes.txt";
    TListItem* first = v.AddFile(picture);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(v.AddFile(folder + "\\A.JPG"), nullptr) << "the same path in other case";
    // For a path that is already there AddPictureFile answers true and adds nothing, while AddFile
    // answers null. The counts below confirm that there is still one row and one album entry.
    EXPECT_TRUE(v.AddPictureFile(folder + "\\a.JPG"));
    EXPECT_EQ(v.Items()->Count(), 1);
    EXPECT_EQ(v.FAlbum()->Paths()->Count(), 1);

    // AddPictureFile refuses by kind, whatever the filter says; AddFile goes by the filter and
    // lists the same file.
    EXPECT_FALSE(v.AddPictureFile(text));
    EXPECT_EQ(v.FAlbum()->Paths()->Count(), 1) << "a text file does not enter the album";
    EXPECT_NE(v.AddFile(text), nullptr) << "with filter 15 the text file is listed";
    EXPECT_EQ(v.Items()->Count(), 2);

    // A path that cannot be reached enters the album and is listed as missing; removing it takes
    // it out of the album.
    TListItem* gone = v.AddFile(folder + "\\gone.jpg");
    ASSERT_NE(gone, nullptr);
    // A missing file still gets an item, so a caller cannot take a non-null result as proof that
    // the file exists.
    EXPECT_TRUE(TFileListView::IsMissing(gone));
    EXPECT_EQ(TFileListView::PathOf(gone), folder + "\\gone.jpg");
    EXPECT_GE(v.FAlbum()->Paths()->IndexOf(folder + "\\gone.jpg"), 0) << "an unresolved path keeps its key";
    v.RemoveItem(gone);
    EXPECT_EQ(v.FAlbum()->Paths()->IndexOf(folder + "\\gone.jpg"), -1);

    // RemoveItem takes the path out of the album together with the row, and that is what lets the
    // same path be added again.
    v.RemoveItem(first);
    EXPECT_EQ(v.FAlbum()->Paths()->IndexOf(picture), -1);
    EXPECT_NE(v.AddFile(picture), nullptr) << "after RemoveItem the path can be added again";
    // The picture was just added and adding does not sort, so it is the last row. DeleteItem drops
    // the row alone; the album keeps the path and the next AddFile is refused as a duplicate.
    v.DeleteItem(v.Items()->Item(v.Items()->Count() - 1));
    EXPECT_EQ(v.AddFile(picture), nullptr) << "after DeleteItem the album still holds it";
    // Both calls accept null and leave the list alone.
    v.RemoveItem(nullptr);
    v.DeleteItem(nullptr);
    v.Clear();
    EXPECT_EQ(v.Items()->Count(), 0);
    EXPECT_EQ(v.FAlbum()->Paths()->Count(), 0);
    EXPECT_NE(v.AddFile(picture), nullptr) << "after Clear it can";

    v.Clear();
    v.SetSortCat(scrName);
    // Between BeginUpdate and EndUpdate the rows stay in the order they were added. EndUpdate
    // sorts them once, regardless of case: by plain character codes Zee.PNG would come first.
    v.BeginUpdate();
    for (const char* name : {"Zee.PNG", "m.bmp", "a.jpg"})
        EXPECT_TRUE(v.AddPictureFile(folder + "\\" + name)) << name;
    EXPECT_EQ(Names(), (std::vector<std::string>{"Zee.PNG", "m.bmp", "a.jpg"})) << "adding does not sort";
    v.EndUpdate();
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.jpg", "m.bmp", "Zee.PNG"}));

    TFileListView& none = MakeView();
    // Without a factory no descriptor can be made, so neither call may leave a row or an album
    // entry behind.
    none.DescFactory = nullptr;
    EXPECT_FALSE(none.AddPictureFile(picture));
    EXPECT_EQ(none.AddFilteredFile(picture), nullptr);
    EXPECT_EQ(none.FAlbum()->Paths()->Count(), 0) << "AddFilteredFile keeps only what it listed";
}

TEST_F(FileListViewTest, SortDirectionsAndGlyphs)
{
    // The folder is created before SetPath, as the listing is not expected to notice later changes
    // on disk.
    std::filesystem::create_directories(host + "/Alpha");
    TFileListView& v = MakeView(vsReport, kFilterFolders | kFilterPictures);
    v.SetPath(folder);
    int changes = 0;
    v.OnSortChange = [&](TObject*) { ++changes; };
    // An empty name list means that the order is not checked for that case. A glyph column of -1
    // stands for a criterion that has no column of its own, such as the picture's width.
    struct Case {
        GFileSortCriterion category;
        bool forward;
        std::vector<std::string> names;
        int glyphColumn;
        bool down;
    } const cases[] = {
        {scrName, true, {"a.jpg", "m.bmp", "Zee.PNG", "Alpha", "locked", "nopics", "sub"}, 0, true},
        {scrName, false, {"sub", "nopics", "locked", "Alpha", "Zee.PNG", "m.bmp", "a.jpg"}, 0, false},
        {scrFileSize, false, {}, 1, false},
        {scrImgWidth, true, {}, -1, true},
        {scrImgHeigth, true, {}, -1, true},
        {scrImgSize, true, {}, -1, true},
        {scrImgBPP, true, {}, -1, true},
        {scrNone, true, {}, -1, true},
    };
    for (const Case& c : cases) {
        v.SetSortCat(c.category);
        v.SetSortForward(c.forward);
        if (!c.names.empty()) {
            EXPECT_EQ(Names(), c.names) << c.category << " " << c.forward;
        }
        EXPECT_EQ(GlyphColumn(), c.glyphColumn) << c.category;
        if (c.glyphColumn >= 0) {
            const auto glyph = HeaderGlyphs()[static_cast<std::size_t>(c.glyphColumn)];
            // Ascending order shows the down glyph, descending order the up glyph.
            EXPECT_EQ(glyph.second, c.down ? v.DownGlyph() : v.UpGlyph()) << c.category << " " << c.forward;
            // Comparing with the full mask requires both bits; a header item with just one of them
            // fails.
            EXPECT_EQ(glyph.first & 0xA000, 0xA000);
        }
    }
    EXPECT_GT(changes, 0);
    // Picture widths ascending; folders (no width) keep their order.
    v.SetSortCat(scrName);
    // Sorting by name descending first gives the folders an order that can be recognised
    // afterwards. The widths are 16, 32 and 64, so the pictures move, while the folders compare
    // equal and must stay as sub, nopics, locked, Alpha.
    v.SetSortForward(false);
    v.SetSortCat(scrImgWidth);
    v.SetSortForward(true);
    EXPECT_EQ(Names(), (std::vector<std::string>{"m.bmp", "Zee.PNG", "a.jpg", "sub", "nopics", "locked", "Alpha"}));
    // Under scrNone items of one kind compare equal: only the kinds move.
    v.SetSortCat(scrNone);
    // Turning the direction puts the folders before the pictures, but inside each kind the order
    // of the previous sort stays: m.bmp, Zee.PNG, a.jpg is not reversed. This needs a stable sort.
    v.SetSortForward(false);
    EXPECT_EQ(Names(), (std::vector<std::string>{"sub", "nopics", "locked", "Alpha", "m.bmp", "Zee.PNG", "a.jpg"}));
    EXPECT_NE(v.UpGlyph(), nullptr) << "the glyphs are program resources";
    EXPECT_NE(v.DownGlyph(), nullptr);

    // ".." stays first either way.
    auto* dots = static_cast<FileDesc*>(TFileListView::DescOf(v.Items()->Item(3)));
    dots->SetDisplayName("..");
    for (const bool forward : {true, false}) {
        v.SetSortCat(scrName);
        v.SetSortForward(forward);
        // Going by way of another criterion makes setting scrName a real change, so the list is
        // sorted with the new display name in place.
        v.SetSortCat(scrDate);
        v.SetSortCat(scrName);
        EXPECT_EQ(Names().front(), "..") << forward;
    }
}

TEST_F(FileListViewTest, HeaderClicksSortAndMoveTheGlyph)
{
    TFileListView& v = MakeView(vsReport, kFilterPictures);
    v.SetPath(folder);
    // With Size hidden, header position and column kind differ from position 1 on, so a click
    // handler that took the position for the kind would sort by the wrong column.
    v.SetCVisible_Size(false);
    int changes = 0;
    v.OnSortChange = [&](TObject*) { ++changes; };
    bool inherited = false;
    v.OnColumnClick = [&](TObject*, TListColumn*) { inherited = true; };
    ClickHeader(1);
    EXPECT_EQ(v.SortCat(), scrType) << "with Size hidden the second column is Type";
    EXPECT_TRUE(v.SortForward());
    EXPECT_EQ(GlyphColumn(), 1);
    EXPECT_EQ(HeaderGlyphs()[1].second, v.DownGlyph());
    // The type texts come from the shell; the order follows them.
    std::vector<std::pair<std::string, std::string>> byType;
    for (int i = 0; i < v.Items()->Count(); ++i) {
        FileDescBase* desc = TFileListView::DescOf(v.Items()->Item(i));
        std::string type = desc->GetTypeText().c_str();
        // Lower case makes the comparison independent of how the shell spells its type texts. The
        // pairs sort by type first and by name where the types are equal.
        std::transform(type.begin(), type.end(), type.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
        byType.emplace_back(type, desc->GetDisplayName().c_str());
    }
    std::sort(byType.begin(), byType.end());
    std::vector<std::string> ascending;
    for (const auto& entry : byType)
        ascending.push_back(entry.second);
    // If all types had the same text, the order below would say nothing about sorting by type.
    ASSERT_NE(byType.front().first, byType.back().first);
    EXPECT_EQ(Names(), ascending) << "types ascending";
    // A second click on the sorted column turns the direction, while a click on another column
    // makes that one the criterion.
    ClickHeader(1);
    EXPECT_FALSE(v.SortForward());
    EXPECT_EQ(HeaderGlyphs()[1].second, v.UpGlyph());
    EXPECT_EQ(Names(), std::vector<std::string>(ascending.rbegin(), ascending.rend()));
    ClickHeader(0);
    EXPECT_EQ(v.SortCat(), scrName);
    EXPECT_EQ(GlyphColumn(), 0);
    EXPECT_EQ(HeaderGlyphs()[1].first & 0x3000, 0) << "the old column loses the glyph";
    // One event for each of the three clicks, even for the second, where only the direction
    // changed.
    EXPECT_EQ(changes, 3);
    EXPECT_FALSE(inherited) << "the inherited column click event is not fired";
    // The glyph follows its column when columns come and go.
    v.SetSortCat(scrDate);
    // Name is 0, Type 1 and Date 2, since Size is still hidden.
    EXPECT_EQ(GlyphColumn(), 2);
    v.SetCVisible_Date(false);
    EXPECT_EQ(GlyphColumn(), -1) << "a hidden column shows no glyph";
    v.SetCVisible_Date(true);
    EXPECT_EQ(GlyphColumn(), 2);
}

TEST_F(FileListViewTest, HiddenColumnsKeepTheirWidth)
{
    TFileListView& v = MakeView();
    EXPECT_EQ(v.ShownColumns(), (std::vector<int>{fcName, fcSize, fcType, fcDate, fcMedia, fcDesc}));
    // The width is changed in the control itself, behind the view's back, as dragging a divider
    // does. Position 3 is Date, and 133 differs from the 90 that MakeView set.
    SendMessageA(v.Handle(), LVM_SETCOLUMNWIDTH, 3, 133);
    v.SetCVisible_Date(false);
    EXPECT_EQ(v.CW_Date(), 133);
    v.SetCVisible_Type(false);
    EXPECT_EQ(v.ShownColumns(), (std::vector<int>{fcName, fcSize, fcMedia, fcDesc}));
    v.SetCVisible_Date(true);
    EXPECT_EQ(v.ShownColumns(), (std::vector<int>{fcName, fcSize, fcDate, fcMedia, fcDesc}));
    // With Type hidden Date comes back at position 2. It must have the width read from the control
    // when it was hidden, not its first one.
    EXPECT_EQ(SendMessageA(v.Handle(), LVM_GETCOLUMNWIDTH, 2, 0), 133);
    v.SetColumnVisible(fcName, false);
    EXPECT_EQ(v.ShownColumns().front(), fcName) << "Name is always there";
}

TEST_F(FileListViewTest, EveryColumnShowsTheTextOfItsKindAtEveryPosition)
{
    TFileListView& v = MakeView(vsReport, kFilterPictures | kFilterFolders);
    v.SetPath(folder);
    v.SetSortCat(scrName);
    ASSERT_GT(v.Items()->Count(), 3);
    // The expected text comes straight from the descriptor, while RowText goes through the
    // control, so a column wired to the wrong kind shows up as a difference.
    const auto expected = [&](int row, int kind) -> std::string {
        FileDescBase* desc = TFileListView::DescOf(v.Items()->Item(row));
        switch (kind) {
        case fcName: return desc->GetDisplayName().c_str();
        case fcSize: return desc->GetSizeText().c_str();
        case fcType: return desc->GetTypeText().c_str();
        case fcDate: return desc->GetDateText().c_str();
        case fcMedia: return desc->GetDimensionsText().c_str();
        default: return desc->GetDescription().c_str();
        }
    };
    // The first round, with fcName, hides nothing because the inner loop starts at fcSize, and
    // checks all six columns. Each later round hides one other kind and leaves five.
    for (int hidden = fcName; hidden < kFileColumnCount; ++hidden) {
        for (int kind = fcSize; kind < kFileColumnCount; ++kind)
            v.SetColumnVisible(static_cast<TFileColumn>(kind), kind != hidden);
        const auto count = static_cast<int>(SendMessageA(Header(), HDM_GETITEMCOUNT, 0, 0));
        EXPECT_EQ(count, hidden == fcName ? 6 : 5);
        for (int position = 0; position < count; ++position) {
            char caption[64] = {};
            LVCOLUMNA column{};
            column.mask = LVCF_SUBITEM | LVCF_TEXT;
            column.pszText = caption;
            column.cchTextMax = sizeof caption;
            ASSERT_TRUE(SendMessageA(v.Handle(), LVM_GETCOLUMNA, static_cast<WPARAM>(position),
                                     reinterpret_cast<LPARAM>(&column)));
            // The caption names the kind; the row shows that kind's text.
            int captionKind = -1;
            // The caption is the only thing that tells which kind stands at this position, so it
            // is looked up among the caption resources. No match leaves -1 and stops the test.
            for (int k = 0; k < kFileColumnCount; ++k)
                if (std::string(caption) == LoadGStr(kFileColumnCaptionIds[static_cast<std::size_t>(k)]).c_str())
                    captionKind = k;
            ASSERT_GE(captionKind, 0) << caption;
            for (int row = 0; row < 4; ++row)
                EXPECT_EQ(RowText(row, column.iSubItem), expected(row, captionKind))
                    << "hidden " << hidden << ", column " << caption << ", row " << row;
        }
    }
    EXPECT_EQ(RowText(1, 0), Names()[1]);
    EXPECT_NE(RowText(0, fcMedia), "") << "the first row is a picture with its media text";
}

TEST_F(FileListViewTest, LabelEditsGoToOnEditedAndTheListKeepsTheName)
{
    TFileListView& v = MakeView(vsReport, kFilterPictures);
    v.SetPath(folder);
    v.SetSortCat(scrName);
    TListItem* item = v.Items()->Item(0);
    std::vector<std::string> edits;
    v.OnEdited = [&](TObject* sender, TListItem* edited, AnsiString& text) {
        EXPECT_EQ(sender, &v);
        EXPECT_EQ(edited, item);
        edits.push_back(text.c_str());
    };
    // The label editor and the injected text depend on the keyboard focus, so the view gets it
    // before editing starts.
    SetFocus(v.Handle());
    ASSERT_TRUE(item->EditCaption());
    lwplatform::InjectText("renamed.jpg");
    lwplatform::InjectKeyPress(VK_RETURN);
    PumpMessages();
    // The handler receives the typed text alone, with nothing left of the old caption.
    EXPECT_EQ(edits, std::vector<std::string>{"renamed.jpg"});
    EXPECT_EQ(RowText(0, 0), "a.jpg") << "the list keeps the descriptor's name";
    EXPECT_TRUE(std::filesystem::exists(host + "/a.jpg")) << "renaming is the handler's task";
}

TEST_F(FileListViewTest, AlbumModeListsTheAlbumsPathsInItsOrder)
{
    TFileListView& v = MakeView();
    v.SetPath(folder);
    // Paths added directly to the album do not appear in the view until album mode is switched on.
    // They go in unsorted and are listed by name regardless of case, so Zee.PNG moves from first
    // to last.
    Album& album = *v.FAlbum();
    for (const char* name : {"Zee.PNG", "a.jpg", "missing.jpg", "notes.txt"})
        album.Paths()->Add(folder + "\\" + name);
    v.SetUseAlbum(true);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.jpg", "missing.jpg", "notes.txt", "Zee.PNG"}))
        << "the album's order, the path that cannot be reached listed too";
    EXPECT_EQ(v.SelCount(), 0) << "no item is selected";
    v.SetPath(folder + "\\sub");
    EXPECT_EQ(v.Items()->Count(), 4) << "in album mode a new path leaves the list";
    EXPECT_EQ(v.Path(), folder + "\\sub");
    // Leaving album mode lists the path that was set meanwhile, and "sub" is empty in this test.
    v.SetUseAlbum(false);
    EXPECT_EQ(v.Items()->Count(), 0) << "the folder of Path again";
    // The type filter also applies to the album, so notes.txt drops out here and is the only row
    // left under kFilterOthers.
    v.SetTypeFilter(kFilterPictures);
    v.SetUseAlbum(true);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.jpg", "missing.jpg", "Zee.PNG"}))
        << "an entry that cannot be reached is one of the album's pictures";
    v.SetTypeFilter(kFilterOthers);
    EXPECT_EQ(Names(), (std::vector<std::string>{"notes.txt"}));

    // The picture back in its place: the next listing shows it as a file again.
    SavePicture("missing.jpg", ImageFormatJPEG, 8, 8);
    // Changing the filter lists the album again, and that is when the file now on disk is found.
    // The existing rows would not change by themselves.
    v.SetTypeFilter(kFilterAll);
    const auto row = [&](const char* name) {
        const std::vector<std::string> names = Names();
        return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    // A name that is not found gives the number of rows, so this check keeps the calls below from
    // asking for an item past the end.
    ASSERT_LT(row("missing.jpg"), v.Items()->Count());
    EXPECT_FALSE(TFileListView::IsMissing(v.Items()->Item(row("missing.jpg"))));
    EXPECT_TRUE(TFileListView::DescOf(v.Items()->Item(row("missing.jpg")))->HasImageInfo());
}

} // namespace

namespace {

// The header is a window of its own inside the list view. Its coordinates therefore start at its
// own corner, and the helpers convert them for the injected mouse and for reading pixels.
class FileListInputTest : public FileListViewTest {
protected:
    POINT HeaderPoint(int x, int y) const
    {
        POINT p{x, y};
        ClientToScreen(Header(), &p);
        return p;
    }
    RECT HeaderItem(int position) const
    {
        RECT r{};
        SendMessageA(Header(), HDM_GETITEMRECT, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    COLORREF HeaderPixel(int x, int y) const
    {
        POINT p = HeaderPoint(x, y);
        HWND top = GetAncestor(Header(), GA_ROOT);
        RECT window{};
        GetWindowRect(top, &window);
        return WindowPixel(top, p.x - window.left, p.y - window.top);
    }
};

TEST_F(FileListInputTest, ShiftArrowsExtendTheSelection)
{
    TFileListView& v = MakeView(vsReport);
    v.SetPath(folder);
    ASSERT_GT(v.Items()->Count(), 3);
    SetFocus(v.Handle());
    // Shift stays down across both arrows. SetPath left the first row selected and focused, so the
    // selection grows from row 0 to row 2, three items. The plain arrow after the release drops it
    // to one.
    lwplatform::InjectKey(VK_SHIFT, true);
    lwplatform::InjectKeyPress(VK_DOWN);
    lwplatform::InjectKeyPress(VK_DOWN);
    lwplatform::InjectKey(VK_SHIFT, false);
    PumpMessages();
    EXPECT_EQ(v.SelCount(), 3);
    EXPECT_TRUE(v.Items()->Item(2)->Focused());
    lwplatform::InjectKeyPress(VK_DOWN);
    PumpMessages();
    EXPECT_EQ(v.SelCount(), 1);
}

TEST_F(FileListInputTest, ADraggedDividerSurvivesHidingTheColumn)
{
    TFileListView& v = MakeView(vsReport);
    v.SetPath(folder);
    PaintNow();
    const RECT size = HeaderItem(1);
    const int y = (size.top + size.bottom) / 2;
    // The last pixel of the column, right - 1, lies on the divider. The drag goes on to right +
    // 36, which is 37 pixels to the right.
    const POINT from = HeaderPoint(size.right - 1, y);
    const POINT to = HeaderPoint(size.right + 36, y);
    lwplatform::InjectMouseMove(from.x, from.y);
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, from.x, from.y);
    // A stop halfway gives the header a move between press and release, as a real drag does.
    lwplatform::InjectMouseMove((from.x + to.x) / 2, to.y);
    lwplatform::InjectMouseMove(to.x, to.y);
    lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, to.x, to.y);
    PumpMessages();
    const auto dragged = static_cast<int>(SendMessageA(v.Handle(), LVM_GETCOLUMNWIDTH, 1, 0));
    EXPECT_GT(dragged, 80) << "the divider moved";
    v.SetCVisible_Size(false);
    // Hiding the column stores the width it has at that moment, so the dragged width replaces the
    // 80 set by MakeView and returns when the column is shown again.
    EXPECT_EQ(v.CW_Size(), dragged);
    v.SetCVisible_Size(true);
    EXPECT_EQ(SendMessageA(v.Handle(), LVM_GETCOLUMNWIDTH, 1, 0), dragged);
}

TEST_F(FileListInputTest, AHeaderThatLostItsGlyphKeepsItsCaption)
{
    TFileListView& v = MakeView(vsReport);
    v.SetPath(folder);
    v.SetSortCat(scrName);
    // Sorting by name and then by date gives the first header item a glyph and takes it away
    // again, which is the state under test.
    v.SetSortCat(scrDate);
    const auto glyphs = HeaderGlyphs();
    ASSERT_EQ(glyphs[0].first & 0x3000, 0);
    ASSERT_EQ(glyphs[0].first & HDF_OWNERDRAW, HDF_OWNERDRAW) << "the owner-draw bit stays";
    PaintNow();
    const RECT name = HeaderItem(0);
    int text = 0;
    // Two pixels are left out at the edges so that the item's border is not counted as text, and
    // 60 pixels are enough to reach the start of the caption.
    for (int y = name.top + 2; y < name.bottom - 2; ++y)
        for (int x = name.left + 2; x < name.left + 60; ++x)
            if (HeaderPixel(x, y) == ColorToRGB(clBtnText))
                ++text;
    EXPECT_GT(text, 10) << "the caption is drawn";
    // The sorted header shows the glyph's grey right of its caption.
    const RECT date = HeaderItem(3);
    int glyph = 0;
    for (int y = date.top; y < date.bottom; ++y)
        for (int x = date.left; x < date.right; ++x)
            if (HeaderPixel(x, y) == ColorToRGB(clBtnShadow))
                ++glyph;
    EXPECT_GE(glyph, 20) << "the triangle";
}

} // namespace
