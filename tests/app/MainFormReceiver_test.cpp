// The main window's message hook: window-message commands from outside with their refusals and
// results, the replies to a template-editor host, dropped files, and the messages of the capture
// service and the scanner client.
#include "tests/app/MainFormTestSupport.h"
#include "tests/app/FakeLayoutPrint.h"

#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <atomic>
#include <cstring>
#include <thread>

#include "app/AutoUpdate.h"
#include "app/Config.h"
#include "document/CommandProtocol.h"
#include "document/DVDLayoutPicture.h"
#include "document/EditorPictures.h"
#include "document/ModalSession.h"
#include "document/Selection.h"
#include "imageio/LoaderSrv.h"
#include "platform/com/Ole.h"
#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinDragDrop.h"
#include "platform/win32/WinPath.h"

namespace {

namespace P = LW::Protocol;

// A 2 x 2 picture of 32-bit pixels, every pixel the colour with the alpha.
std::string Bmp32(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    // 54 bytes of headers (14 for the file, 40 for the picture) and four pixels of four bytes make
    // 70. A row of two pixels is 8 bytes and needs no padding.
    std::string bytes(54 + 16, '\0');
    // Writes the lowest n bytes of v, lowest byte first, as the format wants them on any machine:
    // put(10, 54, 4) stores 54, 0, 0, 0.
    const auto put = [&](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 255);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, static_cast<std::uint32_t>(bytes.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, 2, 4);
    put(22, 2, 4);
    put(26, 1, 2);
    put(28, 32, 2);
    put(34, 16, 4);
    // The bytes of a pixel are stored as blue, green, red, alpha. All four pixels are equal, so
    // the order of the rows cannot matter to a test.
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[54 + 4 * i] = static_cast<char>(b);
        bytes[55 + 4 * i] = static_cast<char>(g);
        bytes[56 + 4 * i] = static_cast<char>(r);
        bytes[57 + 4 * i] = static_cast<char>(a);
    }
    return bytes;
}

// Lives in the test, outside the panel, because the main window gets the panel from a factory.
// Tests empty it between cases by assigning a new value, which leaves the panel's reference
// intact.
struct TutorLog {
    int expanded = 0;
    std::vector<int> pages;
};
// The tutor panel; the pages opened on a picture are logged by the page-session factory.
class ReceiverFakeTutor : public TutorPanelPort {
public:
    explicit ReceiverFakeTutor(TutorLog& log) : m_log(log) {}
    void ExpandFirstCategory() override { ++m_log.expanded; }
    void ShowPage(int) override {}

private:
    TutorLog& m_log;
};

// Shared by the scanner and the capture fake, so one test can follow the messages to both. Only
// the message number or the hot key's WParam is kept.
struct ScannerLog {
    std::vector<UINT> events;
    int images = 0;
    int acquired = 0;
    int sources = 0;
    std::vector<WPARAM> hotKeys;
};
class FakeScanner : public LW::ScannerClient {
public:
    explicit FakeScanner(ScannerLog& log) : m_log(log) {}
    void OnImageReceived(TMessage&) override { ++m_log.images; }
    void ProcessEvent(TMessage& m) override { m_log.events.push_back(m.Msg); }
    void Acquire() override { ++m_log.acquired; }
    void SelectSource() override { ++m_log.sources; }

private:
    ScannerLog& m_log;
};
class ReceiverFakeCapture : public CaptureServicePort {
public:
    explicit ReceiverFakeCapture(ScannerLog& log) : m_log(log) {}
    CaptureSettings GetSettings() const override { return {}; }
    bool SetSettings(const CaptureSettings&) override { return true; }
    void Disarm() override {}
    void OnHotKey(TMessage& m) override { m_log.hotKeys.push_back(m.WParam); }

private:
    ScannerLog& m_log;
};

// A session whose only use is to be open: its caption is the mode name that the refusal box has to
// quote, and finishing it yields no action.
class Session : public LW::ModalSession {
public:
    explicit Session(LW::Picture* picture) : LW::ModalSession(picture) {}
    LW::SessionKind GetKind() const override { return LW::SessionKind::Crop; }
    bool Begin() override { return true; }
    void End() override {}
    GString GetCaption() const override { return "Bijsnijden"; }
    LW::PictureAction* Finish(bool, bool) override { return nullptr; }
};

