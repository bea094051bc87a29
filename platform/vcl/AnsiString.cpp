/*
 * Implements the string's bounds-checked access, searching, trimming, case conversion and number
 * parsing over one std::string. Positions are 1-based outside and 0-based inside, so each method
 * converts at its edge. Results are new strings and the source stays unchanged; ToIntDef builds on
 * Trim.
 */
#include "platform/vcl/AnsiString.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

AnsiString::AnsiString(const char* text, int length)
{
    if (text && length > 0)
        m_text.assign(text, static_cast<std::size_t>(length));
}

char AnsiString::operator[](int index) const
{
    if (index < 1 || index > Length())
        return '\0';
    return m_text[static_cast<std::size_t>(index - 1)];
}

AnsiString AnsiString::SubString(int index, int count) const
{
    // A start below 1 moves to 1 with count unchanged: SubString(0, 3) of "hello" gives "hel". A
    // count past the end is cut by substr.
    if (index < 1)
        index = 1;
    if (count <= 0 || index > Length())
        return AnsiString();
    return AnsiString(m_text.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count)));
}

int AnsiString::Pos(const AnsiString& sub) const
{
    if (sub.IsEmpty())
        return 0;
    const std::size_t at = m_text.find(sub.m_text);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

AnsiString AnsiString::Trim() const
{
    // Control characters and blanks count as white space, as in the class library.
    std::size_t first = 0;
    std::size_t last = m_text.size();
    // The unsigned cast keeps UTF-8 bytes above 127 from comparing as negative and being trimmed.
    while (first < last && static_cast<unsigned char>(m_text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(m_text[last - 1]) <= ' ')
        --last;
    return AnsiString(m_text.substr(first, last - first));
}

AnsiString AnsiString::UpperCase() const
{
    std::string out = m_text;
    // Only ASCII letters change, so multi-byte UTF-8 sequences stay intact.
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return AnsiString(std::move(out));
}

AnsiString AnsiString::LowerCase() const
{
    std::string out = m_text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return AnsiString(std::move(out));
}

int AnsiString::ToIntDef(int defaultValue) const
{
    const AnsiString trimmed = Trim();
    if (trimmed.IsEmpty())
        return defaultValue;
    const char* begin = trimmed.c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success. The end check refuses "12x",
    // and the INT limits matter where long is wider than int.
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    if (errno != 0 || end == begin || *end != '\0' || value < INT_MIN || value > INT_MAX)
        return defaultValue;
    return static_cast<int>(value);
}
