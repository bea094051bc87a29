// LW::Effect: the effect that a layer carries while the user adjusts it. The effects themselves
// (their parameters, panels and pixel work) live in the effect subsystem; the document sees only
// this interface, and the layer owns the effect while it is attached.
#pragma once

#include <cstdint>

#include "libs/GCL/GRect.h"
#include "libs/GCL/GString.h"

class GParamSet;
class PixChannel;
class PixMapARGB32;

// The one-byte effect number.
using EffectId = std::uint8_t;

// Effect numbers the document itself knows.
constexpr EffectId EffectIdPaint = 36;      // paints the foreground colour inside the effect mask
constexpr EffectId EffectIdPainterly = 47;

namespace LW {

class Effect {
public:
    Effect() = default;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    // Fills the set with the effect's current parameters.
    virtual void GetParams(GParamSet& params) const = 0;
    // Takes the parameters of the set.
    virtual void SetParams(const GParamSet& params) = 0;
    virtual ~Effect() = default;
    virtual EffectId GetId() const = 0;
    // The name shown to the user (it names the result of an effect session).
    virtual GString GetName() const = 0;
    // The number of pixels by which the result may change beyond a changed area (0 for effects
    // that read only the pixel they write).
    virtual int GetExtraBorder() const = 0;
    // Computes dst from src over the rectangle, weighted by the mask (null: everywhere). The two
    // maps have the same size, and so has the mask when given.
    virtual void Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) = 0;
    // Brings the parameter panel in line with the effect.
    virtual void UpdatePanel() = 0;
    // True when the current parameters change nothing.
    virtual bool IsNeutral() const = 0;
    // Ends the effect's progress range (its step counter restarts; 0 of 1 is reported).
    virtual void ProgressEnd() = 0;
};

} // namespace LW
