/*
 * Fills the template records of six control kinds from one section of an INI file. The readers
 * share one course: Ready must accept the arguments, bitmaps come through the cache entry,
 * CopyBase supplies the base, and then the section's own keys are read. The option bits have to be
 * in the record before they are tested, because they decide which further keys are read at all. A
 * scroll bar has no bitmaps of its own but collects the templates of its parts, which are faders,
 * buttons and statics.
 */
#include "kvgui/Skin/KVFaderTemplates.h"

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVIniValues.h"
#include "kvgui/Skin/KVStaticTemplates.h"
#include "kvgui/Skin/KVUniButtonTemplate.h"

using namespace kvtemplate;

// The result depends on Ready and CopyBase alone: what the single key reads return is not looked
// at, so a fader with missing placements still counts as complete.
bool ReadFaderTemplate(CKVIniFileReader* reader, const char* section, FaderTemplate* data,
                       CKVControlTemplateCacheEntry* entry)
{
    if (!Ready(reader, section, data, entry))
        return false;
    // All five bitmaps are requested whatever the option bits say; the bits below only govern the
    // placements that go with them.
    data->backgroundDib = entry->GetTemplateDib(section, "backgroundFaderDib", "dibStandard");
    data->backgroundDefaultDib = entry->GetTemplateDib(section, "backgroundDefaultFaderDib", "dibStandard");
    data->thumbDib = entry->GetTemplateDib(section, "thumbFaderDib", "dibPressed");
    data->thumbDefaultDib = entry->GetTemplateDib(section, "thumbDefaultFaderDib", "dibStandard");
    data->thumbDisabledDib = entry->GetTemplateDib(section, "thumbDisabledFaderDib", "dibDisabled");
    const bool complete = CopyBase(reader, section, data, entry);
    Options(reader, section, &data->options);
    Flags(reader, section, "flags", &data->flags);
    // The copy is taken after Options has run. Each bit is tested on its own, so a section may
    // combine them freely, and a key whose bit is clear is not read here and leaves its field as
    // it was.
    const DWORD o = data->options;
    if (o & KVF_OPT_PREGENERIC) {
        Four(reader, section, "genericOffset", &data->genericOffset);
        Flags(reader, section, "genericType", &data->genericType);
    }
    if (o & KVF_OPT_PREGENERICSTRUCT)
        ReadBitmapPlacement(&data->genericBackground, reader, section, "genericBackground");
    if (o & KVF_OPT_PREGENERICSTRUCT_THUMB)
        ReadBitmapPlacement(&data->genericThumb, reader, section, "genericThumb");
    if (o & KVF_OPT_BKGDIB)
        Four(reader, section, "backgroundDIB.placement", &data->backgroundPlacement);
    if (o & KVF_OPT_BKGDEF)
        Four(reader, section, "backgroundDefaultDIB.placement", &data->backgroundDefaultPlacement);
    if (o & KVF_OPT_THUMBDIB)
        Four(reader, section, "thumbDIB.placement", &data->thumbPlacement);
    // The words stand in another order than in backgroundDefaultDIB.placement. The key text is
    // part of the INI format, so changing it here would cut off existing skins.
    if (o & KVF_OPT_THUMBDEF)
        Four(reader, section, "thumbDIBDefault.placement", &data->thumbDefaultPlacement);
    if (o & KVF_OPT_THUMBDIS)
        Four(reader, section, "thumbDIBDisabled.placement", &data->thumbDisabledPlacement);
    if (o & KVF_OPT_THUMBMARGINS)
        Four(reader, section, "thumbMargins", &data->thumbMargins);
    return complete;
}

// Unlike the fader reader, this one reads even flags and placement only under an option bit,
// KVK_OPT_INIT.
bool ReadKnobTemplate(CKVIniFileReader* reader, const char* section, KnobTemplate* data,
                      CKVControlTemplateCacheEntry* entry)
{
    if (!Ready(reader, section, data, entry))
        return false;
    data->backgroundDib = entry->GetTemplateDib(section, "backgroundKnobDib", "dibStandard");
    // These three come from no key in this function, and they are set before CopyBase runs.
    data->maximum = 100;
    data->value = 0;
    data->defaultValue = 50;
    const bool complete = CopyBase(reader, section, data, entry);
    Options(reader, section, &data->options);
    if (data->options & KVK_OPT_INIT) {
        Flags(reader, section, "flags", &data->flags);
        Four(reader, section, "placement", &data->placement);
    }
    if (data->options & KVK_OPT_KNOBCOLOR) {
        Color(reader, section, "colorPen", &data->colorPen);
        Color(reader, section, "colorDefault", &data->colorDefault);
    }
    if (data->options & KVK_OPT_NEEDLEREDUCTION)
        Int(reader, section, "needleReduction", &data->needleReduction);
    return complete;
}

// Flags and placement are read for every peak meter; only the generic offset and type wait for an
// option bit.
bool ReadPeakMeterTemplate(CKVIniFileReader* reader, const char* section, PeakMeterTemplate* data,
                           CKVControlTemplateCacheEntry* entry)
{
    if (!Ready(reader, section, data, entry))
        return false;
    data->backgroundDib = entry->GetTemplateDib(section, "backgroundPeakmeterDib", "dibStandard");
    data->ledDib = entry->GetTemplateDib(section, "ledPeakmeterDib", "dibPressed");
    const bool complete = CopyBase(reader, section, data, entry);
    Options(reader, section, &data->options);
    Flags(reader, section, "flags", &data->flags);
    Four(reader, section, "placement", &data->placement);
    if (data->options & KVPM_OPT_PREGENERIC) {
        Four(reader, section, "genericOffset", &data->genericOffset);
        Flags(reader, section, "genericType", &data->genericType);
    }
    return complete;
}

