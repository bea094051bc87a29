// Shared by the common dialogs' sources: the error CommDlgExtendedError answers, per thread.
#pragma once

#include "platform/win32/WinTypes.h"

namespace lwplatform {
void SetCommonDialogError(DWORD error);
} // namespace lwplatform
