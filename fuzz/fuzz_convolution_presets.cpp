// The convolution presets' file on arbitrary bytes: the input is written as the preset file below
// a private program folder and read as the panel reads it. Every record of the file becomes one
// preset whose name is one line and whose values lie in the panel's ranges; written back and read
// again, the list is the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effects/ConvolutionPresets.h"
#include "fuzz/FuzzCodecHarness.h"
#include "platform/win32/WinFile.h"

namespace {

void CheckPreset(const ConvolutionPreset& p)
{
    const char* name = p.name.c_str();
    if (p.name.GetLength() > static_cast<int>(ConvolutionPresets::kNameSize))
        std::abort();
    for (int i = 0; i < p.name.GetLength(); ++i)
        if (name[i] == '\r' || name[i] == '\n')
            std::abort();
    std::int32_t kernel[25];
    std::int32_t divisor = 0, bias = 0;
    if (!p.params.GetIntArray("Kernel", kernel, 25) || !p.params.GetInt("Divisor", divisor) ||
        !p.params.GetInt("Bias", bias))
        std::abort();
    for (std::int32_t w : kernel)
        if (w < -255 || w > 255)
            std::abort();
    if (divisor < 1 || divisor > 255 || bias < -255 || bias > 255)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    static const bool made = [] {
        ::CreateDirectoryA((lwfuzz::TheFolder("convolution-presets").windows + "fx").c_str(), nullptr);
        return true;
    }();
    (void)made;
    lwfuzz::WriteInput("convolution-presets", "fx\\filtermatrix.dat", data, size);
    ConvolutionPresets list(lwfuzz::TheFolder("convolution-presets").windows);
    list.Load();
    if (list.Presets().size() != size / ConvolutionPresets::kRecordSize)
        std::abort();
    for (const ConvolutionPreset& p : list.Presets())
        CheckPreset(p);
    const std::vector<unsigned char> bytes = ConvolutionPresets::Serialize(list.Presets());
    const std::vector<ConvolutionPreset> again = ConvolutionPresets::Parse(bytes.data(), bytes.size());
    if (again.size() != list.Presets().size())
        std::abort();
    for (std::size_t i = 0; i < again.size(); ++i)
        if (!(again[i].name == list.Presets()[i].name) || !again[i].params.IsEqual(list.Presets()[i].params))
            std::abort();
    return 0;
}
