/*
 * Converts the texts of a template section into flags, colours, rectangles, fonts and larger
 * records. The small helpers hand the field's current value to the reader as the default, and most
 * of them also report whether the key was present. The composite readers build prefixed keys and
 * call these helpers field by field, which is how a record keeps inherited values for keys its
 * section leaves out.
 */
#include "kvgui/Skin/KVTemplateReaders.h"

#include "kvgui/Skin/KVDialogUtilities.h"
#include "kvgui/Skin/KVGUIUtils.h"
#include "kvgui/Skin/KVIniFileReader.h"
#include "kvgui/Skin/KVIniValues.h"
#include "kvgui/Skin/KVTextFormat.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace kvtemplate {

// A null prefix counts as empty and still gets the dot: "generic" and "left" give "generic.left",
// a null prefix and "left" give ".left".
std::string Key(const char* prefix, const char* name)
{
    return std::string(prefix ? prefix : "") + "." + name;
}

bool Has(CKVIniFileReader* reader, const char* section, const char* key)
{
    // Only whether something was read matters, so room for one character and the terminator is
    // enough.
    char value[2];
    return reader && reader->GetString(section, key, "", value, sizeof value) > 0;
}

bool Four(CKVIniFileReader* reader, const char* section, const char* key, RECT* rect)
{
    const RECT current = *rect;
    return ReadRect(reader, section, key, rect, &current);
}

bool TwoOfFour(CKVIniFileReader* reader, const char* section, const char* key, int* first, int* second)
{
    // Reads into a local rectangle so that both outputs stay untouched when the key is missing;
    // the third and fourth numbers are dropped.
    RECT r{};
    if (!ReadRect(reader, section, key, &r, &r))
        return false;
    *first = r.left;
    *second = r.top;
    return true;
}

bool Color(CKVIniFileReader* reader, const char* section, const char* key, COLORREF* color)
{
    // ReadColor returns just a colour, from which a missing key cannot be told, so presence is
    // tested first. Flags does the same.
    if (!Has(reader, section, key))
        return false;
    *color = ReadColor(reader, section, key, *color);
    return true;
}

bool Flags(CKVIniFileReader* reader, const char* section, const char* key, DWORD* flags)
{
    if (!Has(reader, section, key))
        return false;
    *flags = ReadFlags(reader, section, key, *flags);
    return true;
}

bool Flags16(CKVIniFileReader* reader, const char* section, const char* key, WORD* flags)
{
    // Flags works on 32 bits, so the value is widened and then cut back: 0x12345 is stored as
    // 0x2345.
    DWORD value = *flags;
    if (!Flags(reader, section, key, &value))
        return false;
    *flags = static_cast<WORD>(value);
    return true;
}

void Int(CKVIniFileReader* reader, const char* section, const char* key, int* value)
{
    *value = ReadInt(reader, section, key, *value);
}

void Options(CKVIniFileReader* reader, const char* section, DWORD* options)
{
    *options = ReadFlagsWithChanges(reader, section, "options", "optionsToAdd", "optionsToRemove", *options);
}

} // namespace kvtemplate

using namespace kvtemplate;

BitmapPlacement DefaultBitmapPlacement()
{
    BitmapPlacement p;
    p.Init();
    return p;
}

IconAnimationSpec DefaultIconAnimation()
{
    IconAnimationSpec s;
    s.Init();
    return s;
}

void BitmapPlacement::Init()
{
    *this = BitmapPlacement{};
    // The defaults that are not zero. Magenta is the transparent colour, and the centre colour has
    // its top byte set, so it differs from whatever RGB() can produce.
    quality = 1;
    ROP = SRCCOPY;
    transparency = RGB(255, 0, 255);
    centerColor = 0xFFFFFFFFu;
}

void IconAnimationSpec::Init()
{
    *this = IconAnimationSpec{};
    // This slot is the one ReadIconAnimation fills from the fourth number of "iconAnimation", so
    // 30 holds when that key is missing.
    values[4] = 30;
}

