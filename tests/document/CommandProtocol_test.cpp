/*
 * Checks the byte layouts of the messages exchanged between program instances and a host: commands
 * with paths, names and integers, and the replies to them. Most tests encode a command and look at
 * fixed offsets, or hand-build a payload and decode it; an empty optional means refusal, while an
 * empty payload is a valid result. Text fields have fixed sizes and must include their terminator.
 * The named-file command is the exception, its payload growing with the name. Commands refuse text
 * that is too long, whereas replies shorten it.
 */
#include "document/CommandProtocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace CommandProto = LW::Protocol;

namespace {

// Reads the text of one field; offset plus size must lie within the bytes, so callers check the
// total size first.
std::string FieldTextCommandProtocol(const std::vector<unsigned char>& bytes, std::size_t offset, std::size_t size)
{
    return CommandProto::ReadTextField(bytes.data() + offset, size);
}

// The protocol reads integers unsigned; the cast lets them be compared with signed coordinates.
std::int32_t IntAtCommandProtocol(const std::vector<unsigned char>& bytes, std::size_t offset)
{
    return static_cast<std::int32_t>(CommandProto::GetInt32(bytes.data() + offset));
}

} // namespace

TEST(CommandProtocol, EachCommandEncodesItsFieldsAtTheirOffsets)
{
    // Fills the fields for several commands at once, so that changing the number alone shows which
    // of them a layout takes.
    CommandProto::Command c;
    c.path = "Z:\\a.png";
    c.alphaPath = "Z:\\alpha.png";
    c.eventName = "DoneEvent";
    c.assistant = 7;
    c.hostWindow = 0x1a2b;
    c.rectangle = GRect(5, 8, 10, 20);

    c.number = CommandProto::kOpen;
    auto open = CommandProto::EncodeCommand(c);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->size(), 260u);
    EXPECT_EQ(FieldTextCommandProtocol(*open, 0, 260), "Z:\\a.png");

    c.number = CommandProto::kAssistant;
    auto assi = CommandProto::EncodeCommand(c);
    ASSERT_TRUE(assi);
    // A path field of 260 bytes and one 4-byte integer behind it.
    ASSERT_EQ(assi->size(), 264u);
    EXPECT_EQ(IntAtCommandProtocol(*assi, 260), 7);

    c.number = CommandProto::kDvdLayoutAlpha;
    auto alpha = CommandProto::EncodeCommand(c);
    ASSERT_TRUE(alpha);
    // A 260-byte path and a 256-byte event name; the alpha path is set but has no place in this
    // layout.
    ASSERT_EQ(alpha->size(), 516u);
    EXPECT_EQ(FieldTextCommandProtocol(*alpha, 260, 256), "DoneEvent");

    c.number = CommandProto::kDvdLayoutBackground;
    auto background = CommandProto::EncodeCommand(c);
    ASSERT_TRUE(background);
    // Two path fields of 260 bytes each and the event name, which here starts at 520 instead of
    // 260.
    ASSERT_EQ(background->size(), 776u);
    EXPECT_EQ(FieldTextCommandProtocol(*background, 0, 260), "Z:\\a.png");
    EXPECT_EQ(FieldTextCommandProtocol(*background, 260, 260), "Z:\\alpha.png");
    EXPECT_EQ(FieldTextCommandProtocol(*background, 520, 256), "DoneEvent");

    c.number = CommandProto::kTemplateEditor;
    auto editor = CommandProto::EncodeCommand(c);
    ASSERT_TRUE(editor);
    // The path, a 4-byte window value at 260 and four 4-byte edges from 264 on.
    ASSERT_EQ(editor->size(), 280u);
    EXPECT_EQ(CommandProto::GetInt32(editor->data() + 260), 0x1a2bu);
    EXPECT_EQ(IntAtCommandProtocol(*editor, 264), 5);
    EXPECT_EQ(IntAtCommandProtocol(*editor, 268), 8);
    EXPECT_EQ(IntAtCommandProtocol(*editor, 272), 10);
    EXPECT_EQ(IntAtCommandProtocol(*editor, 276), 20);

    for (std::uint32_t n : {CommandProto::kUpdateFinished, CommandProto::kUpdateCancelled, 42u}) {
        c.number = n;
        auto none = CommandProto::EncodeCommand(c);
        // Encoding succeeds with no bytes, also for the unknown number 42; that differs from the
        // refusal an overlong text gets.
        ASSERT_TRUE(none);
        EXPECT_TRUE(none->empty()) << n;
    }
}

