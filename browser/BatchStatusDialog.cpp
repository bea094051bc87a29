/*
 * Runs a batch conversion inside a modal window. Showing the form starts the run, and from then on
 * a one-shot timer tick hands the run one file and re-arms itself until Step reports that nothing
 * is left. While a file is converted, the run writes back into the window through the log, status
 * and overwrite callbacks, and the progress sink moves the bar. m_started and m_finished decide
 * which buttons and closing routes work. The saved folder and the previous progress sink are put
 * back by FinishRun after a full run and by EndRun after a cancelled one.
 */
#include "browser/BatchStatusDialog.h"

#include <algorithm>

#include "browser/BatchStrings.h"
#include "browser/BrowserHost.h"
#include "controls/ParamsDialog.h"
#include "controls/PlaceControl.h"
#include "kit/GcButton.h"
#include "kit/KitMessageBox.h"
#include "libs/GCL/GFunctor.h"
#include "libs/GCL/GResource.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace {

// The bar's steps within one file.
constexpr int kStatusFileSteps = 100;

} // namespace

TBatchStatusDialog::TBatchStatusDialog(TComponent* owner, GImageFormat format, BrowserHost* host)
    : DialogSkinForm(owner), m_format(format), m_host(host)
{
    SetClientAreaSize(377, 288);
    SetCaption(LoadGStr(kStrRunCaption));
    // No border icons; the skin's frame still draws its close box, which MayClose refuses while
    // files are converted.
    SetBorderIcons(TBorderIcons());
    LogMemo = Place<TMemo>(this, 8, 8, 361, 177);
    LogMemo->SetReadOnly(true);
    LogMemo->SetScrollBars(ssVertical);
    Label1 = PlaceLabel(this, LoadGStr(kStrAllFiles).c_str(), 8, 192, 92);
    ProgressBar = Place<TProgressBar>(this, 8, 208, 361, 17);
    StatusLine = Place<TStaticText>(this, 8, 232, 361, 17);
    StatusLine->SetAutoSize(false);
    StatusLine->SetBounds(8, 232, 361, 17);
    StatusLine->SetShowAccelChar(false);
    Timer = new TTimer(this);
    Timer->SetEnabled(false);
    Timer->SetInterval(100);
    Timer->OnTimer = [this](TObject*) { TimerTimer(); };
    m_ok = MakeFormButton(*this, kStrOk, 8, 256, 73, 25);
    m_cancel = MakeFormButton(*this, kStrCancel, 90, 256, 73, 25);
    m_ok->SetOnClick(new GFunctor1_void<TBatchStatusDialog, GcButton*>(this, &TBatchStatusDialog::OkPressed));
    m_cancel->SetOnClick(new GFunctor1_void<TBatchStatusDialog, GcButton*>(this, &TBatchStatusDialog::CancelPressed));
    OnShow = [this](TObject*) { FormShow(); };
}

TBatchStatusDialog::~TBatchStatusDialog()
{
    EndRun();
    m_ok.reset();
    m_cancel.reset();
}

void TBatchStatusDialog::SetSettings(BatchRunSettings settings)
{
    m_settings = std::move(settings);
    m_settings.format = m_format;
}

int TBatchStatusDialog::Execute()
{
    const int result = RunModal();
    EndRun();
    return result;
}

bool TBatchStatusDialog::IsRunning() const
{
    return m_started && !m_finished;
}

// Can be called repeatedly: Execute calls it after the modal loop and the destructor calls it
// again. A finished run has had its folder restored by Finish, so RestoreFolder is left to a run
// that was cut off, and m_sinkInstalled keeps the previous sink from being set twice.
void TBatchStatusDialog::EndRun()
{
    if (Timer)
        Timer->SetEnabled(false);
    if (m_run && !m_finished)
        m_run->RestoreFolder();
    if (m_sinkInstalled) {
        SetProgressSink(m_previousSink);
        m_sinkInstalled = false;
    }
}

