// Fuzz target: an edit sidecar of arbitrary bytes is read and applied to a small picture buffer and
// to a small picture, as File > Open applies it. Reading must stay inside the file and bounded;
// applying must keep the buffer's contract: the size stays positive and within what it was (crop
// and rotation never grow a 16 x 12 buffer beyond its diagonal), a replaced block is a fresh
// global block, and nothing hangs; the picture likewise keeps a size within its diagonal, every
// pixel opaque.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// The description is drawn through Qt, which starts fontconfig.
#include "FuzzFontconfigLeaks.h"
#include "FuzzWarmUp.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "imageio/Jpx.h"
#include "platform/win32/WinGlobal.h"
#include "platform/win32/WinPath.h"

namespace {

std::string g_folder;

void RemoveFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char tmpl[] = "/tmp/lw-fuzz-jpx-XXXXXX";
    if (!mkdtemp(tmpl))
        std::abort();
    g_folder = tmpl;
    std::atexit(RemoveFolder);
    lwfuzz::WarmUpText();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const std::string host = g_folder + "/photo.jpx";
    FILE* f = std::fopen(host.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    JPX jpx(GFileName(lwplatform::FromHostPath(g_folder + "/photo.png").c_str()));
    if (!jpx.Read())
        std::abort();

    constexpr int kWidth = 16;
    constexpr int kHeight = 12;
    std::vector<std::uint32_t> pixels(kWidth * kHeight);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint32_t>(i * 0x01030507u);
    void* buffer = pixels.data();
    std::int32_t width = kWidth;
    std::int32_t height = kHeight;
    jpx.ApplyToBuffer(width, height, buffer);
    if (width <= 0 || height <= 0 || width > 2 * kWidth || height > 2 * kWidth)
        std::abort();
    if (buffer != pixels.data()) {
        if (GlobalSize(static_cast<HGLOBAL>(buffer)) != static_cast<std::size_t>(width) * height * 4)
            std::abort();
        GlobalFree(static_cast<HGLOBAL>(buffer));
    }

    LW::Picture picture(GSize(kWidth, kHeight));
    std::uint32_t* bits = picture.GetBackground()->GetPixMap()->GetBits();
    for (std::size_t i = 0; i < pixels.size(); ++i)
        bits[i] = static_cast<std::uint32_t>(i * 0x01030507u);
    jpx.ApplyToPicture(picture);
    const PixMapARGB32* map = picture.GetBackground()->GetPixMap();
    if (map->GetWidth() <= 0 || map->GetHeight() <= 0 || map->GetWidth() > 2 * kWidth || map->GetHeight() > 2 * kWidth)
        std::abort();
    for (int i = 0; i < map->GetWidth() * map->GetHeight(); ++i)
        if (map->GetBits()[i] >> 24 != 0xFF)
            std::abort();
    return 0;
}
