/*
 * Paints two kinds of picture button and turns mouse, key and focus messages into their pressed or
 * down state. The setters and message handlers change flags and call Invalidate; the Paint methods
 * read those flags later. Both Paint methods fill the face, draw the edge, place glyph and caption
 * through LayOut, and move them one pixel when the button is sunk. Speed buttons also keep a group
 * state shared among siblings, while the bitmap button tracks mouse and space presses separately.
 */
#include "platform/vcl/Buttons.h"

#include <algorithm>

namespace {

// A pixel of a 32-bit bitmap as a colour reference.
COLORREF GlyphPixel(TBitmap* glyph, int x, int y)
{
    // The pixel is stored as blue, green, red and a fourth byte, so the order is reversed for RGB.
    // Another pixel format would make the 4-byte step wrong.
    const auto* row = static_cast<const BYTE*>(glyph->ScanLine(y));
    const BYTE* p = row + static_cast<std::size_t>(x) * 4u;
    return RGB(p[2], p[1], p[0]);
}

// Where a glyph and a caption sit side by side, centred in a face.
struct FaceLayout {
    int glyphX = 0;
    int glyphY = 0;
    int textX = 0;
    int textY = 0;
};

FaceLayout LayOut(int width, int height, int glyphWidth, int glyphHeight, SIZE text, int spacing)
{
    // The gap counts only when both parts exist, so a lone glyph or caption is centred by itself.
    // With width 75, glyph 16, text 30 and spacing 4, total is 50, glyphX 12 and textX 32.
    const int gap = glyphWidth > 0 && text.cx > 0 ? spacing : 0;
    const int total = glyphWidth + gap + text.cx;
    FaceLayout layout;
    layout.glyphX = (width - total) / 2;
    layout.glyphY = (height - glyphHeight) / 2;
    layout.textX = layout.glyphX + glyphWidth + gap;
    layout.textY = (height - text.cy) / 2;
    return layout;
}

void DrawCaption(TCanvas* canvas, int x, int y, const AnsiString& caption, bool enabled)
{
    if (caption.IsEmpty())
        return;
    // A clear brush lets the face show behind the letters; it is set back to solid afterwards for
    // later fills. When disabled, the highlight copy goes first so that the grey text covers it.
    canvas->Brush()->SetStyle(bsClear);
    if (!enabled) {
        canvas->Font()->SetColor(clBtnHighlight);
        canvas->TextOut(x + 1, y + 1, caption);
        canvas->Font()->SetColor(clGrayText);
    }
    canvas->TextOut(x, y, caption);
    canvas->Brush()->SetStyle(bsSolid);
}

} // namespace

void DrawButtonGlyph(HDC dc, TBitmap* glyph, int x, int y, bool enabled)
{
    if (!dc || !glyph || glyph->Empty())
        return;
    const int w = glyph->Width();
    const int h = glyph->Height();
    // clNone leaves every pixel drawn (no colour of the glyph equals the value outside RGB).
    const TColor key = glyph->TransparentColor();
    const COLORREF transparent = key == clNone ? 0xFFFFFFFFu : ColorToRGB(key);
    if (enabled) {
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                if (const COLORREF c = GlyphPixel(glyph, col, row); c != transparent)
                    SetPixelV(dc, x + col, y + row, c);
        return;
    }
    // Greyed: the dark pixels' shape, embossed.
    const COLORREF shadow = ColorToRGB(clBtnShadow);
    const COLORREF highlight = ColorToRGB(clBtnHighlight);
    // The weights 3, 6 and 1 add up to 10, so this tests a weighted brightness below 192. Grey 128
    // gives 1280 < 1920 and counts as dark; grey 200 gives 2000 and is left out.
    auto dark = [&](int col, int row) {
        const COLORREF c = GlyphPixel(glyph, col, row);
        return c != transparent && GetRValue(c) * 3 + GetGValue(c) * 6 + GetBValue(c) < 10 * 192;
    };
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            if (dark(col, row))
                SetPixelV(dc, x + col + 1, y + row + 1, highlight);
    // The shadow pass comes second, so it wins wherever it overlaps the highlight.
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            if (dark(col, row))
                SetPixelV(dc, x + col, y + row, shadow);
}

// ---------------------------------------------------------------------------------------------
TBitBtn::TBitBtn(TComponent* owner) : TCustomControl(owner), m_glyph(std::make_unique<TBitmap>())
{
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
    m_glyph->OnChange = [this](TObject*) { Invalidate(); };
}

