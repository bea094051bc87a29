// Test doubles for the services the picture operations call (the effect factory with its filter
// plug-ins, the mask loader, the warp window, the progress dialog, a selection brush), and a
// capture of a picture's whole state to compare before and after an operation.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FakeEffect.h"
#include "document/BrushStroke.h"
#include "document/Layer.h"
#include "document/OperationServices.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"

// Makes FakeEffects (their ids as asked) and runs a "plug-in" that inverts the colour bytes of
// the rectangle; installed while it lives.
class FakeEffectFactory : public LW::EffectFactory {
public:
    FakeEffectFactory() { previous = LW::SetEffectFactory(this); }
    ~FakeEffectFactory() { LW::SetEffectFactory(previous); }
    FakeEffectFactory(const FakeEffectFactory&) = delete;
    FakeEffectFactory& operator=(const FakeEffectFactory&) = delete;

    LW::Effect* CreateEffect(EffectId id, int preset) override
    {
        ++created;
        lastPreset = preset;
        return failCreate ? nullptr : new FakeEffect(&log, id);
    }
    bool ApplyPlugin(LW::Layer& layer, const GRect& rect, int pluginId) override
    {
        lastPlugin = pluginId;
        PixMapARGB32& map = *layer.GetPixMap();
        const GRect r = GRect::Intersect(map.GetRect(), rect);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                map.GetBits()[std::size_t(y) * map.GetWidth() + x] ^= 0x00FFFFFFu;
        return true;
    }
    // Plug-in 7 is the only one the fake knows by name.
    GString GetPluginName(int pluginId) const override { return pluginId == 7 ? "Invert" : ""; }

    FakeEffectLog log;
    int created = 0;
    int lastPreset = 99;
    int lastPlugin = -1;
    bool failCreate = false;

private:
    LW::EffectFactory* previous = nullptr;
};

// Loads a "mask" that selects a fixed rectangle.
class FakeMaskLoader : public LW::MaskLoader {
public:
    FakeMaskLoader() { previous = LW::SetMaskLoader(this); }
    ~FakeMaskLoader() { LW::SetMaskLoader(previous); }
    FakeMaskLoader(const FakeMaskLoader&) = delete;
    FakeMaskLoader& operator=(const FakeMaskLoader&) = delete;

    bool LoadMask(const GFileName& fileName, LW::Picture& picture) override
    {
        loaded.push_back(fileName.c_str());
        Selection* s = picture.GetSelection(false);
        s->Clear();
        s->FillRect(rect, 200);
        return true;
    }
    GRect rect = GRect(2, 3, 12, 9);
    std::vector<std::string> loaded;

private:
    LW::MaskLoader* previous = nullptr;
};

// A warp window that mirrors its layer's pixels left to right.
class FakeWarp : public LW::WarpWindow {
public:
    explicit FakeWarp(LW::Layer* layer) : layer(layer) {}
    bool ApplyToLayer() override
    {
        ++applied;
        return layer->FlipHorizontal();
    }
    LW::Layer* layer;
    int applied = 0;
};

// Records what the merge shows in its progress dialog.
struct ProgressRecord {
    int made = 0;
    int deleted = 0;
    std::string caption;
    int maximum = -1;
    int position = 0;
    bool shown = false;
};

class FakeProgressDialog : public LW::ProgressDialog {
public:
    explicit FakeProgressDialog(ProgressRecord& record) : record(record) { ++record.made; }
    ~FakeProgressDialog() override { ++record.deleted; }
    void SetCaption(const GString& caption) override { record.caption = caption.c_str(); }
    void SetMaximum(int maximum) override { record.maximum = maximum; }
    void Show() override { record.shown = true; }
    void Advance(int steps) override { record.position += steps; }
    ProgressRecord& record;
};

// A square 5 x 5 tip: modes 2 and 3 set its samples in the picture's selection to 255 and 0 at
// every pixel step along the segment (layer coordinates of the tip's top-left corner, which on the
// background are picture coordinates); modes 0 and 1 do the same in the layer's effect mask, when
// it has one. The segment rectangle is the points' bounds grown by the tip and one pixel.
class SquareBrush : public LW::BrushBase {
public:
    static constexpr int kTip = 5;
    ~SquareBrush() override
    {
        if (deleted)
            *deleted = true;
    }
    void BeginStroke() override { reset = true; }
    void ResetStroke() override { reset = true; }
    bool IsStrokeReset() const override { return reset; }
    GRect GetSegmentRect(const GPoint& from, const GPoint& to, LW::Effect*) override
    {
        const int h = kTip / 2;
        return GRect(std::min(from.x, to.x) - h - 1, std::min(from.y, to.y) - h - 1,
                     std::max(from.x, to.x) - h + kTip + 1, std::max(from.y, to.y) - h + kTip + 1);
    }
    int GetTipWidth() const override { return kTip; }
    int GetTipHeight() const override { return kTip; }
    bool PaintSegment(LW::Layer& layer, int x1, int y1, int x2, int y2, int mode, bool) override
    {
        reset = false;
        painted.push_back(GRect(x1, y1, x2, y2));
        Selection* s = mode >= 2 ? layer.GetPicture()->GetSelection(false) : layer.GetMaskChannel(false);
        if (!s)
            return true;
        const int steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
        for (int k = 0; k <= steps; ++k) {
            const int x = steps ? x1 + (x2 - x1) * k / steps : x1;
            const int y = steps ? y1 + (y2 - y1) * k / steps : y1;
            for (int dy = 0; dy < kTip; ++dy)
                for (int dx = 0; dx < kTip; ++dx) {
                    const int px = x + dx, py = y + dy;
                    if (px >= 0 && py >= 0 && px < s->GetWidth() && py < s->GetHeight())
                        s->GetBits()[std::size_t(py) * s->GetWidth() + px] = mode % 2 == 0 ? 255 : 0;
                }
        }
        return true;
    }
    bool reset = true;
    bool* deleted = nullptr;
    std::vector<GRect> painted;
};

