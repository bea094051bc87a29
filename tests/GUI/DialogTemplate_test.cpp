// Dialogs built from XML templates: the components each class makes and the attributes it reads,
// nesting and layouts, binding of the owner's pointers, the debug messages of everything that goes
// wrong, the texts' encoding, and loading from a program resource.
#include "kit/BorderLayout.h"
#include "kit/FlowLayout.h"
#include "kit/GcButton.h"
#include "kit/GcCheckBox.h"
#include "kit/GcComboBox.h"
#include "kit/GcDialog.h"
#include "kit/GcImage.h"
#include "kit/GcNumEdit.h"
#include "kit/GcPanel.h"
#include "kit/GcTextBlock.h"
#include "kit/GcTextLink.h"
#include "kit/GcTrackBar.h"
#include "platform/win32/WinResource.h"
#include "tests/GUI/KitTestSupport.h"
#include "tests/GUI/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A dialog the test loads by hand and whose owner pointers it registers.
class TestDialog : public GcDialog {
public:
    // With no resource name the base has nothing to read, so a test fills the dialog later through
    // Load and can look at it even after a failed load.
    TestDialog() : GcDialog(nullptr) {}
    using GcDialog::RegisterComponent;
    // The length travels with the text, so an embedded or missing terminating zero plays no part.
    // A failure comes back as false here, while the constructor that reads a resource throws.
    bool Load(const std::string& text) { return LoadTemplate(text.data(), text.size()); }
    // Gives null for a name the template did not set. Nested components are found as well, because
    // one map serves the whole dialog and not one map per panel.
    GcComponent* Find(const char* name) const
    {
        const auto found = GetTemplateComponents().find(name);
        return found == GetTemplateComponents().end() ? nullptr : found->second;
    }
};

// The messages recorded, as their message part (after the source line of a debug message).
std::vector<std::string> Messages(const MessageRecorder& recorder)
{
    std::vector<std::string> out;
    for (const std::string& text : recorder.texts) {
        // A debug message has its source line, an empty line and then the message: "a.cpp
        // 12\n\nText" becomes "Text", the 2 skipping both line breaks. A text without an empty
        // line is kept whole.
        const std::size_t at = text.find("\n\n");
        out.push_back(at == std::string::npos ? text : text.substr(at + 2));
    }
    return out;
}

class DialogTemplateTest : public KitTest {};

// The literal is in three pieces because a raw string keeps escapes as written; only the ordinary
// piece in the middle turns \xEB into a single byte. That byte is the Latin-1 e with diaeresis,
// matching the declared encoding.
const char* const kFullTemplate = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<Dialog name="page" caption="Titel afbeelding cre)"
                                  "\xEB"
                                  R"(ren" width="300" height="400">
  <Layout class="FlowLayout" orientation="vertical" hgap="8" vgap="8"/>
  <Component class="TextBlock" name="intro" caption="one two three"/>
  <!-- a row: picture beside text -->
  <Component class="Panel" name="row" width="280" height="40">
    <Layout class="FlowLayout" orientation="horizontal" hgap="4"/>
    <Component class="Image" name="picture" width="20" height="20"/>
    <Component class="TextBlock" name="rowText" caption="beside"/>
  </Component>
  <Component class="Button" name="brush" phases="SkinTutor.BrushButton1"/>
  <Component class="TrackBar" name="amount" Min="-5" Max="500" Pos="700" orientation="vertical"/>
  <Component class="TrackBar" name="withDefault" Pos="30" DefPos="12"/>
  <Component class="NumEdit" name="factor" Min="0.5" Max="2.25"/>
  <Component class="CheckBox" name="check" caption="On"/>
  <Component class="ComboBox" name="choice" hint="pick one"/>
  <Component class="TextLink" name="link" caption="more" ParentColor="false"/>
</Dialog>
)";

