/*
 * Draws text with glyphs cut from a bitmap in which the characters stand side by side. LoadFont
 * reads a text description of the character widths, cuts the bitmap into one glyph per code and
 * must succeed before DrawText does anything. DrawText turns UTF-8 into Windows-1252 codes,
 * composes the scaled glyphs in a memory bitmap and copies the result to the target in one step.
 * DrawGlyph blends the text colour with either a fixed background colour or pixels stored earlier
 * by CaptureBackground.
 */
#include "kvgui/Skin/KVTexFontMapper.h"

#include "kvgui/Skin/KVGUIUtils.h"
#include "platform/win32/WinFile.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <cstdint>
#include <vector>

namespace {

// Descriptions name at most 256 characters; a larger file is not a description.
constexpr std::size_t kMaxDescriptionBytes = 1 << 20;

bool ReadTextFile(const std::string& path, std::string* text)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    // The size is checked before memory is allocated for it; the limit is 1,048,576 bytes.
    bool ok = high == 0 && size != INVALID_FILE_SIZE && size <= kMaxDescriptionBytes;
    if (ok) {
        text->assign(size, '\0');
        DWORD read = 0;
        // An empty file succeeds without a read, while a read that returns fewer bytes than the
        // size counts as failure.
        ok = size == 0 || (ReadFile(file, text->data(), size, &read, nullptr) && read == size);
    }
    CloseHandle(file);
    return ok;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A number like strtol with base 0 (decimal, 0x hexadecimal, leading-0 octal), saturating;
// false when no digit follows.
bool ReadInteger(std::string_view text, std::size_t* pos, int* value)
{
    std::size_t p = *pos;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        negative = text[p++] == '-';
    int base = 10;
    // The 0x prefix counts only when a hexadecimal digit follows. In "0xg" the zero is read as a
    // number of its own and the position stops at the x.
    if (p + 1 < text.size() && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X') && p + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[p + 2]))) {
        base = 16;
        p += 2;
    } else if (p < text.size() && text[p] == '0') {
        // The leading zero is not skipped but read as the first digit, so a lone "0" is a valid
        // number; "017" gives 15.
        base = 8;
    }
    std::int64_t magnitude = 0;
    const std::size_t start = p;
    for (; p < text.size(); ++p) {
        const char c = text[p];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0 || digit >= base)
            break;
        // Stops growing at 2147483648, one above INT_MAX, so long digit runs cannot overflow and
        // INT_MIN can still be reached after negation. The clamp below brings a positive value
        // back to INT_MAX.
        magnitude = std::min<std::int64_t>(magnitude * base + digit, std::int64_t{INT_MAX} + 1);
    }
    if (p == start)
        return false;
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    *value = static_cast<int>(std::clamp<std::int64_t>(signedValue, INT_MIN, INT_MAX));
    *pos = p;
    return true;
}

// The decimal number that begins at `at` in the line (leading blanks and a sign allowed); 0 when
// none does, as a C library conversion answers.
int NumberAt(std::string_view line, std::size_t at)
{
    // The parser passes a position two past a dot or colon, which may lie beyond the end of a
    // short line.
    if (at >= line.size())
        return 0;
    std::size_t p = at;
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t'))
        ++p;
    bool negative = false;
    if (p < line.size() && (line[p] == '+' || line[p] == '-'))
        negative = line[p++] == '-';
    std::int64_t magnitude = 0;
    for (; p < line.size() && line[p] >= '0' && line[p] <= '9'; ++p)
        magnitude = std::min<std::int64_t>(magnitude * 10 + (line[p] - '0'), std::int64_t{INT_MAX} + 1);
    return static_cast<int>(std::clamp<std::int64_t>(negative ? -magnitude : magnitude, INT_MIN, INT_MAX));
}

// The Windows-1252 codes of the UTF-8 text; characters without a code are left out.
std::vector<unsigned char> ToWindows1252(const char* text, int length)
{
    static const char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    std::vector<unsigned char> codes;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + length;
    while (p < end) {
        const unsigned char lead = *p;
        // The number of continuation bytes the lead byte announces, or -1 when the byte cannot
        // start a character.
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        // A stray byte, or a sequence cut off by the end of the text, is passed over one byte at a
        // time without reading past the end.
        if (extra < 0 || end - p <= extra) {
            ++p;
            continue;
        }
        // The shifted mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three
        // further bytes. E2 82 AC starts with 2, grows to 0x82 and then to 0x20AC, which is entry
        // 0 of the table and so becomes code 0x80.
        char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        bool valid = true;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                valid = false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // After a broken sequence only the lead byte is skipped, so a valid character starting
        // inside it is still found.
        p += valid ? extra + 1 : 1;
        if (!valid)
            continue;
        // In these ranges the code point and the Windows-1252 code are the same number; only 0x80
        // to 0x9F need the table.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            codes.push_back(static_cast<unsigned char>(cp));
            continue;
        }
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] && kHigh[i] == cp)
                codes.push_back(static_cast<unsigned char>(0x80 + i));
    }
    return codes;
}

} // namespace

