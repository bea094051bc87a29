// Fuzz target: text a user typed into a number edit, read by ReadIntEdit with limits and a default
// taken from the input's first bytes. No input may crash or overflow; the value is the default
// (text that is no 32-bit number), zero (text still being typed) or a number within the limits,
// and a repaired edit shows the value it gave.
#include "controls/ReadIntEdit.h"
#include "fuzz/FuzzInput.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int minimum = FuzzTake<int32_t>(data, size);
    const int maximum = FuzzTake<int32_t>(data, size);
    const int def = FuzzTake<int32_t>(data, size);
    const bool typed = size > 0 && (data[0] & 1);
    // The edit holds text up to its first NUL, as a window's text does.
    const std::string text = size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : std::string();

    TEdit edit(nullptr);
    edit.SetText(AnsiString(text.c_str()));
    edit.SetModified(typed);
    const AnsiString before = edit.Text();
    int value = 0x5A5A5A5A;
    const bool modified = ReadIntEdit(&edit, value, minimum, maximum, def);

    if (modified != edit.Modified())
        __builtin_trap();
    const bool typing = before == "" || before == "-" || before == "-0";
    const bool inRange = value >= minimum && value <= maximum;
    const bool limit = value == minimum || value == maximum;
    if (!(value == def || inRange || limit || (typing && value == 0)))
        __builtin_trap();
    // Whatever the text was, a changed text is the value written out.
    if (edit.Text() != before && edit.Text() != IntToStr(value))
        __builtin_trap();
    return 0;
}
