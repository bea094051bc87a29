/*
 * Writes pictures into files of their own in the user's recovery folder and reads them back at a
 * later start. Keep puts a header in front of the picture stream and Read takes both in the same
 * order, so the two header functions must change together. Waiting lists the files, Restore opens
 * one and passes it to Read, and StoredName stops after the header. Whether a file holds an older
 * state is told by its name alone, which MarkOlder changes and IsOlder tests. Nothing is
 * remembered between calls: the folder is the only state.
 */
#include "app/Recovery.h"

#include "app/Core.h"
#include "document/Picture.h"
#include "libs/GCL/GExceptions.h"
#include "libs/GCL/GFileStream.h"
#include "libs/GCL/GSaveFile.h"
#include "libs/GCL/GStream.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <new>
#include <string>
#include <unistd.h>

namespace {

// Eight characters without a terminating zero, so sizeof is exactly the number of bytes written
// and compared.
constexpr char kMagicOfRecovery[8] = {'L', 'W', 'R', 'E', 'C', 'O', 'V', '1'};
constexpr std::uint32_t kMaxNameOfRecovery = 32 * 1024;
constexpr const char* kExtensionOfRecovery = ".lwr";
// Before the extension of a file that holds an older state than the picture had at the end.
constexpr const char* kOlderOfRecovery = "-older";

bool WriteHeaderOfRecovery(GStream& stream, const LW::Picture& picture)
{
    const GString name = picture.GetFileName();
    const auto length = static_cast<std::uint32_t>(std::strlen(name.c_str()));
    // The chain ends at the first step that fails. The name's length is tested after the magic is
    // written, so a false result can leave a partial header behind, and the caller has to discard
    // the stream.
    return stream.Write(kMagicOfRecovery, sizeof kMagicOfRecovery) == static_cast<std::int32_t>(sizeof kMagicOfRecovery) &&
           length <= kMaxNameOfRecovery && WriteUInt32LE(stream, length) &&
           stream.Write(name.c_str(), static_cast<std::int32_t>(length)) == static_cast<std::int32_t>(length) &&
           WriteUInt16LE(stream, static_cast<std::uint16_t>(picture.GetFormat())) &&
           WriteDoubleLE(stream, picture.GetXResolution()) && WriteDoubleLE(stream, picture.GetYResolution());
}

struct HeaderOfRecovery {
    GString name;
    GImageFormat format = 0;
    double xResolution = 0;
    double yResolution = 0;
};

// The header counts only after a true result; a false one may leave it partly filled.
bool ReadHeaderOfRecovery(GStream& stream, HeaderOfRecovery& header)
{
    char magic[sizeof kMagicOfRecovery] = {};
    std::uint32_t length = 0;
    if (stream.Read(magic, sizeof magic) != static_cast<std::int32_t>(sizeof magic) ||
        std::memcmp(magic, kMagicOfRecovery, sizeof magic) != 0 || !ReadUInt32LE(stream, length) ||
        length > kMaxNameOfRecovery)
        return false;
    // The length was checked against the limit before this, so a damaged file can ask for 32768
    // bytes at most.
    std::string name(length, '\0');
    if (length != 0 && stream.Read(name.data(), static_cast<std::int32_t>(length)) != static_cast<std::int32_t>(length))
        return false;
    // A zero inside would cut the name short when it becomes a GString below; the writer measures
    // up to the first zero and so cannot produce one.
    if (name.find('\0') != std::string::npos)
        return false;
    std::uint16_t format = 0;
    if (!ReadUInt16LE(stream, format) || !ReadDoubleLE(stream, header.xResolution) ||
        !ReadDoubleLE(stream, header.yResolution))
        return false;
    // A resolution the program could not have given is not taken.
    const auto usable = [](double r) { return r > 0 && r < 1e6; };
    // One bad value resets both: 300 and 0 become 72 and 72. NaN fails both comparisons and is
    // caught as well.
    if (!usable(header.xResolution) || !usable(header.yResolution))
        header.xResolution = header.yResolution = 72;
    header.name = GString(name.c_str());
    header.format = static_cast<GImageFormat>(format);
    return true;
}

std::unique_ptr<GFileStream> OpenOfRecovery(const GFileName& file)
{
    return OpenFileStream(file, 0, 0);
}

} // namespace

