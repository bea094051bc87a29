#include "effects/EffectTable.h"

#include <array>

#include "effects/FxAddNoise.h"
#include "effects/FxBarrelPin.h"
#include "effects/FxBiDirSharpen.h"
#include "effects/FxBlur.h"
#include "effects/FxBrightContrast.h"
#include "effects/FxBumpMap.h"
#include "effects/FxChannelSwap.h"
#include "effects/FxChromAbber.h"
#include "effects/FxClone.h"
#include "effects/FxColorBalance.h"
#include "effects/FxColorGradient.h"
#include "effects/FxColorize.h"
#include "effects/FxConcentricWaves.h"
#include "effects/FxConvolution.h"
#include "libs/GCL/GResource.h"
#include "effects/FxDeinterlace.h"
#include "effects/FxDentBump.h"
#include "effects/FxEdges.h"
#include "effects/FxEmboss.h"
#include "effects/FxFlipPage.h"
#include "effects/FxGamma.h"
#include "effects/FxGaussBlur.h"
#include "effects/FxGaussBlurSel.h"
#include "effects/FxHighlight.h"
#include "effects/FxHSB.h"
#include "effects/FxLevelBalance.h"
#include "effects/FxMaximum.h"
#include "effects/FxMedian.h"
#include "effects/FxMinimum.h"
#include "effects/FxMotionBlur.h"
#include "effects/FxNegative.h"
#include "effects/FxNoiseSurp.h"
#include "effects/FxNoiseSurpSel.h"
#include "effects/FxPaint.h"
#include "effects/FxPennora.h"
#include "effects/FxPerspective.h"
#include "effects/FxPixelize.h"
#include "effects/FxPlanarWaves.h"
#include "effects/FxPosterize.h"
#include "effects/FxRandomize.h"
#include "effects/FxRedEyesRemoval.h"
#include "effects/FxRelief.h"
#include "effects/FxRemoveSpots.h"
#include "effects/FxRGB.h"
#include "effects/FxRotationBlur.h"
#include "effects/FxSharpen.h"
#include "effects/FxThreshold.h"
#include "effects/FxToneCurve.h"
#include "effects/FxTwirl.h"
#include "effects/FxUnsharpMask.h"
#include "effects/FxZoomBlur.h"

namespace {

template <class Fx>
LW::Effect* Make(const GFileName&)
{
    return new Fx();
}

// Effects that read data files from the program folder.
template <class Fx>
LW::Effect* MakeInFolder(const GFileName& programFolder)
{
    return new Fx(programFolder);
}

// Effects whose files the user writes (saved presets): they live in the user's own folder, since
// the program folder may not be writable.
template <class Fx>
LW::Effect* MakeInUserFolder(const GFileName& /*programFolder*/)
{
    return new Fx(GetUserDataFolder());
}

// Effects that come with presets in the program folder and keep the ones the user saves in the
// user's own folder.
template <class Fx>
LW::Effect* MakeWithUserPresets(const GFileName& programFolder)
{
    return new Fx(programFolder, GetUserDataFolder());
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
    {12, 5000, 50115, Make<FxUnsharpMask>},         // "Masker onscherp"
    {13, 5000, 49976, Make<FxSharpen>},             // "Verscherpen" (not in the registry order)
    {14, 12000, 49531, Make<FxGaussBlurSel>},       // "Gaussiaanse vervaging (intelligent)"
    {15, 12000, 50176, Make<FxBlur>},               // "Soft-focuseffect"
    {16, 12000, 49294, Make<FxMotionBlur>},         // "Bewegingsvervaging"
    {17, 12000, 49619, Make<FxZoomBlur>},           // "Camerazoom"
    {18, 12000, 49967, Make<FxRotationBlur>},       // "Rotatie"
    {19, 7000, 49743, Make<FxMedian>},              // "Mediaan"
    {20, 7000, 49741, Make<FxMaximum>},             // "Maximum"
    {21, 7000, 49749, Make<FxMinimum>},             // "Minimum"
    {22, 7000, 49507, Make<FxRemoveSpots>},         // "Vlekken verwijderen"
    {23, 7000, 49936, Make<FxAddNoise>},            // "Ruis toevoegen"
    {24, 7000, 50215, Make<FxRandomize>},           // "Verstrooien"
    {25, 10000, 49369, Make<FxDentBump>},           // "Deuk/bult"
    {26, 10000, 50194, Make<FxTwirl>},              // "Kromtrekken"
    {27, 10000, 49653, Make<FxConcentricWaves>},    // "Concentrische golven"
    {28, 10000, 49415, Make<FxPlanarWaves>},        // "Gelijkmatige golven"
    {29, 6000, 49626, Make<FxEdges>},               // "Randen zoeken"
    {30, 11000, 49367, Make<FxDeinterlace>},        // "De-interlace"
    {31, 6000, 49950, Make<FxRelief>},              // "Reliëf"
    {32, 9000, 49770, Make<FxPixelize>},            // "Mozaïek"
    {33, 12000, 49530, Make<FxGaussBlur>},          // "Gaussiaanse vervaging"
    {34, 0, 49639, Make<FxClone>},                  // "Klonen"
    {35, 14000, 49281, MakeInUserFolder<FxConvolution>}, // "Gebruikersfilter"
    {EffectIdPaint, 0, 49715, Make<FxPaint>},       // "Verf"
    {37, 14000, 50004, Make<FxFlipPage>},           // "Omdraaien"
    {38, 1000, 49968, Make<FxRedEyesRemoval>},      // "Rode ogen verwijderen"
    {39, 1000, 50085, Make<FxToneCurve>},           // "Schaduwcurve"
    {40, 1000, 49755, Make<FxColorGradient>},       // "Kleur met verloop"
    {41, 1000, 49475, Make<FxColorBalance>},        // "Kleurbalans"
    {42, 1000, 49417, Make<FxLevelBalance>},        // "Compensatielaag"
    {44, 6000, 49348, Make<FxBumpMap>},             // "Bumpmap"
    {45, 14000, 49561, MakeWithUserPresets<FxHighlight>},  // "Markeren"
    {46, 6000, 49914, Make<FxEmboss>},              // "Bosseleren"
    {EffectIdPainterly, 2000, 49236, MakeWithUserPresets<FxPennora>}, // "Schilderij"
    {50, 10000, 49888, Make<FxPerspective>},        // "Perspectief"
    {51, 1000, 49435, Make<FxColorize>},            // "Tint"
    {53, 7000, 49937, Make<FxNoiseSurp>},           // "Ruisonderdrukking"
    {54, 7000, 49938, Make<FxNoiseSurpSel>},        // "Ruisonderdrukking (selectief)"
    {55, 10000, 50086, Make<FxBarrelPin>},          // "Bol-/Holvervorming"
    {56, 1000, 49350, Make<FxChromAbber>},          // "Kleurafwijking"
    {57, 5000, 49976, Make<FxBiDirSharpen>},        // "Verscherpen"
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
