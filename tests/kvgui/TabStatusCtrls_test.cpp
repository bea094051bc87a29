// The tab control and the status bar named by a dialog INI: made as the standard controls at the
// INI's place (or taking over a dialog item), used through the standard messages, and the status
// bar redrawn through its identification as the layout manager does.
#include "KVDesignerTest.h"

#include "kvgui/Controls/KVTabStatusCtrls.h"

namespace {

using namespace kvdlgtest;

TEST_F(DesignerTest, TabControlAndStatusBarAreTheStandardControlsAtTheIniPlace)
{
    Put("t.ini", std::string(kTemplateGeneral) + kControlTemplates + "[tabs]\ncontrolClass=CKV_TabCtrl\n"
                                                                      "[status]\ncontrolClass=CKV_StatusBarCtrl\n");
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make());
    ASSERT_TRUE(dialog.AddControlName("IDC_BTN_LED", kLedId, nullptr, nullptr));
    ASSERT_TRUE(Load(dialog, std::string("[dialog]\ncontrolTemplateFile=t.ini\nname=Main\nposition=0,0,300,200\n") +
                                 "[TABS]\ncreate=create\ntype=CKV_TabCtrl\ntemplate=tabs\nposition=10,10,210,60\n"
                                 "style=WS_CHILD|WS_VISIBLE\n"
                                 "[STATUS]\ncreate=create\ntype=CKV_StatusBarCtrl\ntemplate=status\n"
                                 "position=0,170,300,190\nstyle=WS_CHILD|WS_VISIBLE|CCS_NORESIZE\n"
                                 "[NOTEMPLATE]\ncreate=create\ntype=CKV_TabCtrl\ntemplate=missing\n"
                                 "position=10,100,50,120\nstyle=WS_CHILD|WS_VISIBLE\n"));
    const ControlInfo tabsInfo = Info(dialog, "TABS");
    auto* tabs = dynamic_cast<CKV_TabCtrl*>(tabsInfo.window);
    ASSERT_NE(tabs, nullptr);
    ASSERT_NE(tabsInfo.handle, nullptr);
    char className[64] = {};
    ::GetClassNameA(tabsInfo.handle, className, sizeof className);
    EXPECT_STREQ(className, "SysTabControl32");
    const RECT tabRect = dialog.ChildRect(tabsInfo.handle);
    EXPECT_EQ(tabRect.left, 10);
    EXPECT_EQ(tabRect.right, 210);
    EXPECT_EQ(tabs->InsertItem(0, "One"), 0);
    EXPECT_EQ(tabs->InsertItem(1, "Two"), 1);
    EXPECT_EQ(tabs->GetItemCount(), 2);
    tabs->SetCurSel(1);
    EXPECT_EQ(tabs->GetCurSel(), 1);

    const ControlInfo statusInfo = Info(dialog, "STATUS");
    auto* status = dynamic_cast<CKV_StatusBarCtrl*>(statusInfo.window);
    ASSERT_NE(status, nullptr);
    ASSERT_NE(statusInfo.handle, nullptr);
    ::GetClassNameA(statusInfo.handle, className, sizeof className);
    EXPECT_STREQ(className, "msctls_statusbar32");
    const int parts[2] = {100, -1};
    EXPECT_TRUE(status->SetParts(2, parts));
    EXPECT_TRUE(status->SetText("left", 0, 0));
    EXPECT_TRUE(status->SetText("right", 1, 0));
    EXPECT_STREQ(status->GetText(1).GetString(), "right");
    // The layout manager's redraw goes through the identification.
    CIKV_ControlIdentification* identification = status;
    ::ValidateRect(statusInfo.handle, nullptr);
    EXPECT_NE(identification->Redraw(0), 0);

    // A template name that no file has: the template application fails, no window is made.
    EXPECT_EQ(Info(dialog, "NOTEMPLATE").handle, nullptr);
}

} // namespace
