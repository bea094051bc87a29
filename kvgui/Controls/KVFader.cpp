// The fader's value model, images, template set-up, notifications and track-bar messages. Its
// painting, mouse, keys, timers and fine adjustment are in KVFaderInput.cpp.
#include "kvgui/Controls/KVFader.h"

#include "kvgui/Controls/KVFaderInternal.h"
#include "kvgui/Skin/KVFaderTemplates.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Skin/KVGUIUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>

// Holds a slider's integer value and range, converts the value to pixels and back, and announces
// changes. SetPos and Step clamp a new value, store it through SetPosRaw, refresh the layout and
// call Notify, which tells the owner window, then linked controls, then listeners. Layout derives
// the track ends from client size, margins and thumb size; MapValue and MapPixel read those ends,
// so it has to run before them. In set-up, flags, placement and range come before the pictures,
// because SetBitmap reads them when it decides whether to copy or generate an image.
int KVTruncToInt(double value)
{
    // NaN compares false with both limits below, so without this test it would reach the cast.
    if (std::isnan(value))
        return 0;
    // Both limits are caught before the cast because converting a double outside the int range is
    // undefined behaviour. 3e9 gives INT_MAX, while -3.9 passes through and becomes -3.
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

// ---------------------------------------------------------------------------------------------
// Listener fan-outs

void CKV_FaderListenerAccu::FirePosition(CKV_Sender* s, int pos, int horizontal)
{
    FanOut<CKV_FaderListener>(m_guard, KVF_EVENT_POSITION,
                              [&](CKV_FaderListener* l) { l->OnFaderPosition(s, pos, horizontal); });
}

void CKV_FaderListenerAccu::FireKey(bool down, CKV_Sender* s, int key, int repeat, int flags)
{
    // The event bit and the listener method both depend on down and have to stay paired.
    FanOut<CKV_FaderListener>(m_guard, down ? KVF_EVENT_KEYDOWN : KVF_EVENT_KEYUP, [&](CKV_FaderListener* l) {
        if (down)
            l->OnFaderKeyDown(s, key, repeat, flags);
        else
            l->OnFaderKeyUp(s, key, repeat, flags);
    });
}

void CKV_FaderListenerAccu::FireMouseButton(CKV_Sender* s, int phase, int id)
{
    FanOut<CKV_FaderListener>(m_guard, KVF_EVENT_MOUSEBUTTON,
                              [&](CKV_FaderListener* l) { l->OnFaderMouseButton(s, phase, id); });
}

bool CKV_FaderListenerAccu::FireDrawSpring(CKV_Sender* s, CDC* dc, RECT* rect)
{
    return FanOutFirstTrue<CKV_FaderListener>(m_guard, KVF_EVENT_DRAWSPRING,
                                              [&](CKV_FaderListener* l) { return l->OnFaderDrawSpring(s, dc, rect); });
}

bool CKV_FaderListenerAccu::FirePageRequest(CKV_Sender* s, int step)
{
    return FanOutAll<CKV_FaderListener>(m_guard, KVF_EVENT_PAGEREQUEST,
                                        [&](CKV_FaderListener* l) { return l->OnFaderPageRequest(s, step); });
}

void CKV_FaderListenerAccu::FirePage(CKV_Sender* s, int step)
{
    FanOut<CKV_FaderListener>(m_guard, KVF_EVENT_PAGE, [&](CKV_FaderListener* l) { l->OnFaderPage(s, step); });
}

// ---------------------------------------------------------------------------------------------
// Construction and set-up

IMPLEMENT_DYNCREATE(CKV_Fader, CBaseCtrl)

BEGIN_MESSAGE_MAP(CKV_Fader, CBaseCtrl)
ON_MESSAGE(WM_PAINT, OnPaint)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
ON_MESSAGE(WM_LBUTTONUP, OnLButtonUp)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
ON_MESSAGE(WM_TIMER, OnTimer)
ON_MESSAGE(WM_SIZE, OnSize)
ON_MESSAGE(WM_ENABLE, OnEnableFader)
ON_MESSAGE(WM_DESTROY, OnDestroy)
ON_MESSAGE(WM_KEYDOWN, OnKeyDownFader)
ON_MESSAGE(WM_KEYUP, OnKeyUpFader)
ON_MESSAGE(KV_MSG_FORWARDED_WHEEL, OnWheel)
ON_MESSAGE(TBM_GETPOS, OnTbGetPos)
ON_MESSAGE(TBM_GETRANGEMIN, OnTbGetMin)
ON_MESSAGE(TBM_GETRANGEMAX, OnTbGetMax)
ON_MESSAGE(TBM_SETPOS, OnTbSetPos)
ON_MESSAGE(TBM_SETRANGE, OnTbSetRange)
ON_MESSAGE(TBM_SETPAGESIZE, OnTbSetPage)
ON_MESSAGE(TBM_GETPAGESIZE, OnTbGetPage)
END_MESSAGE_MAP()

CKV_Fader::CKV_Fader()
{
    // Going through SetFlagsAndDerived keeps m_flags and the cached booleans in step from the
    // start.
    SetFlagsAndDerived(KVF_HORIZONTAL);
    // Each slot gets an empty image that stays allocated for the fader's life. SetBitmap
    // dereferences its slot without a null test and refills the same object, so "no picture" is an
    // empty CKV_DIB, not a null pointer.
    for (auto& image : m_images)
        image = std::make_unique<CKV_DIB>();
    m_backgroundPlacement.Init();
    m_backgroundPlacement.type = 3;
    m_backgroundPlacement.borders = RECT{10, 0, 10, 0};
    m_backgroundPlacement.left = 4;
    m_backgroundPlacement.top = 2;
    m_backgroundPlacement.right = 4;
    m_backgroundPlacement.bottom = 2;
    m_backgroundPlacement.center = 1;
    m_thumbPlacement.Init();
}

CKV_Fader::~CKV_Fader()
{
    // Destroying the window here, while the object is still a CKV_Fader, lets WM_DESTROY reach
    // this class's handler with its members alive. In a base destructor the message map of this
    // class would no longer apply.
    if (GetSafeHwnd())
        DestroyWindow();
}

// Stores the flag word and unpacks the bits that other methods test as booleans. Change flags
// through here, or the two disagree. SetInputEnabled alters m_inputDisabled without touching
// m_flags, so a later call, for example from Init, puts the flag's state back.
void CKV_Fader::SetFlagsAndDerived(DWORD flags)
{
    m_flags = flags;
    m_horizontal = flags & KVF_HORIZONTAL;
    m_proportional = flags & KVF_GADGETFADER;
    m_fineMode = flags & KVF_ORVALD_FADER;
    m_inputDisabled = flags & KVF_DISABLE_USERINPUT;
    m_sizeFromBitmap = flags & KVF_BACKBITMAPSIZE;
    m_synchronous = flags & KVF_SYNCHRONDRAWING;
    m_systemBackground = flags & KVF_WINDOWSBKG;
    m_scanBackground = flags & KVF_SCAN_BACKGRND;
    m_smart = flags & KVF_SMART_CONTROL;
}

// Runs the set-up steps selected by the option bits, in an order that matters: window first, then
// placements, Init, range, pictures and margins. A failed subclass or create stops it with false;
// the results of the SetBitmap calls are not looked at, so a missing picture does not fail the
// template.
bool CKV_Fader::ApplyTemplate(CWnd* parent, int id, const FaderTemplate* t)
{
    if (!parent || !t)
        return false;
    const DWORD o = t->options;
    if ((o & KVF_OPT_SUBCLASS) && !SubclassDlgItem(static_cast<UINT>(id), parent))
        return false;
    if ((o & KVF_OPT_CREATE) && !CBaseCtrl::Create("", t->style, t->rect, parent, static_cast<UINT>(id)))
        return false;
    if ((o & KVF_OPT_STYLEEX) && GetSafeHwnd())
        ::SetWindowLongPtrA(GetSafeHwnd(), GWL_EXSTYLE, static_cast<LONG_PTR>(GetExStyle() | t->reserved));
    // The window takes its size before any picture is set, since generated pictures are built for
    // the current client size.
    if ((o & KVF_OPT_MOVEWINDOW) && GetSafeHwnd())
        SetWindowPos(nullptr, t->rect.left, t->rect.top, t->rect.right - t->rect.left, t->rect.bottom - t->rect.top,
                     SWP_NOACTIVATE | SWP_NOZORDER);
    if (o & KVF_OPT_PREGENERIC)
        SetGeneric(&t->genericOffset, static_cast<int>(t->genericType));
    // A full structure replaces the whole background placement, including the borders and type
    // that SetGeneric may just have set.
    if (o & KVF_OPT_PREGENERICSTRUCT)
        SetGenericStruct(&t->genericBackground, false);
    if (o & KVF_OPT_PREGENERICSTRUCT_THUMB)
        SetGenericStruct(&t->genericThumb, true);
    if (o & KVF_OPT_INIT)
        Init(id, static_cast<int>(t->values[1]), static_cast<int>(t->values[2]), static_cast<int>(t->values[3]),
             parent, t->flags, t->values[0]);
    // Has to follow Init, which resets the minimum to 0, and precede the pictures, since generated
    // ones use the range. The default is passed again so that it is clamped to the new limits.
    if (o & KVF_OPT_SETRANGE)
        SetRange(static_cast<int>(t->range[0]), static_cast<int>(t->range[1]), static_cast<int>(t->values[2]));
    if (o & KVF_OPT_BKGDIB)
        SetBitmap(0, t->backgroundDib, &t->backgroundPlacement);
    if (o & KVF_OPT_BKGDEF)
        SetBitmap(1, t->backgroundDefaultDib, &t->backgroundDefaultPlacement);
    if (o & KVF_OPT_THUMBDIB)
        SetBitmap(2, t->thumbDib, &t->thumbPlacement);
    if (o & KVF_OPT_THUMBDEF)
        SetBitmap(3, t->thumbDefaultDib, &t->thumbDefaultPlacement);
    if (o & KVF_OPT_THUMBDIS)
        SetBitmap(5, t->thumbDisabledDib, &t->thumbDisabledPlacement);
    // Comes after the thumb pictures because SetBitmap overwrites the thumb size from slot 2,
    // which would undo the limit the margins put on it.
    if (o & KVF_OPT_THUMBMARGINS)
        SetThumbMargins(&t->thumbMargins);
    return true;
}

// Resets the value model and starts or stops the inertia timer. The position is stored as given,
// with no clamping and no notification. The window has to exist already for the small-control
// height and the timer to take effect; without one the method ends after storing the values.
void CKV_Fader::Init(int id, int maximum, int defaultValue, int position, CWnd* owner, DWORD flags,
                     DWORD extendedFlags)
{
    m_owner = owner;
    m_id = id;
    SetFlagsAndDerived(flags);
    m_xflags = extendedFlags;
    m_max = maximum;
    m_min = 0;
    m_remembered = position;
    SetPosRaw(position);
    m_default = defaultValue;
    m_pageStep = 10;
    if (!GetSafeHwnd())
        return;
    if (flags & KVF_SMALLCONTROL) {
        RECT r{};
        GetClientRect(&r);
        SetWindowPos(nullptr, 0, 0, r.right - r.left, 10, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The else branch matters when Init runs again on a live control: a timer left from earlier
    // inert flags is stopped.
    if (flags & KVF_INERT_FADER)
        SetTimer(KVF_TIMER_INERTIA, 30);
    else
        KillTimer(KVF_TIMER_INERTIA);
}

bool CKV_Fader::CreateWithBitmaps(int id, int maximum, int defaultValue, int position, CWnd* owner,
                                  CKV_DIB* background, CKV_DIB* thumb, DWORD flags, int left, int top, int right,
                                  int bottom, int thumbWidth, int thumbHeight, DWORD extendedFlags)
{
    // Init comes first because the orientation and the generic flags it sets steer the cutting and
    // SetBitmap below.
    Init(id, maximum, defaultValue, position, owner, flags, extendedFlags);
    const RECT source{left, top, right, bottom};
    if (!SetBitmap(0, background, &source))
        return false;
    // A plain thumb picture holds three frames side by side, or stacked for a vertical fader,
    // which go to slots 2, 3 and 4. With left 0 and thumbWidth 20, a horizontal fader cuts 0-20,
    // 20-40 and 40-60. Proportional and smart faders take the whole source rectangle as one
    // picture.
    if (!(flags & (KVF_GADGETFADER | KVF_SMART_CONTROL))) {
        for (int frame = 0; frame < 3; ++frame) {
            const int dx = m_horizontal ? frame * thumbWidth : 0;
            const int dy = m_horizontal ? 0 : frame * thumbHeight;
            const RECT cut{left + dx, top + dy, left + dx + thumbWidth, top + dy + thumbHeight};
            if (!SetBitmap(2 + frame, thumb, &cut))
                return false;
        }
    } else if (!SetBitmap(2, thumb, &source)) {
        return false;
    }
    SetEnableDefault(0);
    return true;
}

// Replaces one picture slot. An index out of range is ignored and reported as success. A null
// source empties the slot but keeps its remembered rectangle, and a null rect reuses that
// rectangle.
bool CKV_Fader::SetBitmap(int index, CKV_DIB* source, const RECT* rect)
{
    if (index < 0 || index >= kImages)
        return true;
    RECT part = m_sourceRects[index];
    // Clipping works on a local copy before anything is freed, so a rectangle that fails here
    // leaves the old picture and the remembered rectangle untouched.
    if (source && !ClipRectToDIB(&part, source, rect ? rect : &m_sourceRects[index]))
        return false;
    CKV_DIB& image = *m_images[index];
    // The slot is emptied before the copy, so source must not be the slot's own image. The
    // prepared blit images go too, as they were made from the old picture.
    image.Free();
    ResetBlitImages();
    if (!source)
        return true;
    m_sourceRects[index] = part;
    // Generation applies to the background, and to slots 2 and up when the thumb is proportional.
    // Slot 1 is copied as it is even with KVF_GENERIC_GRAPHICS set.
    const bool generated = (m_flags & KVF_GENERIC_GRAPHICS)
                        && (index == 0 || (index >= 2 && m_proportional));
    const bool made = generated ? GenerateImage(&image, source, part) : image.CopyRect(source, &part) != 0;
    if (!made) {
        image.Free();
        return false;
    }
    // AbsHeight is used because a DIB's height is negative when its rows run top-down.
    if (index == 0 && m_sizeFromBitmap && GetSafeHwnd())
        SetWindowPos(nullptr, 0, 0, image.Width(), image.AbsHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Slot 2 alone defines the thumb size, so pictures in the later thumb slots should have the
    // same dimensions.
    if (index == 2) {
        m_thumbWidth = image.Width();
        m_thumbHeight = image.AbsHeight();
    }
    return true;
}

// Builds the picture from a snapshot of client size, range and default value. A later SetRange
// does not regenerate it; SetBitmap has to be called again for that. Without a window the size
// passed on is 0 by 0.
bool CKV_Fader::GenerateImage(CKV_DIB* target, const CKV_DIB* source, const RECT& rect)
{
    RECT client{};
    if (GetSafeHwnd())
        GetClientRect(&client);
    kvfader::GenerateInput in;
    in.source = source;
    in.rect = rect;
    in.placement = m_backgroundPlacement;
    in.width = client.right - client.left;
    in.height = client.bottom - client.top;
    in.minimum = m_min;
    in.maximum = m_max;
    in.defaultValue = m_default;
    in.horizontal = m_horizontal;
    in.sizeFromBitmap = m_sizeFromBitmap;
    return kvfader::Generate(target, in);
}

void CKV_Fader::SetGenericStruct(const BitmapPlacement* placement, bool thumb)
{
    if (!placement)
        return;
    (thumb ? m_thumbPlacement : m_backgroundPlacement) = *placement;
}

// Changes parts of the background placement: null borders or a type of 0 leave the current setting
// alone.
void CKV_Fader::SetGeneric(const RECT* borders, int type)
{
    if (borders)
        m_backgroundPlacement.borders = *borders;
    if (type != 0)
        m_backgroundPlacement.type = static_cast<WORD>(type);
}

// Stores the margins and, for a proportional fader with a window, shrinks the thumb to the track
// that remains. It does not enlarge a thumb, and margins wider than the client give a length of 0.
void CKV_Fader::SetThumbMargins(const RECT* margins)
{
    if (!margins)
        return;
    m_thumbMargins = *margins;
    if (!m_proportional || !GetSafeHwnd())
        return;
    const long long length = TrackLength();
    int& size = m_horizontal ? m_thumbWidth : m_thumbHeight;
    size = static_cast<int>(std::clamp<long long>(std::min<long long>(size, length), 0, INT32_MAX));
}

void CKV_Fader::SetThumbSizePercent(float percent)
{
    if (!m_proportional)
        return;
    // Written as a negated comparison so that NaN becomes 0 along with negative values.
    if (!(percent > 0.0f))
        percent = 0.0f;
    m_thumbPercent = std::min(percent, 100.0f);
    // The thumb takes this share of the track, but at least 10 pixels: 25 percent of a 200 pixel
    // track gives 50, while 2 percent would give 4 and is raised to 10.
    const double size = m_thumbPercent * static_cast<double>(TrackLength()) * 0.01;
    (m_horizontal ? m_thumbWidth : m_thumbHeight) = std::max(10, KVTruncToInt(size));
}

// Can be negative when the margins exceed the client size or there is no window, so callers have
// to limit it. A client rectangle starts at 0, which makes right and bottom its width and height.
long long CKV_Fader::TrackLength() const
{
    RECT c{};
    if (GetSafeHwnd())
        GetClientRect(&c);
    const RECT& m = m_thumbMargins;
    return m_horizontal ? static_cast<long long>(c.right) - m.left - m.right
                        : static_cast<long long>(c.bottom) - m.top - m.bottom;
}

// ---------------------------------------------------------------------------------------------
// Value

void CKV_Fader::SetPosRaw(int pos)
{
    m_pos = pos;
    // An outside change also moves the inertia target, otherwise the thumb would drift back to the
    // old one. While an inertia step is itself storing a position, the target has to survive.
    if (!m_inertiaStepping)
        m_inertiaTarget = pos;
    // The fractional value follows the integer one unless m_keepExact is set, which protects a
    // fraction that the integer cannot hold.
    if (m_fine && !m_keepExact)
        m_fine->exact = pos;
}

// Sets the limits unconditionally and pulls the default into them. The current position is left as
// it is, even if it now lies outside the range, and nobody is notified.
void CKV_Fader::SetRange(int minimum, int maximum, int defaultValue)
{
    m_min = minimum;
    m_max = maximum;
    m_default = std::min(std::max(defaultValue, minimum), maximum);
    // Makes a difference for a reversed range only: with 100 to 0 and a default of 50 the clamp
    // gives 0, and this line turns it into 100.
    if (defaultValue < minimum)
        m_default = minimum;
    if (m_fine)
        m_fine->valuePerPixel = kvfader::ValuePerPixel(m_min, m_max, m_fine->clientWidth);
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

// Refuses an empty or reversed range and changes nothing then. Unlike SetRange it neither adjusts
// the default nor repaints.
bool CKV_Fader::SetRangeChecked(int minimum, int maximum)
{
    if (minimum >= maximum)
        return false;
    m_min = minimum;
    m_max = maximum;
    if (m_fine)
        m_fine->valuePerPixel = kvfader::ValuePerPixel(m_min, m_max, m_fine->clientWidth);
    return true;
}

// Clamps and stores a value. While the user drags, calls without force are dropped so that outside
// updates do not pull the thumb away. An unchanged value returns early, with no repaint or
// notification, which also stops an owner that sets the same value back from looping.
void CKV_Fader::SetPos(int pos, bool notify, bool force)
{
    if (m_dragging && !force)
        return;
    pos = std::min(pos, m_max);
    pos = std::max(pos, m_min);
    if (pos == m_pos)
        return;
    SetPosRaw(pos);
    if (GetSafeHwnd()) {
        Layout();
        Invalidate(TRUE);
    }
    if (notify)
        Notify(4);
}

void CKV_Fader::Step(int delta)
{
    // The sum is made in 64 bits so that a large delta cannot overflow. From 95 with a maximum of
    // 100, a delta of 10 gives 100, and a further step up does nothing.
    const long long wanted = static_cast<long long>(m_pos) + delta;
    const int next = static_cast<int>(std::clamp<long long>(wanted, std::min(m_min, m_max), std::max(m_min, m_max)));
    if (next != m_pos)
        SetPos(next, true, false);
}

int CKV_Fader::SetPageStep(int step)
{
    return std::exchange(m_pageStep, step);
}

// Returns whether the thumb was hidden before, so that a caller can restore it. No repaint is
// triggered here.
bool CKV_Fader::HideThumb(bool hide)
{
    const bool wasHidden = !m_thumbVisible;
    m_thumbVisible = !hide;
    return wasHidden;
}

bool CKV_Fader::SetFrame(bool draw, int penStyle, int penWidth, COLORREF colour)
{
    m_frameDrawn = draw;
    m_framePenStyle = penStyle;
    m_framePenWidth = penWidth;
    m_frameColour = colour;
    return m_frameDrawn;
}

bool CKV_Fader::GetFrame(int* penStyle, int* penWidth, COLORREF* colour) const
{
    if (penStyle)
        *penStyle = m_framePenStyle;
    if (penWidth)
        *penWidth = m_framePenWidth;
    if (colour)
        *colour = m_frameColour;
    return m_frameDrawn;
}

void CKV_Fader::SetInputEnabled(bool enable, bool repaint)
{
    const bool disabled = !enable;
    const bool changed = disabled != m_inputDisabled;
    m_inputDisabled = disabled;
    if (repaint && changed && GetSafeHwnd())
        Invalidate(TRUE);
}

// Goes straight to SetPosRaw, so the value is neither clamped nor announced, and it applies even
// during a drag.
void CKV_Fader::SetControlValue(float value, unsigned, unsigned)
{
    SetPosRaw(KVTruncToInt(value));
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

// ---------------------------------------------------------------------------------------------
// Mapping

namespace {

// Pixel positions of the track and thumb are kept within +-2^28 (where windows are kept), so that
// sums of them with sizes and margins stay within int however far outside the range a value lies.
constexpr long long kPixelLimit = 1LL << 28;

int Saturate(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, -kPixelLimit, kPixelLimit));
}

} // namespace

// Recomputes the track ends, the thumb and default pixels and the thumb rectangle from the current
// client size. The ends are positions of the thumb's centre, not its edges.
void CKV_Fader::Layout()
{
    RECT c{};
    if (GetSafeHwnd())
        GetClientRect(&c);
    const long long width = c.right - c.left;
    const long long height = c.bottom - c.top;
    const long long tw = m_thumbWidth, th = m_thumbHeight;
    const RECT& m = m_thumbMargins;
    const bool wholeLength = (m_flags & KVF_GENERIC_GRAPHICS) || m_smart;
    // In these modes the track spans the whole client and the thumb rectangle stays empty, so
    // GetThumbRect returns zeros.
    if (wholeLength) {
        m_trackStart = 0;
        m_trackEnd = Saturate(m_horizontal ? width : height);
    } else if (m_horizontal) {
        // The two halves round differently so that an odd thumb still fits exactly. For width 200,
        // thumb 21 and no margins the track is 10 to 189; at 189 the thumb covers 179 to 200.
        m_trackStart = Saturate(m.left + tw / 2);
        m_trackEnd = Saturate(width - (tw + 1) / 2 - m.right);
    } else {
        m_trackStart = Saturate(m.top + th / 2);
        m_trackEnd = Saturate(height - (th + 1) / 2 - m.bottom);
    }
    m_thumbPixel = MapValue(m_pos);
    m_defaultPixel = MapValue(m_default);
    if (wholeLength) {
        m_thumbRect = RECT{};
        return;
    }
    const long long left = m_horizontal ? c.left + static_cast<long long>(m_thumbPixel) - tw / 2
                                        : c.left + (width - tw) / 2;
    const long long top = m_horizontal ? c.top + (height - th) / 2
                                       : c.top + static_cast<long long>(m_thumbPixel) - th / 2;
    m_thumbRect = RECT{Saturate(left), Saturate(top), Saturate(left + tw), Saturate(top + th)};
}

// Places a value on the track computed by Layout. With track 10 to 189 and range 0 to 100, value
// 50 gives an offset of 89.5, cut to 89, hence pixel 99. A vertical fader counts from the bottom
// end, giving 100.
int CKV_Fader::MapValue(int value) const
{
    // An empty range would divide by zero below.
    if (m_min == m_max)
        return m_trackEnd;
    const double perValue =
        (static_cast<double>(m_trackEnd) - m_trackStart) / (static_cast<double>(m_max) - m_min);
    const double offset = std::trunc(perValue * (static_cast<double>(value) - m_min));
    const double pixel = m_horizontal ? m_trackStart + offset : m_trackEnd - offset;
    // The clamp is done on the double first, since converting one beyond the long long range is
    // undefined.
    return Saturate(static_cast<long long>(std::clamp<double>(pixel, -kPixelLimit, kPixelLimit)));
}

// Inverse of MapValue, but truncation on both ways can lose a unit: on that 10 to 189 track, value
// 50 maps to pixel 99, which maps back to 49. Pixels beyond the track give values beyond the
// range, so callers have to clamp.
int CKV_Fader::MapPixel(double pixel) const
{
    if (m_trackEnd == m_trackStart)
        return m_max;
    const double span = static_cast<double>(m_max) - m_min;
    const double along = (pixel - m_trackStart) / (static_cast<double>(m_trackEnd) - m_trackStart);
    return m_horizontal ? KVTruncToInt(span * along + m_min) : KVTruncToInt(m_max - span * along);
}

int CKV_Fader::ValueToPixel(int value)
{
    Layout();
    return MapValue(value);
}

int CKV_Fader::PixelToValue(double pixel)
{
    Layout();
    return MapPixel(pixel);
}

RECT CKV_Fader::GetThumbRect()
{
    Layout();
    return m_thumbRect;
}

// ---------------------------------------------------------------------------------------------
// Notifications and messages

CKV_Sender CKV_Fader::Sender() const
{
    // The control id is read from the window, so a fader without one reports 0, whatever id Init
    // stored.
    return CKV_Sender(const_cast<CKV_Fader*>(this), GetSafeHwnd() ? GetDlgCtrlID() : 0);
}

void CKV_Fader::Notify(int code)
{
    // Without an owner nothing is announced at all, not even to linked controls and listeners.
    if (!m_owner)
        return;
    const bool vertical = !m_horizontal || (m_flags & KVF_ALWAYS_VSCROLL);
    const HWND owner = m_owner->GetSafeHwnd();
    if (!(m_flags & KVF_DISABLE_MESSAGES) && owner) {
        // The message carries just the low 16 bits of the position: 70000 arrives as 4464. Owners
        // with larger ranges have to read GetPos or use the listener, which gets the full value.
        const WPARAM w = MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(m_pos & 0xFFFF));
        const LPARAM l = reinterpret_cast<LPARAM>(GetSafeHwnd());
        const UINT message = vertical ? WM_VSCROLL : WM_HSCROLL;
        // Sending waits until the owner has handled the message, before linked controls and
        // listeners hear of the change. Posting returns at once, so the position may have moved on
        // by the time the owner reads it.
        if (m_flags & KVF_SEND_MESSAGES)
            ::SendMessageA(owner, message, w, l);
        else
            ::PostMessageA(owner, message, w, l);
    }
    NotifyLinkedControls(this, 0, 0);
    CKV_Sender sender = Sender();
    FirePosition(&sender, GetPos(), vertical ? 0 : 1);
    if (m_fineMode)
        PrepareFineAdjust();
}

LRESULT CKV_Fader::OnWheel(WPARAM wParam, LPARAM)
{
    // The cast to short restores the sign of the forwarded delta. Only its direction counts: each
    // message moves 10 units, or 1 with Shift held, however large the delta.
    const short delta = static_cast<short>(LOWORD(wParam));
    const int step = ::GetKeyState(VK_SHIFT) < 0 ? 1 : 10;
    if (delta > 0)
        Step(step);
    else if (delta < 0)
        Step(-step);
    return 1;
}

LRESULT CKV_Fader::OnTrackBar(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without this flag track-bar messages get default handling, and the fader's value stays out
    // of reach for them.
    if (!(m_flags & KVF_ACCEPT_TBMESSAGES))
        return DefWindowProc(message, wParam, lParam);
    switch (message) {
    case TBM_GETPOS:
        return GetPos();
    case TBM_GETRANGEMIN:
        return m_min;
    case TBM_GETRANGEMAX:
        return m_max;
    case TBM_SETPOS:
        // Not forced, so it has no effect during a drag, though the answer is still 1. A real
        // change notifies the owner as a user's move would.
        SetPos(static_cast<int>(lParam), true, false);
        return 1;
    case TBM_SETRANGE:
        // Both halves are read as signed 16-bit numbers, so a range such as -50 to 50 survives the
        // packing.
        SetRangeChecked(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return 1;
    case TBM_SETPAGESIZE:
        SetPageStep(static_cast<int>(lParam));
        return 1;
    // Of the messages routed here by the message map, TBM_GETPAGESIZE is the one left for this
    // branch.
    default:
        return m_pageStep;
    }
}
