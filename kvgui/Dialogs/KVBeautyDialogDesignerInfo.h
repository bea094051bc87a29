// The designer mode's property window: a tool window titled "Info" to the right of the designed
// dialog. Its twenty rows show the properties of the focused control, or of the dialog when no
// control is focused; a row's value can be edited (EditCell, the end of a label edit), which
// becomes a change for the designer mode. New switches to a mode where a new control's properties
// are entered and Create makes it; Exit ends the designer mode. A message box below the rows
// reports what happened.
#pragma once

#include "kvgui/Controls/KVDesignerListener.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CWnd.h"

#include <array>

inline constexpr int KVDI_LIST_ID = 2734, KVDI_MESSAGE_ID = 2735, KVDI_FIRST_BUTTON_ID = 2736,
                     KVDI_SECOND_BUTTON_ID = 2737;

enum : DWORD {
    KVDI_BROWSE = 0x1,
    KVDI_NEW_CONTROL = 0x2,
    KVDI_CREATED = 0x4,
    KVDI_SHOWS_CONTROL = 0x10,
    KVDI_SHOWS_DIALOG = 0x20,
};

inline constexpr char kDesignerInfoNewHint[] = "If you like to create a new control, feel free to press New.";
inline constexpr char kDesignerInfoSubmitHint[] = "Please, submit the properties for the new control then press Create.";
inline constexpr char kDesignerInfoCreated[] = "Control successfully created.";
inline constexpr char kDesignerInfoRejected[] = "Creation of the control rejected. Possibly, wrong parameter.";
inline constexpr char kDesignerInfoInvalid[] = "The value is invalid.";

class CKV_BeautyDialogDesignerInfo : public CWnd, public CKV_BeautyDialogDesignerListener {
public:
    static constexpr int kRows = 20;

    CKV_BeautyDialogDesignerInfo() = default;
    ~CKV_BeautyDialogDesignerInfo() override;

    using CWnd::Create;
    // Makes the window beside the dialog (same top and bottom, 200 pixels wide) in browse mode.
    BOOL Create(CWnd* dialog);
    void SetMode(DWORD bits);
    void Refresh();
    // The end of an edit of a row's value; a null text (a cancelled edit) is ignored.
    void EditCell(int row, const char* text);
    void PressFirstButton();
    void PressSecondButton();

    const CString& GetCell(int row) const { return m_cells[static_cast<std::size_t>(row)]; }
    static const char* RowName(int row);
    const CString& GetMessageText() const { return m_message; }
    DWORD GetState() const { return m_state; }
    CString GetButtonText(int id) const;

    void OnDesignerText(CKV_Sender*, const char* text) override;
    void OnDesignerChanged(CKV_Sender*) override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // Position and size texts: "[x, y]" and "w x h" from what was typed (missing numbers are 0).
    static CString ParsePosition(const char* text);
    static CString ParseSize(const char* text);

private:
    void ClearCells();
    void ShowMessage(const char* text);
    void Layout();
    bool Validate(int row, const char* text, CString* value);
    RECT RectFromCells(int positionRow, const char* position, int sizeRow, const char* size) const;
    // A style cell's value (the text without "*"): flag names, else a decimal number.
    DWORD StyleFromCell(const CString& text) const;
    void FocusDialog();

    CWnd* m_dialog = nullptr;
    DWORD m_state = 0;
    std::array<CString, kRows> m_cells;
    CString m_message;
    HWND m_list = nullptr;
    HWND m_messageBox = nullptr;
    HWND m_first = nullptr;
    HWND m_second = nullptr;
};