TEST(CommandProtocol, TextsMustFitTheirFieldWithTheTerminator)
{
    CommandProto::Command c;
    c.number = CommandProto::kOpen;
    // 259 characters and the terminator fill the 260 bytes exactly; one more character leaves no
    // room for it.
    c.path = std::string(259, 'a');
    EXPECT_TRUE(CommandProto::EncodeCommand(c));
    c.path = std::string(260, 'a');
    EXPECT_FALSE(CommandProto::EncodeCommand(c));

    c.number = CommandProto::kDvdLayoutAlpha;
    c.path = "a";
    c.eventName = std::string(255, 'e');
    EXPECT_TRUE(CommandProto::EncodeCommand(c));
    c.eventName = std::string(256, 'e');
    EXPECT_FALSE(CommandProto::EncodeCommand(c));

    c.number = CommandProto::kDvdLayoutBackground;
    c.eventName = "e";
    // The path and the event name are short here, so the refusal comes from the alpha path alone.
    c.alphaPath = std::string(260, 'b');
    EXPECT_FALSE(CommandProto::EncodeCommand(c));
}

TEST(CommandProtocol, PayloadsShorterThanTheirLayoutAreRefused)
{
    // Short terminated texts where the layouts put their text fields.
    std::vector<unsigned char> big(1000, 0);
    // The zeros behind each x terminate the texts, so size is the sole reason for a refusal below.
    big[0] = big[260] = big[520] = 'x';
    const struct {
        std::uint64_t number;
        std::size_t minimum;
    } cases[] = {{1, 260}, {2, 260}, {3, 264}, {4, 516}, {5, 776}, {10, 260}, {11, 280}};
    for (const auto& k : cases) {
        // One byte below the layout's size is refused, the exact size is taken, and a longer
        // payload is taken too.
        EXPECT_FALSE(CommandProto::DecodeCommand(k.number, big.data(), k.minimum - 1)) << k.number;
        EXPECT_FALSE(CommandProto::DecodeCommand(k.number, nullptr, 0)) << k.number;
        EXPECT_TRUE(CommandProto::DecodeCommand(k.number, big.data(), k.minimum)) << k.number;
        EXPECT_TRUE(CommandProto::DecodeCommand(k.number, big.data(), big.size())) << k.number;
    }
    // The update answers and numbers without meaning take any size, even none.
    for (std::uint64_t n : {100ull, 101ull, 0ull, 6ull, 13ull, 0x100000001ull}) {
        auto c = CommandProto::DecodeCommand(n, nullptr, 0);
        ASSERT_TRUE(c) << n;
        EXPECT_TRUE(c->path.empty());
        EXPECT_TRUE(CommandProto::DecodeCommand(n, big.data(), 3)) << n;
    }
    // The low 32 bits of this number are 1, the open command. It must not be cut down to that, so
    // it is decoded as 0, a number without meaning.
    EXPECT_EQ(CommandProto::DecodeCommand(0x100000001ull, nullptr, 0)->number, 0u);
}

