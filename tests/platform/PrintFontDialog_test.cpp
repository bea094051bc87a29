// The print and font dialogs: the hooks' answers entered into the shown dialogs, the blocks and the
// LOGFONTA written back, the caller's blocks read within their bounds, the errors, Cancel when
// nobody can answer, and the dialogs driven by injected input with a screenshot of each.
#include "WindowTestSupport.h"

#include "platform/win32/WinControls.h"
#include "platform/win32/WinDialogTexts.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinModal.h"
#include "platform/win32/WinPrintFontDialog.h"
#include "platform/win32/WinPrintJob.h"
#include "platform/win32/WinPrinter.h"
#include "platform/win32/WinSystem.h"

#include <QImage>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

using namespace lwplatform;

namespace {

// Office Laser is the default printer (the true) and offers A4 and Letter; Photo Inkjet alone has
// A5. The tests lean on these differences, and on the first entry of each list, which the dialog
// picks when nothing else is asked for. The photo printer's driver and port are left empty on
// purpose: the blocks written for it then carry "winspool" and the printer's own name instead.
std::vector<PrinterDescription> TwoPrinters()
{
    PrinterDescription office{"Office Laser", "winspool", "IP_10.0.0.5", true, {DMPAPER_A4, DMPAPER_LETTER}, {300, 600}};
    PrinterDescription photo{"Photo Inkjet", "", "", false, {DMPAPER_A4, DMPAPER_A5, DMPAPER_LETTER}, {360, 720}};
    return {office, photo};
}

// A copy of a DEVNAMES block that stays valid after the block is unlocked or freed. The raw header
// is kept beside the strings so that tests can check the offsets and wDefault too.
struct Names {
    DEVNAMES header{};
    std::string driver, device, output;
};

// Gives empty strings and a zero header when the handle cannot be locked. The offsets are followed
// as they stand and each string is read up to its zero, so use it on blocks the dialog wrote, not
// on the malformed ones built below.
Names ReadNames(HGLOBAL block)
{
    Names n;
    const auto* data = static_cast<const char*>(GlobalLock(block));
    if (!data)
        return n;
    std::memcpy(&n.header, data, sizeof n.header);
    n.driver = data + n.header.wDriverOffset;
    n.device = data + n.header.wDeviceOffset;
    n.output = data + n.header.wOutputOffset;
    GlobalUnlock(block);
    return n;
}

// Copies at most the size of the block, so fields beyond a short block read as zero, as do all of
// them when the handle cannot be locked.
DEVMODEA ReadMode(HGLOBAL block)
{
    DEVMODEA m{};
    if (const void* data = GlobalLock(block)) {
        std::memcpy(&m, data, std::min<std::size_t>(sizeof m, GlobalSize(block)));
        GlobalUnlock(block);
    }
    return m;
}

// The block belongs to the caller, who frees it with GlobalFree unless a successful dialog has
// replaced it. It is movable memory, so the handle is not a pointer and must be locked to be
// filled.
HGLOBAL BlockOf(const void* bytes, std::size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    return block;
}

// A DEVNAMES block for a device (driver, device and output strings after the header).
HGLOBAL NamesBlock(const std::string& device, WORD deviceOffset = 0)
{
    // The header's room is reserved first as zero bytes, and the strings are appended after it, so
    // the offsets below count from the start of the block.
    std::string bytes(sizeof(DEVNAMES), '\0');
    DEVNAMES n{};
    n.wDriverOffset = sizeof(DEVNAMES);
    // The 9 is "winspool" and its zero. With an 8 byte header and "Office Laser" (12 characters),
    // the device starts at 17 and the output at 8 + 9 + 12 + 1 = 30. A nonzero deviceOffset
    // replaces the device's offset alone, to make a header that points outside its block.
    n.wDeviceOffset = deviceOffset ? deviceOffset : static_cast<WORD>(sizeof(DEVNAMES) + 9);
    n.wOutputOffset = static_cast<WORD>(sizeof(DEVNAMES) + 9 + device.size() + 1);
    std::memcpy(bytes.data(), &n, sizeof n);
    // Starting from a std::string makes each '\0' an appended character; the zeros end the three
    // strings and must match the offsets worked out above.
    bytes += std::string("winspool") + '\0' + device + '\0' + "LPT1:" + '\0';
    return BlockOf(bytes.data(), bytes.size());
}

// Marks just paper, orientation and copies as set in dmFields; the print quality stays zero and
// unmarked.
HGLOBAL ModeBlock(const std::string& device, short paper, short orientation, short copies)
{
    DEVMODEA m{};
    // The name field holds CCHDEVICENAME bytes. A shorter name ends in a zero because the
    // structure was zeroed; one that fills the field has none.
    std::memcpy(m.dmDeviceName, device.data(), std::min<std::size_t>(device.size(), CCHDEVICENAME));
    m.dmSize = sizeof m;
    m.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES;
    m.dmPaperSize = paper;
    m.dmOrientation = orientation;
    m.dmCopies = copies;
    return BlockOf(&m, sizeof m);
}

// The fixture behind the print and the font tests. A test answers a dialog in one of two ways: a
// dialog hook that returns the choice, or a Script of steps that sends input to the shown dialog
// while PrintDlgA or ChooseFontA is still running its loop. The two-printer list is in place for
// each test unless the test sets another.
class DialogScriptTest : public WindowSystemTest {
protected:
    void SetUp() override
    {
        WindowSystemTest::SetUp();
        SetPrinterListHook(TwoPrinters);
    }
    void TearDown() override
    {
        // The hooks are set through free functions and outlast the test body, while their lambdas
        // refer to its locals and to this fixture. Left in place, they would be called by a later
        // test's dialog with dead references.
        SetPrintDialogHook(nullptr);
        SetFontDialogHook(nullptr);
        SetPrinterListHook(nullptr);
        test::SetModalIdleHook(nullptr);
        WindowSystemTest::TearDown();
    }

