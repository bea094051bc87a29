// The layering check: reads every #include of the product's sources and fails, naming file and
// line, on an include into a folder that the layer order puts above the including one, into a
// folder the including one may not see, or into another folder's private header.
//
//   lw_layering_check <source root> <rules file>
//
// The rules file (cmake/layers.txt) says which folders there are and what each may include; its
// own comments describe its lines. Includes are resolved as the compiler does for ours: first
// beside the including file, then from the source root; anything else (system and generated
// headers) is not ours and not checked. Exit code 0 when every include keeps the order, 1 when
// one does not, 2 when the rules cannot be read.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Rules {
    std::vector<std::string> folders;                    // every folder named, longest first
    std::map<std::string, int> layer;                    // folder -> layer number (-1: apart)
    std::map<std::string, std::set<std::string>> extra;  // folder -> folders it may also include
    std::vector<std::string> privateSuffixes;            // headers only their own folder includes
};

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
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
            for (const std::string& f : left)
                rules.layer[f] = next;
            ++next;
        } else if ((kind == "apart" || kind == "also") && colon != words.end() && !left.empty()) {
            for (const std::string& f : left) {
                if (kind == "apart")
                    rules.layer[f] = -1;
                rules.extra[f].insert(right.begin(), right.end());
            }
        } else if (kind == "private" && colon == words.end() && left.size() == 1) {
            rules.privateSuffixes.push_back(left[0]);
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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: lw_layering_check <source root> <rules file>\n";
        return 2;
    }
    const fs::path root = fs::path(argv[1]).lexically_normal();
    Rules rules;
    std::string error;
    if (!ReadRules(argv[2], rules, error)) {
        std::cerr << (error.empty() ? std::string("no folders in the rules") : error) << "\n";
        return 2;
    }
    const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> faults;
    std::size_t checked = 0;
    std::set<std::string> tops;
    for (const std::string& f : rules.folders)
        tops.insert(f.substr(0, f.find('/')));
    for (const std::string& top : tops) {
        if (!fs::is_directory(root / top))
            continue;
        for (auto it = fs::recursive_directory_iterator(root / top); it != fs::recursive_directory_iterator(); ++it) {
            const fs::path& p = it->path();
            const std::string rel = Relative(root, p);
            if (it->is_directory())
                continue;
            const std::string ext = p.extension().string();
            if (ext != ".h" && ext != ".cpp" && ext != ".c" && ext != ".hpp" && ext != ".inc")
                continue;
            const std::string from = FolderOf(rules, rel);
            if (from.empty()) {
                faults.push_back(rel + ": the file's folder has no place in the layer order");
                continue;
            }
            ++checked;
            std::ifstream in(p);
            int number = 0;
            for (std::string line; std::getline(in, line);) {
                ++number;
                std::smatch m;
                if (!std::regex_search(line, m, includeLine))
                    continue;
                const std::string name = m[1];
                fs::path target = p.parent_path() / name;
                if (!fs::exists(target))
                    target = root / name;
                if (!fs::exists(target))
                    continue; // not ours: generated or from a library
                const std::string targetRel = Relative(root, target);
                const std::string to = FolderOf(rules, targetRel);
                const std::string where = rel + ":" + std::to_string(number) + ": includes \"" + name + "\": ";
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
        }
    }
    for (const std::string& f : faults)
        std::cout << f << "\n";
    std::cout << checked << " files checked, " << faults.size() << " includes against the layer order\n";
    return faults.empty() ? 0 : 1;
}