// A template-editor host of the test: a window recording the WM_COPYDATA it receives.
struct HostReply {
    WPARAM sender = 0;
    ULONG_PTR number = 0;
    std::vector<unsigned char> bytes;
};
// HostProc is a plain function without access to the fixture, so it reaches the test's list
// through this pointer. While it is null, WM_COPYDATA goes to the default handling.
std::vector<HostReply>* g_hostReplies = nullptr;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA && g_hostReplies) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        const auto* bytes = static_cast<const unsigned char*>(data->lpData);
        // The sender's block is valid only while the message is handled, so the bytes are copied.
        // For WM_COPYDATA the wParam names the sending window.
        g_hostReplies->push_back({wParam, data->dwData, std::vector<unsigned char>(bytes, bytes + data->cbData)});
        return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class MainFormReceiverTest : public MainFormTest {
protected:
    // Puts the real loader in place, so the files these tests write are truly decoded and a
    // missing or damaged one fails as it would in the program.
    void AddFactories(CoreFactories& f) override
    {
        f.loaderSrv = [] { return new LoaderSrv(); };
    }
    void TearDown() override
    {
        // The pointer is cleared first, so a message that arrives while the windows are being
        // destroyed finds no list to write to.
        g_hostReplies = nullptr;
        if (m_hostWindow)
            DestroyWindow(m_hostWindow);
        MainFormTest::TearDown();
    }

    // The Windows form of a file of the program folder, written with the bytes.
    std::string File(const std::string& name, const std::string& bytes)
    {
        // Writes under the host path but returns the Windows form of the same path, which is what
        // the commands carry and what a picture's file name is compared with.
        WriteHostFile(name, bytes);
        return lwplatform::FromHostPath(HostFile(name));
    }
    // Gives a path in the same form as File but creates nothing, for the tests of failing loads.
    std::string Missing(const std::string& name) const { return lwplatform::FromHostPath(HostFile(name)); }

    // The answer comes at once; an accepted command is carried out once the queue is served, which
    // the helper does. A refused one is left as it is: the refusal's box waits in the queue.
    static LRESULT SendRaw(TMainForm& f, ULONG_PTR number, const void* bytes, std::size_t size)
    {
        // The command number travels in the first field and the payload beside it, so tests can
        // send any number with any bytes, including none. The cast only serves the structure's
        // non-const pointer.
        COPYDATASTRUCT data{number, static_cast<DWORD>(size), const_cast<void*>(bytes)};
        const LRESULT answer = SendMessageA(f.Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        if (answer != 0)
            PumpMessages();
        return answer;
    }
    static LRESULT Send(TMainForm& f, const P::Command& command)
    {
        // EncodeCommand chooses the layout and the size, so a command sent this way has the form
        // the protocol prescribes. Malformed payloads go through SendRaw.
        const auto payload = P::EncodeCommand(command);
        EXPECT_TRUE(payload.has_value());
        return SendRaw(f, command.number, payload->data(), payload->size());
    }
    static P::Command Make(std::uint32_t number, const std::string& path)
    {
        P::Command c;
        c.number = number;
        c.path = path;
        return c;
    }

    // The window is made on the first call, which also switches the recording on. Later calls
    // return the same handle, even after a test has destroyed the window.
    HWND Host()
    {
        if (!m_hostWindow) {
            WNDCLASSA wc{};
            wc.lpfnWndProc = HostProc;
            wc.lpszClassName = "ReceiverTestHost";
            RegisterClassA(&wc);
            m_hostWindow = CreateWindowExA(0, "ReceiverTestHost", "host", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                     nullptr, nullptr);
            g_hostReplies = &hostReplies;
        }
        return m_hostWindow;
    }

    // Follows the order of the panel's frames, which the drop tests rely on to check that files
    // open in the order they were dropped.
    static std::vector<LW::Picture*> Pictures(TMainForm& f)
    {
        std::vector<LW::Picture*> list;
        for (TPicFrame* frame : f.FramePanel->GetFrames())
            list.push_back(frame->GetPicture());
        return list;
    }
    static void CloseAll(TMainForm& f)
    {
        // The first frame is fetched anew each time because deleting a frame takes it off the
        // panel's list; an iterator over that list would not survive the deletion.
        while (f.FramePanel->GetFrameCount() > 0)
            delete f.FramePanel->GetFrames().front();
    }

    std::vector<HostReply> hostReplies;

private:
    HWND m_hostWindow = nullptr;
};

TEST_F(MainFormReceiverTest, EachCommandOpensItsKindOfPicture)
{
    TMainForm& f = BuildShown();
    // The alpha value 0x40 differs from 255, so the pixel read back tells whether the file's alpha
    // was decoded or replaced by opaque.
    const std::string plain = File("plain.bmp", Bmp32(200, 10, 10, 0x40));
    const std::string alpha = File("alpha.bmp", Bmp32(10, 200, 10, 0x40));

    const struct {
        const char* name;
        P::Command command;
        std::uint8_t kind;
        std::uint8_t alphaOfPixel;
        const char* counter;
    } cases[] = {
        {"1 plain, alpha ignored", Make(P::kOpen, plain), 0, 255, nullptr},
        {"4 DVD-layout alpha, DecodeAlpha", [&] { auto c = Make(P::kDvdLayoutAlpha, alpha); c.eventName = "ev"; return c; }(), 1, 0x40,
         "DVDLayoutAlpha"},
        {"5 DVD-layout background", [&] { auto c = Make(P::kDvdLayoutBackground, plain); c.alphaPath = alpha; c.eventName = "ev"; return c; }(),
         2, 255, "DVDLayoutBackground"},
        {"10 skin editor", Make(P::kSkinEditor, plain), 3, 255, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Send serves the queue after an accepted command, so the picture is already open when the
        // next line looks for it.
        EXPECT_EQ(Send(f, c.command), 1);
        const auto pictures = Pictures(f);
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(pictures[0]->GetKind(), c.kind);
        const GColor pixel = pictures[0]->GetLayer(0)->GetPixMap()->GetPixelColor(GPoint(0, 0));
        // The alpha sits in the top byte of the value, so the shift leaves just 0x40 or 255.
        EXPECT_EQ(pixel.ToColorRefAlpha() >> 24, c.alphaOfPixel);
        // Only the two DVD-layout kinds are checked for an event name; the other kinds are never
        // cast.
        if (c.kind == 1 || c.kind == 2) {
            EXPECT_EQ(dynamic_cast<LW::DVDLayoutPicture*>(pictures[0])->GetEventName(), GString("ev"));
        }
        if (c.counter) {
            EXPECT_EQ(Counted(c.counter), 1);
        }
        // Closing the window matters beyond tidiness: plain.bmp is used in several cases, and a
        // file that is still open would be activated instead of opened anew.
        CloseAll(f);
    }
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(MainFormReceiverTest, FailedLoadsOfTheHostCommandsStaySilent)
{
    TMainForm& f = BuildShown();
    const std::string plain = File("plain.bmp", Bmp32(200, 10, 10, 255));
    // The two background commands are mirror images: one lacks the alpha file, the other the
    // background itself. Together they show which of the files decides the count.
    auto background = Make(P::kDvdLayoutBackground, plain);
    background.alphaPath = Missing("gone.bmp");
    auto missingBackground = Make(P::kDvdLayoutBackground, Missing("gone.bmp"));
    missingBackground.alphaPath = plain;

    // The answer is 1 although the file is missing, because it says that the command was accepted
    // and is given before the load is tried.
    EXPECT_EQ(Send(f, Make(P::kDvdLayoutAlpha, Missing("gone.bmp"))), 1);
    EXPECT_EQ(Send(f, Make(P::kSkinEditor, Missing("gone.bmp"))), 1);
    EXPECT_EQ(Send(f, missingBackground), 1);
    // Both are checked before the last command is sent, so the zero covers the missing background
    // alone.
    EXPECT_EQ(Counted("DVDLayoutAlpha"), 0);
    EXPECT_EQ(Counted("DVDLayoutBackground"), 0);
    // The alpha file missing: nothing shown, but the background counts.
    EXPECT_EQ(Send(f, background), 1);
    EXPECT_EQ(Counted("DVDLayoutBackground"), 1);
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 0);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(MainFormReceiverTest, AnOpenFileIsActivatedAndUnknownNumbersChangeNothing)
{
    TMainForm& f = BuildShown();
    const std::string a = File("a.bmp", Bmp32(1, 2, 3, 255));
    const std::string b = File("b.bmp", Bmp32(4, 5, 6, 255));
    EXPECT_EQ(Send(f, Make(P::kOpen, a)), 1);
    EXPECT_EQ(Send(f, Make(P::kOpen, b)), 1);
    // The third command names the file opened first. The count of two shows that no second window
    // came, and the active picture shows that the first was brought forward.
    EXPECT_EQ(Send(f, Make(P::kOpen, a)), 1);
    ASSERT_EQ(f.FramePanel->GetFrameCount(), 2);
    PumpMessages();
    EXPECT_STREQ(f.GetActivePicture()->GetFileName().c_str(), a.c_str());

    // Three bytes that fit no layout. An unknown number is answered with 1 and its bytes are not
    // looked at, in contrast to a known number with a short payload, which gets 0.
    const unsigned char junk[3] = {1, 2, 3};
    for (ULONG_PTR number : {0ul, 6ul, 13ul, 99ul, 0xFFFFFFFFul})
        EXPECT_EQ(SendRaw(f, number, junk, sizeof junk), 1) << number;
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 2);
}

// Command 12: a long name in Windows form opens its file; a host path opens under its Windows form
// when it has one; a host name without one, or a name too long to be sent, gets the box that
// names it with the reason, and nothing opens.
TEST_F(MainFormReceiverTest, ANamedFileOpensOrItsBoxGivesTheTrueReason)
{
    TMainForm& f = BuildShown();
    std::string deep;
    // Each turn adds 41 characters, so seven turns give 287. The length is spread over folders
    // because a single name of that size would be too long for the file system.
    while (deep.size() < 280)
        deep += std::string(40, 'd') + "/";
    std::filesystem::create_directories(HostFile(deep));
    const std::string longName = File(deep + "long.bmp", Bmp32(1, 2, 3, 255));
    // Confirms that the path is longer than the 259 bytes a plain open command can carry;
    // otherwise the case would prove nothing about the named-file command.
    ASSERT_GT(longName.size(), 300u);
    File("host.bmp", Bmp32(4, 5, 6, 255));
    const auto named = [](P::NameForm form, const std::string& name) {
        P::Command c;
        c.number = P::kNamedFile;
        // A named-file command does nothing by itself; it stands for another command, here the
        // plain open.
        c.standsFor = P::kOpen;
        c.nameForm = form;
        c.path = name;
        return c;
    };
    const struct {
        const char* what;
        P::Command command;
        const char* opened;   // the file that opens, or null
        const char* reason;   // a part of the box's text, or null
    } cases[] = {
        {"a long Windows path", named(P::NameForm::WindowsPath, longName), "long.bmp", nullptr},
        {"a host path with a Windows form", named(P::NameForm::HostPath, HostFile("host.bmp")), "host.bmp", nullptr},
        {"a quote", named(P::NameForm::HostPath, HostFile("q\"uote.bmp")), nullptr, "niet is toegestaan (\\"},
        {"a backslash in a folder's name", named(P::NameForm::HostPath, HostFile("a\\b/c.bmp")), nullptr,
         "niet is toegestaan (\\"},
        {"a trailing dot", named(P::NameForm::HostPath, HostFile("dot.bmp.")), nullptr, "eindigt op een punt"},
        {"bytes that are no text", named(P::NameForm::HostPath, HostFile("bad\xFF.bmp")), nullptr,
         "geen geldige tekens"},
        {"too long", named(P::NameForm::TooLong, "Z:\\head"), nullptr, "te lang"},
    };
    int frames = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_messages.clear();
        // Every case is accepted with 1, also those that end in a box: the reason for the refusal
        // is for the user, not for the sender.
        EXPECT_EQ(Send(f, c.command), 1);
        PumpMessages();
        if (c.opened) {
            // Windows stay open from case to case, so the expected count grows with each file that
            // opens and must stay unchanged when one does not.
            ++frames;
            ASSERT_EQ(f.FramePanel->GetFrameCount(), frames);
            const std::string active = f.GetActivePicture()->GetFileName().c_str();
            // Compares only the tail of the name, since the folder in front depends on where the
            // test runs.
            EXPECT_EQ(active.substr(active.size() - std::strlen(c.opened)), c.opened);
            EXPECT_TRUE(m_messages.empty()) << m_messages.front();
        } else {
            EXPECT_EQ(f.FramePanel->GetFrameCount(), frames);
            ASSERT_EQ(m_messages.size(), 1u);
            EXPECT_NE(m_messages[0].find(c.reason), std::string::npos) << m_messages[0];
            // The box must also name the file: the first eight characters of the sent path are
            // enough, and a shorter path such as the seven-character one is compared whole.
            EXPECT_NE(m_messages[0].find(c.command.path.substr(0, 8)), std::string::npos) << m_messages[0];
        }
    }
}

TEST_F(MainFormReceiverTest, ShortAndUnterminatedPayloadsAreBoundedByTheirFields)
{
    TMainForm& f = BuildShown();
    const std::string a = File("a.bmp", Bmp32(1, 2, 3, 255));
    // Each layout one byte short: dropped with 0, nothing opened or shown.
    for (const std::uint32_t number : {P::kOpen, P::kPrint, P::kAssistant, P::kDvdLayoutAlpha, P::kDvdLayoutBackground,
                                       P::kSkinEditor, P::kTemplateEditor}) {
        // One byte under the minimum for this number, so the size alone must cause the refusal.
        std::vector<unsigned char> bytes(P::MinimumPayloadSize(number) - 1, 0);
        // The name of an existing file is put in, so that a check that came too late would show
        // itself by opening a picture.
        std::memcpy(bytes.data(), a.c_str(), a.size());
        EXPECT_EQ(SendRaw(f, number, bytes.data(), bytes.size()), 0) << number;
        EXPECT_EQ(SendRaw(f, number, nullptr, 0), 0) << number;
    }
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 0);
    // A name that fills its whole field without a terminator (a client's 4,000-byte name; a named
    // file's name of more than 4,095 bytes) is
    // refused with 0, nothing is looked for, and the user gets one box per command naming the
    // name's head and the most the command carries; a layout too short to hold the field, or a
    // command whose field ends, shows nothing.
    std::string longName = a;
    while (longName.size() < P::kLongNameField + 100)
        longName += "/dddddddd";
    // Builds a payload of exactly the given size in which the name starts behind the header and
    // runs to the last byte, so no zero ends it. Without a header the name overwrites byte 0
    // again, and standsFor has no effect.
    const auto payload = [&](std::size_t size, std::size_t headerSize, std::uint32_t standsFor) {
        std::vector<unsigned char> bytes(size, 0);
        bytes[0] = static_cast<unsigned char>(standsFor);
        std::memcpy(bytes.data() + headerSize, longName.data(), std::min(longName.size(), size - headerSize));
        return bytes;
    };
    const struct {
        const char* what;
        std::uint32_t number;
        std::vector<unsigned char> bytes;
        const char* told; // the limit the box names, or null: nothing shown
    } cases[] = {
        {"open", P::kOpen, payload(4000, 0, 0), "meer dan 259 bytes"},
        {"print", P::kPrint, payload(P::kPathPayloadSize, 0, 0), "meer dan 259 bytes"},
        {"assistant", P::kAssistant, payload(4000, 0, 0), "meer dan 259 bytes"},
        {"skin editor", P::kSkinEditor, payload(4000, 0, 0), "meer dan 259 bytes"},
        {"named file", P::kNamedFile, payload(P::kNamedFileHeaderSize + P::kLongNameField, 8, P::kOpen),
         "meer dan 4095 bytes"},
        {"named file cut short", P::kNamedFile, payload(4000, 8, P::kOpen), nullptr},
        {"named file for another command", P::kNamedFile, payload(P::kNamedFileHeaderSize + P::kLongNameField, 8, 4),
         nullptr},
        {"DVD layout", P::kDvdLayoutAlpha, payload(4000, 0, 0), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_messages.clear();
        // The answer is 0, so SendRaw does not serve the queue. The box appears only with the
        // PumpMessages call after it.
        EXPECT_EQ(SendRaw(f, c.number, c.bytes.data(), c.bytes.size()), 0);
        PumpMessages();
        EXPECT_EQ(f.FramePanel->GetFrameCount(), 0);
        if (!c.told) {
            EXPECT_TRUE(m_messages.empty()) << m_messages.front();
            continue;
        }
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_NE(m_messages[0].find("te lang (" + std::string(c.told) + ")"), std::string::npos) << m_messages[0];
        // The opening quote is part of the text looked for, so the name has to be shown from its
        // start.
        EXPECT_NE(m_messages[0].find("\"" + longName.substr(0, 40)), std::string::npos) << m_messages[0];
        EXPECT_LT(m_messages[0].size(), 400u) << "the head of the name, not all of it";
    }
}

TEST_F(MainFormReceiverTest, TheAssistantStartsWhetherOrNotTheFileOpened)
{
    TutorLog log;
    MainFormFactories factories;
    factories.tutorPanel = [&](TComponent*) { return new ReceiverFakeTutor(log); };
    // Logs the page and returns null, so no session stays on the picture that could refuse the
    // next case's command.
    factories.tutorPage = [&](LW::Picture*, int page, TutorPanelPort*) -> LW::ModalSession* {
        log.pages.push_back(page);
        return nullptr;
    };
    TMainForm& f = BuildShown(std::move(factories));
    const std::string a = File("a.bmp", Bmp32(1, 2, 3, 255));
    const struct {
        std::int32_t number;
        int page;
        int expanded;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 7, 0}, {3, 8, 0}, {4, 6, 0}, {5, 11, 0}, {6, 12, 0},
                 {7, 9, 0}, {8, 5, 0}, {9, 1, 0}, {10, 4, 0}, {11, 3, 0}, {12, 0, 0}, {-3, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // Emptied for each case, since the panel writes into the same log all the time.
        log = {};
        auto command = Make(P::kAssistant, a);
        command.assistant = c.number;
        EXPECT_EQ(Send(f, command), 1);
        // Page 0 opens the tutor menu alone; another page opens on the picture too.
        EXPECT_EQ(log.pages, c.page ? std::vector<int>{c.page} : std::vector<int>{});
        EXPECT_TRUE(sessions->HasSession(LW::SessionKind::TutorMenu));
        EXPECT_EQ(log.expanded, c.expanded);
    }
    // All the cases named the same file, so it was opened once and then only activated.
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 1);
    log = {};
    auto missing = Make(P::kAssistant, Missing("gone.bmp"));
    missing.assistant = 2;
    EXPECT_EQ(Send(f, missing), 1);
    // Number 2 leads to page 7 also without a picture. The failed open shows its one box, but does
    // not keep the assistant from starting.
    EXPECT_EQ(log.pages, std::vector<int>{7});
    EXPECT_EQ(m_messages.size(), 1u);
}

