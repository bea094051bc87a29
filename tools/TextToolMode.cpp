/*
 * Edits text objects directly in the picture. A left press outside an edit pushes a text session,
 * then picks the text under the pointer or inserts an empty one; later presses, drags and keys go
 * to that text until the session closes. FinishEditing then turns the result into an undo action
 * or takes the changes back, and resets window, picture, edited and tagBackup, which together
 * describe the running edit. The panel's setters act on the edited text, and a timer blinks the
 * caret through the picture's shape list.
 */
#include "tools/TextToolMode.h"

#include "document/ActnLayerList.h"
#include "document/Picture.h"
#include "document/TextObject.h"
#include "document/TextTag.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GTimer.h"
#include "libs/GCL/GWindows1252.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WinUser.h"
#include "tools/TextToolModeDlg.h"
#include "tools/ToolFrame.h"
#include "tools/ToolHost.h"

namespace {

constexpr GMouseCursorIcon kTextCursorBeam = -6;
constexpr std::uint8_t kTextShiftCtrl = 4;
constexpr std::uint8_t kTextShiftLeft = 8;
constexpr int kTextKeyRightAlt = 165;
constexpr std::uint8_t kTextObjectKind = 100;

// Keys that KeyDown passes to the text's HandleKey. Enter is here for the plain key; Ctrl+Enter is
// caught earlier and closes the edit.
bool IsTextEditingKey(int key)
{
    switch (key) {
    case 8:   // Backspace
    case 13:  // Enter
    case 35:  // End
    case 36:  // Home
    case 37:  // Left
    case 38:  // Up
    case 39:  // Right
    case 40:  // Down
    case 45:  // Insert
    case 46:  // Delete
        return true;
    default:
        return false;
    }
}

} // namespace

TextToolMode::TextToolMode()
    : caretTimer(std::make_unique<GTimer>(new GFunctor1_void<TextToolMode, GTimer*>(this, &TextToolMode::OnCaretTimer),
                                          kCaretInterval))
{
    // The style handed to each new text and, through ApplyStyle, to the edited one. Shadow and
    // bevel start switched off, but their other values are already filled in.
    style.alignment = 2;
    style.textColor = 13704501;
    style.shadowOn = 0;
    style.shadowDistance = 10;
    style.shadowDirection = 135;
    style.shadowTransparency = 25;
    style.shadowColor = 0;
    style.shadowSoftness = 8;
    style.bevelOn = 0;
    style.bevelProfile = 0;
    style.bevelDirection = 0;
    style.bevelWidth = 4;
    style.bevelInclination = 15;
    style.bevelDepth = 60;
    style.bevelGloss = 100;
    style.bevelMetal = 0;

    auto made = std::make_unique<TextToolModeDlg>(nullptr, this);
    panel = std::move(made);
    // Stands in as an empty font list when there is no Screen object, so the default font can
    // still be asked for.
    TStringList none;
    panel->SetFontName(TextToolModeDlg::DefaultFontName(Screen ? *Screen->Fonts() : static_cast<TStrings&>(none)));
    panel->SetFontSize(36);
    panel->SetBold(false);
    panel->SetItalic(false);
    panel->SetUnderline(false);
    panel->SetStrikeout(false);
    panel->SetColor(style.textColor);
}

TextToolMode::~TextToolMode()
{
    // An edit still running is dropped while the tool exists: its session ends by calling back.
    // (A picture that went first has ended it already, and its pointer is null then.)
    if (picture && edited) {
        // Closes the top session only if it is a text session; another kind on top is left alone.
        const LW::ModalSession* top = picture->GetTopModalSession();
        if (top && top->GetKind() == LW::SessionKind::TextTool)
            picture->CloseModalSession(2);
    }
    caretTimer->Stop();
    // Null after a finished edit, because FinishEditing frees and clears the backup itself.
    LW::TextTag::DeleteChain(tagBackup);
    tagBackup = nullptr;
    panel.reset();
}

