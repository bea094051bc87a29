/*
 * Converts a list of picture files one by one into a destination folder, reporting through the
 * events object. Start creates the folder if needed and makes it current, Step handles the next
 * file, and Finish logs the totals and restores the earlier current folder. Each file is loaded,
 * put through the actions in order and saved; a failure or a standard exception ends that file
 * only. Start calls Finish itself when it fails, so the caller calls Finish only after a
 * successful start.
 */
#include "browser/BatchRun.h"

#include <exception>
#include <memory>

#include "browser/BatchStrings.h"
#include "document/Picture.h"
#include "imageio/LoadMessages.h"
#include "imageio/LoaderServices.h"
#include "imageio/LoaderSrv.h"
#include "libs/GCL/GResource.h"
#include "libs/GCL/GSystem.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"

namespace {

// Sets the details of a file under its unindented heading line in the log.
GString BatchRunIndent(const GString& text)
{
    return GString("   ") + text;
}

// The text with "%s" replaced by the argument (not a printf format: paths may hold "%").
GString BatchRunWith(int id, const GString& argument)
{
    return LoadGStr(id).Replace("%s", argument);
}

// A path of the log as the user's own system names it.
GString BatchRunShown(const GString& path)
{
    return GString(lwplatform::DisplayPath(path.c_str()).c_str());
}

GString BatchRunNumber(long long n)
{
    return GString(std::to_string(n).c_str());
}

// The warning for a picture read only in part (its file damaged or cut short); empty for a whole one.
GString BatchRunDamageWarning(const GFileName& input, const GImageLoader::ReadDefect& defect)
{
    // An empty result is the sign for a whole picture; ConvertFile tests for it.
    if (!defect.damaged)
        return GString();
    const GString quoted = GString("'") + BatchRunShown(input) + "'";
    GString text;
    // Row counts are named only when they describe a real part: 300 of 400 rows gives 75 percent.
    // The test also keeps a zero row count out of the division, and the 64-bit product keeps large
    // counts from overflowing.
    if (defect.rows == 0 || defect.rowsRead == 0 || defect.rowsRead >= defect.rows)
        text.Format(LoadGStr(kStrDamaged).c_str(), quoted.c_str());
    else
        text.Format(LoadGStr(kStrDamagedRows).c_str(), quoted.c_str(), static_cast<unsigned>(defect.rowsRead),
                    static_cast<unsigned>(defect.rows),
                    static_cast<unsigned>(static_cast<std::uint64_t>(defect.rowsRead) * 100u / defect.rows));
    return text;
}

GFileName BatchRunFullPath(const GString& path)
{
    char buffer[4096];
    // The call returns 0 on failure and the size needed when the buffer is too small; in both
    // cases the path is used as given. Relative paths are resolved against the process's current
    // folder.
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    if (n == 0 || n >= sizeof buffer)
        return GFileName(path.c_str());
    return GFileName(buffer);
}

} // namespace

BatchRun::BatchRun(BatchRunSettings settings, BatchRunEvents& events) : m_settings(std::move(settings)), m_events(events)
{
}

bool BatchRun::Start()
{
    // Taken before anything changes the current folder, and flagged so that RestoreFolder knows
    // there is something to go back to.
    m_savedFolder = GetCurrentDir();
    m_savedFolder.AddSeparator();
    m_folderSaved = true;
    // All counters are reset before the first early return, because Finish reads them there too.
    m_fileCount = 0;
    m_index = 0;
    m_written = 0;
    m_warned = 0;
    m_failed = 0;
    const GString& destination = m_settings.destination;
    if (destination.IsEmpty()) {
        m_events.Log(LoadGStr(kStrNoDestination));
        Finish();
        return false;
    }
    GFileName folder = BatchRunFullPath(destination);
    // CreateDirectoryA makes one level only, so a missing parent folder is a failure as well. The
    // system's error is fetched before the message is built, as later calls could replace it.
    if (!folder.DirExists() && !CreateDirectoryA(folder.c_str(), nullptr)) {
        // With the system's reason where a system call gave one, in the saves' words.
        const int hostError = lwplatform::LastHostError();
        GString line = BatchRunWith(kStrCannotMakeFolder, BatchRunShown(destination));
        if (hostError != 0)
            line += GString(" (") + SaveFailureReason(hostError, 0) + ")";
        m_events.Log(line);
        Finish();
        return false;
    }
    folder.SetCurrentDir();
    folder.AddSeparator();
    // The prefix is an absolute path ending in a separator, so OutputName can simply append the
    // name.
    m_prefix = folder;
    // Set last: after a failed start the count is still 0 and Step returns false at once.
    m_fileCount = static_cast<int>(m_settings.inputs.size());
    return true;
}

