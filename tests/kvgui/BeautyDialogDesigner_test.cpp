// Building a skinned dialog from its dialog INI file: the name table, reading the sections, the
// control factory and the template application with the listeners' events, alignment rules,
// teardown and capture, and template files shared between dialogs.
//
// The factory's eighteen types are used here by the button, the static, the fader, the scroll bar
// and the list; the other kinds have tests of their own (SkinnedControlsFactory_test.cpp,
// SkinnedDialKnobFactory_test.cpp, SkinnedFieldsDisplay_test.cpp). A type outside the table gives
// no object.
#include "KVDesignerTest.h"

#include "kvgui/Controls/KVFader.h"
#include "kvgui/Dialogs/KVLayoutManager.h"
#include "kvgui/Controls/KVScrollBar.h"
#include "kvgui/Controls/KVStatic.h"
#include "kvgui/Controls/KVUniButton.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using kvdlgtest::DesignerTest;
using kvdlgtest::kControlTemplates;
using kvdlgtest::kLabelId;
using kvdlgtest::kLedId;
using kvdlgtest::kTemplateGeneral;
using kvdlgtest::DesignerEventRecorder;
using kvdlgtest::SkinnedTestDialog;

// Ends inside the [dialog] section with a line break, so a test can append further dialog keys,
// such as generalControlsFile, before its first control section.
const char kDialogSection[] = "[dialog]\ncontrolTemplateFile=t.ini\nname=Main\ntext=Skinned\nposition=0,0,300,200\n";

// The steps build on one table: IDC_LED and idc_led live side by side until the second is removed,
// and later lookups rely on the first still being bound.
TEST_F(DesignerTest, NameTableBindsNamesToIdsWindowsAndParents)
{
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make());
    CWnd parent;
    EXPECT_TRUE(dialog.AddControlName("IDC_LED", kLedId, nullptr, nullptr));
    EXPECT_FALSE(dialog.AddControlName("IDC_LED", 5, nullptr, nullptr)); // name taken
    // -1 is what GetControlId answers for an unknown name, so it cannot be stored as an id. Other
    // negative numbers are accepted, as -700 below shows.
    EXPECT_FALSE(dialog.AddControlName("IDC_OTHER", -1, nullptr, nullptr));
    EXPECT_TRUE(dialog.AddControlName("idc_led", 11, nullptr, &parent)); // names compare exactly
    EXPECT_TRUE(dialog.AddControlName("NO_ITEM", -700, nullptr, nullptr));
    EXPECT_EQ(dialog.GetControlId("IDC_LED"), kLedId);
    EXPECT_EQ(dialog.GetControlId("missing"), -1);
    EXPECT_STREQ(dialog.GetControlNameById(11), "idc_led");
    EXPECT_EQ(dialog.GetControlNameById(12), nullptr);
    EXPECT_EQ(dialog.GetControlParent("idc_led"), &parent);
    EXPECT_EQ(dialog.GetControlParent("IDC_LED"), nullptr);
    // The flag turns the question round. With false a free name passes and a taken one fails; with
    // true IDC_LED passes because the dialog has such an item, while NO_ITEM fails although its
    // name is in the table.
    EXPECT_TRUE(dialog.CheckControlName("free", false));
    EXPECT_FALSE(dialog.CheckControlName("IDC_LED", false));
    EXPECT_TRUE(dialog.CheckControlName("IDC_LED", true));
    EXPECT_FALSE(dialog.CheckControlName("NO_ITEM", true));
    // Removal needs the name and its id to agree: IDC_LED is not bound to 5, so it stays. The
    // removal of idc_led with 11 leaves the entry that differs in case alone.
    EXPECT_FALSE(dialog.RemoveControlName("IDC_LED", 5));
    EXPECT_TRUE(dialog.RemoveControlName("idc_led", 11));
    EXPECT_EQ(dialog.GetControlId("idc_led"), -1);

    // The dialog item has only a temporary wrapper: no window; a permanent object: that object.
    EXPECT_EQ(dialog.GetControlWindow("IDC_LED"), nullptr);
    CWnd permanent;
    // Attaching puts the object into the permanent handle map, which is where the lookup by name
    // finds it. The table entry itself, bound with no window, is unchanged.
    ASSERT_TRUE(permanent.Attach(::GetDlgItem(dialog.GetSafeHwnd(), kLedId)));
    EXPECT_EQ(dialog.GetControlWindow("IDC_LED"), &permanent);
    // Hands the window back before the local object goes, since a CWnd destroyed while attached
    // takes its window with it.
    permanent.Detach();
    EXPECT_EQ(dialog.GetControlWindow("NO_ITEM"), nullptr);

    // A bound window counts while the window it was bound with lives.
    CWnd own;
    ASSERT_TRUE(own.CreateEx(0, "Static", "own", WS_CHILD, 0, 0, 5, 5, dialog.GetSafeHwnd(), 300));
    EXPECT_TRUE(dialog.AddControlName("OWN", 300, &own, nullptr));
    EXPECT_EQ(dialog.GetControlWindow("OWN"), &own);
    // The name stays in the table after this; only the lookup of its window has to notice that the
    // handle is gone.
    own.DestroyWindow();
    EXPECT_EQ(dialog.GetControlWindow("OWN"), nullptr);

    // The lowest free id from 101 of the parent.
    EXPECT_EQ(dialog.GetNewControlId(&dialog, "x"), 101);
}