TEST_F(MainFormReceiverTest, TheSenderHasItsAnswerBeforeAnOpenThatFailsShowsItsBox)
{
    // A box shown while the command is carried out must not hold the sender (a second start)
    // until the user answers it: the answer comes first, the open and its box after.
    TMainForm& f = BuildShown();
    // The second file holds three bytes: the string is built from a C string, which ends at the
    // zero. It has the signature of a bitmap and no header behind it, so it is found but cannot be
    // decoded.
    const std::vector<std::string> paths = {Missing("gone.bmp"), File("damaged.bmp", std::string("BM\x10\x00"))};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        m_messages.clear();
        // Sent by hand and not through Send, which serves the queue before it returns and would
        // hide whether the answer or the box came first.
        const auto payload = P::EncodeCommand(Make(P::kOpen, path));
        ASSERT_TRUE(payload.has_value());
        COPYDATASTRUCT data{P::kOpen, static_cast<DWORD>(payload->size()), const_cast<std::uint8_t*>(payload->data())};
        EXPECT_EQ(SendMessageA(f.Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 1);
        EXPECT_TRUE(m_messages.empty()) << "the box came before the sender's answer";
        PumpMessages();
        EXPECT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(f.FramePanel->GetFrameCount(), 0);
    }
}

TEST_F(MainFormReceiverTest, PrintRunsTheLayoutWithTheOneFileScrolled)
{
    LayoutPrintLog log;
    MainFormFactories factories;
    // The dialog is replaced by a fake that writes each call into the log, so the file need not
    // exist and nothing is printed.
    factories.layoutPrint = [&](TComponent*) { return new FakeLayoutPrint(log); };
    TMainForm& f = BuildShown(std::move(factories));
    EXPECT_EQ(Send(f, Make(P::kPrint, "C:\\a.jpg")), 1);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"begin", "add C:\\a.jpg", "end", "scroll 16,0", "modal"}));
    log.calls.clear();
    // Now the file is already on the layout's list. The add call drops out while the rest of the
    // sequence stays the same.
    log.listed = {"C:\\a.jpg"};
    EXPECT_EQ(Send(f, Make(P::kPrint, "C:\\a.jpg")), 1);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"begin", "end", "scroll 16,0", "modal"}));
}

