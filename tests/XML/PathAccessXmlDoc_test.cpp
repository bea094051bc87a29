/*
 * Checks how values are read from an XML document by paths of element names and an attribute, how
 * failed parses and file loads are reported, and how deep nesting is refused before parsing. The
 * lookup tests share one skin text. Where a message is expected, a DebugMessages object is made
 * before the document, so the message box is recorded instead of shown, and the test then compares
 * the exception and the text. The scan test gives the same padded text to the parser and to the
 * nesting scan and compares the two depths. The file tests write their input to the temporary
 * folder and delete it at the end.
 */
#include "libs/XML/PathAccessXmlDoc.h"
#include "platform/com/XmlNestingScan.h"

#include "libs/GCL/GFileStream.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinMessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records the debug messages shown while it lives and answers them at once.
class DebugMessages {
public:
    // The hook holds the address of this object, so the object must stay where it was made. The
    // destructor puts the former hook back, which lets recorders nest as long as the last one made
    // goes first.
    DebugMessages()
    {
        m_previous = lwplatform::SetMessageBoxHook([this](const lwplatform::MessageBoxRequest& request) {
            texts.push_back(request.text);
            captions.push_back(request.caption);
            return IDOK;
        });
    }
    ~DebugMessages() { lwplatform::SetMessageBoxHook(m_previous); }

    std::vector<std::string> texts;
    std::vector<std::string> captions;

private:
    lwplatform::MessageBoxHandler m_previous;
};

const char* const kSkin =
    "<?xml version=\"1.0\"?>\n"
    "<General>\n"
    "  <SkinImage>x.bmp</SkinImage>\n"
    "  <Button Width=\"12\" Height=\"abc\"/>\n"
    "  <Button Width=\"99\"/>\n"
    "  <Empty/>\n"
    "  <EmptyPair></EmptyPair>\n"
    "  <Nested><Deep Size=\"3\">inner</Deep></Nested>\n"
    "  <Commented><!--note-->text</Commented>\n"
    "  <Data><![CDATA[<raw>]]></Data>\n"
    "  <Dotted.Name>d</Dotted.Name>\n"
    "</General>\n"
    "<Second><Value>2</Value></Second>\n";

// Gives the depth of the element tree the parser builds, with the document at 0 and a top-level
// element at 1. A parse error is ignored and whatever was built is measured. The walk keeps its
// own list of nodes, so its depth costs no call stack.
int ParsedTreeDepth(const std::string& text)
{
    // c_str() cuts the text at the first zero byte, and the zero bytes added behind it give a
    // reader that steps past the end room to stop. ScanDepth prepares its text in the same way, so
    // both see the same bytes.
    std::string padded(text.c_str());
    padded.append(lwxml::kScanPadding, '\0');
    TiXmlDocument doc;
    doc.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> todo{{&doc, 0}};
    while (!todo.empty()) {
        auto [node, depth] = todo.back();
        todo.pop_back();
        for (const TiXmlElement* e = node->FirstChildElement(); e; e = e->NextSiblingElement()) {
            deepest = std::max(deepest, depth + 1);
            todo.push_back({e, depth + 1});
        }
    }
    return deepest;
}

int ScanDepth(const std::string& text, int limit = 1000)
{
    std::string padded(text.c_str());
    padded.append(lwxml::kScanPadding, '\0');
    return lwxml::XmlNestingDepth(padded.c_str(), limit);
}

// Writes the start pieces first and then the end pieces, so the elements lie inside each other.
// The open piece may carry further markup, which is then repeated at each level.
std::string Nest(int depth, const std::string& open = "<e>", const std::string& close = "</e>")
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

std::string TempFolder()
{
    char buffer[MAX_PATH];
    const DWORD n = GetTempPathA(MAX_PATH, buffer);
    // GetTempPathA gives 0 on failure and the needed size when the buffer is too small; both come
    // back as an empty string, which the callers check. A good path ends in a backslash, so file
    // names are simply appended.
    return n > 0 && n < MAX_PATH ? std::string(buffer, n) : std::string();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    GFileStream stream(GFileName(path.c_str()), 3, 1);
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(stream.Write(bytes.data(), static_cast<std::int32_t>(bytes.size())),
              static_cast<std::int32_t>(bytes.size()));
}

} // namespace

