// Test doubles for the services a layer's effect uses: an effect whose result is a recognisable
// function of the source, a host with a settable foreground colour and session flag, a gradient
// given by a table, and the program's string table for the duration of a test.
#pragma once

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
    void UpdatePanel() override
    {
        if (log)
            ++log->panelUpdates;
    }
    bool IsNeutral() const override { return false; }
    void OnPanelChanged() override {}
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

// Installed while it lives.
class FakeEffectHost : public LW::EffectHost {
public:
    FakeEffectHost() { previous = LW::SetEffectHost(this); }
    ~FakeEffectHost() { LW::SetEffectHost(previous); }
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
    void OnEffectChanged(LW::Effect& effect) override { changedEffects.push_back(&effect); }

    GColor foreground = GColor(0, 0, 0, 255);
    bool sessionActive = false;
    const std::uint8_t* displayTables = nullptr;
    bool colorDialogOk = false;
    std::uint32_t colorAnswer = 0;
    std::vector<std::uint32_t> colorDialogs;
    const GradientBase* gradientAnswer = nullptr;
    int gradientDialogs = 0;
    std::vector<LW::Effect*> changedEffects;
    int foregroundSets = 0;

private:
    LW::EffectHost* previous = nullptr;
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
