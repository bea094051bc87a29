// A news item action as the news host hands it over from a downloaded feed: the category, the
// action and the whole 2048-byte text, terminated or not. Only web and mail addresses may reach the
// shell, and never more than the record holds.
#include "app/GcNFC.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzWindowHarness.h"
#include "kit/TWebLink.h"
#include "platform/win32/WinProcess.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

class Listener : public NFCListener {
public:
    void OnHelp() override {}
    void OnAutoUpdate() override {}
};

std::int32_t Int32At(const uint8_t* data, size_t size, size_t at)
{
    std::uint32_t v = 0;
    for (size_t i = 0; i < 4 && at + i < size; ++i)
        v |= std::uint32_t(data[at + i]) << (8 * i);
    return static_cast<std::int32_t>(v);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwfuzz::WarmUpWindows();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lwfuzz::FuzzParent();
    static Listener listener;
    // Kept for the whole run, as the program keeps its panel.
    static GcNFC* panel = new GcNFC(nullptr, "", "", "/foto/wl/std", &listener);
    static int starts = 0;
    static bool hooked = false;
    if (!hooked) {
        lwplatform::SetShellExecuteHook([](const lwplatform::ShellStart& start) {
            FuzzCheck(start.file.size() <= NewsItemAction::kTextSize);
            FuzzCheck(TWebLink::IsOpenableAddress(start.file.c_str()));
            ++starts;
            return lwplatform::ShellStartResult{};
        });
        hooked = true;
    }

    // The first two 32-bit words pick the category and the action (small values mostly, so that
    // every action is reached); the rest fills the text, which need not end in a zero.
    auto record = std::make_unique<NewsItemAction>();
    std::memset(record.get(), 0, sizeof *record);
    record->category = Int32At(data, size, 0);
    record->action = Int32At(data, size, 4);
    if (size > 8) {
        const size_t n = std::min(size - 8, sizeof record->text);
        std::memcpy(record->text, data + 8, n);
    }
    panel->OnItemAction(record.get());
    return 0;
}
