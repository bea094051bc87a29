/*
 * Turns texts into numbers and numbers into texts, and splits file names at their folder part. The
 * integer path strips blanks, sign and base prefix itself and leaves the digits to from_chars. The
 * floating-point path first rebuilds the text with '.' as its point, so one global separator
 * governs both reading and writing. StrToInt and StrToFloat report a bad text by exception, and
 * StrToIntDef and TryStrToFloat are the forms that do not throw for it.
 */
#include "platform/vcl/SysUtils.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

char DesktopDecimalSeparator()
{
    // QLocale::system() reads LC_ALL, LC_NUMERIC and LANG without touching the C library's locale.
    const QString point = QLocale::system().decimalPoint();
    // The separator is kept in a single char, so a locale whose decimal point is longer or not
    // ASCII falls back to '.'.
    if (point.size() == 1 && point.at(0).unicode() < 0x80)
        return static_cast<char>(point.at(0).unicode());
    return '.';
}

// Only space and tab count: a text ending in a line break is refused as a number.
bool IsBlankSysUtils(char c)
{
    return c == ' ' || c == '\t';
}

// The text between leading and trailing blanks.
std::string_view Trimmed(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlankSysUtils(text[begin]))
        ++begin;
    while (end > begin && IsBlankSysUtils(text[end - 1]))
        --end;
    // The view borrows the characters of text and must not outlive it. A text of blanks alone
    // gives an empty view.
    return std::string_view(text).substr(begin, end - begin);
}

[[noreturn]] void NotAnInteger(const std::string& text)
{
    throw EConvertError("'" + text + "' is not a valid integer value");
}

[[noreturn]] void NotAFloat(const std::string& text)
{
    throw EConvertError("'" + text + "' is not a valid floating point value");
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

char DecimalSeparator = DesktopDecimalSeparator();

int StrToInt(const AnsiString& text)
{
    const std::string& all = text.str();
    std::string_view s = Trimmed(all);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // The prefix is looked for after the sign, so "-$10" reads as -16.
    int base = 10;
    if (!s.empty() && s[0] == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // Refuses a text with nothing after its sign or prefix ("-", "$", "0x") and one with a second
    // sign ("+-5", "$-5").
    if (s.empty() || s[0] == '+' || s[0] == '-')
        NotAnInteger(all);
    std::uint64_t magnitude = 0;
    // On overflow from_chars still moves past all the digits, so a number too long for 64 bits
    // passes the end test and is caught by the error test.
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (end != s.data() + s.size())
        NotAnInteger(all);
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
    // Hexadecimal gets no wrap-around either: "$FFFFFFFF" is out of range.
    const std::uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
    if (error != std::errc() || magnitude > limit)
        NotAnInteger(all);
    const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return static_cast<int>(value);
}

int StrToIntDef(const AnsiString& text, int fallback)
{
    try {
        return StrToInt(text);
    } catch (const EConvertError&) {
        return fallback;
    }
}

// Writes value only on success; after false the caller's variable is unchanged.
bool TryStrToFloat(const AnsiString& text, double& value)
{
    std::string_view s = Trimmed(text.str());
    // The number in the C library's form, checked character by character.
    std::string plain;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        plain += s[i++];
    // Digits on both sides of the separator count together, so ".5" and "5." pass while a lone
    // separator fails.
    int mantissaDigits = 0;
    while (i < s.size() && IsDigit(s[i])) {
        plain += s[i++];
        ++mantissaDigits;
    }
    if (i < s.size() && s[i] == DecimalSeparator) {
        plain += '.';
        ++i;
        while (i < s.size() && IsDigit(s[i])) {
            plain += s[i++];
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            plain += s[i++];
        int exponentDigits = 0;
        while (i < s.size() && IsDigit(s[i])) {
            plain += s[i++];
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    // Whatever the steps above did not take makes the text invalid: with ',' as separator, "1.5"
    // stops at the '.' and ends here.
    if (i != s.size())
        return false;
    double parsed = 0;
    const char* first = plain.data();
    // from_chars accepts a leading '-' but no '+'.
    if (*first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, plain.data() + plain.size(), parsed);
    if (end != plain.data() + plain.size())
        return false;
    // The same error stands for both directions: "1e-400" ends as 0, "1e400" returns false.
    if (error == std::errc::result_out_of_range) {
        // Too small rounds to zero; too large is refused. Only the direction is read here, and
        // the text is already in the C library's form.
        if (std::fabs(std::strtod(plain.c_str(), nullptr)) > 1.0)
            return false;
        parsed = 0.0;
    } else if (error != std::errc() || !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

long double StrToFloat(const AnsiString& text)
{
    double value = 0;
    if (!TryStrToFloat(text, value))
        NotAFloat(text.str());
    return value;
}

AnsiString FloatToStrF(long double value, TFloatFormat format, int precision, int digits)
{
    const double v = static_cast<double>(value);
    if (std::isnan(v))
        return AnsiString("NAN");
    if (std::isinf(v))
        return AnsiString(v < 0 ? "-INF" : "INF");
    // The limits keep precision - 1 from going negative and the longest fixed text far below the
    // buffer's size.
    precision = std::clamp(precision, 1, 18);
    digits = std::clamp(digits, 0, 18);
    char buffer[400];
    std::to_chars_result result;
    // With ffFixed, precision 3 and digits 2, 12.5 gives "12.50", while 1234.5 reaches 10^3 and
    // gives "1.23e+03".
    if (format != ffFixed)
        result = std::to_chars(buffer, buffer + sizeof buffer, v);
    else if (std::fabs(v) >= std::pow(10.0, precision))
        result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, precision - 1);
    else
        result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, digits);
    std::string out(buffer, result.ptr);
    std::replace(out.begin(), out.end(), '.', DecimalSeparator);
    // A small negative number can round to nothing but zeros: -0.004 with two decimals loses its
    // sign here, -0.05 keeps it.
    if (out.size() > 1 && out[0] == '-' && out.find_first_not_of("-0,.") == std::string::npos)
        out.erase(0, 1); // no "-0.00"
    return AnsiString(std::move(out));
}

AnsiString IntToStr(int value)
{
    return AnsiString(std::to_string(value));
}

namespace {

// The length of the folder part: up to and including the last '\' or ':'.
std::size_t FolderLength(const std::string& name)
{
    // "C:\dir\a.txt" splits after the last backslash and "C:a.txt" after the colon. A forward
    // slash does not split, and a name without a separator has an empty folder part.
    const std::size_t at = name.find_last_of("\\:");
    return at == std::string::npos ? 0 : at + 1;
}

} // namespace

AnsiString ExtractFilePath(const AnsiString& fileName)
{
    return AnsiString(fileName.str().substr(0, FolderLength(fileName.str())));
}

AnsiString ExtractFileName(const AnsiString& fileName)
{
    return AnsiString(fileName.str().substr(FolderLength(fileName.str())));
}
