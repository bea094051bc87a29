/*
 * Draws a knob as a picture with a needle and turns mouse and wheel input into an integer value
 * from 0 to the maximum. ApplyTemplate attaches or creates the window and then calls Init, which
 * stores the settings and the picture. Press, DragStep, the double click and the wheel change the
 * value, report it to the owner window and invalidate the knob; NeedleDegrees and NeedleEnd turn
 * it into a line when painting. A press also arms the capture and the phase that later mouse moves
 * depend on.
 */
#include "kvgui/Controls/KVKnob.h"

#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <numbers>

IMPLEMENT_DYNCREATE(CKV_Knob, CBaseCtrl)

BEGIN_MESSAGE_MAP(CKV_Knob, CBaseCtrl)
ON_MESSAGE(WM_PAINT, OnPaint)
ON_MESSAGE(WM_ENABLE, OnEnableKnob)
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
ON_MESSAGE(WM_LBUTTONUP, OnLButtonUp)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
ON_MESSAGE(WM_RBUTTONDOWN, OnRButtonDown)
ON_MESSAGE(0x4E0, OnWheel)
END_MESSAGE_MAP()

namespace {

// A degree as the knob turns its needle: π rounded to four decimals over 180, a little more than
// π / 180 (the needle's end pixels depend on it).
constexpr double kKnobRadiansPerDegree =
    static_cast<double>(static_cast<long long>(std::numbers::pi * 10000 + 0.5)) / 10000 / 180;

int KnobClientWidth(HWND window)
{
    RECT c{};
    ::GetClientRect(window, &c);
    return c.right - c.left;
}

} // namespace

CKV_Knob::CKV_Knob() : m_image(std::make_unique<CKV_DIB>()) {}

CKV_Knob::~CKV_Knob()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

