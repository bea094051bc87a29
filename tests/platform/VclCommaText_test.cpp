// A string list as comma text: items that need it are quoted with their quotes doubled, and
// reading splits at commas and blanks outside quotes without ever reading past the text.
#include "platform/vcl/Classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Items(const TStrings& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.Get(i).str());
    return out;
}

TEST(VclCommaText, WritesQuotesWhereNeededAndReadsBack)
{
    TStringList list;
    for (const char* item : {"plain", "two words", "a,b", "say \"hi\"", "", "tab\there"})
        list.Add(item);
    EXPECT_EQ(list.CommaText().str(), "plain,\"two words\",\"a,b\",\"say \"\"hi\"\"\",\"\",\"tab\there\"");

    TStringList back;
    back.SetCommaText(list.CommaText());
    EXPECT_EQ(Items(back), Items(list));
}

TEST(VclCommaText, SplitsAtSeparatorsOutsideQuotes)
{
    struct Case {
        const char* text;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"a b,c", {"a", "b", "c"}},
        {"  one ,  two  ", {"one", "two"}},
        {"\"x y\",z", {"x y", "z"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"\"open quote, never closed", {"open quote, never closed"}},
        {"\"ends in doubled\"\"", {"ends in doubled\""}},
        {"\"q\"tail", {"q", "tail"}},
        {"", {}},
        {"line1\r\nline2", {"line1", "line2"}},
    };
    for (const Case& c : cases) {
        TStringList list;
        list.Add("old");
        list.SetCommaText(c.text);
        EXPECT_EQ(Items(list), c.items) << c.text;
    }
}

} // namespace
