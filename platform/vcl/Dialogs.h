// The class library's open and save dialogs: components over GetOpenFileNameA and
// GetSaveFileNameA with no hook procedure or template of their own.
//
// Filter is written "Pictures|*.bmp;*.png|All|*.*" (description and patterns alternating).
// Execute opens the dialog owned by the active window (the active form's) and
// answers true on OK: FileName then holds the first name, Files every name as a full path and
// FilterIndex the chosen entry. Cancel answers false and changes none of them. The answer buffer
// holds 260 characters, 64 KiB with ofAllowMultiSelect; a longer selection is reported by the
// dialog itself, which stays open.
#pragma once

#include "platform/vcl/AnsiString.h"
#include "platform/vcl/Classes.h"
#include "platform/win32/WinCommonDialog.h"

// Options, each the OFN_ flag of the same name.
using TOpenOptions = DWORD;
constexpr TOpenOptions ofReadOnly = OFN_READONLY;
constexpr TOpenOptions ofOverwritePrompt = OFN_OVERWRITEPROMPT;
constexpr TOpenOptions ofHideReadOnly = OFN_HIDEREADONLY;
constexpr TOpenOptions ofNoChangeDir = OFN_NOCHANGEDIR;
constexpr TOpenOptions ofAllowMultiSelect = OFN_ALLOWMULTISELECT;
constexpr TOpenOptions ofPathMustExist = OFN_PATHMUSTEXIST;
constexpr TOpenOptions ofFileMustExist = OFN_FILEMUSTEXIST;
constexpr TOpenOptions ofEnableSizing = OFN_ENABLESIZING;

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* owner);
    AnsiString ClassName() const override { return "TOpenDialog"; }

    AnsiString Filter;
    int FilterIndex = 1;
    AnsiString Title;
    AnsiString FileName;
    AnsiString InitialDir;
    AnsiString DefaultExt;
    TOpenOptions Options = ofHideReadOnly;

    TStrings* Files() { return &m_files; }
    virtual bool Execute();

protected:
    bool Run(bool save);

private:
    TStringList m_files;
};

class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}
    AnsiString ClassName() const override { return "TSaveDialog"; }

    bool Execute() override;
};
