// Brush: the painting brush of every brush tool. It holds a block of 35 numeric parameters, a
// name, a grey-level tip mask and the state of the stroke being painted. From the parameters it
// derives a working tip (a scaled, flattened, softened and rotated copy of the tip mask) and paints
// strokes dab by dab into a layer: into the layer's paint coverage channel, optionally into its
// paint colour map, or into the picture's selection. Dabs can repeat as scattered dots and on
// orbits circling the pointer; a stroke's colour can wander in hue, saturation and brightness,
// pick up the colour under the brush and fade out.
//
// The block's fields are kept exactly as given (a template file round-trips unchanged); the brush
// computes with each field limited to a range where its arithmetic stays safe (see BrushLimits).
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "document/BrushStroke.h"
#include "libs/GCL/GColor.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GString.h"

class TBitmap;

namespace LW {

class Layer;

// What a dab changes.
enum class BrushPaintMode : int {
    Paint = 0,             // adds coverage (and colour)
    Erase = 1,             // removes coverage, restores colour from the layer's source pixels
    SelectionAdd = 2,      // raises the picture's selection
    SelectionSubtract = 3, // lowers the picture's selection
};

// The parameter block: 35 signed 32-bit fields in this order (140 bytes in a template file, each
// field little-endian). Fields named reserved* are stored and copied, never interpreted.
struct BrushParams {
    static constexpr int kFieldCount = 35;

    std::int32_t tipSide = 1;        // side of the working tip (derived; every rebuild sets it)
    std::int32_t pressure = 100;     // tip opacity in percent
    std::int32_t reserved8 = 0;
    std::int32_t spray = 0;          // flow rate; 0 off
    std::int32_t step = 1;           // dab spacing in percent of tipSide
    std::int32_t soft = 0;           // soft edge in percent
    std::int32_t flat = 0;           // vertical flattening in percent
    std::int32_t rotate = 0;         // tip rotation in degrees
    std::int32_t reserved32 = 0;
    std::int32_t hold = 0;           // percent by which a picked-up colour returns to the foreground
    std::int32_t change = 0;         // percent of the colour under the brush each dab picks up
    std::int32_t userTemplate = 0;   // 1 for a template the user saved
    std::int32_t size = 1;           // requested tip side; a record with 0 takes tipSide
    std::int32_t dots = 1;           // dots painted at each dab position
    std::int32_t reserved56 = 0;
    std::int32_t dotRadius = 0;      // scatter radius of the dots; 0 and -1 scatter nothing
    std::int32_t dotHue = 0;         // linear hue speed, tenths of a degree per dab
    std::int32_t dotSat = 0;         // linear saturation speed, 0.002 per dab per unit
    std::int32_t dotBright = 0;      // linear brightness speed, 0.002 per dab per unit
    std::int32_t dotLinear = 0;      // 1 sweep linearly, 0 wander at random
    std::int32_t reserved80 = 0;
    std::int32_t fader = 0;          // intensity lost per dab in 1/256 of full intensity
    std::int32_t smear = 0;          // smearing in percent
    std::int32_t dotHueMax = 0;      // hue range: value x 360 / 255 degrees around the foreground
    std::int32_t dotSatMax = 0;      // saturation range: value / 255
    std::int32_t dotBrightMax = 0;   // brightness range: value / 255
    std::int32_t reserved104 = 0;
    std::int32_t orbitsOn = 0;       // 1: dabs are also painted on orbits
    std::int32_t orbitNum = 0;       // number of orbits
    std::int32_t orbitRadius = 0;    // orbit radius in pixels
    std::int32_t orbitRotSpeed = 0;  // degrees each orbit advances per dab
    std::int32_t orbitsMiddle = 0;   // 1: the centre dab is left out while orbits are on
    std::int32_t orbitSpeedGrow = 0; // radius change per dab in 1/32 pixel
    std::int32_t orbitGrowAm = 0;    // radius variance in percent of orbitRadius
    std::int32_t maskSide = 1;       // side of the tip mask