ToolParamsDlg* TextToolMode::GetParamsDlg() const
{
    return panel.get();
}

void TextToolMode::InvalidateWindow()
{
    if (window)
        window->InvalidateClient();
}

void TextToolMode::MouseDown(ToolFrame* frame, const GPoint&, const GPoint& p, std::uint8_t, int button)
{
    if (button != ToolButtonLeft || !frame)
        return;
    // While an edit runs, a press never starts another one: it moves the caret and begins a
    // selection, or is ignored in another picture's window.
    if (IsEditing()) {
        // Presses act within the edited text only.
        if (!edited || frame->GetPicture() != picture)
            return;
        edited->PlaceCaretAt(p);
        edited->StartSelecting();
        RestartCaret();
        return;
    }
    LW::Picture* target = frame->GetPicture();
    if (!target)
        return;
    // Window and picture are set, and editing begun, before the push, so the session finds the
    // tool ready. A refused push undoes all three.
    window = frame;
    picture = target;
    BeginEditing();
    ToolHost* host = GetToolHost();
    auto* session = new LW::TextToolModalSession(target, this, host ? host->GetSessionButtonBar() : nullptr);
    if (!target->PushModalSession(session)) {
        EndEditing();
        window = nullptr;
        picture = nullptr;
        return;
    }
    frame->SetShowSelection(false);
    // ObjectAt finds an object by its pixels; a text found this way needs no search by box.
    LW::Layer* hit = target->ObjectAt(p);
    // A text is hit anywhere in its box, between its letters too (where its pixels are clear): the
    // topmost text whose box holds the point, unless an object with a pixel there lies over it.
    if (!hit || hit->GetKind() != kTextObjectKind)
        for (LW::Layer* layer : target->GetObjectsAt(p)) {
            // The list runs from the top down, so reaching the hit object means that everything
            // after it lies beneath. A text box above a shape is chosen, while one below it is
            // not, and the press then starts a new text. With no hit the whole list is searched.
            if (layer == hit)
                break;
            if (layer->GetKind() == kTextObjectKind && layer != target->GetBackground()) {
                hit = layer;
                break;
            }
        }
    auto* text = hit && hit->GetKind() == kTextObjectKind ? dynamic_cast<LW::TextObject*>(hit) : nullptr;
    if (text) {
        edited = text;
        newObject = false;
        edited->PlaceCaretAt(p);
        edited->StartSelecting();
        // The tags as they were before the edit: the "before" state of the change action, and what
        // a cancelled edit puts back.
        tagBackup = LW::TextTag::CloneChain(edited->GetFirstTag());
    } else {
        LW::TextObject* made = nullptr;
        try {
            // A new text starts empty at the pressed point, with the panel's font and the tool's
            // current style.
            made = new LW::TextObject(&style, GString(), panel->GetFontName(), panel->GetFontSize(), p, target);
        } catch (...) {
            made = nullptr;
        }
        // Covers a failed construction as well as a refused insertion; delete accepts the null
        // pointer of the first case. edited is still null here, so closing the session finds no
        // text to record or remove.
        if (!made || !target->InsertLayer(made, -1)) {
            delete made;
            if (target->GetTopModalSession() == session)
                target->CloseModalSession(2);
            return;
        }
        // The index is looked up after the insertion instead of being assumed.
        target->SetActiveIndex(target->IndexOf(made));
        edited = made;
        // Decides in FinishEditing between an add and a change action, and on cancel between
        // removing the text and restoring its tags.
        newObject = true;
    }
    RestartCaret();
    InvalidateWindow();
}

void TextToolMode::MouseMove(ToolFrame* frame, const GPoint&, const GPoint& p, std::uint8_t shift)
{
    if (IsEditing() && edited && (shift & kTextShiftLeft) && frame && frame->GetPicture() == picture) {
        // The caret is restarted only when PlaceCaretAt reports a change, which spares a full
        // redraw for each small mouse move.
        if (edited->PlaceCaretAt(p))
            RestartCaret();
    }
    if (frame)
        frame->SetMouseCursor(kTextCursorBeam);
    ShowStatus(FormatPoint(p));
}

