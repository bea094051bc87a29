/*
 * Samples the picture under the pointer and turns the result into the foreground colour. MouseDown
 * sets the anchor of a rectangle or samples at once, MouseMove samples again on the way, and both
 * get their area from SampleRect; the overlay's rectangle carries the anchor between these calls.
 * Hovering only shows the colour in the panel, while a held left button also makes it the
 * foreground colour. The white balance mode adds a last step to the release: it passes the
 * foreground colour to the current layer's effect and leaves the tool.
 */
#include "tools/PipetteToolMode.h"

#include <algorithm>
#include <cstring>

#include "document/Effect.h"
#include "document/EffectHost.h"
#include "document/Layer.h"
#include "document/Picture.h"
#include "libs/GCL/GResource.h"
#include "platform/win32/WinClipboard.h"
#include "platform/win32/WinGlobal.h"
#include "tools/OverlayObjects.h"
#include "tools/SelToolPanels.h"
#include "tools/ToolFrame.h"
#include "tools/ToolHost.h"

namespace {

constexpr EffectId kPipetteToneCurveId = 39;
constexpr EffectId kPipetteLevelsId = 42;

// Puts the text on the clipboard as plain text.
void PutPipetteTextOnClipboard(const GString& text)
{
    if (!OpenClipboard(nullptr))
        return;
    EmptyClipboard();
    // The extra byte is the terminating zero that CF_TEXT needs: "12,34,56" has 8 characters and
    // takes 9 bytes.
    const std::size_t size = static_cast<std::size_t>(text.GetLength()) + 1;
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size)) {
        if (void* bytes = GlobalLock(memory)) {
            std::memcpy(bytes, text.c_str(), size);
            GlobalUnlock(memory);
            // Once SetClipboardData succeeds the system owns the memory, so it is freed here only
            // on failure.
            if (!SetClipboardData(CF_TEXT, memory))
                GlobalFree(memory);
        } else {
            GlobalFree(memory);
        }
    }
    CloseClipboard();
}

// The effect of the picture's current layer, or null.
LW::Effect* PipetteLayerEffect(const LW::Picture* picture)
{
    LW::Layer* layer = picture ? picture->GetCurrentLayer() : nullptr;
    return layer ? layer->GetEffect() : nullptr;
}

bool IsWhitePointEffect(const LW::Effect* effect)
{
    return effect && (effect->GetId() == kPipetteToneCurveId || effect->GetId() == kPipetteLevelsId);
}

} // namespace

// ---- PipetteToolMode ----

PipetteToolMode::PipetteToolMode() : rectOverlay(std::make_unique<RectOvOb>())
{
    auto made = std::make_unique<PipetteToolModeDlg>(nullptr);
    panel = std::move(made);
    // The list holds a bare pointer; rectOverlay keeps the ownership.
    overlays.push_back(rectOverlay.get());
}

PipetteToolMode::~PipetteToolMode()
{
    // The overlay dies with this class's members, before the base class, so the list must not
    // point to it any longer.
    overlays.clear();
}

ToolParamsDlg* PipetteToolMode::GetParamsDlg() const
{
    return panel.get();
}

void PipetteToolMode::SetForeground()
{
    LW::HostSetForegroundColor(picked);
    if (ToolHost* host = GetToolHost())
        host->ShowForegroundColor();
}

GRect PipetteToolMode::SampleRect(const GPoint& p, bool leftDown)
{
    // Left and top are the anchor set by MouseDown. The increments make the pixel under the
    // pointer count: from (10,10) to (14,12) gives (10,10,15,13). Dragged back to (6,7) the result
    // is (10,10,6,7), with the corners unsorted, so callers that sample must sort them.
    if (panel->IsRectangleSample() && leftDown) {
        GRect r = rectOverlay->GetRect();
        r.right = p.x;
        r.bottom = p.y;
        if (r.right >= r.left)
            ++r.right;
        if (r.bottom >= r.top)
            ++r.bottom;
        return r;
    }
    // The square is centred on p with exclusive right and bottom: side 5 gives h = 2, so p (20,20)
    // yields (18,18,23,23). Side 1 gives the single pixel.
    const int h = panel->GetSampleSide() / 2;
    return GRect(p.x - h, p.y - h, p.x + h + 1, p.y + h + 1);
}