namespace Recovery {

GFileName Folder()
{
    const GFileName user = Core::GetUserFolder();
    if (user.IsEmpty())
        return GFileName();
    // No separator is added between the two, so the user folder must already end in one.
    return GFileName(user + "Recovery\\");
}

bool Keep(const LW::Picture& picture, int index)
{
    const GFileName folder = Folder();
    if (folder.IsEmpty())
        return false;
    ::CreateDirectoryA(folder.c_str(), nullptr);
    // A new name, never one of the files waiting: a process of an earlier boot may have had this
    // process's id, and its files are the only copies of their pictures until these are kept.
    GFileName target;
    // Process 4711 with index 2 tries "4711-2.lwr", then "4711-2-1.lwr", "4711-2-2.lwr" and so on.
    // The index keeps the pictures of one process apart.
    for (unsigned n = 0;; ++n) {
        target = folder;
        target += GString(static_cast<unsigned>(::getpid()));
        target += "-";
        target += GString(static_cast<unsigned>(index));
        if (n > 0) {
            target += "-";
            target += GString(n);
        }
        target += kExtensionOfRecovery;
        if (::GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES || n >= 1000)
            break;
    }
    GSaveFile stream;
    if (!stream.Open(target))
        return false;
    bool ok = false;
    // Running out of memory becomes a false result here; other exceptions go on to the caller.
    try {
        ok = WriteHeaderOfRecovery(stream, picture) && picture.Write(stream);
    } catch (const GExNoMemory&) {
        ok = false;
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    // Commit is reached on both paths and gives the result, so a failed write must be marked
    // first, or a partial file would be committed like a whole one.
    if (!ok)
        stream.Fail();
    return stream.Commit();
}

std::vector<GFileName> Waiting()
{
    std::vector<GFileName> files;
    const GFileName folder = Folder();
    // opendir needs the host's form of the path. Without a user folder the path stays empty and
    // the result is an empty list, as it is when the folder does not exist.
    const std::string host = folder.IsEmpty() ? std::string() : lwplatform::ToHostPath(folder.c_str());
    DIR* dir = host.empty() ? nullptr : ::opendir(host.c_str());
    if (!dir)
        return files;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const std::size_t n = std::strlen(kExtensionOfRecovery);
        // Temporaries of a write that did not end ("~lw…") are not recovery files.
        if (name.size() > n && name[0] != '~' && name.compare(name.size() - n, n, kExtensionOfRecovery) == 0)
            names.push_back(name);
    }
    ::closedir(dir);
    // readdir promises no order. The names are sorted as text, not as numbers: "12-0.lwr" comes
    // before "9-0.lwr".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        files.emplace_back(folder + name.c_str());
    return files;
}

std::unique_ptr<LW::Picture> Read(GStream& stream, RestoreFault* fault)
{
    RestoreFault ignored = RestoreFault::None;
    RestoreFault& why = fault ? *fault : ignored;
    // Set in advance, so that a header that cannot be read reports it without further code.
    why = RestoreFault::Damaged;
    HeaderOfRecovery header;
    if (!ReadHeaderOfRecovery(stream, header))
        return nullptr;
    try {
        // The one-pixel picture is only there to be filled by its own Read. It is made inside the
        // try so that a failed allocation is reported as NoMemory too.
        auto picture = std::make_unique<LW::Picture>(GSize(1, 1));
        // The picture reads no further: its data is damaged, or it does not fit into memory now
        // (the picture's reader tells the two apart for nobody), so the file is worth another try.
        if (!picture->Read(stream)) {
            why = RestoreFault::Unreadable;
            return nullptr;
        }
        // Memory can still run out in the calls below; the handlers then replace this value.
        why = RestoreFault::None;
        picture->SetFileName(GFileName(header.name));
        picture->SetFormat(header.format);
        picture->SetResolution(header.xResolution, header.yResolution);
        // The restored contents exist only in the recovery file, so the picture has to count as
        // unsaved.
        picture->SetModified(true);
        return picture;
    } catch (const GExNoMemory&) {
        why = RestoreFault::NoMemory;
        return nullptr;
    } catch (const std::bad_alloc&) {
        why = RestoreFault::NoMemory;
        return nullptr;
    }
}

GString StoredName(const GFileName& file)
{
    HeaderOfRecovery header;
    const std::unique_ptr<GFileStream> stream = OpenOfRecovery(file);
    // An empty result has three causes: the file did not open, its header was refused, or the
    // picture had no name.
    return stream && ReadHeaderOfRecovery(*stream, header) ? header.name : GString();
}

std::unique_ptr<LW::Picture> Restore(const GFileName& file, RestoreFault* fault)
{
    const std::unique_ptr<GFileStream> stream = OpenOfRecovery(file);
    if (!stream) {
        if (fault)
            *fault = RestoreFault::Unreadable;
        return nullptr;
    }
    return Read(*stream, fault);
}

bool IsOlder(const GFileName& file)
{
    const std::string name = file.c_str();
    const std::string mark = std::string(kOlderOfRecovery) + kExtensionOfRecovery;
    return name.size() >= mark.size() && name.compare(name.size() - mark.size(), mark.size(), mark) == 0;
}

GFileName MarkOlder(const GFileName& file)
{
    // Marking twice changes nothing; otherwise the name would gain a second "-older".
    if (IsOlder(file))
        return file;
    std::string name = file.c_str();
    const std::size_t n = std::strlen(kExtensionOfRecovery);
    // Guards the subtraction below, which would wrap around for a shorter name.
    if (name.size() <= n)
        return file;
    // The mark goes in front of the last four characters, which are taken to be the extension:
    // "9-1.lwr" becomes "9-1-older.lwr".
    name.insert(name.size() - n, kOlderOfRecovery);
    const std::string fromHost = lwplatform::ToHostPath(file.c_str());
    const std::string toHost = lwplatform::ToHostPath(name);
    // A rename takes no room on the disk: it works where the new file found none.
    if (fromHost.empty() || toHost.empty() || !lwplatform::MoveHostEntry(fromHost, toHost, 0))
        return file;
    return GFileName(name.c_str());
}

} // namespace Recovery
