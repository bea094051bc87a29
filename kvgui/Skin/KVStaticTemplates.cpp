/*
 * Fills the records of five kinds of control from a section of a template file. The public readers
 * share one course: check the arguments, let CopyBase work on the record, read the options, then
 * read the keys that those options switch on. Except for rich edits, default pictures are fetched
 * before CopyBase. Order matters, since each step may overwrite what an earlier one stored. The
 * result combines what CopyBase and the lookups of part templates report, and a failure among
 * these does not stop the reading.
 */
#include "kvgui/Skin/KVStaticTemplates.h"

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVIniValues.h"
#include "kvgui/Skin/KVUniButtonTemplate.h"

using namespace kvtemplate;

bool ReadStaticTemplate(CKVIniFileReader* reader, const char* section, StaticTemplate* data,
                        CKVControlTemplateCacheEntry* entry)
{
    // This check comes first because everything below uses the four pointers without looking at
    // them again.
    if (!Ready(reader, section, data, entry))
        return false;
    // Set before CopyBase, which gets the whole record and so can still replace this pointer.
    data->backgroundDib = entry->GetTemplateDib(section, "backgroundStaticDib", "dibStandard");
    // The result is only remembered. The section's own keys are read even when it is false, so the
    // caller gets as full a record as possible.
    const bool complete = CopyBase(reader, section, data, entry);
    Options(reader, section, &data->options);
    Flags(reader, section, "flags", &data->flags);
    Int(reader, section, "textHeight", &data->textHeight);
    Color(reader, section, "textColor", &data->textColor);
    Four(reader, section, "placement", &data->placement);
    // Taken after Options has run, so it includes what the section itself says. A key whose bit is
    // not set here is not read, even if the section has it.
    const DWORD o = data->options;
    if (o & KVS_OPT_PREGENERIC) {
        Four(reader, section, "genericOffset", &data->genericOffset);
        Flags(reader, section, "genericType", &data->genericType);
    }
    if (o & KVS_OPT_PREGENERICSTRUCT)
        ReadBitmapPlacement(&data->genericStruct, reader, section, "genericStruct");
    if (o & KVS_OPT_SETFONT)
        ReadFontWithAlternative(&data->font, reader, section, "font", "font.alternative");
    if (o & KVS_OPT_BKGCOLOR)
        Color(reader, section, "backgroundColor", &data->backgroundColor);
    if (o & KVS_OPT_DISABLEDCOLOR)
        Color(reader, section, "disabledColor", &data->disabledColor);
    if (o & KVS_OPT_ACTIVECOLOR)
        Color(reader, section, "activeColor", &data->activeColor);
    if (o & KVS_OPT_SETTEXTOFFSET)
        Four(reader, section, "textOffset", &data->textOffset);
    if (o & KVS_OPT_MINTEXTEXT)
        TwoOfFour(reader, section, "minimumTextExtend", &data->minimumTextExtent[0], &data->minimumTextExtent[1]);
    if (o & KVS_OPT_MAXTEXTEXT)
        TwoOfFour(reader, section, "maximumTextExtend", &data->maximumTextExtent[0], &data->maximumTextExtent[1]);
    if (o & KVS_OPT_SETICONDIB) {
        // The icon picture is looked up only when the placement was read; otherwise iconDib keeps
        // the value it had.
        if (Four(reader, section, "iconPlacement", &data->iconPlacement))
            data->iconDib = entry->GetTemplateDib(section, "iconStaticDib", "dibStandard");
        // A count already in the record serves as the fallback, but 0 is replaced by 1. Without an
        // "iconCount" key, a record holding 4 stays at 4 and a fresh one gets 1.
        data->iconCount = ReadInt(reader, section, "iconCount", data->iconCount == 0 ? 1 : data->iconCount);
    }
    if (o & KVS_OPT_SETICONINDEX)
        Int(reader, section, "iconIndex", &data->iconIndex);
    if (o & KVS_OPT_SETICONOFFSET)
        Four(reader, section, "iconOffset", &data->iconOffset);
    if (o & KVS_OPT_SETICONANIMATION)
        ReadIconAnimation(&data->iconAnimation, reader, section);
    if (o & KVS_OPT_SETDRAWTEXTFLAGS)
        Flags(reader, section, "textFormat", &data->textFormat);
    return complete;
}

