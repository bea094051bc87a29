/*
 * Shows a set of movable points in a plotting rectangle, and lets mouse, wheel and joystick pick
 * and drag them. Input arrives as pixels, PickNearest turns it into an index kept in m_picked, and
 * MovePicked converts the pixel back to values, asks for permission and stores the result through
 * SetPoint. Joystick messages and the polling timer end in the same three OnJoy handlers. Each
 * step is reported to linked controls, the callback, listeners or the parent window. Painting runs
 * five stages, either straight onto the target or through separate layers. The per-point picked
 * mark is apart from m_picked: it selects the point for the info box.
 */
#include "kvgui/Controls/KVPointField.h"

#include "kvgui/Skin/KVDCLayer.h"
#include "platform/standins/dinput8/JoystickDevice.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinJoystick.h"
#include "platform/win32/WinSystem.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <numeric>

IMPLEMENT_DYNCREATE(CKV_PointField, CBaseCtrl)

BEGIN_MESSAGE_MAP(CKV_PointField, CBaseCtrl)
ON_MESSAGE(WM_PAINT, OnPaint)
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
ON_MESSAGE(WM_LBUTTONUP, OnLButtonUp)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
ON_MESSAGE(WM_RBUTTONDOWN, OnRButtonDown)
ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
ON_MESSAGE(WM_DESTROY, OnDestroy)
ON_MESSAGE(0x4E0, OnWheel)
ON_MESSAGE(MM_JOY1MOVE, OnJoyMove)
ON_MESSAGE(MM_JOY1BUTTONDOWN, OnJoyButtonDown)
ON_MESSAGE(MM_JOY1BUTTONUP, OnJoyButtonUp)
ON_MESSAGE(WM_TIMER, OnTimer)
END_MESSAGE_MAP()

namespace {

// Cuts towards zero, so 2.9 gives 2 and -2.9 gives -2. NaN gives 0.
int PointFieldTrunc(double v)
{
    // Casting a double outside the int range is undefined, so the value is first held to plus or
    // minus 1e9, which an int can take.
    return std::isnan(v) ? 0 : static_cast<int>(std::clamp(v, -1.0e9, 1.0e9));
}

// A float of the value; values beyond the float range give its ends, NaN gives 0.
float PointFieldToFloat(double v)
{
    // 3.4e38 lies just inside the largest float, so the cast cannot produce infinity.
    return std::isnan(v) ? 0.0f : static_cast<float>(std::clamp(v, -3.4e38, 3.4e38));
}

// a + b kept to the int range (pixels near the ends of the coordinate range).
int PointFieldOffset(long long a, long long b)
{
    // The sum is made in 64 bits, so two int-sized inputs cannot overflow before the clamp.
    return static_cast<int>(std::clamp<long long>(a + b, INT_MIN, INT_MAX));
}

} // namespace

// The callback and the draw function are stored as given and not owned; nothing here deletes the
// callback, so it has to outlive its use by the control.
CKV_PointField::CKV_PointField(int userValue, DrawFunction function, PointFieldCallback* callback)
    : m_userValue(userValue), m_function(function), m_callback(callback)
{
}

// The window goes first, while the object can still take WM_DESTROY. OnDestroy stops the timer but
// keeps the joystick device, so StopJoystickPolling is still needed to release it.
CKV_PointField::~CKV_PointField()
{
    if (GetSafeHwnd())
        DestroyWindow();
    StopJoystickPolling();
}

// Takes the new order whole or not at all: m_layerOrder is written after the five entries have
// passed. PaintTo turns an entry into an array index by its bit number, so an entry must be
// exactly one bit.
bool CKV_PointField::SetLayerOrder(const std::array<DWORD, 5>& order)
{
    DWORD seen = 0;
    for (DWORD bit : order) {
        // bit & (bit - 1) is non-zero when more than one bit is set: 6 & 5 gives 4, so 6 is
        // refused, while 4 & 3 gives 0. The last test refuses a stage named twice.
        if (bit == 0 || (bit & (bit - 1)) || bit > KVPF_LAYER_FOREGROUND || (seen & bit))
            return false;
        seen |= bit;
    }
    m_layerOrder = order;
    return true;
}

// Needs a window for the timer. The device is created on the first start and used again by later
// ones until StopJoystickPolling releases it; a period of 0 takes the default.
bool CKV_PointField::StartJoystickPolling(UINT period)
{
    if (!GetSafeHwnd())
        return false;
    if (!m_device) {
        IJoystickDevice* device = nullptr;
        if (FAILED(JoystickCreateDevice(&device)) || !device)
            return false;
        m_device = device;
        m_device->Acquire();
    }
    // Polled positions are clamped to 0..65535, so -1 matches none of them and the first
    // successful poll counts as a move.
    m_lastJoyX = m_lastJoyY = -1;
    m_lastJoyButton = false;
    SetTimer(KVPF_TIMER_JOYSTICK, period ? period : KVPF_JOYSTICK_PERIOD, nullptr);
    m_polling = true;
    return true;
}

// May be called repeatedly or after the window has gone: the timer is killed if polling is on and
// a window exists, while the device is released whenever there is one.
void CKV_PointField::StopJoystickPolling()
{
    if (m_polling && GetSafeHwnd())
        KillTimer(KVPF_TIMER_JOYSTICK);
    m_polling = false;
    if (m_device) {
        m_device->Unacquire();
        m_device->Release();
        m_device = nullptr;
    }
}

