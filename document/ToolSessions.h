// Modal sessions that tools open on a picture: the tool-session base (kind 12), the text session
// (kind 8) and the crop session (kind 11). A tool session leaves only the View menu, the zoom and
// tool-parameter bars, the exit command and the undo and redo buttons to the user. The tools and
// the tool-parameter toolbar live above the document; the sessions reach them through the small
// interfaces below.
#pragma once

#include "document/ModalSession.h"
#include "libs/GCL/GRect.h"

namespace LW {

// The confirm and cancel buttons of the tool-parameter toolbar.
class SessionButtonBar {
public:
    virtual ~SessionButtonBar() = default;
    virtual void ShowSessionButtons(const GString& confirm, const GString& cancel) = 0;
    virtual void HideSessionButtons() = 0;
};

// What the text session asks of the text tool.
class TextToolPort {
public:
    virtual ~TextToolPort() = default;
    // Ends the editing, accepted (ok) or cancelled; the action it produced (adding a text layer
    // or changing one), not yet initialised, or null. The caller owns it.
    virtual PictureAction* FinishEditing(bool ok) = 0;
};

// What the crop session asks of the crop tool.
class CropToolPort {
public:
    virtual ~CropToolPort() = default;
    virtual void RemoveOverlays() = 0;
    virtual GRect GetCropRect() const = 0;
};

// String-table entries of the sessions' texts.
constexpr int CropCaptionStringId = 49300;
constexpr int TextCaptionStringId = 50365;
constexpr int TextConfirmStringId = 50350;
constexpr int TextCancelStringId = 50352;
constexpr int CropConfirmStringId = 50387;
constexpr int CropCancelStringId = 50386;
constexpr int CropQuestionStringId = 50388;

class ToolModalSession : public ModalSession {
public:
    ToolModalSession(Picture* picture, const GString& name) : ModalSession(picture), name(name) {}
    SessionKind GetKind() const override { return SessionKind::Tool; }
    bool Begin() override { return true; }
    void End() override {}
    GString GetCaption() const override { return name; }
    PictureAction* Finish(bool, bool) override { return nullptr; }
    // Every control but the zoom and tool-parameter bars, the exit command, the View menu and
    // the undo and redo buttons.
    bool IsDisabled(ControlID id) const override;

protected:
    // Inits and applies the action; null (the action deleted) when either fails.
    static PictureAction* Applied(PictureAction* action);

private:
    GString name;
};

class TextToolModalSession : public ToolModalSession {
public:
    // Neither port is owned; the bar may be null.
    TextToolModalSession(Picture* picture, TextToolPort* tool, SessionButtonBar* buttons);
    SessionKind GetKind() const override { return SessionKind::TextTool; }
    bool Begin() override;
    GString GetCaption() const override;
    // The tool always ends its editing; accepted, its action comes back initialised and applied,
    // cancelled, it is dropped.
    PictureAction* Finish(bool accept, bool undoOn) override;
    SessionCloseMode GetCloseMode() const override { return SessionCloseMode::Accept; }
    bool IsDisabled(ControlID id) const override;

private:
    TextToolPort* tool;
    SessionButtonBar* buttons;
};

class CropModalSession : public ToolModalSession {
public:
    // Neither port is owned; the bar may be null.
    CropModalSession(Picture* picture, CropToolPort* tool, SessionButtonBar* buttons);
    SessionKind GetKind() const override { return SessionKind::Crop; }
    bool Begin() override;
    GString GetCaption() const override;
    GString GetName() const override;
    // Accepted: the crop rectangle within the picture, cropped by a recorded action; none when
    // that rectangle is empty.
    PictureAction* Finish(bool accept, bool undoOn) override;
    // The tool is going away: the session asks nothing more of it (it then crops nothing).
    void DetachTool() { tool = nullptr; }

private:
    CropToolPort* tool;
    SessionButtonBar* buttons;
};

} // namespace LW