TEST_F(DialogTemplateTest, BuildsEveryClassWithItsAttributesAndNoMessage)
{
    // The button named brush takes its phases from a skin, so the skins are set up before loading.
    // A skin that is not known adds a message, and this test allows none.
    ProgramSkins();
    MessageRecorder recorder;
    TestDialog dialog;
    ASSERT_TRUE(dialog.Load(kFullTemplate));
    // The streamed text is evaluated only when the check fails, and then there is a first entry,
    // so the index is in range.
    EXPECT_TRUE(recorder.texts.empty()) << recorder.texts[0];

    // The Latin-1 text arrives as UTF-8.
    EXPECT_EQ(std::string(dialog.GetCaption().c_str()), "Titel afbeelding cre\xC3\xABren");
    EXPECT_EQ(dialog.GetName(), "page");
    EXPECT_TRUE(dialog.IsLayoutEnabled());
    auto* flow = dynamic_cast<FlowLayout*>(dialog.GetLayoutManager());
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->GetOrientation(), FlowLayout::Vertical);
    EXPECT_EQ(flow->GetHGap(), 8);
    EXPECT_EQ(flow->GetVGap(), 8);

    // A dynamic_cast of null gives null, so one check covers both a component that was not made
    // and one made as another class.
    EXPECT_NE(dynamic_cast<GcTextBlock*>(dialog.Find("intro")), nullptr);
    EXPECT_NE(dynamic_cast<GcImage*>(dialog.Find("picture")), nullptr);
    EXPECT_NE(dynamic_cast<GcCheckBox*>(dialog.Find("check")), nullptr);
    EXPECT_NE(dynamic_cast<GcTextLink*>(dialog.Find("link")), nullptr);
    EXPECT_FALSE(dialog.Find("link")->GetParentColor());
    auto* combo = dynamic_cast<GcComboBox*>(dialog.Find("choice"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetHint(), "pick one");

    // Nesting: the panel holds the picture and its text, in document order, and has its layout.
    auto* row = dynamic_cast<GcPanel*>(dialog.Find("row"));
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->IsSizeFixed());
    // This has to be an ASSERT: the next lines index both children.
    ASSERT_EQ(row->GetChildren().size(), 2u);
    EXPECT_EQ(row->GetChildren()[0], dialog.Find("picture"));
    EXPECT_EQ(row->GetChildren()[1], dialog.Find("rowText"));
    EXPECT_EQ(row->GetChildren()[1]->GetParent(), row);
    auto* rowFlow = dynamic_cast<FlowLayout*>(row->GetLayoutManager());
    ASSERT_NE(rowFlow, nullptr);
    EXPECT_EQ(rowFlow->GetOrientation(), FlowLayout::Horizontal);
    EXPECT_EQ(rowFlow->GetHGap(), 4);
    // Nine are direct children: intro, row, brush, amount, withDefault, factor, check, choice and
    // link. The picture and rowText count for the row only, and a Layout element makes no child.
    EXPECT_EQ(dialog.GetChildren().size(), 9u);
    EXPECT_EQ(dialog.GetChildren()[0], dialog.Find("intro"));

    auto* brush = dynamic_cast<GcButton*>(dialog.Find("brush"));
    ASSERT_NE(brush, nullptr);
    EXPECT_FALSE(brush->IsClassicLook());
    // The template gives this button no width or height; the size comes with its phases.
    EXPECT_EQ(brush->GetSize(), GSize(21, 27));

    // Track bar values are stored unchanged; without DefPos the default is Pos.
    auto* amount = dynamic_cast<GcTrackBar*>(dialog.Find("amount"));
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->GetMin(), -5);
    EXPECT_EQ(amount->GetMax(), 500);
    // Pos 700 lies above Max 500, so a clamp while loading or reading would show here as 500.
    EXPECT_EQ(amount->GetPosition(), 700);
    EXPECT_EQ(amount->GetDefaultPosition(), 700);
    auto* withDefault = dynamic_cast<GcTrackBar*>(dialog.Find("withDefault"));
    ASSERT_NE(withDefault, nullptr);
    EXPECT_EQ(withDefault->GetPosition(), 30);
    EXPECT_EQ(withDefault->GetDefaultPosition(), 12);

    auto* factor = dynamic_cast<GcNumEdit*>(dialog.Find("factor"));
    ASSERT_NE(factor, nullptr);
    // Both limits have a fraction on purpose: read as whole numbers they would come out as 0 and
    // 2.
    EXPECT_DOUBLE_EQ(factor->GetMin(), 0.5);
    EXPECT_DOUBLE_EQ(factor->GetMax(), 2.25);
}