    // Runs the steps one per idle turn of the dialog's loop; after the last the loop is abandoned.
    void Script(std::vector<std::function<void()>> steps)
    {
        // The steps live in the fixture because they run later, inside the dialog call that
        // follows. Each call replaces the former steps and starts at the first again, so one test
        // can script several dialogs in turn; call it before opening the dialog.
        m_steps = std::move(steps);
        m_next = 0;
        test::SetModalIdleHook([this] {
            if (m_next >= m_steps.size())
                return false;
            // The index moves on before the step's body runs, so a step that leads back into the
            // loop continues with the next step and does not repeat itself.
            m_steps[m_next++]();
            return true;
        });
    }

    static void ClickItem(HWND dialog, int id)
    {
        // GetWindowRect gives screen coordinates, which is what the injected click takes here. The
        // point lies 4 pixels in from the left edge at half height: an item from (50, 100) to
        // (150, 120) is clicked at (54, 110).
        RECT r{};
        GetWindowRect(GetDlgItem(dialog, id), &r);
        InjectMouseClick(MouseButton::Left, r.left + 4, (r.top + r.bottom) / 2);
    }

    static void SaveScreenshot(HWND dialog, const char* name)
    {
        // Earlier steps may have left windows waiting to be painted; without this the picture
        // could show the state before the last input.
        PaintPendingWindows();
        // The path is relative to the working directory. A directory that already exists is no
        // error.
        std::filesystem::create_directories("screenshots");
        EXPECT_TRUE(PresentedTopLevelImage(dialog).save(QString("screenshots/") + name, "PNG"));
    }

