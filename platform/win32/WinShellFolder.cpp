/*
 * Presents the desktop, the computer item, drives and directories as shell folders. A folder is
 * held as its chain of element strings from the desktop down, the desktop being the empty chain.
 * ShellFolder decodes a caller's relative list, appends it to its own chain with Absolute, and has
 * PathOf turn the sum into a Windows-form path for the file calls. Attributes and listings are
 * read from disk at each call, while an EnumIdList keeps the names it was created with.
 * SHGetDesktopFolder gives the root from which BindToObject reaches the others; the special-folder
 * calls answer lists or paths for fixed places.
 */
#include "platform/win32/WinShellFolder.h"

#include "platform/win32/WinDialogTexts.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinPath.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Elements = std::vector<std::string>;

// An item's count, read bytewise: items follow each other at any byte offset.
WORD CountOf(LPCITEMIDLIST item)
{
    WORD count = 0;
    std::memcpy(&count, item, sizeof count);
    return count;
}

// The elements of a list, walked with ILGetNext (a damaged count ends the walk).
Elements ElementsOf(LPCITEMIDLIST list)
{
    // A null list gives no elements, so after Absolute a null item stands for the folder itself.
    // The count includes its own two bytes: an item with count 5 yields a 3-byte element.
    Elements elements;
    for (LPCITEMIDLIST item = list; item && CountOf(item) >= sizeof(WORD); item = ILGetNext(item))
        elements.emplace_back(reinterpret_cast<const char*>(item) + sizeof(WORD), CountOf(item) - sizeof(WORD));
    return elements;
}

// Lays out one item and the closing zero count in a CoTaskMemAlloc block that the receiver frees
// with ILFree. For "art" the size is 5 and the block 7 bytes: the count 5, three letters, and the
// zero count that stops a walk. Null when the allocation fails.
LPITEMIDLIST OneElementList(const std::string& element)
{
    const std::size_t size = sizeof(WORD) + element.size();
    auto* bytes = static_cast<BYTE*>(CoTaskMemAlloc(size + sizeof(WORD)));
    if (!bytes)
        return nullptr;
    const WORD count = static_cast<WORD>(size), end = 0;
    std::memcpy(bytes, &count, sizeof count);
    std::memcpy(bytes + sizeof(WORD), element.data(), element.size());
    std::memcpy(bytes + size, &end, sizeof end);
    return reinterpret_cast<LPITEMIDLIST>(bytes);
}

// The size matters as much as the name: with a drive after it, the computer item merely starts an
// ordinary path.
bool IsComputer(const Elements& e)
{
    return e.size() == 1 && e[0] == lwplatform::ComputerItemName;
}

// The Windows-form path of an absolute item; empty for the computer item and for names that
// cannot be part of a path.
std::string PathOf(const Elements& e)
{
    if (e.empty())
        return lwplatform::DesktopFolder();
    std::size_t first = 0;
    std::string path;
    if (e[0] == lwplatform::ComputerItemName) {
        if (e.size() < 2)
            return std::string();
        // A drive element such as "C:\" is taken as it stands, since the name test below would
        // refuse its colon and backslash.
        path = e[1];
        first = 2;
    } else {
        path = lwplatform::DesktopFolder();
    }
    for (std::size_t i = first; i < e.size(); ++i) {
        // A separator or ".." inside an element would make the path lead elsewhere than the chain
        // says, so one such element voids the whole result.
        if (e[i].empty() || e[i].find_first_of("\\/:*?\"<>|") != std::string::npos || e[i] == "." || e[i] == "..")
            return std::string();
        // "C:\" plus "art" gives "C:\art" with no second backslash; a further "x" gives
        // "C:\art\x".
        if (path.back() != '\\')
            path += '\\';
        path += e[i];
    }
    // Leaves room for the closing zero: with MAX_PATH at 260, the longest path answered has 259
    // bytes.
    return path.size() < MAX_PATH ? path : std::string();
}

