// The file open and save dialogs: answers through the test hook (one and several files, Cancel,
// WM_CLOSE), the caller's hook procedure and its notifications, a refused OK and its re-press,
// the overwrite question, buffers too small, the current folder, keyboard use of the name and
// type fields, and the caller's template placed with and without stc32.
#include "WindowTestSupport.h"

#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinControls.h"
#include "platform/win32/WinDialogTemplate.h"
#include "platform/win32/WinDialogTexts.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinPath.h"

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace lwplatform;

namespace {

// One entry is added per WM_INITDIALOG or WM_NOTIFY. For WM_INITDIALOG the code is 0 and the
// folder is empty; for a notification the folder is the one the dialog reported at that moment,
// not the one it ended in.
struct HookEvent {
    UINT message;
    UINT code; // the CDN_ code of WM_NOTIFY
    std::string folder;
};

// What the recording hook procedure sees and does.
struct HookScript {
    std::vector<HookEvent> events;
    // Counted down by the hook, so 1 refuses the first CDN_FILEOK and accepts the second.
    int refuseFileOk = 0;       // CDN_FILEOKs still to refuse
    bool repressOnRefusal = false; // BM_CLICK on OK from inside the refused CDN_FILEOK
    // The lParam of WM_INITDIALOG, kept as an address so that a test can check that the hook got
    // the caller's own record and not a copy.
    OPENFILENAMEA* initRecord = nullptr;
    std::string fileOkName;      // lpstrFile as CDN_FILEOK sees it
    // Zero switches this off. It is tested before the CDN_FILEOK branch, so a hook told to destroy
    // on CDN_FILEOK leaves fileOkName empty.
    UINT destroyOn = 0;          // the notification on which the hook destroys the whole dialog
};

// The hook procedure is a plain callback with no pointer to the fixture, so it shares its state
// with the tests through this static. It outlives each test: SetUp assigns a fresh HookScript, and
// a test that runs several dialogs does the same between them, or the old events would be counted
// again.
HookScript& Script()
{
    static HookScript script;
    return script;
}

// Asks the dialog for its current folder. The hook window is a child of the dialog, so the CDM_
// message has to go to the parent. The buffer starts zeroed, which makes an unanswered message
// read as an empty name.
std::string FolderOf(HWND hook)
{
    char folder[MAX_PATH] = {};
    SendMessageA(GetParent(hook), CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
    return folder;
}

// Records each event first and then acts on the script: destroy the dialog, or refuse the OK, or
// let it pass. Returning FALSE at the end leaves a notification to the dialog, which for
// CDN_FILEOK means the OK is accepted.
UINT_PTR CALLBACK RecordingHook(HWND hook, UINT message, WPARAM, LPARAM lParam)
{
    HookScript& s = Script();
    if (message == WM_INITDIALOG) {
        s.initRecord = reinterpret_cast<OPENFILENAMEA*>(lParam);
        s.events.push_back({message, 0, ""});
        return TRUE;
    }
    if (message != WM_NOTIFY)
        return FALSE;
    const auto* n = reinterpret_cast<const OFNOTIFYA*>(lParam);
    s.events.push_back({message, n->hdr.code, FolderOf(hook)});
    // DestroyWindow on the parent takes the hook window with it, so the procedure returns at once
    // and does not use either handle again.
    if (s.destroyOn && n->hdr.code == s.destroyOn) {
        DestroyWindow(GetParent(hook));
        return TRUE;
    }
    if (n->hdr.code == CDN_FILEOK) {
        // Copied before the refusal is decided, so the name is recorded for refused presses too.
        s.fileOkName = n->lpOFN->lpstrFile;
        if (s.refuseFileOk > 0) {
            // The count must drop before the click is sent. SendMessageA runs the nested OK at
            // once and comes back into this procedure: with 1 refusal the outer call makes it 0
            // and the nested call accepts. If it dropped later, each nested call would refuse and
            // press again without end.
            --s.refuseFileOk;
            if (s.repressOnRefusal)
                SendMessageA(GetDlgItem(GetParent(hook), IDOK), BM_CLICK, 0, 0);
            // The nested OK may already have ended the dialog and destroyed this window. If it
            // still exists, a refusal needs both parts: a nonzero DWLP_MSGRESULT and the TRUE
            // returned below.
            if (IsWindow(hook))
                SetWindowLongPtrA(hook, DWLP_MSGRESULT, 1);
            return TRUE;
        }
    }
    return FALSE;
}

// Flattens the events into one list that a test can compare in a single line. WM_INITDIALOG
// appears as its message number among the notification codes; the two cannot be confused, because
// CDN_ codes lie near the top of the UINT range.
std::vector<UINT> Codes()
{
    std::vector<UINT> out;
    for (const HookEvent& e : Script().events)
        out.push_back(e.message == WM_NOTIFY ? e.code : e.message);
    return out;
}

int CountCode(UINT code)
{
    int n = 0;
    for (UINT c : Codes())
        n += c == code;
    return n;
}

// Pairs of a shown text and its patterns, each ended by a null. The literal's own closing null
// follows the last written one and gives the double null that ends the list. Filter indexes count
// from 1, so 1 is Pictures, 2 is Bitmaps and 3 is All files.
const char kFilter[] = "Pictures\0*.jpg;*.png\0Bitmaps\0*.bmp\0All files\0*.*\0";

// GetOpenFileNameA and GetSaveFileNameA return after the dialog has ended, so a test has to
// arrange its input beforehand. It installs a dialog hook, which is called while the dialog exists
// and either answers with names, cancels, or returns Drive to let the dialog's loop run on
// injected input. Steps supplies that input one turn at a time.
class FileDialogTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        Script() = HookScript{};
        const char* profile = std::getenv("LW_PROFILE_DIR");
        ASSERT_NE(profile, nullptr);
        m_host = std::filesystem::path(profile) / "filedialog";
        // Clears what an earlier run left behind, since the tests compare whole listings and an
        // extra file would break them.
        std::filesystem::remove_all(m_host);
        std::filesystem::create_directories(m_host / "sub");
        // The set covers each listing rule: c.JPG needs a match without case, .hidden.jpg must
        // stay out, and notes.txt appears under All files alone. With the folder "sub" this gives
        // 4 lines for Pictures, 1 for Bitmaps and 5 for All files. The folder must exist before
        // its files are made.
        for (const char* name : {"a.jpg", "b.png", "c.JPG", "notes.txt", ".hidden.jpg", "sub/inner.bmp", "sub/d.png"})
            Touch(m_host / name);
        m_base = FromHostPath(m_host.string());
        ASSERT_FALSE(m_base.empty());
        // A successful dialog without OFN_NOCHANGEDIR changes the process's current folder, so it
        // is kept here and put back in TearDown.
        m_savedCurrent = CurrentDirectory();
    }
    void TearDown() override
    {
        // The hooks hold lambdas that refer to the fixture or to locals of the test body. They are
        // removed here so that a later test cannot call into objects that are gone.
        SetFileDialogHook(nullptr);
        SetMessageBoxHook(nullptr);
        test::SetModalIdleHook(nullptr);
        SetCurrentDirectory(m_savedCurrent);
        WindowSystemTest::TearDown();
    }

    static void Touch(const std::filesystem::path& p)
    {
        FILE* f = std::fopen(p.c_str(), "wb");
        if (f)
            std::fclose(f);
    }