bool ReadColorFrameTemplate(CKVIniFileReader* reader, const char* section, ColorFrameTemplate* data,
                            CKVControlTemplateCacheEntry* entry)
{
    if (!Ready(reader, section, data, entry))
        return false;
    // The two pictures have separate names, option bits and placements: "graphic" goes with flags,
    // "graphics" with margins.
    data->graphicDib = entry->GetTemplateDib(section, "graphicColorFrameDib", "dibStandard");
    data->graphicsDib = entry->GetTemplateDib(section, "graphicsColorFrameDib", "dibStandard");
    const bool complete = CopyBase(reader, section, data, entry);
    Options(reader, section, &data->options);
    Flags(reader, section, "flags", &data->flags);
    const DWORD o = data->options;
    if (o & KVCOLF_OPT_FRAMECOLOR)
        Color(reader, section, "frameColor", &data->frameColor);
    // This bit governs the caption colour as well as the font, so "captionColor" has no effect
    // without it.
    if (o & KVCOLF_OPT_SETFONT) {
        ReadFontWithAlternative(&data->font, reader, section, "font", "font.alternative");
        Color(reader, section, "captionColor", &data->captionColor);
    }
    if (o & KVCOLF_OPT_GRAPHICS) {
        Four(reader, section, "graphics.Placement", &data->graphicsPlacement);
        Four(reader, section, "graphics.Margins", &data->graphicsMargins);
    }
    if (o & KVCOLF_OPT_GRAPHIC) {
        Four(reader, section, "graphic.Placement", &data->graphicPlacement);
        Flags16(reader, section, "graphic.Flags", &data->graphicFlags);
    }
    if (o & KVCOLF_OPT_GENERICOPTIONS) {
        ReadBitmapPlacement(&data->generic, reader, section, "generic");
        // Moves the source rectangle to the origin and keeps its size: {10, 20, 110, 70} becomes
        // {0, 0, 100, 50}. The right-hand side is built in full before the assignment, so reading
        // s while replacing it is fine.
        RECT& s = data->generic.source;
        s = RECT{0, 0, s.right - s.left, s.bottom - s.top};
    }
    if (o & KVCOLF_OPT_FRAMEMARGINS)
        Four(reader, section, "frameMargins", &data->frameMargins);
    if (o & KVCOLF_OPT_TEXTOFFSET)
        Four(reader, section, "textOffset", &data->textOffset);
    if (o & KVCOLF_OPT_DRAWTEXTFORMAT)
        Flags(reader, section, "textFormat", &data->textFormat);
    if (o & KVCOLF_OPT_BKGCOLOR)
        Color(reader, section, "backgroundColor", &data->backgroundColor);
    if (o & KVCOLF_OPT_TRANSPARENCY)
        Color(reader, section, "transparencyColor", &data->transparencyColor);
    if (o & KVCOLF_OPT_CAPTIONWIDTH)
        Int(reader, section, "captionWidth", &data->captionWidth);
    return complete;
}

namespace {

// "scrollBarH." or "scrollBarV." keys of an edit or rich edit; false when its template was not found.
bool ReadScrollBarPart(CKVIniFileReader* reader, const char* section, const char* prefix, ScrollBarPart* part,
                       const CKVControlTemplateCacheEntry* entry)
{
    // The prefix comes without its dot: "scrollBarV" leads to "scrollBarV.template",
    // "scrollBarV.style" and "scrollBarV.exstyle". The two styles are read whether or not the
    // template was found.
    const std::string p(prefix);
    const bool found = SubTemplate<ScrollBarTemplate>(reader, section, (p + ".template").c_str(), entry,
                                                      &part->templateData);
    Flags(reader, section, (p + ".style").c_str(), &part->style);
    Flags(reader, section, (p + ".exstyle").c_str(), &part->exStyle);
    return found;
}

} // namespace

bool ReadEditTemplate(CKVIniFileReader* reader, const char* section, EditTemplate* data,
                      CKVControlTemplateCacheEntry* entry)
{
    if (!Ready(reader, section, data, entry))
        return false;
    data->frameDib = entry->GetTemplateDib(section, "frameEditDib", "dibStandard");
    data->backgroundDib = entry->GetTemplateDib(section, "backgroundEditDib", "dibStandard");
    bool complete = CopyBase(reader, section, data, entry);
    Options(reader, section, &data->options);
    Flags(reader, section, "flags", &data->flags);
    Flags(reader, section, "extendedFlags", &data->extendedFlags);
    // A copy of the options as read. The bits added to data->options further down do not show up
    // in it, so they do not influence the tests that follow.
    const DWORD o = data->options;
    if (o & KVE_OPT_CUSTOMCOLORS) {
        Color(reader, section, "textColor", &data->textColor);
        Color(reader, section, "backgroundColor", &data->backgroundColor);
        Color(reader, section, "dialogColor", &data->dialogColor);
    }
    if (o & KVE_OPT_BORDERINDENT)
        Four(reader, section, "border", &data->border);
    if (o & KVE_OPT_FONTINDIRECT)
        ReadFontWithAlternative(&data->font, reader, section, "font", "font.alternative");
    if (o & KVE_OPT_COLORFRAME_FLAGS) {
        Flags(reader, section, "frameFlags", &data->frameFlags);
        // Frame flags imply a colour frame, so the general bit is set even when the section names
        // only this one. The graphics option below does the same.
        data->options |= KVE_OPT_COLORFRAME;
    }
    if (o & KVE_OPT_COLORFRAME_GRAPHICS) {
        Four(reader, section, "framePlacement", &data->framePlacement);
        Four(reader, section, "frameMargins", &data->frameMargins);
        data->options |= KVE_OPT_COLORFRAME;
    }
    if (o & KVE_OPT_NONCLIENTEDGE)
        Four(reader, section, "nonClientEdge", &data->nonClientEdge);
    // The placement is read only if the bit is set, and the picture is fetched again only if that
    // reading succeeded. The second fetch puts this section's picture back in place should
    // CopyBase have changed the pointer.
    if ((o & KVE_OPT_BACKGROUND) && ReadBitmapPlacement(&data->background, reader, section, "background"))
        data->backgroundDib = entry->GetTemplateDib(section, "backgroundEditDib", "dibStandard");
    if (o & KVE_OPT_SCROLLBARSIZE)
        TwoOfFour(reader, section, "sizeScrollBars", &data->scrollBarSize[0], &data->scrollBarSize[1]);
    if (o & KVE_OPT_KVSCROLLBARH) {
        Four(reader, section, "scrollBarH.offset", &data->scrollBarHOffset);
        // &= evaluates its right side in any case, so the part is read even when the record is
        // already known to be incomplete. A short-circuiting && would skip it.
        complete &= ReadScrollBarPart(reader, section, "scrollBarH", &data->scrollBarH, entry);
    }
    if (o & KVE_OPT_KVSCROLLBARV) {
        Four(reader, section, "scrollBarV.offset", &data->scrollBarVOffset);
        complete &= ReadScrollBarPart(reader, section, "scrollBarV", &data->scrollBarV, entry);
    }
    return complete;
}

