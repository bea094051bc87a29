/*
 * Builds and reads id lists, and tells a file's type name and icon. A list is one block of items,
 * each a two-byte count followed by its text, closed by a zero count. MakeIdListOfPath leads from
 * a path to a list and PathOfIdList back again; the shell calls wrap these two. Lists are
 * allocated with CoTaskMemAlloc, so ILFree or the allocator from SHGetMalloc can release them.
 * SHGetFileInfoA takes a path or a list, resolves it to a host file, and judges the type by name
 * first and by the first bytes second.
 */
#include "platform/win32/WinShellItems.h"

#include "platform/win32/WinImageList.h"
#include "platform/win32/WinShellMalloc.h"
#include "platform/win32/WinPath.h"

#include "platform/win32/WinDialogTexts.h"
#include "platform/win32/WinFileSystemInternal.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// Also the smallest count a real item can have, since the count includes its own bytes. Anything
// below it ends a walk.
constexpr std::size_t kCountBytes = sizeof(WORD);

WORD CountOfWinShellItems(LPCITEMIDLIST item)
{
    WORD cb = 0;
    std::memcpy(&cb, item, sizeof cb);
    return cb;
}

// The view points into the list and lives no longer than it. Check first that the count is at
// least kCountBytes, because the subtraction would wrap for the closing zero count.
std::string_view ElementOf(LPCITEMIDLIST item)
{
    const char* bytes = reinterpret_cast<const char*>(item) + kCountBytes;
    return std::string_view(bytes, CountOfWinShellItems(item) - kCountBytes);
}

bool IsDriveElement(std::string_view e)
{
    return e.size() == 3 && ((e[0] >= 'A' && e[0] <= 'Z') || (e[0] >= 'a' && e[0] <= 'z')) && e[1] == ':' &&
           e[2] == '\\';
}

bool IsNameElement(std::string_view e)
{
    // The length 10 is spelled out so that the zero byte at the end belongs to the set; a view
    // made from the bare literal would stop before it.
    return !e.empty() && e.size() < MAX_PATH && e.find_first_of(std::string_view("\\/:*?\"<>|\0", 10)) == e.npos;
}

