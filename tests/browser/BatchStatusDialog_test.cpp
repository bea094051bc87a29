/*
 * Runs the batch status window on a test clock and checks its pace, log, progress bar, cancelling,
 * overwrite question and failed start, and also a start from the batch dialog with its remembered
 * folders. Execute blocks until the window closes, so a test installs an idle hook first; the hook
 * advances the clock or sets the result that ends the window. Idle hooks and replaced window
 * procedures refer to the test's locals, so they are taken off once the run returns. The current
 * progress sink is global: tests that set their own keep the previous one and put it back at the
 * end.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "browser/BatchStatusDialog.h"
#include "kit/GcButton.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinClock.h"
#include "platform/win32/WinControls.h"
#include "tests/browser/BatchDialogTestSupport.h"
#include "platform/win32/WinPath.h"

using namespace batchtest;

namespace {

// Does nothing with the progress it gets. The tests only compare its address, to see which sink is
// installed before, during and after a run.
class RecordingSink : public ProgressSink {
public:
    void SetMainProgress(int, int) override {}
};

class BatchStatusTest : public BatchDialogTest {
protected:
    void TearDown() override
    {
        // The effect hook is static and may still refer to locals of the finished test, so it is
        // emptied here.
        BatchFakeEffect::OnApply() = {};
        BatchDialogTest::TearDown();
    }
    // Three small pictures in "in\\".
    std::vector<GString> ThreeInputs()
    {
        std::vector<GString> inputs;
        for (int i = 0; i < 3; ++i) {
            // The widths are 4, 5 and 6 at a height of 3, so the first picture is 4 x 3, the size
            // that the overwrite test looks for.
            auto p = NumberedPicture(4 + i, 3);
            const std::string name = "in\\p" + std::to_string(i) + ".png";
            SavePicture(*p, name, ImageFormatPNG);
            inputs.push_back(Win(name));
        }
        return inputs;
    }
    // Builds settings with \"out\" in the test folder as destination; whatever else a test needs,
    // such as the overwrite question, it sets on the result.
    BatchRunSettings Settings(std::vector<GString> inputs, BatchActionList actions)
    {
        BatchRunSettings s;
        s.inputs = std::move(inputs);
        s.actions = std::move(actions);
        s.destination = Win("out");
        return s;
    }
    // Copies the log into strings, so that lines can be searched and compared by value instead of
    // by pointer.
    static std::vector<std::string> LogOf(TBatchStatusDialog& s)
    {
        std::vector<std::string> out;
        for (int i = 0; i < s.LogMemo->Lines()->Count(); ++i)
            out.emplace_back(s.LogMemo->Lines()->Strings(i).c_str());
        return out;
    }
};

} // namespace

TEST_F(BatchStatusTest, OneFilePerTickTenMillisecondsApartThenTheFinish)
{
    RecordingSink sink;
    // The sink that was installed before is kept and restored at the end; the dialog must
    // meanwhile give back the test's own sink.
    ProgressSink* outer = SetProgressSink(&sink);
    TBatchStatusDialog s(nullptr, ImageFormatPNG, &host);
    s.SetSettings(Settings(ThreeInputs(), {BatchAction::Flip(kBatchFlipHorizontal)}));
    struct Seen {
        std::uint64_t ms;
        int index;
    };
    std::vector<Seen> seen;
    // The log's line count at each of its paints.
    std::vector<int> paintedLines;
    const TWndMethod previousLog = s.LogMemo->WindowProc;
    // Notes the number of lines before passing the paint on, so the value is what that paint is
    // about to show.
    s.LogMemo->WindowProc = [&](TMessage& m) {
        if (m.Msg == WM_PAINT)
            paintedLines.push_back(s.LogMemo->Lines()->Count());
        previousLog(m);
    };
    const std::uint64_t start = lwplatform::ClockMilliseconds();
    int idles = 0;
    // Each idle call samples the clock and the run's index before anything is changed, then moves
    // the time on by 5 ms.
    lwplatform::test::SetModalIdleHook([&] {
        if (++idles > 200)
            return false;
        seen.push_back({lwplatform::ClockMilliseconds() - start, s.GetRun() ? s.GetRun()->GetIndex() : -1});
        // The sink must already be back while the finished window is still open, and not only
        // after it closes.
        if (s.IsFinished()) {
            EXPECT_EQ(GetProgressSink(), &sink) << "the sink found at the start is back";
            EXPECT_TRUE(s.GetOkButton()->IsEnabled());
            EXPECT_FALSE(s.GetCancelButton()->IsEnabled());
            PumpMessages();
            // A real click on the button ends the modal loop, so the result of Execute below also
            // tests the button itself.
            ClickLeft(*s.GetOkButton(), GPoint(10, 10));
            return true;
        }
        if (s.IsRunning()) {
            // While it runs, the dialog is itself the progress sink. The cast gives both sides the
            // same pointer type for the comparison.
            EXPECT_EQ(GetProgressSink(), static_cast<ProgressSink*>(&s));
            EXPECT_FALSE(s.CloseWindow()) << "the run window does not close while files are converted";
        }
        // Half of the 10 ms tick, so the index is sampled between ticks and two files converted in
        // one tick would show as a jump of two.
        lwplatform::test::AdvanceClock(5);
        return true;
    });
    EXPECT_EQ(s.Execute(), TBatchStatusDialog::kModalOk);
    lwplatform::test::SetModalIdleHook({});
    // The replacement refers to locals that are destroyed before the dialog, so the old procedure
    // must be back before the test ends.
    s.LogMemo->WindowProc = previousLog;
    SetProgressSink(outer);

    // The log is painted with each file's last line before the next file's first line comes.
    const std::vector<std::string> lines = LogOf(s);
    // The position of a file's first line equals the number of lines before it. If \"nr. 2\" stood
    // at position 4, a paint with exactly 4 lines would be needed: all of file 1 and nothing of
    // file 2.
    for (int file = 2; file <= 3; ++file) {
        const auto next = std::find(lines.begin(), lines.end(), "Converteren afbeelding nr. " + std::to_string(file));
        ASSERT_NE(next, lines.end());
        const int before = static_cast<int>(next - lines.begin());
        EXPECT_NE(std::find(paintedLines.begin(), paintedLines.end(), before), paintedLines.end())
            << "no paint of the log between file " << file - 1 << " and file " << file;
    }

    // The index grows by one per 10 ms of the clock: never two files in one tick, never a 100 ms
    // pause.
    int last = 0;
    // Samples with an unchanged index are skipped. Each change must be a step of one, at most 10
    // ms after the previous change, or after the start for the first file. A sample of -1, taken
    // without a run, would fail here too.
    std::uint64_t lastChange = 0;
    for (const Seen& v : seen) {
        if (v.index == last)
            continue;
        EXPECT_EQ(v.index, last + 1) << v.ms;
        EXPECT_LE(v.ms - lastChange, 10u) << v.ms;
        last = v.index;
        lastChange = v.ms;
    }
    EXPECT_EQ(last, 3);
    // Three ticks of 10 ms take 30 ms; the limit leaves room for one more tick and one 5 ms
    // sample.
    EXPECT_LE(seen.back().ms, 45u);
    const std::vector<std::string> log = LogOf(s);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "Conversie voltooid!");
    EXPECT_EQ(log.back(), "3 Afbeeldingen succesvol geconverteerd.");
    // Each finished file counts for 100 on the bar, so three files end at 300.
    EXPECT_EQ(s.ProgressBar->Position(), 300);
    EXPECT_EQ(host.counts["BatchRuns"], 1);
}

TEST_F(BatchStatusTest, AnnulerenDuringAFileStopsAfterItAndPutsFolderAndSinkBack)
{
    RecordingSink sink;
    ProgressSink* outer = SetProgressSink(&sink);
    // Kept to check that a cancelled run leaves the process in the folder where it started.
    const std::string before = lwplatform::CurrentDirectory();
    TBatchStatusDialog s(nullptr, ImageFormatPNG, &host);
    s.SetSettings(Settings(ThreeInputs(), {EffectAction(kTwoNumbers)}));
    // While the first file's effect runs, the user clicks Annuleren.
    bool clicked = false;
    // Applying the effect happens in the middle of the first file. The flag limits this to one
    // click, even if the effect were applied again.
    BatchFakeEffect::OnApply() = [&] {
        if (clicked)
            return;
        clicked = true;
        const POINT p = ScreenPointOf(*s.GetCancelButton(), GPoint(10, 10));
        // The click enters as mouse input at a screen position rather than as a call of the
        // handler, so the dialog has to process it between files.
        lwplatform::InjectMouseClick(lwplatform::MouseButton::Left, p.x, p.y);
    };
    int idles = 0;
    // This hook never sets a result, so Execute can return kModalCancel only through the injected
    // click.
    lwplatform::test::SetModalIdleHook([&] {
        if (++idles > 100)
            return false;
        lwplatform::test::AdvanceClock(10);
        return true;
    });
    EXPECT_EQ(s.Execute(), TBatchStatusDialog::kModalCancel);
    lwplatform::test::SetModalIdleHook({});
    EXPECT_TRUE(clicked);
    // The index has moved from 0 to 1: the file in hand was completed, and the second one was not
    // begun.
    EXPECT_EQ(s.GetRun()->GetIndex(), 1) << "the click is handled before the next file starts";
    const std::vector<std::string> log = LogOf(s);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Converteren afbeelding nr. 2"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Conversie afgebroken!"), 0) << "no finish lines";
    EXPECT_EQ(lwplatform::CurrentDirectory(), before);
    EXPECT_EQ(GetProgressSink(), &sink);
    // A cancelled run is not counted, while a completed one counts once.
    EXPECT_EQ(host.counts["BatchRuns"], 0);
    SetProgressSink(outer);
}

TEST_F(BatchStatusTest, TheOverwriteQuestionIsAYesNoWarningBox)
{
    std::vector<GString> inputs = ThreeInputs();
    inputs.resize(1);
    std::filesystem::create_directories(m_host / "out");
    // The existing file is 9 x 9 and the input is 4 x 3, so the size of the file afterwards tells
    // whether it was replaced.
    auto old = NumberedPicture(9, 9);
    SavePicture(*old, "out\\p0.png", ImageFormatPNG);
    // The answer No has to come first. It leaves the 9 x 9 file in place for the second round,
    // whereas Yes replaces it and a later check for 9 x 9 would fail.
    for (int answer : {IDNO, IDYES}) {
        std::vector<lwplatform::MessageBoxRequest> boxes;
        lwplatform::SetMessageBoxHook([&](const lwplatform::MessageBoxRequest& r) {
            boxes.push_back(r);
            return answer;
        });
        // With no actions the picture keeps its size of 4 x 3.
        BatchRunSettings settings = Settings(inputs, {});
        settings.overwritePrompt = true;
        TBatchStatusDialog s(nullptr, ImageFormatPNG, &host);
        s.SetSettings(settings);
        int idles = 0;
        lwplatform::test::SetModalIdleHook([&] {
            if (++idles > 50)
                return false;
            if (s.IsFinished()) {
                s.SetModalResult(TBatchStatusDialog::kModalOk);
                return true;
            }
            lwplatform::test::AdvanceClock(10);
            return true;
        });
        s.Execute();
        lwplatform::test::SetModalIdleHook({});
        ASSERT_EQ(boxes.size(), 1u) << answer;
        EXPECT_EQ(boxes[0].text,
                  lwplatform::DisplayPath(m_folder + "\\out\\p0.png") + " is bestaat al.\r\n Bestaand bestand vervangen?");
        // The low four bits of a message box type select the buttons and the next four the icon,
        // so each part is compared separately.
        EXPECT_EQ(boxes[0].type & 0xF, static_cast<UINT>(MB_YESNO));
        EXPECT_EQ(boxes[0].type & 0xF0, static_cast<UINT>(MB_ICONWARNING));
        EXPECT_EQ(s.GetRun()->GetWritten(), answer == IDYES ? 1 : 0);
        EXPECT_EQ(LoadPicture("out\\p0.png")->GetSize(), answer == IDYES ? GSize(4, 3) : GSize(9, 9));
    }
}

TEST_F(BatchStatusTest, AFailedStartFinishesAtOnce)
{
    TBatchStatusDialog s(nullptr, ImageFormatPNG, &host);
    // No destination is set, which is what makes the start fail.
    BatchRunSettings settings;
    settings.inputs = {Win("in\\x.png")};
    s.SetSettings(settings);
    // The clock is never advanced here, so the expected log lines have to come from the start
    // itself and not from a later tick.
    lwplatform::test::SetModalIdleHook([&] {
        s.SetModalResult(TBatchStatusDialog::kModalOk);
        return true;
    });
    s.Execute();
    lwplatform::test::SetModalIdleHook({});
    EXPECT_EQ(LogOf(s), (std::vector<std::string>{"Fout: geen doelmap geselecteerd!", "Conversie voltooid!",
                                                  "0 Afbeeldingen succesvol geconverteerd."}));
    EXPECT_TRUE(s.IsFinished());
    EXPECT_TRUE(s.GetOkButton()->IsEnabled());
}

TEST_F(BatchStatusTest, StartRunsAndRemembersTheDestinationAmongTheRecentFolders)
{
    // The folder is spelled \"Out\" here, unlike the \"out\" of the other tests, and the same
    // spelling is expected in the stored settings.
    std::filesystem::create_directories(m_host / "Out");
    {
        // The block ends the life of this object before the dialog opens the same settings file.
        GIniFile ini(host.iniFile);
        // The null entry stands for the test's own folder, which is only known at run time and so
        // becomes DestDir3.
        const char* old[] = {"C:\\A", "C:\\B", nullptr, "C:\\D", "C:\\E", "C:\\F", "C:\\G", "C:\\H"};
        for (int i = 0; i < 8; ++i)
            ini.WriteString("BatchConverter", GString(("DestDir" + std::to_string(i + 1)).c_str()),
                            old[i] ? GString(old[i]) : GString(Win("Out")));
    }
    TBatchDialog d(nullptr, host);
    EXPECT_EQ(Lines(d.DestDirBox->Items()).size(), 8u);
    // The folders as the user's own system names them; the settings keep the Windows form.
    EXPECT_EQ(std::string(d.DestDirBox->Text().c_str()), lwplatform::DisplayPath("C:\\A"));
    for (const GString& in : ThreeInputs())
        d.InputList->Items()->Add(in.c_str());
    d.ActionTree->SetSelected(NodeOf(d, "Verticaal spiegelen"));
    d.AddActionClick();
    d.DestDirBox->SetText(lwplatform::DisplayPath(Win("Out").c_str()).c_str()); // the third item chosen
    d.onDstDirChange();
    d.OverwriteBox->SetChecked(false);
    // The type is found by its file mask, so the test does not depend on the order of the formats
    // in the list.
    for (int i = 0; i < d.TypeCombo->Items()->Count(); ++i)
        if (std::string(d.TypeCombo->Items()->Strings(i).c_str()).find("*.png") != std::string::npos)
            d.TypeCombo->SetItemIndex(i);
    d.TypeComboChange();
    // The run makes sense only with the right format and an enabled start button, so the test
    // stops here otherwise.
    ASSERT_EQ(d.ChosenFormat(), ImageFormatPNG);
    ASSERT_TRUE(d.GetButton(TBatchDialog::StartButton)->IsEnabled());

    // The run window is created inside StartClick, so the hook has to look it up through the
    // dialog on each call.
    lwplatform::test::SetModalIdleHook([&] {
        TBatchStatusDialog* s = RunWindowOf(d);
        if (!s)
            return false;
        if (s->IsFinished()) {
            s->SetModalResult(TBatchStatusDialog::kModalOk);
            return true;
        }
        lwplatform::test::AdvanceClock(10);
        return true;
    });
    d.StartClick();
    lwplatform::test::SetModalIdleHook({});
    EXPECT_EQ(d.ModalResult(), TBatchDialog::kModalOk);
    EXPECT_EQ(host.broughtToTop, 1);
    EXPECT_TRUE(std::filesystem::exists(m_host / "Out" / "p2.png"));

    GIniFile ini(host.iniFile);
    std::vector<std::string> keys;
    for (int i = 1; i <= 8; ++i)
        keys.emplace_back(ini.ReadString("BatchConverter", GString(("DestDir" + std::to_string(i)).c_str()), "").c_str());
    // The chosen folder moves from third place to the first without leaving a duplicate: A goes
    // from 1 to 2, B from 2 to 3, and D to H keep places 4 to 8.
    EXPECT_EQ(keys, (std::vector<std::string>{m_folder + "\\Out", "C:\\A", "C:\\B", "C:\\D", "C:\\E", "C:\\F", "C:\\G", "C:\\H"}));
    // The default given is true, so false can only come from a stored value.
    EXPECT_FALSE(ini.ReadBool("BatchConverter", "OverwritePrompt", true));

    // Annuleren writes nothing.
    std::filesystem::remove(m_host / "settings.ini");
    // Created after the settings file was deleted, so anything written on cancelling would show as
    // the file being there again.
    TBatchDialog again(nullptr, host);
    again.OverwriteBox->SetChecked(true);
    again.CancelClick();
    EXPECT_FALSE(std::filesystem::exists(m_host / "settings.ini"));
}

TEST_F(BatchStatusTest, TheBarMovesInsideALargeFileAndStandsAtFilesDoneBetweenFiles)
{
    std::vector<GString> inputs = ThreeInputs();
    auto large = NumberedPicture(1600, 1200);
    SavePicture(*large, "in\\large.png", ImageFormatPNG);
    // The order is now small, large, small, small. The large picture has index 1, and its share of
    // the bar runs from 100 to 200.
    inputs.insert(inputs.begin() + 1, Win("in\\large.png"));
    BatchAction half = BatchAction::Resize();
    half.SetField(BatchField::PercentMode, 1);
    half.SetField(BatchField::WidthPercent, 50);
    half.SetField(BatchField::Interpolation, 2);

    RecordingSink sink;
    ProgressSink* outer = SetProgressSink(&sink);
    TBatchStatusDialog s(nullptr, ImageFormatPNG, &host);
    s.SetSettings(Settings(inputs, {half}));
    struct Step {
        int position;
        int index;
        std::string status;
    };
    std::vector<Step> steps;
    // Every position the bar takes, with the file in hand and the status line's text.
    const TWndMethod previous = s.ProgressBar->WindowProc;
    // The message is passed on first, so the position read afterwards is the new one. Positions
    // set before a run exists are not recorded.
    s.ProgressBar->WindowProc = [&](TMessage& m) {
        previous(m);
        if (m.Msg == PBM_SETPOS && s.GetRun())
            steps.push_back({s.ProgressBar->Position(), s.GetRun()->GetIndex(), s.StatusLine->Text().c_str()});
    };
    // Every text the status line shows.
    std::vector<std::string> statuses;
    const TWndMethod previousStatus = s.StatusLine->WindowProc;
    // Here too the old procedure runs first, so that the text read back is the one just set.
    s.StatusLine->WindowProc = [&](TMessage& m) {
        previousStatus(m);
        if (m.Msg == WM_SETTEXT)
            statuses.emplace_back(s.StatusLine->Text().c_str());
    };
    int idles = 0;
    lwplatform::test::SetModalIdleHook([&] {
        if (++idles > 100)
            return false;
        if (s.IsFinished()) {
            s.SetModalResult(TBatchStatusDialog::kModalOk);
            return true;
        }
        lwplatform::test::AdvanceClock(10);
        return true;
    });
    s.Execute();
    lwplatform::test::SetModalIdleHook({});
    s.ProgressBar->WindowProc = previous;
    s.StatusLine->WindowProc = previousStatus;
    EXPECT_EQ(GetProgressSink(), &sink);
    SetProgressSink(outer);

    // Inside the large file (index 1) the bar rises from 100 toward 200 while it is read and
    // scaled; between files it stands at files done x 100.
    std::vector<int> inside;
    // The limits are exclusive: 100 and 200 are also the values between files and would not prove
    // any movement inside this one.
    for (const Step& st : steps)
        if (st.index == 1 && st.position > 100 && st.position < 200)
            inside.push_back(st.position);
    EXPECT_GE(inside.size(), 2u);
    EXPECT_TRUE(std::is_sorted(inside.begin(), inside.end()));
    const bool movedWhileReading = std::any_of(steps.begin(), steps.end(), [](const Step& st) {
        return st.index == 1 && st.status == "Lezen..." && st.position > 100;
    });
    EXPECT_TRUE(movedWhileReading);
    // Each file shows its steps in the status line, and an empty line after it.
    std::vector<std::string> perFile = {"Lezen...", "Schalen...", "Schrijven...", ""};
    std::vector<std::string> want;
    // Four files with four texts each give exactly 16 entries in order, so a repeated, missing or
    // extra status text fails the comparison.
    for (int i = 0; i < 4; ++i)
        want.insert(want.end(), perFile.begin(), perFile.end());
    EXPECT_EQ(statuses, want);
    std::vector<int> between;
    // An empty status with a position above 0 marks the time between files. The line must
    // therefore be cleared before the bar is set, and the bar set once per file.
    for (const Step& st : steps)
        if (st.status.empty() && st.position > 0)
            between.push_back(st.position);
    EXPECT_EQ(between, (std::vector<int>{100, 200, 300, 400}));
}
