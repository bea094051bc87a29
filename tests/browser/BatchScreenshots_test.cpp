// Screenshots for review of the batch converter in the program's skins: the converter with a list
// of actions, the parameters dialog for each record type, and the run window during and after a
// run. Each picture must show its window (not one colour).
#include <gtest/gtest.h>

#include <QImage>

#include "browser/BatchParamsDialog.h"
#include "browser/BatchStatusDialog.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinWindowHost.h"
#include "tests/GUI/SkinTestSupport.h"
#include "tests/browser/BatchDialogTestSupport.h"
#include "tests/support/Screenshots.h"

using namespace batchtest;

namespace {

// The window's presented image, opaque, written under the name; false when it is empty or of one
// colour.
bool ShootBatchWindow(HWND window, const std::string& name)
{
    // Pending paints are carried out first, so that the image read next holds the window's latest
    // state and not an earlier frame.
    lwplatform::PaintPendingWindows();
    QImage image = lwplatform::PresentedTopLevelImage(window);
    if (image.isNull())
        return false;
    // RGB32 carries no transparency, so the comparison below sees differences of colour only.
    image = image.convertToFormat(QImage::Format_RGB32);
    const QRgb first = image.pixel(0, 0);
    bool varied = false;
    // Every third pixel of every third row is compared with the top left one, and both loops end
    // at the first difference. Detail that falls wholly between the sampled points does not count.
    for (int y = 0; y < image.height() && !varied; y += 3)
        for (int x = 0; x < image.width() && !varied; x += 3)
            varied = image.pixel(x, y) != first;
    // The picture is saved only when it is varied, so a window of one colour fails without writing
    // a file.
    return varied && lwtest::SaveScreenshot(image, name);
}

class BatchScreenshotTest : public BatchDialogTest {
protected:
    void SetUp() override
    {
        BatchDialogTest::SetUp();
        SetSkinSrv(&ProgramSkins());
    }
    void TearDown() override
    {
        // The hook is a static that outlives the test and holds references to the test's locals,
        // so it is emptied before another test can apply the effect.
        BatchFakeEffect::OnApply() = {};
        SetSkinSrv(nullptr);
        BatchDialogTest::TearDown();
    }
};

} // namespace

TEST_F(BatchScreenshotTest, TheConverterAndItsParameterDialogs)
{
    TBatchDialog d(nullptr, host);
    for (const char* node : {"Schalen", "Tint", "Verticaal spiegelen", "Paginaformaat wijzigen"}) {
        d.ActionTree->SetSelected(NodeOf(d, node));
        d.AddActionClick();
    }
    d.InputList->Items()->Add("C:\\pictures\\holiday-01.jpg");
    d.InputList->Items()->Add("C:\\pictures\\holiday-02.jpg");
    d.DestDirBox->SetText("C:\\converted");
    // The test calls the change handler itself after setting the text.
    d.onDstDirChange();
    d.Show();
    PumpMessages();
    EXPECT_TRUE(ShootBatchWindow(d.Handle(), "batch_dialog.png"));

    const struct {
        const char* name;
        BatchAction action;
    } records[] = {
        {"batch_params_resize.png", BatchAction::Resize()},
        {"batch_params_page_size.png", BatchAction::PageSize()},
        {"batch_params_rotate.png", BatchAction::Rotate()},
        {"batch_params_effect.png", EffectAction(kThreeAndSwitch)},
        {"batch_params_text.png", EffectAction(kText)},
    };
    for (const auto& r : records) {
        // The dialog gets a pointer to the record, and the table is const, so each round edits its
        // own copy. The copy is declared before the dialog and therefore outlives it.
        BatchAction record = r.action;
        TBatchParamsDialog p(nullptr);
        p.SetRecord(&record);
        p.Show();
        PumpMessages();
        EXPECT_TRUE(ShootBatchWindow(p.Handle(), r.name)) << r.name;
    }
}

