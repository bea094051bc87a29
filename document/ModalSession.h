// LW::ModalSession: a session that belongs to one picture and collects that picture's undo
// history while it lasts (the picture's history works on the topmost modal session's pair of
// lists). Closing it accepted yields one result action recorded on the session below.
#pragma once

#include <cstdint>

#include "document/Action.h"
#include "document/Session.h"
#include "libs/GCL/GString.h"

namespace LW {

class Picture;

// How the main window closes a session it must get rid of.
enum class SessionCloseMode : std::uint8_t { Ask = 0, Accept = 1, Cancel = 2 };

class ModalSession : public Session {
public:
    explicit ModalSession(Picture* picture) : picture(picture) {}

    bool IsModal() const override { return true; }

    // The session's display name.
    virtual GString GetCaption() const = 0;
    // Ends the session's work; returns the action to be recorded on the session below, already
    // initialised and applied, or null. The caller owns the result.
    virtual PictureAction* Finish(bool accept, bool undoOn) = 0;
    // Whether a step recorded while the session ran outlives a cancel of the session: such steps
    // move onto the session below, in their order, instead of going with the session. None do
    // by default.
    virtual bool KeepsOnCancel(const PictureAction& /*action*/) const { return false; }
    // The question closing without an explicit choice asks first; empty: no question.
    virtual GString GetName() const { return GString(); }
    virtual SessionCloseMode GetCloseMode() const { return SessionCloseMode::Cancel; }

    PictureActionVector& GetUndoList() { return undoList; }
    PictureActionVector& GetRedoList() { return redoList; }
    const PictureActionVector& GetUndoList() const { return undoList; }
    const PictureActionVector& GetRedoList() const { return redoList; }

    // The picture's size when the session was pushed (0 x 0 until recorded).
    void SetPushedSize(std::int32_t width, std::int32_t height)
    {
        pushedWidth = width;
        pushedHeight = height;
    }
    std::int32_t GetPushedWidth() const { return pushedWidth; }
    std::int32_t GetPushedHeight() const { return pushedHeight; }

    Picture* GetPicture() const { return picture; }

protected:
    PictureActionVector undoList;
    PictureActionVector redoList;
    std::int32_t pushedWidth = 0;
    std::int32_t pushedHeight = 0;
    Picture* picture;  // not owned
};

// The bottom modal session every picture creates for itself (kind 4): no result, no caption, no
// command rules.
class DefaultModalSession : public ModalSession {
public:
    explicit DefaultModalSession(Picture* picture) : ModalSession(picture) {}

    SessionKind GetKind() const override { return SessionKind::DefaultModal; }
    bool Begin() override { return true; }
    void End() override {}
    GString GetCaption() const override { return GString(); }
    PictureAction* Finish(bool, bool) override { return nullptr; }
};

}  // namespace LW
