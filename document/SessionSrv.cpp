/*
 * Keeps the stack of sessions and merges their answers about a control into one. Push and Add put
 * a session on top, Pop and Remove take one off from any depth, and each such change makes the
 * frame sync its menus and toolbars. A second list records the pushed sessions, and it alone
 * decides what gets deleted. Queries start from the bottom session and let those above it
 * overrule.
 */
#include "document/SessionSrv.h"

#include <algorithm>

namespace LW {

namespace {

bool EraseFirst(SessionVector& v, const Session* s)
{
    const auto it = std::find(v.begin(), v.end(), s);
    if (it == v.end())
        return false;
    v.erase(it);
    return true;
}

}  // namespace

SessionSrv::~SessionSrv()
{
    // Topmost first; only what this service pushed is deleted, each once.
    while (!sessions.empty()) {
        Session* s = sessions.back();
        sessions.pop_back();
        // Unlike Pop, this deletes without calling End and without syncing the frame.
        if (EraseFirst(owned, s))
            delete s;
    }
    defaultSession = nullptr;
}

bool SessionSrv::Owns(const Session* s) const
{
    return std::find(owned.begin(), owned.end(), s) != owned.end();
}

bool SessionSrv::Push(Session* session)
{
    if (session == nullptr)
        return false;
    // A session already on the stack would be deleted twice.
    if (std::find(sessions.begin(), sessions.end(), session) != sessions.end())
        return false;
    // Begin runs before the session is listed, so a refusal leaves both lists and the ownership as
    // they were.
    if (!session->Begin())
        return false;
    sessions.push_back(session);
    owned.push_back(session);
    if (session->GetKind() == SessionKind::Default)
        defaultSession = session;
    Sync();
    return true;
}

bool SessionSrv::Pop(Session* session)
{
    if (session == nullptr || !Owns(session))
        return false;
    // End runs while the session is still listed; the sync comes after its removal, so the frame
    // never queries a session that is gone.
    session->End();
    EraseFirst(sessions, session);
    EraseFirst(owned, session);
    if (session == defaultSession)
        defaultSession = nullptr;
    Sync();
    delete session;
    return true;
}

void SessionSrv::Add(Session* session)
{
    if (session == nullptr)
        return;
    sessions.push_back(session);
    Sync();
}

void SessionSrv::Remove(Session* session)
{
    if (session == nullptr || !EraseFirst(sessions, session))
        return;
    // The caller takes the session back.
    EraseFirst(owned, session);
    if (session == defaultSession)
        defaultSession = nullptr;
    Sync();
}

Session* SessionSrv::FindByKind(SessionKind kind) const
{
    for (Session* s : sessions)
        if (s->GetKind() == kind)
            return s;
    return nullptr;
}

bool SessionSrv::IsEnabled(ControlID id) const
{
    if (sessions.empty())
        return false;
    // A disabling session above the bottom is final, while one enabling session suffices to lift
    // the bottom's refusal. Disabled at the bottom, enabled by the second and disabled by the
    // third gives false.
    bool result = !sessions.front()->IsDisabled(id);
    for (std::size_t i = 1; i < sessions.size(); ++i) {
        if (sessions[i]->IsDisabled(id))
            return false;
        result = result || sessions[i]->IsEnabled(id);
    }
    return result;
}

bool SessionSrv::IsVisible(ControlID id) const
{
    if (sessions.empty())
        return false;
    // Same scheme as IsEnabled: a panel hidden by the bottom session appears once a session above
    // shows it and none above hides it.
    bool result = !sessions.front()->IsHidden(id);
    for (std::size_t i = 1; i < sessions.size(); ++i) {
        if (sessions[i]->IsHidden(id))
            return false;
        result = result || sessions[i]->IsShown(id);
    }
    return result;
}

void SessionSrv::Sync()
{
    if (frame != nullptr)
        frame->SyncWithFrame();
}

}  // namespace LW
