#include "document/CommandProtocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace P = LW::Protocol;

namespace {

std::string FieldText(const std::vector<unsigned char>& bytes, std::size_t offset, std::size_t size)
{
    return P::ReadTextField(bytes.data() + offset, size);
}

std::int32_t IntAt(const std::vector<unsigned char>& bytes, std::size_t offset)
{
    return static_cast<std::int32_t>(P::GetInt32(bytes.data() + offset));
}

} // namespace

TEST(CommandProtocol, EachCommandEncodesItsFieldsAtTheirOffsets)
{
    P::Command c;
    c.path = "Z:\\a.png";
    c.alphaPath = "Z:\\alpha.png";
    c.eventName = "DoneEvent";
    c.assistant = 7;
    c.hostWindow = 0x1a2b;
    c.rectangle = GRect(5, 8, 10, 20);

    c.number = P::kOpen;
    auto open = P::EncodeCommand(c);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->size(), 260u);
    EXPECT_EQ(FieldText(*open, 0, 260), "Z:\\a.png");

    c.number = P::kAssistant;
    auto assi = P::EncodeCommand(c);
    ASSERT_TRUE(assi);
    ASSERT_EQ(assi->size(), 264u);
    EXPECT_EQ(IntAt(*assi, 260), 7);

    c.number = P::kDvdLayoutAlpha;
    auto alpha = P::EncodeCommand(c);
    ASSERT_TRUE(alpha);
    ASSERT_EQ(alpha->size(), 516u);
    EXPECT_EQ(FieldText(*alpha, 260, 256), "DoneEvent");

    c.number = P::kDvdLayoutBackground;
    auto background = P::EncodeCommand(c);
    ASSERT_TRUE(background);
    ASSERT_EQ(background->size(), 776u);
    EXPECT_EQ(FieldText(*background, 0, 260), "Z:\\a.png");
    EXPECT_EQ(FieldText(*background, 260, 260), "Z:\\alpha.png");
    EXPECT_EQ(FieldText(*background, 520, 256), "DoneEvent");

    c.number = P::kTemplateEditor;
    auto editor = P::EncodeCommand(c);
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->size(), 280u);
    EXPECT_EQ(P::GetInt32(editor->data() + 260), 0x1a2bu);
    EXPECT_EQ(IntAt(*editor, 264), 5);
    EXPECT_EQ(IntAt(*editor, 268), 8);
    EXPECT_EQ(IntAt(*editor, 272), 10);
    EXPECT_EQ(IntAt(*editor, 276), 20);

    for (std::uint32_t n : {P::kUpdateFinished, P::kUpdateCancelled, 42u}) {
        c.number = n;
        auto none = P::EncodeCommand(c);
        ASSERT_TRUE(none);
        EXPECT_TRUE(none->empty()) << n;
    }
}

TEST(CommandProtocol, TextsMustFitTheirFieldWithTheTerminator)
{
    P::Command c;
    c.number = P::kOpen;
    c.path = std::string(259, 'a');
    EXPECT_TRUE(P::EncodeCommand(c));
    c.path = std::string(260, 'a');
    EXPECT_FALSE(P::EncodeCommand(c));

    c.number = P::kDvdLayoutAlpha;
    c.path = "a";
    c.eventName = std::string(255, 'e');
    EXPECT_TRUE(P::EncodeCommand(c));
    c.eventName = std::string(256, 'e');
    EXPECT_FALSE(P::EncodeCommand(c));

    c.number = P::kDvdLayoutBackground;
    c.eventName = "e";
    c.alphaPath = std::string(260, 'b');
    EXPECT_FALSE(P::EncodeCommand(c));
}

