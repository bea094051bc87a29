// Fuzz target: an album file holding arbitrary bytes, loaded as the album tree's selection does.
// The folder beside it holds two pictures that quoted lines may name: "%F%" in the input stands
// for that folder (its Windows path with the trailing backslash), so inputs can name them. Every path kept must be
// one the text holds (reachable or not), held once in any letter case and sorted; the paths parsed
// from the text fit in the bytes it holds; saving the album and loading the saved file gives the
// same paths (a new album given no paths writes no file), and loading a file and saving it
// unchanged writes nothing.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "FuzzCodecHarness.h"
#include "browser/Album.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinPath.h"

namespace {

void CheckFuzzAlbumPaths(const AlbumPaths& paths)
{
    for (int i = 0; i < paths.Count(); ++i) {
        const std::string& path = paths.Get(i);
        if (path.empty() || path.find_first_of("\"\r\n") != std::string::npos)
            std::abort();
        if (paths.IndexOf(path) != i)
            std::abort();
        if (i > 0 && !(lwplatform::FoldCase(paths.Get(i - 1)) < lwplatform::FoldCase(path)))
            std::abort();
    }
}

// The bytes of a host file (empty when it cannot be read).
std::string ReadFuzzAlbumFile(const std::string& host)
{
    std::ifstream in(host, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    static const bool prepared = [] {
        lwplatform::SetMessageBoxHook([](const lwplatform::MessageBoxRequest&) { return IDOK; });
        const std::uint8_t picture[] = {0xFF, 0xD8, 0xFF, 0xD9};
        lwfuzz::WriteInput("album_file", "a.jpg", picture, sizeof picture);
        lwfuzz::WriteInput("album_file", "B.png", picture, sizeof picture);
        return true;
    }();
    (void)prepared;

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t parsedBytes = 0;
    for (const std::string& path : Album::ParseText(text)) {
        if (path.empty() || path.find_first_of("\"\r\n") != std::string::npos)
            std::abort();
        parsedBytes += path.size() + 2;
    }
    if (parsedBytes > size)
        std::abort();

    const std::string folder = lwfuzz::TheFolder("album_file").windows.c_str();
    std::string content(text);
    for (std::size_t at = content.find("%F%"); at != std::string::npos; at = content.find("%F%", at + folder.size()))
        content.replace(at, 3, folder);
    const GFileName input = lwfuzz::WriteInput("album_file", "input.vml",
                                               reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    Album album;
    album.SetFileName(input.c_str());
    if (!album.Load())
        std::abort();
    CheckFuzzAlbumPaths(*album.Paths());
    // Unchanged, the album leaves its file as it was.
    if (album.Modified() || !album.Save() || ReadFuzzAlbumFile(lwfuzz::TheFolder("album_file").host + "/input.vml") != content)
        std::abort();

    const std::string saved = folder + "saved.VML";
    DeleteFileA(saved.c_str());
    Album copy;
    copy.SetFileName(saved);
    copy.Paths()->Assign([&] {
        std::vector<std::string> all;
        for (int i = 0; i < album.Paths()->Count(); ++i)
            all.push_back(album.Paths()->Get(i));
        return all;
    }());
    if (!copy.Save())
        std::abort();
    // A new album given no paths has not changed: nothing is written for it.
    const bool written = GetFileAttributesA(saved.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (written != (album.Paths()->Count() > 0))
        std::abort();
    if (!written)
        return 0;
    Album again;
    again.SetFileName(saved);
    if (!again.Load() || again.Paths()->Count() != album.Paths()->Count())
        std::abort();
    for (int i = 0; i < album.Paths()->Count(); ++i)
        if (again.Paths()->Get(i) != album.Paths()->Get(i))
            std::abort();
    return 0;
}
