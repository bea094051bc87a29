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

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COPYDATA)
        return DefWindowProcA(window, message, wParam, lParam);
    const auto* data = static_cast<const COPYDATASTRUCT*>(reinterpret_cast<void*>(lParam));
    const auto* bytes = static_cast<const unsigned char*>(data->lpData);
    g_received.push_back({data->dwData, std::vector<unsigned char>(bytes, bytes + data->cbData)});
    return 0; // the sender must not care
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
    void TearDown() override { DestroyWindow(window); }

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

TEST(CommandLine, ArgumentsFromAShellBecomeWindowsPathsAndAreQuotedWhereNeeded)
{
    InTempFolder temp;
    std::ofstream(temp.folder + "/pic.png") << "x";
    std::ofstream(temp.folder + "/with blank.png") << "x";
    std::filesystem::create_directory(temp.folder + "/sub");
    const std::string z = lwplatform::FromHostPath(temp.folder);
    ASSERT_FALSE(z.empty());
    const char* argv[] = {"lumidarwell", "/register", "pic.png", "with blank.png", "", "-p", "sub",
                          "/no/such/file.png", "missing.png", "10,20,5,8"};
    const GString line = CommandLineFromArguments(static_cast<int>(std::size(argv)), argv);
    const std::string expected = "/register " + z + "\\pic.png \"" + z + "\\with blank.png\" \"\" -p " + z +
                                 "\\sub Z:\\no\\such\\file.png missing.png 10,20,5,8";
    EXPECT_EQ(std::string(line.c_str()), expected);
    // And back: the split gives the arguments again.
    EXPECT_EQ(Split(line.c_str()),
              (std::vector<std::string>{"/register", z + "\\pic.png", z + "\\with blank.png", "", "-p", z + "\\sub",
                                        "Z:\\no\\such\\file.png", "missing.png", "10,20,5,8"}));
    EXPECT_EQ(std::string(CommandLineFromArguments(1, argv).c_str()), "");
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

TEST_F(ForwardTest, TextsTooLongForTheirFieldsAreNotSent)
{
    const std::string fits(259, 'f');
    const std::string tooLong(260, 'l');
    auto plain = Forward(Args({fits.c_str(), tooLong.c_str(), "b"}));
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(PathOf(plain[0]), fits);
    EXPECT_EQ(PathOf(plain[1]), "b");

    EXPECT_TRUE(Forward(Args({"-assi", "2", tooLong.c_str()})).empty());
    EXPECT_TRUE(Forward(Args({"-dvdlayout", "a", std::string(256, 'e').c_str()})).empty());
    EXPECT_EQ(Forward(Args({"-dvdlayout", "a", std::string(255, 'e').c_str()})).size(), 1u);
    EXPECT_TRUE(Forward(Args({"-dvdlayoutbackground", "a", tooLong.c_str(), "e"})).empty());
    EXPECT_TRUE(Forward(Args({"-templateeditor", "1", "1,2,3,4", tooLong.c_str()})).empty());
}

TEST_F(ForwardTest, NothingForANullWindowOrNoArgumentsAndADeadReceiverIsNoHang)
{
    ForwardCommandLine(nullptr, Args({"a.png"}));
    EXPECT_TRUE(g_received.empty());
    EXPECT_TRUE(Forward(GStringVector()).empty());
    // A window of a process tag nobody holds: the sends fail at once.
    const WORD otherTag = static_cast<WORD>(lwplatform::CurrentProcessTag() % 0xFFFEu + 1u);
    const HWND gone = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(otherTag) << 16 | 0x1234u);
    ForwardCommandLine(gone, Args({"a.png", "b.png"}));
    EXPECT_TRUE(g_received.empty());
}