    // A record for the listed folder with the recording hook.
    OPENFILENAMEA Record(DWORD flags, DWORD size = MAX_PATH)
    {
        // The fixture owns the memory behind lpstrFile, so a record is usable until the next call
        // of Record, which may move the buffer. Filling it with nulls means no name is preset, and
        // it also gives a multiple answer a clean end.
        m_buffer.assign(size, '\0');
        OPENFILENAMEA o{};
        o.lStructSize = OPENFILENAME_SIZE_A;
        o.lpstrFilter = kFilter;
        o.nFilterIndex = 1;
        o.lpstrFile = m_buffer.data();
        o.nMaxFile = size;
        o.lpstrInitialDir = m_base.c_str();
        o.lpstrTitle = "Pick";
        // Without OFN_ENABLEHOOK the lpfnHook field is ignored and no events would be recorded.
        o.Flags = flags | OFN_EXPLORER | OFN_ENABLEHOOK;
        o.lpfnHook = RecordingHook;
        return o;
    }

    // Runs the steps one per idle turn of the dialog's loop; after the last the loop is abandoned.
    void Steps(std::vector<std::function<void()>> steps)
    {
        // Replaces any steps left from before and starts at the first. A running step must not
        // call Steps itself, because the assignment would destroy the function that is executing.
        m_steps = std::move(steps);
        m_next = 0;
        test::SetModalIdleHook([this] {
            if (m_next >= m_steps.size())
                return false;
            // The index moves on before the step is called. If the step enters another modal loop,
            // such as a message box, that loop goes on with the next step instead of repeating
            // this one.
            m_steps[m_next++]();
            return true;
        });
    }

    // The test hook answers with the given answer and records the request.
    void Answer(FileDialogAnswer answer)
    {
        // The lambda keeps its own copy of the answer, so it gives the same one to each dialog
        // until another hook replaces it. The requests pile up in m_requests, and tests that count
        // them clear the list between dialogs.
        SetFileDialogHook([this, answer](const FileDialogRequest& r, const FileDialogDriver& d) {
            m_requests.push_back(r);
            m_driver = d;
            return answer;
        });
    }

    // An index of 0 leaves the file type as it is: the event order test uses it and sees no
    // CDN_TYPECHANGE. The names may be bare, relative or full paths.
    static FileDialogAnswer Choose(std::vector<std::string> names, DWORD index = 0)
    {
        FileDialogAnswer a;
        a.names = std::move(names);
        a.filterIndex = index;
        return a;
    }
    static FileDialogAnswer Kind(FileDialogAnswer::Kind kind)
    {
        FileDialogAnswer a;
        a.kind = kind;
        return a;
    }

    std::filesystem::path m_host;
    // The same folder as m_host in its Windows form. Expected results are built from it, and
    // Record points lpstrInitialDir into it, so it must not change while a record is in use.
    std::string m_base;
    std::string m_savedCurrent;
    std::vector<char> m_buffer;
    std::vector<FileDialogRequest> m_requests;
    FileDialogDriver m_driver;
    std::vector<std::function<void()>> m_steps;
    std::size_t m_next = 0;
};

// The names of a multiple answer: folder, then each name.
std::vector<std::string> SplitAnswer(const char* p)
{
    std::vector<std::string> out;
    // An empty string marks the end of the list. For "Z:\p", "a.jpg" and "b.png", each followed by
    // a null and then one more null, the loop takes three strings; the added 1 skips the null
    // after each.
    while (*p) {
        out.emplace_back(p);
        p += out.back().size() + 1;
    }
    return out;
}

TEST_F(FileDialogTest, OneFileAndThreeFilesThroughTheHook)
{
    Answer(Choose({"b.png"}));
    OPENFILENAMEA o = Record(OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR);
    ASSERT_TRUE(GetOpenFileNameA(&o));
    EXPECT_EQ(std::string(o.lpstrFile), m_base + "\\b.png");
    // The offset is the index of the first character of the file name. With a folder of 10
    // characters the backslash is at 10, "b" at 11 and the extension "png" at 13, hence plus 1
    // here and plus 3 below.
    EXPECT_EQ(o.nFileOffset, m_base.size() + 1);
    EXPECT_EQ(o.nFileExtension, m_base.size() + 3);
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_EQ(m_requests[0].kind, FileDialogKind::Open);
    EXPECT_EQ(m_requests[0].title, "Pick");
    EXPECT_EQ(m_requests[0].folder, m_base);
    ASSERT_EQ(m_requests[0].filter.size(), 3u);
    EXPECT_EQ(m_requests[0].filter[1], (std::pair<std::string, std::string>("Bitmaps", "*.bmp")));
    EXPECT_EQ(Script().initRecord, &o);

    // Three files come back as the folder and the names, in the dialog's (listed) order.
    Script() = HookScript{};
    m_requests.clear();
    // Given out of order on purpose, so that the expected result shows the order comes from the
    // list and not from the answer.
    Answer(Choose({"c.JPG", "a.jpg", "b.png"}));
    o = Record(OFN_ALLOWMULTISELECT | OFN_NOCHANGEDIR);
    ASSERT_TRUE(GetOpenFileNameA(&o));
    EXPECT_EQ(SplitAnswer(o.lpstrFile), (std::vector<std::string>{m_base, "a.jpg", "b.png", "c.JPG"}));
    // In a multiple answer a null stands where the backslash was, so the offset of the first name
    // is the same as for one file.
    EXPECT_EQ(o.nFileOffset, m_base.size() + 1);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(FileDialogTest, HookProcedureSeesTheDocumentedOrder)
{
    Answer(Choose({"a.jpg"}));
    OPENFILENAMEA o = Record(OFN_NOCHANGEDIR);
    ASSERT_TRUE(GetOpenFileNameA(&o));
    // The list is exact, so it also shows what must not happen: a bare name in the listed folder
    // raises no CDN_FOLDERCHANGE, and the unchanged type raises no CDN_TYPECHANGE.
    EXPECT_EQ(Codes(), (std::vector<UINT>{WM_INITDIALOG, CDN_INITDONE, CDN_SELCHANGE, CDN_FILEOK}));
    EXPECT_EQ(Script().events[1].folder, m_base); // the folder is listed by CDN_INITDONE
    EXPECT_EQ(Script().fileOkName, m_base + "\\a.jpg");
}

TEST_F(FileDialogTest, CancelAndCloseAnswerFalseWithNoError)
{
    struct Case {
        const char* name;
        std::function<void()> action;
    };
    // Each action installs its own dialog hook just before the run. The first ends the dialog
    // through the answer, the other two leave it running and end it through the message queue.
    const Case cases[] = {
        {"cancel answer", [this] { Answer(Kind(FileDialogAnswer::Kind::Cancel)); }},
        {"WM_CLOSE", [] {
             SetFileDialogHook([](const FileDialogRequest&, const FileDialogDriver& d) {
                 // Posted, not sent, so that the close is handled by the dialog's own loop after
                 // this hook has returned.
                 PostMessageA(d.dialog, WM_CLOSE, 0, 0);
                 return Kind(FileDialogAnswer::Kind::Drive);
             });
         }},
        {"Esc", [] {
             SetFileDialogHook([](const FileDialogRequest&, const FileDialogDriver&) {
                 InjectKeyPress(VK_ESCAPE);
                 return Kind(FileDialogAnswer::Kind::Drive);
             });
         }},
    };
    for (const Case& c : cases) {
        c.action();
        OPENFILENAMEA o = Record(0);
        // A preset name lets the test see that a cancelled dialog does not write to the caller's
        // buffer.
        std::strcpy(o.lpstrFile, "keep.jpg");
        EXPECT_FALSE(GetOpenFileNameA(&o)) << c.name;
        EXPECT_EQ(CommDlgExtendedError(), 0u) << c.name;
        EXPECT_STREQ(o.lpstrFile, "keep.jpg") << c.name;
        EXPECT_TRUE(TopLevelWindows(true).empty()) << c.name;
    }
}

TEST_F(FileDialogTest, NobodyToAnswerMeansCancelAtOnce)
{
    // Neither a dialog hook nor an idle hook is set at this point, so nothing could ever press a
    // button. The call has to return by itself and count as an ordinary Cancel, without an error
    // code.
    OPENFILENAMEA o = Record(0);
    EXPECT_FALSE(GetOpenFileNameA(&o));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_TRUE(Script().events.empty()); // no dialog was made
    EXPECT_TRUE(TopLevelWindows(true).empty());
}

TEST_F(FileDialogTest, BadRecordsFailWithTheirError)
{
    struct Case {
        DWORD size;
        bool buffer;
        DWORD error;
    };
    const Case cases[] = {
        {12, true, CDERR_STRUCTSIZE},
        {OPENFILENAME_SIZE_A, false, CDERR_INITIALIZATION},
    };
    // An answer is ready although the first calls must fail. If a bad record got as far as a
    // dialog, the hook would log a request, so the empty m_requests below proves that the check
    // comes first.
    Answer(Choose({"a.jpg"}));
    for (const Case& c : cases) {
        OPENFILENAMEA o = Record(0);
        o.lStructSize = c.size;
        if (!c.buffer)
            o.lpstrFile = nullptr;
        EXPECT_FALSE(GetOpenFileNameA(&o));
        EXPECT_EQ(CommDlgExtendedError(), c.error);
    }
    EXPECT_TRUE(m_requests.empty());
    EXPECT_FALSE(GetOpenFileNameA(nullptr));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
    // The older record version is accepted.
    OPENFILENAMEA o = Record(OFN_NOCHANGEDIR);
    // The older size leaves out the fields at the end of the record, so a size check has to take
    // both values and not just the current one.
    o.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    EXPECT_TRUE(GetOpenFileNameA(&o));
}

TEST_F(FileDialogTest, RefusedFileOkKeepsTheDialogAndARepressEndsIt)
{
    // Refused once without a re-press: the dialog stays open and the loop is abandoned (Cancel).
    Script().refuseFileOk = 1;
    Answer(Choose({"a.jpg"}));
    OPENFILENAMEA o = Record(OFN_NOCHANGEDIR);
    EXPECT_FALSE(GetOpenFileNameA(&o));
    EXPECT_EQ(CountCode(CDN_FILEOK), 1);

    // Refused with BM_CLICK on OK inside: the nested OK is accepted and ends the dialog; the outer
    // refusal changes nothing.
    Script() = HookScript{};
    Script().refuseFileOk = 1;
    Script().repressOnRefusal = true;
    o = Record(OFN_NOCHANGEDIR);
    EXPECT_TRUE(GetOpenFileNameA(&o));
    // The outer press counts as one and the nested press as the second. The call still succeeds,
    // so the outer refusal, which arrives after the nested acceptance, must not reopen or cancel
    // anything.
    EXPECT_EQ(CountCode(CDN_FILEOK), 2);
    EXPECT_EQ(std::string(o.lpstrFile), m_base + "\\a.jpg");
}

TEST_F(FileDialogTest, OverwriteQuestionNamesTheFileWithItsExtension)
{
    struct Case {
        int answer;
        BOOL result;
    };
    // IDYES ends the dialog with the name. After IDNO it stays open with no further input, so its
    // loop is abandoned and the result is FALSE.
    for (const Case c : {Case{IDYES, TRUE}, Case{IDNO, FALSE}}) {
        std::vector<MessageBoxRequest> asked;
        SetMessageBoxHook([&](const MessageBoxRequest& r) {
            asked.push_back(r);
            return c.answer;
        });
        Script() = HookScript{};
        Answer(Choose({"b"}));
        OPENFILENAMEA o = Record(OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR);
        // The typed "b" becomes "b.png", a file that SetUp made. The question can appear only if
        // the extension is added before the dialog looks for an existing file.
        o.lpstrDefExt = "png";
        EXPECT_EQ(GetSaveFileNameA(&o), c.result);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, "b.png already exists.\nDo you want to replace it?");
        // The low four bits of a message box type hold the set of buttons; the mask drops the icon
        // and default button bits.
        EXPECT_EQ(asked[0].type & 0xFu, static_cast<UINT>(MB_YESNO));
        EXPECT_EQ(CountCode(CDN_FILEOK), 1); // asked after the hook accepted
        if (c.result) {
            EXPECT_EQ(std::string(o.lpstrFile), m_base + "\\b.png");
        }
    }
}

