#include "document/EditorPictures.h"

#include "document/CommandProtocol.h"
#include "document/ShellServices.h"
#include "platform/win32/WinUser.h"

#include <vector>

namespace LW {

int TemplateEditorPicture::SendSelection(const GRect& r)
{
    const std::vector<unsigned char> bytes = Protocol::EncodeSelectionReply(r, GetFileName().c_str());
    return SendToHost(kSelectionCode, bytes.data(), static_cast<DWORD>(bytes.size()));
}

int TemplateEditorPicture::SendActivated()
{
    const std::vector<unsigned char> bytes = Protocol::EncodePathReply(GetFileName().c_str());
    return SendToHost(kActivatedCode, bytes.data(), static_cast<DWORD>(bytes.size()));
}

int TemplateEditorPicture::SendToHost(ULONG_PTR code, const unsigned char* bytes, DWORD size)
{
    PictureShell* shell = GetPictureShell();
    const HWND mainWindow = shell ? shell->GetMainWindow() : nullptr;
    COPYDATASTRUCT data{code, size, const_cast<unsigned char*>(bytes)};
    DWORD_PTR answer = 0;
    // The host window came from outside: an unknown window, or a host that does not answer in
    // time, gives 0 as a host that has gone away does.
    if (!SendMessageTimeoutA(hostWindow, WM_COPYDATA, reinterpret_cast<WPARAM>(mainWindow),
                             reinterpret_cast<LPARAM>(&data), SMTO_BLOCK | SMTO_ABORTIFHUNG, kHostTimeoutMs, &answer))
        return 0;
    return static_cast<int>(answer);
}

} // namespace LW