TEST_F(MainFormReceiverTest, PrintingSeveralFilesKeepsTheirOrderAndLeavesTheOpenPicturesOut)
{
    LayoutPrintLog log;
    MainFormFactories factories;
    factories.layoutPrint = [&](TComponent*) { return new FakeLayoutPrint(log); };
    TMainForm& f = BuildShown(std::move(factories));
    f.PrintFiles({GString("Z:\\p\\b.jpg"), GString("Z:\\p\\a.jpg")});
    // The names come in the given order, b before a, and are not sorted. The "take 0" at the head,
    // before the list is opened, is the step that leaves the open pictures out.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"take 0", "begin", "add Z:\\p\\b.jpg", "add Z:\\p\\a.jpg", "end",
                                                   "scroll 16,0", "modal"}));
}

TEST_F(MainFormReceiverTest, TemplateEditorPicturesAreOpenedMovedOrRefused)
{
    TMainForm& f = BuildShown();
    const std::string t = File("t.bmp", Bmp32(1, 2, 3, 255));
    auto command = Make(P::kTemplateEditor, t);
    // The host's window travels as a number inside the command; the picture must give back the
    // same window handle further down.
    command.hostWindow = lwplatform::WindowHandleValue(Host());
    // Inverted and beyond the 2 x 2 picture: normalised by the decoder, then cut.
    command.rectangle = GRect(1, 1, 40, 30);
    EXPECT_EQ(Send(f, command), 1);
    ASSERT_EQ(f.FramePanel->GetFrameCount(), 1);
    auto* picture = dynamic_cast<LW::TemplateEditorPicture*>(Pictures(f)[0]);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetHostWindow(), Host());
    // The right and bottom edges, 40 and 30, are cut at the picture's edge of 2, which leaves the
    // single pixel 1,1 to 2,2.
    EXPECT_EQ(GRect(picture->GetSelection()->GetSelectionBounds()), GRect(1, 1, 2, 2));

    // Again: the selection moves, no second window; a rectangle outside selects nothing.
    command.rectangle = GRect(0, 0, 1, 1);
    EXPECT_EQ(Send(f, command), 1);
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 1);
    // The pointer fetched earlier is used again, so this also shows that the same picture got the
    // new selection.
    EXPECT_EQ(GRect(picture->GetSelection()->GetSelectionBounds()), GRect(0, 0, 1, 1));
    command.rectangle = GRect(50, 50, 60, 60);
    EXPECT_EQ(Send(f, command), 1);
    // A rectangle wholly outside clears the selection; the one from the command before is not
    // kept.
    EXPECT_TRUE(picture->GetSelection()->IsEmpty());
    EXPECT_TRUE(hostReplies.empty() || hostReplies.back().number == P::kReplyActivated);
    EXPECT_TRUE(m_messages.empty());

    // Open as a plain picture: the German text, nothing to the host.
    const std::string plain = File("p.bmp", Bmp32(1, 2, 3, 255));
    EXPECT_EQ(Send(f, Make(P::kOpen, plain)), 1);
    // Opening and activating may have sent replies; they are removed so that the later check
    // speaks only of the refused command.
    hostReplies.clear();
    auto other = Make(P::kTemplateEditor, plain);
    other.hostWindow = command.hostWindow;
    EXPECT_EQ(Send(f, other), 1);
    ASSERT_EQ(m_messages.size(), 1u);
    // The box shows the path in its host form although the command carried the Windows form.
    EXPECT_EQ(m_messages[0], "Die Datei " + lwplatform::ToHostPath(plain) +
                                 " ist bereits außerhalb des TemplateEditor-Kontext geöffnet!");
    EXPECT_TRUE(hostReplies.empty());
}

