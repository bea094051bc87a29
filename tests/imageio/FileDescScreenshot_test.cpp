// A screenshot for review, written into the build folder's "screenshots": a grid of drawn
// thumbnails, plain and selected, with and without the info line, over a landscape and a portrait
// picture.
#include "imageio/FileDesc.h"

#include "LoaderTestSupport.h"
#include "PNMOracle.h"
#include "document/Picture.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinUser.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

using namespace loadertest;
using pnmoracle::TempDir;

// Each picture is saved, described, reduced to a thumbnail and kept in descs; then both are drawn
// four times into one 32-bit memory bitmap, whose pixels are counted as a rough check before the
// bitmap is written out as a PNG.
TEST(FileDescScreenshot, ThumbnailGrid)
{
    TempDir dir;
    FakeShell shell;
    LoaderSrv service;
    SetCurrentLoaderSrv(&service);
    struct Source {
        const char* file;
        int width, height;
    };
    const Source sources[] = {{"landscape.png", 160, 100}, {"portrait.png", 90, 140}};
    std::vector<std::unique_ptr<FileDesc>> descs;
    for (const Source& s : sources) {
        LW::Picture picture(GSize(s.width, s.height));
        FillPattern(*picture.GetBackground());
        const std::string windows = lwplatform::FromHostPath(dir.File(s.file));
        ASSERT_EQ(service.Save(windows.c_str(), picture, 10, nullptr), 0);
        auto desc = std::make_unique<FileDesc>(nullptr, nullptr, ILCreateFromPathA(windows.c_str()));
        desc->SetDisplayName(s.file);
        desc->LoadInfo();
        ASSERT_TRUE(desc->MakeThumbnail(96, 96));
        descs.push_back(std::move(desc));
    }

    // Four cells by two make a bitmap of 480 by 240; the drawing below leaves 4 pixels free on
    // each side, so a thumbnail gets 112 by 112.
    constexpr int kCell = 120;
    constexpr int kWidth = 4 * kCell, kHeight = 2 * kCell;
    HDC dc = ::CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWidth;
    // A negative height makes the rows run from the top down, so pixel (x, y) is at y * kWidth + x
    // and QImage can read the buffer without a flip.
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP target = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(target, nullptr);
    HGDIOBJ old = ::SelectObject(dc, target);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    const std::uint32_t background = 0x00D4D0C8;
    std::fill(pixels, pixels + kWidth * kHeight, background);

    // Columns: plain, selected, plain with the info line, selected with it; rows: the two pictures.
    // The selected info line is written in the highlight text colour.
    for (int row = 0; row < 2; ++row) {
        int highlighted[4] = {};
        for (int column = 0; column < 4; ++column) {
            const bool selected = column % 2 == 1;
            const bool infoLine = column >= 2;
            const int left = column * kCell, top = row * kCell;
            EXPECT_TRUE(descs[row]->DrawThumbnail(left + 4, top + 4, left + kCell - 4, top + kCell - 4, selected,
                                                  infoLine, dc));
            int changed = 0;
            for (int y = top; y < top + kCell; ++y)
                for (int x = left; x < left + kCell; ++x) {
                    changed += pixels[y * kWidth + x] != background;
                    // GetPixel and GetSysColor both give a COLORREF, red in the low byte, while
                    // the raw pixels hold blue there; hence the call instead of pixels[].
                    highlighted[column] += ::GetPixel(dc, x, y) == ::GetSysColor(COLOR_HIGHLIGHTTEXT);
                }
            // At least 2501 of the cell's 14400 pixels must differ from the background.
            EXPECT_GT(changed, 50 * 50) << row << " " << column;
        }
        // The picture itself may hold pixels of this colour, so the selected cell must have more
        // than the plain one; a bare non-zero count would prove nothing.
        EXPECT_GT(highlighted[3], highlighted[2]) << row;
    }

    // QImage only wraps the bits, so it must be saved before the bitmap is deleted.
    QImage image(reinterpret_cast<const uchar*>(bits), kWidth, kHeight, kWidth * 4, QImage::Format_RGB32);
    std::filesystem::create_directories("screenshots");
    EXPECT_TRUE(image.save("screenshots/imageio-thumbnail-grid.png", "PNG"));
    ::SelectObject(dc, old);
    ::DeleteObject(target);
    ::DeleteDC(dc);
    SetCurrentLoaderSrv(nullptr);
}