void PipetteToolMode::MouseDown(ToolFrame* frame, const GPoint&, const GPoint& p, std::uint8_t shift, int button)
{
    if (button != ToolButtonLeft)
        return;
    // The rectangle starts empty at the pressed point; sampling waits for the moves.
    if (panel->IsRectangleSample()) {
        rectOverlay->SetRect(GRect(p.x, p.y, p.x, p.y));
        return;
    }
    // The press samples where it happens: the last move may have been elsewhere (the pointer
    // stood still while the picture under it changed, or the moves went to a menu or another
    // window), and a click without any move takes the colour under the pointer.
    if (LW::Picture* picture = frame ? frame->GetPicture() : nullptr) {
        picked = ColorVCL(picture->GetAverageColor(SampleRect(p, false), false));
        panel->SetColor(picked);
    }
    // Bit 8 of shift means the left button is held, as in MouseMove.
    if (shift & 8)
        SetForeground();
}

void PipetteToolMode::MouseMove(ToolFrame* frame, const GPoint&, const GPoint& p, std::uint8_t shift)
{
    if (frame)
        frame->SetMouseCursor(GetCursorIcon());
    ShowStatus(FormatPoint(p) + " " + GetHint());
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (!picture)
        return;
    const bool leftDown = (shift & 8) != 0;
    // With the left button up, even rectangle mode samples the square around the pointer.
    GRect r = SampleRect(p, leftDown);
    if (panel->IsRectangleSample() && leftDown)
        rectOverlay->SetRect(r);
    // A rectangle dragged up or to the left still means the pixels between its corners (the
    // overlay keeps the corners as dragged).
    GRect sampled(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                  std::max(r.top, r.bottom));
    // The average needs sorted corners: (10,10,6,7) is sampled as (6,7,10,10).
    picked = ColorVCL(picture->GetAverageColor(sampled, false));
    panel->SetColor(picked);
    // Without this test, merely moving over the picture would change the foreground colour.
    if (leftDown)
        SetForeground();
}

void PipetteToolMode::MouseUp(ToolFrame* frame, const GPoint& client, const GPoint&, std::uint8_t, int button)
{
    // The right button only opens the menu; it neither hides the rectangle nor touches the
    // clipboard.
    if (button == ToolButtonRight) {
        if (frame)
            frame->ShowContextMenu(client, false);
        return;
    }
    if (button != ToolButtonLeft)
        return;
    if (panel->IsRectangleSample())
        rectOverlay->SetVisible(false);
    LW::Picture* picture = frame ? frame->GetPicture() : nullptr;
    if (picture && picture->GetKind() == 3) {
        const GColor colour = LW::HostForegroundColor();
        GString text;
        // The shift keeps the high byte of a 16-bit component, so 65280 is written as 255.
        text.Format("%d,%d,%d", colour.red >> 8, colour.green >> 8, colour.blue >> 8);
        PutPipetteTextOnClipboard(text);
    }
}

// ---- WhiteBalanceToolMode ----

WhiteBalanceToolMode::WhiteBalanceToolMode()
{
    panel->SetSampleIndex(2);
}

GString WhiteBalanceToolMode::GetHint() const
{
    return LoadGStr(50363);
}

void WhiteBalanceToolMode::MouseUp(ToolFrame* frame, const GPoint& client, const GPoint& p, std::uint8_t shift,
                                   int button)
{
    // The base release runs first, while this mode is still current, and may copy the colour as
    // text.
    PipetteToolMode::MouseUp(frame, client, p, shift, button);
    ToolHost* host = GetToolHost();
    LW::Effect* effect = PipetteLayerEffect(frame ? frame->GetPicture() : nullptr);
    if (host && IsWhitePointEffect(effect))
        host->SetEffectWhitePoint(*effect, LW::HostForegroundColor());
    // The pop comes after the effect has its white point, and also happens when the layer has no
    // matching effect.
    if (host)
        host->PopToolMode();
}

void WhiteBalanceToolMode::Deactivate(ToolFrame* frame)
{
    ToolHost* host = GetToolHost();
    // The effect is looked up afresh from the frame's current layer; with no frame, picture or
    // layer there is nothing to release.
    LW::Effect* effect = PipetteLayerEffect(frame ? frame->GetPicture() : nullptr);
    if (host && IsWhitePointEffect(effect))
        host->ReleaseEffectPipette(*effect);
}
