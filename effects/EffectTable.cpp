#include "effects/EffectTable.h"

#include <array>

#include "effects/FxBrightContrast.h"
#include "effects/FxChannelSwap.h"
#include "effects/FxClone.h"
#include "effects/FxColorBalance.h"
#include "effects/FxGamma.h"
#include "effects/FxHSB.h"
#include "effects/FxNegative.h"
#include "effects/FxPaint.h"
#include "effects/FxPosterize.h"
#include "effects/FxRGB.h"
#include "effects/FxRedEyesRemoval.h"
#include "effects/FxThreshold.h"

namespace {

template <class Fx>
LW::Effect* Make(const GFileName&)
{
    return new Fx();
}

// id, group, name string, maker.
constexpr EffectTableEntry kTable[] = {
    {0, 1000, 49784, Make<FxNegative>},             // "Negatief"
    {1, 1100, 50224, Make<FxChannelRGB2GBR>},       // "RGB<->GBR"
    {2, 1100, 50225, Make<FxChannelRGB2BRG>},       // "RGB<->BRG"
    {3, 1100, 50226, Make<FxChannelG2B>},           // "Groen<->Blauw"
    {4, 1100, 50227, Make<FxChannelR2G>},           // "Rood<->Groen"
    {5, 1100, 50228, Make<FxChannelR2B>},           // "Rood<->Blauw"
    {6, 1000, 49558, Make<FxBrightContrast>},       // "Helderheid/contrast"
    {7, 1000, 49965, Make<FxRGB>},                  // "Rood/Groen/Blauw"
    {8, 1000, 50084, Make<FxHSB>},                  // "Schaduw/intensiteit/helderheid"
    {9, 1000, 49526, Make<FxGamma>},                // "Gammacorrectie"
    {10, 1000, 49541, Make<FxThreshold>},           // "Waarde beperken"
    {11, 1000, 49913, Make<FxPosterize>},           // "Poster"
    {12, 5000, 50115, nullptr},                     // FxUnsharpMask
    {13, 5000, 49976, nullptr},                     // FxSharpen (not in the registry order)
    {14, 12000, 49531, nullptr},                    // FxGaussBlurSel
    {15, 12000, 50176, nullptr},                    // FxBlur
    {16, 12000, 49294, nullptr},                    // FxMotionBlur
    {17, 12000, 49619, nullptr},                    // FxZoomBlur
    {18, 12000, 49967, nullptr},                    // FxRotationBlur
    {19, 7000, 49743, nullptr},                     // FxMedian
    {20, 7000, 49741, nullptr},                     // FxMaximum
    {21, 7000, 49749, nullptr},                     // FxMinimum
    {22, 7000, 49507, nullptr},                     // FxRemoveSpots
    {23, 7000, 49936, nullptr},                     // FxAddNoise
    {24, 7000, 50215, nullptr},                     // FxRandomize
    {25, 10000, 49369, nullptr},                    // FxDentBump
    {26, 10000, 50194, nullptr},                    // FxTwirl
    {27, 10000, 49653, nullptr},                    // FxConcentricWaves
    {28, 10000, 49415, nullptr},                    // FxPlanarWaves
    {29, 6000, 49626, nullptr},                     // FxEdges
    {30, 11000, 49367, nullptr},                    // FxDeinterlace
    {31, 6000, 49950, nullptr},                     // FxRelief
    {32, 9000, 49770, nullptr},                     // FxPixelize
    {33, 12000, 49530, nullptr},                    // FxGaussBlur
    {34, 0, 49639, Make<FxClone>},                  // "Klonen"
    {35, 14000, 49281, nullptr},                    // FxConvolution
    {EffectIdPaint, 0, 49715, Make<FxPaint>},       // "Verf"
    {37, 14000, 50004, nullptr},                    // FxFlipPage
    {38, 1000, 49968, Make<FxRedEyesRemoval>},      // "Rode ogen verwijderen"
    {39, 1000, 50085, nullptr},                     // FxToneCurve
    {40, 1000, 49755, nullptr},                     // FxColorGradient
    {41, 1000, 49475, Make<FxColorBalance>},        // "Kleurbalans"
    {42, 1000, 49417, nullptr},                     // FxLevelBalance
    {44, 6000, 49348, nullptr},                     // FxBumpMap
    {45, 14000, 49561, nullptr},                    // FxHighlight
    {46, 6000, 49914, nullptr},                     // FxEmboss
    {EffectIdPainterly, 2000, 49236, nullptr},      // FxPennora
    {50, 10000, 49888, nullptr},                    // FxPerspective
    {51, 1000, 49435, nullptr},                     // FxColorize
    {53, 7000, 49937, nullptr},                     // FxNoiseSurp
    {54, 7000, 49938, nullptr},                     // FxNoiseSurpSel
    {55, 10000, 50086, nullptr},                    // FxBarrelPin
    {56, 1000, 49350, nullptr},                     // FxChromAbber
    {57, 5000, 49976, nullptr},                     // FxBiDirSharpen
};

constexpr EffectId kRegistryOrder[] = {23, 47, 55, 57, 15, 6, 44, 56, 34, 41, 40, 51, 35, 27, 30, 25, 29, 46,
                                       37, 3,  9,  33, 14, 45, 8, 42, 20, 19, 21, 16, 0,  53, 54, 36, 50, 32,
                                       28, 11, 24, 38, 22, 5,  4, 31, 7,  2,  1,  18, 10, 39, 26, 12, 17};

// Entry index by number, -1 for numbers without effect.
constexpr std::array<int, kEffectIdLimit> kIndex = [] {
    std::array<int, kEffectIdLimit> index{};
    index.fill(-1);
    for (int i = 0; i < static_cast<int>(std::size(kTable)); ++i)
        index[kTable[i].id] = i;
    return index;
}();

} // namespace

const EffectTableEntry* FindEffectEntry(EffectId id)
{
    if (id >= kEffectIdLimit || kIndex[id] < 0)
        return nullptr;
    return &kTable[kIndex[id]];
}

std::span<const EffectId> EffectRegistryOrder()
{
    return kRegistryOrder;
}
