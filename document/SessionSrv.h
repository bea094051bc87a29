// LW::SessionSrv: the stack of sessions of the main window (bottom first) and the composition of
// their answers about controls. The service owns the sessions it pushed (Push); sessions added
// with Add belong to their picture and are only listed.
#pragma once

#include "document/Session.h"
#include "libs/GCL/GVector.h"

namespace LW {

using SessionVector = GVector<Session*>;

class SessionSrv {
public:
    explicit SessionSrv(SessionFrame* frame = nullptr) : frame(frame) {}
    SessionSrv(const SessionSrv&) = delete;
    SessionSrv& operator=(const SessionSrv&) = delete;
    // Deletes the sessions still on the stack that the service pushed; added sessions are left
    // to their owners.
    ~SessionSrv();

    void SetFrame(SessionFrame* f) { frame = f; }
    SessionFrame* GetFrame() const { return frame; }

    // Begins the session and puts it on top; the service owns it from then on. False for null or
    // when Begin fails (the caller keeps the session then). A session of kind 0 becomes the
    // default session.
    bool Push(Session* session);
    // Ends, removes and deletes a session the service pushed. False (and nothing touched) for
    // null and for a session that is not on the stack or was added rather than pushed.
    bool Pop(Session* session);
    // Puts an already begun session on top without taking it over.
    void Add(Session* session);
    // Takes the session off the stack without deleting it; nothing when absent.
    void Remove(Session* session);

    // The lowest session of the kind, or null.
    Session* FindByKind(SessionKind kind) const;
    bool HasSession(SessionKind kind) const { return FindByKind(kind) != nullptr; }

    // Composed answers; false on an empty stack.
    bool IsEnabled(ControlID id) const;
    bool IsVisible(ControlID id) const;

    Session* GetDefaultSession() const { return defaultSession; }
    const SessionVector& GetSessions() const { return sessions; }
    Session* GetTop() const { return sessions.empty() ? nullptr : sessions.back(); }

private:
    void Sync();
    bool Owns(const Session* s) const;

    SessionFrame* frame;
    SessionVector sessions;
    SessionVector owned;  // the sessions pushed (not added), which the service deletes
    Session* defaultSession = nullptr;
};

}  // namespace LW
