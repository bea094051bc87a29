#include "imageio/FileReplace.h"

#include "libs/GCL/GExceptions.h"
#include "platform/win32/WinFile.h"

#include <random>

namespace {

// A name beside the target: same folder (so the final rename stays on one file system), a random
// part, and the target's extension for codecs that look at it.
GFileName TempNameBeside(const GFileName& target)
{
    static std::mt19937_64 engine{std::random_device{}()};
    GFileName name = target.GetPath();
    name += "~lw";
    name += GString(static_cast<unsigned>(engine() % 1000000000u));
    name += ".tmp";
    const GString extension = target.GetExtension();
    if (!extension.IsEmpty())
        name += "." + extension;
    return name;
}

} // namespace

std::unique_ptr<GFileStream> OpenFileStream(const GFileName& fileName, int openMode, int access)
{
    try {
        return std::make_unique<GFileStream>(fileName, openMode, access);
    } catch (const GExFileStreamError&) {
        return nullptr;
    } catch (const GExNoMemory&) {
        return nullptr;
    }
}

std::unique_ptr<GFileStream> CreateTempBeside(const GFileName& target, GFileName& tempName)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        tempName = TempNameBeside(target);
        if (auto stream = OpenFileStream(tempName, 1, 2))
            return stream;
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    tempName.Clear();
    return nullptr;
}

bool CommitTempFile(std::unique_ptr<GFileStream> stream, const GFileName& tempName, const GFileName& target, bool ok)
{
    if (stream && stream->IsOpen() && !stream->Close())
        ok = false;
    stream.reset();
    if (ok && !::MoveFileExA(tempName.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
        ok = false;
    if (!ok)
        ::DeleteFileA(tempName.c_str());
    return ok;
}
