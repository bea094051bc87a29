/*
 * Fills a tree-list view record from one section of a template file in layers: a base record, if
 * found, replaces the caller's values, then the section's own keys overwrite the fields they name.
 * The helpers share the record and its mask, whose bits tell which groups were set. Order matters,
 * because the part rectangles need the placement read before them, and the dynamic scroll bar step
 * rewrites both flags and part rectangles.
 */
#include "kvgui/Skin/KVTLCViewTemplate.h"

#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVIniFileReader.h"
#include "kvgui/Skin/KVIniValues.h"
#include "kvgui/Skin/KVTemplateReaders.h"

using namespace kvtemplate;

namespace {

// Packs left, top, right and bottom into the lowest to the highest byte, so the fourth number
// becomes the alpha: 255, 128, 0 and 64 give 0x400080FF. The casts keep only the low byte of a
// number, so 256 becomes 0. A missing key leaves *color as it was.
bool AlphaColor(CKVIniFileReader* reader, const char* section, const char* key, COLORREF* color)
{
    RECT four{};
    if (!ReadRect(reader, section, key, &four, &four))
        return false;
    *color = static_cast<COLORREF>(static_cast<BYTE>(four.left)) | (static_cast<COLORREF>(static_cast<BYTE>(four.top)) << 8)
           | (static_cast<COLORREF>(static_cast<BYTE>(four.right)) << 16)
           | (static_cast<COLORREF>(static_cast<BYTE>(four.bottom)) << 24);
    return true;
}

void ReadColors(CKVIniFileReader* r, const char* s, KVTLCViewTemplate* d)
{
    // The |= does not short-circuit, so the later keys are still read after one was found. The
    // fourteen colours share one mask bit, which says only that at least one of them was present.
    bool any = false;
    any |= Color(r, s, "textColor", &d->textColor);
    any |= Color(r, s, "backgroundColor", &d->backgroundColor);
    any |= Color(r, s, "cmtColor", &d->cmtColor);
    any |= Color(r, s, "selectedTextColor", &d->selectedTextColor);
    any |= AlphaColor(r, s, "selectedBkgColor", &d->selectedBkgColor);
    any |= AlphaColor(r, s, "selectedPassiveColor", &d->selectedPassiveColor);
    any |= Color(r, s, "alternativeTextColor", &d->alternativeTextColor);
    any |= AlphaColor(r, s, "alternativeBkgColor", &d->alternativeBkgColor);
    any |= Color(r, s, "lineColor", &d->lineColor);
    any |= Color(r, s, "frameColor", &d->frameColor);
    any |= Color(r, s, "frameShadowColor", &d->frameShadowColor);
    any |= AlphaColor(r, s, "selectedTextBkgColor", &d->selectedTextBkgColor);
    any |= Color(r, s, "dotFrameColor", &d->dotFrameColor);
    any |= Color(r, s, "inactiveTextColor", &d->inactiveTextColor);
    if (any)
        d->mask |= 0x2;
}

void ReadFlagsAndFaders(CKVIniFileReader* r, const char* s, KVTLCViewTemplate* d)
{
    // Built-in changes, made whatever the section says. Flags are ORed in here and below, so a
    // section adds to those of a base template but cannot take one out.
    d->flagsToRemove |= KVTV_VARIABLEITEMHEIGHT;
    d->flagsToAdd |= KVTV_ENABLEKEYBOARD | KVTV_MULTISELECT_MOUSE;
    d->flagsToRemove |= ReadFlags(r, s, "flagsToRemove", 0);
    d->flagsToAdd |= ReadFlags(r, s, "flagsToAdd", 0);
    d->mask |= 0x1;
    d->extendedFlagsToRemove |= ReadFlags(r, s, "extendedFlagsToRemove", 0);
    d->extendedFlagsToAdd |= ReadFlags(r, s, "extendedFlagsToAdd", 0);
    d->mask |= 0x400;
    // This one key switches the whole fader group: without it the other seven are not looked at.
    if (!Has(r, s, "hFaderFlagsToAdd"))
        return;
    // The order must match the slots of faderFlags, since a key's index is also its slot.
    static const char* const kKeys[8] = {"hFaderExFlagsToAdd", "hFaderExFlagsToRemove", "hFaderFlagsToAdd",
                                         "hFaderFlagsToRemove", "vFaderExFlagsToAdd", "vFaderExFlagsToRemove",
                                         "vFaderFlagsToAdd", "vFaderFlagsToRemove"};
    for (int i = 0; i < 8; ++i)
        Flags(r, s, kKeys[i], &d->faderFlags[i]);
    d->mask |= 0x1000;
}

void ReadPlacements(CKVIniFileReader* r, const char* s, KVTLCViewTemplate* d)
{
    if (Four(r, s, "placement", &d->placement)) {
        if (BitmapPlacement* frame = d->framePlacement) {
            // Borders and edge modes are reset first because ReadBitmapPlacement keeps the current
            // value for a missing key. A "generic.left" in the section, for example, replaces the
            // tiling set here.
            frame->borders = RECT{};
            Four(r, s, "borders", &frame->borders);
            frame->left = frame->right = KVDIB_IMG_TILEY;
            frame->top = frame->bottom = KVDIB_IMG_TILEX;
            frame->center = static_cast<WORD>(KVDIB_IMG_STRETCH);
            ReadBitmapPlacement(frame, r, s, "generic");
        }
        d->mask |= 0x8;
    }
    if (Four(r, s, "placementParentClosed", &d->placementParentClosed)) {
        d->placementParentOpened = RECT{};
        Four(r, s, "placementParentOpened", &d->placementParentOpened);
        d->mask |= 0x10;
    }
}

void ReadPartRectangles(CKVIniFileReader* r, const char* s, KVTLCViewTemplate* d)
{
    RECT offset{};
    if (!ReadRect(r, s, "offset", &offset, &offset))
        return;
    // The placement's size moved to the origin, so ReadPlacements has to run first: a placement of
    // 10, 20, 110, 220 gives a view of 0, 0, 100, 200.
    d->view = RECT{0, 0, d->placement.right - d->placement.left, d->placement.bottom - d->placement.top};
    struct Named {
        const char* key;
        int part;
    };
    static const Named kParts[] = {{"headctrl", kHeadCtrl},   {"vscroll", kVScroll},       {"faderup", kFaderUp},
                                   {"faderdown", kFaderDown}, {"hscroll", kHScroll},       {"faderleft", kFaderLeft},
                                   {"faderright", kFaderRight}, {"foregroundclip", kForegroundClip},
                                   {"treelist", kTreeList}};
    for (const Named& named : kParts) {
        RECT value{};
        const bool present = ReadRect(r, s, named.key, &value, &value);
        // The test below skips an all-zero rectangle as if its key were missing; the width of 100
        // carries an explicitly zero head control past it.
        if (named.part == kHeadCtrl && present && value.left == 0 && value.top == 0 && value.right == 0
            && value.bottom == 0)
            value = RECT{0, 0, 100, 0};
        if (value.left == 0 && value.top == 0 && value.right == 0 && value.bottom == 0)
            continue;
        // Stored relative to the offset point: with an offset of 10, 20 a part at 110, 20, 126,
        // 220 becomes 100, 0, 116, 200.
        d->parts[named.part] = RECT{value.left - offset.left, value.top - offset.top, value.right - offset.left,
                                    value.bottom - offset.top};
    }
    d->flagsToRemove |= KVTV_DYNAMIC_WINCONTROLS;
    d->mask |= 0x20;
}

void ReadHeader(CKVIniFileReader* r, const char* s, KVTLCViewTemplate* d)
{
    if (Four(r, s, "headerPlacement", &d->headerPlacement)) {
        d->headerBorders = RECT{};
        Four(r, s, "headerBorders", &d->headerBorders);
        // Without the key the text is centred on one line and cut with an ellipsis; an inherited
        // value is not kept here, unlike the three state numbers below.
        d->headerTextFlags = ReadFlags(r, s, "headerTextFlags", DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        Int(r, s, "headerStates", &d->headerStates);
        Int(r, s, "headerMouseOverState", &d->headerMouseOverState);
        Int(r, s, "headerPressedState", &d->headerPressedState);
        d->mask |= 0x80;
    }
    if (Color(r, s, "headerTextColor", &d->headerTextColor))
        d->mask |= 0x100;
    if (Color(r, s, "headerDividerColor", &d->headerDividerColor))
        d->mask |= 0x100;
    if (ReadFontWithAlternative(&d->headerFont, r, s, "headerFont", "headerFont.alternative"))
        d->mask |= 0x200;
}

void ApplyDynamicScrollBars(KVTLCViewTemplate* d)
{
    if (!(d->mask & 0x800))
        return;
    // ReadPartRectangles may have put this flag among those to remove, so it is added on one side
    // and cleared on the other. Run earlier, this step would be undone.
    d->flagsToAdd |= KVTV_DYNAMIC_WINCONTROLS;
    d->flagsToRemove &= ~KVTV_DYNAMIC_WINCONTROLS;
    d->extendedFlagsToAdd |= KVTVX_CUSTOM_WINCONTROLS;
    d->extendedFlagsToRemove &= ~KVTVX_CUSTOM_WINCONTROLS;
    // Each scroll bar grows over the buttons at its ends, which must happen before their
    // rectangles are cleared. With faderup from 0 to 16, vscroll from 16 to 184 and faderdown from
    // 184 to 200, vscroll ends up from 0 to 200.
    d->parts[kVScroll].top = d->parts[kFaderUp].top;
    d->parts[kVScroll].bottom = d->parts[kFaderDown].bottom;
    d->parts[kHScroll].left = d->parts[kFaderLeft].left;
    d->parts[kHScroll].right = d->parts[kFaderRight].right;
    for (int part : {kFaderUp, kFaderDown, kFaderLeft, kFaderRight})
        d->parts[part] = RECT{};
}

} // namespace

bool ReadKVTLCViewTemplate(CKVControlTemplateCacheEntry* entry, const char* section, KVTLCViewTemplate* data)
{
    if (!entry || !section || !*section || !data || !entry->GetReader())
        return false;
    CKVIniFileReader* r = entry->GetReader();
    // A base replaces the whole record, mask included, so it must be copied before anything else
    // is read.
    std::string base;
    // No template class of the loader holds a tree-list view record, so only such a record could
    // serve as base; any other named template is ignored.
    if (Name(r, section, "baseTemplate", &base))
        if (const auto* found = entry->FindData<KVTLCViewTemplate>(base.c_str(), section))
            *data = *found;
    data->standardDib = entry->GetTemplateDib(section, "standardKVTLCViewDib", "dibStandard");
    data->pressedDib = entry->GetTemplateDib(section, "pressedKVTLCViewDib", "dibPressed");
    data->hiliteDib = entry->GetTemplateDib(section, "hiliteKVTLCViewDib", "dibHilite");
    data->parentButtonsDib = entry->GetTemplateDib(section, "parentButtonsKVTLCViewDib", "dibStandard");
    data->headerDib = entry->GetTemplateDib(section, "headerKVTLCViewDib", "dibStandard");
    std::string name;
    if (Name(r, section, "DynamicHScroll.template", &name)) {
        data->dynamicHScroll = entry->FindData<ScrollBarTemplate>(name.c_str(), section);
        data->mask |= 0x800;
    }
    if (Name(r, section, "DynamicVScroll.template", &name)) {
        data->dynamicVScroll = entry->FindData<ScrollBarTemplate>(name.c_str(), section);
        data->mask |= 0x800;
    }
    ReadFlagsAndFaders(r, section, data);
    ReadColors(r, section, data);
    if (ReadFontWithAlternative(&data->font, r, section, "font", "font.alternative"))
        data->mask |= 0x4;
    ReadPlacements(r, section, data);
    ReadPartRectangles(r, section, data);
    if (TwoOfFour(r, section, "minimumMainSize", &data->minimumMainSize[0], &data->minimumMainSize[1]))
        data->mask |= 0x40;
    ReadHeader(r, section, data);
    ApplyDynamicScrollBars(data);
    if (TwoOfFour(r, section, "foregroundCorners", &data->foregroundCorners[0], &data->foregroundCorners[1]))
        data->mask |= 0x2000;
    if (TwoOfFour(r, section, "bigIconSize", &data->bigIconSize[0], &data->bigIconSize[1]))
        data->mask |= 0x4000;
    // Int does not report whether its key was there, so a non-zero value serves as the sign; a
    // height taken over from the base sets the bit too.
    Int(r, section, "itemHeight", &data->itemHeight);
    if (data->itemHeight != 0)
        data->mask |= 0x8000;
    Int(r, section, "childIndent", &data->childIndent);
    if (data->childIndent != 0)
        data->mask |= 0x10000;
    return true;
}
