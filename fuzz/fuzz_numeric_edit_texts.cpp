// Texts arriving in the numeric edits (typed or pasted from the clipboard): the integer and float
// VCL edits and the kit's number edit read them, clamp them into a range taken from the input's
// first bytes and write their own text back. No input may loop, crash or leave a value outside an
// ordered range.
#include "fuzz/FuzzInput.h"
#include "kit/GcNumEdit.h"
#include "kit/TFloatEdit.h"
#include "kit/TIntEdit.h"
#include "platform/vcl/SysUtils.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto low = FuzzTake<int16_t>(data, size);
    const auto high = FuzzTake<int16_t>(data, size);
    const auto scale = FuzzTake<uint8_t>(data, size);
    DecimalSeparator = (scale & 1) ? ',' : '.';
    const std::string text(reinterpret_cast<const char*>(data), size);
    const AnsiString input(text);

    TIntEdit intEdit(nullptr);
    intEdit.SetMax(high);
    intEdit.SetMin(low);
    int intChanges = 0;
    intEdit.OnChange = [&](TObject*) { ++intChanges; };
    intEdit.SetText(input);
    if (intEdit.Min() <= intEdit.Max() && (intEdit.Position() < intEdit.Min() || intEdit.Position() > intEdit.Max()))
        __builtin_trap();
    if (intChanges > 1)
        __builtin_trap();

    const float divisor = static_cast<float>((scale >> 1) + 1);
    TFloatEdit floatEdit(nullptr);
    floatEdit.SetMax(high / divisor);
    floatEdit.SetMin(low / divisor);
    floatEdit.SetText(input);
    const float position = floatEdit.Position();
    if (floatEdit.Min() <= floatEdit.Max() && (position < floatEdit.Min() || position > floatEdit.Max()))
        __builtin_trap();

    GcNumEdit numEdit(nullptr);
    numEdit.SetRange(low / static_cast<double>(divisor), high / static_cast<double>(divisor));
    numEdit.SetStep(divisor);
    // The range is stored without clamping the value: bring the value inside it first.
    numEdit.SetValue(low / static_cast<double>(divisor));
    numEdit.SetCaption(text.c_str());
    const double value = numEdit.GetValue();
    if (numEdit.GetMin() <= numEdit.GetMax() && (value < numEdit.GetMin() || value > numEdit.GetMax()))
        __builtin_trap();
    (void)numEdit.GetIntValue();
    numEdit.KeyDown(VK_UP);
    numEdit.KeyDown(VK_DOWN);
    return 0;
}
