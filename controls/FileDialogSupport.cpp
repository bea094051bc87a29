/*
 * Gathers what the file dialogs need around the Win32 calls: filter text and record size before
 * the dialog opens, positions and texts while it is open, and clearing up a stray click
 * afterwards. The functions keep no state of their own.
 */
#include "controls/FileDialogSupport.h"

#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GSystem.h"
#include "kit/SkinFormKinds.h"

#include <cctype>
#include <vector>

namespace {

constexpr std::uint8_t Windows2000Code = 69;

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::string NulSeparatedFilter(const GString& filter)
{
    std::string text(filter.c_str(), static_cast<std::size_t>(filter.GetLength()));
    if (text.empty())
        return text;
    for (char& c : text)
        if (c == '|')
            c = '\0';
    // This is the first closing NUL; the string's own terminator is the second. "GIF|*.gif"
    // becomes GIF, NUL, *.gif, NUL, NUL.
    text.push_back('\0');
    return text;
}

DWORD FileDialogRecordSize()
{
    return GetWindowsVersion() > Windows2000Code ? OPENFILENAME_SIZE_A : OPENFILENAME_SIZE_VERSION_400A;
}

HWND FileDialogOwner()
{
    SkinForm* main = GetMainSkinForm();
    // Tested first because asking a VCL control for its Handle would create the window.
    return main && main->HandleAllocated() ? main->Handle() : nullptr;
}

void RemovePendingMouseMessage()
{
    MSG message{};
    PeekMessageA(&message, nullptr, 0x200, 0x20D, PM_REMOVE);
}

RECT ControlRectIn(HWND control, HWND window)
{
    RECT r{};
    GetWindowRect(control, &r);
    // A RECT is laid out as two POINTs, so both corners are mapped in one call.
    MapWindowPoints(nullptr, window, reinterpret_cast<LPPOINT>(&r), 2);
    return r;
}

std::string DialogText(HWND dialog, UINT message)
{
    std::vector<char> buffer(MAX_PATH, '\0');
    LRESULT needed = SendMessageA(dialog, message, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    if (needed > static_cast<LRESULT>(buffer.size())) {
        buffer.assign(static_cast<std::size_t>(needed), '\0');
        needed = SendMessageA(dialog, message, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    }
    // Covers a failure (negative), an empty answer, and a text that outgrew the second buffer.
    if (needed <= 0 || needed > static_cast<LRESULT>(buffer.size()))
        return std::string();
    buffer.back() = '\0';
    return buffer.data();
}

int FindFormatOfExtension(const FileDlgFilter& filter, const GString& extension)
{
    const LoaderSrv* service = GetCurrentLoaderSrv();
    if (!service || extension.IsEmpty())
        return -1;
    const std::string wanted = Lower(extension.c_str());
    for (int i = 0; i < static_cast<int>(filter.size()); ++i) {
        // The added ";" closes the last item too, so the loop compares whole extensions:
        // "jpg;jpeg;" matches "jpeg" but not "jp". The first matching format wins.
        const std::string list = Lower(service->GetExtensions(filter.FormatAt(i)).c_str()) + ";";
        std::size_t start = 0;
        for (std::size_t end = list.find(';'); end != std::string::npos; end = list.find(';', start = end + 1))
            if (list.compare(start, end - start, wanted) == 0)
                return i;
    }
    return -1;
}
