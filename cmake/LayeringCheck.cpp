// The layering check: reads every #include of the product's sources and fails, naming file and
// line, on an include into a folder that the layer order puts above the including one, into a
// folder the including one may not see, or into another folder's private header. It reads every
// top-level folder of the source root: a source in a folder the rules do not name fails too. It
// also fails on the patterns that have one home (a file rename, a call of the platform's replacing
// write, π written as a number, a byte-order load or store) found in a source outside that home.
//
//   lw_layering_check <source root> <rules file>
//   lw_layering_check --readme <source root> <rules file> <README>
//
// The rules file (cmake/layers.txt) says which folders there are and what each may include; its
// own comments describe its lines. Quoted includes are resolved as the compiler does for ours:
// first beside the including file, then from the source root; includes in angle brackets from the
// source root only. Anything else (system and generated headers) is not ours and not checked.
// Folders whose names begin with a dot and build trees (a folder holding CMakeCache.txt, or
// CMakeFiles/ while CMake is still configuring it) are not sources. Exit code 0 when every include keeps the order, 1 when one does not, 2 when the rules
// cannot be read.
//
// With --readme it compares the README's layout with the tree instead: the folders of its table
// with the top-level folders and those the rules name, and its numbered layers with the rules'
// layer order, so that a folder added, moved or removed shows up as a difference.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <numbers>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// π as a number: a decimal literal of six or more significant digits whose value is π times or
// over a simple fraction (p / q with p and q up to 12, or 180: 2π, π/2, π/180, 1/π, 3/(5π) …), √π,
// √(2π), 1/√(2π) or π², to the precision it is written in (its last digit rounded or cut off).
// A longer literal that only begins like one (a part of π/2 split for exact arithmetic) is not.
bool WritesPiAsANumber(const std::string& line)
{
    constexpr double kPi = std::numbers::pi;
    static const std::vector<double> derived = [] {
        std::vector<double> values = {std::sqrt(kPi), std::sqrt(2 * kPi), 1 / std::sqrt(2 * kPi), kPi * kPi,
                                      kPi / 180, 180 / kPi};
        for (int p = 1; p <= 12; ++p)
            for (int q = 1; q <= 12; ++q) {
                values.push_back(kPi * p / q);
                values.push_back(p / (kPi * q));
            }
        return values;
    }();
    static const std::regex literal(R"((^|[^0-9A-Za-z_.'])((\d*)\.(\d*)([eE][+-]?\d+)?))");
    for (std::sregex_iterator it(line.begin(), line.end(), literal), end; it != end; ++it) {
        const std::string whole = (*it)[3].str() + (*it)[4].str();
        const std::size_t first = whole.find_first_not_of('0');
        if (first == std::string::npos || whole.size() - first < 6)
            continue;
        const double value = std::strtod((*it)[2].str().c_str(), nullptr);
        // One unit of the last digit written, not finer than the double holds.
        const int exponent = (*it)[5].matched ? std::atoi((*it)[5].str().c_str() + 1) : 0;
        const double unit = std::max(std::pow(10.0, exponent - static_cast<int>((*it)[4].length())), 4e-16 * value);
        for (const double v : derived)
            if (std::fabs(value - v) <= unit)
                return true;
    }
    return false;
}

// A pattern that must have one home: where it is found outside the folders and files its rule
// names, the check fails with the pattern's advice. A pattern may have a test of its own besides
// its expression (either finds it).
struct Pattern {
    const char* name;
    const char* regex;
    const char* advice;
    bool (*alsoFinds)(const std::string& line) = nullptr;
};

