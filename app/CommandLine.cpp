#include "app/CommandLine.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace P = LW::Protocol;

namespace {

bool FitsPath(const GString& text)
{
    return static_cast<std::size_t>(text.GetLength()) < P::kPathField;
}

bool FitsEvent(const GString& text)
{
    return static_cast<std::size_t>(text.GetLength()) < P::kEventField;
}

P::Command PathCommand(std::uint32_t number, const GString& path)
{
    P::Command command;
    command.number = number;
    command.path = path.c_str();
    return command;
}

// Every argument from `first` on that fits a path field, as its own command.
void AddPathCommands(std::vector<P::Command>& out, std::uint32_t number, const GStringVector& args, std::size_t first)
{
    for (std::size_t i = first; i < args.size(); ++i) {
        if (FitsPath(args[i]))
            out.push_back(PathCommand(number, args[i]));
    }
}

void AddDvdLayoutBackground(std::vector<P::Command>& out, const GStringVector& args)
{
    if (args.size() != 4 || !FitsPath(args[1]) || !FitsPath(args[2]) || !FitsEvent(args[3]))
        return;
    P::Command command = PathCommand(P::kDvdLayoutBackground, args[1]);
    command.alphaPath = args[2].c_str();
    command.eventName = args[3].c_str();
    out.push_back(command);
}

void AddDvdLayout(std::vector<P::Command>& out, const GStringVector& args)
{
    if (args.size() != 3 || !FitsPath(args[1]) || !FitsEvent(args[2]))
        return;
    P::Command command = PathCommand(P::kDvdLayoutAlpha, args[1]);
    command.eventName = args[2].c_str();
    out.push_back(command);
}

void AddAssistant(std::vector<P::Command>& out, const GStringVector& args)
{
    if (args.size() != 3 || !FitsPath(args[2]))
        return;
    const long number = std::strtol(args[1].c_str(), nullptr, 10);
    if (number == 0)
        return;
    P::Command command = PathCommand(P::kAssistant, args[2]);
    command.assistant = static_cast<std::int32_t>(static_cast<std::uint32_t>(number));
    out.push_back(command);
}

void AddTemplateEditor(std::vector<P::Command>& out, const GStringVector& args)
{
    if (args.size() != 4 || !FitsPath(args[3]))
        return;
    unsigned window = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    if (std::sscanf(args[1].c_str(), "%x", &window) != 1 ||
        std::sscanf(args[2].c_str(), "%d,%d,%d,%d", &left, &top, &right, &bottom) != 4)
        return;
    P::Command command = PathCommand(P::kTemplateEditor, args[3]);
    command.hostWindow = window;
    command.rectangle = GRect(std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom));
    out.push_back(command);
}

// The Windows form of an argument that names a host path, or empty.
std::string WindowsFormOf(const std::string& arg)
{
    namespace fs = std::filesystem;
    if (arg.empty())
        return {};
    std::error_code error;
    const bool exists = fs::exists(fs::path(arg), error);
    const bool looksLikePath = arg[0] == '/' && arg.find('/', 1) != std::string::npos;
    if (!exists && !looksLikePath)
        return {};
    const fs::path absolute = fs::absolute(fs::path(arg), error);
    if (error)
        return {};
    return lwplatform::FromHostPath(absolute.lexically_normal().string());
}

} // namespace

bool IsRegistrationSwitch(const GString& commandLine)
{
    const GString lower = commandLine.ToLower();
    return lower.Compare("/register") == 0 || lower.Compare("/unregister") == 0;
}

GStringVector SplitCommandLine(const GString& commandLine)
{
    GStringVector args;
    if (commandLine.IsEmpty())
        return args;
    if (GetFileAttributesA(commandLine.c_str()) != INVALID_FILE_ATTRIBUTES) {
        args.push_back(commandLine);
        return args;
    }
    std::string piece;
    bool quoted = false;
    for (int i = 0; i < commandLine.GetLength(); ++i) {
        const char c = commandLine[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ' ' && !quoted) {
            args.push_back(GString(piece.c_str()));
            piece.clear();
        } else {
            piece += c;
        }
    }
    args.push_back(GString(piece.c_str()));
    return args;
}

GString CommandLineFromArguments(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        const std::string windows = WindowsFormOf(arg);
        if (!windows.empty())
            arg = windows;
        if (i > 1)
            line += ' ';
        if (arg.empty() || arg.find(' ') != std::string::npos)
            line += '"' + arg + '"';
        else
            line += arg;
    }
    return GString(line.c_str());
}

std::vector<P::Command> CommandsForArguments(const GStringVector& arguments)
{
    std::vector<P::Command> out;
    if (arguments.empty())
        return out;
    const GString first = arguments[0].ToLower();
    if (first.Compare("-dvdlayoutbackground") == 0)
        AddDvdLayoutBackground(out, arguments);
    else if (first.Compare("-dvdlayout") == 0)
        AddDvdLayout(out, arguments);
    else if (first.Compare("-assi") == 0)
        AddAssistant(out, arguments);
    else if (first.Compare("-skineditor") == 0)
        AddPathCommands(out, P::kSkinEditor, arguments, 1);
    else if (first.Compare("-templateeditor") == 0)
        AddTemplateEditor(out, arguments);
    else if (first.Compare("-p") == 0)
        AddPathCommands(out, P::kPrint, arguments, 1);
    else
        AddPathCommands(out, P::kOpen, arguments, 0);
    return out;
}

void ForwardCommandLine(HWND window, const GStringVector& arguments)
{
    if (!window)
        return;
    for (const P::Command& command : CommandsForArguments(arguments)) {
        std::optional<std::vector<unsigned char>> payload = P::EncodeCommand(command);
        if (!payload)
            continue;
        COPYDATASTRUCT data{command.number, static_cast<DWORD>(payload->size()), payload->data()};
        SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    }
}
