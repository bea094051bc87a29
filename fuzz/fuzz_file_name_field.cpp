// The file dialog's "File name:" field: quoted names, patterns, folders and over-long text taken
// apart, and each name matched against the input's own text used as type patterns.
#include "platform/win32/WinCommonDialog.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const lwplatform::FileNameField field = lwplatform::ParseFileNameField(text);
    std::size_t total = 0;
    for (const std::string& name : field.names) {
        if (name.empty() || name.size() >= MAX_PATH)
            __builtin_trap(); // blank and over-long names never come out
        total += name.size();
        lwplatform::MatchesFilePatterns(name, text.substr(0, 512));
        lwplatform::IsFilePattern(name);
    }
    if (total > size)
        __builtin_trap();
    return 0;
}
