#include "tools/Brush.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/vcl/Graphics.h"

namespace LW {

std::int32_t& BrushParams::Field(int i)
{
    std::int32_t* fields[kFieldCount] = {
        &tipSide, &pressure, &reserved8, &spray, &step, &soft, &flat, &rotate, &reserved32,
        &hold, &change, &userTemplate, &size, &dots, &reserved56, &dotRadius, &dotHue, &dotSat,
        &dotBright, &dotLinear, &reserved80, &fader, &smear, &dotHueMax, &dotSatMax,
        &dotBrightMax, &reserved104, &orbitsOn, &orbitNum, &orbitRadius, &orbitRotSpeed,
        &orbitsMiddle, &orbitSpeedGrow, &orbitGrowAm, &maskSide,
    };
    return *fields[std::clamp(i, 0, kFieldCount - 1)];
}

std::int32_t BrushParams::Field(int i) const
{
    return const_cast<BrushParams*>(this)->Field(i);
}

int BrushRandom::Next()
{
    if (!seeded)
        return std::rand();
    // minstd's numbers lie in 1 .. 2^31 - 2: non-negative, 31 bits.
    return static_cast<int>(engine());
}

void BrushRandom::Seed(std::uint32_t seed)
{
    engine.seed(seed);
    seeded = true;
}

Brush::Brush(const BrushParams& block, const std::uint8_t* mask, const GString& brushName)
    : params(block)
{
    if (params.size == 0)
        params.size = params.tipSide;
    const int n = params.maskSide;
    if (mask && n >= 1 && n <= kMaxSide) {
        tipMask.assign(mask, mask + static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    } else {
        params.maskSide = 1;
        tipMask.assign(1, 0);
    }
    SetName(brushName);
    RebuildTip();
    ResetStroke();
    intensity = kFullIntensity;
}

Brush::~Brush() = default;

Brush* Brush::Clone() const
{
    return new Brush(params, tipMask.data(), GetName());
}

GString Brush::GetName() const
{
    return GString(name);
}

void Brush::SetName(const GString& newName)
{
    std::memset(name, 0, sizeof(name));
    const char* text = newName.c_str();
    for (int i = 0; i < 63 && text[i] != '\0' && text[i] != '.'; ++i)
        name[i] = text[i];
}

void Brush::SetParams(const BrushParams& block)
{
    const std::int32_t side = params.maskSide;
    params = block;
    params.maskSide = side;
    if (params.size == 0)
        params.size = params.tipSide;
    RebuildTip();
}

void Brush::SetTipMask(const std::uint8_t* bytes, int n)
{
    if (!bytes || n < 1 || n > kMaxSide)
        return;
    tipMask.assign(bytes, bytes + static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    params.maskSide = n;
    params.tipSide = n;
    RebuildTip();
}

void Brush::SetChangedCallback(GFunctorBase1_void<Brush*>* callback)
{
    changed.reset(callback);
}

void Brush::Changed(bool rebuild)
{
    if (rebuild)
        RebuildTip();
    if (changed)
        (*changed)(this);
}

#define LW_BRUSH_SETTER(Name, field, rebuild)                                                      \
    void Brush::Set##Name(int v)                                                                   \
    {                                                                                              \
        if (params.field == v)                                                                     \
            return;                                                                                \
        params.field = v;                                                                          \
        Changed(rebuild);                                                                          \
    }

#define LW_BRUSH_FLAG_SETTER(Name, field)                                                          \
    void Brush::Set##Name(bool v)                                                                  \
    {                                                                                              \
        const std::int32_t value = v ? 1 : 0;                                                      \
        if (params.field == value)                                                                 \
            return;                                                                                \
        params.field = value;                                                                      \
        Changed(false);                                                                            \
    }

LW_BRUSH_SETTER(Pressure, pressure, true)
LW_BRUSH_SETTER(Spray, spray, false)
LW_BRUSH_SETTER(Step, step, false)
LW_BRUSH_SETTER(Soft, soft, true)
LW_BRUSH_SETTER(Flat, flat, true)
LW_BRUSH_SETTER(Rotate, rotate, true)
LW_BRUSH_SETTER(Hold, hold, false)
LW_BRUSH_SETTER(Change, change, false)
LW_BRUSH_SETTER(Size, size, true)
LW_BRUSH_SETTER(Dots, dots, false)
LW_BRUSH_SETTER(DotRadius, dotRadius, false)
LW_BRUSH_SETTER(DotHue, dotHue, false)
LW_BRUSH_SETTER(DotSat, dotSat, false)
LW_BRUSH_SETTER(DotBright, dotBright, false)
LW_BRUSH_SETTER(Fader, fader, false)
LW_BRUSH_SETTER(Smear, smear, false)
LW_BRUSH_SETTER(DotHueMax, dotHueMax, false)
LW_BRUSH_SETTER(DotSatMax, dotSatMax, false)
LW_BRUSH_SETTER(DotBrightMax, dotBrightMax, false)
LW_BRUSH_SETTER(OrbitNum, orbitNum, false)
LW_BRUSH_SETTER(OrbitRadius, orbitRadius, false)
LW_BRUSH_SETTER(OrbitRotSpeed, orbitRotSpeed, false)
LW_BRUSH_SETTER(OrbitSpeedGrow, orbitSpeedGrow, false)
LW_BRUSH_SETTER(OrbitGrowAm, orbitGrowAm, false)
LW_BRUSH_FLAG_SETTER(DotLinear, dotLinear)
LW_BRUSH_FLAG_SETTER(OrbitsOn, orbitsOn)
LW_BRUSH_FLAG_SETTER(OrbitsMiddle, orbitsMiddle)

#undef LW_BRUSH_SETTER
#undef LW_BRUSH_FLAG_SETTER

void Brush::SetUserTemplate(bool v)
{
    params.userTemplate = v ? 1 : 0;
}

void Brush::RebuildTip()
{
    // Placeholder until the rebuild lands: the tip is the mask at its own side.
    params.tipSide = params.maskSide;
    tip = tipMask;
}

void Brush::BeginStroke()
{
    intensity = kFullIntensity;
    ResetStroke();
}

void Brush::ResetStroke()
{
    lastX = kNoDab;
    lastY = kNoDab;
}

bool Brush::IsStrokeReset() const
{
    return lastX == kNoDab && lastY == kNoDab;
}

GRect Brush::GetSegmentRect(const GPoint& from, const GPoint& to, Effect* effect)
{
    (void)effect;
    return GRect(from.x, from.y, to.x, to.y);
}

bool Brush::PaintSegment(Layer& layer, int x0, int y0, int x1, int y1, int mode, bool paintColor)
{
    (void)layer;
    (void)x0;
    (void)y0;
    (void)x1;
    (void)y1;
    (void)mode;
    (void)paintColor;
    return true;
}

void Brush::DrawPreview(TBitmap& bitmap) const
{
    bitmap.SetSize(64, 64);
}

bool Brush::NextOrbitPosition(int& x, int& y, int cx, int cy)
{
    x = cx;
    y = cy;
    return false;
}

GColor Brush::GetDabColor()
{
    return strokeColor;
}

} // namespace LW
