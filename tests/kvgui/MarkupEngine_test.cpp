// The markup engine against a render target of fixed metrics: builder, vocabulary, layout and
// the events that climb the entity tree.
#include "kvgui/News/KVEntityBuilder.h"
#include "kvgui/News/KVMarkupFormatter.h"
#include "platform/win32/WinGdi.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

namespace {

using common::general::io::XMLNode;
using common::general::io::XMLReader;

// Every byte is 10 wide; the height is the format's, the descent a fifth of it. Texts named in
// the table take their metrics from it.
class FixedMetricsTarget : public IRenderTarget {
public:
    // Sizes reported for one text. The descent is the part of the height that lies below the
    // baseline, so it decides how runs of different sizes line up on a line.
    struct Metrics {
        int width, height, descent;
    };
    // A text listed here gets exactly these metrics. Other texts get the computed ones: "abc" at
    // format height 16 is 3 * 10 = 30 wide and 16 high, with a descent of 16 / 5 = 3 in integer
    // division.
    std::map<std::string, Metrics> table;
    // Counts measuring calls alone, so a test can tell whether a second layout measured its runs
    // again.
    int measured = 0;
    // Texts passed to drawing calls, in call order. Measuring adds nothing here.
    std::vector<std::string> drawn;

    void FillRect(const int*, const int*, const int*, const int*, const EntityColor*) override {}
    // With DT_CALCRECT set, the call is a measurement and reports the metrics of the text. Without
    // it the text is recorded as drawn and the size reported is that of the rectangle. The descent
    // is written in both modes, and the caller's own size pointer is returned.
    EntitySize* DrawText(EntitySize* size, const std::string& text, const EntityFormat* format, const RECT* rect,
                         int* descent, const int* flags) override
    {
        const auto it = table.find(text);
        const Metrics m = it != table.end() ? it->second
                                            : Metrics{10 * static_cast<int>(text.size()), format->height, format->height / 5};
        *descent = m.descent;
        if (*flags & static_cast<int>(DT_CALCRECT)) {
            ++measured;
            *size = EntitySize{m.width, m.height};
        } else {
            drawn.push_back(text);
            *size = EntitySize{rect->right - rect->left, rect->bottom - rect->top};
        }
        return size;
    }
};

// One line per child of the built root: "r:text" run, "_" space, "LB" line break, "L:text" link.
std::vector<std::string> Describe(const SharedRef<IGraphicalEntity>& root)
{
    std::vector<std::string> out;
    for (int i = 0; i < root->GetChildCount(); ++i) {
        SharedRef<IGraphicalEntity> child;
        root->GetChild(&child, &i);
        // Links and special characters are SimpleStrings too, so the order of the casts matters:
        // testing SimpleString first would report both of them as "r:" runs.
        if (auto* link = dynamic_cast<HyperLink*>(child.get()))
            out.push_back("L:" + link->Text());
        else if (auto* special = dynamic_cast<SpecialCharacter*>(child.get()))
            out.push_back(special->IsLineBreak() ? "LB" : "_");
        else if (auto* run = dynamic_cast<SimpleString*>(child.get()))
            out.push_back("r:" + run->Text());
        else
            out.push_back("?");
    }
    return out;
}

SharedRef<IGraphicalEntity> Build(const std::string& markup)
{
    // The second argument becomes the charSet of the built formats. The builder lives for this one
    // call, so no format carries over from one Build to the next.
    EntityBuilder builder(std::make_shared<XAMLLanguageMapper>(), 1);
    return builder.generateEntities(markup);
}

EntityFormat FormatOf(const SharedRef<IGraphicalEntity>& root, int index)
{
    SharedRef<IGraphicalEntity> child;
    root->GetChild(&child, &index);
    EntityFormat f;
    // The cast is to a reference, so a child that is not a SimpleString throws std::bad_cast and
    // fails the test instead of dereferencing null. Links pass, since they are SimpleStrings.
    dynamic_cast<SimpleString&>(*child).GetFormat(&f);
    return f;
}

// The table fixes how text is cut. Each space closes the current run, even an empty one, and adds
// a "_" child, so "ab  cd" has an empty run between its two spaces, while a trailing space is
// followed by no run. Line ends and tabs depend on the text: in "a\nb", which has no space, the
// line end becomes a space inside the run, but in "x a\nb" it vanishes and leaves "ab". Entities
// stay escaped, and an unknown element such as foo passes its text through.
TEST(EntityBuilder, SplitsTextIntoRuns)
{
    using V = std::vector<std::string>;
    struct Case {
        const char* markup;
        // Expected children in the notation of Describe. The list is flat: runs from nested
        // elements such as bold and italic appear directly under the root, in document order.
        V children;
    } cases[] = {
        {"<textblock>ab cd</textblock>", {"r:ab", "_", "r:cd"}},
        {"<textblock>ab  cd</textblock>", {"r:ab", "_", "r:", "_", "r:cd"}},
        {"<textblock> ab</textblock>", {"r:", "_", "r:ab"}},
        {"<textblock>ab </textblock>", {"r:ab", "_"}},
        {"<textblock>a\nb</textblock>", {"r:a b"}},
        {"<textblock>x a\nb</textblock>", {"r:x", "_", "r:ab"}},
        {"<textblock>a\r\nb</textblock>", {"r:a b"}},
        {"<textblock>a\tb c\td</textblock>", {"r:ab", "_", "r:cd"}},
        {"<textblock>&amp;</textblock>", {"r:&amp;"}},
        {"<textblock>a&</textblock>", {"r:a&"}},
        {"<linebreak/>", {}},
        {"<textblock/>", {}},
        {"<textblock>a<linebreak/>b</textblock>", {"r:a", "LB", "r:b"}},
        {"<textblock><foo>t</foo></textblock>", {"r:t"}},
        {"<textblock><hyperlink NavigateURL=\"http://x/\" Content=\"Go\">in side</hyperlink></textblock>",
         {"L:Go", "r:in", "_", "r:side"}},
        {"<textblock><bold>a <italic>b</italic></bold></textblock>", {"r:a", "_", "r:b"}},
        {"<textblock><TextBlock>x</TextBlock></textblock>", {"r:", "r:x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        EXPECT_EQ(Describe(Build(c.markup)), c.children);
    }
}

// Formats nest with the elements and are restored when an element ends. The "i" after the bold
// element is back to weight 400 but still italic, and "p" after the link is black and not
// underlined. The family and size set on the root reach the last run unchanged.
TEST(EntityBuilder, FormatsFollowTheElements)
{
    auto root = Build("<textblock fontfamily=\"Serif\" fontsize=\"20\"><italic><bold>b</bold>i</italic>"
                      "<hyperlink NavigateURL=\"t\" Content=\"c\">u</hyperlink>p</textblock>");
    ASSERT_EQ(Describe(root), (std::vector<std::string>{"r:b", "r:i", "L:c", "r:u", "r:p"}));
    const EntityFormat bold = FormatOf(root, 0), italic = FormatOf(root, 1), link = FormatOf(root, 2),
                       inLink = FormatOf(root, 3), plain = FormatOf(root, 4);
    EXPECT_EQ(bold.weight, 700);
    EXPECT_EQ(bold.italic, 1);
    EXPECT_EQ(italic.weight, 400) << "a sibling after the bold element is italic only";
    EXPECT_EQ(italic.italic, 1);
    EXPECT_EQ(link.underline, 1);
    EXPECT_EQ(link.color, (EntityColor{0, 0, 255}));
    EXPECT_EQ(inLink.underline, 1) << "runs inside the link are underlined and blue";
    EXPECT_EQ(inLink.color, (EntityColor{0, 0, 255}));
    EXPECT_EQ(plain.underline, 0);
    EXPECT_EQ(plain.color, (EntityColor{0, 0, 0}));
    EXPECT_EQ(plain.faceName, "Serif");
    EXPECT_EQ(plain.height, 20);
    EXPECT_EQ(plain.charSet, 1);

    SharedRef<IGraphicalEntity> child;
    // Index 2 is the link itself. Its inner text "u" is a separate run at index 3, so the URL has
    // to be read from this child.
    int index = 2;
    root->GetChild(&child, &index);
    EXPECT_EQ(dynamic_cast<HyperLink&>(*child).GetNavigateURL(), "t");
}

// A builder keeps its base format between calls, and attributes on the root element write into it.
// The bold root of the first markup therefore still gives weight 700 to the second, which sets no
// weight. Callers that need independent results have to use a new builder for each markup.
TEST(EntityBuilder, RootAttributesChangeTheBaseFormatInPlace)
{
    EntityBuilder builder(std::make_shared<XAMLLanguageMapper>(), 0);
    builder.generateEntities("<textblock fontweight=\"bold\">a</textblock>");
    auto second = builder.generateEntities("<textblock>b</textblock>");
    EXPECT_EQ(FormatOf(second, 0).weight, 700);
    EXPECT_EQ(FormatOf(second, 0).charSet, 0);
}

// A missing mapper is refused in the constructor, while unusable markup is refused in
// generateEntities: an empty string, an unclosed element, mismatched tags and text without an
// element all end in a DefaultException.
TEST(EntityBuilder, Failures)
{
    EXPECT_THROW(EntityBuilder(nullptr, 1), DefaultException);
    try {
        EntityBuilder(nullptr, 1);
    } catch (const DefaultException& e) {
        EXPECT_EQ(e.GetMessage(), "EntityBuilder::EntityBuilder(): ILanguageMapper not instantiated.\n");
    }
    for (const char* bad : {"", "<textblock>", "<a></b>", "plain text"}) {
        SCOPED_TRACE(bad);
        try {
            Build(bad);
            // Reached when Build returns normally. Without it, markup that was wrongly accepted
            // would pass the loop unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const DefaultException& e) {
            // Searching backwards from position 0 can match at the start alone, so this is a
            // prefix test. The rest of the message may differ between the inputs.
            EXPECT_EQ(e.GetMessage().rfind("EntityBuilder::generateEntities()\nXMLReader::XMLReader () failed", 0), 0u)
                << e.GetMessage();
        }
    }
}

// Loads the text into the caller's reader and returns its top element: a default-constructed
// XMLNode as the parent stands for the document. The reader is a parameter so that it outlives the
// returned node in the callers.
XMLNode ElementOf(XMLReader& reader, const std::string& xml)
{
    reader.LoadXML(xml);
    XMLNode node;
    reader.GetFirstChild(XMLNode(), node);
    return node;
}

// Element names, attribute names and the weight value "bold" must match in exact lower case here,
// while colour names match in any case. A value that is not understood usually leaves the field
// alone, but "abc" as a font size gives 0, and sizes are held within -500 to 500, so 99999999
// becomes 500.
TEST(XAMLLanguageMapper, ApplyFormatTable)
{
    struct Case {
        const char* element;
        EntityFormat expected;
    };
    // Builds an expected format from a default one plus the named change. Fields a case does not
    // mention are thereby checked to have kept their defaults, without writing those defaults
    // down.
    auto with = [](auto change) {
        EntityFormat f;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"<textblock foreground=\"#FF0000\"/>", with([](EntityFormat& f) { f.color = {255, 0, 0}; })},
        {"<textblock foreground=\"#12ab0F\"/>", with([](EntityFormat& f) { f.color = {0x12, 0xab, 0x0f}; })},
        {"<textblock foreground=\"#ff00\"/>", with([](EntityFormat&) {})},
        {"<textblock foreground=\"Red\"/>", with([](EntityFormat& f) { f.color = {255, 0, 0}; })},
        {"<textblock foreground=\"GREEN\"/>", with([](EntityFormat& f) { f.color = {0, 255, 0}; })},
        {"<textblock foreground=\"darkred\"/>", with([](EntityFormat&) {})},
        {"<textblock fontsize=\"12px\"/>", with([](EntityFormat& f) { f.height = 12; })},
        {"<textblock fontsize=\"\"/>", with([](EntityFormat&) {})},
        {"<textblock fontsize=\"abc\"/>", with([](EntityFormat& f) { f.height = 0; })},
        {"<textblock fontsize=\"99999999\"/>", with([](EntityFormat& f) { f.height = 500; })},
        {"<textblock fontsize=\"-99999999999\"/>", with([](EntityFormat& f) { f.height = -500; })},
        {"<textblock fontweight=\"Bold\"/>", with([](EntityFormat&) {})},
        {"<textblock fontweight=\"bold\" fontfamily=\"Mono\"/>", with([](EntityFormat& f) {
             f.weight = 700;
             f.faceName = "Mono";
         })},
        {"<TextBlock fontweight=\"bold\"/>", with([](EntityFormat&) {})},
        {"<textblock FontSize=\"30\"/>", with([](EntityFormat&) {})},
        {"<hyperlink/>", with([](EntityFormat& f) { f.underline = 1; })},
        {"<italic/>", with([](EntityFormat& f) { f.italic = 1; })},
        {"<bold/>", with([](EntityFormat& f) { f.weight = 700; })},
        {"<Bold/>", with([](EntityFormat&) {})},
        {"<linebreak/>", with([](EntityFormat&) {})},
    };
    XAMLLanguageMapper mapper;
    XMLReader reader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        auto node = std::make_shared<XMLNode>(ElementOf(reader, c.element));
        // A fresh format for each case, since ApplyFormat changes the one it is given and settings
        // would otherwise pile up from case to case.
        EntityFormat f;
        mapper.ApplyFormat(node, &f);
        EXPECT_EQ(f.height, c.expected.height);
        EXPECT_EQ(f.weight, c.expected.weight);
        EXPECT_EQ(f.italic, c.expected.italic);
        EXPECT_EQ(f.underline, c.expected.underline);
        EXPECT_EQ(f.faceName, c.expected.faceName);
        EXPECT_EQ(f.color, c.expected.color);
    }
}

// Creating an entity and filling it follow different rules on case. "HyperLink" creates a link,
// but ApplyEntity then leaves its URL and text empty and the format black without underline. Names
// such as "bold" give null, because they change the format and make no entity of their own;
// callers have to expect that null.
TEST(XAMLLanguageMapper, CreationIgnoresCaseLinksNeedTheExactName)
{
    XAMLLanguageMapper mapper;
    EXPECT_TRUE(dynamic_cast<SimpleString*>(mapper.CreateEntity("TextBlock").get()));
    EXPECT_TRUE(mapper.CreateEntity("LINEBREAK")->IsLineBreak());
    EXPECT_TRUE(dynamic_cast<HyperLink*>(mapper.CreateEntity("HyperLink").get()));
    EXPECT_EQ(mapper.CreateEntity("bold"), nullptr);
    EXPECT_EQ(mapper.CreateEntity("span"), nullptr);

    XMLReader reader;
    auto node = std::make_shared<XMLNode>(ElementOf(reader, "<HyperLink NavigateURL=\"u\" Content=\"c\"/>"));
    auto entity = mapper.CreateEntity(node);
    EntityFormat f;
    mapper.ApplyEntity(entity, node, &f);
    auto& link = dynamic_cast<HyperLink&>(*entity);
    EXPECT_EQ(link.GetNavigateURL(), "");
    EXPECT_EQ(link.Text(), "");
    EXPECT_EQ(f.color, (EntityColor{0, 0, 0}));
    EXPECT_EQ(f.underline, 0);
}

// GetAlignment writes its outputs only when it recognises a value, so callers must set them
// beforehand. Centre is 1, right is 2 and left is 0. The match is case-sensitive, and the
// attribute is ignored on the bold element.
TEST(XAMLLanguageMapper, AlignmentOnlyFromATextBlock)
{
    struct Case {
        const char* element;
        int expected;
    } cases[] = {
        {"<textblock textalignment=\"center\"/>", 1},  {"<textblock textalignment=\"right\"/>", 2},
        {"<textblock textalignment=\"left\"/>", 0},    {"<textblock textalignment=\"justify\"/>", 7},
        {"<textblock textalignment=\"Center\"/>", 7},  {"<bold textalignment=\"center\"/>", 7},
        {"<textblock/>", 7},
    };
    XAMLLanguageMapper mapper;
    XMLReader reader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        auto node = std::make_shared<XMLNode>(ElementOf(reader, c.element));
        // Start values that no alignment in the table uses, so an untouched output can be told
        // from one set to 0.
        int horizontal = 7, vertical = 9;
        mapper.GetAlignment(node, &horizontal, &vertical);
        EXPECT_EQ(horizontal, c.expected);
        EXPECT_EQ(vertical, 9);
    }
}

