// OpenDialogEx: the system's open dialog with the program's extra panel ("MYOPENDIALOGEX"): a
// 170 x 170 preview of the file under the cursor, three lines of picture information, a preview
// switch and a button that leaves the dialog for the image browser.
//
// The hook reaches the object through one static pointer: one open dialog at a time.
#pragma once

#include "document/Thumbnail.h"
#include "libs/GCL/GFileName.h"
#include "platform/win32/WinCommonDialog.h"
#include "platform/win32/WinGdi.h"

#include <cstdint>
#include <string>
#include <vector>

class OpenDialogEx {
public:
    // Control ids of the template.
    enum : int {
        InfoGroupId = 112,
        PreviewId = 114,
        SizeLineId = 115,
        PreviewSwitchId = 116,
        DepthLineId = 117,
        ResolutionLineId = 118,
        BrowserButtonId = 120,
    };
    static constexpr int PreviewSize = 170;
    static constexpr int FileBufferSize = 4096;

    explicit OpenDialogEx(bool multipleSelection);
    ~OpenDialogEx();
    OpenDialogEx(const OpenDialogEx&) = delete;
    OpenDialogEx& operator=(const OpenDialogEx&) = delete;

    // "|"-separated text, kept with a NUL-separated copy for the dialog.
    void SetFilter(const GString& filter);
    // Counted from 1.
    void SetFilterIndex(int index) { m_ofn.nFilterIndex = static_cast<DWORD>(index); }
    // True when files were chosen; browser tells whether the browser button ended the dialog.
    bool Execute(bool& browser);
    // The chosen files as full paths.
    GFileNameVector GetFileNames() const;
    // The folder (with its separator) of the first chosen file; empty when none was chosen.
    GFileName GetFirstFolder() const;
    GFileName GetBrowserFolder() const { return m_browserFolder; }

    const OPENFILENAMEA& GetRecord() const { return m_ofn; }
    const Thumbnail& GetThumbnail() const { return m_thumbnail; }
    bool IsPreviewOn() const { return m_preview; }

private:
    static UINT_PTR CALLBACK Hook(HWND hook, UINT message, WPARAM wParam, LPARAM lParam);
    void InitDialog(HWND hook, LPARAM record);
    void PlaceBrowserButton(HWND hook) const;
    void UpdatePreview(HWND hook);
    void ShowUnavailable(HWND hook);
    void PaintPreview(HWND hook) const;
    void BrowserPressed(HWND hook);
    void ApplyDisplayGamma();

    OPENFILENAMEA m_ofn{};
    std::vector<char> m_file;
    GString m_filter;
    std::string m_filterCopy;
    GString m_title;
    bool m_preview = true;
    bool m_multiple = false;
    bool m_browserPressed = false;
    GFileName m_browserFolder;
    Thumbnail m_thumbnail;
    BITMAPINFO m_header{};
    HBITMAP m_section = nullptr;
    std::uint32_t* m_bits = nullptr;
};