// Loads one file whose sections each show one rule, then compares the records. Being present in
// the list and being valid are separate: an incomplete section is still recorded, with valid 0.
TEST_F(DesignerTest, SectionsAreReadIntoRecordsWithTheirValidity)
{
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make());
    // A subclass section takes over an existing dialog item, found through the id bound to its
    // name, so the name has to be in the table before the load.
    ASSERT_TRUE(dialog.AddControlName("subOnly", kLabelId, nullptr, nullptr));
    // The mixed-case header is still read as the dialog section: its name arrives in DialogInfo,
    // and no control record called DiAlOg appears.
    ASSERT_TRUE(Load(dialog, std::string("[DiAlOg]\ncontrolTemplateFile=t.ini\nname=Main\n"
                                         "dialogIniFlags=KVBDD_FLAG_USE_INI_Z_ORDER\n") +
                                 "[good]\ncreate=create\ntype=CKV_Static\nposition=1,2,30,40\ntemplate=stat\n"
                                 "style=WS_CHILD|WS_VISIBLE\nstyleEx=WS_EX_TRANSPARENT\ntext=hello\n"
                                 "[caseCreate]\ncreate=Create\ntype=CKV_Static\nposition=1,2,3,4\ntemplate=stat\n"
                                 "style=WS_CHILD\n"
                                 "[subOnly]\ncreate=subclass\ntype=CKV_Static\ntemplate=stat\n"
                                 "[createBare]\ncreate=create\ntype=CKV_Static\ntemplate=stat\n"
                                 "[noTemplate]\ncreate=subclass\ntype=CKV_Static\n"
                                 "[alignment2]\ncreate=subclass\ntype=unknown\ntemplate=x\n"
                                 "[ALIGNMENT0]\ncreate=subclass\ntype=unknown\ntemplate=x\n"
                                 "[ALIGNMENT3x]\ncreate=subclass\ntype=unknown\ntemplate=x\n"
                                 "[ALIGNMENT1]\nr=good,,KVGUI_LEFT,KVGUI_TOP,KVGUI_LEFT,KVGUI_TOP,0\n"));
    struct Case {
        const char* name;
        bool present;
        int valid;
        int create;
    };
    // The value of create compares exactly, so "Create" counts as no create, and the record is
    // invalid. createBare lacks position and style, noTemplate its template. Of the alignment
    // headers, ALIGNMENT1 and ALIGNMENT3x are kept out of the controls, while the lower-case
    // alignment2 and the number 0 are taken as ordinary control sections.
    const Case cases[] = {
        {"good", true, 1, 1},        {"caseCreate", true, 0, 0}, {"subOnly", true, 1, 0},
        {"createBare", true, 0, 1},  {"noTemplate", true, 0, 0}, {"alignment2", true, 1, 0},
        {"ALIGNMENT0", true, 1, 0},  {"ALIGNMENT3x", false, 0, 0}, {"ALIGNMENT1", false, 0, 0},
        {"DiAlOg", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlInfo info;
        const int index = dialog.FindControlInfo(c.name, &info);
        ASSERT_EQ(index >= 0, c.present);
        // For an absent name there is no record to compare, so info is not looked at.
        if (!c.present)
            continue;
        EXPECT_EQ(info.valid, c.valid);
        EXPECT_EQ(info.create, c.create);
        EXPECT_EQ(info.fromGeneralFile, 0);
    }
    const ControlInfo good = Info(dialog, "good");
    EXPECT_STREQ(good.type, "CKV_Static");
    EXPECT_STREQ(good.templateName, "stat");
    // The symbolic names joined by | in the file arrive as one numeric mask, so the comparison is
    // with the combined Windows constants.
    EXPECT_EQ(good.style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
    EXPECT_EQ(good.exStyle, static_cast<DWORD>(WS_EX_TRANSPARENT));
    EXPECT_STREQ(good.text, "hello");
    DialogInfo info;
    EXPECT_FALSE(dialog.GetDialogInfo(nullptr));
    ASSERT_TRUE(dialog.GetDialogInfo(&info));
    EXPECT_STREQ(info.name, "Main");
    EXPECT_STREQ(info.dialogIniFlags, "KVBDD_FLAG_USE_INI_Z_ORDER");
    EXPECT_EQ(dialog.GetDialogIniFlags(), KVBDD_FLAG_USE_INI_Z_ORDER);
    ControlInfo out;
    // Valid indexes run from 0 to the count minus 1, so the count itself is already refused, and
    // so is a null output at a valid index.
    EXPECT_FALSE(dialog.GetControlInfo(-1, &out));
    EXPECT_FALSE(dialog.GetControlInfo(dialog.GetControlCount(), &out));
    EXPECT_FALSE(dialog.GetControlInfo(0, nullptr));
    EXPECT_EQ(dialog.AddControlInfo(nullptr), -1);
    // btn stands in the template file but is used by no section here, so the answer comes from the
    // template file and not from the controls read.
    EXPECT_TRUE(dialog.HasControlTemplate("btn"));
    EXPECT_FALSE(dialog.HasControlTemplate("nothing"));
}

// A name may appear in the general file and in the dialog's own file. Both records are kept, and a
// search by name returns the first match, which is the general one because that file is read
// first.
TEST_F(DesignerTest, GeneralControlsComeFirstAndTheFoundRecordIsTheGeneralOne)
{
    // The general file has to be on disk before the load, which reads it through the key in the
    // dialog section.
    Put("general.ini", "[shared]\ncreate=create\ntype=CKV_Static\nposition=1,1,20,20\ntemplate=stat\nstyle=WS_CHILD\n");
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make());
    ASSERT_TRUE(Load(dialog, std::string(kDialogSection) + "generalControlsFile=general.ini\n" +
                                 "[own]\ncreate=create\ntype=CKV_Static\nposition=1,1,20,20\ntemplate=stat\nstyle=WS_CHILD\n"
                                 "[shared]\ncreate=create\ntype=CKV_Static\nposition=5,5,20,20\ntemplate=stat\nstyle=WS_CHILD\n"));
    // One record from the general file plus two from the dialog file: the repeated name "shared"
    // does not replace or merge anything.
    ASSERT_EQ(dialog.GetControlCount(), 3);
    ControlInfo first;
    ASSERT_TRUE(dialog.GetControlInfo(0, &first));
    EXPECT_STREQ(first.name, "shared");
    EXPECT_EQ(first.fromGeneralFile, 1);
    ControlInfo found;
    EXPECT_EQ(dialog.FindControlInfo("shared", &found), 0);
    EXPECT_EQ(found.fromGeneralFile, 1);
}

// The recorder writes each event down as a number with a detail, changes the copies it is handed
// and vetoes one type. The test then checks both the order of the events and which of the changes
// had an effect.
TEST_F(DesignerTest, EventsArriveInOrderAndListenersChangeTheCopyAndTheId)
{
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make());
    DesignerEventRecorder recorder;
    // A veto stops this type after its event 8, so no object is made and no event 9 follows.
    recorder.veto = "CKV_ScrollBar";
    recorder.buttonText = "from listener";
    recorder.buttonId = 555;
    // The listener must be registered before the load, because the events are sent while the file
    // is being read and the controls are being built.
    dialog.AddListener(&recorder);
    ASSERT_TRUE(Load(dialog, std::string(kDialogSection) +
                                 "[b1]\ncreate=create\ntype=CKV_UniButton\nposition=10,10,60,30\ntemplate=btn\n"
                                 "style=WS_CHILD|WS_VISIBLE\ntext=ini text\n"
                                 "[s1]\ncreate=create\ntype=CKV_Static\nposition=10,40,60,60\ntemplate=stat\nstyle=WS_CHILD\n"
                                 "[sb1]\ncreate=create\ntype=CKV_ScrollBar\nposition=10,70,60,80\ntemplate=sb\nstyle=WS_CHILD\n"
                                 "[f1]\ncreate=create\ntype=CKV_Fader\nposition=10,90,100,110\ntemplate=fad\nstyle=WS_CHILD\n"));
    // Event 8 carries the type and 9 the section name. The pairs for all sections come before the
    // first of 10, 11 and 13, so every object exists before any template is applied. The scroll
    // bar shows its 8 without a 9, and 14 closes the load.
    const std::vector<std::string> expected = {"3:Main",          "4:10",         "8:CKV_UniButton", "9:b1",
                                               "8:CKV_Static",    "9:s1",         "8:CKV_ScrollBar", "8:CKV_Fader",
                                               "9:f1",            "10:b1",        "11:s1",           "13:f1",
                                               "14"};
    EXPECT_EQ(recorder.events, expected);
    // The vetoed section is not in the list; the listener's change of a record read is not kept.
    EXPECT_EQ(dialog.FindControlInfo("sb1"), -1);
    EXPECT_EQ(dialog.FindControlInfo("changed by a listener"), -1);
    // The listener's copy and id were used; the fader's copy had maximum 100 and position 50.
    auto* button = dynamic_cast<CKV_UniButton*>(Info(dialog, "b1").window);
    ASSERT_NE(button, nullptr);
    // The name had no id bound, so it would have received the lowest free one. The listener's 555
    // replaces that, and both the window and the name table have to show it.
    EXPECT_EQ(button->GetDlgCtrlID(), 555);
    EXPECT_EQ(dialog.GetControlId("b1"), 555);
    EXPECT_STREQ(button->GetText(), "ini text"); // the INI text is set as window text after the template
    EXPECT_EQ(recorder.faderMaximum, 100);
    EXPECT_EQ(recorder.faderPosition, 50);
    // The recorder is declared after the dialog and is therefore destroyed first. Without this
    // call the dialog would still hold a pointer to it during its own teardown.
    dialog.RemoveListener(&recorder);
}

