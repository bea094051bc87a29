// Batch renaming: the name template rules as one table, the template cleaning table, the names the
// file system will refuse as taken, and the dialog over files listed by a file list view: the
// preview following the user's typing in the template and the start edit and each click of the
// up-down arrows, marking a taken name, and the preview's column hook.
#include "browser/BatchRenaming.h"
#include "browser/FileListView.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinPath.h"
#include "tests/GUI/KitTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// A run of # takes the number padded with zeros to the run's length, and a template without # gets
// the number at its end. The extension comes from the old name, from the last dot after the last
// backslash: x.tar.gz gives .gz, the dot in dir.d does not count, and .profile is extension from
// its first character.
TEST(RenameTemplate, BuildsNamesFromTheTemplate)
{
    struct Case {
        const char* oldName;
        const char* nameTemplate;
        int number;
        const char* expected;
    } const cases[] = {
        {"x.jpg", "Naam#", 7, "Naam7.jpg"},
        {"x.jpg", "Holiday###", 7, "Holiday007.jpg"},
        {"x.jpg", "A#B##", 7, "A7B07.jpg"},
        {"x.jpg", "############", 7, "000000000007.jpg"},
        {"x.jpg", "##########", 123, "0000000123.jpg"},
        {"x.jpg", "#", 123, "123.jpg"},
        {"x.jpg", "Photo", 7, "Photo7.jpg"},
        {"x.tar.gz", "Naam#", 0, "Naam0.gz"},
        {"noext", "Naam#", 3, "Naam3"},
        {"C:\\dir.d\\noext", "N#", 1, "N1"},
        {".profile", "N#", 1, "N1.profile"},
        {"a.PNG", "", 5, "5.PNG"},
    };
    // The run's length is a minimum width: # with 123 gives 123, and ### with 7 gives 007.
    for (const Case& c : cases)
        EXPECT_EQ(BuildNameFromTemplate(c.oldName, c.nameTemplate, c.number), c.expected)
            << c.oldName << " " << c.nameTemplate << " " << c.number;
    // Ten files from 95: the run grows with the number.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(BuildNameFromTemplate("f.jpg", "Bild##", 95 + i), "Bild" + std::to_string(95 + i) + ".jpg");
}

// The folder contents come from a function handed to PredictRenameClashes, so the cases need no
// files on disk. The answer holds one flag per entry, in the order of the paths.
TEST(RenameTemplate, PredictsTheNamesTheFileSystemRefusesAsTaken)
{
    // The folders as they hold their names now; renames run in order.
    const auto entries = [](const std::string& folder) {
        // The folder is asked for with its closing backslash. Under another spelling the listing
        // would be empty and the cases that expect a refusal would fail.
        if (folder == "C:\\p\\")
            return std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "Taken.jpg"};
        if (folder == "C:\\q\\")
            return std::vector<std::string>{"x.jpg"};
        return std::vector<std::string>{};
    };
    // The three lists run in parallel: paths[i] is to be renamed to names[i], and refused[i] tells
    // whether that name is taken when its turn comes.
    struct Case {
        const char* what;
        std::vector<std::string> paths;
        std::vector<std::string> names;
        std::vector<bool> refused;
    } const cases[] = {
        {"a file outside the batch holds the name, in any case",
         {"C:\\p\\a.jpg", "C:\\p\\b.jpg"}, {"taken.JPG", "d.jpg"}, {true, false}},
        {"a name freed earlier in the batch is free",
         {"C:\\p\\a.jpg", "C:\\p\\b.jpg"}, {"n.jpg", "a.jpg"}, {false, false}},
        {"a name not freed yet is taken",
         {"C:\\p\\a.jpg", "C:\\p\\b.jpg"}, {"b.jpg", "n.jpg"}, {true, false}},
        {"two entries given one name: the second is refused",
         {"C:\\p\\a.jpg", "C:\\p\\b.jpg"}, {"n.jpg", "N.jpg"}, {false, true}},
        {"a refused entry keeps its name, which stays taken",
         {"C:\\p\\a.jpg", "C:\\p\\b.jpg"}, {"c.jpg", "a.jpg"}, {true, true}},
        {"a file's own name in other case is its own",
         {"C:\\p\\a.jpg"}, {"A.JPG"}, {false}},
        {"folders are apart", {"C:\\p\\a.jpg", "C:\\q\\x.jpg"}, {"n.jpg", "n.jpg"}, {false, false}},
    };
    // Order decides the outcome. With a.jpg to c.jpg and b.jpg to a.jpg, the first is refused
    // because c.jpg exists, so a.jpg is still there and the second is refused too.
    for (const Case& c : cases)
        EXPECT_EQ(PredictRenameClashes(c.paths, c.names, entries), c.refused) << c.what;
}

