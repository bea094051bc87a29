// The template records of list boxes, combo boxes and menus. A combo box holds the look of its
// drop-down menu by value, copied from a menu template.
#pragma once

#include "kvgui/Skin/KVBitmapPlacement.h"
#include "kvgui/Skin/KVControlTemplateCacheEntry.h"
#include "kvgui/Skin/KVTemplateReaders.h"
#include "platform/mfc/CString.h"

// Forward declarations are enough here because the records hold only pointers to these types. Code
// that follows such a pointer has to include the type's own header.
class CKV_DIB;
struct ScrollBarTemplate;
struct UniButtonTemplate;
struct EditTemplate;

// The initialisers below are what a record holds before its section is read. The fields are plain
// values apart from the two scroll bar pointers.
struct ListBoxTemplate : KVTemplateData {
    DWORD options = 0;
    DWORD style = 0;
    RECT rect{};
    DWORD flags = 0;
    COLORREF backgroundColor = 0;
    COLORREF backgroundSelectedColor = 0;
    COLORREF textColor = 0;
    COLORREF selectedTextColor = 0;
    LOGFONT font{};
    int itemHeight = 0;
    ScrollBarTemplate* vScrollBar = nullptr; // owned by the template file
    // A raw pointer: copying the record copies the address, so both copies then refer to the same
    // scroll bar record.
    ScrollBarTemplate* hScrollBar = nullptr;
};

// The fields declared here are plain values with no pointers among them, so a copy of them stands
// on its own. ReadMenuTemplate takes no cache entry, unlike the two other readers of this header.
struct MenuTemplate : KVTemplateData {
    int entryWidth = 5;
    int entryHeight = 10;
    int TextHeight = 11;
    int SelTextHeight = 11;
    COLORREF TextColor = 0;
    COLORREF SelTextColor = 0;
    // A COLORREF is 0x00BBGGRR, so 0x808080 is a middle grey, and 0x3000 in the lines below is a
    // dark green: red 0, green 0x30 (48), blue 0.
    COLORREF disabledColor = 0x808080;
    COLORREF SelBkgColor = 0x3000;
    COLORREF BkgColor = 0x3000;
    COLORREF HeadColor = 0x3000;
    COLORREF HeadTextColor = 0;
    COLORREF HeadULColor = 0;
    COLORREF DefaultItemColor = 0;
    COLORREF SelDefaultItemColor = 0;
    LOGFONT font{};
    LOGFONT fontSelected{};
    LOGFONT fontHeadline{};
    LOGFONT fontDefault{};
    RECT ItemMargins{};
    DWORD options = 0;
};

// The pictures are raw pointers and the menu is a value. Copying the record therefore shares the
// pictures and custom templates but duplicates the menu's fields.
struct ComboBoxTemplate : KVTemplateData {
    DWORD options = 0;
    DWORD style = 0;
    RECT rect{};
    DWORD flags = 0;
    CKV_DIB* standardDib = nullptr;
    CKV_DIB* pressedDib = nullptr;
    RECT comboDIBPlacement{};
    RECT buttonDIBPlacement{};
    DWORD buttonId = 0;
    DWORD buttonFlags = 0;
    DWORD buttonXFlags = 0;
    int leftPixels = 0;
    COLORREF backgroundColor = 0;
    COLORREF backgroundSelectedColor = 0;
    COLORREF textColor = 0;
    COLORREF selectedTextColor = 0;
    COLORREF disabledTextColor = 0;
    COLORREF buttonTextColor = 0;
    COLORREF buttonPressedColor = 0;
    COLORREF buttonMouseOverColor = 0;
    COLORREF buttonHighlightColor = 0;
    COLORREF buttonDisabledColor = 0;
    LOGFONT font{};
    CKV_DIB* disabledDib = nullptr;
    RECT comboDisabledDIBPlacement{};
    CKV_DIB* hiliteDib = nullptr;
    RECT comboMouseOverDIBPlacement{};
    // The members have no initialisers of their own; the braces after the struct's name are what
    // sets them to zero.
    struct {
        DWORD value;
        RECT rect;
        WORD small;
        DWORD values[4];
    } buttonBorder{};
    DWORD menuAlign = 1;
    DWORD menuPopupFlagsToAdd = 0;
    DWORD menuPopupFlagsToRemove = 0;
    CKV_DIB* customBackgroundDib = nullptr;
    // Starts from DefaultBitmapPlacement() instead of zeroes, as the other BitmapPlacement fields
    // of the template records do.
    BitmapPlacement customBackground = DefaultBitmapPlacement();
    UniButtonTemplate* customTemplate = nullptr; // owned by the template file
    EditTemplate* customEditTemplate = nullptr;
    RECT buttonTextOffset{};
    DWORD buttonTextFormat = 0;
    CString menuBreakString;
    DWORD takenOver[2] = {};
    // Held by value, so MenuTemplate has to be defined in full above this record.
    MenuTemplate menu;
};

bool ReadListBoxTemplate(CKVIniFileReader* reader, const char* section, ListBoxTemplate* data,
                         CKVControlTemplateCacheEntry* entry);
bool ReadComboBoxTemplate(CKVIniFileReader* reader, const char* section, ComboBoxTemplate* data,
                          CKVControlTemplateCacheEntry* entry);
// Keys are read with "<prefix>." before them when a prefix is given. Always true once the reader,
// section and record are there.
bool ReadMenuTemplate(CKVIniFileReader* reader, const char* section, MenuTemplate* data, const char* prefix = nullptr);
