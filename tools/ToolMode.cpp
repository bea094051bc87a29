/*
 * Implements what the tools have in common: the brush each one owns, the press state, and static
 * helpers that format status text and turn mouse positions into picture points and layers. Brush
 * changes and status text go out through the installed host and are dropped without one.
 */
#include "document/BrushStroke.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "tools/ToolFrame.h"
#include "tools/ToolHost.h"
#include "tools/ToolModeSrv.h"

ToolMode::~ToolMode()
{
    delete brush;
}

void ToolMode::PictureChanged(ToolFrame* frame)
{
    if (frame)
        frame->InvalidateClient();
}

void ToolMode::BeginDrag()
{
    if (brush)
        brush->BeginStroke();
    pressed = true;
}

void ToolMode::SetBrush(LW::BrushBase* value)
{
    // Without this test the brush still in use would be deleted and then kept.
    if (value == brush)
        return;
    delete brush;
    brush = value;
    // Both notifications come after the new pointer is stored, so a handler that reads the brush
    // doesn't meet the deleted one.
    ParamsChanged();
    if (ToolHost* host = GetToolHost())
        host->OnToolBrushChanged();
}

void ToolMode::ShowStatus(const GString& text)
{
    if (ToolHost* host = GetToolHost())
        host->ShowStatus(text);
}

GString ToolMode::FormatPoint(const GPoint& point)
{
    GString text("  (");
    text += GString(point.x);
    text += ",";
    text += GString(point.y);
    text += ")";
    return text;
}

GPoint ToolMode::SnapPoint(const ToolFrame* frame, const GPoint& client, const GPoint& picture)
{
    GPoint p = picture;
    if (!frame)
        return p;
    // c0 and c1 are the client positions of this pixel's corner and of the next one. With c0.x =
    // 80 and c1.x = 88, client 85 moves on (3 < 5), while 84 is a tie and stays.
    const GPoint c0 = frame->PictureToClient(picture);
    const GPoint c1 = frame->PictureToClient(GPoint(picture.x + 1, picture.y + 1));
    if (c1.x - client.x < client.x - c0.x)
        ++p.x;
    if (c1.y - client.y < client.y - c0.y)
        ++p.y;
    if (const LW::Picture* pic = frame->GetPicture()) {
        const int w = pic->GetWidth();
        const int h = pic->GetHeight();
        // Snapping can step past the last pixel: in a width of 100, 100 comes back to 99. The
        // lower limit is applied last, so a zero width gives 0 and not -1.
        p.x = p.x > w - 1 ? w - 1 : p.x;
        p.y = p.y > h - 1 ? h - 1 : p.y;
        p.x = p.x < 0 ? 0 : p.x;
        p.y = p.y < 0 ? 0 : p.y;
    }
    return p;
}

LW::Layer* ToolMode::PickObject(LW::Picture* picture, const GPoint& point)
{
    if (!picture)
        return nullptr;
    LW::Layer* object = picture->ObjectAt(point);
    // No object under the point means index 0, so a click there makes that entry active.
    const int index = object ? picture->IndexOf(object) : 0;
    if (index != picture->GetActiveIndex())
        picture->SetActiveIndex(index);
    return object;
}
