/*
 * Draws a level meter from a background and a lit picture, either as bars lit up to a level or as
 * a needle on a dial. Init, directly or through ApplyTemplate, sets flags, pictures and scale.
 * SetBarValue and SetNeedleValue turn a value into a pixel level or a needle index and can only
 * raise it; a timer lowers it again through FallOff. PaintTo composes each frame in a memory
 * bitmap that outlives the paint, which is what lets old content fade. The geometry rests on
 * m_meter, the client rectangle, and m_length, its extent along the scale, so both must follow a
 * resize.
 */
#include "kvgui/Controls/KVPeakMeterCtrl.h"

#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

IMPLEMENT_DYNCREATE(CKV_PeakMeterCtrl, CBaseCtrl)

BEGIN_MESSAGE_MAP(CKV_PeakMeterCtrl, CBaseCtrl)
ON_MESSAGE(WM_PAINT, OnPaint)
ON_MESSAGE(WM_TIMER, OnTimer)
ON_MESSAGE(WM_DESTROY, OnDestroy)
ON_MESSAGE(WM_SIZE, OnSize)
ON_MESSAGE(WM_ENABLE, OnEnableMeter)
ON_MESSAGE(WM_NCCALCSIZE, OnNcCalcSize)
END_MESSAGE_MAP()

namespace {

// Truncates toward zero into the int range; NaN counts as 0 (skin and host values are not
// trusted to be finite).
int PeakTrunc(double v)
{
    if (std::isnan(v))
        return 0;
    // The limit comes before the cast because converting a double outside the int range is
    // undefined. It also turns an infinity into plus or minus 1e9.
    return static_cast<int>(std::clamp(v, -1.0e9, 1.0e9));
}

// A level that is not a number counts as 0.
double PeakFinite(float v)
{
    return std::isnan(v) ? 0.0 : static_cast<double>(v);
}

// Pixel sizes and places from a skin or a host: anything beyond this is off every screen, and
// keeping them here keeps the drawing's sums inside the int range.
int PeakSkinPixels(int v)
{
    return std::clamp(v, -65536, 65536);
}

int PeakWidth(const RECT& r)
{
    return r.right - r.left;
}

int PeakHeight(const RECT& r)
{
    return r.bottom - r.top;
}

} // namespace

CKV_PeakMeterCtrl::CKV_PeakMeterCtrl()
{
    m_placement.Init();
    // With type 0 SetBitmap refuses generic graphics, which need type 1, so SetGeneric or
    // SetGenericStruct has to come before Init when KVP_GENERIC_GRAPHICS is set.
    m_placement.type = 0;
    m_placement.left = 4;
    m_placement.top = 2;
    m_placement.right = 4;
    m_placement.bottom = 2;
    m_placement.center = 1;
}

CKV_PeakMeterCtrl::~CKV_PeakMeterCtrl()
{
    // The window is destroyed here, while the object is still a CKV_PeakMeterCtrl, so that
    // WM_DESTROY reaches OnDestroy and the timer is stopped. ReleaseMemory may then run a second
    // time, which does nothing because it clears its handles.
    if (GetSafeHwnd())
        DestroyWindow();
    ReleaseMemory();
}

void CKV_PeakMeterCtrl::ReleaseMemory()
{
    // The bitmap that came with the DC is selected back first, since GDI does not delete a bitmap
    // that is still selected into a DC.
    if (m_memoryDC) {
        ::SelectObject(m_memoryDC, m_memoryOld);
        ::DeleteDC(m_memoryDC);
    }
    if (m_memoryBitmap)
        ::DeleteObject(m_memoryBitmap);
    m_memoryDC = nullptr;
    m_memoryBitmap = nullptr;
    m_memoryOld = nullptr;
    m_memoryMade = false;
}