GFileName BatchRun::OutputName(const GFileName& prefix, const GFileName& input, const GString& extension)
{
    std::string name = input.GetName(true).c_str();
    // Only the last extension goes: "a.b.jpg" with "png" becomes "a.b.png". A dot in first place
    // belongs to the name, so ".x" becomes ".x.png".
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    // Exactly one dot comes before the extension, which is expected without its own: "a..jpg" is
    // cut to "a." and becomes "a.png".
    if (name.empty() || name.back() != '.')
        name += '.';
    return GFileName((std::string(prefix.c_str()) + name + extension.c_str()).c_str());
}

// Returns false only when an action failed, which ends the file. Skipped, unknown and refused
// actions let the remaining ones go on.
bool BatchRun::ApplyAction(LW::Picture& picture, const BatchAction& action)
{
    auto status = [this](int id) { m_events.Status(LoadGStr(id) + "..."); };
    BatchApplyResult result = BatchApplyResult::Skipped;
    switch (action.Type()) {
    case kBatchEffect:
        // An effect reports its own status texts through the callback; the other actions get a
        // fixed text first.
        result = BatchActionEffect(picture, action, [this](const GString& s) { m_events.Status(s); });
        break;
    case kBatchResize:
        status(kStrResize);
        result = BatchActionResize(picture, action);
        break;
    case kBatchPageSize:
        status(kStrPageSize);
        result = BatchActionPageSize(picture, action);
        break;
    case kBatchRotate:
        status(kStrRotate);
        result = BatchActionRotate(picture, action);
        break;
    case kBatchFlipVertical:
        status(kStrFlipVertical);
        result = BatchActionFlipVertical(picture, action);
        break;
    case kBatchFlipHorizontal:
        status(kStrFlipHorizontal);
        result = BatchActionFlipHorizontal(picture, action);
        break;
    default: return true; // a type of another version is passed over
    }
    // Unknown effects and refused records are logged, so the user can see that the picture was
    // written without them.
    switch (result) {
    case BatchApplyResult::Applied:
    case BatchApplyResult::Skipped: return true;
    case BatchApplyResult::UnknownEffect:
        m_events.Log(BatchRunIndent(BatchRunWith(kStrUnknownEffect, BatchRunNumber(action.EffectId()))));
        return true;
    case BatchApplyResult::RefusedRecord:
        m_events.Log(BatchRunIndent(BatchRunWith(kStrRefusedRecord, BatchActionName(action))));
        return true;
    case BatchApplyResult::Failed: break;
    }
    m_events.Log(BatchRunIndent(BatchRunWith(kStrActionFailed, BatchActionName(action))));
    return false;
}

bool BatchRun::ConvertPicture(LW::Picture& picture, const GFileName& input)
{
    LoaderSrv* loader = GetCurrentLoaderSrv();
    // Merging comes before the actions, so for a format without layers they work on the single
    // merged picture.
    if (loader && !loader->KeepsLayers(m_settings.format) && picture.GetLayerCount() > 1)
        picture.Flatten();
    if (!m_settings.actions.empty())
        m_events.Log(BatchRunIndent(LoadGStr(kStrProcessing) + "..."));
    // The first failing action stops the file before anything is written.
    for (const BatchAction& action : m_settings.actions)
        if (!ApplyAction(picture, action))
            return false;

    const GFileName output =
        OutputName(m_prefix, input, loader ? loader->GetDefaultExtension(m_settings.format) : GString());
    // The question also comes up for a file written earlier in the same run, as when a.jpg and
    // a.bmp both become a.png. A refusal returns false, so the file is counted as not converted.
    if (m_settings.overwritePrompt && output.FileExists()
        && !m_events.AskOverwrite(BatchRunShown(output) + " " + LoadGStr(kStrReplaceQuestion)))
        return false;
    m_events.Log(BatchRunIndent(LoadGStr(kStrWriting) + ": '" + BatchRunShown(output) + "'"));
    m_events.Status(LoadGStr(kStrWriting) + "...");
    // Save returns 0 on success. Having no load service counts as a failed write, without a
    // reason.
    if (!loader || loader->Save(output, picture, m_settings.format, nullptr) != 0) {
        // With the reason the saves give: no right to write, a full disk, a bad name ...
        GString line = LoadGStr(kStrWriteFailed) + " '" + BatchRunShown(output) + "'";
        const GString why = loader ? loader->GetSaveFailureReason() : GString();
        if (!why.IsEmpty())
            line += GString(": ") + why;
        m_events.Log(BatchRunIndent(line));
        return false;
    }
    return true;
}

