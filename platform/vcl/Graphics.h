// Colours and fonts of the class library.
#pragma once

#include "platform/vcl/Classes.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinUser.h"

// A colour: 0x00BBGGRR, or a system colour as 0x80000000 | COLOR_x.
using TColor = int;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clGreen = 0x008000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
constexpr TColor clBtnText = clSystemColor | COLOR_BTNTEXT;
constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
constexpr TColor clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT;

// The colour reference of a colour (system colours resolved).
COLORREF ColorToRGB(TColor color);

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned; // bits of TFontStyle
enum TFontPitch { fpDefault, fpVariable, fpFixed };

// The screen's logical pixels per inch (font sizes in points convert with it).
constexpr int ScreenPixelsPerInch = 96;

class TFont : public TObject {
public:
    TFont();
    ~TFont() override;
    AnsiString ClassName() const override { return "TFont"; }

    void Assign(const TFont& other);

    const AnsiString& Name() const { return m_name; }
    void SetName(const AnsiString& name);
    // Height in pixels: negative for the character height, positive for the cell height.
    int Height() const { return m_height; }
    void SetHeight(int height);
    // Size in points (from the height at ScreenPixelsPerInch).
    int Size() const;
    void SetSize(int points);
    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    TFontStyles Style() const { return m_style; }
    void SetStyle(TFontStyles style);
    TFontPitch Pitch() const { return m_pitch; }
    void SetPitch(TFontPitch pitch);
    BYTE Charset() const { return m_charset; }
    void SetCharset(BYTE charset);

    // The GDI font (made on first use, owned by the TFont, remade after a change).
    HFONT Handle() const;

    bool operator==(const TFont& other) const;

    TNotifyEvent OnChange;

private:
    void Changed();

    AnsiString m_name = "MS Sans Serif";
    int m_height = -11;
    TColor m_color = clWindowText;
    TFontStyles m_style = 0;
    TFontPitch m_pitch = fpDefault;
    BYTE m_charset = 1; // DEFAULT_CHARSET
    mutable HFONT m_handle = nullptr;
};
