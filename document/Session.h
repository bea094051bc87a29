// LW::Session: a mode of the main window (the default mode at the bottom of the session stack,
// full screen, the tutor menu and the modal sessions of the active picture above it). Each
// session answers, for one control, whether it disables or actively enables it and whether it
// hides or actively shows it; LW::SessionSrv composes the answers over the stack.
#pragma once

#include <cstdint>

#include "document/ControlID.h"
#include "libs/GCL/GMap.h"

namespace LW {

// What the sessions need to know of the main window and to do to it. The main window installs
// its implementation in the session service; tests install fakes.
class SessionFrame {
public:
    virtual ~SessionFrame() = default;

    // Main-window state read by the default session's rules.
    virtual bool HasPictureWindow() const = 0;       // an active picture window exists
    virtual bool IsDVDLayoutActive() const = 0;      // the active picture is a DVD layout
    virtual bool IsLayerClipboardEmpty() const = 0;  // the layer clipboard holds no picture
    virtual bool ActivePictureHasSelection() const = 0;
    virtual bool ActivePictureHasActiveObject() const = 0;
    virtual int ActivePictureLayerCount() const = 0;  // background included; 0 without picture

    // Brings menus and toolbars in line with the sessions.
    virtual void SyncWithFrame() = 0;

    // Window state of the main window: 0 normal, 1 maximized, 2 minimized.
    virtual int GetWindowState() const = 0;
    virtual void SetWindowState(int state) = 0;
    virtual void SetFullScreen(bool on) = 0;
};

class Session {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    virtual ~Session() = default;

    virtual bool IsModal() const { return false; }
    virtual SessionKind GetKind() const = 0;
    virtual bool Begin() = 0;
    virtual void End() = 0;
    // The session actively enables the control.
    virtual bool IsEnabled(ControlID) const { return false; }
    // The session disables the control.
    virtual bool IsDisabled(ControlID) const { return false; }
    // The session actively shows the control.
    virtual bool IsShown(ControlID) const { return false; }
    // The session hides the control.
    virtual bool IsHidden(ControlID) const { return false; }
};

// The control rules shared by the tutor menu and the tutor page sessions.
class TutorSession {
public:
    virtual ~TutorSession() = default;
    static bool TutorDisables(ControlID id);
    static bool TutorShows(ControlID id);
    static bool TutorHides(ControlID id);
};

using ControlVisibilityMap = GMap<ControlID, bool>;

// The bottom session of the main window (kind 0). Its rules read the main window's state through
// the frame (null frame: no picture window, empty clipboard).
class DefaultSession : public Session {
public:
    explicit DefaultSession(const SessionFrame* frame = nullptr) : frame(frame) {}

    SessionKind GetKind() const override { return SessionKind::Default; }
    bool Begin() override { return true; }
    void End() override {}
    bool IsDisabled(ControlID id) const override;
    bool IsHidden(ControlID id) const override;

    // Stores whether the user shows or hides the control.
    void SetVisible(ControlID id, bool visible) { visibility[id] = visible; }
    const ControlVisibilityMap& GetVisibilityMap() const { return visibility; }

private:
    const SessionFrame* frame;
    ControlVisibilityMap visibility;
};

// Full screen (kind 2): switches the main window to full screen and back, hides the status bar.
class FullScreenSession : public Session {
public:
    explicit FullScreenSession(SessionFrame* frame) : frame(frame) {}

    SessionKind GetKind() const override { return SessionKind::FullScreen; }
    bool Begin() override;
    void End() override;
    bool IsHidden(ControlID id) const override { return id == Ctl::StatusBar; }

private:
    SessionFrame* frame;
    int savedState = 0;
};

// The tutor menu (kind 3): the tutor rules.
class TutorMenuSession : public Session, public TutorSession {
public:
    SessionKind GetKind() const override { return SessionKind::TutorMenu; }
    bool Begin() override { return true; }
    void End() override {}
    bool IsDisabled(ControlID id) const override { return TutorDisables(id); }
    bool IsShown(ControlID id) const override { return TutorShows(id); }
    bool IsHidden(ControlID id) const override { return TutorHides(id); }
};

}  // namespace LW