// CopyBase's result is dropped on purpose of the contract in the header, so false can only mean
// that Ready refused the arguments.
bool ReadFarbTafelTemplate(CKVIniFileReader* reader, const char* section, FarbTafelTemplate* data,
                           CKVControlTemplateCacheEntry* entry)
{
    if (!Ready(reader, section, data, entry))
        return false;
    data->backgroundDib = entry->GetTemplateDib(section, "backgroundFarbTafelDib", "dibStandard");
    CopyBase(reader, section, data, entry);
    Options(reader, section, &data->options);
    if (data->options & KVFTC_OPTION_INIT) {
        Four(reader, section, "placement", &data->placement);
        Flags(reader, section, "flags", &data->flags);
    }
    return true;
}

bool ReadSpinButtonTemplate(CKVIniFileReader* reader, const char* section, SpinButtonTemplate* data,
                            CKVControlTemplateCacheEntry* entry)
{
    if (!Ready(reader, section, data, entry))
        return false;
    // The slot is state * 2, plus 1 for the down part, with default 0, pressed 1 and highlighted
    // 2. Pressed down is 1 * 2 + 1 = 3, which is pressedDownSpinButtonDib. Both tables and the
    // arrays of the record must keep this order.
    static const char* const kKeys[6] = {"defaultUpSpinButtonDib",  "defaultDownSpinButtonDib",
                                         "pressedUpSpinButtonDib",  "pressedDownSpinButtonDib",
                                         "highliteUpSpinButtonDib", "highliteDownSpinButtonDib"};
    static const char* const kDefaults[6] = {"dibStandard", "dibStandard", "dibPressed",
                                             "dibPressed",  "dibHilite",   "dibHilite"};
    for (int i = 0; i < 6; ++i)
        data->dibs[i] = entry->GetTemplateDib(section, kKeys[i], kDefaults[i]);
    const bool complete = CopyBase(reader, section, data, entry);
    Flags(reader, section, "options", &data->options);
    Flags(reader, section, "flags", &data->flags);
    Four(reader, section, "correction", &data->correction);
    if (data->options & KVSP_OPT_SETDIBS) {
        // Even slots are the up parts, odd slots the down parts.
        auto allStates = [&](const char* key, RECT* rects, int first) {
            // The value is read into a local first, so the slots stay untouched when ReadRect
            // returns false.
            RECT value{};
            if (ReadRect(reader, section, key, &value, &value))
                for (int i = first; i < 6; i += 2)
                    rects[i] = value;
        };
        // One key serves all three states: starting at 0 with step 2 it fills slots 0, 2 and 4,
        // and starting at 1 it fills 1, 3 and 5. The sections cannot give a state its own
        // placement or border through these keys.
        allStates("placementUp", data->placements, 0);
        allStates("placementDown", data->placements, 1);
        allStates("bordersUp", data->borders, 0);
        allStates("bordersDown", data->borders, 1);
    }
    return complete;
}

namespace {

// One part of a scroll bar: its template of class T, offset, style and extended style.
template <class T>
bool ReadPart(CKVIniFileReader* reader, const char* section, const char* name, SubControlSpec* part,
              const CKVControlTemplateCacheEntry* entry)
{
    // The part name is the prefix of its keys, so buttonLess leads to buttonLess.template,
    // buttonLess.offset, buttonLess.style and buttonLess.exstyle. Each joined string is a
    // temporary that lives only until its call ends.
    const std::string prefix(name);
    const bool found = SubTemplate<T>(reader, section, (prefix + ".template").c_str(), entry, &part->templateData);
    Four(reader, section, (prefix + ".offset").c_str(), &part->offset);
    Flags(reader, section, (prefix + ".style").c_str(), &part->style);
    Flags(reader, section, (prefix + ".exstyle").c_str(), &part->exStyle);
    // Only the template lookup counts. Offset and styles are read even when it fails, and their
    // absence does not make the part incomplete.
    return found;
}

} // namespace

// Returns false when the base or any part selected by an option bit fails; a part whose bit is
// clear has no influence. The index of each part follows the order given at
// ScrollBarTemplate::parts.
bool ReadScrollBarTemplate(CKVIniFileReader* reader, const char* section, ScrollBarTemplate* data,
                           CKVControlTemplateCacheEntry* entry)
{
    if (!Ready(reader, section, data, entry))
        return false;
    bool complete = CopyBase(reader, section, data, entry);
    Options(reader, section, &data->options);
    const DWORD o = data->options;
    if (o & KVSB_OPT_INIT)
        Flags(reader, section, "flags", &data->flags);
    // With &= the call on the right runs even if complete is already false, where && would skip
    // it. If buttonLess fails and buttonMore succeeds, the result is false but parts[1] is still
    // filled.
    if (o & KVSB_OPT_BUTTONLESS)
        complete &= ReadPart<UniButtonTemplate>(reader, section, "buttonLess", &data->parts[0], entry);
    if (o & KVSB_OPT_BUTTONMORE)
        complete &= ReadPart<UniButtonTemplate>(reader, section, "buttonMore", &data->parts[1], entry);
    if (o & KVSB_OPT_FADERSCROLL)
        complete &= ReadPart<FaderTemplate>(reader, section, "faderScroll", &data->parts[2], entry);
    if (o & KVSB_OPT_STATICLESS)
        complete &= ReadPart<StaticTemplate>(reader, section, "staticLess", &data->parts[3], entry);
    if (o & KVSB_OPT_STATICMORE)
        complete &= ReadPart<StaticTemplate>(reader, section, "staticMore", &data->parts[4], entry);
    return complete;
}
