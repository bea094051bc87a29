// The fader on screen: image generation, painting in every mode, mouse and key input, the inertia
// and fine-adjust timers, and its reaction to resizing, enabling and destruction.
#include "kvgui/Controls/KVFader.h"

#include "kvgui/Controls/KVFaderInternal.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "platform/win32/WinClock.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr COLORREF kKey = 0xFF00FF;

void DrawImagePart(HDC dc, CKV_DIB& image, int x, int y, int xs, int ys, int w, int h, bool keyed)
{
    DrawDIBPart(dc, image, x, y, xs, ys, w, h, keyed);
}

void DrawWhole(HDC dc, CKV_DIB& image, int x, int y, bool keyed)
{
    DrawImagePart(dc, image, x, y, 0, 0, image.Width(), image.AbsHeight(), keyed);
}

// Copies the part of the source into the target at (x, y); nothing for an empty part.
bool Paste(CKV_DIB* target, const CKV_DIB* source, const RECT& part, int x, int y)
{
    if (part.right <= part.left || part.bottom <= part.top)
        return true;
    CKV_DIB piece;
    return piece.CopyRect(source, &part) && piece.CopyTo(target, x, y) > 0;
}

// Stretches a one-pixel row (mode 4) or column (mode 2) of the source to width x height at (x, y).
bool Fill(CKV_DIB* target, const CKV_DIB* source, const RECT& line, int width, int height, DWORD mode, int x, int y)
{
    if (width <= 0 || height <= 0)
        return true;
    CKV_DIB piece;
    return piece.CopyRectScaled(source, &line, width, height, mode, 1) && piece.CopyTo(target, x, y) > 0;
}

// Builds the column from a top cap, a bottom cap and stretched filler rows between them. With a
// mark, borders.left is the mark's offset from the top of the source part and borders.right its
// height; neither is a horizontal border here. The default value decides how far up the mark goes.
bool GenerateVertical(CKV_DIB* target, const kvfader::GenerateInput& in, bool withMark)
{
    const RECT& r = in.rect;
    const RECT& b = in.placement.borders;
    const int sw = RectWidth(r), sh = RectHeight(r), H = in.height;
    // b.top has to stay below sh because the row directly under the top cap serves as filler. The
    // window must hold both caps, which keeps the filler height from going negative.
    if (b.top < 0 || b.bottom < 0 || b.top >= sh || b.bottom > sh || H < b.top + b.bottom)
        return false;
    const int mark = withMark ? b.right : 0;
    if (withMark
        && (b.left < 0 || mark <= 0 || static_cast<long long>(b.left) + mark > sh
            || H < static_cast<long long>(b.top) + b.bottom + mark))
        return false;
    if (!target->Create(sw, H, 24, 0))
        return false;
    const RECT topFiller{r.left, r.top + b.top, r.right, r.top + b.top + 1};
    bool ok = Paste(target, in.source, RECT{r.left, r.top, r.right, r.top + b.top}, 0, 0)
           && Paste(target, in.source, RECT{r.left, r.bottom - b.bottom, r.right, r.bottom}, 0, H - b.bottom);
    if (!withMark)
        return ok && Fill(target, in.source, topFiller, sw, H - b.top - b.bottom, 4, 0, b.top);
    // The mark's distance from the bottom, kept between the two caps.
    double u = 0.0;
    if (in.maximum != in.minimum)
        u = (static_cast<double>(in.defaultValue) - in.minimum) * (H - mark)
          / (static_cast<double>(in.maximum) - in.minimum);
    // The earlier size test makes the lower limit no greater than the upper one, as std::clamp
    // requires. Example: H 100, caps of 10, mark 4, range 0 to 100, default 50 give u = 48,
    // distance 48, upper 38 and lower 38, and 10 + 38 + 4 + 38 + 10 is 100 again.
    const int distance = std::clamp(KVTruncToInt(u), b.bottom, H - b.top - mark);
    const int upper = H - mark - b.top - distance;
    const int lower = distance - b.bottom;
    const RECT lowerFiller{r.left, r.bottom - b.bottom - 1, r.right, r.bottom - b.bottom};
    return ok && Fill(target, in.source, topFiller, sw, upper, 4, 0, b.top)
        && Paste(target, in.source, RECT{r.left, r.top + b.left, r.right, r.top + b.left + mark}, 0, b.top + upper)
        && Fill(target, in.source, lowerFiller, sw, lower, 4, 0, b.top + upper + mark);
}

// The same scheme turned sideways, with the single column right of the left cap stretched between
// the caps. The height comes from the source part, so in.height plays no role.
bool GenerateHorizontal(CKV_DIB* target, const kvfader::GenerateInput& in)
{
    const RECT& r = in.rect;
    const RECT& b = in.placement.borders;
    const int sw = RectWidth(r), sh = RectHeight(r), W = in.width;
    if (b.left < 0 || b.right < 0 || b.left >= sw || b.right > sw || W < b.left + b.right)
        return false;
    if (!target->Create(W, sh, 24, 0))
        return false;
    return Paste(target, in.source, RECT{r.left, r.top, r.left + b.left, r.bottom}, 0, 0)
        && Paste(target, in.source, RECT{r.right - b.right, r.top, r.right, r.bottom}, W - b.right, 0)
        && Fill(target, in.source, RECT{r.left + b.left, r.top, r.left + b.left + 1, r.bottom}, W - b.left - b.right,
                sh, 2, b.left, 0);
}