// Makes Windows send the joystick messages to this window, as an alternative to the polling timer.
// Switching off releases the capture if this window holds it and returns true either way, so
// another window's capture is left alone.
bool CKV_PointField::CaptureJoystick(bool on)
{
    if (!GetSafeHwnd())
        return false;
    if (!on) {
        if (lwplatform::JoystickCapture() == m_hWnd)
            joyReleaseCapture(JOYSTICKID1);
        return true;
    }
    return joySetCapture(m_hWnd, JOYSTICKID1, KVPF_JOYSTICK_PERIOD, TRUE) == JOYERR_NOERROR;
}

// Mirrors y within the output range before the conversion, because ValueToPixel puts high values
// at the top while a low joystick y belongs there. With a range of 0 to 10, m_joyY = 2 becomes 8,
// which lands a fifth of the way down.
POINT CKV_PointField::JoystickPixel() const
{
    return ValueToPixel(m_joyX, m_yMax - (m_joyY - m_yMin));
}

LRESULT CKV_PointField::OnTimer(WPARAM wParam, LPARAM lParam)
{
    if (wParam != KVPF_TIMER_JOYSTICK)
        return DefWindowProc(WM_TIMER, wParam, lParam);
    // KillTimer does not remove a WM_TIMER already in the queue, so a late one is dropped here.
    if (m_polling)
        PollJoystick();
    return 0;
}

// Compares the device state with the last one read and calls the joystick handlers directly for
// the differences. When reading fails, the last state stays as it was and the next tick tries
// again.
void CKV_PointField::PollJoystick()
{
    if (!m_device)
        return;
    // A device that lost its input (another user took it) is acquired again and read again.
    if (m_device->Poll() == JOYDEV_INPUTLOST) {
        m_device->Acquire();
        m_device->Poll();
    }
    JoystickState80 state{};
    HRESULT read = m_device->GetDeviceState(sizeof state, &state);
    // One more attempt after acquiring again; if that fails too, this tick is given up.
    if (read == JOYDEV_INPUTLOST || read == JOYDEV_NOTACQUIRED) {
        m_device->Acquire();
        read = m_device->GetDeviceState(sizeof state, &state);
    }
    if (FAILED(read))
        return;
    // The messages carry 16-bit positions.
    const int x = std::clamp(static_cast<int>(state.x), 0, 0xFFFF);
    const int y = std::clamp(static_cast<int>(state.y), 0, 0xFFFF);
    // The high bit of a button byte is set while the button is down.
    const bool button = (state.buttons[0] & 0x80) != 0;
    const bool moved = x != m_lastJoyX || y != m_lastJoyY;
    const bool pressed = button && !m_lastJoyButton, released = !button && m_lastJoyButton;
    m_lastJoyX = x;
    m_lastJoyY = y;
    m_lastJoyButton = button;
    const LPARAM position = MAKELPARAM(x, y);
    // The order press, move, release matters: the press picks a point before the move can drag it,
    // and the release drops the pick last. A single poll can yield a move together with a press or
    // a release.
    if (pressed)
        OnJoyButtonDown(JOY_BUTTON1 | JOY_BUTTON1CHG, position);
    if (moved)
        OnJoyMove(button ? JOY_BUTTON1 : 0, position);
    if (released)
        OnJoyButtonUp(JOY_BUTTON1CHG, position);
    if ((pressed || moved || released) && (m_flags & KVPF_ENABLE_JOYSTICK) && GetSafeHwnd())
        Invalidate(FALSE); // the cross follows
}

// Replaces the whole list, so the picked index, which belonged to the old list, is dropped. Values
// are stored unclamped, unlike in SetPoint.
void CKV_PointField::SetPoints(const std::vector<PointFieldPoint>& points)
{
    m_points = points;
    m_picked = -1;
}

// Appending leaves existing indexes as they were, so a current pick stays valid. Returns the new
// point's index.
int CKV_PointField::AddPoint(const PointFieldPoint& point)
{
    m_points.push_back(point);
    return static_cast<int>(m_points.size()) - 1;
}

bool CKV_PointField::SetInputRange(double minimum, double maximum)
{
    // Refuses equal ends and NaN, for which both comparisons are false; ValueToPixel divides by
    // the difference. A descending range such as 10 to 0 is accepted, which is why the clamps
    // elsewhere sort the ends first.
    if (!(minimum < maximum) && !(minimum > maximum))
        return false;
    m_xMin = minimum;
    m_xMax = maximum;
    return true;
}

bool CKV_PointField::SetOutputRange(double minimum, double maximum)
{
    if (!(minimum < maximum) && !(minimum > maximum))
        return false;
    m_yMin = minimum;
    m_yMax = maximum;
    return true;
}

bool CKV_PointField::SetPlotRect(const RECT& r)
{
    // An empty or inverted rectangle is refused because PixelToValue divides by its width and
    // height.
    if (r.right <= r.left || r.bottom <= r.top)
        return false;
    m_plot = r;
    return true;
}

// Keeps the picture pointers without owning them, so the pictures must live as long as they may be
// drawn.
void CKV_PointField::SetPictures(const std::vector<CKV_DIB*>& pictures, const std::vector<POINT>& hotspots)
{
    m_pictures = pictures;
    m_hotspots = hotspots;
    // Makes both lists equally long, so DrawStage can use one index for both: missing hotspots
    // become 0,0 and surplus ones are dropped.
    m_hotspots.resize(m_pictures.size(), POINT{0, 0});
}