const Pattern kPatterns[] = {
    {"rename", R"(\b(rename|renameat2?|MoveFileEx[AW]?)\s*\()",
     "renames a file; a replacing write goes through the save-file stream (libs/GCL/GSaveFile.h), "
     "a move through MoveHostEntry"},
    // The platform's replacing write, called by the save-file stream for the product; only what
    // stands on the platform alone calls it itself.
    {"replace", R"(\b(ReplaceFileWithTemp|ReplaceHostFileWithTemp|WriteFileReplacing)\s*\()",
     "replaces a file through the platform's replacing write; use the save-file stream (libs/GCL/GSaveFile.h)"},
    // The C library's π and its parts by name, and π as a number (WritesPiAsANumber).
    {"pi", R"(\bM_(PI|PI_2|PI_4|1_PI|2_PI|2_SQRTPI)l?\b)", "writes π as a number; use std::numbers::pi (<numbers>)",
     &WritesPiAsANumber},
    // A function of its own, named for a byte order and width (PutU16LE, ReadBe32, U32BE ...), for a
    // byte order alone at the end of its name (PutLe, GetBE: the width a parameter), or for a width
    // after U or a verb of loading or storing at the end (Get32, PutResU16), whose first
    // parameter is bytes or a byte vector: a copy of a load or store. Stream functions
    // (WriteUInt32LE(GStream&, ...)), calls, and names that merely end in a width (Pixels32) are not
    // definitions of that form. An attribute ([[maybe_unused]]) may stand before the definition.
    {"byteorder",
     R"(^\s*(\[\[[^\]]*\]\]\s*)?((static|inline|constexpr)\s+)*[\w:<>*&]+\s+[\w:]*)"
     R"(((LE|BE|Le|Be)(Int)?(16|32|64)\w*|(16|32|64)(LE|BE|Le|Be)\w*|LE|BE|Le|Be|(U|Get|Put|Load|Store|Read|Write|Peek)(16|32|64))\s*\()"
     R"(\s*(const\s+)?((un)?signed\s+char|char|(std::)?u?int8_t|BYTE|quint8|uchar|std::vector\s*<[^>]*>)\s*[*&])",
     "defines a byte-order load or store of its own; use those of platform/ByteOrder.h"},
};

struct Rules {
    std::vector<std::string> folders;                    // every folder named, longest first
    std::vector<std::string> order;                      // the layers' folders in their order
    std::map<std::string, int> layer;                    // folder -> layer number (-1: apart)
    std::map<std::string, std::set<std::string>> extra;  // folder -> folders it may also include
    std::vector<std::string> privateSuffixes;            // headers only their own folder includes
    std::set<std::string> unchecked;                     // top-level folders that are not the product
    std::map<std::string, std::vector<std::string>> homes; // pattern -> folders and files it may be in
};

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

const Pattern* FindPattern(const std::string& name)
{
    for (const Pattern& p : kPatterns)
        if (name == p.name)
            return &p;
    return nullptr;
}

bool ReadRules(const fs::path& file, Rules& rules, std::string& error)
{
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    int next = 0;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        line = line.substr(0, line.find('#'));
        std::vector<std::string> words = Words(line);
        if (words.empty())
            continue;
        const std::string kind = words[0];
        words.erase(words.begin());
        const auto colon = std::find(words.begin(), words.end(), ":");
        const std::vector<std::string> left(words.begin(), colon);
        const std::vector<std::string> right(colon == words.end() ? colon : colon + 1, words.end());
        if (kind == "layer" && colon == words.end() && !left.empty()) {
            for (const std::string& f : left) {
                rules.layer[f] = next;
                rules.order.push_back(f);
            }
            ++next;
        } else if ((kind == "apart" || kind == "also") && colon != words.end() && !left.empty()) {
            for (const std::string& f : left) {
                if (kind == "apart")
                    rules.layer[f] = -1;
                rules.extra[f].insert(right.begin(), right.end());
            }
        } else if (kind == "private" && colon == words.end() && left.size() == 1) {
            rules.privateSuffixes.push_back(left[0]);
        } else if (kind == "unchecked" && colon == words.end() && !left.empty() &&
                   std::none_of(left.begin(), left.end(), [](const std::string& f) { return f.find('/') != f.npos; })) {
            rules.unchecked.insert(left.begin(), left.end());
        } else if (kind == "once" && colon != words.end() && left.size() == 1 && FindPattern(left[0])) {
            rules.homes[left[0]].insert(rules.homes[left[0]].end(), right.begin(), right.end());
        } else {
            error = file.string() + ":" + std::to_string(number) + ": not a rule";
            return false;
        }
    }
    for (const auto& [folder, unused] : rules.layer)
        rules.folders.push_back(folder);
    std::sort(rules.folders.begin(), rules.folders.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return !rules.folders.empty();
}

