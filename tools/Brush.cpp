/*
 * Paints strokes into a layer or a selection by stamping a square tip of byte weights. Settings
 * are stored raw; BrushLimits bounds a copy for use, and RebuildTip turns the mask and five of the
 * settings into the working tip and its row spans. After BeginStroke, PaintSegment walks a line
 * and sets dabs at a spacing measured from the last dab, which carries over between segments.
 * PaintDab picks the colour, smears, paints dots and orbits, then fades and picks up colour for
 * the next dab. The wide-register row functions must give the same bytes as the plain loops.
 */
#include "tools/Brush.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <numbers>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "document/ColorSpace.h"
#include "document/Effect.h"
#include "document/EffectHost.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "document/PixMapARGB32.h"
#include "document/Selection.h"
#include "platform/vcl/Graphics.h"
#include "tools/BrushTip.h"

// The dab rows are plain loops over bytes that the vectoriser may widen without changing a result.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("tree-vectorize")
#endif

namespace LW {

// Gives the settings as a numbered list; an index outside it is clamped to the first or last
// entry. The list needs kFieldCount entries, since a shorter one would leave null pointers at its
// end.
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

// Falls back to the C library's generator until Seed is called. Callers reduce the result with %,
// so it has to be non-negative.
int BrushRandom::Next()
{
    if (!seeded)
        return std::rand();
    // minstd's numbers lie in 1 .. 2^31 - 2: non-negative, 31 bits.
    return static_cast<int>(engine());
}

// From here on the numbers come from the brush's own engine, so the same seed and the same
// sequence of calls repeat a stroke's scatter and colours.
void BrushRandom::Seed(std::uint32_t seed)
{
    engine.seed(seed);
    seeded = true;
}

// Copies the block and the mask. A size of 0 means the natural side, and a missing mask or a side
// outside 1..kMaxSide is replaced by one empty pixel, so maskSide matches tipMask from the start.
// Building the tip overwrites the block's tipSide with the side actually built.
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

// Prepares the brush like the other constructor but leaves the working tip unbuilt. Methods that
// read the tip call EnsureTip first; until then tipSide is merely the block's value.
Brush::Brush(const BrushParams& block, const std::uint8_t* mask, const GString& brushName, DeferTip)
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
    tipDeferred = true;
    ResetStroke();
    intensity = kFullIntensity;
}

Brush::~Brush() = default;

// The caller owns the copy. Settings, mask and name are carried over, while the stroke state, the
// changed callback and a random seed are not.
Brush* Brush::Clone() const
{
    return new Brush(params, tipMask.data(), GetName());
}

GString Brush::GetName() const
{
    return GString(name);
}

// Stores the text up to its first dot, at most 63 characters: "round.big.x" becomes "round".
// Clearing the buffer first leaves a terminating zero and wipes the rest of a longer old name.
void Brush::SetName(const GString& newName)
{
    std::memset(name, 0, sizeof(name));
    const char* text = newName.c_str();
    for (int i = 0; i < 63 && text[i] != '\0' && text[i] != '.'; ++i)
        name[i] = text[i];
}

// The mask side in the new block is ignored, because tipMask is not replaced and maskSide has to
// go on describing it. The tip is rebuilt, but the changed callback does not run.
void Brush::SetParams(const BrushParams& block)
{
    const std::int32_t side = params.maskSide;
    params = block;
    params.maskSide = side;
    if (params.size == 0)
        params.size = params.tipSide;
    RebuildTip();
}

// Copies n x n bytes; a null pointer or a side out of range leaves the brush as it was.
// params.size is not touched, so the new mask is built at the present size, and the changed
// callback does not run.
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

// The rebuild comes before the callback, so a listener that draws a preview or reads the tip's
// side sees the new tip.
void Brush::Changed(bool rebuild)
{
    if (rebuild)
        RebuildTip();
    if (changed)
        (*changed)(this);
}

// An equal value returns early, which spares a rebuild and lets a control write back the value it
// was just told without starting a loop. The value is stored unbounded; BrushLimits bounds it on
// use.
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

// True marks the settings that RebuildTip passes to BuildBrushTip: pressure, soft, flat, rotate
// and size. A new setting that shapes the tip needs true as well, or the old tip stays in use.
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
    // Does not run the changed callback, unlike the setters above.
    params.userTemplate = v ? 1 : 0;
}


// Bounds a copy and leaves the stored settings alone, so an out-of-range value is still there when
// the block is read back, while the painting code can index and divide by these without checks of
// its own.
BrushLimits::BrushLimits(const BrushParams& p)
{
    size = p.size >= 1 ? std::min(p.size, Brush::kMaxSide) : 1;
    pressure = std::clamp(p.pressure, 0, 100);
    step = std::clamp(p.step, 1, 5000);
    soft = std::clamp(p.soft, 0, 100);
    flat = std::clamp(p.flat, 0, 100);
    rotate = p.rotate;
    hold = std::clamp(p.hold, 0, 100);
    change = std::clamp(p.change, 0, 100);
    dots = std::clamp(p.dots, 0, 100);
    // -1 is a value of its own: Scatter then keeps the dot in place, as for 0, but still draws a
    // random number.
    dotRadius = std::clamp(p.dotRadius, -1, 100);
    dotHue = std::clamp(p.dotHue, 0, 100);
    dotSat = std::clamp(p.dotSat, 0, 100);
    dotBright = std::clamp(p.dotBright, 0, 100);
    dotLinear = p.dotLinear != 0;
    fader = std::clamp(p.fader, 0, Brush::kFullIntensity);
    smear = std::clamp(p.smear, 0, 100);
    dotHueMax = std::clamp(p.dotHueMax, 0, 255);
    dotSatMax = std::clamp(p.dotSatMax, 0, 255);
    dotBrightMax = std::clamp(p.dotBrightMax, 0, 255);
    orbitsOn = p.orbitsOn != 0;
    orbitNum = std::clamp(p.orbitNum, 0, 100);
    orbitRadius = std::clamp(p.orbitRadius, 0, 100);
    orbitRotSpeed = std::clamp(p.orbitRotSpeed, 0, 100);
    orbitsMiddle = p.orbitsMiddle != 0;
    orbitSpeedGrow = std::clamp(p.orbitSpeedGrow, 0, 100);
    orbitGrowAm = std::clamp(p.orbitGrowAm, 0, 100);
}

