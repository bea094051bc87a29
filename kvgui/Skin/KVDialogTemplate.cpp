/*
 * Fills dialog and caption templates from the keys of an ini section. ReadDialogTemplate fetches
 * the bitmaps, calls CopyBase and then reads the option bits, which decide the groups of keys read
 * after them. Region points may stand in the section itself or in a file of their own. Caption
 * keys go through ReadCaptionTemplate, which puts a prefix before each key name.
 */
#include "kvgui/Skin/KVDialogTemplate.h"

#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KVIniFileReader.h"

#include <cstring>

using namespace kvtemplate;

namespace {

constexpr int kPointTextCapacity = 10240;

// Only the presence of a key counts, not its value; one hit is enough to choose the prefixed form
// of the background keys.
bool AnyKeyWithPrefix(CKVIniFileReader* reader, const char* section, const char* prefix)
{
    static const char* const kNames[] = {"type", "flags", "source", "inner", "borders", "center", "left", "top",
                                         "right", "bottom", "ROP", "transparency", "centerColor"};
    for (const char* name : kNames)
        if (Has(reader, section, Key(prefix, name).c_str()))
            return true;
    return false;
}

// Reads the older key names into the same placement fields. Fields without an older key here, such
// as source and inner, keep what they held.
void ReadOlderBackgroundKeys(CKVIniFileReader* reader, const char* section, BitmapPlacement* p)
{
    Flags16(reader, section, "generic.Type", &p->type);
    Four(reader, section, "generic.Borders", &p->borders);
    Flags16(reader, section, "generic.Tile", &p->center);
    Flags(reader, section, "generic.TileLeft", &p->left);
    Flags(reader, section, "generic.TileTop", &p->top);
    Flags(reader, section, "generic.TileRight", &p->right);
    Flags(reader, section, "generic.TileBottom", &p->bottom);
    p->quality = 1;
}

void ReadRegionPoints(CKVIniFileReader* reader, const char* section, const char* folder, DialogTemplate* data)
{
    std::vector<char> value(kPointTextCapacity);
    reader->GetString(section, "regionPoints", "", value.data(), kPointTextCapacity);
    std::string path(folder ? folder : "");
    if (path.empty() || path.back() != '\\')
        path += '\\';
    path += value.data();
    // The value is first tried as the name of a file in the folder. If no reader comes back, the
    // value itself is parsed as the point list; an empty value skips the file lookup.
    CKVIniFileReader* pointsFile = value[0] ? GetIniFileReader(path.c_str(), false) : nullptr;
    const std::string text = pointsFile ? ReadRegionPointsFile(pointsFile) : std::string(value.data());
    ParsePointList(text.c_str(), &data->regionPoints);
}

} // namespace

std::string ReadRegionPointsFile(CKVIniFileReader* reader)
{
    std::string text;
    if (!reader)
        return text;
    std::vector<char> piece(kPointTextCapacity);
    int misses = 0;
    // Ten missing numbers in total end the loop, not ten in a row. With regionPoint0 to
    // regionPoint4 present, it stops after number 14, and up to nine gaps are bridged. Pieces are
    // joined without a separator, so any separator has to be part of the values.
    for (int number = 0; misses < 10; ++number) {
        const std::string key = "regionPoint" + std::to_string(number);
        if (reader->GetString("REGION1", key.c_str(), "", piece.data(), kPointTextCapacity) > 0)
            text += piece.data();
        else
            ++misses;
    }
    return text;
}

bool ReadCaptionTemplate(CaptionTemplate* caption, CKVIniFileReader* reader, const char* section, const char* prefix,
                         const char* folder, CKV_DIB* backgroundDib)
{
    if (!caption || !reader || !section || !g_pKVFlagTable)
        return false;
    // Only the pointer is stored; the picture is not copied.
    caption->bitmap = backgroundDib;
    Flags(reader, section, Key(prefix, "flags").c_str(), &caption->flags);
    char value[512];
    if (reader->GetString(section, Key(prefix, "path").c_str(), "", value, sizeof value) > 0) {
        // The folder and the value together are cut to the path's 259 characters.
        const std::string path = std::string(folder ? folder : "") + value;
        // strncpy adds no end mark when it cuts the text, so the last byte stays 0 from this
        // clearing. Without a path key the earlier path is kept.
        std::memset(caption->path, 0, sizeof caption->path);
        std::strncpy(caption->path, path.c_str(), sizeof caption->path - 1);
    }
    Color(reader, section, Key(prefix, "fontcolor").c_str(), &caption->fontcolor);
    Color(reader, section, Key(prefix, "inactivecolor").c_str(), &caption->inactivecolor);
    Color(reader, section, Key(prefix, "background").c_str(), &caption->background);
    Int(reader, section, Key(prefix, "ID").c_str(), &caption->ID);
    Int(reader, section, Key(prefix, "height").c_str(), &caption->height);
    TwoOfFour(reader, section, Key(prefix, "position").c_str(), &caption->position[0], &caption->position[1]);
    Four(reader, section, Key(prefix, "area").c_str(), &caption->area);
    ReadBitmapPlacement(&caption->generic, reader, section, Key(prefix, "generic").c_str());
    return true;
}

bool ReadDialogTemplate(CKVIniFileReader* reader, const char* section, DialogTemplate* data,
                        CKVControlTemplateCacheEntry* entry)
{
    if (!Ready(reader, section, data, entry))
        return false;
    data->backgroundDib = entry->GetTemplateDib(section, "backgroundDialogDib", "dibStandard");
    data->regionDib = entry->GetTemplateDib(section, "regionDialogDib", "dibStandard");
    // The result is only kept for the return value; the section's own keys are read even when it
    // is false.
    const bool complete = CopyBase(reader, section, data, entry);
    Options(reader, section, &data->options);
    const DWORD o = data->options;
    // From here on, a group whose option bit is not set leaves its fields as they were.
    if (o & KVBDLG_OPT_INIT) {
        Flags(reader, section, "flags", &data->flags);
        Color(reader, section, "backgroundColor", &data->backgroundColor);
    }
    if (o & KVBDLG_OPT_PREINITGENERIC) {
        if (AnyKeyWithPrefix(reader, section, "background"))
            ReadBitmapPlacement(&data->background, reader, section, "background");
        else
            ReadOlderBackgroundKeys(reader, section, &data->background);
    }
    if (o & KVBDLG_OPT_BACKGROUNDDIB)
        Four(reader, section, "backgroundplacement", &data->backgroundplacement);
    if (o & KVBDLG_OPT_REGIONDIB)
        ReadBitmapPlacement(&data->regionDIB, reader, section, "regionDIB");
    if (o & KVBDLG_OPT_REGIONCORNERS) {
        // Cleared first, so that earlier corner values do not survive when the key supplies none.
        data->regionCorners[0] = data->regionCorners[1] = 0;
        TwoOfFour(reader, section, "regionCorners", &data->regionCorners[0], &data->regionCorners[1]);
    }
    if (o & KVBDLG_OPT_REGIONPOINTS)
        ReadRegionPoints(reader, section, entry->GetFolder(), data);
    // The caption receives the same background picture pointer as the dialog, so that field must
    // be set before this call.
    if (o & KVBDLG_OPT_CAPTIONFONT)
        ReadCaptionTemplate(&data->caption, reader, section, "caption", entry->GetFolder(), data->backgroundDib);
    if (o & KVBDLG_OPT_CAPTIONBARHEIGHT)
        Int(reader, section, "captionbar", &data->captionbar);
    return complete;
}