// Elements of a Windows-form path: the drive ("Z:\") and each name after it.
std::vector<std::string> SplitPath(const std::string& path)
{
    // Stays empty when the path does not begin with a drive root, which MakeIdListOfPath takes as
    // failure. Empty stretches between backslashes are skipped: "C:\art\\x\" gives "C:\", "art"
    // and "x".
    std::vector<std::string> elements;
    if (path.size() < 3 || !IsDriveElement(std::string_view(path).substr(0, 3)))
        return elements;
    elements.push_back(path.substr(0, 3));
    std::size_t start = 3;
    while (start < path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            elements.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return elements;
}

// Measures first, then fills a single block. "Z:\" and "art" need 5 bytes each, count included,
// and the closing count 2 more, so 12 in all.
LPITEMIDLIST MakeList(const std::vector<std::string>& elements)
{
    std::size_t total = kCountBytes;
    for (const std::string& e : elements)
        total += kCountBytes + e.size();
    BYTE* p = static_cast<BYTE*>(CoTaskMemAlloc(total));
    if (!p)
        return nullptr;
    BYTE* at = p;
    for (const std::string& e : elements) {
        // The cast loses nothing, because MakeIdListOfPath, the one caller, keeps the whole path
        // below MAX_PATH.
        const WORD cb = static_cast<WORD>(kCountBytes + e.size());
        std::memcpy(at, &cb, sizeof cb);
        std::memcpy(at + kCountBytes, e.data(), e.size());
        at += cb;
    }
    const WORD end = 0;
    std::memcpy(at, &end, sizeof end);
    return reinterpret_cast<LPITEMIDLIST>(p);
}

// ---- Telling a file's type ----------------------------------------------------------------------

// The bytes the type rules look at, at most.
constexpr qint64 kSniffBytesWinShellItems = 16384;
// How long a file system that is not a local disk may take to give them.
constexpr auto kSniffBoundWinShellItems = std::chrono::milliseconds(200);

// The first bytes of an open regular file (read without blocking on the descriptor).
QByteArray ReadHeadWinShellItems(int fd)
{
    // Takes over the descriptor and closes it however the reading ends, so callers must not close
    // it again.
    QByteArray bytes(static_cast<int>(kSniffBytesWinShellItems), '\0');
    qint64 got = 0;
    while (got < kSniffBytesWinShellItems) {
        const ssize_t n = ::read(fd, bytes.data() + got, static_cast<std::size_t>(kSniffBytesWinShellItems - got));
        if (n < 0 && errno == EINTR)
            continue;
        // The end of the file and a read error both stop here, and the bytes got so far still
        // count. A short or empty result is therefore possible.
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    bytes.truncate(static_cast<int>(got));
    return bytes;
}

// The first bytes of a file for telling its type, when its name says nothing: only a regular
// file (checked on the opened descriptor, so a pipe or device put in its place is never read), on
// a file system that is not a special one; a file system other than a local disk gets a bounded
// time on a helper thread. Nothing when the file may not or could not be read in time.
std::optional<QByteArray> SniffHeadWinShellItems(const std::string& host)
{
    // Files of a special file system are not even opened (opening some has effects of its own).
    struct statfs where {};
    struct stat kind {};
    if (::statfs(host.c_str(), &where) != 0 || lwplatform::IsKernelFileSystemType(static_cast<unsigned long>(where.f_type)) ||
        ::stat(host.c_str(), &kind) != 0 || !S_ISREG(kind.st_mode))
        return std::nullopt;
    const int fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // The path may lead to another file by now than the one stat saw, so kind and file system are
    // asked again, this time of the descriptor that will be read.
    struct stat st {};
    struct statfs fs {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fstatfs(fd, &fs) != 0 ||
        lwplatform::IsKernelFileSystemType(static_cast<unsigned long>(fs.f_type))) {
        ::close(fd);
        return std::nullopt;
    }
    if (lwplatform::IsLocalDiskFileSystemType(static_cast<unsigned long>(fs.f_type)))
        return ReadHeadWinShellItems(fd);
    // The helper owns the descriptor; a read that never ends keeps only the helper.
    struct Sniff {
        std::mutex lock;
        std::condition_variable done;
        std::optional<QByteArray> bytes;
    };
    // Shared ownership is needed because the helper may outlive this call: after a timeout it
    // still has its lock and result to write to, and the last holder frees them.
    auto sniff = std::make_shared<Sniff>();
    std::thread([sniff, fd] {
        // Read before taking the lock. If the helper held it while reading, the waiting caller
        // could not take it back after its timeout and would hang along with the read.
        QByteArray bytes = ReadHeadWinShellItems(fd);
        std::lock_guard<std::mutex> hold(sniff->lock);
        sniff->bytes = std::move(bytes);
        sniff->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> hold(sniff->lock);
    // The test on bytes covers a helper that finished before the wait began as well as a wake-up
    // without a result. After a timeout bytes is still unset, and the caller gets nothing.
    sniff->done.wait_for(hold, kSniffBoundWinShellItems, [&] { return sniff->bytes.has_value(); });
    return sniff->bytes;
}

// A file's type: by its name when that tells one, else by its first bytes where they may be read.
QMimeType FileTypeOfWinShellItems(const std::string& host)
{
    const QMimeDatabase types;
    const QString name = QString::fromStdString(host);
    const QMimeType byName = types.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    // The default type means that the extension told nothing. Only then is the file opened, so a
    // listing of files with known extensions reads none of their contents.
    if (!byName.isDefault())
        return byName;
    const std::optional<QByteArray> head = SniffHeadWinShellItems(host);
    return head ? types.mimeTypeForFileNameAndData(name, *head) : byName;
}

// Type names in Dutch and English for the kinds the browser shows most; others are named by the
// MIME database (English), or in Dutch by their extension.
struct TypeNameWinShellItems {
    const char* mime;
    const char* dutch;
    const char* english;
};
constexpr TypeNameWinShellItems kTypeNamesWinShellItems[] = {
    {"image/jpeg", "JPEG-afbeelding", "JPEG image"},
    {"image/png", "PNG-afbeelding", "PNG image"},
    {"image/bmp", "BMP-afbeelding", "Windows BMP image"},
    {"image/gif", "GIF-afbeelding", "GIF image"},
    {"image/tiff", "TIFF-afbeelding", "TIFF image"},
    {"image/x-tga", "TGA-afbeelding", "TGA image"},
    {"image/vnd.zbrush.pcx", "PCX-afbeelding", "PCX image"},
    {"image/x-pcx", "PCX-afbeelding", "PCX image"},
    {"image/vnd.adobe.photoshop", "Photoshop-afbeelding", "Photoshop image"},
    {"image/x-portable-pixmap", "PPM-afbeelding", "PPM image"},
    {"image/x-portable-graymap", "PGM-afbeelding", "PGM image"},
    {"image/x-portable-bitmap", "PBM-afbeelding", "PBM image"},
    {"image/x-portable-anymap", "PNM-afbeelding", "PNM image"},
    {"image/x-sun-raster", "Sun-rasterafbeelding", "Sun raster image"},
    {"image/x-ilbm", "IFF-afbeelding", "ILBM image"},
    {"image/x-iff", "IFF-afbeelding", "IFF image"},
    {"image/webp", "WebP-afbeelding", "WebP image"},
    {"image/svg+xml", "SVG-afbeelding", "SVG image"},
    {"image/vnd.microsoft.icon", "Windows-pictogram", "Windows icon"},
    {"text/plain", "Tekstdocument", "plain text document"},
    {"application/pdf", "PDF-document", "PDF document"},
    {"application/zip", "ZIP-archief", "Zip archive"},
};

std::string TypeNameOfWinShellItems(const QMimeType& mime, const std::string& suffix, bool dutch)
{
    // The table comes first because it has both languages. Next, in English only, comes the MIME
    // database's own comment, and last a name made from the extension: "xyz" gives "XYZ File", or
    // "XYZ-bestand" in Dutch.
    for (const TypeNameWinShellItems& t : kTypeNamesWinShellItems)
        if (mime.name() == QLatin1String(t.mime))
            return dutch ? t.dutch : t.english;
    if (!dutch && !mime.isDefault() && !mime.comment().isEmpty())
        return mime.comment().toStdString();
    std::string upper = suffix;
    // The characters pass through unsigned char because toupper is undefined for negative values,
    // which bytes above 127 can be in a plain char.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (dutch) {
        if (mime.name().startsWith("image/"))
            return upper.empty() ? "Afbeelding" : upper + "-afbeelding";
        return upper.empty() ? "Bestand" : upper + "-bestand";
    }
    return upper.empty() ? "File" : upper + " File";
}

} // namespace

// Steps over an item by its count. After the last item it answers the closing zero count, not
// null; null comes only for a null pointer or when already standing on that closing count. Loops
// therefore test the count of what they get.
LPITEMIDLIST ILGetNext(LPCITEMIDLIST item)
{
    if (!item)
        return nullptr;
    const WORD cb = CountOfWinShellItems(item);
    if (cb < kCountBytes)
        return nullptr;
    const BYTE* next = reinterpret_cast<const BYTE*>(item) + cb;
    return const_cast<LPITEMIDLIST>(reinterpret_cast<LPCITEMIDLIST>(next));
}

// The size in bytes with the closing count: 0 for null, 2 for a list without items, and 12 for
// items with counts 5 and 5.
UINT ILGetSize(LPCITEMIDLIST list)
{
    if (!list)
        return 0;
    UINT size = kCountBytes;
    for (LPCITEMIDLIST item = list; CountOfWinShellItems(item) >= kCountBytes; item = ILGetNext(item))
        size += CountOfWinShellItems(item);
    return size;
}

LPITEMIDLIST ILClone(LPCITEMIDLIST list)
{
    if (!list)
        return nullptr;
    return ILCombine(nullptr, list);
}

// Copies the items of the first list without their closing count, then the second list whole,
// whose closing count ends the result. Sizes 7 and 6 give a block of 5 + 6 = 11 bytes. A null side
// counts as empty, but two nulls give null. The inputs are left alone and the result is the
// caller's to free.
LPITEMIDLIST ILCombine(LPCITEMIDLIST first, LPCITEMIDLIST second)
{
    if (!first && !second)
        return nullptr;
    const UINT firstItems = first ? ILGetSize(first) - kCountBytes : 0;
    const UINT secondSize = second ? ILGetSize(second) : kCountBytes;
    BYTE* p = static_cast<BYTE*>(CoTaskMemAlloc(firstItems + secondSize));
    if (!p)
        return nullptr;
    if (firstItems)
        std::memcpy(p, first, firstItems);
    if (second) {
        std::memcpy(p + firstItems, second, secondSize);
    } else {
        const WORD end = 0;
        std::memcpy(p + firstItems, &end, sizeof end);
    }
    return reinterpret_cast<LPITEMIDLIST>(p);
}

void ILFree(LPITEMIDLIST list)
{
    CoTaskMemFree(list);
}

namespace {

// Passes each request on to the CoTaskMem functions, so a block from one side can be freed through
// the other.
class TaskAllocator final : public IMalloc {
public:
    HRESULT QueryInterface(REFIID, void** object) override
    {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constants because the single object is static: a Release must neither delete
    // it nor report that it is gone.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    void* Alloc(SIZE_T bytes) override { return CoTaskMemAlloc(bytes); }
    void* Realloc(void* block, SIZE_T bytes) override { return CoTaskMemRealloc(block, bytes); }
    void Free(void* block) override { CoTaskMemFree(block); }
};

} // namespace

HRESULT SHGetMalloc(IMalloc** allocator)
{
    static TaskAllocator taskAllocator;
    if (!allocator)
        return E_POINTER;
    *allocator = &taskAllocator;
    return S_OK;
}

LPITEMIDLIST ILCreateFromPathA(LPCSTR path)
{
    if (!path || !*path)
        return nullptr;
    const lwplatform::ResolvedPath resolved = lwplatform::ResolvePath(path);
    if (!resolved.ok())
        return nullptr;
    // The Windows form of the host path has each existing element as it is spelled on disk.
    const std::string spelled = lwplatform::FromHostPath(resolved.host);
    // When the host path has no Windows form, the resolved Windows path is used, and its spelling
    // then need not be the one on disk.
    return lwplatform::MakeIdListOfPath(spelled.empty() ? resolved.windows : spelled);
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path)
{
    if (!path)
        return FALSE;
    // Emptied before the work, so that a refused list leaves an empty string. The buffer must hold
    // MAX_PATH bytes, as its size is not passed.
    path[0] = '\0';
    const std::string text = lwplatform::PathOfIdList(list);
    if (text.empty() || text.size() >= MAX_PATH)
        return FALSE;
    std::memcpy(path, text.c_str(), text.size() + 1);
    return TRUE;
}

DWORD_PTR SHGetFileInfoA(LPCSTR path, DWORD, SHFILEINFOA* info, UINT size, UINT flags)
{
    if (!path || !info || size < sizeof(SHFILEINFOA))
        return 0;
    // Cleared first, so fields that are not filled read as zero and the type name copied in below
    // is already terminated.
    std::memset(info, 0, sizeof(SHFILEINFOA));
    // The empty path asks for the system image list alone (how a caller fetches its handle once).
    if (!(flags & SHGFI_PIDL) && path[0] == '\0' && (flags & SHGFI_SYSICONINDEX))
        return reinterpret_cast<DWORD_PTR>((flags & SHGFI_SMALLICON) ? lwplatform::SystemSmallIconList()
                                                                     : lwplatform::SystemLargeIconList());
    // With SHGFI_PIDL the path argument is really a list, so it must not be read as text. This is
    // also why the test for an empty path above checks the flag first.
    const std::string windows =
        (flags & SHGFI_PIDL) ? lwplatform::PathOfIdList(reinterpret_cast<LPCITEMIDLIST>(path)) : std::string(path);
    const lwplatform::ResolvedPath resolved = lwplatform::ResolvePath(windows);
    if (!resolved.ok())
        return 0;
    const bool dutch = PRIMARYLANGID(lwplatform::DialogTextLanguage()) == LANG_DUTCH;
    const QFileInfo file(QString::fromStdString(resolved.host));
    std::string type;
    int icon = lwplatform::IconOtherFile;
    if (windows.size() == 3) {
        icon = lwplatform::IconDrive;
        type = dutch ? "Station" : "Drive";
    } else if (file.isDir()) {
        icon = lwplatform::IconFolder;
        type = dutch ? "Bestandsmap" : "File folder";
    } else {
        const QMimeType mime = FileTypeOfWinShellItems(resolved.host);
        // Pictures are known by the MIME group. For text, inherits also takes in types derived
        // from text/plain, such as source code; the rest keep the icon for other files.
        if (mime.name().startsWith("image/"))
            icon = lwplatform::IconPicture;
        else if (mime.inherits("text/plain"))
            icon = lwplatform::IconText;
        type = TypeNameOfWinShellItems(mime, file.suffix().toStdString(), dutch);
    }
    if (flags & SHGFI_TYPENAME) {
        // At most the field's size less one byte is copied, so the last byte stays zero and a
        // longer name is cut.
        const std::size_t n = std::min(type.size(), sizeof info->szTypeName - 1);
        std::memcpy(info->szTypeName, type.data(), n);
    }
    if (!(flags & SHGFI_SYSICONINDEX))
        return 1;
    info->iIcon = icon;
    // With SHGFI_SYSICONINDEX the return value is the image list that iIcon counts in, not a plain
    // 1. Small and large icons share the index but not the list.
    const HIMAGELIST list = (flags & SHGFI_SMALLICON) ? lwplatform::SystemSmallIconList() : lwplatform::SystemLargeIconList();
    return reinterpret_cast<DWORD_PTR>(list);
}

namespace lwplatform {

std::string DesktopFolder()
{
    // An unset HOME and an empty one both fall back to "/root". If the desktop's host path has no
    // Windows form, the answer is "Z:\", so callers never get an empty path.
    const char* home = std::getenv("HOME");
    const std::string folder = FromHostPath(std::string(home && *home ? home : "/root") + "/Desktop");
    return folder.empty() ? std::string("Z:\\") : folder;
}

LPITEMIDLIST MakeIdListOfPath(const std::string& windowsPath)
{
    if (windowsPath.empty() || windowsPath.size() >= MAX_PATH || windowsPath.find('\0') != std::string::npos)
        return nullptr;
    std::vector<std::string> elements = SplitPath(windowsPath);
    if (elements.empty())
        return nullptr;
    // Drives are children of the computer item, so an absolute list starts with it: "C:\art"
    // becomes the computer item, "C:\" and "art".
    elements.insert(elements.begin(), ComputerItemName);
    return MakeList(elements);
}

std::string PathOfIdList(LPCITEMIDLIST list)
{
    // The empty list, the desktop itself, has no path here, unlike in the shell folders' PathOf,
    // which answers the desktop directory for it.
    if (!list || CountOfWinShellItems(list) < kCountBytes)
        return std::string();
    std::string path;
    LPCITEMIDLIST item = list;
    if (ElementOf(item) == ComputerItemName) {
        item = ILGetNext(item);
        // The computer item alone has no path either, and what follows it must be a drive root.
        // ILGetNext cannot give null here, since the count of the item before it was checked.
        if (CountOfWinShellItems(item) < kCountBytes || !IsDriveElement(ElementOf(item)))
            return std::string();
        path = std::string(ElementOf(item));
        item = ILGetNext(item);
    } else {
        // Without the computer item in front, the list is relative to the desktop: a lone "art"
        // gives the desktop directory's path with "\art" after it.
        path = DesktopFolder();
    }
    for (; CountOfWinShellItems(item) >= kCountBytes; item = ILGetNext(item)) {
        const std::string_view element = ElementOf(item);
        // Each element is checked before the walk goes on, so a lying count is never followed.
        if (!IsNameElement(element) || path.size() + element.size() + 1 >= MAX_PATH)
            return std::string();
        if (path.back() != '\\')
            path += '\\';
        path += element;
    }
    return path;
}

} // namespace lwplatform
