#include "resources/ProgramResources.h"

#include "ProductVersion.h"
#include "platform/win32/WinResource.h"

namespace lwres {

extern const unsigned char kProgramStrings[];
extern const std::size_t kProgramStringsSize;
extern const EmbeddedResource kProgramDialogs[];
extern const std::size_t kProgramDialogCount;

const char* ProgramStringTableText(std::size_t& size)
{
    size = kProgramStringsSize;
    return reinterpret_cast<const char*>(kProgramStrings);
}

bool RegisterProgramResources()
{
    static const bool clean = [] {
        const HINSTANCE program = GetModuleHandleA(nullptr);
        std::size_t size = 0;
        const char* text = ProgramStringTableText(size);
        const int rejected = lwplatform::RegisterStringTableText(program, text, size);
        lwplatform::RegisterVersion(program, lwplatform::ModuleVersion{LW_VERSION_MAJOR, LW_VERSION_MINOR,
                                                                       LW_VERSION_PATCH, LW_VERSION_BUILD});
        bool registered = true;
        for (std::size_t i = 0; i < kProgramDialogCount; ++i) {
            const EmbeddedResource& d = kProgramDialogs[i];
            registered = lwplatform::RegisterResource(program, RT_DIALOG, d.name, d.language, d.data, d.size) &&
                         registered;
        }
        return rejected == 0 && registered;
    }();
    return clean;
}

namespace {
// Registration at load time, as a module's resources are there from its first instruction.
const bool kRegisteredAtStart = RegisterProgramResources();
} // namespace

} // namespace lwres
