/*
 * Fills list box, combo box and menu records from the keys of one INI section. For the two control
 * kinds the order matters: Ready guards the arguments, CopyBase runs before the section's own
 * options and flags are read, and only then do the option bits decide which further keys are
 * looked at. References to other templates are names resolved through the cache entry; scroll bars
 * and custom templates are kept as the pointers it hands out, while a combo box's menu is copied
 * by value. Menus need no entry.
 */
#include "kvgui/Skin/KVListTemplates.h"

#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVIniValues.h"
#include "kvgui/Skin/KVStaticTemplates.h"
#include "kvgui/Skin/KVUniButtonTemplate.h"

using namespace kvtemplate;

namespace {

// A list box's scroll bar: taken only when it is a scroll-bar template with the right direction
// flag; not found makes the record incomplete.
bool ReadListScrollBar(CKVIniFileReader* reader, const char* section, const char* key, DWORD direction,
                       const CKVControlTemplateCacheEntry* entry, ScrollBarTemplate** field)
{
    std::string name;
    if (!Name(reader, section, key, &name))
        return true;
    // Only a name unknown to the entry makes the record incomplete. A known name whose data is not
    // found as a scroll bar, or lacks the direction flag, leaves the field alone and still answers
    // true.
    const int index = entry->FindByName(name.c_str());
    if (index < 0)
        return false;
    auto* found = entry->FindData<ScrollBarTemplate>(name.c_str(), section);
    if (found && (found->flags & direction))
        *field = found;
    return true;
}

} // namespace

// False can also mean an incomplete record: the remaining keys are still read after CopyBase or a
// scroll bar lookup fails, so data may be partly filled.
bool ReadListBoxTemplate(CKVIniFileReader* reader, const char* section, ListBoxTemplate* data,
                         CKVControlTemplateCacheEntry* entry)
{
    if (!Ready(reader, section, data, entry))
        return false;
    bool complete = CopyBase(reader, section, data, entry);
    Options(reader, section, &data->options);
    Flags(reader, section, "flags", &data->flags);
    // Taken after Options has run, so that the tests below see the section's options; an earlier
    // copy would hold the bits from before that call.
    const DWORD o = data->options;
    if (o & KVL_OPT_SETFONT)
        ReadFontWithAlternative(&data->font, reader, section, "font", "font.alternative");
    if (o & KVL_OPT_SETITEMHEIGHT)
        Int(reader, section, "itemHeight", &data->itemHeight);
    if (o & KVL_OPT_SETCOLOR) {
        Color(reader, section, "textColor", &data->textColor);
        Color(reader, section, "selectedTextColor", &data->selectedTextColor);
        Color(reader, section, "backgroundColor", &data->backgroundColor);
        Color(reader, section, "backgroundSelectedColor", &data->backgroundSelectedColor);
    }
    // A scroll bar needs both this option and the flag of its direction, so flags must be read
    // before this point. The &= makes the call even when complete is already false, so a missing
    // vertical bar does not keep the horizontal one from being read.
    if (o & KVL_OPT_KVSCROLLBARS) {
        if (data->flags & KVL_FLG_KV_VSCROLLBAR)
            complete &= ReadListScrollBar(reader, section, "vScrollBar.template", KVSB_FLAG_VERTICAL, entry,
                                          &data->vScrollBar);
        if (data->flags & KVL_FLG_KV_HSCROLLBAR)
            complete &= ReadListScrollBar(reader, section, "hScrollBar.template", KVSB_FLAG_HORIZONTAL, entry,
                                          &data->hScrollBar);
    }
    return complete;
}

