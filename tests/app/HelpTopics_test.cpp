// The help pages as the build puts them into the program folder, and the table of the pages the
// program's windows and effects open: every row names a page that exists and a place on it, every
// link of a page leads to a page and a place that exist, every page can be reached from the
// contents and leads back to it, and every page is a Dutch page with a title.
#include "app/HelpTopics.h"
#include "effects/EffectTable.h"
#include "libs/GCL/GResource.h"
#include "resources/ProgramResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::filesystem::path HelpFolderOfTopics()
{
    return (std::filesystem::path(__FILE__).parent_path() / "../../resources/help/vm").lexically_normal();
}

struct HelpPageOfTopics {
    std::string text;
    std::set<std::string> anchors;
    std::vector<std::string> links; // the links to pages of the help, as written
};

// Every page of the help folder by its file name.
const std::map<std::string, HelpPageOfTopics>& HelpPagesOfTopics()
{
    static const std::map<std::string, HelpPageOfTopics> pages = [] {
        std::map<std::string, HelpPageOfTopics> read;
        for (const auto& entry : std::filesystem::directory_iterator(HelpFolderOfTopics())) {
            if (entry.path().extension() != ".htm")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            HelpPageOfTopics page;
            page.text = text.str();
            static const std::regex anchor(R"re(<a name="([^"]+)")re");
            static const std::regex link(R"re(href="([^"]*)")re");
            for (std::sregex_iterator it(page.text.begin(), page.text.end(), anchor), end; it != end; ++it)
                page.anchors.insert((*it)[1]);
            for (std::sregex_iterator it(page.text.begin(), page.text.end(), link), end; it != end; ++it)
                page.links.push_back((*it)[1]);
            read[entry.path().filename().string()] = std::move(page);
        }
        return read;
    }();
    return pages;
}

// What is wrong with a place "page.htm#anchor" (a bare "#anchor" on the page `from`); empty when
// the page exists and has the anchor.
std::string MissingPlaceOfTopics(const std::string& place, const std::string& from = std::string())
{
    const std::size_t hash = place.find('#');
    std::string page = place.substr(0, hash);
    if (page.empty())
        page = from;
    const auto found = HelpPagesOfTopics().find(page);
    if (found == HelpPagesOfTopics().end())
        return "no page " + page;
    if (hash != std::string::npos && !found->second.anchors.contains(place.substr(hash + 1)))
        return page + " has no place " + place.substr(hash + 1);
    return std::string();
}

class HelpTopicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lwres::RegisterProgramResources());
        ASSERT_FALSE(HelpPagesOfTopics().empty()) << HelpFolderOfTopics();
    }
};

TEST_F(HelpTopicsTest, EveryWindowNamesAPlaceOfAPageThatExists)
{
    for (const LW::WindowHelpTopic& row : LW::WindowHelpTopics()) {
        SCOPED_TRACE(std::string(row.windowClass) + " " + row.page);
        EXPECT_EQ(MissingPlaceOfTopics(row.page), "");
        if (row.title != 0) {
            EXPECT_FALSE(LoadGStr(row.title).IsEmpty()) << "no text " << row.title;
        }
    }
    EXPECT_EQ(MissingPlaceOfTopics(LW::kHelpContentsPage), "");
}

TEST_F(HelpTopicsTest, EveryEffectOfTheMenuOpensItsPlaceOnItsGroupsPage)
{
    for (const LW::EffectGroupHelpTopic& row : LW::EffectGroupHelpTopics())
        EXPECT_EQ(MissingPlaceOfTopics(row.page), "") << row.group;
    for (EffectId id : EffectRegistryOrder()) {
        SCOPED_TRACE(static_cast<int>(id));
        const std::string page = LW::HelpPageOfEffect(id);
        EXPECT_EQ(MissingPlaceOfTopics(page), "");
        EXPECT_TRUE(page.ends_with("#e" + std::to_string(id))) << page << ": not the effect's own place";
    }
    // A number without an effect opens the effect window's own page.
    EXPECT_EQ(LW::HelpPageOfEffect(43), "effectvenster.htm");
}

TEST_F(HelpTopicsTest, WindowsAreFoundByTheirClassAndTheSystemDialogsByTheirTitle)
{
    const struct {
        const char* windowClass;
        const char* title;
        const char* page;
    } cases[] = {
        {"TNewDialog", "Nieuwe afbeelding", "nieuw.htm"},
        // The class library's second class of a name carries its settings after a dot.
        {"TPrefsDialog.8.0.0", "Instellingen", "instellingen.htm"},
        {"#32770", "Openen...", "openen.htm"},
        {"#32770", "Opslaan als...", "opslaan.htm"},
        {"#32770", "Masker openen", "selectie.htm#masker"},
        {"#32770", "Masker opslaan...", "selectie.htm#masker"},
        // A dialog of the window system the help has no page for, and windows of no known class.
        {"#32770", "Lettertype", ""},
        {"#32770", "", ""},
        {"TNewDialogs", "", ""},
        {".TNewDialog", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LW::HelpPageOfWindow(c.windowClass, c.title), c.page) << c.windowClass << " \"" << c.title << "\"";
}

TEST_F(HelpTopicsTest, EveryPageIsADutchPageWithATitleAndLeadsBackToTheContents)
{
    static const std::regex title(R"re(<title>([^<]*)</title>)re");
    for (const auto& [name, page] : HelpPagesOfTopics()) {
        SCOPED_TRACE(name);
        EXPECT_NE(page.text.find("<html lang=\"nl\">"), std::string::npos);
        EXPECT_NE(page.text.find("<meta charset=\"utf-8\">"), std::string::npos);
        std::smatch found;
        ASSERT_TRUE(std::regex_search(page.text, found, title));
        EXPECT_FALSE(found[1].str().empty());
        if (name != LW::kHelpContentsPage) {
            EXPECT_NE(std::find(page.links.begin(), page.links.end(), LW::kHelpContentsPage), page.links.end())
                << "no link back to the contents";
        }
    }
}

TEST_F(HelpTopicsTest, EveryLinkLeadsToAPlaceThatExistsAndEveryPageCanBeReachedFromTheContents)
{
    for (const auto& [name, page] : HelpPagesOfTopics())
        for (const std::string& link : page.links)
            EXPECT_EQ(MissingPlaceOfTopics(link, name), "") << name << " links to " << link;
    std::set<std::string> reached{LW::kHelpContentsPage};
    std::vector<std::string> next{LW::kHelpContentsPage};
    while (!next.empty()) {
        const std::string name = next.back();
        next.pop_back();
        const auto found = HelpPagesOfTopics().find(name);
        if (found == HelpPagesOfTopics().end())
            continue;
        for (const std::string& link : found->second.links) {
            const std::string target = link.substr(0, link.find('#'));
            if (!target.empty() && reached.insert(target).second)
                next.push_back(target);
        }
    }
    for (const auto& entry : HelpPagesOfTopics())
        EXPECT_TRUE(reached.contains(entry.first)) << entry.first << " cannot be reached from the contents";
}

} // namespace
