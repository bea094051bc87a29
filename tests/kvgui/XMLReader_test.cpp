/*
 * Loads short XML strings and checks the nodes, values, attributes and error reports that come
 * back. Most tests call LoadXML, take the first top-level node through RootOf and go on from
 * there; ChildrenOf turns a whole level into name and value pairs that can be compared at once.
 * The character data test runs once under each setting of TinyXML's white-space switch, which is
 * shared by the whole process and is therefore saved and put back by its fixture. The later tests
 * cover stepping in place, nodes that outlive their reader, and documents that must be refused.
 */
#include "kvgui/News/KVXMLReader.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

namespace {

using common::general::io::XMLNode;
using common::general::io::XMLReader;

// The names and values of a node's children, walked in place as the entity builder walks them.
std::vector<std::pair<std::string, std::string>> ChildrenOf(XMLReader& reader, const XMLNode& parent)
{
    std::vector<std::pair<std::string, std::string>> out;
    auto child = std::make_shared<XMLNode>();
    if (!reader.GetFirstChild(parent, *child))
        return out;
    // GetFirstChild has already filled the node, so it is recorded before the first step. The same
    // reference serves as input and output, so no new node is needed per sibling.
    do
        out.emplace_back(child->GetName(), child->GetValue());
    while (reader.GetNextSibling(child, child));
    return out;
}

XMLNode RootOf(XMLReader& reader)
{
    XMLNode root;
    // A default-constructed node stands for the document itself, so its first child is the first
    // top-level node. That is the declaration when the document has one. The check is not a fatal
    // one because those can only be used in functions that return void.
    EXPECT_TRUE(reader.GetFirstChild(XMLNode(), root));
    return root;
}

// The parser's white-space condensing is a process-wide switch; the reader must give the same
// nodes under both settings.
class XMLReaderCondense : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // The old setting is kept so that TearDown can restore it; otherwise tests that run later
        // in the same process would parse under this test's parameter.
        m_saved = TiXmlBase::IsWhiteSpaceCondensed();
        TiXmlBase::SetCondenseWhiteSpace(GetParam());
    }
    void TearDown() override { TiXmlBase::SetCondenseWhiteSpace(m_saved); }

private:
    bool m_saved = true;
};

