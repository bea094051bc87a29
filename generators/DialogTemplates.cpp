// Turns the dialog sources under resources/dialogs into dialog templates (the binary form of
// platform/win32/WinDialogTemplate.h) and writes them as a C++ source of lwres::EmbeddedResource
// records (resources/ProgramResources.h), registered as RT_DIALOG resources of the program.
// Usage: DialogTemplates <output.cpp> [--symbol <name>] <source.dlg>...
// --symbol names the table and its count (default kProgramDialogs, kProgramDialogCount), so that a
// second set of dialogs (the news host library's) gets a table of its own.
//
// Source format, one statement a line; "#" starts a comment line, empty lines are skipped:
//   dialog <name>               starts a dialog (its resource name)
//   language <number>           its language (default 0, neutral)
//   style <styles>              styles: names of WS_, DS_, BS_ and SS_ styles and numbers (decimal
//                               or 0x…)
//   exstyle <styles>            joined by "|" without spaces
//   rect <x> <y> <cx> <cy>      in dialog units
//   font <points> <face>        the face is the rest of the line (adds DS_SETFONT)
//   caption <text>              the rest of the line
//   class <name>                the dialog's own window class
//   control <class> <id> <x> <y> <cx> <cy> <styles> "<text>"
//   end                         ends the dialog
#include "platform/win32/WinControlMessages.h"
#include "platform/win32/WinDialogTemplate.h"
#include "platform/win32/WinUser.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::map<std::string, DWORD>& StyleNames()
{
    static const std::map<std::string, DWORD> names = {
        {"WS_OVERLAPPED", WS_OVERLAPPED}, {"WS_POPUP", WS_POPUP}, {"WS_CHILD", WS_CHILD},
        {"WS_VISIBLE", WS_VISIBLE}, {"WS_DISABLED", WS_DISABLED}, {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS},
        {"WS_CLIPCHILDREN", WS_CLIPCHILDREN}, {"WS_CAPTION", WS_CAPTION}, {"WS_BORDER", WS_BORDER},
        {"WS_DLGFRAME", WS_DLGFRAME}, {"WS_VSCROLL", WS_VSCROLL}, {"WS_HSCROLL", WS_HSCROLL},
        {"WS_SYSMENU", WS_SYSMENU}, {"WS_THICKFRAME", WS_THICKFRAME}, {"WS_GROUP", WS_GROUP},
        {"WS_TABSTOP", WS_TABSTOP}, {"WS_EX_CONTROLPARENT", WS_EX_CONTROLPARENT},
        {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE}, {"WS_EX_STATICEDGE", WS_EX_STATICEDGE},
        {"DS_ABSALIGN", DS_ABSALIGN}, {"DS_SYSMODAL", DS_SYSMODAL}, {"DS_3DLOOK", DS_3DLOOK},
        {"DS_FIXEDSYS", DS_FIXEDSYS}, {"DS_NOFAILCREATE", DS_NOFAILCREATE}, {"DS_SETFONT", DS_SETFONT},
        {"DS_MODALFRAME", DS_MODALFRAME}, {"DS_CONTROL", DS_CONTROL}, {"DS_CENTER", DS_CENTER},
        {"BS_PUSHBUTTON", BS_PUSHBUTTON}, {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
        {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX}, {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
        {"BS_GROUPBOX", BS_GROUPBOX}, {"SS_LEFT", SS_LEFT}, {"SS_CENTER", SS_CENTER}, {"SS_RIGHT", SS_RIGHT},
    };
    return names;
}

struct Failure {
    std::string message;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what)
{
    throw Failure{where + ": " + what};
}

long Number(const std::string& text, const std::string& where)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end)
        Fail(where, "not a number: " + text);
    return value;
}

DWORD Styles(const std::string& text, const std::string& where)
{
    DWORD value = 0;
    std::stringstream parts(text);
    for (std::string part; std::getline(parts, part, '|');) {
        const auto named = StyleNames().find(part);
        value |= named != StyleNames().end() ? named->second : static_cast<DWORD>(Number(part, where));
    }
    return value;
}

short Unit(const std::string& text, const std::string& where)
{
    const long value = Number(text, where);
    if (value < -32768 || value > 32767)
        Fail(where, "beyond a dialog unit: " + text);
    return static_cast<short>(value);
}

std::string RestOf(std::istringstream& in)
{
    std::string rest;
    std::getline(in, rest);
    const std::size_t start = rest.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : rest.substr(start);
}

// The text between the quotes that end a control line.
std::string Quoted(const std::string& rest, const std::string& where)
{
    const std::size_t first = rest.find('"');
    const std::size_t last = rest.rfind('"');
    if (first == std::string::npos || last == first)
        Fail(where, "the control's text needs quotes");
    return rest.substr(first + 1, last - first - 1);
}

struct Dialog {
    std::string name;
    WORD language = 0;
    lwplatform::DialogDescription description;
};