    // The steps of the current script, read by the idle hook through the captured this.
    std::vector<std::function<void()>> m_steps;
    // Index of the step to run next; equal to the number of steps once the script is done.
    std::size_t m_next = 0;
};

// Everything else is zero: no owner and no blocks given. Tests add what they need to the returned
// structure.
PRINTDLGA PrintRequest(DWORD flags)
{
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = flags;
    return pd;
}

using PrintDialogTest = DialogScriptTest;

TEST_F(PrintDialogTest, ReturnDefaultGivesTheDefaultPrintersBlocksWithoutShowing)
{
    // Counts the hook's calls; it must still be zero at the end, since PD_RETURNDEFAULT answers
    // without asking anyone.
    int hookCalls = 0;
    SetPrintDialogHook([&](const PrintDialogRequest&) -> std::optional<PrintDialogChoice> {
        ++hookCalls;
        return std::nullopt;
    });
    // PD_RETURNDC needs a device that can be opened, so one is installed under the default
    // printer's name. Its width of 2400 is found again below as HORZRES.
    test::InstallTestPrinter({.name = "Office Laser", .width = 2400, .height = 3300, .dpiX = 300, .dpiY = 300});
    PRINTDLGA pd = PrintRequest(PD_RETURNDEFAULT | PD_RETURNDC);
    // The 32-bit layout's size must be accepted as well as the sizeof that PrintRequest fills in.
    pd.lStructSize = PRINTDLGA_SIZE_32;
    ASSERT_TRUE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    const Names names = ReadNames(pd.hDevNames);
    EXPECT_EQ(names.header.wDriverOffset, sizeof(DEVNAMES));
    EXPECT_EQ(names.driver, "winspool");
    EXPECT_EQ(names.device, "Office Laser");
    EXPECT_EQ(names.output, "IP_10.0.0.5");
    EXPECT_EQ(names.header.wDefault, DN_DEFAULTPRN);
    const DEVMODEA mode = ReadMode(pd.hDevMode);
    EXPECT_STREQ(reinterpret_cast<const char*>(mode.dmDeviceName), "Office Laser");
    EXPECT_EQ(mode.dmPaperSize, DMPAPER_A4);
    // 300 is the first resolution listed for Office Laser, as A4 is its first paper.
    EXPECT_EQ(mode.dmPrintQuality, 300);
    // The default printer's DC, which the caller deletes.
    ASSERT_NE(pd.hDC, nullptr);
    EXPECT_EQ(GetDeviceCaps(pd.hDC, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(pd.hDC, HORZRES), 2400);
    EXPECT_TRUE(DeleteDC(pd.hDC));
    EXPECT_EQ(hookCalls, 0);
    EXPECT_TRUE(TopLevelWindows(true).empty());

    // Blocks given in are refused; no printer at all is its own error.
    PRINTDLGA given = PrintRequest(PD_RETURNDEFAULT);
    // Reuses the block from the first call, which is why that block is freed after this request
    // and not before.
    given.hDevNames = pd.hDevNames;
    EXPECT_FALSE(PrintDlgA(&given));
    EXPECT_EQ(CommDlgExtendedError(), PDERR_INITFAILURE);
    GlobalFree(pd.hDevNames);
    GlobalFree(pd.hDevMode);

    // A listed printer whose device cannot be opened gives no DC and no blocks.
    test::RemoveTestPrinters();
    PRINTDLGA noDevice = PrintRequest(PD_RETURNDEFAULT | PD_RETURNDC);
    EXPECT_FALSE(PrintDlgA(&noDevice));
    EXPECT_EQ(CommDlgExtendedError(), PDERR_CREATEICFAILURE);
    EXPECT_EQ(noDevice.hDC, nullptr);

    // Takes the place of the fixture's list for the rest of this test.
    SetPrinterListHook([] { return std::vector<PrinterDescription>{}; });
    PRINTDLGA none = PrintRequest(PD_RETURNDEFAULT);
    EXPECT_FALSE(PrintDlgA(&none));
    EXPECT_EQ(CommDlgExtendedError(), PDERR_NODEFAULTPRN);
    EXPECT_EQ(none.hDevNames, nullptr);

    PRINTDLGA badSize = PrintRequest(PD_RETURNDEFAULT);
    // The printer list is still empty here, yet the size error is the one expected: the
    // structure's size is checked before a printer is looked for.
    badSize.lStructSize = 40;
    EXPECT_FALSE(PrintDlgA(&badSize));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

TEST_F(PrintDialogTest, ChoosingSecondPrinterA5LandscapeWritesNewBlocksAndFreesTheGiven)
{
    PrintDialogRequest seen;
    SetPrintDialogHook([&](const PrintDialogRequest& r) -> std::optional<PrintDialogChoice> {
        seen = r;
        // The name is in lower case on purpose: printers are matched without regard to case, and
        // the blocks must carry the listed spelling, "Photo Inkjet".
        return PrintDialogChoice{"photo inkjet", DMPAPER_A5, DMORIENT_LANDSCAPE, 720, 3};
    });
    HWND owner = MakeTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
    // PD_PAGENUMS goes in together with PD_NOPAGENUMS, so that the flag's being cleared on return
    // can be checked.
    PRINTDLGA pd = PrintRequest(PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_PAGENUMS);
    pd.hwndOwner = owner;
    pd.hDevNames = NamesBlock("Office Laser");
    pd.hDevMode = ModeBlock("Office Laser", DMPAPER_LETTER, DMORIENT_PORTRAIT, 2);
    // The device carries the name of the printer that will be chosen, not of the one given in. Its
    // 720 dpi shows below that the DC was made for the choice.
    test::InstallTestPrinter({.name = "Photo Inkjet", .width = 4000, .height = 3000, .dpiX = 720, .dpiY = 720});
    // Counted after the two given blocks were made, so they are part of the figure: two freed and
    // two allocated leave it the same.
    const int blocksBefore = GlobalBlockCount();
    ASSERT_TRUE(PrintDlgA(&pd));
    test::RemoveTestPrinters();

    EXPECT_EQ(seen.owner, owner);
    ASSERT_EQ(seen.printers.size(), 2u);
    EXPECT_EQ(seen.printers[1].papers, (std::vector<short>{DMPAPER_A4, DMPAPER_A5, DMPAPER_LETTER}));
    EXPECT_EQ(seen.current.printer, "Office Laser");
    EXPECT_EQ(seen.current.paper, DMPAPER_LETTER);
    // The request reflects the given blocks: Letter and 2 copies come from the mode block, not
    // from the printer's defaults.
    EXPECT_EQ(seen.current.copies, 2);

    const Names names = ReadNames(pd.hDevNames);
    EXPECT_EQ(names.device, "Photo Inkjet");
    EXPECT_EQ(names.driver, "winspool");
    // The photo printer is listed without a port, so its own name stands in as the output.
    EXPECT_EQ(names.output, "Photo Inkjet");
    EXPECT_EQ(names.header.wDefault, 0u);
    EXPECT_EQ(names.header.wDeviceOffset, sizeof(DEVNAMES) + 9);
    const DEVMODEA mode = ReadMode(pd.hDevMode);
    EXPECT_STREQ(reinterpret_cast<const char*>(mode.dmDeviceName), "Photo Inkjet");
    EXPECT_EQ(mode.dmSize, sizeof(DEVMODEA));
    // The given block marked three fields; the new one marks the quality and the vertical
    // resolution as well, both 720 from the answer.
    EXPECT_EQ(mode.dmFields, DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY | DM_YRESOLUTION);
    EXPECT_EQ(mode.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(mode.dmPaperSize, DMPAPER_A5);
    EXPECT_EQ(mode.dmCopies, 3);
    EXPECT_EQ(mode.dmPrintQuality, 720);
    EXPECT_EQ(mode.dmYResolution, 720);
    EXPECT_EQ(pd.nCopies, 3);
    EXPECT_EQ(pd.Flags & PD_PAGENUMS, 0u);
    ASSERT_NE(pd.hDC, nullptr);
    EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSX), 720);
    EXPECT_TRUE(DeleteDC(pd.hDC));
    // The two given blocks were replaced by two new ones.
    EXPECT_EQ(GlobalBlockCount(), blocksBefore);
    // A modal dialog disables its owner while it is up; the owner must take input again
    // afterwards.
    EXPECT_TRUE(IsWindowEnabled(owner));
    GlobalFree(pd.hDevNames);
    GlobalFree(pd.hDevMode);
}

TEST_F(PrintDialogTest, GivenBlocksAreReadWithinTheirBounds)
{
    DEVMODEA small{};
    small.dmSize = 20; // claims less than the fields read
    DEVMODEA lying{};
    std::memcpy(lying.dmDeviceName, "Photo Inkjet", 12);
    lying.dmSize = sizeof lying;
    // The paper below would show as A5 if this block were believed. The case expects Office Laser
    // with A4, so the block as a whole has to be dropped, its printer name included.
    lying.dmDriverExtra = 4000; // runs past the block
    lying.dmFields = DM_PAPERSIZE;
    lying.dmPaperSize = DMPAPER_A5;
    std::string unterminated(sizeof(DEVNAMES), '\0');
    // All three offsets are 8, the first byte after the header, so each string is the name that
    // runs to the end of the block without a zero.
    DEVNAMES header{8, 8, 8, 0};
    std::memcpy(unterminated.data(), &header, sizeof header);
    unterminated += "Photo Inkjet"; // no zero before the block ends
    // The blocks are given as functions, so each case allocates its own just before the call and
    // can free them after it. The printer and paper are what the dialog must start with.
    struct Case {
        const char* what;
        std::function<HGLOBAL()> names;
        std::function<HGLOBAL()> mode;
        std::string printer;
        short paper;
    };
    const Case cases[] = {
        {"both whole", [] { return NamesBlock("Photo Inkjet"); },
         [] { return ModeBlock("Photo Inkjet", DMPAPER_A5, DMORIENT_PORTRAIT, 1); }, "Photo Inkjet", DMPAPER_A5},
        {"device offset outside", [] { return NamesBlock("Photo Inkjet", 400); }, [] { return HGLOBAL{}; },
         "Office Laser", DMPAPER_A4},
        {"device without zero", [&] { return BlockOf(unterminated.data(), unterminated.size()); },
         [] { return HGLOBAL{}; }, "Office Laser", DMPAPER_A4},
        {"names shorter than header", [] { return BlockOf("\x08\x00", 2); }, [] { return HGLOBAL{}; },
         "Office Laser", DMPAPER_A4},
        {"mode alone names its printer", [] { return HGLOBAL{}; },
         [] { return ModeBlock("Photo Inkjet", DMPAPER_LETTER, DMORIENT_PORTRAIT, 1); }, "Photo Inkjet",
         DMPAPER_LETTER},
        {"mode of another printer ignored", [] { return NamesBlock("Photo Inkjet"); },
         [] { return ModeBlock("Office Laser", DMPAPER_A5, DMORIENT_PORTRAIT, 1); }, "Photo Inkjet", DMPAPER_A4},
        {"mode with lying sizes", [] { return HGLOBAL{}; }, [&] { return BlockOf(&lying, sizeof lying); },
         "Office Laser", DMPAPER_A4},
        {"mode claiming too little", [] { return HGLOBAL{}; }, [&] { return BlockOf(&small, sizeof small); },
         "Office Laser", DMPAPER_A4},
        {"unknown printer", [] { return NamesBlock("Gone Printer"); }, [] { return HGLOBAL{}; }, "Office Laser",
         DMPAPER_A4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrintDialogChoice seen;
        // Records what the dialog starts with and then cancels, so the given blocks stay in place
        // and are freed at the end of the turn.
        SetPrintDialogHook([&](const PrintDialogRequest& r) -> std::optional<PrintDialogChoice> {
            seen = r.current;
            return std::nullopt;
        });
        PRINTDLGA pd = PrintRequest(0);
        pd.hDevNames = c.names();
        pd.hDevMode = c.mode();
        EXPECT_FALSE(PrintDlgA(&pd));
        // Unusable blocks are not an error: the dialog falls back to the default printer, and the
        // result is a plain Cancel.
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        EXPECT_EQ(seen.printer, c.printer);
        EXPECT_EQ(seen.paper, c.paper);
        if (pd.hDevNames)
            GlobalFree(pd.hDevNames);
        if (pd.hDevMode)
            GlobalFree(pd.hDevMode);
    }
}

TEST_F(PrintDialogTest, CancelAndChoicesNotOfferedLeaveTheBlocks)
{
    // The last answer asks for 1200 dpi, which is not among Office Laser's 300 and 600. Each
    // choice that is not offered must end just like the Cancel in the first entry.
    const std::optional<PrintDialogChoice> answers[] = {
        std::nullopt,
        PrintDialogChoice{"No Such Printer", DMPAPER_A4, DMORIENT_PORTRAIT, 0, 1},
        PrintDialogChoice{"Office Laser", DMPAPER_A5, DMORIENT_PORTRAIT, 0, 1}, // A5 not offered there
        PrintDialogChoice{"Office Laser", DMPAPER_A4, DMORIENT_PORTRAIT, 1200, 1},
    };
    for (const auto& answer : answers) {
        SetPrintDialogHook([&](const PrintDialogRequest&) { return answer; });
        PRINTDLGA pd = PrintRequest(0);
        pd.hDevNames = NamesBlock("Office Laser");
        // Kept to show that the very same handle comes back, not a new block with equal contents.
        HGLOBAL given = pd.hDevNames;
        EXPECT_FALSE(PrintDlgA(&pd));
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        EXPECT_EQ(pd.hDevNames, given);
        EXPECT_EQ(pd.hDevMode, nullptr);
        EXPECT_TRUE(TopLevelWindows(true).empty());
        GlobalFree(given);
    }
}

TEST_F(PrintDialogTest, NobodyToAnswerMeansCancelAtOnce)
{
    // Neither a dialog hook nor a script is set here, so no input can ever come; the call must
    // return by itself instead of waiting in its loop.
    PRINTDLGA pd = PrintRequest(PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION);
    EXPECT_FALSE(PrintDlgA(&pd));
    // PrintDlgA returns FALSE for a Cancel and for a failure alike; the zero extended error is
    // what tells them apart.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(pd.hDevNames, nullptr);
    EXPECT_TRUE(TopLevelWindows(true).empty());
}

TEST_F(PrintDialogTest, DrivenByInputWithScreenshot)
{
    // Declared outside the steps because the first step finds the window and the later ones use
    // it, as does the check after the dialog has closed.
    HWND dialog = nullptr;
    std::array<char, 32> caption{};
    int papersOfDefault = 0;
    Script({
        [&] {
            dialog = GetActiveWindow();
            GetWindowTextA(dialog, caption.data(), static_cast<int>(caption.size()));
            // Read before the printer is changed: 2 is Office Laser's A4 and Letter, where Photo
            // Inkjet would give 3.
            papersOfDefault = static_cast<int>(SendDlgItemMessageA(dialog, PRINT_PAPER, CB_GETCOUNT, 0, 0));
            // The printer list, keyed: Down chooses the next printer.
            SetFocus(GetDlgItem(dialog, PRINT_PRINTER));
            InjectKeyPress(VK_DOWN);
        },
        [&] { ClickItem(dialog, PRINT_LANDSCAPE); },
        [&] {
            SetFocus(GetDlgItem(dialog, PRINT_COPIES));
            // Selects the whole text so that the typed 4 replaces the number of copies; otherwise
            // the digit would be added to it.
            SendDlgItemMessageA(dialog, PRINT_COPIES, EM_SETSEL, 0, -1);
            InjectText("4");
        },
        [&] {
            // The picture comes before Return, which closes the dialog with the entered values.
            SaveScreenshot(dialog, "print_dialog.png");
            InjectKeyPress(VK_RETURN);
        },
    });
    PRINTDLGA pd = PrintRequest(PD_NOPAGENUMS | PD_NOSELECTION);
    ASSERT_TRUE(PrintDlgA(&pd));
    EXPECT_STREQ(caption.data(), "Print");
    EXPECT_EQ(papersOfDefault, 2);
    EXPECT_EQ(ReadNames(pd.hDevNames).device, "Photo Inkjet");
    const DEVMODEA mode = ReadMode(pd.hDevMode);
    EXPECT_EQ(mode.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(mode.dmCopies, 4);
    // Nobody entered a quality. 360 is the first resolution of Photo Inkjet, so the change of
    // printer brought its own default along.
    EXPECT_EQ(mode.dmPrintQuality, 360);
    EXPECT_FALSE(IsWindow(dialog));
    GlobalFree(pd.hDevNames);
    GlobalFree(pd.hDevMode);
}

// The dialog speaks the program's language: a Dutch program gets a Dutch print and print set-up
// dialog, any other the English one.
TEST_F(PrintDialogTest, TheDialogsTextsFollowTheProgramsLanguage)
{
    // German stands for a language without texts of its own and must get the English ones. The
    // ampersands mark the access keys and are part of the compared text.
    const struct {
        LANGID language;
        DWORD flags;
        std::vector<std::string> texts;  // caption, portrait, landscape, OK, Cancel
    } cases[] = {
        {MAKELANGID(LANG_DUTCH, SUBLANG_DEFAULT), 0, {"Afdrukken", "&Staand", "&Liggend", "OK", "Annuleren"}},
        {MAKELANGID(LANG_DUTCH, SUBLANG_DEFAULT), PD_PRINTSETUP,
         {"Afdrukinstellingen", "&Staand", "&Liggend", "OK", "Annuleren"}},
        {MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), 0, {"Print", "P&ortrait", "L&andscape", "OK", "Cancel"}},
        {MAKELANGID(LANG_GERMAN, SUBLANG_DEFAULT), PD_PRINTSETUP,
         {"Print Setup", "P&ortrait", "L&andscape", "OK", "Cancel"}},
    };
    // The language outlives the dialog and the test, so it is put back after the loop.
    const LANGID saved = DialogTextLanguage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texts.front());
        SetDialogTextLanguage(c.language);
        std::vector<std::string> texts;
        Script({
            [&] {
                HWND dialog = GetActiveWindow();
                char text[64] = {};
                GetWindowTextA(dialog, text, sizeof text);
                texts.push_back(text);
                // The order must be that of the expected texts after the caption, since the two
                // lists are compared as a whole.
                for (int id : {PRINT_PORTRAIT, PRINT_LANDSCAPE, IDOK, IDCANCEL}) {
                    GetDlgItemTextA(dialog, id, text, sizeof text);
                    texts.push_back(text);
                }
                // Closes the dialog as a Cancel, so no blocks come back that would need freeing.
                InjectKeyPress(VK_ESCAPE);
            },
        });
        PRINTDLGA pd = PrintRequest(c.flags | PD_NOPAGENUMS | PD_NOSELECTION);
        EXPECT_FALSE(PrintDlgA(&pd));
        // Also catches a step that never ran, since the list would then be empty.
        EXPECT_EQ(texts, c.texts);
    }
    SetDialogTextLanguage(saved);
}

// ---------------------------------------------------------------------------------------------

using FontDialogTest = DialogScriptTest;

// The request keeps a pointer to lf, which is both the starting font and the place for the answer,
// so lf must outlive the call.
CHOOSEFONTA FontRequest(LOGFONTA& lf, DWORD flags)
{
    CHOOSEFONTA cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    cf.Flags = flags;
    return cf;
}

TEST_F(FontDialogTest, TwelvePointsGiveTheWindowsHeightAndPointSize)
{
    FontDialogRequest seen;
    SetFontDialogHook([&](const FontDialogRequest& r) -> std::optional<FontDialogChoice> {
        seen = r;
        FontDialogChoice c;
        // Lower case on purpose: the face is found without regard to case, and the record gets the
        // listed spelling, "DejaVu Sans".
        c.face = "dejavu sans";
        c.points = 12;
        c.bold = true;
        return c;
    });
    LOGFONTA lf{};
    lf.lfHeight = -13;
    std::strcpy(lf.lfFaceName, "Arial");
    CHOOSEFONTA cf = FontRequest(lf, CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT);
    cf.lStructSize = CHOOSEFONTA_SIZE_32;
    ASSERT_TRUE(ChooseFontA(&cf));
    EXPECT_EQ(seen.face, "Arial");
    EXPECT_EQ(seen.logFont.lfHeight, -13);
    EXPECT_EQ(lf.lfHeight, -16); // -MulDiv(12, 96, 72)
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfItalic, 0);
    EXPECT_STREQ(lf.lfFaceName, "DejaVu Sans");
    // iPointSize counts tenths of a point, so 12 points are 120.
    EXPECT_EQ(cf.iPointSize, 120);
    EXPECT_EQ(cf.nFontType, SCREEN_FONTTYPE | BOLD_FONTTYPE);
}

