// TSlideshowWindow: shows picture files one after the other on a black, borderless, maximized
// window, changing the picture at a fixed interval. Each file is loaded at full size through the
// load service (its edit sidecar applied when the settings say so), scaled to the screen by the
// display flags and painted in blocks of 128 x 128 pixels through one small DIB section. Page Up
// and Page Down step back and forth; a click, Esc, Enter or Space ends the show.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "document/Thumbnail.h"
#include "platform/vcl/Forms.h"

class GFileName;
class LoaderSrv;
class TStringList;
class TTimer;

// Display flags.
constexpr int kSlideShrinkToFit = 1;
constexpr int kSlideEnlargeToFit = 2;
// Pictures are enlarged at most this many times.
constexpr double kSlideMaxEnlargement = 16.0;

// Where a picture of w x h lands on a window of W x H, and the sampling steps in 1/4096 picture
// pixel per screen pixel.
struct SlideLayout {
    TRect dest;
    std::int64_t stepX = 4096;
    std::int64_t stepY = 4096;
    static SlideLayout Of(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight, int display);
};

// Paints a picture (0x00RRGGBB pixels, rows top-down) into the part of its layout inside a clip
// rectangle of a target DC, block by block through a 128 x 128 top-down DIB section: nearest
// neighbour at the centre of each screen pixel, black outside the picture, colours through the
// display tables.
class SlidePainter {
public:
    static constexpr int kBlock = 128;

    // The DIB section is made compatible with the DC.
    explicit SlidePainter(HDC dc);
    ~SlidePainter();
    SlidePainter(const SlidePainter&) = delete;
    SlidePainter& operator=(const SlidePainter&) = delete;

    bool IsValid() const { return m_dib != nullptr; }
    void Paint(HDC target, const TRect& clip, const SlideLayout& layout, const std::uint32_t* pixels, int width,
               int height, const std::uint8_t* tables);

private:
    HGLOBAL m_header = nullptr;
    BITMAPINFO* m_info = nullptr;
    HBITMAP m_dib = nullptr;
    std::uint32_t* m_bits = nullptr;
};

// Loads a picture file at full size for showing: its size from the header (a picture over the
// codecs' pixel cap is refused before anything is allocated), then its pixels into a new block of
// fixed global memory, then, with applySidecar, its edit sidecar. The pixel load runs between
// calls of around(true) and around(false). False, with nothing allocated, when any step fails or
// the load delivers another size than the header promised; else the caller frees the block with
// FreeSlidePixels.
bool LoadSlidePixels(LoaderSrv& loader, const GFileName& file, bool applySidecar, Thumbnail& info,
                     std::uint32_t*& pixels, const std::function<void(bool)>& around);
void FreeSlidePixels(std::uint32_t*& pixels);

class TSlideshowWindow : public TForm {
public:
    // The load service defaults to the program's.
    explicit TSlideshowWindow(TComponent* owner, LoaderSrv* loader = nullptr);
    ~TSlideshowWindow() override;
    AnsiString ClassName() const override { return "TSlideshowWindow"; }

    // Filled by the caller before the show: full paths, display flags, milliseconds between
    // pictures, and whether to start again after the last picture.
    TStringList* files;
    int display = 1;
    int interval = 5000;
    bool loop = true;

    // Shows the next picture that can be loaded (see the class comment); closes at the end of a
    // list without loop.
    void TimerTimer();
    int GetNext() const { return next; }
    const Thumbnail& GetShown() const { return shown; }
    const std::uint32_t* GetShownPixels() const { return shownPixels; }
    TTimer* GetTimer() const { return timer; }

    static constexpr WORD kKeyPageUp = 33;
    static constexpr WORD kKeyPageDown = 34;

private:
    void FormShow();
    void FormKeyDown(WORD key);
    void FormPaint();

    LoaderSrv* m_loader;
    int next = 0;
    Thumbnail shown;
    std::uint32_t* shownPixels = nullptr;
    Thumbnail loading;
    std::uint32_t* loadingPixels = nullptr;
    TTimer* timer;
    std::unique_ptr<SlidePainter> m_painter;
};