TEST(PathAccessXmlDoc, LookupFollowsPathsAndGivesDefaultsForWhatIsMissing)
{
    PathAccessXmlDoc doc(kSkin);
    struct Case {
        const char* path;
        bool found;
        const char* value;
    } const cases[] = {
        {"General:SkinImage", true, "x.bmp"},
        {"General:Button.Width", true, "12"},  // the first Button
        {"General:Button.Height", true, "abc"},
        {"General:Button.Missing", false, "dflt"},
        {"General:Nested:Deep", true, "inner"},
        {"General:Nested:Deep.Size", true, "3"},
        {"General:Commented", true, "note"},   // the first child node is the comment
        {"General:Data", true, "<raw>"},
        {"General", true, "SkinImage"},         // the first child node is an element
        {"General:", true, "SkinImage"},        // a trailing separator adds no piece
        {"Second:Value", true, "2"},            // a later top-level element
        {"General:Empty", false, "dflt"},       // no child node: no value
        {"General:EmptyPair", false, "dflt"},
        {"Other:SkinImage", false, "dflt"},     // the first name must be a top-level element
        {"general:SkinImage", false, "dflt"},   // names are case-sensitive
        {"General:Missing:SkinImage", false, "dflt"},
        {"General:Button.Width.x", false, "dflt"},  // more than one dot
        {"General:Dotted.Name", false, "dflt"},    // read as element Dotted, attribute Name
        {"General::SkinImage", false, "dflt"},
        {"General:.Width", false, "dflt"},
        {"", false, "dflt"},
    };
    for (const Case& c : cases) {
        // The old text must be replaced in both outcomes, by the value when found and by the
        // default when not.
        GString out("stale");
        EXPECT_EQ(doc.Lookup(&doc, c.path, out, "dflt"), c.found) << c.path;
        EXPECT_STREQ(out.c_str(), c.value) << c.path;
        EXPECT_STREQ(doc.GetString(c.path, "dflt").c_str(), c.value) << c.path;
    }
}

TEST(PathAccessXmlDoc, LookupStartsAtTheGivenNode)
{
    PathAccessXmlDoc doc(kSkin);
    const TiXmlElement* general = doc.FirstChildElement("General");
    ASSERT_NE(general, nullptr);
    GString out;
    // The path counts from the given node, so General is not named again. A null node counts as
    // nothing found and gives the default.
    EXPECT_TRUE(doc.Lookup(general, "Nested:Deep", out, "d"));
    EXPECT_STREQ(out.c_str(), "inner");
    EXPECT_FALSE(doc.Lookup(nullptr, "General:SkinImage", out, "d"));
    EXPECT_STREQ(out.c_str(), "d");
}

TEST(PathAccessXmlDoc, GetIntAndGetBoolReadTextsAsTheCLibraryDoes)
{
    PathAccessXmlDoc doc(
        "<R><I a='12px' b='abc' c='-7' d=' 42' e=''/>"
        "<B t1='TRUE' t2='True' t3='true' f1='yes' f2='1' f3='false' f4='true '/></R>");
    // Found means that the attribute is there, not that it holds a number: abc and the empty text
    // are found and read as 0, and 12px is read up to its first letter as 12. Only the absent zz
    // gives the default 5.
    struct IntCase {
        const char* path;
        bool found;
        int value;
    } const ints[] = {
        {"R:I.a", true, 12}, {"R:I.b", true, 0},  {"R:I.c", true, -7},
        {"R:I.d", true, 42}, {"R:I.e", true, 0},  {"R:I.zz", false, 5},
    };
    for (const IntCase& c : ints) {
        int out = -100;
        EXPECT_EQ(doc.GetInt(c.path, out, 5), c.found) << c.path;
        EXPECT_EQ(out, c.value) << c.path;
        EXPECT_EQ(doc.GetInt(c.path, 5), c.value) << c.path;
    }
    // Just the word true counts, in upper or lower case. A trailing space, yes and 1 all read as
    // false but are still found, so the default true is not used for them.
    struct BoolCase {
        const char* path;
        bool found;
        bool value;
    } const bools[] = {
        {"R:B.t1", true, true},  {"R:B.t2", true, true},  {"R:B.t3", true, true},
        {"R:B.f1", true, false}, {"R:B.f2", true, false}, {"R:B.f3", true, false},
        {"R:B.f4", true, false}, {"R:B.zz", false, true},
    };
    for (const BoolCase& c : bools) {
        bool out = !c.value;
        EXPECT_EQ(doc.GetBool(c.path, out, true), c.found) << c.path;
        EXPECT_EQ(out, c.value) << c.path;
        EXPECT_EQ(doc.GetBool(c.path, true), c.value) << c.path;
    }
    bool out = true;
    EXPECT_FALSE(doc.GetBool("R:B.zz", out, false));
    EXPECT_FALSE(out);
}

