/*
 * Converts text between Windows-1252 and UTF-8 by way of Unicode code points. Both directions
 * share kHigh: the bytes 0x80 to 0x9F index it, and the way back searches it, while other bytes
 * equal their code points. Windows1252ToUtf8 encodes each byte with AppendUtf8; Utf8ToWindows1252
 * decodes a sequence, looks up its byte and drops what has none.
 */
#include "libs/GCL/GWindows1252.h"

#include <algorithm>
#include <iterator>

namespace {

// Code points of 0x80..0x9F; the unassigned bytes keep their own value.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Three bytes are the longest form needed, since the largest code point passed in is 0x2122. Byte
// 0x80 becomes 0x20AC and is written as E2 82 AC.
void AppendUtf8(GString& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when it is malformed (overlong
// forms, surrogates and values above U+10FFFF included).
int DecodeUtf8(const unsigned char* text, int length, int i, char32_t& cp)
{
    const unsigned char lead = text[i];
    int count = 0;
    // The smallest value that needs this many bytes: C0 80 decodes to 0, below 0x80, and is
    // rejected as overlong.
    char32_t min = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        count = 2;
        cp = lead & 0x1F;
        min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        count = 3;
        cp = lead & 0x0F;
        min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        count = 4;
        cp = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed; its missing bytes are not read.
    if (length - i < count)
        return 0;
    for (int k = 1; k < count; ++k) {
        const unsigned char c = text[i + k];
        if ((c & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return count;
}

} // namespace

char32_t Windows1252ToUnicode(unsigned char c)
{
    return c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c;
}

bool UnicodeToWindows1252(char32_t codePoint, unsigned char& out)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        out = static_cast<unsigned char>(codePoint);
        return true;
    }
    // The position in the table gives the byte: 0x20AC is at index 0, so 0x80. Code point 0x80
    // itself is not in the table and fails.
    const auto* it = std::find(std::begin(kHigh), std::end(kHigh), codePoint);
    if (it == std::end(kHigh))
        return false;
    out = static_cast<unsigned char>(0x80 + (it - std::begin(kHigh)));
    return true;
}

GString Windows1252ToUtf8(const char* text, int length)
{
    GString out;
    for (int i = 0; text && i < length; ++i)
        AppendUtf8(out, Windows1252ToUnicode(static_cast<unsigned char>(text[i])));
    return out;
}

GString Utf8ToWindows1252(const GString& utf8)
{
    const auto* text = reinterpret_cast<const unsigned char*>(utf8.c_str());
    const int length = utf8.GetLength();
    GString out;
    for (int i = 0; i < length;) {
        char32_t cp = 0;
        const int n = DecodeUtf8(text, length, i, cp);
        unsigned char c = 0;
        if (n > 0 && UnicodeToWindows1252(cp, c))
            out += static_cast<char>(c);
        // A malformed sequence advances by one byte, so the loop cannot stall and decoding resumes
        // at the next byte.
        i += std::max(n, 1);
    }
    return out;
}
