/*
 * Holds the fixed data that ties an effect number to its menu group, name string and maker, plus
 * the separate order for the menu. A lookup goes from the number through a compile-time index to a
 * row of the table, and the caller then runs that row's maker with the program folder. The maker
 * templates differ in which folders they hand to the effect's constructor, so choosing one for a
 * row decides where that effect looks for its files. Everything here is constant after
 * compilation, so lookups need no set-up call and no locking.
 */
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

// Each instance is a plain function with the EffectMaker signature, which lets the constexpr table
// store its address. The folder is accepted only to fit that signature and is then ignored, so Fx
// must have a constructor that needs no arguments. The new object belongs to the caller;
// EffectSrv::CreateEffect puts it in a unique_ptr at once.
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
    // The user folder is asked for each time an effect is made, not when the table is built, so
    // the table itself can stay constexpr. FxConvolution is made this way and is given no program
    // folder at all.
    return new Fx(GetUserDataFolder());
}

// Effects that come with presets in the program folder and keep the ones the user saves in the
// user's own folder.
template <class Fx>
LW::Effect* MakeWithUserPresets(const GFileName& programFolder)
{
    // The program folder goes first and the user's folder second; a class used with this maker
    // must declare its constructor in that order. The rows for FxHighlight and FxPennora use it.
    return new Fx(programFolder, GetUserDataFolder());
}

// id, group, name string, maker.
constexpr EffectTableEntry kTable[] = {
    {EffectIdNegative, 1000, 49784, Make<FxNegative>},             // "Negatief"
    {EffectIdChannelRGB2GBR, 1100, 50224, Make<FxChannelRGB2GBR>},       // "RGB<->GBR"
    {EffectIdChannelRGB2BRG, 1100, 50225, Make<FxChannelRGB2BRG>},       // "RGB<->BRG"
    {EffectIdChannelG2B, 1100, 50226, Make<FxChannelG2B>},           // "Groen<->Blauw"
    {EffectIdChannelR2G, 1100, 50227, Make<FxChannelR2G>},           // "Rood<->Groen"
    {EffectIdChannelR2B, 1100, 50228, Make<FxChannelR2B>},           // "Rood<->Blauw"
    {EffectIdBrightContrast, 1000, 49558, Make<FxBrightContrast>},       // "Helderheid/contrast"
    {EffectIdRGB, 1000, 49965, Make<FxRGB>},                  // "Rood/Groen/Blauw"
    {EffectIdHSB, 1000, 50084, Make<FxHSB>},                  // "Schaduw/intensiteit/helderheid"
    {EffectIdGamma, 1000, 49526, Make<FxGamma>},                // "Gammacorrectie"
    {EffectIdThreshold, 1000, 49541, Make<FxThreshold>},           // "Waarde beperken"
    {EffectIdPosterize, 1000, 49913, Make<FxPosterize>},           // "Poster"
    {EffectIdUnsharpMask, 5000, 50115, Make<FxUnsharpMask>},         // "Masker onscherp"
    {EffectIdSharpen, 5000, 49976, Make<FxSharpen>},             // "Verscherpen" (not in the registry order)
    {EffectIdGaussBlurSel, 12000, 49531, Make<FxGaussBlurSel>},       // "Gaussiaanse vervaging (intelligent)"
    {EffectIdBlur, 12000, 50176, Make<FxBlur>},               // "Soft-focuseffect"
    {EffectIdMotionBlur, 12000, 49294, Make<FxMotionBlur>},         // "Bewegingsvervaging"
    {EffectIdZoomBlur, 12000, 49619, Make<FxZoomBlur>},           // "Camerazoom"
    {EffectIdRotationBlur, 12000, 49967, Make<FxRotationBlur>},       // "Rotatie"
    {EffectIdMedian, 7000, 49743, Make<FxMedian>},              // "Mediaan"
    {EffectIdMaximum, 7000, 49741, Make<FxMaximum>},             // "Maximum"
    {EffectIdMinimum, 7000, 49749, Make<FxMinimum>},             // "Minimum"
    {EffectIdRemoveSpots, 7000, 49507, Make<FxRemoveSpots>},         // "Vlekken verwijderen"
    {EffectIdAddNoise, 7000, 49936, Make<FxAddNoise>},            // "Ruis toevoegen"
    {EffectIdRandomize, 7000, 50215, Make<FxRandomize>},           // "Verstrooien"
    {EffectIdDentBump, 10000, 49369, Make<FxDentBump>},           // "Deuk/bult"
    {EffectIdTwirl, 10000, 50194, Make<FxTwirl>},              // "Kromtrekken"
    {EffectIdConcentricWaves, 10000, 49653, Make<FxConcentricWaves>},    // "Concentrische golven"
    {EffectIdPlanarWaves, 10000, 49415, Make<FxPlanarWaves>},        // "Gelijkmatige golven"
    {EffectIdEdges, 6000, 49626, Make<FxEdges>},               // "Randen zoeken"
    {EffectIdDeinterlace, 11000, 49367, Make<FxDeinterlace>},        // "De-interlace"
    {EffectIdRelief, 6000, 49950, Make<FxRelief>},              // "Reliëf"
    {EffectIdPixelize, 9000, 49770, Make<FxPixelize>},            // "Mozaïek"
    {EffectIdGaussBlur, 12000, 49530, Make<FxGaussBlur>},          // "Gaussiaanse vervaging"
    {EffectIdClone, 0, 49639, Make<FxClone>},                  // "Klonen"
    {EffectIdConvolution, 14000, 49281, MakeInUserFolder<FxConvolution>}, // "Gebruikersfilter"
    {EffectIdPaint, 0, 49715, Make<FxPaint>},       // "Verf"
    {EffectIdFlipPage, 14000, 50004, Make<FxFlipPage>},           // "Omdraaien"
    {EffectIdRedEyesRemoval, 1000, 49968, Make<FxRedEyesRemoval>},      // "Rode ogen verwijderen"
    {EffectIdToneCurve, 1000, 50085, Make<FxToneCurve>},           // "Schaduwcurve"
    {EffectIdColorGradient, 1000, 49755, Make<FxColorGradient>},       // "Kleur met verloop"
    {EffectIdColorBalance, 1000, 49475, Make<FxColorBalance>},        // "Kleurbalans"
    {EffectIdLevelBalance, 1000, 49417, Make<FxLevelBalance>},        // "Compensatielaag"
    {EffectIdBumpMap, 6000, 49348, Make<FxBumpMap>},             // "Bumpmap"
    {EffectIdHighlight, 14000, 49561, MakeWithUserPresets<FxHighlight>},  // "Markeren"
    {EffectIdEmboss, 6000, 49914, Make<FxEmboss>},              // "Bosseleren"
    {EffectIdPainterly, 2000, 49236, MakeWithUserPresets<FxPennora>}, // "Schilderij"
    {EffectIdPerspective, 10000, 49888, Make<FxPerspective>},        // "Perspectief"
    {EffectIdColorize, 1000, 49435, Make<FxColorize>},            // "Tint"
    {EffectIdNoiseSurp, 7000, 49937, Make<FxNoiseSurp>},           // "Ruisonderdrukking"
    {EffectIdNoiseSurpSel, 7000, 49938, Make<FxNoiseSurpSel>},        // "Ruisonderdrukking (selectief)"
    {EffectIdBarrelPin, 10000, 50086, Make<FxBarrelPin>},          // "Bol-/Holvervorming"
    {EffectIdChromAbber, 1000, 49350, Make<FxChromAbber>},          // "Kleurafwijking"
    {EffectIdBiDirSharpen, 5000, 49976, Make<FxBiDirSharpen>},        // "Verscherpen"
};

