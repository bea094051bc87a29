// The text tool with real text objects and the picture's text session: a new text at the click
// with the panel's font and size, typing, the keys, the caret's blinking on the window system's
// clock, the four ways an edit ends (one undo step for a kept edit, none for a dropped one), the
// selection's attributes in the panel, and the panel's size box, more button and tutor link.
#include "tests/tools/PictureToolTestSupport.h"

#include <string>

#include "controls/TextDialog.h"
#include "document/TextObject.h"
#include "document/TextTag.h"
#include "kit/GcButton.h"
#include "kit/GcComboBox.h"
#include "kit/TMyColorDialog.h"
#include "libs/GCL/GTimer.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinInput.h"
#include "tools/TextToolMode.h"
#include "tools/TextToolModeDlg.h"

namespace {

constexpr std::uint8_t kTextTestCtrl = 4;

// The characters of a text object, line breaks as '\n' (the terminator included).
std::string TextOfObject(const LW::TextObject* text)
{
    std::string s;
    for (const LW::TextTag* t = text ? text->GetFirstTag() : nullptr; t; t = t->next)
        s += t->IsLineBreak() ? '\n' : static_cast<char>(t->code);
    return s;
}

// A picture point on an opaque pixel of the layer.
GPoint OpaquePointOf(const LW::Layer* layer)
{
    const PixMapARGB32* map = layer->GetPixMap();
    for (int y = 0; y < map->GetHeight(); ++y)
        for (int x = 0; x < map->GetWidth(); ++x)
            if ((map->GetBits()[y * map->GetWidth() + x] >> 24) == 255)
                return GPoint(layer->GetPosition().x + x, layer->GetPosition().y + y);
    return GPoint(-1, -1);
}

// A picture point on a clear pixel of the layer's middle row between two opaque ones (between two
// letters of a text); (-1, -1) when there is none.
GPoint ClearPointBetweenLettersOf(const LW::Layer* layer)
{
    const PixMapARGB32* map = layer->GetPixMap();
    const int y = map->GetHeight() / 2;
    const auto alpha = [&](int x) { return map->GetBits()[y * map->GetWidth() + x] >> 24; };
    bool opaqueBefore = false;
    for (int x = 0; x < map->GetWidth(); ++x) {
        if (alpha(x) == 255)
            opaqueBefore = true;
        if (!opaqueBefore || alpha(x) != 0)
            continue;
        for (int after = x + 1; after < map->GetWidth(); ++after)
            if (alpha(after) == 255)
                return GPoint(layer->GetPosition().x + x, layer->GetPosition().y + y);
    }
    return GPoint(-1, -1);
}

class RecordingTextPage : public TextPanelPage {
public:
    void SetTextStyle(const TutorTextDlgControlsState& state) override { states.push_back(state); }
    std::vector<TutorTextDlgControlsState> states;
};

class TextToolTest : public PictureToolTest {
protected:
    void TearDown() override
    {
        tool.reset();
        PictureToolTest::TearDown();
    }
    TextToolModeDlg& Panel() { return *tool->GetPanel(); }
    void Type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            tool->KeyPress(&frame, *c);
    }
    // A text typed at the point and kept with Ctrl+Enter; the new object.
    LW::TextObject* KeptText(LW::Picture* picture, const GPoint& at, const char* text)
    {
        Press(*tool, &frame, at);
        Type(text);
        LW::TextObject* object = tool->GetEditedText();
        EXPECT_TRUE(Key(*tool, &frame, 13, kTextTestCtrl));
        EXPECT_EQ(picture->GetTopModalSession()->GetKind(), LW::SessionKind::DefaultModal);
        return object;
    }
    int SizeAt(LW::TextObject* text)
    {
        int size = 0;
        return text->GetIntAttribute(LW::taFontSize, size) ? size : -1;
    }
    // Types into the size box as the user does: the text, then Enter.
    void TypeSize(const char* text)
    {
        GcComboBox* box = Panel().GetSizeBox();
        box->SetBounds(5, 5, 44, 23);
        box->SetParentWindow(Form());
        PumpMessages();
        box->SetCaption(GString());
        box->GetHostComboBox()->SetFocus();
        PumpMessages();
        lwplatform::InjectText(text);
        PumpMessages();
        lwplatform::InjectKeyPress(VK_RETURN);
        PumpMessages();
    }

