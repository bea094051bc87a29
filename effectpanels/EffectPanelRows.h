// The rows of the effects' panels (effectpanels/PanelRows.h), one function per effect: how its
// panel draws the parameters the effect declares. Each is made on its first call.
#pragma once

#include "effectpanels/PanelRows.h"

// The filters and distortions: the blurs, sharpening, noise, the rank filters, emboss, waves,
// twirl … (FilterPanelRows.cpp).
const PanelSpec& FxAddNoisePanelRows();
const PanelSpec& FxBarrelPinPanelRows();
const PanelSpec& FxBiDirSharpenPanelRows();
const PanelSpec& FxBlurPanelRows();
const PanelSpec& FxBumpMapPanelRows();
const PanelSpec& FxChromAbberPanelRows();
const PanelSpec& FxConcentricWavesPanelRows();
const PanelSpec& FxDentBumpPanelRows();
const PanelSpec& FxEdgesPanelRows();
const PanelSpec& FxEmbossPanelRows();
const PanelSpec& FxFlipPagePanelRows();
const PanelSpec& FxGaussBlurPanelRows();
const PanelSpec& FxGaussBlurSelPanelRows();
const PanelSpec& FxMedianPanelRows();
const PanelSpec& FxMotionBlurPanelRows();
const PanelSpec& FxNoiseSurpPanelRows();
const PanelSpec& FxNoiseSurpSelPanelRows();
const PanelSpec& FxPerspectivePanelRows();
const PanelSpec& FxPlanarWavesPanelRows();
const PanelSpec& FxRandomizePanelRows();
const PanelSpec& FxReliefPanelRows();
const PanelSpec& FxRemoveSpotsPanelRows();
const PanelSpec& FxRotationBlurPanelRows();
const PanelSpec& FxSharpenPanelRows();
const PanelSpec& FxTwirlPanelRows();
const PanelSpec& FxUnsharpMaskPanelRows();
const PanelSpec& FxZoomBlurPanelRows();

// The colour and tone adjustments: brightness and contrast, RGB, HSB, gamma, levels, the tone
// curve … (ColorPanelRows.cpp).
const PanelSpec& FxBrightContrastPanelRows();
const PanelSpec& FxColorBalancePanelRows();
const PanelSpec& FxColorGradientPanelRows();
const PanelSpec& FxColorizePanelRows();
const PanelSpec& FxDeinterlacePanelRows();
const PanelSpec& FxGammaPanelRows();
const PanelSpec& FxHSBPanelRows();
const PanelSpec& FxLevelBalancePanelRows();
const PanelSpec& FxPixelizePanelRows();
const PanelSpec& FxPosterizePanelRows();
const PanelSpec& FxRGBPanelRows();
const PanelSpec& FxThresholdPanelRows();
const PanelSpec& FxToneCurvePanelRows();

// The convolution, the highlight and the painterly effect (SpecialPanelRows.cpp).
const PanelSpec& FxConvolutionPanelRows();
const PanelSpec& FxHighlightPanelRows();
const PanelSpec& FxPennoraPanelRows();