TEST(RenameTemplate, CleansPerCharacter)
{
    // Some literals are in two parts because a hex escape swallows the hex digits after it: \xAC
    // followed directly by b would be read as one escape.
    struct Case {
        const char* typed;
        const char* cleaned;
    } const cases[] = {
        {"Naam#", "Naam#"},
        {"\xC3\xA4", "_"},                        // ä: two bytes, one character
        {"a\xE2\x82\xAC" "b", "a_b"},             // a euro sign: three bytes
        {"x\x01y\tz", "x_y_z"},                  // control characters
        {"<>:\"/\\", "______"},
        {"|?*", "|?*"},                          // left to the shell
        {"\xFF" "a", "_a"},                      // a stray byte
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanNameTemplate(c.typed), c.cleaned) << c.typed;
}

// Shows the dialog over a real list view of a temporary folder. The dialog is handed items that
// belong to the view, so the view has to outlive it.
class BatchRenamingTest : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        char name[] = "/tmp/lw-rename-XXXXXX";
        // mkdtemp writes the chosen name over the X's, which is why the path is a local array and
        // not a string literal.
        host = mkdtemp(name);
        // Only the names matter here. The first three differ in extension, and c has none, so a
        // preview row shows which file it was built from.
        for (const char* file : {"a.jpg", "b.png", "c", "d.tif", "e.gif", "f.bmp", "g.jpg", "h.jpg", "i.jpg", "j.jpg"})
            std::ofstream(host + "/" + file) << "data";
        view = std::make_unique<TFileListView>(nullptr);
        view->SetParent(Form(400, 300));
        view->SetBounds(0, 0, 400, 300);
        view->SetViewStyle(vsReport);
        // The tests pick items by index and rely on the order by name: 0 is a.jpg, 1 is b.png, 2
        // is c.
        view->SetSortCat(scrName);
        view->EndInit();
        // Set before SetPath, so that it is in place when the folder is listed.
        view->DescFactory = [](HDC dc, LPCITEMIDLIST folder, LPITEMIDLIST item) -> FileDescBase* {
            return new FileDesc(dc, folder, item);
        };
        view->SetPath(lwplatform::FromHostPath(host));
        PumpMessages();
    }
    void TearDown() override
    {
        // The dialog goes before the view whose items it was given, and the folder is removed once
        // nothing shows it.
        dialog.reset();
        view.reset();
        std::filesystem::remove_all(host);
        KitTest::TearDown();
    }
    // Opens a new dialog over the first rows of the view; items may be at most 10, the number of
    // files made in SetUp. The reference is good until the dialog is reset or Open is called
    // again.
    TBatchrenaming& Open(int items)
    {
        dialog = std::make_unique<TBatchrenaming>(nullptr);
        for (int i = 0; i < items; ++i)
            dialog->Items().push_back(view->Items()->Item(i));
        dialog->Show();
        PumpMessages();
        return *dialog;
    }
    // Reads the first subitem of the preview's rows, so the tests see the text on show, with the
    // words that mark a taken name.
    std::vector<std::string> NewNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < dialog->NamePreview->Items()->Count(); ++i)
            names.push_back(dialog->NamePreview->Items()->Item(i)->SubItems()->Strings(0).c_str());
        return names;
    }
    static void Type(TCustomEdit* edit, const char* text)
    {
        edit->SetFocus();
        // With the old text selected, the injected text replaces it; otherwise it would be
        // inserted into what is there.
        edit->SelectAll();
        PumpMessages();
        lwplatform::InjectText(text);
        PumpMessages();
    }
    // Takes x and y in the control's client area and converts them, since the injected mouse
    // events are given screen positions. Two calls at one spot must count as two single clicks,
    // which the down arrow test relies on.
    static void ClickAt(const TControl* control, int x, int y)
    {
        const TPoint at = control->ClientToScreen(TPoint(x, y));
        lwplatform::InjectMouseMove(at.x, at.y);
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, at.x, at.y);
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, at.x, at.y);
        PumpMessages();
        SeparateClicks();
    }

    std::string host;
    // Declared before the dialog: members are destroyed in reverse order, so the dialog would go
    // first even without TearDown.
    std::unique_ptr<TFileListView> view;
    std::unique_ptr<TBatchrenaming> dialog;
};