// Covers both ways to get a control: subclass takes over an item that the dialog already has, and
// create makes a new window. Ids, rectangles, styles and stacking order are compared with the
// file.
TEST_F(DesignerTest, ControlsAreCreatedAndSubclassedWhereTheIniSays)
{
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make());
    ASSERT_TRUE(dialog.AddControlName("IDC_BTN_LED", kLedId, nullptr, nullptr));
    // No dialog item has this id; a create section uses a bound id for its new window instead of
    // picking a free one.
    ASSERT_TRUE(dialog.AddControlName("BOUND", 700, nullptr, nullptr));
    // Fetched before the load, so that the comparison below proves the window was taken over and
    // not made anew.
    HWND led = ::GetDlgItem(dialog.GetSafeHwnd(), kLedId);
    ASSERT_TRUE(Load(dialog, std::string(kDialogSection) + "dialogIniFlags=KVBDD_FLAG_USE_INI_Z_ORDER\n" +
                                 "[IDC_BTN_LED]\ncreate=subclass\ntype=CKV_UniButton\ntemplate=btn\n"
                                 "position=20,30,80,50\nstyle=WS_CHILD|WS_VISIBLE|WS_TABSTOP\ntext=LED\n"
                                 "[BOUND]\ncreate=create\ntype=CKV_Static\nposition=5,60,105,80\ntemplate=stat\n"
                                 "style=WS_CHILD|WS_VISIBLE\ntext=bound\n"
                                 "[FREE1]\ncreate=create\ntype=CKV_Fader\nposition=5,90,105,110\ntemplate=fad\n"
                                 "style=WS_CHILD|WS_VISIBLE\n"
                                 "[FREE2]\ncreate=create\ntype=CKV_ScrollBar\nposition=5,120,105,130\ntemplate=sb\n"
                                 "style=WS_CHILD|WS_VISIBLE|SBS_HORZ\nstyleEx=WS_EX_STATICEDGE\n"));
    // The subclassed item keeps its handle and id, moves to the INI rectangle and gets style and text.
    const ControlInfo ledInfo = Info(dialog, "IDC_BTN_LED");
    auto* button = dynamic_cast<CKV_UniButton*>(ledInfo.window);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(ledInfo.owned, 1);
    EXPECT_EQ(button->GetSafeHwnd(), led);
    EXPECT_EQ(ledInfo.handle, led);
    // The four numbers in the file are left, top, right and bottom in the dialog's client area,
    // not a width and a height: 20,30,80,50 gives a window 60 wide and 20 high.
    const RECT ledRect = dialog.ChildRect(led);
    EXPECT_TRUE(::EqualRect(&ledRect, &ledInfo.position));
    EXPECT_EQ(ledRect.left, 20);
    EXPECT_EQ(ledRect.bottom, 50);
    // Equality over the whole mask shows that the file's style replaces the item's former one
    // instead of being added to it.
    EXPECT_EQ(button->GetStyle(), static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_TABSTOP));
    EXPECT_STREQ(button->GetText(), "LED"); // the button keeps its caption itself

    // Created controls: a bound name keeps its id; the others get the lowest free ids from 101.
    struct Case {
        const char* name;
        int id;
        RECT rect;
    };
    // FREE1 and FREE2 have no bound names, so they are numbered in the order of their sections,
    // 101 and then 102. The bound 700 takes no part in this search.
    const Case cases[] = {{"BOUND", 700, {5, 60, 105, 80}}, {"FREE1", 101, {5, 90, 105, 110}},
                          {"FREE2", 102, {5, 120, 105, 130}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ControlInfo info = Info(dialog, c.name);
        ASSERT_NE(info.window, nullptr);
        ASSERT_NE(info.handle, nullptr);
        EXPECT_EQ(::GetDlgCtrlID(info.handle), c.id);
        EXPECT_EQ(dialog.GetControlId(c.name), c.id);
        const RECT r = dialog.ChildRect(info.handle);
        EXPECT_TRUE(::EqualRect(&r, &c.rect));
        EXPECT_EQ(info.owned, 1);
    }
    EXPECT_NE(dynamic_cast<CKV_Static*>(Info(dialog, "BOUND").window), nullptr);
    EXPECT_NE(dynamic_cast<CKV_Fader*>(Info(dialog, "FREE1").window), nullptr);
    EXPECT_NE(dynamic_cast<CKV_ScrollBar*>(Info(dialog, "FREE2").window), nullptr);
    // The extended style is read from the window itself and has to be exactly the flag in the
    // file, with no bit added on creation.
    EXPECT_EQ(static_cast<DWORD>(::GetWindowLongPtrA(Info(dialog, "FREE2").handle, GWL_EXSTYLE)),
              static_cast<DWORD>(WS_EX_STATICEDGE));

    // With the INI z-order flag the first section's control is on top of the section controls.
    std::vector<HWND> order;
    // GW_CHILD gives the topmost child and GW_HWNDNEXT the one below it, so a lower place in the
    // vector means higher on the screen.
    for (HWND child = ::GetWindow(dialog.GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        order.push_back(child);
    // A handle that is not among the children gets the vector's size as its position. The chain of
    // comparisons together with the check of the last entry therefore also proves that all four
    // windows are in the list.
    auto position = [&](const char* name) {
        return std::find(order.begin(), order.end(), Info(dialog, name).handle) - order.begin();
    };
    EXPECT_LT(position("IDC_BTN_LED"), position("BOUND"));
    EXPECT_LT(position("BOUND"), position("FREE1"));
    EXPECT_LT(position("FREE1"), position("FREE2"));
    // The last section's control is at the very bottom, below also the dialog items that no
    // section mentions.
    EXPECT_EQ(order.back(), Info(dialog, "FREE2").handle);
}

// Runs the factory and the template step again, one record at a time, after the load has already
// run both. The four results are looked at separately, because one step can succeed where the
// other fails.
TEST_F(DesignerTest, FactoryAndTemplateApplicationEdgeCases)
{
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make());
    // The id is bound, but the dialog has no item 900, so the subclass section gets past the name
    // table and then finds no window.
    ASSERT_TRUE(dialog.AddControlName("NOWIN", 900, nullptr, nullptr));
    ASSERT_TRUE(Load(dialog, std::string(kDialogSection) +
                                 "[lower]\ncreate=create\ntype=ckv_unibutton\nposition=1,1,20,20\ntemplate=btn\nstyle=WS_CHILD\n"
                                 "[list]\ncreate=create\ntype=CKV_ListCtrl\nposition=1,1,20,20\ntemplate=list\nstyle=WS_CHILD\n"
                                 "[outside]\ncreate=create\ntype=CKV_Nothing\nposition=1,1,20,20\ntemplate=btn\nstyle=WS_CHILD\n"
                                 "[wrongClass]\ncreate=create\ntype=CKV_Static\nposition=1,1,20,20\ntemplate=btn\nstyle=WS_CHILD\n"
                                 "[noTpl]\ncreate=create\ntype=CKV_Static\nposition=1,1,20,20\ntemplate=none\nstyle=WS_CHILD\n"
                                 "[subNoId]\ncreate=subclass\ntype=CKV_Static\ntemplate=stat\n"
                                 "[NOWIN]\ncreate=subclass\ntype=CKV_Static\ntemplate=stat\n"));
    struct Case {
        const char* name;
        bool created;
        bool hasObject;
        bool applied;
        bool hasWindow;
    };
    // The columns are the answer of CreateControl, whether an object exists, the answer of
    // ApplyControlTemplate and whether a window exists. In "outside" the template step answers
    // true although there is no object. "wrongClass" gives a static the button's template, "noTpl"
    // names a template no file has, and "subNoId" has no bound name; those three keep their object
    // but get no window.
    const Case cases[] = {
        // Another letter case: the factory makes the object, the template table does not match.
        {"lower", true, true, true, false},
        // A control without a template: the standard window of its class at the record's place.
        {"list", true, true, true, true},
        // A type of a class this library does not have: no object.
        {"outside", false, false, true, false},
        {"wrongClass", true, true, false, false},
        {"noTpl", true, true, false, false},
        {"subNoId", true, true, false, false},
        // A bound id without a dialog item: the object is made but subclassing fails.
        {"NOWIN", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = dialog.FindControlInfo(c.name);
        ASSERT_GE(n, 0);
        // The load has made the object already, so this pointer is the yardstick for the second
        // run of the factory.
        CWnd* const before = Info(dialog, c.name).window;
        EXPECT_EQ(dialog.CreateControl(n), c.created);
        const ControlInfo info = Info(dialog, c.name);
        // Running the factory again keeps the object it made at the load.
        EXPECT_EQ(info.window, before);
        EXPECT_EQ(info.window != nullptr, c.hasObject);
        EXPECT_EQ(dialog.ApplyControlTemplate(n), c.applied);
        // The handle in the record tells whether a window was made; a true answer from the
        // template step does not imply one, as "lower" and "NOWIN" show.
        EXPECT_EQ(Info(dialog, c.name).handle != nullptr, c.hasWindow);
    }
    EXPECT_NE(dynamic_cast<CKV_UniButton*>(Info(dialog, "lower").window), nullptr);
    // Teardown compares the type without regard to case: the object made for "ckv_unibutton" goes;
    // a type outside the table leaves the record as it was.
    EXPECT_TRUE(dialog.DestroyControl(dialog.FindControlInfo("lower"), true));
    EXPECT_EQ(Info(dialog, "lower").window, nullptr);
    EXPECT_TRUE(dialog.DestroyControl(dialog.FindControlInfo("outside"), true));
    // All three operations take a record index and refuse one outside 0 to count - 1, so a caller
    // may pass on the -1 of a failed search.
    EXPECT_FALSE(dialog.CreateControl(-1));
    EXPECT_FALSE(dialog.CreateControl(dialog.GetControlCount()));
    EXPECT_FALSE(dialog.ApplyControlTemplate(dialog.GetControlCount()));
    EXPECT_FALSE(dialog.DestroyControl(dialog.GetControlCount(), true));
    // The template is found under another letter case, and the answer is the very entry the dialog
    // holds, not a second copy.
    EXPECT_EQ(dialog.FindTemplateFile("BTN"), dialog.GetControlTemplateFile()); // sections ignore case
    EXPECT_EQ(dialog.FindTemplateFile(""), nullptr);
    EXPECT_EQ(dialog.FindTemplateFile("none"), nullptr);
}

// Type "unknown" has no class in the factory. The same file is loaded twice, first with nobody
// listening and then with a listener that makes the window, to separate what the dialog does by
// itself from what it leaves to others.
TEST_F(DesignerTest, UnknownControlsAreLeftToTheListeners)
{
    // One section takes over an existing label and one asks for a new control, so both ways of
    // getting a window are met with an unknown type.
    const std::string ini = std::string(kDialogSection) +
                            "[IDC_LABEL]\ncreate=subclass\ntype=unknown\ntemplate=tpl-unknown\nposition=7,8,57,28\n"
                            "style=WS_CHILD|WS_VISIBLE|SS_RIGHT\ntext=moved\n"
                            "[MADE]\ncreate=create\ntype=unknown\ntemplate=nofile\nposition=3,4,13,14\n";
    {
        SCOPED_TRACE("without listener");
        SkinnedTestDialog dialog;
        ASSERT_TRUE(dialog.Make());
        ASSERT_TRUE(dialog.AddControlName("IDC_LABEL", kLabelId, nullptr, nullptr));
        ASSERT_TRUE(Load(dialog, ini));
        // There is no class to make and no listener to ask, so the factory reports failure for the
        // create section.
        EXPECT_FALSE(dialog.CreateControl(dialog.FindControlInfo("MADE")));
        // The bound item is still moved, restyled and given the text.
        HWND label = ::GetDlgItem(dialog.GetSafeHwnd(), kLabelId);
        const RECT r = dialog.ChildRect(label);
        const RECT expected{7, 8, 57, 28};
        EXPECT_TRUE(::EqualRect(&r, &expected));
        // The former style of the label is replaced as a whole, as for a known type.
        EXPECT_EQ(static_cast<DWORD>(::GetWindowLongPtrA(label, GWL_STYLE)),
                  static_cast<DWORD>(WS_CHILD | WS_VISIBLE | SS_RIGHT));
        EXPECT_EQ(Info(dialog, "IDC_LABEL").handle, label);
        // The record has the handle but no object, because nothing was made for the label; code
        // walking the records must allow for a handle without a window object.
        EXPECT_EQ(Info(dialog, "IDC_LABEL").window, nullptr);
        // A create control gets its name bound even without a listener (id as left: -1 is refused).
        EXPECT_EQ(dialog.GetControlId("MADE"), -1);
    }
    {
        SCOPED_TRACE("with a listener that makes the control");
        SkinnedTestDialog dialog;
        ASSERT_TRUE(dialog.Make());
        DesignerEventRecorder recorder;
        // These settings let the recorder answer the request for the MADE section with a window of
        // its own and the id 321. It needs the dialog pointer and has to be registered before the
        // load.
        recorder.makeUnknown = true;
        recorder.unknownId = 321;
        recorder.dialog = &dialog;
        dialog.AddListener(&recorder);
        ASSERT_TRUE(Load(dialog, ini));
        EXPECT_EQ(recorder.Count("5:MADE"), 1);
        // The last part of event 6 tells whether a template file was found for the section's
        // template: one was for the label's, none for that of MADE.
        EXPECT_EQ(recorder.Count("6:IDC_LABEL:file"), 1);
        EXPECT_EQ(recorder.Count("6:MADE:nofile"), 1);
        const ControlInfo made = Info(dialog, "MADE");
        ASSERT_NE(made.window, nullptr);
        // The record points at the listener's own object. The recorder holds it in a smart pointer
        // as well, so it can still be examined after the teardown below.
        EXPECT_EQ(made.window, recorder.made.back().get());
        EXPECT_EQ(made.owned, 1);
        // The id given by the listener ends up in the name table, where the run without a listener
        // left -1.
        EXPECT_EQ(dialog.GetControlId("MADE"), 321);
        // Announces the teardown of each unknown control to the listener: two records, two events
        // 7. The list of records is empty afterwards.
        dialog.DestroyAllControls(true);
        EXPECT_EQ(recorder.Count("7:"), 2);
        EXPECT_EQ(recorder.made.back()->GetSafeHwnd(), nullptr); // the listener took it down
        EXPECT_EQ(dialog.GetControlCount(), 0);
        dialog.RemoveListener(&recorder);
    }
}

// The flag of DestroyControl decides what becomes of a subclassed item: true gives the window back
// to the dialog, false lets it go with its object. A window that the load created goes either way.
TEST_F(DesignerTest, TeardownRestoresSubclassedItemsOrDeletesThemAttached)
{
    const std::string ini = std::string(kDialogSection) +
                            "[IDC_BTN_LED]\ncreate=subclass\ntype=CKV_UniButton\ntemplate=btn\n"
                            "[NEW]\ncreate=create\ntype=CKV_UniButton\nposition=1,1,20,20\ntemplate=btn\nstyle=WS_CHILD\n"
                            "[Other]\ncreate=create\ntype=CKV_Nothing\nposition=1,1,20,20\ntemplate=btn\nstyle=WS_CHILD\n";
    for (const bool unsubclass : {true, false}) {
        SCOPED_TRACE(unsubclass ? "unsubclassing" : "without unsubclassing");
        SkinnedTestDialog dialog;
        ASSERT_TRUE(dialog.Make());
        ASSERT_TRUE(dialog.AddControlName("IDC_BTN_LED", kLedId, nullptr, nullptr));
        HWND led = ::GetDlgItem(dialog.GetSafeHwnd(), kLedId);
        // The window procedure from before the load. The third assertion after the load checks
        // that subclassing really changed it, since otherwise the comparison after the teardown
        // would prove nothing.
        const WNDPROC before = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(led, GWLP_WNDPROC));
        ASSERT_TRUE(Load(dialog, ini));
        HWND created = Info(dialog, "NEW").handle;
        ASSERT_TRUE(::IsWindow(created));
        ASSERT_NE(CWnd::FromHandlePermanent(led), nullptr);
        ASSERT_NE(reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(led, GWLP_WNDPROC)), before);
        // Destroying a control empties its record but does not remove it, so the indexes stay put
        // and the loop reaches all three, including the one that never had an object.
        for (int i = 0; i < dialog.GetControlCount(); ++i)
            EXPECT_TRUE(dialog.DestroyControl(i, unsubclass));
        // Made by the load and not an item of the dialog, so this window goes in both runs, and
        // its record is cleared of object and handle.
        EXPECT_FALSE(::IsWindow(created));
        EXPECT_EQ(Info(dialog, "NEW").window, nullptr);
        EXPECT_EQ(Info(dialog, "NEW").handle, nullptr);
        if (unsubclass) {
            // The item stays with its former procedure and without an object.
            ASSERT_TRUE(::IsWindow(led));
            EXPECT_EQ(CWnd::FromHandlePermanent(led), nullptr);
            EXPECT_EQ(reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(led, GWLP_WNDPROC)), before);
        } else {
            // The subclassed object was deleted while attached, which took its window down.
            EXPECT_FALSE(::IsWindow(led));
        }
        EXPECT_EQ(dialog.GetControlCount(), 3); // records stay until DestroyAllControls
        // Runs over records whose controls are already gone, so the teardown has to accept cleared
        // records before it drops them.
        dialog.DestroyAllControls(unsubclass);
        EXPECT_EQ(dialog.GetControlCount(), 0);
    }
}

