// Colours, fonts, brushes, pens, the canvas and the graphics (TGraphic, TBitmap) of the class
// library.
#pragma once

#include "platform/vcl/Classes.h"
#include "platform/vcl/Types.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinUser.h"

#include <memory>
#include <vector>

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
constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;
constexpr TColor clBtnHighlight = clSystemColor | COLOR_BTNHIGHLIGHT;
constexpr TColor clGrayText = clSystemColor | COLOR_GRAYTEXT;
constexpr TColor clAppWorkSpace = clSystemColor | COLOR_APPWORKSPACE;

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

// ---------------------------------------------------------------------------------------------
enum TBrushStyle { bsSolid, bsClear };

// A brush: a solid colour, or clear (shapes are not filled and text is written without
// background).
class TBrush : public TObject {
public:
    TBrush() = default;
    ~TBrush() override;
    AnsiString ClassName() const override { return "TBrush"; }

    void Assign(const TBrush& other);
    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    TBrushStyle Style() const { return m_style; }
    void SetStyle(TBrushStyle style);

    // The GDI brush (the null brush when clear); owned by the TBrush, remade after a change.
    HBRUSH Handle() const;

    TNotifyEvent OnChange;

private:
    void Changed();

    TColor m_color = clWhite;
    TBrushStyle m_style = bsSolid;
    mutable HBRUSH m_handle = nullptr;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
// How the pen combines with the pixels it draws on (the raster operations of SetROP2).
enum TPenMode {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor,
};

class TPen : public TObject {
public:
    TPen() = default;
    ~TPen() override;
    AnsiString ClassName() const override { return "TPen"; }

    void Assign(const TPen& other);
    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    int Width() const { return m_width; }
    void SetWidth(int width);
    TPenStyle Style() const { return m_style; }
    void SetStyle(TPenStyle style);
    // pmCopy by default; the canvas draws lines and outlines with it.
    TPenMode Mode() const { return m_mode; }
    void SetMode(TPenMode mode);

    // The GDI pen; owned by the TPen, remade after a change.
    HPEN Handle() const;

    TNotifyEvent OnChange;

private:
    void Changed();

    TColor m_color = clBlack;
    int m_width = 1;
    TPenStyle m_style = psSolid;
    TPenMode m_mode = pmCopy;
    mutable HPEN m_handle = nullptr;
};

class TGraphic;

// Drawing on a device context that someone else owns (a window's paint DC, a bitmap's memory DC).
// Each drawing call selects the canvas's font, brush or pen into the DC for the call only and puts
// the DC's own back after it. Text is written in the font's colour on the brush colour, or without
// background when the brush is clear.
class TCanvas : public TObject {
public:
    TCanvas();
    ~TCanvas() override;
    AnsiString ClassName() const override { return "TCanvas"; }

    // The DC; a canvas without one asks CreateHandle (a control's canvas takes a DC of its window).
    HDC Handle();
    void SetHandle(HDC dc);
    bool HandleAllocated() const { return m_dc != nullptr; }

    TFont* Font() const { return m_font.get(); }
    TBrush* Brush() const { return m_brush.get(); }
    TPen* Pen() const { return m_pen.get(); }

    // Fills with the brush (nothing when the brush is clear).
    void FillRect(const TRect& rect);
    // A one-pixel frame in the brush colour.
    void FrameRect(const TRect& rect);
    // Outline with the pen, inside filled with the brush.
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect& rect) { Rectangle(rect.left, rect.top, rect.right, rect.bottom); }
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    TPoint PenPos() const;
    // Lines through the points with the pen; a polygon is closed and filled with the brush.
    void Polyline(const std::vector<TPoint>& points);
    void Polygon(const std::vector<TPoint>& points);

    // Text with its top-left corner at (x, y).
    void TextOut(int x, int y, const AnsiString& text);
    // Text at (x, y), clipped to the rectangle (filled with the brush first unless clear).
    void TextRect(const TRect& rect, int x, int y, const AnsiString& text);
    TSize TextExtent(const AnsiString& text);
    int TextWidth(const AnsiString& text) { return TextExtent(text).cx; }
    int TextHeight(const AnsiString& text) { return TextExtent(text).cy; }

    // The graphic at its own size with its top-left corner at (x, y).
    void Draw(int x, int y, TGraphic* graphic);
    // The graphic stretched onto the rectangle.
    void StretchDraw(const TRect& rect, TGraphic* graphic);

    // One pixel (clNone outside the DC's surface).
    TColor Pixel(int x, int y);
    void SetPixel(int x, int y, TColor color);

    // The DC's clip box.
    TRect ClipRect() const;

    // Canvases are used by the GUI thread only: locking does nothing.
    void Lock() {}
    void Unlock() {}