// ParseInt reads the leading number and ignores what follows, so "12px" is 12 and text without
// digits is 0. Values out of range stop at the 32-bit limits instead of wrapping, in hex as well:
// "ffffffffffff" gives INT32_MAX.
TEST(MarkupParsing, NumbersAndColours)
{
    struct IntCase {
        const char* text;
        int hex;
        int32_t expected;
    } ints[] = {
        {"12px", 0, 12},  {"abc", 0, 0},   {"-7", 0, -7},  {"99999999999", 0, INT32_MAX}, {"-99999999999", 0, INT32_MIN},
        {"ff", 1, 255},   {"0x1F", 1, 31}, {"", 0, 0},     {"ffffffffffff", 1, INT32_MAX},
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseInt(c.text, c.hex), c.expected);
    }
    EXPECT_EQ(ParseColor(""), (EntityColor{0, 0, 0}));
    EXPECT_EQ(ParseColor("bLuE"), (EntityColor{0, 0, 255}));
    // Seven digits do not form a colour, so the result is black, the same as for empty text.
    EXPECT_EQ(ParseColor("#0000ff0"), (EntityColor{0, 0, 0}));
    EXPECT_EQ(ToLower("AbZ\xC3\x89"), "abz\xC3\x89") << "only A to Z change";
    // The replacement contains the search text itself. The search has to go on behind the inserted
    // text, or it would find the new "&" again and never end.
    EXPECT_EQ(ReplaceAll("a&b&", "&", "&amp;"), "a&amp;b&amp;");
    // Matches are taken from the left and do not overlap: the first two letters become "b" and the
    // last "a" stays, giving "ba".
    EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
}