// Builds into local buffers and swaps them in at the end, so that tip, tipSpans and tipSide fit
// one another. The spans are sized inside the try too, so a failed allocation is caught before the
// old tip is touched.
void Brush::RebuildTip()
{
    tipDeferred = false;
    const BrushLimits limits(params);
    BrushTipSettings settings;
    settings.size = limits.size;
    settings.pressure = limits.pressure;
    settings.soft = limits.soft;
    settings.flat = limits.flat;
    settings.rotate = limits.rotate;
    std::vector<std::uint8_t> built;
    std::vector<int> spans;
    int side = 0;
    try {
        side = BuildBrushTip(tipMask.data(), params.maskSide, settings, built);
        spans.resize(2 * static_cast<std::size_t>(side));
    } catch (const std::bad_alloc&) {
        // The working tip stays as it was, consistent with tipSide; a brush that never had one
        // gets an empty single pixel, so nothing reads past its tip.
        const std::size_t have = static_cast<std::size_t>(std::max(params.tipSide, 0));
        // tipSide may already have been set from a new block or mask, so the buffers are measured
        // against it: 81 tip bytes with 18 span entries fit a side of 9 and are kept.
        if (tip.size() != have * have || tipSpans.size() != 2 * have) {
            tip.assign(1, 0);
            tipSpans.assign(2, 0);
            params.tipSide = 1;
        }
        return;
    }
    // Records for each row its first non-zero column and the column after its last: 0 0 5 9 0
    // gives 2 and 4. The dab loops skip what lies outside.
    for (int row = 0; row < side; ++row) {
        const std::uint8_t* line = built.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(side);
        int first = 0;
        while (first < side && line[first] == 0)
            ++first;
        int end = side;
        while (end > first && line[end - 1] == 0)
            --end;
        // An all-zero row gets the span 0 to 0, which the painters see as from >= to and skip.
        if (first == side)
            first = end = 0;
        spans[2 * static_cast<std::size_t>(row)] = first;
        spans[2 * static_cast<std::size_t>(row) + 1] = end;
    }
    tip.swap(built);
    tipSpans.swap(spans);
    params.tipSide = side;
}

// Resets what runs along a stroke: full intensity, the host's foreground as paint colour, the
// start of the colour wander, the orbits and the last dab. Without it a stroke would go on with
// the faded intensity and picked-up colour of the one before.
void Brush::BeginStroke()
{
    EnsureTip();
    const BrushLimits limits(params);
    intensity = kFullIntensity;
    strokeColor = HostForegroundColor();
    strokeColor.alpha = 0;
    RgbToHsv((strokeColor.red >> 8) / 255.0f, (strokeColor.green >> 8) / 255.0f, (strokeColor.blue >> 8) / 255.0f,
             dotHueNow, dotSatNow, dotBrightNow);
    hueRising = satRising = brightRising = false;
    // Spreads the orbits over the circle in whole degrees: 3 orbits start at 0, 120 and 240. The
    // test keeps the division from meeting zero.
    const int spacing = limits.orbitNum >= 1 ? 360 / limits.orbitNum : 0;
    for (int i = 0; i <= 100; ++i) {
        orbits[i].angle = i < limits.orbitNum ? i * spacing : 0;
        // Radii are kept in 1/32 pixel, so 10 pixels are 320 and growth can be slower than a pixel
        // per step.
        orbits[i].radius = limits.orbitRadius * 32;
        orbits[i].growing = false;
    }
    orbitIndex = 0;
    ResetStroke();
}

// kNoDab in both coordinates marks that no dab was set yet. The next visited point then gets a dab
// whatever the spacing, and nothing is smeared into it.
void Brush::ResetStroke()
{
    lastX = kNoDab;
    lastY = kNoDab;
}

bool Brush::IsStrokeReset() const
{
    return lastX == kNoDab && lastY == kNoDab;
}

// The area a segment's dabs can reach, right and bottom exclusive, with the points as the tip's
// middle. A side of 5 without scatter, orbits or effect, from (10, 10) to (30, 10), has half 2 and
// margin 1, giving 7..34 across and 7..14 down.
GRect Brush::GetSegmentRect(const GPoint& from, const GPoint& to, Effect* effect)
{
    EnsureTip();
    const BrushLimits limits(params);
    const int side = params.tipSide;
    const int half = side / 2;
    int margin = limits.dotRadius + limits.orbitRadius + 1;
    // An orbit's radius may pass its bound by one step before it turns, orbitSpeedGrow / 32
    // pixels, and the shift of a negative offset rounds away from the centre.
    if (limits.orbitsOn)
        margin += (limits.orbitSpeedGrow + 31) / 32;
    const int border = effect ? std::max(effect->GetExtraBorder(), 0) : 0;
    return GRect(std::min(from.x, to.x) - half - margin - border, std::min(from.y, to.y) - half - margin - border,
                 std::max(from.x, to.x) - half + side + margin + border,
                 std::max(from.y, to.y) - half + side + margin + border);
}

// Narrows NextOrbit's result to int, clamping far-out places instead of wrapping them. It turns
// the same orbits and moves the same index as painting does, so a call uses up one position.
bool Brush::NextOrbitPosition(int& x, int& y, int cx, int cy)
{
    std::int64_t ox = 0, oy = 0;
    const bool more = NextOrbit(ox, oy, cx, cy, BrushLimits(params));
    x = static_cast<int>(std::clamp<std::int64_t>(ox, INT32_MIN, INT32_MAX));
    y = static_cast<int>(std::clamp<std::int64_t>(oy, INT32_MIN, INT32_MAX));
    return more;
}

// Answers the present orbit's place, then turns and grows that orbit and moves on to the next. The
// result says whether the place is to be painted: with orbitNum 3 the index becomes 1, 2, 3 and
// then 4, so three calls answer true and the fourth ends the loop. orbitIndex has to be 0 before a
// dab's first call.
bool Brush::NextOrbit(std::int64_t& x, std::int64_t& y, std::int64_t cx, std::int64_t cy, const BrushLimits& limits)
{
    // The index never passes 100 (orbitNum is limited to it), the table's last entry.
    Orbit& orbit = orbits[std::min(orbitIndex, 100)];
    const double angle = orbit.angle * std::numbers::pi / 180;
    // The radius is in 1/32 pixel, so >> 5 gives pixels. Angle 0 lies straight below the centre,
    // since sine drives x and cosine y.
    x = cx + (static_cast<std::int64_t>(std::sin(angle) * orbit.radius) >> 5);
    y = cy + (static_cast<std::int64_t>(orbit.radius * std::cos(angle)) >> 5);
    // Whole turns are dropped so that the angle never overflows in a long stroke.
    orbit.angle = (orbit.angle + limits.orbitRotSpeed) % 360;
    // The radius swings between its bound and the bound less the variance. Radius 10 with
    // orbitGrowAm 50 has a variance of 10 * 50 * 32 / 100 = 160, so it runs between about 160 and
    // 320, or 5 and 10 pixels.
    const int stepGrow = orbit.growing ? limits.orbitSpeedGrow : -limits.orbitSpeedGrow;
    const int variance = limits.orbitRadius != 0 && limits.orbitGrowAm != 0
                             ? limits.orbitRadius * limits.orbitGrowAm * 32 / 100
                             : 0;
    orbit.radius += stepGrow;
    if (stepGrow <= 0 && orbit.radius < limits.orbitRadius * 32 - variance)
        orbit.growing = true;
    if (stepGrow > 0 && orbit.radius > limits.orbitRadius * 32)
        orbit.growing = false;
    orbitIndex = std::min(orbitIndex + 1, 101);
    return orbitIndex <= limits.orbitNum && limits.orbitsOn;
}

