/*
 * Turns mouse input into zoom and scroll calls on the frame. For the zoom tool a left press
 * anchors the band, moves stretch it, and the release decides from its size on screen whether to
 * take the next zoom step or fit the dragged rectangle to the window. The two panel buttons call
 * back into the tool, which forwards them to the host. The hand derives each scroll position from
 * the values stored at the press.
 */
#include "tools/ZoomToolMode.h"

#include <algorithm>
#include <cstdlib>

#include "kit/GSkin.h"
#include "kit/GcButton.h"
#include "kit/SkinSrv.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "tools/ToolFrame.h"
#include "tools/ToolHost.h"

namespace {

GcButton* ZoomDlgButton(GcContainer* owner, const char* phases, int hint)
{
    // The panel's buttons wear the tools bar's button pictures.
    SkinSrv* skins = GetSkinSrv();
    GSkin* skin = skins ? skins->GetToolsTbButtonsSkin() : nullptr;
    auto* button = new GcButton(owner);
    button->SetPhases(skin ? skin->GetButtonPhases(phases) : nullptr);
    button->SetHint(LoadGStr(hint));
    return button;
}

// The band's right-bottom corner follows the pointer; a corner at or past the press corner takes
// the pixel under the pointer in.
GRect ZoomBandTo(const GRect& band, const GPoint& p)
{
    // Left and top stay at the press point. From (10, 10) to a pointer at (20, 5) the result is
    // 10, 10, 21, 5: the right side gains a pixel, while the bottom stays above the top. Such an
    // inverted band is allowed, as MouseUp orders the corners itself.
    GRect r(band.left, band.top, p.x, p.y);
    if (r.right >= r.left)
        ++r.right;
    if (r.bottom >= r.top)
        ++r.bottom;
    return r;
}

} // namespace

// ---- ZoomToolModeDlg ----

ZoomToolModeDlg::ZoomToolModeDlg(GcContainer* owner, ZoomToolMode* tool) : ToolParamsDlg(owner), tool(tool)
{
    actualSize = ZoomDlgButton(this, "Zoom100", 50308);
    actualSize->SetOnClick(new GFunctor1_void<ZoomToolModeDlg, GcButton*>(this, &ZoomToolModeDlg::OnActualSize));
    wholePicture = ZoomDlgButton(this, "WholePic", 50309);
    wholePicture->SetOnClick(new GFunctor1_void<ZoomToolModeDlg, GcButton*>(this, &ZoomToolModeDlg::OnWholePicture));
    // The parameter bar places the controls in the order of this list.
    GetControls().push_back(actualSize);
    GetControls().push_back(wholePicture);
}

ZoomToolModeDlg::~ZoomToolModeDlg()
{
    // The panel deletes its buttons itself, even though the parameter bar becomes their parent
    // while the tool is current.
    delete actualSize;
    delete wholePicture;
}

void ZoomToolModeDlg::OnActualSize(GcButton*)
{
    if (tool)
        tool->ZoomTo100();
}

void ZoomToolModeDlg::OnWholePicture(GcButton*)
{
    if (tool)
        tool->ZoomToFit();
}

// ---- ZoomToolMode ----

const double ZoomToolMode::kSteps[ZoomToolMode::kStepCount] = {
    0.1, 0.25, 1.0 / 3.0, 0.5, 2.0 / 3.0, 0.75, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 15, 20};

ZoomToolMode::ZoomToolMode()
{
    overlays.push_back(&band);
    panel = new ZoomToolModeDlg(nullptr, this);
}

ZoomToolMode::~ZoomToolMode() { delete panel; }

// Relies on the ascending order of kSteps. The comparison is strict, so a zoom already on a step
// moves on: 1 gives 2, and 0.6 gives 2/3.
double ZoomToolMode::NextStep(double zoom)
{
    for (double step : kSteps)
        if (step > zoom)
            return step;
    return 20;
}