lwplatform::DialogItemDescription Control(std::istringstream& in, const std::string& where)
{
    lwplatform::DialogItemDescription item;
    std::string id, x, y, cx, cy, styles;
    if (!(in >> item.className >> id >> x >> y >> cx >> cy >> styles))
        Fail(where, "control needs class, id, x, y, cx, cy and styles");
    item.id = static_cast<WORD>(Number(id, where));
    item.x = Unit(x, where);
    item.y = Unit(y, where);
    item.cx = Unit(cx, where);
    item.cy = Unit(cy, where);
    item.style = Styles(styles, where) | WS_CHILD;
    item.text = Quoted(RestOf(in), where);
    return item;
}

std::vector<Dialog> ReadSource(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        Fail(path, "cannot be read");
    std::vector<Dialog> dialogs;
    Dialog* open = nullptr;
    int lineNumber = 0;
    for (std::string line; std::getline(file, line);) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string where = path + ":" + std::to_string(lineNumber);
        std::istringstream in(line);
        std::string keyword;
        if (!(in >> keyword) || keyword[0] == '#')
            continue;
        if (keyword == "dialog") {
            if (open)
                Fail(where, "dialog inside a dialog");
            dialogs.emplace_back();
            open = &dialogs.back();
            if (!(in >> open->name))
                Fail(where, "dialog needs a name");
            continue;
        }
        if (!open)
            Fail(where, keyword + " outside a dialog");
        lwplatform::DialogDescription& d = open->description;
        std::string a, b, c, e;
        if (keyword == "end") {
            open = nullptr;
        } else if (keyword == "language" && in >> a) {
            open->language = static_cast<WORD>(Number(a, where));
        } else if (keyword == "style" && in >> a) {
            d.style |= Styles(a, where);
        } else if (keyword == "exstyle" && in >> a) {
            d.exStyle = Styles(a, where);
        } else if (keyword == "rect" && in >> a >> b >> c >> e) {
            d.x = Unit(a, where);
            d.y = Unit(b, where);
            d.cx = Unit(c, where);
            d.cy = Unit(e, where);
        } else if (keyword == "font" && in >> a) {
            d.pointSize = static_cast<WORD>(Number(a, where));
            d.face = RestOf(in);
            d.style |= DS_SETFONT;
        } else if (keyword == "caption") {
            d.title = RestOf(in);
        } else if (keyword == "class" && in >> a) {
            d.className = a;
        } else if (keyword == "control") {
            d.items.push_back(Control(in, where));
        } else {
            Fail(where, "unknown or incomplete statement: " + keyword);
        }
    }
    if (open)
        Fail(path, "dialog " + open->name + " has no end");
    return dialogs;
}

std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output.cpp> <source.dlg>...\n", argv[0]);
        return 2;
    }
    std::vector<Dialog> dialogs;
    std::string symbol = "kProgramDialogs";
    std::string countSymbol = "kProgramDialogCount";
    int first = 2;
    if (argc > 3 && std::string(argv[2]) == "--symbol") {
        symbol = argv[3];
        countSymbol = symbol + "Count";
        first = 4;
    }
    try {
        for (int i = first; i < argc; ++i)
            for (Dialog& d : ReadSource(argv[i]))
                dialogs.push_back(std::move(d));
    } catch (const Failure& failure) {
        std::cerr << failure.message << "\n";
        return 1;
    }
    std::ostringstream out;
    out << "// Generated by generators/DialogTemplates.cpp from resources/dialogs; do not edit.\n"
           "#include \"resources/ProgramResources.h\"\n\n"
           "namespace lwres {\n"
           "namespace {\n";
    for (std::size_t i = 0; i < dialogs.size(); ++i) {
        const std::vector<BYTE> bytes = lwplatform::BuildDialogTemplate(dialogs[i].description);
        out << "const unsigned char kDialog" << i << "[] = {";
        for (std::size_t b = 0; b < bytes.size(); ++b)
            out << (b % 16 ? " " : "\n    ") << static_cast<unsigned>(bytes[b]) << ",";
        out << "\n};\n";
    }
    out << "} // namespace\n\n"
        << "extern const EmbeddedResource " << symbol << "[];\n"
        << "extern const std::size_t " << countSymbol << ";\n"
        << "const EmbeddedResource " << symbol << "[] = {\n";
    for (std::size_t i = 0; i < dialogs.size(); ++i)
        out << "    {\"" << Escaped(dialogs[i].name) << "\", " << dialogs[i].language << ", kDialog" << i
            << ", sizeof kDialog" << i << "},\n";
    if (dialogs.empty())
        out << "    {nullptr, 0, nullptr, 0},\n";
    out << "};\n"
        << "const std::size_t " << countSymbol << " = " << dialogs.size() << ";\n} // namespace lwres\n";
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << out.str();
    return file.good() ? 0 : 1;
}