// Capturing reads the present state of the windows back into the records. It updates the record of
// a known control, adds one for a named child without a section and skips children without a name.
TEST_F(DesignerTest, CaptureAddsNamedChildrenOnceAndUpdatesPositions)
{
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make());
    ASSERT_TRUE(dialog.AddControlName("IDC_LABEL", kLabelId, nullptr, nullptr));
    ASSERT_TRUE(Load(dialog, std::string(kDialogSection) +
                                 "[NEW]\ncreate=create\ntype=CKV_Static\nposition=1,1,20,20\ntemplate=stat\nstyle=WS_CHILD\n"));
    HWND created = Info(dialog, "NEW").handle;
    ::MoveWindow(created, 30, 31, 10, 10, FALSE);
    // NEW (bound on creation) and IDC_LABEL are named; the LED item has no name.
    EXPECT_EQ(dialog.CaptureDialogControls(), 2);
    // The same count again shows that the label added by the first capture is found and updated,
    // not added twice.
    EXPECT_EQ(dialog.CaptureDialogControls(), 2);
    const RECT moved{30, 31, 40, 41};
    const ControlInfo newInfo = Info(dialog, "NEW");
    EXPECT_TRUE(::EqualRect(&newInfo.position, &moved));
    const ControlInfo label = Info(dialog, "IDC_LABEL");
    // The label has no section to take a type from, so its new record says "unknown" and stays
    // invalid.
    EXPECT_STREQ(label.type, "unknown");
    EXPECT_EQ(label.valid, 0);
    EXPECT_EQ(label.handle, ::GetDlgItem(dialog.GetSafeHwnd(), kLabelId));
    EXPECT_EQ(label.owned, 1); // only a temporary wrapper exists for the item
    DialogInfo info;
    dialog.GetDialogInfo(&info);
    RECT window{};
    dialog.GetWindowRect(&window);
    // The position is the window's rectangle on the screen, whereas the client rectangle is
    // counted from the dialog's own corner, so its right edge is the client width.
    EXPECT_TRUE(::EqualRect(&info.position, &window));
    EXPECT_EQ(info.clientRect.right, 300);
    ControlInfo none;
    // A window that is null or has no bound name cannot be given a record name, so capture refuses
    // both.
    EXPECT_FALSE(dialog.CaptureControlInfo(nullptr, &none));
    EXPECT_FALSE(dialog.CaptureControlInfo(CWnd::FromHandle(::GetDlgItem(dialog.GetSafeHwnd(), kLedId)), &none));
}