    std::unique_ptr<TextToolMode> tool = std::make_unique<TextToolMode>();
};

TEST_F(TextToolTest, ANewTextTypedAndKeptIsOneStepThatUndoTakesAway)
{
    LW::Picture* picture = NewPicture(240, 100);
    Press(*tool, &frame, GPoint(30, 20));
    ASSERT_TRUE(tool->IsEditing());
    EXPECT_EQ(picture->GetTopModalSession()->GetKind(), LW::SessionKind::TextTool);
    LW::TextObject* text = tool->GetEditedText();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(tool->IsNewObject());
    EXPECT_EQ(picture->GetLayerCount(), 2);
    EXPECT_EQ(picture->GetActiveObject(), text);
    EXPECT_FALSE(frame.showSelection) << "the outline is hidden while editing";
    GString font;
    ASSERT_TRUE(text->GetStringAttribute(LW::taFontName, font));
    EXPECT_STREQ(font.c_str(), Panel().GetFontName().c_str());
    EXPECT_EQ(SizeAt(text), 36);
    EXPECT_EQ(text->GetStyle().textColor, 13704501);
    EXPECT_EQ(text->GetStyle().alignment, 2);

    Type("Hi");
    EXPECT_EQ(TextOfObject(text), "Hi\n");
    EXPECT_TRUE(Key(*tool, &frame, 13, kTextTestCtrl));
    EXPECT_FALSE(tool->IsEditing());
    EXPECT_EQ(tool->GetEditedText(), nullptr);
    EXPECT_TRUE(frame.showSelection);
    EXPECT_TRUE(picture->GetShapeRectVectors().empty()) << "no caret left in the picture";
    EXPECT_FALSE(tool->GetCaretTimer()->IsRunning());
    EXPECT_EQ(Steps(picture), 1u);
    ASSERT_EQ(picture->GetLayerCount(), 2);
    EXPECT_EQ(TextOfObject(dynamic_cast<LW::TextObject*>(picture->GetLayer(1))), "Hi\n");
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(picture->GetLayerCount(), 1);
    ASSERT_TRUE(picture->Redo());
    EXPECT_EQ(picture->GetLayerCount(), 2);
}

TEST_F(TextToolTest, EscapeDropsANewTextWithoutAStep)
{
    LW::Picture* picture = NewPicture(240, 100);
    Press(*tool, &frame, GPoint(30, 20));
    Type("Gone");
    EXPECT_TRUE(Key(*tool, &frame, 27));
    EXPECT_EQ(picture->GetLayerCount(), 1);
    EXPECT_EQ(Steps(picture), 0u);
    EXPECT_FALSE(tool->IsEditing());
    EXPECT_EQ(picture->GetModalSessionCount(), 1);
}

TEST_F(TextToolTest, AnExistingTextKeptIsOneStepDroppedItGetsItsCharactersBack)
{
    LW::Picture* picture = NewPicture(300, 120);
    LW::TextObject* text = KeptText(picture, GPoint(40, 30), "Abc");
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(Steps(picture), 1u);
    const GPoint on = OpaquePointOf(text);
    ASSERT_GE(on.x, 0);

    // Dropped: characters, fonts and sizes come back; a style change made meanwhile stays.
    Press(*tool, &frame, on);
    ASSERT_EQ(tool->GetEditedText(), text);
    EXPECT_FALSE(tool->IsNewObject());
    Release(*tool, &frame, on);
    Key(*tool, &frame, 36);
    Key(*tool, &frame, 35, 1); // Shift+End: the whole line
    tool->SetSelectionAttrib(2, 20);
    tool->SetSelectionStringAttrib(1, GString("Courier New"));
    tool->SetColor(0x0000FF);
    Type("Z");
    EXPECT_EQ(TextOfObject(text), "Z\n");
    EXPECT_TRUE(Key(*tool, &frame, 27));
    EXPECT_EQ(TextOfObject(text), "Abc\n");
    Key(*tool, &frame, 36);
    EXPECT_EQ(Steps(picture), 1u);
    EXPECT_EQ(text->GetStyle().textColor, 0x0000FF) << "style changes are not part of the characters";
    Press(*tool, &frame, on);
    Key(*tool, &frame, 36);
    Key(*tool, &frame, 35, 1);
    EXPECT_EQ(SizeAt(text), 36);
    GString font;
    ASSERT_TRUE(text->GetStringAttribute(LW::taFontName, font));
    EXPECT_STREQ(font.c_str(), Panel().GetFontName().c_str());

    // Kept: one step on the picture's history (not inside the closed text session), undone to
    // the old characters.
    Key(*tool, &frame, 35);
    Type("de");
    EXPECT_TRUE(Key(*tool, &frame, 13, kTextTestCtrl));
    EXPECT_EQ(TextOfObject(text), "Abcde\n");
    EXPECT_EQ(Steps(picture), 2u);
    ASSERT_TRUE(picture->Undo());
    EXPECT_EQ(TextOfObject(dynamic_cast<LW::TextObject*>(picture->GetLayer(1))), "Abc\n");
    ASSERT_TRUE(picture->Redo());
    EXPECT_EQ(TextOfObject(dynamic_cast<LW::TextObject*>(picture->GetLayer(1))), "Abcde\n");
}