void TextToolMode::MouseUp(ToolFrame* frame, const GPoint& client, const GPoint&, std::uint8_t, int button)
{
    if (button == ToolButtonRight) {
        if (frame)
            frame->ShowContextMenu(client, false);
        return;
    }
    if (button != ToolButtonLeft || !IsEditing() || !edited)
        return;
    // Ends what StartSelecting began at the press; the panel is then set to the attributes at the
    // new caret or selection.
    edited->StopSelecting();
    RestartCaret();
    ShowSelectionAttributes();
}

// Needs an edited text, which its caller checks. Where the text gives no value, the panel gets an
// empty font name, size -1 or an unset flag, so that nothing from an earlier selection stays on
// show.
void TextToolMode::ShowSelectionAttributes()
{
    GString font;
    if (!edited->GetStringAttribute(LW::taFontName, font))
        font = GString();
    int size = 0;
    if (!edited->GetIntAttribute(LW::taFontSize, size))
        size = -1;
    const auto flag = [this](LW::TextAttribId id) {
        int value = 0;
        return edited->GetIntAttribute(id, value) && value != 0;
    };
    panel->SetFontName(font);
    panel->SetFontSize(size);
    panel->SetBold(flag(LW::taBold));
    panel->SetItalic(flag(LW::taItalic));
    panel->SetUnderline(flag(LW::taUnderline));
    panel->SetStrikeout(flag(LW::taStrikeOut));
}

bool TextToolMode::KeyDown(ToolFrame*, const ToolKeyEvent& key)
{
    if (!IsEditing() || !edited || !picture)
        return false;
    const bool ctrl = (key.shift & kTextShiftCtrl) != 0;
    const bool ours = picture->GetTopModalSession() && picture->GetTopModalSession()->GetKind() == LW::SessionKind::TextTool;
    // Tested before the editing keys, which also contain Enter: with Ctrl it accepts the edit,
    // without Ctrl it goes to the text. The key counts as handled even if another session is on
    // top and nothing closes.
    if (key.key == 13 && ctrl) {
        if (ours)
            picture->CloseModalSession(1);
        return true;
    }
    if (key.key == 27) {
        // Mode 2 drops the edit, where Ctrl+Enter passes 1 to keep it. The method returns straight
        // after closing because the end of the session clears edited and picture.
        if (ours)
            picture->CloseModalSession(2);
        return true;
    }
    if (IsTextEditingKey(key.key)) {
        edited->HandleKey(static_cast<unsigned short>(key.key), key.shift);
        RestartCaret();
        InvalidateWindow();
        return true;
    }
    // Ctrl with another key is taken, unless the right Alt key makes it AltGr.
    return ctrl && GetKeyState(kTextKeyRightAlt) >= 0;
}

void TextToolMode::KeyPress(ToolFrame*, char key)
{
    // Enter, Backspace, Escape, Tab and Ctrl+letter act through KeyDown only; no control
    // character reaches the text.
    const char32_t code = Windows1252ToUnicode(static_cast<unsigned char>(key));
    if (!IsEditing() || !edited || code < 32 || (code >= 0x7F && code <= 0x9F))
        return;
    // The test above looks at the code point, not the byte: byte 0x80 is the euro sign, U+20AC,
    // and passes, while 0x7F is refused. The character enters the text as UTF-8.
    edited->InsertChar(Windows1252ToUtf8(&key, 1));
    RestartCaret();
    InvalidateWindow();
}

void TextToolMode::Deactivate(ToolFrame*)
{
    // Only the dialog closes; a running edit keeps its session and its text.
    if (panel)
        panel->CloseTextDialog();
}

void TextToolMode::SetAlignment(std::uint8_t alignment)
{
    if (!edited)
        return;
    edited->SetAlignment(alignment);
    InvalidateWindow();
}