namespace {

// A reference that keeps the field when it names no template of class T.
template <class T>
void TakeIfFound(CKVIniFileReader* reader, const char* section, const char* key,
                 const CKVControlTemplateCacheEntry* entry, T** field)
{
    std::string name;
    if (!Name(reader, section, key, &name))
        return;
    // Unlike a list box's scroll bar, a name that is not found is not reported, so it does not
    // make the combo box incomplete.
    if (T* found = entry->FindData<T>(name.c_str(), section))
        *field = found;
}

// Reads the keys that d->options switches on, so the caller must have read the options first. A
// block whose bit is clear is skipped and its fields keep what they held, even if the section has
// those keys.
void ReadComboOptionBlocks(CKVIniFileReader* reader, const char* section, ComboBoxTemplate* d,
                           CKVControlTemplateCacheEntry* entry)
{
    const DWORD o = d->options;
    if (o & KVCB_OPT_LEFTPIXELS)
        Int(reader, section, "leftPixels", &d->leftPixels);
    if (o & KVCB_OPT_MENUCOLOR) {
        Color(reader, section, "backgroundColor", &d->backgroundColor);
        Color(reader, section, "backgroundSelectedColor", &d->backgroundSelectedColor);
    }
    if (o & KVCB_OPT_DISTEXTCOLOR) {
        Color(reader, section, "textColor", &d->textColor);
        Color(reader, section, "selectedTextColor", &d->selectedTextColor);
        Color(reader, section, "disabledTextColor", &d->disabledTextColor);
    }
    if (o & KVCB_OPT_BUTTONTEXTCOLOR) {
        Color(reader, section, "buttonTextColor", &d->buttonTextColor);
        Color(reader, section, "buttonPressedColor", &d->buttonPressedColor);
        Color(reader, section, "buttonMouseOverColor", &d->buttonMouseOverColor);
        Color(reader, section, "buttonHighlightColor", &d->buttonHighlightColor);
        Color(reader, section, "buttonDisabledColor", &d->buttonDisabledColor);
    }
    if (o & KVCB_OPT_BUTTONTEXTOFFSET) {
        Four(reader, section, "buttonTextOffset", &d->buttonTextOffset);
        Flags(reader, section, "buttonTextFormat", &d->buttonTextFormat);
    }
    if (o & KVCB_OPT_CHANGEFONT)
        ReadFontWithAlternative(&d->font, reader, section, "font", "font.alternative");
    if (o & KVCB_OPT_SETDISABLED)
        Four(reader, section, "comboDisabledDIB.placement", &d->comboDisabledDIBPlacement);
    if (o & KVCB_OPT_MOUSEOVERSTATE)
        Four(reader, section, "comboMouseOverDIB.placement", &d->comboMouseOverDIBPlacement);
    if (o & KVCB_OPT_CUSTOMCOMBO) {
        TakeIfFound(reader, section, "custom.template", entry, &d->customTemplate);
        TakeIfFound(reader, section, "custom.edit", entry, &d->customEditTemplate);
        if (ReadBitmapPlacement(&d->customBackground, reader, section, "custom.background"))
            d->customBackgroundDib = entry->GetTemplateDib(section, "customBkgComboBoxDib", "dibStandard");
    }
    if (o & KVCB_OPT_MENUBREAK) {
        char text[512];
        // The default is an empty text, so with the option set and no key the break string becomes
        // empty rather than keeping its earlier value. Longer texts are cut to 511 characters.
        reader->GetString(section, "menuBreakString", "", text, sizeof text);
        d->menuBreakString = text;
    }
    if (o & KVCB_OPT_MENUPROPS) {
        // TakeIfFound leaves this null when there is no such menu, and d->menu then stays as it
        // was. A menu that is found is copied, so assigning new values to the template's fields
        // later does not change this record's own fields.
        MenuTemplate* menu = nullptr;
        TakeIfFound(reader, section, "menuTemplate", entry, &menu);
        if (menu)
            d->menu = *menu;
    }
}

} // namespace

