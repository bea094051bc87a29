// Number texts: the decimal separator of the class library, never the C library's locale, and
// conversion errors for texts that are no number or numbers out of range.
#include "platform/vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Checks the conversions between numbers and texts with tables of inputs, both accepted and
// refused. DecimalSeparator is a global that the float conversions read, so each float test sets
// it through a SeparatorScope, whose destructor puts the former value back however the scope is
// left. The integer conversions run without one.
class SeparatorScope {
public:
    explicit SeparatorScope(char separator) : m_saved(DecimalSeparator) { DecimalSeparator = separator; }
    ~SeparatorScope() { DecimalSeparator = m_saved; }

private:
    char m_saved;
};

TEST(VclSysUtils, FloatTextsFollowTheSeparatorWhilePrintfKeepsThePoint)
{
    for (const char separator : {',', '.'}) {
        SeparatorScope scope(separator);
        const std::string expected = std::string("2") + separator + "50";
        EXPECT_EQ(FloatToStrF(2.5, ffFixed, 15, 2), expected);
        char printed[16];
        std::snprintf(printed, sizeof printed, "%.2f", 2.5);
        EXPECT_STREQ(printed, "2.50");
        EXPECT_DOUBLE_EQ(static_cast<double>(StrToFloat(expected.c_str())), 2.5);
        // Rounded to two decimals this is zero, and the minus sign goes with the lost digits.
        EXPECT_EQ(FloatToStrF(-0.001, ffFixed, 15, 2), std::string("0") + separator + "00");
        EXPECT_EQ(FloatToStrF(1234.5678, ffFixed, 15, 0), "1235");
        // 1e20 has 21 digits before the separator, more than the precision of 4, so the fixed
        // format gives way to an exponent with four significant digits.
        EXPECT_EQ(FloatToStrF(1e20, ffFixed, 4, 2), std::string("1") + separator + "000e+20");
    }
}

TEST(VclSysUtils, StrToFloatReadsNumbersAndRefusesTheRest)
{
    SeparatorScope scope(',');
    // Outer spaces and a missing digit group on one side are accepted, and a number too small to
    // hold becomes 0 instead of an error.
    const struct {
        const char* text;
        double value;
    } good[] = {{"3,25", 3.25}, {" -7 ", -7}, {"+1,5e3", 1500}, {",5", 0.5}, {"5,", 5}, {"1e-400", 0}};
    for (const auto& c : good)
        EXPECT_DOUBLE_EQ(static_cast<double>(StrToFloat(c.text)), c.value) << c.text;
    // With the comma set, "3.25" is refused like any other stray character. Too large a number is
    // an error, unlike too small a one.
    for (const char* text : {"", " ", "3.25", "1,2,3", "1e", "e5", "--1", "1 2", "nan", "inf", "1e400", "0x10", ","})
        EXPECT_THROW(StrToFloat(text), EConvertError) << text;
}

TEST(VclSysUtils, StrToIntRefusesTrailingCharactersAndOverflow)
{
    // The smallest int is written as a subtraction because 2147483648 itself does not fit an int.
    const struct {
        const char* text;
        int value;
    } good[] = {{"42", 42}, {" -17 ", -17}, {"+5", 5}, {"$ff", 255}, {"0x10", 16},
                {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}};
    for (const auto& c : good)
        EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
    for (const char* text : {"12a", "", "-", "2147483648", "-2147483649", "99999999999999999999", "1.0", "$", "+-1", "0x"})
        EXPECT_THROW(StrToInt(text), EConvertError) << text;
    try {
        StrToInt("12a");
    } catch (const EConvertError& e) {
        // The message has to quote the refused text.
        EXPECT_NE(e.Message().str().find("12a"), std::string::npos);
    }
    EXPECT_EQ(StrToIntDef("x", -3), -3);
}

} // namespace