TEST_F(BatchRenamingTest, ThePreviewFollowsTheTemplateTheStartEditAndTheArrows)
{
    TBatchrenaming& d = Open(3);
    EXPECT_EQ(std::string(d.GetCaption().c_str()), "Sequence hernoemen");
    EXPECT_EQ(d.TemplateText(), "Naam#");
    EXPECT_EQ(d.StartNumber(), 0);
    // Row i shows the start number plus i with the extension of its own file.
    EXPECT_EQ(NewNames(), (std::vector<std::string>{"Naam0.jpg", "Naam1.png", "Naam2"}));

    Type(d.TemplateEdit, "Urlaub");
    EXPECT_EQ(NewNames(), (std::vector<std::string>{"Urlaub0.jpg", "Urlaub1.png", "Urlaub2"}));
    Type(d.TemplateEdit, "Vak\xC3\xA4:##");
    EXPECT_EQ(d.TemplateText(), "Vak__##") << "ä and the colon are replaced while typing";
    // The typed text is eight bytes but seven characters, as ä takes two bytes. The cleaned text
    // Vak__## has seven, so a caret counted in typed bytes would be off by one.
    EXPECT_EQ(d.TemplateEdit->SelStart(), 7) << "the caret stays after the typed text";
    EXPECT_EQ(NewNames()[0], "Vak__00.jpg");

    Type(d.StartEdit, "95");
    EXPECT_EQ(d.StartNumber(), 95);
    EXPECT_EQ(NewNames(), (std::vector<std::string>{"Vak__95.jpg", "Vak__96.png", "Vak__97"}));
    // The y of 4 falls on the up arrow and 17 on the down arrow. The clicks work on the typed
    // number: 95 goes up to 96, then twice down to 94.
    ClickAt(d.StartEditA, 8, 4);
    EXPECT_EQ(d.StartNumber(), 96) << "the up arrow";
    EXPECT_EQ(NewNames()[0], "Vak__96.jpg");
    ClickAt(d.StartEditA, 8, 17);
    ClickAt(d.StartEditA, 8, 17);
    EXPECT_EQ(NewNames()[0], "Vak__94.jpg") << "the down arrow, twice";
}

