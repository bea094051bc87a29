// Feeds arbitrary received WM_COPYDATA payloads to the command and reply decoders. The first byte
// picks the number (the commands' and replies' numbers and a few without meaning), the rest is the
// payload, copied to a buffer of exactly its size so that any read past it is caught. Decoded
// texts end inside their fields, and a decoded command encodes to its layout again (command 12:
// to its header and its name).
#include "document/CommandProtocol.h"
#include "fuzz/FuzzCheck.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <cstring>

namespace P = LW::Protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const std::uint64_t numbers[] = {1, 2, 3, 4, 5, 10, 11, 12, 100, 101, 0, 6, 13, 0x100000001ull};
    const std::uint64_t number = numbers[data[0] % (sizeof numbers / sizeof numbers[0])];
    const std::size_t length = size - 1;
    std::unique_ptr<unsigned char[]> payload(length ? new unsigned char[length] : nullptr);
    if (length)
        std::memcpy(payload.get(), data + 1, length);

    if (auto command = P::DecodeCommand(number, payload.get(), length)) {
        FuzzCheck(length >= P::MinimumPayloadSize(number));
        if (command->number == P::kNamedFile) {
            // The name ended inside the payload and its field, and stands for open, print or the
            // skin editor; it encodes to its header, itself and its terminator again.
            FuzzCheck(command->path.size() < P::kLongNameField && command->path.size() + 9 <= length);
            FuzzCheck(command->standsFor == P::kOpen || command->standsFor == P::kPrint ||
                      command->standsFor == P::kSkinEditor);
            const auto again = P::EncodeCommand(*command);
            FuzzCheck(again.has_value() && again->size() == P::kNamedFileHeaderSize + command->path.size() + 1);
            const auto back = P::DecodeCommand(P::kNamedFile, again->data(), again->size());
            FuzzCheck(back.has_value() && back->path == command->path && back->nameForm == command->nameForm);
            return 0;
        }
        // Every text ended inside its field, so it fits there again with its terminator.
        FuzzCheck(command->path.size() < P::kPathField && command->alphaPath.size() < P::kPathField);
        FuzzCheck(command->eventName.size() < P::kEventField);
        FuzzCheck(command->rectangle.left <= command->rectangle.right && command->rectangle.top <= command->rectangle.bottom);
        const auto again = P::EncodeCommand(*command);
        FuzzCheck(again.has_value() && again->size() == P::MinimumPayloadSize(command->number));
    }
    if (auto reply = P::DecodeReply(number, payload.get(), length)) {
        FuzzCheck(reply->path.size() < P::kPathField);
        FuzzCheck(P::EncodePathReply(reply->path).size() == P::kPathPayloadSize);
        FuzzCheck(P::EncodeSelectionReply(reply->rectangle, reply->path).size() == P::kSelectionReplySize);
    }
    return 0;
}