TEST_F(MainFormReceiverTest, AFailedTemplateEditorLoadAnswersTheHostWithItsPath)
{
    TMainForm& f = BuildShown();
    auto command = Make(P::kTemplateEditor, Missing("gone.bmp"));
    command.hostWindow = lwplatform::WindowHandleValue(Host());
    EXPECT_EQ(Send(f, command), 1);
    ASSERT_EQ(hostReplies.size(), 1u);
    EXPECT_EQ(hostReplies[0].number, P::kReplyLoadFailed);
    EXPECT_EQ(hostReplies[0].sender, reinterpret_cast<WPARAM>(f.Handle()));
    // The reply has a fixed size: the path as it was sent, followed by zeros up to the end of the
    // field. The whole field is compared, so stray bytes behind the name would fail the test.
    std::vector<unsigned char> expected(P::kPathField, 0);
    std::memcpy(expected.data(), command.path.data(), command.path.size());
    EXPECT_EQ(hostReplies[0].bytes, expected);
    // A host window that no longer exists gets nothing and holds nothing up.
    const HWND gone = Host();
    DestroyWindow(gone);
    // The replies are emptied after the window is destroyed, so the check below sees only what the
    // second command might add.
    hostReplies.clear();
    EXPECT_EQ(Send(f, command), 1);
    EXPECT_TRUE(hostReplies.empty());
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 0);
}

