#include "libs/GCL/GStoreFile.h"

#include "libs/GCL/GResource.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinPath.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace {

constexpr int kStrStoreNotWhole = 50940;
constexpr int kStrStoreUnreadable = 50941;
constexpr int kStrStoreCut = 50942;
constexpr int kStrStoreDamaged = 50943;
constexpr int kStrStoreNotSetAside = 50944;

struct StoreFileRegistry {
    std::mutex lock;
    std::map<std::string, GStoreRead> notWhole; // by host path
    std::set<std::string> told;                 // host paths told of in this run
    std::function<void(const GString&)> teller;
};

StoreFileRegistry& StoreFiles()
{
    static StoreFileRegistry registry;
    return registry;
}

std::string HostOfStoreFile(const GFileName& file)
{
    return file.IsEmpty() ? std::string() : lwplatform::ToHostPath(file.c_str());
}

// The first "<name>.damaged" or "<name>.damaged-N" not taken.
std::string AsideNameOfStoreFile(const std::string& host)
{
    std::string aside = host + ".damaged";
    struct stat st{};
    for (int n = 2; ::lstat(aside.c_str(), &st) == 0 && n < 1000; ++n)
        aside = host + ".damaged-" + std::to_string(n);
    return aside;
}

void TellOfStoreFile(const GString& text)
{
    std::function<void(const GString&)> teller;
    {
        std::lock_guard<std::mutex> guard(StoreFiles().lock);
        teller = StoreFiles().teller;
    }
    if (teller)
        teller(text);
    else
        MessageBoxA(nullptr, text.c_str(), nullptr, MB_OK | MB_ICONERROR);
}

} // namespace

void GNoteStoreRead(const GFileName& file, GStoreRead how)
{
    const std::string host = HostOfStoreFile(file);
    if (host.empty())
        return;
    StoreFileRegistry& registry = StoreFiles();
    if (how == GStoreRead::Whole || how == GStoreRead::Missing) {
        std::lock_guard<std::mutex> guard(registry.lock);
        registry.notWhole.erase(host);
        return;
    }
    bool tell = false;
    {
        std::lock_guard<std::mutex> guard(registry.lock);
        registry.notWhole[host] = how;
        tell = registry.told.insert(host).second;
    }
    if (!tell)
        return;
    const int reasonId = how == GStoreRead::Unreadable ? kStrStoreUnreadable
                         : how == GStoreRead::Cut      ? kStrStoreCut
                                                       : kStrStoreDamaged;
    // Named as the user's own system names them: the file and the name it will be kept under.
    GString text;
    text.Format(LoadGStr(kStrStoreNotWhole).c_str(), host.c_str(), LoadGStr(reasonId).c_str(),
                AsideNameOfStoreFile(host).c_str());
    TellOfStoreFile(text);
}

GStoreRead GStoreReadOfUnopened(const GFileName& file)
{
    const std::string host = HostOfStoreFile(file);
    struct stat st{};
    if (host.empty() || ::stat(host.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR || host.empty() ? GStoreRead::Missing : GStoreRead::Unreadable;
    // A folder or a device in the file's place holds nothing of the store's: it is left as it is,
    // and a write of the store fails on it as on any name it cannot take.
    return S_ISREG(st.st_mode) ? GStoreRead::Unreadable : GStoreRead::Missing;
}

bool GStoreNotWhole(const GFileName& file)
{
    const std::string host = HostOfStoreFile(file);
    std::lock_guard<std::mutex> guard(StoreFiles().lock);
    return !host.empty() && StoreFiles().notWhole.count(host) != 0;
}

bool GSetHostFileAside(const std::string& hostPath, std::string* aside, int* hostError)
{
    const std::string name = AsideNameOfStoreFile(hostPath);
    if (aside)
        *aside = name;
    errno = 0;
    if (lwplatform::MoveHostEntry(hostPath, name, 0))
        return true;
    if (hostError)
        *hostError = errno != 0 ? errno : EACCES;
    return false;
}

bool GPrepareStoreWrite(const GFileName& file, int* hostError)
{
    const std::string host = HostOfStoreFile(file);
    if (host.empty())
        return true;
    StoreFileRegistry& registry = StoreFiles();
    {
        std::lock_guard<std::mutex> guard(registry.lock);
        if (registry.notWhole.count(host) == 0)
            return true;
    }
    struct stat st{};
    int error = 0;
    if (::lstat(host.c_str(), &st) != 0 && errno == ENOENT) {
        // Gone since it was read (moved or deleted from outside): nothing to write over.
    } else if (!GSetHostFileAside(host, nullptr, &error)) {
        if (hostError)
            *hostError = error;
        bool tell = false;
        {
            std::lock_guard<std::mutex> guard(registry.lock);
            // Told once more: the first box said the file would be kept aside, which failed.
            tell = registry.told.insert(host + "\n").second;
        }
        if (tell) {
            GString text;
            text.Format(LoadGStr(kStrStoreNotSetAside).c_str(), host.c_str());
            TellOfStoreFile(text);
        }
        return false;
    }
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.notWhole.erase(host);
    // A new fault of the file written now is told again.
    registry.told.erase(host);
    return true;
}

std::function<void(const GString&)> GSetStoreTeller(std::function<void(const GString&)> teller)
{
    std::lock_guard<std::mutex> guard(StoreFiles().lock);
    return std::exchange(StoreFiles().teller, std::move(teller));
}
