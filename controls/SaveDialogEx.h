// SaveDialogEx: the system's save dialog with the program's extra panel ("MYSAVEDIALOGEX"): an
// options button that opens the chosen format's encoder dialog, and automatic extensions. The
// chosen entry's extension replaces the typed one when the type changes and is added to a name
// typed without one; a name whose extension belongs to another listed format selects that
// format's entry, so the returned entry and the name agree.
//
// The hook reaches the object through one static pointer: one save dialog at a time.
#pragma once

#include "imageio/FileDlgFilter.h"
#include "libs/GCL/GFileName.h"
#include "platform/win32/WinCommonDialog.h"

#include <string>

class SaveDialogEx {
public:
    // Control ids of the template.
    enum : int { OptionsButtonId = 111, StandardPlaceId = 1119 };

    // The filter is not owned and must outlive the dialog.
    explicit SaveDialogEx(const SaveFileDlgFilter& filter);
    ~SaveDialogEx();
    SaveDialogEx(const SaveDialogEx&) = delete;
    SaveDialogEx& operator=(const SaveDialogEx&) = delete;

    GFileName GetFileName() const { return GFileName(m_file); }
    // A name that does not fit the 260-byte buffer keeps its last path element when that fits,
    // else the field starts empty.
    void SetFileName(const GFileName& name);
    // Counted from 0.
    int GetFilterIndex() const { return static_cast<int>(m_ofn.nFilterIndex) - 1; }
    // Selects the entry and gives the preset name that entry's extension.
    void SetFilterIndex(int index);
    // True when a name was chosen.
    bool Execute();

    const OPENFILENAMEA& GetRecord() const { return m_ofn; }
    // The three characters after "*." of the entry's pattern; empty for an index not listed.
    GString GetFilterExtension(int index) const;

private:
    static UINT_PTR CALLBACK Hook(HWND hook, UINT message, WPARAM wParam, LPARAM lParam);
    void PlaceOptionsButton(HWND hook) const;
    void TypeChanged(HWND hook);
    // True when the OK is refused (the name was completed and OK pressed again).
    bool FileOk(HWND hook, OPENFILENAMEA& record);
    void EditOptions(HWND hook) const;

    const SaveFileDlgFilter& m_filter;
    OPENFILENAMEA m_ofn{};
    char m_file[MAX_PATH] = {};
    char m_title[MAX_PATH] = {};
    std::string m_filterText;
    GString m_caption;
};
