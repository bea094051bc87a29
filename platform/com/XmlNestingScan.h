// The element nesting depth that the XML parser would reach on a text, found without recursion.
//
// The XML parser the program's readers use (TinyXML) descends recursively, one level per open
// element, and so does the destruction of the tree it builds: a text nested deeply enough would
// exhaust the stack. This scanner walks the text with the parser's own rules for where markup, text,
// comments, CDATA sections, attribute values and entities end (including its reading of
// multi-byte UTF-8 characters once a declaration or byte order mark selects UTF-8), keeping the
// open elements on a counter instead of the stack. Where the parser stops with an error the scan
// may go on: looking further can only raise the depth found, so the result is never below what
// the parser reaches.
#pragma once

#include <cstddef>

namespace lwxml {

// The deepest element nesting the parser reaches on the NUL-terminated text; counting stops as
// soon as it exceeds limit (the result is then limit + 1). The text must be followed by at least
// kScanPadding NUL bytes after its terminating NUL: a multi-byte character cut off by the end of
// the text makes the parser step up to three bytes past the terminator.
int XmlNestingDepth(const char* text, int limit);

inline constexpr std::size_t kScanPadding = 8;

} // namespace lwxml
