// Fuzz target: the kit's XML dialog templates. The input is a template's text (no terminating
// zero, as resources hold it); the dialog is built from it, its components bound to a few names,
// laid out in a parent window and destroyed. Debug messages are answered by a hook. Picture file
// names are renamed away ("file" attributes would read the file system; the picture readers have
// their own targets).
#include "FuzzWindowHarness.h"

#include "kit/GcDialog.h"
#include "kit/KitShellServices.h"
#include "kit/SkinSrv.h"
#include "platform/win32/WinMessageBox.h"
#include "resources/ProgramResources.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

namespace {

class FuzzDialog : public GcDialog {
public:
    FuzzDialog() : GcDialog(nullptr)
    {
        for (int i = 0; i < 3; ++i)
            RegisterComponent(kNames[i], &m_bound[i]);
    }
    static constexpr const char* kNames[3] = {"a", "text", "Unnamed"};

private:
    GcComponent* m_bound[3] = {};
};

void SetUpOnce()
{
    static const bool done = [] {
        lwfuzz::FuzzParent();
        lwplatform::SetMessageBoxHook([](const lwplatform::MessageBoxRequest&) { return IDOK; });
        lwres::RegisterProgramResources();
        // The program's skins when the skin files are at hand (beside the program), else none:
        // button phases then take their fallback.
        try {
            SetSkinSrv(new SkinSrv());
        } catch (const std::exception&) {
        }
        return true;
    }();
    (void)done;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwfuzz::WarmUpWindows();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 16384)
        return 0;
    SetUpOnce();
    std::vector<char> text(data, data + size);
    for (std::size_t i = 0; i + 4 <= text.size(); ++i)
        if (std::memcmp(&text[i], "file", 4) == 0)
            text[i + 3] = '_';
    FuzzDialog dialog;
    if (dialog.LoadTemplate(text.data(), text.size())) {
        dialog.BindComponents();
        dialog.SetParentWindow(GetParkingPanel());
        dialog.DoLayout();
        (void)dialog.GetPreferredSize();
        (void)dialog.GetHeightForWidth(200);
    }
    lwfuzz::Drain();
    return 0;
}