// The window comes first because later steps need its handle. Init runs after the move, so with
// KVK_BITMAPSIZE the picture's size replaces that of the template's rectangle.
bool CKV_Knob::ApplyTemplate(CWnd* parent, int id, const KnobTemplate* t)
{
    if (!parent || !t)
        return false;
    const DWORD o = t->options;
    if ((o & KVK_OPT_SUBCLASS) && !SubclassDlgItem(static_cast<UINT>(id), parent))
        return false;
    if ((o & KVK_OPT_CREATE) && !CBaseCtrl::Create("", t->style, t->rect, parent, static_cast<UINT>(id)))
        return false;
    if ((o & KVK_OPT_MOVEWINDOW) && GetSafeHwnd())
        SetWindowPos(nullptr, t->rect.left, t->rect.top, t->rect.right - t->rect.left, t->rect.bottom - t->rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    if (o & KVK_OPT_INIT)
        Init(id, t->maximum, t->defaultValue, t->backgroundDib, t->value, parent, t->flags, t->placement);
    if (o & KVK_OPT_KNOBCOLOR)
        SetColors(t->colorPen, t->colorDefault);
    if (o & KVK_OPT_NEEDLEREDUCTION)
        SetNeedleReduction(t->needleReduction);
    return true;
}

void CKV_Knob::Init(int id, int maximum, int defaultValue, CKV_DIB* image, int value, CWnd* owner, DWORD flags,
                    RECT source)
{
    m_id = id;
    m_ownerWindow = owner;
    m_flags = flags;
    m_transparent = static_cast<int>(flags & KVK_TRANSPARENT);
    m_maximum = maximum;
    m_value = value;
    m_remembered = value;
    m_defaultValue = defaultValue;
    // Must follow the flags, which SetBitmap reads to decide on resizing the window.
    SetBitmap(image, &source);
}

// A null source reuses the previous rectangle and a null image leaves the knob without a picture.
// A rectangle outside the image is refused before anything is freed, so the old picture and
// rectangle survive.
bool CKV_Knob::SetBitmap(CKV_DIB* image, const RECT* source)
{
    const RECT old = m_source;
    if (source)
        m_source = *source;
    if (image) {
        if (image->IsEmpty() || m_source.left < 0 || m_source.top < 0 || m_source.right > image->Width() ||
            m_source.bottom > image->AbsHeight()) {
            m_source = old;
            return false;
        }
    }
    m_image->Free();
    if (image && !m_image->CopyRect(image, &m_source))
        return false;
    if ((m_flags & KVK_BITMAPSIZE) && GetSafeHwnd() && !m_image->IsEmpty())
        SetWindowPos(nullptr, 0, 0, m_image->Width(), m_image->AbsHeight(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

// Does not notify the owner and does not limit the value to the knob's range. The needle limits
// its own copy, and the next press, drag or wheel step brings the value itself into range.
void CKV_Knob::SetControlValue(float value, unsigned, unsigned)
{
    // Truncated toward zero; values beyond the int range stop at its ends and NaN counts as 0.
    const double v = std::isnan(value) ? 0.0 : std::trunc(static_cast<double>(value));
    m_value = static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

// Degrees run clockwise from straight down. Without KVK_360DEGREES the needle sweeps 300 degrees
// and leaves a gap of 60 at the bottom: with maximum 100, value 0 gives 30, 50 gives 180 (straight
// up) and 100 gives 330.
double CKV_Knob::NeedleDegrees() const
{
    const bool full = (m_flags & KVK_360DEGREES) != 0;
    if (m_maximum == 0)
        return full ? 0.0 : 30.0;
    const int v = std::clamp(m_value, 0, std::max(m_maximum, 0));
    return full ? 360.0 * v / m_maximum : 300.0 * v / m_maximum + 30.0;
}

POINT CKV_Knob::NeedleEnd(int clientWidth, int clientHeight) const
{
    const double a = NeedleDegrees() * kKnobRadiansPerDegree;
    const int cx = clientWidth / 2, cy = clientHeight / 2;
    // The length follows the width alone. In a 40 by 40 client area with a reduction of 4 it is
    // 16, so at 180 degrees the needle ends at (20, 4).
    const double length = static_cast<double>(cx) - m_needleReduction;
    auto toInt = [](double v) { return static_cast<int>(std::clamp(v, -1.0e9, 1.0e9)); };
    return POINT{toInt(cx - length * std::sin(a)), toInt(cy + length * std::cos(a))};
}

void CKV_Knob::PaintTo(HDC dc)
{
    if (!m_image->IsEmpty()) {
        if (m_transparent)
            m_image->DrawSkippingMagenta(dc, 0, 0);
        else
            m_image->Draw(dc, 0, 0);
    }
    // A disabled knob shows its picture without a needle, which is why OnEnableKnob repaints.
    if (!GetSafeHwnd() || !::IsWindowEnabled(m_hWnd))
        return;
    RECT c{};
    GetClientRect(&c);
    const POINT end = NeedleEnd(c.right - c.left, c.bottom - c.top);
    HPEN pen = ::CreatePen(PS_SOLID, 2, m_value == m_defaultValue ? m_defaultColour : m_needleColour);
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, (c.right - c.left) / 2, (c.bottom - c.top) / 2, nullptr);
    ::LineTo(dc, end.x, end.y);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
}

LRESULT CKV_Knob::OnPaint(WPARAM, LPARAM)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    PaintTo(dc);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CKV_Knob::OnEnableKnob(WPARAM wParam, LPARAM lParam)
{
    Invalidate(TRUE);
    return OnEnable(wParam, lParam);
}

void CKV_Knob::Clamp()
{
    m_value = std::clamp(m_value, 0, std::max(m_maximum, 0));
}

// One step away still counts as the default, because the first click of a double click has already
// moved the value by one. The wider type keeps the difference from overflowing.
bool CKV_Knob::FarFromDefault() const
{
    return std::llabs(static_cast<long long>(m_value) - m_defaultValue) > 1;
}

void CKV_Knob::SetClamped(long long value)
{
    // Callers pass sums that may exceed an int. A negative maximum counts as 0, since std::clamp
    // needs ordered bounds.
    m_value = static_cast<int>(std::clamp<long long>(value, 0, std::max(m_maximum, 0)));
}

void CKV_Knob::PostValue()
{
    if (m_ownerWindow && m_ownerWindow->GetSafeHwnd())
        ::PostMessageA(m_ownerWindow->GetSafeHwnd(), KVK_MSG_VALUE, static_cast<WPARAM>(m_id), m_value);
}

void CKV_Knob::Press(int x, int y)
{
    SetFocus();
    // Saved before the step, so a double click can return to the value from before its first
    // click.
    if (FarFromDefault())
        m_remembered = m_value;
    m_lastX = x;
    m_lastY = y;
    // A click in the right half adds one, elsewhere it subtracts one.
    SetClamped(static_cast<long long>(m_value) + (x > KnobClientWidth(m_hWnd) / 2 ? 1 : -1));
    PostValue();
    Invalidate(TRUE);
    ::SetCapture(m_hWnd);
    m_dragging = 1;
    // Phase 1 makes the first rotating move place the cursor, phase 2 swallows the move which that
    // causes, and phase 0 turns the knob.
    m_phase = 1;
}

LRESULT CKV_Knob::OnLButtonDown(WPARAM wParam, LPARAM lParam)
{
    Press(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
}

void CKV_Knob::DragStep(int x, int y)
{
    if (CanRotate() && (m_flags & KVK_MOUSEROTATE) && m_maximum > 0) {
        const int r = KnobClientWidth(m_hWnd) / 2;
        const bool full = (m_flags & KVK_360DEGREES) != 0;
        if (m_phase == 1) {
            // Puts the cursor on the needle so that the turn starts where the knob stands.
            const double f = static_cast<double>(m_value) / m_maximum;
            // A mathematical angle, counter-clockwise from the right, matching the needle: with
            // the gap, fraction 0 is 240 degrees, 0.5 is 90 (up) and 1 is -60.
            const double a = full ? (3.0 - 4.0 * f) * (std::numbers::pi / 2) : (4.0 - 5.0 * f) * (std::numbers::pi / 3);
            POINT p{r + static_cast<int>((r - 1) * std::cos(a)), r - static_cast<int>((r - 1) * std::sin(a))};
            m_phase = 2;
            ClientToScreen(&p);
            ::SetCursorPos(p.x, p.y);
            return;
        }
        if (m_phase == 2) {
            m_phase = 0;
            return;
        }
        const int dx = x - r, dy = y - r;
        // Zero is straight up and positive is to the right. A cursor exactly to the right gives a
        // quarter turn, which is fraction 0.75 on a full circle and 0.8 with the gap.
        const double angle = (dx == 0 && dy == 0) ? 0.0 : std::atan2(static_cast<double>(dx), static_cast<double>(-dy));
        const double fraction = full ? angle / (2.0 * std::numbers::pi) + 0.5 : angle * (3 / (5 * std::numbers::pi)) + 0.5;
        // With the gap, a jump of half the range or more is ignored, so crossing the bottom cannot
        // throw the value from one end to the other: at value 0, straight down gives 1.1 and is
        // dropped.
        if (full || std::fabs(static_cast<double>(m_value) / m_maximum - fraction) < 0.5)
            SetClamped(static_cast<long long>(fraction * m_maximum)); // past the gap's edges: the range's ends
    } else {
        // One unit per pixel, rightward and upward adding: from (10, 10) to (13, 8) is +5.
        SetClamped(static_cast<long long>(m_value) + (x - m_lastX) + (m_lastY - y));
    }
    Clamp();
}

LRESULT CKV_Knob::OnMouseMove(WPARAM wParam, LPARAM lParam)
{
    if (m_dragging && (wParam & MK_LBUTTON)) {
        const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        DragStep(x, y);
        // Stored after the step, which measures from the previous position.
        m_lastX = x;
        m_lastY = y;
        PostValue();
        Invalidate(TRUE);
    }
    return DefWindowProc(WM_MOUSEMOVE, wParam, lParam);
}

LRESULT CKV_Knob::OnLButtonUp(WPARAM wParam, LPARAM lParam)
{
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    m_dragging = 0;
    return DefWindowProc(WM_LBUTTONUP, wParam, lParam);
}

LRESULT CKV_Knob::OnLButtonDblClk(WPARAM wParam, LPARAM lParam)
{
    const int x = GET_X_LPARAM(lParam);
    const int width = KnobClientWidth(m_hWnd);
    // The outer quarters treat the second click as another press, so quick clicking keeps
    // stepping. At width 40 only x from 10 to 30 reaches the toggle below.
    if (x < width / 4 || x > 3 * width / 4) {
        Press(x, GET_Y_LPARAM(lParam));
        return DefWindowProc(WM_LBUTTONDBLCLK, wParam, lParam);
    }
    // Toggles between the default and the remembered value. With default 0 and value 50, the first
    // double click remembers 50 and gives 0; the next finds the value within one of 0 and restores
    // 50.
    m_value = FarFromDefault() ? m_defaultValue : m_remembered;
    PostValue();
    Invalidate(TRUE);
    return DefWindowProc(WM_LBUTTONDBLCLK, wParam, lParam);
}

LRESULT CKV_Knob::OnRButtonDown(WPARAM wParam, LPARAM lParam)
{
    // Reports the current value again without changing it.
    PostValue();
    return DefWindowProc(WM_RBUTTONDOWN, wParam, lParam);
}

LRESULT CKV_Knob::OnWheel(WPARAM wParam, LPARAM)
{
    const short delta = static_cast<short>(LOWORD(wParam));
    // Only the sign of the delta counts; holding Shift makes the step 1 instead of 10.
    const int step = ::GetKeyState(VK_SHIFT) < 0 ? 1 : 10;
    long long v = m_value;
    if (delta > 0)
        v += step;
    else if (delta < 0)
        v -= step;
    if ((m_flags & KVK_360DEGREES) && m_maximum > 0) {
        // Adds or subtracts whole turns as a repeated step would, in one go.
        const long long max = m_maximum;
        // With maximum 100, -5 becomes 95 and 105 becomes 5, while exactly 100 stays.
        if (v < 0)
            v += (-v + max - 1) / max * max;
        else if (v > max)
            v -= (v - 1) / max * max;
    }
    SetClamped(v);
    // Sent rather than posted as in PostValue, so the owner has handled the value before this goes
    // on.
    if (m_ownerWindow && m_ownerWindow->GetSafeHwnd())
        ::SendMessageA(m_ownerWindow->GetSafeHwnd(), KVK_MSG_VALUE, static_cast<WPARAM>(m_id), m_value);
    Invalidate(TRUE);
    return 1;
}
