/*
 * Fills a button template record from one section of an ini file. ReadUniButtonTemplate fetches
 * the images through the cache entry, lets CopyBase work on the record, and then reads options,
 * flags and placement. The option bits decide which further keys ReadOptionBlocks looks at, so
 * they must be in place before it is called. Images are held as plain pointers, while the multiple
 * text format is owned by its holder and cloned whenever a record is copied.
 */
#include "kvgui/Skin/KVUniButtonTemplate.h"

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVIniValues.h"

using namespace kvtemplate;

// Also does the work of the copy constructor. The self-assignment test is needed because the held
// format is deleted before the other's is cloned.
TemplateDataHolder& TemplateDataHolder::operator=(const TemplateDataHolder& other)
{
    if (this == &other)
        return *this;
    m_format.reset();
    if (other.m_format)
        m_format.reset(static_cast<CKVMultipleTextFormat*>(other.m_format->Clone()));
    // The cast holds because CKVMultipleTextFormat::Clone creates that very class, though it
    // returns the interface type.
    return *this;
}

CKVMultipleTextFormat* TemplateDataHolder::GetOrCreate()
{
    if (!m_format)
        m_format = std::make_unique<CKVMultipleTextFormat>();
    // The holder keeps ownership; the pointer ends with Release, an assignment to the holder or
    // its destruction.
    return m_format.get();
}

namespace {

CKV_DIB* NamedDib(CKVIniFileReader* reader, const char* section, const char* key, CKVControlTemplateCacheEntry* entry)
{
    char name[128];
    // A result of 0 or less counts as no image: the caller gets null and the cache entry is not
    // asked.
    if (reader->GetString(section, key, "", name, sizeof name) <= 0)
        return nullptr;
    return entry->GetDib(name);
}

void ReadIconBitmap(CKVIniFileReader* reader, const char* section, CKVControlTemplateCacheEntry* entry,
                    CKV_DIB** icon, RECT* placement, int* count)
{
    // The image is looked up only if the placement was read; otherwise the icon pointer keeps its
    // value. The count is handled either way: ReadInt is passed the present count, or 1 in place
    // of 0, so 4 goes in as 4 and 0 as 1.
    if (Four(reader, section, "iconPlacement", placement))
        *icon = entry->GetTemplateDib(section, "iconStaticDib", "dibStandard");
    *count = ReadInt(reader, section, "iconCount", *count == 0 ? 1 : *count);
}

void ReadOptionBlocks(CKVIniFileReader* reader, const char* section, UniButtonTemplate* d,
                      CKVControlTemplateCacheEntry* entry)
{
    // Each block below depends on its own option bit, and several can run in one call. When a bit
    // is clear, the block's keys are ignored even if the section has them, and the fields keep
    // what they held before.
    const DWORD o = d->options;
    if (o & KVB_OPT_SECONDDIB)
        Four(reader, section, "secondDibPlacement", &d->secondPlacement);
    if (o & KVB_OPT_THIRDDIB)
        Four(reader, section, "thirdDibPlacement", &d->thirdPlacement);
    if (o & KVB_OPT_STYLEEX)
        Flags(reader, section, "styleEx", &d->styleEx);
    if (o & KVB_OPT_PREGENERIC) {
        Four(reader, section, "genericOffset", &d->genericOffset);
        Flags(reader, section, "genericType", &d->genericType);
    }
    if (o & KVB_OPT_PREGENERICSTRUCT)
        ReadBitmapPlacement(&d->genericDrawing, reader, section, "genericDrawing");
    if (o & KVB_OPT_SETFONT)
        ReadFontWithAlternative(&d->font, reader, section, "font", "font.alternative");
    if (o & KVB_OPT_TEXTCOLOR) {
        Color(reader, section, "textColor", &d->textColor);
        Color(reader, section, "pressedColor", &d->pressedColor);
        Color(reader, section, "mouseOverColor", &d->mouseOverColor);
        Color(reader, section, "hiliteColor", &d->hiliteColor);
        Color(reader, section, "disabledColor", &d->disabledColor);
    }
    if (o & KVB_OPT_TEXTOFFSET)
        Four(reader, section, "textOffset", &d->textOffset);
    if (o & KVB_OPT_TEXTFORMAT)
        Flags(reader, section, "textFormat", &d->textFormat);
    if (o & KVB_OPT_MINTEXTEXT)
        TwoOfFour(reader, section, "minimumTextExtend", &d->minimumTextExtent[0], &d->minimumTextExtent[1]);
    if (o & KVB_OPT_MAXTEXTEXT)
        TwoOfFour(reader, section, "maximumTextExtend", &d->maximumTextExtent[0], &d->maximumTextExtent[1]);
    if (o & KVB_OPT_BORDERSTYLESTRUCT) {
        Flags16(reader, section, "borderStyle.style", &d->borderStyle.style);
        // Int works on an int but the field is a WORD, so the value goes through a local that
        // starts with the present one. The cast back keeps the low 16 bits: 65537 would be stored
        // as 1. The number goes into simpleBorder, as UniButtonTemplatePart has no nBorder field.
        int nBorder = d->simpleBorder.nBorder;
        Int(reader, section, "borderStyle.nBorder", &nBorder);
        d->simpleBorder.nBorder = static_cast<WORD>(nBorder);
        Four(reader, section, "borderStyle.borderRect", &d->borderStyle.borderRect);
        Color(reader, section, "borderStyle.borderColor", &d->borderStyle.borderColor);
    }
    if (o & KVB_OPT_MARKERDIB) {
        // Unlike the icon image, the marker image is set whether or not its placement can be read.
        d->markerDib = entry->GetTemplateDib(section, "markerButtonDib", "dibStandard");
        Four(reader, section, "markerPlacement", &d->markerPlacement);
    }
    if (o & KVB_OPT_SETMARKER) {
        Color(reader, section, "markerColor", &d->markerColor);
        Four(reader, section, "markerRect", &d->markerRect);
        Flags(reader, section, "markerStyle", &d->markerStyle);
    }
    if (o & KVB_OPT_DISABLEDDIBS) {
        // Flags16 is used where the target is a WORD, as these indices are; the DWORD fields go
        // through Flags.
        Flags16(reader, section, "disabledDIBIndex", &d->disabledDIBIndex);
        Flags16(reader, section, "disabledCheckedDIBIndex", &d->disabledCheckedDIBIndex);
    }
    if (o & KVB_OPT_ANIMATIONDIBS) {
        Flags16(reader, section, "animationDIBIndex", &d->animationDIBIndex);
        Flags16(reader, section, "animationHighlightDIBIndex", &d->animationHighlightDIBIndex);
    }
    if (o & KVB_OPT_SETANIMATION)
        Four(reader, section, "animationType", &d->animationType);
    if (o & KVB_OPT_HANDLEKEYS)
        Flags(reader, section, "handledKeys", &d->handledKeys);
    // GetOrCreate rather than Get, which is null until a format is held.
    if (o & KVB_OPT_MULTIPLETEXTFORMATCONTROL)
        ReadMultipleTextFormat(d->multiFormat.GetOrCreate(), reader, section, "multiFormat");
    if (o & KVB_OPT_SETICONDIB)
        ReadIconBitmap(reader, section, entry, &d->iconDib, &d->iconPlacement, &d->iconCount);
    if (o & KVB_OPT_SETICONINDEX)
        Int(reader, section, "iconIndex", &d->iconIndex);
    if (o & KVB_OPT_SETICONOFFSET)
        Four(reader, section, "iconOffset", &d->iconOffset);
    if (o & KVB_OPT_SETICONANIMATION)
        ReadIconAnimation(&d->iconAnimation, reader, section);
}

} // namespace

