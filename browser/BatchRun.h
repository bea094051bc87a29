// The batch run without its window: every input file is loaded, the action list applied in
// order, and the result saved in the chosen format into the destination folder, one file per call,
// with a log line for everything it does. The run window (TBatchStatusDialog) calls it from its
// timer; tests and benchmarks call it directly.
#pragma once

#include <vector>

#include "browser/BatchAction.h"
#include "document/GImageFormat.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GString.h"

// What a run takes from the batch dialog.
struct BatchRunSettings {
    std::vector<GString> inputs;
    BatchActionList actions;
    GString destination;
    bool overwritePrompt = false;
    GImageFormat format = ImageFormatNone;
};

// What the run tells its window.
class BatchRunEvents {
public:
    virtual void Log(const GString& line) = 0;
    // The status line: what the run does now (empty: nothing).
    virtual void Status(const GString& text) = 0;
    // The Yes/No question before an existing output is replaced: true for Yes.
    virtual bool AskOverwrite(const GString& text) = 0;

protected:
    ~BatchRunEvents() = default;
};

class BatchRun {
public:
    BatchRun(BatchRunSettings settings, BatchRunEvents& events);

    // Saves the current folder, checks (and makes, one level deep) the destination and makes it
    // the current folder. False when the run cannot start: its error line is logged and the run
    // is finished at once (file count 0).
    bool Start();
    // Converts the input of that line; true when the output was saved. A file read only in part
    // (damaged or cut short) is converted with a warning in the log; every file not saved counts
    // as failed.
    bool ProcessFile(int index);
    // Processes the next file; false when every file was done already.
    bool Step();
    // The finish lines ("Conversie voltooid!" when every file was done, else "Conversie
    // afgebroken!", then the count of files converted cleanly, and of those converted with a
    // warning and those not converted where there are any) and the saved folder back.
    void Finish();
    // The saved folder back without the finish lines (a cancelled run).
    void RestoreFolder();

    int GetFileCount() const { return m_fileCount; }
    int GetIndex() const { return m_index; }
    // Files saved (those with a warning included), saved with a warning, and not saved.
    int GetWritten() const { return m_written; }
    int GetWarned() const { return m_warned; }
    int GetFailed() const { return m_failed; }
    const GFileName& GetDestinationPrefix() const { return m_prefix; }
    const BatchRunSettings& GetSettings() const { return m_settings; }

    // The output name of an input: its name without folder and without the part from its last
    // dot (a dot at the start does not count), a dot, the extension, behind the prefix.
    static GFileName OutputName(const GFileName& prefix, const GFileName& input, const GString& extension);

    // The rest of ProcessFile for a loaded picture: flattening for a format without layers, the
    // actions, the overwrite question and the save; true when saved. The first action that fails
    // ends it unsaved, with its log line.
    bool ConvertPicture(LW::Picture& picture, const GFileName& input);

private:
    // ProcessFile's work on an input in range; `warned` tells a picture read only in part.
    bool ConvertFile(int index, bool& warned);
    // Applies one action; false when it failed (the file is then not saved).
    bool ApplyAction(LW::Picture& picture, const BatchAction& action);

    BatchRunSettings m_settings;
    BatchRunEvents& m_events;
    GFileName m_savedFolder;
    bool m_folderSaved = false;
    GFileName m_prefix;
    int m_fileCount = 0;
    int m_index = 0;
    int m_written = 0;
    int m_warned = 0;
    int m_failed = 0;
};