bool GenerateBordered(CKV_DIB* target, const kvfader::GenerateInput& in, bool tiled)
{
    const RECT& b = in.placement.borders;
    if (b.left < 0 || b.top < 0 || b.right < 0 || b.bottom < 0
        || static_cast<long long>(b.left) + b.right > RectWidth(in.rect)
        || static_cast<long long>(b.top) + b.bottom > RectHeight(in.rect))
        return false;
    // sizeFromBitmap fixes only the dimension across the track. A horizontal fader of 200 x 30
    // with a source part of 50 x 20 yields 200 x 20; a vertical one would keep the window's height
    // and take the width 50.
    const int width = (!in.horizontal && in.sizeFromBitmap) ? RectWidth(in.rect) : in.width;
    const int height = (in.horizontal && in.sizeFromBitmap) ? RectHeight(in.rect) : in.height;
    if (width <= 0 || height <= 0)
        return false;
    const DWORD mode = tiled ? 6 : in.placement.center;
    const BitmapPlacement& p = in.placement;
    const DWORD sides[4] = {p.left, p.top, p.right, p.bottom};
    const bool anySide = p.left || p.top || p.right || p.bottom;
    return target->CopyRectBordered(in.source, &in.rect, &b, width, height, mode, anySide ? sides : nullptr,
                                    static_cast<int>(p.quality))
        != 0;
}

} // namespace

namespace kvfader {

bool Generate(CKV_DIB* target, const GenerateInput& in)
{
    // The target is emptied before anything is checked, so source and target must be different
    // DIBs, and a refused input cannot leave an older image behind.
    target->Free();
    if (!in.source || in.width < 0 || in.height < 0)
        return false;
    bool made = false;
    switch (in.placement.type) {
    case 1:
        made = GenerateVertical(target, in, false);
        break;
    case 2:
        made = GenerateVertical(target, in, true);
        break;
    case 3:
        made = GenerateHorizontal(target, in);
        break;
    case 4:
    case 5:
        made = GenerateBordered(target, in, in.placement.type == 5);
        break;
    default:
        break;
    }
    if (!made)
        target->Free();
    return made;
}

double ValuePerPixel(int minimum, int maximum, int width)
{
    if (width <= 0)
        return 0.0;
    // Converting before subtracting keeps a range such as INT_MIN to INT_MAX from overflowing. A
    // range of 0 to 100 on 200 pixels gives 0.5.
    return (static_cast<double>(maximum) - minimum) / width;
}

// Speed grows exponentially with the distance, measured in value units as t: 1 unit per second at
// t = 3. With a range of 0 to 200 on 200 pixels r is 1 and k = ln(200) / 197, so a distance of 200
// gives 200 units per second, the whole range in one second.
double FineSpeed(int distance, double valuePerPixel, double referenceWidth, int clientWidth)
{
    const double r = valuePerPixel;
    // Keeps out a zero divisor and the logarithm of a non-positive number. A reversed range has a
    // negative r and therefore gets speed 0.
    if (distance == 0 || !(r > 0.0) || clientWidth <= 3 || !(referenceWidth * r > 0.0))
        return 0.0;
    const double k = std::log(referenceWidth * r) / (r * (clientWidth - 3));
    const double t = std::fabs(std::trunc(distance * r));
    const double speed = std::exp(k * (t - 3.0));
    if (!std::isfinite(speed))
        return 0.0;
    return distance < 0 ? -speed : speed;
}

} // namespace kvfader

// ---------------------------------------------------------------------------------------------
// Painting

LRESULT CKV_Fader::OnPaint(WPARAM, LPARAM)
{
    // Everything is composed in a memory bitmap and copied over in one go, which avoids flicker.
    // The CPaintDC comes before the size test because its BeginPaint validates the window; without
    // that Windows would keep sending WM_PAINT.
    CPaintDC dc(this);
    RECT c{};
    GetClientRect(&c);
    if (RectWidth(c) <= 0 || RectHeight(c) <= 0)
        return 0;
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, RectWidth(c), RectHeight(c));
    HGDIOBJ old = memory.SelectObject(&bitmap);
    PaintTo(&memory);
    dc.BitBlt(0, 0, RectWidth(c), RectHeight(c), &memory, 0, 0, SRCCOPY);
    // The bitmap is destroyed before the memory DC, so it must be selected out first; GDI does not
    // delete a bitmap that is still selected.
    memory.SelectObject(old);
    return 0;
}