TEST_F(FileDialogTest, SelectionTooLongIsReportedAndTheDialogStaysOpen)
{
    std::vector<MessageBoxRequest> asked;
    SetMessageBoxHook([&](const MessageBoxRequest& r) {
        asked.push_back(r);
        return IDOK;
    });
    bool openAfterReport = false;
    SetFileDialogHook([&](const FileDialogRequest&, const FileDialogDriver& d) {
        // The step runs after this hook has returned its answer, so it sees the dialog after the
        // report. The driver is captured by value because the parameter does not outlive the hook
        // call.
        Steps({[&, d] {
            openAfterReport = IsWindow(d.dialog) && IsWindowVisible(d.dialog);
            InjectKeyPress(VK_ESCAPE);
        }});
        return Choose({"a.jpg", "b.png", "c.JPG"});
    });
    // The full answer needs the folder and its null, three names of 6 bytes with their nulls, and
    // a last null: the folder's length plus 20. Plus 12 is too small for that, though one name
    // alone, at plus 7, would fit.
    OPENFILENAMEA o = Record(OFN_ALLOWMULTISELECT | OFN_NOCHANGEDIR, static_cast<DWORD>(m_base.size() + 12));
    EXPECT_FALSE(GetOpenFileNameA(&o));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].text.find("too long"), std::string::npos);
    EXPECT_TRUE(openAfterReport);
    // The size is checked before the caller's hook is asked, so the hook does not approve a
    // selection that cannot be returned.
    EXPECT_EQ(CountCode(CDN_FILEOK), 0);
}

TEST_F(FileDialogTest, FilterIndexAndCurrentFolderAfterOk)
{
    struct Case {
        DWORD flags;
        bool changesFolder;
    };
    for (const Case c : {Case{0, true}, Case{OFN_NOCHANGEDIR, false}}) {
        // The first case moves the current folder to "sub". Without this reset the second case
        // would begin there and could not show that OFN_NOCHANGEDIR keeps it.
        SetCurrentDirectory(m_savedCurrent);
        Script() = HookScript{};
        // A full path in another folder with filter index 2 makes the dialog change both its
        // folder and its type on the way to OK, so one answer tests both notifications.
        Answer(Choose({m_base + "\\sub\\inner.bmp"}, 2));
        OPENFILENAMEA o = Record(c.flags);
        ASSERT_TRUE(GetOpenFileNameA(&o));
        EXPECT_EQ(std::string(o.lpstrFile), m_base + "\\sub\\inner.bmp");
        EXPECT_EQ(o.nFilterIndex, 2u);
        EXPECT_EQ(CountCode(CDN_TYPECHANGE), 1);
        EXPECT_EQ(CountCode(CDN_FOLDERCHANGE), 1);
        EXPECT_EQ(EqualsNoCase(CurrentDirectory(), m_base + "\\sub"), c.changesFolder);
    }
}