// A placed text is edited again from a press anywhere in its box, between its letters too; a
// press beside the box starts a new text.
TEST_F(TextToolTest, APressInAPlacedTextsBoxEditsItBetweenItsLettersToo)
{
    LW::Picture* picture = NewPicture(300, 120);
    LW::TextObject* text = KeptText(picture, GPoint(40, 30), "H H");
    ASSERT_NE(text, nullptr);
    const GPoint between = ClearPointBetweenLettersOf(text);
    ASSERT_GE(between.x, 0);
    ASSERT_EQ(picture->ObjectAt(between), nullptr) << "no pixel of the text there";
    Press(*tool, &frame, between);
    EXPECT_EQ(tool->GetEditedText(), text);
    EXPECT_FALSE(tool->IsNewObject());
    EXPECT_EQ(picture->GetLayerCount(), 2) << "no new text over it";
    EXPECT_TRUE(Key(*tool, &frame, 27));

    const GRect box = text->GetRect();
    Press(*tool, &frame, GPoint(box.right + 5, box.top));
    EXPECT_NE(tool->GetEditedText(), text);
    EXPECT_TRUE(tool->IsNewObject());
    EXPECT_TRUE(Key(*tool, &frame, 27));
    EXPECT_EQ(picture->GetLayerCount(), 2);
}

TEST_F(TextToolTest, KeysWhileEditingAndControlCharactersNeverReachTheText)
{
    LW::Picture* picture = NewPicture(300, 120);
    // Not editing: no key is the tool's, and the space bar lends the Hand.
    EXPECT_FALSE(Key(*tool, &frame, 'A', kTextTestCtrl));
    EXPECT_FALSE(Key(*tool, &frame, 13, kTextTestCtrl));
    EXPECT_TRUE(tool->AllowsSpaceHand());
    Press(*tool, &frame, GPoint(20, 20));
    EXPECT_FALSE(tool->AllowsSpaceHand());
    Type("ab c");
    EXPECT_EQ(TextOfObject(tool->GetEditedText()), "ab c\n") << "the space bar types a blank";
    const struct {
        int key;
        std::uint8_t shift;
        bool handled;
    } keys[] = {
        {37, 0, true}, {39, 0, true}, {36, 0, true}, {35, 0, true}, {38, 0, true}, {40, 0, true}, {45, 0, true},
        {'A', kTextTestCtrl, true}, {'V', kTextTestCtrl, true}, {'A', 0, false}, {112, 0, false}, {16, 1, false},
    };
    for (const auto& k : keys)
        EXPECT_EQ(Key(*tool, &frame, k.key, k.shift), k.handled) << k.key << " " << int(k.shift);
    // The characters the window delivers for Enter, Backspace, Tab, Escape and Ctrl+A go nowhere;
    // the keys act through their key-down.
    for (char c : {'\r', '\b', '\t', '\x1b', '\x01', '\x7f'})
        tool->KeyPress(&frame, c);
    EXPECT_EQ(TextOfObject(tool->GetEditedText()), "ab c\n");
    EXPECT_TRUE(Key(*tool, &frame, 13)); // Enter: a line break
    EXPECT_TRUE(Key(*tool, &frame, 8));  // Backspace: it goes again
    EXPECT_TRUE(Key(*tool, &frame, 13));
    // Windows-1252 characters: é, the euro sign; an unassigned byte (a control character) is not
    // one.
    for (unsigned char c : {0xE9, 0x80, 0x81})
        tool->KeyPress(&frame, static_cast<char>(c));
    EXPECT_EQ(TextOfObject(tool->GetEditedText()), "ab c\n\xE9\x80\n");
    EXPECT_TRUE(Key(*tool, &frame, 8));
    EXPECT_TRUE(Key(*tool, &frame, 46) && Key(*tool, &frame, 37) && Key(*tool, &frame, 46));
    EXPECT_EQ(TextOfObject(tool->GetEditedText()), "ab c\n\n");

    // Ctrl with the right Alt key (AltGr) is left to the window.
    Form()->SetFocus();
    PumpMessages();
    lwplatform::InjectKey(VK_CONTROL, true);
    lwplatform::InjectKey(165, true);
    PumpMessages();
    EXPECT_FALSE(Key(*tool, &frame, 'Q', kTextTestCtrl));
    lwplatform::InjectKey(165, false);
    PumpMessages();
    EXPECT_TRUE(Key(*tool, &frame, 'Q', kTextTestCtrl));
    lwplatform::InjectKey(VK_CONTROL, false);
    PumpMessages();
    EXPECT_EQ(picture->GetTopModalSession()->GetKind(), LW::SessionKind::TextTool);
}