bool ReadBitmapPlacement(BitmapPlacement* placement, CKVIniFileReader* reader, const char* section, const char* prefix)
{
    if (!placement || !reader)
        return false;
    BitmapPlacement& p = *placement;
    bool any = false;
    any |= Flags16(reader, section, Key(prefix, "type").c_str(), &p.type);
    any |= Flags(reader, section, Key(prefix, "flags").c_str(), &p.flags);
    any |= Four(reader, section, Key(prefix, "source").c_str(), &p.source);
    any |= Four(reader, section, Key(prefix, "inner").c_str(), &p.inner);
    any |= Four(reader, section, Key(prefix, "borders").c_str(), &p.borders);
    any |= Flags16(reader, section, Key(prefix, "center").c_str(), &p.center);
    any |= Flags(reader, section, Key(prefix, "left").c_str(), &p.left);
    any |= Flags(reader, section, Key(prefix, "top").c_str(), &p.top);
    any |= Flags(reader, section, Key(prefix, "right").c_str(), &p.right);
    any |= Flags(reader, section, Key(prefix, "bottom").c_str(), &p.bottom);
    // Int needs an int and gives no sign of presence, which is why the quality does not count
    // towards the result.
    int quality = static_cast<int>(p.quality);
    Int(reader, section, Key(prefix, "quality").c_str(), &quality);
    p.quality = static_cast<DWORD>(quality);
    any |= Flags(reader, section, Key(prefix, "ROP").c_str(), &p.ROP);
    any |= Color(reader, section, Key(prefix, "transparency").c_str(), &p.transparency);
    any |= Color(reader, section, Key(prefix, "centerColor").c_str(), &p.centerColor);
    return any;
}

bool ReadFont(LOGFONT* font, CKVIniFileReader* reader, const char* section, const char* prefix)
{
    if (!font || !reader)
        return false;
    char face[LF_FACESIZE];
    if (reader->GetString(section, Key(prefix, "name").c_str(), "", face, sizeof face) <= 0)
        return false;
    LOGFONT& f = *font;
    // Clearing the whole field removes the tail of a longer old name and supplies the terminator,
    // which the copy below leaves out. The face buffer has the field's size, so the name fits.
    std::memset(f.lfFaceName, 0, sizeof f.lfFaceName);
    std::memcpy(f.lfFaceName, face, std::strlen(face));
    auto readLong = [&](const char* name, LONG* field) {
        int value = *field;
        Int(reader, section, Key(prefix, name).c_str(), &value);
        *field = value;
    };
    // Goes through an int and keeps the low byte, so 256 is stored as 0.
    auto readByte = [&](const char* name, BYTE* field) {
        int value = *field;
        Int(reader, section, Key(prefix, name).c_str(), &value);
        *field = static_cast<BYTE>(value);
    };
    readLong("height", &f.lfHeight);
    readLong("weight", &f.lfWeight);
    readLong("width", &f.lfWidth);
    readLong("escapement", &f.lfEscapement);
    readLong("orientation", &f.lfOrientation);
    readByte("charset", &f.lfCharSet);
    // Applies to an inherited ANSI value as well as to one read just now, so a font never leaves
    // here with ANSI_CHARSET.
    if (f.lfCharSet == ANSI_CHARSET)
        f.lfCharSet = DEFAULT_CHARSET;
    readByte("precision", &f.lfOutPrecision);
    readByte("clip", &f.lfClipPrecision);
    DWORD quality = f.lfQuality;
    Flags(reader, section, Key(prefix, "quality").c_str(), &quality);
    f.lfQuality = static_cast<BYTE>(quality);
    // Windows 2000 has no ClearType, so ordinary antialiasing takes its place there.
    if (f.lfQuality == CLEARTYPE_QUALITY && IsWin2000Platform())
        f.lfQuality = ANTIALIASED_QUALITY;
    DWORD family = f.lfPitchAndFamily;
    Flags(reader, section, Key(prefix, "family").c_str(), &family);
    f.lfPitchAndFamily = static_cast<BYTE>(family);
    readByte("underline", &f.lfUnderline);
    readByte("strikeout", &f.lfStrikeOut);
    readByte("italic", &f.lfItalic);
    return true;
}

