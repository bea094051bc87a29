// The clipboard's questions to the X server that do not go through Qt's clipboard. Qt answers any
// question about another client's clipboard (even "which types?") by first loading every picture
// plugin it has, to learn which types are pictures; the clipboard's availability checks (made at
// every start, to enable Paste) ask the X server for the offered types instead, on a connection
// of their own, and leave the picture plugins to the paste that decodes a picture.
#pragma once

#include <cstddef>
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

} // namespace lwplatform::detail