// Picks a dot's offset: a distance of 0 to dotRadius, then an angle in whole degrees. The number
// of random draws depends on dotRadius alone (none for 0, one for -1, otherwise two), and changing
// their order would change seeded strokes.
void Brush::Scatter(const BrushLimits& limits, int& dx, int& dy)
{
    if (limits.dotRadius == 0) {
        dx = dy = 0;
        return;
    }
    const int r = limits.dotRadius == -1 ? 0 : random.Next() % (limits.dotRadius + 1);
    const double alpha = (random.Next() % 360) * std::numbers::pi / 180;
    dx = static_cast<int>(std::sin(alpha) * r);
    dy = static_cast<int>(r * std::cos(alpha));
}

// With all three maxima at 0 the colour is strokeColor, which pick-up may have changed. Otherwise
// hue, saturation and brightness wander within a band around the host's foreground and strokeColor
// is left out. A call moves the wander on, so PaintDab asks once per dab.
GColor Brush::GetDabColor()
{
    const BrushLimits limits(params);
    if (limits.dotHueMax == 0 && limits.dotSatMax == 0 && limits.dotBrightMax == 0)
        return strokeColor;
    const GColor fore = HostForegroundColor();
    float h0 = 0.0f, s0 = 0.0f, v0 = 0.0f;
    RgbToHsv((fore.red >> 8) / 255.0f, (fore.green >> 8) / 255.0f, (fore.blue >> 8) / 255.0f, h0, s0, v0);
    // A maximum of 51 is 51 * 360 / 255 = 72 degrees to either side. The band is cut at 0 and 360
    // rather than wrapped round the colour circle.
    const float hueRange = limits.dotHueMax * 360.0f / 255.0f;
    const float satRange = limits.dotSatMax / 255.0f;
    const float brightRange = limits.dotBrightMax / 255.0f;
    struct Wander {
        float& value;
        bool& rising;
        float low, high, speed;
        int range;      // the random step's range in units of the field
        float unit;     // one unit of the field in the value's scale
    };
    Wander wanders[3] = {
        {dotHueNow, hueRising, std::max(h0 - hueRange, 0.0f), std::min(h0 + hueRange, 360.0f), limits.dotHue * 0.1f,
         limits.dotHueMax, 360.0f / 255.0f},
        {dotSatNow, satRising, std::max(s0 - satRange, 0.0f), std::min(s0 + satRange, 1.0f), limits.dotSat * 0.002f,
         limits.dotSatMax, 1.0f / 255.0f},
        {dotBrightNow, brightRising, std::max(v0 - brightRange, 0.0f), std::min(v0 + brightRange, 1.0f),
         limits.dotBright * 0.002f, limits.dotBrightMax, 1.0f / 255.0f},
    };
    for (Wander& wander : wanders) {
        // Linear mode moves by a fixed step and turns round at the band's ends; dotHue 50 is a
        // step of 5 degrees. The rising flags start false, so a stroke's first step goes down.
        if (limits.dotLinear) {
            if (wander.speed == 0.0f)
                continue;
            wander.value += wander.rising ? wander.speed : -wander.speed;
            if (wander.value > wander.high) {
                wander.value = wander.high;
                wander.rising = false;
            } else if (wander.value < wander.low) {
                wander.value = wander.low;
                wander.rising = true;
            }
        } else {
            // A range of 0 gives % 1 and so a step of 0, not a division by zero. Two random
            // numbers are used up either way.
            const float d = static_cast<float>(random.Next() % (wander.range + 1)) * wander.unit;
            if (random.Next() % 2 != 0)
                wander.value = std::min(wander.value + d, wander.high);
            else
                wander.value = std::max(wander.value - d, wander.low);
        }
    }
    float r = 0.0f, g = 0.0f, b = 0.0f;
    HsvToRgb(dotHueNow, dotSatNow, dotBrightNow, r, g, b);
    const auto pack = [](float c) { return static_cast<std::uint8_t>(std::clamp(c * 255.0f, 0.0f, 255.0f)); };
    return GColor(pack(r), pack(g), pack(b), 0);
}

// --- dabs

// Where a segment's dabs go, fetched once per segment.
struct BrushDabTarget {
    // Bounds the settings once for the segment. PaintSegment fills in the maps and sizes, PaintDab
    // the colour and weight tables before it paints dots.
    BrushDabTarget(const BrushParams& params) : limits(params) {}

    BrushLimits limits;
    // 0 paints, 1 erases, 2 adds to the selection, 3 takes away from it.
    int mode = 0;
    bool paintColor = false;
    // The area dabs may write: the layer's size, within every map written or read.
    int width = 0;
    int height = 0;
    // The coverage channel (Paint, Erase) or the picture's selection (selection modes).
    Selection* channel = nullptr;
    std::uint8_t* cover = nullptr;
    std::size_t coverStride = 0;
    // The colour map and, for Erase, the source map (rows of width pixels each).
    std::uint32_t* colour = nullptr;
    const std::uint32_t* source = nullptr;
    std::size_t colourStride = 0;
    // The selection limit of the background: rows of limitWidth samples, limitHeight rows.
    const std::uint8_t* limit = nullptr;
    std::size_t limitWidth = 0;
    int limitHeight = 0;

    // The dab's colour and weights by tip value (for the dab's intensity).
    std::uint8_t color[3] = {0, 0, 0};
    // coverWeight is t * level / 255; colourWeight also carries the strength that smearing leaves.
    // Both are filled anew for a dab, as the intensity fades.
    std::uint8_t coverWeight[256] = {};
    std::uint8_t colourWeight[256] = {};
    int strength = 255;
    bool pickUp = false;
    // Pick-up totals: the colour weights, then weighted blue, green and red.
    std::int64_t sums[4] = {0, 0, 0, 0};

    // The box of the samples raised to non-zero, and the box of every dab touched.
    GRect raised;
    GRect touched;

    // Grows a box to take in another. An empty rectangle is ignored, and an empty box is replaced
    // rather than joined, since joining would pull in its meaningless corner.
    void Note(GRect& box, int left, int top, int right, int bottom)
    {
        if (left >= right || top >= bottom)
            return;
        if (box.IsEmpty())
            box = GRect(left, top, right, bottom);
        else
            box = GRect(std::min<int>(box.left, left), std::min<int>(box.top, top), std::max<int>(box.right, right),
                        std::max<int>(box.bottom, bottom));
    }

    // Beyond the selection's area the answer is 0, so nothing is painted there. Converting a
    // negative x gives a huge number that fails the width test too; y has to be non-negative.
    std::uint8_t LimitAt(int x, int y) const
    {
        if (static_cast<std::size_t>(x) >= limitWidth || y >= limitHeight)
            return 0;
        return limit[static_cast<std::size_t>(y) * limitWidth + static_cast<std::size_t>(x)];
    }
};