// Builds three rules at 300 x 200 and then resizes the dialog to 400 x 250. The size change alone
// has to move the controls; nothing here calls the layout.
TEST_F(DesignerTest, AlignmentRulesFollowTheSizeOfTheDialog)
{
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make(50, 40, 300, 200));
    // Rule a is written with blanks round its fields and names the dialog as its reference, while
    // b and c leave the reference empty; all of them must be accepted. The offsets 60 and 30 of
    // rule a fit the starting position: 300 - 60 = 240 and 200 - 30 = 170.
    ASSERT_TRUE(Load(dialog, std::string(kDialogSection) +
                                 "[corner]\ncreate=create\ntype=CKV_UniButton\nposition=240,170,290,190\ntemplate=btn\n"
                                 "style=WS_CHILD|WS_VISIBLE\n"
                                 "[half]\ncreate=create\ntype=CKV_Static\nposition=0,0,10,10\ntemplate=stat\nstyle=WS_CHILD\n"
                                 "[middle]\ncreate=create\ntype=CKV_Static\nposition=0,0,40,20\ntemplate=stat\nstyle=WS_CHILD\n"
                                 "[ALIGNMENT1]\n"
                                 "a = corner , dialog , KVGUI_RIGHT , KVGUI_BOTTOM , 0 , 0 , 0 , 60 , 30 , 0 , 0\n"
                                 "b=half,,KVGUI_PERCENT_WIDTH,KVGUI_PERCENT_HEIGHT,KVGUI_PERCENT_WIDTH,KVGUI_PERCENT_HEIGHT,"
                                 "0,50,50,100,100\n"
                                 "c=middle,,KVGUI_NONE,KVGUI_NONE,0,0,KVGUI_CENTER\n"));
    HWND corner = Info(dialog, "corner").handle;
    HWND half = Info(dialog, "half").handle;
    HWND middle = Info(dialog, "middle").handle;
    RECT before = dialog.ChildRect(corner);
    EXPECT_EQ(before.left, 240);
    EXPECT_EQ(before.top, 170);
    // SWP_NOMOVE keeps the dialog's corner where it is, so the shifts below come from the new size
    // alone.
    ASSERT_TRUE(::SetWindowPos(dialog.GetSafeHwnd(), nullptr, 0, 0, 400, 250, SWP_NOMOVE | SWP_NOZORDER));
    const RECT after = dialog.ChildRect(corner);
    // Anchored to the right and bottom edges, the control follows the growth of 100 and 50, from
    // 240,170 to 340,220, and keeps its width of 50.
    EXPECT_EQ(after.left - before.left, 100);
    EXPECT_EQ(after.top - before.top, 50);
    EXPECT_EQ(after.right - after.left, 50);
    const RECT halfRect = dialog.ChildRect(half);
    // Percentages of the new size: 50 % of 400 x 250 gives 200,125 for the top left corner, 100 %
    // gives 400,250 for the other.
    const RECT halfExpected{200, 125, 400, 250};
    EXPECT_TRUE(::EqualRect(&halfRect, &halfExpected));
    const RECT middleRect = dialog.ChildRect(middle);
    // A centred control keeps its 40 x 20 size: (400 - 40) / 2 = 180 and (250 - 20) / 2 = 115.
    EXPECT_EQ(middleRect.left, 180);
    EXPECT_EQ(middleRect.top, 115);
}