TEST_F(FontDialogTest, EffectsGiveColourUnderlineAndStrikeOut)
{
    SetFontDialogHook([&](const FontDialogRequest& r) -> std::optional<FontDialogChoice> {
        // The dialog must start from the caller's colour; the answer then replaces it with red.
        EXPECT_EQ(r.color, RGB(0, 0, 128));
        FontDialogChoice c;
        c.face = "DejaVu Sans";
        c.points = 9;
        c.italic = true;
        c.underline = true;
        c.color = RGB(255, 0, 0);
        return c;
    });
    LOGFONTA lf{};
    lf.lfStrikeOut = 1; // taken off by the answer
    CHOOSEFONTA cf = FontRequest(lf, 0x20141); // screen fonts, init from the record, effects, scalable only
    cf.rgbColors = RGB(0, 0, 128);
    ASSERT_TRUE(ChooseFontA(&cf));
    EXPECT_EQ(cf.rgbColors, RGB(255, 0, 0));
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfStrikeOut, 0);
    EXPECT_EQ(lf.lfItalic, 1);
    // 9 points at 96 dpi are 9 * 96 / 72 = 12 pixels, negative because it is a character height.
    EXPECT_EQ(lf.lfHeight, -12);
    // Regular stands for "not bold" here, so it appears together with italic.
    EXPECT_EQ(cf.nFontType, SCREEN_FONTTYPE | REGULAR_FONTTYPE | ITALIC_FONTTYPE);
}

