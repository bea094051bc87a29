// Draws the effect browser's samples "Media\EffectThumbs\000.jpg" to "067.jpg" into each folder
// given, at build time: one drawn scene (sky, sun, hills, a house and flowers), 134 x 146, passed
// for sample i through the effect and preset that the main window's browser table maps i to, and
// saved with the program's JPEG codec. Sample 0 is the scene itself; an effect the registry does
// not have (or one that fails) leaves the plain scene, so the gallery is always complete.
// Usage: lw_gen_effect_thumbs <program folder> <output folder> [<output folder> ...]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "document/Effect.h"
#include "document/EffectFactory.h"
#include "document/GImageFormat.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "effects/EffectSrv.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "platform/win32/WinPath.h"

namespace {

constexpr int kThumbWidth = 134;
constexpr int kThumbHeight = 146;
constexpr int kSamples = 68;

struct SampleEffect {
    int effect; // -1: the scene as it is
    int preset; // -1: none
};

// The main window's browser table: sample index to effect and preset.
SampleEffect SampleEffectOf(int index)
{
    static constexpr SampleEffect kFirst[] = {
        {56, 0}, {51, 0}, {41, -1}, {9, 0}, {10, 0}, {6, 0}, {40, 0}, {0, -1}, {11, 0}, {7, 0}, {39, -1}, {8, -1}, {8, 0},
    };
    static constexpr SampleEffect kLast[] = {
        {13, 0},  {45, -1}, {37, 0},  {44, -1}, {29, -1}, {46, -1}, {31, 0},  {22, -1}, {20, 0},  {19, 0},
        {21, 0},  {23, 0},  {54, 0},  {53, 0},  {24, 0},  {32, 0},  {25, 0},  {28, -1}, {27, -1}, {50, -1},
        {55, -1}, {26, -1}, {16, 0},  {33, -1}, {14, -1}, {17, -1}, {18, 0},  {15, 0},
    };
    if (index >= 1 && index < 14)
        return kFirst[index - 1];
    if (index >= 14 && index < 40)
        return {47, index - 14};
    if (index >= 40 && index < kSamples)
        return kLast[index - 40];
    return {-1, -1};
}

std::uint32_t Argb(int r, int g, int b)
{
    auto clamp = [](int v) { return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    return 0xFF000000u | clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

// The scene: a sky from blue to pale, a sun, two hills, a house with a red roof, flowers.
void DrawScene(LW::Picture& picture)
{
    std::uint32_t* bits = picture.GetBackground()->GetPixMap()->GetBits();
    for (int y = 0; y < kThumbHeight; ++y) {
        for (int x = 0; x < kThumbWidth; ++x) {
            const double fy = static_cast<double>(y) / kThumbHeight;
            std::uint32_t c = Argb(70 + static_cast<int>(150 * fy), 130 + static_cast<int>(100 * fy), 230);
            const double sun = std::hypot(x - 100.0, y - 32.0);
            if (sun < 16)
                c = Argb(255, 225 - static_cast<int>(sun * 3), 60);
            const double hill1 = 92 - 22 * std::sin((x + 10) * 0.045);
            const double hill2 = 104 - 14 * std::sin(x * 0.07 + 2.0);
            if (y > hill1)
                c = Argb(60 + (x * 3 % 40), 140 - (y - 90) / 2, 55);
            if (y > hill2)
                c = Argb(40 + (x * 7 % 30), 110 + (x + y) % 25, 40);
            // The house.
            if (x >= 22 && x < 56 && y >= 78 && y < 108)
                c = ((x - 30) / 8 == 0 && y >= 86 && y < 96) ? Argb(250, 240, 150) : Argb(235, 225, 205);
            if (y >= 58 && y < 78 && std::abs(x - 39) < (y - 58) + 2)
                c = Argb(190, 40, 35);
            // Flowers.
            for (int k = 0; k < 6; ++k) {
                const int fx = 70 + k * 10, fyy = 122 + (k % 3) * 6;
                if (std::hypot(x - fx, y - fyy) < 3.2)
                    c = k % 2 ? Argb(240, 60, 140) : Argb(250, 210, 40);
            }
            bits[static_cast<std::size_t>(y) * kThumbWidth + static_cast<std::size_t>(x)] = c;
        }
    }
}

bool ApplySample(LW::Picture& picture, EffectSrv& effects, const SampleEffect& sample)
{
    if (sample.effect < 0)
        return true;
    std::unique_ptr<LW::Effect> effect;
    try {
        effect.reset(effects.CreateEffect(static_cast<EffectId>(sample.effect), sample.preset));
    } catch (...) {
        return false;
    }
    if (!effect)
        return false;
    LW::Layer* layer = picture.GetBackground();
    LW::Effect* held = effect.release();
    if (!layer->AttachEffect(held, 0))
        return false; // deleted by the layer
    layer->ApplyEffect();
    layer->DetachEffect(true, false, false);
    delete held;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: lw_gen_effect_thumbs <program folder> <output folder>...\n");
        return 2;
    }
    EffectSrv effects(GFileName(lwplatform::FromHostPath(std::filesystem::absolute(argv[1]).string()).c_str()));
    LW::EffectFactory* previous = LW::SetEffectFactory(&effects);
    LoaderSrv loader;
    SetCurrentLoaderSrv(&loader);
    int failed = 0;
    for (int out = 2; out < argc; ++out) {
        const std::filesystem::path folder = std::filesystem::absolute(argv[out]);
        std::filesystem::create_directories(folder);
        for (int index = 0; index < kSamples; ++index) {
            LW::Picture picture(GSize(kThumbWidth, kThumbHeight));
            DrawScene(picture);
            if (!ApplySample(picture, effects, SampleEffectOf(index))) {
                std::fprintf(stderr, "effect sample %03d: effect %d not available, the plain scene stands\n", index,
                             SampleEffectOf(index).effect);
                DrawScene(picture);
            }
            char name[16] = {};
            std::snprintf(name, sizeof name, "%03d.jpg", index);
            const std::string path = lwplatform::FromHostPath((folder / name).string());
            if (loader.Save(GFileName(path.c_str()), picture, ImageFormatJPEG, nullptr) != 0) {
                std::fprintf(stderr, "cannot write %s\n", (folder / name).string().c_str());
                ++failed;
            }
        }
    }
    SetCurrentLoaderSrv(nullptr);
    LW::SetEffectFactory(previous);
    return failed ? 1 : 0;
}
