// The gradient and horizon tools' panels: their starting values, the fill-mode rule and the
// auto-crop switch.
#include <gtest/gtest.h>

#include "kit/GcCheckBox.h"
#include "kit/GcComboBox.h"
#include "kit/GcNumEdit.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "tools/GradientToolMode.h"
#include "tools/HorizonToolMode.h"
#include "tools/ToolModeSrv.h"

#include <memory>
#include <vector>

TEST(GradientToolPanel, StartsLinearWithoutRepetitionsOrLimitAndReportsOnlyKnownModes)
{
    GradientToolModeDlg panel(nullptr);
    EXPECT_EQ(panel.GetControls().size(), 14u);
    EXPECT_EQ(panel.GetFillModeBox()->GetItemCount(), 5);
    const GradientFillSettings start = panel.GetFillSettings();
    EXPECT_EQ(start.fillMode, 0);
    EXPECT_EQ(start.repetitions, 0);
    EXPECT_FALSE(start.colorCountLimited);
    EXPECT_EQ(start.colorCount, 255);
    EXPECT_FALSE(start.repeat);
    const std::pair<int, int> modes[] = {{-1, 0}, {0, 0}, {1, 1}, {3, 3}, {4, 4}};
    for (const auto& [index, reported] : modes) {
        panel.GetFillModeBox()->SetItemIndex(index, false);
        EXPECT_EQ(panel.GetFillMode(), reported) << index;
    }
    // Typed numbers stay within the controls' ranges.
    panel.GetRepetitionsEdit()->SetValue(500);
    panel.GetColorCountEdit()->SetValue(0);
    panel.GetColorLimitBox()->SetChecked(true);
    panel.GetRepeatBox()->SetChecked(true);
    const GradientFillSettings set = panel.GetFillSettings();
    EXPECT_EQ(set.repetitions, 100);
    EXPECT_EQ(set.colorCount, 1);
    EXPECT_TRUE(set.colorCountLimited);
    EXPECT_TRUE(set.repeat);
    // The blend mode and transparency are shown but the fill does not read them.
    EXPECT_EQ(panel.GetBlendMode(), 0);
    EXPECT_EQ(panel.GetTransparency(), 100);
}

TEST(HorizonToolPanel, ClearingAutoCropDisablesKeepAspectButKeepsItsTick)
{
    HorizonToolModeDlg panel(nullptr, nullptr);
    ASSERT_EQ(panel.GetControls().size(), 2u);
    EXPECT_TRUE(panel.IsAutoCrop());
    EXPECT_TRUE(panel.KeepAspectRatio());
    EXPECT_EQ(panel.GetAutoCropBox()->GetHint(), LoadGStr(49925));
    panel.GetAutoCropBox()->SetChecked(false);
    EXPECT_FALSE(panel.GetKeepAspectBox()->IsEnabled());
    EXPECT_TRUE(panel.KeepAspectRatio());
    panel.GetAutoCropBox()->SetChecked(true);
    EXPECT_TRUE(panel.GetKeepAspectBox()->IsEnabled());
}

// Each check box of the horizon panel shows its caption whole: the box, its gap and the text in
// the box's own font fit its width (the keep-aspect caption is longer than the box's usual 160).
TEST(HorizonToolPanel, CheckBoxesAreWideEnoughForTheirCaptions)
{
    HorizonToolModeDlg panel(nullptr, nullptr);
    const struct {
        const char* name;
        GcCheckBox* box;
        int least;
    } boxes[] = {{"auto-crop", panel.GetAutoCropBox(), 100}, {"keep aspect", panel.GetKeepAspectBox(), 160}};
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.name);
        TCheckBox* check = b.box->GetCheckBox();
        ASSERT_NE(check, nullptr);
        ASSERT_FALSE(check->Caption().IsEmpty());
        TBitmap measure(1, 1);
        measure.Canvas()->Font()->Assign(*check->Font());
        const int text = measure.Canvas()->TextWidth(check->Caption());
        ASSERT_GT(text, 0);
        EXPECT_GE(b.box->GetWidth(), TCheckBox::CaptionLeft + text) << check->Caption().c_str();
        EXPECT_GE(b.box->GetWidth(), b.least);
        EXPECT_EQ(b.box->GetHeight(), 20);
    }
}

TEST(StandardToolTable, ObjectCropAndViewToolsComeInTheirOrderOfCreation)
{
    // The program's order of creation, of which these tools are a part: zoom, gradient, crop,
    // object, horizon, hand.
    std::vector<int> ids;
    for (const auto& make : StandardToolCreationTable()) {
        std::unique_ptr<ToolMode> tool(make());
        if (!tool)
            continue;
        const int id = tool->GetID();
        if (id == 3 || id == 10 || id == 8 || id == 1 || id == 14 || id == 2)
            ids.push_back(id);
    }
    EXPECT_EQ(ids, (std::vector<int>{3, 10, 8, 1, 14, 2}));
}