bool ReadComboBoxTemplate(CKVIniFileReader* reader, const char* section, ComboBoxTemplate* data,
                          CKVControlTemplateCacheEntry* entry)
{
    if (!Ready(reader, section, data, entry))
        return false;
    data->standardDib = entry->GetTemplateDib(section, "standardComboBoxDib", "dibStandard");
    data->pressedDib = entry->GetTemplateDib(section, "pressedComboBoxDib", "dibPressed");
    data->disabledDib = entry->GetTemplateDib(section, "disabledComboBoxDib", "dibDisabled");
    data->hiliteDib = entry->GetTemplateDib(section, "hiliteComboBoxDib", "dibHilite");
    const bool complete = CopyBase(reader, section, data, entry);
    Options(reader, section, &data->options);
    // Two keys feed the one field data->flags, and "flags" is applied second.
    Flags(reader, section, "comboBoxFlags", &data->flags);
    Flags(reader, section, "flags", &data->flags);
    Flags(reader, section, "buttonFlags", &data->buttonFlags);
    Flags(reader, section, "buttonXFlags", &data->buttonXFlags);
    Flags(reader, section, "style", &data->style);
    Four(reader, section, "comboDIB.placement", &data->comboDIBPlacement);
    Four(reader, section, "buttonDIB.placement", &data->buttonDIBPlacement);
    ReadComboOptionBlocks(reader, section, data, entry);
    // This field is assigned outright: without a menuAlign key it becomes 1, whatever it held
    // after CopyBase.
    data->menuAlign = ReadFlags(reader, section, "menuAlign", 1);
    Flags(reader, section, "menuPopupFlagsToAdd", &data->menuPopupFlagsToAdd);
    Flags(reader, section, "menuPopupFlagsToRemove", &data->menuPopupFlagsToRemove);
    return complete;
}

// With a prefix the keys are looked up under names built by Key, so a menu can share a section
// with other settings; a null prefix uses the plain names. The options do not gate the other keys
// here, and true only says that the pointers were not null, not that a key was present.
bool ReadMenuTemplate(CKVIniFileReader* reader, const char* section, MenuTemplate* data, const char* prefix)
{
    if (!reader || !section || !data)
        return false;
    // The lambda returns a temporary string, so each c_str() pointer below is valid only until the
    // end of the statement that passes it on.
    auto key = [prefix](const char* name) { return prefix ? Key(prefix, name) : std::string(name); };
    Flags(reader, section, key("options").c_str(), &data->options);
    Four(reader, section, key("ItemMargins").c_str(), &data->ItemMargins);
    Int(reader, section, key("TextHeight").c_str(), &data->TextHeight);
    Int(reader, section, key("SelTextHeight").c_str(), &data->SelTextHeight);
    Color(reader, section, key("TextColor").c_str(), &data->TextColor);
    Color(reader, section, key("SelTextColor").c_str(), &data->SelTextColor);
    Color(reader, section, key("BkgColor").c_str(), &data->BkgColor);
    Color(reader, section, key("SelBkgColor").c_str(), &data->SelBkgColor);
    Color(reader, section, key("HeadColor").c_str(), &data->HeadColor);
    Color(reader, section, key("HeadTextColor").c_str(), &data->HeadTextColor);
    Color(reader, section, key("HeadULColor").c_str(), &data->HeadULColor);
    Color(reader, section, key("DefaultItemColor").c_str(), &data->DefaultItemColor);
    Color(reader, section, key("SelDefaultItemColor").c_str(), &data->SelDefaultItemColor);
    ReadFontWithAlternative(&data->font, reader, section, key("font").c_str(), key("font.alternative").c_str());
    ReadFontWithAlternative(&data->fontSelected, reader, section, key("fontSelected").c_str(),
                            key("fontSelected.alternative").c_str());
    ReadFontWithAlternative(&data->fontHeadline, reader, section, key("fontHeadline").c_str(),
                            key("fontHeadline.alternative").c_str());
    ReadFontWithAlternative(&data->fontDefault, reader, section, key("fontDefault").c_str(),
                            key("fontDefault.alternative").c_str());
    return true;
}
