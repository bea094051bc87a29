/*
 * Answers, for one control id at a time, whether a session disables, hides or shows it, and
 * switches the main window into full screen and back. The default session derives its answers from
 * the frame's current picture state and from visibility choices stored per control. The tutor
 * rules depend on the id alone. Begin and End of the full-screen session form a pair around one
 * saved window state.
 */
#include "document/Session.h"

namespace LW {

namespace {

bool In(ControlID id, int lo, int hi)
{
    return id >= lo && id <= hi;
}

}  // namespace

bool TutorSession::TutorDisables(ControlID id)
{
    return In(id, 28, 31) || id == 34 || id == 37 || id == 46 || In(id, 50, 56) ||
           In(id, 64, 97) || id == 104 || id == 105 || In(id, 107, 115) || In(id, 117, 119) ||
           id == 121;
}

bool TutorSession::TutorShows(ControlID id)
{
    return id == Ctl::TutorPanel;
}

bool TutorSession::TutorHides(ControlID id)
{
    return id == Ctl::ToolsBar || In(id, 34, 37);
}

bool DefaultSession::IsDisabled(ControlID id) const
{
    // Computed first so that a null frame short-circuits each test below that would otherwise
    // dereference it.
    const bool picture = frame != nullptr && frame->HasPictureWindow();
    switch (id) {
    case 0: case 1: case 2: case 5: case 6:
    case 51: case 52: case 53: case 118: case 121:
        return false;
    case 49: case 50:
        return !picture || frame->IsDVDLayoutActive();
    case 63:
        return frame == nullptr || frame->IsLayerClipboardEmpty();
    case 65: case 74: case 87: case 90: case 91: case 92: case 94:
        return !picture || !frame->ActivePictureHasSelection();
    case 76: case 77: case 79: case 81: case 82: case 83: case 84: case 85: case 89:
        return !picture || !frame->ActivePictureHasActiveObject();
    case 78:
        // With an active object, 78 needs three layers and 80 below only two, background included.
        return !picture || !frame->ActivePictureHasActiveObject() ||
               frame->ActivePictureLayerCount() < 3;
    case 80:
        return !picture || frame->ActivePictureLayerCount() < 2;
    default:
        break;
    }
    if (In(id, 9, 27) || In(id, 34, 46) || In(id, 55, 60) || In(id, 106, 116) ||
        In(id, 123, 127))
        return false;
    // Ids named nowhere above, such as 61, just need a picture window.
    return !picture;
}

bool DefaultSession::IsHidden(ControlID id) const
{
    // A stored user choice outranks the defaults below, even for the panels that start hidden.
    const auto it = visibility.find(id);
    if (it != visibility.end())
        return !it->second;
    if (id == Ctl::EffectParamPanel || id == Ctl::TutorPanel)
        return true;
    if (id == Ctl::EffectBrowserWindow)
        return frame == nullptr || !frame->HasPictureWindow();
    return false;
}

bool FullScreenSession::Begin()
{
    if (frame != nullptr) {
        // The state has to be read before the switch, since End restores exactly this value after
        // leaving full screen.
        savedState = frame->GetWindowState();
        frame->SetFullScreen(true);
    }
    // Succeeds without a frame too, so the session can still be pushed.
    return true;
}

void FullScreenSession::End()
{
    if (frame != nullptr) {
        frame->SetFullScreen(false);
        frame->SetWindowState(savedState);
    }
}

}  // namespace LW