TEST_F(FontDialogTest, UnlistedFaceCancelsAndBadRequestsFail)
{
    SetFontDialogHook([](const FontDialogRequest&) -> std::optional<FontDialogChoice> {
        FontDialogChoice c;
        c.face = "No Such Face 123";
        return c;
    });
    LOGFONTA lf{};
    lf.lfHeight = -20;
    CHOOSEFONTA cf = FontRequest(lf, CF_SCREENFONTS);
    EXPECT_FALSE(ChooseFontA(&cf));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // A refused answer must leave the caller's record as it was.
    EXPECT_EQ(lf.lfHeight, -20);
    EXPECT_TRUE(TopLevelWindows(true).empty());

    // The remaining requests are wrong in themselves, so they end with an extended error and not
    // as the Cancel above.
    cf.lpLogFont = nullptr;
    EXPECT_FALSE(ChooseFontA(&cf));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
    // Built anew because the pointer was just set to null; this leaves the size as the one thing
    // wrong.
    cf = FontRequest(lf, CF_SCREENFONTS);
    cf.lStructSize = 24;
    EXPECT_FALSE(ChooseFontA(&cf));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

TEST_F(FontDialogTest, FaceNameWithoutZeroAndPositiveHeightsAreTakenSafely)
{
    int shownPoints = 0;
    FontDialogRequest seen;
    SetFontDialogHook([&](const FontDialogRequest& r) -> std::optional<FontDialogChoice> {
        seen = r;
        // The hook is called while the dialog is up and active, so the size the dialog worked out
        // from the height can be read from its box.
        shownPoints = static_cast<int>(GetDlgItemInt(GetActiveWindow(), FONT_SIZE, nullptr, FALSE));
        return std::nullopt;
    });
    LOGFONTA lf{};
    std::memset(lf.lfFaceName, 'W', LF_FACESIZE); // no zero in the name
    lf.lfHeight = 32;                              // a cell height: the character is smaller
    lf.lfWeight = FW_BOLD;
    lf.lfWidth = 0x7FFFFFFF; // an average width far beyond any font: the stretch stays in range
    CHOOSEFONTA cf = FontRequest(lf, CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT);
    EXPECT_FALSE(ChooseFontA(&cf));
    // All 32 characters come through and nothing from the fields or memory after the name,
    // although no zero ends it.
    EXPECT_EQ(seen.face, std::string(LF_FACESIZE, 'W'));
    EXPECT_EQ(FaceNameOf(lf).size(), static_cast<std::size_t>(LF_FACESIZE));
    EXPECT_GT(shownPoints, 0);
    // 32 * 72 / 96 is exactly 24, the result if the cell height were mistaken for a character
    // height.
    EXPECT_LT(shownPoints, 24); // 32 pixels of cell at 96 dpi are less than 24 points of character
}

TEST_F(FontDialogTest, DrivenByInputWithScreenshot)
{
    HWND dialog = nullptr;
    std::array<char, 32> caption{};
    Script({
        [&] {
            dialog = GetActiveWindow();
            GetWindowTextA(dialog, caption.data(), static_cast<int>(caption.size()));
            SetFocus(GetDlgItem(dialog, FONT_SIZE));
            // The box starts with the size taken from the record, 12 points for a height of -16.
            // It is emptied first so that the typed 20 does not join those digits.
            SetDlgItemTextA(dialog, FONT_SIZE, "");
            InjectText("20");
        },
        [&] { ClickItem(dialog, FONT_UNDERLINE); },
        [&] {
            SaveScreenshot(dialog, "font_dialog.png");
            InjectKeyPress(VK_RETURN);
        },
    });
    LOGFONTA lf{};
    lf.lfHeight = -16;
    std::strcpy(lf.lfFaceName, "DejaVu Serif");
    CHOOSEFONTA cf = FontRequest(lf, CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS);
    ASSERT_TRUE(ChooseFontA(&cf));
    EXPECT_STREQ(caption.data(), "Font");
    // Taken from the typed size, not worked back from the height: 27 pixels would be 20.25 points.
    EXPECT_EQ(cf.iPointSize, 200);
    // 20 * 96 / 72 is 26.67, which MulDiv rounds to 27, so the height is -27.
    EXPECT_EQ(lf.lfHeight, -MulDiv(20, 96, 72));
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_STREQ(lf.lfFaceName, "DejaVu Serif");
    EXPECT_FALSE(IsWindow(dialog));
}

} // namespace