void TextToolMode::SetSelectionAttrib(int id, int value)
{
    if (!edited)
        return;
    // The id is cast without a check, so callers must pass a valid LW::TextAttribId value.
    edited->SetIntAttribute(static_cast<LW::TextAttribId>(id), value);
    InvalidateWindow();
}

void TextToolMode::SetSelectionStringAttrib(int id, const GString& value)
{
    if (!edited)
        return;
    edited->SetStringAttribute(static_cast<LW::TextAttribId>(id), value);
    InvalidateWindow();
}

void TextToolMode::SetColor(int rgb)
{
    // Stored even when no text is being edited, so the next new text takes the colour.
    style.textColor = rgb;
    ApplyStyle();
}

void TextToolMode::ApplyStyle()
{
    if (!edited)
        return;
    // Hands over the whole style and not just the field that changed.
    edited->SetStyle(&style);
    InvalidateWindow();
}

// Returns the undo action for an accepted edit and null for a dropped one. The order matters: the
// caret goes first, the text is dealt with next, and the pointers are cleared last because the
// steps before use them.
LW::PictureAction* TextToolMode::FinishEditing(bool ok)
{
    caretTimer->Stop();
    EndEditing();
    // Counterpart of the SetShowSelection(false) at the start of the edit.
    if (window)
        window->SetShowSelection(true);
    // The list may hold the text's own shapes, put there by BlinkCaret, so it is emptied before
    // the text can be removed.
    if (picture)
        picture->GetShapeRectVectors().clear();
    LW::PictureAction* action = nullptr;
    if (edited && picture) {
        if (ok && newObject) {
            // Passes false because the action created next still needs the object; the cancel path
            // passes true and does not use it again.
            picture->RemoveLayerDirect(edited, false);
            action = new LW::ActnAddTextLayer(picture, edited);
        } else if (ok) {
            // The step is recorded by the session below the text session, which takes it as its
            // result; recorded here it would land in the text session's own list and die with it.
            action = new LW::ActnChangeTextLayer(picture, picture->IndexOf(edited), tagBackup, edited->GetFirstTag());
        } else {
            if (newObject) {
                picture->RemoveLayerDirect(edited, true);
            } else if (tagBackup) {
                try {
                    edited->SetTags(tagBackup);
                } catch (...) {
                    // Out of memory: the text keeps the edited characters.
                }
            }
            // Has to run before window is cleared below, or it would do nothing.
            InvalidateWindow();
        }
    }
    // Freed on all paths, so neither the action nor the text may rely on this chain afterwards.
    LW::TextTag::DeleteChain(tagBackup);
    tagBackup = nullptr;
    edited = nullptr;
    newObject = false;
    window = nullptr;
    picture = nullptr;
    return action;
}

void TextToolMode::RestartCaret()
{
    if (!edited)
        return;
    // With an anchor set the timer stops, and the shapes drawn below stay on steadily instead of
    // blinking.
    if (edited->GetAnchor())
        caretTimer->Stop();
    else
        caretTimer->Start();
    // Setting the phase first makes the caret visible at once after each key or click, whatever
    // point the blinking had reached.
    caretPhase = true;
    BlinkCaret();
}

void TextToolMode::BlinkCaret()
{
    if (!edited || !picture)
        return;
    auto& carets = picture->GetShapeRectVectors();
    // The list is rebuilt each time: with the phase true the shapes are added and the phase turns
    // false, so the next tick leaves the list empty and hides the caret.
    carets.clear();
    if (caretPhase && edited->GetShapes())
        carets.push_back(edited->GetShapes());
    // The whole picture is marked, which also erases the caret at its previous place.
    picture->AddDirtyRect(picture->GetBounds());
    if (window)
        window->Refresh();
    caretPhase = !caretPhase;
}

void TextToolMode::OnCaretTimer(GTimer*)
{
    BlinkCaret();
}
