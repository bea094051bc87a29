/*
 * Builds the text tool's row of controls and carries settings between them, the tool and a linked
 * page. A user's change runs from a control's callback to the tool as an attribute number with its
 * value, a colour or an alignment. In the other direction the setters put values into the
 * controls, and those for bold, italic and underline then send a full state record to the page. A
 * record coming from the page passes through the same handlers as a user's change and then into
 * the tool's own style object. The tool pointer may be null; the controls then change without
 * applying anything.
 */
#include "tools/TextToolModeDlg.h"

#include <cctype>
#include <climits>

#include "controls/TextDialog.h"
#include "document/TextStyle.h"
#include "kit/GSkin.h"
#include "kit/GcButton.h"
#include "kit/GcComboBox.h"
#include "kit/GcImage.h"
#include "kit/SkinSrv.h"
#include "kit/TMyColorDialog.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Forms.h"
#include "tools/TextToolMode.h"

namespace {

// Only the drop-down's suggestions: the box is editable, so a size such as 13 can still be typed
// and reaches the text through ApplySizeText.
constexpr const char* kTextPanelSizes[] = {"6",  "7",  "8",  "9",  "10", "11", "12", "14", "18", "22", "24",
                                           "28", "32", "36", "42", "48", "56", "64", "72", "80", "96"};

// A hint of 0 means no hint, as the alignment buttons use it, and without a skin the button gets
// null phases. The caller owns the result.
GcButton* TextPanelButton(GSkin* skin, const char* phases, int hint)
{
    auto* button = new GcButton(nullptr);
    button->SetPhases(skin ? skin->GetButtonPhases(phases) : nullptr);
    if (hint)
        button->SetHint(LoadGStr(hint));
    return button;
}

} // namespace

TextToolModeDlg::TextToolModeDlg(GcContainer* owner, TextToolMode* tool) : ToolParamsDlg(owner), tool(tool)
{
    GSkin* bar = ToolParamsSkin();
    SkinSrv* skins = GetSkinSrv();
    GSkin* toolButtons = skins ? skins->GetToolsTbButtonsSkin() : nullptr;

    // The controls are created without an owner, so the panel keeps the pointers and deletes them
    // in its destructor.
    fontBox = new GcComboBox(nullptr);
    fontBox->SetSize(137, 23);
    fontBox->SetHint(LoadGStr(49992));
    fontBox->SetEditable(true);
    fontBox->SetSorted(true);
    fontBox->SetAutoDropDown(true);
    fontBox->SetAutoComplete(true);
    fontBox->SetDropDownCount(40);
    if (Screen)
        fontBox->SetItemsText(GString(Screen->Fonts()->Text().c_str()));
    fontBox->SetOnChange(new GFunctor1_void<TextToolModeDlg, GcComboBox*>(this, &TextToolModeDlg::OnFontChanged));

    sizeBox = new GcComboBox(nullptr);
    sizeBox->SetSize(44, 23);
    sizeBox->SetHint(LoadGStr(49995));
    sizeBox->SetEditable(true);
    sizeBox->SetDropDownCount(40);
    GString sizes;
    // The combo box takes its items as one text, so each size ends with a line break: "6", "7"
    // becomes 6 and 7 on two lines.
    for (const char* size : kTextPanelSizes) {
        sizes += size;
        sizes += "\r\n";
    }
    sizeBox->SetItemsText(sizes);
    sizeBox->SetOnChange(new GFunctor1_void<TextToolModeDlg, GcComboBox*>(this, &TextToolModeDlg::OnSizeChanged));

    boldButton = TextPanelButton(bar, "Bold", 50366);
    italicButton = TextPanelButton(bar, "Italic", 50367);
    underlineButton = TextPanelButton(bar, "Underline", 50368);
    strikeoutButton = TextPanelButton(bar, "Strikeout", 50369);
    // The toggle mode makes IsDown carry the new setting, which OnStyleClicked reads; all four
    // buttons share that handler.
    for (GcButton* button : {boldButton, italicButton, underlineButton, strikeoutButton}) {
        button->SetToggle(true);
        button->SetOnClick(new GFunctor1_void<TextToolModeDlg, GcButton*>(this, &TextToolModeDlg::OnStyleClicked));
    }

    colorChooser = new CtColorChooser(nullptr, toolButtons);
    colorChooser->SetHint(LoadGStr(49994));
    colorChooser->SetOnChange(
        new GFunctor1_void<TextToolModeDlg, CtColorChooser*>(this, &TextToolModeDlg::OnColorChanged));

    leftButton = TextPanelButton(bar, "TextAlignLeft", 0);
    centerButton = TextPanelButton(bar, "TextAlignCenter", 0);
    rightButton = TextPanelButton(bar, "TextAlignRight", 0);
    for (GcButton* button : {leftButton, centerButton, rightButton})
        button->SetOnClick(new GFunctor1_void<TextToolModeDlg, GcButton*>(this, &TextToolModeDlg::OnAlignClicked));

    moreButton = new GcButton(nullptr);
    moreButton->SetCaption(LoadGStr(50026));
    moreButton->SetSize(60, 23);
    moreButton->SetOnClick(new GFunctor1_void<TextToolModeDlg, GcButton*>(this, &TextToolModeDlg::OnMoreClicked));

    GcComponentVector& list = GetControls();
    list.push_back(fontBox);
    list.push_back(sizeBox);
    list.push_back(NewDivider());
    list.push_back(boldButton);
    list.push_back(italicButton);
    list.push_back(underlineButton);
    list.push_back(strikeoutButton);
    list.push_back(NewDivider());
    list.push_back(colorChooser);
    list.push_back(NewDivider());
    list.push_back(leftButton);
    list.push_back(centerButton);
    list.push_back(rightButton);
    list.push_back(NewDivider());
    list.push_back(moreButton);

    fontBox->UnparkHost();
    sizeBox->UnparkHost();
    // One shared group ties the three alignment buttons together; they are not toggles like the
    // style buttons.
    alignGroup = new GcButtonGroup();
    leftButton->SetGroup(alignGroup);
    centerButton->SetGroup(alignGroup);
    rightButton->SetGroup(alignGroup);
}