namespace {

// The font dialog speaks the program's language too: its caption, sample box, buttons and styles.
TEST_F(FontDialogTest, TheDialogsTextsFollowTheProgramsLanguage)
{
    const struct {
        LANGID language;
        std::vector<std::string> texts; // caption, sample box, OK, Cancel, then the four styles
    } cases[] = {
        {MAKELANGID(LANG_DUTCH, SUBLANG_DEFAULT),
         {"Lettertype", "Voorbeeld", "OK", "Annuleren", "Standaard", "Cursief", "Vet", "Vet cursief"}},
        {MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT),
         {"Font", "Sample", "OK", "Cancel", "Regular", "Italic", "Bold", "Bold Italic"}},
    };
    const LANGID saved = DialogTextLanguage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texts.front());
        SetDialogTextLanguage(c.language);
        std::vector<std::string> texts;
        Script({
            [&] {
                HWND dialog = GetActiveWindow();
                char text[64] = {};
                GetWindowTextA(dialog, text, sizeof text);
                texts.push_back(text);
                for (int id : {FONT_SAMPLE_BOX, IDOK, IDCANCEL}) {
                    GetDlgItemTextA(dialog, id, text, sizeof text);
                    texts.push_back(text);
                }
                // Entries 0 to 3 of the style list must stand in the order of the last four
                // expected texts.
                for (int i = 0; i < 4; ++i) {
                    // CB_GETLBTEXT is told no buffer size, so text must have room for the longest
                    // style name and its zero.
                    SendDlgItemMessageA(dialog, FONT_STYLE, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                        reinterpret_cast<LPARAM>(text));
                    texts.push_back(text);
                }
                InjectKeyPress(VK_ESCAPE);
            },
        });
        LOGFONTA lf{};
        std::strcpy(lf.lfFaceName, "DejaVu Sans");
        CHOOSEFONTA cf = FontRequest(lf, CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT);
        EXPECT_FALSE(ChooseFontA(&cf));
        EXPECT_EQ(texts, c.texts);
    }
    SetDialogTextLanguage(saved);
}

