// Number texts as users type them: integers and floating-point numbers under both separators.
#include "platform/vcl/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const AnsiString input(text.c_str());
    try {
        (void)StrToInt(input);
    } catch (const EConvertError&) {
    }
    for (const char separator : {',', '.'}) {
        DecimalSeparator = separator;
        double value = 0;
        if (TryStrToFloat(input, value)) {
            // What is written is read back.
            const AnsiString written = FloatToStrF(value, ffFixed, 15, 4);
            if (!TryStrToFloat(written, value) && written.str().find('e') == std::string::npos)
                __builtin_trap();
        }
    }
    return 0;
}