void ZoomToolMode::ZoomTo100()
{
    if (ToolHost* host = GetToolHost())
        host->ZoomActualPixels();
}

void ZoomToolMode::ZoomToFit()
{
    if (ToolHost* host = GetToolHost())
        host->ZoomFitWindow();
}

void ZoomToolMode::MouseDown(ToolFrame*, const GPoint&, const GPoint& p, std::uint8_t, int button)
{
    if (button != ToolButtonLeft)
        return;
    BeginDrag();
    // Starts empty; its left and top are the anchor that later moves keep.
    band.SetRect(GRect(p.x, p.y, p.x, p.y));
}

void ZoomToolMode::MouseMove(ToolFrame* frame, const GPoint&, const GPoint& p, std::uint8_t)
{
    if (frame)
        frame->SetMouseCursor(1);
    ShowStatus(FormatPoint(p));
    if (pressed)
        band.SetRect(ZoomBandTo(band.GetRect(), p));
}

void ZoomToolMode::MouseUp(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t, int button)
{
    if (button == ToolButtonRight) {
        if (frame)
            frame->ShowViewMenu(client);
        return;
    }
    if (button != ToolButtonLeft)
        return;
    band.SetVisible(false);
    if (pressed && frame) {
        const GRect r = band.GetRect();
        const GPoint a = frame->PictureToClient(GPoint(r.left, r.top));
        const GPoint b = frame->PictureToClient(GPoint(r.right, r.bottom));
        const double zoom = frame->GetZoom();
        double factor;
        GPoint centre;
        // The limit is in client pixels, so a slightly shaky click still counts as a click at any
        // zoom. At zoom 0.1 a band 20 picture pixels wide spans about 2 on screen and takes the
        // next step.
        if (std::abs(b.x - a.x) <= 2 && std::abs(b.y - a.y) <= 2) {
            factor = NextStep(zoom);
            centre = p;
        } else {
            // Measured between the press corner and the release point in either direction, without
            // the extra pixel of the band.
            const int x0 = std::min(r.left, p.x);
            const int x1 = std::max(r.left, p.x);
            const int y0 = std::min(r.top, p.y);
            const int y1 = std::max(r.top, p.y);
            const int w = x1 - x0;
            const int h = y1 - y0;
            const GSize client = frame->GetClientAreaSize();
            // Each ratio tells how much larger that side could get. At zoom 2, a 100 by 50
            // rectangle in an 800 by 600 window gives 4 and 6; the smaller one keeps the whole
            // rectangle in view, so the new zoom is 8. A side of zero length gets 10 instead of a
            // division by zero.
            const double sx = w != 0 ? client.cx / (zoom * w) : 10.0;
            const double sy = h != 0 ? client.cy / (zoom * h) : 10.0;
            factor = zoom * std::min(sx, sy);
            centre = GPoint(x0 + w / 2, y0 + h / 2);
        }
        ToolHost* host = GetToolHost();
        frame->SetZoomCentred(factor, centre, host && host->IsWindowFit());
    }
    EndDrag();
}

// ---- HandToolMode ----

void HandToolMode::MouseDown(ToolFrame* frame, const GPoint& client, const GPoint&, std::uint8_t, int button)
{
    if (button != ToolButtonLeft)
        return;
    BeginDrag();
    // The client point is kept because the picture point under the pointer changes as the window
    // scrolls.
    pressPoint = client;
    scrollAtPress = frame ? frame->GetScrollPosition() : GPoint();
}

void HandToolMode::MouseMove(ToolFrame* frame, const GPoint& client, const GPoint&, std::uint8_t shift)
{
    if (!frame)
        return;
    frame->SetMouseCursor(-4);
    // Computed from the press values and not from the previous move, so errors cannot add up. A
    // press at x 100 with scroll 50, moved to x 80, scrolls to 70.
    if (shift & 8)
        frame->ScrollToPosition(
            GPoint(scrollAtPress.x + pressPoint.x - client.x, scrollAtPress.y + pressPoint.y - client.y));
}
