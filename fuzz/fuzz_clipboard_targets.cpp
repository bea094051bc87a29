// Another X client's answer to TARGETS (the types it offers on the clipboard): arbitrary bytes as
// the answer's property and the names the X server gives its atoms, read into the MIME types the
// clipboard's availability checks go by.
//
// Input: two bytes (little-endian) give the length of the answer, which follows; the rest, split
// at newlines, are atom names: atom a is named by part a modulo their count. The atoms listed are
// each listed once, none is None, and no more than the answer's whole atoms; the types are
// neither empty nor repeated, and no more than the atoms.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "platform/win32/WinClipboardInternal.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::uint16_t length = FuzzTake<std::uint16_t>(data, size);
    const std::size_t answerBytes = length < size ? length : size;
    const std::string answer(reinterpret_cast<const char*>(data), answerBytes);
    std::vector<std::string> parts(1);
    for (std::size_t i = answerBytes; i < size; ++i) {
        if (data[i] == '\n')
            parts.emplace_back();
        else
            parts.back() += static_cast<char>(data[i]);
    }

    const std::vector<std::uint32_t> atoms = lwplatform::detail::AtomsOfTargetsX11(answer);
    FuzzCheck(atoms.size() <= answer.size() / 4);
    FuzzCheck(std::set<std::uint32_t>(atoms.begin(), atoms.end()).size() == atoms.size());
    std::vector<std::string> names;
    for (std::uint32_t atom : atoms) {
        FuzzCheck(atom != 0);
        names.push_back(parts[atom % parts.size()]);
    }
    // The atom numbers of a typical server's predefined STRING and PIXMAP, and two of the first
    // ones it makes on request.
    lwplatform::detail::KnownAtomsX11 known;
    known.string = 31;
    known.pixmap = 20;
    known.utf8 = 300;
    known.text = 301;
    const std::vector<std::string> types = lwplatform::detail::TypesOfAtomsX11(atoms, names, known);
    FuzzCheck(types.size() <= atoms.size());
    FuzzCheck(std::set<std::string>(types.begin(), types.end()).size() == types.size());
    for (const std::string& type : types)
        FuzzCheck(!type.empty() && type != "text/x-moz-url");
    // A server that names fewer atoms than were listed.
    names.resize(names.size() / 2);
    FuzzCheck(lwplatform::detail::TypesOfAtomsX11(atoms, names, known).size() <= types.size());
    return 0;
}