// Stamps dabs along the line between the two points, which are where the tip's top left pixel
// lands, not its middle. It answers true on every path, also when the mode is unknown or there is
// nothing to paint on.
bool Brush::PaintSegment(Layer& layer, int x0, int y0, int x1, int y1, int mode, bool paintColor)
{
    EnsureTip();
    if (mode < 0 || mode > 3)
        return true;
    BrushDabTarget target(params);
    target.mode = mode;
    target.paintColor = paintColor && mode <= 1;
    target.width = layer.GetWidth();
    target.height = layer.GetHeight();
    // Shrinks the writable area to a map's size, so one clip against width and height covers the
    // colour maps and the channel. The selection limit is not among them; it has its own bounds
    // test.
    const auto within = [&target](const GSize& size) {
        target.width = std::min(target.width, size.cx);
        target.height = std::min(target.height, size.cy);
    };
    if (mode <= 1) {
        target.channel = layer.GetMaskChannel(false);
        if (target.paintColor) {
            PixMapARGB32* work = layer.GetWorkPixMap(false);
            // Erasing moves the work colour back toward the source map. Without a work map, or a
            // source when erasing, the colour is left alone and the coverage still changes.
            const PixMapARGB32* source = mode == 1 ? layer.GetPixMap(true) : nullptr;
            if (!work || (mode == 1 && !source))
                target.paintColor = false;
            else {
                target.colour = work->GetBits();
                target.colourStride = static_cast<std::size_t>(work->GetWidth());
                within(work->GetSize());
                if (source) {
                    // The source map has the work map's size while an effect is attached.
                    if (source->GetWidth() != work->GetWidth())
                        target.paintColor = false;
                    else {
                        target.source = source->GetBits();
                        within(source->GetSize());
                    }
                }
            }
        }
        Picture* picture = layer.GetPicture();
        // The selection confines painting on layer 0 alone. An empty selection sets no limit,
        // rather than shutting out the whole layer.
        if (picture && layer.GetIndex() == 0) {
            const Selection* selection = picture->GetSelection(false);
            if (selection && !selection->IsEmpty()) {
                target.limit = selection->GetBits();
                target.limitWidth = static_cast<std::size_t>(selection->GetWidth());
                target.limitHeight = selection->GetHeight();
            }
        }
    } else {
        Picture* picture = layer.GetPicture();
        target.channel = picture ? picture->GetSelection(false) : nullptr;
    }
    if (!target.channel)
        return true;
    within(target.channel->GetSize());
    target.cover = target.channel->GetBits();
    target.coverStride = static_cast<std::size_t>(target.channel->GetWidth());
    if (target.width <= 0 || target.height <= 0 || !target.cover)
        return true;

    // The walk: one pixel at a time along the major axis, the other coordinate in 16.16 fixed
    // point, all in 64 bits so that far-out coordinates neither overflow nor wrap.
    const std::int64_t spacing =
        static_cast<std::int64_t>(target.limits.step) * static_cast<std::int64_t>(params.tipSide) / 100;
    // step is a percentage of the tip's side: 25 with a side of 40 gives 10 pixels, so 100 is the
    // square to reach. A spacing of 0 sets a dab on each pixel walked.
    const std::int64_t spacing2 = spacing * spacing;
    // Sets a dab unless the last one is nearer than the spacing. The dab itself stores lastX and
    // lastY, so the distance runs on from one segment into the next and the spacing stays even
    // across joints.
    const auto visit = [&](std::int64_t x, std::int64_t y) {
        if (!IsStrokeReset()) {
            const std::int64_t dx = x - lastX;
            const std::int64_t dy = y - lastY;
            if (dx * dx + dy * dy < spacing2)
                return;
        }
        if (mode <= 1)
            PaintDab(target, static_cast<int>(x), static_cast<int>(y));
        else
            PaintSelectionDab(target, static_cast<int>(x), static_cast<int>(y));
    };
    const std::int64_t dx = static_cast<std::int64_t>(x1) - x0;
    const std::int64_t dy = static_cast<std::int64_t>(y1) - y0;
    // A click without movement tries its one point; the branches below would divide by zero steps.
    if (dx == 0 && dy == 0) {
        visit(x0, y0);
    } else if (std::abs(dy) < std::abs(dx)) {
        // The end point is left for the next segment to start on. From (0, 0) to (4, 2) the slope
        // is 32768, and the points are (0, 0), (1, 0), (2, 1) and (3, 1).
        const std::int64_t steps = std::abs(dx);
        const std::int64_t along = dx > 0 ? 1 : -1;
        const std::int64_t slope = dy * 65536 / steps;
        std::int64_t minor = static_cast<std::int64_t>(y0) * 65536;
        for (std::int64_t k = 0; k < steps; ++k, minor += slope)
            visit(x0 + k * along, minor >> 16);
    } else {
        // Steep and exactly diagonal lines take the same walk with x and y exchanged.
        const std::int64_t steps = std::abs(dy);
        const std::int64_t along = dy > 0 ? 1 : -1;
        const std::int64_t slope = dx * 65536 / steps;
        std::int64_t minor = static_cast<std::int64_t>(x0) * 65536;
        for (std::int64_t k = 0; k < steps; ++k, minor += slope)
            visit(minor >> 16, y0 + k * along);
    }

    // The channel's bounds, once for the segment.
    if (mode == 0 || mode == 2)
        target.channel->RaiseBounds(target.raised);
    else
        target.channel->LowerBounds(target.touched);
    return true;
}

// Drags colour along by blending the pixels under the last dab's place into those under this one.
// It has to run before lastX and lastY move on, and needs an earlier dab. Coverage and alpha stay
// as they are.
void Brush::SmearDab(BrushDabTarget& target, int x, int y)
{
    const int side = params.tipSide;
    const int strength = target.limits.smear * 255 / 100;
    const std::int64_t fromX = lastX;
    const std::int64_t fromY = lastY;
    // Source and target lie in one map, so the walk goes against the movement, as an overlapping
    // copy does. Moving right, the rightmost pixel is written first, while its source to the left
    // is still unchanged.
    const int colStep = x < lastX ? 1 : -1;
    const int rowStep = y < lastY ? 1 : -1;
    for (int r = 0; r < side; ++r) {
        const int row = rowStep > 0 ? r : side - 1 - r;
        const std::int64_t py = static_cast<std::int64_t>(y) + row;
        if (py < 0 || py >= target.height)
            continue;
        // A source place off the map takes the nearest edge pixel.
        const std::int64_t sy = std::clamp<std::int64_t>(fromY + row, 0, target.height - 1);
        const std::uint8_t* tipRow = tip.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(side);
        std::uint32_t* dstRow = target.colour + static_cast<std::size_t>(py) * target.colourStride;
        const std::uint32_t* srcRow = target.colour + static_cast<std::size_t>(sy) * target.colourStride;
        for (int c = 0; c < side; ++c) {
            const int col = colStep > 0 ? c : side - 1 - c;
            const int t = tipRow[col];
            const std::int64_t px = static_cast<std::int64_t>(x) + col;
            if (t == 0 || px < 0 || px >= target.width)
                continue;
            // A full tip value at smear 50 gives 255 * 127 / 255 = 127, about half of the old
            // place's colour. The stroke's fading intensity does not enter here.
            int d = t * strength / 255;
            if (target.limit)
                d = d * target.LimitAt(static_cast<int>(px), static_cast<int>(py)) / 255;
            const std::int64_t sx = std::clamp<std::int64_t>(fromX + col, 0, target.width - 1);
            const std::uint32_t p = srcRow[sx];
            std::uint32_t& o = dstRow[px];
            std::uint32_t result = o & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const int pc = static_cast<int>((p >> shift) & 0xFF);
                const int oc = static_cast<int>((o >> shift) & 0xFF);
                // With + 255 before >> 8 both ends come out exact: d = 255 gives pc and d = 0
                // gives oc.
                result |= static_cast<std::uint32_t>((d * pc + (255 - d) * oc + 255) >> 8) << shift;
            }
            o = result;
        }
    }
}

