#include "document/ShellServices.h"

namespace LW {

namespace {
PictureShell* installedShell = nullptr;
}

void SetPictureShell(PictureShell* shell)
{
    installedShell = shell;
}

PictureShell* GetPictureShell()
{
    return installedShell;
}

} // namespace LW
