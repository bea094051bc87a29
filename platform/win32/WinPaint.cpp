// Painting: update regions, WM_PAINT/WM_NCPAINT/WM_ERASEBKGND, window DCs over each top-level
// window's composed image, the frame and caption drawn by the window system, system colours.
#include "platform/win32/WinUser.h"

#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGdiInternal.h"
#include "platform/win32/WinPaint.h"
#include "platform/win32/WinWindowHost.h"
#include "platform/win32/WinWindowInternal.h"
#include "platform/win32/WinCaptureInternal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace {

using namespace lwplatform::detail;

// Images larger than this are not allocated in full (painting beyond is clipped away).
constexpr int kMaxImageSide = 8192;

// Keeps for each window an update region and flags for its frame, background and internal paint,
// turns them into paint messages, and hands out DCs that draw into the top-level window's image.
// Invalidate marks windows, FindPaintWindow picks the next one to paint, BeginPaint takes its
// update region over into a DC, and ReleaseDC reports the drawn area to the window host. Dcs()
// ties the open DCs to their windows, so a resized image can be put under them. Messages sent
// along the way may destroy windows, so several paths look them up again by handle.
struct DcInfo {
    HWND window;
    HWND top;
    QRect bounds; // top-level window coordinates
    QRegion visible; // where the DC can draw, top-level window coordinates
};

// The DCs made by MakeWindowDC and not yet released. The map is allocated once and not destroyed
// at exit, so a DC released during shutdown still finds it.
std::unordered_map<HDC, DcInfo>& Dcs()
{
    static auto* dcs = new std::unordered_map<HDC, DcInfo>;
    return *dcs;
}

// An inverted rectangle gets a zero side instead of a negative one: {10, 10, 5, 20} becomes 0 wide
// and 10 high, which Qt treats as empty.
QRect ToQRect(const RECT& r)
{
    return QRect(r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top));
}