void CKV_Fader::PaintTo(CDC* dc)
{
    RECT c{};
    GetClientRect(&c);
    if (m_scanBackground) {
        if (!m_backgroundCaptured) {
            m_captured.DeleteObject();
            m_captured.CreateCompatibleBitmap(dc, RectWidth(c), RectHeight(c));
            POINT origin{0, 0};
            ::MapWindowPoints(m_hWnd, ::GetParent(m_hWnd), &origin, 1);
            HDC parent = ::GetDC(::GetParent(m_hWnd));
            CDC capture;
            capture.CreateCompatibleDC(dc);
            HGDIOBJ old = capture.SelectObject(&m_captured);
            ::BitBlt(capture, 0, 0, RectWidth(c), RectHeight(c), parent, origin.x, origin.y, SRCCOPY);
            capture.SelectObject(old);
            ::ReleaseDC(::GetParent(m_hWnd), parent);
            ::GdiFlush();
            m_backgroundCaptured = true;
        }
        CDC capture;
        capture.CreateCompatibleDC(dc);
        HGDIOBJ old = capture.SelectObject(&m_captured);
        dc->BitBlt(0, 0, RectWidth(c), RectHeight(c), &capture, 0, 0, SRCCOPY);
        capture.SelectObject(old);
    }
    Layout();
    DrawBackground(dc, c);
    DrawThumb(dc, c);
}

// Chooses one of three backgrounds in order of precedence: small control, system groove, track
// image. The default marker in m_images[1] then goes on top of whichever was drawn, provided it is
// loaded.
void CKV_Fader::DrawBackground(CDC* dc, const RECT& c)
{
    if (m_flags & KVF_SMALLCONTROL) {
        if (m_horizontal)
            DrawSmallControl(dc, c);
    } else if (m_systemBackground) {
        dc->FillSolidRect(&c, ::GetSysColor(COLOR_BTNFACE));
        const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW), light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
        if (m_horizontal) {
            const int y = c.top + RectHeight(c) / 2 - 1;
            const RECT line{c.left, y, c.right, y + 1}, below{c.left, y + 1, c.right, y + 2};
            dc->FillSolidRect(&line, shadow);
            dc->FillSolidRect(&below, light);
        } else {
            const int x = c.left + RectWidth(c) / 2 - 1;
            const RECT line{x, c.top, x + 1, c.bottom}, beside{x + 1, c.top, x + 2, c.bottom};
            dc->FillSolidRect(&line, shadow);
            dc->FillSolidRect(&beside, light);
        }
    } else if (!m_images[0]->IsEmpty()) {
        CKV_DIB& track = *m_images[0];
        if (m_flags & KVF_GENERIC_DRAWING) {
            BitmapPlacement placement = m_backgroundPlacement;
            placement.source = RECT{};
            track.DrawPlaced(*dc, &c, &placement);
        } else {
            if (m_trackBlit.Prepare(track, RectWidth(c), RectHeight(c)))
                m_trackBlit.Draw(*dc, c.left, c.top, 0, 0, RectWidth(c), RectHeight(c), false);
        }
    }
    const CKV_DIB& marker = *m_images[1];
    if (marker.IsEmpty())
        return;
    const int mw = marker.Width(), mh = marker.AbsHeight();
    if (m_horizontal)
        DrawImage(*dc, 1, c.left + m_defaultPixel - (mw + 1) / 2, c.top + (RectHeight(c) - mh) / 2, 0, 0, mw, mh, false);
    else
        DrawImage(*dc, 1, c.left + (RectWidth(c) - mw) / 2, c.top + m_defaultPixel - (mh + 1) / 2, 0, 0, mw, mh, false);
}

void CKV_Fader::DrawSmallControl(CDC* dc, const RECT& c)
{
    const int w = RectWidth(c), h = RectHeight(c);
    const COLORREF frame = ((m_flags & KVF_HILITE_ZERO) && m_thumbPixel <= 1) ? kFrameZeroColour : kFrameColour;
    const bool atDefault = m_pos == m_default;
    // Keeps at least the frame's column on either side. At w = 100 a thumb pixel of 0 gives split
    // 1 and no filled part, one of 100 gives split 99 and no empty part. The inner max keeps the
    // clamp limits in order for w = 1.
    const int split = std::clamp(m_thumbPixel, 1, std::max(1, w - 1));
    const RECT filled{c.left + 1, c.top + 1, c.left + split, c.bottom - 1};
    const RECT empty{c.left + split, c.top + 1, c.right - 1, c.bottom - 1};
    dc->FillSolidRect(&filled, atDefault ? kBarDefaultColour : kBarColour);
    dc->FillSolidRect(&empty, kEmptyColour);
    if (!atDefault && m_thumbPixel != 0 && m_thumbPixel < w) {
        const RECT mark{c.left + m_thumbPixel, c.top + 1, c.left + m_thumbPixel + 1, c.bottom - 1};
        dc->FillSolidRect(&mark, frame);
    }
    const RECT top{c.left, c.top, c.left + w - 1, c.top + 1};
    const RECT bottom{c.left, c.top + h - 1, c.left + w - 1, c.top + h};
    const RECT left{c.left, c.top, c.left + 1, c.bottom};
    const RECT right{c.right - 1, c.top, c.right, c.bottom};
    for (const RECT* r : {&top, &bottom, &left, &right})
        dc->FillSolidRect(r, frame);
}