TextToolModeDlg::~TextToolModeDlg()
{
    // The style dialog was built on a reference to the tool, so it goes first, while the panel is
    // still whole.
    CloseTextDialog();
    // The callbacks point at this panel; clearing them keeps the boxes from calling into it while
    // they are being destroyed.
    fontBox->SetOnChange(nullptr);
    sizeBox->SetOnChange(nullptr);
    delete fontBox;
    delete sizeBox;
    delete boldButton;
    delete italicButton;
    delete underlineButton;
    delete strikeoutButton;
    delete colorChooser;
    // The group goes with its last button.
    delete leftButton;
    delete centerButton;
    delete rightButton;
    delete moreButton;
}

// IndexOf gives -1 for a missing name. "Arial" is returned without being looked up, so the list
// need not contain it.
GString TextToolModeDlg::DefaultFontName(const TStrings& fonts)
{
    return GString(fonts.IndexOf("Arial Black") >= 0 ? "Arial Black" : "Arial");
}

// On failure value is left untouched. "+12" gives 12 and "-5" gives -5, while an empty text, a
// lone sign, " 12" and "12pt" are refused.
bool TextToolModeDlg::ParseFontSize(const GString& text, int& value)
{
    const char* s = text.c_str();
    bool negative = false;
    if (*s == '-' || *s == '+')
        negative = *s++ == '-';
    // The cast matters because isdigit is undefined for negative values, which a plain char above
    // 127 can have.
    if (!std::isdigit(static_cast<unsigned char>(*s)))
        return false;
    long long n = 0;
    for (; std::isdigit(static_cast<unsigned char>(*s)); ++s) {
        n = n * 10 + (*s - '0');
        // Checked after each digit, so n cannot overflow however long the text is. 2147483647
        // passes and 2147483648 fails, with a minus sign too, since the sign is applied only at
        // the end.
        if (n > INT_MAX)
            return false;
    }
    if (*s)
        return false;
    value = static_cast<int>(negative ? -n : n);
    return true;
}

GString TextToolModeDlg::GetFontName() const
{
    return fontBox->GetText();
}

// The number comes back as typed; the limits of 1 and 200 belong to ApplySizeText.
int TextToolModeDlg::GetFontSize() const
{
    int size = 0;
    return ParseFontSize(sizeBox->GetText(), size) ? size : 36;
}

void TextToolModeDlg::SetFontName(const GString& name)
{
    fontBox->SetCaption(name);
}

void TextToolModeDlg::SetFontSize(int size)
{
    sizeBox->SetCaption(size == -1 ? GString() : GString(size));
}

void TextToolModeDlg::SetBold(bool down)
{
    boldButton->SetDown(down);
    MirrorToTutor();
}

void TextToolModeDlg::SetItalic(bool down)
{
    italicButton->SetDown(down);
    MirrorToTutor();
}

void TextToolModeDlg::SetUnderline(bool down)
{
    underlineButton->SetDown(down);
    MirrorToTutor();
}

// Nothing is sent to the page here, because GetControlsState puts no strikeout setting into the
// record.
void TextToolModeDlg::SetStrikeout(bool down)
{
    strikeoutButton->SetDown(down);
}

void TextToolModeDlg::SetColor(int rgb)
{
    // Only the low 24 bits are kept, so -1 arrives as 0xFFFFFF.
    colorChooser->SetColor(static_cast<std::uint32_t>(rgb) & 0xffffffu);
}

void TextToolModeDlg::CloseTextDialog()
{
    delete styleDialog;
    styleDialog = nullptr;
}

// The numbers match those OnAlignClicked sends to the tool; any other number gives null.
GcButton* TextToolModeDlg::GetAlignButton(int alignment) const
{
    switch (alignment) {
    case 1: return leftButton;
    case 2: return centerButton;
    case 3: return rightButton;
    default: return nullptr;
    }
}

