// Whether a text the program shows is Dutch: each word is looked up in the system's Dutch and
// English word lists (Debian's wdutch, wamerican and wbritish). A word is English when the
// English lists hold it and the Dutch one does not, or when it is one of the English words of a
// user interface that the Dutch list carries as loans but a Dutch program never shows ("Close",
// "Cancel", "Save" …). Words in capitals (RGB, JPEG), numbers, format directives and addresses
// are passed over. Texts the program keeps in another language on purpose are named in the
// callers' lists, each with its reason, and taken out before the words are looked at.
#pragma once

#include <cctype>
#include <fstream>
#include <regex>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Texts the program shows in the form they have always had, though not Dutch words, with why.
[[maybe_unused]] const std::vector<std::string>& OneLanguageKeptTexts()
{
    static const std::vector<std::string> kept = {
        // The news centre, its button and its command, named as the news host names them.
        "News Center", "\"News\"", "News Actualiseren",
        "De-interlace",            // the video effect's name, in the effect menus, scripts and help alike
        "Modulo",                  // the arithmetic term for the edge treatment
        "DVD-layout",              // the print template named after the case insert it prints
        "LZW-Compression",         // the GIF option named as the format names its coding
        "Sequence hernoemen",      // the browser's renaming command, named so in menus, help and scripts
        "Rods",                    // the painterly texture's name, stored in saved presets
        "Setup...",                // the print layout's button for the system's printer set-up
    };
    return kept;
}

class OneLanguageCheck {
public:
    OneLanguageCheck()
    {
        m_ready = Read("/usr/share/dict/dutch", m_dutch) && Read("/usr/share/dict/american-english", m_english) &&
                  Read("/usr/share/dict/british-english", m_english);
    }
    // False when a word list is missing (the packages are not installed).
    bool Ready() const { return m_ready; }

    // The English words of `text` (UTF-8) once the kept fragments are taken out.
    std::vector<std::string> EnglishWords(std::string text, const std::vector<std::string>& kept = {}) const
    {
        for (const std::string& fragment : kept) {
            for (std::size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at))
                text.replace(at, fragment.size(), " ");
        }
        // Addresses, file patterns and printf directives are no words.
        static const std::regex notWords(R"(\w+://\S*|mailto:\S*|\S+@\S+|\*\.\w+|%[-+ 0#]*[0-9]*(\.[0-9]+)?[a-zA-Z]|\\[nrt])");
        text = std::regex_replace(text, notWords, " ");
        std::vector<std::string> english;
        std::string word;
        bool digits = false;
        const auto flush = [&] {
            if (!digits && word.size() >= 2 && IsEnglish(word))
                english.push_back(word);
            word.clear();
            digits = false;
        };
        for (char c : text) {
            const auto u = static_cast<unsigned char>(c);
            if (std::isalpha(u) || u >= 0x80) {
                word += c;
            } else if (std::isdigit(u) && !word.empty()) {
                word += c;
                digits = true;
            } else {
                flush();
            }
        }
        flush();
        return english;
    }

private:
    static bool Read(const char* path, std::unordered_set<std::string>& words)
    {
        std::ifstream in(path);
        if (!in)
            return false;
        for (std::string line; std::getline(in, line);)
            words.insert(Lower(line));
        return true;
    }
    static std::string Lower(std::string word)
    {
        for (char& c : word)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return word;
    }
    bool IsEnglish(const std::string& word) const
    {
        bool capitals = true;
        for (char c : word)
            capitals = capitals && !std::islower(static_cast<unsigned char>(c));
        if (capitals)
            return false;
        // The user interface's English words that the Dutch list holds as loans.
        static const std::unordered_set<std::string> loans = {
            "all",    "and",     "are",    "at",      "back",   "black",  "blue",     "browse",  "cancel",
            "cannot", "close",   "color",  "colour",  "could",  "default", "delete",  "directory",
            "directories", "does", "down", "edit",    "exit",   "file",   "files",    "finish",  "folder",
            "for",    "from",    "gray",   "green",   "grey",   "have",   "image",    "images",  "invert",
            "more",   "move",    "must",   "name",    "none",   "not",    "paste",    "picture", "pictures",
            "please", "preview", "save",   "select",  "settings", "should", "show",   "that",    "the",
            "this",   "to",      "tools",  "try",     "up",     "view",   "white",    "will",    "with",
            "would",  "yes",     "you",    "your",
        };
        const std::string lower = Lower(word);
        return loans.count(lower) || (m_english.count(lower) && !m_dutch.count(lower));
    }

    std::unordered_set<std::string> m_dutch;
    std::unordered_set<std::string> m_english;
    bool m_ready = false;
};

} // namespace