bool Under(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// The folder of the rules a file (path relative to the root, '/' separated) belongs to.
std::string FolderOf(const Rules& rules, const std::string& path)
{
    for (const std::string& f : rules.folders)
        if (Under(path, f))
            return f;
    return {};
}

bool IsPrivate(const Rules& rules, const std::string& path)
{
    for (const std::string& suffix : rules.privateSuffixes)
        if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    return false;
}

// Why `from` may not include `to` (both folders of the rules), empty when it may.
std::string Refusal(const Rules& rules, const std::string& from, const std::string& to)
{
    if (from == to)
        return {};
    const auto extra = rules.extra.find(from);
    if (extra != rules.extra.end() && extra->second.count(to))
        return {};
    const int a = rules.layer.at(from);
    const int b = rules.layer.at(to);
    if (a < 0)
        return from + " stands apart and includes only what its rule lists";
    if (b < 0)
        return to + " stands apart from the program's layers";
    if (b > a)
        return to + " is a higher layer than " + from;
    if (b == a)
        return to + " and " + from + " are side by side in one layer";
    return {};
}

std::string Relative(const fs::path& root, const fs::path& p)
{
    return p.lexically_normal().lexically_relative(root).generic_string();
}

bool IsSource(const fs::path& p)
{
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".c" || ext == ".hpp" || ext == ".inc";
}

// The top-level folders of the tree that hold sources or may: not hidden, not a build tree.
std::vector<std::string> TopFolders(const fs::path& root)
{
    std::vector<std::string> tops;
    for (const fs::directory_entry& e : fs::directory_iterator(root)) {
        const std::string name = e.path().filename().string();
        if (!e.is_directory() || name.empty() || name[0] == '.' || fs::exists(e.path() / "CMakeCache.txt") ||
            fs::is_directory(e.path() / "CMakeFiles"))
            continue;
        tops.push_back(name);
    }
    std::sort(tops.begin(), tops.end());
    return tops;
}

// The source's text with comments and the insides of string and character literals blanked out
// (line ends kept), so that patterns are looked for in code only.
std::string CodeOnly(const std::string& text)
{
    std::string out = text;
    enum class State { Code, Line, Block, String, Char, Raw } state = State::Code;
    std::string rawEnd;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        switch (state) {
        case State::Code:
            if (c == '/' && next == '/') {
                state = State::Line;
                out[i] = ' ';
            } else if (c == '/' && next == '*') {
                state = State::Block;
                out[i] = out[i + 1] = ' ';
                ++i;
            } else if (c == '"' && i > 0 && text[i - 1] == 'R') {
                const std::size_t open = text.find('(', i);
                if (open == std::string::npos || open - i > 17)
                    break;
                rawEnd = ")" + text.substr(i + 1, open - i - 1) + "\"";
                state = State::Raw;
                i = open;
            } else if (c == '"') {
                state = State::String;
            } else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1])))) {
                state = State::Char; // not a digit separator
            }
            break;
        case State::Line:
            if (c == '\n')
                state = State::Code;
            else
                out[i] = ' ';
            break;
        case State::Block:
            if (c == '*' && next == '/') {
                out[i] = out[i + 1] = ' ';
                ++i;
                state = State::Code;
            } else if (c != '\n') {
                out[i] = ' ';
            }
            break;
        case State::String:
        case State::Char:
            if (c == '\\' && next != '\n' && next != '\0') {
                out[i] = out[i + 1] = ' ';
                ++i;
            } else if ((state == State::String && c == '"') || (state == State::Char && c == '\'') || c == '\n') {
                state = State::Code;
            } else {
                out[i] = ' ';
            }
            break;
        case State::Raw:
            if (text.compare(i, rawEnd.size(), rawEnd) == 0) {
                i += rawEnd.size() - 1;
                state = State::Code;
            } else if (c != '\n') {
                out[i] = ' ';
            }
            break;
        }
    }
    return out;
}