// The list is read between ParkHost and UnparkHost, which must stay paired; the copy in items
// outlives the switch back.
GString TextToolModeDlg::GetFontItems() const
{
    fontBox->ParkHost();
    GString items = fontBox->GetItemsText();
    fontBox->UnparkHost();
    return items;
}

GString TextToolModeDlg::GetSizeItems() const
{
    sizeBox->ParkHost();
    GString items = sizeBox->GetItemsText();
    sizeBox->UnparkHost();
    return items;
}

void TextToolModeDlg::GetControlsState(TutorTextDlgControlsState& state) const
{
    state.font = fontBox->GetText();
    state.size = sizeBox->GetText();
    state.bold = boldButton->IsDown();
    state.italic = italicButton->IsDown();
    state.underline = underlineButton->IsDown();
    state.color = colorChooser->GetColor() & 0xffffffu;
    // Without a tool the shadow and relief fields keep whatever the caller had in them.
    if (tool) {
        const LW::TextStyle& style = tool->GetTextStyle();
        state.shadow = style.shadowOn != 0;
        state.shadowDirection = style.shadowDirection;
        state.relief = style.bevelOn != 0;
        state.reliefDirection = style.bevelDirection;
    }
}

// Each handler is called directly after its control is set, since the handlers read the values
// back from the controls. The size therefore gets the same limits as a typed one.
void TextToolModeDlg::SetControlsState(const TutorTextDlgControlsState& state)
{
    fontBox->SetCaption(state.font);
    OnFontChanged(fontBox);
    sizeBox->SetCaption(state.size);
    ApplySizeText();
    const struct {
        GcButton* button;
        bool down;
    } styles[] = {{boldButton, state.bold}, {italicButton, state.italic}, {underlineButton, state.underline}};
    for (const auto& s : styles) {
        s.button->SetDown(s.down);
        OnStyleClicked(s.button);
    }
    colorChooser->SetColor(state.color & 0xffffffu);
    if (!tool)
        return;
    tool->SetColor(static_cast<int>(state.color & 0xffffffu));
    // This is the tool's own style, changed in place. ApplyStyle has to come last, once all four
    // fields are written.
    LW::TextStyle& style = tool->GetTextStyle();
    style.shadowOn = state.shadow ? 1 : 0;
    style.shadowDirection = state.shadowDirection;
    style.bevelOn = state.relief ? 1 : 0;
    style.bevelDirection = state.reliefDirection;
    tool->ApplyStyle();
}

// Sends a snapshot of the whole panel, not just the changed setting. Setting bold, italic and
// underline in turn makes three reports, the first still holding the old italic and underline. The
// page is not owned, and null means none is linked.
void TextToolModeDlg::MirrorToTutor()
{
    if (!tutorPage)
        return;
    TutorTextDlgControlsState state;
    GetControlsState(state);
    tutorPage->SetTextStyle(state);
}

void TextToolModeDlg::OnFontChanged(GcComboBox*)
{
    if (tool)
        tool->SetSelectionStringAttrib(1, fontBox->GetText());
}

void TextToolModeDlg::OnSizeChanged(GcComboBox*)
{
    ApplySizeText();
}

// Text that is not a number is ignored and stays in the box, so an emptied box changes nothing.
// "0" becomes 1 and "500" becomes 200, in the box as well as in the text.
void TextToolModeDlg::ApplySizeText()
{
    int size = 0;
    if (!ParseFontSize(sizeBox->GetText(), size))
        return;
    if (size < 1) {
        size = 1;
        sizeBox->SetCaption(GString("1"));
    } else if (size > 200) {
        size = 200;
        sizeBox->SetCaption(GString("200"));
    }
    if (tool)
        tool->SetSelectionAttrib(2, size);
}

void TextToolModeDlg::OnStyleClicked(GcButton* button)
{
    if (!tool)
        return;
    // Attributes 10 to 13 are bold, italic, underline and strikeout. Any button other than the
    // first three counts as strikeout, so a further style button needs its own case here.
    const int id = button == boldButton ? 10 : button == italicButton ? 11 : button == underlineButton ? 12 : 13;
    tool->SetSelectionAttrib(id, button->IsDown() ? 1 : 0);
}

void TextToolModeDlg::OnColorChanged(CtColorChooser* chooser)
{
    if (tool)
        tool->SetColor(static_cast<int>(chooser->GetColor() & 0xffffffu));
}

void TextToolModeDlg::OnAlignClicked(GcButton* button)
{
    if (tool)
        tool->SetAlignment(button == leftButton ? 1 : button == centerButton ? 2 : 3);
}

void TextToolModeDlg::OnMoreClicked(GcButton*)
{
    ToggleTextDialog();
}

// A visible dialog is deleted rather than hidden, so the next click builds a new one. Only
// creation needs the tool, which the dialog takes by reference.
void TextToolModeDlg::ToggleTextDialog()
{
    if (!styleDialog) {
        if (!tool)
            return;
        styleDialog = new TTextDialog(nullptr, *tool);
        styleDialog->Show();
        return;
    }
    if (styleDialog->Visible()) {
        CloseTextDialog();
        return;
    }
    styleDialog->Show();
}