TEST(CommandProtocol, CommandsWithAnUnterminatedTextFieldAreRefused)
{
    // Each text field filled to its end in turn, the other fields holding a short text; the
    // integers behind the texts are not read as text.
    struct Case {
        std::uint32_t number;
        std::size_t size;
        std::size_t fieldOffset;
        std::size_t fieldSize;
    } cases[] = {
        {CommandProto::kOpen, 260, 0, 260},
        {CommandProto::kPrint, 260, 0, 260},
        {CommandProto::kSkinEditor, 260, 0, 260},
        {CommandProto::kAssistant, 264, 0, 260},
        {CommandProto::kDvdLayoutAlpha, 516, 0, 260},
        {CommandProto::kDvdLayoutAlpha, 516, 260, 256},
        {CommandProto::kDvdLayoutBackground, 776, 0, 260},
        {CommandProto::kDvdLayoutBackground, 776, 260, 260},
        {CommandProto::kDvdLayoutBackground, 776, 520, 256},
        {CommandProto::kTemplateEditor, 280, 0, 260},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.number << " field at " << c.fieldOffset);
        std::vector<unsigned char> bytes(c.size, 0);
        // Writes x and a terminator at each possible field start that fits. In the 264- and
        // 280-byte layouts offset 260 holds an integer, which may take these bytes without harm.
        for (std::size_t at : {std::size_t{0}, std::size_t{260}, std::size_t{520}})
            if (at + 2 <= c.size)
                std::memcpy(bytes.data() + at, "x", 2);
        // Shows that the payload is accepted before one field is spoilt, so the refusal below is
        // due to that field.
        auto fine = CommandProto::DecodeCommand(c.number, bytes.data(), bytes.size());
        ASSERT_TRUE(fine);
        EXPECT_EQ(fine->path, "x");

        std::memset(bytes.data() + c.fieldOffset, 'A', c.fieldSize);
        EXPECT_FALSE(CommandProto::DecodeCommand(c.number, bytes.data(), bytes.size()));
        // One byte less and the text fits with its terminator.
        bytes[c.fieldOffset + c.fieldSize - 1] = 0;
        auto longest = CommandProto::DecodeCommand(c.number, bytes.data(), bytes.size());
        ASSERT_TRUE(longest);
        // Offset 0 is the path, and among the later fields the size tells the 256-byte event name
        // from the 260-byte alpha path.
        const std::string& text = c.fieldOffset == 0 ? longest->path
                                  : c.fieldSize == 256 ? longest->eventName
                                                       : longest->alphaPath;
        EXPECT_EQ(text, std::string(c.fieldSize - 1, 'A'));
    }

    // Replies from a host: the same rule for their path field.
    std::vector<unsigned char> failed(260, 'A');
    EXPECT_FALSE(CommandProto::DecodeReply(CommandProto::kReplyLoadFailed, failed.data(), failed.size()));
    std::vector<unsigned char> selection(276, 'A');
    EXPECT_FALSE(CommandProto::DecodeReply(CommandProto::kReplySelection, selection.data(), selection.size()));

    // A terminator ends the text; what follows in the field is not part of it.
    std::vector<unsigned char> open(260, 'z');
    // Eight characters, the zero and four more make 13 bytes; the literal's own terminator is not
    // copied, and the rest of the field stays filled with z.
    std::memcpy(open.data(), "Z:\\a.png\0junk", 13);
    EXPECT_EQ(CommandProto::DecodeCommand(CommandProto::kOpen, open.data(), open.size())->path, "Z:\\a.png");
}

