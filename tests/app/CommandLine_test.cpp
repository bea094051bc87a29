#include "app/CommandLine.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinUser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace P = LW::Protocol;

namespace {

std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> out;
    for (const GString& arg : SplitCommandLine(GString(line.c_str())))
        out.emplace_back(arg.c_str());
    return out;
}

GStringVector Args(std::initializer_list<const char*> texts)
{
    GStringVector out;
    for (const char* t : texts)
        out.push_back(GString(t));
    return out;
}

// One command as it went over the wire.
struct Received {
    ULONG_PTR number;
    std::vector<unsigned char> payload;
};
std::vector<Received> g_received;
// Whether the receiver refuses what it gets (answers 0), as the program does while a dialog is open.
bool g_refuse = false;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COPYDATA)
        return DefWindowProcA(window, message, wParam, lParam);
    const auto* data = static_cast<const COPYDATASTRUCT*>(reinterpret_cast<void*>(lParam));
    const auto* bytes = static_cast<const unsigned char*>(data->lpData);
    g_received.push_back({data->dwData, std::vector<unsigned char>(bytes, bytes + data->cbData)});
    return g_refuse ? 0 : 1;
}

class ForwardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_received.clear();
        WNDCLASSA wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "CommandLineTestReceiver";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, "CommandLineTestReceiver", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_TRUE(window);
    }
    void TearDown() override
    {
        g_refuse = false;
        DestroyWindow(window);
    }

    std::vector<Received> Forward(GStringVector args)
    {
        g_received.clear();
        ForwardCommandLine(window, args);
        return g_received;
    }

    HWND window = nullptr;
};

std::string PathOf(const Received& r)
{
    return P::ReadTextField(r.payload.data(), P::kPathField);
}

// A temporary folder made the current one for the test's life.
class InTempFolder {
public:
    InTempFolder()
    {
        char pattern[] = "/tmp/lw-cmdline-XXXXXX";
        folder = mkdtemp(pattern);
        old = std::filesystem::current_path();
        std::filesystem::current_path(folder);
    }
    ~InTempFolder()
    {
        std::filesystem::current_path(old);
        std::filesystem::remove_all(folder);
    }
    std::string folder;
    std::filesystem::path old;
};

} // namespace

TEST(CommandLine, RegistrationSwitchesAreTheWholeLineInAnyCase)
{
    EXPECT_TRUE(IsRegistrationSwitch("/REGISTER"));
    EXPECT_TRUE(IsRegistrationSwitch("/Unregister"));
    EXPECT_FALSE(IsRegistrationSwitch("/register x"));
    EXPECT_FALSE(IsRegistrationSwitch(" /register"));
    EXPECT_FALSE(IsRegistrationSwitch(""));
    EXPECT_EQ(Split("/register x"), (std::vector<std::string>{"/register", "x"}));
}