bool ParseTexFontDescription(std::string_view text, TexFontDescription* description)
{
    if (!description)
        return false;
    const std::size_t firstLine = text.find('\n');
    if (firstLine == std::string_view::npos)
        return false;
    // Expects a title line, then the header numbers separated by white space, then one line per
    // character. On failure the description may already be partly filled, which is why LoadFont
    // parses into a local one.
    description->title = std::string(text.substr(0, std::min<std::size_t>(firstLine, 255)));
    std::size_t pos = firstLine + 1;
    for (int& number : description->header) {
        while (pos < text.size() && IsSpace(text[pos]))
            ++pos;
        if (!ReadInteger(text, &pos, &number))
            return false;
        while (pos < text.size() && IsSpace(text[pos]))
            ++pos;
    }
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t dot = line.find('.');
        const std::size_t colon = line.find(':');
        if (dot == std::string_view::npos || colon == std::string_view::npos)
            return false;
        // The code begins two places after the first dot and the width two places after the first
        // colon: "a. 97: 12" gives code 97 and width 12.
        const int code = NumberAt(line, dot + 2);
        // NumberAt answers 0 when it finds no digits, so a zero code rejects the whole
        // description, while a code outside 0 to 255 merely drops its line.
        if (code == 0)
            return false;
        if (code < 0 || code > 255)
            continue;
        description->widths[static_cast<std::size_t>(code)] = NumberAt(line, colon + 2);
        // The range only widens from the values the caller supplied. Codes inside it that have no
        // line keep their old width.
        description->first = std::min(description->first, code);
        description->last = std::max(description->last, code);
    }
    return true;
}

