// The main window as the effect windows and panels see it, doing nothing but recording the steps
// it is handed as the main window does: tests derive from it and override the calls they record.
#pragma once

#include <new>

#include "document/ActnLayer.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "effectpanels/EffectWindowHost.h"
#include "libs/GCL/GColor.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GRect.h"

class QuietEffectWindowHost : public EffectWindowHost {
public:
    virtual ~QuietEffectWindowHost() = default;
    void RecordEffectStep(LW::Layer& layer, const GParamSet& before, const GParamSet& after) override
    {
        if (LW::Picture* picture = layer.GetPicture())
            picture->Do(new (std::nothrow) LW::ActnChangeFxParams(picture, layer.GetIndex(), before, after));
    }
    void ApplyEffectSession() override {}
    void CancelEffectSession() override {}
    void SetEffectPaintMode(bool) override {}
    void InvalidatePictureRect(LW::Picture*, const GRect&) override {}
    void CountEffectUsage(const char*) override {}
    // The picture windows' default grey.
    GColor PictureWindowColor() override { return GColor(119, 119, 119, 255); }
    void SetMainWindowEnabled(bool) override {}
    TComponent* PreviewOwner() override { return nullptr; }
    void PushToolMode(int) override {}
    void PopToolMode() override {}
};