// ---------------------------------------------------------------------------------------------
// Layout

struct Laid {
    // Owns the runs in their original order. It is kept beside the layout because an unplaced run
    // still has this root as its parent, which the tests compare against.
    SharedRef<IGraphicalEntity> root;
    // The container that Format fills with a block of lines. Placing a run makes its line the
    // parent of the run in place of the root.
    SharedRef<FormattingEntity> layout;
    // The same run objects as the root's children, by input index, so positions can be checked
    // without walking the tree.
    std::vector<SharedRef<SimpleString>> runs;
};

// Runs named in the target's table, in this order, under a flat root; laid out at width 100.
Laid LayOut(const SharedRef<FixedMetricsTarget>& target, const std::vector<std::string>& texts, int alignment)
{
    Laid laid;
    auto formatter = std::make_shared<SimpleFormatter>();
    formatter->SetHorizontalAlignment(alignment);
    laid.root = std::make_shared<FormattingEntity>();
    for (const std::string& t : texts) {
        // The text "\n" stands for a line break entity; any other text makes an ordinary run.
        SharedRef<SimpleString> run = t == "\n" ? std::make_shared<SpecialCharacter>(SpecialCharacter::kLineBreak)
                                                : std::make_shared<SimpleString>(t);
        EntityFormat f;
        run->SetFormat(&f);
        laid.root->AddChild(run);
        laid.runs.push_back(run);
    }
    laid.layout = std::make_shared<FormattingEntity>(formatter);
    // The left and top are 10 so that an offset leaking into the positions would show: 110 - 10
    // leaves a width of 100, and the first run is still expected at 0, 0.
    const RECT rect{10, 10, 110, 60};
    laid.layout->Format(laid.root, target, &rect);
    return laid;
}

