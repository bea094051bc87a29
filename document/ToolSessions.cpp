/*
 * Runs the text and crop tools as modal sessions: Begin puts up the confirm and cancel buttons,
 * and Finish takes them down and turns the tool's result into an action. Applied is the common
 * last step, which hands back an action only when it was both initialised and carried out.
 */
#include "document/ToolSessions.h"

#include "document/ActnPicture.h"
#include "document/Picture.h"
#include "libs/GCL/GResource.h"

#include <memory>

namespace LW {

bool ToolModalSession::IsDisabled(ControlID id) const
{
    // Lists the ids that stay usable; an id not named here is disabled.
    const bool left = id == 32 || id == 33 || id == 57 || (id >= 98 && id <= 103) || id == 125;
    return !left;
}

PictureAction* ToolModalSession::Applied(PictureAction* action)
{
    // Ownership is taken at once, so an action that fails Init or Toggle is deleted on return.
    // Init has to succeed before Toggle is tried.
    std::unique_ptr<PictureAction> owned(action);
    if (!owned || !owned->Init() || !owned->Toggle())
        return nullptr;
    return owned.release();
}

TextToolModalSession::TextToolModalSession(Picture* picture, TextToolPort* tool, SessionButtonBar* buttons)
    : ToolModalSession(picture, GString()), tool(tool), buttons(buttons)
{
}

bool TextToolModalSession::Begin()
{
    if (buttons)
        buttons->ShowSessionButtons(LoadGStr(TextConfirmStringId), LoadGStr(TextCancelStringId));
    return true;
}

GString TextToolModalSession::GetCaption() const
{
    return LoadGStr(TextCaptionStringId);
}

PictureAction* TextToolModalSession::Finish(bool accept, bool)
{
    if (buttons)
        buttons->HideSessionButtons();
    if (!tool)
        return nullptr;
    // Editing ends on cancel as well; the action that comes back is then deleted by the
    // unique_ptr.
    std::unique_ptr<PictureAction> action(tool->FinishEditing(accept));
    return accept ? Applied(action.release()) : nullptr;
}

bool TextToolModalSession::IsDisabled(ControlID id) const
{
    // The base leaves 125 usable; during text editing it is disabled.
    return id == 124 || id == 125 || ToolModalSession::IsDisabled(id);
}

CropModalSession::CropModalSession(Picture* picture, CropToolPort* tool, SessionButtonBar* buttons)
    : ToolModalSession(picture, GString()), tool(tool), buttons(buttons)
{
}

bool CropModalSession::Begin()
{
    if (buttons)
        buttons->ShowSessionButtons(LoadGStr(CropConfirmStringId), LoadGStr(CropCancelStringId));
    return true;
}

GString CropModalSession::GetCaption() const
{
    return LoadGStr(CropCaptionStringId);
}

GString CropModalSession::GetName() const
{
    return LoadGStr(CropQuestionStringId);
}

PictureAction* CropModalSession::Finish(bool accept, bool)
{
    if (buttons)
        buttons->HideSessionButtons();
    if (!tool)
        return nullptr;
    // The overlays go before accept is looked at, so cancelling removes them too.
    tool->RemoveOverlays();
    if (!accept)
        return nullptr;
    // Keeps the part inside the picture: a rectangle from -10 to 50 across a picture 100 wide is
    // cut to 0 to 50.
    const GRect r = GRect::Intersect(tool->GetCropRect(), picture->GetBounds());
    if (r.IsEmpty())
        return nullptr;
    return Applied(new ActnCropPicture(picture, r));
}

} // namespace LW