// At most one branch draws: fine-adjust parts, smart strip, proportional thumb or a plain thumb
// image. Fine mode is tested before m_thumbVisible, so its thumb appears even when that flag is
// off.
void CKV_Fader::DrawThumb(CDC* dc, const RECT& c)
{
    const RECT& t = m_thumbRect;
    if (m_fineMode && m_fine) {
        FineAdjust& f = *m_fine;
        // During a fine drag the end being pulled is left out of the thumb, because the spring
        // window shows that end at the cursor: the left one while cursorLeft is set, else the
        // right one.
        const bool active = f.active;
        if (!(active && f.cursorLeft))
            DrawWhole(*dc, f.left, t.left, t.top, false);
        DrawWhole(*dc, f.middle, t.left + f.left.Width(), t.top, false);
        if (!(active && !f.cursorLeft))
            DrawWhole(*dc, f.right, t.right - f.right.Width(), t.top, false);
        return;
    }
    if (!m_thumbVisible)
        return;
    const bool keyed = m_flags & KVF_TRANSPARENT_THUMB;
    if (m_smart) {
        // The strip between the default and the current position is uncovered in image 2. Source
        // and target offsets are equal, so the picture stands still while the strip grows: default
        // 40 and thumb 70 show columns 40 to 69.
        const int from = std::min(m_defaultPixel, m_thumbPixel), to = std::max(m_defaultPixel, m_thumbPixel);
        if (from == to)
            return;
        if (m_horizontal)
            DrawImage(*dc, 2, c.left + from, c.top, from, 0, to - from, RectHeight(c), false);
        else
            DrawImage(*dc, 2, c.left, c.top + from, 0, from, RectWidth(c), to - from, false);
        return;
    }
    if (m_proportional) {
        DrawProportionalThumb(dc);
        return;
    }
    const int index = (m_inputDisabled && !m_images[5]->IsEmpty()) ? 5
                    : (m_pos == m_default && !m_images[3]->IsEmpty()) ? 3
                                                                      : 2;
    const CKV_DIB& image = *m_images[index];
    if (index == 3)
        DrawImage(*dc, 3, t.left, t.top, 0, 0, RectWidth(t), RectHeight(t), keyed);
    else
        DrawImage(*dc, index, t.left, t.top, 0, 0, image.Width(), image.AbsHeight(), index == 5 || keyed);
}

