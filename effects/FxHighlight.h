// FxHighlight (45): lights the selected area as if its edge were bevelled. For every pixel the
// distance to the nearest unselected pixel (and, with Edge, the picture's border) becomes a height
// through one of seven bevel profiles; the height field is smoothed and each selected pixel is
// shaded by the angle between its slope and a coloured light with a gloss curve.
#pragma once

#include <cstdint>
#include <mutex>

#include "effects/BevelPresets.h"
#include "effects/ParamEffect.h"

struct HighlightParams {
    std::int32_t direction = 0; // hundredths of a degree
    std::int32_t bevelW = 10;   // held within 1..63 (the ring of 128 columns)
    std::int32_t depth = 75;    // 1..100
    std::int32_t envLight = 50; // 1..100
    std::int32_t smooth = 100;  // 0..100 per cent
    std::int32_t glanz = 100;   // 0..300 per cent
    std::int32_t inclination = 0;
    std::int32_t metal = 0;
    std::int32_t color = 0xFFFFFF; // 0x00RRGGBB, the low byte for the pixel's first byte
    std::int32_t bevelNr = 0;      // profile 0..6
    bool edge = true;              // the picture's border counts as the selection's edge
    bool userDefined = true;       // carried into presets: 0 cannot be deleted
};

class FxHighlight : public ParamEffect<HighlightParams> {
public:
    // The presets that come with the program live in programFolder + "fx\bevel1.dat"; the user's
    // own list in userFolder + "fx\bevel1.dat" (empty: the program folder holds both).
    explicit FxHighlight(const GFileName& programFolder, const GFileName& userFolder = GFileName());

    void SetDefaults() override;
    // False, nothing written, when the maps differ in size or the working buffers cannot be had.
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;

    // The ten integers, the name, Edge and Userdefined from and into a preset block (the values
    // are held within their safe ranges like every other load).
    void FromPreset(const BevelPreset& block);
    void ToPreset(BevelPreset& block) const;
    // The name of the preset last taken; not a parameter (at most 63 characters).
    GString GetPresetName() const;
    void SetPresetName(const GString& name);

    // The file the user's presets are written to, and the delivered one read until it exists
    // (the same file when there is no user folder).
    const GFileName& GetPresetFile() const { return presetFile; }
    const GFileName& GetDeliveredPresetFile() const { return deliveredPresetFile; }
    const GFileName& GetProgramFolder() const { return programFolder; }

    static const ParamTable<HighlightParams>& Params();
    // The height table T of a profile: T(i) interpolates the profile at i / 8.
    static void BuildHeightTable(int profile, std::uint8_t table[256]);
    // The gloss table G of a gloss and reflection.
    static void BuildGlossTable(std::int32_t glanz, std::int32_t metal, int table[256]);
    // The distance buffer of Apply for the rectangle r (inside a W x H picture, not empty):
    // (w + 6) x (h + 6) bytes, element (t, o) for picture pixel (r.left - 2 + t, r.top - 2 + o),
    // 255 beyond the bevel width; computed on `threads` threads. mask (W x H) may be null.
    static void Distances(const HighlightParams& p, const std::uint8_t* mask, int W, int H, const GRect& r,
                          std::uint8_t* out, int threads);

protected:
    void Normalize(HighlightParams& p, ParamSource source) const override;

private:
    GFileName programFolder;
    GFileName presetFile;
    GFileName deliveredPresetFile;
    mutable std::mutex nameLock;
    GString presetName;
};
