/*
 * Turns commands and replies into byte payloads and back. MinimumPayloadSize ties the two command
 * directions together: the encoder allocates a zeroed block of that size, and the decoder demands
 * at least that much before it reads a field. Command 12 has a variable length and branches off to
 * its own encoder and decoder. Received texts must pass the terminator check before ReadTextField
 * copies them, and a message that breaks a rule yields nullopt instead of a partly filled result.
 */
#include "document/CommandProtocol.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace LW::Protocol {

namespace {

// Needs 16 writable bytes at p. The casts keep the bit pattern, so a coordinate of -1 travels as
// four FF bytes and GetRectangle restores it.
void PutRectangle(unsigned char* p, const GRect& r)
{
    PutInt32(p, static_cast<std::uint32_t>(r.left));
    PutInt32(p + 4, static_cast<std::uint32_t>(r.top));
    PutInt32(p + 8, static_cast<std::uint32_t>(r.right));
    PutInt32(p + 12, static_cast<std::uint32_t>(r.bottom));
}

GRect GetRectangle(const unsigned char* p)
{
    return GRect(static_cast<std::int32_t>(GetInt32(p)), static_cast<std::int32_t>(GetInt32(p + 4)),
                 static_cast<std::int32_t>(GetInt32(p + 8)), static_cast<std::int32_t>(GetInt32(p + 12)));
}

// Swaps only edges that are reversed: (50, 10, 20, 40) becomes (20, 10, 50, 40). Only
// DecodeCommand applies it; reply rectangles are passed on as they arrive.
GRect Normalised(GRect r)
{
    if (r.right < r.left)
        std::swap(r.left, r.right);
    if (r.bottom < r.top)
        std::swap(r.top, r.bottom);
    return r;
}

} // namespace

void PutInt32(unsigned char* p, std::uint32_t value)
{
    lw::StoreLE32(p, value);
}

std::uint32_t GetInt32(const unsigned char* p)
{
    return lw::LoadLE32(p);
}

std::size_t MinimumPayloadSize(std::uint64_t command)
{
    // The switch sees the full 64-bit number, so one beyond 32 bits matches no case and needs no
    // payload.
    switch (command) {
    case kOpen:
    case kPrint:
    case kSkinEditor:
        return kPathPayloadSize;
    case kAssistant:
        return kAssistantPayloadSize;
    case kDvdLayoutAlpha:
        return kDvdLayoutAlphaPayloadSize;
    case kDvdLayoutBackground:
        return kDvdLayoutBackgroundPayloadSize;
    case kTemplateEditor:
        return kTemplateEditorPayloadSize;
    case kNamedFile:
        // The extra byte is the terminator of an empty name, which makes 9 bytes the least.
        return kNamedFileHeaderSize + 1;
    default:
        return 0;
    }
}

std::string ReadTextField(const unsigned char* field, std::size_t fieldSize)
{
    // The search is bounded by the field, so a field without a terminator is never read past its
    // end.
    const auto* end = static_cast<const unsigned char*>(std::memchr(field, 0, fieldSize));
    return std::string(reinterpret_cast<const char*>(field), end ? static_cast<std::size_t>(end - field) : fieldSize);
}

bool WriteTextField(unsigned char* field, std::size_t fieldSize, std::string_view text)
{
    // The comparison reserves one byte for the terminator: a 260-byte field takes at most 259
    // bytes of text. Bytes behind the terminator are not written, hence the need for a zeroed
    // field.
    if (text.size() >= fieldSize)
        return false;
    std::memcpy(field, text.data(), text.size());
    field[text.size()] = 0;
    return true;
}

std::string_view CutToField(std::string_view text, std::size_t fieldSize)
{
    // Without this exit, fieldSize - 1 would wrap round to a huge length.
    if (fieldSize == 0)
        return {};
    if (text.size() < fieldSize)
        return text;
    // Here text[length] is the first byte dropped; if it continues a sequence, the cut moves back
    // to that sequence's start. For a 4-byte field and the bytes 61 62 C3 A9 64, length goes from
    // 3 to 2 and only 61 62 remain.
    std::size_t length = fieldSize - 1;
    // Back off continuation bytes so that no UTF-8 sequence is cut in two.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return text.substr(0, length);
}