TBitBtn::~TBitBtn()
{
    MarkDestroying();
    // The handler captures this, so it is detached before the members are destroyed.
    m_glyph->OnChange = nullptr;
}

void TBitBtn::SetSpacing(int spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    Invalidate();
}

void TBitBtn::SetPressed(bool pressed)
{
    // MouseMove calls this on every move during a press; the early return avoids a repaint when
    // nothing changed.
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    Invalidate();
}

void TBitBtn::Paint()
{
    TCanvas* canvas = Canvas();
    HDC dc = canvas->Handle();
    RECT face{0, 0, ClientWidth(), ClientHeight()};
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(TRect(face.left, face.top, face.right, face.bottom));
    const bool focused = Focused();
    if (focused) {
        // The button that takes Enter and Space has a dark outline.
        canvas->Brush()->SetColor(clBlack);
        canvas->FrameRect(TRect(face.left, face.top, face.right, face.bottom));
        // The edge is drawn inside the one-pixel outline, which it would otherwise paint over.
        InflateRect(&face, -1, -1);
    }
    DrawEdge(dc, &face, m_pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    const AnsiString caption = Caption();
    const SIZE text = caption.IsEmpty() ? SIZE{0, 0} : SIZE{canvas->TextWidth(caption), canvas->TextHeight(caption)};
    FaceLayout layout = LayOut(ClientWidth(), ClientHeight(), m_glyph->Width(), m_glyph->Height(), text, m_spacing);
    const int shift = m_pressed ? 1 : 0;
    DrawButtonGlyph(dc, m_glyph.get(), layout.glyphX + shift, layout.glyphY + shift, Enabled());
    DrawCaption(canvas, layout.textX + shift, layout.textY + shift, caption, Enabled());
    if (focused) {
        RECT focus{4, 4, ClientWidth() - 4, ClientHeight() - 4};
        DrawFocusRect(dc, &focus);
    }
}

void TBitBtn::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Losing the focus ends a space press, so a later key-up finds m_spaceDown false and does
        // not click.
        if (message.Msg == WM_KILLFOCUS) {
            m_spaceDown = false;
            SetPressed(false);
        }
        Invalidate();
        break;
    case WM_CANCELMODE:
        m_mouseDown = false;
        SetPressed(false);
        break;
    default:
        break;
    }
    TCustomControl::WndProc(message);
}

void TBitBtn::KeyDown(WORD& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    // Key-downs repeated while Space is held are ignored through m_spaceDown. The key is tested
    // after the base call, which receives it by reference, so a change made there counts.
    if (key == VK_SPACE && !m_spaceDown) {
        m_spaceDown = true;
        SetPressed(true);
    }
}

void TBitBtn::KeyUp(WORD& key, TShiftState shift)
{
    // The base call may lead to this button's destruction, so the token is taken first and tested
    // before any member is read. Click comes last for the same reason: nothing of the object is
    // touched after it.
    const std::shared_ptr<const bool> alive = AliveToken();
    TCustomControl::KeyUp(key, shift);
    if (!*alive || key != VK_SPACE || !m_spaceDown)
        return;
    m_spaceDown = false;
    SetPressed(false);
    Click();
}

void TBitBtn::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft) {
        if (!Focused())
            SetFocus();
        m_mouseDown = true;
        SetPressed(true);
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TBitBtn::MouseMove(TShiftState shift, int x, int y)
{
    // Dragging off the face raises the button and dragging back sinks it again, because
    // m_mouseDown stays set meanwhile. The right and bottom limits are exclusive: at width 75, x =
    // 75 is outside.
    if (m_mouseDown)
        SetPressed(x >= 0 && y >= 0 && x < ClientWidth() && y < ClientHeight());
    TCustomControl::MouseMove(shift, x, y);
}

void TBitBtn::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft) {
        m_mouseDown = false;
        // The raised look is set before the base handler runs. Unlike KeyUp, this method does not
        // call Click itself.
        SetPressed(false);
    }
    TCustomControl::MouseUp(button, shift, x, y);
}

// ---------------------------------------------------------------------------------------------
TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner), m_glyph(std::make_unique<TBitmap>())
{
    SetBounds(0, 0, 23, 22);
    m_glyph->OnChange = [this](TObject*) { Invalidate(); };
}

TSpeedButton::~TSpeedButton()
{
    MarkDestroying();
    m_glyph->OnChange = nullptr;
}

