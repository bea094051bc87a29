// The level meter: one to fourteen bars that light up from one end in proportion to a level
// (linear, in decibels, or on a three-zone scale), with peak markers coloured from a colour table,
// a fall-off that lowers the lit levels on a timer, and an analog mode drawing a needle over a dial
// picture. It sends no notifications; a host feeds it through SetBarValue and SetNeedleValue.
#pragma once

#include "kvgui/Controls/KVBaseCtrl.h"
#include "kvgui/Skin/KVBitmapPlacement.h"
#include "kvgui/Skin/KV_DIB.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

struct PeakMeterTemplate;

inline constexpr UINT_PTR KVP_TIMER_FALLOFF = 71478;

class CKV_PeakMeterCtrl : public CBaseCtrl {
    DECLARE_DYNCREATE(CKV_PeakMeterCtrl)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr int kMaxBars = 14;
    static constexpr int kNeedleSteps = 256;
    static constexpr BYTE kFadingAlpha = 27;
    static constexpr BYTE kBlendAlpha = 140;

    struct Bar {
        float needleValue = 0.0f;
        float barValue = 0.0f;
        int litLevel = 0;
        int position = 0;
        int thickness = 0;
        COLORREF colour = CLR_INVALID;
    };
    using ColourEntry = std::pair<COLORREF, int>; // colour, threshold in pixels

    CKV_PeakMeterCtrl();
    ~CKV_PeakMeterCtrl() override;

    bool ApplyTemplate(CWnd* parent, int id, const PeakMeterTemplate* t);
    bool Init(int id, float fullScale, CKV_DIB* background, CKV_DIB* lit, DWORD flags, RECT source, int a = 0,
              int b = 0, int c = 0, int d = 0);
    bool SetBitmap(int index, CKV_DIB* source, const RECT* rect);
    void SetBars(int count, int thickness, int gap, int offset, COLORREF separation);
    COLORREF SetSeparationColor(COLORREF colour);
    void SetPeakStyle(COLORREF colour, int thickness, int inset);
    void SetColorTable(const ColourEntry* entries, int count);
    RECT SetPeakInset(int left, int top, int right, int bottom);
    void SetScalePositions(int endOffset, int upperPosition, int lowerPosition, int upperThreshold,
                           int lowerThreshold);
    void SetGeneric(const RECT* borders, int type);
    void SetGenericStruct(const BitmapPlacement* placement);
    // The decibel range of the logarithmic scale; equal ends are refused.
    bool SetDecibelRange(float minimum, float maximum);
    // A bar's colour (CLR_INVALID: taken from the lit picture).
    void SetBarColour(int bar, COLORREF colour);

    // Sets a bar's value (0 to full scale): the peak marker goes there and the lit level rises to
    // it (the fall-off lowers it again).
    void SetBarValue(int bar, float value);
    // Sets the needle value of the analog mode: the needle rises to it at once, the fall-off
    // lowers it.
    void SetNeedleValue(float value);

    // Level to pixel along the meter for a bar value.
    int LevelToPixel(float value) const;
    // The needle index for a needle value on the current full scale.
    int NeedleIndexFor(float value) const;
    // One fall-off step, as the timer does it.
    void FallOff();

    int GetBarCount() const { return m_barCount; }
    const Bar& GetBar(int i) const { return m_bars[static_cast<std::size_t>(i)]; }
    int GetLength() const { return m_length; }
    int GetNeedleIndex() const { return m_needleIndex; }
    DWORD GetFlags() const { return m_flags; }
    float GetFullScale() const { return m_fullScale; }
    COLORREF GetSeparationColor() const { return m_separation; }
    const std::vector<ColourEntry>& GetColorTable() const { return m_colours; }
    int GetPeakThickness() const { return m_peakThickness; }
    RECT GetPeakInset() const { return m_peakInset; }
    const CKV_DIB* GetImage(int index) const { return index == 0 ? m_background.get() : m_lit.get(); }
    // The two arcs' points of a needle index: first arc, then second.
    std::pair<POINT, POINT> NeedlePoints(int index) const;
    // The colour of a peak marker ending at the pixel.
    COLORREF PeakColourAt(int pixel) const;

    // Draws the meter into dc (client coordinates).
    void PaintTo(HDC dc);

private:
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnTimer(WPARAM, LPARAM);
    LRESULT OnDestroy(WPARAM, LPARAM);
    LRESULT OnSize(WPARAM, LPARAM);
    LRESULT OnEnableMeter(WPARAM, LPARAM);
    LRESULT OnNcCalcSize(WPARAM, LPARAM);

    void InitAnalog(const RECT& source, int a, int b, int c, int d);
    void DerivedFlags();
    // The rectangle of a stretch along a bar's track, in client coordinates, from pixel `from` to
    // pixel `to` counted from the meter's start.
    RECT TrackPart(int position, int thickness, int from, int to) const;
    void DrawImagePart(HDC dc, const CKV_DIB* image, const RECT& r) const;
    void FillPart(HDC dc, const RECT& r, COLORREF colour) const;
    void DrawBars(HDC dc);
    void DrawNeedle(HDC dc);
    void ReleaseMemory();

    DWORD m_flags = 0;
    bool m_analog = false, m_reverse = false, m_logarithmic = false, m_horizontal = false, m_timed = false,
         m_reduction = false;
    float m_fullScale = 1.0f;
    int m_length = 1;
    int m_endOffset = 0, m_upperPosition = 0, m_lowerPosition = 0, m_upperThreshold = -10, m_lowerThreshold = -70;
    float m_dbMin = -50.0f, m_dbMax = 0.0f;
    std::array<Bar, kMaxBars> m_bars{};
    short m_barCount = 1;
    int m_gap = 0;
    int m_firstOffset = 0;
    int m_timerId = -1;
    BitmapPlacement m_placement{};
    RECT m_meter{};
    RECT m_sources[2]{};
    std::unique_ptr<CKV_DIB> m_background, m_lit;
    // The two pictures held as bitmaps for plain blits, made again when a picture changes.
    KVBlitImage m_backgroundBlit, m_litBlit;
    COLORREF m_separation = CLR_INVALID;
    std::vector<ColourEntry> m_colours{{255, 0}};
    int m_peakThickness = 5;
    RECT m_peakInset{1, 1, 1, 1};
    HDC m_memoryDC = nullptr;
    HBITMAP m_memoryBitmap = nullptr;
    HGDIOBJ m_memoryOld = nullptr;
    bool m_memoryMade = false;
    float m_logFullScale = 0.0f;
    std::array<std::array<short, kNeedleSteps>, 4> m_needle{}; // second x, second y, first x, first y
    int m_needleIndex = 0;
};
