/*
 * Implements two tools that act as soon as the left button goes down: each takes the tolerance
 * from its panel, adds the colour found at the click and passes both to the picture. Pointer moves
 * only update the cursor and the status text, and releasing the right button opens the context
 * menu.
 */
#include "tools/WandFillToolModes.h"

#include "document/Picture.h"
#include "tools/SelToolPanels.h"
#include "tools/ToolFrame.h"

namespace {

constexpr GMouseCursorIcon kWandCursorCross = -3;
constexpr GMouseCursorIcon kWandCursorNotAllowed = -7;
constexpr GMouseCursorIcon kFillCursor = 9;

} // namespace

// ---- SelMagicWandToolMode ----

SelMagicWandToolMode::SelMagicWandToolMode()
{
    auto made = std::make_unique<SelMagicWandToolModeDlg>(nullptr);
    panel = std::move(made);
}

// Defined here because the header only forward-declares the panel class, and unique_ptr needs the
// full class to delete it.
SelMagicWandToolMode::~SelMagicWandToolMode() = default;

ToolParamsDlg* SelMagicWandToolMode::GetParamsDlg() const
{
    return panel.get();
}

void SelMagicWandToolMode::MouseDown(ToolFrame* frame, const GPoint&, const GPoint& p, std::uint8_t, int button)
{
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (button != ToolButtonLeft || !picture)
        return;
    if (PickObject(picture, p)) {
        EndDrag();
        frame->SetMouseCursor(kWandCursorNotAllowed);
        return;
    }
    MagicWandTolerance tolerance;
    // The panel's values go in first and the sampled colour after them, so the panel cannot
    // overwrite the colour.
    panel->GetTolerance(tolerance);
    tolerance.color = picture->GetColorAt(p, true).ToARGB();
    // The panel offers new and add only.
    const std::uint8_t mode = panel->GetSelMode() == 1 ? 1 : 0;
    picture->SelectByFloodFill(mode, p, tolerance);
}

void SelMagicWandToolMode::MouseMove(ToolFrame* frame, const GPoint&, const GPoint& p, std::uint8_t shift)
{
    ShowStatus(FormatPoint(p));
    if (!frame)
        return;
    LW::Picture* picture = frame->GetPicture();
    // With bit 8 set during a press the cross stays, and the picture is not searched for an
    // object.
    if ((shift & 8) && IsPressed())
        frame->SetMouseCursor(kWandCursorCross);
    else
        frame->SetMouseCursor(picture && picture->ObjectAt(p) ? kWandCursorNotAllowed : kWandCursorCross);
}

void SelMagicWandToolMode::MouseUp(ToolFrame* frame, const GPoint& client, const GPoint&, std::uint8_t, int button)
{
    // The menu takes the client point, whereas picking and sampling use picture coordinates.
    if (frame && button == ToolButtonRight)
        frame->ShowContextMenu(client, false);
}

// ---- FloodFillToolMode ----

FloodFillToolMode::FloodFillToolMode()
{
    auto made = std::make_unique<FloodFillToolModeDlg>(nullptr, this);
    panel = std::move(made);
}

FloodFillToolMode::~FloodFillToolMode() = default;

ToolParamsDlg* FloodFillToolMode::GetParamsDlg() const
{
    return panel.get();
}

void FloodFillToolMode::MouseDown(ToolFrame* frame, const GPoint&, const GPoint& p, std::uint8_t, int button)
{
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (button != ToolButtonLeft || !picture)
        return;
    // The result is ignored, unlike in the wand: the fill continues on an object as well. Picking
    // comes before the bounds test, so a click outside the picture can still change the active
    // object.
    PickObject(picture, p);
    MagicWandTolerance tolerance;
    panel->GetTolerance(tolerance);
    tolerance.color = picture->GetColorAt(p, false).ToARGB();
    if (!picture->GetBounds().Contains(p))
        return;
    // The panel holds transparency but the fill takes opacity, so a transparency of 30 is passed
    // as 70.
    picture->FloodFill(1, p, tolerance, static_cast<std::uint8_t>(panel->GetBlendMode()),
                       100 - panel->GetTransparency());
}

void FloodFillToolMode::MouseMove(ToolFrame* frame, const GPoint&, const GPoint& p, std::uint8_t)
{
    if (frame)
        frame->SetMouseCursor(kFillCursor);
    ShowStatus(FormatPoint(p));
}

void FloodFillToolMode::MouseUp(ToolFrame* frame, const GPoint& client, const GPoint&, std::uint8_t, int button)
{
    if (frame && button == ToolButtonRight)
        frame->ShowContextMenu(client, false);
}