// Scales a value into the plotting rectangle with y turned over, then clamps to its edges. For a
// plot of 0,0,200,100 with x from 0 to 10 and y from 0 to 1, the value (2.5, 0.25) gives 200 / 10
// * 2.5 = 50 and 100 * 0.75 = 75. With m_yMode other than 1 the result is 0,0.
POINT CKV_PointField::ValueToPixel(double x, double y) const
{
    if (m_yMode != 1)
        return POINT{0, 0};
    const RECT& p = m_plot;
    // Widths and sums in double and 64 bits: a plotting rectangle may span the whole int range.
    const double width = static_cast<double>(p.right) - p.left, height = static_cast<double>(p.bottom) - p.top;
    const long long px = static_cast<long long>(PointFieldTrunc(width / (m_xMax - m_xMin) * (x - m_xMin))) + p.left;
    const long long py = static_cast<long long>(PointFieldTrunc(height / (m_yMax - m_yMin) * (m_yMax - y))) + p.top;
    return POINT{static_cast<LONG>(std::clamp<long long>(px, p.left, p.right)),
                 static_cast<LONG>(std::clamp<long long>(py, p.top, p.bottom))};
}

// The inverse of ValueToPixel, but without its clamp: a pixel outside the plot gives a value
// outside the ranges, which SetPoint limits later. With a plot height of 100 and y from 0 to 1,
// pixel row 75 gives 1 + 0.01 * (0 - 75) = 0.25.
void CKV_PointField::PixelToValue(int px, int py, double* x, double* y) const
{
    const RECT& p = m_plot;
    *x = m_xMin + (m_xMax - m_xMin) / (static_cast<double>(p.right) - p.left) * (static_cast<double>(px) - p.left);
    *y = m_yMax + (m_yMax - m_yMin) / (static_cast<double>(p.bottom) - p.top) * (static_cast<double>(p.top) - py);
}

// Stores a position held within both ranges; NaN becomes the range's first end, and an index
// outside the list is ignored. It neither repaints nor notifies, which is left to the caller.
void CKV_PointField::SetPoint(int index, double x, double y)
{
    if (index < 0 || index >= GetPointCount())
        return;
    PointFieldPoint& pt = m_points[static_cast<std::size_t>(index)];
    pt.x = std::clamp(std::isnan(x) ? m_xMin : x, std::min(m_xMin, m_xMax), std::max(m_xMin, m_xMax));
    pt.y = std::clamp(std::isnan(y) ? m_yMin : y, std::min(m_yMin, m_yMax), std::max(m_yMin, m_yMax));
}

// Finds the point to grab near p and stores its index in m_picked, or -1 on a miss, which also
// drops an earlier pick. On a hit, at receives the point's own pixel; on a miss it is untouched.
// Hidden points and those with flag 0x2 are passed over.
int CKV_PointField::PickNearest(POINT p, bool moveCursor, POINT* at)
{
    // Squares in 64 bits; radius and offsets beyond any screen are kept to 2^30 so that neither
    // the limit nor a squared distance can overflow.
    constexpr long long kPointFieldFar = 1LL << 30;
    const long long radius = std::min(std::llabs(static_cast<long long>(m_radius)), kPointFieldFar);
    // The reach is the radius times the square root of two, with the limit itself outside. A
    // radius of 10 gives 200: a point 10 and 9 pixels away (181) is found, one 10 and 10 away
    // (200) is not.
    const long long limit = 2 * radius * radius;
    long long best = limit;
    int found = -1;
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        const PointFieldPoint& pt = m_points[i];
        if (pt.hidden || (pt.flags & 0x2))
            continue;
        const POINT q = ValueToPixel(pt.x, pt.y);
        const long long dx = std::clamp(static_cast<long long>(q.x) - p.x, -kPointFieldFar, kPointFieldFar);
        const long long dy = std::clamp(static_cast<long long>(q.y) - p.y, -kPointFieldFar, kPointFieldFar);
        const long long d2 = dx * dx + dy * dy;
        // Priority 1 keeps the distance, 2 or more makes the point win within reach; 0 counts as 1.
        const long long weighted = d2 * (1 / static_cast<long long>(std::max(pt.priority, 1u)));
        // The strict comparison lets the lower index win a tie. The integer division above gives 0
        // for priority 2 and up, and nothing is less than 0, so the first such point within reach
        // is kept.
        if (weighted < best && d2 < limit) {
            best = weighted;
            found = static_cast<int>(i);
        }
    }
    m_picked = found;
    if (found >= 0) {
        const PointFieldPoint& pt = m_points[static_cast<std::size_t>(found)];
        const POINT q = ValueToPixel(pt.x, pt.y);
        // Puts the mouse cursor exactly on the point, so a drag starts without an offset. While
        // the joystick button is down the mouse is left where it is.
        if (moveCursor && !m_joystickActive && GetSafeHwnd()) {
            POINT screen = q;
            ClientToScreen(&screen);
            ::SetCursorPos(screen.x, screen.y);
        }
        if (at)
            *at = q;
    }
    return found;
}

// Picks as a click would, cursor jump included, but sends no notifications. Without a position it
// searches around 0,0.
int CKV_PointField::Pick(POINT* at)
{
    return PickNearest(at ? *at : POINT{0, 0}, true, at);
}