TEST_F(BatchRenamingTest, ThePreviewMarksANewNameThatIsTakenInRedAndInWords)
{
    // A file of the folder outside the selection holds the second new name.
    std::ofstream(host + "/x1.png") << "taken";
    TBatchrenaming& d = Open(3);
    // Counts the pixels of exactly the mark's red in one row of the preview. The row's rectangle
    // is in the list's client area, so each point goes to the screen and from there to an offset
    // in the top window, which is how WindowPixel is asked.
    const auto redIn = [&](int row) {
        // Without this the pixels could still show the state before the last typing.
        PaintNow();
        RECT r{};
        // LVM_GETITEMRECT reads from left which part of the item is wanted, then overwrites the
        // whole rectangle.
        r.left = LVIR_BOUNDS;
        SendMessageA(d.NamePreview->Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
        HWND top = GetAncestor(d.NamePreview->Handle(), GA_ROOT);
        RECT window{};
        GetWindowRect(top, &window);
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                POINT p{x, y};
                ClientToScreen(d.NamePreview->Handle(), &p);
                n += WindowPixel(top, p.x - window.left, p.y - window.top) == RGB(0xC0, 0, 0);
            }
        return n;
    };
    // Shows that the row has no such red beforehand, so that red found later comes from the mark.
    EXPECT_EQ(redIn(1), 0);
    Type(d.TemplateEdit, "x#");
    EXPECT_EQ(NewNames(), (std::vector<std::string>{"x0.jpg", "Bestaat al: x1.png", "x2"}));
    EXPECT_FALSE(d.RowClashes(0));
    EXPECT_TRUE(d.RowClashes(1));
    EXPECT_GT(redIn(1), 0) << "the taken name's row is drawn in red";
    EXPECT_EQ(redIn(0), 0);
    // Taken in any case of the name; with another start number nothing is taken and the mark goes.
    Type(d.TemplateEdit, "X#");
    EXPECT_EQ(NewNames(), (std::vector<std::string>{"X0.jpg", "Bestaat al: X1.png", "X2"}));
    Type(d.StartEdit, "1");
    // Row 0 is now X1.jpg, which does not clash with x1.png: the extension is part of the compared
    // name.
    EXPECT_EQ(NewNames(), (std::vector<std::string>{"X1.jpg", "X2.png", "X3"}));
    EXPECT_EQ(redIn(1), 0);
}

TEST_F(BatchRenamingTest, TenFilesFromNinetyFiveAndNothingKeptBetweenRuns)
{
    TBatchrenaming& d = Open(10);
    Type(d.TemplateEdit, "Bild##");
    Type(d.StartEdit, "95");
    const std::vector<std::string> names = NewNames();
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names[0], "Bild95.jpg");
    EXPECT_EQ(names[9], "Bild104.jpg");
    // Destroys the first dialog, so d must not be used from here on. The new one has to come up
    // with the defaults, not with Bild## and 95.
    dialog.reset();
    TBatchrenaming& again = Open(1);
    EXPECT_EQ(again.TemplateText(), "Naam#");
    EXPECT_EQ(again.StartNumber(), 0);
}

// A column message whose image index is -1 must reach the list without an image, while 0 and 1
// pass through. The result is read from the header control, where HDF_IMAGE tells whether the
// column has an image.
TEST_F(BatchRenamingTest, TheColumnHookDropsOnlyTheEmptyImage)
{
    TBatchrenaming& d = Open(1);
    HWND preview = d.NamePreview->Handle();
    HWND header = reinterpret_cast<HWND>(SendMessageA(preview, LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    struct Case {
        UINT message;
        int image;
        bool hasImage;
    } const cases[] = {{LVM_INSERTCOLUMNA, -1, false}, {LVM_INSERTCOLUMNA, 0, true},
                       {LVM_SETCOLUMNA, -1, false}, {LVM_SETCOLUMNA, 1, true}};
    for (const Case& c : cases) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_IMAGE;
        column.fmt = LVCFMT_LEFT;
        column.cx = 40;
        column.pszText = const_cast<char*>("x");
        column.iImage = c.image;
        const WPARAM at = c.message == LVM_INSERTCOLUMNA ? 2 : 1;
        if (c.message == LVM_SETCOLUMNA) {
            // A column that had no image before.
            LVCOLUMNA plain{};
            plain.mask = LVCF_TEXT | LVCF_FMT;
            plain.pszText = const_cast<char*>("y");
            // Setting a column without an image need not clear one it had, so column 1 is replaced
            // by a plain one first; a bit left from earlier would spoil the check.
            SendMessageA(preview, LVM_DELETECOLUMN, at, 0);
            SendMessageA(preview, LVM_INSERTCOLUMNA, at, reinterpret_cast<LPARAM>(&plain));
        }
        SendMessageA(preview, c.message, at, reinterpret_cast<LPARAM>(&column));
        HDITEMA item{};
        item.mask = HDI_FORMAT;
        SendMessageA(header, HDM_GETITEMA, at, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ((item.fmt & HDF_IMAGE) != 0, c.hasImage) << c.message << " image " << c.image;
        // Removes the test's column, so that the next case starts without it.
        SendMessageA(preview, LVM_DELETECOLUMN, at, 0);
    }
}

} // namespace
