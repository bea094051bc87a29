// Knob, colour table and level meter named by a dialog INI: the factory makes them, the template
// application creates them at the INI's place with the template's pictures and settings.
#include "KVDesignerTest.h"

#include "kvgui/Controls/KVFarbTafelCtrl.h"
#include "kvgui/Controls/KVKnob.h"
#include "kvgui/Controls/KVPeakMeterCtrl.h"

namespace {

using namespace kvdlgtest;

// Builds controls from two INI texts and checks what arrives in the live objects. A section of the
// dialog INI gives type, place, style and the name of a template; that section of t.ini gives
// options, flags and the picture part, and its dib7 leads to the bitmap file. Both files must
// therefore be written before Load runs on the dialog. Info then finds each control by its section
// name, and a dynamic_cast confirms the class before its getters are used.
TEST_F(DesignerTest, KnobAndColourTableAreBuiltFromTheDialogIni)
{
    PutBmp("knob.bmp", 64, 32, 0, 200, 0);
    // The dib7 line has to follow kTemplateGeneral at once, while the last section of that text is
    // still open. The knob's placement 32,0,64,32 takes the right half of the 64 x 32 picture,
    // hence the image width of 32 expected below.
    Put("t.ini", std::string(kTemplateGeneral) + "dib7=knob.bmp\n" + kControlTemplates +
                     "[knob]\ncontrolClass=CKV_Knob\nbackgroundKnobDib=dib7\n"
                     "options=KVK_OPT_INIT|KVK_OPT_KNOBCOLOR|KVK_OPT_NEEDLEREDUCTION\nflags=KVK_360DEGREES\n"
                     "placement=32,0,64,32\ncolorPen=255,0,0\ncolorDefault=0,0,255\nneedleReduction=3\n"
                     "[table]\ncontrolClass=CKV_FarbTafelCtrl\nbackgroundFarbTafelDib=dib7\n"
                     "options=KVFTC_OPTION_INIT\nplacement=0,0,40,30\nflags=KVFTC_FLAG_BITMAPSIZE\n");
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make());
    ASSERT_TRUE(Load(dialog, std::string("[dialog]\ncontrolTemplateFile=t.ini\nname=Main\nposition=0,0,300,200\n") +
                                 "[KNOB]\ncreate=create\ntype=CKV_Knob\ntemplate=knob\nposition=10,20,42,52\n"
                                 "style=WS_CHILD|WS_VISIBLE|SS_NOTIFY\n"
                                 "[TABLE]\ncreate=create\ntype=CKV_FarbTafelCtrl\ntemplate=table\n"
                                 "position=60,20,160,120\nstyle=WS_CHILD|WS_VISIBLE|SS_NOTIFY\n"));
    const ControlInfo knobInfo = Info(dialog, "KNOB");
    auto* knob = dynamic_cast<CKV_Knob*>(knobInfo.window);
    ASSERT_NE(knob, nullptr);
    ASSERT_NE(knobInfo.handle, nullptr);
    EXPECT_EQ(knobInfo.handle, knob->GetSafeHwnd());
    // The INI gives no ID. The first control made gets 101 and the second, the table, 102, so
    // swapping the two sections would swap the numbers.
    EXPECT_EQ(::GetDlgCtrlID(knobInfo.handle), 101);
    const RECT knobRect = dialog.ChildRect(knobInfo.handle);
    EXPECT_EQ(knobRect.left, 10);
    EXPECT_EQ(knobRect.bottom, 52);
    // The reader's maximum and default, the template's flags, picture part, colours and needle.
    EXPECT_EQ(knob->GetMaximum(), 100);
    EXPECT_EQ(knob->GetDefaultValue(), 50);
    EXPECT_EQ(knob->GetFlags(), KVK_360DEGREES);
    EXPECT_EQ(knob->GetImage()->Width(), 32);
    EXPECT_EQ(knob->GetNeedleColour(), RGB(255, 0, 0));
    EXPECT_EQ(knob->GetDefaultNeedleColour(), RGB(0, 0, 255));
    EXPECT_EQ(knob->GetNeedleReduction(), 3);
    // Its value messages go to the dialog.
    knob->SendMessage(0x4E0, 120, 0);
    // SendMessage returns only after the knob has handled the message, so the value can be read at
    // once; the 120 sent comes out as 10.
    EXPECT_EQ(knob->GetValue(), 10);

    const ControlInfo tableInfo = Info(dialog, "TABLE");
    auto* table = dynamic_cast<CKV_FarbTafelCtrl*>(tableInfo.window);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(tableInfo.handle, nullptr);
    EXPECT_EQ(::GetDlgCtrlID(tableInfo.handle), 102);
    EXPECT_EQ(::GetParent(tableInfo.handle), dialog.GetSafeHwnd());
    // Placed at the INI's corner, then sized to the picture part by the template's flag.
    const RECT tableRect = dialog.ChildRect(tableInfo.handle);
    EXPECT_EQ(tableRect.left, 60);
    EXPECT_EQ(tableRect.top, 20);
    // The INI rectangle 60,20,160,120 would make the table 100 x 100. The 40 x 30 found here comes
    // from the template's placement and so proves that KVFTC_FLAG_BITMAPSIZE took effect.
    EXPECT_EQ(tableRect.right - tableRect.left, 40);
    EXPECT_EQ(tableRect.bottom - tableRect.top, 30);
    EXPECT_EQ(table->GetPicture().GetPixelColor(0, 0), RGB(0, 200, 0));
}

// The level meter's template gets its full scale from the designer (100), whatever the file says.
TEST_F(DesignerTest, ALevelMeterIsBuiltFromTheDialogIniWithAFullScaleOf100)
{
    PutBmp("meter.bmp", 20, 100, 0, 0, 200);
    // One picture serves as background and as LED strip. Nothing in this text sets a full scale,
    // so the 100 checked at the end cannot come from the file.
    Put("t.ini", std::string(kTemplateGeneral) + "dib7=meter.bmp\n" + kControlTemplates +
                     "[meter]\ncontrolClass=CKV_PeakMeterCtrl\nbackgroundPeakmeterDib=dib7\nledPeakmeterDib=dib7\n"
                     "options=KVPM_OPT_INIT\nplacement=0,0,20,100\n");
    SkinnedTestDialog dialog;
    ASSERT_TRUE(dialog.Make());
    ASSERT_TRUE(Load(dialog, std::string("[dialog]\ncontrolTemplateFile=t.ini\nname=Main\nposition=0,0,300,200\n") +
                                 "[METER]\ncreate=create\ntype=CKV_PeakMeterCtrl\ntemplate=meter\n"
                                 "position=170,20,190,120\nstyle=WS_CHILD|WS_VISIBLE\n"));
    const ControlInfo info = Info(dialog, "METER");
    auto* meter = dynamic_cast<CKV_PeakMeterCtrl*>(info.window);
    ASSERT_NE(meter, nullptr);
    ASSERT_NE(info.handle, nullptr);
    EXPECT_EQ(::GetDlgCtrlID(info.handle), 101);
    EXPECT_EQ(::GetParent(info.handle), dialog.GetSafeHwnd());
    const RECT rect = dialog.ChildRect(info.handle);
    EXPECT_EQ(rect.left, 170);
    EXPECT_EQ(rect.top, 20);
    // An exact comparison is fine here, as 100 has an exact float value.
    EXPECT_EQ(meter->GetFullScale(), 100.0f);
}

} // namespace