TEST_P(XMLReaderCondense, CharacterDataKeepsEveryWhiteSpace)
{
    using Children = std::vector<std::pair<std::string, std::string>>;
    // Line ends are the one thing that changes: both "\r\n" and a lone "\r" arrive as "\n". The
    // literal with \x01 is split in two because a hex escape would otherwise take the digits after
    // it as well. The last case shows that attributes are not listed among the children.
    struct Case {
        const char* xml;
        Children children;
    } cases[] = {
        {"<a>\n  <b/> <c/></a>", {{"#text", "\n  "}, {"b", ""}, {"#text", " "}, {"c", ""}}},
        {"<a>  x \t y  </a>", {{"#text", "  x \t y  "}}},
        {"<a> </a>", {{"#text", " "}}},
        {"<a>x\r\ny\rz</a>", {{"#text", "x\ny\nz"}}},
        {"<a>one\x01" "01 two</a>", {{"#text", "one\x01" "01 two"}}},
        {"<a><![CDATA[ raw  <x> ]]> <!-- note --></a>", {{"#cdata-section", " raw  <x> "}, {"#text", " "}, {"#comment", " note "}}},
        {"<a t=\"  spaced  value \">x</a>", {{"#text", "x"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        XMLReader reader;
        ASSERT_NO_THROW(reader.LoadXML(c.xml));
        EXPECT_EQ(ChildrenOf(reader, RootOf(reader)), c.children);
    }
    XMLReader reader;
    reader.LoadXML("<a t=\"  spaced  value \"> x <b>y  z</b></a>");
    XMLNode root = RootOf(reader);
    std::string name = "t";
    EXPECT_EQ(root.GetAttribute(name), "  spaced  value ");
    // The element's own " x " and the "y  z" inside b are joined without a separator, and the two
    // spaces in the middle survive.
    EXPECT_EQ(root.GetValue(), " x y  z") << "an element's value is the text below it";
}

INSTANTIATE_TEST_SUITE_P(BothSettings, XMLReaderCondense, ::testing::Bool());

TEST(XMLReader, DocumentShapes)
{
    XMLReader reader;
    reader.LoadXML("<empty/>");
    XMLNode root = RootOf(reader);
    EXPECT_EQ(root.GetName(), "empty");
    EXPECT_FALSE(root.HasChildNodes());

    // The same reader is loaded again, so the first node must now come from the new document.
    reader.LoadXML("<?xml version=\"1.0\"?><a>x</a>");
    XMLNode first = RootOf(reader);
    EXPECT_EQ(first.GetName(), "xml") << "the declaration comes before the root element";

    XMLNode empty;
    EXPECT_EQ(empty.GetName(), "");
    EXPECT_EQ(empty.GetValue(), "");
    EXPECT_FALSE(empty.HasChildNodes());
    std::string name = "x";
    EXPECT_EQ(empty.GetAttribute(name), "");
}

TEST(XMLReader, AttributesMatchCaseExactly)
{
    XMLReader reader;
    reader.LoadXML("<textblock fontsize=\"12\"/>");
    XMLNode root = RootOf(reader);
    std::string exact = "fontsize", capital = "Fontsize", missing = "foreground";
    EXPECT_EQ(root.GetAttribute(exact), "12");
    EXPECT_EQ(root.GetAttribute(capital), "");
    // The lookup must leave the caller's string as it was, even when it finds nothing.
    EXPECT_EQ(capital, "Fontsize");
    EXPECT_EQ(root.GetAttribute(missing), "");
}

TEST(XMLReader, NextSiblingInPlaceStopsAtTheLast)
{
    XMLReader reader;
    reader.LoadXML("<r><a/><b/></r>");
    auto node = std::make_shared<XMLNode>();
    ASSERT_TRUE(reader.GetFirstChild(RootOf(reader), *node));
    EXPECT_EQ(node->GetName(), "a");
    // Input and output are the same reference, so the reader has to find the sibling before it
    // overwrites the node.
    EXPECT_TRUE(reader.GetNextSibling(node, node));
    EXPECT_EQ(node->GetName(), "b");
    EXPECT_FALSE(reader.GetNextSibling(node, node));
    EXPECT_EQ(node->GetName(), "b") << "unchanged at the last child";

    // An empty reference as the starting point gives false and no exception.
    SharedRef<XMLNode> none;
    SharedRef<XMLNode> out;
    EXPECT_FALSE(reader.GetNextSibling(none, out));
    auto first = std::make_shared<XMLNode>();
    reader.GetFirstChild(RootOf(reader), *first);
    EXPECT_TRUE(reader.GetNextSibling(first, out)) << "an empty out gets a node";
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetName(), "b");
}

TEST(XMLReader, NodesOutliveLaterLoadsAndTheReader)
{
    // Declared outside the block so that it is still there once the reader is destroyed. It has to
    // survive both the second load and the end of the reader.
    XMLNode kept;
    {
        XMLReader reader;
        reader.LoadXML("<first>text</first>");
        kept = RootOf(reader);
        reader.LoadXML("<second/>");
        EXPECT_EQ(RootOf(reader).GetName(), "second");
    }
    EXPECT_EQ(kept.GetName(), "first");
    EXPECT_EQ(kept.GetValue(), "text");
}

TEST(XMLReader, ParseFailuresReportReasonCodeAndPlace)
{
    const std::string fixed =
        "XMLReader::XMLReader () failed to load the given document.\nPlease, verify that the document is well-formed!\n";
    struct Case {
        const char* xml;
        long line;
        const char* sourceLine;
    } cases[] = {
        {"<a><b></b>", 1, "<a><b></b>"},
        {"<a>\n  one two\n  <b>\n</a>", 4, "</a>"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        XMLReader reader;
        try {
            reader.LoadXML(c.xml);
            ADD_FAILURE() << "no exception";
        } catch (const DefaultException& e) {
            const std::string& m = e.GetMessage();
            // This check is fatal because the next line cuts the message at this length, which
            // would throw if the message were shorter.
            ASSERT_EQ(m.compare(0, fixed.size(), fixed), 0) << m;
            const std::string report = m.substr(fixed.size());
            // The reader keeps the report after throwing, and it must equal the variable part of
            // the message.
            EXPECT_EQ(report, reader.GetParseErrorText());
            const size_t code = report.find("\n\tCode = 0x");
            ASSERT_NE(code, std::string::npos) << report;
            EXPECT_GT(code, 0u) << "a reason comes first";
            const std::string where = "\n\tSource = Line : " + std::to_string(c.line) + "; Char : ";
            EXPECT_NE(report.find(where), std::string::npos) << report;
            const std::string text = std::string("\nText: \n") + c.sourceLine;
            EXPECT_EQ(report.substr(report.size() - text.size()), text) << report;
        }
    }
}

TEST(XMLReader, RefusesMarkupNestedTooDeeply)
{
    // Builds depth nested elements around one letter; a depth of 2 gives "<b><b>x</b></b>".
    auto nested = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i)
            s += "<b>";
        s += "x";
        for (int i = 0; i < depth; ++i)
            s += "</b>";
        return s;
    };
    XMLReader reader;
    // The two calls sit on either side of the limit: kMaxNesting levels still load and one more is
    // refused.
    EXPECT_NO_THROW(reader.LoadXML(nested(XMLReader::kMaxNesting)));
    EXPECT_THROW(reader.LoadXML(nested(XMLReader::kMaxNesting + 1)), DefaultException);
    EXPECT_NE(reader.GetParseErrorText().find("\n\tCode = 0x100"), std::string::npos);
}

} // namespace
