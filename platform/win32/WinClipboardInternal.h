// The clipboard's questions to the X server that do not go through Qt's clipboard. Qt answers any
// question about another client's clipboard (even "which types?") by first loading every picture
// plugin it has, to learn which types are pictures; the clipboard's availability checks (made at
// every start, to enable Paste) ask the X server for the offered types instead, on a connection
// of their own, and leave the picture plugins to the paste that decodes a picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lwplatform::detail {

enum class ForeignClipboardX11 {
    NotX,    // not on X: ask Qt
    NoOwner, // nobody holds the clipboard
    Offered, // another client holds it; its types are listed
    Failed,  // no answer in time, or a reply too large for one read: ask Qt
};

// The MIME types (in Qt's names: X's string atoms as "text/plain", PIXMAP as "image/ppm") that
// the clipboard's owner offers. Asked only when this process does not hold the clipboard. The
// answer is kept until the owner or the clipboard's content changes.
ForeignClipboardX11 ForeignClipboardTypesX11(std::vector<std::string>* types);

// The owner's data in a type, read in one piece of at most maxBytes (and kept, as the types are,
// for the next same question); false when it cannot be read so (not on X, no owner, refused, too
// large, no answer in time).
bool ReadForeignClipboardX11(const std::string& type, std::size_t maxBytes, std::string* bytes);

// The reading of the owner's answer to TARGETS, apart from the X server (which only supplies the
// bytes and the atoms' names).

// The atoms a TARGETS answer lists: its bytes as 32-bit atoms in this machine's byte order (a part
// atom at the end is left out), each once in the order first listed, None left out.
std::vector<std::uint32_t> AtomsOfTargetsX11(const std::string& bytes);

// The atoms that Qt's clipboard names apart from their names.
struct KnownAtomsX11 {
    std::uint32_t string = 0; // STRING, UTF8_STRING, TEXT: "text/plain"
    std::uint32_t utf8 = 0;
    std::uint32_t text = 0;
    std::uint32_t pixmap = 0; // PIXMAP: "image/ppm"
};

// The MIME types of the atoms listed, each once in the order first offered: the known atoms by
// Qt's names, any other by its name, names[i] being atoms[i]'s ("text/x-moz-url" as
// "text/uri-list"). An atom the server gave no name (its name empty, or past the end of names) is
// left out.
std::vector<std::string> TypesOfAtomsX11(const std::vector<std::uint32_t>& atoms, const std::vector<std::string>& names,
                                         const KnownAtomsX11& known);

} // namespace lwplatform::detail