TEST_F(MainFormReceiverTest, ADisabledWindowRefusesCommandsUnlessAHandOffRuns)
{
    TMainForm& f = BuildShown();
    const std::string a = File("a.bmp", Bmp32(1, 2, 3, 255));
    // A disabled main window is the state in which an open modal dialog leaves its owner, so no
    // real dialog is needed here.
    EnableWindow(f.Handle(), FALSE);
    // Each sender is answered at once; the user sees one box once the answers are out.
    EXPECT_EQ(Send(f, Make(P::kOpen, a)), 0);
    // Number 77 is unknown and would get 1 from an enabled window. Here it is refused as well, so
    // the check for the disabled window comes before the look at the number.
    EXPECT_EQ(Send(f, Make(77, "")), 0);
    EXPECT_EQ(Send(f, Make(P::kOpen, a)), 0);
    // Send does not serve the queue after a 0, so three refusals are now pending. The pump that
    // follows must turn them into a single box.
    EXPECT_TRUE(m_messages.empty());
    PumpMessages();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "Sluit eerst de geopende dialoog af en herhaal vervolgens de gewenste handeling!");
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 0);

    // Commands arriving while that box is open are refused at once and add no box.
    std::vector<LRESULT> whileOpen;
    // This hook runs while the box counts as open. It sends two more commands and serves the queue
    // from inside, which is where a second, nested box would appear.
    lwplatform::SetMessageBoxHook([&](const lwplatform::MessageBoxRequest& request) {
        m_messages.push_back(request.text);
        whileOpen.push_back(Send(f, Make(P::kOpen, a)));
        whileOpen.push_back(Send(f, Make(P::kOpen, a)));
        PumpMessages();
        return IDOK;
    });
    EXPECT_EQ(Send(f, Make(P::kOpen, a)), 0);
    PumpMessages();
    // The first box and the one just shown make two; the two commands sent from the hook added
    // none.
    EXPECT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(whileOpen, (std::vector<LRESULT>{0, 0}));
    // The queue is served once more, in case a box for the commands in between was only put off.
    PumpMessages();
    EXPECT_EQ(m_messages.size(), 2u);
    // The hook above refers to the local list of answers, so the plain recording one is put back
    // before the test ends.
    lwplatform::SetMessageBoxHook([this](const lwplatform::MessageBoxRequest& request) {
        m_messages.push_back(request.text);
        return IDOK;
    });

    // While the hand-off block exists every command is carried out; 101 ends it and resumes.
    TheCore->updateData = new AutoUpdateSharedData();
    // The window is still disabled at this point; it is the existing block alone that lets the
    // command through.
    EXPECT_EQ(Send(f, Make(P::kOpen, a)), 1);
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 1);
    EXPECT_EQ(SendRaw(f, P::kUpdateCancelled, nullptr, 0), 1);
    EXPECT_EQ(TheCore->updateData, nullptr);
    // Ending the hand-off enables the window again, which the test itself had disabled at the
    // start.
    EXPECT_TRUE(IsWindowEnabled(f.Handle()));
    EXPECT_TRUE(f.Visible());
    // The open command added no box; the ended hand-off tells the user that nothing was updated.
    PumpMessages();
    ASSERT_EQ(m_messages.size(), 3u);
    EXPECT_EQ(m_messages[2], "De automatische update is beëindigd zonder het programma bij te werken.");
}

TEST_F(MainFormReceiverTest, TheUpdateAnswersAreObeyedOnlyDuringAHandOff)
{
    TMainForm& f = BuildShown();
    const char anything[] = "x";
    // No hand-off: 100 and 101 are refused and change nothing, enabled window or not.
    for (const BOOL enabled : {TRUE, FALSE}) {
        EnableWindow(f.Handle(), enabled);
        EXPECT_EQ(SendRaw(f, P::kUpdateFinished, anything, sizeof anything), 0);
        EXPECT_EQ(SendRaw(f, P::kUpdateCancelled, nullptr, 0), 0);
        PumpMessages();
        EXPECT_TRUE(f.Visible());
        // A refused update answer must not touch the enabled state: a window disabled by a dialog
        // has to stay disabled.
        EXPECT_EQ(IsWindowEnabled(f.Handle()), enabled);
    }

    // During a hand-off 100 ends it and closes the window.
    TheCore->updateData = new AutoUpdateSharedData();
    // The loop ended with FALSE, so the window is disabled here. The answer that ends the hand-off
    // must be obeyed all the same.
    EXPECT_EQ(SendRaw(f, P::kUpdateFinished, anything, sizeof anything), 1);
    EXPECT_EQ(TheCore->updateData, nullptr);
    // The closing may still wait in the queue, so it is served before the window is checked.
    PumpMessages();
    EXPECT_FALSE(f.Visible());
}

