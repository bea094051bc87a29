// Feeds arbitrary command lines to the program's splitter and to the commands the sender makes of
// the arguments. Every command's payload has exactly its layout's size (command 12: its header and
// its name) and reads back as the texts and numbers that went in: no text overruns its field.
#include "app/CommandLine.h"
#include "fuzz/FuzzCheck.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace P = LW::Protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    if (line.find('\0') != std::string::npos)
        return 0; // a command line is a C string
    const GStringVector args = SplitCommandLine(GString(line.c_str()));
    for (const P::Command& command : CommandsForArguments(args)) {
        const auto payload = P::EncodeCommand(command);
        FuzzCheck(payload.has_value());
        if (command.number == P::kNamedFile)
            FuzzCheck(payload->size() == P::kNamedFileHeaderSize + command.path.size() + 1);
        else
            FuzzCheck(payload->size() == P::MinimumPayloadSize(command.number));
        const auto back = P::DecodeCommand(command.number, payload->data(), payload->size());
        FuzzCheck(back.has_value());
        FuzzCheck(back->path == command.path && back->alphaPath == command.alphaPath &&
              back->eventName == command.eventName && back->assistant == command.assistant &&
              back->hostWindow == command.hostWindow && back->rectangle == command.rectangle &&
              back->standsFor == command.standsFor && back->nameForm == command.nameForm);
    }
    return 0;
}