// Command 12 carries a name no path field holds, for the command it stands for: its size follows
// the name, which must end within the payload and the 4096 bytes, and only the commands and forms
// it knows are taken.
TEST(CommandProtocol, ANamedFileCarriesItsWholeNameForOpenPrintOrSkinEditor)
{
    CommandProto::Command c;
    c.number = CommandProto::kNamedFile;
    // The print command is what the receiver is to carry out; kNamedFile itself merely transports
    // the name.
    c.standsFor = CommandProto::kPrint;
    c.nameForm = CommandProto::NameForm::HostPath;
    c.path = "/tmp/q\"uote " + std::string(300, 'n') + ".jpg";
    auto bytes = CommandProto::EncodeCommand(c);
    ASSERT_TRUE(bytes);
    // Two 4-byte integers, the name and its terminator, with no padding to a fixed field size.
    ASSERT_EQ(bytes->size(), 8 + c.path.size() + 1);
    EXPECT_EQ(IntAtCommandProtocol(*bytes, 0), 2);
    EXPECT_EQ(IntAtCommandProtocol(*bytes, 4), 1);
    EXPECT_EQ(bytes->back(), 0);
    auto back = CommandProto::DecodeCommand(CommandProto::kNamedFile, bytes->data(), bytes->size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->standsFor, CommandProto::kPrint);
    EXPECT_EQ(back->nameForm, CommandProto::NameForm::HostPath);
    EXPECT_EQ(back->path, c.path);

    // The longest name fits with its terminator; one byte more does not, nor does a NUL inside.
    c.path.assign(CommandProto::kLongNameField - 1, 'L');
    EXPECT_TRUE(CommandProto::EncodeCommand(c));
    c.path += 'L';
    EXPECT_FALSE(CommandProto::EncodeCommand(c));
    // The length is given explicitly, since the constructor would otherwise stop at the zero. Such
    // a name is refused because the receiver would read just the part before it.
    c.path = std::string("a\0b", 3);
    EXPECT_FALSE(CommandProto::EncodeCommand(c));

    // Builds raw payloads that EncodeCommand would not produce. The name is appended as given,
    // without a terminator, so each case decides whether one is present.
    const auto payload = [](std::uint32_t standsFor, std::uint32_t form, const std::string& name) {
        std::vector<unsigned char> p(8);
        CommandProto::PutInt32(p.data(), standsFor);
        CommandProto::PutInt32(p.data() + 4, form);
        p.insert(p.end(), name.begin(), name.end());
        return p;
    };
    // The cases vary one thing at a time: the end of the name, the command stood for, or the form.
    // With 4096 characters the terminator is the 4097th byte and lies past the limit, though still
    // inside the payload.
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
        bool taken;
    } cases[] = {
        {"open, Windows form", payload(1, 0, std::string("Z:\\a.png") + '\0'), true},
        {"skin editor, too long", payload(10, 2, std::string("head") + '\0'), true},
        {"an empty name", payload(1, 0, std::string(1, '\0')), true},
        {"no terminator", payload(1, 0, "Z:\\a.png"), false},
        {"terminator beyond the 4096 bytes", payload(1, 0, std::string(4096, 'x') + '\0'), false},
        {"header only", payload(1, 0, ""), false},
        {"standing for the assistant", payload(3, 0, std::string("a") + '\0'), false},
        {"standing for itself", payload(12, 0, std::string("a") + '\0'), false},
        {"an unknown form", payload(1, 3, std::string("a") + '\0'), false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(CommandProto::DecodeCommand(CommandProto::kNamedFile, k.bytes.data(), k.bytes.size()).has_value(),
                  k.taken)
            << k.what;
    EXPECT_FALSE(CommandProto::DecodeCommand(CommandProto::kNamedFile, nullptr, 0));
}

TEST(CommandProtocol, TemplateEditorRectangleIsNormalised)
{
    CommandProto::Command c;
    c.number = CommandProto::kTemplateEditor;
    c.path = "x.png";
    c.hostWindow = 0xdeadbeef;
    // Left is greater than right and top greater than bottom. After the round trip the pairs are
    // swapped into order, (5, 8, 10, 20); the test does not tell which side does it.
    c.rectangle = GRect(10, 20, 5, 8);
    auto bytes = CommandProto::EncodeCommand(c);
    ASSERT_TRUE(bytes);
    auto back = CommandProto::DecodeCommand(CommandProto::kTemplateEditor, bytes->data(), bytes->size());
    ASSERT_TRUE(back);
    // The window value has its top bit set and must come back unsigned and unchanged.
    EXPECT_EQ(back->hostWindow, 0xdeadbeefu);
    EXPECT_EQ(back->rectangle, GRect(5, 8, 10, 20));
    EXPECT_EQ(back->path, "x.png");
}

TEST(CommandProtocol, RepliesCarryTheRectangleFirstAndCutLongNamesAtACharacter)
{
    auto selection = CommandProto::EncodeSelectionReply(GRect(1, 2, 3, 4), "Z:\\t.png");
    // Four 4-byte edges and a 260-byte path, so the path starts at 16 instead of 0 as in the
    // commands.
    ASSERT_EQ(selection.size(), 276u);
    EXPECT_EQ(IntAtCommandProtocol(selection, 0), 1);
    EXPECT_EQ(IntAtCommandProtocol(selection, 12), 4);
    EXPECT_EQ(FieldTextCommandProtocol(selection, 16, 260), "Z:\\t.png");

    // 257 ASCII bytes and a two-byte character straddling the last place: the character goes.
    const std::string longName = std::string(258, 'a') + "\xC3\xA4" + "b";
    // The 258 letters fill bytes 0 to 257 and the two-byte character would take 258 and 259,
    // leaving no place for the terminator. Keeping its first byte alone would give invalid UTF-8,
    // so the cut falls before it.
    auto failed = CommandProto::EncodePathReply(longName);
    ASSERT_EQ(failed.size(), 260u);
    EXPECT_EQ(FieldTextCommandProtocol(failed, 0, 260), std::string(258, 'a'));
    auto reply = CommandProto::DecodeReply(CommandProto::kReplyLoadFailed, failed.data(), failed.size());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->path, std::string(258, 'a'));

    // One byte short of the 276 the layout needs.
    EXPECT_FALSE(CommandProto::DecodeReply(CommandProto::kReplySelection, selection.data(), 275));
    // The closing reply carries no data, so a null pointer with size 0 is enough, while a number
    // that is no known reply is refused.
    EXPECT_TRUE(CommandProto::DecodeReply(CommandProto::kReplyClosing, nullptr, 0));
    EXPECT_FALSE(CommandProto::DecodeReply(2, nullptr, 0));
}
