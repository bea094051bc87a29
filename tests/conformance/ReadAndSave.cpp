// lw_read_and_save: one picture file through the program's load service as File > Open, the file
// browser and File > Save use it, for scripts/conformance.sh (run by hand, not a test).
//
//   lw_read_and_save <picture> <output folder>
//
// Writes into the folder, as 8-bit straight RGBA PAM files:
//   open.pam    the picture as opened (its layers flattened),
//   thumb.pam   the reduced copy the browser reads, in a box of the picture's own size,
//   resaved.pam the picture saved in its own format and opened again (when the format is writable).
// and prints one line of key=value fields: the open's result and status, the pixel read's damage,
// milliseconds taken, the reduced copy's and the re-save's outcome; then a line each, "key: text",
// for the message the user would be shown of a failed open ("message"), the reason of a failed
// save ("reason") and the questions a save asked ("questions").
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/Thumbnail.h"
#include "imageio/LoadMessages.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSettings.h"
#include "imageio/LoaderSrv.h"
#include "platform/win32/WinPath.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// Answers every question of a save with yes, as a user who wants the file written.
class YesShell : public LoaderShell {
public:
    void CountUsage(const GString&) override {}
    GFileName GetProgramFolder() override { return GFileName("C:\\Program\\"); }
    int ShowMessageBox(const GString& text, int, int) override
    {
        questions += std::string(text.c_str()) + " | ";
        return kAnswerYes;
    }
    void ShowErrorBox(const GString& text) override { questions += std::string(text.c_str()) + " | "; }
    const std::uint8_t* GetDisplayGammaTables() override { return nullptr; }
    std::string questions;
};

// The program's defaults: EXIF read (pictures open upright), no sidecar.
class DefaultSettings : public LoaderSettings {
public:
    bool JpxImportDescription() const override { return false; }
    bool ReadExif() const override { return true; }
    bool Jpx() const override { return false; }
};

GFileName WinNameOf(const std::string& host)
{
    return GFileName(lwplatform::FromHostPath(host).c_str());
}

// 0xAARRGGBB words, rows top-down, as a PAM file of RGB_ALPHA tuples.
bool WritePam(const std::string& path, const std::uint32_t* pixels, int width, int height, int stride)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", width, height);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* src = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = src[x];
            row[4 * x] = static_cast<std::uint8_t>(v >> 16);
            row[4 * x + 1] = static_cast<std::uint8_t>(v >> 8);
            row[4 * x + 2] = static_cast<std::uint8_t>(v);
            row[4 * x + 3] = static_cast<std::uint8_t>(v >> 24);
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0;
}

// The picture flattened, as a PAM file.
bool DumpPicture(const LW::Picture& picture, const std::string& path)
{
    std::unique_ptr<LW::Picture> flat(picture.Clone());
    if (flat->GetLayerCount() > 1 && !flat->Flatten())
        return false;
    const PixMapARGB32* pixels = flat->GetBackground()->GetPixMap();
    if (!pixels || !pixels->GetBits())
        return false;
    const GSize size = flat->GetBackground()->GetSize();
    return WritePam(path, pixels->GetBits(), size.cx, size.cy, size.cx);
}

// Spaces and line ends out of a text printed as one field.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return text;
}

const char* ResultName(std::uint8_t result)
{
    switch (result) {
    case LoaderSrv::Loaded: return "loaded";
    case LoaderSrv::Unsupported: return "unsupported";
    case LoaderSrv::Cancelled: return "cancelled";
    default: return "failed";
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: lw_read_and_save <picture> <output folder>\n");
        return 2;
    }
    // A private profile (the C: drive and the temporary folder live there), as the tests have.
    char profileTemplate[] = "/tmp/lw-conform-XXXXXX";
    const char* profile = mkdtemp(profileTemplate);
    if (!profile)
        return 2;
    setenv("LW_PROFILE_DIR", profile, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string input = std::filesystem::absolute(argv[1]).string();
    const std::string folder = std::filesystem::absolute(argv[2]).string();
    std::filesystem::create_directories(folder);

    YesShell shell;
    DefaultSettings settings;
    SetLoaderShell(&shell);
    SetLoaderSettings(&settings);
    int rc = 0;
    {
        LoaderSrv service;
        const GFileName name = WinNameOf(input);
        std::unique_ptr<LW::Picture> picture;
        const auto start = std::chrono::steady_clock::now();
        const std::uint8_t result = service.Load(name, picture, 0, true, false, nullptr);
        const auto openMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        const LoaderSrv::LoadReport report = service.GetLastLoadReport();
        std::printf("open=%s status=%u format=%u damaged=%d open_ms=%lld", ResultName(result),
                    static_cast<unsigned>(report.status), static_cast<unsigned>(report.format),
                    report.defect.damaged ? 1 : 0, static_cast<long long>(openMs));
        std::string lines; // the text lines after the fields
        GSize size(1024, 1024);
        if (result == LoaderSrv::Loaded && picture) {
            size = picture->GetBackground()->GetSize();
            std::printf(" size=%dx%d layers=%d", size.cx, size.cy, picture->GetLayerCount());
            if (!DumpPicture(*picture, folder + "/open.pam"))
                rc = 1;
        } else {
            lines += "message: " + OneLine(LoadFailureText(service, name, result, report).c_str()) + "\n";
        }

        // The browser's road: a reduced copy in a box of the picture's own size is the picture.
        Thumbnail thumbnail;
        std::vector<std::uint32_t> buffer(static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy), 0);
        const auto thumbStart = std::chrono::steady_clock::now();
        const bool thumbed = service.LoadThumbnail(name, thumbnail, true, size, buffer.data());
        const auto thumbMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - thumbStart).count();
        std::printf(" thumb=%s thumb_ms=%lld", thumbed ? "ok" : "failed", static_cast<long long>(thumbMs));
        if (thumbed) {
            std::printf(" thumb_size=%dx%d", thumbnail.previewWidth, thumbnail.previewHeight);
            if (!WritePam(folder + "/thumb.pam", buffer.data(), thumbnail.previewWidth, thumbnail.previewHeight, size.cx))
                rc = 1;
        }

        // File > Save in the picture's own format, then opened again.
        if (result == LoaderSrv::Loaded && picture) {
            const GImageFormat format = report.format;
            if (!service.IsWritable(format)) {
                std::printf(" resave=notwritable");
            } else {
                const std::string saved =
                    folder + "/resaved." + std::string(service.GetDefaultExtension(format).c_str());
                const std::uint8_t written = service.Save(WinNameOf(saved), *picture, format, nullptr);
                if (written != 0) {
                    std::printf(" resave=failed");
                    lines += "reason: " + OneLine(service.GetSaveFailureReason().c_str()) + "\n";
                } else {
                    std::unique_ptr<LW::Picture> back;
                    const std::uint8_t reread = service.Load(WinNameOf(saved), back, 0, true, false, nullptr);
                    if (reread == LoaderSrv::Loaded && back && DumpPicture(*back, folder + "/resaved.pam"))
                        std::printf(" resave=ok");
                    else
                        std::printf(" resave=unreadable");
                }
            }
            if (!shell.questions.empty())
                lines += "questions: " + OneLine(shell.questions) + "\n";
        }
        std::printf("\n%s", lines.c_str());
    }
    SetLoaderShell(nullptr);
    SetLoaderSettings(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(profile, ec);
    return rc;
}