// First tries single rules and looks at the record each leaves in the layout, then checks how the
// numbered sections are counted and kept.
TEST_F(DesignerTest, AlignmentRuleSyntaxAndSectionNumbering)
{
    struct Case {
        const char* name;
        const char* rule;
        bool accepted;
        int offset;
    };
    // A rule has seven fields that must be there: control, reference, four anchors and a flag
    // field. Four offsets may follow, and they count only as a full set, so ten fields are
    // accepted with offset 0 while six are refused. Opposite edges in one anchor or a vertical
    // anchor in a horizontal place refuse the rule, and an offset of 2147483647 is cut to
    // kMaxSkinExtent.
    const Case cases[] = {
        {"right and bottom", "ctl,,KVGUI_RIGHT,KVGUI_BOTTOM,KVGUI_RIGHT,KVGUI_BOTTOM,0,1,2,3,4", true, 1},
        {"left and right together", "ctl,,KVGUI_LEFT|KVGUI_RIGHT,KVGUI_BOTTOM,0,0,0", false, 0},
        {"vertical anchor in h", "ctl,,KVGUI_TOP,0,0,0,0", false, 0},
        {"size flag", "ctl,,KVGUI_LEFT,0,0,0,KVGUI_SIZEX", true, 0},
        {"size with anchor bits", "ctl,,KVGUI_LEFT,0,0,0,KVGUI_LEFT|KVGUI_SIZEX", true, 0},
        {"size below 0x80", "ctl,,KVGUI_LEFT,0,0,0,KVGUI_LEFT", false, 0},
        {"ten fields", "ctl,,KVGUI_LEFT,0,0,0,0,7,7,7", true, 0},
        {"six fields", "ctl,,KVGUI_LEFT,0,0,0", false, 0},
        {"name with a blank", "c tl,,KVGUI_LEFT,0,0,0,0,5,5,5,5", true, 5},
        {"huge offsets", "ctl,,KVGUI_LEFT,0,0,0,0,2147483647,-2147483647,0,0", true, kMaxSkinExtent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkinnedTestDialog dialog;
        ASSERT_TRUE(dialog.Make());
        // Both names are bound, to different items, so the record's window shows which of the two
        // a rule with a blank in its name really reached.
        ASSERT_TRUE(dialog.AddControlName("ctl", kLedId, nullptr, nullptr));
        ASSERT_TRUE(dialog.AddControlName("c tl", kLabelId, nullptr, nullptr));
        ASSERT_TRUE(Load(dialog, std::string(kDialogSection) + "[ALIGNMENT1]\nrule=" + c.rule + "\n"));
        const std::vector<AnchorRecord> records = dialog.GetLayoutManager()->GetRecords(0);
        // A refused rule does not make the load fail; it just leaves no record, so acceptance is
        // read from the layout.
        ASSERT_EQ(!records.empty(), c.accepted);
        if (!c.accepted)
            continue;
        // A name with a blank loses it: "ctl" is aligned instead of "c tl".
        EXPECT_EQ(records[0].window, ::GetDlgItem(dialog.GetSafeHwnd(), kLedId));
        EXPECT_EQ(records[0].reference, nullptr);
        EXPECT_EQ(records[0].left, c.offset);
    }

    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make());
    ASSERT_TRUE(dialog.AddControlName("ctl", kLedId, nullptr, nullptr));
    std::string ini = std::string(kDialogSection) + "[ALIGNMENT1]\nr=ctl,,KVGUI_LEFT,0,0,0,0\n" +
                      "[ALIGNMENT3]\nr=ctl,,KVGUI_RIGHT,0,0,0,0\n";
    ASSERT_TRUE(Load(dialog, ini));
    // Sections are counted up from 1 and the layout stops at the first gap: with 1 and 3 present
    // but no 2, one set is made. The lines of both sections are kept all the same.
    EXPECT_EQ(dialog.GetLayoutManager()->GetSetCount(), 1u);
    // The kept text is written in a uniform form: "r=ctl" in the file comes back as "r = ctl".
    const std::vector<std::string> kept = {"[ALIGNMENT1]", "r = ctl,,KVGUI_LEFT,0,0,0,0", "[ALIGNMENT3]",
                                           "r = ctl,,KVGUI_RIGHT,0,0,0,0"};
    EXPECT_EQ(dialog.GetAlignmentLines(), kept);

    // Sections from number 10 on are loaded and kept alike.
    ini = kDialogSection;
    // Each section gets its own number as left offset. Eleven of them reach the numbers with two
    // digits, which a reader of a single digit would miss.
    for (int n = 1; n <= 11; ++n)
        ini += "[ALIGNMENT" + std::to_string(n) + "]\nr=ctl,,KVGUI_LEFT,0,0,0,0," + std::to_string(n) + ",0,0,0\n";
    ASSERT_TRUE(Load(dialog, ini));
    EXPECT_EQ(dialog.GetLayoutManager()->GetSetCount(), 11u);
    // A header and a rule for each of the eleven sections make 22 lines, so the header of section
    // n is at index 2 * (n - 1), which is 20 for the last. Nothing from the load before is left
    // among them.
    ASSERT_EQ(dialog.GetAlignmentLines().size(), 22u);
    EXPECT_EQ(dialog.GetAlignmentLines()[20], "[ALIGNMENT11]");
}

