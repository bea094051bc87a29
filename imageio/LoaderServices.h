// What the load and save service needs of the shell, the GUI kit and the file dialogs, which sit
// above the codecs: the usage counters, the program folder, the kit's message boxes and display
// gamma, and the decoder and encoder option dialogs. The shell and the dialogs install their
// implementations; tests install fakes.
//
// Without a shell nothing is counted, the program folder is empty, questions are answered No,
// error boxes are not shown and no display gamma is applied. Without dialogs a decoder set is
// used as it stands and no format has an encoder dialog.
#pragma once

#include <cstdint>

#include "document/GImageFormat.h"
#include "libs/GCL/GFileName.h"
#include "libs/GCL/GString.h"

class GParamSet;
class LoaderSrv;

class LoaderShell {
public:
    // The kit's message-box codes: buttons Yes/No, the warning icon and the answer Yes.
    static constexpr int kButtonsYesNo = 3;
    static constexpr int kIconWarning = 2;
    static constexpr int kAnswerYes = 3;

    // Adds one to the named usage counter.
    virtual void CountUsage(const GString& key) = 0;
    // The program folder with its trailing separator.
    virtual GFileName GetProgramFolder() = 0;
    // The kit's message box: button set, icon; answers the kit's answer code.
    virtual int ShowMessageBox(const GString& text, int buttonSet, int icon) = 0;
    // The kit's error box with an OK button.
    virtual void ShowErrorBox(const GString& text) = 0;
    // The display gamma tables (768 bytes: red, green, blue), or null for none.
    virtual const std::uint8_t* GetDisplayGammaTables() = 0;

protected:
    ~LoaderShell() = default;
};

// Installs the shell (not owned; null: none) and returns the one installed before. Main thread.
LoaderShell* SetLoaderShell(LoaderShell* shell);
LoaderShell* GetLoaderShell();

class LoaderDialogs {
public:
    enum : int { NoDialog = -1, Cancelled = 0, Confirmed = 1 };

    // Runs the decoder dialog of the format modally on the set: Confirmed or Cancelled.
    virtual int RunDecoderDialog(GImageFormat format, GParamSet& params) = 0;
    // Runs the encoder dialog of the format modally on the set: NoDialog when the format has
    // none, else Confirmed or Cancelled.
    virtual int RunEncoderDialog(GImageFormat format, GParamSet& params) = 0;

protected:
    ~LoaderDialogs() = default;
};

// Installs the dialogs (not owned; null: none) and returns the ones installed before.
LoaderDialogs* SetLoaderDialogs(LoaderDialogs* dialogs);
LoaderDialogs* GetLoaderDialogs();

// The process's current load service: set by its owner after construction and cleared before
// deletion; null while none exists. Returns the one set before.
LoaderSrv* SetCurrentLoaderSrv(LoaderSrv* service);
LoaderSrv* GetCurrentLoaderSrv();