// PathOf's empty answer is treated like a missing file, without asking the file layer.
DWORD AttributesOfPath(const std::string& path)
{
    return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
}

bool IsFolderPath(const std::string& path)
{
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so it must be ruled
    // out before that bit is tested.
    const DWORD a = AttributesOfPath(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The entries of a file-system folder: names, in the file layer's order, hidden ones only when
// asked for; folders and non-folders as the flags say.
std::vector<std::string> EntriesOf(const std::string& folder, DWORD flags)
{
    std::vector<std::string> names;
    std::string pattern = folder;
    // The folder must not be empty, as back() needs a character. "C:\" becomes "C:\*" and "C:\art"
    // becomes "C:\art\*".
    if (pattern.back() != '\\')
        pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    // A folder that cannot be searched looks the same to callers as one without entries.
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && !(flags & SHCONTF_INCLUDEHIDDEN))
            continue;
        const bool isFolder = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        if ((isFolder && (flags & SHCONTF_FOLDERS)) || (!isFolder && (flags & SHCONTF_NONFOLDERS)))
            names.push_back(name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    // Name order without regard to case (ASCII letters), bytewise between case variants.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const auto lower = [](unsigned char c) { return static_cast<unsigned char>(std::tolower(c)); };
        // Comparing both ways tells "equal but for case" from "greater", and only then does the
        // bytewise order decide. So "a" comes before "B", and "A" before "a". Without that last
        // step, names differing in case alone could change places between runs.
        const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                       [&](char x, char y) { return lower(x) < lower(y); });
        const bool greater = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                                          [&](char x, char y) { return lower(x) < lower(y); });
        return less || (!greater && a < b);
    });
    return names;
}

// Tries the letters in order and keeps the roots that answer as folders. The elements keep their
// backslash ("C:\"), and GetDisplayNameOf cuts it off for display.
std::vector<std::string> Drives()
{
    std::vector<std::string> drives;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string root = std::string(1, letter) + ":\\";
        if (IsFolderPath(root))
            drives.push_back(root);
    }
    return drives;
}

// Walks a fixed set of names, so changes on disk after EnumObjects do not show. A list is built
// only when Next reaches its name, and it then belongs to the caller.
class EnumIdList final : public IEnumIDList {
public:
    explicit EnumIdList(std::vector<std::string> elements) : m_elements(std::move(elements)) {}
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT Next(ULONG count, LPITEMIDLIST* lists, ULONG* fetched) override
    {
        if (!lists)
            return E_POINTER;
        // With three names left, asking for five fills three and answers S_FALSE. Asking for
        // exactly three answers S_OK, and the end shows only at the following call, with none
        // fetched.
        ULONG n = 0;
        while (n < count && m_next < m_elements.size())
            lists[n++] = OneElementList(m_elements[m_next++]);
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }

private:
    std::vector<std::string> m_elements;
    std::size_t m_next = 0;
    // Starts at one, the reference of whoever receives the new object; a matching Release deletes
    // it.
    ULONG m_references = 1;
};

// The chain is not changed after construction, so when the directory is renamed or removed on
// disk, the object goes on naming the old place and its calls find nothing there.
class ShellFolder final : public IShellFolder {
public:
    explicit ShellFolder(Elements elements) : m_elements(std::move(elements)) {}
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT ParseDisplayName(HWND, void*, LPCSTR name, ULONG* eaten, LPITEMIDLIST* list, ULONG* attributes) override
    {
        if (!list)
            return E_POINTER;
        *list = nullptr;
        // A parsed list is absolute, starting at the desktop. A bound folder reads lists relative
        // to itself, so it refuses to parse.
        if (!m_elements.empty() || !name)
            return E_INVALIDARG;
        if (GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES)
            return E_FAIL;
        *list = ILCreateFromPathA(name);
        if (!*list)
            return E_FAIL;
        if (eaten)
            *eaten = static_cast<ULONG>(std::strlen(name));
        // The bits passed in are the question, and the AND leaves those the item has. The list is
        // absolute already, so it needs no Absolute.
        if (attributes)
            *attributes &= AttributesOf(ElementsOf(*list));
        return S_OK;
    }

