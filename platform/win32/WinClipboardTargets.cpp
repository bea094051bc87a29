// The owner's answer to TARGETS read into MIME types, apart from the X server (see
// WinClipboardInternal.h): the bytes are the owner's, so nothing is assumed of their length or of
// the atoms and names they list.
#include "platform/win32/WinClipboardInternal.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace lwplatform::detail {

std::vector<std::uint32_t> AtomsOfTargetsX11(const std::string& bytes)
{
    std::vector<std::uint32_t> atoms;
    std::unordered_set<std::uint32_t> listed;
    for (std::size_t at = 0; at + sizeof(std::uint32_t) <= bytes.size(); at += sizeof(std::uint32_t)) {
        std::uint32_t atom = 0;
        std::memcpy(&atom, bytes.data() + at, sizeof atom);
        // An owner may list an atom more than once: its name is asked for once.
        if (atom != 0 && listed.insert(atom).second)
            atoms.push_back(atom);
    }
    return atoms;
}

std::vector<std::string> TypesOfAtomsX11(const std::vector<std::uint32_t>& atoms, const std::vector<std::string>& names,
                                         const KnownAtomsX11& known)
{
    std::vector<std::string> types;
    std::unordered_set<std::string> offered;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const std::uint32_t atom = atoms[i];
        std::string type;
        if (atom == 0) {
            continue;
        } else if (atom == known.string || atom == known.utf8 || atom == known.text) {
            type = "text/plain";
        } else if (atom == known.pixmap) {
            type = "image/ppm";
        } else if (i < names.size()) {
            type = names[i];
            if (type == "text/x-moz-url")
                type = "text/uri-list";
        }
        if (!type.empty() && offered.insert(type).second)
            types.push_back(std::move(type));
    }
    return types;
}

} // namespace lwplatform::detail
