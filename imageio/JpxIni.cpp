/*
 * Loads an INI text into memory and answers typed lookups from it. Load reads a size-limited file
 * and hands it to Parse, which fills m_sections in text order; the Read methods then search that
 * list through Find. The number and bool readers turn their default into text and pass it through
 * ReadString, so stored and default values are converted by the same parser.
 */
#include "imageio/JpxIni.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"

namespace {

constexpr std::size_t kJpxIniMaxValue = 4093;

std::string_view JpxIniTrim(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A leading decimal number after blanks, with a sign; values beyond int saturate.
int JpxIniParseInt(const char* text)
{
    // Without leading digits the result is 0, and text after the number is ignored: "12abc" gives
    // 12.
    const long long v = std::strtoll(text, nullptr, 10);
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// A real in the "C" locale after blanks and an optional '+'; 0 when none is there.
double JpxIniParseDouble(const char* text)
{
    while (*text && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    // from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand.
    if (*text == '+')
        ++text;
    double value = 0.0;
    if (std::from_chars(text, text + std::strlen(text), value, std::chars_format::general).ec != std::errc())
        return 0.0;
    return value;
}

// "%f" in the "C" locale.
GString JpxIniFormatDouble(double value)
{
    char buf[512];
    // to_chars writes no terminator, so one byte is held back for it.
    const auto result = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc())
        return GString("0.000000");
    *result.ptr = '\0';
    return GString(buf);
}

} // namespace

bool JpxIni::Load(const GFileName& fileName, std::size_t maxBytes)
{
    // Clearing first means a failed load leaves no sections, and every reader then returns its
    // default.
    m_sections.clear();
    HANDLE file = ::CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // One byte more than allowed tells a file that is too long from one that just fits.
    std::string text(maxBytes + 1, '\0');
    std::size_t got = 0;
    // ReadFile may deliver less than asked, so the loop goes on until the buffer is full or
    // nothing more comes.
    while (got < text.size()) {
        DWORD read = 0;
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(text.size() - got, 1u << 20));
        if (!::ReadFile(file, text.data() + got, ask, &read, nullptr) || read == 0)
            break;
        got += read;
    }
    ::CloseHandle(file);
    if (got > maxBytes)
        return false;
    text.resize(got);
    Parse(text);
    return true;
}

void JpxIni::Parse(std::string_view text)
{
    m_sections.clear();
    if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0)
        text.remove_prefix(3);
    Section* current = nullptr;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        // A line counts only up to its first NUL; without one, find gives npos and substr keeps it
        // all.
        const std::string_view t = JpxIniTrim(raw.substr(0, raw.find('\0')));
        if (!t.empty() && t.front() == '[') {
            std::string_view name = t.substr(1);
            const std::size_t close = name.find(']');
            if (close != std::string_view::npos)
                name = name.substr(0, close);
            // A repeated name becomes a section of its own. push_back may move the sections, so
            // current is taken anew each time.
            m_sections.push_back(Section{std::string(JpxIniTrim(name)), {}});
            current = &m_sections.back();
            continue;
        }
        const std::size_t eq = t.find('=');
        // Entries ahead of the first section header are dropped too.
        if (!current || t.empty() || t.front() == ';' || eq == std::string_view::npos)
            continue;
        // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c".
        current->entries.push_back(Entry{std::string(JpxIniTrim(t.substr(0, eq))), std::string(JpxIniTrim(t.substr(eq + 1)))});
    }
}

// The first match wins, and a key standing only in a later section of the same name is not found.
// The pointer leads into m_sections and holds only until the next Load or Parse.
const std::string* JpxIni::Find(const char* section, const char* key) const
{
    const auto named = [section](const Section& s) { return lwplatform::EqualsNoCase(s.name, section); };
    const auto it = std::find_if(m_sections.begin(), m_sections.end(), named);
    if (it == m_sections.end())
        return nullptr;
    for (const Entry& e : it->entries)
        if (lwplatform::EqualsNoCase(e.key, key))
            return &e.value;
    return nullptr;
}

GString JpxIni::ReadString(const char* section, const char* key, const char* def) const
{
    std::string value;
    if (const std::string* stored = Find(section, key)) {
        value = *stored;
        // One matching pair of quotes is removed, which keeps blanks inside it; the size test
        // leaves a lone quote alone.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
    } else {
        value = def ? def : "";
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
    }
    if (value.size() > kJpxIniMaxValue)
        value.resize(kJpxIniMaxValue);
    return GString(value.c_str());
}

int JpxIni::ReadInt(const char* section, const char* key, int def) const
{
    // The default serves only a missing key: one stored with an empty value reads as 0.
    return JpxIniParseInt(ReadString(section, key, std::to_string(def).c_str()).c_str());
}

bool JpxIni::ReadBool(const char* section, const char* key, bool def) const
{
    // Only a nonzero number is true, so a stored word such as "yes" reads as false.
    return JpxIniParseInt(ReadString(section, key, def ? "1" : "0").c_str()) != 0;
}

double JpxIni::ReadDouble(const char* section, const char* key, double def) const
{
    // The default passes through six decimals: 0.1234567 comes back as 0.123457.
    return JpxIniParseDouble(ReadString(section, key, JpxIniFormatDouble(def).c_str()).c_str());
}
