// MedianEffect: the base of the rank-order filters (median, minimum, maximum, spot removal), whose
// one panel reaches their two parameters through the four operations below, and the two filters
// they run.
//
// Both filters take the window of pixel (x, y) as rows max(0, y - b)..min(y + b, H - 1) by columns
// max(0, x - a)..min(x + a, W - 1), cut at the map's edges, and work on each of the blue, green and
// red bytes; a pixel whose mask byte is 0 keeps the source's colour, and alpha is never written.
// Their cost does not depend on the radii.
#pragma once

#include <cstdint>

#include "effects/InternEffect.h"
#include "effects/ParamEffect.h"

class MedianEffect : public InternEffect {
public:
    bool HasPanel() const override { return true; }

    virtual std::int32_t GetFirstParam() const = 0;
    virtual std::int32_t GetSecondParam() const = 0;
    virtual void SetFirstParam(std::int32_t value) = 0;
    virtual void SetSecondParam(std::int32_t value) = 0;

    // The largest radius either filter takes; the parameters are held within it.
    static constexpr int kMaxRadius = 63;

    // Every channel becomes the largest (maximum) or the smallest value of the window.
    bool ApplyMinMax(bool maximum, int a, int b, const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src,
                     PixChannel* mask);
    // Median mode (spot false): every channel becomes the window's median, the smallest value v
    // whose count together with the counts of the values below reaches h = n / 2 of the window's
    // n samples (for 3 x 3 the fourth smallest of nine). A one-pixel window keeps the source value.
    // Spot mode: a channel takes the median only where the source differs from it by more than
    // the threshold.
    bool ApplyMedian(bool spot, int a, int b, int threshold, const GRect& rect, PixMapARGB32& dst,
                     const PixMapARGB32& src, PixChannel* mask);

protected:
    explicit MedianEffect(EffectId id) : InternEffect(id) {}
};

// The two parameters of the four rank-order effects.
struct RankParams {
    std::int32_t first = 0;
    std::int32_t second = 0;
};

// The four operations on the parameter record.
class RankParamEffect : public ParamEffect<RankParams, MedianEffect> {
public:
    std::int32_t GetFirstParam() const override { return Values().first; }
    std::int32_t GetSecondParam() const override { return Values().second; }
    void SetFirstParam(std::int32_t value) override
    {
        RankParams p = Values();
        p.first = value;
        SetValues(p);
    }
    void SetSecondParam(std::int32_t value) override
    {
        RankParams p = Values();
        p.second = value;
        SetValues(p);
    }

protected:
    RankParamEffect(EffectId id, const ParamTable<RankParams>& table) : ParamEffect(id, table) {}
};