// Paints one dab. The order matters: smearing needs the last dab's place, the weight tables need
// the intensity before it fades, and the pick-up needs the sums that PaintDots gathers.
void Brush::PaintDab(BrushDabTarget& target, int x, int y)
{
    const BrushLimits& limits = target.limits;
    const GColor dabColor = GetDabColor();
    target.color[0] = static_cast<std::uint8_t>(dabColor.blue >> 8);
    target.color[1] = static_cast<std::uint8_t>(dabColor.green >> 8);
    target.color[2] = static_cast<std::uint8_t>(dabColor.red >> 8);
    int strength = 255;
    // Smearing needs a stamp that stays in place, so scattered dots and orbits turn it off. What
    // smear takes is missing from the paint: smear 30 leaves a strength of 70 * 255 / 100 = 178.
    if (target.paintColor && limits.dotRadius <= 0 && !limits.orbitsOn) {
        strength = (100 - limits.smear) * 255 / 100;
        if (limits.smear > 0 && !IsStrokeReset())
            SmearDab(target, x, y);
    }
    lastX = x;
    lastY = y;
    orbitIndex = 0;

    const int level = intensity >> 8;
    target.strength = strength;
    // Tables by tip value replace divisions per pixel. At strength 255 and level 128 a tip value
    // of 128 gives 64 in both. The colour weight is rounded down twice, and BrushColourRowAvx2
    // does the same to end on equal bytes.
    for (int t = 0; t < 256; ++t) {
        target.coverWeight[t] = static_cast<std::uint8_t>(t * level / 255);
        target.colourWeight[t] = static_cast<std::uint8_t>((t * strength / 255) * level / 255);
    }
    target.pickUp = limits.change > 0 && target.mode == 0;
    std::fill(std::begin(target.sums), std::end(target.sums), 0);

    bool firstDot = true;
    // orbitsMiddle leaves the centre out, but just while orbits are on.
    if (!(limits.orbitsOn && limits.orbitsMiddle))
        PaintDots(target, x, y, firstDot);
    std::int64_t ox = 0, oy = 0;
    while (NextOrbit(ox, oy, x, y, limits))
        PaintDots(target, ox, oy, firstDot);

    // Below 256 the level is already 0, so the rest is dropped at once. The stroke then paints no
    // more dots until BeginStroke restores the intensity.
    if (intensity > 255)
        intensity = std::max(intensity - limits.fader, 0);
    else
        intensity = 0;

    if (target.pickUp) {
        const GColor foreground = HostForegroundColor();
        const int fore[3] = {foreground.blue >> 8, foreground.green >> 8, foreground.red >> 8};
        int picked[3];
        for (int c = 0; c < 3; ++c) {
            // Without any weight the dab's own colour stands in for the average, which avoids a
            // division by zero.
            const int average = target.sums[0] > 0 ? static_cast<int>(target.sums[c + 1] / target.sums[0]) : target.color[c];
            // change pulls the colour toward what lies on the canvas, hold back toward the
            // foreground. A channel of 200 over an average of 100 with change 50 becomes 150; hold
            // 20 with a foreground of 200 makes that 160.
            const int mixed = std::min((target.color[c] * (100 - limits.change) + limits.change * average) / 100, 255);
            picked[c] = std::min((mixed * (100 - limits.hold) + limits.hold * fore[c]) / 100, 255);
        }
        // Becomes the next dab's colour through GetDabColor, as long as no colour wander is set.
        strokeColor = GColor(static_cast<std::uint8_t>(picked[2]), static_cast<std::uint8_t>(picked[1]),
                             static_cast<std::uint8_t>(picked[0]), 0);
    }
}

namespace {

// t x level / 255 for t, level in 0..255: (x + 1 + (x >> 8)) >> 8 equals x / 255 for every product
// of two bytes, and keeps to 16 bits, so the loops below run on wide registers.
inline std::uint16_t BrushCoverWeight(std::uint8_t t, std::uint16_t level)
{
    // 200 * 100 = 20000 gives (20000 + 1 + 78) >> 8 = 78, as 20000 / 255 does. The largest sum is
    // 65025 + 1 + 254 = 65280, which still fits 16 bits.
    const std::uint16_t x = static_cast<std::uint16_t>(t * level);
    return static_cast<std::uint16_t>((x + 1 + (x >> 8)) >> 8);
}

// The weights of 16 (32) tip values at once, in 16-bit lanes: (x + 1 + (x >> 8)) >> 8 of x = t level.
#if defined(__x86_64__) || defined(__i386__)
inline __m128i BrushWeights128(__m128i t, __m128i level)
{
    // Interleaving with zero widens the bytes to 16 bits. The weights stay within 255, so the
    // final pack cuts nothing off.
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), level);
    __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), level);
    lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(lo, one), _mm_srli_epi16(lo, 8)), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi, one), _mm_srli_epi16(hi, 8)), 8);
    return _mm_packus_epi16(lo, hi);
}

__attribute__((target("avx2"))) inline __m256i BrushWeights256(__m256i t, __m256i level)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi16(1);
    __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(t, zero), level);
    __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(t, zero), level);
    lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(lo, one), _mm256_srli_epi16(lo, 8)), 8);
    hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(hi, one), _mm256_srli_epi16(hi, 8)), 8);
    // The lane-wise unpack and pack keep every byte in its place.
    return _mm256_packus_epi16(lo, hi);
}

// Coverage only, without a selection limit, along a row: v := min(255, v + b) or max(0, v - b).
// Each byte's result depends only on its own old value, so a row that is not a whole number of
// registers ends with one register over its last bytes, computed from the old values before the
// loop stores anything and stored after it.
__attribute__((target("avx2"))) inline __m256i BrushCoverStepAvx2(const std::uint8_t* cover, const std::uint8_t* tipRow,
                                                                   int i, std::uint16_t level, bool erase)
{
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tipRow + i));
    // At level 255 the weight is the tip value itself, so the multiplication is left out.
    const __m256i b = level == 255 ? t : BrushWeights256(t, _mm256_set1_epi16(static_cast<short>(level)));
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cover + i));
    return erase ? _mm256_subs_epu8(v, b) : _mm256_adds_epu8(v, b);
}