TEST_F(MainFormReceiverTest, AModalSessionRefusesCommandsAndDrops)
{
    TMainForm& f = BuildShown();
    const std::string a = File("a.bmp", Bmp32(1, 2, 3, 255));
    const std::string b = File("b.bmp", Bmp32(1, 2, 3, 255));
    ASSERT_EQ(Send(f, Make(P::kOpen, a)), 1);
    LW::Picture* picture = f.GetActivePicture();
    ASSERT_NE(picture, nullptr);
    // The picture was opened first because a modal session belongs to a picture; from now on its
    // mode bars further files.
    ASSERT_TRUE(picture->PushModalSession(new Session(picture)));

    EXPECT_EQ(Send(f, Make(P::kOpen, b)), 0);
    EXPECT_TRUE(m_messages.empty()) << "the sender is answered before the box";
    PumpMessages();
    HGLOBAL drop = lwplatform::MakeFileDrop({b});
    // The drop shows its box while the message is handled, so nothing is pumped before the count.
    // The command's box had to wait for the queue, since a sender was waiting for its answer.
    SendMessageA(f.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    ASSERT_EQ(m_messages.size(), 2u);
    for (const std::string& text : m_messages)
        EXPECT_EQ(text, "Alvorens meer afbeeldingen te openen moet eerst de modus 'Bijsnijden' worden beëindigd!");
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 1);
    // The session is closed by the test, so the window can be taken down without an unfinished
    // mode.
    picture->CloseModalSession(static_cast<std::uint8_t>(LW::SessionCloseMode::Cancel));
}