CKV_Sender CKV_PointField::Sender()
{
    return CKV_Sender(this, GetSafeHwnd() ? ::GetDlgCtrlID(GetSafeHwnd()) : 0);
}

// Posts the index to the parent and returns without waiting; flag 0x800 turns messages to the
// parent off. SendCursor is the counterpart that waits until the parent has handled the message.
void CKV_PointField::PostCursor(WPARAM index)
{
    if ((m_flags & 0x800) || !GetSafeHwnd())
        return;
    if (HWND parent = ::GetParent(m_hWnd))
        ::PostMessageA(parent, KVPF_MSG_CURSOR, index, 0);
}

void CKV_PointField::SendCursor(WPARAM index)
{
    if ((m_flags & 0x800) || !GetSafeHwnd())
        return;
    if (HWND parent = ::GetParent(m_hWnd))
        ::SendMessageA(parent, KVPF_MSG_CURSOR, index, 0);
}

// Reports a cursor position in a fixed order: linked controls, callback, listeners. The index may
// be -1 when no point is involved.
void CKV_PointField::CursorNotifications(int x, int y, int index)
{
    NotifyLinkedControls(this, index, 0);
    NotifyLinkedControls(this, index, 1);
    if (m_callback)
        m_callback->CbCursor(x, y, index);
    CKV_Sender s = Sender();
    FanOut<CKV_PointFieldListener>(m_pointGuard, KVPF_EVENT_CURSOR,
                                   [&](CKV_PointFieldListener* l) { l->OnPointCursor(&s, x, y, index); });
}

// Drags the picked point to a pixel if its flags and all the parties asked allow it. The cursor is
// reported at the end even when the point did not move.
void CKV_PointField::MovePicked(POINT at, bool byJoystick)
{
    // A copy, because handlers called below may change m_picked.
    const int index = m_picked;
    if (index < 0 || index >= GetPointCount())
        return;
    const RECT& d = m_dragRect;
    // Limits the target to the drag rectangle; sorting its edges keeps std::clamp valid when they
    // are given the wrong way round.
    at.x = std::clamp(at.x, std::min(d.left, d.right), std::max(d.left, d.right));
    at.y = std::clamp(at.y, std::min(d.top, d.bottom), std::max(d.top, d.bottom));
    double xy[2];
    PixelToValue(at.x, at.y, &xy[0], &xy[1]);
    PointFieldPoint& pt = m_points[static_cast<std::size_t>(index)];
    // Flag 0x4 lets the mouse move the point, flag 0x8 the joystick.
    const bool movable = (pt.flags & (byJoystick ? 0x8 : 0x4)) != 0;
    if (movable) {
        CKV_Sender s = Sender();
        const bool listeners = FanOutAll<CKV_PointFieldListener>(
            m_pointGuard, KVPF_EVENT_CANMOVE, [&](CKV_PointFieldListener* l) { return l->OnCanMovePoint(&s, index, xy); });
        // The callback is asked even if a listener has refused, since both answers are taken
        // before they are combined; CanMovePoint is asked last and only when both agree.
        const bool callback = !m_callback || m_callback->CbCanMovePoint(index, xy);
        if (listeners && callback && CanMovePoint(index, xy)) {
            // Flag 0x80 holds x and flag 0x100 holds y at the old value, so the point slides along
            // one axis. With both set it stays in place but still counts as moved.
            const double x = (m_flags & 0x80) ? pt.x : xy[0];
            const double y = (m_flags & 0x100) ? pt.y : xy[1];
            SetPoint(index, x, y);
            if (m_callback)
                m_callback->CbPointMoved(index);
            FanOut<CKV_PointFieldListener>(m_pointGuard, KVPF_EVENT_MOVED,
                                           [&](CKV_PointFieldListener* l) { l->OnPointMoved(&s, index); });
            OnSelectionChanged(index);
            if (GetSafeHwnd())
                Invalidate(TRUE);
            // The bounds are checked again because the handlers above may have shortened the list.
            // The mark has to be renewed on each move, as DrawInfoBox clears it after drawing.
            if (index < GetPointCount())
                m_points[static_cast<std::size_t>(index)].picked = 1;
        }
    }
    SendCursor(static_cast<WPARAM>(static_cast<WORD>(index)));
    CursorNotifications(at.x, at.y, index);
}

// Starts a drag. The capture keeps mouse moves coming when the pointer leaves the window, until
// Release gives it up.
LRESULT CKV_PointField::OnLButtonDown(WPARAM wParam, LPARAM lParam)
{
    SetFocus();
    if (::GetCapture() != m_hWnd)
        ::SetCapture(m_hWnd);
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // On a hit, at becomes the point's pixel, so the notifications below report the point and not
    // the click; on a miss they report the click.
    const int index = PickNearest(at, true, &at);
    if (index >= 0)
        m_points[static_cast<std::size_t>(index)].picked = 1;
    OnSelectionChanged(-1);
    Invalidate(TRUE);
    if (m_callback)
        m_callback->CbPointPressed(static_cast<int>(wParam), at.x, at.y, index);
    CKV_Sender s = Sender();
    FanOut<CKV_PointFieldListener>(m_pointGuard, KVPF_EVENT_PRESSED, [&](CKV_PointFieldListener* l) {
        l->OnPointPressed(&s, static_cast<int>(wParam), at.x, at.y, index);
    });
    PostCursor(index >= 0 ? static_cast<WORD>(index) : static_cast<WPARAM>(-1));
    return 0;
}

