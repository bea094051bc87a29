/*
 * Reads string-table texts, the version block and the file name of the module that
 * GetResourceModule returns. Both text loaders go through LoadEntry and differ only in how they
 * treat a failed lookup. The module's file name feeds the other two lookups: it names the per-user
 * folder and locates the version block.
 */
#include "libs/GCL/GResource.h"

#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinShellFolder.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Lookup buffers: a text is read through 1024 bytes, so longer texts come back cut.
constexpr int kTextBuffer = 1024;
constexpr int kMessageBuffer = 256;

// The entry's text in buffer, "XXX" turned into the empty text; false when there is no entry.
bool LoadEntry(int id, char (&buffer)[kTextBuffer])
{
    // LoadStringA returns 0 for a zero-length entry as well as for a missing id, so an empty text
    // needs the "XXX" marker to count as found.
    if (LoadStringA(GetResourceModule(), static_cast<UINT>(id), buffer, kTextBuffer) <= 0)
        return false;
    if (std::strcmp(buffer, "XXX") == 0)
        buffer[0] = '\0';
    return true;
}

} // namespace

GFileName GetResourceModuleFileName()
{
    std::string name;
    if (!lwplatform::GetModuleFileNameOf(GetResourceModule(), name))
        return GFileName();
    return GFileName(name.c_str());
}

GFileName GetUserDataFolder()
{
    char config[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, config)))
        return GFileName();
    const GFileName folder(GString(config) + "\\" + GetResourceModuleFileName().GetName(false));
    // This call also fails when the folder already exists, so its failure alone does not mean the
    // folder is unusable.
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder.WithSeparator();
}

GString GetProductVersionString(int parts)
{
    // The upper bound also keeps the loop's index inside the four-element array below.
    if (parts < 1 || parts > 4)
        return GString();
    const GFileName file = GetResourceModuleFileName();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
    if (size == 0)
        return GString();
    // Rounds up to whole DWORDs, which keeps the block aligned: a size of 10 gives (10 + 3) / 4 =
    // 3 elements, 12 bytes.
    std::vector<DWORD> block((size + sizeof(DWORD) - 1) / sizeof(DWORD));
    if (!GetFileVersionInfoA(file.c_str(), handle, size, block.data()))
        return GString();
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), "\\", &value, &length) || !value || length < sizeof(VS_FIXEDFILEINFO))
        return GString();
    VS_FIXEDFILEINFO info;
    std::memcpy(&info, value, sizeof info);
    // Each DWORD packs two parts, high word first: 0x00020001 gives 2 and 1, so two parts read
    // "2.1".
    const int numbers[4] = {HIWORD(info.dwProductVersionMS), LOWORD(info.dwProductVersionMS),
                            HIWORD(info.dwProductVersionLS), LOWORD(info.dwProductVersionLS)};
    GString text;
    for (int i = 0; i < parts; ++i) {
        if (i > 0)
            text += '.';
        text += GString(numbers[i]);
    }
    return text;
}

AnsiString LoadRStr(int id)
{
    char buffer[kTextBuffer];
    if (LoadEntry(id, buffer))
        return AnsiString(buffer);
    char message[kMessageBuffer];
    std::snprintf(message, sizeof message, "LoadRStr(%d) failed!", id);
    MessageBoxA(nullptr, message, nullptr, MB_OK | MB_ICONERROR);
    return AnsiString();
}

GString LoadGStr(int id)
{
    char buffer[kTextBuffer];
    if (LoadEntry(id, buffer))
        return GString(buffer);
    return GString();
}