// A folder below the program's own (its read-only defaults) is where an open dialog starts when
// the caller names it; a save dialog, and any dialog asked for the program folder itself, start
// where the user works instead.
TEST_F(FileDialogTest, AnOpenDialogStartsInAFolderTheProgramShipsWhenAskedAndASaveNever)
{
    const std::filesystem::path programHost = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    // CMake's folder beside the test executable stands for a folder the program ships.
    ASSERT_TRUE(std::filesystem::is_directory(programHost / "CMakeFiles"));
    const std::string program = FromHostPath(programHost.string());
    const std::string shipped = FromHostPath((programHost / "CMakeFiles").string());
    struct Case {
        const char* what;
        bool save;
        std::string initial;
        bool startsThere;
    };
    const Case cases[] = {
        {"open, a folder below the program's", false, shipped, true},
        {"save, a folder below the program's", true, shipped, false},
        {"open, the program folder itself", false, program, false},
        {"open, a folder of the user's", false, m_base, true},
    };
    for (const Case& c : cases) {
        Script() = HookScript{};
        m_requests.clear();
        // Cancel is enough here, since the folder under test is already in the request when the
        // hook is called.
        Answer(Kind(FileDialogAnswer::Kind::Cancel));
        OPENFILENAMEA o = Record(OFN_NOCHANGEDIR);
        o.lpstrInitialDir = c.initial.c_str();
        EXPECT_FALSE(c.save ? GetSaveFileNameA(&o) : GetOpenFileNameA(&o)) << c.what;
        ASSERT_EQ(m_requests.size(), 1u) << c.what;
        const std::string& folder = m_requests[0].folder;
        EXPECT_EQ(EqualsNoCase(folder, c.initial), c.startsThere) << c.what << ": started in " << folder;
        if (!c.startsThere) {
            // It is not enough that the start differs from the requested folder. The replacement
            // must lie outside the program's folder as well, not merely elsewhere below it.
            EXPECT_FALSE(IsInProgramFolder(folder)) << c.what << ": started in " << folder;
        }
    }
}

TEST_F(FileDialogTest, ListingFollowsTheTypeAndHidesHiddenNames)
{
    std::vector<std::vector<std::string>> listings;
    // Reads the list as a caller would, through list view messages. The zeroed item asks for
    // column 0, the name.
    auto list = [&](HWND dialog) {
        std::vector<std::string> names;
        HWND view = GetDlgItem(dialog, lst1);
        const int count = static_cast<int>(SendMessageA(view, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[MAX_PATH] = {};
            LVITEMA item{};
            item.pszText = text;
            item.cchTextMax = sizeof text;
            SendMessageA(view, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
            names.push_back(text);
        }
        listings.push_back(names);
    };
    HWND dialog = nullptr;
    SetFileDialogHook([&](const FileDialogRequest&, const FileDialogDriver& d) {
        dialog = d.dialog;
        HWND types = GetDlgItem(dialog, cmb1);
        // A key injected in one step takes effect before the next step, so each listing is read
        // one turn after the key that caused it. Reading it in the same step would give the old
        // list.
        Steps({
            [&] { list(dialog); },
            // The arrows on the closed "Files of type:" list choose the next entries.
            [&, types] {
                SetFocus(types);
                InjectKeyPress(VK_DOWN);
            },
            [&] { list(dialog); InjectKeyPress(VK_DOWN); },
            [&] { list(dialog); InjectKeyPress(VK_ESCAPE); },
        });
        return Kind(FileDialogAnswer::Kind::Drive);
    });
    OPENFILENAMEA o = Record(OFN_NOCHANGEDIR);
    EXPECT_FALSE(GetOpenFileNameA(&o));
    ASSERT_EQ(listings.size(), 3u);
    EXPECT_EQ(listings[0], (std::vector<std::string>{"sub", "a.jpg", "b.png", "c.JPG"}));
    // No bitmap lies in the folder itself. The type filters files but not folders, so "sub" stays.
    EXPECT_EQ(listings[1], (std::vector<std::string>{"sub"}));
    EXPECT_EQ(listings[2], (std::vector<std::string>{"sub", "a.jpg", "b.png", "c.JPG", "notes.txt"}));
    EXPECT_EQ(CountCode(CDN_TYPECHANGE), 2);
}

TEST_F(FileDialogTest, TypedFolderAndPatternWithEnterDoNotEndTheDialog)
{
    std::vector<int> counts;
    HWND dialog = nullptr;
    auto count = [&] {
        counts.push_back(static_cast<int>(SendDlgItemMessageA(dialog, lst1, LVM_GETITEMCOUNT, 0, 0)));
    };
    SetFileDialogHook([&](const FileDialogRequest&, const FileDialogDriver& d) {
        dialog = d.dialog;
        // The text arrives in the name field without a SetFocus, which shows that the field has
        // the focus when the dialog opens. Enter gets a step of its own so that the text is in the
        // field before it is pressed. The trace is: "sub" opens the folder, "*.*" relists it, and
        // "d.png" ends the dialog.
        Steps({
            [] { InjectText("sub"); },
            [] { InjectKeyPress(VK_RETURN); },
            [&] { count(); InjectText("*.*"); },
            [] { InjectKeyPress(VK_RETURN); },
            [&] { count(); SetDlgItemTextA(dialog, edt1, ""); SetFocus(GetDlgItem(dialog, edt1)); InjectText("d.png"); },
            [] { InjectKeyPress(VK_RETURN); },
        });
        return Kind(FileDialogAnswer::Kind::Drive);
    });
    OPENFILENAMEA o = Record(OFN_NOCHANGEDIR);
    ASSERT_TRUE(GetOpenFileNameA(&o));
    EXPECT_EQ(std::string(o.lpstrFile), m_base + "\\sub\\d.png");
    EXPECT_EQ(counts, (std::vector<int>{1, 2})); // inner.bmp is listed by the typed pattern only
    // Typing a pattern lists the same folder again, so it adds no second notification.
    EXPECT_EQ(CountCode(CDN_FOLDERCHANGE), 1);
    EXPECT_EQ(CountCode(CDN_FILEOK), 1);
}

TEST_F(FileDialogTest, MissingFolderIsRefusedWithAMessage)
{
    std::vector<MessageBoxRequest> asked;
    SetMessageBoxHook([&](const MessageBoxRequest& r) {
        asked.push_back(r);
        return IDOK;
    });
    // The folder part is relative to the listed folder and does not exist. A save dialog accepts
    // new file names, so it is the folder alone that causes the refusal, and the caller's hook is
    // not asked.
    Answer(Choose({"nowhere\\x.jpg"}));
    OPENFILENAMEA o = Record(OFN_NOCHANGEDIR);
    EXPECT_FALSE(GetSaveFileNameA(&o));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].text.find("does not exist"), std::string::npos);
    EXPECT_EQ(CountCode(CDN_FILEOK), 0);
}

TEST_F(FileDialogTest, CdmPathsAnswerTheNeededSize)
{
    std::vector<LRESULT> sizes;
    std::string small;
    SetFileDialogHook([&](const FileDialogRequest&, const FileDialogDriver& d) {
        SetDlgItemTextA(d.dialog, edt1, "a.jpg");
        // Three letters and a null fill the buffer, so any write by the dialog would show in the
        // text read back below.
        char buffer[4] = "xyz";
        sizes.push_back(SendMessageA(d.dialog, CDM_GETFILEPATH, sizeof buffer, reinterpret_cast<LPARAM>(buffer)));
        small = buffer;
        char big[MAX_PATH] = {};
        sizes.push_back(SendMessageA(d.dialog, CDM_GETFOLDERPATH, sizeof big, reinterpret_cast<LPARAM>(big)));
        SendMessageA(d.dialog, CDM_SETCONTROLTEXT, IDOK, reinterpret_cast<LPARAM>("Go"));
        char caption[16] = {};
        GetDlgItemTextA(d.dialog, IDOK, caption, sizeof caption);
        small += std::string("|") + caption;
        return Kind(FileDialogAnswer::Kind::Cancel);
    });
    OPENFILENAMEA o = Record(0);
    EXPECT_FALSE(GetOpenFileNameA(&o));
    // The needed sizes include the closing null: the folder, a backslash and "a.jpg" make 6 more
    // characters, plus 1 gives 7. The folder alone needs plus 1.
    EXPECT_EQ(sizes, (std::vector<LRESULT>{static_cast<LRESULT>(m_base.size() + 7),
                                           static_cast<LRESULT>(m_base.size() + 1)}));
    EXPECT_EQ(small, "xyz|Go"); // the small buffer is left untouched
}

} // namespace