    // After each drawing call of the canvas (a bitmap passes it on as its own change).
    TNotifyEvent OnChange;

protected:
    // Called when Handle is asked for without a DC: may SetHandle. The base does nothing.
    virtual void CreateHandle() {}

private:
    void Changed();

    HDC m_dc = nullptr;
    std::unique_ptr<TFont> m_font;
    std::unique_ptr<TBrush> m_brush;
    std::unique_ptr<TPen> m_pen;
};

class TStream;

// A picture that can draw itself on a canvas. Width, Height and Empty read through the virtual
// getters, so a derived graphic only overrides those. The palette, stream and clipboard operations
// do nothing unless a graphic overrides them.
class TGraphic : public TObject {
public:
    TGraphic() = default;
    AnsiString ClassName() const override { return "TGraphic"; }

    int Width() const { return GetWidth(); }
    int Height() const { return GetHeight(); }
    bool Empty() const { return GetEmpty(); }

    // Draws the whole graphic onto the rectangle of the canvas (stretched when the sizes differ).
    virtual void Draw(TCanvas* canvas, const TRect& rect) = 0;
    virtual bool GetEmpty() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;

    virtual void SetPalette(HPALETTE palette) { (void)palette; }
    virtual void LoadFromStream(TStream* stream) { (void)stream; }
    virtual void SaveToStream(TStream* stream) { (void)stream; }
    virtual void LoadFromClipboardFormat(WORD format, HANDLE data, HPALETTE palette)
    {
        (void)format;
        (void)data;
        (void)palette;
    }
    virtual void SaveToClipboardFormat(WORD& format, HANDLE& data, HPALETTE& palette)
    {
        (void)format;
        (void)data;
        (void)palette;
    }
};

enum TBitmapHandleType { bmDIB, bmDDB };
enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };

// A bitmap in memory: a 32-bit top-down DIB section (bytes B, G, R, A per pixel) selected into a
// memory DC of its own, which its Canvas draws on. A new bitmap is 0 x 0; resizing keeps the
// pixels of the common area and clears the rest to black (alpha 0). Every bitmap is held in 32
// bits whatever PixelFormat says (the property is kept for callers that set it). Sides are capped
// at MaxSide; a larger size is refused (the bitmap keeps its size).
enum TTransparentMode { tmAuto, tmFixed };

class TBitmap : public TGraphic {
public:
    TBitmap();
    TBitmap(int width, int height);
    ~TBitmap() override;
    AnsiString ClassName() const override { return "TBitmap"; }

    static constexpr int MaxSide = 32768;

    TCanvas* Canvas() const { return m_canvas.get(); }
    // The DIB section (null while 0 x 0).
    HBITMAP Handle() const { return m_bitmap; }
    TPixelFormat PixelFormat() const { return m_pixelFormat; }
    void SetPixelFormat(TPixelFormat format) { m_pixelFormat = format; }
    // Every bitmap is a DIB section; setting the type is accepted and changes nothing.
    TBitmapHandleType HandleType() const { return bmDIB; }
    void SetHandleType(TBitmapHandleType type) { (void)type; }

    // Takes the size and pixels of another bitmap.
    void Assign(const TBitmap& other);
    // Loads a bitmap resource (RT_BITMAP) of a module. False (the bitmap unchanged) when the module
    // has no such bitmap or it cannot be read.
    bool LoadFromResourceName(HINSTANCE module, const AnsiString& name);
    bool LoadFromResourceID(HINSTANCE module, int id);

    // The colour left out where the bitmap is drawn transparently: with tmAuto the bottom-left
    // pixel (clNone for an empty bitmap), with tmFixed the colour given. Setting a colour makes
    // the mode tmFixed.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor color);
    TTransparentMode TransparentMode() const { return m_transparentMode; }
    void SetTransparentMode(TTransparentMode mode) { m_transparentMode = mode; }

    // After a change of size or pixels made through the bitmap or its Canvas.
    TNotifyEvent OnChange;

    // Both sides at once (negative sides count as 0). False when refused.
    bool SetSize(int width, int height);
    // The first pixel of a row (rows top-down, Width() * 4 bytes each); null outside the bitmap.
    void* ScanLine(int row) const;

    void Draw(TCanvas* canvas, const TRect& rect) override;
    bool GetEmpty() const override { return m_width == 0 || m_height == 0; }
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    void SetWidth(int width) override { SetSize(width, m_height); }
    void SetHeight(int height) override { SetSize(m_width, height); }

private:
    bool LoadResource(HINSTANCE module, LPCSTR name);
    void Changed();

    std::unique_ptr<TCanvas> m_canvas;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    BYTE* m_bits = nullptr;
    int m_width = 0;
    int m_height = 0;
    TPixelFormat m_pixelFormat = pf32bit;
    TTransparentMode m_transparentMode = tmAuto;
    TColor m_transparentColor = clNone;
};