    HRESULT BindToObject(LPCITEMIDLIST list, void*, IShellFolder** folder) override
    {
        if (!folder)
            return E_POINTER;
        *folder = nullptr;
        Elements target = Absolute(list);
        // A list without elements would only give this folder again, so an unchanged length is
        // refused. Files and missing items fail because AttributesOf gives them no SFGAO_FOLDER.
        if (target.size() == m_elements.size() || !(AttributesOf(target) & SFGAO_FOLDER))
            return E_FAIL;
        *folder = new ShellFolder(std::move(target));
        return S_OK;
    }

    HRESULT EnumObjects(HWND, DWORD flags, IEnumIDList** enumerator) override
    {
        if (!enumerator)
            return E_POINTER;
        std::vector<std::string> children;
        if (m_elements.empty()) {
            // The computer item counts as a folder and exists only here, not on disk, so it is
            // added by hand ahead of the directory's entries.
            if (flags & SHCONTF_FOLDERS)
                children.push_back(lwplatform::ComputerItemName);
            for (std::string& name : EntriesOf(lwplatform::DesktopFolder(), flags))
                children.push_back(std::move(name));
        } else if (IsComputer(m_elements)) {
            if (flags & SHCONTF_FOLDERS)
                children = Drives();
        } else {
            // BindToObject lets through only chains with SFGAO_FOLDER, so PathOf has a path to
            // give here, as EntriesOf needs.
            children = EntriesOf(PathOf(m_elements), flags);
        }
        *enumerator = new EnumIdList(std::move(children));
        return S_OK;
    }

    HRESULT GetAttributesOf(UINT count, LPCITEMIDLIST* lists, ULONG* attributes) override
    {
        if (!attributes || (count && !lists))
            return E_POINTER;
        // One missing item, whose attributes are 0, clears the whole answer. With a count of 0 the
        // caller's bits stay as they were.
        for (UINT i = 0; i < count; ++i)
            *attributes &= AttributesOf(Absolute(lists[i]));
        return S_OK;
    }

    HRESULT GetDisplayNameOf(LPCITEMIDLIST list, DWORD flags, LPSTR name, UINT size) override
    {
        if (!name || size == 0)
            return E_POINTER;
        name[0] = '\0';
        const Elements target = Absolute(list);
        std::string shown;
        if (flags & SHGDN_FORPARSING) {
            shown = IsComputer(target) ? std::string(lwplatform::ComputerItemName) : PathOf(target);
            if (shown.empty())
                return E_FAIL;
        } else if (target.empty())
            shown = lwplatform::DesktopDisplayName;
        else if (IsComputer(target))
            shown = lwplatform::ComputerDisplayName;
        else if (target.size() == 2 && target[0] == lwplatform::ComputerItemName)
            shown = target[1].substr(0, 2);
        else
            shown = target.back();
        // The size is at least 1 here, so the subtraction cannot wrap; at exactly 1, just the
        // closing zero is written.
        const std::size_t n = std::min<std::size_t>(shown.size(), size - 1);
        std::memcpy(name, shown.data(), n);
        name[n] = '\0';
        return S_OK;
    }

