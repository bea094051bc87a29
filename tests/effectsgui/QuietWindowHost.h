// The main window as the effect windows and panels see it, doing nothing: tests derive from it and
// override the calls they record.
#pragma once

#include "effectpanels/EffectWindowHost.h"
#include "libs/GCL/GColor.h"
#include "libs/GCL/GRect.h"

class QuietEffectWindowHost : public EffectWindowHost {
public:
    virtual ~QuietEffectWindowHost() = default;
    void RestartFxParamsTimer() override {}
    void FlushEffectParameters(LW::Layer*) override {}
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