// Carries out the steps chosen by the option bits, in an order that matters. The window must exist
// before Init reads its client rectangle, the placement must be set before Init builds the
// pictures from it, and SetBars must follow Init, which overwrites the first bar's thickness.
bool CKV_PeakMeterCtrl::ApplyTemplate(CWnd* parent, int id, const PeakMeterTemplate* t)
{
    if (!parent || !t)
        return false;
    const DWORD o = t->options;
    if ((o & KVPM_OPT_SUBCLASS) && !SubclassDlgItem(static_cast<UINT>(id), parent))
        return false;
    if ((o & KVPM_OPT_CREATE) && !CBaseCtrl::Create("", t->style, t->rect, parent, static_cast<UINT>(id)))
        return false;
    if ((o & KVPM_OPT_MOVEWINDOW) && GetSafeHwnd())
        SetWindowPos(nullptr, t->rect.left, t->rect.top, PeakWidth(t->rect), PeakHeight(t->rect),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    if (o & KVPM_OPT_PREGENERIC)
        SetGeneric(&t->genericOffset, static_cast<int>(t->genericType));
    if (o & KVPM_OPT_PREGENERICSTRUCT)
        SetGenericStruct(&t->generic);
    if (o & KVPM_OPT_INIT)
        Init(id, t->fullScale, t->backgroundDib, t->ledDib, t->flags, t->placement);
    // The record's further words: peak colour, peak thickness (low) and inset (high), the colour
    // table (a pointer that a skin file cannot give) and its count, four insets, the bars, the
    // scale positions.
    const DWORD* f = t->further;
    // Both halves of the word are signed 16-bit numbers: 0x00020003 gives a thickness of 3 and an
    // inset of 2. The inset applies to all four sides, and the 0x100 step below can then replace
    // it with separate values.
    if (o & KVPM_OPT_MAXCOLOR)
        SetPeakStyle(f[0], static_cast<short>(LOWORD(f[1])), static_cast<short>(HIWORD(f[1])));
    if (o & KVPM_OPT_MAXCOLORS)
        SetColorTable(nullptr, 0);
    if (o & 0x100)
        SetPeakInset(static_cast<int>(f[4]), static_cast<int>(f[5]), static_cast<int>(f[6]), static_cast<int>(f[7]));
    if (o & KVPM_OPT_SETBARS)
        SetBars(static_cast<int>(f[8]), static_cast<int>(f[9]), static_cast<int>(f[10]), static_cast<int>(f[11]),
                f[12]);
    if (o & KVPM_OPT_HIGHLOWPOS)
        SetScalePositions(static_cast<int>(f[13]), static_cast<int>(f[14]), static_cast<int>(f[15]),
                          static_cast<int>(f[16]), static_cast<int>(f[17]));
    return true;
}

// Caches the flag bits that decide geometry and scale. It has to run whenever m_flags is assigned,
// or drawing would mix the old mode with the new flags.
void CKV_PeakMeterCtrl::DerivedFlags()
{
    m_analog = m_flags & KVP_VOLTMETER;
    m_reverse = m_flags & KVP_REVERSE;
    m_logarithmic = m_flags & KVP_LOGARITHMIC;
    m_horizontal = m_flags & KVP_HORIZONTAL;
    m_timed = m_flags & KVP_TIMED_RECOIL;
    m_reduction = m_flags & KVP_REDUCTION;
}

// Returns false as soon as either picture is refused. The flags are already in force by then, but
// full scale, length and timer are still those from before the call.
bool CKV_PeakMeterCtrl::Init(int, float fullScale, CKV_DIB* background, CKV_DIB* lit, DWORD flags, RECT source,
                             int a, int b, int c, int d)
{
    m_flags = flags;
    DerivedFlags();
    // Generic pictures are stretched to the length of the meter, so SetBitmap needs the client
    // rectangle beforehand. It is read again afterwards because the background may have resized
    // the window under KVP_BITMAP_SIZE.
    if (GetSafeHwnd())
        GetClientRect(&m_meter);
    if (!SetBitmap(0, background, &source) || !SetBitmap(1, lit, &source))
        return false;
    if (GetSafeHwnd())
        GetClientRect(&m_meter);
    // The sign of the full scale is dropped and NaN becomes 0, a value LevelToPixel handles
    // without dividing by it.
    m_fullScale = std::isnan(fullScale) ? 0.0f : std::fabs(fullScale);
    if (m_analog) {
        InitAnalog(source, a, b, c, d);
    } else {
        m_length = m_horizontal ? PeakWidth(m_meter) : PeakHeight(m_meter);
        m_bars[0].thickness = m_horizontal ? PeakHeight(m_meter) : PeakWidth(m_meter);
        m_bars[0].litLevel = 0;
    }
    if (m_timed && GetSafeHwnd()) {
        m_timerId = static_cast<int>(KVP_TIMER_FALLOFF);
        SetTimer(KVP_TIMER_FALLOFF, 80);
    }
    SetEnableDefault(0);
    return true;
}

// The dial's needle runs between two elliptic arcs around the bottom middle of the source
// rectangle: the needle's inner end on the first arc, its tip on the second. The four values are
// the first and second arc's radii in percent of half the width (horizontally) and of the height
// (vertically), 25 and 90 when 0, and the arcs' start and end angles in degrees counted from the
// left horizontal over the top, 30 and 150 when both are 0. Index 0 is the start, 255 the end.
void CKV_PeakMeterCtrl::InitAnalog(const RECT& source, int a, int b, int c, int d)
{
    // A dial falls back without KVP_TIMED_RECOIL being set, and at a shorter interval than the
    // bars: 50 ms against 80 ms.
    if (GetSafeHwnd()) {
        m_timerId = static_cast<int>(KVP_TIMER_FALLOFF);
        SetTimer(KVP_TIMER_FALLOFF, 50);
    }
    // The logarithm is stored once so that NeedleIndexFor needs a single log10 per value. A full
    // scale of 0 stores 0, which measures levels against 1.
    m_logFullScale = m_fullScale > 0.0f ? std::log10(m_fullScale) : 0.0f;
    const double w = PeakWidth(source), h = PeakHeight(source);
    const double cx = w / 2.0, cy = h - 1.0;
    const double first = (a > 0 ? std::min(a, 100) : 25) / 100.0;
    const double second = (b > 0 ? std::min(b, 100) : 90) / 100.0;
    const double start = (c == 0 && d == 0) ? 30.0 : std::clamp(c, -360, 360);
    const double end = (c == 0 && d == 0) ? 150.0 : std::clamp(d, -360, 360);
    for (int i = 0; i < kNeedleSteps; ++i) {
        // The step is divided by kNeedleSteps - 1 so that the last index lands exactly on the end
        // angle.
        const double angle = (start + (end - start) * i / (kNeedleSteps - 1)) * std::numbers::pi / 180.0;
        auto point = [&](double r, int xTable, int yTable) {
            m_needle[static_cast<std::size_t>(xTable)][static_cast<std::size_t>(i)] =
                static_cast<short>(std::clamp(PeakTrunc(cx - r * cx * std::cos(angle)), -30000, 30000));
            m_needle[static_cast<std::size_t>(yTable)][static_cast<std::size_t>(i)] =
                static_cast<short>(std::clamp(PeakTrunc(cy - r * cy * std::sin(angle)), -30000, 30000));
        };
        point(second, 0, 1);
        point(first, 2, 3);
    }
    m_needleIndex = 0;
}

// Index 0 sets the background, 1 the lit picture. A null rect reuses the rectangle remembered from
// an earlier call; a given one is remembered even if the picture is then refused. The rectangle
// must be non-empty and lie wholly inside the source.
bool CKV_PeakMeterCtrl::SetBitmap(int index, CKV_DIB* source, const RECT* rect)
{
    if (index < 0 || index > 1)
        return false;
    if (rect)
        m_sources[index] = *rect;
    const RECT& r = m_sources[index];
    if (!source || source->IsEmpty() || r.left < 0 || r.top < 0 || r.right > source->Width() ||
        r.bottom > source->AbsHeight() || r.right <= r.left || r.bottom <= r.top)
        return false;
    auto& image = index == 0 ? m_background : m_lit;
    if (!image)
        image = std::make_unique<CKV_DIB>();
    image->Free();
    if (m_flags & KVP_GENERIC_GRAPHICS) {
        if (m_placement.type != 1)
            return false;
        // Only the size along the scale comes from the meter; the size across it stays that of the
        // source rectangle. A horizontal meter 300 wide with a 40 by 12 source gets a 300 by 12
        // picture.
        const int width = m_horizontal ? PeakWidth(m_meter) : PeakWidth(r);
        const int height = m_horizontal ? PeakHeight(r) : PeakHeight(m_meter);
        if (width <= 0 || height <= 0)
            return false;
        if (!image->CopyRectBordered(source, &r, &m_placement.borders, width, height, m_horizontal ? 2 : 4, nullptr, 1))
            return false;
    } else if (!image->CopyRect(source, &r)) {
        return false;
    }
    KVBlitImage& blit = index == 0 ? m_backgroundBlit : m_litBlit;
    blit.Reset();
    blit.Prepare(*image, image->Width(), image->AbsHeight());
    // Only the background may size the window. SetWindowPos sends WM_SIZE before it returns, so
    // OnSize has updated m_meter by the time Init goes on to the lit picture.
    if (index == 0 && (m_flags & KVP_BITMAP_SIZE) && GetSafeHwnd())
        SetWindowPos(nullptr, 0, 0, image->Width(), image->AbsHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

// Lays out equal bars across the meter: offset 4, thickness 10 and gap 2 put them at 4, 16 and 28.
// A count outside 1 to kMaxBars changes nothing, and a negative offset keeps the earlier one.
void CKV_PeakMeterCtrl::SetBars(int count, int thickness, int gap, int offset, COLORREF separation)
{
    if (count < 1 || count > kMaxBars)
        return;
    m_barCount = static_cast<short>(count);
    thickness = PeakSkinPixels(thickness);
    m_gap = gap = PeakSkinPixels(gap);
    if (offset >= 0)
        m_firstOffset = PeakSkinPixels(offset);
    for (int i = 0; i < count; ++i) {
        Bar& bar = m_bars[static_cast<std::size_t>(i)];
        // Resets the bar's colour, values and lit level as well, so SetBarColour and SetBarValue
        // have to be called after SetBars.
        bar = Bar{};
        // The sum is formed in doubles and limited before it becomes an int, so large skin values
        // cannot overflow.
        bar.position = PeakSkinPixels(
            PeakTrunc(static_cast<double>(m_firstOffset) + static_cast<double>(i) * (static_cast<double>(thickness) + gap)));
        bar.thickness = thickness;
    }
    SetSeparationColor(separation);
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

// CLR_INVALID leaves the colour as it is, so passing it simply reads the current one.
COLORREF CKV_PeakMeterCtrl::SetSeparationColor(COLORREF colour)
{
    const COLORREF old = m_separation;
    if (colour != CLR_INVALID)
        m_separation = colour;
    return old;
}

void CKV_PeakMeterCtrl::SetPeakStyle(COLORREF colour, int thickness, int inset)
{
    // Entry 0 is the fallback colour that PeakColourAt uses when no table entry fits; its limit of
    // 0 is not looked at.
    m_colours[0] = {colour, 0};
    m_peakThickness = PeakSkinPixels(thickness);
    inset = PeakSkinPixels(inset);
    m_peakInset = RECT{inset, inset, inset, inset};
}

// Appends to the entries already there, after the fallback in entry 0, so a second call adds to
// the first table and does not replace it.
void CKV_PeakMeterCtrl::SetColorTable(const ColourEntry* entries, int count)
{
    if (!entries || count <= 0)
        return;
    m_colours.insert(m_colours.end(), entries, entries + count);
}

RECT CKV_PeakMeterCtrl::SetPeakInset(int left, int top, int right, int bottom)
{
    const RECT old = m_peakInset;
    m_peakInset = RECT{PeakSkinPixels(left), PeakSkinPixels(top), PeakSkinPixels(right), PeakSkinPixels(bottom)};
    return old;
}

// The end offset shortens the usable scale in every bar mode; the other four values matter only
// for KVP_QELPEAK. The two positions count back from the far end, so 60 on a length of 200 means
// pixel 140, and 0 selects a default. The thresholds are levels relative to full scale, hence
// normally negative.
void CKV_PeakMeterCtrl::SetScalePositions(int endOffset, int upperPosition, int lowerPosition, int upperThreshold,
                                          int lowerThreshold)
{
    m_endOffset = PeakSkinPixels(endOffset);
    m_upperPosition = PeakSkinPixels(upperPosition);
    m_lowerPosition = PeakSkinPixels(lowerPosition);
    m_upperThreshold = upperThreshold;
    m_lowerThreshold = lowerThreshold;
}

// Null borders and a type of 0 each leave the current setting alone, so either can be changed by
// itself.
void CKV_PeakMeterCtrl::SetGeneric(const RECT* borders, int type)
{
    if (borders)
        m_placement.borders = *borders;
    if (type != 0)
        m_placement.type = static_cast<WORD>(type);
}

void CKV_PeakMeterCtrl::SetGenericStruct(const BitmapPlacement* placement)
{
    if (placement)
        m_placement = *placement;
}

bool CKV_PeakMeterCtrl::SetDecibelRange(float minimum, float maximum)
{
    // LevelToPixel divides by the difference of the two limits, so equal ones are refused. NaN
    // needs its own test because it compares unequal to everything.
    if (!(minimum != maximum) || std::isnan(minimum) || std::isnan(maximum))
        return false;
    m_dbMin = minimum;
    m_dbMax = maximum;
    return true;
}

void CKV_PeakMeterCtrl::SetBarColour(int bar, COLORREF colour)
{
    if (bar >= 0 && bar < kMaxBars)
        m_bars[static_cast<std::size_t>(bar)].colour = colour;
}

void CKV_PeakMeterCtrl::SetBarValue(int bar, float value)
{
    if (bar < 0 || bar >= m_barCount)
        return;
    Bar& b = m_bars[static_cast<std::size_t>(bar)];
    b.barValue = value;
    // The lit level holds the highest value since the last fall, while barValue keeps the latest
    // one for the peak marker. A lower value therefore moves the marker at once but not the lit
    // part.
    b.litLevel = std::max(b.litLevel, LevelToPixel(value));
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void CKV_PeakMeterCtrl::SetNeedleValue(float value)
{
    m_bars[0].needleValue = value;
    m_needleIndex = std::max(m_needleIndex, NeedleIndexFor(value));
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

// Maps a level to a pixel distance from the zero end, limited to 0 up to the full length. Linear
// example: length 200, end offset 20, full scale 100. Level 50 gives 90, and 105 gives 180 plus an
// overshoot of 9, so 189, inside the end offset. Level 120 would reach 216 and stops at 200.
int CKV_PeakMeterCtrl::LevelToPixel(float value) const
{
    const double length = m_length;
    const double full = m_fullScale;
    // Stands in for the full scale as a divisor, so that a full scale of 0 does not divide by
    // zero.
    const double s = full == 0.0 ? 1.0 : full;
    const double span = length - m_endOffset;
    const double raw = PeakFinite(value);
    const double v = std::clamp(raw, 0.0, std::max(full, 0.0));
    const double overshoot = raw > v ? PeakTrunc((raw - v) * span / s) : 0;
    double pixel = 0.0;
    if (m_logarithmic) {
        // Zero is taken as the minimum because its logarithm is minus infinity. With a range of
        // -60 to 0 and a span of 180, half of full scale is about -6.02 dB and lands on pixel 161.
        // Overshoot is not added in this mode.
        const double db = v == 0.0 ? m_dbMin : std::clamp(20.0 * std::log10(v / s), static_cast<double>(m_dbMin),
                                                           static_cast<double>(m_dbMax));
        pixel = PeakTrunc(span * (db - m_dbMin) / (static_cast<double>(m_dbMax) - m_dbMin));
    } else if (m_flags & KVP_QELPEAK) {
        // Three straight zones meet at pixels u and t. With length and full scale 100, no end
        // offset, default positions and thresholds -20 and -60, t is 70 and u is 10. Level 90 lies
        // 10 below full and gives 10 * 30 / 20 + 70 = 85; level 60 gives 10 + 20 * 60 / 40 = 40;
        // level 20 gives 10 * 20 / 40 = 5.
        const double t = m_upperPosition == 0 ? PeakTrunc(0.7 * span) : length - m_upperPosition;
        const double u = m_lowerPosition == 0 ? PeakTrunc(0.1 * span) : length - m_lowerPosition;
        const double a = v - s;
        const double c = PeakTrunc(std::max(static_cast<double>(m_upperThreshold), -s));
        const double e = PeakTrunc(std::max(static_cast<double>(m_lowerThreshold), -s));
        // A zone whose own width would divide by zero puts the level at its edge.
        if (a > c)
            pixel = c == 0.0 ? t : PeakTrunc((a - c) * (span - t) / -c + t);
        else if (a > e)
            pixel = c == e ? t : PeakTrunc(u + (a - e) * (t - u) / (c - e));
        else
            pixel = s + e == 0.0 ? 0.0 : PeakTrunc(u * (s + a) / (s + e));
        pixel += overshoot;
    } else {
        pixel = PeakTrunc(v * span / s) + overshoot;
    }
    return PeakTrunc(std::clamp(pixel, 0.0, std::max(length, 0.0)));
}

int CKV_PeakMeterCtrl::NeedleIndexFor(float value) const
{
    const double v = PeakFinite(value);
    // Levels below 2 rest at the start of the dial, which also keeps zero and negative values away
    // from the logarithm.
    if (!(v >= 2.0))
        return 0;
    const double d = (std::log10(v) - m_logFullScale) * 20.0;
    // The steps are 128 / 15 above -15 dB and 25.6 / 15 below, so that -15 dB lands on 128 from
    // both sides; the small allowance keeps a level that is -15 dB up to rounding on it.
    const double index = d >= -15.0 ? 256.0 + d * (128.0 / 15.0) : 153.6 + d * (25.6 / 15.0);
    // The upper end is left open: full scale gives 256, one past the last table entry, and louder
    // levels give more. Users of the index limit it to the table, and a needle above the end stays
    // there until FallOff has used up the excess. At full scale 1000, level 100 is -20 dB and
    // gives 119.
    return std::max(0, PeakTrunc(index + 1e-6));
}

std::pair<POINT, POINT> CKV_PeakMeterCtrl::NeedlePoints(int index) const
{
    const auto i = static_cast<std::size_t>(std::clamp(index, 0, kNeedleSteps - 1));
    // The inner end comes first, from tables 2 and 3, then the tip from tables 0 and 1.
    return {POINT{m_needle[2][i], m_needle[3][i]}, POINT{m_needle[0][i], m_needle[1][i]}};
}

// Picks the entry with the smallest limit that is still at or above the pixel, so the table need
// not be sorted. With limits 50 and 80, pixel 60 takes the colour of 80, and pixel 90 falls back
// to entry 0.
COLORREF CKV_PeakMeterCtrl::PeakColourAt(int pixel) const
{
    const ColourEntry* best = nullptr;
    for (std::size_t i = 1; i < m_colours.size(); ++i)
        if (m_colours[i].second >= pixel && (!best || m_colours[i].second < best->second))
            best = &m_colours[i];
    return best ? best->first : m_colours[0].first;
}

void CKV_PeakMeterCtrl::FallOff()
{
    if (m_analog) {
        // Moves back five steps per tick. DrawNeedle raises the index again to the latest value,
        // so the needle comes to rest there and not at the start.
        m_needleIndex = std::max(0, m_needleIndex - 5);
        if (GetSafeHwnd())
            ::InvalidateRect(m_hWnd, &m_meter, FALSE);
        return;
    }
    for (int i = 0; i < m_barCount; ++i) {
        Bar& bar = m_bars[static_cast<std::size_t>(i)];
        if (bar.litLevel <= 0)
            continue;
        const int old = bar.litLevel;
        // Drops by a twentieth of the length per tick, 10 pixels on a length of 200. Truncation
        // makes the drop at least one pixel on a very short meter, so the bar still reaches 0.
        bar.litLevel = std::max(0, PeakTrunc(old - m_length * 0.05));
        if (!GetSafeHwnd())
            continue;
        RECT r = TrackPart(bar.position, bar.thickness, bar.litLevel, old);
        // The peak marker can lie outside the strip that just went dark, so the whole track is
        // repainted. Fading changes every pixel and needs the whole meter.
        if (m_flags & KVP_DRAWPEAKMAX)
            r = TrackPart(bar.position, bar.thickness, 0, m_length);
        if (m_flags & KVP_ANALOGFADING)
            r = m_meter;
        ::InvalidateRect(m_hWnd, &r, FALSE);
    }
}

// Turns a stretch along the scale, counted from the zero end, into a client rectangle; from and to
// may come in either order. On a vertical meter 100 high, 0 to 30 covers y 70 to 100, or 0 to 30
// when reversed.
RECT CKV_PeakMeterCtrl::TrackPart(int position, int thickness, int from, int to) const
{
    if (from > to)
        std::swap(from, to);
    const RECT& m = m_meter;
    if (m_horizontal) {
        const int top = m.top + position, bottom = m.top + position + thickness;
        return m_reverse ? RECT{m.right - to, top, m.right - from, bottom} : RECT{m.left + from, top, m.left + to, bottom};
    }
    const int left = m.left + position, right = m.left + position + thickness;
    return m_reverse ? RECT{left, m.top + from, right, m.top + to} : RECT{left, m.bottom - to, right, m.bottom - from};
}

void CKV_PeakMeterCtrl::DrawImagePart(HDC dc, const CKV_DIB* image, const RECT& r) const
{
    if (!image || image->IsEmpty() || r.right <= r.left || r.bottom <= r.top)
        return;
    // Clipped to the picture, as the picture drawing does.
    const int xs = r.left - m_meter.left, ys = r.top - m_meter.top;
    const int w = std::min(PeakWidth(r), image->Width() - xs), h = std::min(PeakHeight(r), image->AbsHeight() - ys);
    if (xs < 0 || ys < 0 || w <= 0 || h <= 0)
        return;
    const KVBlitImage& blit = image == m_background.get() ? m_backgroundBlit : m_litBlit;
    blit.Draw(dc, r.left, r.top, xs, ys, w, h, false);
}

void CKV_PeakMeterCtrl::FillPart(HDC dc, const RECT& r, COLORREF colour) const
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
}

void CKV_PeakMeterCtrl::DrawBars(HDC dc)
{
    const bool fading = m_flags & KVP_ANALOGFADING;
    const int across = m_horizontal ? PeakHeight(m_meter) : PeakWidth(m_meter);
    // Covers the margin before the first bar. Under fading PaintTo has already laid the background
    // over the whole meter, and drawing it opaque here would wipe out the fading remains.
    if (!fading && m_barCount > 0)
        DrawImagePart(dc, m_background.get(), TrackPart(0, m_bars[0].position, 0, m_length));
    for (int i = 0; i < m_barCount; ++i) {
        const Bar& bar = m_bars[static_cast<std::size_t>(i)];
        if (!fading)
            DrawImagePart(dc, m_background.get(), TrackPart(bar.position, bar.thickness, 0, m_length));
        const int level = std::clamp(bar.litLevel, 0, std::max(m_length, 0));
        RECT lit = TrackPart(bar.position, bar.thickness, 0, level);
        // Lights the stretch between the middle and the level instead of starting from zero: on a
        // length of 100, level 30 lights 30 to 50 and level 70 lights 50 to 70.
        if (m_reduction)
            lit = TrackPart(bar.position, bar.thickness, m_length / 2, level);
        // Blended only where the system offers alpha blending; otherwise drawn opaque below.
        const AlphaBlendProc blend = (m_flags & KVP_USE_ALPHABLENDING) ? GetAlphaBlendProc() : nullptr;
        if (blend && lit.right > lit.left && lit.bottom > lit.top) {
            // The lit part drawn aside and blended over the track.
            const int w = PeakWidth(lit), h = PeakHeight(lit);
            HDC aside = ::CreateCompatibleDC(dc);
            HBITMAP bitmap = ::CreateCompatibleBitmap(dc, w, h);
            HGDIOBJ old = ::SelectObject(aside, bitmap);
            const RECT local{0, 0, w, h};
            if (bar.colour == CLR_INVALID && m_lit && !m_lit->IsEmpty())
                DrawDIBPart(aside, *m_lit, 0, 0, lit.left - m_meter.left, lit.top - m_meter.top, w, h, false);
            else
                FillPart(aside, local, bar.colour == CLR_INVALID ? RGB(0, 0, 0) : bar.colour);
            blend(dc, lit.left, lit.top, w, h, aside, 0, 0, w, h, BLENDFUNCTION{0, 0, kBlendAlpha, 0});
            ::SelectObject(aside, old);
            ::DeleteObject(bitmap);
            ::DeleteDC(aside);
        } else if (bar.colour == CLR_INVALID) {
            // A bar without a colour of its own shows the matching part of the lit picture.
            DrawImagePart(dc, m_lit.get(), lit);
        } else {
            FillPart(dc, lit, bar.colour);
        }
        // The strip after a bar runs to the next bar, or to the edge of the meter after the last
        // one. Bars that touch give an empty strip, which both drawing helpers skip.
        const int next = i + 1 < m_barCount ? m_bars[static_cast<std::size_t>(i + 1)].position : across;
        const RECT strip = TrackPart(bar.position + bar.thickness, next - bar.position - bar.thickness, 0, m_length);
        if ((m_flags & KVP_DRAWSEPARATION) && m_separation != CLR_INVALID)
            FillPart(dc, strip, m_separation);
        else
            DrawImagePart(dc, m_background.get(), strip);
        if (m_flags & KVP_DRAWPEAKMAX) {
            const int p = LevelToPixel(bar.barValue);
            const RECT marker = TrackPart(bar.position, bar.thickness, std::max(0, p - m_peakThickness), p);
            // The background goes under the marker first, so that the margin left by the inset
            // shows it and not the lit bar.
            DrawImagePart(dc, m_background.get(), marker);
            const RECT inner{marker.left + m_peakInset.left, marker.top + m_peakInset.top,
                             marker.right - m_peakInset.right, marker.bottom - m_peakInset.bottom};
            FillPart(dc, inner, PeakColourAt(p));
        }
    }
}

void CKV_PeakMeterCtrl::DrawNeedle(HDC dc)
{
    // Takes up the latest value again after each fall, which makes the needle sink towards that
    // value and no further.
    m_needleIndex = std::max(m_needleIndex, NeedleIndexFor(m_bars[0].needleValue));
    if (!(m_flags & KVP_ANALOGFADING))
        DrawImagePart(dc, m_background.get(), m_meter);
    const auto [first, second] = NeedlePoints(std::min(m_needleIndex, kNeedleSteps - 1));
    HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, m_meter.left + first.x, m_meter.top + first.y, nullptr);
    ::LineTo(dc, m_meter.left + second.x, m_meter.top + second.y);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
}

void CKV_PeakMeterCtrl::PaintTo(HDC dc)
{
    const int w = PeakWidth(m_meter), h = PeakHeight(m_meter);
    if (w <= 0 || h <= 0)
        return;
    const bool fresh = !m_memoryMade;
    if (!m_memoryMade) {
        m_memoryDC = ::CreateCompatibleDC(dc);
        // Sized by right and bottom, so that memory and window share the same coordinates. It is
        // made from the window's DC because a new memory DC holds a monochrome bitmap, and one
        // compatible with it would be monochrome too.
        m_memoryBitmap = ::CreateCompatibleBitmap(dc, m_meter.right, m_meter.bottom);
        m_memoryOld = ::SelectObject(m_memoryDC, m_memoryBitmap);
        m_memoryMade = true;
    }
    if (m_flags & KVP_ANALOGFADING) {
        // A new bitmap has undefined content, so the first frame gets the background opaque;
        // blending over it would let that content show through.
        if (fresh) {
            DrawImagePart(m_memoryDC, m_background.get(), m_meter);
        } else if (!GetAlphaBlendProc()) {
            // Without alpha blending there is no fading: the background is drawn afresh.
            DrawImagePart(m_memoryDC, m_background.get(), m_meter);
        } else if (m_background && !m_background->IsEmpty()) {
            // Old lit parts and needles fade out under the background faded in over them.
            HDC aside = ::CreateCompatibleDC(dc);
            HBITMAP bitmap = ::CreateCompatibleBitmap(dc, m_meter.right, m_meter.bottom);
            HGDIOBJ old = ::SelectObject(aside, bitmap);
            DrawImagePart(aside, m_background.get(), m_meter);
            GetAlphaBlendProc()(m_memoryDC, m_meter.left, m_meter.top, w, h, aside, m_meter.left, m_meter.top, w, h,
                                BLENDFUNCTION{0, 0, kFadingAlpha, 0});
            ::SelectObject(aside, old);
            ::DeleteObject(bitmap);
            ::DeleteDC(aside);
        }
    }
    if (m_analog)
        DrawNeedle(m_memoryDC);
    else
        DrawBars(m_memoryDC);
    ::BitBlt(dc, m_meter.left, m_meter.top, w, h, m_memoryDC, m_meter.left, m_meter.top, SRCCOPY);
}

LRESULT CKV_PeakMeterCtrl::OnPaint(WPARAM, LPARAM)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    PaintTo(dc);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CKV_PeakMeterCtrl::OnTimer(WPARAM wParam, LPARAM lParam)
{
    // Timers with another id are left to the default handling.
    if (m_timerId >= 0 && wParam == static_cast<WPARAM>(m_timerId)) {
        FallOff();
        return 0;
    }
    return DefWindowProc(WM_TIMER, wParam, lParam);
}

LRESULT CKV_PeakMeterCtrl::OnDestroy(WPARAM wParam, LPARAM lParam)
{
    if (m_timerId >= 0)
        KillTimer(static_cast<UINT_PTR>(m_timerId));
    ReleaseMemory();
    return DefWindowProc(WM_DESTROY, wParam, lParam);
}

LRESULT CKV_PeakMeterCtrl::OnSize(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProc(WM_SIZE, wParam, lParam);
    GetClientRect(&m_meter);
    ReleaseMemory(); // made again at the next paint, at the new size
    // The old length is at least 1 because it is the divisor below.
    const int old = std::max(m_length, 1);
    m_length = m_horizontal ? PeakWidth(m_meter) : PeakHeight(m_meter);
    // Lit levels are pixels, so they are scaled with the meter: 80 on a length of 200 becomes 40
    // on a length of 100.
    for (Bar& bar : m_bars)
        bar.litLevel = PeakTrunc(static_cast<double>(bar.litLevel) * m_length / old);
    return result;
}

LRESULT CKV_PeakMeterCtrl::OnEnableMeter(WPARAM wParam, LPARAM lParam)
{
    return OnEnable(wParam, lParam);
}

LRESULT CKV_PeakMeterCtrl::OnNcCalcSize(WPARAM wParam, LPARAM lParam)
{
    // Returning 0 without touching the proposed rectangle makes the client area as large as the
    // window, which leaves no room for a frame.
    if (m_flags & KVP_NO_PROGRESS_FRAME)
        return 0;
    return DefWindowProc(WM_NCCALCSIZE, wParam, lParam);
}