bool BatchRun::ProcessFile(int index)
{
    m_events.Log(LoadGStr(kStrConverting) + " " + BatchRunNumber(index + 1));
    // An index out of range is refused without touching the counters.
    if (index < 0 || index >= static_cast<int>(m_settings.inputs.size()))
        return false;
    bool warned = false;
    // Each file ends in one group: failed, or written, with m_warned marking a subset of the
    // written ones. ConvertFile itself counts m_written.
    const bool saved = ConvertFile(index, warned);
    if (!saved)
        ++m_failed;
    else if (warned)
        ++m_warned;
    return saved;
}

bool BatchRun::ConvertFile(int index, bool& warned)
{
    const GString& line = m_settings.inputs[static_cast<std::size_t>(index)];
    // An empty entry fails without a message of its own but still shows up in the failed total.
    if (line.IsEmpty())
        return false;
    const GFileName input = BatchRunFullPath(line);
    const GString shown = BatchRunShown(line);
    m_events.Log(BatchRunIndent(LoadGStr(kStrReading) + " '" + shown + "'"));
    if (!input.FileExists()) {
        m_events.Log(BatchRunIndent(BatchRunWith(kStrFileNotFound, shown)));
        return false;
    }
    bool saved = false;
    try {
        m_events.Status(LoadGStr(kStrReadingNow));
        LoaderSrv* loader = GetCurrentLoaderSrv();
        std::unique_ptr<LW::Picture> picture;
        // Without a load service the result is Failed, so the branch for a loaded picture can use
        // the loader without testing it again.
        const std::uint8_t result = loader ? loader->Load(input, picture, 0, false, true, nullptr)
                                            : static_cast<std::uint8_t>(LoaderSrv::Failed);
        if (result != LoaderSrv::Loaded || !picture) {
            m_events.Log(BatchRunIndent(LoadGStr(kStrUnknownFormat) + " ' " + shown + "' !"));
            // Why, as the load service tells it (a damaged file, a text file, a variant ...).
            if (loader && result != LoaderSrv::Cancelled)
                m_events.Log(BatchRunIndent(LoadFailureText(*loader, input, result, loader->GetLastLoadReport())));
        } else {
            // A file whose data ended early or was damaged gives only what could be read: that is
            // converted, with a warning that says so.
            const GString warning = BatchRunDamageWarning(input, loader->GetLastLoadReport().defect);
            if (!warning.IsEmpty())
                m_events.Log(BatchRunIndent(warning));
            saved = ConvertPicture(*picture, input);
            // The warning counts only when the picture was also saved; otherwise the file would be
            // counted as both warned and failed.
            warned = saved && !warning.IsEmpty();
        }
    } catch (const std::exception&) {
        // Out of memory on a huge picture or size: this file ends, the run goes on.
        m_events.Log(BatchRunIndent(BatchRunWith(kStrFileAborted, shown)));
        saved = false;
    }
    // The empty text clears the status line whichever way the file ended, an exception included.
    m_events.Status(GString());
    if (saved)
        ++m_written;
    return saved;
}

// Handles one file per call, so the caller can stop between files. The result says whether there
// was a file to handle, not whether it was converted.
bool BatchRun::Step()
{
    if (m_index >= m_fileCount)
        return false;
    ProcessFile(m_index);
    ++m_index;
    return true;
}

void BatchRun::Finish()
{
    // Stopping early leaves m_index below m_fileCount: after 7 steps of 10 files the run is logged
    // as aborted.
    m_events.Log(LoadGStr(m_index == m_fileCount ? kStrRunDone : kStrRunAborted));
    // Files converted with a warning and files not converted are counted apart from the clean ones.
    const int clean = m_written - m_warned;
    // With 5 written, 2 of them with a warning, and 1 failed, the log reads 3, 2 and 1. The first
    // line appears even for 0, the other two only when there is something to count.
    m_events.Log(BatchRunNumber(clean) + " " + LoadGStr(clean == 1 ? kStrConvertedOne : kStrConvertedMany));
    if (m_warned > 0)
        m_events.Log(BatchRunNumber(m_warned) + " " + LoadGStr(m_warned == 1 ? kStrWarnedOne : kStrWarnedMany));
    if (m_failed > 0)
        m_events.Log(BatchRunNumber(m_failed) + " " + LoadGStr(m_failed == 1 ? kStrFailedOne : kStrFailedMany));
    RestoreFolder();
}

void BatchRun::RestoreFolder()
{
    // The flag makes this work once per Start, so a repeated call cannot change the current folder
    // again.
    if (!m_folderSaved)
        return;
    m_folderSaved = false;
    m_savedFolder.SetCurrentDir();
}
