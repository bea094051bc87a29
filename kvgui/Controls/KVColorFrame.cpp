/*
 * Paints a coloured or skinned frame as a static control, or into any device context a caller
 * passes to DrawFrame. ApplyTemplate and the setters fill the shared state: flags, a colour table,
 * picture pieces, margins, font and excluded regions. DrawFrame reads it and paints one layer per
 * flag, from the solid fill up to the caption. Pieces 0 to 3 are the corners clockwise from top
 * left, 4 to 7 the top, right, bottom and left edges, and kGraphic is one picture for the whole
 * frame. Several setters measure the window, so the window and the flags should be in place before
 * the pictures are set.
 */
#include "kvgui/Controls/KVColorFrame.h"

#include "kvgui/Skin/KVDCLayer.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVStaticTemplates.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CKV_ColorFrame, CBaseCtrl)

namespace {

bool FrameRectIsZero(const RECT& r)
{
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// FillRect leaves out the right and bottom border, so a width or height of 1 paints exactly one
// pixel column or row. The frame's straight edges rely on that.
void FrameFill(HDC dc, int x, int y, int width, int height, COLORREF color)
{
    if (width <= 0 || height <= 0)
        return;
    const RECT r{x, y, x + width, y + height};
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
}

} // namespace

void CKV_ColorFrameListenerAccu::FireCaptionClicked(CKV_Sender* sender)
{
    FanOut<CKV_ColorFrameListener>(m_guard, 1, [&](CKV_ColorFrameListener* l) { l->OnCaptionClicked(sender); });
}

// Slots 0 to 4 colour the plain lines, 5 to 9 the bevelled edges, 10 the caption text, 11 the
// solid fill, and 12 is the colour left out when pieces are drawn keyed. The system colours are
// read once here, so a later change of the system scheme reaches the frame only through SetColor.
CKV_ColorFrame::CKV_ColorFrame()
    : m_colors{0x000000,
               0x808080,
               0xC0C0C0,
               0xFFFFFF,
               0x010101,
               ::GetSysColor(COLOR_BTNFACE),
               ::GetSysColor(COLOR_3DLIGHT),
               ::GetSysColor(COLOR_BTNHIGHLIGHT),
               ::GetSysColor(COLOR_BTNSHADOW),
               ::GetSysColor(COLOR_3DDKSHADOW),
               0x000000,
               0xFFFFFF,
               0x000000}
{
}

// WM_DESTROY already deletes the font and clears the handle; this covers a font still held when no
// such message came, such as in a frame that never had a window.
CKV_ColorFrame::~CKV_ColorFrame()
{
    if (m_font)
        ::DeleteObject(m_font);
}

// The order of the steps matters. The window is attached, created and moved, and the flags are
// set, before the pictures, because SetGraphic and SetGraphics read the window size and the
// generic flag. FALSE means a missing argument or a window that could not be attached or created;
// the remaining options are then not applied.
BOOL CKV_ColorFrame::ApplyTemplate(CWnd* parent, int id, const ColorFrameTemplate* t)
{
    if (!parent || !t)
        return FALSE;
    const DWORD o = t->options;
    if (o & KVCOLF_OPT_SUBCLASS) {
        if (!::GetDlgItem(parent->GetSafeHwnd(), id) || !SubclassDlgItem(static_cast<UINT>(id), parent))
            return FALSE;
        // An attached window takes the template's flags even when KVCOLF_OPT_SETFLAGS is absent.
        SetFlags(t->flags);
    }
    if ((o & KVCOLF_OPT_CREATE) && !Create("", t->style, t->rect, parent, static_cast<UINT>(id)))
        return FALSE;
    if ((o & KVCOLF_OPT_MOVEWINDOW) && GetSafeHwnd())
        SetWindowPos(nullptr, t->rect.left, t->rect.top, t->rect.right - t->rect.left, t->rect.bottom - t->rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    if (o & KVCOLF_OPT_SETFLAGS)
        SetFlags(t->flags);
    if (o & KVCOLF_OPT_GRAPHIC)
        SetGraphic(t->graphicDib, &t->graphicPlacement, t->graphicFlags);
    if (o & KVCOLF_OPT_GRAPHICS)
        SetGraphics(t->graphicsDib, &t->graphicsPlacement, t->graphicsMargins.left, t->graphicsMargins.top,
                    t->graphicsMargins.right, t->graphicsMargins.bottom);
    // Has to follow SetGraphic: an all-zero source rectangle is replaced by the size of the
    // graphic held at that moment.
    if (o & KVCOLF_OPT_GENERICOPTIONS)
        SetGenericPlacement(t->generic);
    if (o & KVCOLF_OPT_FRAMEMARGINS)
        SetFrameMargins(t->frameMargins);
    if (o & KVCOLF_OPT_TEXTOFFSET)
        SetTextOffset(t->textOffset);
    if (o & KVCOLF_OPT_DRAWTEXTFORMAT)
        SetTextFormat(t->textFormat);
    if (o & KVCOLF_OPT_FRAMECOLOR)
        SetColor(0, t->frameColor, FALSE);
    if (o & KVCOLF_OPT_BKGCOLOR)
        SetColor(11, t->backgroundColor, FALSE);
    if (o & KVCOLF_OPT_TRANSPARENCY)
        SetColor(12, t->transparencyColor, FALSE);
    // Has to follow SetGraphics, which sets the caption width to its top margin and would
    // overwrite this value.
    if (o & KVCOLF_OPT_CAPTIONWIDTH)
        SetCaptionWidth(t->captionWidth);
    if (o & KVCOLF_OPT_SETFONT)
        SetFont(&t->font, t->captionColor);
    if ((o & KVCOLF_OPT_SETTEXT) && GetSafeHwnd())
        ::SetWindowTextA(GetSafeHwnd(), t->caption);
    return TRUE;
}

DWORD CKV_ColorFrame::SetFlags(DWORD flags)
{
    const DWORD old = m_flags;
    m_flags = flags;
    // The window style is only ever added. Clearing the flag later leaves WS_CLIPSIBLINGS on the
    // window, and a flag set before the window exists does not reach its style.
    if ((flags & KVCOLF_FLG_CLIPSIBLINGS) && GetSafeHwnd()) {
        const LONG_PTR style = ::GetWindowLongPtrA(GetSafeHwnd(), GWL_STYLE);
        ::SetWindowLongPtrA(GetSafeHwnd(), GWL_STYLE, style | WS_CLIPSIBLINGS);
    }
    return old;
}

void CKV_ColorFrame::SetColor(int index, COLORREF color, BOOL redraw)
{
    if (index < 0 || index >= kColorCount)
        return;
    m_colors[index] = color;
    if (redraw && GetSafeHwnd())
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// The frame makes and owns its own font from the description. DrawCaption asks the window for its
// font instead of using m_font, so the font shows only if the window exists when it is set here.
void CKV_ColorFrame::SetFont(const LOGFONTA* font, COLORREF color)
{
    if (!font)
        return;
    if (m_font)
        ::DeleteObject(m_font);
    m_font = ::CreateFontIndirectA(font);
    if (GetSafeHwnd())
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);
    // CLR_INVALID changes the font and keeps the caption colour.
    if (color != CLR_INVALID)
        m_colors[10] = color;
}

RECT CKV_ColorFrame::SetFrameMargins(const RECT& margins)
{
    const RECT old = m_frameMargins;
    m_frameMargins = margins;
    return old;
}

RECT CKV_ColorFrame::SetTextOffset(const RECT& offset)
{
    const RECT old = m_textOffset;
    m_textOffset = offset;
    return old;
}

DWORD CKV_ColorFrame::SetTextFormat(DWORD format)
{
    const DWORD old = m_textFormat;
    m_textFormat = format;
    return old;
}

void CKV_ColorFrame::SetGenericPlacement(const BitmapPlacement& placement)
{
    m_genericPlacement = placement;
    if (FrameRectIsZero(m_genericPlacement.source) && HasPiece(kGraphic))
        m_genericPlacement.source = {0, 0, PieceWidth(kGraphic), PieceHeight(kGraphic)};
    if (m_genericPlacement.ROP == 0)
        m_genericPlacement.ROP = SRCCOPY;
}

// Stores a scaled copy of part of a picture as one piece. A width or height of 0 means the size of
// the part. A refused call returns before the old piece is dropped, so that piece stays; a failed
// copy leaves the slot empty. The source must not be the piece now held in this slot, since that
// is freed before the copy is made.
void CKV_ColorFrame::SetPiece(int index, const CKV_DIB* source, const RECT* sourceRect, int width, int height,
                              DWORD mode)
{
    if (index < 0 || index >= kPieceCount || !source || source->IsEmpty())
        return;
    RECT r = sourceRect ? *sourceRect : RECT{};
    // A side without extent runs to the picture's far border. In a 100 x 50 picture, {10, 0, 10,
    // 20} becomes {10, 0, 100, 20}, and an all-zero or null rectangle becomes the whole picture.
    if (r.left == r.right || r.top == r.bottom) {
        if (FrameRectIsZero(r)) {
            r.right = source->Width();
            r.bottom = source->AbsHeight();
        } else {
            if (r.left == r.right)
                r.right = source->Width();
            if (r.top == r.bottom)
                r.bottom = source->AbsHeight();
        }
    }
    // Skin margins larger than the picture give inverted rectangles; a frame narrower than its
    // corners asks for negative sizes: both are refused.
    if (r.left < 0 || r.top < 0 || r.right > source->Width() || r.bottom > source->AbsHeight() || r.right <= r.left ||
        r.bottom <= r.top || width < 0 || height < 0)
        return;
    auto piece = std::make_unique<CKV_DIB>();
    const int w = width ? width : static_cast<int>(r.right - r.left);
    const int h = height ? height : static_cast<int>(r.bottom - r.top);
    m_pieces[index].reset();
    if (piece->CopyRectScaled(source, &r, w, h, mode, 1))
        m_pieces[index] = std::move(piece);
}

// The frame keeps ownership. The pointer is valid only until the piece is replaced, which for the
// graphic can also happen in OnSize.
const CKV_DIB* CKV_ColorFrame::GetPiece(int index) const
{
    return index >= 0 && index < kPieceCount && HasPiece(index) ? m_pieces[index].get() : nullptr;
}

void CKV_ColorFrame::SetGraphic(const CKV_DIB* source, const RECT* placement, WORD flags)
{
    const RECT p = placement ? *placement : RECT{};
    int width = p.right - p.left;
    int height = p.bottom - p.top;
    if (flags && GetSafeHwnd()) {
        RECT window{};
        GetWindowRect(&window);
        // Among the three low bits, 0x2 alone stretches only the width and 0x4 alone only the
        // height; other non-zero flags take both from the window. With a 40 x 20 placement and a
        // 200 x 100 window, 2 gives 200 x 20, 4 gives 40 x 100, and 1 or 6 gives 200 x 100.
        const bool keepHeight = (flags & 0x2) && !(flags & 0x5);
        const bool keepWidth = (flags & 0x4) && !(flags & 0x3);
        if (!keepWidth)
            width = window.right - window.left;
        if (!keepHeight)
            height = window.bottom - window.top;
    }
    SetPiece(kGraphic, source, &p, width, height, flags);
}

// Cuts one skin picture into four corners and four edges by its margins. For a 30 x 20 picture
// with margins 5, 4, 5, 4, the cut lines are x 5 and 25, y 4 and 16: the top left corner is {0, 0,
// 5, 4} and the top edge {5, 0, 25, 4}.
void CKV_ColorFrame::SetGraphics(const CKV_DIB* source, const RECT* placement, int left, int top, int right,
                                 int bottom)
{
    if (!source || source->IsEmpty())
        return;
    RECT p = placement ? *placement : RECT{};
    if (p.right == p.left || p.bottom == p.top) {
        p.right = source->Width();
        p.bottom = source->AbsHeight();
    }
    const int x1 = p.left + left, y1 = p.top + top, x2 = p.right - right, y2 = p.bottom - bottom;
    const RECT cuts[8] = {{p.left, p.top, x1, y1},     {x2, p.top, p.right, y1}, {x2, y2, p.right, p.bottom},
                          {p.left, y2, x1, p.bottom},  {x1, p.top, x2, y1},      {x2, y1, p.right, y2},
                          {x1, y2, x2, p.bottom},      {p.left, y1, x1, y2}};
    for (int i = 0; i < 4; ++i)
        SetPiece(i, source, &cuts[i], 0, 0, 0);
    int windowWidth = 0, windowHeight = 0;
    if (GetSafeHwnd()) {
        RECT window{};
        GetWindowRect(&window);
        windowWidth = window.right - window.left;
        windowHeight = window.bottom - window.top;
    }
    // In generic mode the edges are scaled here to the length left between the corners; otherwise
    // they keep their cut size. A 200 x 100 window and corners of 5 x 4 give a top edge of 190 x 4
    // and a right edge of 5 x 92. Without a window the lengths come out at zero or less and the
    // edges are dropped.
    const bool generic = (m_flags & KVCOLF_FLG_GENERIC) != 0;
    for (int i = 4; i < 8; ++i) {
        int width = 0, height = 0;
        if (generic) {
            if (i == 4 || i == 6) {
                width = windowWidth - (cuts[i == 4 ? 0 : 3].right - cuts[i == 4 ? 0 : 3].left) -
                        (cuts[i == 4 ? 1 : 2].right - cuts[i == 4 ? 1 : 2].left);
                height = cuts[i].bottom - cuts[i].top;
            } else {
                height = windowHeight - (cuts[i == 5 ? 1 : 0].bottom - cuts[i == 5 ? 1 : 0].top) -
                         (cuts[i == 5 ? 2 : 3].bottom - cuts[i == 5 ? 2 : 3].top);
                width = cuts[i].right - cuts[i].left;
            }
            // A window smaller than its corners leaves the edge out.
            if (width <= 0 || height <= 0) {
                m_pieces[i].reset();
                continue;
            }
        }
        SetPiece(i, source, &cuts[i], width, height, generic ? 1 : 0);
    }
    m_captionWidth = top;
}

// Pieces missing here are not removed from the other frame. Margins, text offset and format,
// generic placement and regions are not copied either.
void CKV_ColorFrame::CopyAppearanceTo(CKV_ColorFrame* other) const
{
    if (!other)
        return;
    other->SetFlags(m_flags);
    for (int i = 0; i < kColorCount; ++i)
        other->SetColor(i, m_colors[i], FALSE);
    for (int i = 0; i < kPieceCount; ++i)
        if (HasPiece(i)) {
            const RECT whole{0, 0, PieceWidth(i), PieceHeight(i)};
            other->SetPiece(i, m_pieces[i].get(), &whole, PieceWidth(i), PieceHeight(i), 0);
        }
    other->SetCaptionWidth(m_captionWidth);
    if (m_font) {
        LOGFONTA description{};
        // A new font is made from the description, so each frame deletes its own. The caption
        // colour was already copied with the colour table, hence CLR_INVALID.
        if (::GetObjectA(m_font, sizeof description, &description))
            other->SetFont(&description, CLR_INVALID);
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CKV_ColorFrame::Line(HDC dc, int color, int x1, int y1, int x2, int y2) const
{
    // LineTo does not paint the end point, so a line from x 0 to 98 covers 0 to 97. The line ends
    // chosen in DrawFrame count on this.
    HPEN pen = ::CreatePen(PS_SOLID, 1, m_colors[color]);
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, x1, y1, nullptr);
    ::LineTo(dc, x2, y2);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
}

void CKV_ColorFrame::Ring(HDC dc, const RECT& r, int topLeft, int bottomRight) const
{
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    FrameFill(dc, r.left, r.top, w, 1, m_colors[topLeft]);
    FrameFill(dc, r.left, r.top, 1, h, m_colors[topLeft]);
    // Painted after the top and left sides, so the shared top right and bottom left pixels take
    // the bottom right colour.
    FrameFill(dc, r.left, r.bottom - 1, w, 1, m_colors[bottomRight]);
    FrameFill(dc, r.right - 1, r.top, 1, h, m_colors[bottomRight]);
}

// Paints two bars at each corner: lengths[0] is the horizontal reach, lengths[1] the vertical one.
// In a 100 x 50 area with thickness 2 and lengths 10 and 6, the top right corner gets a 10 x 2 bar
// from x 90 and a 2 x 6 bar from x 98.
void CKV_ColorFrame::DrawCornerMarks(HDC dc, int left, int top, int right, int bottom, WORD thickness,
                                     const int* lengths, COLORREF color)
{
    if (!lengths)
        return;
    const int t = thickness, h = lengths[0], v = lengths[1];
    FrameFill(dc, left, top, h, t, color);
    FrameFill(dc, left, top, t, v, color);
    FrameFill(dc, right - h, top, h, t, color);
    FrameFill(dc, right - t, top, t, v, color);
    FrameFill(dc, right - h, bottom - t, h, t, color);
    FrameFill(dc, right - t, bottom - v, t, v, color);
    FrameFill(dc, left, bottom - t, h, t, color);
    FrameFill(dc, left, bottom - v, t, v, color);
}

void CKV_ColorFrame::DrawPieces(HDC dc, RECT a, bool outside) const
{
    // Grows the area by the thickness of the edges, so the frame lies around the given rectangle
    // instead of covering its rim.
    if (outside) {
        a.left -= PieceWidth(7);
        a.top -= PieceHeight(4);
        a.right += PieceWidth(5);
        a.bottom += PieceHeight(6);
    }
    const int w0 = PieceWidth(0), w1 = PieceWidth(1), w2 = PieceWidth(2), w3 = PieceWidth(3);
    const int h0 = PieceHeight(0), h1 = PieceHeight(1), h2 = PieceHeight(2), h3 = PieceHeight(3);
    // Keyed pieces are drawn at their own size, never stretched, so an edge fills the gap between
    // the corners only if it was cut to that length beforehand. In both modes the corners come
    // last and cover the ends of the edges.
    if (m_flags & KVCOLF_FLG_DRAWTRANSPARENT) {
        auto keyed = [&](int i, int x, int y) {
            if (HasPiece(i))
                m_pieces[i]->DrawPartKeyed(dc, x, y, 0, 0, PieceWidth(i), PieceHeight(i), m_colors[12]);
        };
        keyed(4, a.left + w0, a.top);
        keyed(5, a.right - PieceWidth(5), a.top + h1);
        keyed(6, a.left + w3, a.bottom - PieceHeight(6));
        keyed(7, a.left, a.top + h0);
        keyed(0, a.left, a.top);
        keyed(1, a.right - w1, a.top);
        keyed(2, a.right - w2, a.bottom - h2);
        keyed(3, a.left, a.bottom - h3);
        return;
    }
    // Edges of no length (a frame smaller than its corners) are left out.
    auto stretched = [&](int i, int x, int y, int w, int h) {
        if (HasPiece(i) && w > 0 && h > 0)
            m_pieces[i]->StretchDraw(dc, x, y, w, h, 0, 0, PieceWidth(i), PieceHeight(i), SRCCOPY);
    };
    stretched(4, a.left + w0, a.top, a.right - a.left - w1 - w0, PieceHeight(4));
    stretched(5, a.right - PieceWidth(5), a.top + h1, PieceWidth(5), a.bottom - a.top - h2 - h1);
    stretched(6, a.left + w3, a.bottom - PieceHeight(6), a.right - a.left - w2 - w3, PieceHeight(6));
    stretched(7, a.left, a.top + h0, PieceWidth(7), a.bottom - a.top - h3 - h0);
    auto corner = [&](int i, int x, int y) {
        if (HasPiece(i))
            m_pieces[i]->Draw(dc, x, y);
    };
    corner(0, a.left, a.top);
    corner(1, a.right - w1, a.top);
    corner(2, a.right - w2, a.bottom - h2);
    corner(3, a.left, a.bottom - h3);
}

void CKV_ColorFrame::DrawEdges(HDC dc, const RECT& area, DWORD s, bool outside) const
{
    const bool m = (s & WS_EX_DLGMODALFRAME) != 0;
    const bool client = (s & WS_EX_CLIENTEDGE) != 0;
    const bool stat = (s & WS_EX_STATICEDGE) != 0;
    // Counts the one-pixel rings: a client edge takes two, a modal frame three, both together
    // five, and a static edge adds one only without the modal frame.
    int n = client ? (m ? 5 : 2) : (m ? 3 : 0);
    if (stat && !m)
        ++n;
    RECT r = area;
    if (outside)
        ::InflateRect(&r, n, n);
    // Fills the whole band with the button face colour from the outside in. The rings below then
    // go from the innermost outwards: with a client edge alone, the dark ring is drawn one pixel
    // inside and the shadow ring on the border.
    for (int i = 0; i < n; ++i) {
        Ring(dc, r, 5, 5);
        ::InflateRect(&r, -1, -1);
    }
    ::InflateRect(&r, 1, 1);
    if (client) {
        Ring(dc, r, 9, 6);
        ::InflateRect(&r, 1, 1);
        Ring(dc, r, 8, 7);
        ::InflateRect(&r, 1, 1);
    }
    if (stat && !m) {
        Ring(dc, r, 8, 7);
        ::InflateRect(&r, 1, 1);
    }
    if (m) {
        Ring(dc, r, 5, 5);
        ::InflateRect(&r, 1, 1);
        Ring(dc, r, 7, 8);
        ::InflateRect(&r, 1, 1);
        Ring(dc, r, 6, 9);
    }
}

void CKV_ColorFrame::DrawCaption(HDC dc, const RECT& area, bool outside)
{
    HWND self = GetSafeHwnd();
    if (!self)
        return;
    char text[256] = {};
    ::GetWindowTextA(self, text, sizeof text);
    HFONT font = reinterpret_cast<HFONT>(::SendMessageA(self, WM_GETFONT, 0, 0));
    RECT caption{};
    UINT format = m_textFormat;
    // A text offset places the caption freely with m_textFormat. Without one, the text goes into a
    // strip of the caption width and m_textFormat is ignored.
    if (!FrameRectIsZero(m_textOffset)) {
        const RECT& t = m_textOffset;
        caption = {area.left + t.left, area.top + t.top, area.right - t.right, area.bottom - t.bottom};
        // A negative offset gives a size measured from the opposite side. In an area 200 wide,
        // left -60 and right 10 give x 130 to 190; left 10 and right -50 give 10 to 60.
        if (t.left < 0)
            caption.left = caption.right + t.left;
        if (t.top < 0)
            caption.top = caption.bottom + t.top;
        if (t.right < 0)
            caption.right = caption.left - t.right;
        if (t.bottom < 0)
            caption.bottom = caption.top - t.bottom;
        if (!text[0])
            return;
    } else {
        // The strip layout needs a caption width, a parent, some text and a font set on the
        // window; if one is missing, nothing is drawn.
        if (m_captionWidth == 0 || !::GetParent(self) || !text[0] || !font)
            return;
        const int top = outside ? area.top - m_captionWidth : area.top;
        caption = {area.left, top, area.right, top + m_captionWidth};
        const DWORD style = static_cast<DWORD>(::GetWindowLongPtrA(self, GWL_STYLE)) & 0x300;
        // Of the two style bits, 0x200 alone aligns right and 0x100 alone left; both or neither
        // centre the text.
        const UINT align = style == 0x200 ? DT_RIGHT : style == 0x100 ? DT_LEFT : DT_CENTER;
        format = DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER | align;
    }
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = ::SetTextColor(dc, m_colors[10]);
    HGDIOBJ oldFont = font ? ::SelectObject(dc, font) : nullptr;
    ::DrawTextA(dc, text, -1, &caption, format);
    if (oldFont)
        ::SelectObject(dc, oldFont);
    ::SetTextColor(dc, oldColor);
    ::SetBkMode(dc, oldMode);
}

// The region is copied, but a window it points to is not owned. That object must stay valid while
// the region is kept, since painting reads it.
void CKV_ColorFrame::AddRegion(const tagsKVCOLFRegions& region)
{
    m_regions.push_back(std::make_unique<tagsKVCOLFRegions>(region));
}

void CKV_ColorFrame::ExcludeRegions(HDC dc) const
{
    HWND self = GetSafeHwnd();
    for (const auto& region : m_regions) {
        RECT r = region->rect;
        if (region->window) {
            HWND w = region->window->GetSafeHwnd();
            // A window's area is placed through this frame's window; a painter without one
            // (or a window that is gone or hidden) leaves nothing out for it.
            if (!w || !self || !::IsWindow(w) || !::IsWindowVisible(w))
                continue;
            ::GetWindowRect(w, &r);
            // GetWindowRgn copies into an existing region, so an empty one is made first. For a
            // shaped window its bounding box, relative to the window, replaces the full rectangle;
            // a window without a region keeps its rectangle.
            HRGN shape = ::CreateRectRgn(0, 0, 0, 0);
            RECT box{};
            if (::GetWindowRgn(w, shape) != ERROR && ::GetRgnBox(shape, &box) != NULLREGION) {
                ::OffsetRect(&box, r.left, r.top);
                r = box;
            }
            ::DeleteObject(shape);
            ::MapWindowPoints(nullptr, self, reinterpret_cast<POINT*>(&r), 2);
        }
        // Margins are added to the coordinates, not applied inwards: {-2, -2, 2, 2} leaves two
        // more pixels free on each side.
        r.left += region->margins.left;
        r.top += region->margins.top;
        r.right += region->margins.right;
        r.bottom += region->margins.bottom;
        ::ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
    }
}

void CKV_ColorFrame::DrawFrame(HDC dc, int left, int top, int right, int bottom, DWORD exStyle, bool outside)
{
    if (!dc)
        return;
    const RECT area{left, top, right, bottom};
    // Everything below runs under the clipping set here, the caption included. The matching
    // RestoreDC gives the caller back the original clip area.
    const int saved = ::SaveDC(dc);
    ExcludeRegions(dc);
    // Cuts out the inside, so that only a band as wide as the margins is painted. All-zero margins
    // mean no cut at all.
    if (!FrameRectIsZero(m_frameMargins))
        ::ExcludeClipRect(dc, left + m_frameMargins.left, top + m_frameMargins.top, right - m_frameMargins.right,
                          bottom - m_frameMargins.bottom);
    if (m_flags & KVCOLF_FLG_SOLID) {
        if (HasPiece(kGraphic))
            m_pieces[kGraphic]->StretchDraw(dc, left, top, right - left, bottom - top, 0, 0, PieceWidth(kGraphic),
                                            PieceHeight(kGraphic), SRCCOPY);
        else
            FrameFill(dc, left, top, right - left, bottom - top, m_colors[11]);
    }
    if (m_flags & KVCOLF_FLG_GRAPHIC)
        DrawPieces(dc, area, outside);
    if (m_flags & KVCOLF_FLG_EDIT)
        DrawEdges(dc, area, exStyle, outside);
    if (m_flags & KVCOLF_FLG_AS_LINE) {
        const DWORD ownExStyle =
            GetSafeHwnd() ? static_cast<DWORD>(::GetWindowLongPtrA(GetSafeHwnd(), GWL_EXSTYLE)) : 0;
        // Shifts the pair of lines by one pixel: without a static edge they lie at offsets 0 and 1
        // from the corner, with one at -1 and 0.
        const int e = (ownExStyle & WS_EX_STATICEDGE) ? 0 : 1;
        const int x0 = left - 1 + e, y0 = top - 1 + e;
        if (HasPiece(kGraphic)) {
            m_pieces[kGraphic]->Draw(dc, x0, y0);
        } else {
            // The longer side decides the direction, and a square counts as vertical.
            const bool vertical = bottom - y0 >= right - x0;
            if (vertical) {
                Line(dc, 3, left + e, top + e, left + e, bottom);
                Line(dc, 4, x0, y0, x0, bottom);
            } else {
                Line(dc, 3, left + e, top + e, right + 1, top + e);
                Line(dc, 4, x0, y0, right, y0);
            }
        }
    }
    if (m_flags & KVCOLF_FLG_MODELESS) {
        // Three nested outlines, starting 6, 5 and 4 pixels below the top and each one pixel
        // further out. In a 100 x 50 area the innermost bottom line covers x 0 to 97 at y 48, and
        // the right line, running to bottom - 1, fills the corner pixel at x 98. The outer two
        // reach beyond the given rectangle.
        const int a = top + 6;
        Line(dc, 2, left, a, right - 2, a);
        Line(dc, 2, left, a, left, bottom - 2);
        Line(dc, 2, left, bottom - 2, right - 2, bottom - 2);
        Line(dc, 2, right - 2, a, right - 2, bottom - 1);
        const int b = top + 5;
        Line(dc, 3, left - 1, b, right - 1, b);
        Line(dc, 3, left - 1, b, left - 1, bottom - 1);
        Line(dc, 1, left - 1, bottom - 1, right - 1, bottom - 1);
        Line(dc, 1, right - 1, b, right - 1, bottom);
        const int c = top + 4;
        Line(dc, 2, left - 2, c, right, c);
        Line(dc, 2, left - 2, c, left - 2, bottom);
        Line(dc, 0, left - 2, bottom, right, bottom);
        Line(dc, 0, right, c, right, bottom + 1);
    }
    if (m_flags & KVCOLF_FLG_NORMAL) {
        const int a = top + 7;
        Line(dc, 3, left + 1, a, right - 1, a);
        Line(dc, 3, left + 1, a, left + 1, bottom - 2);
        Line(dc, 3, left, bottom - 1, right, bottom - 1);
        Line(dc, 3, right - 1, a, right - 1, bottom - 1);
        const int b = top + 6;
        Line(dc, 4, left, b, right - 2, b);
        Line(dc, 4, left, b, left, bottom - 2);
        Line(dc, 4, left, bottom - 2, right - 1, bottom - 2);
        Line(dc, 4, right - 2, b, right - 2, bottom - 2);
    }
    if (m_flags & KVCOLF_FLG_SIMPLE) {
        const int w = right - left, h = bottom - top;
        FrameFill(dc, left, top, w, 1, m_colors[0]);
        FrameFill(dc, right - 1, top, 1, h, m_colors[0]);
        FrameFill(dc, left, bottom - 1, w, 1, m_colors[0]);
        FrameFill(dc, left, top, 1, h, m_colors[0]);
    }
    if ((m_flags & KVCOLF_FLG_GENERICDRAWING) && HasPiece(kGraphic)) {
        const CKV_DIB& graphic = *m_pieces[kGraphic];
        // DrawImagePlacement takes its picture from a device context, so the graphic is first
        // drawn into a temporary one. The bitmap is made compatible with dc, because a fresh
        // memory DC would yield a monochrome one.
        HDC memory = ::CreateCompatibleDC(dc);
        HBITMAP bitmap = ::CreateCompatibleBitmap(dc, graphic.Width(), graphic.AbsHeight());
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        graphic.Draw(memory, 0, 0);
        DrawImagePlacement(dc, area, memory, m_genericPlacement);
        ::SelectObject(memory, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
    }
    if (!(m_flags & KVCOLF_FLG_NOCAPTION))
        DrawCaption(dc, area, outside);
    ::RestoreDC(dc, saved);
}

// ---------------------------------------------------------------------------------------------
// Messages

LRESULT CKV_ColorFrame::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Answered here, so the static control's default procedure does not act on the message.
    if (message == KV_WM_UPDATEUISTATE)
        return 1;
    return CBaseCtrl::DefWindowProc(message, wParam, lParam);
}

void CKV_ColorFrame::OnPaint()
{
    HWND self = GetSafeHwnd();
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(self, &ps);
    RECT window{};
    ::GetWindowRect(self, &window);
    // Visible siblings lying wholly inside the frame are cut out, so painting does not cover them.
    // One that sticks out even on one side is not cut out.
    if (m_flags & KVCOLF_FLG_CLIPPING) {
        if (HWND parent = ::GetParent(self))
            for (HWND sibling = ::GetWindow(parent, GW_CHILD); sibling; sibling = ::GetWindow(sibling, GW_HWNDNEXT)) {
                if (sibling == self || !::IsWindowVisible(sibling))
                    continue;
                RECT r{};
                ::GetWindowRect(sibling, &r);
                if (r.left >= window.left && r.top >= window.top && r.right <= window.right &&
                    r.bottom <= window.bottom)
                    ::ExcludeClipRect(dc, r.left - window.left, r.top - window.top, r.right - window.left,
                                      r.bottom - window.top);
            }
    }
    // No extended style is passed, so DrawEdges counts no rings and paints nothing in the
    // control's own paint.
    DrawFrame(dc, 0, 0, window.right - window.left, window.bottom - window.top, 0, false);
    ::EndPaint(self, &ps);
}

void CKV_ColorFrame::OnSize(int cx, int cy)
{
    if (!(m_flags & KVCOLF_FLG_RESIZE) || !HasPiece(kGraphic))
        return;
    if (PieceWidth(kGraphic) == cx && PieceHeight(kGraphic) == cy)
        return;
    // Every size change scales from the graphic as it first was, never from a scaled copy.
    if (!m_graphicBackup) {
        m_graphicBackup = std::make_unique<CKV_DIB>();
        const RECT whole{0, 0, PieceWidth(kGraphic), PieceHeight(kGraphic)};
        m_graphicBackup->CopyRect(m_pieces[kGraphic].get(), &whole);
    }
    RECT window{};
    GetWindowRect(&window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    // Checked before the current graphic is dropped, so a window shrunk to nothing keeps its
    // picture.
    if (width <= 0 || height <= 0)
        return;
    const RECT whole{0, 0, m_graphicBackup->Width(), m_graphicBackup->AbsHeight()};
    const RECT none{};
    auto scaled = std::make_unique<CKV_DIB>();
    m_pieces[kGraphic].reset();
    if (scaled->CopyRectBordered(m_graphicBackup.get(), &whole, &none, width, height, m_resizeMode, nullptr, 1))
        m_pieces[kGraphic] = std::move(scaled);
}

LRESULT CKV_ColorFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_LBUTTONDOWN:
        // The signed cast keeps a negative y, possible while the mouse is captured, from being
        // read as a large positive one. The sender lives only for this call, so a listener must
        // not keep its address. The click then continues to the base class.
        if ((m_flags & KVCOLF_FLG_NOTIFY_CAPTIONCLICKED) && static_cast<short>(HIWORD(lParam)) < m_captionWidth) {
            CKV_Sender sender(this, GetSafeHwnd() ? ::GetDlgCtrlID(GetSafeHwnd()) : 0);
            FireCaptionClicked(&sender);
        }
        break;
    case WM_SETTEXT: {
        // The base class stores the new text first; the redraw reads it back through
        // GetWindowText.
        const LRESULT r = CBaseCtrl::WindowProc(message, wParam, lParam);
        if (GetSafeHwnd())
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        return r;
    }
    case WM_SIZE: {
        const LRESULT r = CBaseCtrl::WindowProc(message, wParam, lParam);
        OnSize(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return r;
    }
    case WM_DESTROY: {
        const LRESULT r = CBaseCtrl::WindowProc(message, wParam, lParam);
        if (m_font) {
            ::DeleteObject(m_font);
            // Cleared so that the destructor does not delete the font a second time.
            m_font = nullptr;
        }
        m_regions.clear();
        return r;
    }
    default:
        break;
    }
    return CBaseCtrl::WindowProc(message, wParam, lParam);
}
