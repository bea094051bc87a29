/*
 * Stores typed values as text in an INI file: each typed method formats or parses and leaves the
 * file access to ReadString or WriteString. A default makes the same trip, as it is formatted,
 * offered as the fallback text and parsed back. The number conversions are independent of the
 * desktop's locale, so a file written under one locale reads the same under another.
 */
#include "libs/GCL/GIniFile.h"

#include "platform/win32/WinProfile.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD kValueBuffer = 4096;
// The size offered includes the terminating NUL, so 4093 characters fit and a longer value is cut.
constexpr DWORD kValueOffered = 4094;
constexpr DWORD kKeyListBuffer = 16384;

// atol of a 32-bit long: leading blanks, a sign, then digits up to the first other character;
// values beyond the range saturate.
int ParseInt(const char* text)
{
    // Text without leading digits gives 0, "12abc" gives 12 and "3000000000" gives 2147483647.
    // strtoll saturates at its own limits, so longer digit strings end up clamped too.
    const long long v = std::strtoll(text, nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// atof in the "C" locale, whatever the desktop's locale: the decimal separator is always ".".
double ParseDouble(const char* text)
{
    while (*text && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand.
    if (*text == '+')
        ++text;
    double value = 0.0;
    const char* end = text + std::strlen(text);
    // Text that is no number, or one outside the range of a double, gives 0. Parsing stops at the
    // first character that does not fit: "1,5" gives 1.
    if (std::from_chars(text, end, value, std::chars_format::general).ec != std::errc())
        return 0.0;
    return value;
}

// "%f" in the "C" locale.
GString FormatDouble(double value)
{
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // is 317 characters, well within the buffer.
    char buf[512];
    const auto result = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc())
        return GString("0.000000");
    *result.ptr = '\0';
    return GString(buf);
}

GString FormatInt(int value)
{
    // The longest result, "-2147483648", has 11 characters. std::to_chars writes no NUL, so one
    // byte is held back for it.
    char buf[16];
    const auto result = std::to_chars(buf, buf + sizeof buf - 1, value);
    *result.ptr = '\0';
    return GString(buf);
}

} // namespace

GIniFile::GIniFile(const GFileName& fileName) : m_fileName(fileName) {}

GString GIniFile::ReadString(const GString& section, const GString& key, const GString& def) const
{
    char buf[kValueBuffer] = {};
    ::GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buf, kValueOffered, m_fileName.c_str());
    buf[kValueBuffer - 1] = '\0';
    return GString(buf);
}

bool GIniFile::WriteString(const GString& section, const GString& key, const GString& value)
{
    return ::WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), m_fileName.c_str()) != FALSE;
}

bool GIniFile::WriteStrings(const GString& section, const std::vector<std::pair<GString, GString>>& values)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    pairs.reserve(values.size());
    for (const auto& [key, value] : values)
        pairs.emplace_back(key.c_str(), value.c_str());
    return lwplatform::WritePrivateProfileStrings(section.c_str(), pairs, m_fileName.c_str()) != FALSE;
}

int GIniFile::ReadInt(const GString& section, const GString& key, int def) const
{
    // The default applies only when the key is missing; a key holding "abc" reads as 0.
    return ParseInt(ReadString(section, key, FormatInt(def)).c_str());
}

void GIniFile::WriteInt(const GString& section, const GString& key, int value)
{
    WriteString(section, key, FormatInt(value));
}

bool GIniFile::ReadBool(const GString& section, const GString& key, bool def) const
{
    // Any nonzero number is true, so "2" reads as true, while a word such as "yes" parses to 0 and
    // reads as false.
    return ParseInt(ReadString(section, key, GString(def ? "1" : "0")).c_str()) != 0;
}

void GIniFile::WriteBool(const GString& section, const GString& key, bool value)
{
    WriteString(section, key, GString(value ? "1" : "0"));
}

double GIniFile::ReadDouble(const GString& section, const GString& key, double def) const
{
    // A default keeps only six decimals on its way through text: 0.1234567 comes back as 0.123457.
    return ParseDouble(ReadString(section, key, FormatDouble(def)).c_str());
}

void GIniFile::WriteDouble(const GString& section, const GString& key, double value)
{
    WriteString(section, key, FormatDouble(value));
}

void GIniFile::GetKeys(const GString& section, GStringVector& keys) const
{
    char buf[kKeyListBuffer] = {};
    // A null key asks for the names of all keys in the section instead of one value.
    const DWORD n = ::GetPrivateProfileStringA(section.c_str(), nullptr, "", buf, kKeyListBuffer, m_fileName.c_str());
    if (n == 0)
        return;
    // Names end with a NUL each, the list with an empty name; stay inside the buffer regardless.
    buf[kKeyListBuffer - 1] = '\0';
    buf[kKeyListBuffer - 2] = '\0';
    // For "a", NUL, "bb", NUL, NUL the pointer stands at offsets 0, 2 and 5; the empty name at 5
    // ends the loop.
    for (const char* p = buf; *p && p < buf + kKeyListBuffer; p += std::strlen(p) + 1)
        keys.push_back(GString(p));
}

bool GIniFile::DeleteKey(const GString& section, const GString& key)
{
    // A null value removes the key, whereas an empty string would keep it with nothing after the
    // "=".
    return ::WritePrivateProfileStringA(section.c_str(), key.c_str(), nullptr, m_fileName.c_str()) != FALSE;
}
