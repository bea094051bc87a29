// Test doubles for the services a layer's effect uses: an effect whose result is a recognisable
// function of the source, a host with a settable foreground colour and session flag, a gradient
// given by a table, and the program's string table for the duration of a test.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "document/Effect.h"
#include "document/EffectHost.h"
#include "document/Gradient.h"
#include "document/PixChannel.h"
#include "document/PixMapARGB32.h"
#include "libs/GCL/GParamSet.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GclInit.h"
#include "platform/win32/WinResource.h"

// Counts what happened to an effect, and outlives it.
struct FakeEffectLog {
    int deleted = 0;
    int applied = 0;
    int progressEnds = 0;
    int panelUpdates = 0;
    int paramsSet = 0;
    std::vector<GRect> applyRects;
    std::vector<const PixChannel*> applyMasks;
};

// An effect whose result pixel is the bitwise complement of the source's colour bytes (alpha kept),
// written over the rectangle wherever the mask (if any) is non-zero. Its one parameter "Level" is
// carried but changes nothing.
class FakeEffect : public LW::Effect {
public:
    explicit FakeEffect(FakeEffectLog* log = nullptr, EffectId id = 3, int border = 0)
        : log(log), id(id), border(border)
    {
    }
    ~FakeEffect() override
    {
        if (log)
            ++log->deleted;
    }

    void GetParams(GParamSet& params) const override { params.SetInt("Level", level); }
    void SetParams(const GParamSet& params) override
    {
        params.GetInt("Level", level);
        if (log)
            ++log->paramsSet;
    }
    void SetDefaults() override { level = 1; }
    EffectId GetId() const override { return id; }
    std::uint16_t GetGroup() const override { return 1000; }
    GString GetName() const override { return "Fake"; }
    int GetExtraBorder() const override { return border; }
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override
    {
        if (log) {
            ++log->applied;
            log->applyRects.push_back(rect);
            log->applyMasks.push_back(mask);
        }
        const int w = src.GetWidth();
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
                if (mask && mask->GetBits()[i] == 0)
                    continue;
                dst.GetBits()[i] = src.GetBits()[i] ^ 0x00FFFFFFu;
            }
        return true;
    }
    // As a real effect: a reload is heard by the listeners, and so is every panel edit (the fake
    // keeps no current set to compare with).
    void UpdatePanel() override
    {
        if (log)
            ++log->panelUpdates;
        NotifyListeners(LW::EffectChange::Reloaded);
    }
    bool IsNeutral() const override { return false; }
    void OnPanelChanged() override { NotifyListeners(LW::EffectChange::Edited); }
    void ProgressEnd() override
    {
        if (log)
            ++log->progressEnds;
    }

    std::int32_t level = 1;

private:
    FakeEffectLog* log;
    EffectId id;
    int border;
};

// Installed while it lives. It also hears the edits of the effects it is asked to (Hear), as the
// effect parameter window does, and lists them in changedEffects.
class FakeEffectHost : public LW::EffectHost, public LW::EffectListener {
public:
    FakeEffectHost() { previous = LW::SetEffectHost(this); }
    ~FakeEffectHost()
    {
        for (LW::Effect* effect : heard)
            effect->RemoveListener(this);
        LW::SetEffectHost(previous);
    }
    FakeEffectHost(const FakeEffectHost&) = delete;
    FakeEffectHost& operator=(const FakeEffectHost&) = delete;

    GColor GetForegroundColor() const override { return foreground; }
    void SetForegroundColor(const GColor& colour) override
    {
        foreground = colour;
        ++foregroundSets;
    }
    bool IsEffectSessionActive() const override { return sessionActive; }
    const std::uint8_t* GetDisplayTables() const override { return displayTables; }
    // The colour dialog: records the colour it was preset with, answers with colorAnswer on OK.
    bool PickColor(std::uint32_t colorRef, std::uint32_t& chosen) override
    {
        colorDialogs.push_back(colorRef);
        if (colorDialogOk)
            chosen = colorAnswer;
        return colorDialogOk;
    }
    const GradientBase* PickGradient() override
    {
        ++gradientDialogs;
        return gradientAnswer;
    }
    // Lists the effect's edits from now on (until it goes).
    void Hear(LW::Effect& effect)
    {
        effect.AddListener(this);
        if (std::find(heard.begin(), heard.end(), &effect) == heard.end())
            heard.push_back(&effect);
    }
    void OnEffectChanged(LW::Effect& effect, LW::EffectChange change) override
    {
        if (change == LW::EffectChange::Edited)
            changedEffects.push_back(&effect);
    }
    void OnEffectGone(LW::Effect& effect) override { heard.erase(std::remove(heard.begin(), heard.end(), &effect), heard.end()); }

    GColor foreground = GColor(0, 0, 0, 255);
    bool sessionActive = false;
    const std::uint8_t* displayTables = nullptr;
    bool colorDialogOk = false;
    std::uint32_t colorAnswer = 0;
    std::vector<std::uint32_t> colorDialogs;
    const GradientBase* gradientAnswer = nullptr;
    int gradientDialogs = 0;
    // The edits of the effects heard, in order.
    std::vector<LW::Effect*> changedEffects;
    int foregroundSets = 0;

private:
    LW::EffectHost* previous = nullptr;
    std::vector<LW::Effect*> heard;
};

// Hears one effect's notices while it lives (or until the effect goes).
class EffectNotices final : public LW::EffectListener {
public:
    explicit EffectNotices(LW::Effect& effect) : effect(&effect) { effect.AddListener(this); }
    ~EffectNotices()
    {
        if (effect)
            effect->RemoveListener(this);
    }
    EffectNotices(const EffectNotices&) = delete;
    EffectNotices& operator=(const EffectNotices&) = delete;

    void OnEffectChanged(LW::Effect& changed, LW::EffectChange change) override
    {
        (change == LW::EffectChange::Edited ? edits : reloads).push_back(&changed);
    }
    void OnEffectGone(LW::Effect& gone) override
    {
        if (&gone == effect)
            effect = nullptr;
        ++goneNotices;
    }

    LW::Effect* effect;
    std::vector<LW::Effect*> edits;
    std::vector<LW::Effect*> reloads;
    int goneNotices = 0;
};

// A gradient answering from a function of (from, to, pos).
class FakeGradient : public GradientBase {
public:
    explicit FakeGradient(std::function<std::uint32_t(int, int, int)> f) : f(std::move(f)) {}
    std::uint32_t ColorAt(int from, int to, int pos) const override
    {
        ++calls;
        return to < from ? 0 : f(from, to, pos);
    }
    mutable int calls = 0;

private:
    std::function<std::uint32_t(int, int, int)> f;
};

// The program's string table is the resource module while it lives.
class ProgramStrings {
public:
    ProgramStrings() : previous(GetResourceModule()) { GclInitialize(GetModuleHandleA(nullptr)); }
    ~ProgramStrings()
    {
        GclUninitialize();
        GclInitialize(previous);
    }
    ProgramStrings(const ProgramStrings&) = delete;
    ProgramStrings& operator=(const ProgramStrings&) = delete;

private:
    HINSTANCE previous;
};
