// The text tool's panel: font, size, bold, italic, underline, strikeout, colour, line alignment
// and the button of the text style dialog (shadow and bevel). Each control acts at once on the
// text being edited through the tool; a new text takes the panel's font and size. The panel also
// keeps a linked page (the tutor's title page) in step: the page drives the panel through the
// state record, and the panel reports the tool's style changes back to it.
#pragma once

#include "controls/TutorTextDlgControlsState.h"
#include "tools/ToolParamsDlg.h"

class CtColorChooser;
class TStrings;
class TTextDialog;
class TextToolMode;

// The page the panel reports to.
class TextPanelPage {
public:
    virtual void SetTextStyle(const TutorTextDlgControlsState& state) = 0;

protected:
    ~TextPanelPage() = default;
};

class TextToolModeDlg : public ToolParamsDlg {
public:
    TextToolModeDlg(GcContainer* owner, TextToolMode* tool);
    ~TextToolModeDlg() override;

    // The font box's text.
    GString GetFontName() const;
    // The size box's text as a decimal integer, 36 when it is not one.
    int GetFontSize() const;
    void SetFontName(const GString& name);
    // -1 (mixed sizes) empties the box.
    void SetFontSize(int size);
    // The three style setters report the panel's state to the linked page.
    void SetBold(bool down);
    void SetItalic(bool down);
    void SetUnderline(bool down);
    void SetStrikeout(bool down);
    // The colour chooser's colour, 0xRRGGBB (the panel's own background colour stays
    // GcComponent::SetColor).
    using GcComponent::SetColor;
    void SetColor(int rgb);
    // Deletes the style dialog, when there is one.
    void CloseTextDialog();

    // The linked page's side.
    void SetEditTitleDlg(TextPanelPage* page) { tutorPage = page; }
    GString GetFontItems() const;
    GString GetSizeItems() const;
    void GetControlsState(TutorTextDlgControlsState& state) const;
    // Shows the state and applies it to the tool; nothing goes back to the page.
    void SetControlsState(const TutorTextDlgControlsState& state);

    // The more button's click: creates and shows the style dialog, deletes a visible one, shows a
    // hidden one again.
    void ToggleTextDialog();
    TTextDialog* GetTextDialog() const { return styleDialog; }

    GcComboBox* GetFontBox() const { return fontBox; }
    GcComboBox* GetSizeBox() const { return sizeBox; }
    GcButton* GetBoldButton() const { return boldButton; }
    GcButton* GetItalicButton() const { return italicButton; }
    GcButton* GetUnderlineButton() const { return underlineButton; }
    GcButton* GetStrikeoutButton() const { return strikeoutButton; }
    GcButton* GetAlignButton(int alignment) const;
    GcButton* GetMoreButton() const { return moreButton; }
    CtColorChooser* GetColorChooser() const { return colorChooser; }

    // The font a new text starts with: "Arial Black" when the list holds it, else "Arial".
    static GString DefaultFontName(const TStrings& fonts);
    // The decimal integer of the whole text (an optional sign and digits); false for anything else.
    static bool ParseFontSize(const GString& text, int& value);

private:
    void OnFontChanged(GcComboBox*);
    void OnSizeChanged(GcComboBox*);
    void OnStyleClicked(GcButton* button);
    void OnColorChanged(CtColorChooser*);
    void OnAlignClicked(GcButton* button);
    void OnMoreClicked(GcButton*);
    void MirrorToTutor();
    // The size box's text applied, limited to 1 to 200 (the box shows the limit).
    void ApplySizeText();

    TextToolMode* tool;
    TTextDialog* styleDialog = nullptr;
    GcComboBox* fontBox = nullptr;
    GcComboBox* sizeBox = nullptr;
    GcButton* boldButton = nullptr;
    GcButton* italicButton = nullptr;
    GcButton* underlineButton = nullptr;
    GcButton* strikeoutButton = nullptr;
    CtColorChooser* colorChooser = nullptr;
    GcButton* leftButton = nullptr;
    GcButton* centerButton = nullptr;
    GcButton* rightButton = nullptr;
    GcButton* moreButton = nullptr;
    GcButtonGroup* alignGroup = nullptr;
    TextPanelPage* tutorPage = nullptr;
};