// A load begins by taking down what the last one built: windows, records and layout rules go, and
// subclassed items return to the dialog. The name table and the dialog's own values carry over.
TEST_F(DesignerTest, ASecondLoadReplacesControlsAndLayoutButKeepsNames)
{
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make());
    ASSERT_TRUE(dialog.AddControlName("IDC_BTN_LED", kLedId, nullptr, nullptr));
    ASSERT_TRUE(Load(dialog, std::string(kDialogSection) +
                                 "[IDC_BTN_LED]\ncreate=subclass\ntype=CKV_UniButton\ntemplate=btn\n"
                                 "[A]\ncreate=create\ntype=CKV_Static\nposition=1,1,20,20\ntemplate=stat\nstyle=WS_CHILD\n"
                                 "[ALIGNMENT1]\nr=A,,KVGUI_LEFT,0,0,0,0\n"));
    // Kept for comparing addresses only. The second load may free the manager, so this pointer
    // must not be followed afterwards.
    CKVLayoutManager* firstLayout = dialog.GetLayoutManager();
    HWND first = Info(dialog, "A").handle;
    // This file has no name, no position and no alignment section, so whatever of these is still
    // seen afterwards stems from the first load.
    ASSERT_TRUE(Load(dialog, std::string("[dialog]\ncontrolTemplateFile=t.ini\n") +
                                 "[B]\ncreate=create\ntype=CKV_Static\nposition=1,1,20,20\ntemplate=stat\nstyle=WS_CHILD\n"));
    EXPECT_FALSE(::IsWindow(first));
    EXPECT_EQ(dialog.FindControlInfo("A"), -1);
    EXPECT_GE(dialog.FindControlInfo("B"), 0);
    EXPECT_NE(dialog.GetLayoutManager(), nullptr);
    // A new manager may be placed at the address of the old one, so an equal pointer is accepted
    // as long as no rule is left in it.
    EXPECT_TRUE(dialog.GetLayoutManager() != firstLayout || dialog.GetLayoutManager()->GetRecords(0).empty());
    EXPECT_EQ(dialog.GetLayoutManager()->GetRecords(0).size(), 0u);
    EXPECT_EQ(dialog.GetControlId("IDC_BTN_LED"), kLedId);
    // The name keeps its id although its control is gone, so a name seen in the table does not
    // prove that a window exists.
    EXPECT_EQ(dialog.GetControlId("A"), 101); // kept from the first load
    // The item restored by the second load has no object any more.
    EXPECT_EQ(CWnd::FromHandlePermanent(::GetDlgItem(dialog.GetSafeHwnd(), kLedId)), nullptr);
    // Keys the new file lacks keep their old values.
    DialogInfo info;
    dialog.GetDialogInfo(&info);
    EXPECT_STREQ(info.name, "Main");
}

