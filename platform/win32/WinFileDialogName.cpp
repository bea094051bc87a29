// The file dialog's text handling that needs no window: the "File name:" field taken apart and
// the type entries' pattern lists matched against names.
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
        if (e > b && MatchesPattern(std::string_view(patterns).substr(b, e - b), name))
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