// Needs n of at least 32, as the last register starts at n - 32. For n = 40 the loop stores bytes
// 0..31 and the last register 8..39; had it been read after the loop, bytes 8..31 would take the
// weight twice.
__attribute__((target("avx2"))) void BrushCoverRowAvx2(std::uint8_t* cover, const std::uint8_t* tipRow, int n,
                                                       std::uint16_t level, bool erase)
{
    const __m256i last = BrushCoverStepAvx2(cover, tipRow, n - 32, level, erase);
    for (int i = 0; i + 32 < n; i += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cover + i), BrushCoverStepAvx2(cover, tipRow, i, level, erase));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(cover + n - 32), last);
}

// The same scheme with registers of 16 bytes, so n has to be at least 16. A row of exactly 16
// skips the loop and is done by the last store.
void BrushCoverRowSse2(std::uint8_t* cover, const std::uint8_t* tipRow, int n, std::uint16_t level, bool erase)
{
    const __m128i lv = _mm_set1_epi16(static_cast<short>(level));
    const auto step = [&](int i) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tipRow + i));
        const __m128i b = level == 255 ? t : BrushWeights128(t, lv);
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cover + i));
        return erase ? _mm_subs_epu8(v, b) : _mm_adds_epu8(v, b);
    };
    const __m128i last = step(n - 16);
    for (int i = 0; i + 16 < n; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cover + i), step(i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cover + n - 16), last);
}
#endif

// Whether the processor has AVX2, asked once.
bool BrushHaveAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

// Chooses the widest form that the row can fill; the three agree byte for byte, so the choice does
// not show in the picture. With AVX2, rows of 16 to 31 still go to the 16-byte form, and shorter
// ones to the plain loop.
inline void BrushCoverRow(std::uint8_t* cover, const std::uint8_t* tipRow, int n, std::uint16_t level, bool erase,
                          bool avx2)
{
#if defined(__x86_64__) || defined(__i386__)
    if (avx2 && n >= 32) {
        BrushCoverRowAvx2(cover, tipRow, n, level, erase);
        return;
    }
    if (n >= 16) {
        BrushCoverRowSse2(cover, tipRow, n, level, erase);
        return;
    }
#endif
    (void)avx2;
    for (int i = 0; i < n; ++i) {
        const int b = BrushCoverWeight(tipRow[i], level);
        cover[i] = static_cast<std::uint8_t>(erase ? std::max(cover[i] - b, 0) : std::min(cover[i] + b, 255));
    }
}

#if defined(__x86_64__) || defined(__i386__)
// x / 255 in 16-bit lanes for x up to 255 x 255.
__attribute__((target("avx2"))) inline __m128i BrushDiv255(__m128i x)
{
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// Each of four pixels' 16-bit weights (lanes 0..3 of w) in the four lanes of its channels.
__attribute__((target("avx2"))) inline __m256i BrushSpreadWeights(__m128i w)
{
    // Doubling twice turns w0 w1 w2 w3 into w0 four times, w1 four times and so on, one copy for
    // each of a pixel's channels.
    const __m128i pairs = _mm_unpacklo_epi16(w, w);
    return _mm256_set_m128i(_mm_unpackhi_epi32(pairs, pairs), _mm_unpacklo_epi32(pairs, pairs));
}

// One channel step of four pixels in 16-bit lanes: (w g + (255 - w) o + 255) >> 8, written as
// (255 o + w (g - o) + 255) >> 8, whose value stays within 16 bits (the products wrap and the sum
// comes back); where w > 0 and nothing changed, one step toward g. The alpha lanes take
// min(255, o + b).
__attribute__((target("avx2"))) inline __m256i BrushBlendQuad(__m256i o, __m256i g, __m256i w, __m256i b)
{
    const __m256i c255 = _mm256_set1_epi16(255);
    const __m256i x = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(o, c255), _mm256_mullo_epi16(w, _mm256_sub_epi16(g, o))), c255);
    __m256i n = _mm256_srli_epi16(x, 8);
    const __m256i same = _mm256_and_si256(_mm256_cmpeq_epi16(n, o), _mm256_cmpgt_epi16(w, _mm256_setzero_si256()));
    // A comparison gives -1 where it holds, so subtracting it adds 1 and adding it takes 1 away.
    // Where g equals o neither holds and the value stays.
    n = _mm256_sub_epi16(n, _mm256_and_si256(same, _mm256_cmpgt_epi16(g, o)));
    n = _mm256_add_epi16(n, _mm256_and_si256(same, _mm256_cmpgt_epi16(o, g)));
    const __m256i alpha = _mm256_min_epi16(_mm256_add_epi16(o, b), c255);
    // Mask 0x88 takes lanes 3 and 7 of each half from alpha, the top byte of a pixel; the other
    // lanes keep the blended colour.
    return _mm256_blend_epi16(n, alpha, 0x88);
}

// Paint or Erase with colour and no selection limit, eight pixels at a time: the coverage, then
// each pixel's colour toward its aim (the source row, or the constant colour). Answers how many
// pixels it did (a multiple of eight); the caller does the rest.
__attribute__((target("avx2"))) int BrushColourRowAvx2(std::uint8_t* cover, std::uint32_t* colour,
                                                       const std::uint32_t* source, std::uint32_t constant,
                                                       const std::uint8_t* tipRow, int n, int strength, int level,
                                                       bool erase)
{
    const __m128i lv = _mm_set1_epi16(static_cast<short>(level));
    const __m128i sv = _mm_set1_epi16(static_cast<short>(strength));
    const __m256i fixedAim = _mm256_cvtepu8_epi16(_mm_set1_epi32(static_cast<int>(constant)));
    int i = 0;
    // Stops at the last whole group of eight, so 21 pixels give 16 and the caller's loop does 5.
    for (; i + 8 <= n; i += 8) {
        const __m128i t = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(tipRow + i)));
        const __m128i b = BrushDiv255(_mm_mullo_epi16(t, lv));
        const __m128i w = BrushDiv255(_mm_mullo_epi16(BrushDiv255(_mm_mullo_epi16(t, sv)), lv));
        const __m128i bytes = _mm_packus_epi16(b, b);
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cover + i));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cover + i), erase ? _mm_subs_epu8(v, bytes) : _mm_adds_epu8(v, bytes));

        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colour + i));
        const __m256i oLow = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(pixels));
        const __m256i oHigh = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(pixels, 1));
        __m256i gLow = fixedAim, gHigh = fixedAim;
        if (source) {
            const __m256i aims = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
            gLow = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(aims));
            gHigh = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(aims, 1));
        }
        const __m256i low = BrushBlendQuad(oLow, gLow, BrushSpreadWeights(w), BrushSpreadWeights(b));
        const __m256i high = BrushBlendQuad(oHigh, gHigh, BrushSpreadWeights(_mm_unpackhi_epi64(w, w)),
                                            BrushSpreadWeights(_mm_unpackhi_epi64(b, b)));
        // The lane-wise pack interleaves pairs of pixels; the permutation puts them in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(colour + i),
                            _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8));
    }
    return i;
}
#endif

} // namespace

