/*
 * Turns pointer and key events into a crop in two phases, told apart by whether a crop session is
 * the picture's top session. Without one, a left drag stretches the band, and its release copies
 * the band into the frame's quad and pushes a session. With one, the same handlers pass drags on
 * to the frame, and the release fits the four shading bands to the new quad. The crop rectangle is
 * not stored: it is read from the quad's corners when asked for. shadedPicture ties the bands to
 * one picture, so cleanup knows which view to take them out of.
 */
#include "tools/CropToolMode.h"

#include <algorithm>

#include "document/ControlID.h"
#include "document/Picture.h"
#include "tools/ToolFrame.h"
#include "tools/ToolHost.h"

CropToolMode::CropToolMode()
{
    overlays.push_back(&band);
    frame->SetMode(DeformScale);
    panel = new CropToolModeDlg(nullptr);
}

CropToolMode::~CropToolMode()
{
    // A crop session still open on a picture must not call back into a tool that is gone.
    if (shadedPicture)
        if (auto* session = dynamic_cast<LW::CropModalSession*>(
                shadedPicture->FindModalSession(static_cast<std::uint8_t>(LW::SessionKind::Crop))))
            session->DetachTool();
    ToolHost* host = GetToolHost();
    // Each effect leaves the view before it is deleted, so the view does not keep a pointer to a
    // dead object.
    for (ViewEffect*& effect : shading) {
        if (effect && host) {
            if (shadedPicture)
                host->RemoveViewEffect(shadedPicture, effect);
            host->DeleteViewEffect(effect);
        }
        effect = nullptr;
    }
    delete panel;
}

bool CropToolMode::IsCropSessionRunning(const LW::Picture* picture)
{
    // A null picture counts as having no session. Only the top session is looked at, so a crop
    // session with another one above it gives false.
    const LW::ModalSession* session = picture ? picture->GetTopModalSession() : nullptr;
    return session && session->GetKind() == LW::SessionKind::Crop;
}