TEST(CommandLine, SplitCutsAtBlanksOutsideQuotesAndKeepsEmptyPieces)
{
    const struct {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a  b", {"a", "", "b"}},
        {"a ", {"a", ""}},
        {"  x", {"", "", "x"}},
        {"\"Z:\\my pics\\a b.png\" c", {"Z:\\my pics\\a b.png", "c"}},
        {"x\"y z\"w", {"xy zw"}},
        {"\"unclosed a b", {"unclosed a b"}},
        {"-P a.jpg b.jpg", {"-P", "a.jpg", "b.jpg"}},
        {"\"\"", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split(c.line), c.args) << c.line;
}

TEST(CommandLine, ALineNamingAnExistingPathIsOneArgument)
{
    InTempFolder temp;
    const std::string host = temp.folder + "/a b  c.png";
    std::ofstream(host) << "x";
    const std::string windows = lwplatform::FromHostPath(host);
    ASSERT_FALSE(windows.empty());
    EXPECT_EQ(Split(windows), std::vector<std::string>{windows});
    // The same path with something behind it is split as usual.
    EXPECT_EQ(Split(windows + " x").size(), 5u);
}

// Every name of a Linux start becomes absolute, in the start's folder: in Windows form where it has
// one, as the absolute host path where it has none; switches and the other texts stay as given.
TEST(CommandLine, ArgumentsFromAShellNameTheirFilesAbsolutely)
{
    InTempFolder temp;
    std::ofstream(temp.folder + "/pic.png") << "x";
    std::ofstream(temp.folder + "/with blank.png") << "x";
    std::ofstream(temp.folder + "/q\"uote.jpg") << "x";
    std::ofstream(temp.folder + "/back\\slash.jpg") << "x";
    std::ofstream(temp.folder + "/dot.jpg.") << "x";
    std::filesystem::create_directory(temp.folder + "/sub");
    const std::string z = lwplatform::FromHostPath(temp.folder);
    ASSERT_FALSE(z.empty());
    const auto from = [](std::vector<const char*> args) {
        args.insert(args.begin(), "lumidarwell");
        std::vector<std::string> out;
        for (const GString& a : ArgumentsFromHost(static_cast<int>(args.size()), args.data()))
            out.emplace_back(a.c_str());
        return out;
    };
    const struct {
        std::vector<const char*> args;
        std::vector<std::string> taken;
    } cases[] = {
        {{"pic.png", "with blank.png", "sub", ""}, {z + "\\pic.png", z + "\\with blank.png", z + "\\sub", ""}},
        // Missing files are named in the start's folder too, never left for another folder.
        {{"missing.png", "/no/such/file.png", "sub/../pic.png"},
         {z + "\\missing.png", "Z:\\no\\such\\file.png", z + "\\pic.png"}},
        // Names without a Windows form stay host paths; a Windows path keeps its drive; a missing
        // name with backslashes is a Windows path relative to the start's folder.
        {{"q\"uote.jpg", "back\\slash.jpg", "dot.jpg.", "C:\\x.png", "sub\\none.png"},
         {temp.folder + "/q\"uote.jpg", temp.folder + "/back\\slash.jpg", temp.folder + "/dot.jpg.", "C:\\x.png",
          z + "\\sub\\none.png"}},
        // Only the file positions of a switch are names.
        {{"-P", "pic.png"}, {"-P", z + "\\pic.png"}},
        {{"-assi", "3", "pic.png"}, {"-assi", "3", z + "\\pic.png"}},
        {{"-dvdlayout", "pic.png", "Event"}, {"-dvdlayout", z + "\\pic.png", "Event"}},
        {{"-templateeditor", "1a2b", "10,20,5,8", "pic.png"}, {"-templateeditor", "1a2b", "10,20,5,8", z + "\\pic.png"}},
        {{"/register"}, {"/register"}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(from(c.args), c.taken) << (c.args.empty() ? "(none)" : c.args[0]);

    // As one line, blanks are quoted so that the split gives the same arguments.
    const char* argv[] = {"lumidarwell", "with blank.png", "", "-p"};
    const GString line = CommandLineFromArguments(static_cast<int>(std::size(argv)), argv);
    EXPECT_EQ(std::string(line.c_str()), "\"" + z + "\\with blank.png\" \"\" " + z + "\\-p");
    EXPECT_EQ(Split(line.c_str()), (std::vector<std::string>{z + "\\with blank.png", "", z + "\\-p"}));
}

TEST_F(ForwardTest, PlainArgumentsAndSwitchesMakeTheirCommands)
{
    const struct {
        std::vector<const char*> args;
        std::vector<ULONG_PTR> numbers;
        std::vector<std::string> paths;
    } cases[] = {
        {{"-P", "a.jpg", "b.jpg"}, {2, 2}, {"a.jpg", "b.jpg"}},
        {{"a.jpg", "-p", "b.jpg"}, {1, 1, 1}, {"a.jpg", "-p", "b.jpg"}},
        {{"-SkinEditor", "s.png", "t.png"}, {10, 10}, {"s.png", "t.png"}},
        {{"a", "", "b"}, {1, 1, 1}, {"a", "", "b"}},
        {{"-dvdlayout", "a.png"}, {}, {}},
        {{"-dvdlayout", "a.png", "ev", "x"}, {}, {}},
        {{"-assi", "0", "x.jpg"}, {}, {}},
        {{"-assi", "abc", "x.jpg"}, {}, {}},
        {{"-assi", "3", "x.jpg", "y"}, {}, {}},
        {{"-templateeditor", "zz", "1,2,3,4", "x.png"}, {}, {}},
        {{"-templateeditor", "1a2b", "1,2,3", "x.png"}, {}, {}},
        {{"-dvdlayoutbackground", "a", "b"}, {}, {}},
    };
    for (const auto& c : cases) {
        GStringVector args;
        for (const char* a : c.args)
            args.push_back(GString(a));
        const std::vector<Received> got = Forward(args);
        ASSERT_EQ(got.size(), c.numbers.size()) << c.args[0];
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].number, c.numbers[i]);
            EXPECT_EQ(got[i].payload.size(), 260u);
            EXPECT_EQ(PathOf(got[i]), c.paths[i]);
        }
    }
}

