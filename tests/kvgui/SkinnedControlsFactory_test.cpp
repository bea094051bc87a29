/*
 * Checks that a dialog description in text form yields the right skinned control classes. The
 * template file is stored first, then the dialog window is made, and then the dialog sections are
 * loaded; each control section names a class and a template, and the resulting window is looked up
 * by its section name. The checks cover the C++ type behind each window and, for several controls,
 * whether flags, position, text or style came through from the text.
 */
#include "KVDesignerTest.h"
#include "kvgui/Controls/KVColorFrame.h"
#include "kvgui/Controls/KVComboBox.h"
#include "kvgui/Controls/KVDateTimeCtrl.h"
#include "kvgui/Controls/KVRichEditCtrlEx.h"
#include "kvgui/Controls/KVEdit.h"
#include "kvgui/Skin/KVFlagVocabulary.h"
#include "kvgui/Controls/KVListBox.h"
#include "kvgui/Controls/KVSpinButtonCtrl.h"

using namespace kvdlgtest;

namespace {

// The controlTemplateFile entry must match the name under which the test stores the templates,
// t.ini.
const char kFactoryDialogSection[] = "[dialog]\ncontrolTemplateFile=t.ini\nname=Main\ntext=Skinned\nposition=0,0,300,200\n";

// Section names here are the targets of the template entries in the dialog text. The edit section
// has no flags on purpose, as a contrast to editValue, which sets them.
const char kFactoryTemplates[] = "[edit]\ncontrolClass=CKV_Edit\n"
                                 "[editValue]\ncontrolClass=CKV_Edit\noptions=KVE_OPT_INITFLAGS\nflags=KVE_FLOAT_EDIT\n"
                                 "[spin]\ncontrolClass=CKV_SpinButtonCtrl\noptions=KVSP_OPT_INIT\n"
                                 "flags=KVSP_FLAG_OWNERDRAWN\n"
                                 "[frame]\ncontrolClass=CKV_ColorFrame\noptions=KVCOLF_OPT_SETFLAGS\n"
                                 "flags=KVCOLF_FLG_SIMPLE\n"
                                 "[items]\ncontrolClass=CKV_ListBox\n"
                                 "[choice]\ncontrolClass=CKV_ComboBox\n"
                                 "[day]\ncontrolClass=CKV_DateTimeCtrl\n"
                                 "[notes]\ncontrolClass=CKV_RichEditCtrlEx\n";

TEST_F(DesignerTest, FactoryMakesTheSkinnedControlsFromTheirTemplates)
{
    // The template file has to be in place before Load, because the dialog section refers to it by
    // name.
    Put("t.ini", std::string(kTemplateGeneral) + kFactoryTemplates);
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make());
    // Positions are left, top, right, bottom and not sizes: 110,35,126,55 is a control 16 wide and
    // 20 high.
    ASSERT_TRUE(Load(dialog, std::string(kFactoryDialogSection) +
                                 "[plain]\ncreate=create\ntype=CKV_Edit\nposition=5,5,105,25\ntemplate=edit\n"
                                 "style=WS_CHILD|WS_VISIBLE|WS_BORDER\n"
                                 "[value]\ncreate=create\ntype=CKV_Edit\nposition=5,35,105,55\ntemplate=editValue\n"
                                 "style=WS_CHILD|WS_VISIBLE|WS_BORDER\n"
                                 "[arrows]\ncreate=create\ntype=CKV_SpinButtonCtrl\nposition=110,35,126,55\n"
                                 "template=spin\nstyle=WS_CHILD|WS_VISIBLE\n"
                                 "[group]\ncreate=create\ntype=CKV_ColorFrame\nposition=150,5,290,100\n"
                                 "template=frame\nstyle=WS_CHILD|WS_VISIBLE\ntext=Group\n"
                                 "[names]\ncreate=create\ntype=CKV_ListBox\nposition=5,110,105,190\n"
                                 "template=items\nstyle=WS_CHILD|WS_VISIBLE|WS_BORDER\n"
                                 "[pick]\ncreate=create\ntype=CKV_ComboBox\nposition=110,110,200,200\n"
                                 "template=choice\nstyle=WS_CHILD|WS_VISIBLE|CBS_DROPDOWNLIST\n"
                                 "[when]\ncreate=create\ntype=CKV_DateTimeCtrl\nposition=110,60,200,80\n"
                                 "template=day\nstyle=WS_CHILD|WS_VISIBLE\n"
                                 "[text]\ncreate=create\ntype=CKV_RichEditCtrlEx\nposition=210,110,290,190\n"
                                 "template=notes\nstyle=WS_CHILD|WS_VISIBLE|ES_MULTILINE\n"));
    // Without flags in its template the edit keeps the factory's KVE_FLG_TEMPEDIT.
    auto* plain = dynamic_cast<CKV_Edit*>(Info(dialog, "plain").window);
    // The cast gives null when the factory made another class, so this stops the test before the
    // pointer is used.
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(plain->GetSafeHwnd(), nullptr);
    EXPECT_EQ(plain->GetFlags(), static_cast<DWORD>(KVE_FLG_TEMPEDIT));
    EXPECT_EQ(plain->GetExtendedFlags(), 0u);
    auto* value = dynamic_cast<CKV_Edit*>(Info(dialog, "value").window);
    ASSERT_NE(value, nullptr);
    // KVE_OPT_INITFLAGS makes the template's flags take effect. They replace KVE_FLG_TEMPEDIT and
    // are not combined with it, hence the exact comparison.
    EXPECT_EQ(value->GetFlags(), static_cast<DWORD>(KVE_FLOAT_EDIT));
    RECT r = dialog.ChildRect(value->GetSafeHwnd());
    EXPECT_EQ(r.top, 35);
    auto* spin = dynamic_cast<CKV_SpinButtonCtrl*>(Info(dialog, "arrows").window);
    ASSERT_NE(spin, nullptr);
    ASSERT_NE(spin->GetSafeHwnd(), nullptr);
    EXPECT_EQ(spin->GetFlags(), static_cast<DWORD>(KVSP_FLAG_OWNERDRAWN));
    // The rectangle is relative to the control, so its bottom is the control's height, 55 - 35 =
    // 20.
    EXPECT_EQ(spin->GetDownRect().bottom, 20);
    auto* frame = dynamic_cast<CKV_ColorFrame*>(Info(dialog, "group").window);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetFlags(), static_cast<DWORD>(KVCOLF_FLG_SIMPLE));
    // The caption comes from the dialog section and not from the template. Sixteen bytes leave
    // room for it and its terminator.
    char text[16] = {};
    ::GetWindowTextA(frame->GetSafeHwnd(), text, sizeof text);
    EXPECT_STREQ(text, "Group");
    // The list box draws its items itself.
    auto* list = dynamic_cast<CKV_ListBox*>(Info(dialog, "names").window);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->GetSafeHwnd(), nullptr);
    // The section's style does not contain LBS_OWNERDRAWFIXED, so it must have been added while
    // the control was made.
    EXPECT_TRUE(::GetWindowLongPtrA(list->GetSafeHwnd(), GWL_STYLE) & LBS_OWNERDRAWFIXED);
    // These three share the check for an object with a real window behind it; their classes are
    // told apart after the loop.
    for (const char* name : {"pick", "when", "text"}) {
        SCOPED_TRACE(name);
        const ControlInfo info = Info(dialog, name);
        ASSERT_NE(info.window, nullptr);
        EXPECT_NE(info.handle, nullptr);
    }
    EXPECT_NE(dynamic_cast<CKV_ComboBox*>(Info(dialog, "pick").window), nullptr);
    EXPECT_NE(dynamic_cast<CKV_DateTimeCtrl*>(Info(dialog, "when").window), nullptr);
    EXPECT_NE(dynamic_cast<CKV_RichEditCtrlEx*>(Info(dialog, "text").window), nullptr);
    // The combo box draws its items itself.
    EXPECT_TRUE(dynamic_cast<CKV_ComboBox*>(Info(dialog, "pick").window)->GetFlags() & KVCB_STYLE_ENABLE_DISABLE);
}

} // namespace