// The print and font dialogs open centred on the window they were asked from, wherever that
// stands (not at its client area's corner).
TEST_F(DialogScriptTest, TheSystemsDialogsOpenCentredOnTheirOwner)
{
    // The owner stands away from the screen's corner, so a dialog placed at the origin or at the
    // owner's own corner would miss the centre.
    HWND owner = MakeTop(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 140, 90, 620, 460);
    RECT around{};
    GetWindowRect(owner, &around);
    // The rectangle is taken while the dialog is still open, since its window is gone once the
    // call returns; Escape then ends the call.
    const auto centreOffOwner = [&](RECT& shown) {
        shown = RECT{};
        GetWindowRect(GetActiveWindow(), &shown);
        InjectKeyPress(VK_ESCAPE);
    };
    const auto expectCentred = [&](const RECT& shown, const char* which) {
        // A width of zero means the step never ran or found no window, which the centre checks
        // alone might not make clear.
        EXPECT_NE(shown.right - shown.left, 0) << which;
        // Left plus right is twice the centre, so nothing is halved and rounded; a difference of 3
        // allows 1.5 pixels. An owner from 140 to 760 has the sum 900, and so does a dialog from
        // 300 to 600.
        EXPECT_LE(std::abs((shown.left + shown.right) - (around.left + around.right)), 3)
            << which << " at " << shown.left << "," << shown.top;
        EXPECT_LE(std::abs((shown.top + shown.bottom) - (around.top + around.bottom)), 3)
            << which << " at " << shown.left << "," << shown.top;
    };
    RECT print{};
    Script({[&] { centreOffOwner(print); }});
    PRINTDLGA pd = PrintRequest(PD_PRINTSETUP | PD_NOPAGENUMS | PD_NOSELECTION);
    pd.hwndOwner = owner;
    EXPECT_FALSE(PrintDlgA(&pd));
    expectCentred(print, "the print set-up dialog");

    RECT font{};
    // The first script is used up by the print dialog, so the font dialog needs one of its own.
    Script({[&] { centreOffOwner(font); }});
    LOGFONTA lf{};
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    CHOOSEFONTA cf = FontRequest(lf, CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT);
    cf.hwndOwner = owner;
    EXPECT_FALSE(ChooseFontA(&cf));
    expectCentred(font, "the font dialog");
}

} // namespace