TEST(CommandProtocol, PayloadsShorterThanTheirLayoutAreRefused)
{
    const std::vector<unsigned char> big(1000, 'x');
    const struct {
        std::uint64_t number;
        std::size_t minimum;
    } cases[] = {{1, 260}, {2, 260}, {3, 264}, {4, 516}, {5, 776}, {10, 260}, {11, 280}};
    for (const auto& k : cases) {
        EXPECT_FALSE(P::DecodeCommand(k.number, big.data(), k.minimum - 1)) << k.number;
        EXPECT_FALSE(P::DecodeCommand(k.number, nullptr, 0)) << k.number;
        EXPECT_TRUE(P::DecodeCommand(k.number, big.data(), k.minimum)) << k.number;
        EXPECT_TRUE(P::DecodeCommand(k.number, big.data(), big.size())) << k.number;
    }
    // The update answers and numbers without meaning take any size, even none.
    for (std::uint64_t n : {100ull, 101ull, 0ull, 6ull, 12ull, 0x100000001ull}) {
        auto c = P::DecodeCommand(n, nullptr, 0);
        ASSERT_TRUE(c) << n;
        EXPECT_TRUE(c->path.empty());
        EXPECT_TRUE(P::DecodeCommand(n, big.data(), 3)) << n;
    }
    EXPECT_EQ(P::DecodeCommand(0x100000001ull, nullptr, 0)->number, 0u);
}

TEST(CommandProtocol, UnterminatedFieldsEndAtTheirFieldsEnd)
{
    // Every byte set: no terminator anywhere, and the integers behind the texts are not read as text.
    std::vector<unsigned char> bytes(776, 'q');
    P::PutInt32(bytes.data() + 260, 3);
    auto assi = P::DecodeCommand(P::kAssistant, bytes.data(), 264);
    ASSERT_TRUE(assi);
    EXPECT_EQ(assi->path, std::string(260, 'q'));
    EXPECT_EQ(assi->assistant, 3);

    std::vector<unsigned char> all(776, 'q');
    auto background = P::DecodeCommand(P::kDvdLayoutBackground, all.data(), all.size());
    ASSERT_TRUE(background);
    EXPECT_EQ(background->path.size(), 260u);
    EXPECT_EQ(background->alphaPath.size(), 260u);
    EXPECT_EQ(background->eventName.size(), 256u);

    // A terminator ends the text; what follows in the field is not part of it.
    std::vector<unsigned char> open(260, 'z');
    std::memcpy(open.data(), "Z:\\a.png\0junk", 13);
    EXPECT_EQ(P::DecodeCommand(P::kOpen, open.data(), open.size())->path, "Z:\\a.png");
}

TEST(CommandProtocol, TemplateEditorRectangleIsNormalised)
{
    P::Command c;
    c.number = P::kTemplateEditor;
    c.path = "x.png";
    c.hostWindow = 0xdeadbeef;
    c.rectangle = GRect(10, 20, 5, 8);
    auto bytes = P::EncodeCommand(c);
    ASSERT_TRUE(bytes);
    auto back = P::DecodeCommand(P::kTemplateEditor, bytes->data(), bytes->size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->hostWindow, 0xdeadbeefu);
    EXPECT_EQ(back->rectangle, GRect(5, 8, 10, 20));
    EXPECT_EQ(back->path, "x.png");
}

TEST(CommandProtocol, RepliesCarryTheRectangleFirstAndCutLongNamesAtACharacter)
{
    auto selection = P::EncodeSelectionReply(GRect(1, 2, 3, 4), "Z:\\t.png");
    ASSERT_EQ(selection.size(), 276u);
    EXPECT_EQ(IntAt(selection, 0), 1);
    EXPECT_EQ(IntAt(selection, 12), 4);
    EXPECT_EQ(FieldText(selection, 16, 260), "Z:\\t.png");

    // 257 ASCII bytes and a two-byte character straddling the last place: the character goes.
    const std::string longName = std::string(258, 'a') + "\xC3\xA4" + "b";
    auto failed = P::EncodePathReply(longName);
    ASSERT_EQ(failed.size(), 260u);
    EXPECT_EQ(FieldText(failed, 0, 260), std::string(258, 'a'));
    auto reply = P::DecodeReply(P::kReplyLoadFailed, failed.data(), failed.size());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->path, std::string(258, 'a'));

    EXPECT_FALSE(P::DecodeReply(P::kReplySelection, selection.data(), 275));
    EXPECT_TRUE(P::DecodeReply(P::kReplyClosing, nullptr, 0));
    EXPECT_FALSE(P::DecodeReply(2, nullptr, 0));
}
