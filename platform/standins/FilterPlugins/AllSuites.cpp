// A filter that calls every suite of the host once a run and notes what it got: buffers, handles
// (also one the host never handed out), abort, progress (also with a total of 0), displayPixels
// into the device context given as setting "dc", and the colour choice. It changes no pixel.
#include "StandinPlugin.h"

namespace {
void StandinBuildResources()
{
    StandinUsePiPL(StandinFilter("Stand-ins", "Every suite", "AllSuitesMain"));
}

void SuitesBuffers(fplug::FilterRecord* r)
{
    fplug::BufferID id = nullptr;
    const std::int16_t allocated = r->bufferProcs->allocateProc(1000, &id);
    auto* bytes = static_cast<unsigned char*>(r->bufferProcs->lockProc(id, false));
    if (bytes)
        std::memset(bytes, 7, 1000);
    r->bufferProcs->unlockProc(id);
    r->bufferProcs->freeProc(id);
    StandinNote("buffer=" + std::to_string(allocated) + (bytes ? ",locked" : ",unlocked"));
    StandinNote(std::string("space=") + (r->bufferProcs->spaceProc() > 0 ? "positive" : "none"));
    fplug::BufferID huge = nullptr;
    StandinNote("buffer-negative=" + std::to_string(r->bufferProcs->allocateProc(-1, &huge)));
}

void SuitesHandles(fplug::FilterRecord* r)
{
    fplug::HandleProcs* h = r->handleProcs;
    fplug::Handle handle = h->newProc(100);
    auto* bytes = static_cast<unsigned char*>(h->lockProc(handle, false));
    if (bytes)
        bytes[99] = 42;
    h->unlockProc(handle);
    const std::int16_t resized = h->setSizeProc(handle, 300);
    bytes = static_cast<unsigned char*>(h->lockProc(handle, false));
    const bool kept = bytes && bytes[99] == 42;
    h->unlockProc(handle);
    StandinNote("handle=" + std::to_string(h->getSizeProc(handle)) + "," + std::to_string(resized) + (kept ? ",kept" : ",lost"));
    h->disposeProc(handle);
    // A handle the host never handed out, and one already disposed: both ignored.
    unsigned char foreign[16] = {};
    StandinNote("foreign=" + std::to_string(h->getSizeProc(foreign)) + (h->lockProc(foreign, false) ? ",locked" : ",ignored"));
    h->disposeProc(foreign);
    StandinNote("disposed=" + std::to_string(h->getSizeProc(handle)));
    // Left for the host to free at the end of the run.
    h->newProc(64);
}

void SuitesDisplay(fplug::FilterRecord* r)
{
    const std::intptr_t dc = StandinSetting("dc");
    if (!dc)
        return;
    // A 2 x 2 map of three planes: red, green and blue values 10, 20, 30 (+1 per pixel).
    static unsigned char planes[3][4];
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 4; ++i)
            planes[p][i] = static_cast<unsigned char>(10 * (p + 1) + i);
    fplug::PixelMap map{};
    map.version = 0;
    map.bounds = {0, 0, 2, 2};
    map.imageMode = fplug::kImageModeRGB;
    map.rowBytes = 2;
    map.colBytes = 1;
    map.planeBytes = 4;
    map.baseAddr = planes;
    const fplug::Rect32 source{0, 0, 2, 2};
    r->displayPixels(&map, &source, 1, 3, reinterpret_cast<void*>(dc));
    // Empty and reversed rectangles draw nothing.
    const fplug::Rect32 reversed{2, 2, 0, 0};
    r->displayPixels(&map, &reversed, 0, 0, reinterpret_cast<void*>(dc));
    StandinNote("displayed");
}

void SuitesColor(fplug::FilterRecord* r)
{
    fplug::ColorServicesInfo info{};
    info.selector = fplug::kColorServicesChooseColor;
    info.sourceSpace = fplug::kColorSpaceRGB;
    info.resultSpace = fplug::kColorSpaceChosen;
    info.colorComponents[0] = 1;
    info.colorComponents[1] = 2;
    info.colorComponents[2] = 3;
    r->colorServices(&info);
    StandinNote("colour=" + std::to_string(info.colorComponents[0]) + "," + std::to_string(info.colorComponents[1]) + "," +
                std::to_string(info.colorComponents[2]));
}
} // namespace

STANDIN_EXPORT void AllSuitesMain(std::int16_t selector, fplug::FilterRecord* r, std::intptr_t*, std::int16_t* result)
{
    StandinNote(std::to_string(selector));
    *result = 0;
    if (selector != fplug::kSelectorStart)
        return;
    StandinNote(std::string("abort=") + (r->abortProc() ? "1" : "0"));
    r->progressProc(1, 0);
    r->progressProc(-5, -1);
    r->progressProc(1, 2);
    SuitesBuffers(r);
    SuitesHandles(r);
    SuitesDisplay(r);
    SuitesColor(r);
    StandinNote("maxSpace=" + std::to_string(r->maxSpace));
    r->inRect = r->outRect = r->maskRect = {0, 0, 0, 0};
}