TEST_F(DialogTemplateTest, CommonAttributesAndAFixedPanelWithoutLayout)
{
    MessageRecorder recorder;
    TestDialog dialog;
    ASSERT_TRUE(dialog.Load(R"(<Dialog>
      <Component class="Panel" name="box" width="200" height="20" sizeadaption="fixed">
        <Component class="TextBlock" name="a" left="5" top="3" width="60" height="14" PrefWidth="200"/>
        <Component class="TextBlock" name="b" left=" 70abc" top="-2" width="" height="x" PrefWidth="50" PrefHeight="12"/>
        <Component class="TextBlock" name="c" PrefWidth="50" PrefHeight="0" ParentColor="maybe"/>
      </Component>
    </Dialog>)"));
    EXPECT_TRUE(recorder.texts.empty());
    auto* box = dynamic_cast<GcPanel*>(dialog.Find("box"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsSizeFixed());
    // The children do not widen the panel: with a fixed size and no layout, its own width and
    // height are what it prefers.
    EXPECT_EQ(box->GetPreferredSize(), GSize(200, 20));
    EXPECT_EQ(box->GetLayoutManager(), nullptr);

    GcComponent* a = dialog.Find("a");
    GcComponent* b = dialog.Find("b");
    GcComponent* c = dialog.Find("c");
    // The rectangle holds edges, not sizes: left 5 plus width 60 gives 65, and top 3 plus height
    // 14 gives 17.
    EXPECT_EQ(a->GetBounds(), GRect(5, 3, 65, 17));
    EXPECT_EQ(a->GetPreferredSize(), GSize(0, 0)) << "PrefWidth without PrefHeight sets nothing";
    // atol-style numbers; an empty attribute keeps the value; text without digits gives 0.
    EXPECT_EQ(b->GetBounds().left, 70);
    EXPECT_EQ(b->GetBounds().top, -2);
    // The height "x" has no digits and counts as 0, so the bottom edge falls on the top edge at
    // -2. Comparing the difference keeps the check apart from the position.
    EXPECT_EQ(b->GetBounds().bottom - b->GetBounds().top, 0);
    EXPECT_EQ(b->GetPreferredSize(), GSize(50, 12));
    // A PrefHeight of 0 works like a missing one: the pair is dropped, and the PrefWidth of 50
    // with it.
    EXPECT_EQ(c->GetPreferredSize(), GSize(0, 0));
    // The word "maybe" leaves the colour setting on, whereas "false" in the full template switches
    // it off.
    EXPECT_TRUE(c->GetParentColor());
}

// The messages are compared as a whole list, so their number and order count too. An empty list
// means that the case must stay silent, even where loads is false.
struct MessageCase {
    const char* name;
    std::string text;
    bool loads;
    std::vector<std::string> messages;
};

TEST_F(DialogTemplateTest, FailuresAndTheirMessages)
{
    ProgramSkins();
    // The 500 panels are properly closed, so the text is well-formed and nothing but its depth can
    // make the parser refuse it.
    const std::string deep = [] {
        std::string t = "<Dialog>";
        for (int i = 0; i < 500; ++i)
            t += "<Component class=\"Panel\">";
        for (int i = 0; i < 500; ++i)
            t += "</Component>";
        return t + "</Dialog>";
    }();
    // The rows show three outcomes. Text that cannot be parsed fails with one general message, and
    // a wrong root element fails silently. Mistakes inside a Dialog are reported and loading goes
    // on, except for a doubled name, which ends it.
    const MessageCase cases[] = {
        {"not well-formed", "<Dialog><Component class=\"Panel\"></Dialog>", false,
         {"Error while parsing dialog template."}},
        {"empty text", "", false, {"Error while parsing dialog template."}},
        {"nesting beyond any dialog", deep, false, {"Error while parsing dialog template."}},
        {"no Dialog node", "<Page><Component class=\"TextBlock\"/></Page>", false, {}},
        {"doubled name across levels",
         "<Dialog><Component class=\"TextBlock\" name=\"x\"/><Component class=\"Panel\">"
         "<Component class=\"Button\" name=\"x\"/></Component></Dialog>",
         false, {"[GUIDialog] Doubled component name: x"}},
        {"unknown class is skipped",
         "<Dialog><Component class=\"Slider\" name=\"s\"/><Component class=\"TextBlock\" name=\"t\"/></Dialog>", true,
         {"[GcDialog] Unknown component: Slider"}},
        {"layout after the first component",
         "<Dialog><Component class=\"TextBlock\"/><Layout class=\"BorderLayout\"/></Dialog>", true,
         {"[GcDialog] Unknown component: BorderLayout"}},
        {"unknown layout", "<Dialog><Layout class=\"GridLayout\"/></Dialog>", true,
         {"[GcDialog] Unknown container layout: GridLayout"}},
        {"unknown orientation", "<Dialog><Layout class=\"FlowLayout\" orientation=\"diagonal\"/></Dialog>", true,
         {"[FlowLayout] Unknown orientation: diagonal"}},
        {"button phases of an unknown skin",
         "<Dialog><Component class=\"Button\" name=\"b\" width=\"70\" height=\"22\" phases=\"Nope.Btn\"/></Dialog>",
         true, {"[SkinSrv] Unknown skin: Nope"}},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own recorder and dialog, so no message or component name carries over
        // from the row before. The recorder comes first and thus outlives the dialog.
        MessageRecorder recorder;
        TestDialog dialog;
        EXPECT_EQ(dialog.Load(c.text), c.loads);
        EXPECT_EQ(Messages(recorder), c.messages);
        // A template that fails while its components are read leaves layout off.
        if (!c.loads && !c.messages.empty() && c.messages[0].find("Doubled") != std::string::npos) {
            // Only the doubled name gets here: the rows with a parse error lack that word in their
            // message, and the row without a Dialog node has no message at all. The test for an
            // empty list also keeps messages[0] in range.
            EXPECT_FALSE(dialog.IsLayoutEnabled());
        }
    }
}

TEST_F(DialogTemplateTest, LayoutsThatLoadingLeavesBehind)
{
    MessageRecorder recorder;
    TestDialog onlyLayout;
    // A template may hold a layout and no components; the layout must still be in place after
    // loading.
    ASSERT_TRUE(onlyLayout.Load("<Dialog><Layout class=\"BorderLayout\"/></Dialog>"));
    EXPECT_NE(dynamic_cast<BorderLayout*>(onlyLayout.GetLayoutManager()), nullptr);
    EXPECT_TRUE(onlyLayout.GetChildren().empty());

    TestDialog late;
    // A Layout after a component is reported as an unknown component, as the failure table shows,
    // yet it still becomes the dialog's layout and its orientation is read.
    ASSERT_TRUE(late.Load("<Dialog><Component class=\"TextBlock\"/><Layout class=\"FlowLayout\" "
                          "orientation=\"vertical\"/></Dialog>"));
    auto* flow = dynamic_cast<FlowLayout*>(late.GetLayoutManager());
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->GetOrientation(), FlowLayout::Vertical);
    EXPECT_EQ(late.GetChildren().size(), 1u);

    TestDialog fallback;
    // The phases value names a skin but no button in it, unlike "SkinTutor.BrushButton1". The
    // button then takes its size from width and height.
    ASSERT_TRUE(fallback.Load("<Dialog><Component class=\"Button\" name=\"b\" width=\"70\" height=\"22\" "
                              "phases=\"SkinTutor\"/></Dialog>"));
    GcComponent* button = fallback.Find("b");
    // The smallest and the largest size are both 70 by 22, so a layout has no room to stretch or
    // shrink the button.
    EXPECT_EQ(button->GetSizeConstraints(), GcSizeConstraints(70, 22, 70, 22));
    EXPECT_EQ(button->GetPreferredSize(), GSize(70, 22));
}

TEST_F(DialogTemplateTest, BindingStopsAtTheFirstMissingName)
{
    MessageRecorder recorder;
    TestDialog dialog;
    ASSERT_TRUE(dialog.Load("<Dialog><Component class=\"TextBlock\" name=\"alpha\"/>"
                            "<Component class=\"TextBlock\" name=\"gamma\"/></Dialog>"));
    // The dialog's address is only a marker that differs from null and from the components looked
    // up. It is compared and never followed, and it tells a pointer left alone from one set to
    // null.
    GcComponent* sentinel = reinterpret_cast<GcComponent*>(&dialog);
    GcComponent *alpha = nullptr, *beta = sentinel, *gamma = sentinel;
    // The names are registered in reverse on purpose. Gamma comes first and exists in the template
    // but stays unbound, while alpha comes last and is bound, so binding does not follow the order
    // of registration.
    dialog.RegisterComponent("gamma", &gamma);
    dialog.RegisterComponent("beta", &beta);
    dialog.RegisterComponent("alpha", &alpha);
    EXPECT_FALSE(dialog.BindComponents());
    EXPECT_EQ(alpha, dialog.Find("alpha"));
    EXPECT_EQ(beta, sentinel);
    EXPECT_EQ(gamma, sentinel) << "names after the missing one stay unbound";
    EXPECT_EQ(Messages(recorder), std::vector<std::string>{"[GcDialog] Component missed: beta"});

    TestDialog complete;
    ASSERT_TRUE(complete.Load("<Dialog><Component class=\"TextBlock\" name=\"alpha\"/></Dialog>"));
    // The pointer still holds the first dialog's component, so the last check also proves that
    // binding replaces an old value.
    complete.RegisterComponent("alpha", &alpha);
    EXPECT_TRUE(complete.BindComponents());
    EXPECT_EQ(alpha, complete.Find("alpha"));
}

TEST_F(DialogTemplateTest, EncodingsOfTheTemplateText)
{
    // One Latin-1 byte above 7F becomes two in UTF-8: E9 gives C3 A9 and FF gives C3 BF. Without a
    // declaration the bytes decide: E9 followed by "t" is no valid UTF-8 sequence, so the last
    // text is read as Latin-1. The declared names vary in letter case and quotes.
    const struct {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"declared Latin-1", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><Dialog caption=\"\xE9\xFF\"/>",
         "\xC3\xA9\xC3\xBF"},
        {"declared UTF-8", "<?xml version=\"1.0\" encoding='UTF-8'?><Dialog caption=\"\xC3\xA9\"/>", "\xC3\xA9"},
        {"undeclared, valid UTF-8", "<Dialog caption=\"\xC3\xA9\"/>", "\xC3\xA9"},
        {"undeclared, not UTF-8", "<Dialog caption=\"\xE9t\xE9\"/>", "\xC3\xA9t\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDialog dialog;
        ASSERT_TRUE(dialog.Load(c.text));
        EXPECT_EQ(std::string(dialog.GetCaption().c_str()), c.expected);
    }
}

class ResourceDialog : public GcDialog {
public:
    // The base constructor loads the template before this body runs, so the named components exist
    // when the pointer is registered and bound. If loading fails it throws, and the body is not
    // reached.
    explicit ResourceDialog(const char* name) : GcDialog(nullptr, name)
    {
        RegisterComponent("text", reinterpret_cast<GcComponent**>(&text));
        BindComponents();
    }
    // The initializer runs after the base constructor and before the body, so it cannot wipe what
    // BindComponents stores.
    GcTextBlock* text = nullptr;
};

TEST_F(DialogTemplateTest, ConstructorReadsAResourceWithoutTerminatingZero)
{
    MessageRecorder recorder;
    // The resource's bytes end in a line break; what follows them in memory must not be read.
    const std::string bytes = "<Dialog name=\"r\"><Component class=\"TextBlock\" name=\"text\" caption=\"x y\"/>"
                              "</Dialog>\n<!-- cut here";
    // The registered length stops just after the line break. The comment opened behind it is never
    // closed, so taking it in would make the text ill-formed and the load fail.
    const std::size_t size = bytes.find("<!--");
    ASSERT_TRUE(lwplatform::RegisterResource(nullptr, RT_RCDATA, "TEST_DIALOG_TEMPLATE", 0, bytes.data(), size,
                                 lwplatform::ResourceData::Copied));
    ResourceDialog dialog("TEST_DIALOG_TEMPLATE");
    ASSERT_NE(dialog.text, nullptr);
    EXPECT_EQ(dialog.text->GetWords().size(), 2u);
    EXPECT_TRUE(recorder.texts.empty());

    // A resource that does not exist ends like unreadable text: the general parse message, then
    // the exception.
    EXPECT_THROW(ResourceDialog("TEST_DIALOG_TEMPLATE_MISSING"), ExGcDialogTemplateError);
    // The recorder has run since the start of the test, so exactly one entry also shows that the
    // first dialog added none.
    EXPECT_EQ(Messages(recorder), std::vector<std::string>{"Error while parsing dialog template."});
    const std::string broken = "<Dialog><Component class=\"Panel\" name=\"p\"/><Component class=\"Panel\" name=\"p\"/></Dialog>";
    ASSERT_TRUE(lwplatform::RegisterResource(nullptr, RT_RCDATA, "TEST_DIALOG_TEMPLATE_DOUBLED", 0, broken.data(),
                                 broken.size(), lwplatform::ResourceData::Copied));
    // This template parses well and fails only at the second "p". The constructor answers with the
    // same exception type as for a missing resource.
    EXPECT_THROW(ResourceDialog("TEST_DIALOG_TEMPLATE_DOUBLED"), ExGcDialogTemplateError);
}

} // namespace
