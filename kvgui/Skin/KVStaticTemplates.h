// The template records of statics, colour frames, edits, rich edits and date-time controls.
#pragma once

#include "kvgui/Skin/KVBitmapPlacement.h"
#include "kvgui/Skin/KVControlTemplateCacheEntry.h"
#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVTemplateReaders.h"

// Only pointers to these types are stored here, so their definitions are not needed.
class CKV_DIB;
struct UniButtonTemplate;

// ReadStaticTemplate itself does not write style, rect, reserved or text; these hold their initial
// values unless CopyBase changes them. The text lies inside the record, which is therefore over 2
// KB and costly to pass by value.
struct StaticTemplate : KVTemplateData {
    DWORD options = 0;
    DWORD style = 0;
    RECT rect{};
    DWORD reserved = 0;
    DWORD flags = 0;
    char text[2048] = {};
    int textHeight = 0;
    COLORREF textColor = 0;
    CKV_DIB* backgroundDib = nullptr;
    RECT placement{};
    RECT genericOffset{};
    DWORD genericType = 0;
    BitmapPlacement genericStruct = DefaultBitmapPlacement();
    COLORREF backgroundColor = 0;
    LOGFONT font{};
    RECT textOffset{};
    int minimumTextExtent[2] = {};
    int maximumTextExtent[2] = {};
    COLORREF disabledColor = 0;
    COLORREF activeColor = 0;
    CKV_DIB* iconDib = nullptr;
    RECT iconPlacement{};
    // 0 stands for "no count yet": the reader turns it into a fallback of 1 once the icon option
    // is set.
    int iconCount = 0;
    int iconIndex = 0;
    RECT iconOffset{};
    IconAnimationSpec iconAnimation = DefaultIconAnimation();
    DWORD textFormat = 0;
};

// The frame has two independent pictures, graphicDib and graphicsDib, whose names differ by one
// letter; take care not to mix up their placements.
struct ColorFrameTemplate : KVTemplateData {
    DWORD options = 0;
    DWORD style = 0;
    RECT rect{};
    DWORD flags = 0;
    CKV_DIB* graphicDib = nullptr;
    RECT graphicPlacement{};
    // A WORD, so it has to be read with Flags16. Flags fills a DWORD and does not fit this field.
    WORD graphicFlags = 0;
    CKV_DIB* graphicsDib = nullptr;
    RECT graphicsPlacement{};
    RECT graphicsMargins{};
    COLORREF frameColor = 0;
    COLORREF backgroundColor = 0;
    COLORREF transparencyColor = 0;
    int captionWidth = 0;
    LOGFONT font{};
    COLORREF captionColor = 0;
    char caption[256] = {};
    // After reading, its source rectangle starts at 0, 0; only the width and height from the skin
    // remain.
    BitmapPlacement generic = DefaultBitmapPlacement();
    RECT frameMargins{};
    RECT textOffset{};
    DWORD textFormat = 0;
};

// A scroll bar of an edit or rich edit.
struct ScrollBarPart {
    DWORD reserved = 0;
    ScrollBarTemplate* templateData = nullptr; // owned by the template file
    // Read from the section even when templateData was not found, so a set style does not prove
    // that there is a template.
    DWORD style = 0;
    DWORD exStyle = 0;
};

// KVE_OPT_COLORFRAME in options can come from the reader itself, which adds it when frame flags or
// frame graphics are asked for.
struct EditTemplate : KVTemplateData {
    DWORD options = 0;
    DWORD style = 0;
    RECT rect{};
    DWORD flags = 0;
    DWORD extendedFlags = 0;
    DWORD reserved1[4] = {};
    COLORREF backgroundColor = 0;
    COLORREF textColor = 0;
    COLORREF dialogColor = 0;
    DWORD reserved2 = 0;
    CKV_DIB* frameDib = nullptr;
    RECT framePlacement{};
    RECT frameMargins{};
    DWORD frameFlags = 0;
    RECT border{};
    DWORD reserved3[8] = {};
    char formatText[512] = {};
    LOGFONT font{};
    int scrollBarSize[2] = {};
    RECT scrollBarHOffset{};
    RECT scrollBarVOffset{};
    ScrollBarPart scrollBarH;
    ScrollBarPart scrollBarV;
    RECT nonClientEdge{};
    CKV_DIB* backgroundDib = nullptr;
    BitmapPlacement background = DefaultBitmapPlacement();
};

struct RichEditTemplate : KVTemplateData {
    DWORD options = 0;
    DWORD style = 0;
    RECT rect{};
    DWORD flags = 0;
    COLORREF colorBackground = 0;
    int scrollBarSize[2] = {};
    ScrollBarPart scrollBarH;
    ScrollBarPart scrollBarV;
};

// Some defaults are not zero: a 10 x 10 rectangle and the id 101. ReadDateTimeTemplate does not
// write rect, parent or id itself.
struct DateTimeTemplate : KVTemplateData {
    DWORD options = 0;
    RECT rect{0, 0, 10, 10};
    HWND parent = nullptr;
    int id = 101;
    DWORD style = 0;
    DWORD reserved = 0;
    DWORD flags = 0;
    // Points at the record that FindData returned, not at a copy, so that record has to outlive
    // this one. The same holds for spinTemplate.
    UniButtonTemplate* dropdownTemplate = nullptr;
    SpinButtonTemplate* spinTemplate = nullptr;
    LOGFONT font{};
    CKV_DIB* backgroundDib = nullptr;
    BitmapPlacement background = DefaultBitmapPlacement();
    RECT nonclientedge{};
};

// False has two meanings in this group of readers: the arguments were refused and nothing was
// read, or the record was filled but something it needs is missing. The result alone does not tell
// them apart.
bool ReadStaticTemplate(CKVIniFileReader* reader, const char* section, StaticTemplate* data,
                        CKVControlTemplateCacheEntry* entry);
bool ReadColorFrameTemplate(CKVIniFileReader* reader, const char* section, ColorFrameTemplate* data,
                            CKVControlTemplateCacheEntry* entry);
bool ReadEditTemplate(CKVIniFileReader* reader, const char* section, EditTemplate* data,
                      CKVControlTemplateCacheEntry* entry);
bool ReadRichEditTemplate(CKVIniFileReader* reader, const char* section, RichEditTemplate* data,
                          CKVControlTemplateCacheEntry* entry);
bool ReadDateTimeTemplate(CKVIniFileReader* reader, const char* section, DateTimeTemplate* data,
                          CKVControlTemplateCacheEntry* entry);