namespace {

// Whether a received text field holds its terminator. A field filled to its end names no text the
// other side could have written with the terminator it needs; such a message is refused rather
// than read as a cut or over-long name.
bool TerminatedCommandField(const unsigned char* field, std::size_t fieldSize)
{
    return std::memchr(field, 0, fieldSize) != nullptr;
}

bool StandsForNamedFile(std::uint32_t number)
{
    return number == kOpen || number == kPrint || number == kSkinEditor;
}

bool KnownNameForm(std::uint32_t form)
{
    // Relies on TooLong having the highest value of NameForm; a form added after it must replace
    // it here.
    return form <= static_cast<std::uint32_t>(NameForm::TooLong);
}

std::optional<std::vector<unsigned char>> EncodeNamedFile(const Command& command)
{
    // A NUL inside the name is refused because the receiver would take it for the end of the name.
    if (!StandsForNamedFile(command.standsFor) || !KnownNameForm(static_cast<std::uint32_t>(command.nameForm)) ||
        command.path.size() >= kLongNameField || command.path.find('\0') != std::string::npos)
        return std::nullopt;
    // The zero fill supplies the terminator in the last byte: a 5-byte name makes 8 + 5 + 1 = 14
    // bytes.
    std::vector<unsigned char> out(kNamedFileHeaderSize + command.path.size() + 1, 0);
    PutInt32(out.data(), command.standsFor);
    PutInt32(out.data() + 4, static_cast<std::uint32_t>(command.nameForm));
    std::memcpy(out.data() + kNamedFileHeaderSize, command.path.data(), command.path.size());
    return out;
}

// The caller must have checked that size is at least 9; otherwise the reads of the header and the
// subtraction of its size below would go wrong. DecodeCommand does so through MinimumPayloadSize.
std::optional<Command> DecodeNamedFile(const unsigned char* p, std::size_t size)
{
    Command command;
    command.number = kNamedFile;
    command.standsFor = GetInt32(p);
    const std::uint32_t form = GetInt32(p + 4);
    // The form is checked as a plain integer, before the cast, so no unlisted value enters the
    // enum.
    if (!StandsForNamedFile(command.standsFor) || !KnownNameForm(form))
        return std::nullopt;
    command.nameForm = static_cast<NameForm>(form);
    // The terminator must lie within the first 4096 name bytes, even when the payload is longer.
    const std::size_t field = std::min(size - kNamedFileHeaderSize, kLongNameField);
    if (!TerminatedCommandField(p + kNamedFileHeaderSize, field))
        return std::nullopt;
    command.path = ReadTextField(p + kNamedFileHeaderSize, field);
    return command;
}

} // namespace

std::optional<std::vector<unsigned char>> EncodeCommand(const Command& command)
{
    if (command.number == kNamedFile)
        return EncodeNamedFile(command);
    std::vector<unsigned char> out(MinimumPayloadSize(command.number), 0);
    // An empty payload is a valid result for commands without a layout, unlike nullopt, which
    // reports a refusal.
    if (out.empty())
        return out;
    unsigned char* p = out.data();
    // The layouts that get this far all begin with a path field, so it is written once, ahead of
    // the switch.
    if (!WriteTextField(p + kPathOffset, kPathField, command.path))
        return std::nullopt;
    switch (command.number) {
    case kAssistant:
        PutInt32(p + kAssistantOffset, static_cast<std::uint32_t>(command.assistant));
        break;
    case kDvdLayoutAlpha:
        if (!WriteTextField(p + kAlphaEventOffset, kEventField, command.eventName))
            return std::nullopt;
        break;
    case kDvdLayoutBackground:
        if (!WriteTextField(p + kAlphaPathOffset, kPathField, command.alphaPath) ||
            !WriteTextField(p + kBackgroundEventOffset, kEventField, command.eventName))
            return std::nullopt;
        break;
    case kTemplateEditor:
        PutInt32(p + kHostWindowOffset, command.hostWindow);
        PutRectangle(p + kRectangleOffset, command.rectangle);
        break;
    default:
        break;
    }
    return out;
}

