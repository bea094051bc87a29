// FxPennora (47): repaints a picture as a canvas of brush strokes. A grey brush bitmap is stamped
// once per cell of a regular grid, scaled, turned, made transparent and coloured from the picture
// under it; size, angle, transparency and the centre's offset each follow one of twelve value
// sources plus a random variation. The strokes lie on a flat colour or the picture itself, and a
// tiled grey paper bitmap finally embosses the result, which is weighted by the mask byte.
//
// The brush and paper bitmaps are named by the parameters "Brush" and "Paper" and read from the
// effect's base folder (the program folder + "fx\"); a map is read again whenever its name
// changes, whichever way the name arrives (parameter set, preset, defaults, load button), so the
// names and the maps never fall out of step.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "effects/CharMap.h"
#include "effects/ParamEffect.h"
#include "effects/PennoraPresets.h"

// The 27 integers in the order of the preset file.
struct PennoraParams {
    std::int32_t userDefined = 1;
    std::int32_t brushDensity = 33; // cell = 43 - density pixels; held within 1..42
    std::int32_t bgType = 0;        // 0 BgColor, 1 the source picture, other: no background
    std::int32_t bgColor = 0xFFFFFF;
    std::int32_t brushType = 0; // 0 colour from the picture, 1 BrushColor
    std::int32_t brushRelief = 0;
    std::int32_t brushColor = 0;
    std::int32_t minSize = 18; // sizes held within 0..100
    std::int32_t maxSize = 24;
    std::int32_t sizeType = 0;
    std::int32_t sizeVar = 0;
    std::int32_t minOrient = 0;
    std::int32_t maxOrient = 120;
    std::int32_t orientType = 2;
    std::int32_t orientVar = 20;
    std::int32_t minTransp = 0; // transparencies held within 0..100
    std::int32_t maxTransp = 0;
    std::int32_t transpType = 0;
    std::int32_t transpVar = 0;
    std::int32_t colorHVar = 0;
    std::int32_t colorSVar = 0;
    std::int32_t colorBVar = 0;
    std::int32_t placeVert = 80;
    std::int32_t placeHorz = 80;
    std::int32_t placeType = 0;
    std::int32_t paperRelief = 50;
    std::int32_t paperThreshold = 0;
};

class FxPennora : public ParamEffect<PennoraParams> {
public:
    // The base folder is programFolder + "fx\"; the preset list is filled from it and the default
    // bitmaps are read from it. The presets the user saves or deletes go to userFolder + "fx\"
    // (empty: the base folder), see PennoraPresetList.
    explicit FxPennora(const GFileName& programFolder, const GFileName& userFolder = GFileName());
    ~FxPennora() override;

    // "Brush" and "Paper", then the 27 integers.
    void GetParams(GParamSet& set) const override;
    void SetParams(const GParamSet& set) override;
    void SetDefaults() override;
    bool Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask) override;
    // n = 0..25 loads entry kPresetOrder[n] of the preset list (SelectListPreset); other numbers,
    // and numbers whose entry does not exist, change nothing.
    void SelectPreset(int n) override;

    // Selects entry m of the preset list, loads it (LoadListPreset), stores m as the selected
    // preset index and reloads the panel (when there is one) so its controls report the values.
    void SelectListPreset(int m);
    // The preset list's change handler: the selected index becomes m, the preset file of entry m
    // is read into the effect and both bitmaps are read again. Nothing for an m outside the list.
    void LoadListPreset(int m);
    // The index of the selected preset (-1 when none); the document counts it when applied.
    int GetSelectedPreset() const override { return selectedPreset; }
    void SetSelectedPreset(int index) { selectedPreset = index; }

    GString GetBrushName() const;
    GString GetPaperName() const;
    // The panel's load buttons: the name is taken and its map read (also when unchanged).
    void LoadBrush(const GString& name);
    void LoadPaper(const GString& name);
    // Names and integers as a preset file holds them, without reading the bitmaps (ReadPennoraPreset).
    void TakePreset(const GString& brush, const GString& paper, const PennoraParams& p);
    // The maps as loaded (null before the first load); never changed once handed out.
    std::shared_ptr<const CharMap> GetBrushMap() const;
    std::shared_ptr<const CharMap> GetPaperMap() const;

    const GFileName& GetBaseFolder() const { return baseFolder; }
    PennoraPresetList& GetPresetList() { return presets; }

    static const ParamTable<PennoraParams>& Params();
    // Value source `type` (0..11; others give 0) at point (x, y), clamped to a W x H picture, with
    // the sampled colour bytes (c0, c1, c2) in pixel order: 0 random by x * y, 1 brightness,
    // 2 hue, 3 saturation, 4 vertical and 5 horizontal position, 6 radius, 7 angle about the
    // centre, 8 the first byte, 9 the second, 10 the third, 11 their mean. 0..255.
    static int ValueSource(int type, std::int64_t x, std::int64_t y, int W, int H, int c0, int c1, int c2);
    // The preset list entry that built-in preset n selects.
    static constexpr int kPresetOrder[26] = {0,  2,  1,  3,  4,  6,  5,  7,  8,  9,  11, 12, 10,
                                             14, 13, 15, 16, 17, 19, 18, 20, 21, 22, 23, 25, 24};
    static constexpr std::uint32_t kSeed = 0x23081973u;

protected:
    void Normalize(PennoraParams& p, ParamSource source) const override;

private:
    // Reads the map of a name unless the loaded one came from that name (always with force).
    void SyncMaps(bool force);

    GFileName baseFolder;
    PennoraPresetList presets;
    int selectedPreset = 0;

    // The preview renders on another thread: mapLock guards the names and maps, changeLock is held
    // through every change of names, maps and integers together, so a render takes the state
    // between two whole changes.
    mutable std::mutex mapLock;
    mutable std::recursive_mutex changeLock;
    GString brushName{"t_brush2.bmp"};
    GString paperName{"canvas.bmp"};
    std::shared_ptr<const CharMap> brushMap;
    std::shared_ptr<const CharMap> paperMap;
};