namespace {

// Adds WS_CHILD and WS_VISIBLE to each item, so callers pass just the styles that differ.
// Positions and sizes are in dialog units, not pixels, which is why the layout tests compare edges
// instead of fixed numbers.
lwplatform::DialogItemDescription TemplateItem(const char* cls, WORD id, const char* text, DWORD style, short x,
                                               short y, short cx, short cy)
{
    lwplatform::DialogItemDescription item;
    item.className = cls;
    item.id = id;
    item.text = text;
    item.style = WS_CHILD | WS_VISIBLE | style;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    return item;
}

enum : WORD { kPreview = 500, kShow = 501, kNote = 502 };

// The caller's template: with stc32 the standard controls go at its place, a preview static right
// of it and a note below it; without, one check box below the standard controls.
std::vector<BYTE> CallerTemplate(bool withPlace)
{
    lwplatform::DialogDescription d;
    // The template becomes a child window inside the file dialog, hence WS_CHILD and DS_CONTROL,
    // the latter letting Tab move into its controls. DS_SETFONT makes the point size and face
    // below part of the template.
    d.style = WS_CHILD | WS_CLIPSIBLINGS | DS_CONTROL | DS_SETFONT | DS_3DLOOK;
    d.pointSize = 8;
    d.face = "MS Sans Serif";
    if (withPlace) {
        d.cx = 200;
        d.cy = 90;
        d.items = {
            TemplateItem("Static", stc32, "", SS_LEFT, 4, 4, 100, 60),
            TemplateItem("Static", kPreview, "", SS_LEFT | WS_BORDER, 110, 4, 80, 60),
            TemplateItem("Button", kShow, "Show &preview", BS_AUTOCHECKBOX | WS_TABSTOP, 4, 70, 80, 10),
        };
    } else {
        d.cx = 120;
        d.cy = 20;
        d.items = {TemplateItem("Button", kShow, "Show &preview", BS_AUTOCHECKBOX | WS_TABSTOP, 6, 4, 80, 10)};
    }
    return lwplatform::BuildDialogTemplate(d);
}

// Gives a control's rectangle in the dialog's client coordinates. Going through the screen makes
// controls of the dialog and of the hook's child dialog comparable although their parents differ.
// The rectangle is passed as its two corner points, hence the count of 2.
RECT InDialog(HWND control, HWND dialog)
{
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Pending paints are done first, because the picture is taken from what the window has already
// presented. The file goes to a folder below the current one, and the result tells whether it was
// written.
bool SaveShot(HWND dialog, const char* name)
{
    PaintPendingWindows();
    std::filesystem::create_directories("screenshots");
    return PresentedTopLevelImage(dialog).save((std::string("screenshots/") + name).c_str(), "PNG");
}

TEST_F(FileDialogTest, TemplateWithStc32HoldsTheStandardControls)
{
    const std::vector<BYTE> bytes = CallerTemplate(true);
    RECT place{}, ok{}, list{}, preview{}, show{}, client{};
    RECT hookPlace{};
    bool saved = false;
    SetFileDialogHook([&](const FileDialogRequest&, const FileDialogDriver& d) {
        place = InDialog(GetDlgItem(d.hookDialog, stc32), d.dialog);
        hookPlace = place;
        ok = InDialog(GetDlgItem(d.dialog, IDOK), d.dialog);
        list = InDialog(GetDlgItem(d.dialog, lst1), d.dialog);
        preview = InDialog(GetDlgItem(d.hookDialog, kPreview), d.dialog);
        show = InDialog(GetDlgItem(d.hookDialog, kShow), d.dialog);
        GetClientRect(d.dialog, &client);
        saved = SaveShot(d.dialog, "save_dialog_stc32.png");
        return Kind(FileDialogAnswer::Kind::Cancel);
    });
    OPENFILENAMEA o = Record(OFN_ENABLETEMPLATEHANDLE);
    // With OFN_ENABLETEMPLATEHANDLE this field carries the address of the template in memory
    // instead of a module. The bytes must therefore live until the dialog has ended; the cast is
    // there because the handle type is not const.
    o.hInstance = reinterpret_cast<HINSTANCE>(const_cast<BYTE*>(bytes.data()));
    EXPECT_FALSE(GetSaveFileNameA(&o));
    EXPECT_TRUE(saved);
    // stc32 grew to the standard area, which starts at its place.
    EXPECT_LE(place.left, list.left);
    EXPECT_LE(place.top, list.top);
    EXPECT_GE(place.right, ok.right);
    EXPECT_GE(place.bottom, ok.bottom);
    // The preview moved right of the standard area, the check box below it.
    EXPECT_GE(preview.left, ok.right);
    EXPECT_GE(show.top, ok.bottom);
    EXPECT_GE(client.right, preview.right);
    EXPECT_GE(client.bottom, show.bottom);
    EXPECT_EQ(Codes().front(), static_cast<UINT>(WM_INITDIALOG));
}

TEST_F(FileDialogTest, TemplateWithoutStc32SitsBelowAndTabReachesIt)
{
    const std::vector<BYTE> bytes = CallerTemplate(false);
    RECT ok{}, show{}, cancel{};
    bool reached = false;
    bool saved = false;
    SetFileDialogHook([&](const FileDialogRequest&, const FileDialogDriver& d) {
        ok = InDialog(GetDlgItem(d.dialog, IDOK), d.dialog);
        cancel = InDialog(GetDlgItem(d.dialog, IDCANCEL), d.dialog);
        show = InDialog(GetDlgItem(d.hookDialog, kShow), d.dialog);
        saved = SaveShot(d.dialog, "open_dialog_template_below.png");
        HWND check = GetDlgItem(d.hookDialog, kShow);
        std::vector<std::function<void()>> steps;
        // Each turn looks at the focus left by the Tab before it and then presses Tab again, so
        // the check box is found wherever it stands within the first 12 stops. The result is kept
        // once true, and the last step closes the dialog.
        for (int i = 0; i < 12; ++i)
            steps.push_back([&reached, check] {
                reached = reached || GetFocus() == check;
                InjectKeyPress(VK_TAB);
            });
        steps.push_back([] { InjectKeyPress(VK_ESCAPE); });
        Steps(steps);
        return Kind(FileDialogAnswer::Kind::Drive);
    });
    OPENFILENAMEA o = Record(OFN_ENABLETEMPLATEHANDLE);
    o.hInstance = reinterpret_cast<HINSTANCE>(const_cast<BYTE*>(bytes.data()));
    EXPECT_FALSE(GetOpenFileNameA(&o));
    EXPECT_TRUE(saved);
    EXPECT_GE(show.top, cancel.bottom);
    EXPECT_LT(show.left, ok.left);
    EXPECT_TRUE(reached);
}

TEST_F(FileDialogTest, SizingGrowsTheListButNeverBelowTheOpeningSize)
{
    RECT opened{}, smaller{}, larger{};
    RECT listBefore{}, listAfter{}, okBefore{}, okAfter{};
    int hookSizes = 0;
    SetFileDialogHook([&](const FileDialogRequest&, const FileDialogDriver& d) {
        GetWindowRect(d.dialog, &opened);
        listBefore = InDialog(GetDlgItem(d.dialog, lst1), d.dialog);
        okBefore = InDialog(GetDlgItem(d.dialog, IDOK), d.dialog);
        RECT hookBefore{};
        GetWindowRect(d.hookDialog, &hookBefore);
        // Much smaller than the dialog can be. The size read back must equal the opening size, so
        // the request is limited and not simply carried out.
        SetWindowPos(d.dialog, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
        GetWindowRect(d.dialog, &smaller);
        // Measured from the opening size: 60 wider and 40 higher. The list takes up the whole
        // growth, the OK button moves by the same amounts, and the hook's child window becomes 60
        // wider.
        SetWindowPos(d.dialog, nullptr, 0, 0, opened.right - opened.left + 60, opened.bottom - opened.top + 40,
                     SWP_NOMOVE | SWP_NOZORDER);
        GetWindowRect(d.dialog, &larger);
        listAfter = InDialog(GetDlgItem(d.dialog, lst1), d.dialog);
        okAfter = InDialog(GetDlgItem(d.dialog, IDOK), d.dialog);
        RECT hookAfter{};
        GetWindowRect(d.hookDialog, &hookAfter);
        hookSizes = (hookAfter.right - hookAfter.left) - (hookBefore.right - hookBefore.left);
        return Kind(FileDialogAnswer::Kind::Cancel);
    });
    OPENFILENAMEA o = Record(OFN_ENABLESIZING);
    EXPECT_FALSE(GetOpenFileNameA(&o));
    EXPECT_EQ(smaller.right - smaller.left, opened.right - opened.left);
    EXPECT_EQ(smaller.bottom - smaller.top, opened.bottom - opened.top);
    EXPECT_EQ(larger.right - larger.left, opened.right - opened.left + 60);
    EXPECT_EQ(listAfter.right - listAfter.left, listBefore.right - listBefore.left + 60);
    EXPECT_EQ(listAfter.bottom - listAfter.top, listBefore.bottom - listBefore.top + 40);
    EXPECT_EQ(okAfter.left, okBefore.left + 60);
    EXPECT_EQ(okAfter.top, okBefore.top + 40);
    EXPECT_EQ(hookSizes, 60);
}

} // namespace

namespace {

// The preview protocol of a caller's hook: the hook dialog's WM_PAINT paints the preview static
// through the static's own DC and validates it, so the static does not paint over it.
struct PaintRecord {
    // The sequence of WM_PAINT messages, "dialog" for the hook dialog and "static" for the
    // preview, as the two procedures received them.
    std::vector<std::string> order;
    COLORREF colour = RGB(255, 0, 0);
    bool validate = true;
    // The static's own procedure, saved when the hook replaces it. The replacement forwards to it,
    // so it must be set before the next message reaches the static.
    WNDPROC staticProc = nullptr;
};

PaintRecord& Paints()
{
    static PaintRecord record;
    return record;
}

// Notes the paint and passes the message on, so the static behaves as before. A missing "static"
// entry thus means that the window got no WM_PAINT.
LRESULT CALLBACK PreviewStaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT)
        Paints().order.push_back("static");
    return CallWindowProcA(Paints().staticProc, window, message, wParam, lParam);
}

UINT_PTR CALLBACK PreviewHook(HWND hook, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) {
        HWND preview = GetDlgItem(hook, kPreview);
        Paints().staticProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(preview, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PreviewStaticProc)));
        return TRUE;
    }
    if (message != WM_PAINT)
        return FALSE;
    Paints().order.push_back("dialog");
    PAINTSTRUCT ps;
    // Nothing is drawn through this DC, but the pair is needed: it erases the background and
    // validates the hook dialog. Without it the area would stay invalid and WM_PAINT would keep
    // coming.
    BeginPaint(hook, &ps);
    EndPaint(hook, &ps);
    HWND preview = GetDlgItem(hook, kPreview);
    HDC dc = GetDC(preview);
    RECT r{};
    GetClientRect(preview, &r);
    HBRUSH brush = CreateSolidBrush(Paints().colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(preview, dc);
    // Clears the static's own pending paint. When this is skipped, the static gets its WM_PAINT
    // afterwards and covers the colour just drawn.
    if (Paints().validate)
        ValidateRect(preview, nullptr);
    return TRUE;
}

