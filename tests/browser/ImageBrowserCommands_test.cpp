// The image browser's commands on files: copy, move and delete with the descriptions following,
// the clipboard, albums, opening, printing, the slideshow and lossless JPEG transforms. File
// operations run through the platform's service with its question answered by the test hook;
// deletes go to a trash under the test's own data folder.
#include "tests/browser/ImageBrowserTestSupport.h"

#include "browser/BatchRenaming.h"
#include "browser/ImageSelector.h"
#include "controls/DescriptionDialog.h"
#include "imageio/JpegMemory.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinFileOperation.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinImageList.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinPrinter.h"
#include "platform/win32/WinScreen.h"
#include "platform/win32/WinShellDialog.h"
#include "tests/support/ChildTest.h"
#include "tests/support/DisplayPump.h"
#include "tests/support/OutsideTools.h"
#include "tests/support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;

// Fixture that lets the commands run unattended: message boxes, file operation questions and
// folder dialogs are answered by hooks from the fields below, and what was asked is recorded. A
// test sets yesNoAnswer, answer or chosenFolder before it calls a command and looks at boxes,
// questions and the files afterwards. In the tests, host is the host path of the folder that
// folder names in Windows form.
class ImageBrowserCommandsTest : public ImageBrowserTest {
protected:
    // The base set-up runs first because programHost, which comes from it, is needed for the data
    // folder.
    void SetUp() override
    {
        ImageBrowserTest::SetUp();
        // The old value is copied into a string before setenv, since the pointer from getenv may
        // no longer be valid after the variable changes. hadDataHome keeps an unset variable apart
        // from an empty one; both leave oldDataHome empty.
        const char* old = std::getenv("XDG_DATA_HOME");
        hadDataHome = old != nullptr;
        oldDataHome = old ? old : "";
        setenv("XDG_DATA_HOME", (programHost + "/data").c_str(), 1);
        // Text and caption are pushed together, so boxes[i] and captions[i] belong to the same
        // box. That pairing ends once a test clears boxes alone, as several do, because captions
        // goes on growing.
        lwplatform::SetMessageBoxHook([this](const lwplatform::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            captions.push_back(r.caption);
            // The mask drops the icon and default button bits, so MB_YESNO with a question icon,
            // 0x24, is still seen as MB_YESNO, 0x04. A box of another type is answered with OK.
            return (r.type & MB_TYPEMASK) == MB_YESNO ? yesNoAnswer : IDOK;
        });
        // The answer is read when the question arrives, not when the hook is set, so a test can
        // refuse one operation and allow the next by changing the field in between.
        lwplatform::SetFileOperationQuestionHook([this](const lwplatform::FileOperationQuestion& q) {
            questions.push_back(q);
            return answer;
        });
        // An empty optional stands for a cancelled dialog.
        lwplatform::SetFolderDialogHook(
            [this](const lwplatform::FolderDialogRequest&) -> std::optional<std::string> { return chosenFolder; });
    }
    // The hooks capture the fixture, so they must be gone before it is destroyed. The printer list
    // and file fault hooks are cleared here as well, although SetUp does not set them: single
    // tests do, and may leave early through a failed assertion.
    void TearDown() override
    {
        lwplatform::SetMessageBoxHook({});
        lwplatform::SetFileOperationQuestionHook({});
        lwplatform::SetFolderDialogHook({});
        lwplatform::SetPrinterListHook({});
        lwplatform::SetFileFaultHook({});
        if (hadDataHome)
            setenv("XDG_DATA_HOME", oldDataHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        ImageBrowserTest::TearDown();
    }
    // Looks a description up by the Windows path of the file; the tests read an empty result as no
    // description.
    std::string Describe(const std::string& path) { return browser->Descriptions()->GetDescription(path.c_str()).c_str(); }
    // Counts the boxes that contain the text, not how often it occurs: each comparison adds 0 or
    // 1. The match is on a part of the message, so a box may hold more than the text asked for.
    int CountBoxes(const std::string& text) const
    {
        int n = 0;
        for (const std::string& b : boxes)
            n += b.find(text) != std::string::npos;
        return n;
    }
    // The block made for the file list belongs to the clipboard once it is placed, so it is not
    // freed here. A failed assertion leaves only this helper, and the calling test goes on.
    void PutFilesOnClipboard(const std::vector<std::string>& paths)
    {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        SetClipboardData(CF_HDROP, lwplatform::MakeFileDrop(paths));
        CloseClipboard();
    }
    // Returns no names when the clipboard cannot be opened or holds no file list. In both cases
    // size is left untouched, which is why callers set it to 0 first. The block stays the
    // clipboard's own: it is locked, parsed and unlocked before the clipboard is closed, and not
    // freed.
    std::vector<std::string> ClipboardFiles(std::size_t* size = nullptr)
    {
        std::vector<std::string> names;
        if (!OpenClipboard(nullptr))
            return names;
        if (HGLOBAL data = static_cast<HGLOBAL>(GetClipboardData(CF_HDROP))) {
            const std::size_t bytes = GlobalSize(data);
            if (size)
                *size = bytes;
            lwplatform::ParseFileDrop(GlobalLock(data), bytes, &names);
            GlobalUnlock(data);
        }
        CloseClipboard();
        return names;
    }
    // Counts the rows of the list, folders included, so it is not the number of pictures unless an
    // album is shown.
    int ItemCount() const { return browser->FileViewer()->Items()->Count(); }
    // Reads the bytes unchanged, so line ends count in comparisons. A file that cannot be opened
    // gives an empty string and therefore fails a comparison with any text that is not empty.
    static std::string ReadHostFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    bool hadDataHome = false;
    std::string oldDataHome;
    // The boxes in the order they came up. Tests that check for exactly one message clear this
    // first.
    std::vector<std::string> boxes;
    std::vector<std::string> captions;
    // The answer to a box asking Yes or No.
    int yesNoAnswer = IDYES;
    std::vector<lwplatform::FileOperationQuestion> questions;
    // Yes from the start, so a test that does not care about the question lets the operation go
    // ahead.
    lwplatform::FileOperationAnswer answer = lwplatform::FileOperationAnswer::Yes;
    // Empty from the start: a folder dialog that opens before a test has set this counts as
    // cancelled.
    std::optional<std::string> chosenFolder;
};

// Checks both ends of each operation: after a copy the description exists at the source and at the
// target, after a move only at the target. Both go through the menu handlers; the third part calls
// DoFileOperation directly.
TEST_F(ImageBrowserCommandsTest, CopyAndMoveCarryTheDescriptionsAndAddNoMessage)
{
    MakeShown();
    ShowTestFolder();
    ASSERT_TRUE(browser->Descriptions()->SetDescription((folder + "\\a.jpg").c_str(), "sunset"));
    ASSERT_TRUE(browser->Descriptions()->SetDescription((folder + "\\m.bmp").c_str(), "square"));

    Select({"a.jpg", "m.bmp"});
    chosenFolder = folder + "\\sub";
    browser->CopyToItemClick(nullptr);
    EXPECT_TRUE(fs::exists(host + "/sub/a.jpg"));
    EXPECT_TRUE(fs::exists(host + "/a.jpg"));
    EXPECT_EQ(Describe(folder + "\\sub\\a.jpg"), "sunset");
    EXPECT_EQ(Describe(folder + "\\sub\\m.bmp"), "square");
    EXPECT_EQ(Describe(folder + "\\a.jpg"), "sunset");

    // The move: the description goes with the file.
    ShowTestFolder();
    Select({"a.jpg"});
    chosenFolder = folder + "\\nopics";
    browser->MoveToItemClick(nullptr);
    EXPECT_FALSE(fs::exists(host + "/a.jpg"));
    EXPECT_TRUE(fs::exists(host + "/nopics/a.jpg"));
    EXPECT_EQ(Describe(folder + "\\nopics\\a.jpg"), "sunset");
    EXPECT_EQ(Describe(folder + "\\a.jpg"), "");
    EXPECT_TRUE(boxes.empty());

    // Moved files leave the list shown even where nothing else lists the folder anew.
    ShowTestFolder();
    ASSERT_NE(ItemNamed("Zee.PNG"), nullptr);
    const int listed = ItemCount();
    // The file operation takes a list of names, each ended by a NUL, with one more NUL after the
    // last. The two are appended as characters because a NUL inside a literal would end the text
    // there.
    std::string list = folder + "\\Zee.PNG";
    list += '\0';
    list += '\0';
    // No menu handler is involved here, so the item can only leave the list through what this call
    // does itself.
    browser->DoFileOperation(list, folder + "\\sub\\", FO_MOVE);
    EXPECT_TRUE(fs::exists(host + "/sub/Zee.PNG"));
    EXPECT_EQ(ItemNamed("Zee.PNG"), nullptr) << "the moved picture stays listed";
    // Exactly one item fewer: the target folder was listed before, so receiving the file adds
    // nothing.
    EXPECT_EQ(ItemCount(), listed - 1);

    // Cancelled folder dialog: nothing happens.
    ShowTestFolder();
    Select({"m.bmp"});
    chosenFolder.reset();
    browser->MoveToItemClick(nullptr);
    EXPECT_TRUE(fs::exists(host + "/m.bmp"));
}

// Two files are moved while neither description can be written. The files must arrive all the
// same, and the user must be told once for the operation, not once for each file.
TEST_F(ImageBrowserCommandsTest, ADescriptionThatCannotBeWrittenGivesOneBoxWhileTheFilesMove)
{
    MakeShown();
    ShowTestFolder();
    ASSERT_TRUE(browser->Descriptions()->SetDescription((folder + "\\a.jpg").c_str(), "one"));
    ASSERT_TRUE(browser->Descriptions()->SetDescription((folder + "\\m.bmp").c_str(), "two"));
    // Set only now, because the two descriptions above must still be stored. The kind of fault is
    // ignored and the path alone decides. Both spellings of the name are tested since find is
    // case-sensitive, and paths with .tmp fail as well.
    lwplatform::SetFileFaultHook([](lwplatform::FileFault, const std::string& path) {
        return path.find("descript.ion") != std::string::npos || path.find("DESCRIPT.ION") != std::string::npos ||
               path.find(".tmp") != std::string::npos;
    });
    Select({"a.jpg", "m.bmp"});
    chosenFolder = folder + "\\sub";
    browser->MoveToItemClick(nullptr);
    EXPECT_TRUE(fs::exists(host + "/sub/a.jpg"));
    EXPECT_TRUE(fs::exists(host + "/sub/m.bmp"));
    EXPECT_EQ(CountBoxes(LoadGStr(49493).c_str()), 1);
}

// Runs one delete twice on the same picture, first cancelled with the Delete key and then
// confirmed through the menu handler, so both ways into the command are covered. The list, the
// disk and the description must agree after each.
TEST_F(ImageBrowserCommandsTest, DeleteGoesToTheTrashAfterTheQuestionAndCancelKeepsTheItems)
{
    MakeShown();
    ShowTestFolder();
    ASSERT_TRUE(browser->Descriptions()->SetDescription((folder + "\\m.bmp").c_str(), "gone soon"));
    const int before = ItemCount();
    Select({"m.bmp"});
    answer = lwplatform::FileOperationAnswer::Cancel;
    // A VCL key handler takes the key by reference, so it has to be a variable.
    WORD key = VK_DELETE;
    browser->FileViewerKeyDown(browser->FileViewer(), key, TShiftState());
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(ItemCount(), before);
    EXPECT_TRUE(fs::exists(host + "/m.bmp"));
    EXPECT_EQ(Describe(folder + "\\m.bmp"), "gone soon");

    answer = lwplatform::FileOperationAnswer::Yes;
    // The picture is not selected again, so this also depends on the selection outliving the
    // cancelled delete.
    browser->DeleteItemClick(nullptr);
    EXPECT_EQ(ItemCount(), before - 1);
    EXPECT_EQ(ItemNamed("m.bmp"), nullptr);
    EXPECT_FALSE(fs::exists(host + "/m.bmp"));
    // The desktop trash keeps the file under files and a record of the same name plus .trashinfo
    // under info, both below XDG_DATA_HOME. SetUp points that variable at the test's data folder,
    // so the real trash of the user is not touched.
    EXPECT_TRUE(fs::exists(programHost + "/data/Trash/files/m.bmp"));
    EXPECT_TRUE(fs::exists(programHost + "/data/Trash/info/m.bmp.trashinfo"));
    EXPECT_EQ(Describe(folder + "\\m.bmp"), "");
    EXPECT_TRUE(boxes.empty());
}

// In an album, delete removes entries and not files, so it asks through a message box and not
// through the file operation question. Pasting adds entries in the same way, without copying a
// file.
TEST_F(ImageBrowserCommandsTest, AlbumModeDeletesFromTheAlbumOnlyAfterAskingAndPastesOnlyPictures)
{
    const std::string album = WriteAlbum("keep.vml", {host + "/a.jpg", host + "/m.bmp", host + "/Zee.PNG"});
    // The same album file as album, spelled as a host path so that its bytes can be read directly.
    // WriteAlbum is given host paths too, while the text expected later holds Windows paths.
    const std::string albumHost = AlbumsHost() + "/keep.vml";
    MakeShown();
    ShowAlbumsTab();
    browser->AlbumTree()->SetSelectedPath(album);
    ASSERT_TRUE(browser->OpenAlbum(album));
    ASSERT_EQ(ItemCount(), 3);

    // Del asks first, naming the picture and saying that the file stays; No keeps everything.
    Select({"a.jpg"});
    yesNoAnswer = IDNO;
    WORD key = VK_DELETE;
    browser->FileViewerKeyDown(browser->FileViewer(), key, TShiftState());
    // An assertion and not an expectation, because the next lines index the first element.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(captions[0], "Verwijderen uit album");
    EXPECT_EQ(boxes[0], "Weet u zeker dat u 'a.jpg' uit het album wilt verwijderen?\n\n"
                        "De afbeelding zelf blijft bewaard; alleen het album verandert.");
    EXPECT_TRUE(questions.empty()) << "no question of the trash";
    EXPECT_EQ(ItemCount(), 3);
    EXPECT_EQ(browser->FileViewer()->FAlbum()->Paths()->Count(), 3);

    // Yes: the pictures leave the album, which is written at once; the files stay.
    Select({"a.jpg", "m.bmp"});
    yesNoAnswer = IDYES;
    browser->DeleteItemClick(nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    // One picture is asked about by name, several by their number: two selected items give the
    // text with 2 in it.
    EXPECT_NE(boxes[1].find("deze 2 afbeeldingen uit het album"), std::string::npos) << boxes[1];
    EXPECT_EQ(ItemCount(), 1);
    EXPECT_TRUE(fs::exists(host + "/a.jpg"));
    EXPECT_TRUE(fs::exists(host + "/m.bmp"));
    EXPECT_EQ(ReadHostFile(albumHost), Album::FormatText({folder + "\\Zee.PNG"})) << "written without another selection";

    // Two pictures (one already held) and a text file pasted: the pictures join, one message.
    boxes.clear();
    // The album holds Zee.PNG at this point. Pasting it again adds nothing, m.bmp joins and
    // notes.txt is refused, so 1 + 1 = 2 entries are expected below.
    PutFilesOnClipboard({folder + "\\Zee.PNG", folder + "\\m.bmp", folder + "\\notes.txt"});
    browser->ClipboardInsertItemClick(nullptr);
    EXPECT_EQ(CountBoxes(LoadGStr(49605).c_str()), 1);
    EXPECT_EQ(browser->FileViewer()->FAlbum()->Paths()->Count(), 2);
    EXPECT_EQ(ItemCount(), 2);
    EXPECT_TRUE(fs::exists(host + "/notes.txt"));
    // m.bmp stands first here although Zee.PNG was in the album earlier, so the order of joining
    // is not what this line expects.
    EXPECT_EQ(ReadHostFile(albumHost), Album::FormatText({folder + "\\m.bmp", folder + "\\Zee.PNG"}));
}

// Follows one album through selection changes, a refresh, a deletion, a renaming and the return of
// the file. At each write the entry of the picture that is away must still be there, until the
// user deletes that entry.
TEST_F(ImageBrowserCommandsTest, AnAlbumKeepsAPictureThatIsAwayUntilTheUserRemovesIt)
{
    // "Vakantie" with three pictures; one moved out of its folder, as when its disk is away.
    const std::string album = WriteAlbum("Vakantie.vml", {host + "/a.jpg", host + "/m.bmp", host + "/Zee.PNG"});
    const std::string albumHost = AlbumsHost() + "/Vakantie.vml";
    // The bytes before the browser exists. Comparing with them later shows that looking at the
    // album and refreshing it leave its contents as they were.
    const std::string all = ReadHostFile(albumHost);
    fs::create_directories(programHost + "/usb");
    fs::rename(host + "/Zee.PNG", programHost + "/usb/Zee.PNG");
    MakeShown();
    ShowAlbumsTab();
    TTreeNode* root = browser->AlbumTree()->Items()->GetFirstNode();
    TTreeNode* node = nullptr;
    // The node is looked up by its text among the children of the root, because the steps below
    // need the node itself for selecting and renaming.
    for (TTreeNode* child = root->GetFirstChild(); child; child = child->GetNextSibling())
        if (child->Text() == "Vakantie.vml")
            node = child;
    ASSERT_NE(node, nullptr);
    // Sets the selection and then calls the change handler by hand with the new path. The messages
    // are pumped so that work the change has posted is done before the list is checked.
    const auto choose = [&](TTreeNode* chosen) {
        browser->AlbumTree()->SetSelected(chosen);
        browser->AlbumTreeDirChange(browser->AlbumTree(), browser->AlbumTree()->GetSelectedPath());
        PumpMessages();
    };
    choose(node);
    ASSERT_EQ(ItemCount(), 3) << "the picture that is away is listed too";
    ASSERT_NE(ItemNamed("Zee.PNG"), nullptr);
    EXPECT_TRUE(TFileListView::IsMissing(ItemNamed("Zee.PNG")));

    // Another node and back, a refresh: the file is not touched.
    choose(root);
    choose(node);
    browser->UpdateItemClick(nullptr);
    EXPECT_EQ(ReadHostFile(albumHost), all);

    // Del on another picture: only that one leaves.
    Select({"a.jpg"});
    // The question that comes up is answered with yesNoAnswer, which is still Yes in this test.
    browser->DeleteItemClick(nullptr);
    EXPECT_EQ(ReadHostFile(albumHost), Album::FormatText({folder + "\\m.bmp", folder + "\\Zee.PNG"}));

    // Renamed: the album under its new name still holds it.
    AnsiString text = "Zomer";
    // The typed name has no extension; the file is expected as Zomer.vml. The text is a variable
    // because the handler may change it.
    browser->AlbumTreeEdited(browser->AlbumTree(), node, text);
    const std::string renamedHost = AlbumsHost() + "/Zomer.vml";
    EXPECT_FALSE(fs::exists(albumHost));
    EXPECT_EQ(ReadHostFile(renamedHost), Album::FormatText({folder + "\\m.bmp", folder + "\\Zee.PNG"}));

    // Back in its place, it shows again as the picture it is.
    fs::rename(programHost + "/usb/Zee.PNG", host + "/Zee.PNG");
    browser->UpdateItemClick(nullptr);
    ASSERT_NE(ItemNamed("Zee.PNG"), nullptr);
    EXPECT_FALSE(TFileListView::IsMissing(ItemNamed("Zee.PNG")));
    // Not being marked as missing is not enough: the item must have had its picture information
    // read after the file came back.
    EXPECT_TRUE(TFileListView::DescOf(ItemNamed("Zee.PNG"))->HasImageInfo());

    // Away again, the user removes it: then it goes.
    fs::rename(host + "/Zee.PNG", programHost + "/usb/Zee.PNG");
    browser->UpdateItemClick(nullptr);
    // Makes sure that the deletion below really meets an item that is away. Without the refresh
    // before it, the item could still count as present and the ordinary case would be tested
    // again.
    ASSERT_TRUE(TFileListView::IsMissing(ItemNamed("Zee.PNG")));
    Select({"Zee.PNG"});
    browser->DeleteItemClick(nullptr);
    EXPECT_EQ(ItemNamed("Zee.PNG"), nullptr);
    EXPECT_EQ(ReadHostFile(renamedHost), Album::FormatText({folder + "\\m.bmp"}));
    // The entry goes, but the file in its other place stays.
    EXPECT_TRUE(fs::exists(programHost + "/usb/Zee.PNG"));
}

// Goes from the command to the raw clipboard block and back to files on disk, so the layout of the
// block, the choice of the target folder and the ownership of the memory are all checked.
TEST_F(ImageBrowserCommandsTest, ClipboardCopyThenPasteIntoTheFolderOrTheSelectedFolderItem)
{
    MakeShown();
    ShowTestFolder();
    Select({"a.jpg", "m.bmp"});
    browser->ClipboardCopyItemClick(nullptr);
    std::size_t size = 0;
    const std::vector<std::string> names = ClipboardFiles(&size);
    ASSERT_EQ(names, (std::vector<std::string>{folder + "\\a.jpg", folder + "\\m.bmp"}));
    // The header, each path with its NUL, one more NUL.
    EXPECT_EQ(size, 20 + names[0].size() + 1 + names[1].size() + 1 + 1);

    // With a folder item selected the files go into it; otherwise into the folder shown, where a
    // file pasted onto itself takes the next free number.
    Select({"sub"});
    browser->ClipboardInsertItemClick(nullptr);
    EXPECT_TRUE(fs::exists(host + "/sub/a.jpg"));
    EXPECT_TRUE(fs::exists(host + "/sub/m.bmp"));
    Select({"a.jpg"});
    browser->ClipboardInsertItemClick(nullptr);
    EXPECT_TRUE(fs::exists(host + "/a (2).jpg"));
    EXPECT_NE(ItemNamed("a (2).jpg"), nullptr);
    EXPECT_TRUE(questions.empty());

    // The clipboard held by another owner: nothing placed, and the block freed.
    PutFilesOnClipboard({folder + "\\notes.txt"});
    // The test plays the other owner by holding the clipboard open while the command runs. The
    // count is taken with notes.txt already placed, so the block of that list is in both numbers
    // and only one the command failed to free would show.
    const int blocks = lwplatform::GlobalBlockCount();
    ASSERT_TRUE(OpenClipboard(nullptr));
    Select({"m.bmp"});
    browser->ClipboardCopyItemClick(nullptr);
    CloseClipboard();
    EXPECT_EQ(lwplatform::GlobalBlockCount(), blocks);
    EXPECT_EQ(ClipboardFiles(), (std::vector<std::string>{folder + "\\notes.txt"}));

    // Two files at the top of drive C: a block of 20 + 18 + 1 = 39 bytes.
    const std::string driveC = lwplatform::ProfileDriveRoot();
    // Overwriting lets the copy succeed even if a file of that name is still there.
    fs::copy_file(host + "/a.jpg", driveC + "/a.jpg", fs::copy_options::overwrite_existing);
    fs::copy_file(host + "/a.jpg", driveC + "/b.jpg", fs::copy_options::overwrite_existing);
    browser->DirTree()->SelectPath("C:\\");
    PumpMessages();
    Select({"a.jpg", "b.jpg"});
    browser->ClipboardCopyItemClick(nullptr);
    size = 0;
    EXPECT_EQ(ClipboardFiles(&size), (std::vector<std::string>{"C:\\a.jpg", "C:\\b.jpg"}));
    // C:\a.jpg has 8 characters, 9 with its NUL; two of them make 18, after a header of 20 and
    // before the last NUL.
    EXPECT_EQ(size, 39u);
    // The drive lies outside the test folder, so the test takes its copies away itself.
    fs::remove(driveC + "/a.jpg");
    fs::remove(driveC + "/b.jpg");
}

// Files another program placed on the X clipboard (xclip, as text/uri-list) are pasted into the
// folder shown: copied there, the sources left as they were.
class ImageBrowserXclipChild : public ImageBrowserCommandsTest {};

// The body that runs on the virtual display, started by the test after it. It needs a real X
// server, because the files are offered by another process through the X selection and not through
// the platform's own clipboard calls.
LW_CHILD_TEST_F(ImageBrowserXclipChild, XclipPlacedFilesArePastedIntoTheFolderShown)
{
    // The waits below are for another process, which does not follow a clock that the test moves
    // by hand.
    lwplatform::test::UseRealClock();
    ASSERT_TRUE(lwplatform::StartScreen());
    ASSERT_TRUE(lwplatform::ScreenIsDisplay());
    const std::string elsewhere = programHost + "/elsewhere";
    fs::create_directories(elsewhere);
    fs::copy_file(host + "/a.jpg", elsewhere + "/placed one.jpg");
    std::ofstream(elsewhere + "/list.txt") << "two";
    MakeShown();
    ShowTestFolder();
    ASSERT_TRUE(lwtest::PumpDisplayUntil([] { return lwtest::WindowsShownAsPresented(); }));

    // Full encoding turns the blank in "placed one.jpg" into %20, as a URI list requires. The
    // paste must undo it, or the file would not be found.
    auto url = [](const std::string& path) {
        return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
    };
    const std::string in = programHost + "/placed.txt";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // xclip is started to read the file. Lines of a URI list end in CR and LF.
    std::ofstream(in) << url(elsewhere + "/placed one.jpg") << "\r\n" << url(elsewhere + "/list.txt") << "\r\n";
    // xclip keeps serving the selection in the background until another owner takes it.
    const pid_t xclip = lwtest::detail::SpawnWithOutput(
        {"/usr/bin/xclip", "-selection", "clipboard", "-t", "text/uri-list", "-i", in}, {}, programHost + "/xclip.out");
    ASSERT_GT(xclip, 0);
    // The offer arrives at a time the test cannot know, so it is polled for at most ten seconds.
    // Each round pumps the display for 50 ms, since news of a new selection owner comes as an
    // event that has to be processed.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool offered = false;
    while (!offered && std::chrono::steady_clock::now() < end) {
        lwtest::PumpDisplay(std::chrono::milliseconds(50));
        offered = IsClipboardFormatAvailable(CF_HDROP) != FALSE;
    }
    ASSERT_TRUE(offered);
    Select({"a.jpg"}); // a picture selected: the files go into the folder shown
    browser->ClipboardInsertItemClick(nullptr);
    EXPECT_TRUE(fs::exists(host + "/placed one.jpg"));
    // The source was a copy of a.jpg, so equal sizes show that the whole file arrived and not an
    // empty one.
    EXPECT_EQ(fs::file_size(host + "/placed one.jpg"), fs::file_size(host + "/a.jpg"));
    EXPECT_TRUE(fs::exists(host + "/list.txt"));
    EXPECT_TRUE(fs::exists(elsewhere + "/placed one.jpg"));
    EXPECT_NE(ItemNamed("placed one.jpg"), nullptr);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(questions.empty());

    kill(xclip, SIGTERM);
    // Collects the process started above, which would otherwise stay as a zombie for as long as
    // the test runs.
    waitpid(xclip, nullptr, 0);
    // The browser goes first, while the window system its windows belong to still exists; only
    // then is that reset and the screen stopped.
    browser.reset();
    lwplatform::test::ResetWindowSystem();
    lwplatform::StopScreen();
}

// Runs the child test in a process of its own on a virtual display and judges it by its exit code
// and output. The name passed must match the fixture and test name of the child exactly, so
// renaming one means changing the other.
TEST(ImageBrowserCommandsDisplay, XclipPlacedFilesArePastedIntoTheFolderShown)
{
    LW_REQUIRE_OUTSIDE(lwtest::HaveVirtualDisplay(), "/usr/bin/Xvfb");
    LW_REQUIRE_OUTSIDE(access("/usr/bin/xclip", X_OK) == 0, "/usr/bin/xclip");
    const lwtest::DisplayRun run =
        lwtest::RunOnVirtualDisplay("ImageBrowserXclipChild.XclipPlacedFilesArePastedIntoTheFolderShown", "browser-xclip");
    ASSERT_TRUE(run.started) << "Xvfb did not start: " << run.serverLog;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The exit code is not enough: a filter that matches no test also ends with 0. This line makes
    // sure that one test really ran.
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
}

// The browser does not open, print or show pictures itself; it hands lists of paths to
// browserHost, which records them. The test checks which selection leads to which list, and that
// nothing is handed over when the command has to refuse.
TEST_F(ImageBrowserCommandsTest, OpeningPrintingAndTheSlideshowHandOverThePaths)
{
    MakeShown();
    ShowTestFolder();
    // A folder first in the selection is entered and nothing opens.
    Select({"nopics", "a.jpg", "m.bmp"});
    WORD enter = VK_RETURN;
    browser->FileViewerKeyDown(browser->FileViewer(), enter, TShiftState());
    PumpMessages();
    EXPECT_TRUE(browserHost.opened.empty());
    std::string shown = browser->FileViewer()->Path();
    // Only the folder matters, so the comparison is made to hold with or without a final
    // separator.
    if (!shown.empty() && shown.back() == '\\')
        shown.pop_back();
    EXPECT_EQ(shown, folder + "\\nopics");
    // A folder without pictures starts no slideshow.
    Select({});
    browser->SlideshowButtonClick(nullptr);
    EXPECT_TRUE(browserHost.slideshows.empty());
    EXPECT_EQ(CountBoxes(LoadGStr(49873).c_str()), 1);

    ShowTestFolder();
    Select({"a.jpg", "m.bmp"});
    browser->FileViewerDblClick(browser->FileViewer());
    // Nothing was recorded by the attempt above, so the list must be exactly these two, in
    // selection order.
    EXPECT_EQ(browserHost.opened, (std::vector<std::string>{folder + "\\a.jpg", folder + "\\m.bmp"}));

    // Without a printer: the message and no layout; with one, the selected pictures in order.
    lwplatform::SetPrinterListHook([] { return std::vector<lwplatform::PrinterDescription>{}; });
    browser->PrintItemClick(nullptr);
    EXPECT_EQ(CountBoxes(LoadGStr(49631).c_str()), 1);
    EXPECT_TRUE(browserHost.printed.empty());
    // One printer in the list is enough for the same command, with the same selection, to go on to
    // the layout.
    lwplatform::SetPrinterListHook([] {
        lwplatform::PrinterDescription p;
        p.name = "Office";
        p.papers = {9};
        p.resolutions = {300};
        return std::vector<lwplatform::PrinterDescription>{p};
    });
    browser->PrintItemClick(nullptr);
    ASSERT_EQ(browserHost.printed.size(), 1u);
    EXPECT_EQ(browserHost.printed[0], (std::vector<std::string>{folder + "\\a.jpg", folder + "\\m.bmp"}));

    // The slideshow without a selection: every picture in list order, with the settings.
    WriteSettings("[Slideshow]\nInterval=500\nDisplay=3\nLoop=0\n");
    Select({});
    browser->SlideshowButtonClick(nullptr);
    // The expected list is built from the items as shown, keeping those with picture information.
    // Folders and notes.txt drop out, and the order is that of the list without being spelled out
    // here.
    std::vector<std::string> pictures;
    for (int i = 0; i < ItemCount(); ++i) {
        const FileDescBase* desc = TFileListView::DescOf(browser->FileViewer()->Items()->Item(i));
        if (desc->HasImageInfo())
            pictures.push_back(lwplatform::PathOfIdList(desc->GetAbsoluteList()));
    }
    ASSERT_EQ(browserHost.slideshows.size(), 1u);
    // Guards the comparison that follows: two empty lists would also be equal. The folder has at
    // least a.jpg, m.bmp and Zee.PNG.
    EXPECT_GE(pictures.size(), 3u);
    EXPECT_EQ(browserHost.slideshows[0], pictures);
    // The order is display, interval, loop. Display 3 and Loop 0 arrive as written, while the
    // interval of 500 is expected as 180000.
    EXPECT_EQ(browserHost.slideshowSettings, (std::vector<int>{3, 180000, 0}));
}

// Selects two good JPEG files, one whose replacement fails and one PNG, and turns them in one
// command. The good ones must equal the result of an independent tool, the other two must keep
// their bytes, and one message must name the failure.
TEST_F(ImageBrowserCommandsTest, JpegTransformsTurnJpegsOnlyAndNameTheFilesThatFailed)
{
    // Both sides are multiples of 16, as are the 64 by 48 of a.jpg. With -perfect, jpegtran
    // refuses a picture whose edge blocks cannot be turned without loss, so other sizes could
    // leave the test without an oracle.
    SavePicture("b.jpg", ImageFormatJPEG, 32, 16);
    SavePicture("broken.jpg", ImageFormatJPEG, 32, 16);
    const auto read = [&](const std::string& name) {
        std::ifstream in(host + "/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string brokenBefore = read("broken.jpg");
    // The outside oracle: jpegtran's lossless turn of the originals.
    const bool haveJpegtran = std::system("command -v jpegtran >/dev/null 2>&1") == 0;
    // Without the tool the comparison with the oracle is left out on a developer's machine, but
    // counts as a failure where CI is set. The other checks run in both cases.
    if (!haveJpegtran && std::getenv("CI"))
        ADD_FAILURE() << "jpegtran is missing: scripts/setup.sh installs it";
    // The oracle must be made before the command runs, because the browser replaces the originals
    // in place.
    for (const char* name : {"a", "b"}) {
        const std::string command = "jpegtran -rotate 90 -perfect -outfile '" + programHost + "/" + name + ".oracle' '" +
                                    host + "/" + name + ".jpg'";
        if (haveJpegtran) {
            ASSERT_EQ(std::system(command.c_str()), 0);
        }
    }
    const std::string pngBefore = read("Zee.PNG");
    MakeShown();
    ShowTestFolder();
    Select({"a.jpg", "b.jpg", "broken.jpg", "Zee.PNG"});
    // The turned file of broken.jpg cannot replace it.
    lwplatform::SetFileFaultHook([](lwplatform::FileFault fault, const std::string& path) {
        // Only the renaming is made to fail, so the turned file can be produced and the last step
        // is what goes wrong. The original must then be intact, which is compared byte by byte
        // below.
        return fault == lwplatform::FileFault::Rename && path.find("broken.jpg") != std::string::npos;
    });
    browser->JPG90ItemClick(browser->JPG90Item);
    const auto dims = [&](const std::string& name) {
        return std::string(TFileListView::DescOf(ItemNamed(name))->GetDimensionsText().c_str());
    };
    EXPECT_NE(dims("a.jpg").find("48"), std::string::npos);
    // The text starts with the width. Turned from 64x48, a.jpg reads 48x64, with 48 found at 0 and
    // 64 at 3; b.jpg goes from 32x16 to 16x32 in the same way.
    EXPECT_EQ(dims("a.jpg").find("64") > dims("a.jpg").find("48"), true) << dims("a.jpg");
    EXPECT_EQ(dims("b.jpg").find("16") < dims("b.jpg").find("32"), true) << dims("b.jpg");
    // From the frame header on, each turned file is the oracle's.
    const auto fromFrame = [](const std::string& bytes) {
        for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
            if (static_cast<unsigned char>(bytes[i]) == 0xFF &&
                (static_cast<unsigned char>(bytes[i + 1]) == 0xC0 || static_cast<unsigned char>(bytes[i + 1]) == 0xC2))
                return bytes.substr(i);
        return std::string();
    };
    for (const char* name : {"a", "b"})
        if (haveJpegtran) {
            std::ifstream in(programHost + "/" + name + ".oracle", std::ios::binary);
            const std::string oracle((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // If no frame header were found in either file, two empty strings would compare as
            // equal; this rules that out.
            EXPECT_FALSE(fromFrame(oracle).empty());
            // Compared as a bool, so a difference prints the name of the file and not two long
            // runs of raw bytes.
            EXPECT_TRUE(fromFrame(read(std::string(name) + ".jpg")) == fromFrame(oracle)) << name;
        }
    EXPECT_EQ(read("Zee.PNG"), pngBefore);
    EXPECT_EQ(read("broken.jpg"), brokenBefore);
    // One box for the whole command. Skipping the PNG is no failure and must not bring up a second
    // one.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("\n" + host + "/broken.jpg"), std::string::npos)
        << "the file is named by its host path: " << boxes[0];
    EXPECT_EQ(boxes[0].find('\\'), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[0].find("a.jpg"), std::string::npos);
}

// Walks through names that must be refused, then through accepted ones, always on the same item.
// After each refusal the file and its description must be as before; after each success both must
// be found under the new name.
TEST_F(ImageBrowserCommandsTest, RenameRefusesWhatWindowsRefusesAndCarriesTheDescription)
{
    // The content is not a picture but a known text, read again after the refusals to show that
    // the existing file was not overwritten.
    std::ofstream(host + "/taken.jpg") << "keep me";
    MakeShown();
    ShowTestFolder();
    ASSERT_TRUE(browser->Descriptions()->SetDescription((folder + "\\m.bmp").c_str(), "square"));
    const std::string before = [&] {
        std::ifstream in(host + "/m.bmp", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    // TAKEN.JPG is free on a host file system that tells letter case apart, but on Windows it is
    // the same name as taken.jpg, so it is refused. The others hold a separator or a colon, are
    // empty or the parent folder, or name a file that exists.
    const char* refused[] = {"taken.jpg", "TAKEN.JPG", "a/b.bmp", "", "..", "x:y.bmp", "a.jpg"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        // Cleared for each name, so that the count of one below holds for this refusal alone.
        boxes.clear();
        EXPECT_FALSE(browser->RenameListItem(ItemNamed("m.bmp"), name));
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(fs::exists(host + "/m.bmp"));
        EXPECT_EQ(Describe(folder + "\\m.bmp"), "square");
    }
    // A rename that took "a/b.bmp" as a path could have created the folder a; this shows that none
    // was made.
    EXPECT_FALSE(fs::exists(host + "/a"));
    std::ifstream taken(host + "/taken.jpg");
    std::string text;
    std::getline(taken, text);
    EXPECT_EQ(text, "keep me");

    // Trailing dots and blanks are trimmed; the item, its path and the description follow.
    boxes.clear();
    TListItem* item = ItemNamed("m.bmp");
    // The final dot and blank are dropped, as Windows does, and the file is called square.bmp.
    EXPECT_TRUE(browser->RenameListItem(item, "square.bmp. "));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(fs::exists(host + "/square.bmp"));
    EXPECT_FALSE(fs::exists(host + "/m.bmp"));
    EXPECT_EQ(std::string(TFileListView::DescOf(item)->GetDisplayName().c_str()), "square.bmp");
    EXPECT_EQ(lwplatform::PathOfIdList(TFileListView::DescOf(item)->GetAbsoluteList()), folder + "\\square.bmp");
    EXPECT_EQ(Describe(folder + "\\square.bmp"), "square");
    EXPECT_EQ(Describe(folder + "\\m.bmp"), "");
    // A change of letter case alone is taken.
    EXPECT_TRUE(browser->RenameListItem(item, "Square.BMP"));
    EXPECT_TRUE(fs::exists(host + "/Square.BMP"));
    EXPECT_FALSE(fs::exists(host + "/square.bmp"));
    EXPECT_EQ(std::string(TFileListView::DescOf(item)->GetDisplayName().c_str()), "Square.BMP");

    // The edited handler: the list keeps drawing from the file information, not the typed text.
    AnsiString typed = "renamed.bmp";
    // The handler gets the typed text by reference and may replace it. The rename itself takes
    // place, while the text handed back must be the caption the item already has.
    browser->FileViewerEdited(browser->FileViewer(), item, typed);
    EXPECT_TRUE(fs::exists(host + "/renamed.bmp"));
    EXPECT_EQ(typed, item->Caption());
    const std::string after = [&] {
        std::ifstream in(host + "/renamed.bmp", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    EXPECT_EQ(after, before);

    // A hundred renames leave no icon handle, GDI object or memory block behind.
    const int icons = lwplatform::IconHandleCount();
    const int gdiObjects = lwplatform::GdiObjectCount();
    const int blocks = lwplatform::GlobalBlockCount();
    for (int i = 0; i < 100; ++i) {
        AnsiString name = ("r" + std::to_string(i) + ".bmp").c_str();
        browser->FileViewerEdited(browser->FileViewer(), item, name);
    }
    EXPECT_TRUE(fs::exists(host + "/r99.bmp"));
    // The last pass has i = 99. The description has then been carried along a hundred times, one
    // rename after the other.
    EXPECT_EQ(Describe(folder + "\\r99.bmp"), "square");
    EXPECT_EQ(lwplatform::IconHandleCount(), icons);
    EXPECT_EQ(lwplatform::GdiObjectCount(), gdiObjects);
    EXPECT_EQ(lwplatform::GlobalBlockCount(), blocks);
    // (The icon count sees a handle that stays: one taken from the system list and not yet destroyed.)
    HICON handed = ImageList_GetIcon(lwplatform::SystemSmallIconList(), 1, 0);
    EXPECT_EQ(lwplatform::IconHandleCount(), icons + 1);
    // An icon taken out of an image list is a new handle that belongs to the caller, so it has to
    // be destroyed here.
    DestroyIcon(handed);
    EXPECT_EQ(lwplatform::IconHandleCount(), icons);
}

// The file on disk and the album entry must change together. The count staying at 1 shows that the
// old path was replaced and not joined by a second one.
TEST_F(ImageBrowserCommandsTest, RenamingInAnAlbumUpdatesTheAlbumPath)
{
    const std::string album = WriteAlbum("keep.vml", {host + "/a.jpg"});
    MakeShown();
    ShowAlbumsTab();
    browser->AlbumTree()->SetSelectedPath(album);
    ASSERT_TRUE(browser->OpenAlbum(album));
    ASSERT_TRUE(browser->RenameListItem(ItemNamed("a.jpg"), "b.jpg"));
    const AlbumPaths* paths = browser->FileViewer()->FAlbum()->Paths();
    ASSERT_EQ(paths->Count(), 1);
    EXPECT_EQ(paths->Get(0), folder + "\\b.jpg");
}

// Runs the action while the idle hook finds the browser's dialog of type D and hands it to act
// once; the dialog found, or null.
template <class D, class Action>
D* RunWithBrowserDialog(TImageBrowser& browser, const std::function<void(D&)>& act, Action action)
{
    // Serves as the result and also as the mark that act has run: once it is set, the hook does
    // nothing more. act must therefore close the dialog itself, or the modal loop would go on
    // without end.
    D* shown = nullptr;
    lwplatform::test::SetModalIdleHook([&] {
        if (shown)
            return false;
        // Only dialogs among the browser's own components are found. The search is repeated at
        // each idle call until the action has created one.
        for (int i = 0; i < browser.ComponentCount(); ++i)
            if ((shown = dynamic_cast<D*>(browser.Components(i))))
                break;
        if (!shown)
            return false;
        PumpMessages();
        act(*shown);
        return true;
    });
    // Returns only after the dialog has closed, since the hook works from inside its modal loop.
    action();
    lwplatform::test::SetModalIdleHook({});
    // The dialog may be destroyed by now, so callers compare the pointer with null and do not use
    // it further.
    return shown;
}

// Runs the dialog three times on one picture, each time starting from what the last run left. Both
// the description store and the list item are checked, because the list draws from the item's own
// data.
TEST_F(ImageBrowserCommandsTest, DescribeStoresTheTextCancelChangesNothingAndEmptyClearsIt)
{
    MakeShown();
    ASSERT_TRUE(browser->Descriptions()->SetDescription((folder + "\\a.jpg").c_str(), "old"));
    ShowTestFolder();
    Select({"a.jpg"});
    // The first case types a text and cancels, so "old" stays; the second stores the same text
    // with OK; the third confirms an empty text, which clears the description.
    const struct {
        const char* text;
        bool ok;
        const char* stored;
    } cases[] = {{"sunset at sea", false, "old"}, {"sunset at sea", true, "sunset at sea"}, {"", true, ""}};
    std::string shownBefore = "old";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.ok ? " OK" : " Cancel"));
        std::string seen;
        ASSERT_NE(RunWithBrowserDialog<TDescriptionDialog>(
                      *browser,
                      [&](TDescriptionDialog& d) {
                          // Read before the text is replaced, so it holds what the dialog showed
                          // on opening: "old", "old" again after the cancel, then "sunset at sea".
                          seen = d.GetDescription().c_str();
                          d.GetMemo()->SetText(c.text);
                          if (c.ok)
                              ClickLeft(*d.GetOkButton(), GPoint(10, 10));
                          else
                              ClickLeft(*d.GetCancelButton(), GPoint(10, 10));
                      },
                      [&] { browser->DescribeItemClick(nullptr); }),
                  nullptr);
        EXPECT_EQ(seen, shownBefore); // the dialog starts with the item's description
        EXPECT_EQ(Describe(folder + "\\a.jpg"), c.stored);
        EXPECT_EQ(std::string(TFileListView::DescOf(ItemNamed("a.jpg"))->GetDescription().c_str()), c.stored);
        shownBefore = c.stored;
    }
    EXPECT_TRUE(boxes.empty());
}

// Each file has a fixed number from its place in the selection. The second, shot02.bmp, is taken,
// so m.bmp keeps its name, and Zee.PNG still becomes shot03.PNG instead of moving up. Extensions
// are kept with their letter case.
TEST_F(ImageBrowserCommandsTest, ABatchRenameMarksATakenNameAndGoesOnNumberingPastItsDutchRefusal)
{
    std::ofstream(host + "/shot02.bmp") << "in the way";
    MakeShown();
    ShowTestFolder();
    Select({"a.jpg", "m.bmp", "Zee.PNG"});
    std::vector<std::string> preview;
    std::vector<bool> marked;
    ASSERT_NE(RunWithBrowserDialog<TBatchrenaming>(
                  *browser,
                  [&](TBatchrenaming& d) {
                      d.TemplateEdit->SetText("shot##");
                      d.StartEdit->SetPosition(1);
                      // Called directly so that the rows read next reflect the template and start
                      // number just set, whether or not setting them has already brought the
                      // preview up to date.
                      d.UpdatePreview();
                      for (int row = 0; row < d.NamePreview->Items()->Count(); ++row) {
                          preview.emplace_back(d.NamePreview->Items()->Item(row)->SubItems()->Strings(0).c_str());
                          marked.push_back(d.RowClashes(row));
                      }
                      ClickLeft(*d.RenameButton(), GPoint(10, 10));
                  },
                  [&] { browser->RenameItemClick(nullptr); }),
              nullptr);
    // The preview marked the name that is taken before anything was renamed.
    EXPECT_EQ(preview, (std::vector<std::string>{"shot01.jpg", "Bestaat al: shot02.bmp", "shot03.PNG"}));
    EXPECT_EQ(marked, (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(fs::exists(host + "/shot01.jpg"));
    EXPECT_TRUE(fs::exists(host + "/m.bmp")); // shot02.bmp was taken
    EXPECT_TRUE(fs::exists(host + "/shot03.PNG"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(captions[0], "Fout bij het hernoemen");
    EXPECT_EQ(boxes[0], "Kan m.bmp niet hernoemen: er bestaat al een bestand of map met de naam 'shot02.bmp'.");
}

// A picture added but not yet saved exists only in memory. Renaming the file on disk must not lose
// it, and the open album, the tree and the title must all move on to the new name.
TEST_F(ImageBrowserCommandsTest, RenamingTheAlbumShownKeepsItsUnsavedPicturesUnderTheNewName)
{
    const std::string album = WriteAlbum("keep.vml", {host + "/a.jpg"});
    MakeShown();
    ShowAlbumsTab();
    TTreeNode* node = nullptr;
    for (TTreeNode* child = browser->AlbumTree()->Items()->GetFirstNode()->GetFirstChild(); child;
         child = child->GetNextSibling())
        if (child->Text() == "keep.vml")
            node = child;
    ASSERT_NE(node, nullptr);
    browser->AlbumTree()->SetSelected(node);
    browser->AlbumTree()->SetSelectedPath(album);
    ASSERT_TRUE(browser->OpenAlbum(album));
    browser->FileViewer()->AddFile(folder + "\\m.bmp"); // not saved yet

    // A refused name keeps everything; a name typed without ".vml" gets it, so the file stays an
    // album, and the addition is kept under it.
    AnsiString text = "Zomer/2026";
    browser->AlbumTreeEdited(browser->AlbumTree(), node, text);
    // The handler puts the old text back into its argument, so the tree does not go on showing the
    // refused name.
    EXPECT_EQ(text, node->Text());
    EXPECT_TRUE(fs::exists(AlbumsHost() + "/keep.vml"));
    ASSERT_EQ(boxes.size(), 1u) << "the refusal is told once";
    EXPECT_EQ(captions[0], "Fout bij het hernoemen");
    // The message names 'Zomer/2026.vml': the extension is added before the name is checked, not
    // after.
    EXPECT_EQ(boxes[0], "'Zomer/2026.vml' is geen geldige bestandsnaam.\n\nEen bestandsnaam mag niet leeg zijn en geen "
                        "van de volgende tekens bevatten: \\ / : * ? \" < > |");
    text = "holiday";
    browser->AlbumTreeEdited(browser->AlbumTree(), node, text);
    EXPECT_EQ(text, "holiday.vml");
    EXPECT_FALSE(fs::exists(AlbumsHost() + "/keep.vml"));
    EXPECT_FALSE(fs::exists(AlbumsHost() + "/holiday"));
    std::ifstream in(AlbumsHost() + "/holiday.vml");
    std::stringstream saved;
    saved << in.rdbuf();
    EXPECT_NE(saved.str().find("m.bmp"), std::string::npos) << saved.str();
    EXPECT_EQ(browser->FileViewer()->FAlbum()->FileName(), lwplatform::FromHostPath(AlbumsHost() + "/holiday.vml"));
    EXPECT_EQ(browser->AlbumTree()->GetSelectedPath(), lwplatform::FromHostPath(AlbumsHost() + "/holiday.vml"));
    EXPECT_EQ(Title(), "Albums -- Album: holiday.vml") << "the renamed album is still the album shown";
    EXPECT_TRUE(browser->AddImgButton->Enabled());

    // Renamed again to an album name: the next switch saves under it.
    text = "trip.vml";
    browser->AlbumTreeEdited(browser->AlbumTree(), node, text);
    // Another unsaved addition, written when the selection moves to the root below. If the album
    // still remembered its former name, that save would bring holiday.vml back, which the last
    // check rules out.
    browser->FileViewer()->AddFile(folder + "\\Zee.PNG");
    browser->AlbumTree()->SetSelected(browser->AlbumTree()->Items()->GetFirstNode());
    browser->AlbumTreeDirChange(browser->AlbumTree(), browser->AlbumTree()->GetSelectedPath());
    std::ifstream trip(AlbumsHost() + "/trip.vml");
    std::stringstream tripText;
    tripText << trip.rdbuf();
    EXPECT_NE(tripText.str().find("Zee.PNG"), std::string::npos) << tripText.str();
    EXPECT_FALSE(fs::exists(AlbumsHost() + "/holiday.vml"));
}

// Calls the drag handlers directly, without a mouse. A drag-over handler only reports through
// accept whether a drop would be taken; the drop handler then does the work.
TEST_F(ImageBrowserCommandsTest, DroppingOnTheTreeAndTheListMovesOnOneFileSystem)
{
    MakeShown();
    ShowTestFolder();
    TDirTree* tree = browser->DirTree();
    ASSERT_TRUE(browser->Descriptions()->SetDescription((folder + "\\m.bmp").c_str(), "moved along"));

    // The list's selection dropped on a folder item of the list: moved (one file system).
    Select({"m.bmp"});
    TListItem* sub = ItemNamed("sub");
    ASSERT_NE(sub, nullptr);
    const TRect box = sub->DisplayRect(drBounds);
    // The middle of the folder item, in the coordinates of the list. The handler finds the target
    // from this point.
    const int x = (box.left + box.right) / 2, y = (box.top + box.bottom) / 2;
    bool accept = false;
    browser->FileViewerDragOver(browser->FileViewer(), browser->FileViewer(), x, y, dsDragMove, accept);
    EXPECT_TRUE(accept);
    // accept is still true from the call before, so the handler has to set it to false itself;
    // leaving it alone would fail the check.
    browser->FileViewerDragOver(browser->FileViewer(), browser->AlbumTree(), x, y, dsDragMove, accept);
    EXPECT_FALSE(accept) << "the album tree is no drag source";
    browser->FileViewerDragDrop(browser->FileViewer(), browser->FileViewer(), x, y);
    EXPECT_TRUE(fs::exists(host + "/sub/m.bmp"));
    EXPECT_FALSE(fs::exists(host + "/m.bmp"));
    EXPECT_EQ(Describe(folder + "\\sub\\m.bmp"), "moved along");

    // The tree's selected folder dragged onto itself is refused; onto another folder it moves, and
    // the tree steps up to the moved folder's parent.
    tree->SelectPath(folder + "\\sub");
    PumpMessages();
    // For the tree the marked drop target decides and not the point: the same 0, 0 is refused here
    // and accepted further down.
    tree->SetDropTarget(tree->Selected());
    browser->DirTreeDragOver(tree, tree, 0, 0, dsDragMove, accept);
    EXPECT_FALSE(accept);
    TTreeNode* nopics = tree->FindNode(folder + "\\nopics");
    ASSERT_NE(nopics, nullptr);
    tree->SetDropTarget(nopics);
    browser->DirTreeDragOver(tree, tree, 0, 0, dsDragMove, accept);
    EXPECT_TRUE(accept);
    browser->DirTreeDragDrop(tree, tree, 0, 0);
    PumpMessages();
    EXPECT_TRUE(fs::exists(host + "/nopics/sub/m.bmp"));
    EXPECT_FALSE(fs::exists(host + "/sub"));
    // The folder that was selected is no longer at its old path, so the selection must have moved
    // to one that exists.
    std::string shown = tree->GetSelectedPath();
    if (!shown.empty() && shown.back() == '\\')
        shown.pop_back();
    EXPECT_EQ(shown, folder);
    EXPECT_TRUE(boxes.empty());
}

// The same drags with the mouse: a picture pressed in the list and released on a folder item of
// the list moves into it; the tree's selected folder dragged back onto itself is refused while
// dragging (no drop, so no operation and no error box); dragged onto another folder of the tree
// it moves there, and the tree steps up to the moved folder's parent.
TEST_F(ImageBrowserCommandsTest, DraggingWithTheMouseBetweenListAndTree)
{
    MakeShown();
    ShowTestFolder();
    TFileListView* list = browser->FileViewer();
    TDirTree* tree = browser->DirTree();
    // Gives the middle of an item in screen coordinates. An ASSERT cannot be used in a lambda that
    // returns a value, so a missing item is reported and an empty rectangle stands in for it,
    // which avoids a null pointer.
    auto itemPoint = [&](const char* name) {
        TListItem* item = ItemNamed(name);
        EXPECT_NE(item, nullptr) << name;
        const TRect r = item ? item->DisplayRect(drBounds) : TRect();
        return list->ClientToScreen(TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    };
    auto nodePoint = [&](const std::string& path) {
        TTreeNode* node = tree->FindNode(path);
        EXPECT_NE(node, nullptr) << path;
        const TRect r = node ? node->DisplayRect(true) : TRect();
        // A few pixels inside the left edge of the label, so that the point is on the text even
        // when the label is short.
        return tree->ClientToScreen(TPoint(r.left + 4, (r.top + r.bottom) / 2));
    };
    // Presses at one point, moves there in steps with the button held (past the drag threshold),
    // and releases.
    auto drag = [&](TPoint from, const std::vector<TPoint>& via) {
        lwplatform::InjectMouseMove(from.x, from.y);
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, true, from.x, from.y);
        PumpMessages();
        TPoint at = from;
        for (const TPoint& to : via) {
            for (int step = 1; step <= 4; ++step) {
                // Each leg is divided into four parts measured from its start: from 0 to 100 gives
                // 25, 50, 75 and 100. Multiplying before dividing makes the last step land exactly
                // on the target.
                lwplatform::InjectMouseMove(at.x + (to.x - at.x) * step / 4, at.y + (to.y - at.y) * step / 4);
                PumpMessages();
            }
            at = to;
        }
        lwplatform::InjectMouseButton(lwplatform::MouseButton::Left, false, at.x, at.y);
        PumpMessages();
        lwplatform::test::AdvanceClock(1000); // the next press is no double click
        PumpMessages();
    };

    drag(itemPoint("m.bmp"), {itemPoint("sub")});
    EXPECT_TRUE(fs::exists(host + "/sub/m.bmp"));
    EXPECT_FALSE(fs::exists(host + "/m.bmp"));

    tree->SelectPath(folder + "\\sub");
    PumpMessages();
    const TPoint sub = nodePoint(folder + "\\sub");
    const TPoint away = nodePoint(folder + "\\nopics");
    // Out to another folder and back, so that a real drag is under way when the button is released
    // on the folder it began from.
    drag(sub, {TPoint(away.x, away.y), sub});
    EXPECT_TRUE(fs::exists(host + "/sub/m.bmp"));
    EXPECT_FALSE(fs::exists(host + "/sub/sub"));
    // The streamed text is evaluated only when the check fails, so front is not called on an empty
    // list.
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    drag(nodePoint(folder + "\\sub"), {nodePoint(folder + "\\nopics")});
    EXPECT_TRUE(fs::exists(host + "/nopics/sub/m.bmp"));
    EXPECT_FALSE(fs::exists(host + "/sub"));
    std::string shown = tree->GetSelectedPath();
    if (!shown.empty() && shown.back() == '\\')
        shown.pop_back();
    EXPECT_EQ(shown, folder);
    EXPECT_TRUE(boxes.empty());
}

// Creates two albums in a row without typing a name, then tries to delete the root and one of the
// albums. The root must be refused without a question, as it stands for the whole albums folder.
TEST_F(ImageBrowserCommandsTest, NewAlbumsTakeFreeNamesAndTheAlbumsFolderCannotBeDeleted)
{
    MakeShown();
    ShowAlbumsTab();
    TAlbumTree* tree = browser->AlbumTree();
    tree->SetSelected(tree->Items()->GetFirstNode());
    browser->ATNewAlbumItemClick(nullptr);
    PumpMessages();
    if (tree->IsEditing())
        tree->Selected()->EndEdit(true);
    browser->ATNewAlbumItemClick(nullptr);
    PumpMessages();
    if (tree->IsEditing())
        tree->Selected()->EndEdit(true);
    EXPECT_TRUE(fs::exists(AlbumsHost() + "/Nieuw album.vml"));
    EXPECT_TRUE(fs::exists(AlbumsHost() + "/Nieuw album (2).vml"));

    tree->SetSelected(tree->Items()->GetFirstNode());
    browser->ATDeleteItemClick(nullptr);
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(fs::is_directory(AlbumsHost()));

    // An album deleted goes to the trash after the question.
    TTreeNode* second = tree->FindNode(lwplatform::FromHostPath(AlbumsHost() + "/Nieuw album (2).vml"));
    ASSERT_NE(second, nullptr);
    tree->SetSelected(second);
    browser->ATDeleteItemClick(nullptr);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_FALSE(fs::exists(AlbumsHost() + "/Nieuw album (2).vml"));
    EXPECT_TRUE(fs::exists(programHost + "/data/Trash/files/Nieuw album (2).vml"));
}

// a.jpg is in the album already and is chosen again together with m.bmp, so the count goes from 1
// to 2 and not to 3. The settings must also hold an entry for the selector's folder afterwards.
TEST_F(ImageBrowserCommandsTest, PicturesAddedThroughTheSelectorJoinTheAlbumOnce)
{
    const std::string album = WriteAlbum("keep.vml", {host + "/a.jpg"});
    MakeShown();
    ShowAlbumsTab();
    browser->AlbumTree()->SetSelectedPath(album);
    ASSERT_TRUE(browser->OpenAlbum(album));
    ASSERT_NE(RunWithBrowserDialog<TImageSelector>(
                  *browser,
                  [&](TImageSelector& s) {
                      s.ImageView->AddFile(folder + "\\a.jpg");
                      s.ImageView->AddFile(folder + "\\m.bmp");
                      ClickLeft(*s.GetButton(TImageSelector::OkButton), GPoint(5, 5));
                  },
                  [&] { browser->AddImgItemClick(nullptr); }),
              nullptr);
    const AlbumPaths* paths = browser->FileViewer()->FAlbum()->Paths();
    ASSERT_EQ(paths->Count(), 2);
    EXPECT_EQ(ItemCount(), 2);
    EXPECT_NE(ItemNamed("m.bmp"), nullptr);
    EXPECT_NE(SettingsText().find("BrowserAddPicPath"), std::string::npos);
}

// Follows an album from the program folder that the user changes: it is read from there, saved
// into the user's own folder, and from then on the user's copy takes its place in the tree.
TEST_F(ImageBrowserCommandsTest, DefaultAlbumsOfTheProgramFolderAreReadAndChangesGoToTheUsersFolder)
{
    // An album an older version left in the program folder, and one of the user's own.
    fs::create_directories(programHost + "/albums");
    std::ofstream(programHost + "/albums/old.vml", std::ios::binary)
        << Album::FormatText({lwplatform::FromHostPath(host + "/a.jpg")});
    const std::string mine = WriteAlbum("mine.vml", {host + "/m.bmp"});
    // Lists each entry with its size, so a file added, removed, renamed or changed in length makes
    // the lists differ. Folders are given 0, since a file size is defined for regular files only.
    const auto programFiles = [&] {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(programHost + "/albums"))
            files.push_back(entry.path().string() + " " + std::to_string(fs::is_regular_file(entry) ? fs::file_size(entry) : 0));
        return files;
    };
    const std::vector<std::string> before = programFiles();
    MakeShown();
    ShowAlbumsTab();
    TAlbumTree* tree = browser->AlbumTree();
    const std::string old = lwplatform::FromHostPath(programHost + "/albums/old.vml");
    TTreeNode* oldNode = tree->FindNode(old);
    ASSERT_NE(oldNode, nullptr) << "the older version's album is listed";
    ASSERT_NE(tree->FindNode(mine), nullptr);

    // Shown like any album; it cannot be deleted or renamed.
    tree->SetSelected(oldNode);
    tree->SetSelectedPath(old);
    browser->AlbumTreeDirChange(tree, old);
    EXPECT_EQ(Title(), "Albums -- Album: old.vml");
    EXPECT_EQ(ItemCount(), 1);
    browser->AlbumTreePopupPopup(nullptr);
    EXPECT_FALSE(browser->ATDeleteItem->Enabled());
    EXPECT_FALSE(browser->ATRenameItem->Enabled());
    // Called although the menu item is disabled, so the handler itself has to refuse; the state of
    // the menu is not what protects the file.
    browser->ATDeleteItemClick(nullptr);
    EXPECT_TRUE(questions.empty());

    // A picture added: the album becomes the user's own, the program folder stays as it was.
    browser->FileViewer()->AddFile(folder + "\\Zee.PNG");
    tree->SetSelected(tree->Items()->GetFirstNode());
    browser->AlbumTreeDirChange(tree, tree->GetSelectedPath());
    EXPECT_EQ(programFiles(), before);
    std::ifstream in(AlbumsHost() + "/old.vml");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("a.jpg"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("Zee.PNG"), std::string::npos) << text.str();
    // Shown again, the user's copy is the one read.
    tree->RefreshChildren(tree->Items()->GetFirstNode());
    TTreeNode* again = tree->FindNode(lwplatform::FromHostPath(AlbumsHost() + "/old.vml"));
    ASSERT_NE(again, nullptr) << "the user's copy hides the default";
    tree->SetSelected(again);
    browser->AlbumTreeDirChange(tree, tree->GetSelectedPath());
    EXPECT_EQ(ItemCount(), 2);
    EXPECT_TRUE(boxes.empty());
}

// The album chosen last stays the active one while folders are shown. The insert command is
// offered for pictures only, adds them to that album and brings it back into view.
TEST_F(ImageBrowserCommandsTest, TheActiveAlbumTakesPicturesFromTheFolderView)
{
    const std::string album = WriteAlbum("trip.vml", {});
    MakeShown();
    ShowAlbumsTab();
    TAlbumTree* tree = browser->AlbumTree();
    TTreeNode* node = tree->FindNode(album);
    ASSERT_NE(node, nullptr);
    // Chosen by a click, as the user does.
    PaintNow();
    const TRect label = node->DisplayRect(true);
    // The middle of the label in tree coordinates, converted to screen coordinates below because
    // the injected click expects those.
    POINT p{(label.left + label.right) / 2, (label.top + label.bottom) / 2};
    ClientToScreen(tree->Handle(), &p);
    lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, p.x, p.y);
    PumpMessages();
    EXPECT_EQ(Title(), "Albums -- Album: trip.vml");
    EXPECT_TRUE(browser->AddImgButton->Enabled());

    // Back in the folders: "Aan actieve album toevoegen" takes the selected pictures.
    browser->TreePage->SetActivePage(browser->TabSheet1);
    // The page is set from code, so its change handler is called by hand as well.
    browser->TreePageChange(browser->TreePage);
    ShowTestFolder();
    Select({"a.jpg", "m.bmp", "sub"});
    // The popup handler is what sets the state of the menu items, so it must run again after each
    // change of the selection before that state is checked.
    browser->ThumbMenuPopup(nullptr);
    EXPECT_TRUE(browser->InsertInAlbumItem->Visible());
    EXPECT_FALSE(browser->InsertInAlbumItem->Enabled()) << "a folder in the selection";
    Select({"a.jpg", "m.bmp"});
    browser->ThumbMenuPopup(nullptr);
    EXPECT_TRUE(browser->InsertInAlbumItem->Enabled());
    browser->InsertInAlbumItemClick(nullptr);
    EXPECT_EQ(Title(), "Albums -- Album: trip.vml");
    EXPECT_EQ(ItemCount(), 2);
}

// The item and its description object are fetched once, before the rename, and used to the end:
// renaming and describing must update them in place and not replace them with new ones.
TEST_F(ImageBrowserCommandsTest, RenamedAndDescribedItemsKeepTheirThumbnailsAndF2StartsRenaming)
{
    MakeShown();
    ShowTestFolder();
    TListItem* item = ItemNamed("a.jpg");
    ASSERT_NE(item, nullptr);
    FileDescBase* desc = TFileListView::DescOf(item);
    ASSERT_TRUE(browser->RenameListItem(item, "b.jpg"));
    EXPECT_EQ(ItemNamed("b.jpg"), item);
    EXPECT_NE(desc->GetBitmap(), nullptr) << "the thumbnail is made again at once";
    // Searching backwards from position 0 tests whether the text begins with 64x48x; what follows
    // is left open.
    EXPECT_EQ(std::string(desc->GetDimensionsText().c_str()).rfind("64x48x", 0), 0u) << desc->GetDimensionsText().c_str();

    Select({"b.jpg"});
    ASSERT_NE(RunWithBrowserDialog<TDescriptionDialog>(
                  *browser,
                  [&](TDescriptionDialog& d) {
                      d.GetMemo()->SetText("a caption");
                      ClickLeft(*d.GetOkButton(), GPoint(10, 10));
                  },
                  [&] { browser->DescribeItemClick(nullptr); }),
              nullptr);
    EXPECT_EQ(std::string(desc->GetDescription().c_str()), "a caption");
    EXPECT_NE(desc->GetBitmap(), nullptr);

    // F2 on the list starts editing the selected item's name.
    WORD key = VK_F2;
    browser->FileViewerKeyDown(browser->FileViewer(), key, TShiftState());
    EXPECT_TRUE(browser->FileViewer()->IsEditing());
}

// Records each folder dialog's request to check where it would start. The order tried is the
// folder chosen last, then that of the picture in front, then the start folder of the program's
// dialogs.
TEST_F(ImageBrowserCommandsTest, FolderChoosersStartWhereTheUserWorksNeverInTheProgramFolder)
{
    std::vector<lwplatform::FolderDialogRequest> requests;
    // Takes the place of the fixture's hook, which does not keep the requests. The answer still
    // comes from chosenFolder.
    lwplatform::SetFolderDialogHook([&](const lwplatform::FolderDialogRequest& r) -> std::optional<std::string> {
        requests.push_back(r);
        return chosenFolder;
    });
    MakeShown();
    ShowTestFolder();
    const std::string program = lwplatform::NormalizeWindowsPath(browserHost.programFolder.c_str());
    // Nothing chosen before, no picture in front: the folder the program was started in.
    Select({"m.bmp"});
    // The dialogs are cancelled at first, so no folder is remembered yet and the later choices in
    // the order can be seen.
    chosenFolder.reset();
    browser->CopyToItemClick(nullptr);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].start, lwplatform::FileDialogStartFolder(std::string()));
    EXPECT_EQ(requests[0].title, "Kopiëren naar...");
    // The picture in front's folder next, unless it is the program folder.
    browserHost.frontPictureFolder = GFileName((folder + "\\nopics\\").c_str());
    browser->MoveToItemClick(nullptr);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].start, folder + "\\nopics");
    browserHost.frontPictureFolder = GFileName((program + "\\").c_str());
    browser->CopyToItemClick(nullptr);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_NE(requests[2].start, program);
    // Once a folder was chosen, that one, also after the browser was made anew.
    chosenFolder = folder + "\\sub";
    browser->CopyToItemClick(nullptr);
    // The choice must outlive the browser object. This was the fourth request, so the one made by
    // the new browser is the fifth, at index 4.
    browser.reset();
    MakeShown();
    ShowTestFolder();
    Select({"m.bmp"});
    chosenFolder.reset();
    browser->MoveToItemClick(nullptr);
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[4].start, folder + "\\sub");

    // The image selector starts at the browser's folder.
    std::string selectorFolder;
    ASSERT_NE(RunWithBrowserDialog<TImageSelector>(
                  *browser,
                  [&](TImageSelector& sel) {
                      selectorFolder = sel.GetDirectory();
                      ClickLeft(*sel.GetButton(TImageSelector::CancelButton), GPoint(5, 5));
                  },
                  [&] { browser->SearchButtonClick(); }),
              nullptr);
    EXPECT_EQ(selectorFolder, folder + "\\");
    // Adding pictures to an album starts there as well, not in the folder the selector showed
    // the time before (kept in the settings, here a sub-folder).
    const std::string album = WriteAlbum("start.vml", {});
    ShowAlbumsTab();
    browser->AlbumTree()->SetSelectedPath(album);
    ASSERT_TRUE(browser->OpenAlbum(album));
    // Stored on purpose with another folder than the one expected, so the check fails if the
    // selector takes its start from here.
    Ini()->WriteString("RecentFiles", "BrowserAddPicPath", (folder + "\\sub\\").c_str());
    // Emptied so that the result of the first selector cannot satisfy the second check, which
    // expects the same folder.
    selectorFolder.clear();
    ASSERT_NE(RunWithBrowserDialog<TImageSelector>(
                  *browser,
                  [&](TImageSelector& sel) {
                      selectorFolder = sel.GetDirectory();
                      ClickLeft(*sel.GetButton(TImageSelector::CancelButton), GPoint(5, 5));
                  },
                  [&] { browser->AddImgItemClick(nullptr); }),
              nullptr);
    EXPECT_EQ(selectorFolder, folder + "\\");
}

} // namespace