POINT PositionOf(const SharedRef<SimpleString>& run)
{
    POINT p{};
    run->GetPosition(&p);
    return p;
}

std::vector<int> LineYs(const Laid& laid)
{
    // Walks the tree from the layout to its first block and collects the y of each line in it. If
    // the layout has no block, the result is empty.
    std::vector<int> ys;
    SharedRef<IGraphicalEntity> block;
    int zero = 0;
    laid.layout->GetChild(&block, &zero);
    for (int i = 0; block && i < block->GetChildCount(); ++i) {
        SharedRef<IGraphicalEntity> line;
        block->GetChild(&line, &i);
        POINT p{};
        line->GetPosition(&p);
        ys.push_back(p.y);
    }
    return ys;
}

// A run moves to the next line when it does not fit: 60 + 50 is more than 100, while 30 + 70 just
// fits. Centring halves the room left, (100 - 60) / 2 = 20, and goes negative for a wide run, (100
// - 150) / 2 = -25. Runs share a baseline: a height of 20 with descent 4 puts it at 16, so the run
// of height 16 with descent 3 starts at 16 - 13 = 3. The largest descent carries over to later
// lines.
TEST(SimpleFormatter, PlacesRunsIntoLines)
{
    auto target = std::make_shared<FixedMetricsTarget>();
    // Width, height and descent for each name. The "d5" and "d3" entries share a width of 30 and
    // differ in descent and height, which makes the effect of a kept descent visible.
    target->table = {{"w60", {60, 20, 4}}, {"w70", {70, 20, 5}}, {"w50", {50, 20, 4}}, {"w150", {150, 20, 4}}, {"h20", {30, 20, 4}},
                     {"h16", {30, 16, 3}},  {"d5", {30, 20, 5}},  {"d3", {30, 16, 3}},    {"h18", {30, 18, 0}},
                     {"\n", {0, 18, 0}},    {"zero", {0, 0, 0}},  {"thin", {0, 10, 0}}};
    struct Case {
        const char* name;
        std::vector<std::string> runs;
        int alignment;
        // Expected positions by run index, relative to the layout's top left corner. In the case
        // of the kept descent, the second line starts at 20 and is 16 high; with descent 5 its
        // baseline is at 31, and a run with 13 above the baseline starts at 18.
        std::vector<POINT> positions;
    } cases[] = {
        {"second run wraps, left", {"w60", "w50"}, 0, {{0, 0}, {0, 20}}},
        {"second run wraps, centred", {"w60", "w50"}, 1, {{20, 0}, {25, 20}}},
        {"second run wraps, right", {"w60", "w50"}, 2, {{40, 0}, {50, 20}}},
        {"wide run overflows, left", {"w150"}, 0, {{0, 0}}},
        {"wide run overflows, centred", {"w150"}, 1, {{-25, 0}}},
        {"one baseline for two sizes", {"h20", "h16"}, 0, {{0, 0}, {30, 3}}},
        {"descent kept from the first line", {"d5", "w70", "d3", "d3"}, 0, {{0, 0}, {30, 0}, {0, 20 - 2}, {30, 18}}},
        {"smaller descent raised on its line", {"d5", "w60"}, 0, {{0, 0}, {30, -1}}},
        {"line breaks are not placed", {"h18", "\n", "\n", "\n", "w50"}, 0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 54}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Laid laid = LayOut(target, c.runs, c.alignment);
        for (size_t i = 0; i < c.positions.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(PositionOf(laid.runs[i]).x, c.positions[i].x);
            EXPECT_EQ(PositionOf(laid.runs[i]).y, c.positions[i].y);
        }
    }
    const Laid breaks = LayOut(target, {"h18", "\n", "\n", "\n"}, 0);
    // Three breaks make four lines, the last of them empty. The text and the break entry are both
    // 18 high, so the lines start at multiples of 18.
    EXPECT_EQ(LineYs(breaks), (std::vector<int>{0, 18, 36, 54}));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(breaks.runs[static_cast<size_t>(i)]->GetParent(), breaks.root.get()) << "a line break stays unplaced";

    // The two runs are both of zero width, so the height alone decides whether a run is placed.
    const Laid sizes = LayOut(target, {"zero", "thin"}, 0);
    EXPECT_EQ(sizes.runs[0]->GetParent(), sizes.root.get()) << "a run of no size is not placed";
    EXPECT_NE(sizes.runs[1]->GetParent(), sizes.root.get()) << "a run of no width but some height is";
}

