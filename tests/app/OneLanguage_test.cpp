// The program speaks Dutch: every text of its string table, of the window system's own dialogs, of
// the tutor's page templates and of the help pages is checked word by word (OneLanguageCheck.h).
// The captions the forms set in their own code are checked by the form sweep
// (FormGeometrySweep_test.cpp), which opens them all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/WinDialogTexts.h"
#include "resources/ProgramResources.h"
#include "tests/app/OneLanguageCheck.h"
#include "tests/support/OutsideTools.h"

namespace {


// What the help pages add: key names as the keys bear them and the picture formats' own names.
const std::vector<std::string> kKeptInHelp = {
    "Page Up", "Page Down", "Up", "Down", "Control",
    "Amiga Interchange Format", "Photo CD", "Well Image", "Portable Network Graphics",
    "Tagged Image File Format", "Paintbrush", "jpeg", "tiff",
};

// The tutor's texture name in brackets after its Dutch one.
const std::vector<std::string> kKeptInTutor = {"(relief)", "'Control'"};

std::string OneLanguageUnescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char c = text[++i];
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Latin-1 codes equal the first 256 Unicode code points, so a byte from 0x80 up becomes exactly
// two UTF-8 bytes: 0xEB (e with diaeresis) gives 0xC0 | 3 = 0xC3 and 0x80 | 0x2B = 0xAB.
std::string OneLanguageLatin1ToUtf8(const std::string& text)
{
    std::string out;
    // The loop variable must be unsigned: with a signed char the bytes from 0x80 up would be
    // negative and pass the ASCII test below.
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Reads the bytes unchanged, without line-end or encoding conversion. A file that cannot be opened
// gives an empty string, not an error.
std::string OneLanguageReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the listed entities by UTF-8 text; an entity outside the list stays as written. The
// arrow becomes a space because it separates words and has no letters to check.
std::string OneLanguageUnentity(std::string text)
{
    const std::pair<const char*, const char*> entities[] = {
        {"&nbsp;", " "}, {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"},
        {"&euml;", "\xC3\xAB"}, {"&eacute;", "\xC3\xA9"}, {"&iuml;", "\xC3\xAF"}, {"&ouml;", "\xC3\xB6"},
        {"&uuml;", "\xC3\xBC"}, {"&egrave;", "\xC3\xA8"}, {"&rarr;", " "}, {"&hellip;", "..."},
    };
    for (const auto& [entity, character] : entities) {
        // The search resumes at the place just replaced. It still ends, because each replacement
        // is shorter than its entity.
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at))
            text.replace(at, std::string(entity).size(), character);
    }
    return text;
}

class OneLanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LW_REQUIRE_OUTSIDE(check.Ready(), "the Dutch and English word lists (wdutch, wamerican, wbritish)");
    }

    // Adds one line to `report` for a text with English words.
    void Check(const std::string& where, const std::string& text, const std::vector<std::string>& kept,
               std::string& report) const
    {
        // A text without English words leaves the report untouched, so an empty report at the end
        // of a test means that no text failed.
        const std::vector<std::string> english = check.EnglishWords(text, kept);
        if (english.empty())
            return;
        // Failures are gathered instead of asserted one by one, so a single run lists the
        // offending texts together. The quoted text is cut at 80 bytes; the words after it come
        // from the whole text.
        report += "\n  " + where + ": \"" + text.substr(0, 80) + "\" (";
        for (std::size_t i = 0; i < english.size(); ++i)
            report += (i ? ", " : "") + english[i];
        report += ")";
    }

    OneLanguageCheck check;
};