TEST_F(BatchScreenshotTest, TheRunWindowDuringAndAfterARun)
{
    std::vector<GString> inputs;
    for (int i = 0; i < 3; ++i) {
        auto p = NumberedPicture(8, 8);
        const std::string name = "in\\p" + std::to_string(i) + ".png";
        SavePicture(*p, name, ImageFormatPNG);
        inputs.push_back(Win(name));
    }
    BatchRunSettings settings;
    settings.inputs = inputs;
    settings.actions = {EffectAction(kTwoNumbers)};
    settings.destination = Win("out");
    TBatchStatusDialog s(nullptr, ImageFormatPNG, &host);
    s.SetSettings(settings);
    bool during = false;
    // The effect is applied while its file is being converted, which makes this hook the place to
    // look at the window in the middle of a run. The index counts from 0, so 1 is the second file.
    BatchFakeEffect::OnApply() = [&] {
        // The second file's effect: the bar stands within the second file's share, the status line
        // names the effect.
        if (during || !s.GetRun() || s.GetRun()->GetIndex() != 1)
            return;
        // Set before the checks, so a further call of the hook cannot repeat them, and read after
        // the run to prove that they took place.
        during = true;
        EXPECT_EQ(std::string(s.StatusLine->Text().c_str()), "Test effect 241...");
        EXPECT_GE(s.ProgressBar->Position(), 100);
        EXPECT_LT(s.ProgressBar->Position(), 200);
        EXPECT_TRUE(ShootBatchWindow(s.Handle(), "batch_run_during.png"));
        // Read back from the window: the bar filled to its position's share, the status line
        // showing text.
        lwplatform::PaintPendingWindows();
        const QImage shown = lwplatform::PresentedTopLevelImage(s.Handle()).convertToFormat(QImage::Format_RGB32);
        RECT frame{};
        GetWindowRect(s.Handle(), &frame);
        POINT client{0, 0};
        ClientToScreen(s.Handle(), &client);
        // The image includes the window's frame, while the controls are placed relative to the
        // client area. The difference between the two screen positions converts one to the other.
        const int ox = client.x - frame.left;
        const int oy = client.y - frame.top;
        const int barY = oy + 208 + 8;
        const int barLeft = ox + 8 + 3;
        const int barRight = ox + 8 + 361 - 3;
        // The fill colour is taken one pixel inside the bar's left end, which is filled because
        // the position is at least 100 here.
        const QRgb fill = shown.pixel(barLeft + 1, barY);
        int filledTo = barLeft;
        // The rightmost pixel of the fill colour wins, so a gap within the filled part does not
        // end the measurement. The span is 366 - 11 = 355 pixels, and the tolerance of 0.05 allows
        // about 17 of them.
        for (int x = barLeft; x < barRight; ++x)
            if (shown.pixel(x, barY) == fill)
                filledTo = x;
        const double shownShare = static_cast<double>(filledTo - barLeft) / (barRight - barLeft);
        const double wantShare = static_cast<double>(s.ProgressBar->Position()) / s.ProgressBar->Max();
        EXPECT_NEAR(shownShare, wantShare, 0.05);
        // The background is sampled near the right end of the status line, beyond the 120 pixels
        // searched for text.
        const QRgb statusBackground = shown.pixel(ox + 8 + 360, oy + 232 + 8);
        int textPixels = 0;
        for (int x = ox + 8; x < ox + 8 + 120; ++x)
            for (int y = oy + 232; y < oy + 232 + 17; ++y)
                textPixels += shown.pixel(x, y) != statusBackground ? 1 : 0;
        EXPECT_GT(textPixels, 20) << "the status line shows no text";
    };
    int idles = 0;
    // Execute does not return until the window closes, so the rest of the test is driven from
    // here: each idle call moves the clock by 10 ms until the run is finished. The limit of 100
    // calls keeps a run that never finishes from going on endlessly.
    lwplatform::test::SetModalIdleHook([&] {
        if (++idles > 100)
            return false;
        if (s.IsFinished()) {
            EXPECT_TRUE(ShootBatchWindow(s.Handle(), "batch_run_after.png"));
            s.SetModalResult(TBatchStatusDialog::kModalOk);
            return true;
        }
        lwplatform::test::AdvanceClock(10);
        return true;
    });
    s.Execute();
    lwplatform::test::SetModalIdleHook({});
    // Without this, a run that never reached the second file's effect would pass with none of the
    // hook's checks made.
    EXPECT_TRUE(during);
}
