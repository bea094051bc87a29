#include "document/TextObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeEffect.h"
#include "TextChain.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GMemStream.h"

namespace {

using LW::AttribTag;
using LW::Picture;
using LW::TextObject;
using LW::TextStyle;
using LW::TextTag;

constexpr unsigned short kBack = 8, kEnter = 13, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kRight = 39,
                         kDown = 40, kDel = 46;
constexpr unsigned char kShift = 0x01;

class TextObjectTest : public ::testing::Test {
protected:
    static std::unique_ptr<TextObject> Make(const char* text, const TextStyle* style = nullptr)
    {
        return std::make_unique<TextObject>(style, text, "Arial", 12, GPoint(0, 0), nullptr);
    }
    // A text layer laid out from a hand-made chain; caret on the head.
    static std::unique_ptr<TextObject> Laid(std::initializer_list<TagSpec> specs, const TextStyle* style = nullptr,
                                            GPoint at = GPoint(0, 0))
    {
        auto object = std::make_unique<TextObject>(style, "", "Arial", 12, at, nullptr);
        object->SetTags(MakeChain(specs).get());
        return object;
    }
    static void Keys(TextObject& object, std::initializer_list<unsigned short> keys, unsigned char shift = 0)
    {
        for (unsigned short key : keys)
            object.HandleKey(key, shift);
    }
    static std::vector<std::uint8_t> Record(const TextObject& object)
    {
        std::vector<std::uint8_t> bytes(1 << 18);
        GMemStream out(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        EXPECT_TRUE(object.Write(out));
        bytes.resize(static_cast<std::size_t>(out.Tell()));
        return bytes;
    }
    // The value of an int attribute in effect at tag n: the caret put behind it with no selection.
    static int IntAt(const TextObject& object, LW::TextAttribId id, int n)
    {
        for (const TextTag* t = TagAt(object, n); t; t = t->prev)
            if (t->attribs && t->attribs->ints.count(id))
                return t->attribs->ints.at(id);
        return -1;
    }

    ProgramStrings strings;
};

TEST_F(TextObjectTest, NewLayerHoldsTheTextBeforeItsTerminator)
{
    auto empty = Make("");
    EXPECT_EQ(TextOf(*empty), "\n");
    EXPECT_EQ(empty->GetCaret(), empty->GetFirstTag());
    EXPECT_EQ(empty->GetKind(), 100);
    EXPECT_EQ(empty->GetName(), "Tekstobject");
    ASSERT_NE(empty->GetFirstTag()->attribs, nullptr);
    EXPECT_TRUE(*empty->GetFirstTag()->attribs == *HeadAttribs("Arial", 12));
    EXPECT_EQ(empty->GetLines().size(), 1u);

    // UTF-8 in, one Windows-1252 code a character; the check mark has none and is left out.
    auto text = Make("H\xC3\xA9\xE2\x82\xAC\xE2\x9C\x93");
    EXPECT_EQ(TextOf(*text), "H\xE9\x80\n");
    EXPECT_EQ(CaretIndex(*text), 3);
    EXPECT_TRUE(*text->GetFirstTag()->attribs == *HeadAttribs("Arial", 12));
    for (int i = 0; i < 4; ++i) {
        EXPECT_GT(TagAt(*text, i)->size.cx, 0) << i;
        EXPECT_GT(TagAt(*text, i)->size.cy, 0) << i;
        if (i > 0) {
            EXPECT_EQ(TagAt(*text, i)->attribs, nullptr) << i;
        }
    }

    Picture picture(GSize(20, 20));
    TextObject named(nullptr, "x", "Arial", 12, GPoint(0, 0), &picture);
    EXPECT_EQ(named.GetName(), "Tekstobject 1");
}

TEST_F(TextObjectTest, TypingAtTheHeadHandsTheFullSetToTheNewFirstCharacter)
{
    auto object = Make("ab");
    Keys(*object, {kHome});
    object->InsertChar("X");
    EXPECT_EQ(TextOf(*object), "Xab\n");
    EXPECT_EQ(CaretIndex(*object), 1);
    ASSERT_NE(object->GetFirstTag()->attribs, nullptr);
    EXPECT_EQ(object->GetFirstTag()->attribs->GetCount(), AttribTag::kAttributeCount);
    EXPECT_EQ(TagAt(*object, 1)->attribs, nullptr);
    // Characters outside the set are not inserted; a typed character replaces the selection.
    object->InsertChar("\xE2\x9C\x93");
    EXPECT_EQ(TextOf(*object), "Xab\n");
    Keys(*object, {kRight}, kShift);
    object->InsertChar("\xC3\xA9");
    EXPECT_EQ(TextOf(*object), "X\xE9" "b\n");
    EXPECT_EQ(object->GetAnchor(), nullptr);
}

TEST_F(TextObjectTest, BackspaceAndDeleteRemoveTheNeighbourButNeverTheEnds)
{
    struct Case {
        const char* name;
        std::vector<unsigned short> moves;
        unsigned short key;
        const char* expected;
        int caret;
    };
    const Case cases[] = {
        {"backspace at the head", {kHome}, kBack, "abc\n", 0},
        {"delete on the terminator", {}, kDel, "abc\n", 3},
        {"backspace at the end", {}, kBack, "ab\n", 2},
        {"backspace after the head", {kHome, kRight}, kBack, "bc\n", 0},
        {"delete on the head", {kHome}, kDel, "bc\n", 0},
        {"delete in the middle", {kHome, kRight}, kDel, "ac\n", 1},
    };
    for (const Case& c : cases) {
        auto object = Make("abc");
        for (unsigned short key : c.moves)
            object->HandleKey(key, 0);
        object->HandleKey(c.key, 0);
        EXPECT_EQ(TextOf(*object), c.expected) << c.name;
        EXPECT_EQ(CaretIndex(*object), c.caret) << c.name;
        EXPECT_EQ(object->GetFirstTag()->attribs->GetCount(), AttribTag::kAttributeCount) << c.name;
    }
}

TEST_F(TextObjectTest, MovementKeysWithShiftStartAndExtendASelectionWithoutShiftDropIt)
{
    auto object = Make("abc");
    struct Step {
        unsigned short key;
        unsigned char shift;
        int caret;
        int anchor; // -1: none
    };
    const Step steps[] = {
        {kLeft, kShift, 2, 3}, {kHome, kShift, 0, 3}, {kRight, 0, 1, -1}, {kEnd, kShift, 3, 1},
        {kLeft, 0, 2, -1},     {kHome, 0, 0, -1},     {kLeft, 0, 0, -1},  {kRight, kShift, 1, 0},
        {kEnd, 0, 3, -1},
    };
    for (const Step& s : steps) {
        object->HandleKey(s.key, s.shift);
        EXPECT_EQ(CaretIndex(*object), s.caret) << s.key;
        const TextTag* anchor = object->GetAnchor();
        EXPECT_EQ(anchor, s.anchor < 0 ? nullptr : TagAt(*object, s.anchor)) << s.key;
    }
    // Other keys change nothing.
    object->HandleKey(65, 0);
    EXPECT_EQ(TextOf(*object), "abc\n");
}

TEST_F(TextObjectTest, UpAndDownAtTheFirstAndLastLine)
{
    auto object = Make("ab");
    Keys(*object, {kEnter});
    object->InsertChar("c");
    // "ab\nc\n", caret on the terminator.
    Keys(*object, {kDown});
    EXPECT_EQ(CaretIndex(*object), 4);
    Keys(*object, {kHome, kDown}, kShift);
    EXPECT_EQ(CaretIndex(*object), 4);
    Keys(*object, {kHome, kRight});
    Keys(*object, {kUp});
    Keys(*object, {kUp});
    EXPECT_EQ(CaretIndex(*object), 1);
    EXPECT_EQ(object->GetAnchor(), nullptr);
    Keys(*object, {kUp}, kShift);
    EXPECT_EQ(CaretIndex(*object), 0);
    EXPECT_EQ(object->GetAnchor(), TagAt(*object, 1));
}

TEST_F(TextObjectTest, UpAndDownGoToTheNearestCharacterOfTheNextLineTiesToTheRight)
{
    // Line 0: a b c at x 0, 10, 20 and its break at 30 (tags 0..3); line 1: d at 0, e at dWidth and
    // the break at dWidth + eWidth (tags 4..6).
    struct Case {
        int dWidth;
        int eWidth;
        int startRight; // Right presses from the head
        unsigned short key;
        int expected;
    };
    const Case cases[] = {
        {4, 30, 1, kDown, 5},  // from b (x 10): e at 4 is nearer than the break at 34
        {12, 30, 1, kDown, 5}, // from b (x 10): e at 12 is nearer than d at 0
        {20, 30, 1, kDown, 5}, // from b (x 10): d at 0 and e at 20 both 10 away: the right-hand one
        {4, 10, 2, kDown, 6},  // from c (x 20): past the line's characters, its break
        {4, 30, 5, kUp, 0},    // from e (x 4): a at 0 is nearer than b at 10
        {5, 30, 5, kUp, 1},    // from e (x 5): a and b both 5 away: the right-hand one
        {10, 30, 5, kUp, 1},   // from e (x 10): b exactly above
        {25, 30, 6, kUp, 3},   // from the break (x 55): past every character, the line's break
    };
    for (const Case& c : cases) {
        auto object = Laid({{'a', 10, 20}, {'b', 10, 20}, {'c', 10, 20}, {'\n', 10, 20},
                            {'d', c.dWidth, 20}, {'e', c.eWidth, 20}, {'\n', 10, 20}});
        for (int i = 0; i < c.startRight; ++i)
            object->HandleKey(kRight, 0);
        object->HandleKey(c.key, 0);
        EXPECT_EQ(CaretIndex(*object), c.expected) << c.dWidth << " " << c.eWidth << " " << c.key;
    }
}

TEST_F(TextObjectTest, EnterBreaksTheLineInFrontOfTheCaret)
{
    auto object = Make("abcd");
    Keys(*object, {kHome, kRight, kRight, kEnter});
    EXPECT_EQ(TextOf(*object), "ab\ncd\n");
    EXPECT_EQ(CaretIndex(*object), 3);
    ASSERT_EQ(object->GetLines().size(), 2u);
    EXPECT_EQ(TagAt(*object, 3)->line, 1);
    EXPECT_EQ(TagAt(*object, 3)->pos.x, 0);
    EXPECT_GT(TagAt(*object, 3)->pos.y, 0);
}

TEST_F(TextObjectTest, AClickPutsTheCaretInFrontOfTheNearerCharacter)
{
    auto object = Laid({{'a', 10, 20}, {'b', 10, 20}, {'\n', 6, 20}, {'c', 10, 20}, {'\n', 6, 20}}, nullptr,
                       GPoint(100, 50));
    struct Click {
        GPoint at;
        bool moved;
        int caret;
    };
    const Click clicks[] = {
        {GPoint(104, 55), false, 0}, // left half of a
        {GPoint(105, 55), true, 1},  // exactly halfway: the right-hand one
        {GPoint(105, 69), false, 1},
        {GPoint(117, 55), true, 2},  // right half of b: in front of the break
        {GPoint(104, 55), true, 0},
        {GPoint(125, 55), true, 2},  // on the break: the end of the line, not the next line
        {GPoint(126, 55), false, 2}, // beside the text
        {GPoint(104, 70), true, 3},  // on the second line
        {GPoint(112, 70), false, 3}, // on the terminator, which is never hit
        {GPoint(104, 90), false, 3}, // below the text
    };
    for (const Click& c : clicks) {
        EXPECT_EQ(object->PlaceCaretAt(c.at), c.moved) << c.at.x << "," << c.at.y;
        EXPECT_EQ(CaretIndex(*object), c.caret) << c.at.x << "," << c.at.y;
    }
}

TEST_F(TextObjectTest, CaretAndSelectionShapesAreInPictureCoordinates)
{
    TextStyle style;
    style.shadowOn = 1;
    style.shadowDistance = 10; // straight up: the text moves 10 down
    style.shadowSoftness = 8;  // margin 6
    auto object = Laid({{'a', 10, 20}, {'b', 12, 24}, {'\n', 6, 20}}, &style, GPoint(100, 50));
    ShapeRectVector* shapes = object->GetShapes();
    ASSERT_EQ(shapes->size(), 1u);
    EXPECT_EQ((*shapes)[0].GetPosition(), GPoint(106, 50 + 6 + 10 + 4));
    EXPECT_EQ((*shapes)[0].GetSize(), GSize(3, 20));

    object->StartSelecting();
    EXPECT_EQ(object->GetAnchor(), object->GetCaret());
    object->PlaceCaretAt(GPoint(106 + 20, 70));
    ASSERT_EQ(shapes->size(), 2u);
    EXPECT_EQ((*shapes)[1].GetPosition(), GPoint(116, 66));
    EXPECT_EQ((*shapes)[1].GetSize(), GSize(12, 24));
    object->StopSelecting();
    EXPECT_NE(object->GetAnchor(), nullptr);
    // A click without moving drops the empty selection.
    object->StartSelecting();
    object->StopSelecting();
    EXPECT_EQ(object->GetAnchor(), nullptr);

    object->MoveTo(GPoint(0, 0));
    EXPECT_EQ((*shapes)[0].GetPosition(), GPoint(6 + 22, 16 + 4));
}

TEST_F(TextObjectTest, BoldOnASelectionKeepsTheWeightOfTheCharacterAfterIt)
{
    auto object = Make("abcd");
    // b sets bold of its own first.
    Keys(*object, {kHome, kRight});
    Keys(*object, {kRight}, kShift);
    object->SetIntAttribute(LW::taBold, 1);
    ASSERT_EQ(TagAt(*object, 1)->attribs->ints.at(LW::taBold), 1);
    ASSERT_EQ(TagAt(*object, 2)->attribs->ints.at(LW::taBold), 0);

    // Then b and c together.
    Keys(*object, {kRight}, kShift);
    object->SetIntAttribute(LW::taBold, 1);
    const int expected[] = {0, 1, 1, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(IntAt(*object, LW::taBold, i), expected[i]) << i;
    int value = -1;
    EXPECT_TRUE(object->GetIntAttribute(LW::taBold, value));
    EXPECT_EQ(value, 1);
    // Attributes of the other value type are not touched.
    object->SetIntAttribute(LW::taFontName, 3);
    EXPECT_FALSE(object->GetIntAttribute(LW::taFontName, value));
    GString face;
    EXPECT_TRUE(object->GetStringAttribute(LW::taFontName, face));
    EXPECT_EQ(face, "Arial");

    // Without a selection nothing is set.
    Keys(*object, {kEnd});
    object->SetIntAttribute(LW::taItalic, 1);
    EXPECT_EQ(IntAt(*object, LW::taItalic, 4), 0);
}

// A size or weight chosen while typing (no selection) goes to the characters typed next at the
// caret and shows at once; moving the caret first forgets it.
TEST_F(TextObjectTest, AValueChosenAtTheCaretGoesToTheCharactersTypedNext)
{
    auto object = Make("ab");
    Keys(*object, {kEnd});
    object->SetIntAttribute(LW::taFontSize, 30);
    object->SetIntAttribute(LW::taBold, 1);
    int value = -1;
    EXPECT_TRUE(object->GetIntAttribute(LW::taFontSize, value));
    EXPECT_EQ(value, 30);
    const int widthBefore = object->GetWidth();
    object->InsertChar("c");
    object->InsertChar("d");
    struct Case {
        int tag, size, bold;
    } cases[] = {{0, 12, 0}, {1, 12, 0}, {2, 30, 1}, {3, 30, 1}, {4, 12, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(IntAt(*object, LW::taFontSize, c.tag), c.size) << c.tag;
        EXPECT_EQ(IntAt(*object, LW::taBold, c.tag) > 0 ? 1 : 0, c.bold) << c.tag;
    }
    // The layer was laid out and drawn again: c and d in the larger font widen it.
    auto plain = Make("abcd");
    EXPECT_GT(TagAt(*object, 2)->size.cx, TagAt(*plain, 2)->size.cx);
    EXPECT_GT(object->GetWidth(), widthBefore);
    EXPECT_GT(object->GetWidth(), plain->GetWidth());

    // A value chosen, then the caret moved: the typed character keeps the look where it lands.
    Keys(*object, {kHome});
    object->SetIntAttribute(LW::taFontSize, 8);
    Keys(*object, {kRight});
    object->InsertChar("x");
    EXPECT_EQ(IntAt(*object, LW::taFontSize, 1), 12);
}

TEST_F(TextObjectTest, AttributeQueriesTellAMixedSelection)
{
    auto object = Make("abc");
    Keys(*object, {kHome, kRight});
    Keys(*object, {kRight}, kShift);
    object->SetIntAttribute(LW::taFontSize, 20);
    object->SetStringAttribute(LW::taFontName, "Courier New");
    const int widthB = TagAt(*object, 1)->size.cx;

    struct Case {
        std::vector<unsigned short> moves; // from the head; then Shift+Right `extend` times
        int extend;
        bool known;
        int size;
    };
    const Case cases[] = {
        {{}, 1, true, 12},          // a alone
        {{kRight}, 1, true, 20},    // b alone
        {{}, 2, false, 0},          // a and b differ
        {{kRight}, 2, false, 0},    // b and c differ
        {{kRight, kRight}, 0, true, 20}, // caret behind b: b's size
        {{}, 0, true, 12},          // caret on the head: the head's size
    };
    for (const Case& c : cases) {
        Keys(*object, {kHome});
        for (unsigned short key : c.moves)
            object->HandleKey(key, 0);
        for (int i = 0; i < c.extend; ++i)
            object->HandleKey(kRight, kShift);
        int size = -1;
        EXPECT_EQ(object->GetIntAttribute(LW::taFontSize, size), c.known) << c.extend;
        if (c.known) {
            EXPECT_EQ(size, c.size);
        }
    }
    // The re-formatted character was measured again in its new font.
    auto plain = Make("abc");
    EXPECT_NE(widthB, TagAt(*plain, 1)->size.cx);
    // An empty selection has no value.
    object->StartSelecting();
    int size = -1;
    EXPECT_FALSE(object->GetIntAttribute(LW::taFontSize, size));
}

TEST_F(TextObjectTest, DeletingARunKeepsTheLookOfTheCharacterAfterIt)
{
    auto object = Make("abcd");
    Keys(*object, {kHome, kRight});
    Keys(*object, {kRight, kRight}, kShift);
    object->SetIntAttribute(LW::taUnderline, 1); // b and c underlined
    // Delete a and b: c becomes the head, still underlined, holding all six.
    Keys(*object, {kHome});
    Keys(*object, {kRight, kRight}, kShift);
    Keys(*object, {kDel});
    EXPECT_EQ(TextOf(*object), "cd\n");
    EXPECT_EQ(object->GetFirstTag()->attribs->GetCount(), AttribTag::kAttributeCount);
    EXPECT_EQ(IntAt(*object, LW::taUnderline, 0), 1);
    EXPECT_EQ(IntAt(*object, LW::taUnderline, 1), 0);

    // Backspace over c from d: d keeps no underline, holding only what differs... nothing.
    auto other = Make("abcd");
    Keys(*other, {kHome, kRight, kRight});
    Keys(*other, {kRight}, kShift);
    other->SetIntAttribute(LW::taUnderline, 1); // c underlined, d sets 0
    Keys(*other, {kEnd, kLeft, kBack});         // deletes c
    EXPECT_EQ(TextOf(*other), "abd\n");
    EXPECT_EQ(TagAt(*other, 2)->attribs, nullptr);
    EXPECT_EQ(IntAt(*other, LW::taUnderline, 2), 0);
}

// ---------------------------------------------------------------------------------------------
// Records

// A styled, formatted two-line text layer.
std::unique_ptr<TextObject> Styled()
{
    TextStyle style;
    style.alignment = 2;
    style.textColor = 0x00336699;
    style.shadowOn = 1;
    style.shadowDistance = 5;
    style.shadowDirection = 135;
    style.shadowSoftness = 4;
    style.bevelOn = 1;
    style.bevelWidth = 3;
    style.bevelDepth = 50;
    style.unused33[2] = 0x77;
    auto object = std::make_unique<TextObject>(&style, "Tekst", "Times New Roman", 16, GPoint(7, -3), nullptr);
    object->HandleKey(36, 0);
    object->HandleKey(39, kShift);
    object->SetIntAttribute(LW::taBold, 1);
    object->SetStringAttribute(LW::taFontName, "Courier New");
    object->HandleKey(35, 0);
    object->HandleKey(13, 0);
    object->InsertChar("2");
    return object;
}

TEST_F(TextObjectTest, ARecordReadBackHasTheSameTextAttributesAndStyleAndIsRenderedAgain)
{
    auto source = Styled();
    const std::vector<std::uint8_t> bytes = Record(*source);
    TextObject copy;
    GMemStream in(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    ASSERT_TRUE(copy.Read(in));
    EXPECT_EQ(in.Tell(), static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(TextOf(copy), TextOf(*source));
    for (const TextTag *a = source->GetFirstTag(), *b = copy.GetFirstTag(); a && b; a = a->next, b = b->next) {
        EXPECT_EQ(a->size, b->size);
        EXPECT_EQ(a->attribs == nullptr, b->attribs == nullptr);
        if (a->attribs && b->attribs) {
            EXPECT_TRUE(*a->attribs == *b->attribs);
        }
        // Laid out again: the same places.
        EXPECT_EQ(a->pos, b->pos);
        EXPECT_EQ(a->line, b->line);
    }
    EXPECT_TRUE(copy.GetStyle() == source->GetStyle());
    EXPECT_EQ(copy.GetAnchor(), nullptr);
    EXPECT_EQ(copy.GetCaret(), copy.GetFirstTag());
    EXPECT_EQ(copy.GetLines().size(), 2u);
    EXPECT_EQ(copy.GetMargin(), source->GetMargin());
    EXPECT_EQ(copy.GetSize(), source->GetSize());
    EXPECT_EQ(copy.GetPosition(), GPoint(7, -3));
    EXPECT_EQ(std::memcmp(copy.GetPixMap()->GetBits(), source->GetPixMap()->GetBits(),
                          static_cast<std::size_t>(source->GetPixMap()->GetByteSize())),
              0);
    EXPECT_EQ(Record(copy), bytes);
}

// Byte writer for hand-made records.
struct Bytes {
    std::vector<std::uint8_t> data;
    Bytes& u8(int v)
    {
        data.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Bytes& u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& str(const std::string& s)
    {
        u32(static_cast<std::uint32_t>(s.size()));
        data.insert(data.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& tag(int code, int w, int h) { return u8(code).u32(static_cast<std::uint32_t>(w)).u32(static_cast<std::uint32_t>(h)).u8(0); }
    Bytes& head(int code, std::vector<std::pair<int, int>> ints, std::vector<std::pair<int, std::string>> strs)
    {
        u8(code).u32(10).u32(20).u8(1).u32(static_cast<std::uint32_t>(ints.size()));
        for (const auto& [id, v] : ints)
            u8(id).u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(strs.size()));
        for (const auto& [id, s] : strs)
            u8(id).str(s);
        return *this;
    }
    Bytes& tail(const TextObject& layerSource)
    {
        std::vector<std::uint8_t> rest(1 << 16);
        GMemStream out(rest.data(), static_cast<std::int32_t>(rest.size()));
        EXPECT_TRUE(layerSource.GetStyle().Write(out));
        EXPECT_TRUE(layerSource.LW::Layer::Write(out));
        data.insert(data.end(), rest.begin(), rest.begin() + out.Tell());
        return *this;
    }
};

const std::vector<std::pair<int, int>> kSixInts = {{2, 12}, {10, 0}, {11, 0}, {12, 0}, {13, 0}};
const std::vector<std::pair<int, std::string>> kFace = {{1, "Arial"}};

TEST_F(TextObjectTest, UnsoundRecordsAreRefusedAndTheLayerStaysAsItWas)
{
    auto donor = Make("z");
    struct Case {
        const char* name;
        std::function<void(Bytes&)> build;
    };
    const Case cases[] = {
        {"sound", [&](Bytes& b) { b.u32(2).head('a', kSixInts, kFace).tag(10, 5, 20).tail(*donor); }},
        {"no tags", [&](Bytes& b) { b.u32(0).tail(*donor); }},
        {"no terminator", [&](Bytes& b) { b.u32(2).head('a', kSixInts, kFace).tag('b', 5, 20).tail(*donor); }},
        {"head without bold",
         [&](Bytes& b) { b.u32(1).head(10, {{2, 12}, {11, 0}, {12, 0}, {13, 0}}, kFace).tail(*donor); }},
        {"head without attributes", [&](Bytes& b) { b.u32(1).tag(10, 5, 20).tail(*donor); }},
        {"unknown id",
         [&](Bytes& b) { b.u32(1).head(10, {{2, 12}, {3, 1}, {10, 0}, {11, 0}, {12, 0}, {13, 0}}, kFace).tail(*donor); }},
        {"name as int", [&](Bytes& b) { b.u32(1).head(10, {{1, 0}, {2, 12}, {10, 0}, {11, 0}, {12, 0}, {13, 0}}, {}).tail(*donor); }},
        {"bold as string", [&](Bytes& b) { b.u32(1).head(10, kSixInts, {{1, "Arial"}, {10, "1"}}).tail(*donor); }},
        {"negative width", [&](Bytes& b) { b.u32(2).head('a', kSixInts, kFace).tag(10, -5, 20).tail(*donor); }},
        {"lying tag count", [&](Bytes& b) { b.u32(0xFFFFFFFF).head('a', kSixInts, kFace).tag(10, 5, 20).tail(*donor); }},
    };
    for (const Case& c : cases) {
        Bytes b;
        c.build(b);
        auto object = Make("keep");
        const std::vector<std::uint8_t> before = Record(*object);
        GMemStream in(b.data.data(), static_cast<std::int32_t>(b.data.size()));
        const bool sound = std::string(c.name) == "sound";
        EXPECT_EQ(object->Read(in), sound) << c.name;
        if (sound) {
            EXPECT_EQ(TextOf(*object), "a\n");
            continue;
        }
        EXPECT_EQ(Record(*object), before) << c.name;
        EXPECT_EQ(TextOf(*object), "keep\n") << c.name;
    }
}

TEST_F(TextObjectTest, EveryShortRecordIsRefused)
{
    const std::vector<std::uint8_t> bytes = Record(*Styled());
    auto object = Make("keep");
    const std::vector<std::uint8_t> before = Record(*object);
    for (std::size_t n = 0; n < bytes.size(); n += (n < 400 ? 1 : 97)) {
        GMemStream in(bytes.data(), static_cast<std::int32_t>(n));
        ASSERT_FALSE(object->Read(in)) << n;
    }
    EXPECT_EQ(Record(*object), before);
}

TEST_F(TextObjectTest, ACopyKeepsTheLayoutItsPixelsWereDrawnWith)
{
    auto source = Make("abc");
    Keys(*source, {kEnter});
    source->InsertChar("d");
    std::unique_ptr<TextObject> copy(source->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(TextOf(*copy), "abc\nd\n");
    EXPECT_EQ(CaretIndex(*copy), 0);
    EXPECT_EQ(copy->GetAnchor(), nullptr);
    for (const TextTag *a = source->GetFirstTag(), *b = copy->GetFirstTag(); a && b; a = a->next, b = b->next) {
        EXPECT_EQ(a->pos, b->pos);
        EXPECT_EQ(a->line, b->line);
        EXPECT_NE(a, b);
    }
    ASSERT_EQ(copy->GetLines().size(), 2u);
    EXPECT_EQ(copy->GetLines()[1]->width, source->GetLines()[1]->width);
    EXPECT_EQ(copy->GetSize(), source->GetSize());
    // The walks stay inside the chain.
    Keys(*copy, {kDown, kDown, kDown}, kShift);
    EXPECT_EQ(CaretIndex(*copy), 5);
    Keys(*copy, {kEnd, kRight, kUp, kUp, kUp}, kShift);
    EXPECT_EQ(CaretIndex(*copy), 0);
}

TEST_F(TextObjectTest, ReplacingTheChainCopiesItAndRendersAgain)
{
    auto object = Make("old");
    ChainPtr chain = MakeChain({{'n', 10, 20}, {'e', 10, 20}, {'\n', 5, 20}});
    object->SetTags(chain.get());
    EXPECT_EQ(TextOf(*object), "ne\n");
    EXPECT_NE(object->GetFirstTag(), chain.get());
    EXPECT_EQ(object->GetSize(), GSize(25, 20));
    object->SetTags(nullptr);
    EXPECT_EQ(TextOf(*object), "ne\n");
}

TEST_F(TextObjectTest, WithAnEffectAttachedTheLayerKeepsItsMap)
{
    auto object = Make("abc");
    ASSERT_TRUE(object->AttachEffect(new FakeEffect(), 0));
    const PixMapARGB32* before = object->GetPixMap();
    const GSize size = object->GetSize();
    Keys(*object, {kEnter});
    object->InsertChar("long line here");
    EXPECT_EQ(object->GetPixMap(), before);
    EXPECT_EQ(object->GetSize(), size);
    EXPECT_EQ(object->GetLines().size(), 2u);
}

} // namespace