// Stamps limits.dots copies of the tip, each scattered from (x, y). Coverage alone goes through
// BrushCoverRow; colour without a limit goes eight pixels at a time where it can; the rest runs
// through the pixel loop at the end. All of these paths have to keep the touched and raised boxes
// right, as the channel's bounds are set from them.
void Brush::PaintDots(BrushDabTarget& target, std::int64_t x, std::int64_t y, bool& firstDot)
{
    const int side = params.tipSide;
    const bool erase = target.mode == 1;
    const int level = intensity >> 8;
    const bool anyWeight = level > 0;
    // The coverage alone, unlimited: whole rows at once. A tip value raises a sample to non-zero
    // when t x level reaches 255.
    const bool coverOnly = !target.paintColor && !target.limit;
    // Rounded up: at level 128 it is (255 + 127) / 128 = 2, since 2 * 128 reaches 255 and 128 does
    // not. 256 is beyond a byte, so nothing raises without weight.
    const int raisingValue = anyWeight ? (255 + level - 1) / level : 256;
    const bool avx2 = BrushHaveAvx2();
    for (int dot = 0; dot < target.limits.dots; ++dot) {
        int dx = 0, dy = 0;
        // Drawn even when the dab has no weight left, so a seeded stroke uses the same random
        // numbers however far it has faded.
        Scatter(target.limits, dx, dy);
        const bool sums = target.pickUp && target.paintColor && firstDot;
        firstDot = false;
        if (!anyWeight)
            continue;
        const std::int64_t ox = x + dx;
        const std::int64_t oy = y + dy;
        // Clips the tip to the writable area, in tip coordinates. With a side of 10, oy = -3
        // starts the rows at 3, and height 100 with oy = 95 ends them at 5. Past this point the
        // casts to size_t cannot meet a negative number.
        const int rowFrom = static_cast<int>(std::clamp<std::int64_t>(-oy, 0, side));
        const int rowTo = static_cast<int>(std::clamp<std::int64_t>(target.height - oy, 0, side));
        const int colFrom = static_cast<int>(std::clamp<std::int64_t>(-ox, 0, side));
        const int colTo = static_cast<int>(std::clamp<std::int64_t>(target.width - ox, 0, side));
        if (rowFrom >= rowTo || colFrom >= colTo)
            continue;
        target.Note(target.touched, static_cast<int>(ox + colFrom), static_cast<int>(oy + rowFrom),
                    static_cast<int>(ox + colTo), static_cast<int>(oy + rowTo));
        if (coverOnly) {
            // Tip spans start and end on non-zero values, which at full intensity all raise.
            int left = colTo, right = colFrom, top = -1, bottom = -1;
            for (int row = rowFrom; row < rowTo; ++row) {
                const int from = std::max(colFrom, tipSpans[2 * static_cast<std::size_t>(row)]);
                const int to = std::min(colTo, tipSpans[2 * static_cast<std::size_t>(row) + 1]);
                if (from >= to)
                    continue;
                const std::uint8_t* tipRow = tip.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(side);
                std::uint8_t* cover = target.cover + static_cast<std::size_t>(oy + row) * target.coverStride +
                                      static_cast<std::size_t>(ox + from);
                BrushCoverRow(cover, tipRow + from, to - from, static_cast<std::uint16_t>(level), erase, avx2);
                if (erase)
                    continue;
                int first = from, end = to;
                // At a faded level the span's outer values may round to a weight of 0, so the ends
                // move in to the first and last value that raises.
                if (level < 255) {
                    while (first < end && tipRow[first] < raisingValue)
                        ++first;
                    while (end > first && tipRow[end - 1] < raisingValue)
                        --end;
                    if (first == end)
                        continue;
                }
                left = std::min(left, first);
                right = std::max(right, end);
                if (top < 0)
                    top = row;
                bottom = row + 1;
            }
            if (top >= 0)
                target.Note(target.raised, static_cast<int>(ox + left), static_cast<int>(oy + top),
                            static_cast<int>(ox + right), static_cast<int>(oy + bottom));
            continue;
        }
        for (int row = rowFrom; row < rowTo; ++row) {
            const int from = std::max(colFrom, tipSpans[2 * static_cast<std::size_t>(row)]);
            const int to = std::min(colTo, tipSpans[2 * static_cast<std::size_t>(row) + 1]);
            if (from >= to)
                continue;
            const std::size_t py = static_cast<std::size_t>(oy + row);
            const std::uint8_t* tipRow = tip.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(side);
            // Rows start at the layer's column 0; the tip's column col lies at ox + col.
            std::uint8_t* coverRow = target.cover + py * target.coverStride;
            const std::uint8_t* limitRow = nullptr;
            if (target.limit) {
                // Rows below the selection have no limit row; limitEnd is then 0, so the pixel
                // loop takes 0 for them and paints nothing.
                limitRow = py < static_cast<std::size_t>(target.limitHeight) ? target.limit + py * target.limitWidth : nullptr;
            }
            const std::size_t limitEnd = limitRow ? target.limitWidth : 0;
            int raisedFrom = -1, raisedTo = -1;
            std::uint32_t* colourRow = target.paintColor ? target.colour + py * target.colourStride : nullptr;
            const std::uint32_t* sourceRow = target.source ? target.source + py * target.colourStride : nullptr;
            int start = from;
#if defined(__x86_64__) || defined(__i386__)
            // The wide form cannot apply a limit or gather the pick-up sums, so those rows stay
            // with the pixel loop. Otherwise start moves past the pixels done and the loop
            // finishes the remainder.
            if (avx2 && colourRow && !target.limit && !sums) {
                const std::size_t at = static_cast<std::size_t>(ox + from);
                const std::uint32_t constant = static_cast<std::uint32_t>(target.color[0]) |
                                               static_cast<std::uint32_t>(target.color[1]) << 8 |
                                               static_cast<std::uint32_t>(target.color[2]) << 16;
                start += BrushColourRowAvx2(coverRow + at, colourRow + at, sourceRow ? sourceRow + at : nullptr,
                                            constant, tipRow + from, to - from, target.strength, level, erase);
            }
#endif
            if (!erase && !target.limit) {
                // Unlimited, a sample is raised to non-zero exactly where t x level reaches 255.
                int first = from, end = to;
                // Taken over the whole span, because the wide form may have done part of the row
                // without reporting what it raised.
                while (first < end && tipRow[first] < raisingValue)
                    ++first;
                while (end > first && tipRow[end - 1] < raisingValue)
                    --end;
                if (first < end) {
                    raisedFrom = first;
                    raisedTo = end;
                }
            }
            for (int col = start; col < to; ++col) {
                const std::size_t x = static_cast<std::size_t>(ox + col);
                const int t = tipRow[col];
                int b = target.coverWeight[t];
                int w = target.colourWeight[t];
                if (target.limit) {
                    // A half-selected sample halves both weights: s = 128 turns 200 into 100.
                    const int s = x < limitEnd ? limitRow[x] : 0;
                    b = b * s / 255;
                    w = w * s / 255;
                }
                const int v = coverRow[x];
                if (erase) {
                    coverRow[x] = static_cast<std::uint8_t>(std::max(v - b, 0));
                } else {
                    coverRow[x] = static_cast<std::uint8_t>(std::min(v + b, 255));
                    // Under a limit the raised range cannot be told from the tip alone, so it
                    // grows pixel by pixel.
                    if (b > 0 && target.limit) {
                        if (raisedFrom < 0)
                            raisedFrom = col;
                        raisedTo = col + 1;
                    }
                }
                if (!colourRow)
                    continue;
                const std::uint32_t old = colourRow[x];
                const std::uint32_t aim = sourceRow ? sourceRow[x]
                                                    : (static_cast<std::uint32_t>(target.color[0]) |
                                                       static_cast<std::uint32_t>(target.color[1]) << 8 |
                                                       static_cast<std::uint32_t>(target.color[2]) << 16);
                std::uint32_t result = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int o = static_cast<int>((old >> shift) & 0xFF);
                    const int g = static_cast<int>((aim >> shift) & 0xFF);
                    int n = (w * g + (255 - w) * o + 255) >> 8;
                    // Rounding down could stall a weak blend for good. From 100 toward 110 with w
                    // = 10 the formula gives 25855 >> 8 = 100, and the extra step makes it 101, so
                    // repeated dabs do arrive.
                    if (w > 0 && n == o)
                        n += (g > o) - (g < o);
                    result |= static_cast<std::uint32_t>(n) << shift;
                }
                // Alpha grows by the coverage weight b, not w, so smear does not thin it.
                const int alpha = std::min(static_cast<int>(old >> 24) + b, 255);
                result |= static_cast<std::uint32_t>(alpha) << 24;
                colourRow[x] = result;
                if (sums) {
                    // Taken after blending, so the pick-up sees the dab's own paint mixed with
                    // what was there.
                    target.sums[0] += w;
                    target.sums[1] += static_cast<std::int64_t>(w) * (result & 0xFF);
                    target.sums[2] += static_cast<std::int64_t>(w) * ((result >> 8) & 0xFF);
                    target.sums[3] += static_cast<std::int64_t>(w) * ((result >> 16) & 0xFF);
                }
            }
            if (raisedFrom >= 0)
                target.Note(target.raised, static_cast<int>(ox + raisedFrom), static_cast<int>(py),
                            static_cast<int>(ox + raisedTo), static_cast<int>(py + 1));
        }
    }
}