void TSpeedButton::SetFlat(bool flat)
{
    if (flat == m_flat)
        return;
    m_flat = flat;
    Invalidate();
}

void TSpeedButton::SetGroupIndex(int index)
{
    // The index is stored first because SetDown and UpOthersOfGroup both read it. A button that is
    // already down when it joins a group releases the others there.
    m_groupIndex = index;
    if (index == 0)
        SetDown(false);
    else if (m_down)
        UpOthersOfGroup();
}

void TSpeedButton::SetDown(bool down)
{
    // Without a group a request for down becomes up, so m_down can be true only with a nonzero
    // index.
    if (m_groupIndex == 0)
        down = false;
    if (down == m_down)
        return;
    m_down = down;
    Invalidate();
    if (down)
        UpOthersOfGroup();
}

void TSpeedButton::UpOthersOfGroup()
{
    TWinControl* parent = Parent();
    if (!parent)
        return;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        auto* other = dynamic_cast<TSpeedButton*>(parent->Controls(i));
        // Only speed buttons of the same parent and index are released; the cast yields null for
        // other controls.
        if (other && other != this && other->m_groupIndex == m_groupIndex && other->m_down) {
            other->m_down = false;
            other->Invalidate();
        }
    }
}

void TSpeedButton::EnabledChanged()
{
    // Dropping the press here means that a later button-up message neither toggles the group nor
    // repaints.
    m_pressing = false;
    m_mouseIn = false;
    TGraphicControl::EnabledChanged();
}

void TSpeedButton::WndProc(TMessage& message)
{
    // These macros keep the sign, so a position left of or above the button is negative and Inside
    // rejects it.
    const int x = GET_X_LPARAM(message.LParam);
    const int y = GET_Y_LPARAM(message.LParam);
    switch (message.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
        m_mouseIn = message.Msg == CM_MOUSEENTER && Enabled();
        if (m_flat)
            Invalidate();
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        m_pressing = true;
        m_pressedInside = true;
        Invalidate();
        break;
    case WM_MOUSEMOVE:
        // Repaints only when the pointer crosses the button's border during a press.
        if (m_pressing && Inside(x, y) != m_pressedInside) {
            m_pressedInside = Inside(x, y);
            Invalidate();
        }
        break;
    case WM_LBUTTONUP:
        // A release inside a grouped button puts it down, or up if it was down and m_allowAllUp is
        // set. Without m_allowAllUp a down button stays down, because SetDown(true) changes
        // nothing.
        if (m_pressing) {
            m_pressing = false;
            // The group's state changes before OnClick runs.
            if (Inside(x, y) && m_groupIndex != 0)
                SetDown(!(m_down && m_allowAllUp));
            Invalidate();
        }
        break;
    // Cancelling ends the press but leaves the group's down state as it was.
    case WM_CANCELMODE:
        m_pressing = false;
        Invalidate();
        break;
    default:
        break;
    }
    TGraphicControl::WndProc(message);
}

void TSpeedButton::Paint()
{
    TCanvas* canvas = Canvas();
    HDC dc = canvas->Handle();
    if (!dc)
        return;
    RECT face{0, 0, Width(), Height()};
    // A button looks sunk while it stays down, or during a press with the pointer inside. A flat
    // one that is neither sunk nor under the pointer gets no edge.
    const bool sunk = m_down || (m_pressing && m_pressedInside);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(TRect(face.left, face.top, face.right, face.bottom));
    if (!m_flat)
        DrawEdge(dc, &face, sunk ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    else if (sunk)
        DrawEdge(dc, &face, BDR_SUNKENOUTER, BF_RECT);
    else if (m_mouseIn && Enabled())
        DrawEdge(dc, &face, BDR_RAISEDINNER, BF_RECT);
    const AnsiString caption = Caption();
    const SIZE text = caption.IsEmpty() ? SIZE{0, 0} : SIZE{canvas->TextWidth(caption), canvas->TextHeight(caption)};
    // Spacing is fixed at 4 here. At the default 23 by 22, a 16 by 16 glyph without caption lands
    // at 3, 3, or at 4, 4 when sunk.
    const FaceLayout layout = LayOut(Width(), Height(), m_glyph->Width(), m_glyph->Height(), text, 4);
    const int shift = sunk ? 1 : 0;
    DrawButtonGlyph(dc, m_glyph.get(), layout.glyphX + shift, layout.glyphY + shift, Enabled());
    DrawCaption(canvas, layout.textX + shift, layout.textY + shift, caption, Enabled());
}