// Everything of a picture an operation may change: the size, the selection's samples and bounds,
// and per layer its size, place, quad corners, blend values, visibility and pixels.
struct LayerState {
    GSize size;
    GPoint position;
    double corners[8] = {};
    std::uint8_t mixOp = 0;
    int mixTransp = 0;
    bool visible = true;
    std::vector<std::uint32_t> pixels;
};

struct PictureState {
    GSize size;
    std::vector<std::uint8_t> selection;
    GRect selectionBounds;
    std::vector<LayerState> layers;
};

inline PictureState Capture(const LW::Picture& picture)
{
    PictureState s;
    s.size = picture.GetSize();
    const Selection* sel = picture.GetSelection(false);
    s.selection.assign(sel->GetBits(), sel->GetBits() + sel->GetByteSize());
    s.selectionBounds = sel->GetSelectionBounds();
    for (int i = 0; i < picture.GetLayerCount(); ++i) {
        const LW::Layer& l = *picture.GetLayer(i);
        LayerState ls;
        ls.size = l.GetSize();
        ls.position = l.GetPosition();
        for (int c = 0; c < 4; ++c) {
            ls.corners[2 * c] = l.GetDeformation().GetCorner(c).x;
            ls.corners[2 * c + 1] = l.GetDeformation().GetCorner(c).y;
        }
        ls.mixOp = l.GetMixOp();
        ls.mixTransp = l.GetMixTransp();
        ls.visible = l.IsVisible();
        const PixMapARGB32& map = *l.GetPixMap();
        ls.pixels.assign(map.GetBits(), map.GetBits() + std::size_t(map.GetWidth()) * map.GetHeight());
        s.layers.push_back(std::move(ls));
    }
    return s;
}

// Equal pixels, sizes, places and values; quad corners within the precision of their doubles.
inline ::testing::AssertionResult SameState(const PictureState& a, const PictureState& b)
{
    if (!(a.size == b.size))
        return ::testing::AssertionFailure() << "picture size " << a.size.cx << "x" << a.size.cy << " vs "
                                             << b.size.cx << "x" << b.size.cy;
    if (a.selection != b.selection || !(a.selectionBounds == b.selectionBounds))
        return ::testing::AssertionFailure() << "selection differs";
    if (a.layers.size() != b.layers.size())
        return ::testing::AssertionFailure() << "layer count " << a.layers.size() << " vs " << b.layers.size();
    for (std::size_t i = 0; i < a.layers.size(); ++i) {
        const LayerState& x = a.layers[i];
        const LayerState& y = b.layers[i];
        if (!(x.size == y.size) || !(x.position == y.position))
            return ::testing::AssertionFailure() << "layer " << i << " size or position";
        for (int c = 0; c < 8; ++c)
            if (std::fabs(x.corners[c] - y.corners[c]) > 1e-9 * (1 + std::fabs(x.corners[c])))
                return ::testing::AssertionFailure() << "layer " << i << " quad corner value " << c << ": "
                                                     << x.corners[c] << " vs " << y.corners[c];
        if (x.mixOp != y.mixOp || x.mixTransp != y.mixTransp || x.visible != y.visible)
            return ::testing::AssertionFailure() << "layer " << i << " blend values";
        if (x.pixels != y.pixels)
            return ::testing::AssertionFailure() << "layer " << i << " pixels";
    }
    return ::testing::AssertionSuccess();
}

// A repeatable, position-dependent pattern of opaque pixels.
inline void FillPattern(LW::Layer& layer, std::uint32_t seed)
{
    PixMapARGB32& map = *layer.GetPixMap();
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t k = 0; k < std::size_t(map.GetWidth()) * map.GetHeight(); ++k) {
        state = state * 1664525u + 1013904223u;
        map.GetBits()[k] = 0xFF000000u | (state >> 8);
    }
}