// Counts pixels of one colour. The mask drops the alpha byte, so only red, green and blue are
// compared.
int CountColour(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu);
    return n;
}

TEST_F(FileDialogTest, PreviewPaintOrderAndAValidatedStaticKeepsItsPixels)
{
    const std::vector<BYTE> bytes = CallerTemplate(true);
    struct Case {
        bool validate;
        bool blueShown;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        Paints() = PaintRecord{};
        Paints().validate = c.validate;
        int blue = 0;
        std::vector<std::string> order;
        SetFileDialogHook([&](const FileDialogRequest&, const FileDialogDriver& d) {
            // Finishes the opening paint, which still uses red, before the log is cleared and the
            // colour becomes blue. Blue pixels and log entries can then come from the second paint
            // alone.
            PaintPendingWindows();
            Paints().order.clear();
            Paints().colour = RGB(0, 0, 255);
            InvalidateRect(d.hookDialog, nullptr, TRUE); // the hook dialog's whole area
            PaintPendingWindows();
            order = Paints().order;
            blue = CountColour(PresentedTopLevelImage(d.dialog), qRgb(0, 0, 255));
            return Kind(FileDialogAnswer::Kind::Cancel);
        });
        OPENFILENAMEA o = Record(OFN_ENABLETEMPLATEHANDLE);
        o.lpfnHook = PreviewHook;
        o.hInstance = reinterpret_cast<HINSTANCE>(const_cast<BYTE*>(bytes.data()));
        EXPECT_FALSE(GetOpenFileNameA(&o));
        ASSERT_FALSE(order.empty());
        EXPECT_EQ(order.front(), "dialog");
        if (c.validate) {
            EXPECT_EQ(order, (std::vector<std::string>{"dialog"}));
        } else {
            EXPECT_EQ(order, (std::vector<std::string>{"dialog", "static"})); // the invalidation reached it
        }
        // A limit, not an exact area, since the pixel size of the preview depends on the font. It
        // separates a filled preview from a few stray pixels.
        EXPECT_EQ(blue > 1000, c.blueShown) << blue;
    }
}

} // namespace

namespace {

std::vector<std::string> ComboTexts(HWND combo)
{
    std::vector<std::string> out;
    const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // The reported length leaves out the closing null that CB_GETLBTEXT writes, so one more
        // character is reserved. "Computer" reports 8, gets 9, and is cut back to 8 afterwards.
        std::string text(static_cast<std::size_t>(SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0)) + 1,
                         '\0');
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(std::strlen(text.c_str()));
        out.push_back(text);
    }
    return out;
}

