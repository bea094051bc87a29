/*
 * Plays a strip of frames in a control's window. The icon keeps the strip, the current frame and
 * the timer id, and asks its control for the rectangle, the timer and the repaint. The bitmap must
 * be set before the animation, whose range is checked against the frame count, and starting comes
 * last. The control then has to pass its timer messages to OnIconTimer, which leads to NextFrame
 * and an invalidated rectangle, and call DrawIcon when it paints.
 */
#include "kvgui/Controls/KVAnimatedIcon.h"

#include "kvgui/Skin/KV_DIB.h"
#include "platform/mfc/CWnd.h"

CKVAnimatedIcon::CKVAnimatedIcon(CKVAnimatedIconControl* control) : m_control(control)
{
    m_animation.Init();
}

CKVAnimatedIcon::~CKVAnimatedIcon() = default;

int CKVAnimatedIcon::SetBitmap(CKV_DIB* bitmap, const RECT* part, unsigned frameCount)
{
    if (!bitmap || !part || frameCount == 0)
        return 0;
    if (m_strip)
        m_strip->Free();
    else
        m_strip = std::make_unique<CKV_DIB>();
    // The old strip is already freed here, so a failed copy leaves no strip and Draw shows nothing
    // until a later call succeeds.
    if (!m_strip->CopyRect(bitmap, part)) {
        m_strip.reset();
        return 0;
    }
    m_frameCount = frameCount;
    return 1;
}

RECT CKVAnimatedIcon::SetOffset(const RECT& insets)
{
    const RECT previous = m_offset;
    m_offset = insets;
    return previous;
}

// Takes any number and does not repaint; Draw does the range check. NextFrame compares the
// returned previous frame to see whether the picture changed.
unsigned CKVAnimatedIcon::SetFrame(unsigned frame)
{
    const unsigned previous = m_frame;
    m_frame = frame;
    return previous;
}

void CKVAnimatedIcon::Draw(CDC* dc)
{
    if (!dc || !m_control || !m_strip || m_frameCount == 0 || m_frame >= m_frameCount)
        return;
    RECT r{};
    if (!m_control->GetIconRect(&r))
        return;
    // A remainder is cut off: 70 pixels in 4 frames give 17 each, and frame 2 starts at 34.
    const int width = static_cast<int>(static_cast<unsigned>(m_strip->Width()) / m_frameCount);
    const int height = m_strip->AbsHeight();
    m_strip->DrawPartKeyed(dc->GetSafeHdc(), r.left, r.top, width * static_cast<int>(m_frame), 0, width, height,
                           RGB(255, 0, 255));
}

int CKVAnimatedIcon::SetAnimation(const IconAnimationSpec* animation)
{
    if (!animation)
        return 0;
    const int first = animation->values[0];
    const int last = animation->values[1];
    // The first two tests leave last at 0 or more, so the cast cannot wrap. With 4 frames, 0 to 3
    // is accepted and 0 to 4 refused.
    if (first < 0 || first > last || static_cast<unsigned>(last) >= m_frameCount)
        return 0;
    m_animation = *animation;
    return 1;
}

UINT_PTR CKVAnimatedIcon::Start()
{
    // Starting a running animation returns its timer and leaves the frame and cycle count alone.
    if (!m_control || m_timerId)
        return m_timerId;
    m_cyclesDone = 0;
    SetFrame(static_cast<unsigned>(m_animation.values[0]));
    // A cycle of one frame never changes the picture: it needs no timer.
    if (m_animation.values[3] == 0 && m_animation.values[0] == m_animation.values[1])
        return 0;
    // A negative period would turn into a huge unsigned interval, so it counts as 0, which the
    // system raises to its shortest interval.
    const int period = m_animation.values[4];
    m_timerId = m_control->SetIconTimer(kIconTimerId, static_cast<UINT>(period > 0 ? period : 0));
    return m_timerId;
}

void CKVAnimatedIcon::Stop(int reset)
{
    if (!m_control)
        return;
    if (m_timerId) {
        m_control->KillIconTimer(m_timerId);
        m_timerId = 0;
    }
    // Without reset the frame reached stays on show, which is how a finished animation rests on
    // its last frame.
    if (reset) {
        SetFrame(static_cast<unsigned>(m_animation.values[0]));
        m_control->InvalidateIcon();
    }
}

