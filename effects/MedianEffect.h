// MedianEffect: the base of the rank-order filters (median, minimum, maximum, spot removal), whose
// one panel reaches their two parameters through the four operations below.
#pragma once

#include <cstdint>

#include "effects/InternEffect.h"

class MedianEffect : public InternEffect {
public:
    bool HasPanel() const override { return true; }

    virtual std::int32_t GetFirstParam() const = 0;
    virtual std::int32_t GetSecondParam() const = 0;
    virtual void SetFirstParam(std::int32_t value) = 0;
    virtual void SetSecondParam(std::int32_t value) = 0;

protected:
    explicit MedianEffect(EffectId id) : InternEffect(id) {}
};