POINT CentreOf(HWND control)
{
    RECT r{};
    GetWindowRect(control, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST_F(FileDialogTest, UpButtonLookInChainAndDoubleClickOnAFolder)
{
    std::vector<std::string> lookIn;
    std::string afterUp;
    SetFileDialogHook([&](const FileDialogRequest&, const FileDialogDriver& d) {
        HWND dialog = d.dialog;
        // Read before the first step runs, so this is the chain for the folder the dialog opened
        // in.
        lookIn = ComboTexts(GetDlgItem(dialog, cmb2));
        Steps({
            [dialog] {
                const POINT p = CentreOf(GetDlgItem(dialog, psh1));
                InjectMouseClick(MouseButton::Left, p.x, p.y);
            },
            [&, dialog] {
                char folder[MAX_PATH] = {};
                SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
                afterUp = folder;
                SetDlgItemTextA(dialog, edt1, m_base.c_str()); // back to the test folder
                SetFocus(GetDlgItem(dialog, edt1));
                InjectKeyPress(VK_RETURN);
            },
            // The first line of the list is the folder "sub": a double click opens it.
            [dialog] {
                RECT item{};
                // LVM_GETITEMRECT takes its kind of rectangle from the left field and then
                // overwrites it with the result, so the value has to be set before each call.
                item.left = LVIR_BOUNDS;
                HWND list = GetDlgItem(dialog, lst1);
                SendMessageA(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
                POINT p{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
                ClientToScreen(list, &p);
                // Two clicks at the same point make the double click. The point is in screen
                // coordinates, which is why the item's centre was converted first.
                InjectMouseClick(MouseButton::Left, p.x, p.y);
                InjectMouseClick(MouseButton::Left, p.x, p.y);
            },
            [dialog] { SetFocus(GetDlgItem(dialog, edt1)); InjectText("d.png"); },
            [] { InjectKeyPress(VK_RETURN); },
        });
        return Kind(FileDialogAnswer::Kind::Drive);
    });
    OPENFILENAMEA o = Record(OFN_NOCHANGEDIR);
    ASSERT_TRUE(GetOpenFileNameA(&o));
    EXPECT_EQ(std::string(o.lpstrFile), m_base + "\\sub\\d.png");
    EXPECT_EQ(afterUp, m_base.substr(0, m_base.find_last_of('\\')));
    ASSERT_GE(lookIn.size(), 4u);
    EXPECT_EQ(lookIn[0], "Computer");
    // The drives by the folders of the host they stand for.
    EXPECT_NE(std::find(lookIn.begin(), lookIn.end(), "  " + ToHostPath("C:\\")), lookIn.end());
    EXPECT_NE(std::find(lookIn.begin(), lookIn.end(), "  /"), lookIn.end());
    // The entries are indented by depth. The spaces are cut off, so the check does not depend on
    // how deep the test folder lies.
    EXPECT_EQ(lookIn.back().substr(lookIn.back().find_first_not_of(' ')), "filedialog");
    // One for the parent folder, one for the way back to the test folder and one for "sub".
    // Choosing d.png there adds none.
    EXPECT_EQ(CountCode(CDN_FOLDERCHANGE), 3);
}

} // namespace

namespace {

TEST_F(FileDialogTest, DialogDestroyedByANotificationIsNotTouchedAfterwards)
{
    // The answer lies in another folder, so one run passes through all three notifications. Each
    // case ends the dialog at a different point, and the call must then return FALSE without
    // sending the rest: CDN_FILEOK is seen just where it was itself the point of destruction.
    for (UINT code : {CDN_SELCHANGE, CDN_FILEOK, CDN_FOLDERCHANGE}) {
        Script() = HookScript{};
        Script().destroyOn = code;
        Answer(Choose({m_base + "\\sub\\d.png"}));
        OPENFILENAMEA o = Record(OFN_NOCHANGEDIR);
        EXPECT_FALSE(GetOpenFileNameA(&o));
        EXPECT_EQ(CountCode(code), 1);
        EXPECT_EQ(CountCode(CDN_FILEOK), code == CDN_FILEOK ? 1 : 0);
        EXPECT_TRUE(TopLevelWindows(true).empty());
    }
}

TEST_F(FileDialogTest, EnterInTheListOpensTheSelectedFolder)
{
    SetFileDialogHook([&](const FileDialogRequest&, const FileDialogDriver& d) {
        HWND dialog = d.dialog;
        Steps({
            [dialog] {
                // The name field holds an existing file on purpose. Enter in the list must open
                // the selected folder and not accept this name.
                SetDlgItemTextA(dialog, edt1, "a.jpg");
                SetFocus(GetDlgItem(dialog, lst1));
                InjectKeyPress(VK_HOME); // the first line: the folder "sub"
            },
            [] { InjectKeyPress(VK_SPACE); },
            [] { InjectKeyPress(VK_RETURN); },
            [dialog] { SetDlgItemTextA(dialog, edt1, "d.png"); SetFocus(GetDlgItem(dialog, edt1)); },
            [] { InjectKeyPress(VK_RETURN); },
        });
        return Kind(FileDialogAnswer::Kind::Drive);
    });
    OPENFILENAMEA o = Record(OFN_NOCHANGEDIR);
    ASSERT_TRUE(GetOpenFileNameA(&o));
    EXPECT_EQ(std::string(o.lpstrFile), m_base + "\\sub\\d.png");
}

// Keys alone through three dialogs in a row: after each, the window active before and the control
// that had the focus get them back, so the next key is typed into that control.
TEST_F(FileDialogTest, ActivationAndFocusComeBackAfterEachDialog)
{
    HWND main = MakeTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300);
    HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 200, 20, main, nullptr,
                                nullptr, nullptr);
    SetActiveWindow(main);
    SetFocus(edit);
    auto editText = [edit] {
        char text[32] = {};
        GetWindowTextA(edit, text, sizeof text);
        return std::string(text);
    };
    // Arms a new Escape for each file dialog, since the steps of the one before are used up. The
    // message box in round 1 does not call this hook and sets its own step.
    SetFileDialogHook([&](const FileDialogRequest&, const FileDialogDriver&) {
        Steps({[] { InjectKeyPress(VK_ESCAPE); }});
        return Kind(FileDialogAnswer::Kind::Drive);
    });
    const std::string typed[] = {"a", "b", "c"};
    for (int round = 0; round < 3; ++round) {
        if (round == 1) {
            Steps({[] { InjectKeyPress(VK_ESCAPE); }});
            EXPECT_EQ(MessageBoxA(main, "Go on?", "Question", MB_OKCANCEL), IDCANCEL);
        } else {
            OPENFILENAMEA o = Record(OFN_NOCHANGEDIR);
            o.hwndOwner = main;
            EXPECT_FALSE(GetOpenFileNameA(&o));
        }
        // Taken away before the letter is typed, so that nothing of the finished dialog takes part
        // in what follows.
        test::SetModalIdleHook(nullptr);
        EXPECT_EQ(GetActiveWindow(), main) << "after dialog " << round;
        EXPECT_EQ(GetFocus(), edit) << "after dialog " << round;
        InjectText(typed[round].c_str());
        Pump();
    }
    // Each round adds one letter at the caret. A single round that lost the focus, or that
    // selected the text on its return, would leave something other than "abc".
    EXPECT_EQ(editText(), "abc");
}

// In Dutch the dialog's caption, buttons and labels and its own messages are Dutch.
TEST_F(FileDialogTest, DialogTextsFollowTheProgramsLanguage)
{
    // The language setting outlasts the dialog. It is put back right after the call and before the
    // assertions, because a failing ASSERT leaves the test and would leave Dutch set for the tests
    // after it.
    const LANGID saved = DialogTextLanguage();
    SetDialogTextLanguage(MAKELANGID(LANG_DUTCH, SUBLANG_DEFAULT));
    std::string title;
    std::string okText;
    std::string nameLabel;
    std::vector<std::string> told;
    SetMessageBoxHook([&](const MessageBoxRequest& r) {
        told.push_back(r.text);
        return IDOK;
    });
    SetFileDialogHook([&](const FileDialogRequest&, const FileDialogDriver& d) {
        char text[64] = {};
        GetWindowTextA(d.dialog, text, sizeof text);
        title = text;
        GetDlgItemTextA(d.dialog, IDOK, text, sizeof text);
        okText = text;
        GetDlgItemTextA(d.dialog, stc3, text, sizeof text);
        nameLabel = text;
        HWND dialog = d.dialog;
        Steps({
            [dialog] {
                SetDlgItemTextA(dialog, edt1, "missing.jpg");
                SetFocus(GetDlgItem(dialog, edt1));
                InjectKeyPress(VK_RETURN);
            },
            [] { InjectKeyPress(VK_ESCAPE); },
        });
        return Kind(FileDialogAnswer::Kind::Drive);
    });
    OPENFILENAMEA o = Record(OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST);
    // Record presets a title, which would hide the dialog's own translated caption.
    o.lpstrTitle = nullptr;
    EXPECT_FALSE(GetOpenFileNameA(&o));
    SetDialogTextLanguage(saved);
    EXPECT_EQ(title, "Openen");
    EXPECT_EQ(okText, "&Openen");
    EXPECT_EQ(nameLabel, "Bestands&naam:");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "missing.jpg\nBestand niet gevonden.\nControleer de bestandsnaam en probeer het opnieuw.");
}

// A host path typed into the name field: a folder is opened, a file chosen, in Open and Save.
TEST_F(FileDialogTest, HostPathsTypedIntoTheNameField)
{
    const std::string hostSub = (m_host / "sub").string();
    std::string folderAfterEnter;
    SetFileDialogHook([&](const FileDialogRequest&, const FileDialogDriver& d) {
        HWND dialog = d.dialog;
        Steps({
            [dialog, hostSub] {
                SetDlgItemTextA(dialog, edt1, hostSub.c_str());
                SetFocus(GetDlgItem(dialog, edt1));
                InjectKeyPress(VK_RETURN);
            },
            [&, dialog] {
                char folder[MAX_PATH] = {};
                SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
                folderAfterEnter = folder;
                const std::string file = (m_host / "a.jpg").string();
                SetDlgItemTextA(dialog, edt1, file.c_str());
                // No SetFocus is needed this time: opening a folder from the name field leaves the
                // focus there.
                InjectKeyPress(VK_RETURN);
            },
        });
        return Kind(FileDialogAnswer::Kind::Drive);
    });
    OPENFILENAMEA o = Record(OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST);
    ASSERT_TRUE(GetOpenFileNameA(&o));
    EXPECT_EQ(folderAfterEnter, m_base + "\\sub");
    EXPECT_EQ(std::string(o.lpstrFile), m_base + "\\a.jpg");

    // Save: a host path to a new file in an existing folder.
    const std::string target = (m_host / "sub" / "new.png").string();
    SetFileDialogHook([&](const FileDialogRequest&, const FileDialogDriver& d) {
        HWND dialog = d.dialog;
        Steps({[dialog, target] {
            SetDlgItemTextA(dialog, edt1, target.c_str());
            SetFocus(GetDlgItem(dialog, edt1));
            InjectKeyPress(VK_RETURN);
        }});
        return Kind(FileDialogAnswer::Kind::Drive);
    });
    OPENFILENAMEA save = Record(OFN_NOCHANGEDIR | OFN_OVERWRITEPROMPT);
    ASSERT_TRUE(GetSaveFileNameA(&save));
    EXPECT_EQ(std::string(save.lpstrFile), m_base + "\\sub\\new.png");
}

// A double click on a file, or Enter on a file selected in the list, chooses it as OK does, even
// when the name field holds another name.
TEST_F(FileDialogTest, DoubleClickOrEnterOnAFileChoosesIt)
{
    for (const bool byEnter : {false, true}) {
        SetFileDialogHook([&](const FileDialogRequest&, const FileDialogDriver& d) {
            HWND dialog = d.dialog;
            HWND list = GetDlgItem(dialog, lst1);
            // The second line is the first file, "a.jpg" (the folder "sub" comes first).
            auto itemCentre = [list] {
                RECT item{};
                item.left = LVIR_BOUNDS;
                SendMessageA(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
                POINT p{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
                ClientToScreen(list, &p);
                return p;
            };
            if (byEnter) {
                Steps({
                    [dialog, list] {
                        // A different existing file. If Enter took the name field instead of the
                        // selection, the result would be b.png.
                        SetDlgItemTextA(dialog, edt1, "b.png");
                        SetFocus(list);
                        InjectKeyPress(VK_HOME);
                    },
                    [] { InjectKeyPress(VK_DOWN); },
                    [] { InjectKeyPress(VK_SPACE); },
                    [] { InjectKeyPress(VK_RETURN); },
                });
            } else {
                Steps({
                    [itemCentre] {
                        // Worked out when the step runs, so the position belongs to the list as it
                        // stands at that moment.
                        const POINT p = itemCentre();
                        InjectMouseClick(MouseButton::Left, p.x, p.y);
                        InjectMouseClick(MouseButton::Left, p.x, p.y);
                    },
                });
            }
            return Kind(FileDialogAnswer::Kind::Drive);
        });
        OPENFILENAMEA o = Record(OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST);
        ASSERT_TRUE(GetOpenFileNameA(&o)) << (byEnter ? "Enter" : "double click");
        EXPECT_EQ(std::string(o.lpstrFile), m_base + "\\a.jpg") << (byEnter ? "Enter" : "double click");
        EXPECT_EQ(CountCode(CDN_FILEOK), 1);
        // The events of this pass are dropped, or the second pass would count two CDN_FILEOKs.
        Script() = HookScript{};
    }
}

} // namespace

namespace {

TEST_F(FileDialogTest, OwnerIsDisabledWhileTheDialogRuns)
{
    HWND owner = MakeTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200);
    bool enabledDuring = true;
    HWND dialogOwner = nullptr;
    SetFileDialogHook([&](const FileDialogRequest& r, const FileDialogDriver& d) {
        // Sampled from inside the hook, while the dialog is up; after the call the owner is
        // enabled again and the moment is past.
        enabledDuring = IsWindowEnabled(owner) != FALSE;
        dialogOwner = GetWindow(d.dialog, GW_OWNER);
        EXPECT_EQ(r.owner, owner);
        return Choose({"a.jpg"});
    });
    OPENFILENAMEA o = Record(OFN_NOCHANGEDIR);
    o.hwndOwner = owner;
    EXPECT_TRUE(GetOpenFileNameA(&o));
    EXPECT_FALSE(enabledDuring);
    EXPECT_EQ(dialogOwner, owner);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

} // namespace

namespace {

// Finds the open list of a combo box, which is a top-level window and not a child of the dialog.
// The visible one is taken, as a closed combo box may keep a hidden list window. Returns null when
// none is open.
HWND OpenDropList()
{
    for (HWND w : TopLevelWindows(true)) {
        char name[32] = {};
        GetClassNameA(w, name, sizeof name);
        if (std::string(name) == "ComboLBox" && IsWindowVisible(w))
            return w;
    }
    return nullptr;
}

TEST_F(FileDialogTest, TypeChosenWithTheMouseRelistsAndNotifies)
{
    // A count that cannot occur, so the final check fails if the last step never ran.
    int countAfter = -1;
    SetFileDialogHook([&](const FileDialogRequest&, const FileDialogDriver& d) {
        HWND dialog = d.dialog;
        HWND types = GetDlgItem(dialog, cmb1);
        Steps({
            [types] {
                const POINT p = CentreOf(types);
                InjectMouseClick(MouseButton::Left, p.x, p.y);
            },
            [types] {
                HWND list = OpenDropList();
                // Within a lambda this returns from the step alone. The dialog then goes on with
                // the next step, whose Escape still closes it.
                ASSERT_NE(list, nullptr);
                const int line = static_cast<int>(SendMessageA(types, CB_GETITEMHEIGHT, 0, 0));
                // Two whole lines down and half a line into the third. With a line height of 16
                // this gives 40, inside the third entry's range of 32 to 47.
                POINT p{20, 2 * line + line / 2}; // the third entry: "All files"
                ClientToScreen(list, &p);
                InjectMouseClick(MouseButton::Left, p.x, p.y);
            },
            [&, dialog] {
                countAfter = static_cast<int>(SendDlgItemMessageA(dialog, lst1, LVM_GETITEMCOUNT, 0, 0));
                InjectKeyPress(VK_ESCAPE);
            },
        });
        return Kind(FileDialogAnswer::Kind::Drive);
    });
    OPENFILENAMEA o = Record(OFN_NOCHANGEDIR);
    EXPECT_FALSE(GetOpenFileNameA(&o));
    EXPECT_EQ(CountCode(CDN_TYPECHANGE), 1);
    EXPECT_EQ(countAfter, 5); // sub, a.jpg, b.png, c.JPG, notes.txt
}

} // namespace
