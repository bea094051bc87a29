// Number texts of the class library: integers and floating-point numbers read from and written
// to texts with the desktop's decimal separator, whatever the C library's locale (which stays "C");
// and the file-name helpers.
#pragma once

#include "platform/vcl/AnsiString.h"

#include <stdexcept>
#include <string>

// The class library's conversion error: a text that is no number, or a number out of range.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
    AnsiString Message() const { return AnsiString(what()); }
};

// The decimal separator of floating-point texts. Read at start-up from the desktop's locale
// (LC_NUMERIC, then LANG); the program may change it.
extern char DecimalSeparator;

// A whole number: optional blanks, an optional sign, decimal digits (or hexadecimal after "$" or
// "0x"), optional blanks. Anything else, or a number beyond the 32-bit range, throws
// EConvertError.
int StrToInt(const AnsiString& text);
// As StrToInt, answering fallback instead of throwing.
int StrToIntDef(const AnsiString& text, int fallback);

// A floating-point number: optional blanks, an optional sign, digits with at most one
// DecimalSeparator, an optional exponent ("E" or "e", optional sign, digits), optional blanks.
// Anything else, or a number too large for a double, throws EConvertError.
long double StrToFloat(const AnsiString& text);
// As StrToFloat without throwing: false for a text that is no number.
bool TryStrToFloat(const AnsiString& text, double& value);

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// The number as text with DecimalSeparator. ffFixed: `digits` decimals (0 to 18); a number with
// more than `precision` digits before the separator is written in exponent form with `precision`
// significant digits. The other formats are written as ffGeneral (shortest exact form).
AnsiString FloatToStrF(long double value, TFloatFormat format, int precision, int digits);
AnsiString IntToStr(int value);

// File names in Windows form: the folder part ends at the last backslash or drive colon (kept),
// the name part is what follows it.
AnsiString ExtractFilePath(const AnsiString& fileName);
AnsiString ExtractFileName(const AnsiString& fileName);