bool ReadUniButtonTemplate(CKVIniFileReader* reader, const char* section, UniButtonTemplate* data,
                           CKVControlTemplateCacheEntry* entry)
{
    if (!Ready(reader, section, data, entry))
        return false;
    data->standardDib = entry->GetTemplateDib(section, "standardButtonDib", "dibStandard");
    data->pressedDib = entry->GetTemplateDib(section, "pressedButtonDib", "dibPressed");
    data->disabledDib = entry->GetTemplateDib(section, "disabledButtonDib", "dibDisabled");
    data->hiliteDib = entry->GetTemplateDib(section, "hiliteButtonDib", "dibHilite");
    data->secondDib = NamedDib(reader, section, "secondButtonDib", entry);
    data->thirdDib = NamedDib(reader, section, "thirdButtonDib", entry);
    // The result is kept until the end, so a false one still leaves the rest of the section read
    // into the record. Options, flags and placement are read after this call, so what they write
    // replaces whatever it left in those fields.
    const bool complete = CopyBase(reader, section, data, entry);
    Options(reader, section, &data->options);
    Flags(reader, section, "flags", &data->flags);
    Flags(reader, section, "extendedFlags", &data->extendedFlags);
    // The highlighted image is cut from the same place as the standard one: a placement of
    // 0,0,80,24 sets both. If the key cannot be read, hilitePlacement is left alone.
    if (Four(reader, section, "placement", &data->placement))
        data->hilitePlacement = data->placement;
    ReadOptionBlocks(reader, section, data, entry);
    return complete;
}
