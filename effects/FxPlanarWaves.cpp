#include "effects/FxPlanarWaves.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "effects/AreaFrame.h"
#include "effects/PanelRows.h"

namespace {

const ParamTable<PlanarWavesParams> kTableFxPlanarWaves{
    .params =
        {
            {.key = "HWL", .field = &PlanarWavesParams::hwl, .defaultValue = 30, .panelMin = 0, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 49593, 0, 100, 30}, .clamped = false, .neutral = std::nullopt},
            {.key = "HA", .field = &PlanarWavesParams::ha, .defaultValue = 2, .panelMin = 0, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 49594, 0, 100, 2}, .clamped = false, .neutral = std::nullopt},
            {.key = "HOffset", .field = &PlanarWavesParams::hoffset, .defaultValue = 0, .panelMin = 0, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 49595, 0, 100, 0}, .clamped = false, .neutral = std::nullopt},
            {.key = "VWL", .field = &PlanarWavesParams::vwl, .defaultValue = 30, .panelMin = 0, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 50141, 0, 100, 30}, .clamped = false, .neutral = std::nullopt},
            {.key = "VA", .field = &PlanarWavesParams::va, .defaultValue = 2, .panelMin = 0, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 50142, 0, 100, 2}, .clamped = false, .neutral = std::nullopt},
            {.key = "VOffset", .field = &PlanarWavesParams::voffset, .defaultValue = 0, .panelMin = 0, .panelMax = 100,
             .record = {RecordEntrySpec::Int, 50143, 0, 100, 0}, .clamped = false, .neutral = std::nullopt},
            {.key = "HQ", .field = &PlanarWavesParams::hq, .defaultValue = 1, .panelMin = 0, .panelMax = 1,
             .record = {RecordEntrySpec::Switch, 49577, 0, 1, 1}, .clamped = false, .neutral = std::nullopt},
            {.key = "Border", .field = &PlanarWavesParams::border, .defaultValue = 0, .panelMin = 0, .panelMax = 2,
             .record = {RecordEntrySpec::Int, 49763, 0, 2, 0}, .clamped = false, .neutral = std::nullopt},
        },
    .presets = {},
};

// One wave group: length, amplitude and phase, each a label, a bar and an edit in the box.
const PanelSpec kRowsFxPlanarWaves = [] {
    const PanelRowMaker<PlanarWavesParams> p(kTableFxPlanarWaves);
    return PanelSpec{
        "TFxPlanarWavesDlg",
        49415,
        208,
        289,
        {
            PanelGroup("GroupBox1", 4, 2, 200, 112, 49591),
            PanelLabel("Horizontal", 8, 20, 49667).In("GroupBox1"),
            p.Bar("HorzBar", 62, 16, 106, &PlanarWavesParams::hwl).Page(5).Ticks(10).In("GroupBox1"),
            p.Edit("HorzEdit", 169, 16, 25, &PlanarWavesParams::hwl).Tab(1).Every().In("GroupBox1"),
            PanelLabel("Label2", 8, 52, 49224).Colon().In("GroupBox1"),
            p.Bar("HorzABar", 62, 48, 106, &PlanarWavesParams::ha).Page(5).Ticks(10).In("GroupBox1"),
            p.Edit("HorzAEdit", 169, 48, 25, &PlanarWavesParams::ha).Tab(3).Every().In("GroupBox1"),
            PanelLabel("Label5", 8, 84, 49889).In("GroupBox1"),
            p.Bar("HorzOffsetBar", 62, 80, 106, &PlanarWavesParams::hoffset).Page(5).Ticks(10).In("GroupBox1"),
            p.Edit("HorzOffsetEdit", 169, 80, 25, &PlanarWavesParams::hoffset).Tab(5).Every().In("GroupBox1"),
            PanelGroup("GroupBox2", 4, 118, 200, 112, 50153),
            PanelLabel("Label1", 8, 20, 49667).In("GroupBox2"),
            p.Bar("VertBar", 62, 16, 106, &PlanarWavesParams::vwl).Page(5).Ticks(10).In("GroupBox2"),
            p.Edit("VertEdit", 169, 16, 25, &PlanarWavesParams::vwl).Tab(1).Every().In("GroupBox2"),
            PanelLabel("Label3", 8, 52, 49224).In("GroupBox2"),
            p.Bar("VertABar", 62, 48, 106, &PlanarWavesParams::va).Page(5).Ticks(10).In("GroupBox2"),
            p.Edit("VertAEdit", 169, 48, 25, &PlanarWavesParams::va).Tab(3).Every().In("GroupBox2"),
            PanelLabel("Offset", 8, 84, 49889).In("GroupBox2"),
            p.Bar("VertOffsetBar", 62, 80, 106, &PlanarWavesParams::voffset).Page(5).Ticks(10).In("GroupBox2"),
            p.Edit("VertOffsetEdit", 169, 80, 25, &PlanarWavesParams::voffset).Tab(5).Every().In("GroupBox2"),
            PanelLabel("Label4", 4, 241, 49930, 92).Right(),
            p.Combo("BorderPixels", 100, 237, 104, &PlanarWavesParams::border, 49999),
            p.Check("HQBox", 8, 266, 150, &PlanarWavesParams::hq, 49578),
        }};
}();

} // namespace