GRect CropToolMode::GetCropRect() const
{
    // The bounding rectangle of the four corners themselves: measured through the quad's
    // mapping, a corner at 50 may come back as 49.99... and lose the picture's last row (and a
    // quad without width or height has no mapping at all).
    const DeformQuad& quad = frame->GetQuad();
    double minX = quad.GetCorner(0).x, maxX = minX;
    double minY = quad.GetCorner(0).y, maxY = minY;
    for (int i = 1; i < 4; ++i) {
        const P2D c = quad.GetCorner(i);
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    // Cuts toward zero and saturates: 50.7 gives 50, 1e12 gives 2147483647. The range tests come
    // first because converting an out-of-range double to int is undefined; NaN fails them and v ==
    // v, and gives 0.
    const auto toInt = [](double v) {
        return v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? -2147483647 - 1 : v == v ? static_cast<int>(v) : 0;
    };
    return GRect(toInt(minX), toInt(minY), toInt(maxX), toInt(maxY));
}

void CropToolMode::RemoveOverlays()
{
    frame->SetVisible(false);
    ToolHost* host = GetToolHost();
    if (host && shadedPicture)
        for (ViewEffect* effect : shading)
            if (effect)
                host->RemoveViewEffect(shadedPicture, effect);
    // The effects stay allocated for the next ShowShading; null here means that no view has to be
    // cleared of them.
    shadedPicture = nullptr;
}

void CropToolMode::ShowShading(LW::Picture* picture, const GRect& r)
{
    ToolHost* host = GetToolHost();
    if (!host || !picture)
        return;
    if (shadedPicture && shadedPicture != picture)
        RemoveOverlays();
    for (ViewEffect*& effect : shading) {
        if (!effect)
            effect = host->NewShadingEffect();
        // The view keeps one entry per effect: take it out before adding it again.
        if (effect) {
            host->RemoveViewEffect(picture, effect);
            host->AddViewEffect(picture, effect);
        }
    }
    shadedPicture = picture;
    UpdateShading(picture, r);
}

void CropToolMode::UpdateShading(LW::Picture* picture, const GRect& rect)
{
    ToolHost* host = GetToolHost();
    if (!host || !picture)
        return;
    const int w = picture->GetWidth();
    const int h = picture->GetHeight();
    GRect r(std::clamp(rect.left, 0, w), std::clamp(rect.top, 0, h), std::clamp(rect.right, 0, w),
            std::clamp(rect.bottom, 0, h));
    // Left and right span only the height of r, so the bands do not overlap. In a 100 x 80
    // picture, (-10,20)-(60,50) is clipped to (0,20)-(60,50): the left band is empty, top is
    // (0,0)-(100,20), right (60,20)-(100,50), bottom (0,50)-(100,80).
    const GRect bands[4] = {GRect(0, r.top, r.left, r.bottom), GRect(0, 0, w, r.top), GRect(r.right, r.top, w, r.bottom),
                            GRect(0, r.bottom, w, h)};
    for (int i = 0; i < 4; ++i)
        if (shading[i])
            host->SetViewEffectRect(shading[i], bands[i]);
}

void CropToolMode::ShowRectStatus(const GRect& r)
{
    GString text;
    text.Format("(%d,%d) -> (%d,%d)  [%d,%d]", r.left, r.top, r.right, r.bottom, r.right - r.left, r.bottom - r.top);
    ShowStatus(text);
}

void CropToolMode::MouseDown(ToolFrame* window, const GPoint& client, const GPoint& p, std::uint8_t, int button)
{
    if (button != ToolButtonLeft || !window)
        return;
    if (IsCropSessionRunning(window->GetPicture())) {
        window->SetMouseCursor(GetCursor(frame->BeginDrag(client, false)));
        ShowRectStatus(GetCropRect());
    } else {
        window->SetMouseCursor(-3);
        band.SetRect(GRect(p.x, p.y, p.x, p.y));
        ShowStatus(FormatPoint(p));
    }
    BeginDrag();
}

void CropToolMode::MouseMove(ToolFrame* window, const GPoint& client, const GPoint& p, std::uint8_t shift)
{
    if (!window)
        return;
    if (IsCropSessionRunning(window->GetPicture())) {
        DeformQuad result;
        // Without a pressed button this only finds the zone under the pointer for the cursor. The
        // result is not needed here, as GetCropRect reads the frame's own quad.
        window->SetMouseCursor(GetCursor(frame->Drag(client, pressed, shift, result)));
        if (shift & 8)
            ShowRectStatus(GetCropRect());
        else
            ShowStatus(FormatPoint(p));
        return;
    }
    window->SetMouseCursor(8);
    if (!pressed) {
        ShowStatus(FormatPoint(p));
        return;
    }
    ShowRectStatus(band.GetRect());
    // The press point stays in left and top while the other corner follows the pointer, so the
    // band may be inverted. Going right or down, the pointer's pixel is included: from (10,10) to
    // (12,10) gives right 13 and bottom 11, a 3 x 1 band.
    GRect r(band.GetRect().left, band.GetRect().top, p.x, p.y);
    if (r.right >= r.left)
        ++r.right;
    if (r.bottom >= r.top)
        ++r.bottom;
    band.SetRect(r);
}

void CropToolMode::MouseUp(ToolFrame* window, const GPoint& client, const GPoint& p, std::uint8_t, int button)
{
    if (button == ToolButtonRight) {
        if (window)
            window->ShowContextMenu(client, false);
        return;
    }
    if (button != ToolButtonLeft || !window) {
        EndDrag();
        return;
    }
    ShowStatus(FormatPoint(p));
    LW::Picture* picture = window->GetPicture();
    if (picture && IsCropSessionRunning(picture)) {
        // Must precede UpdateShading: a drag that ended in an invalid quad falls back to the one
        // saved at the press, and the bands have to follow that one.
        frame->RestoreIfInvalid();
        UpdateShading(picture, GetCropRect());
        picture->AddDirtyRect(picture->GetBounds());
    } else if (picture && pressed) {
        band.SetVisible(false);
        // A drag to the left or up leaves the band inverted, so its sides are put in order before
        // the quad is made.
        const GRect b = band.GetRect();
        const GRect r(std::min(b.left, b.right), std::min(b.top, b.bottom), std::max(b.left, b.right),
                      std::max(b.top, b.bottom));
        DeformQuad quad;
        quad.InitFromRect(r);
        // Set before the session is pushed, so GetCropRect already answers with the new rectangle
        // when the session receives this tool.
        frame->SetQuad(quad);
        ToolHost* host = GetToolHost();
        // The frame and the shading show only when the picture took the session: a refused
        // session would leave them with nothing to remove them.
        if (picture->PushModalSession(new LW::CropModalSession(picture, this, host ? host->GetSessionButtonBar() : nullptr))
            && IsCropSessionRunning(picture)) {
            frame->SetVisible(true);
            ShowShading(picture, GetCropRect());
        } else {
            frame->SetVisible(false);
        }
        picture->AddDirtyRect(picture->GetBounds());
    }
    EndDrag();
}

void CropToolMode::DoubleClick(ToolFrame* window, const GPoint&, const GPoint&)
{
    LW::Picture* picture = window ? window->GetPicture() : nullptr;
    if (!IsCropSessionRunning(picture))
        return;
    picture->CloseModalSession(1);
    window->RepaintWholeWindow();
}

bool CropToolMode::KeyDown(ToolFrame* window, const ToolKeyEvent& key)
{
    LW::Picture* picture = window ? window->GetPicture() : nullptr;
    // 13 is Enter and 27 is Esc. Any other key, or either of these without a crop session, is
    // reported as not handled.
    if (!IsCropSessionRunning(picture) || (key.key != 13 && key.key != 27))
        return false;
    picture->CloseModalSession(key.key == 13 ? 1 : 2);
    window->RepaintWholeWindow();
    return true;
}