bool InHome(const std::vector<std::string>& homes, const std::string& rel)
{
    return std::any_of(homes.begin(), homes.end(),
                       [&](const std::string& h) { return rel == h || Under(rel, h); });
}

// The include and pattern faults of one source of the product.
void CheckSource(const fs::path& root, const Rules& rules, const fs::path& p, const std::string& rel,
                 const std::string& from, std::vector<std::string>& faults)
{
    static const std::regex includeLine(R"re(^\s*#\s*include\s*(["<])([^">]+)[">])re");
    std::ifstream in(p, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        std::smatch m;
        if (!std::regex_search(line, m, includeLine))
            continue;
        const bool angled = m[1] == "<";
        const std::string name = m[2];
        fs::path target = p.parent_path() / name;
        if (angled || !fs::exists(target))
            target = root / name;
        if (!fs::is_regular_file(target))
            continue; // not ours: generated or from a library
        const std::string targetRel = Relative(root, target);
        const std::string to = FolderOf(rules, targetRel);
        const std::string where = rel + ":" + std::to_string(number) + ": includes " + (angled ? "<" : "\"") + name +
                                  (angled ? ">" : "\"") + ": ";
        if (to.empty()) {
            faults.push_back(where + "not a header of any layer");
            continue;
        }
        if (to != from && IsPrivate(rules, targetRel)) {
            faults.push_back(where + "a private header of " + to);
            continue;
        }
        const std::string why = Refusal(rules, from, to);
        if (!why.empty())
            faults.push_back(where + why);
    }
    const std::string code = CodeOnly(text);
    for (const auto& [name, homes] : rules.homes) {
        if (InHome(homes, rel))
            continue;
        const Pattern& pattern = *FindPattern(name);
        const std::regex re(pattern.regex);
        std::istringstream codeLines(code);
        number = 0;
        for (std::string line; std::getline(codeLines, line);) {
            ++number;
            if (std::regex_search(line, re) || (pattern.alsoFinds && pattern.alsoFinds(line)))
                faults.push_back(rel + ":" + std::to_string(number) + ": " + pattern.advice);
        }
    }
}

int CheckTree(const fs::path& root, const Rules& rules)
{
    std::vector<std::string> faults;
    std::size_t checked = 0;
    std::set<std::string> named;
    for (const std::string& f : rules.folders)
        named.insert(f.substr(0, f.find('/')));
    for (const fs::directory_entry& e : fs::directory_iterator(root))
        if (e.is_regular_file() && IsSource(e.path()))
            faults.push_back(Relative(root, e.path()) + ": a source outside the folders of cmake/layers.txt");
    for (const std::string& top : TopFolders(root)) {
        if (rules.unchecked.count(top))
            continue;
        const bool known = named.count(top) != 0;
        for (auto it = fs::recursive_directory_iterator(root / top); it != fs::recursive_directory_iterator(); ++it) {
            const fs::path& p = it->path();
            if (it->is_directory() || !IsSource(p))
                continue;
            const std::string rel = Relative(root, p);
            if (!known) {
                faults.push_back(rel + ": the folder " + top +
                                 "/ has no place in cmake/layers.txt (give it a layer, or say it is not the product)");
                continue;
            }
            const std::string from = FolderOf(rules, rel);
            if (from.empty()) {
                faults.push_back(rel + ": the file's folder has no place in the layer order");
                continue;
            }
            ++checked;
            CheckSource(root, rules, p, rel, from, faults);
        }
    }
    for (const std::string& f : faults)
        std::cout << f << "\n";
    std::cout << checked << " files checked, " << faults.size() << " faults against the layer order\n";
    return faults.empty() ? 0 : 1;
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string s;
    for (const std::string& n : names)
        s += (s.empty() ? "" : " ") + n;
    return s;
}