// This order is independent of the row order in kTable, so rows can be moved there without
// changing the menu. It holds 53 of the table's 54 numbers: EffectIdSharpen is left out but can
// still be made by number, and it shares its name string, 49976, with EffectIdBiDirSharpen, which
// is listed. A number added here also needs a row in kTable, or FindEffectEntry returns null for
// it and CreateEffect makes nothing.
constexpr EffectId kRegistryOrder[] = {
    EffectIdAddNoise, EffectIdPainterly, EffectIdBarrelPin, EffectIdBiDirSharpen, EffectIdBlur,
    EffectIdBrightContrast, EffectIdBumpMap, EffectIdChromAbber, EffectIdClone, EffectIdColorBalance,
    EffectIdColorGradient, EffectIdColorize, EffectIdConvolution, EffectIdConcentricWaves,
    EffectIdDeinterlace, EffectIdDentBump, EffectIdEdges, EffectIdEmboss, EffectIdFlipPage,
    EffectIdChannelG2B, EffectIdGamma, EffectIdGaussBlur, EffectIdGaussBlurSel, EffectIdHighlight,
    EffectIdHSB, EffectIdLevelBalance, EffectIdMaximum, EffectIdMedian, EffectIdMinimum,
    EffectIdMotionBlur, EffectIdNegative, EffectIdNoiseSurp, EffectIdNoiseSurpSel, EffectIdPaint,
    EffectIdPerspective, EffectIdPixelize, EffectIdPlanarWaves, EffectIdPosterize, EffectIdRandomize,
    EffectIdRedEyesRemoval, EffectIdRemoveSpots, EffectIdChannelR2B, EffectIdChannelR2G, EffectIdRelief,
    EffectIdRGB, EffectIdChannelRGB2BRG, EffectIdChannelRGB2GBR, EffectIdRotationBlur,
    EffectIdThreshold, EffectIdToneCurve, EffectIdTwirl, EffectIdUnsharpMask, EffectIdZoomBlur
};

// Entry index by number, -1 for numbers without effect.
constexpr std::array<int, kEffectIdLimit> kIndex = [] {
    std::array<int, kEffectIdLimit> index{};
    // The array starts out as zeros, and 0 is a valid row, that of EffectIdNegative. Without this
    // fill, every unassigned number would be answered with the Negative entry.
    index.fill(-1);
    // Inverts the table: the first row stores 0 under its number, the last row,
    // EffectIdBiDirSharpen, stores 53. Because this runs during compilation, an id at or above
    // kEffectIdLimit stops the build instead of writing past the array. Two rows with the same id
    // would still compile, and the later one would win, so each number may have one row only.
    for (int i = 0; i < static_cast<int>(std::size(kTable)); ++i)
        index[kTable[i].id] = i;
    return index;
}();

} // namespace

const EffectTableEntry* FindEffectEntry(EffectId id)
{
    // The limit test must come first, since it keeps the index read inside its 58 elements: number
    // 58 is turned away before kIndex is touched, while 43 is in range but finds -1. Row 0 is a
    // real entry, which is why the test is for below zero.
    if (id >= kEffectIdLimit || kIndex[id] < 0)
        return nullptr;
    // Points into the static table, so the entry stays valid for the whole run and the caller must
    // not free it.
    return &kTable[kIndex[id]];
}

std::span<const EffectId> EffectRegistryOrder()
{
    // The span is a view of the static array, not a copy, so callers may keep it as long as they
    // like.
    return kRegistryOrder;
}