TEST(PathAccessXmlDoc, ParseErrorsShowTheDebugMessageAndThrow)
{
    struct Case {
        const char* text;
        const char* message;
    } const cases[] = {
        {"<a>\n  <b></a>", "Error reading end tag. line: 2 row: 6"},
        {"", "Error document empty. line: 0 row: 0"},
        {"<a x='1' x='2'/>", "Error parsing Element. line: 1 row: 10"},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so that the count of one message is that case's own.
        DebugMessages messages;
        EXPECT_THROW(PathAccessXmlDoc doc(c.text), ExPathAccessXmlDoc) << c.text;
        ASSERT_EQ(messages.texts.size(), 1u) << c.text;
        EXPECT_EQ(messages.captions[0], "Debug message");
        EXPECT_EQ(messages.texts[0], std::string("..\\..\\..\\libs\\XML\\PathAccessXmlDoc (40)\n\n") + c.message)
            << c.text;
    }
    DebugMessages messages;
    EXPECT_THROW(PathAccessXmlDoc doc(static_cast<const char*>(nullptr)), ExPathAccessXmlDoc);
    EXPECT_EQ(messages.texts.size(), 1u);
}

TEST(PathAccessXmlDoc, LoadsAFileThroughTheFileLayer)
{
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "skin test.xml";
    // Byte order mark, CR LF line ends and a CR inside an attribute value.
    WriteFile(path, "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<General>\r\n"
                    "  <Name>caf\xC3\xA9</Name>\r\n  <Button Text=\"a\rb\"/>\r\n</General>\r\n");
    DebugMessages messages;
    PathAccessXmlDoc doc{GFileName(path.c_str())};
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_STREQ(doc.GetString("General:Name", "").c_str(), "caf\xC3\xA9");
    // The carriage return inside the attribute value arrives as a line feed, while the two bytes
    // of the accented letter above are kept as they are.
    EXPECT_STREQ(doc.GetString("General:Button.Text", "").c_str(), "a\nb");
    EXPECT_STREQ(doc.Value(), path.c_str());
    DeleteFileA(path.c_str());
}

TEST(PathAccessXmlDoc, FileFailuresAreReportedWithTheFileSourceLine)
{
    const std::string folder = TempFolder();
    ASSERT_FALSE(folder.empty());
    {
        // The block ends this recorder before the next one is made, so each failure is counted by
        // itself. The folder must hold no file named missing.xml.
        DebugMessages messages;
        EXPECT_THROW(PathAccessXmlDoc doc{GFileName((folder + "missing.xml").c_str())}, ExPathAccessXmlDoc);
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(messages.texts[0], "..\\..\\..\\libs\\XML\\PathAccessXmlDoc (15)\n\nFailed to open file line: 0 row: 0");
    }
    const std::string bad = folder + "bad.xml";
    WriteFile(bad, "<a>\r\n<b>\r\n</a>");
    DebugMessages messages;
    EXPECT_THROW(PathAccessXmlDoc doc{GFileName(bad.c_str())}, ExPathAccessXmlDoc);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "..\\..\\..\\libs\\XML\\PathAccessXmlDoc (15)\n\nError reading end tag. line: 3 row: 1");
    DeleteFileA(bad.c_str());
}