bool CKVTexFontMapper::LoadFont(const char* baseName)
{
    if (!baseName)
        return false;
    const std::string picturePath = std::string(baseName) + ".bmp";
    const std::string descriptionPath = picturePath + ".description.txt";
    if (GetFileAttributesA(picturePath.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    std::string text;
    if (!ReadTextFile(descriptionPath, &text))
        return false;
    TexFontDescription description;
    // Starts from the mapper's current range and widths, because the parser only widens the one
    // and overwrites single entries of the other.
    description.first = m_first;
    description.last = m_last;
    description.widths = m_widths;
    if (!ParseTexFontDescription(text, &description))
        return false;
    m_widths = description.widths;
    m_first = description.first;
    m_last = description.last;
    CKV_DIB picture;
    if (!picture.Load(picturePath.c_str()))
        return false;
    // DrawGlyph steps through pixels of three bytes, so the picture is brought to 24 bits before
    // the glyphs are cut.
    if (picture.BitCount() != 24 && !picture.ConvertBitDepth(24))
        return false;
    m_glyphHeight = picture.AbsHeight();
    if (m_glyphHeight <= 0)
        return false;
    // The left edge of the next glyph: widths of 10 and 12 cut 0 to 10 and then 10 to 22. It is 64
    // bits wide so that the check against the picture's width cannot overflow.
    std::int64_t x = 0;
    for (int code = m_first; code <= m_last; ++code) {
        const int width = m_widths[static_cast<std::size_t>(code)];
        // Each code from first to last needs a positive width, so a gap in the described range
        // makes the load fail.
        if (width <= 0 || x + width > picture.Width())
            return false;
        const RECT cut{static_cast<LONG>(x), 0, static_cast<LONG>(x + width), m_glyphHeight};
        if (!m_glyphs[static_cast<std::size_t>(code)].CopyRect(&picture, &cut))
            return false;
        x += width;
    }
    m_loaded = true;
    return true;
}

bool CKVTexFontMapper::CaptureBackground(HDC dc, const RECT& rect)
{
    // In scan mode DrawText and DrawGlyph take the background from this copy, so it has to be
    // captured before the text is drawn.
    m_background.CreateFromDC(dc, rect);
    m_capture = rect;
    return true;
}

bool CKVTexFontMapper::DrawText(HDC dc, int x, int y, const char* text, int length, int height)
{
    if (!m_loaded || height <= 0 || m_glyphHeight <= 0 || !text)
        return false;
    // The length counts UTF-8 bytes, not characters; a negative one means that the text ends at
    // its terminator.
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    struct Drawn {
        int code;
        int width;
    };
    std::vector<Drawn> drawn;
    std::int64_t total = 0;
    for (unsigned char code : ToWindows1252(text, length)) {
        if (code < m_first || code > m_last)
            continue;
        // Widths scale with the requested height: glyphs 32 high drawn at height 16 turn a width
        // of 12 into 6. Codes outside the loaded range were skipped above and take up no space.
        const int width = RoundToInt(static_cast<double>(height) / m_glyphHeight * m_widths[code]);
        drawn.push_back({code, width});
        total += width;
    }
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return false;
    const int w = static_cast<int>(std::min<std::int64_t>(total, INT_MAX));
    // Made from the target context, because a new memory context holds a monochrome bitmap and
    // would yield a monochrome one. When no character has a width there is no bitmap, nothing is
    // drawn and the result is still true.
    HBITMAP bitmap = w > 0 ? CreateCompatibleBitmap(dc, w, height) : nullptr;
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        const bool scan = (m_mode & KVTFM_SCANBACKGROUND) != 0;
        if (scan) {
            m_background.BlitRect(memory, m_capture);
        } else {
            const RECT all{0, 0, w, height};
            const COLORREF previous = SetBkColor(memory, m_backgroundColor);
            // With no text and ETO_OPAQUE this call just fills the rectangle with the background
            // colour.
            ExtTextOutA(memory, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
            SetBkColor(memory, previous);
        }
        int p = 0;
        // Glyphs are placed from 0 in the memory bitmap, so in scan mode the target position goes
        // along to find the matching background pixels.
        for (const Drawn& d : drawn) {
            DrawGlyph(memory, m_glyphs[static_cast<std::size_t>(d.code)], p, 0, d.width, height, scan ? x : 0,
                      scan ? y : 0);
            p += d.width;
        }
        BitBlt(dc, x, y, w, height, memory, 0, 0, SRCCOPY);
        // The old bitmap goes back first, since GDI does not delete a bitmap that is still
        // selected into a context.
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    return true;
}

void CKVTexFontMapper::DrawGlyph(HDC dc, const CKV_DIB& glyph, int gx, int gy, int w, int h, int ox, int oy)
{
    if (w <= 0 || h <= 0 || glyph.IsEmpty())
        return;
    CKV_DIB scaled;
    const RECT whole{0, 0, glyph.Width(), glyph.AbsHeight()};
    if (!scaled.CopyRectScaled(&glyph, &whole, w, h, 1, 3) || scaled.BitCount() != 24)
        return;
    const bool scan = (m_mode & KVTFM_SCANBACKGROUND) != 0;
    HDC background = m_background.GetHDC();
    for (int r = 0; r < scaled.AbsHeight(); ++r) {
        BYTE* row = scaled.RowPointer(r);
        for (int c = 0; c < scaled.Width(); ++c) {
            BYTE* px = row + c * 3;
            // Without a captured background, scan mode falls back to the fixed colour.
            const COLORREF back = scan && background ? GetPixel(background, gx + c + ox, gy + r + oy)
                                                     : m_backgroundColor;
            // Pure white takes the background exactly. The formula below would leave a trace of
            // the text colour, because its weights add up to 1/256 and white therefore reaches
            // only 255/256. Pixel bytes run blue, green, red.
            if (px[0] == 255 && px[1] == 255 && px[2] == 255) {
                px[0] = GetBValue(back);
                px[1] = GetGValue(back);
                px[2] = GetRValue(back);
                continue;
            }
            // The darker the glyph pixel, the more text colour it gets: black gives 1, and a grey
            // of 128 gives 0.5, which mixes text 200 and background 100 to about 150.
            const float a = 1.0f - (0.001167578125f * px[2] + 0.00229140625f * px[1] + 0.000447265625f * px[0]);
            auto mix = [&](BYTE text, BYTE base) { return static_cast<BYTE>(a * text + (1.0f - a) * base); };
            px[0] = mix(GetBValue(m_textColor), GetBValue(back));
            px[1] = mix(GetGValue(m_textColor), GetGValue(back));
            px[2] = mix(GetRValue(m_textColor), GetRValue(back));
        }
    }
    // The background is already mixed into the pixels, so the glyph is drawn as a plain picture.
    scaled.Draw(dc, gx, gy);
}