void CKV_Fader::DrawProportionalThumb(CDC* dc)
{
    CKV_DIB& image = *m_images[2];
    if (image.IsEmpty())
        return;
    const RECT& t = m_thumbRect;
    const bool keyed = m_flags & KVF_TRANSPARENT_THUMB;
    if (m_flags & KVF_GENERIC_DRAWING) {
        BitmapPlacement placement = m_thumbPlacement;
        placement.source = RECT{};
        placement.flags = keyed ? (placement.flags | 1u) : (placement.flags & ~1u);
        if (keyed)
            placement.transparency = kKey;
        image.DrawPlaced(*dc, &t, &placement);
    } else if (m_horizontal) {
        // The thumb is assembled from both ends of the image and its middle is left out, so the
        // end shapes survive at a shorter length. A width of 31 from an image of 100 takes columns
        // 0 to 14 and 84 to 99.
        const int first = RectWidth(t) / 2, second = RectWidth(t) - first;
        DrawImage(*dc, 2, t.left, t.top, 0, 0, first, RectHeight(t), keyed);
        DrawImage(*dc, 2, t.left + first, t.top, image.Width() - second, 0, second, RectHeight(t), keyed);
    } else {
        const int first = RectHeight(t) / 2, second = RectHeight(t) - first;
        DrawImage(*dc, 2, t.left, t.top, 0, 0, RectWidth(t), first, keyed);
        DrawImage(*dc, 2, t.left, t.top + first, 0, image.AbsHeight() - second, RectWidth(t), second, keyed);
    }
    if (!m_frameDrawn)
        return;
    CPen pen(m_framePenStyle, m_framePenWidth, m_frameColour);
    HGDIOBJ oldPen = dc->SelectObject(&pen);
    HGDIOBJ oldBrush = dc->SelectObject(::GetStockObject(NULL_BRUSH));
    dc->Rectangle(t.left, t.top, t.right, t.bottom);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

void CKV_Fader::DrawImage(HDC dc, int index, int x, int y, int xs, int ys, int w, int h, bool keyed)
{
    const CKV_DIB& image = *m_images[index];
    if (m_blit[index].Prepare(image, image.Width(), image.AbsHeight()))
        m_blit[index].Draw(dc, x, y, xs, ys, w, h, keyed);
}

void CKV_Fader::ResetBlitImages()
{
    for (KVBlitImage& blit : m_blit)
        blit.Reset();
    m_trackBlit.Reset();
}

void CKV_Fader::Repaint()
{
    if (m_synchronous)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    else
        Invalidate(TRUE);
}

// ---------------------------------------------------------------------------------------------
// Mouse

bool CKV_Fader::OnThumb(POINT p)
{
    // Thumbs thinner than 7 pixels get 3 extra pixels on both sides along the track, in a copy
    // that only the hit test uses: a 4-pixel thumb can be grabbed over 10.
    RECT hit = m_thumbRect;
    if (m_horizontal && RectWidth(hit) < 7) {
        hit.left -= 3;
        hit.right += 3;
    } else if (!m_horizontal && RectHeight(hit) < 7) {
        hit.top -= 3;
        hit.bottom += 3;
    }
    return ::PtInRect(&hit, p) != FALSE;
}

// Starts either a drag or a page step. With input disabled neither happens, yet the focus change,
// the posted message and the button event still do.
LRESULT CKV_Fader::OnLButtonDown(WPARAM wParam, LPARAM lParam)
{
    SetFocus();
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    Layout();
    if (!m_inputDisabled) {
        if (OnThumb(p) || (m_flags & KVF_GENERIC_GRAPHICS) || m_smart) {
            const RECT& t = m_thumbRect;
            // Fine adjustment begins only on the outer parts of the thumb. With part widths of 5
            // and a thumb from 100 to 120, that is x 100 to 104 and 115 to 119; the middle starts
            // an ordinary drag.
            if (m_fineMode && m_fine && ::PtInRect(&t, p)
                && (p.x < t.left + m_fine->partWidths.left || p.x >= t.right - m_fine->partWidths.right)) {
                FineAdjust& f = *m_fine;
                f.active = true;
                f.thumbLeft = t.left;
                f.thumbTop = t.top;
                f.grabX = p.x - t.left;
                f.grabY = p.y - t.top;
                SetTimer(KVF_TIMER_FINEADJUST, 40);
                f.stopwatch.m_lastCount = CKVHighPerformanceTimer::Now();
            }
            ::SetCapture(m_hWnd);
            m_dragging = 1;
            m_lastX = p.x;
            m_lastY = p.y;
            m_exactPixel = m_thumbPixel;
        } else {
            PageClick(p, (wParam & MK_SHIFT) != 0);
        }
    }
    if (!(m_flags & KVF_DISABLE_MESSAGES) && m_owner && m_owner->GetSafeHwnd())
        ::PostMessageA(m_owner->GetSafeHwnd(), KVF_MSG_MOUSEBUTTON, 1, m_id);
    CKV_Sender sender = Sender();
    FireMouseButton(&sender, 1, m_id);
    return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
}

// Compares the click with the thumb's centre plus or minus half its size; a click in between does
// nothing. On a vertical fader the values grow upwards, so a click below the thumb steps down.
void CKV_Fader::PageClick(POINT p, bool shift)
{
    const int step = shift ? 1 : m_pageStep;
    int move = 0;
    if (m_horizontal) {
        if (p.x > m_thumbPixel + m_thumbWidth / 2)
            move = step;
        else if (p.x < m_thumbPixel - m_thumbWidth / 2)
            move = -step;
    } else {
        if (p.y > m_thumbPixel + m_thumbHeight / 2)
            move = -step;
        else if (p.y < m_thumbPixel - m_thumbHeight / 2)
            move = step;
    }
    if (move == 0)
        return;
    CKV_Sender sender = Sender();
    // With GetCount() at 0 the step needs no consent; otherwise FirePageRequest must return true.
    // FirePage follows in both cases, even after a refusal.
    if (GetCount() == 0 || FirePageRequest(&sender, move))
        Step(move);
    FirePage(&sender, move);
}

LRESULT CKV_Fader::OnMouseMove(WPARAM wParam, LPARAM lParam)
{
    if (!m_dragging || m_inputDisabled)
        return DefWindowProc(WM_MOUSEMOVE, wParam, lParam);
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // In a fine drag the mouse sets only the speed and the spring window's place; the value itself
    // is changed by FineAdjustTick.
    if (m_fine && m_fine->active) {
        Layout();
        m_fine->thumbLeft = m_thumbRect.left;
        m_fine->thumbTop = m_thumbRect.top;
        UpdateFineSpeed(p.x);
        PlaceSpringWindow(p.x);
        return 0;
    }
    Layout();
    double delta = m_horizontal ? p.x - m_lastX : p.y - m_lastY;
    // Movement across the track counts too. On a horizontal fader upward motion adds: 3 pixels
    // right and 2 up make a delta of 5. On a vertical one motion to the right acts like motion
    // upwards.
    if ((m_flags & KVF_SMALLCONTROL) || m_smart)
        delta += m_horizontal ? m_lastY - p.y : m_lastX - p.x;
    if ((m_flags & KVF_SHIFTACCURACY) && (wParam & MK_SHIFT))
        delta *= 0.1;
    m_lastX = p.x;
    m_lastY = p.y;
    m_exactPixel += delta;
    int code = 5;
    // The minimum lies at the track's start when horizontal but at its end, the bottom, when
    // vertical.
    const int minEnd = m_horizontal ? m_trackStart : m_trackEnd;
    const int maxEnd = m_horizontal ? m_trackEnd : m_trackStart;
    const bool pastMin = m_horizontal ? m_exactPixel < minEnd : m_exactPixel > minEnd;
    const bool pastMax = m_horizontal ? m_exactPixel > maxEnd : m_exactPixel < maxEnd;
    // Cutting m_exactPixel at the ends means the thumb follows at once when the mouse turns back,
    // without first making up the distance overshot. Code 6 reports the minimum end, 7 the maximum
    // end and 5 any other move.
    if (pastMin) {
        m_exactPixel = minEnd;
        code = 6;
    } else if (pastMax) {
        m_exactPixel = maxEnd;
        code = 7;
    }
    m_thumbPixel = KVTruncToInt(m_exactPixel);
    const int value = MapPixel(m_exactPixel);
    if (value != m_pos) {
        if (m_flags & KVF_INERT_FADER) {
            m_inertiaTarget = value;
            if (m_horizontal)
                InertiaStep();
        } else {
            SetPosRaw(value);
        }
    }
    Repaint();
    Notify(code);
    return 0;
}

LRESULT CKV_Fader::OnLButtonUp(WPARAM wParam, LPARAM lParam)
{
    if (m_dragging && !m_inputDisabled) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED while still running;
        // OnCaptureChanged then finds the drag already over.
        m_dragging = 0;
        ::ReleaseCapture();
        Notify(4);
    }
    if (!(m_flags & KVF_DISABLE_MESSAGES) && m_owner && m_owner->GetSafeHwnd())
        ::PostMessageA(m_owner->GetSafeHwnd(), KVF_MSG_MOUSEBUTTON, 3, m_id);
    if (m_fineMode && m_fine)
        EndFineAdjust();
    CKV_Sender sender = Sender();
    FireMouseButton(&sender, 3, m_id);
    return DefWindowProc(WM_LBUTTONUP, wParam, lParam);
}

