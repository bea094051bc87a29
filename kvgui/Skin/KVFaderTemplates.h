// The template records of faders, knobs, peak meters, colour tables, spin buttons and scroll bars.
// Scroll-bar templates are also the part templates of edits, rich edits, list boxes and tree-list
// views, and spin templates those of date-time controls.
#pragma once

#include "kvgui/Skin/KVBitmapPlacement.h"
#include "kvgui/Skin/KVControlTemplateCacheEntry.h"
#include "kvgui/Skin/KVTemplateReaders.h"

class CKV_DIB;

struct FaderTemplate : KVTemplateData {
    DWORD options = 0;
    DWORD style = 0;
    RECT rect{};
    DWORD reserved = 0;
    DWORD flags = 0;
    // Extended flags, maximum, default value and initial position.
    DWORD values[4] = {};
    RECT genericOffset{};
    DWORD genericType = 0;
    BitmapPlacement genericBackground = DefaultBitmapPlacement();
    DWORD range[2] = {};
    CKV_DIB* backgroundDib = nullptr;
    RECT backgroundPlacement{};
    CKV_DIB* backgroundDefaultDib = nullptr;
    RECT backgroundDefaultPlacement{};
    CKV_DIB* thumbDib = nullptr;
    RECT thumbPlacement{};
    CKV_DIB* thumbDefaultDib = nullptr;
    RECT thumbDefaultPlacement{};
    CKV_DIB* thumbDisabledDib = nullptr;
    RECT thumbDisabledPlacement{};
    RECT thumbMargins{};
    BitmapPlacement genericThumb = DefaultBitmapPlacement();
};

struct KnobTemplate : KVTemplateData {
    DWORD options = 0;
    DWORD style = 0;
    RECT rect{};
    DWORD flags = 0;
    DWORD reserved = 0;
    int maximum = 0;       // the reader sets 100, 0 and 50 each time it runs
    int value = 0;
    int defaultValue = 0;
    CKV_DIB* backgroundDib = nullptr;
    RECT placement{};
    COLORREF colorPen = 0;
    COLORREF colorDefault = 0;
    int needleReduction = 0;
};

struct PeakMeterTemplate : KVTemplateData {
    DWORD options = 0;
    DWORD style = 0;
    RECT rect{};
    DWORD flags = 0;
    float fullScale = 0.0f;  // set by the template application
    CKV_DIB* backgroundDib = nullptr;
    CKV_DIB* ledDib = nullptr;
    RECT placement{};
    RECT genericOffset{};
    DWORD genericType = 0;
    BitmapPlacement generic = DefaultBitmapPlacement();
    DWORD further[18] = {};
};

struct FarbTafelTemplate : KVTemplateData {
    DWORD options = 0;
    RECT rect{0, 0, 10, 10};
    HWND parent = nullptr;
    int id = 101;
    DWORD style = 0;
    DWORD reserved = 0;
    CKV_DIB* backgroundDib = nullptr;
    RECT placement{};
    DWORD flags = 0;
};

struct SpinButtonTemplate : KVTemplateData {
    DWORD options = 0;
    DWORD style = 0;
    RECT rect{};
    DWORD flags = 0;
    RECT correction{};
    // Up and down bitmaps, placements and borders of the default, pressed and highlighted states.
    CKV_DIB* dibs[6] = {};
    RECT placements[6] = {};
    RECT borders[6] = {};
};

struct SubControlSpec {
    DWORD reserved = 0;
    KVTemplateData* templateData = nullptr; // owned by the template file
    DWORD style = 0;
    DWORD exStyle = 0;
    DWORD further[4] = {};
    RECT offset{};

    void Clear() { *this = SubControlSpec{}; }
};

struct ScrollBarTemplate : KVTemplateData {
    DWORD options = 0;
    DWORD style = 0;
    RECT rect{};
    DWORD flags = 0;
    // buttonLess, buttonMore, faderScroll, staticLess, staticMore
    SubControlSpec parts[5];
};

bool ReadFaderTemplate(CKVIniFileReader* reader, const char* section, FaderTemplate* data,
                       CKVControlTemplateCacheEntry* entry);
bool ReadKnobTemplate(CKVIniFileReader* reader, const char* section, KnobTemplate* data,
                      CKVControlTemplateCacheEntry* entry);
bool ReadPeakMeterTemplate(CKVIniFileReader* reader, const char* section, PeakMeterTemplate* data,
                           CKVControlTemplateCacheEntry* entry);
// A base that is not found is ignored: the record stays complete.
bool ReadFarbTafelTemplate(CKVIniFileReader* reader, const char* section, FarbTafelTemplate* data,
                           CKVControlTemplateCacheEntry* entry);
bool ReadSpinButtonTemplate(CKVIniFileReader* reader, const char* section, SpinButtonTemplate* data,
                            CKVControlTemplateCacheEntry* entry);
bool ReadScrollBarTemplate(CKVIniFileReader* reader, const char* section, ScrollBarTemplate* data,
                           CKVControlTemplateCacheEntry* entry);
