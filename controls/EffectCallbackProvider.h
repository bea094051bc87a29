// EffectCallbackProvider: what the effect preview box needs of an effect. Render computes the
// effect over a rectangle of the source into the same rectangle of the destination (the maps, and
// the mask when given, have one size); GetEnv gives the effect's environment, whose display tables
// the box draws through. Render runs on the box's worker thread, GetEnv on the GUI thread.
#pragma once

#include "document/EffectEnv.h"
#include "libs/GCL/GRect.h"

class PixChannel;
class PixMapARGB32;

class EffectCallbackProvider {
public:
    virtual ~EffectCallbackProvider() = default;
    virtual bool Render(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) = 0;
    virtual EffectEnv& GetEnv() = 0;
};
