// The template of a whole skinned dialog: its background, window region (from a bitmap, rounded
// corners or a polygon of anchored points), caption and caption-bar height. The polygon's points
// come from a region-points file named by "regionPoints" (relative to the template folder), or
// from the key's value itself when no such file can be read.
#pragma once

#include "kvgui/Skin/KVBitmapPlacement.h"
#include "kvgui/Skin/KVControlTemplateCacheEntry.h"
#include "kvgui/Skin/KVIniValues.h"
#include "kvgui/Skin/KVTemplateReaders.h"

#include <string>
#include <vector>

class CKV_DIB;

struct CaptionTemplate {
    DWORD flags = 0;
    DWORD reserved = 0;
    char path[260] = {};
    COLORREF fontcolor = 0;
    COLORREF inactivecolor = 0;
    COLORREF background = 0;
    int ID = 0;
    int height = 0;
    int position[2] = {};
    CKV_DIB* bitmap = nullptr;
    RECT area{};
    BitmapPlacement generic = DefaultBitmapPlacement();
};

struct DialogTemplate : KVTemplateData {
    DWORD options = 0;
    RECT reservedRect{};
    BitmapPlacement background = DefaultBitmapPlacement();
    DWORD flags = 0;
    COLORREF backgroundColor = 0;
    CKV_DIB* backgroundDib = nullptr;
    RECT backgroundplacement{};
    CaptionTemplate caption;
    int captionbar = 10;
    CKV_DIB* regionDib = nullptr;
    BitmapPlacement regionDIB = DefaultBitmapPlacement();
    int regionCorners[2] = {};
    // The polygon's corners; a copy of the record holds its own copy of them.
    std::vector<PointAnchorRecord> regionPoints;
};

bool ReadDialogTemplate(CKVIniFileReader* reader, const char* section, DialogTemplate* data,
                        CKVControlTemplateCacheEntry* entry);
// The caption keys with the prefix (normally "caption"); false without the flag table.
bool ReadCaptionTemplate(CaptionTemplate* caption, CKVIniFileReader* reader, const char* section, const char* prefix,
                         const char* folder, CKV_DIB* backgroundDib);
// The point text of a region-points file: the values of "regionPoint0", "regionPoint1", ... of
// section "REGION1" joined without separators; reading stops at the tenth missing number.
std::string ReadRegionPointsFile(CKVIniFileReader* reader);
