// The folder dialog of the window system (used when no test hook answers).
#include "platform/win32/WinShellDialog.h"

namespace lwplatform {

std::optional<std::string> RunFolderDialog(const FolderDialogRequest& request)
{
    (void)request;
    return std::nullopt;
}

} // namespace lwplatform