FxPlanarWaves::FxPlanarWaves() : ParamEffect(EffectIdPlanarWaves, kTableFxPlanarWaves)
{
    InitParams();
}

const ParamTable<PlanarWavesParams>& FxPlanarWaves::Params()
{
    return kTableFxPlanarWaves;
}

const PanelSpec& FxPlanarWaves::PanelRows()
{
    return kRowsFxPlanarWaves;
}

void FxPlanarWaves::Normalize(PlanarWavesParams& p, ParamSource) const
{
    if (p.border < 0 || p.border > 2)
        p.border = 2;
}

int FxPlanarWaves::Wrap(int c, int n)
{
    const int r = c % n;
    return r < 0 ? r + n : r;
}

bool FxPlanarWaves::Apply(const GRect& rect, PixMapARGB32& dst, const PixMapARGB32& src, PixChannel* mask)
{
    const PlanarWavesParams p = Values();
    const int w = dst.GetWidth(), h = dst.GetHeight();
    const double ha = p.ha * 0.01 * w, va = p.va * 0.01 * h;
    const double hk = p.hwl * 90.0 / h, vk = p.vwl * 90.0 / w;
    const double hp = p.hoffset * 0.01 * (2 * std::numbers::pi), vp = p.voffset * 0.01 * (2 * std::numbers::pi);
    const float q = static_cast<float>(std::numbers::pi / 2);
    // sin(...) / q x amplitude per column; the mask weight multiplies it last.
    std::vector<double> colShift;
    try {
        colShift.resize(static_cast<std::size_t>(w));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int x = std::max(rect.left, 0); x < std::min(rect.right, w); ++x)
        colShift[static_cast<std::size_t>(x)] = std::sin(x * vk * std::numbers::pi / 180 + vp) / q * va;
    auto inX = [&](int c) { return c >= 0 && c < w; };
    auto inY = [&](int c) { return c >= 0 && c < h; };
    // The pixel at (x, y) sampling at (sx, sy).
    auto sample = [&](const areaframe::Maps& m, int x, int y, std::size_t i, double sx, double sy) {
        if (!p.hq) {
            const int ix = areaframe::TruncIndex(sx), iy = areaframe::TruncIndex(sy);
            if (inX(ix) && inY(iy))
                m.dst[i] = m.Src(ix, iy);
            else if (p.border == 0)
                m.dst[i] = 0;
            else
                m.dst[i] = p.border == 1 ? m.Src(Wrap(ix, w), Wrap(iy, h)) : m.src[i];
            return;
        }
        const auto cx = areaframe::CornerByTrunc(sx), cy = areaframe::CornerByTrunc(sy);
        auto corner = [&](int cxx, int cyy) -> std::uint32_t {
            if (p.border == 0)
                return inX(cxx) && inY(cyy) ? m.Src(cxx, cyy) : 0u;
            if (p.border == 1)
                return m.Src(Wrap(cxx, w), Wrap(cyy, h));
            return m.Src(inX(cxx) ? cxx : x, inY(cyy) ? cyy : y);
        };
        m.PutColour(i, areaframe::Blend4(corner(cx.c0, cy.c0), corner(cx.c0 + 1, cy.c0), corner(cx.c0, cy.c0 + 1),
                                         corner(cx.c0 + 1, cy.c0 + 1), cx.f, cy.f, 7));
    };
    return ApplyArea(*this, rect, dst, src, mask, {}, [&](const areaframe::Maps& m, int y0, int y1) {
        const int x0 = std::max(rect.left, 0), x1 = std::min(rect.right, w);
        for (int y = y0; y < y1; ++y) {
            // sin(...) / q x amplitude of the row; the mask weight multiplies it last.
            const double rowShift = std::sin(y * hk * std::numbers::pi / 180 + hp) / q * ha;
            for (int x = x0; x < x1; ++x) {
                const std::size_t i = m.Index(x, y);
                const int mv = m.MaskAt(i);
                if (mv == 0) {
                    m.dst[i] = m.src[i];
                    continue;
                }
                const double weight = mv / 255.0;
                sample(m, x, y, i, x + rowShift * weight, y + colShift[static_cast<std::size_t>(x)] * weight);
            }
        }
    });
}