TEST(PathAccessXmlDoc, NestingBeyondTheLimitIsRefusedBeforeParsing)
{
    const int limit = PathAccessXmlDoc::kMaxNesting;
    {
        // Exactly the limit is still accepted; the first refused text is just one level deeper.
        PathAccessXmlDoc doc(Nest(limit).c_str());
        EXPECT_NE(doc.RootElement(), nullptr);
    }
    // Deep texts that would only look shallow to a scan that missed where markup ends: the
    // closing tags sit inside comments, attribute values, CDATA sections and unknown tags.
    const std::vector<std::string> refused = {
        Nest(limit + 1),
        Nest(limit + 1, "<e><!-- </e> -->", "</e>"),
        Nest(limit + 1, "<e a='</e>' b=\"/>\">", "</e>"),
        Nest(limit + 1, "<e><![CDATA[</e>]]>", "</e>"),
        Nest(limit + 1, "<e>&#x41;<!DOCTYPE </e>>", "</e>"),
        Nest(limit + 1, "<e   \n>", "</e >"),
        std::string(300, ' ') + Nest(limit + 5, "<\xC3\xA9>", "</\xC3\xA9>"),
    };
    for (const std::string& text : refused) {
        DebugMessages messages;
        EXPECT_THROW(PathAccessXmlDoc doc(text.c_str()), ExPathAccessXmlDoc) << text.substr(0, 40);
        ASSERT_EQ(messages.texts.size(), 1u);
        // Line and row are 0 because the refusal comes before the parser has read anything.
        EXPECT_EQ(messages.texts[0],
                  "..\\..\\..\\libs\\XML\\PathAccessXmlDoc (40)\n\nDocument nested too deeply line: 0 row: 0");
    }
    // Many start tags that the parser never treats as elements are no nesting at all.
    std::string flat = "<r><!--" + Nest(1000) + "-->";
    flat += "<![CDATA[" + std::string(1000, '<') + "x]]><a v='";
    for (int i = 0; i < 1000; ++i)
        flat += "<e>";
    flat += "'/>";
    for (int i = 0; i < 1000; ++i)
        flat += "<s/>";
    flat += "</r>";
    // The real depth is 2, the root and its children. The thousand empty siblings open and close
    // in turn, and the tag-like text in the comment, the CDATA section and the attribute value
    // adds no level.
    PathAccessXmlDoc doc(flat.c_str());
    EXPECT_STREQ(doc.GetString("r:a.v", "").Left(6).c_str(), "<e><e>");
}

TEST(XmlNestingScan, NeverBelowTheDepthTheParserReaches)
{
    // Each text against the parser itself; the scan must match it on well-formed text and may
    // only be higher where the parser stops early.
    struct Case {
        std::string text;
        bool exact;
    } const cases[] = {
        {"<a><b><c/></b><d>t</d></a>", true},
        {"<?xml version='1.0'?><!-- c --><a><b x=\"1\" y='2'><c>&amp;&#65;&#x42;</c></b></a>", true},
        {"\xEF\xBB\xBF<a>\xEF\xBB\xBF<b/></a>", true},
        // UTF-8 mode from the declaration: a lead byte swallows the '<' after it, so the parser
        // sees no element c; the scan follows both encodings after a declaration.
        {"<?xml version='1.0' encoding='UTF-8'?><a><b>\xE0<c>x</b></a>", false},
        {"<?xml version='1.0' encoding='ISO-8859-1'?><a><b>\xE0<c>x</c></b></a>", true},
        {"<?xml version='1.0' encoding='UTF-8'?><a><b>\xE0</b><b><c/></b></a>", false},
        {"<?xml encoding='UTF&#45;8'?><a x='\xE0'/><b></b>", false},
        {"<a><b>&#x4g;<c><d/></c></b></a>", false},
        {"<a><!-- <b><c><d> --><![CDATA[<b><c>]]><e/></a>", true},
        {"<a><?pi <b><c>?></a>", false},
        {"<a><!DOCTYPE <b><c>><b/></a>", true},
        {"<a>< b><c/></a>", false},
        {"<a x=y/><b/>", true},
        {"<a><b></a></b>", false},
        {"<a\xC3\xA9><\xC3\xA9/></a\xC3\xA9>", true},
        {"<?xml encoding='UTF-8'?>\xE0<a><b><c></c></b></a>", false},
        {"<a><b>\xF0", false},
    };
    for (const Case& c : cases) {
        const int parsed = ParsedTreeDepth(c.text);
        const int scanned = ScanDepth(c.text);
        // A scan below the parser's depth would let a text through that nests deeper than the
        // limit, so this bound is checked for each case. Equality is asked only where exact is
        // set.
        EXPECT_GE(scanned, parsed) << c.text;
        if (c.exact) {
            EXPECT_EQ(scanned, parsed) << c.text;
        }
    }
    // A result of limit + 1 is enough to tell the caller that the limit is passed.
    EXPECT_EQ(ScanDepth(Nest(50), 10), 11);  // counting stops past the limit
    EXPECT_EQ(ScanDepth(""), 0);
}
