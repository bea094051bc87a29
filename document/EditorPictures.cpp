#include "document/EditorPictures.h"

#include "document/ShellServices.h"
#include "platform/win32/WinUser.h"

#include <cstring>

namespace LW {

namespace {

void PutInt(unsigned char* p, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

} // namespace

int TemplateEditorPicture::SendSelection(const GRect& r)
{
    unsigned char bytes[16 + kFileNameField] = {};
    PutInt(bytes, r.left);
    PutInt(bytes + 4, r.top);
    PutInt(bytes + 8, r.right);
    PutInt(bytes + 12, r.bottom);
    PutFileName(bytes + 16);
    return SendToHost(kSelectionCode, bytes, sizeof bytes);
}

int TemplateEditorPicture::SendActivated()
{
    unsigned char bytes[kFileNameField] = {};
    PutFileName(bytes);
    return SendToHost(kActivatedCode, bytes, sizeof bytes);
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

void TemplateEditorPicture::PutFileName(unsigned char* out) const
{
    const GString name = GetFileName();
    std::size_t length = static_cast<std::size_t>(name.GetLength());
    if (length >= kFileNameField) {
        length = kFileNameField - 1;
        // Back off continuation bytes so that no UTF-8 sequence is cut in two.
        const auto* text = reinterpret_cast<const unsigned char*>(name.c_str());
        while (length > 0 && (text[length] & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(out, name.c_str(), length);
    out[length] = 0;
}

} // namespace LW