// Adds the tip to the selection (mode 2) or takes it away (mode 3), with the scatter and orbits of
// a painted dab. Intensity, fader, smear and colour play no part: the tip's bytes go in at full
// value.
void Brush::PaintSelectionDab(BrushDabTarget& target, int x, int y)
{
    const BrushLimits& limits = target.limits;
    lastX = x;
    lastY = y;
    orbitIndex = 0;
    const bool add = target.mode == 2;
    const int side = params.tipSide;
    const auto paintAt = [&](std::int64_t px, std::int64_t py) {
        for (int dot = 0; dot < limits.dots; ++dot) {
            int dx = 0, dy = 0;
            Scatter(limits, dx, dy);
            const std::int64_t ox = px + dx;
            const std::int64_t oy = py + dy;
            const int rowFrom = static_cast<int>(std::clamp<std::int64_t>(-oy, 0, side));
            const int rowTo = static_cast<int>(std::clamp<std::int64_t>(target.height - oy, 0, side));
            const int colFrom = static_cast<int>(std::clamp<std::int64_t>(-ox, 0, side));
            const int colTo = static_cast<int>(std::clamp<std::int64_t>(target.width - ox, 0, side));
            if (rowFrom >= rowTo || colFrom >= colTo)
                continue;
            target.Note(target.touched, static_cast<int>(ox + colFrom), static_cast<int>(oy + rowFrom),
                        static_cast<int>(ox + colTo), static_cast<int>(oy + rowTo));
            for (int row = rowFrom; row < rowTo; ++row) {
                // Joins the clip with the row's span, so the loops below neither leave the map nor
                // visit the zero values at the row's ends.
                const int from = std::max(colFrom, tipSpans[2 * static_cast<std::size_t>(row)]);
                const int to = std::min(colTo, tipSpans[2 * static_cast<std::size_t>(row) + 1]);
                if (from >= to)
                    continue;
                const std::uint8_t* tipRow = tip.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(side);
                // The tip's columns from..to land on the mask's columns first...first + (to - from).
                const std::size_t first = static_cast<std::size_t>(ox + from);
                std::uint8_t* selRow = target.cover + static_cast<std::size_t>(oy + row) * target.coverStride + first;
                tipRow += from;
                const int count = to - from;
                if (add) {
                    for (int col = 0; col < count; ++col)
                        selRow[col] = static_cast<std::uint8_t>(std::min(selRow[col] + tipRow[col], 255));
                    // Tip spans start and end on non-zero values: the span is raised to non-zero.
                    target.Note(target.raised, static_cast<int>(ox + from), static_cast<int>(oy + row),
                                static_cast<int>(ox + to), static_cast<int>(oy + row + 1));
                } else {
                    for (int col = 0; col < count; ++col)
                        selRow[col] = static_cast<std::uint8_t>(std::max(selRow[col] - tipRow[col], 0));
                }
            }
        }
    };
    if (!(limits.orbitsOn && limits.orbitsMiddle))
        paintAt(x, y);
    std::int64_t ox = 0, oy = 0;
    while (NextOrbit(ox, oy, x, y, limits))
        paintAt(ox, oy);
}

// Draws the tip dark on white in 64 x 64 pixels. A larger tip is reduced by the whole number k and
// labelled with it; where several tip values share a pixel, the last one written stays.
void Brush::DrawPreview(TBitmap& bitmap) const
{
    EnsureTip();
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(64, 64);
    bitmap.SetTransparentColor(static_cast<TColor>(0xFF00FF));
    for (int row = 0; row < 64; ++row) {
        auto* line = static_cast<std::uint32_t*>(bitmap.ScanLine(row));
        if (line)
            std::fill(line, line + 64, 0x00FFFFFFu);
    }
    const int side = params.tipSide;
    // The smallest whole divisor that fits: a side of 64 gives 1, 65 gives 2 and 200 gives 4. For
    // 200 the offset is (256 - 200) / 2 = 28, so the picture fills pixels 7 to 56.
    const int k = (side - 1) / 64 + 1;
    const int offset = (k * 64 - side) / 2;
    for (int row = 0; row < side; ++row) {
        const int py = (row + offset) / k;
        auto* line = static_cast<std::uint32_t*>(bitmap.ScanLine(py));
        if (!line)
            continue;
        for (int col = 0; col < side; ++col) {
            const int px = (col + offset) / k;
            if (px < 0 || px >= 64)
                continue;
            const std::uint32_t grey = 255u - tip[static_cast<std::size_t>(row) * static_cast<std::size_t>(side) + col];
            line[px] = grey | grey << 8 | grey << 16;
        }
    }
    if (k > 1) {
        TCanvas* canvas = bitmap.Canvas();
        canvas->Font()->SetName("Arial");
        canvas->Font()->SetStyle(fsBold);
        canvas->Font()->SetSize(12);
        canvas->Font()->SetColor(clRed);
        canvas->Brush()->SetStyle(bsClear);
        GString label(k);
        label += "x";
        canvas->TextOut(46, 45, label.c_str());
    }
}

} // namespace LW

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif
