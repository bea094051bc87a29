// Readers shared by every control-template class: bitmap placements, fonts, text formats, the icon
// animation, and small helpers for the value syntaxes of a template section. A key that is
// missing or empty keeps the field's current value (the class default or the inherited one).
#pragma once

#include "kvgui/Skin/KVBitmapPlacement.h"
#include "platform/win32/WinGdi.h"

#include <string>

class CKVIniFileReader;
class CKVTextFormat;
class CKVMultipleTextFormat;

BitmapPlacement DefaultBitmapPlacement();
IconAnimationSpec DefaultIconAnimation();

// True when any of the placement's keys but "%s.quality" was present.
bool ReadBitmapPlacement(BitmapPlacement* placement, CKVIniFileReader* reader, const char* section, const char* prefix);
// False, and nothing changed, when "%s.name" is absent.
bool ReadFont(LOGFONT* font, CKVIniFileReader* reader, const char* section, const char* prefix);
// The font from key when its face is usable, else from alternativeKey.
bool ReadFontWithAlternative(LOGFONT* font, CKVIniFileReader* reader, const char* section, const char* key,
                             const char* alternativeKey);
bool ReadTextFormat(CKVTextFormat* format, CKVIniFileReader* reader, const char* section, const char* prefix);
// The texts 1 to 7 of the states "default", "highlighted", "pressed" and "disabled" (slots 0 to 3).
bool ReadMultipleTextFormat(CKVMultipleTextFormat* formats, CKVIniFileReader* reader, const char* section,
                          const char* prefix);
bool ReadIconAnimation(IconAnimationSpec* spec, CKVIniFileReader* reader, const char* section);

namespace kvtemplate {

// prefix + "." + name
std::string Key(const char* prefix, const char* name);
// True when the key has a non-empty value.
bool Has(CKVIniFileReader* reader, const char* section, const char* key);
// Four integers into the rectangle when present; true when present.
bool Four(CKVIniFileReader* reader, const char* section, const char* key, RECT* rect);
// The first two of four integers when present.
bool TwoOfFour(CKVIniFileReader* reader, const char* section, const char* key, int* first, int* second);
bool Color(CKVIniFileReader* reader, const char* section, const char* key, COLORREF* color);
// A flag text replacing the field when present (the OR of its names from 0).
bool Flags(CKVIniFileReader* reader, const char* section, const char* key, DWORD* flags);
bool Flags16(CKVIniFileReader* reader, const char* section, const char* key, WORD* flags);
void Int(CKVIniFileReader* reader, const char* section, const char* key, int* value);
// The options from "options", "optionsToAdd" and "optionsToRemove", starting from the current ones.
void Options(CKVIniFileReader* reader, const char* section, DWORD* options);

} // namespace kvtemplate

#include "kvgui/Skin/KVControlTemplateCacheEntry.h"
#include "kvgui/Skin/KVIniFileReader.h"

namespace kvtemplate {

// The reader, section, record and entry are present and the flag table exists.
bool Ready(CKVIniFileReader* reader, const char* section, const void* data, const CKVControlTemplateCacheEntry* entry);
// A template name of up to 511 characters; false when absent.
bool Name(CKVIniFileReader* reader, const char* section, const char* key, std::string* name);

// "baseTemplate": absent is fine (true); a base of the same class, other than the template itself,
// is copied over the record (true); anything else counts as not found (false).
template <class T>
bool CopyBase(CKVIniFileReader* reader, const char* section, T* data, const CKVControlTemplateCacheEntry* entry)
{
    std::string name;
    if (!Name(reader, section, "baseTemplate", &name))
        return true;
    const T* base = entry->FindData<T>(name.c_str(), section);
    if (!base)
        return false;
    *data = *base;
    return true;
}

// A part template key with the usual rule: absent keeps the field; otherwise the field takes the
// named template's data of class T, or null (and false) when there is none.
template <class T, class Field>
bool SubTemplate(CKVIniFileReader* reader, const char* section, const char* key, const CKVControlTemplateCacheEntry* entry,
                 Field** field)
{
    std::string name;
    if (!Name(reader, section, key, &name))
        return true;
    T* found = entry->FindData<T>(name.c_str(), section);
    *field = found;
    return found != nullptr;
}

} // namespace kvtemplate