void TBatchStatusDialog::FormShow()
{
    if (m_started)
        return;
    m_ok->SetEnabled(false);
    StartRun();
}

void TBatchStatusDialog::StartRun()
{
    // Set before Start, so that another OnShow cannot begin a second run.
    m_started = true;
    m_run = std::make_unique<BatchRun>(m_settings, *this);
    if (!m_run->Start()) {
        // The run logged its error and its finish lines.
        m_finished = true;
        m_ok->SetEnabled(true);
        m_cancel->SetEnabled(false);
        if (m_host)
            m_host->CountUsage("BatchRuns");
        return;
    }
    ProgressBar->SetMin(0);
    // Each file owns 100 steps, so three files give a maximum of 300. The lower bound of one file
    // keeps the bar's range from being empty.
    ProgressBar->SetMax(std::max(m_run->GetFileCount(), 1) * kStatusFileSteps);
    ProgressBar->SetPosition(0);
    m_previousSink = SetProgressSink(this);
    m_sinkInstalled = true;
    Timer->SetInterval(kTickMs);
    Timer->SetEnabled(true);
}

void TBatchStatusDialog::TimerTimer()
{
    // The timer stays off during Step, because a file may take longer than the interval and the
    // overwrite question waits for the user; a tick arriving then would enter Step again.
    Timer->SetEnabled(false);
    if (!m_run || m_finished)
        return;
    if (!m_run->Step()) {
        FinishRun();
        return;
    }
    ShowProgress(m_run->GetIndex() * kStatusFileSteps);
    Timer->SetEnabled(true);
}

void TBatchStatusDialog::FinishRun()
{
    Timer->SetEnabled(false);
    if (m_finished)
        return;
    m_finished = true;
    if (m_run)
        m_run->Finish();
    if (m_sinkInstalled) {
        SetProgressSink(m_previousSink);
        m_sinkInstalled = false;
    }
    m_ok->SetEnabled(true);
    m_cancel->SetEnabled(false);
    if (m_host)
        m_host->CountUsage("BatchRuns");
}

void TBatchStatusDialog::Log(const GString& line)
{
    LogMemo->Lines()->Add(line.c_str());
    LogMemo->Update();
}

void TBatchStatusDialog::Status(const GString& text)
{
    StatusLine->SetCaption(text.c_str());
    StatusLine->Update();
}

bool TBatchStatusDialog::AskOverwrite(const GString& text)
{
    return ShowMessageBox(text, kMsgButtonsYesNo, kMsgIconWarning, false) == kMsgResultYes;
}

void TBatchStatusDialog::SetMainProgress(int done, int total)
{
    if (!m_run || total <= 0)
        return;
    // The product is taken in 64 bits so that large totals do not overflow. With index 2, a report
    // of 50 out of 200 gives share 25 and position 225. The cap at 99 leaves the next file's
    // boundary to TimerTimer.
    const long long share = std::clamp<long long>(static_cast<long long>(done) * kStatusFileSteps / total, 0,
                                                  kStatusFileSteps - 1);
    // Only forward: an operation's end report (0 of 1) does not move the bar back.
    const int position = m_run->GetIndex() * kStatusFileSteps + static_cast<int>(share);
    if (position > ProgressBar->Position())
        ShowProgress(position);
}

void TBatchStatusDialog::ShowProgress(int position)
{
    if (ProgressBar->Position() == position)
        return;
    ProgressBar->SetPosition(position);
    ProgressBar->Update();
}

bool TBatchStatusDialog::MayClose()
{
    // Closing by the keyboard while files are converted would skip the end of the run.
    return !IsRunning() && DialogSkinForm::MayClose();
}

void TBatchStatusDialog::OkPressed(GcButton*)
{
    if (m_finished)
        SetModalResult(kModalOk);
}

void TBatchStatusDialog::CancelPressed(GcButton*)
{
    if (!m_finished)
        SetModalResult(kModalCancel);
}