    // Field i (0..34) in block order, for reading and writing records field by field.
    std::int32_t& Field(int i);
    std::int32_t Field(int i) const;
};

// The brush's source of random numbers: uniform non-negative integers of at least 15 bits. By
// default the C library's generator, never seeded by the brush; Seed switches to a private
// generator with that seed, so tests see reproducible scatter and colour wander.
class BrushRandom {
public:
    int Next();
    void Seed(std::uint32_t seed);
    // Back to the C library's generator.
    void Unseed() { seeded = false; }

private:
    bool seeded = false;
    std::minstd_rand engine;
};

// The block's values as the brush computes with them: each field limited to the range where its
// arithmetic stays safe, values with a meaning of their own (dotRadius -1, orbitNum 0) kept.
struct BrushLimits {
    int size = 1;           // 1..1024 (0 and below: 1)
    int pressure = 100;     // 0..100
    int step = 1;           // 1..5000
    int soft = 0;           // 0..100
    int flat = 0;           // 0..100 (100 and above all give a band of one row)
    int rotate = 0;         // as stored
    int hold = 0;           // 0..100
    int change = 0;         // 0..100
    int dots = 1;           // 0..100
    int dotRadius = 0;      // -1..100
    int dotHue = 0;         // 0..100
    int dotSat = 0;         // 0..100
    int dotBright = 0;      // 0..100
    bool dotLinear = false;
    int fader = 0;          // 0..0xFF00 (anything larger also ends a stroke after one dab)
    int smear = 0;          // 0..100
    int dotHueMax = 0;      // 0..255
    int dotSatMax = 0;      // 0..255
    int dotBrightMax = 0;   // 0..255
    bool orbitsOn = false;
    int orbitNum = 0;       // 0..100 (the orbit table has entries 0..100)
    int orbitRadius = 0;    // 0..100
    int orbitRotSpeed = 0;  // 0..100
    bool orbitsMiddle = false;
    int orbitSpeedGrow = 0; // 0..100
    int orbitGrowAm = 0;    // 0..100

    explicit BrushLimits(const BrushParams& params);
};

struct BrushDabTarget;

class Brush : public BrushBase {
public:
    // The largest tip and mask side the brush works with.
    static constexpr int kMaxSide = 1024;
    // The mark of "no dab painted yet" in the last dab position.
    static constexpr int kNoDab = 0x7FFFFF9B;
    // Full stroke intensity (255.0 with 8 fraction bits).
    static constexpr int kFullIntensity = 0xFF00;

    // Copies the block (a zero size takes tipSide), params.maskSide^2 bytes of tipMask (a side
    // outside 1..kMaxSide or a null mask gives a 1 x 1 empty mask) and the name (see SetName);
    // builds the working tip and resets the stroke. No changed callback.
    Brush(const BrushParams& params, const std::uint8_t* tipMask, const GString& name);
    // The same, but the working tip is built only when it is first needed (a tip of a large, soft
    // brush takes long to build): the templates read from a file are built so, since most of them
    // are never used. Until then tipSide is the block's own.
    struct DeferTip {};
    Brush(const BrushParams& params, const std::uint8_t* tipMask, const GString& name, DeferTip);
    ~Brush() override;
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;

    // A new brush of this block, tip mask and name; no stroke state, no callback.
    Brush* Clone() const;

    GString GetName() const;
    // Keeps the characters before the first "." (at most 63).
    void SetName(const GString& name);

    // The block in place.
    const BrushParams& GetParams() const { return params; }
    // Takes every field of the block but maskSide (which stays the tip mask's side); a zero size
    // takes tipSide; rebuilds the tip. Does not notify.
    void SetParams(const BrushParams& block);

    const std::uint8_t* GetTipMask() const { return tipMask.data(); }
    const std::uint8_t* GetTip() const
    {
        EnsureTip();
        return tip.data();
    }
    int GetTipSide() const
    {
        EnsureTip();
        return params.tipSide;
    }
    int GetMaskSide() const { return params.maskSide; }
    int GetTipWidth() const override { return GetTipSide(); }
    int GetTipHeight() const override { return GetTipSide(); }

    // Replaces the tip mask with a copy of n x n bytes (n outside 1..kMaxSide or null bytes: nothing
    // changes), sets maskSide and tipSide to n and rebuilds the tip. Does not notify.
    void SetTipMask(const std::uint8_t* bytes, int n);

    // Takes ownership of the callback (null for none), deleting the previous one.
    void SetChangedCallback(GFunctorBase1_void<Brush*>* callback);