void CKVAnimatedIcon::NextFrame()
{
    unsigned next = m_frame + 1;
    const unsigned last = static_cast<unsigned>(m_animation.values[1]);
    // With frames 0 to 3 and values[2] at 2, the fourth tick returns to 0 and the eighth stops on
    // frame 3. A values[2] of 0 repeats without end.
    if (m_animation.values[3] == 0 && next > last) {
        ++m_cyclesDone;
        const unsigned cycles = static_cast<unsigned>(m_animation.values[2]);
        if (cycles != 0 && cycles == m_cyclesDone) {
            Stop(0);
            return;
        }
        next = static_cast<unsigned>(m_animation.values[0]);
    }
    // A step that stays on the same frame (a one-frame cycle) leaves the picture as it is.
    if (SetFrame(next) != next && m_control)
        m_control->InvalidateIcon();
}

CKVAnimatedIconControl::~CKVAnimatedIconControl() = default;

// Setters come through here and create the icon, while queries for the frame, count, offset and
// rectangle test m_icon and create nothing.
IKVAnimatedIcon* CKVAnimatedIconControl::Icon()
{
    if (!m_icon)
        m_icon.reset(CreateIcon());
    return m_icon.get();
}

IKVAnimatedIcon* CKVAnimatedIconControl::CreateIcon()
{
    return new CKVAnimatedIcon(this);
}

HWND CKVAnimatedIconControl::Window()
{
    // This class is no window itself: the deriving control must also be a CWnd, or timer,
    // rectangle and repaint calls do nothing.
    auto* window = dynamic_cast<CWnd*>(this);
    return window ? window->GetSafeHwnd() : nullptr;
}

int CKVAnimatedIconControl::SetIconBitmap(CKV_DIB* bitmap, const RECT* part, unsigned frameCount)
{
    return Icon()->SetBitmap(bitmap, part, frameCount);
}

CKV_DIB* CKVAnimatedIconControl::GetIconBitmap()
{
    return Icon()->GetBitmap();
}

unsigned CKVAnimatedIconControl::GetIconFrameCount()
{
    return m_icon ? m_icon->GetFrameCount() : 0;
}

RECT CKVAnimatedIconControl::SetIconOffset(const RECT& insets)
{
    return Icon()->SetOffset(insets);
}

RECT CKVAnimatedIconControl::GetIconOffset()
{
    return m_icon ? m_icon->GetOffset() : RECT{0, 0, 0, 0};
}

unsigned CKVAnimatedIconControl::SetIconFrame(unsigned frame)
{
    return Icon()->SetFrame(frame);
}

unsigned CKVAnimatedIconControl::GetIconFrame()
{
    return m_icon ? m_icon->GetFrame() : 0;
}

int CKVAnimatedIconControl::GetIconRect(RECT* out)
{
    HWND window = Window();
    if (!out || !window || !m_icon)
        return 0;
    RECT client{};
    ::GetClientRect(window, &client);
    // A client area of 100 by 40 with insets 4, 4, 80, 20 gives the rectangle (4, 4) to (20, 20).
    const RECT insets = m_icon->GetOffset();
    *out = RECT{client.left + insets.left, client.top + insets.top, client.right - insets.right,
                client.bottom - insets.bottom};
    return 1;
}

int CKVAnimatedIconControl::InvalidateIcon()
{
    HWND window = Window();
    if (!window)
        return 0;
    RECT r{};
    if (GetIconRect(&r))
        ::InvalidateRect(window, &r, FALSE);
    return 1;
}

UINT_PTR CKVAnimatedIconControl::SetIconTimer(UINT_PTR id, UINT elapse)
{
    HWND window = Window();
    return window ? ::SetTimer(window, id, elapse, nullptr) : 0;
}

BOOL CKVAnimatedIconControl::KillIconTimer(UINT_PTR id)
{
    HWND window = Window();
    return window ? ::KillTimer(window, id) : FALSE;
}

int CKVAnimatedIconControl::SetIconAnimation(const IconAnimationSpec* animation)
{
    return Icon()->SetAnimation(animation);
}

UINT_PTR CKVAnimatedIconControl::StartIconAnimation()
{
    return Icon()->Start();
}

void CKVAnimatedIconControl::StopIconAnimation(int reset)
{
    Icon()->Stop(reset);
}

void CKVAnimatedIconControl::DrawIcon(CDC* dc)
{
    if (m_icon)
        m_icon->Draw(dc);
}

void CKVAnimatedIconControl::OnIconTimer(UINT_PTR id)
{
    // Stop sets the id to 0, so a timer message still queued from before it no longer matches and
    // moves nothing.
    if (m_icon && id == m_icon->GetTimerId())
        m_icon->NextFrame();
}