// The far edges are built from width and height because QRect::right() and bottom() name the last
// pixel inside, while a RECT's right and bottom lie one past it. An empty rectangle loses its
// position and becomes all zeros.
RECT ToRect(const QRect& r)
{
    if (r.isEmpty())
        return RECT{0, 0, 0, 0};
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The window region is kept relative to the window's own corner, so it is moved by the window's
// offset before it cuts the rectangle.
QRegion WindowShapeInTopLevel(const Window& w)
{
    const POINT o = OffsetInTopLevel(w);
    QRegion shape(QRect(o.x, o.y, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top));
    if (w.region)
        shape &= lwplatform::RegionOf(w.region).translated(o.x, o.y);
    return shape;
}

QRegion ClientInTopLevel(const Window& w)
{
    const POINT o = ClientOffsetInTopLevel(w);
    return QRegion(QRect(o.x, o.y, w.client.right - w.client.left, w.client.bottom - w.client.top));
}

// The client rectangle in client coordinates.
QRect ClientBounds(const Window& w)
{
    return QRect(0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top);
}

// Images made for top-level windows (new or resized), for the tests.
int g_windowImagesMadeWinPaint = 0;

// The screen's image: what is drawn into the screen DC where no display is read. Made on the
// first drawing into the screen DC, not for measuring through it.
QImage*& ScreenImageSlot()
{
    static QImage* image = nullptr;
    return image;
}

QRect ScreenBoundsWinPaint()
{
    return QRect(0, 0, std::clamp(Metric(SM_CXSCREEN), 1, kMaxImageSide), std::clamp(Metric(SM_CYSCREEN), 1, kMaxImageSide));
}

// Starts as opaque black and is then reused by every screen DC until DropScreenImage deletes it.
QImage& ScreenImage()
{
    QImage*& image = ScreenImageSlot();
    if (!image) {
        const QRect bounds = ScreenBoundsWinPaint();
        image = new QImage(bounds.width(), bounds.height(), QImage::Format_ARGB32);
        image->fill(0xFF000000u);
    }
    return *image;
}

// Marks or clears the paint state of a window and, by recursion, of its children. The area is in
// the window's client coordinates, and null stands for the whole client area. Only RedrawWindow
// passes top as true; the recursive calls pass false. No message is sent from here.
void Invalidate(HWND window, const QRegion* area, UINT flags, bool top)
{
    WindowPtr w = Find(window);
    if (!w || IsDesktop(window))
        return;
    if (!IsReallyVisible(window))
        return;
    const QRect bounds = ClientBounds(*w);
    QRegion region = area ? (*area & bounds) : QRegion(bounds);
    if (flags & RDW_INVALIDATE) {
        w->update += region;
        if (flags & RDW_ERASE)
            w->eraseNeeded = true;
        // With an area given, RDW_FRAME marks only the window named in the call. The loop below
        // decides for each child by testing whether the area touches its frame.
        if ((flags & RDW_FRAME) && (!area || top))
            w->frameDirty = true;
        if (flags & RDW_INTERNALPAINT)
            w->internalPaint = true;
        NoteWindowNeedsPaint();
    }
    if (flags & RDW_VALIDATE) {
        w->update -= region;
        if (flags & RDW_NOFRAME)
            w->frameDirty = false;
        if (!area && !(flags & RDW_NOFRAME) && (flags & RDW_FRAME))
            w->frameDirty = false;
        if (flags & RDW_NOINTERNALPAINT)
            w->internalPaint = false;
        if (flags & RDW_NOERASE)
            w->eraseNeeded = false;
        // With nothing left to paint there is nothing left to erase, so a later invalidation
        // without RDW_ERASE does not inherit an old request.
        if (w->update.isEmpty())
            w->eraseNeeded = false;
    }
    // RDW_ALLCHILDREN wins over RDW_NOCHILDREN. With neither flag, children are included only when
    // the window lacks WS_CLIPCHILDREN, since its own drawing would then go over them.
    const bool children = (flags & RDW_ALLCHILDREN) ||
                          (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
    if (!children)
        return;
    const std::vector<HWND> list = w->children;
    for (HWND c : list) {
        WindowPtr cw = Find(c);
        if (!cw || !(cw->style & WS_VISIBLE))
            continue;
        // A child's rectangles are kept in this window's client coordinates, as the area is.
        const QRect childRect = ToQRect(cw->rect);
        if (area && !area->intersects(childRect))
            continue;
        // Into the child's client coordinates.
        const QPoint shift(cw->client.left, cw->client.top);
        // For a child whose client area starts at 12,22, the point 15,30 of this window becomes
        // 3,8 in the child.
        QRegion sub = area ? area->translated(-shift) : QRegion();
        UINT childFlags = flags & ~(RDW_UPDATENOW | RDW_ERASENOW);
        if (flags & RDW_INVALIDATE) {
            // The frame is what lies outside the client area as WM_NCCALCSIZE left it: a window
            // that draws a frame of its own has none of the frame styles.
            const QRegion frame = QRegion(childRect).subtracted(ToQRect(cw->client));
            if (!frame.isEmpty() && (!area || frame.intersects(*area))) {
                cw->frameDirty = true;
                NoteWindowNeedsPaint();
            }
        }
        Invalidate(c, area ? &sub : nullptr, childFlags, false);
    }
}

// Paints a window and then, if asked, its children, from the last in the list to the first. The
// first child is the topmost, so overlapping siblings are painted from the bottom up.
void PaintNow(HWND window, bool children, bool eraseOnly)
{
    WindowPtr w = Find(window);
    if (!w)
        return;
    if (NeedsPaint(*w)) {
        if (eraseOnly) {
            // Erasing early leaves the update region in place, so the window still gets its
            // WM_PAINT later. Each flag is cleared before its message is sent, so a handler that
            // sets it again is not overruled.
            if (w->frameDirty) {
                w->frameDirty = false;
                SendMessageA(window, WM_NCPAINT, 1, 0);
            }
            if (w->eraseNeeded) {
                w->eraseNeeded = false;
                HDC dc = GetDCEx(window, nullptr, DCX_CACHE);
                SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
                ReleaseDC(window, dc);
            }
        } else {
            SendMessageA(window, WM_PAINT, 0, 0);
        }
    }
    // The handlers may have destroyed the window or changed its children, so it is looked up again
    // and the child list is copied before the walk.
    w = Find(window);
    if (!w || !children)
        return;
    const std::vector<HWND> list = w->children;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        PaintNow(*it, true, eraseOnly);
}

// The position in the table is the COLOR_ index, so entries cannot be reordered or left out. The
// brush cache in GetSysColorBrush has the same fixed length of 31 and must grow with it.
const std::array<COLORREF, 31>& SysColors()
{
    static const std::array<COLORREF, 31> colors = {
        RGB(200, 200, 200), // COLOR_SCROLLBAR
        RGB(58, 110, 165),  // COLOR_BACKGROUND
        RGB(10, 36, 106),   // COLOR_ACTIVECAPTION
        RGB(128, 128, 128), // COLOR_INACTIVECAPTION
        RGB(212, 208, 200), // COLOR_MENU
        RGB(255, 255, 255), // COLOR_WINDOW
        RGB(0, 0, 0),       // COLOR_WINDOWFRAME
        RGB(0, 0, 0),       // COLOR_MENUTEXT
        RGB(0, 0, 0),       // COLOR_WINDOWTEXT
        RGB(255, 255, 255), // COLOR_CAPTIONTEXT
        RGB(212, 208, 200), // COLOR_ACTIVEBORDER
        RGB(212, 208, 200), // COLOR_INACTIVEBORDER
        RGB(128, 128, 128), // COLOR_APPWORKSPACE
        RGB(10, 36, 106),   // COLOR_HIGHLIGHT
        RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
        RGB(212, 208, 200), // COLOR_BTNFACE
        RGB(128, 128, 128), // COLOR_BTNSHADOW
        RGB(128, 128, 128), // COLOR_GRAYTEXT
        RGB(0, 0, 0),       // COLOR_BTNTEXT
        RGB(212, 208, 200), // COLOR_INACTIVECAPTIONTEXT
        RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
        RGB(64, 64, 64),    // COLOR_3DDKSHADOW
        RGB(212, 208, 200), // COLOR_3DLIGHT
        RGB(0, 0, 0),       // COLOR_INFOTEXT
        RGB(255, 255, 225), // COLOR_INFOBK
        RGB(181, 181, 181), // 25
        RGB(0, 0, 128),     // COLOR_HOTLIGHT
        RGB(166, 202, 240), // COLOR_GRADIENTACTIVECAPTION
        RGB(192, 192, 192), // COLOR_GRADIENTINACTIVECAPTION
        RGB(10, 36, 106),   // COLOR_MENUHILIGHT
        RGB(212, 208, 200), // COLOR_MENUBAR
    };
    return colors;
}

// Brings a top-level window's image to the window's size (made if it has none); what was drawn is
// kept where it still fits, the rest is white.
void EnsureWindowImage(Window& w)
{
    const int cx = std::clamp(static_cast<int>(w.rect.right - w.rect.left), 1, kMaxImageSide);
    const int cy = std::clamp(static_cast<int>(w.rect.bottom - w.rect.top), 1, kMaxImageSide);
    if (w.image && w.image->width() == cx && w.image->height() == cy)
        return;
    auto image = std::make_unique<QImage>(cx, cy, QImage::Format_ARGB32);
    // When the full image cannot be allocated, a single pixel takes its place. Its size does not
    // match a larger window's, so the next call tries the full size again.
    if (image->isNull())
        image = std::make_unique<QImage>(1, 1, QImage::Format_ARGB32);
    ++g_windowImagesMadeWinPaint;
    const QImage* old = w.image && !w.image->isNull() ? w.image.get() : nullptr;
    const int keptRows = old ? std::min(image->height(), old->height()) : 0;
    const int keptWidth = old ? std::min(image->width(), old->width()) : 0;
    // Going from 100 x 50 to 120 x 40, rows 0 to 39 each copy 100 old pixels (400 bytes) and get
    // 20 white ones. With no old image, both kept sizes are 0 and every row is white.
    for (int y = 0; y < image->height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(image->scanLine(y));
        int x = 0;
        if (y < keptRows) {
            std::memcpy(row, old->constScanLine(y), static_cast<std::size_t>(keptWidth) * 4);
            x = keptWidth;
        }
        std::fill(row + x, row + image->width(), 0xFFFFFFFFu);
    }
    // The DCs out on the window draw into the new image from now on: what is drawn through a DC
    // taken before the window took its new size is not lost in the old one. The old image stays
    // alive until they are released, for whoever asked a DC for its image (ImageOfDC).
    bool inUse = false;
    for (const auto& [dc, info] : Dcs()) {
        if (info.top != Handle(w))
            continue;
        inUse = true;
        // A DC that has not drawn yet asks for the window's image when it first does.
        if (lwplatform::gdi::DC* d = lwplatform::gdi::AsDC(dc); d && d->surface)
            d->surface = image.get();
    }
    // The old image is kept only while a DC is open on this window; ReleaseDC clears the list when
    // the last of them goes. Otherwise the assignment below frees it.
    if (inUse && w.image)
        w.retiredImages.push_back(std::move(w.image));
    w.image = std::move(image);
}

// Makes a DC for the window's client area, or for the whole window, and enters it in Dcs(). The
// limit is relative to the DC's own origin. The visible region is worked out once, here, so a DC
// held while windows move or open keeps the clipping it started with.
HDC MakeWindowDC(HWND window, bool wholeWindow, const QRegion* limit, bool clipChildren)
{
    WindowPtr w = Find(window);
    if (!w)
        return nullptr;
    if (IsDesktop(window)) {
        HDC dc = lwplatform::CreateLazySurfaceDC([] { return &ScreenImage(); }, POINT{0, 0},
                                                 QRegion(ScreenBoundsWinPaint()), true);
        // The null top marks a screen DC: ReleaseDC then frees no retired images and reports
        // nothing to the window host.
        if (dc)
            Dcs()[dc] = DcInfo{window, nullptr, QRect(), QRegion()};
        return dc;
    }
    const HWND topHandle = TopLevelOf(window);
    WindowPtr top = Find(topHandle);
    if (!top)
        return nullptr;
    const POINT origin = wholeWindow ? OffsetInTopLevel(*w) : ClientOffsetInTopLevel(*w);
    QRegion visible = VisibleRegionInTopLevel(*w, !wholeWindow, clipChildren);
    if (limit)
        visible &= limit->translated(origin.x, origin.y);
    // The image is made (or brought to the window's size) when the DC first draws or reads: a DC
    // that only measures text, as hidden windows' DCs mostly do, costs no pixels.
    auto make = [topHandle]() -> QImage* {
        // The handle is captured rather than the window, because the window may be gone or no
        // longer top-level by the time the DC first draws. It then gets no image.
        WindowPtr owner = Find(topHandle);
        if (!owner || !IsTopLevel(*owner))
            return nullptr;
        EnsureWindowImage(*owner);
        return owner->image.get();
    };
    // The region is worked out in top-level coordinates and moved back by the origin, because the
    // DC takes its clip relative to its own 0,0. Dcs() keeps the top-level version for ReleaseDC.
    HDC dc = lwplatform::CreateLazySurfaceDC(make, origin, visible.translated(-origin.x, -origin.y));
    if (dc)
        Dcs()[dc] = DcInfo{window, topHandle, visible.boundingRect(), visible};
    return dc;
}

// Frame drawing helpers.
void FillSolid(HDC dc, const RECT& r, int colorIndex)
{
    FillRect(dc, &r, GetSysColorBrush(colorIndex));
}

// The two fonts are made on first use and shared by every caption, so a caller must select them
// out again and not delete them. A negative height asks for the character height rather than the
// cell height.
HFONT CaptionFont(bool small)
{
    static HFONT normal = nullptr;
    static HFONT tool = nullptr;
    HFONT& font = small ? tool : normal;
    if (!font)
        font = CreateFontA(small ? -10 : -11, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    return font;
}

} // namespace

namespace lwplatform::detail {

// Compares addresses, not contents. The test for null matters because the slot is null too until
// the screen is first drawn into.
bool IsScreenSurface(const QImage* surface)
{
    return surface && surface == ScreenImageSlot();
}

void ResizeImage(Window& w)
{
    // A hidden window only keeps its rectangle: its image is made or resized to it when something
    // draws, reads or shows it (EnsureWindowImage). A shown window's image follows at once.
    if (w.image && IsReallyVisible(Handle(w)))
        EnsureWindowImage(w);
}

// With children false, RedrawWindow's default still applies: children are marked as well when the
// window lacks WS_CLIPCHILDREN.
void InvalidateAll(HWND window, bool erase, bool frame, bool children)
{
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | (erase ? RDW_ERASE : 0u) | (frame ? RDW_FRAME : 0u) |
                     (children ? RDW_ALLCHILDREN : 0u));
}

// A pending erase does not count by itself. It is carried out along with one of these three
// reasons to paint.
bool NeedsPaint(const Window& w)
{
    return !w.update.isEmpty() || w.frameDirty || w.internalPaint;
}

namespace {

// Set when a window may have come to need painting, cleared by a walk that found none: the queue
// asks for a paint on every look, and walking all windows each time would cost a program with
// many windows on every message.
std::atomic<bool> g_paintMayWaitWinPaint{true};
std::atomic<int> g_paintWalksWinPaint{0};

} // namespace

// Call this after the window's fields are changed: the walk that takes the flag must then find the
// change.
void NoteWindowNeedsPaint()
{
    g_paintMayWaitWinPaint.store(true, std::memory_order_release);
}

// Returns the first window in tree order that needs painting and passes the filter, or null. It
// changes no paint state of the window it returns; the WM_PAINT handling has to clear that, or the
// same window is found again.
HWND FindPaintWindow(HWND filter)
{
    // Cleared before the walk: a window invalidated meanwhile (by another thread) sets it again.
    if (!g_paintMayWaitWinPaint.exchange(false, std::memory_order_acq_rel))
        return nullptr;
    g_paintWalksWinPaint.fetch_add(1, std::memory_order_relaxed);
    bool waiting = false;
    HWND found = nullptr;
    for (HWND h : AllWindowsPreOrder()) {
        WindowPtr w = Find(h);
        if (!w || !NeedsPaint(*w))
            continue;
        // Pending paint of a window that cannot be seen is dropped here, so it does not keep the
        // flag set and cause a walk at every look.
        if (!IsReallyVisible(h)) {
            w->update = QRegion();
            w->frameDirty = w->internalPaint = w->eraseNeeded = false;
            continue;
        }
        // Set before the filter is tested, so a window the filter passes over still puts the flag
        // back and is found by a later call with another filter.
        waiting = true;
        if (filter && !MatchesWindowFilter(h, filter))
            continue;
        found = h;
        break;
    }
    if (waiting)
        NoteWindowNeedsPaint();
    return found;
}

void NotifyRepainted(HWND topLevel, const RECT& dirty)
{
    if (IsRectEmpty(&dirty))
        return;
    if (auto* host = lwplatform::CurrentWindowHost())
        if (IsReallyVisible(topLevel))
            host->TopLevelRepainted(topLevel, dirty);
}

// Works out where a window can draw, in top-level coordinates: its own area, cut by each
// ancestor's client area and shape, less the siblings above at every level that clips siblings,
// and less its children if asked. A window that is not really visible gets an empty region.
QRegion VisibleRegionInTopLevel(const Window& w, bool clientOnly, bool clipChildren)
{
    const HWND self = Handle(w);
    if (!IsReallyVisible(self))
        return QRegion();
    QRegion region = clientOnly ? ClientInTopLevel(w) : WindowShapeInTopLevel(w);
    // The window's region may cut into its client area, and ClientInTopLevel knows only the
    // rectangle.
    if (clientOnly)
        region &= WindowShapeInTopLevel(w);
    // Ancestors' client areas and shapes; siblings above each level when it clips siblings.
    WindowPtr level = Find(self);
    while (level && !IsTopLevel(*level)) {
        WindowPtr parent = Find(level->parent);
        if (!parent)
            break;
        region &= ClientInTopLevel(*parent);
        region &= WindowShapeInTopLevel(*parent);
        if (level->style & WS_CLIPSIBLINGS) {
            // The child list runs from the topmost down, so the siblings before this window cover
            // it. The walk stops at the window itself, since those after it lie below.
            for (HWND s : parent->children) {
                if (s == Handle(*level))
                    break;
                WindowPtr sw = Find(s);
                if (sw && (sw->style & WS_VISIBLE))
                    region -= WindowShapeInTopLevel(*sw);
            }
        }
        level = parent;
    }
    if (clipChildren) {
        for (HWND c : w.children) {
            WindowPtr cw = Find(c);
            if (cw && (cw->style & WS_VISIBLE))
                region -= WindowShapeInTopLevel(*cw);
        }
    }
    return region;
}

void DrawFrame(HWND window, bool active)
{
    WindowPtr w = Find(window);
    if (!w || !IsReallyVisible(window))
        return;
    const RECT in = FrameInsets(w->style, w->exStyle);
    const RECT all = NonClientInsets(*w);
    if (!all.left && !all.top && !all.right && !all.bottom)
        return;
    // The frame's DC leaves the client area alone.
    const RECT clientInWindow{w->client.left - w->rect.left, w->client.top - w->rect.top,
                              w->client.right - w->rect.left, w->client.bottom - w->rect.top};
    HRGN clientRgn = CreateRectRgnIndirect(&clientInWindow);
    HDC dc = GetDCEx(window, clientRgn, DCX_WINDOW | DCX_EXCLUDERGN);
    // GetDCEx has already worked the region into the DC's visible area, so the handle can go at
    // once, before the early return below.
    DeleteObject(clientRgn);
    if (!dc)
        return;
    RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    const int caption = CaptionHeight(w->style, w->exStyle);
    // The insets include the client or static edge, which is drawn separately further down. With a
    // left inset of 5 and a client edge of 2, the outer border is 3 wide.
    int border = in.left - ((w->exStyle & WS_EX_CLIENTEDGE) ? Metric(SM_CXEDGE) : 0) -
                 ((w->exStyle & WS_EX_STATICEDGE) ? 1 : 0);
    if (border == 1) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    } else if (border > 1) {
        // A raised 3D frame, filled with the border colour inside.
        RECT inner = r;
        for (int i = 2; i < border; ++i) {
            InflateRect(&inner, -1, -1);
        }
        FillSolid(dc, r, active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
        RECT edge = r;
        DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    }
    if (caption > 0) {
        // The caption's last row is a line in the button face colour. With border 3 and caption
        // 19, the coloured bar fills rows 3 to 20 and the line is row 21.
        RECT cap{border, border, r.right - border, border + caption - 1};
        FillSolid(dc, cap, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        RECT line{border, border + caption - 1, r.right - border, border + caption};
        FillSolid(dc, line, COLOR_BTNFACE);
        const bool small = (w->exStyle & WS_EX_TOOLWINDOW) != 0;
        RECT text = cap;
        text.left += 3;
        if (w->style & WS_SYSMENU) {
            // The close button: a raised square with a cross.
            const int side = caption - 5;
            // With a caption of 19 the button is 14 pixels square, 2 pixels in from the top and
            // right of the bar, and the cross keeps a margin of max(3, 14 / 4) = 3.
            RECT button{cap.right - 2 - side, cap.top + 2, cap.right - 2, cap.top + 2 + side};
            FillSolid(dc, button, COLOR_BTNFACE);
            RECT e = button;
            DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
            HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
            HGDIOBJ old = SelectObject(dc, pen);
            const int m = std::max(3, side / 4);
            MoveToEx(dc, button.left + m, button.top + m, nullptr);
            LineTo(dc, button.right - m, button.bottom - m);
            // LineTo leaves out its end point. Starting one pixel further left and aiming one
            // pixel past the margin makes this stroke the mirror image of the first.
            MoveToEx(dc, button.right - m - 1, button.top + m, nullptr);
            LineTo(dc, button.left + m - 1, button.bottom - m);
            // The pen has to be out of the DC before it is deleted, as GDI does not delete a
            // selected object.
            SelectObject(dc, old);
            DeleteObject(pen);
            text.right = button.left - 2;
        }
        if (!w->text.empty()) {
            HGDIOBJ oldFont = SelectObject(dc, CaptionFont(small));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
            DrawTextA(dc, w->text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
            SelectObject(dc, oldFont);
        }
    }
    if (w->exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) {
        // The sunken edge goes inside the outer border and under the caption, around the client
        // area and the scroll bars.
        RECT e{border, border + caption, r.right - border, r.bottom - border};
        DrawEdge(dc, &e, (w->exStyle & WS_EX_CLIENTEDGE) ? EDGE_SUNKEN : BDR_SUNKENOUTER, BF_RECT);
    }
    DrawFrameScrollBars(window, dc);
    ReleaseDC(window, dc);
}

} // namespace lwplatform::detail

namespace lwplatform {

// The image is brought to the window's size first, so a window that has not drawn yet gives a
// white one. The window owns it, and a later resize replaces it, so the pointer should not be
// kept.
const QImage* TopLevelImage(HWND window)
{
    WindowPtr w = Find(window);
    if (!w || !IsTopLevel(*w))
        return nullptr;
    EnsureWindowImage(*w);
    return w->image.get();
}

void PaintPendingWindows()
{
    // Each window gets one chance per round; a window that never validates cannot loop forever.
    for (int round = 0; round < 64; ++round) {
        // One window is painted per round, so a call sends at most 64 WM_PAINT messages. Windows
        // still waiting after that keep their state for the next call.
        HWND h = FindPaintWindow(nullptr);
        if (!h)
            return;
        SendMessageA(h, WM_PAINT, 0, 0);
        WindowPtr w = Find(h);
        // A window that did not validate itself loses its pending state here; otherwise the next
        // round would find the same window and the others would not get their turn.
        if (w && NeedsPaint(*w)) {
            w->update = QRegion();
            w->frameDirty = w->internalPaint = w->eraseNeeded = false;
        }
    }
}

} // namespace lwplatform

// Marks first and paints afterwards, so the whole tree has its state before the first handler
// runs. A region wins over a rectangle, and with neither the whole client area is meant. A null
// window applies the call to the top-level windows, each taking the area in its own client
// coordinates.
BOOL RedrawWindow(HWND window, LPCRECT update, HRGN region, UINT flags)
{
    if (!window) {
        for (HWND top : lwplatform::TopLevelWindows(true))
            RedrawWindow(top, update, region, flags);
        return TRUE;
    }
    WindowPtr w = Find(window);
    if (!w)
        return FALSE;
    QRegion area;
    const QRegion* areaPtr = nullptr;
    if (region) {
        area = lwplatform::RegionOf(region);
        areaPtr = &area;
    } else if (update) {
        area = QRegion(ToQRect(*update));
        areaPtr = &area;
    }
    if (flags & (RDW_INVALIDATE | RDW_VALIDATE))
        Invalidate(window, areaPtr, flags, true);
    // RDW_UPDATENOW wins over RDW_ERASENOW. Both go down to the children only with
    // RDW_ALLCHILDREN, even where the marking above reached them by default.
    if (flags & RDW_UPDATENOW)
        PaintNow(window, (flags & RDW_ALLCHILDREN) != 0, false);
    else if (flags & RDW_ERASENOW)
        PaintNow(window, (flags & RDW_ALLCHILDREN) != 0, true);
    return TRUE;
}

BOOL InvalidateRect(HWND window, LPCRECT rect, BOOL erase)
{
    return RedrawWindow(window, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0u));
}

BOOL InvalidateRgn(HWND window, HRGN region, BOOL erase)
{
    if (!region)
        return InvalidateRect(window, nullptr, erase);
    return RedrawWindow(window, nullptr, region, RDW_INVALIDATE | (erase ? RDW_ERASE : 0u));
}

// Children keep their pending paint. A null rectangle also drops the pending frame and internal
// paint; a given one clears only that part of the update region, and the erase request once
// nothing remains.
BOOL ValidateRect(HWND window, LPCRECT rect)
{
    return RedrawWindow(window, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN | (rect ? 0u : RDW_NOFRAME | RDW_NOINTERNALPAINT));
}

BOOL ValidateRgn(HWND window, HRGN region)
{
    if (!region)
        return ValidateRect(window, nullptr);
    return RedrawWindow(window, nullptr, region, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL UpdateWindow(HWND window)
{
    if (!Find(window))
        return FALSE;
    PaintNow(window, true, false);
    return TRUE;
}

// Reports the bounding box of the update region without validating it. If asked, it also sends a
// pending WM_ERASEBKGND, and the result is the box as it was before that handler ran.
BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase)
{
    WindowPtr w = Find(window);
    if (!w)
        return FALSE;
    const QRect bounds = w->update.boundingRect();
    if (rect)
        *rect = ToRect(bounds);
    if (erase && w->eraseNeeded && !bounds.isEmpty()) {
        w->eraseNeeded = false;
        HDC dc = GetDCEx(window, nullptr, DCX_CACHE);
        SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        ReleaseDC(window, dc);
    }
    return bounds.isEmpty() ? FALSE : TRUE;
}

int GetUpdateRgn(HWND window, HRGN region, BOOL erase)
{
    WindowPtr w = Find(window);
    if (!w || !region)
        return 0;
    // The region is copied out before the erase, whose handler may change what is pending.
    HRGN copy = lwplatform::CreateRegionFrom(w->update);
    const int kind = CombineRgn(region, copy, nullptr, RGN_COPY);
    DeleteObject(copy);
    if (erase)
        GetUpdateRect(window, nullptr, TRUE);
    return kind;
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint)
{
    WindowPtr w = Find(window);
    if (!w || !paint)
        return nullptr;
    *paint = PAINTSTRUCT{};
    if (w->frameDirty) {
        w->frameDirty = false;
        SendMessageA(window, WM_NCPAINT, 1, 0);
        // The WM_NCPAINT handler may have destroyed the window, so it is looked up again before
        // its update region is read.
        w = Find(window);
        if (!w)
            return nullptr;
    }
    // The region and flags are taken and cleared before WM_ERASEBKGND is sent and the program
    // paints. What is invalidated meanwhile is therefore kept for another WM_PAINT instead of
    // being lost.
    const QRegion area = w->update;
    w->update = QRegion();
    w->internalPaint = false;
    w->painting = true;
    const bool erase = w->eraseNeeded;
    w->eraseNeeded = false;
    HDC dc = MakeWindowDC(window, false, &area, (w->style & WS_CLIPCHILDREN) != 0);
    paint->hdc = dc;
    paint->rcPaint = ToRect(area.boundingRect() & ClientBounds(*w));
    paint->fErase = TRUE;
    // A nonzero answer means the handler erased the background, so fErase becomes FALSE. It stays
    // TRUE when the handler declined, or when an erase was due but no DC could be made, and the
    // program must then erase for itself.
    if (erase && dc)
        paint->fErase = SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    else if (!erase)
        paint->fErase = FALSE;
    return dc;
}

// Releasing the DC is what sends the painted area to the window host, so a paint without EndPaint
// does not report its drawing.
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    if (WindowPtr w = Find(window))
        w->painting = false;
    if (paint && paint->hdc)
        ReleaseDC(window, paint->hdc);
    return TRUE;
}

HDC GetDC(HWND window)
{
    if (!window)
        window = Desktop();
    WindowPtr w = Find(window);
    if (!w)
        return nullptr;
    return MakeWindowDC(window, false, nullptr, (w->style & WS_CLIPCHILDREN) != 0);
}

HDC GetWindowDC(HWND window)
{
    if (!window)
        window = Desktop();
    WindowPtr w = Find(window);
    if (!w)
        return nullptr;
    // A window DC made this way draws over the children, even when the window has WS_CLIPCHILDREN.
    return MakeWindowDC(window, true, nullptr, false);
}

HDC GetDCEx(HWND window, HRGN clip, DWORD flags)
{
    if (!window)
        window = Desktop();
    WindowPtr w = Find(window);
    if (!w)
        return nullptr;
    QRegion limit;
    const QRegion* limitPtr = nullptr;
    // The region counts only together with one of these two flags; without them it is ignored.
    if (clip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
        // The region is in window (DCX_WINDOW) or client coordinates.
        const QRegion r = lwplatform::RegionOf(clip);
        const bool whole = (flags & DCX_WINDOW) != 0;
        const QRect full = whole ? QRect(0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top)
                                 : ClientBounds(*w);
        // Excluding {3, 22, 197, 97} from a window of 200 x 100 leaves the ring around it, which
        // is how DrawFrame keeps off the client area.
        limit = (flags & DCX_INTERSECTRGN) ? r : QRegion(full).subtracted(r);
        limitPtr = &limit;
    }
    const bool clipChildren = (flags & DCX_CLIPCHILDREN) || (w->style & WS_CLIPCHILDREN);
    return MakeWindowDC(window, (flags & DCX_WINDOW) != 0, limitPtr, clipChildren);
}

// Closes a DC from Dcs() and shows what it could draw in. Returns 0 for a DC that is not in the
// map, such as one already released, and does not delete it.
int ReleaseDC(HWND window, HDC dc)
{
    (void)window;
    auto& dcs = Dcs();
    auto it = dcs.find(dc);
    if (it == dcs.end())
        return 0;
    // Copied, because erasing the entry below would leave a reference to it dangling.
    const DcInfo info = it->second;
    dcs.erase(it);
    DeleteDC(dc);
    if (info.top) {
        bool inUse = false;
        // Another DC still open on the same top-level window may have handed out a retired image,
        // so the images are freed only when the last one goes.
        for (const auto& [other, otherInfo] : dcs)
            inUse = inUse || otherInfo.top == info.top;
        if (!inUse)
            if (WindowPtr top = Find(info.top))
                top->retiredImages.clear();
    }
    if (!info.top)
        return 1;
    // Only what the DC could draw in is shown again: a DC limited to a large window's frame (a
    // ring of a few pieces) sends the frame to the screen, not the whole window its bounding
    // rectangle is. A region of many pieces, or one filling most of its bounds, goes whole.
    constexpr int kMostPiecesShownApart = 8;
    const int pieces = info.visible.rectCount();
    qint64 piecesArea = 0;
    for (const QRect& piece : info.visible)
        piecesArea += static_cast<qint64>(piece.width()) * piece.height();
    const qint64 boundsArea = static_cast<qint64>(info.bounds.width()) * info.bounds.height();
    // A frame 4 pixels wide around 800 x 600 covers 480000 - 792 * 592 = 11136 pixels. Twice that
    // is far below 480000, so its four pieces are sent one by one.
    if (pieces > 1 && pieces <= kMostPiecesShownApart && piecesArea * 2 <= boundsArea) {
        for (const QRect& piece : info.visible)
            NotifyRepainted(info.top, ToRect(piece));
    } else {
        NotifyRepainted(info.top, ToRect(info.bounds));
    }
    return 1;
}

HWND WindowFromDC(HDC dc)
{
    auto it = Dcs().find(dc);
    return it == Dcs().end() ? nullptr : it->second.window;
}

// Moves pixels within the client area, and with them the pending update region and, if asked, the
// children. What the moved pixels do not fill is reported, and invalidated if asked. Returns ERROR
// for an unknown window or the desktop.
int ScrollWindowEx(HWND window, int dx, int dy, LPCRECT scrollRect, LPCRECT clipRect, HRGN updateRegion,
                   LPRECT updateRect, UINT flags)
{
    WindowPtr w = Find(window);
    if (!w || IsDesktop(window))
        return ERROR;
    const QRect client = ClientBounds(*w);
    const QRect scroll = scrollRect ? ToQRect(*scrollRect) & client : client;
    const QRect clip = clipRect ? ToQRect(*clipRect) & client : client;
    const QRect changing = scroll & clip;
    const POINT offset = ClientOffsetInTopLevel(*w);
    // Pixels can only come from the part of the window that is shown.
    const QRegion visible = VisibleRegionInTopLevel(*w, true, false).translated(-offset.x, -offset.y);
    const QRegion source = QRegion(scroll) & clip & visible;
    // Scrolling a fully visible client area of 100 x 100 by dy = -10 moves rows 10 to 99 onto rows
    // 0 to 89. Rows 90 to 99 are then uncovered.
    const QRegion covered = source.translated(dx, dy) & changing;
    const QRegion uncovered = QRegion(changing) - covered;
    WindowPtr top = Find(TopLevelOf(window));
    if (top && top->image && !covered.isEmpty()) {
        EnsureWindowImage(*top);
        QImage& image = *top->image;
        const QRect from = covered.boundingRect().translated(-dx + offset.x, -dy + offset.y);
        // Source and destination usually overlap, so the rows are read from a copy; writing in
        // place could overwrite pixels that are still to be moved.
        const QImage copy = image.copy(from);
        for (const QRect& r : covered) {
            const QRect at = r.translated(offset.x, offset.y) & image.rect();
            for (int y = at.top(); y <= at.bottom(); ++y) {
                // Finds the source pixel within the copy. With dy = -10 and no offset the copy
                // starts at row 10, so target row 0 reads copy row 0 + 10 - 10 = 0.
                const auto* in = reinterpret_cast<const quint32*>(copy.constScanLine(y - dy - from.top())) +
                                 (at.left() - dx - from.left());
                std::memcpy(reinterpret_cast<quint32*>(image.scanLine(y)) + at.left(), in,
                            static_cast<std::size_t>(at.width()) * 4);
            }
        }
        NotifyRepainted(Handle(*top), ToRect(covered.boundingRect().translated(offset.x, offset.y)));
    }
    // The part of the pending update region within the scrolled area moves with the contents.
    const QRegion pending = w->update & changing;
    // Content not yet painted has moved too: with dy = -10, pending rows 50 to 59 become 40 to 49.
    // What leaves the scrolled area is dropped.
    w->update = (w->update - pending) | (pending.translated(dx, dy) & changing);
    if (flags & SW_SCROLLCHILDREN) {
        // Moving a child can run window procedures that change the list, so a copy is walked and
        // each child is looked up again.
        const std::vector<HWND> children = w->children;
        for (HWND c : children) {
            WindowPtr cw = Find(c);
            if (!cw || (scrollRect && !ToQRect(cw->rect).intersects(scroll)))
                continue;
            // No redraw is asked for, because the children's pixels moved with the image above.
            SetWindowPos(c, nullptr, cw->rect.left + dx, cw->rect.top + dy, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        }
    }
    if (updateRegion) {
        HRGN shape = lwplatform::CreateRegionFrom(uncovered);
        CombineRgn(updateRegion, shape, nullptr, RGN_COPY);
        DeleteObject(shape);
    }
    if (updateRect)
        *updateRect = ToRect(uncovered.boundingRect());
    // The window is tested again because handlers run by the moves above may have destroyed it.
    if ((flags & SW_INVALIDATE) && !uncovered.isEmpty() && IsWindow(window)) {
        HRGN shape = lwplatform::CreateRegionFrom(uncovered);
        RedrawWindow(window, nullptr, shape,
                     RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0u) |
                         ((flags & SW_SCROLLCHILDREN) ? RDW_ALLCHILDREN : 0u));
        DeleteObject(shape);
    }
    if (uncovered.isEmpty())
        return NULLREGION;
    return uncovered.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL ScrollWindow(HWND window, int dx, int dy, LPCRECT scrollRect, LPCRECT clipRect)
{
    // Without a scroll rectangle the children move along with the contents; with one they stay
    // where they are.
    const UINT flags = SW_INVALIDATE | SW_ERASE | (scrollRect ? 0u : SW_SCROLLCHILDREN);
    return ScrollWindowEx(window, dx, dy, scrollRect, clipRect, nullptr, nullptr, flags) != ERROR ? TRUE : FALSE;
}

// An index outside the table gives 0, the same value as black, so the result cannot tell the two
// apart.
DWORD GetSysColor(int index)
{
    const auto& colors = SysColors();
    if (index < 0 || static_cast<std::size_t>(index) >= colors.size())
        return 0;
    return colors[static_cast<std::size_t>(index)];
}

// Each brush is made on first use and shared from then on, so callers must not delete it. An index
// outside the table gives null.
HBRUSH GetSysColorBrush(int index)
{
    static std::array<HBRUSH, 31> brushes{};
    const auto& colors = SysColors();
    if (index < 0 || static_cast<std::size_t>(index) >= colors.size())
        return nullptr;
    HBRUSH& brush = brushes[static_cast<std::size_t>(index)];
    if (!brush)
        brush = CreateSolidBrush(colors[static_cast<std::size_t>(index)]);
    return brush;
}

namespace lwplatform::test {

int TopLevelImagesMade() { return g_windowImagesMadeWinPaint; }

bool ScreenImageMade() { return ScreenImageSlot() != nullptr; }

int PaintWalks() { return lwplatform::detail::g_paintWalksWinPaint.load(); }

// Refuses while a screen DC is open, since that DC may be drawing into the image. After a drop,
// the next drawing into a screen DC makes a new black one.
bool DropScreenImage()
{
    for (const auto& [dc, info] : Dcs())
        if (IsDesktop(info.window))
            return false;
    delete std::exchange(ScreenImageSlot(), nullptr);
    return true;
}

} // namespace lwplatform::test