bool ReadFontWithAlternative(LOGFONT* font, CKVIniFileReader* reader, const char* section, const char* key,
                             const char* alternativeKey)
{
    if (!font)
        return false;
    // Both attempts work on copies of the caller's font, so fields set by an unusable first font
    // do not leak into the alternative.
    LOGFONT first = *font;
    const bool read = ReadFont(&first, reader, section, key);
    if (read && IsFontUsable(first.lfFaceName)) {
        *font = first;
        return true;
    }
    // The alternative is tried only when the first font was named but its face is not usable, and
    // its own face is not checked. If it is missing too, the caller gets the first font together
    // with false; if the first had no name, the font stays unchanged.
    if (read) {
        LOGFONT second = *font;
        if (ReadFont(&second, reader, section, alternativeKey)) {
            *font = second;
            return true;
        }
    }
    *font = first;
    return false;
}

bool ReadTextFormat(CKVTextFormat* format, CKVIniFileReader* reader, const char* section, const char* prefix)
{
    if (!format || !reader)
        return false;
    // Starts from an empty font rather than the format's own, so fields the section leaves out do
    // not come from the old font. The format's font is replaced only when the read succeeds.
    LOGFONT font{};
    font.lfCharSet = DEFAULT_CHARSET;
    if (ReadFontWithAlternative(&font, reader, section, Key(prefix, "font").c_str(),
                                Key(prefix, "font.alternative").c_str()))
        format->SetFont(font);
    format->SetColor(ReadColor(reader, section, Key(prefix, "color").c_str(), format->GetColor()));
    RECT offset = format->GetOffset();
    if (Four(reader, section, Key(prefix, "offset").c_str(), &offset))
        format->SetOffset(offset);
    format->SetFormat(ReadFlags(reader, section, Key(prefix, "format").c_str(), format->GetFormat()));
    return true;
}

bool ReadMultipleTextFormat(CKVMultipleTextFormat* formats, CKVIniFileReader* reader, const char* section,
                          const char* prefix)
{
    if (!formats || !reader)
        return false;
    static const char* const kStates[] = {"default", "highlighted", "pressed", "disabled"};
    const std::string base(prefix ? prefix : "");
    for (int state = 0; state < 4; ++state) {
        // One working format serves the seven texts of a state, so a text takes over what the
        // texts before it set: a colour given for 01 also holds for 02 unless 02 has its own. The
        // next state starts afresh.
        CKVTextFormat work;
        for (int n = 1; n <= 7; ++n) {
            char number[8];
            std::snprintf(number, sizeof number, "%02d", n);
            // No dot stands between prefix and number: prefix "text", number 1 and the first state
            // give "text01.default". A missing or zero index skips the text.
            const std::string item = base + number + "." + kStates[state];
            const int index = ReadInt(reader, section, (item + ".index").c_str(), 0);
            if (index == 0)
                continue;
            ReadTextFormat(&work, reader, section, item.c_str());
            // Stores a clone because the working format goes on changing with the next text.
            formats->SetFormat(index, state, work.Clone());
        }
    }
    return true;
}

bool ReadIconAnimation(IconAnimationSpec* spec, CKVIniFileReader* reader, const char* section)
{
    if (!spec || !reader)
        return false;
    RECT four{};
    if (ReadRect(reader, section, "iconAnimation", &four, &four)) {
        // Slot 2 is left out because it has a key of its own: 1, 2, 3, 4 with 5 cycles fill the
        // slots as 1, 2, 5, 3, 4.
        spec->values[0] = four.left;
        spec->values[1] = four.top;
        spec->values[3] = four.right;
        spec->values[4] = four.bottom;
    }
    Int(reader, section, "iconAnimation.cycles", &spec->values[2]);
    return true;
}

namespace kvtemplate {

bool Ready(CKVIniFileReader* reader, const char* section, const void* data, const CKVControlTemplateCacheEntry* entry)
{
    // The flag table is required because flag texts are looked up by name in it. An empty section
    // name passes; only a null one is refused.
    return reader && section && data && entry && g_pKVFlagTable;
}

bool Name(CKVIniFileReader* reader, const char* section, const char* key, std::string* name)
{
    char value[512];
    if (!reader || reader->GetString(section, key, "", value, sizeof value) <= 0)
        return false;
    *name = value;
    return true;
}

} // namespace kvtemplate
