// The template of the skinned tree-list view: style flags to add and remove, item colours, fonts,
// bitmaps, placements, part rectangles, header settings and sizes. The caller owns the record,
// fills it with its defaults and reads one section of a loaded template file into it; every group
// of keys that was read sets a bit of the record's mask.
#pragma once

#include "kvgui/Skin/KVBitmapPlacement.h"
#include "kvgui/Skin/KVControlTemplateCacheEntry.h"
#include "platform/win32/WinGdi.h"

class CKV_DIB;
struct ScrollBarTemplate;

struct KVTLCViewTemplate : KVTemplateData {
    DWORD mask = 0;
    DWORD flagsToAdd = 0;
    DWORD flagsToRemove = 0;
    COLORREF textColor = 0;
    COLORREF backgroundColor = 0;
    COLORREF cmtColor = 0;
    COLORREF selectedBkgColor = 0;     // with alpha in bits 24 to 31
    COLORREF selectedTextColor = 0;
    COLORREF selectedPassiveColor = 0; // with alpha
    COLORREF alternativeTextColor = 0;
    COLORREF alternativeBkgColor = 0;  // with alpha
    COLORREF lineColor = 0;
    COLORREF frameColor = 0;
    COLORREF frameShadowColor = 0;
    COLORREF selectedTextBkgColor = 0; // with alpha
    COLORREF dotFrameColor = 0;
    COLORREF inactiveTextColor = 0;
    LOGFONT font{};
    CKV_DIB* standardDib = nullptr;
    CKV_DIB* pressedDib = nullptr;
    CKV_DIB* hiliteDib = nullptr;
    RECT placement{};
    BitmapPlacement* framePlacement = nullptr; // the caller's, may be null
    CKV_DIB* parentButtonsDib = nullptr;
    RECT placementParentClosed{};
    RECT placementParentOpened{};
    RECT view{};
    // treelist, headctrl, vscroll, faderup, faderdown, hscroll, faderleft, faderright, foregroundclip
    RECT parts[9] = {};
    int minimumMainSize[2] = {};
    CKV_DIB* headerDib = nullptr;
    RECT headerPlacement{};
    RECT headerBorders{};
    DWORD headerTextFlags = 0;
    int headerStates = 0;
    int headerMouseOverState = 0;
    int headerPressedState = 0;
    COLORREF headerTextColor = 0;
    COLORREF headerDividerColor = 0;
    LOGFONT headerFont{};
    DWORD extendedFlagsToAdd = 0;
    DWORD extendedFlagsToRemove = 0;
    ScrollBarTemplate* dynamicHScroll = nullptr; // owned by the template file
    ScrollBarTemplate* dynamicVScroll = nullptr;
    // horizontal extended add, remove, horizontal add, remove, vertical extended add, remove,
    // vertical add, remove
    DWORD faderFlags[8] = {};
    int foregroundCorners[2] = {};
    int bigIconSize[2] = {};
    int itemHeight = 0;
    int childIndent = 0;
};

enum KVTLCViewPart { kTreeList, kHeadCtrl, kVScroll, kFaderUp, kFaderDown, kHScroll, kFaderLeft, kFaderRight, kForegroundClip };

// False when the entry, the section name (also an empty one) or the record is missing, or when
// the entry has no reader.
bool ReadKVTLCViewTemplate(CKVControlTemplateCacheEntry* entry, const char* section, KVTLCViewTemplate* data);
