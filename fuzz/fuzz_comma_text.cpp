// Comma text as a settings file holds it: read into a list, written and read back to the same items.
#include "platform/vcl/Classes.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TStringList list;
    list.SetCommaText(AnsiString(std::string(reinterpret_cast<const char*>(data), size)));
    TStringList back;
    back.SetCommaText(list.CommaText());
    if (back.Count() != list.Count())
        __builtin_trap();
    for (int i = 0; i < list.Count(); ++i)
        if (!(back.Get(i) == list.Get(i)))
            __builtin_trap();
    return 0;
}