    HRESULT SetNameOf(HWND owner, LPCITEMIDLIST list, const wchar_t* name, DWORD, LPITEMIDLIST* newList) override
    {
        if (newList)
            *newList = nullptr;
        if (!list || !name)
            return E_INVALIDARG;
        const Elements target = Absolute(list);
        // Takes exactly one element below this folder. Drives, as children of the computer item,
        // are refused, and so are items addressed through the desktop folder itself.
        if (target.size() != m_elements.size() + 1 || IsComputer(m_elements) || m_elements.empty())
            return E_INVALIDARG;
        const std::string oldPath = PathOf(target);
        if (oldPath.empty() || GetFileAttributesA(oldPath.c_str()) == INVALID_FILE_ATTRIBUTES)
            return E_FAIL;
        std::string typed = ShellFolderUtf8(name);
        // Trimming comes before the test for an empty name, so "." and ".." shrink to nothing and
        // are refused there, while "a.txt. " becomes "a.txt".
        while (!typed.empty() && (typed.back() == '.' || typed.back() == ' '))
            typed.pop_back();
        const std::string shown = ShellFolderUtf8(name);
        // The boxes speak the program's language, as the window system's other dialogs.
        const bool dutch = PRIMARYLANGID(lwplatform::DialogTextLanguage()) == LANG_DUTCH;
        const char* caption = dutch ? "Fout bij het hernoemen" : "Error Renaming File";
        if (typed.empty() || typed.find_first_of("\\/:*?\"<>|") != std::string::npos) {
            const std::string text =
                dutch ? "'" + shown + "' is geen geldige bestandsnaam.\n\nEen bestandsnaam mag niet leeg zijn en geen "
                                      "van de volgende tekens bevatten: \\ / : * ? \" < > |"
                      : "'" + shown + "' is not a valid file name.\n\nA file name cannot be empty or contain any of "
                                      "the following characters: \\ / : * ? \" < > |";
            MessageBoxA(owner, text.c_str(), caption, MB_OK | MB_ICONERROR);
            // The Win32 code goes into the low word of a failure HRESULT: ERROR_INVALID_NAME, 123,
            // gives 0x8007007B.
            return static_cast<HRESULT>(0x80070000u | ERROR_INVALID_NAME);
        }
        const std::string folder = PathOf(m_elements);
        const std::string newPath = (folder.back() == '\\' ? folder : folder + "\\") + typed;
        // Without MOVEFILE_REPLACE_EXISTING in the flags, a name already in use makes the move
        // fail instead of replacing that file.
        if (!MoveFileExA(oldPath.c_str(), newPath.c_str(), 0)) {
            // Read at once, before building the text or showing the box can change the last error.
            const DWORD error = GetLastError();
            const bool taken = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
            std::string text;
            if (dutch)
                text = "Kan " + target.back() + " niet hernoemen: " +
                       (taken ? "er bestaat al een bestand of map met de naam '" + typed + "'."
                              : "de naam kan niet worden gewijzigd (fout " + std::to_string(error) + ").");
            else
                text = "Cannot rename " + target.back() + ": " +
                       (taken ? "A file or folder with the name '" + typed + "' already exists."
                              : "The file cannot be renamed (error " + std::to_string(error) + ").");
            MessageBoxA(owner, text.c_str(), caption, MB_OK | MB_ICONERROR);
            return static_cast<HRESULT>(0x80070000u | ((error ? error : ERROR_ACCESS_DENIED) & 0xFFFFu));
        }
        if (newList)
            *newList = OneElementList(typed);
        return S_OK;
    }

private:
    // Encodes each wchar_t as one whole code point and drops values from 0x110000 up. U+00E9 takes
    // the two-byte branch: 0xC0 | 3 is 0xC3, and 0x80 | 0x29 is 0xA9.
    static std::string ShellFolderUtf8(const wchar_t* text)
    {
        std::string out;
        for (; *text; ++text) {
            const std::uint32_t c = static_cast<std::uint32_t>(*text);
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (c < 0x800) {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                out += static_cast<char>(0xE0 | (c >> 12));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x110000) {
                out += static_cast<char>(0xF0 | (c >> 18));
                out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return out;
    }

    Elements Absolute(LPCITEMIDLIST list) const
    {
        Elements e = m_elements;
        for (std::string& element : ElementsOf(list))
            e.push_back(std::move(element));
        return e;
    }

    static ULONG AttributesOf(const Elements& e)
    {
        // Neither has to exist on disk to be a folder, so their answer is fixed; for the computer
        // item PathOf would give nothing to look up.
        if (e.empty() || IsComputer(e))
            return SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER;
        const std::string path = PathOf(e);
        const DWORD a = AttributesOfPath(path);
        if (a == INVALID_FILE_ATTRIBUTES)
            return 0;
        if (!(a & FILE_ATTRIBUTE_DIRECTORY))
            return SFGAO_FILESYSTEM;
        ULONG result = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR;
        // Lists the directory each time attributes are asked for. Hidden subfolders do not count,
        // as SHCONTF_INCLUDEHIDDEN is left out.
        if (!EntriesOf(path, SHCONTF_FOLDERS).empty())
            result |= SFGAO_HASSUBFOLDER;
        return result;
    }

    Elements m_elements;
    ULONG m_references = 1;
};

} // namespace

HRESULT SHGetDesktopFolder(IShellFolder** folder)
{
    if (!folder)
        return E_POINTER;
    *folder = new ShellFolder(Elements());
    return S_OK;
}

HRESULT SHGetSpecialFolderLocation(HWND, int folder, LPITEMIDLIST* list)
{
    if (!list)
        return E_POINTER;
    switch (folder) {
    // The desktop is the root of the chains, so its list has no items, only the closing zero
    // count. It is cloned so that the caller can free it like the others.
    case CSIDL_DESKTOP:
        *list = ILClone(reinterpret_cast<LPCITEMIDLIST>("\0\0"));
        break;
    case CSIDL_DRIVES:
        *list = OneElementList(lwplatform::ComputerItemName);
        break;
    case CSIDL_DESKTOPDIRECTORY:
        *list = lwplatform::MakeIdListOfPath(lwplatform::DesktopFolder());
        break;
    default:
        *list = nullptr;
        return E_INVALIDARG;
    }
    return *list ? S_OK : E_FAIL;
}

namespace {

// The login name as a folder name of the user profile; "user" when it has no Windows form.
std::string LookUpProfileUserName()
{
    std::string name;
    // The account database comes first, the USER variable second, and "user" last, so the profile
    // path built from the name always has a folder there.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name)
        name = pw->pw_name;
    if (name.empty()) {
        const char* user = std::getenv("USER");
        name = user ? user : "";
    }
    if (name.empty() || name == "." || name == ".." || !lwplatform::IsWindowsCompatibleName(name))
        name = "user";
    return name;
}

// Looked up once: the folder is asked for often, and the login name stays what it was at the start.
const std::string& ProfileUserNameOfShellFolder()
{
    static const std::string name = LookUpProfileUserName();
    return name;
}

bool IsFolderOfShellFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path)
{
    if (!path)
        return E_POINTER;
    path[0] = '\0';
    const bool create = (folder & CSIDL_FLAG_CREATE) != 0;
    std::string result;
    bool present = false;
    switch (folder & ~CSIDL_FLAG_CREATE) {
    case CSIDL_APPDATA: {
        result = "C:\\users\\" + ProfileUserNameOfShellFolder() + "\\AppData\\Roaming";
        present = IsFolderOfShellFolder(result);
        // Made (with every folder above it) when missing.
        if (create && !present) {
            for (std::size_t at = result.find('\\', 3); ; at = result.find('\\', at + 1)) {
                CreateDirectoryA(result.substr(0, at).c_str(), nullptr);
                if (at == std::string::npos)
                    break;
            }
            present = IsFolderOfShellFolder(result);
        }
        break;
    }
    case CSIDL_DESKTOPDIRECTORY:
        result = lwplatform::DesktopFolder();
        present = IsFolderOfShellFolder(result);
        break;
    default:
        return E_INVALIDARG;
    }
    if (!present || result.size() >= MAX_PATH)
        return E_FAIL;
    std::memcpy(path, result.c_str(), result.size() + 1);
    return S_OK;
}
