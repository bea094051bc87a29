// What the batch converter's tests share: an effect factory that answers the program's real
// effects and a few test effects whose records cover every entry layout (none, two numbers, three
// numbers and a switch, a text; one without a record), a picture helper, and the program's string
// table while a test runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/BatchAction.h"
#include "document/Effect.h"
#include "document/EffectFactory.h"
#include "document/EffectParamRecord.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "effects/EffectSrv.h"
#include "libs/GCL/GParamSet.h"
#include "tests/document/FakeEffect.h"

namespace batchtest {

// Ids of the test effects.
constexpr EffectId kNoEntries = 240;    // record of 16 bytes
constexpr EffectId kTwoNumbers = 241;   // 176
constexpr EffectId kThreeAndSwitch = 242; // 328
constexpr EffectId kText = 243;         // 340
constexpr EffectId kNoRecord = 244;     // no batch form
// A real effect with three number entries: the tint.
constexpr EffectId kTint = 51;

// The test effect: its result sets the red byte of every pixel to the first number entry's value
// (255 without one) and keeps green, blue and alpha.
class BatchFakeEffect : public LW::Effect {
public:
    explicit BatchFakeEffect(EffectId id) : id(id) {}
    void GetParams(GParamSet& params) const override { params.SetInt("Red", red); }
    void SetParams(const GParamSet& params) override { params.GetInt("Red", red); }
    void SetDefaults() override { red = 255; }
    EffectId GetId() const override { return id; }
    std::uint16_t GetGroup() const override { return 1000; }
    GString GetName() const override { return GString(("Test effect " + std::to_string(id)).c_str()); }
    bool IsNeutral() const override { return false; }
    void OnPanelChanged() override {}
    EffectParamRecord* GetParamRecord() override
    {
        if (id == kNoRecord)
            return nullptr;
        record.Reset(id);
        if (id == kTwoNumbers) {
            record.AddInt("Rood", 0, 255, 200);
            record.AddInt("Straal", 1, 50, 3);
        } else if (id == kThreeAndSwitch) {
            record.AddInt("Rood", 0, 255, 10);
            record.AddInt("B", -100, 100, 0);
            record.AddInt("C", 0, 9, 9);
            record.AddSwitch("Aan", true);
        } else if (id == kText) {
            record.AddText("Tekst", "Hallo");
        }
        return &record;
    }
    void SetFromParamRecord() override
    {
        red = record.GetCount() > 0 && record.GetKind(0) == EffectParamRecord::KindInt ? record.GetValue(0) : 255;
    }
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override
    {
        if (OnApply())
            OnApply()();
        const int w = src.GetWidth();
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
                if (mask && mask->GetBits()[i] == 0)
                    continue;
                dst.GetBits()[i] = (src.GetBits()[i] & 0xFF00FFFFu) | (static_cast<std::uint32_t>(red & 255) << 16);
            }
        return true;
    }

    std::int32_t red = 255;
    // Run at each Apply while set (a test's doings while a file is worked on).
    static std::function<void()>& OnApply()
    {
        static std::function<void()> hook;
        return hook;
    }

private:
    EffectId id;
    EffectParamRecord record;
};

// The real effects and the test effects, installed while it lives.
class BatchTestFactory : public LW::EffectFactory {
public:
    BatchTestFactory() : registry("C:\\") { previous = LW::SetEffectFactory(this); }
    ~BatchTestFactory() { LW::SetEffectFactory(previous); }
    BatchTestFactory(const BatchTestFactory&) = delete;
    BatchTestFactory& operator=(const BatchTestFactory&) = delete;
    LW::Effect* CreateEffect(EffectId id, int preset) override
    {
        if (id >= kNoEntries && id <= kNoRecord)
            return new BatchFakeEffect(id);
        return registry.CreateEffect(id, preset);
    }
    EffectSrv registry;

private:
    LW::EffectFactory* previous = nullptr;
};

// The effect's record as a batch action.
inline BatchAction EffectAction(EffectId id)
{
    std::unique_ptr<LW::Effect> fx(LW::CreateEffect(id, -1));
    return *BatchAction::FromEffectRecord(*fx->GetParamRecord());
}

// A picture whose background pixel (x, y) is 0xFF000000 | x << 16 | y << 8 | (x + y).
inline std::unique_ptr<LW::Picture> NumberedPicture(int w, int h)
{
    auto p = std::make_unique<LW::Picture>(GSize(w, h));
    PixMapARGB32* map = p->GetLayer(0)->GetPixMap();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            map->GetBits()[y * w + x] = 0xFF000000u | static_cast<std::uint32_t>((x & 255) << 16 | (y & 255) << 8 | ((x + y) & 255));
    return p;
}

inline std::uint32_t PixelAt(const LW::Picture& p, int layer, int x, int y)
{
    const PixMapARGB32* map = p.GetLayer(layer)->GetPixMap();
    return map->GetBits()[y * map->GetWidth() + x];
}

// Bytes of a little-endian u32.
inline void PutLE32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    if (b.size() < at + 4)
        b.resize(at + 4);
    for (int k = 0; k < 4; ++k)
        b[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
}

} // namespace batchtest