    // One getter and setter per field. A setter with the value already held does nothing;
    // otherwise it stores the value, rebuilds the tip for size, pressure, soft, flat and rotate,
    // and calls the changed callback.
    int GetPressure() const { return params.pressure; }
    void SetPressure(int v);
    int GetSpray() const override { return params.spray; }
    void SetSpray(int v);
    int GetStep() const { return params.step; }
    void SetStep(int v);
    int GetSoft() const { return params.soft; }
    void SetSoft(int v);
    int GetFlat() const { return params.flat; }
    void SetFlat(int v);
    int GetRotate() const { return params.rotate; }
    void SetRotate(int v);
    int GetHold() const { return params.hold; }
    void SetHold(int v);
    int GetChange() const { return params.change; }
    void SetChange(int v);
    bool IsUserTemplate() const { return params.userTemplate != 0; }
    // Stores without notifying.
    void SetUserTemplate(bool v);
    int GetSize() const { return params.size; }
    void SetSize(int v);
    int GetDots() const { return params.dots; }
    void SetDots(int v);
    int GetDotRadius() const { return params.dotRadius; }
    void SetDotRadius(int v);
    int GetDotHue() const { return params.dotHue; }
    void SetDotHue(int v);
    int GetDotSat() const { return params.dotSat; }
    void SetDotSat(int v);
    int GetDotBright() const { return params.dotBright; }
    void SetDotBright(int v);
    bool IsDotLinear() const { return params.dotLinear != 0; }
    void SetDotLinear(bool v);
    int GetFader() const { return params.fader; }
    void SetFader(int v);
    int GetSmear() const { return params.smear; }
    void SetSmear(int v);
    int GetDotHueMax() const { return params.dotHueMax; }
    void SetDotHueMax(int v);
    int GetDotSatMax() const { return params.dotSatMax; }
    void SetDotSatMax(int v);
    int GetDotBrightMax() const { return params.dotBrightMax; }
    void SetDotBrightMax(int v);
    bool IsOrbitsOn() const { return params.orbitsOn != 0; }
    void SetOrbitsOn(bool v);
    int GetOrbitNum() const { return params.orbitNum; }
    void SetOrbitNum(int v);
    int GetOrbitRadius() const { return params.orbitRadius; }
    void SetOrbitRadius(int v);
    int GetOrbitRotSpeed() const { return params.orbitRotSpeed; }
    void SetOrbitRotSpeed(int v);
    bool IsOrbitsMiddle() const { return params.orbitsMiddle != 0; }
    void SetOrbitsMiddle(bool v);
    int GetOrbitSpeedGrow() const { return params.orbitSpeedGrow; }
    void SetOrbitSpeedGrow(int v);
    int GetOrbitGrowAm() const { return params.orbitGrowAm; }
    void SetOrbitGrowAm(int v);

    // Derives the working tip from the tip mask and the block.
    void RebuildTip();
    // Builds the working tip of a brush made with DeferTip, once.
    void EnsureTip() const
    {
        if (tipDeferred)
            const_cast<Brush*>(this)->RebuildTip();
    }

    // BrushBase.
    void BeginStroke() override;
    void ResetStroke() override;
    bool IsStrokeReset() const override;
    GRect GetSegmentRect(const GPoint& from, const GPoint& to, Effect* effect) override;
    bool PaintSegment(Layer& layer, int x0, int y0, int x1, int y1, int mode, bool paintColor) override;

    // The working tip drawn into a 64 x 64 picture (white, tip in grey, "kx" when scaled down).
    void DrawPreview(TBitmap& bitmap) const;

    // The next orbit position around (cx, cy); false when the dab's orbits are done.
    bool NextOrbitPosition(int& x, int& y, int cx, int cy);
    // The colour of the next dab (advances the colour wander).
    GColor GetDabColor();

    // The generator of dot scatter and colour wander.
    BrushRandom& GetRandom() { return random; }

    // Stroke state, for the tools and for checks.
    int GetIntensity() const { return intensity; }
    const GColor& GetStrokeColor() const { return strokeColor; }

private:
    struct Orbit {
        int angle = 0;      // whole degrees
        int radius = 0;     // 1/32 pixel
        bool growing = false;
    };

    void Changed(bool rebuild);
    bool NextOrbit(std::int64_t& x, std::int64_t& y, std::int64_t cx, std::int64_t cy, const BrushLimits& limits);
    void Scatter(const BrushLimits& limits, int& dx, int& dy);
    void PaintDab(BrushDabTarget& target, int x, int y);
    void PaintSelectionDab(BrushDabTarget& target, int x, int y);
    void PaintDots(BrushDabTarget& target, std::int64_t x, std::int64_t y, bool& firstDot);
    void SmearDab(BrushDabTarget& target, int x, int y);

    BrushParams params;
    char name[64] = {};
    std::vector<std::uint8_t> tipMask;
    std::vector<std::uint8_t> tip;
    // Per row of the working tip: the first non-zero column and one past the last (0, 0 for an
    // empty row).
    std::vector<int> tipSpans;
    bool tipDeferred = false;
    std::unique_ptr<GFunctorBase1_void<Brush*>> changed;
    BrushRandom random;

    int lastX = kNoDab;
    int lastY = kNoDab;
    int intensity = kFullIntensity;
    GColor strokeColor;
    float dotHueNow = 0.0f;
    float dotSatNow = 0.0f;
    float dotBrightNow = 0.0f;
    bool hueRising = false;
    bool satRising = false;
    bool brightRising = false;
    int orbitIndex = 0;
    Orbit orbits[101];
};

} // namespace LW
