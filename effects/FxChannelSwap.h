// The five channel swaps (1-5): every selected pixel's blue, green and red take the bytes of a
// fixed permutation of themselves.
#pragma once

#include "effects/InternEffectNoParams.h"

// Where the new blue, green and red come from (byte index within the pixel: 0 B, 1 G, 2 R).
struct ChannelOrder {
    int blue;
    int green;
    int red;
};

class FxChannelSwap : public InternEffectNoParams {
public:
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

protected:
    FxChannelSwap(EffectId id, ChannelOrder order) : InternEffectNoParams(id, true), order(order) {}

private:
    ChannelOrder order;
};

// new R = old B, new G = old R, new B = old G
class FxChannelRGB2GBR : public FxChannelSwap {
public:
    FxChannelRGB2GBR() : FxChannelSwap(EffectIdChannelRGB2GBR, {1, 2, 0}) {}
};

// new R = old G, new G = old B, new B = old R
class FxChannelRGB2BRG : public FxChannelSwap {
public:
    FxChannelRGB2BRG() : FxChannelSwap(EffectIdChannelRGB2BRG, {2, 0, 1}) {}
};

// green and blue change places
class FxChannelG2B : public FxChannelSwap {
public:
    FxChannelG2B() : FxChannelSwap(EffectIdChannelG2B, {1, 0, 2}) {}
};

// red and green change places
class FxChannelR2G : public FxChannelSwap {
public:
    FxChannelR2G() : FxChannelSwap(EffectIdChannelR2G, {0, 2, 1}) {}
};

// red and blue change places
class FxChannelR2B : public FxChannelSwap {
public:
    FxChannelR2B() : FxChannelSwap(EffectIdChannelR2B, {2, 1, 0}) {}
};
