// The one UTF-8 decoder of the platform layer: 8-bit strings hold UTF-8, and paths, names and
// typed text are checked and split into characters by the same rules.
#pragma once

#include <cstddef>
#include <string_view>

namespace lwplatform {

// One character of a UTF-8 text: its code point and how many bytes it takes. A malformed sequence
// (a stray continuation byte, a byte that never starts one, a sequence cut short, an overlong form,
// a surrogate or a value beyond U+10FFFF) is not valid and takes one byte, so decoding resumes at
// the next byte.
struct Utf8Char {
    char32_t codePoint = 0;
    std::size_t length = 1;
    bool valid = false;
};

// The character starting at text[pos] (pos < text.size()).
Utf8Char DecodeUtf8(std::string_view text, std::size_t pos);

bool IsValidUtf8(std::string_view text);

} // namespace lwplatform
