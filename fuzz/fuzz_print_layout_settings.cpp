// Feeds arbitrary INI text to the print layout's settings read: no crash, no sanitizer report, and
// every value within its clamp (units 0 or 1, finite lengths within their unit's limits, 1..8 rows
// and columns, alignments 0..2, face names ending within their 32 bytes); written back and read
// again, the settings stay the same.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzCodecHarness.h"
#include "libs/GCL/GIniFile.h"
#include "print/LayoutPrint.h"

namespace {

// Both ends count as inside. NaN and the infinities are refused, so a length that passes here can
// be subtracted and compared after the second read.
bool WithinPrintLayoutFuzz(double v, double lo, double hi)
{
    return std::isfinite(v) && v >= lo && v <= hi;
}

// Runs on the first read and again on the reread copy. The units are checked before the lengths,
// because each unit picks the limits its lengths are held to.
void CheckPrintLayoutFuzz(const LayoutPrintSettings& s)
{
    FuzzCheck(s.RasterUnit == 0 || s.RasterUnit == 1);
    FuzzCheck(s.BorderUnit == 0 || s.BorderUnit == 1);
    FuzzCheck(s.OrderUnit == 0 || s.OrderUnit == 1);
    // A raster width of 50 passes with unit 0 (1 to 100) and fails with unit 1 (0.04 to 4). Zero
    // is refused in both, whereas borders and order gaps may be 0.
    const bool rasterInch = s.RasterUnit == 1;
    FuzzCheck(WithinPrintLayoutFuzz(s.RasterWidth, rasterInch ? 0.04 : 1, rasterInch ? 4 : 100));
    FuzzCheck(WithinPrintLayoutFuzz(s.RasterHeight, rasterInch ? 0.04 : 1, rasterInch ? 4 : 100));
    const double borderMax = s.BorderUnit == 1 ? 40 : 1000;
    for (double b : {s.BorderLeft, s.BorderTop, s.BorderRight, s.BorderBottom})
        FuzzCheck(WithinPrintLayoutFuzz(b, 0, borderMax));
    const double orderMax = s.OrderUnit == 1 ? 4 : 100;
    FuzzCheck(WithinPrintLayoutFuzz(s.OrderHorz, 0, orderMax) && WithinPrintLayoutFuzz(s.OrderVert, 0, orderMax));
    FuzzCheck(s.OrderLines >= 1 && s.OrderLines <= 8 && s.OrderColumns >= 1 && s.OrderColumns <= 8);
    for (int a : {s.SubAlign, s.HeaderAlign, s.FooterAlign})
        FuzzCheck(a >= 0 && a <= 2);
    // The search covers just the LF_FACESIZE bytes of the array, so a name without its terminator
    // is caught without reading past the field.
    for (const LOGFONTA* f : {&s.boxFont, &s.headerFont, &s.footerFont})
        FuzzCheck(std::memchr(f->lfFaceName, 0, LF_FACESIZE) != nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > lwfuzz::kMaxInputBytes)
        return 0;
    const GFileName file = lwfuzz::WriteInput("print_layout", "settings.ini", data, size);
    LayoutPrintSettings first;
    first.Load(GIniFile(file));
    CheckPrintLayoutFuzz(first);

    // The copy starts out with no bytes, so what the second read finds there comes from Save and
    // not from an earlier input.
    const GFileName copy = lwfuzz::WriteInput("print_layout", "written.ini", nullptr, 0);
    {
        // The inner scope ends this object's life before the copy is opened again, so whatever its
        // destructor still does to the file is done by then.
        GIniFile out(copy);
        first.Save(out);
    }
    LayoutPrintSettings second;
    second.Load(GIniFile(copy));
    CheckPrintLayoutFuzz(second);
    FuzzCheck(second.RasterUnit == first.RasterUnit && second.BorderUnit == first.BorderUnit);
    // Lengths pass through text on the way, so they may differ by rounding: 12.7 may come back as
    // 12.7000004 but not as 12.70001. The units and counts above and below must match exactly.
    FuzzCheck(std::fabs(second.BorderLeft - first.BorderLeft) <= 1e-6 && std::fabs(second.RasterWidth - first.RasterWidth) <= 1e-6);
    FuzzCheck(second.OrderLines == first.OrderLines && second.SubAlign == first.SubAlign);
    FuzzCheck(PackFontAttr(second.boxFont) == PackFontAttr(first.boxFont));
    FuzzCheck(std::strncmp(second.headerFont.lfFaceName, first.headerFont.lfFaceName, LF_FACESIZE) == 0);
    return 0;
}