// Moves matter only while a point is picked. If the left button is not down, the button up was
// missed, or the pick came from a right click or the wheel, and it is ended as a normal release.
LRESULT CKV_PointField::OnMouseMove(WPARAM wParam, LPARAM lParam)
{
    if (m_picked < 0)
        return 0;
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (wParam & MK_LBUTTON)
        MovePicked(at, false);
    else
        Release(true, nullptr, at);
    return 0;
}

// Ends a pick, either on a button up or because another window took the capture. In the second
// case no release event is sent, the index goes to the new capture window instead of the parent,
// and the position is reported as 0,0.
void CKV_PointField::Release(bool buttonUp, HWND newCapture, POINT at)
{
    // Kept for the notifications, which name the point that was held.
    const int last = m_picked;
    for (PointFieldPoint& pt : m_points)
        pt.picked = 0;
    OnSelectionChanged(-2);
    if (GetSafeHwnd())
        Invalidate(TRUE);
    if (buttonUp) {
        if (m_callback)
            m_callback->CbPointReleased(0, at.x, at.y);
        CKV_Sender s = Sender();
        FanOut<CKV_PointFieldListener>(m_pointGuard, KVPF_EVENT_RELEASED,
                                       [&](CKV_PointFieldListener* l) { l->OnPointReleased(&s, 0, at.x, at.y); });
        PostCursor(last >= 0 ? static_cast<WORD>(last) : static_cast<WPARAM>(-1));
    } else if (newCapture && !(m_flags & 0x800)) {
        ::PostMessageA(newCapture, KVPF_MSG_CURSOR, last >= 0 ? static_cast<WORD>(last) : static_cast<WPARAM>(-1), 0);
    }
    CursorNotifications(buttonUp ? at.x : 0, buttonUp ? at.y : 0, last);
    // Must come before ReleaseCapture, which sends WM_CAPTURECHANGED at once: OnCaptureChanged
    // then finds no pick and does not run Release a second time.
    m_picked = -1;
    if (buttonUp && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

// Releases even when nothing was picked, so listeners get a release for a press on empty ground
// too, with index -1 in the cursor messages.
LRESULT CKV_PointField::OnLButtonUp(WPARAM, LPARAM lParam)
{
    Release(true, nullptr, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return 0;
}

LRESULT CKV_PointField::OnCaptureChanged(WPARAM, LPARAM lParam)
{
    // Our own release after a button up has already been handled.
    if (m_picked >= 0)
        Release(false, reinterpret_cast<HWND>(lParam), POINT{0, 0});
    return 0;
}

// With flag 0x40 set, a double click returns the point to its reset position, limited to the
// ranges by SetPoint. The move permission checks are not consulted, and the position reported is
// the pixel the point had before the reset.
LRESULT CKV_PointField::OnLButtonDblClk(WPARAM, LPARAM lParam)
{
    if (!(m_flags & 0x40))
        return 0;
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const int index = PickNearest(at, true, &at);
    if (index < 0)
        return 0;
    const PointFieldPoint& pt = m_points[static_cast<std::size_t>(index)];
    SetPoint(index, pt.resetX, pt.resetY);
    OnSelectionChanged(index);
    if (m_callback)
        m_callback->CbPointMoved(index);
    CKV_Sender s = Sender();
    FanOut<CKV_PointFieldListener>(m_pointGuard, KVPF_EVENT_MOVED,
                                   [&](CKV_PointFieldListener* l) { l->OnPointMoved(&s, index); });
    Invalidate(TRUE);
    CursorNotifications(at.x, at.y, index);
    SendCursor(static_cast<WORD>(index));
    return 0;
}

// Reports a right click on a point when m_rightClick is on; a click that hits no point is not
// reported.
LRESULT CKV_PointField::OnRButtonDown(WPARAM wParam, LPARAM lParam)
{
    if (!m_rightClick)
        return 0;
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const int index = PickNearest(at, true, &at);
    if (index < 0)
        return 0;
    if (!(m_flags & 0x800))
        if (HWND parent = ::GetParent(m_hWnd))
            ::PostMessageA(parent, KVPF_MSG_RIGHTCLICK, MAKEWPARAM(at.x, at.y), index);
    if (m_callback)
        m_callback->CbRightClick(static_cast<int>(wParam), at.x, at.y, index);
    CKV_Sender s = Sender();
    FanOut<CKV_PointFieldListener>(m_pointGuard, KVPF_EVENT_RIGHTCLICK, [&](CKV_PointFieldListener* l) {
        l->OnPointRightClick(&s, static_cast<int>(wParam), at.x, at.y, index);
    });
    return 0;
}

// Adds the signed low word of wParam to the counter of the point under the mouse cursor, so 0xFFFF
// subtracts 1. The point itself does not move.
LRESULT CKV_PointField::OnWheel(WPARAM wParam, LPARAM)
{
    POINT at{};
    ::GetCursorPos(&at);
    ScreenToClient(&at);
    const int index = PickNearest(at, true, &at);
    if (index >= 0)
        m_points[static_cast<std::size_t>(index)].wheelCounter += static_cast<short>(LOWORD(wParam));
    // Without a hit the parent receives the wheel message's own wParam in place of an index.
    if (!(m_flags & 0x800))
        if (HWND parent = ::GetParent(m_hWnd))
            ::PostMessageA(parent, KVPF_MSG_CURSOR, index >= 0 ? static_cast<WORD>(index) : wParam, 0);
    CursorNotifications(at.x, at.y, index);
    return 1;
}

// Scales the 16-bit position by the joystick range into the value ranges, and stores it for the
// cross and the button handlers. With a range of 0 to 65535, position 32768 lies about halfway.
LRESULT CKV_PointField::OnJoyMove(WPARAM wParam, LPARAM lParam)
{
    const double xRange = static_cast<double>(m_joyRange[1]) - m_joyRange[0];
    const double yRange = static_cast<double>(m_joyRange[3]) - m_joyRange[2];
    // A range of zero width would divide by zero, so the move is ignored.
    if (xRange == 0.0 || yRange == 0.0)
        return 0;
    const double x = m_xMin + LOWORD(lParam) / xRange * (m_xMax - m_xMin);
    const double y = m_yMin + HIWORD(lParam) / yRange * (m_yMax - m_yMin);
    m_joyX = PointFieldToFloat(x);
    m_joyY = PointFieldToFloat(y);
    // The same mirroring of y as in JoystickPixel, so the drag happens where the cross is drawn.
    POINT at = ValueToPixel(x, m_yMax - (y - m_yMin));
    // With button 1 held and nothing picked yet, the move itself tries to pick, so a point can be
    // caught by running over it.
    if (wParam & 1) {
        if (m_picked < 0)
            PickNearest(at, false, nullptr);
        if (m_picked >= 0) {
            MovePicked(at, true);
            return 0;
        }
    }
    SendCursor(m_picked >= 0 ? static_cast<WORD>(m_picked) : static_cast<WPARAM>(-1));
    CursorNotifications(at.x, at.y, m_picked);
    return 0;
}

// Works at the position stored by the last OnJoyMove, not one from the message. An existing pick
// is kept.
LRESULT CKV_PointField::OnJoyButtonDown(WPARAM, LPARAM)
{
    // Set first, as it stops PickNearest from moving the mouse cursor.
    m_joystickActive = true;
    POINT at = ValueToPixel(m_joyX, m_yMax - (m_joyY - m_yMin));
    if (m_picked < 0)
        PickNearest(at, false, nullptr);
    if (m_callback)
        m_callback->CbPointPressed(0, at.x, at.y, m_picked);
    CKV_Sender s = Sender();
    FanOut<CKV_PointFieldListener>(m_pointGuard, KVPF_EVENT_PRESSED,
                                   [&](CKV_PointFieldListener* l) { l->OnPointPressed(&s, 0, at.x, at.y, m_picked); });
    return 0;
}

// Ends the joystick drag; handlers still see the pick in m_picked, which is cleared after them.
LRESULT CKV_PointField::OnJoyButtonUp(WPARAM, LPARAM)
{
    m_joystickActive = false;
    for (PointFieldPoint& pt : m_points)
        pt.picked = 0;
    const POINT at = ValueToPixel(m_joyX, m_yMax - (m_joyY - m_yMin));
    if (m_callback)
        m_callback->CbPointReleased(0, at.x, at.y);
    CKV_Sender s = Sender();
    FanOut<CKV_PointFieldListener>(m_pointGuard, KVPF_EVENT_RELEASED,
                                   [&](CKV_PointFieldListener* l) { l->OnPointReleased(&s, 0, at.x, at.y); });
    m_picked = -1;
    return 0;
}

// Stops the timer and gives back the joystick capture while the window handle is still valid.
// Clearing m_polling keeps a later StopJoystickPolling from killing the timer again.
LRESULT CKV_PointField::OnDestroy(WPARAM wParam, LPARAM lParam)
{
    if (m_polling)
        KillTimer(KVPF_TIMER_JOYSTICK);
    m_polling = false;
    if (lwplatform::JoystickCapture() == m_hWnd)
        joyReleaseCapture(JOYSTICKID1);
    return DefWindowProc(WM_DESTROY, wParam, lParam);
}

// Sets one coordinate, component 0 for x and 1 for y, and passes the other through unchanged. No
// permission is asked and no move is reported.
void CKV_PointField::SetControlValue(float value, unsigned index, unsigned component)
{
    if (index >= m_points.size() || component > 1)
        return;
    const PointFieldPoint& pt = m_points[index];
    SetPoint(static_cast<int>(index), component == 0 ? value : pt.x, component == 1 ? value : pt.y);
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

// Clamps on reading, because points given through SetPoints or AddPoint may lie outside the
// ranges. An unknown index or component gives 0.
float CKV_PointField::GetControlValue(unsigned index, unsigned component)
{
    if (index >= m_points.size() || component > 1)
        return 0.0f;
    const PointFieldPoint& pt = m_points[index];
    const double v = component == 0 ? std::clamp(pt.x, std::min(m_xMin, m_xMax), std::max(m_xMin, m_xMax))
                                    : std::clamp(pt.y, std::min(m_yMin, m_yMax), std::max(m_yMin, m_yMax));
    return PointFieldToFloat(v);
}

// Places the box up and to the left of the picked point with the highest index, but not past the
// client's left or top edge. A point at 100,80 gives 15,30,100,55, or a bottom of 69 with flag
// 0x10; a point at 40,20 gives 0,0,85,25. With no picked point the rectangle is empty.
RECT CKV_PointField::InfoBoxRect() const
{
    for (std::size_t i = m_points.size(); i-- > 0;)
        if (m_points[i].picked) {
            const POINT q = ValueToPixel(m_points[i].x, m_points[i].y);
            const int left = std::max(0, PointFieldOffset(q.x, -85)), top = std::max(0, PointFieldOffset(q.y, -50));
            return RECT{left, top, PointFieldOffset(left, 85), PointFieldOffset(top, (m_flags & 0x10) ? 39 : 25)};
        }
    return RECT{};
}

// Draws the box for the point InfoBoxRect chose and returns false if there is none.
bool CKV_PointField::DrawInfoBox(CDC* dc)
{
    if (!dc || m_points.empty())
        return false;
    const RECT box = InfoBoxRect();
    if (box.right <= box.left)
        return false;
    std::size_t last = 0;
    for (std::size_t i = 0; i < m_points.size(); ++i)
        if (m_points[i].picked)
            last = i;
    HDC h = dc->GetSafeHdc();
    HBRUSH brush = ::CreateSolidBrush(m_infoBackground);
    ::FillRect(h, &box, brush);
    ::DeleteObject(brush);
    // The frame is the background colour value + 100; the pen takes its low 24 bits.
    HPEN pen = ::CreatePen(PS_SOLID, 1, static_cast<COLORREF>(m_infoBackground + 100));
    HGDIOBJ oldPen = ::SelectObject(h, pen);
    // The null brush makes Rectangle draw just the frame and leave the filled background.
    HGDIOBJ oldBrush = ::SelectObject(h, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(h, box.left, box.top, box.right, box.bottom);
    ::SelectObject(h, oldBrush);
    ::SelectObject(h, oldPen);
    ::DeleteObject(pen);
    HFONT font = ::CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ oldFont = ::SelectObject(h, font);
    ::SetBkColor(h, m_infoBackground);
    ::SetTextColor(h, m_infoText);
    const PointFieldPoint& pt = m_points[last];
    const POINT places[5] = {{5, 1}, {5, 11}, {5, 25}, {45, 11}, {50, 25}};
    for (int i = 0; i < 5; ++i) {
        const auto& text = pt.texts[static_cast<std::size_t>(i)];
        // The length is bounded by the array size, so a text that fills its array needs no
        // terminating zero.
        const int length = static_cast<int>(strnlen(text.data(), text.size()));
        if (length)
            ::TextOutA(h, box.left + places[i].x, box.top + places[i].y, text.data(), length);
    }
    ::SelectObject(h, oldFont);
    ::DeleteObject(font);
    // Clears the marks so that the box appears for one paint; a press or a move sets the mark
    // again for the next.
    for (PointFieldPoint& p : m_points)
        p.picked = 0;
    return true;
}

void CKV_PointField::DrawJoystickCross(HDC h) const
{
    // Drawn at the pixel the joystick points at, where its moves take the picked point.
    const POINT c = JoystickPixel();
    HPEN pen = ::CreatePen(PS_SOLID, 3, 0x0000FF);
    HGDIOBJ old = ::SelectObject(h, pen);
    ::MoveToEx(h, PointFieldOffset(c.x, -10), c.y, nullptr);
    ::LineTo(h, PointFieldOffset(c.x, 10), c.y);
    ::MoveToEx(h, c.x, PointFieldOffset(c.y, -10), nullptr);
    ::LineTo(h, c.x, PointFieldOffset(c.y, 10));
    ::SelectObject(h, old);
    ::DeleteObject(pen);
}

// Draws one stage into dc, which is the target itself or a layer of its own, depending on PaintTo.
// For the background the listeners come first, then exactly one of callback, draw function or
// hook.
void CKV_PointField::DrawStage(DWORD stage, CDC* dc)
{
    HDC h = dc->GetSafeHdc();
    ::SetBkMode(h, TRANSPARENT);
    RECT plot = m_plot;
    CKV_Sender s = Sender();
    switch (stage) {
    case KVPF_LAYER_BACKGROUND:
        FanOut<CKV_PointFieldListener>(m_pointGuard, KVPF_EVENT_BACKGROUND,
                                       [&](CKV_PointFieldListener* l) { l->OnDrawBackground(&plot, dc); });
        FanOut<CKV_PointFieldListener>(m_pointGuard, KVPF_EVENT_LAYER,
                                       [&](CKV_PointFieldListener* l) { l->OnDrawLayer(&plot, dc); });
        if (m_callback)
            m_callback->CbDrawBackground(m_userValue, dc);
        else if (m_function)
            m_function(m_userValue, dc);
        else
            DrawBackgroundHook(dc);
        break;
    // With a draw function and no callback, this stage draws nothing.
    case KVPF_LAYER_MIDDLE:
        if (m_callback)
            m_callback->CbDrawMiddle(m_userValue, dc);
        else if (!m_function)
            DrawMiddleHook(dc);
        break;
    case KVPF_LAYER_POINTS: {
        // Sorts indexes and not the points, because m_picked and the notifications identify points
        // by their place in m_points. The stable sort keeps list order for equal keys; later ones
        // are drawn over earlier ones, and m_reverse turns the whole sequence round.
        std::vector<std::size_t> order(m_points.size());
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return m_points[a].orderKey < m_points[b].orderKey; });
        if (m_reverse)
            std::reverse(order.begin(), order.end());
        for (std::size_t i : order) {
            const PointFieldPoint& pt = m_points[i];
            if (pt.hidden)
                continue;
            const POINT q = ValueToPixel(pt.x, pt.y);
            // A picture number that names no picture draws the point without one.
            if (pt.picture >= 1 && static_cast<std::size_t>(pt.picture) <= m_pictures.size()) {
                // Picture numbers start at 1, so 1 means entry 0. The hotspot is subtracted to
                // bring that spot of the picture onto the point's pixel.
                CKV_DIB* picture = m_pictures[static_cast<std::size_t>(pt.picture - 1)];
                const POINT hot = m_hotspots[static_cast<std::size_t>(pt.picture - 1)];
                if (picture && !picture->IsEmpty())
                    picture->DrawSkippingMagenta(h, PointFieldOffset(q.x, -static_cast<long long>(hot.x)),
                                                 PointFieldOffset(q.y, -static_cast<long long>(hot.y)));
            }
            if (m_callback)
                m_callback->CbDrawPoint(pt.userData, q.x, q.y, dc);
            FanOut<CKV_PointFieldListener>(m_pointGuard, KVPF_EVENT_DRAWPOINT, [&](CKV_PointFieldListener* l) {
                l->OnDrawPoint(&s, pt.userData, q.x, q.y, dc);
            });
        }
        break;
    }
    case KVPF_LAYER_INFO:
        if (m_infoBox)
            DrawInfoBox(dc);
        FanOut<CKV_PointFieldListener>(m_pointGuard, KVPF_EVENT_OVERLAY,
                                       [&](CKV_PointFieldListener* l) { l->OnDrawOverlay(&s, dc); });
        break;
    case KVPF_LAYER_FOREGROUND:
        if (m_callback)
            m_callback->CbDrawForeground(dc);
        else
            DrawForeground(dc);
        // The cross appears while polling runs, not for a joystick captured through
        // CaptureJoystick.
        if ((m_flags & KVPF_ENABLE_JOYSTICK) && m_polling)
            DrawJoystickCross(h);
        break;
    default:
        break;
    }
}

// Fills the client area with the background colour and runs the five stages. Without a window the
// client rectangle is empty, and the stages draw directly.
void CKV_PointField::PaintTo(CDC* dc)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    RECT client{};
    if (GetSafeHwnd())
        GetClientRect(&client);
    HBRUSH brush = ::CreateSolidBrush(m_background);
    ::FillRect(h, &client, brush);
    ::DeleteObject(brush);
    static constexpr DWORD kStages[5] = {KVPF_LAYER_BACKGROUND, KVPF_LAYER_MIDDLE, KVPF_LAYER_POINTS,
                                         KVPF_LAYER_INFO, KVPF_LAYER_FOREGROUND};
    if (!(m_flags & KVPF_USE_MULTI_LAYER_MODEL) || client.right <= 0 || client.bottom <= 0) {
        for (DWORD stage : kStages)
            DrawStage(stage, dc);
        return;
    }
    // Multi-layer model: every stage draws into a layer of its own that starts in the key colour;
    // the layers are then laid over the background in the chosen order, key-coloured pixels left
    // out, so a stage can be put above or below the others.
    constexpr COLORREF kPointFieldKey = 0xFF00FF;
    std::array<CKVDCLayer, 5> layers;
    HBRUSH key = ::CreateSolidBrush(kPointFieldKey);
    for (std::size_t i = 0; i < 5; ++i) {
        layers[i].Create(h, client, 255, false);
        // A layer that could not be made is skipped here and again when the layers are combined;
        // the other stages still appear.
        if (!layers[i].GetHDC())
            continue;
        ::FillRect(layers[i].GetHDC(), &client, key);
        CDC layerDC(layers[i].GetHDC());
        DrawStage(kStages[i], &layerDC);
        // Takes the DC out of the wrapper before the wrapper ends, because the layer still needs
        // it for the blits below.
        layerDC.Detach();
    }
    ::DeleteObject(key);
    for (DWORD stage : m_layerOrder) {
        // The bit number is the layer's index: a stage value of 4 gives layer 2. The stages in
        // kStages must therefore stand in the order of their bits.
        const std::size_t i = static_cast<std::size_t>(std::countr_zero(stage));
        if (i < layers.size() && layers[i].GetHDC())
            MaskedTransparentBlt(h, 0, 0, client.right, client.bottom, layers[i].GetHDC(), 0, 0, client.right,
                                 client.bottom, kPointFieldKey);
    }
}

// Paints into a memory bitmap and copies it over in one go, which avoids flicker. BeginPaint and
// EndPaint run even for an empty client area, as otherwise Windows would keep sending WM_PAINT.
LRESULT CKV_PointField::OnPaint(WPARAM, LPARAM)
{
    PAINTSTRUCT ps;
    HDC screen = ::BeginPaint(m_hWnd, &ps);
    RECT c{};
    GetClientRect(&c);
    if (c.right > 0 && c.bottom > 0) {
        HDC memory = ::CreateCompatibleDC(screen);
        HBITMAP bitmap = ::CreateCompatibleBitmap(screen, c.right, c.bottom);
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        CDC dc(memory);
        PaintTo(&dc);
        ::BitBlt(screen, 0, 0, c.right, c.bottom, memory, 0, 0, SRCCOPY);
        // The wrapper lets go of the DC before it is deleted, and the old bitmap is selected back
        // first, since a bitmap still selected into a DC cannot be deleted.
        dc.Detach();
        ::SelectObject(memory, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
    }
    ::EndPaint(m_hWnd, &ps);
    return 0;
}
