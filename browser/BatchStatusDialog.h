// TBatchStatusDialog: the window in which a batch run happens. One input file is converted per
// tick of its timer, the log and the progress display follow, and OK closes it after the run;
// Annuleren stops the run after the file in hand.
#pragma once

#include <memory>
#include <optional>

#include "browser/BatchRun.h"
#include "document/GProgressListener.h"
#include "kit/SkinFormKinds.h"

class BrowserHost;
class GcButton;
class TLabel;
class TMemo;
class TProgressBar;
class TStaticText;
class TTimer;

class TBatchStatusDialog : public DialogSkinForm, public BatchRunEvents, public ProgressSink {
public:
    // The pause between two files: the window system's shortest timer, so the input and paint
    // messages waiting after a file are handled before the next one starts.
    static constexpr unsigned kTickMs = 10;
    static constexpr int kModalOk = 1;
    static constexpr int kModalCancel = 2;

    TBatchStatusDialog(TComponent* owner, GImageFormat format, BrowserHost* host);
    ~TBatchStatusDialog() override;
    AnsiString ClassName() const override { return "TBatchStatusDialog"; }

    // What the batch dialog hands over before the run (the format is the constructor's).
    void SetSettings(BatchRunSettings settings);
    // Runs the window modally; after it the folder and the progress sink are the ones found at
    // the start, whether the run finished or was cancelled.
    int Execute();

    void FormShow();
    void StartRun();
    void TimerTimer();
    void FinishRun();

    // BatchRunEvents
    void Log(const GString& line) override;
    void Status(const GString& text) override;
    bool AskOverwrite(const GString& text) override;
    // ProgressSink: the load, the actions and the save move the bar inside the file's share.
    void SetMainProgress(int done, int total) override;

    bool IsRunning() const;
    bool IsFinished() const { return m_finished; }
    BatchRun* GetRun() const { return m_run.get(); }

    TMemo* LogMemo = nullptr;
    TLabel* Label1 = nullptr;
    TProgressBar* ProgressBar = nullptr;
    TStaticText* StatusLine = nullptr;
    TTimer* Timer = nullptr;
    GcButton* GetOkButton() const { return m_ok.get(); }
    GcButton* GetCancelButton() const { return m_cancel.get(); }

protected:
    bool MayClose() override;

private:
    void OkPressed(GcButton* button);
    void CancelPressed(GcButton* button);
    void ShowProgress(int position);
    void EndRun();

    GImageFormat m_format;
    BrowserHost* m_host;
    BatchRunSettings m_settings;
    std::unique_ptr<BatchRun> m_run;
    bool m_started = false;
    bool m_finished = false;
    bool m_sinkInstalled = false;
    ProgressSink* m_previousSink = nullptr;
    std::unique_ptr<GcButton> m_ok;
    std::unique_ptr<GcButton> m_cancel;
};