TEST_F(MainFormReceiverTest, FilesDroppedFromAnotherProgramOpenInOrderWithoutTooLongNames)
{
    TMainForm& f = BuildShown();
    // Dropping needs OLE on this thread. It is started only if that has not happened yet, so the
    // order of the tests does not matter.
    if (!lwplatform::IsOleInitialized()) {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    }
    const std::string a = File("a.bmp", Bmp32(1, 2, 3, 255));
    const std::string b = File("b.bmp", Bmp32(4, 5, 6, 255));
    // A name of 604 characters, which cannot be opened. It is never written; it only stands
    // between two good files in the dropped list.
    const std::string longName = std::string(300, 'n') + std::string(300, 'm') + ".bmp";
    QMimeData mime;
    mime.setUrls(QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(HostFile("b.bmp"))),
                             QUrl::fromLocalFile(QString::fromStdString(HostFile(longName))),
                             QUrl::fromLocalFile(QString::fromStdString(HostFile("a.bmp")))});
    RECT r{};
    GetWindowRect(f.Handle(), &r);
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // Over the main window the enter call answers with no effect, and still the drop after it is
    // taken as a copy. The two results have to be checked separately.
    EXPECT_EQ(lwplatform::ExternalDragEnter(&mime, centre, 0, DROPEFFECT_COPY), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(lwplatform::ExternalDrop(&mime, centre, 0, DROPEFFECT_COPY), DWORD(DROPEFFECT_COPY));
    PumpMessages();
    const auto pictures = Pictures(f);
    // The long name falls out without a box, and the other two keep the dropped order: b first,
    // although a was written first.
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_STREQ(pictures[0]->GetFileName().c_str(), b.c_str());
    EXPECT_STREQ(pictures[1]->GetFileName().c_str(), a.c_str());
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(MainFormReceiverTest, APictureWindowTakesDroppedBitmapsAndPassesDroppedFilesToTheMainWindow)
{
    TMainForm& f = BuildShown();
    if (!lwplatform::IsOleInitialized()) {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    }
    const std::string a = File("a.bmp", Bmp32(1, 2, 3, 255));
    const std::string b = File("b.bmp", Bmp32(4, 5, 6, 255));
    const std::string c = File("c.bmp", Bmp32(7, 8, 9, 255));
    TPicFrame* first = f.OpenPictureFile(GString(a.c_str()));
    TPicFrame* second = f.OpenPictureFile(GString(b.c_str()));
    ASSERT_TRUE(first && second);
    // The two windows are placed side by side, so the point chosen below hits the first one
    // although the second is active.
    first->SetBoundsRect(GRect(0, 0, 200, 150));
    second->SetBoundsRect(GRect(300, 0, 500, 150));
    PumpMessages();
    ASSERT_EQ(f.GetActiveFrame(), second);
    const GPoint middle = first->ClientToScreen(GPoint(60, 50));
    const POINT over{middle.x, middle.y};
    // Makes sure that the drop point really lies on the first picture window; if it were covered,
    // the drop would go elsewhere and the checks below would mislead.
    ASSERT_EQ(WindowFromPoint(over), first->Handle());

    // A bitmap dropped on the inactive window becomes a new layer of its picture, and the window
    // becomes active.
    QMimeData bitmap;
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(qRgb(200, 10, 10));
    bitmap.setImageData(image);
    EXPECT_NE(lwplatform::ExternalDragEnter(&bitmap, over, 0, DROPEFFECT_COPY), DWORD(DROPEFFECT_NONE));
    EXPECT_NE(lwplatform::ExternalDrop(&bitmap, over, 0, DROPEFFECT_COPY), DWORD(DROPEFFECT_NONE));
    PumpMessages();
    EXPECT_EQ(f.GetActiveFrame(), first);
    // The dropped bitmap adds one layer to the window under the pointer, not to the one that was
    // active before.
    EXPECT_EQ(first->GetPicture()->GetLayerCount(), 2);
    EXPECT_EQ(second->GetPicture()->GetLayerCount(), 1);

    // A file dropped on the picture window opens as one dropped on the main window does.
    QMimeData files;
    files.setUrls(QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(HostFile("c.bmp")))});
    // Unlike the main window, a picture window already answers the enter call with a copy for
    // files.
    EXPECT_EQ(lwplatform::ExternalDragEnter(&files, over, 0, DROPEFFECT_COPY), DWORD(DROPEFFECT_COPY));
    EXPECT_EQ(lwplatform::ExternalDrop(&files, over, 0, DROPEFFECT_COPY), DWORD(DROPEFFECT_COPY));
    PumpMessages();
    const auto pictures = Pictures(f);
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_STREQ(pictures[2]->GetFileName().c_str(), c.c_str());
    // Still two layers: the file became a picture of its own and was not added to the window it
    // was dropped on.
    EXPECT_EQ(first->GetPicture()->GetLayerCount(), 2);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(MainFormReceiverTest, KeysAreSwallowedAndTheScannerAndCaptureGetTheirMessages)
{
    TMainForm& f = BuildShown();
    std::vector<UINT> passed;
    // Kept for two reasons: the replacement forwards to it, so the window goes on working, and it
    // is put back at the end because the replacement refers to locals of this test.
    const TWndMethod previous = f.OldWindowProc;
    // The messages of interest that reach the previous procedure.
    f.OldWindowProc = [&](TMessage& m) {
        // Only these four messages are recorded; others that arrive in between would make the
        // comparisons depend on chance.
        if (m.Msg == WM_KEYDOWN || m.Msg == WM_HOTKEY || m.Msg == LW::kScannerImageMessage || m.Msg == WM_NULL)
            passed.push_back(m.Msg);
        previous(m);
    };
    ScannerLog log;
    SendMessageA(f.Handle(), WM_KEYDOWN, VK_F9, 0);
    SendMessageA(f.Handle(), WM_HOTKEY, 0xA000, 0);
    SendMessageA(f.Handle(), WM_HOTKEY, 0x1234, 0);
    SendMessageA(f.Handle(), LW::kScannerImageMessage, 0, 0);
    // Of the four messages sent, only one hot key gets through. The key press and the scanner's
    // message are swallowed, and 0xA000 is the capture service's own key, as the next part shows.
    EXPECT_EQ(passed, std::vector<UINT>{WM_HOTKEY});

    // The form holds a plain pointer, so the real service is deleted before the fake takes its
    // place; overwriting the pointer alone would leak it.
    delete f.Capture;
    f.Capture = new ReceiverFakeCapture(log);
    f.Receiver.scanner = std::make_unique<FakeScanner>(log);
    SendMessageA(f.Handle(), WM_HOTKEY, 0xA000, 0);
    SendMessageA(f.Handle(), LW::kScannerImageMessage, 0, 0);
    EXPECT_EQ(log.hotKeys, std::vector<WPARAM>{0xA000});
    EXPECT_EQ(log.images, 1);

    // While a scan runs every passed-on message is offered to the scanner first.
    f.ScanItemClick();
    EXPECT_EQ(log.acquired, 1);
    // Both scanner commands are barred while a scan runs, so neither a second scan nor a change of
    // source can start in the middle of one.
    EXPECT_FALSE(f.FindMenuItem("ScanItem")->Enabled());
    EXPECT_FALSE(f.FindMenuItem("SelectSourceItem")->Enabled());
    passed.clear();
    SendMessageA(f.Handle(), WM_NULL, 0, 0);
    // The scanner sees the message and so does the previous procedure: being offered to the
    // scanner does not swallow it.
    EXPECT_EQ(log.events, std::vector<UINT>{WM_NULL});
    EXPECT_EQ(passed, std::vector<UINT>{WM_NULL});
    f.OnScanSourceClosed();
    EXPECT_TRUE(f.FindMenuItem("ScanItem")->Enabled());
    EXPECT_TRUE(f.FindMenuItem("SelectSourceItem")->Enabled());
    // Emptied after the source was closed, so the next message shows that the scanner is no longer
    // offered anything.
    log.events.clear();
    SendMessageA(f.Handle(), WM_NULL, 0, 0);
    EXPECT_TRUE(log.events.empty());
    f.SelectSourceItemClick();
    EXPECT_EQ(log.sources, 1);
    f.OldWindowProc = previous;
}

TEST_F(MainFormReceiverTest, ACommandFromAnotherThreadIsCarriedOutOnTheWindowsThread)
{
    TMainForm& f = BuildShown();
    const std::string a = File("a.bmp", Bmp32(1, 2, 3, 255));
    const auto payload = P::EncodeCommand(Make(P::kOpen, a));
    ASSERT_TRUE(payload.has_value());
    const HWND window = f.Handle();
    std::atomic<bool> done{false};
    LRESULT result = -1;
    // SendMessage from another thread returns only when the window's own thread has handled the
    // message. Joining right away would therefore block both threads for good, so this thread
    // serves the queue until the sender is done.
    std::thread sender([&] {
        COPYDATASTRUCT data{P::kOpen, static_cast<DWORD>(payload->size()), const_cast<unsigned char*>(payload->data())};
        result = SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        // Set after the result has been stored. The result is read only after the join, so the
        // plain variable needs no lock.
        done = true;
    });
    while (!done) {
        PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sender.join();
    // The sender is answered before the command is carried out, so the file may still be waiting
    // to be opened when the loop ends.
    PumpMessages();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(f.FramePanel->GetFrameCount(), 1);
}

} // namespace