// Formatting again must replace the earlier block, not add to it. At width 100 the runs take 30 +
// 20 = 50 and share a line; at width 40 they need two, the second at y 16. The sizes are stored in
// the runs, so the count of measurements stays at 2.
TEST(SimpleFormatter, FormatTwiceKeepsTheSecondLayoutAndMeasuresOnce)
{
    auto target = std::make_shared<FixedMetricsTarget>();
    Laid laid = LayOut(target, {"abc", "de"}, 0);
    const int measuredOnce = target->measured;
    EXPECT_EQ(measuredOnce, 2);
    const RECT narrow{0, 0, 40, 50};
    laid.layout->Format(laid.root, target, &narrow);
    EXPECT_EQ(target->measured, measuredOnce) << "runs keep their measured size";
    ASSERT_EQ(laid.layout->GetChildCount(), 1) << "one block";
    EXPECT_EQ(LineYs(laid), (std::vector<int>{0, 16})) << "the narrow layout's two lines only";

    const POINT origin{5, 7};
    laid.layout->Draw(target, &origin);
    // Both runs are drawn once, line by line. A block left over from the first layout would make
    // the texts appear twice.
    EXPECT_EQ(target->drawn, (std::vector<std::string>{"abc", "de"}));
}

// ---------------------------------------------------------------------------------------------
// Events