TEST_F(TextToolTest, TheCaretIsShownAndHiddenEveryEightHundredMilliseconds)
{
    LW::Picture* picture = NewPicture(240, 100);
    Press(*tool, &frame, GPoint(30, 20));
    EXPECT_TRUE(tool->GetCaretTimer()->IsRunning());
    EXPECT_EQ(tool->GetCaretTimer()->GetInterval(), 800);
    const auto shown = [&] { return picture->GetShapeRectVectors().size() == 1; };
    EXPECT_TRUE(shown()) << "visible right after the press";
    const bool expected[] = {false, true, false, true};
    for (bool visible : expected) {
        lwplatform::test::AdvanceClock(799);
        PumpMessages();
        EXPECT_EQ(shown(), !visible) << "not before 800 ms";
        lwplatform::test::AdvanceClock(1);
        PumpMessages();
        EXPECT_EQ(shown(), visible);
    }
    // Typing shows it at once; a selection stops the blinking.
    lwplatform::test::AdvanceClock(800);
    PumpMessages();
    Type("xy");
    EXPECT_TRUE(shown());
    Key(*tool, &frame, 37, 1);
    EXPECT_FALSE(tool->GetCaretTimer()->IsRunning());
    EXPECT_TRUE(Key(*tool, &frame, 27));
    EXPECT_FALSE(tool->GetCaretTimer()->IsRunning());
    EXPECT_TRUE(picture->GetShapeRectVectors().empty());
}

TEST_F(TextToolTest, AfterAReleaseThePanelShowsTheSelectionsAttributes)
{
    NewPicture(300, 120);
    Press(*tool, &frame, GPoint(20, 20));
    Type("ab");
    LW::TextObject* text = tool->GetEditedText();
    // "a" in another font and size, bold.
    Key(*tool, &frame, 36);
    Key(*tool, &frame, 39, 1);
    tool->SetSelectionStringAttrib(1, GString("Courier New"));
    tool->SetSelectionAttrib(2, 20);
    tool->SetSelectionAttrib(10, 1);
    Release(*tool, &frame, GPoint(20, 20));
    EXPECT_STREQ(Panel().GetFontName().c_str(), "Courier New");
    EXPECT_STREQ(Panel().GetSizeBox()->GetText().c_str(), "20");
    EXPECT_TRUE(Panel().GetBoldButton()->IsDown());
    // Both characters: mixed fonts and sizes leave the boxes empty, a mixed flag shows off.
    Key(*tool, &frame, 36);
    Key(*tool, &frame, 35, 1);
    ASSERT_NE(text->GetAnchor(), nullptr);
    Release(*tool, &frame, GPoint(20, 20));
    EXPECT_STREQ(Panel().GetFontName().c_str(), "");
    EXPECT_STREQ(Panel().GetSizeBox()->GetText().c_str(), "");
    EXPECT_FALSE(Panel().GetBoldButton()->IsDown());
    // A new text from an empty size box gets 36.
    EXPECT_EQ(Panel().GetFontSize(), 36);
}

