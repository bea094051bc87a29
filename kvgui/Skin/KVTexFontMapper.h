// Text drawn with a font painted as a bitmap: one picture ("%s.bmp") holds the glyphs side by
// side, dark on white, in ascending character code, and a description ("%s.bmp.description.txt")
// gives each glyph's width. Glyphs are scaled to the text height and coloured by blending the
// text colour over the background colour (or the captured background) by their darkness.
//
// Texts are UTF-8; they are drawn by their Windows-1252 codes, the code page the glyphs were
// drawn for. Characters without such a code, or outside the described range, are skipped.
#pragma once

#include "kvgui/Skin/KVDCLayer.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KV_DIB.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>



// A parsed glyph description: the widths by code and the range of codes it names.
struct TexFontDescription {
    std::array<int, 256> widths{};
    int first = 255;
    int last = 0;
    std::string title;
    int header[4] = {};
};

// Parses description text (line 1 free, four header numbers, then one ".<code> ... :<width>"
// line per character); false for a malformed description. Numbers saturate at the int range.
bool ParseTexFontDescription(std::string_view text, TexFontDescription* description);

class CKVTexFontMapper {
public:
    CKVTexFontMapper() = default;
    CKVTexFontMapper(const CKVTexFontMapper&) = delete;
    CKVTexFontMapper& operator=(const CKVTexFontMapper&) = delete;
    virtual ~CKVTexFontMapper() = default;

    bool LoadFont(const char* baseName);
    bool DrawText(HDC dc, int x, int y, const char* text, int length, int height);
    void SetTextColor(COLORREF color) { m_textColor = color; }
    void SetBackgroundColor(COLORREF color) { m_backgroundColor = color; }
    bool CaptureBackground(HDC dc, const RECT& rect);
    void SetTransparentMode(DWORD mode) { m_mode = mode; }

    bool IsLoaded() const { return m_loaded; }
    int GetWidth(int code) const { return code >= 0 && code < 256 ? m_widths[static_cast<std::size_t>(code)] : 0; }
    const CKV_DIB* GetGlyph(int code) const
    {
        return code >= 0 && code < 256 ? &m_glyphs[static_cast<std::size_t>(code)] : nullptr;
    }
    int GetFirstCode() const { return m_first; }
    int GetLastCode() const { return m_last; }
    int GetGlyphHeight() const { return m_glyphHeight; }

private:
    void DrawGlyph(HDC dc, const CKV_DIB& glyph, int gx, int gy, int w, int h, int ox, int oy);

    std::array<int, 256> m_widths{};
    std::array<CKV_DIB, 256> m_glyphs;
    int m_first = 255;
    int m_last = 0;
    int m_glyphHeight = 0;
    COLORREF m_textColor = RGB(0, 0, 0);
    COLORREF m_backgroundColor = RGB(255, 255, 255);
    CKVDCLayer m_background;
    DWORD m_mode = 0;
    RECT m_capture{};
    bool m_loaded = false;
};
