// The panels of the filter effects: blurs, sharpening, noise and rank filters, noise suppression,
// distortions, lens and page effects, edges and lighting. TablePanel makes each from its rows
// (Fx...PanelRows(), FilterPanelRows.cpp); the rank filters share the median's rows on one panel
// that reaches their two parameters through MedianEffect's operations, and the bump map enables
// its colour with Metallic.
#pragma once

#include "effectpanels/EffectPanelRows.h"
#include "effectpanels/PanelBuilder.h"
#include "effects/FxMedian.h"

class MedianEffect;

// The one panel of median, minimum, maximum and spot removal.
class TFxMinMaxMedDlg : public TablePanel {
public:
    // The median's rows by default; spot removal has its own texts.
    explicit TFxMinMaxMedDlg(MedianEffect& effect, const PanelSpec& rows = FxMedianPanelRows());
};

class TFxBumpMapDlg : public TablePanel {
public:
    explicit TFxBumpMapDlg(InternEffect& effect, std::unique_ptr<PanelParams> params);

protected:
    void AfterLoad() override;
    void AfterStore(const PanelRow& row) override;

private:
    void EnableColor();
};

// Fills the panel makers of the filter effects; the removal clears them again.
void RegisterFilterPanels();
void UnregisterFilterPanels();
// The effect numbers that have a panel here.
const std::vector<EffectId>& FilterPanelEffects();