TEST_F(TextToolTest, WhileEditingAClickOnAnotherTextDoesNotSwitchToIt)
{
    LW::Picture* picture = NewPicture(300, 200);
    LW::TextObject* first = KeptText(picture, GPoint(20, 20), "One");
    LW::TextObject* second = KeptText(picture, GPoint(20, 120), "Two");
    Press(*tool, &frame, OpaquePointOf(first));
    ASSERT_EQ(tool->GetEditedText(), first);
    Press(*tool, &frame, OpaquePointOf(second));
    EXPECT_EQ(tool->GetEditedText(), first);
    EXPECT_EQ(picture->GetModalSessionCount(), 2);
    EXPECT_TRUE(Key(*tool, &frame, 27));
}

TEST_F(TextToolTest, TheSizeBoxAppliesWholeNumbersWithinOneToTwoHundred)
{
    NewPicture(300, 120);
    EXPECT_STREQ(Panel().GetSizeBox()->GetText().c_str(), "36");
    Press(*tool, &frame, GPoint(20, 20));
    Type("ab");
    Key(*tool, &frame, 36);
    Key(*tool, &frame, 35, 1);
    const struct {
        const char* typed;
        const char* shown;
        int applied;
    } cases[] = {{"abc", "abc", 36}, {"0", "1", 1}, {"350", "200", 200}, {"48", "48", 48}, {"-5", "1", 1}};
    for (const auto& c : cases) {
        TypeSize(c.typed);
        EXPECT_STREQ(Panel().GetSizeBox()->GetText().c_str(), c.shown) << c.typed;
        EXPECT_EQ(SizeAt(tool->GetEditedText()), c.applied) << c.typed;
        if (c.applied == 36) {
            EXPECT_EQ(Panel().GetFontSize(), 36) << "a new text gets 36";
        }
    }
    EXPECT_TRUE(Key(*tool, &frame, 27));
    Panel().GetSizeBox()->SetParentWindow(nullptr);
    const struct {
        const char* text;
        bool ok;
        int value;
    } parses[] = {{"12", true, 12}, {"+7", true, 7}, {"-3", true, -3}, {"", false, 0}, {"1 2", false, 0},
                  {"12pt", false, 0}, {"99999999999", false, 0}};
    for (const auto& p : parses) {
        int value = 0;
        EXPECT_EQ(TextToolModeDlg::ParseFontSize(GString(p.text), value), p.ok) << p.text;
        if (p.ok) {
            EXPECT_EQ(value, p.value) << p.text;
        }
    }
}

TEST_F(TextToolTest, TheMoreButtonCreatesDeletesAndShowsAgainTheStyleDialog)
{
    GcButton* more = Panel().GetMoreButton();
    EXPECT_EQ(more->GetSize(), GSize(60, 23));
    ClickControl(*more);
    TTextDialog* dialog = Panel().GetTextDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Visible());
    SeparateClicks();
    ClickControl(*more);
    EXPECT_EQ(Panel().GetTextDialog(), nullptr) << "a visible dialog is deleted";
    SeparateClicks();
    ClickControl(*more);
    dialog = Panel().GetTextDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->Hide();
    SeparateClicks();
    ClickControl(*more);
    EXPECT_EQ(Panel().GetTextDialog(), dialog) << "a hidden dialog is shown again";
    EXPECT_TRUE(dialog->Visible());
    // Deactivating the tool closes it.
    tool->Deactivate(&frame);
    EXPECT_EQ(Panel().GetTextDialog(), nullptr);
}

