// The file dialog's text handling that needs no window: the "File name:" field taken apart and
// the type patterns matched against names.
#include "platform/win32/WinCommonDialog.h"

#include "platform/win32/WinPath.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Adds text[begin, end) without its surrounding blanks, unless it is blank.
void AddName(lwplatform::FileNameField& field, const std::string& text, std::size_t begin, std::size_t end)
{
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    if (begin == end)
        return;
    if (end - begin > MAX_PATH - 1) {
        field.tooLong = true;
        return;
    }
    field.names.push_back(text.substr(begin, end - begin));
}

// Adds the blank-separated words of text[begin, end).
void AddWords(lwplatform::FileNameField& field, const std::string& text, std::size_t begin, std::size_t end)
{
    std::size_t i = begin;
    while (i < end) {
        while (i < end && IsBlank(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < end && !IsBlank(text[i]))
            ++i;
        AddName(field, text, start, i);
    }
}

// The length of the UTF-8 sequence starting at text[i] (1 for a stray byte), within the text.
std::size_t SequenceLength(const std::string& text, std::size_t i)
{
    std::size_t n = 1;
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0u) == 0x80u)
        ++n;
    return n;
}

// Matches with "*" and "?" in O(name × pattern): on a mismatch the last "*" takes one more
// character, so no branch is tried twice.
bool MatchOne(const std::string& name, const std::string& pattern)
{
    if (pattern == "*.*" || pattern == "*")
        return true;
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starP = std::string::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += SequenceLength(name, n);
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            starN += SequenceLength(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    // "name.*" also matches "name" without an extension, as on Windows.
    if (p + 2 == pattern.size() && pattern[p] == '.' && pattern[p + 1] == '*')
        return true;
    return p == pattern.size();
}

} // namespace

namespace lwplatform {

FileNameField ParseFileNameField(const std::string& text)
{
    FileNameField field;
    if (text.find('"') == std::string::npos) {
        AddName(field, text, 0, text.size());
        return field;
    }
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t quote = text.find('"', i);
        if (quote == std::string::npos) {
            AddWords(field, text, i, text.size());
            break;
        }
        AddWords(field, text, i, quote);
        const std::size_t close = text.find('"', quote + 1);
        const std::size_t end = close == std::string::npos ? text.size() : close;
        AddName(field, text, quote + 1, end);
        i = close == std::string::npos ? text.size() : close + 1;
    }
    return field;
}

bool MatchesFilePatterns(const std::string& name, const std::string& patterns)
{
    const std::string folded = FoldCase(name);
    std::size_t start = 0;
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        std::size_t b = start;
        std::size_t e = end;
        while (b < e && IsBlank(patterns[b]))
            ++b;
        while (e > b && IsBlank(patterns[e - 1]))
            --e;
        if (e > b && MatchOne(folded, FoldCase(std::string_view(patterns).substr(b, e - b))))
            return true;
        start = end + 1;
    }
    return false;
}

bool IsFilePattern(const std::string& text)
{
    return text.find_first_of("*?") != std::string::npos;
}

} // namespace lwplatform