TEST_F(ForwardTest, SwitchPayloadsAsBytes)
{
    auto assi = Forward(Args({"-ASSI", "3", "x.jpg"}));
    ASSERT_EQ(assi.size(), 1u);
    EXPECT_EQ(assi[0].number, 3u);
    ASSERT_EQ(assi[0].payload.size(), 264u);
    EXPECT_EQ(PathOf(assi[0]), "x.jpg");
    EXPECT_EQ(P::GetInt32(assi[0].payload.data() + 260), 3u);

    auto editor = Forward(Args({"-templateeditor", "1a2b", "10,20,5,8", "x.png"}));
    ASSERT_EQ(editor.size(), 1u);
    EXPECT_EQ(editor[0].number, 11u);
    ASSERT_EQ(editor[0].payload.size(), 280u);
    const unsigned char* p = editor[0].payload.data();
    EXPECT_EQ(PathOf(editor[0]), "x.png");
    EXPECT_EQ(P::GetInt32(p + 260), 0x1a2bu);
    EXPECT_EQ(static_cast<std::int32_t>(P::GetInt32(p + 264)), 5);
    EXPECT_EQ(static_cast<std::int32_t>(P::GetInt32(p + 268)), 8);
    EXPECT_EQ(static_cast<std::int32_t>(P::GetInt32(p + 272)), 10);
    EXPECT_EQ(static_cast<std::int32_t>(P::GetInt32(p + 276)), 20);

    auto alpha = Forward(Args({"-dvdlayout", "a.png", "Ev1"}));
    ASSERT_EQ(alpha.size(), 1u);
    EXPECT_EQ(alpha[0].number, 4u);
    ASSERT_EQ(alpha[0].payload.size(), 516u);
    EXPECT_EQ(P::ReadTextField(alpha[0].payload.data() + 260, 256), "Ev1");

    auto background = Forward(Args({"-DvdLayoutBackground", "bg.png", "alpha.png", "Ev2"}));
    ASSERT_EQ(background.size(), 1u);
    EXPECT_EQ(background[0].number, 5u);
    ASSERT_EQ(background[0].payload.size(), 776u);
    EXPECT_EQ(PathOf(background[0]), "bg.png");
    EXPECT_EQ(P::ReadTextField(background[0].payload.data() + 260, 260), "alpha.png");
    EXPECT_EQ(P::ReadTextField(background[0].payload.data() + 520, 256), "Ev2");
}

// A name too long for the path field, or a host path, goes whole as command 12 for open, print and
// the skin editor; beyond what any path can be, its head goes to be refused. The switches with
// several fields still send nothing for a text that does not fit.
TEST_F(ForwardTest, LongAndHostNamesGoWholeAndOtherTextsTooLongAreNotSent)
{
    const std::string fits(259, 'f');
    const std::string longer(275, 'l');
    const std::string beyond(P::kLongNameField, 'b');
    const std::string host = "/tmp/q\"uote.jpg";
    const struct {
        std::vector<std::string> args;
        std::vector<std::uint32_t> numbers;
        std::vector<std::uint32_t> standsFor;
        std::vector<P::NameForm> forms;
        std::vector<std::string> names;
    } cases[] = {
        {{fits, longer, "b"}, {1, 12, 1}, {0, 1, 0}, {P::NameForm::WindowsPath, P::NameForm::WindowsPath, P::NameForm::WindowsPath}, {fits, longer, "b"}},
        {{"-p", longer, host}, {12, 12}, {2, 2}, {P::NameForm::WindowsPath, P::NameForm::HostPath}, {longer, host}},
        {{"-skineditor", beyond}, {12}, {10}, {P::NameForm::TooLong}, {beyond.substr(0, 199)}},
    };
    for (const auto& c : cases) {
        GStringVector args;
        for (const std::string& a : c.args)
            args.push_back(GString(a.c_str()));
        const std::vector<Received> got = Forward(args);
        ASSERT_EQ(got.size(), c.numbers.size()) << c.args[0];
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].number, c.numbers[i]);
            const auto decoded = P::DecodeCommand(got[i].number, got[i].payload.data(), got[i].payload.size());
            ASSERT_TRUE(decoded);
            EXPECT_EQ(decoded->path, c.names[i]);
            if (c.numbers[i] == P::kNamedFile) {
                EXPECT_EQ(decoded->standsFor, c.standsFor[i]);
                EXPECT_EQ(decoded->nameForm, c.forms[i]);
            }
        }
    }

    const std::string tooLong(260, 'l');
    EXPECT_TRUE(Forward(Args({"-assi", "2", tooLong.c_str()})).empty());
    EXPECT_TRUE(Forward(Args({"-dvdlayout", "a", std::string(256, 'e').c_str()})).empty());
    EXPECT_EQ(Forward(Args({"-dvdlayout", "a", std::string(255, 'e').c_str()})).size(), 1u);
    EXPECT_TRUE(Forward(Args({"-dvdlayoutbackground", "a", tooLong.c_str(), "e"})).empty());
    EXPECT_TRUE(Forward(Args({"-templateeditor", "1", "1,2,3,4", tooLong.c_str()})).empty());
}