std::optional<Command> DecodeCommand(std::uint64_t number, const void* data, std::size_t size)
{
    const std::size_t needed = MinimumPayloadSize(number);
    // A null pointer passes only with size 0, which in turn passes only for commands that need no
    // payload.
    if (size < needed || (size != 0 && !data))
        return std::nullopt;
    Command command;
    command.number = static_cast<std::uint32_t>(number);
    // Truncation would turn 0x100000001 into command 1; the number becomes 0 instead.
    if (number != command.number) // no meaning beyond 32 bits
        command.number = 0;
    // Past this point data is not null and the whole layout is present, so the fixed offsets below
    // stay inside the payload.
    if (needed == 0)
        return command;
    const auto* p = static_cast<const unsigned char*>(data);
    if (number == kNamedFile)
        return DecodeNamedFile(p, size);
    if (!TerminatedCommandField(p + kPathOffset, kPathField))
        return std::nullopt;
    command.path = ReadTextField(p + kPathOffset, kPathField);
    switch (number) {
    case kAssistant:
        command.assistant = static_cast<std::int32_t>(GetInt32(p + kAssistantOffset));
        break;
    case kDvdLayoutAlpha:
        if (!TerminatedCommandField(p + kAlphaEventOffset, kEventField))
            return std::nullopt;
        command.eventName = ReadTextField(p + kAlphaEventOffset, kEventField);
        break;
    case kDvdLayoutBackground:
        if (!TerminatedCommandField(p + kAlphaPathOffset, kPathField) ||
            !TerminatedCommandField(p + kBackgroundEventOffset, kEventField))
            return std::nullopt;
        command.alphaPath = ReadTextField(p + kAlphaPathOffset, kPathField);
        command.eventName = ReadTextField(p + kBackgroundEventOffset, kEventField);
        break;
    case kTemplateEditor:
        command.hostWindow = GetInt32(p + kHostWindowOffset);
        command.rectangle = Normalised(GetRectangle(p + kRectangleOffset));
        break;
    default:
        break;
    }
    return command;
}

std::vector<unsigned char> EncodeSelectionReply(const GRect& rectangle, std::string_view path)
{
    std::vector<unsigned char> out(kSelectionReplySize, 0);
    PutRectangle(out.data() + kSelectionRectOffset, rectangle);
    // CutToField leaves room for the terminator, so the write cannot fail and its result is not
    // checked.
    WriteTextField(out.data() + kSelectionPathOffset, kPathField, CutToField(path, kPathField));
    return out;
}

std::vector<unsigned char> EncodePathReply(std::string_view path)
{
    std::vector<unsigned char> out(kPathPayloadSize, 0);
    WriteTextField(out.data(), kPathField, CutToField(path, kPathField));
    return out;
}

std::optional<Reply> DecodeReply(std::uint64_t number, const void* data, std::size_t size)
{
    // Stays 0 only for the closing reply, whose payload may be null and is not read.
    std::size_t needed = 0;
    if (number == kReplySelection)
        needed = kSelectionReplySize;
    else if (number == kReplyActivated || number == kReplyLoadFailed)
        needed = kPathPayloadSize;
    else if (number != kReplyClosing)
        return std::nullopt;
    if (size < needed || (size != 0 && !data))
        return std::nullopt;
    Reply reply;
    reply.number = static_cast<std::uint32_t>(number);
    const auto* p = static_cast<const unsigned char*>(data);
    // The path follows the 16-byte rectangle in a selection reply and starts the payload in the
    // other replies that carry one.
    const std::size_t pathOffset = number == kReplySelection ? kSelectionPathOffset : 0;
    if (needed != 0 && !TerminatedCommandField(p + pathOffset, kPathField))
        return std::nullopt;
    if (number == kReplySelection) {
        reply.rectangle = GetRectangle(p + kSelectionRectOffset);
        reply.path = ReadTextField(p + kSelectionPathOffset, kPathField);
    } else if (needed != 0) {
        reply.path = ReadTextField(p, kPathField);
    }
    return reply;
}

} // namespace LW::Protocol