// Checks which files a load insists on and that names leading out of the skin folder are refused,
// whether written with backslashes or slashes or hidden behind a subfolder.
TEST_F(DesignerTest, LoadFailuresAndFileNamesOutsideTheSkinFolder)
{
    // A complete template file, placed one level above the skin folder. Its contents would be
    // usable, so a refusal can only come from where it lies.
    Put("../outside.ini", std::string(kTemplateGeneral) + kControlTemplates);
    struct Case {
        const char* name;
        std::string file;
        std::string ini;
        bool loads;
    };
    // The template file decides over success: outside the folder or missing, it fails the load. A
    // generalControlsFile of ".." does not, so that key is treated as optional.
    const Case cases[] = {
        {"plain", "d.ini", kDialogSection, true},
        {"empty file name", "", kDialogSection, false},
        {"missing file", "missing.ini", "", false},
        {"template file outside", "d.ini", "[dialog]\ncontrolTemplateFile=..\\outside.ini\n", false},
        {"template file outside, slash", "d.ini", "[dialog]\ndialogControlTemplateFile=sub/../../outside.ini\n", false},
        {"template file missing", "d.ini", "[dialog]\ncontrolTemplateFile=gone.ini\n", false},
        {"dialog file outside", "../outside.ini", "", false},
        {"dots in a name", "d.ini", "[dialog]\ncontrolTemplateFile=t.ini\ngeneralControlsFile=..\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkinnedTestDialog dialog;
        ASSERT_TRUE(dialog.Make());
        if (!c.ini.empty())
            Put(c.file, c.ini);
        EXPECT_EQ(dialog.LoadDialogIni(folder.c_str(), c.file.c_str(), &dialog), c.loads);
        EXPECT_STREQ(dialog.GetFileName(), c.file.c_str()); // stored also when the load fails
    }
    SkinnedTestDialog dialog;
    CWnd plain;
    // The last row of the table left other contents in d.ini. With the good file back in place,
    // the refusal below is due to the window passed in.
    Put("d.ini", kDialogSection);
    // Elsewhere the dialog itself is passed as third argument; a plain CWnd without a window is
    // not accepted in its place.
    EXPECT_FALSE(dialog.LoadDialogIni(folder.c_str(), "d.ini", &plain));
    EXPECT_FALSE(dialog.ReadDialogSection(nullptr));
}

// A dialog INI file asks for windows far beyond any screen: the dialog, its back buffer and its
// controls are built no larger than the screens show (the test's screen is 1024 x 768), so such a
// file reads in milliseconds instead of filling gigabytes of bitmaps.
TEST_F(DesignerTest, SizesFromSkinDataAreClampedToWhatTheScreenShows)
{
    // The limit is the screen itself, as the window system reports it and as the test's display
    // is: everything built below must fit it.
    const SIZE limit{1024, 768};
    // Stops the test when the display has another size, because the limits compared below would
    // then mean nothing.
    ASSERT_EQ(::GetSystemMetrics(SM_CXVIRTUALSCREEN), limit.cx);
    ASSERT_EQ(::GetSystemMetrics(SM_CYVIRTUALSCREEN), limit.cy);
    EXPECT_EQ(SkinExtentLimit().cx, limit.cx);
    EXPECT_EQ(SkinExtentLimit().cy, limit.cy);
    // Replaces the usual template file by one that also has a dialog template, which the second
    // case names to get a dialog with region corners and control blitting.
    Put("t.ini", std::string(kTemplateGeneral) + kControlTemplates +
                     "[corners]\ncontrolClass=CKV_BeautyDialog\noptions=KVBDLG_OPT_INIT|KVBDLG_OPT_REGIONCORNERS\n"
                     "flags=KVBDLG_FLG_USE_CONTROL_BLITTING|KVBDLG_FLG_NO_DLGFRAME\nregionCorners=5,5\n");
    // The extremes are chosen to overflow plain arithmetic: 2147483647 - (-2147483647) is
    // 4294967294, which a 32-bit int cannot hold, so the width has to be limited without that
    // subtraction being done in int.
    const struct {
        const char* what;
        std::string ini;
    } cases[] = {
        {"plain", "[dialog]\ncontrolTemplateFile=t.ini\nposition=-2147483647,0,2147483647,99999999\n"
                  "[huge]\ncreate=create\ntype=CKV_Static\nposition=-2147483647,5,2147483647,900000\n"
                  "template=stat\nstyle=WS_CHILD\n"},
        {"back buffer and huge alignment", "[dialog]\ncontrolTemplateFile=t.ini\ntemplate=corners\n"
                                           "position=0,0,99999,99999\n[huge]\ncreate=create\ntype=CKV_Static\n"
                                           "position=-2147483648,0,2147483647,5\ntemplate=stat\nstyle=WS_CHILD\n"
                                           "[ALIGNMENT1]\nr=huge,,KVGUI_LEFT,0,0,0,0,2147483647,1,1,1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SkinnedTestDialog dialog;
        ASSERT_TRUE(dialog.Make());
        ASSERT_TRUE(Load(dialog, c.ini));
        DialogInfo info;
        dialog.GetDialogInfo(&info);
        // An exact match, unlike the upper limits further down: an oversized position is cut to
        // the full screen size and not dropped or replaced by the old size.
        EXPECT_EQ(info.position.right - info.position.left, limit.cx) << "clamped, not refused";
        EXPECT_EQ(info.position.bottom - info.position.top, limit.cy);
        RECT r{};
        dialog.GetWindowRect(&r);
        EXPECT_LE(r.right - r.left, limit.cx);
        EXPECT_LE(r.bottom - r.top, limit.cy);
        // The bitmap's size is what costs memory, so it is checked apart from the window's size.
        const RECT buffer = dialog.GetBackBuffer()->GetRect();
        EXPECT_LE(buffer.right - buffer.left, limit.cx);
        EXPECT_LE(buffer.bottom - buffer.top, limit.cy);
        const RECT huge = dialog.ChildRect(Info(dialog, "huge").handle);
        EXPECT_LE(huge.right - huge.left, limit.cx);
        EXPECT_LE(huge.bottom - huge.top, limit.cy);
        // The place is limited as well as the size; a left edge near the smallest int would make
        // later sums of position and offset overflow.
        EXPECT_GE(huge.left, -kMaxSkinExtent);
        EXPECT_LE(huge.right, kMaxSkinExtent);
    }
}

// Template files are cached and counted by user. The test walks one entry through its life: two
// dialogs share it, the first closes, the second goes on using it, and at last the entry and its
// file are both taken away.
TEST_F(DesignerTest, ADialogTemplateFileSharedByTwoDialogsOutlivesTheFirstToClose)
{
    Put("dlgt.ini", std::string(kTemplateGeneral) + "[shared-btn]\ncontrolClass=CKV_UniButton\n");
    const std::string ini = "[dialog]\ncontrolTemplateFile=t.ini\ndialogControlTemplateFile=dlgt.ini\n"
                            "[B]\ncreate=create\ntype=CKV_UniButton\nposition=1,1,20,20\ntemplate=shared-btn\n"
                            "style=WS_CHILD|WS_VISIBLE\n";
    // Held by pointer so that the first dialog can be closed and deleted while the second, a plain
    // local, lives on.
    auto first = std::make_unique<SkinnedTestDialog>();
    SkinnedTestDialog second;
    ASSERT_TRUE(first->Make());
    ASSERT_TRUE(second.Make());
    ASSERT_TRUE(Load(*first, ini));
    // Reads the d.ini that the load of the first dialog left in the folder, so both dialogs name
    // the same template file.
    ASSERT_TRUE(second.LoadDialogIni(folder.c_str(), "d.ini", &second));
    CKVControlTemplateCacheEntry* shared = second.GetDialogControlTemplateFile();
    ASSERT_EQ(first->GetDialogControlTemplateFile(), shared);
    EXPECT_EQ(GetControlTemplateCacheUsers(shared), 2);
    // Closing the window gives up the dialog's share, although the object itself lives until the
    // reset further down: the pointer is cleared and the count falls from 2 to 1.
    first->DestroyWindow();
    EXPECT_EQ(first->GetDialogControlTemplateFile(), nullptr);
    EXPECT_EQ(GetControlTemplateCacheUsers(shared), 1);
    EXPECT_EQ(GetControlTemplateCacheEntry(folder.c_str(), "dlgt.ini"), shared); // still cached
    const int n = second.FindControlInfo("B");
    // Uses the template through the remaining share; it would fail or read freed memory if the
    // first dialog had taken the entry with it.
    EXPECT_TRUE(second.ApplyControlTemplate(n));
    first.reset();
    // Fetching the template files again finds the cached entries; a file that can no longer be
    // read is stored as none, and the template application passes over it.
    second.ReloadTemplateFiles();
    EXPECT_EQ(second.GetDialogControlTemplateFile(), shared);
    // Three things have to go before the file counts as unreadable: the cached entry, the file on
    // disk and the reader's copy of it. If one of the caches were left, the reload could still
    // find the old contents. From here on the old entry pointer is not used again.
    ASSERT_TRUE(RemoveControlTemplateCacheEntry(shared));
    std::remove((folderHost + "/dlgt.ini").c_str());
    GetIniFileReader((folder + "dlgt.ini").c_str(), true); // the reader cache forgets the file
    second.ReloadTemplateFiles();
    EXPECT_EQ(second.GetDialogControlTemplateFile(), nullptr);
    EXPECT_NE(second.GetControlTemplateFile(), nullptr);
    // The reload kept t.ini, but shared-btn was defined in dlgt.ini alone, so the lookup finds no
    // file for the control's template and the call answers false instead of following a null
    // entry.
    EXPECT_FALSE(second.ApplyControlTemplate(n));
    second.DestroyWindow();

}

// The flag for a close button has effects of its own: the button's offset is set and the button is
// reported as known, whether or not a window could be made for it.
TEST_F(DesignerTest, ADialogTemplateWithTheCloseFlagSetsTheOffsetEvenWithoutAButton)
{
    Put("t.ini", std::string(kTemplateGeneral) + kControlTemplates +
                     "[dlg]\ncontrolClass=CKV_BeautyDialog\noptions=KVBDLG_OPT_INIT\nflags=KVBDLG_FLG_CLOSE_BUTTON\n"
                     "closeButtonTemplate=btn\n"
                     "[dlgNoKey]\ncontrolClass=CKV_BeautyDialog\noptions=KVBDLG_OPT_INIT\nflags=KVBDLG_FLG_CLOSE_BUTTON\n");
    struct Case {
        const char* name;
        const char* templateName;
        bool window;
    };
    // The first two rows differ in the closeButtonTemplate key and still expect the same result.
    // The third never calls Make, so there is no window to put a button into.
    const Case cases[] = {{"button template", "dlg", true},
                          {"no closeButtonTemplate key", "dlgNoKey", true},
                          {"flag without a button (no window)", "dlg", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkinnedTestDialog dialog;
        if (c.window) {
            ASSERT_TRUE(dialog.Make());
        }
        // The [dialog] section names the dialog template under test; its text key is checked below
        // as the window's caption.
        ASSERT_TRUE(Load(dialog, std::string("[dialog]\ncontrolTemplateFile=t.ini\ntext=Title\ntemplate=") +
                                     c.templateName + "\n"));
        EXPECT_EQ(dialog.GetSystemButtonOffset().x, 3);
        EXPECT_EQ(dialog.GetSystemButtonOffset().y, 4);
        // Starts as an invalid non-null value, so that a null afterwards proves the call wrote to
        // it. It is compared but not followed.
        CWnd* button = reinterpret_cast<CWnd*>(1);
        int id = 0;
        // True means that the flag is known, not that a button exists; callers have to test the
        // pointer too, which stays null in the row without a window.
        EXPECT_TRUE(dialog.GetSystemButton(KVBDLG_FLG_CLOSE_BUTTON, &button, &id));
        EXPECT_EQ(button != nullptr, c.window);
        if (c.window) {
            EXPECT_EQ(dialog.GetWindowText(), CString("Title"));
            // The button takes its id from the same search as other new controls, and with no
            // other control created the first one, 101, is free.
            EXPECT_EQ(id, 101);
        }
    }
}

} // namespace