TEST_F(TextToolTest, ThePagesStateDrivesThePanelAndTheToolWithoutAnEcho)
{
    LW::Picture* picture = NewPicture(300, 120);
    RecordingTextPage page;
    // Without a page the setters only move the buttons.
    Panel().SetBold(true);
    EXPECT_TRUE(Panel().GetBoldButton()->IsDown());
    Panel().SetBold(false);
    Panel().SetEditTitleDlg(&page);

    // State out.
    TutorTextDlgControlsState out;
    Panel().GetControlsState(out);
    EXPECT_STREQ(out.font.c_str(), Panel().GetFontName().c_str());
    EXPECT_STREQ(out.size.c_str(), "36");
    EXPECT_EQ(out.color, 13704501u);
    EXPECT_FALSE(out.shadow);
    EXPECT_EQ(out.shadowDirection, 135);
    EXPECT_FALSE(out.relief);
    EXPECT_EQ(out.reliefDirection, 0);

    // State in, while a text is edited: panel, tool style and text follow; nothing goes back.
    Press(*tool, &frame, GPoint(20, 20));
    Type("Hi");
    Key(*tool, &frame, 36);
    Key(*tool, &frame, 35, 1);
    Panel().SetStrikeout(true);
    Panel().GetAlignButton(3)->SetDown(true);
    TutorTextDlgControlsState in = out;
    in.font = GString("Courier New");
    in.size = GString("350");
    in.bold = true;
    in.underline = true;
    in.color = 0x102030;
    in.shadow = true;
    in.shadowDirection = 90;
    in.relief = true;
    in.reliefDirection = 45;
    page.states.clear();
    Panel().SetControlsState(in);
    EXPECT_TRUE(page.states.empty()) << "no echo to the page";
    EXPECT_STREQ(Panel().GetFontName().c_str(), "Courier New");
    EXPECT_STREQ(Panel().GetSizeBox()->GetText().c_str(), "200");
    EXPECT_TRUE(Panel().GetBoldButton()->IsDown());
    EXPECT_FALSE(Panel().GetItalicButton()->IsDown());
    EXPECT_TRUE(Panel().GetUnderlineButton()->IsDown());
    EXPECT_TRUE(Panel().GetStrikeoutButton()->IsDown()) << "the page never touches strikeout";
    EXPECT_TRUE(Panel().GetAlignButton(3)->IsDown()) << "nor the alignment";
    EXPECT_EQ(Panel().GetColorChooser()->GetColor() & 0xffffffu, 0x102030u);
    LW::TextObject* text = tool->GetEditedText();
    EXPECT_EQ(SizeAt(text), 200);
    int bold = 0;
    EXPECT_TRUE(text->GetIntAttribute(LW::taBold, bold) && bold == 1);
    EXPECT_EQ(text->GetStyle().textColor, 0x102030);
    EXPECT_EQ(text->GetStyle().shadowOn, 1);
    EXPECT_EQ(text->GetStyle().shadowDirection, 90);
    EXPECT_EQ(text->GetStyle().bevelOn, 1);
    EXPECT_EQ(text->GetStyle().bevelDirection, 45);
    EXPECT_EQ(tool->GetTextStyle().bevelDirection, 45);

    // A release shows the selection's attributes, and the page hears of them.
    Release(*tool, &frame, GPoint(20, 20));
    ASSERT_FALSE(page.states.empty());
    EXPECT_STREQ(page.states.back().size.c_str(), "200");
    EXPECT_TRUE(page.states.back().bold);
    EXPECT_EQ(page.states.back().reliefDirection, 45);
    Key(*tool, &frame, 27);
    EXPECT_EQ(picture->GetLayerCount(), 1);

    // The lists, one item a line.
    const std::string sizes = Panel().GetSizeItems().c_str();
    EXPECT_EQ(sizes.substr(0, 9), "6\r\n7\r\n8\r\n");
    EXPECT_NE(sizes.find("\r\n96\r\n"), std::string::npos);
    EXPECT_NE(std::string(Panel().GetFontItems().c_str()).find(Panel().GetFontName().c_str()), std::string::npos);
    Panel().SetEditTitleDlg(nullptr);
}

TEST_F(TextToolTest, NewTextsStartInArialBlackWhenItIsListedElseArial)
{
    TStringList with;
    with.SetText("Arial\r\nArial Black\r\nCourier New\r\n");
    TStringList without;
    without.SetText("Arial\r\nCourier New\r\n");
    EXPECT_STREQ(TextToolModeDlg::DefaultFontName(with).c_str(), "Arial Black");
    EXPECT_STREQ(TextToolModeDlg::DefaultFontName(without).c_str(), "Arial");
    // The platform's own list names it: so does the panel.
    EXPECT_STREQ(Panel().GetFontName().c_str(), "Arial Black");
    const GcComponentVector& controls = Panel().GetControls();
    ASSERT_EQ(controls.size(), 15u);
    EXPECT_EQ(controls[0], Panel().GetFontBox());
    EXPECT_EQ(controls[14], Panel().GetMoreButton());
    for (int a = 1; a <= 3; ++a)
        EXPECT_FALSE(Panel().GetAlignButton(a)->IsDown());
}

} // namespace
