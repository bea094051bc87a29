// The template record of the skinned button: state bitmaps and where they are cut from, further
// images, the text font, colours and format, border styles, image indices, handled keys, per-state
// text formats and an animated icon.
#pragma once

#include "kvgui/Skin/KVBitmapPlacement.h"
#include "kvgui/Skin/KVControlTemplateCacheEntry.h"
#include "kvgui/Skin/KVTemplateReaders.h"
#include "kvgui/Skin/KVTextFormat.h"

#include <memory>

class CKV_DIB;

// Holds a multiple text format of its own: copying it holds a clone of the other's format (none
// when the other has none), after the held one is deleted.
class TemplateDataHolder {
public:
    TemplateDataHolder() = default;
    TemplateDataHolder(const TemplateDataHolder& other) { *this = other; }
    TemplateDataHolder& operator=(const TemplateDataHolder& other);
    ~TemplateDataHolder() = default;

    void Release() { m_format.reset(); }
    CKVMultipleTextFormat* Get() const { return m_format.get(); }
    // Creates an empty format when none is held.
    CKVMultipleTextFormat* GetOrCreate();

private:
    std::unique_ptr<CKVMultipleTextFormat> m_format;
};

struct UniButtonTemplatePart {
    WORD style;
    RECT borderRect;
    DWORD reserved1;
    DWORD reserved2;
    COLORREF borderColor;
    DWORD reserved3;

    void Clear() { *this = UniButtonTemplatePart{}; }
};

struct UniButtonTemplate : KVTemplateData {
    DWORD options = 0;
    DWORD style = 0;
    RECT rect{};
    DWORD styleEx = 0;
    DWORD flags = 0;
    DWORD extendedFlags = 0;
    char text[512] = {};
    CKV_DIB* standardDib = nullptr;
    CKV_DIB* pressedDib = nullptr;
    CKV_DIB* disabledDib = nullptr;
    RECT placement{};
    RECT genericOffset{};
    DWORD genericType = 0;
    BitmapPlacement genericDrawing = DefaultBitmapPlacement();
    LOGFONT font{};
    COLORREF textColor = 0;
    COLORREF pressedColor = 0;
    COLORREF mouseOverColor = 0;
    COLORREF hiliteColor = 0;
    COLORREF disabledColor = 0;
    RECT textOffset{};
    DWORD textFormat = 0;
    int minimumTextExtent[2] = {};
    int maximumTextExtent[2] = {};
    CKV_DIB* hiliteDib = nullptr;
    RECT hilitePlacement{};
    CKV_DIB* furtherDib = nullptr;
    RECT furtherPlacement{};
    CKV_DIB* secondDib = nullptr;
    RECT secondPlacement{};
    CKV_DIB* thirdDib = nullptr;
    RECT thirdPlacement{};
    CKV_DIB* markerDib = nullptr;
    RECT markerPlacement{};
    COLORREF markerColor = 0;
    RECT markerRect{};
    DWORD markerStyle = 0;
    struct {
        WORD style;
        RECT rect;
        WORD nBorder;
        RECT rect2;
    } simpleBorder{};
    UniButtonTemplatePart borderStyle{};
    WORD disabledDIBIndex = 0;
    WORD disabledCheckedDIBIndex = 0;
    WORD animationDIBIndex = 0;
    WORD animationHighlightDIBIndex = 0;
    RECT animationType{};
    DWORD handledKeys = 0;
    TemplateDataHolder multiFormat;
    CKV_DIB* iconDib = nullptr;
    RECT iconPlacement{};
    int iconCount = 0;
    int iconIndex = 0;
    RECT iconOffset{};
    IconAnimationSpec iconAnimation = DefaultIconAnimation();

    void Init() { *this = UniButtonTemplate{}; }
};

// False when the base template was not found (or a reader argument is missing).
bool ReadUniButtonTemplate(CKVIniFileReader* reader, const char* section, UniButtonTemplate* data,
                           CKVControlTemplateCacheEntry* entry);
