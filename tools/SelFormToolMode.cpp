#include "tools/SelFormToolMode.h"

#include <cstdlib>

#include "document/Clipboard.h"
#include "document/EditorPictures.h"
#include "document/Picture.h"
#include "libs/GCL/GResource.h"
#include "tools/OverlayObjects.h"
#include "tools/SelFormToolModeDlg.h"
#include "tools/ToolFrame.h"

namespace {

constexpr std::uint8_t kSelFormCtrl = 4;
constexpr std::uint8_t kSelFormLeftHeld = 8;
constexpr GMouseCursorIcon kSelFormCross = -3;
constexpr GMouseCursorIcon kSelFormNotAllowed = -7;
constexpr std::uint8_t kSkinEditorPicture = 3;
constexpr std::uint8_t kTemplateEditorPicture = 4;

} // namespace

SelFormToolMode::SelFormToolMode() : band(new RectOvOb())
{
    overlays.push_back(band);
    // Stored once built: the panel's first shape apply reaches a tool without panel.
    auto* made = new SelFormToolModeDlg(nullptr, this);
    panel = made;
}

SelFormToolMode::~SelFormToolMode()
{
    delete panel;
    overlays.clear();
    delete band;
}

GString SelFormToolMode::GetName() const
{
    return GString(shape == 1 ? "SelEllipse" : "SelRect");
}

ToolParamsDlg* SelFormToolMode::GetParamsDlg() const
{
    return panel;
}

void SelFormToolMode::MouseDown(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift, int button)
{
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture || button != ToolButtonLeft)
        return;
    if (PickObject(picture, p)) {
        frame->SetMouseCursor(kSelFormNotAllowed);
        return;
    }
    BeginDrag();
    // The left-top corner is the anchor.
    band->SetEllipse(shape == 1);
    band->SetRect(GRect(p.x, p.y, p.x, p.y));
    MouseMove(frame, client, p, static_cast<std::uint8_t>(shift | kSelFormLeftHeld));
}

void SelFormToolMode::MouseMove(ToolFrame* frame, const GPoint&, const GPoint& p, std::uint8_t shift)
{
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture)
        return;
    if (!(shift & kSelFormLeftHeld) || !pressed) {
        frame->SetMouseCursor(picture->ObjectAt(p) ? kSelFormNotAllowed : kSelFormCross);
        ShowStatus(FormatPoint(p));
        return;
    }
    frame->SetMouseCursor(kSelFormCross);
    const GRect anchor = band->GetRect();
    const int style = panel ? panel->GetStyle() : 0;
    const int width = panel ? panel->GetWidth() : 0;
    const int height = panel ? panel->GetHeight() : 0;
    GRect r;
    switch (style) {
    case 1: // fixed size, hanging from the pointer
        r = GRect(p.x, p.y, p.x + width, p.y + height);
        break;
    case 2: // a band of fixed height across the picture
        r = GRect(0, p.y, picture->GetWidth(), p.y + height);
        break;
    case 3: // a band of fixed width down the picture
        r = GRect(p.x, 0, p.x + width, picture->GetHeight());
        break;
    default:
        r = GRect(anchor.left, anchor.top, p.x, p.y);
        if (shift & kSelFormCtrl) {
            const int dx = r.right - r.left;
            const int dy = r.bottom - r.top;
            if (std::abs(dx) > std::abs(dy))
                r.bottom = dy > 0 ? r.top + std::abs(dx) : r.top - std::abs(dx);
            else
                r.right = dx > 0 ? r.left + std::abs(dy) : r.left - std::abs(dy);
        }
        break;
    }
    // The pixel under the pointer belongs to the shape.
    if (r.right >= r.left)
        ++r.right;
    if (r.bottom >= r.top)
        ++r.bottom;
    band->SetRect(r);
    GString text;
    text.Format("(%d,%d)->(%d,%d)  [%d,%d] ", r.left, r.top, r.right, r.bottom, std::abs(r.right - r.left),
                std::abs(r.bottom - r.top));
    ShowStatus(text + LoadGStr(shape == 1 ? 49154 : 49153));
}

void SelFormToolMode::MouseUp(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t, int button)
{
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (button == ToolButtonRight) {
        if (frame)
            frame->ShowContextMenu(client, false);
        EndDrag();
        return;
    }
    if (button != ToolButtonLeft || !picture) {
        EndDrag();
        return;
    }
    GRect r = band->GetRect();
    band->SetVisible(false);
    ShowStatus(FormatPoint(p));
    // The editors hear of the band whether or not this press started it.
    if (picture->GetKind() == kSkinEditorPicture) {
        GString text;
        text.Format("%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
        LW::Clipboard clipboard;
        clipboard.SetText(text);
    } else if (auto* editor = dynamic_cast<LW::TemplateEditorPicture*>(picture);
               editor && picture->GetKind() == kTemplateEditorPicture) {
        editor->SendSelection(GRect::Intersect(r.Normalized(), picture->GetBounds()));
    }
    // A click that drew no shape (a free band still the one pixel it was pressed on) selects
    // nothing and leaves the selection as it was: no step, the picture unchanged.
    const GRect drawn = r.Normalized();
    const bool click =
        (panel ? panel->GetStyle() : 0) == 0 && drawn.right - drawn.left <= 1 && drawn.bottom - drawn.top <= 1;
    if (pressed && !click) {
        const std::uint8_t combine = panel ? panel->GetSelMode() : 0;
        const int feather = panel ? panel->GetFeather() : 0;
        if (shape == 1) {
            // The anchor is the ellipse's centre.
            GRect e(2 * r.left - r.right, 2 * r.top - r.bottom, r.right, r.bottom);
            e.Normalize();
            picture->SelectEllipse(combine, e, feather);
        } else {
            picture->SelectRectangle(combine, r.Normalized(), feather);
        }
    }
    EndDrag();
}