bool ReadRichEditTemplate(CKVIniFileReader* reader, const char* section, RichEditTemplate* data,
                          CKVControlTemplateCacheEntry* entry)
{
    if (!Ready(reader, section, data, entry))
        return false;
    // No picture is fetched beforehand, as the rich edit record has no picture fields.
    bool complete = CopyBase(reader, section, data, entry);
    Options(reader, section, &data->options);
    const DWORD o = data->options;
    // Unlike in the static, frame and edit readers, the flags depend on an option here, together
    // with the scroll bar sizes.
    if (o & KVRE_OPT_INIT) {
        Flags(reader, section, "flags", &data->flags);
        TwoOfFour(reader, section, "sizeScrollBars", &data->scrollBarSize[0], &data->scrollBarSize[1]);
    }
    if (o & KVRE_OPT_BACKGROUNDCOLOR)
        Color(reader, section, "colorBackground", &data->colorBackground);
    // Rich edits use the same part reader as edits but have no offset keys for their scroll bars.
    if (o & KVRE_OPT_KVSCROLLBARH)
        complete &= ReadScrollBarPart(reader, section, "scrollBarH", &data->scrollBarH, entry);
    if (o & KVRE_OPT_KVSCROLLBARV)
        complete &= ReadScrollBarPart(reader, section, "scrollBarV", &data->scrollBarV, entry);
    return complete;
}

namespace {

// A part template that keeps the field when it is not found (the record is then incomplete).
template <class T>
bool KeepIfMissing(CKVIniFileReader* reader, const char* section, const char* key,
                   const CKVControlTemplateCacheEntry* entry, T** field)
{
    std::string name;
    // A key that is not there is no failure: the field keeps its value and the record still counts
    // as complete.
    if (!Name(reader, section, key, &name))
        return true;
    T* found = entry->FindData<T>(name.c_str(), section);
    // The section names a template that cannot be found. The field is left alone, so a pointer set
    // earlier survives, and only the result reports the miss.
    if (!found)
        return false;
    *field = found;
    return true;
}

} // namespace

bool ReadDateTimeTemplate(CKVIniFileReader* reader, const char* section, DateTimeTemplate* data,
                          CKVControlTemplateCacheEntry* entry)
{
    if (!Ready(reader, section, data, entry))
        return false;
    // Fetched whatever the options say; KVDTC_OPTION_BACKGROUND below decides only about the
    // placement.
    data->backgroundDib = entry->GetTemplateDib(section, "backgroundDateTimeDib", "dibStandard");
    bool complete = CopyBase(reader, section, data, entry);
    Options(reader, section, &data->options);
    const DWORD o = data->options;
    if (o & KVDTC_OPTION_INIT) {
        Flags(reader, section, "flags", &data->flags);
        // Both lookups run even if the first one fails, so a missing drop-down template does not
        // cost the record its spin template.
        complete &= KeepIfMissing(reader, section, "dropdown.template", entry, &data->dropdownTemplate);
        complete &= KeepIfMissing(reader, section, "spin.template", entry, &data->spinTemplate);
    }
    if (o & KVDTC_OPTION_SETFONT)
        ReadFontWithAlternative(&data->font, reader, section, "font", "font.alternative");
    if (o & KVDTC_OPTION_BACKGROUND)
        ReadBitmapPlacement(&data->background, reader, section, "background");
    if (o & KVDTC_OPTION_NONCLIENTEDGE)
        Four(reader, section, "nonclientedge", &data->nonclientedge);
    return complete;
}
