// The text tool writes text into the picture. A click on a text object edits it at the clicked
// character, a click elsewhere starts a new text object there. The edit runs in the picture's
// text session: the tool places the caret, selects with the mouse, passes editing keys and typed
// characters to the object, blinks the caret and applies the panel's choices. Ctrl+Enter (or the
// session's Ok) keeps the text as one undo step, Escape (or Cancel) throws the edit away.
#pragma once

#include <memory>

#include "controls/TextStyleTool.h"
#include "document/TextStyle.h"
#include "document/ToolSessions.h"
#include "tools/ToolModeSrv.h"

class GTimer;
class TextToolModeDlg;
namespace LW {
class TextObject;
class TextTag;
}

class TextToolMode : public ToolMode, public LW::TextToolPort, public TextStyleTool {
public:
    static constexpr int kCaretInterval = 800;

    TextToolMode();
    ~TextToolMode() override;

    ToolModeID GetID() const override { return ToolText; }
    std::uint8_t GetGroup() const override { return ToolGroupView; }
    GString GetName() const override { return GString("Text"); }
    ToolParamsDlg* GetParamsDlg() const override;
    TextToolModeDlg* GetPanel() const { return panel.get(); }
    // While editing the space bar types a blank.
    bool AllowsSpaceHand() const override { return !IsEditing(); }

    void MouseDown(ToolFrame* frame, const GPoint& client, const GPoint& picture, std::uint8_t shift,
                   int button) override;
    void MouseMove(ToolFrame* frame, const GPoint& client, const GPoint& picture, std::uint8_t shift) override;
    void MouseUp(ToolFrame* frame, const GPoint& client, const GPoint& picture, std::uint8_t shift,
                 int button) override;
    bool KeyDown(ToolFrame* frame, const ToolKeyEvent& key) override;
    // A typed character (Windows-1252 code); control characters are left to KeyDown.
    void KeyPress(ToolFrame* frame, char key) override;
    // Closes the style dialog; a running edit stays.
    void Deactivate(ToolFrame* frame) override;

    // The panel's operations on the text being edited (nothing without one).
    void SetAlignment(std::uint8_t alignment);
    void SetSelectionAttrib(int id, int value);
    void SetSelectionStringAttrib(int id, const GString& value);
    // Also stored for the next text.
    void SetColor(int rgb);

    // The style of new text, edited in place by the panel and the style dialog.
    LW::TextStyle& GetTextStyle() override { return style; }
    void ApplyStyle() override;

    // The end of the edit, called by the text session: accepted, the step to record (adding the
    // new object, or changing the characters of an existing one); cancelled, the edit undone and
    // null.
    LW::PictureAction* FinishEditing(bool ok) override;

    // Stops the caret timer while a selection stands, else starts it; shows the caret at once.
    void RestartCaret();
    // One caret tick: shows or hides the caret and flips the phase.
    void BlinkCaret();

    LW::TextObject* GetEditedText() const { return edited; }
    bool IsNewObject() const { return newObject; }
    GTimer* GetCaretTimer() const { return caretTimer.get(); }
    bool GetCaretPhase() const { return caretPhase; }

private:
    void OnCaretTimer(GTimer*);
    void InvalidateWindow();
    // The panel shows the attributes of the selection or the caret position.
    void ShowSelectionAttributes();

    std::unique_ptr<TextToolModeDlg> panel;
    LW::TextStyle style;
    LW::TextObject* edited = nullptr;
    bool newObject = false;
    LW::TextTag* tagBackup = nullptr;
    ToolFrame* window = nullptr;
    LW::Picture* picture = nullptr;
    std::unique_ptr<GTimer> caretTimer;
    bool caretPhase = true;
};
