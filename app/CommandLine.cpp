#include "app/CommandLine.h"

#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>

#include <sys/stat.h>

namespace P = LW::Protocol;

namespace {

// How much of a name too long to be sent goes with its refusal.
constexpr std::size_t kTooLongNameHeadOfCommandLine = 200;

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

// An absolute host path: the start gives every name that has a Windows form in that form, so a
// host path left is one that has none (or came so from a host program).
bool IsHostPathOfCommandLine(const GString& text)
{
    return text.GetLength() > 0 && text[0] == '/';
}

// Every argument from `first` on as its own command: the command itself when the name fits its
// path field, otherwise (a long name, a host path) command 12 standing for it, which carries the
// name whole or, beyond what any path can be, its head to be refused.
void AddPathCommands(std::vector<P::Command>& out, std::uint32_t number, const GStringVector& args, std::size_t first)
{
    for (std::size_t i = first; i < args.size(); ++i) {
        const GString& name = args[i];
        if (FitsPath(name) && !IsHostPathOfCommandLine(name)) {
            out.push_back(PathCommand(number, name));
            continue;
        }
        P::Command command;
        command.number = P::kNamedFile;
        command.standsFor = number;
        const std::string text = name.c_str();
        if (text.size() < P::kLongNameField) {
            command.path = text;
            command.nameForm = IsHostPathOfCommandLine(name) ? P::NameForm::HostPath : P::NameForm::WindowsPath;
        } else {
            command.path = std::string(P::CutToField(text, kTooLongNameHeadOfCommandLine));
            command.nameForm = P::NameForm::TooLong;
        }
        out.push_back(command);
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

// The form the program takes a file name of a Linux start in: a name in Windows form with its
// drive stays as it is; a host name, relative to the current folder, becomes the Windows form of
// its absolute path, or stays the absolute host path when it has none (the receiver says why it
// cannot be opened); a name that is no host file and holds backslashes but no slash is a Windows
// path relative to the current folder. Never relative: a running instance has a current folder of
// its own.
std::string FileArgumentOfCommandLine(const std::string& arg)
{
    namespace fs = std::filesystem;
    if (arg.empty())
        return arg;
    const bool drive = arg.size() >= 2 && arg[1] == ':' &&
                       ((arg[0] >= 'A' && arg[0] <= 'Z') || (arg[0] >= 'a' && arg[0] <= 'z'));
    if (drive)
        return arg;
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::path(arg), error);
    if (error)
        return arg;
    const std::string host = absolute.lexically_normal().string();
    const std::string windows = lwplatform::FromHostPath(host);
    if (!windows.empty())
        return windows;
    struct stat st{};
    if (::lstat(host.c_str(), &st) != 0 && arg.find('\\') != std::string::npos && arg.find('/') == std::string::npos) {
        const std::string folder = lwplatform::FromHostPath(fs::current_path(error).string());
        if (!error && !folder.empty())
            return folder + (folder.back() == '\\' ? "" : "\\") + arg;
    }
    return host;
}

// Whether the arguments have the form their first one's switch takes (see CommandsForArguments).
bool SwitchFormFitsOfCommandLine(const std::string& first, std::size_t count)
{
    if (first == "-dvdlayoutbackground" || first == "-templateeditor")
        return count == 4;
    if (first == "-dvdlayout" || first == "-assi")
        return count == 3;
    if (first == "-skineditor" || first == "-p")
        return count >= 2;
    return true;
}

// Which arguments name files: by the switch of the first argument (see CommandsForArguments). A
// first argument spelled as a switch, without the form the switch takes, that names an existing
// file is that file: every argument is then a picture to open.
bool IsFileArgumentOfCommandLine(const std::vector<std::string>& args, std::size_t index)
{
    std::string first = args.empty() ? std::string() : args[0];
    std::transform(first.begin(), first.end(), first.begin(), [](unsigned char c) { return std::tolower(c); });
    struct stat st{};
    if (!SwitchFormFitsOfCommandLine(first, args.size()) && ::stat(args[0].c_str(), &st) == 0)
        return true;
    if (first == "-dvdlayoutbackground")
        return index == 1 || index == 2;
    if (first == "-dvdlayout")
        return index == 1;
    if (first == "-assi")
        return index == 2;
    if (first == "-templateeditor")
        return index == 3;
    if (first == "-skineditor" || first == "-p")
        return index >= 1;
    return true;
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

GStringVector ArgumentsFromHost(int argc, const char* const* argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    GStringVector out;
    // The installer's switch stands alone and is no file.
    if (args.size() == 1 && IsRegistrationSwitch(GString(args[0].c_str()))) {
        out.push_back(GString(args[0].c_str()));
        return out;
    }
    for (std::size_t i = 0; i < args.size(); ++i)
        out.push_back(GString((IsFileArgumentOfCommandLine(args, i) ? FileArgumentOfCommandLine(args[i]) : args[i]).c_str()));
    return out;
}

GString CommandLineFromArguments(int argc, const char* const* argv)
{
    std::string line;
    const GStringVector args = ArgumentsFromHost(argc, argv);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string arg = args[i].c_str();
        if (i > 0)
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

bool ForwardCommandLine(HWND window, const GStringVector& arguments)
{
    if (!window)
        return true;
    const std::vector<P::Command> commands = CommandsForArguments(arguments);
    // Arguments that make no command (a switch without what it needs) were not handed over.
    if (commands.empty() && !arguments.empty())
        return false;
    for (const P::Command& command : commands) {
        std::optional<std::vector<unsigned char>> payload = P::EncodeCommand(command);
        if (!payload)
            return false;
        COPYDATASTRUCT data{command.number, static_cast<DWORD>(payload->size()), payload->data()};
        DWORD_PTR answer = 0;
        // A receiver that did not take one command would keep the rest waiting as long; one that
        // refused it (busy with a dialog, a command it does not take) answers 0.
        if (!SendMessageTimeoutA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                                 kForwardTimeoutMs, &answer) ||
            answer == 0)
            return false;
    }
    return true;
}
