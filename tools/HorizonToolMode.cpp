/*
 * Turns a dragged line into a rotation of the picture. The press sets the anchor and shows the
 * line, each move redraws it from the anchor and reports the turn, and the release hides it and
 * rotates by the angle between anchor and release point. RotationAngle serves both the status text
 * and the rotation, so the two agree. The panel's two check boxes are read only at the release.
 */
#include "tools/HorizonToolMode.h"

#include <cmath>
#include <numbers>

#include "document/Picture.h"
#include "kit/GcCheckBox.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "tools/ToolFrame.h"

#include <algorithm>

namespace {

// The width a check box of the horizon panel needs to show its caption whole in its own font
// (the box, its gap and the text), at least `least`.
int HorizonCheckBoxWidth(GcCheckBox* box, int least)
{
    TCheckBox* check = box->GetCheckBox();
    if (!check)
        return least;
    // The one-pixel bitmap only supplies a canvas on which to measure the caption in the box's
    // font.
    TBitmap measure(1, 1);
    measure.Canvas()->Font()->Assign(*check->Font());
    return std::max(least, TCheckBox::CaptionLeft + measure.Canvas()->TextWidth(check->Caption()) + 2);
}

} // namespace

// ---- HorizonToolModeDlg ----

HorizonToolModeDlg::HorizonToolModeDlg(GcContainer* owner, HorizonToolMode* tool) : ToolParamsDlg(owner), tool(tool)
{
    autoCrop = new GcCheckBox(this);
    autoCrop->SetCaption(LoadGStr(49632));
    // The caption has to be set before this, since the width is measured from it.
    autoCrop->SetSize(HorizonCheckBoxWidth(autoCrop, 100), 20);
    autoCrop->SetHint(LoadGStr(49925));
    autoCrop->SetChecked(true);
    keepAspect = new GcCheckBox(this);
    keepAspect->SetCaption(LoadGStr(50011));
    // 160 wide, or as wide as the caption needs where its text is longer.
    keepAspect->SetSize(HorizonCheckBoxWidth(keepAspect, 160), 20);
    keepAspect->SetChecked(true);
    // Connected once keepAspect exists, because the handler uses it.
    autoCrop->SetOnChange(new GFunctor1_void<HorizonToolModeDlg, GcCheckBox*>(this, &HorizonToolModeDlg::OnAutoCropChanged));
    GetControls().push_back(autoCrop);
    GetControls().push_back(keepAspect);
}

HorizonToolModeDlg::~HorizonToolModeDlg()
{
    autoCrop->SetOnChange(nullptr);
    delete autoCrop;
    delete keepAspect;
}

bool HorizonToolModeDlg::IsAutoCrop() const { return autoCrop->IsChecked(); }
bool HorizonToolModeDlg::KeepAspectRatio() const { return keepAspect->IsChecked(); }

void HorizonToolModeDlg::OnAutoCropChanged(GcCheckBox*) { keepAspect->SetEnabled(autoCrop->IsChecked()); }

// ---- HorizonToolMode ----

HorizonToolMode::HorizonToolMode()
{
    // The list holds the address of a member, so the line must not be deleted through it.
    overlays.push_back(&line);
    panel = new HorizonToolModeDlg(nullptr, this);
}

HorizonToolMode::~HorizonToolMode() { delete panel; }

double HorizonToolMode::RotationAngle(const GPoint& a, const GPoint& p)
{
    // R is the end with the larger x; on equal x it is a.
    const GPoint& r = a.x < p.x ? p : a;
    const GPoint& l = a.x < p.x ? a : p;
    const int dx = r.x - l.x;
    const int dy = r.y - l.y;
    // With y growing downwards, a drag from (0,100) to (100,0) has dx 100 and dy -100: g becomes
    // 315 degrees and the result is 45. Since dx is never negative, results lie either above 0 up
    // to 90 degrees or from 270 to 360.
    double g = dx != 0 ? std::atan(static_cast<double>(dy) / dx) : std::numbers::pi / 2;
    if (dy < 0 && dx > 0)
        g += 2 * std::numbers::pi;
    else if (dy < 0 && dx == 0)
        g += std::numbers::pi;
    return 2 * std::numbers::pi - g;
}

GString HorizonToolMode::TurnText(double d)
{
    if (d == 0)
        return GString();
    // Angles above 90 are shown as the shorter turn the other way: 315 gives 45.00 with the other
    // caption.
    if (d > 90)
        return LoadGStr(50392) + ": " + GString(360 - d, 2);
    return LoadGStr(50391) + ": " + GString(d, 2);
}

void HorizonToolMode::MouseDown(ToolFrame*, const GPoint&, const GPoint& p, std::uint8_t, int button)
{
    if (button != ToolButtonLeft)
        return;
    BeginDrag();
    anchor = p;
    line.SetPoints(p, p);
    line.SetVisible(true);
}

void HorizonToolMode::MouseMove(ToolFrame* frame, const GPoint&, const GPoint& p, std::uint8_t)
{
    if (frame)
        frame->SetMouseCursor(10);
    GString status = FormatPoint(p);
    if (pressed) {
        line.SetPoints(anchor, p);
        const double d = RotationAngle(anchor, p) * 180 / std::numbers::pi;
        status += "   ";
        status += TurnText(d);
        status += "\xC2\xB0";
    }
    ShowStatus(status);
}

void HorizonToolMode::MouseUp(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t, int button)
{
    if (button == ToolButtonRight) {
        if (frame)
            frame->ShowContextMenu(client, false);
        return;
    }
    if (button != ToolButtonLeft)
        return;
    ShowStatus(FormatPoint(p));
    line.SetVisible(false);
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    // Equal y must not rotate: RotationAngle gives a full turn for a level line, and 270 degrees
    // for a click without movement.
    if (pressed && picture && p.y != anchor.y)
        picture->Rotate(panel->IsAutoCrop() ? 1 : 0, panel->KeepAspectRatio() ? 1 : 0, RotationAngle(anchor, p));
    EndDrag();
}