struct RecordingListener : IGraphicalEntityActionEventListener {
    std::string name;
    // Not owned. The listeners of one test share a single log, so the order of calls between them
    // can be checked.
    std::vector<std::string>* log;
    // Optional action, run after the call has been logged, so the entry exists even if the action
    // destroys the tree that is sending the event.
    std::function<void()> onActivate;
    RecordingListener(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
    void OnHover(const EntityHoverRecord* r) override
    {
        log->push_back(name + " hover " + std::to_string(r->kind) + " " + std::to_string(r->overLink));
    }
    void OnActivate(const EntityActivateRecord* r) override
    {
        log->push_back(name + " activate " + std::to_string(r->kind) + " " + r->target);
        if (onActivate)
            onActivate();
    }
};

// Markup built and laid out at 300 by 100, with the stations an event passes on its way up: link,
// line, block and layout. The link stays null when the markup has none, and the line and block are
// the first ones of the layout.
struct LinkTree {
    SharedRef<FixedMetricsTarget> target = std::make_shared<FixedMetricsTarget>();
    SharedRef<IGraphicalEntity> root;
    SharedRef<FormattingEntity> layout;
    SharedRef<IGraphicalEntity> link, line, block;

    explicit LinkTree(const char* markup)
    {
        root = Build(markup);
        layout = std::make_shared<FormattingEntity>();
        const RECT rect{0, 0, 300, 100};
        layout->Format(root, target, &rect);
        for (int i = 0; i < root->GetChildCount(); ++i) {
            SharedRef<IGraphicalEntity> c;
            root->GetChild(&c, &i);
            if (dynamic_cast<HyperLink*>(c.get()))
                link = c;
        }
        int zero = 0;
        layout->GetChild(&block, &zero);
        if (block)
            block->GetChild(&line, &zero);
    }
};

// An event climbs through the parents set by the layout: from the link to its line, the block and
// the layout container, each notified once and from the inside out. The built root is not on this
// path, since placing the link gave it the line as parent.
TEST(MarkupEvents, ClickAndHoverClimbFromTheLinkOnce)
{
    LinkTree tree("<textblock>ab <hyperlink NavigateURL=\"go:1\" Content=\"link\"/></textblock>");
    ASSERT_TRUE(tree.link && tree.line && tree.block);
    std::vector<std::string> log;
    RecordingListener onLink("link", &log), onLine("line", &log), onBlock("block", &log), onLayout("layout", &log);
    // Listeners are registered by address, so they have to stay alive for as long as the tree can
    // send events.
    tree.link->AddListener(&onLink);
    tree.line->AddListener(&onLine);
    tree.block->AddListener(&onBlock);
    tree.layout->AddListener(&onLayout);
    POINT at{};
    tree.link->GetPosition(&at);

    // With 0 in the third field the event arrives as an activation of kind 1 carrying the link's
    // URL; with 2, as below, it arrives as a hover. The point lies one unit inside the link's
    // corner.
    EntityMouseEvent click{at.x + 1, at.y + 1, 0, 0};
    EXPECT_TRUE(tree.layout->OnMouse(&click));
    EXPECT_EQ(log, (std::vector<std::string>{"link activate 1 go:1", "line activate 1 go:1", "block activate 1 go:1",
                                             "layout activate 1 go:1"}));
    log.clear();
    EntityMouseEvent move{at.x + 1, at.y + 1, 2, 0};
    EXPECT_TRUE(tree.layout->OnMouse(&move));
    EXPECT_EQ(log, (std::vector<std::string>{"link hover 2 1", "line hover 2 1", "block hover 2 1", "layout hover 2 1"}));
    EntityFormat f;
    dynamic_cast<HyperLink&>(*tree.link).GetFormat(&f);
    EXPECT_EQ(f.color, HyperLink::kHoverColor);

    log.clear();
    // Lies outside the layout. Leaving the link gives it back its blue colour, but no listener is
    // told.
    EntityMouseEvent away{-50, -50, 2, 0};
    EXPECT_TRUE(tree.layout->OnMouse(&away)) << "a container holding a link answers every event";
    EXPECT_TRUE(log.empty());
    dynamic_cast<HyperLink&>(*tree.link).GetFormat(&f);
    EXPECT_EQ(f.color, (EntityColor{0, 0, 255}));
}

// Without a link, the return value tells whether the point hit a run. The corner at 1, 1 is over
// "ab", and 299, 99 is inside the rectangle but far from any text.
TEST(MarkupEvents, PlainRunsAnswerOnlyOverARun)
{
    LinkTree tree("<textblock>ab cd</textblock>");
    EntityMouseEvent over{1, 1, 2, 0}, away{299, 99, 2, 0};
    EXPECT_TRUE(tree.layout->OnMouse(&over));
    EXPECT_FALSE(tree.layout->OnMouse(&away));
}

// The line's listener destroys the tree halfway up the climb, yet the layout's listener is still
// called. That works only if the entities on the path are kept alive until the event is done.
TEST(MarkupEvents, AListenerMayDropTheTreeItIsCalledFrom)
{
    // As the news list does after a click: the listener drops every reference to the tree.
    auto tree = std::make_unique<LinkTree>("<textblock><hyperlink NavigateURL=\"x\" Content=\"link\"/></textblock>");
    std::vector<std::string> log;
    RecordingListener onLine("line", &log), onLayout("layout", &log);
    onLine.onActivate = [&] { tree.reset(); };
    tree->line->AddListener(&onLine);
    tree->layout->AddListener(&onLayout);
    // Weak references, so that watching does not itself keep the tree alive. They must have
    // expired at the end, which shows that whatever held the entities during the event let go of
    // them.
    std::weak_ptr<FormattingEntity> watch = tree->layout;
    std::weak_ptr<IGraphicalEntity> watchLink = tree->link;
    POINT at{};
    tree->link->GetPosition(&at);
    EntityMouseEvent click{at.x, at.y, 0, 0};
    // A raw pointer on purpose: a shared reference held here would keep the container alive and
    // hide what the test is about. It must not be used after OnMouse returns.
    FormattingEntity* container = tree->layout.get();
    EXPECT_TRUE(container->OnMouse(&click));
    EXPECT_EQ(tree, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"line activate 1 x", "layout activate 1 x"}));
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(watchLink.expired());
}