TEST_F(OneLanguageTest, TheCheckTellsEnglishFromDutch)
{
    // One English word is enough to fail a text, as "Nieuwe directory" shows. Abbreviations, file
    // patterns, format marks such as %s and letters outside ASCII must not count as English.
    const struct {
        const char* text;
        bool dutch;
    } cases[] = {
        {"Sluiten", true},
        {"Close", false},
        {"Annuleren", true},
        {"Cancel", false},
        {"Opslaan als...", true},
        {"Save As...", false},
        {"Helderheid/contrast", true},
        {"Brightness/contrast", false},
        {"Kan map %s niet aanmaken!", true},
        {"Nieuwe directory", false},
        {"JPEG-afbeelding (*.jpg)", true},
        {"RGB<->GBR", true},
        {"Schermafbeeldingsmodus be\xC3\xABindigen", true},
        {"Open the file", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(check.EnglishWords(c.text).empty(), c.dutch) << c.text;
    // A kept fragment is taken out before the words are looked at, and nothing else is.
    EXPECT_TRUE(check.EnglishWords("Sequence hernoemen", OneLanguageKeptTexts()).empty());
    // The kept fragment does not excuse its neighbour: "rename" must still be found.
    EXPECT_FALSE(check.EnglishWords("Sequence rename", OneLanguageKeptTexts()).empty());
}

TEST_F(OneLanguageTest, EveryTextOfTheStringTableIsDutch)
{
    std::size_t size = 0;
    const char* table = lwres::ProgramStringTableText(size);
    // The string is built from pointer and size, so the table needs no terminating zero.
    std::istringstream lines(std::string(table, size));
    std::string report;
    int texts = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        // The key stands before the first tab and the text after it. A line without a tab holds no
        // text and is not counted.
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        ++texts;
        Check("string " + line.substr(0, tab), OneLanguageUnescape(line.substr(tab + 1)), OneLanguageKeptTexts(), report);
    }
    // Guards against a pass on nothing: an empty or wrongly split table would also leave the
    // report empty.
    EXPECT_GT(texts, 1000);
    EXPECT_TRUE(report.empty()) << "texts not in Dutch:" << report;
}

TEST_F(OneLanguageTest, TheWindowSystemsOwnDialogsSpeakDutch)
{
    std::string report;
    // Count closes the enumeration, so a dialog text added before it is checked without a change
    // here. No kept fragments are allowed for these texts.
    for (int i = 0; i < static_cast<int>(lwplatform::DialogText::Count); ++i)
        Check("dialog text " + std::to_string(i), lwplatform::DialogTextIn(static_cast<lwplatform::DialogText>(i), true),
              {}, report);
    EXPECT_TRUE(report.empty()) << "texts not in Dutch:" << report;
}

TEST_F(OneLanguageTest, TheTutorsPagesAndTheHelpPagesAreDutch)
{
    std::string report;
    int files = 0;
    const char* root = std::getenv("LW_SOURCE_DIR");
    // Must come before the path is built, since a path cannot be made from a null pointer.
    ASSERT_NE(root, nullptr);
    const std::filesystem::path source(root);
    // The tutor's templates: Latin-1 XML, the texts in their attributes.
    static const std::regex attribute(R"re(\b(caption|hint|text|items)="([^"]*)")re");
    for (const auto& entry : std::filesystem::directory_iterator(source / "resources" / "tutor")) {
        // The converted text needs a name of its own: the regex iterator below points into it for
        // the whole loop.
        const std::string xml = OneLanguageLatin1ToUtf8(OneLanguageReadFile(entry.path()));
        ++files;
        // Group 1 is the attribute's name and group 2 its value, which is what gets checked.
        for (std::sregex_iterator it(xml.begin(), xml.end(), attribute), end; it != end; ++it) {
            std::vector<std::string> kept = OneLanguageKeptTexts();
            kept.insert(kept.end(), kKeptInTutor.begin(), kKeptInTutor.end());
            Check(entry.path().filename().string(), OneLanguageUnentity((*it)[2].str()), kept, report);
        }
    }
    // The help pages, as the help viewer shows them: their text without the markup.
    static const std::regex markup(R"(<script[\s\S]*?</script>|<style[\s\S]*?</style>|<[^>]*>)");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source / "resources" / "help")) {
        if (entry.path().extension() != ".htm")
            continue;
        ++files;
        const std::string page = OneLanguageReadFile(entry.path());
        std::vector<std::string> kept = OneLanguageKeptTexts();
        kept.insert(kept.end(), kKeptInHelp.begin(), kKeptInHelp.end());
        // Markup turns into line breaks, so "Klik <b>Sluiten</b>" is checked as "Klik " and
        // "Sluiten". Script and style blocks go with their contents because their patterns come
        // before the one for plain tags. Entities are decoded afterwards; earlier, a decoded &lt;
        // could be taken for the start of a tag.
        std::istringstream lines(OneLanguageUnentity(std::regex_replace(page, markup, "\n")));
        for (std::string line; std::getline(lines, line);)
            Check(entry.path().filename().string(), line, kept, report);
    }
    // Counts tutor and help files together, so that missing or empty folders cannot pass as Dutch.
    EXPECT_GT(files, 70);
    EXPECT_TRUE(report.empty()) << "texts not in Dutch:" << report;
}

} // namespace