TEST_F(ForwardTest, NothingForANullWindowOrNoArgumentsAndADeadReceiverIsNoHang)
{
    EXPECT_TRUE(ForwardCommandLine(nullptr, Args({"a.png"})));
    EXPECT_TRUE(g_received.empty());
    EXPECT_TRUE(Forward(GStringVector()).empty());
    EXPECT_TRUE(ForwardCommandLine(window, Args({"a.png"})));
    // A window of a process tag nobody holds: the sends fail at once, and the caller learns it.
    const WORD otherTag = static_cast<WORD>(lwplatform::CurrentProcessTag() % 0xFFFEu + 1u);
    const HWND gone = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(otherTag) << 16 | 0x1234u);
    g_received.clear();
    EXPECT_FALSE(ForwardCommandLine(gone, Args({"a.png", "b.png"})));
    EXPECT_TRUE(g_received.empty());
}

// A hand-over is success only when the running program took every command: arguments that make
// no command (a switch without what it needs) and a command the receiver refused are failures,
// the rest of the commands not sent after a refusal.
TEST_F(ForwardTest, ArgumentsThatMakeNoCommandOrACommandRefusedAreNoHandOver)
{
    for (const std::vector<const char*>& args : std::vector<std::vector<const char*>>{
             {"-p"}, {"-assi", "0", "x.jpg"}, {"-dvdlayout", "a.png"}, {"-skineditor"}}) {
        GStringVector list;
        for (const char* a : args)
            list.push_back(GString(a));
        EXPECT_FALSE(ForwardCommandLine(window, list)) << args[0];
    }
    g_refuse = true;
    g_received.clear();
    EXPECT_FALSE(ForwardCommandLine(window, Args({"a.png", "b.png"})));
    EXPECT_EQ(g_received.size(), 1u);
}

// A first argument spelled as a switch without the form its switch takes, naming a file of the
// start's folder, is that file: every argument is a picture to open. With the switch's form, or
// without such a file, it stays a switch.
TEST(CommandLine, AnExistingFileNamedAsASwitchIsOpened)
{
    InTempFolder temp;
    const std::string z = lwplatform::FromHostPath(temp.folder);
    ASSERT_FALSE(z.empty());
    for (const char* name : {"-p", "-assi", "-skineditor", "-dvdlayout", "-templateeditor", "-P"})
        std::ofstream(temp.folder + "/" + name) << "x";
    std::ofstream(temp.folder + "/pic.png") << "x";
    const auto from = [](std::vector<const char*> args) {
        args.insert(args.begin(), "lumidarwell");
        std::vector<std::string> out;
        for (const GString& a : ArgumentsFromHost(static_cast<int>(args.size()), args.data()))
            out.emplace_back(a.c_str());
        return out;
    };
    const struct {
        std::vector<const char*> args;
        std::vector<std::string> taken;
    } cases[] = {
        {{"-p"}, {z + "\\-p"}},
        {{"-P"}, {z + "\\-P"}},
        {{"-assi"}, {z + "\\-assi"}},
        {{"-assi", "pic.png"}, {z + "\\-assi", z + "\\pic.png"}},
        {{"-skineditor"}, {z + "\\-skineditor"}},
        {{"-dvdlayout", "pic.png"}, {z + "\\-dvdlayout", z + "\\pic.png"}},
        {{"-templateeditor"}, {z + "\\-templateeditor"}},
        // The switch's form: the switch.
        {{"-p", "pic.png"}, {"-p", z + "\\pic.png"}},
        {{"-assi", "3", "pic.png"}, {"-assi", "3", z + "\\pic.png"}},
        // No such file: a switch, which then makes no command.
        {{"-dvdlayoutbackground"}, {"-dvdlayoutbackground"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(from(c.args), c.taken) << c.args[0] << " " << c.args.size();
}