LRESULT CKV_Fader::OnLButtonDblClk(WPARAM wParam, LPARAM lParam)
{
    if (!m_inputDisabled) {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        Layout();
        // Windows sends this message in place of the second press, so a fast second click beside
        // the thumb has to page here or it would be lost.
        if (!OnThumb(p) && !(m_flags & KVF_GENERIC_GRAPHICS) && !m_smart) {
            PageClick(p, (wParam & MK_SHIFT) != 0);
        } else if (!(m_flags & KVF_NO_DEFAULT_VALUE_VIA_DBL_CLICK)) {
            // At 70 with a default of 50 the first double click remembers 70 and goes to 50, and
            // the next one returns to 70.
            if (m_pos == m_default) {
                SetPos(m_remembered, true, false);
            } else {
                m_remembered = m_pos;
                SetPos(m_default, true, false);
            }
        }
    }
    return DefWindowProc(WM_LBUTTONDBLCLK, wParam, lParam);
}

LRESULT CKV_Fader::OnCaptureChanged(WPARAM wParam, LPARAM lParam)
{
    m_dragging = 0;
    return DefWindowProc(WM_CAPTURECHANGED, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Keys, timers, size, enable, destroy

LRESULT CKV_Fader::OnKeyDownFader(WPARAM wParam, LPARAM lParam)
{
    if (!(m_flags & KVF_INPUT_NOTIFICATION))
        return OnKeyMessage(WM_KEYDOWN, wParam, lParam);
    const int flags = HIWORD(lParam);
    // Bit 30 of lParam is set on auto-repeat, so only the first press of a held key is passed on.
    if (flags & 0x4000)
        return 0;
    // The fader forwards the key itself: the base's forwarding would send it a second time.
    if (!(m_flags & KVF_DISABLE_MESSAGES) && GetParent())
        GetParent()->SendMessage(WM_KEYDOWN, wParam, MAKELPARAM(LOWORD(lParam), flags));
    CKV_Sender sender = Sender();
    FireKey(true, &sender, static_cast<int>(wParam), LOWORD(lParam), flags);
    return DefWindowProc(WM_KEYDOWN, wParam, lParam);
}

LRESULT CKV_Fader::OnKeyUpFader(WPARAM wParam, LPARAM lParam)
{
    if (!(m_flags & KVF_INPUT_NOTIFICATION))
        return OnKeyMessage(WM_KEYUP, wParam, lParam);
    const int flags = HIWORD(lParam);
    if (!(m_flags & KVF_DISABLE_MESSAGES) && GetParent())
        GetParent()->SendMessage(WM_KEYUP, wParam, MAKELPARAM(LOWORD(lParam), flags));
    CKV_Sender sender = Sender();
    FireKey(false, &sender, static_cast<int>(wParam), LOWORD(lParam), flags);
    return DefWindowProc(WM_KEYUP, wParam, lParam);
}

LRESULT CKV_Fader::OnTimer(WPARAM wParam, LPARAM lParam)
{
    if (wParam == KVF_TIMER_INERTIA) {
        InertiaStep();
        return 0;
    }
    if (wParam == KVF_TIMER_FINEADJUST) {
        FineAdjustTick();
        return 0;
    }
    return DefWindowProc(WM_TIMER, wParam, lParam);
}

// Moves the value by a tenth of the remaining gap, so it slows down towards the target: a gap of
// 50 gives a step of 5, a gap of 9 gives 0 and is raised to 1.
void CKV_Fader::InertiaStep()
{
    const double gap = static_cast<double>(m_inertiaTarget) - m_pos;
    if (std::fabs(gap) < 1.0) {
        m_inertiaTarget = m_pos;
        return;
    }
    // At least one unit per step, so that the thumb reaches the target and then rests.
    int step = KVTruncToInt(gap * 0.1);
    if (step == 0)
        step = gap > 0 ? 1 : -1;
    m_inertiaStepping = true;
    SetPosRaw(m_pos + step);
    m_inertiaStepping = false;
    if (GetSafeHwnd())
        Invalidate(TRUE);
    Notify(4);
}

LRESULT CKV_Fader::OnSize(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProc(WM_SIZE, wParam, lParam);
    if (!(m_flags & KVF_ENABLE_RESIZE))
        return result;
    m_backgroundCaptured = false;
    const int width = LOWORD(lParam), height = HIWORD(lParam);
    // Sizes under 2 keep the present images, and with generic drawing the scaling is left to the
    // painting code.
    if (width < 2 || height < 2 || (m_flags & KVF_GENERIC_DRAWING))
        return result;
    ResetBlitImages();
    // A proportional fader rescales every loaded image; otherwise only the track and the marker
    // follow the window and the thumb keeps its size.
    const int last = m_proportional ? kImages - 1 : 1;
    // Scaling starts from m_unscaled, so repeated resizing does not wear down the picture.
    for (int i = 0; i <= last; ++i)
        if (!m_images[i]->IsEmpty())
            ResizeDIB(&m_unscaled[i], m_images[i].get(), width, height, 1);
    return result;
}

LRESULT CKV_Fader::OnEnableFader(WPARAM wParam, LPARAM lParam)
{
    SetInputEnabled(wParam != 0, true);
    return OnEnable(wParam, lParam);
}

LRESULT CKV_Fader::OnDestroy(WPARAM wParam, LPARAM lParam)
{
    m_backgroundCaptured = false;
    return DefWindowProc(WM_DESTROY, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Fine adjustment

double CKV_Fader::FineAdjustSpeed(int distance) const
{
    if (!m_fine)
        return 0.0;
    return kvfader::FineSpeed(distance, m_fine->valuePerPixel, m_fine->referenceWidth, m_fine->clientWidth);
}

CKV_LayeredWindow* CKV_Fader::GetSpringWindow() const
{
    return m_fine ? m_fine->spring.get() : nullptr;
}

// May be called repeatedly: the window and the two stored widths are set on the first call only,
// while the thumb parts and the value scale are renewed on every call.
void CKV_Fader::PrepareFineAdjust()
{
    RECT c{};
    if (GetSafeHwnd())
        GetClientRect(&c);
    if (!m_fine) {
        m_fine = std::make_unique<FineAdjust>();
        m_fine->spring = std::make_unique<CKV_LayeredWindow>(nullptr);
        if (m_fine->spring->GetSafeHwnd()) {
            m_fine->spring->SetLayeredAttributes(254, kKey);
            m_fine->spring->ShowWindow(SW_HIDE);
        }
        m_fine->clientWidth = RectWidth(c);
        m_fine->referenceWidth = RectWidth(c);
    }
    FineAdjust& f = *m_fine;
    f.spring->AddListener(this);
    const CKV_DIB& thumb = *m_images[2];
    f.left.Free();
    f.right.Free();
    f.middle.Free();
    const int w = thumb.Width(), h = thumb.AbsHeight();
    const int lw = f.partWidths.left, rw = f.partWidths.right;
    // Cuts the thumb image into two ends and a middle. With ends of 5 it must be at least 10 wide;
    // at exactly 10 the middle stays empty, and below that all three do.
    if (!thumb.IsEmpty() && w >= lw + rw) {
        const RECT left{0, 0, lw, h}, right{w - rw, 0, w, h}, middle{lw, 0, w - rw, h};
        f.left.CopyRect(&thumb, &left);
        f.right.CopyRect(&thumb, &right);
        if (w > lw + rw)
            f.middle.CopyRect(&thumb, &middle);
    }
    f.valuePerPixel = kvfader::ValuePerPixel(m_min, m_max, RectWidth(c));
    // A running drag keeps its exact value: it carries the fractions the timer accumulates.
    if (!f.active)
        f.exact = m_pos;
}

void CKV_Fader::UpdateFineSpeed(int cursorX)
{
    FineAdjust& f = *m_fine;
    f.distance = cursorX - f.grabX - f.thumbLeft;
    f.speed = kvfader::FineSpeed(f.distance, f.valuePerPixel, f.referenceWidth, f.clientWidth);
}

void CKV_Fader::PlaceSpringWindow(int cursorX)
{
    FineAdjust& f = *m_fine;
    if (!f.spring || !f.spring->GetSafeHwnd())
        return;
    RECT t = m_thumbRect;
    ClientToScreen(&t);
    POINT cursor{cursorX, 0};
    ClientToScreen(&cursor);
    const int g = f.grabX, L = f.partWidths.left, R = f.partWidths.right;
    const bool layered = f.spring->IsLayered();
    int left = 0, width = 0;
    // Pulled left, the layered window reaches from the moved end to the inner edge of the thumb's
    // left part. With t.left 100, g 2, L 5 and the cursor at 60 it starts at 58 and is 47 wide,
    // ending at 105. Without layering it is just 7 wide and shows the end alone.
    if (cursor.x < t.left + g) {
        left = cursor.x - g;
        width = layered ? g + L + t.left - cursor.x : g + L;
        f.cursorLeft = true;
    } else if (cursor.x > t.left + g) {
        left = layered ? t.right - R : cursor.x - R;
        width = layered ? R + cursor.x - g - t.left : R + t.right - g - t.left;
        f.cursorLeft = false;
    } else {
        f.spring->ShowWindow(SW_HIDE);
        return;
    }
    f.spring->SetWindowPos(nullptr, left, t.top, std::max(1, width), std::max(1, RectHeight(t)),
                           SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW);
}

void CKV_Fader::FineAdjustTick()
{
    if (!m_fine || !m_fine->active)
        return;
    FineAdjust& f = *m_fine;
    const std::int64_t now = CKVHighPerformanceTimer::Now();
    // Uses the time really passed rather than the timer interval, so late ticks do not slow the
    // movement.
    const double elapsed = static_cast<double>(now - f.stopwatch.m_lastCount) * f.stopwatch.m_secondsPerTick;
    f.stopwatch.m_lastCount = now;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    Layout();
    UpdateFineSpeed(cursor.x);
    const double low = std::min(m_min, m_max), high = std::max(m_min, m_max);
    // Fractions add up here: a speed of 5 at 40 ms per tick adds 0.2, so SetPos sees a new whole
    // value about every fifth tick.
    f.exact = std::clamp(f.exact + elapsed * f.speed, low, high);
    // f.exact must keep its fraction through SetPos; otherwise slow speeds would not add up to a
    // whole unit.
    m_keepExact = true;
    SetPos(KVTruncToInt(f.exact), false, true);
    m_keepExact = false;
    RECT c{};
    GetClientRect(&c);
    f.valuePerPixel = kvfader::ValuePerPixel(m_min, m_max, RectWidth(c));
    Layout();
    PlaceSpringWindow(cursor.x);
    Notify(5);
}

// Needs m_fine to exist, which OnLButtonUp checks. The state is cleared before the redraw, so
// DrawThumb shows both ends of the thumb again.
void CKV_Fader::EndFineAdjust()
{
    FineAdjust& f = *m_fine;
    f.active = false;
    f.cursorLeft = false;
    f.speed = 0.0;
    KillTimer(KVF_TIMER_FINEADJUST);
    if (f.spring && f.spring->GetSafeHwnd())
        f.spring->ShowWindow(SW_HIDE);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CKV_Fader::OnLayeredWindowPaint(CKV_Sender*, CDC* dc, RECT* rect)
{
    if (!m_fine || !dc || !rect)
        return;
    FineAdjust& f = *m_fine;
    // The fader repaints first, so that its thumb omits the end that is drawn here.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const int W = RectWidth(*rect), H = RectHeight(*rect);
    dc->FillSolidRect(rect, kKey);
    const int L = f.left.Width(), R = f.right.Width();
    RECT spring{};
    if (f.cursorLeft) {
        DrawWhole(*dc, f.left, 0, 0, false);
        spring = f.spring->IsLayered() ? RECT{L, 0, L + W, H} : RECT{0, 0, W - R, H};
    } else {
        DrawWhole(*dc, f.right, W - R, 0, false);
        spring = RECT{0, 0, W - R, H};
    }
    CKV_Sender sender = Sender();
    // A listener that returns true has taken over the spring, and the default drawing below is
    // skipped.
    if (FireDrawSpring(&sender, dc, &spring))
        return;
    const int x1 = f.cursorLeft ? L : 0;
    const int x2 = f.cursorLeft ? W : W - R - 3;
    const RECT barA{x1, 2, x1 + 3, H - 2};
    const RECT barB{f.cursorLeft ? W - 3 : W - R - 3, 2, f.cursorLeft ? W : W - R, H - 2};
    dc->FillSolidRect(&barA, 0);
    dc->FillSolidRect(&barB, 0);
    if (x2 <= x1)
        return;
    dc->MoveTo(x1, 3);
    // A zigzag between rows 3 and H - 3 in steps of a fiftieth of the length: over 100 pixels n =
    // 1 lands at 2 and n = 49 at 98.
    for (int n = 1; n < 50 && n * (x2 - x1) / 50 < x2 - x1; ++n)
        dc->LineTo(x1 + n * (x2 - x1) / 50, (n % 2) ? H - 3 : 3);
}