// The parent link is a plain pointer that does not own its container, so a container has to clear
// it when it goes away or gives up a child. Otherwise a run that outlives its line would send
// events to a destroyed parent.
TEST(MarkupEvents, DroppedContainersClearTheirChildrensParent)
{
    auto target = std::make_shared<FixedMetricsTarget>();
    Laid laid = LayOut(target, {"abc", "de"}, 0);
    // The root also still holds this run. Its parent becomes null all the same, since dropping the
    // layout does not hand the run back to the root.
    SharedRef<SimpleString> run = laid.runs[0];
    EXPECT_NE(run->GetParent(), nullptr);
    laid.layout.reset();
    EXPECT_EQ(run->GetParent(), nullptr) << "the line that held the run is gone";
    const EntityActivateRecord record{1, "t"};
    run->FireActivate(&record); // climbs nowhere

    auto box = std::make_shared<FormattingEntity>();
    auto a = std::make_shared<SimpleString>("a"), b = std::make_shared<SimpleString>("b");
    box->AddChild(a);
    int zero = 0, two = 2;
    // The box has one child, so index 2 is out of range: SetChild returns false and changes
    // nothing. Index 0 replaces "a", which thereby loses its parent.
    EXPECT_FALSE(box->SetChild(b, &two));
    EXPECT_TRUE(box->SetChild(b, &zero));
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(b->GetParent(), nullptr) << "a child put in by SetChild gets no parent";
    box->AddChild(a);
    box->RemoveAllChildren();
    EXPECT_EQ(a->GetParent(), nullptr);
    auto other = std::make_shared<FormattingEntity>();
    other->AddChild(a);
    box->AddChild(b);
    box.reset();
    EXPECT_EQ(a->GetParent(), other.get()) << "a pointer naming another container stays";
}

// Owning references must run downwards only. A cycle, for instance a child owning its parent,
// would keep entities alive after the scope ends and leave a weak reference unexpired.
TEST(MarkupEvents, DroppingTheRootFreesEveryEntity)
{
    std::vector<std::weak_ptr<IGraphicalEntity>> all;
    {
        LinkTree tree("<textblock>one two <hyperlink NavigateURL=\"x\" Content=\"c\">in</hyperlink><linebreak/>end</textblock>");
        for (int i = 0; i < tree.root->GetChildCount(); ++i) {
            SharedRef<IGraphicalEntity> c;
            tree.root->GetChild(&c, &i);
            all.push_back(c);
        }
        all.push_back(tree.root);
        all.push_back(tree.layout);
        all.push_back(tree.block);
        all.push_back(tree.line);
        // The root has eight children: "one", a space, "two", a space, the link, "in", the line
        // break and "end". With the root, the layout, the block and the first line, that makes 12.
        EXPECT_EQ(all.size(), 12u);
    }
    for (const auto& w : all)
        EXPECT_TRUE(w.expired());
}

} // namespace