// The backticked names of a piece of README text that are folders ("name/"), without the slash.
std::vector<std::string> FolderNames(const std::string& text)
{
    static const std::regex folder(R"(`([A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)*)/`)");
    std::vector<std::string> names;
    for (std::sregex_iterator it(text.begin(), text.end(), folder), end; it != end; ++it)
        names.push_back((*it)[1]);
    return names;
}

int CheckReadme(const fs::path& root, const Rules& rules, const fs::path& readme)
{
    std::ifstream in(readme);
    if (!in) {
        std::cerr << "cannot read " << readme.string() << "\n";
        return 2;
    }
    // The layout section: its numbered layers (the folders before the first ": " of an item's
    // first line) and its table (the folders of a row's first cell).
    bool inLayout = false;
    std::vector<std::string> numbered;
    std::set<std::string> table;
    static const std::regex item(R"(^\d+\. (.*)$)");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) {
            inLayout = line == "## Layout";
            continue;
        }
        if (!inLayout)
            continue;
        std::smatch m;
        if (std::regex_match(line, m, item)) {
            const std::string head = m[1].str().substr(0, m[1].str().find("`: "));
            for (const std::string& f : FolderNames(head + "`"))
                numbered.push_back(f);
        } else if (line.rfind("| `", 0) == 0) {
            const std::string cell = line.substr(1, line.find('|', 1) - 1);
            for (const std::string& f : FolderNames(cell))
                table.insert(f);
        }
    }
    std::vector<std::string> faults;
    const std::vector<std::string> tops = TopFolders(root);
    const std::set<std::string> disk(tops.begin(), tops.end());
    std::set<std::string> ruled(rules.unchecked.begin(), rules.unchecked.end());
    for (const auto& [folder, unused] : rules.layer)
        ruled.insert(folder.substr(0, folder.find('/')));
    for (const std::string& f : table)
        if (!disk.count(f))
            faults.push_back("the README's table names " + f + "/, which is not a top-level folder");
    for (const std::string& f : disk) {
        if (!table.count(f))
            faults.push_back(f + "/ is missing from the README's table");
        if (!ruled.count(f))
            faults.push_back(f + "/ has no place in cmake/layers.txt");
    }
    for (const auto& [folder, unused] : rules.layer)
        if (!fs::is_directory(root / folder))
            faults.push_back("cmake/layers.txt names " + folder + "/, which is not a folder");
    for (const std::string& f : rules.unchecked)
        if (!disk.count(f))
            faults.push_back("cmake/layers.txt names " + f + "/, which is not a top-level folder");
    if (numbered != rules.order)
        faults.push_back("the README's layers (" + Joined(numbered) + ") are not those of cmake/layers.txt (" +
                         Joined(rules.order) + ")");
    for (const std::string& f : faults)
        std::cout << f << "\n";
    std::cout << table.size() << " folders in the README's table, " << faults.size() << " differences\n";
    return faults.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const bool readme = argc == 5 && std::string(argv[1]) == "--readme";
    if (argc != 3 && !readme) {
        std::cerr << "usage: lw_layering_check <source root> <rules file>\n"
                     "       lw_layering_check --readme <source root> <rules file> <README>\n";
        return 2;
    }
    const int first = readme ? 2 : 1;
    const fs::path root = fs::path(argv[first]).lexically_normal();
    Rules rules;
    std::string error;
    if (!ReadRules(argv[first + 1], rules, error)) {
        std::cerr << (error.empty() ? std::string("no folders in the rules") : error) << "\n";
        return 2;
    }
    return readme ? CheckReadme(root, rules, argv[4]) : CheckTree(root, rules);
}
