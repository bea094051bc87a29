// The designer mode of a skinned dialog: a host switches it on to inspect and change the running
// dialog. The controls get coloured frames with corner handles, a property window beside the
// dialog shows and edits the focused control's or the dialog's properties, and every change is
// applied at once to the live controls and to the designer's records, from which the dialog INI
// can be written back. Nothing in the library switches it on by itself.
#pragma once

#include "kvgui/Controls/KVDesignerListener.h"
#include "platform/mfc/CString.h"
#include "platform/win32/WinTypes.h"

#include <array>
#include <memory>

class CKV_BeautyDialogDesigner;
class CKVDCLayer;
class CWnd;

// One property change handed from the property window to the designer mode.
struct ChangeRecord {
    CString name;
    CString templateName;
    CString text;
    RECT rect{};
    DWORD style = 0;
    DWORD exStyle = 0;
    CString generalTemplates;
    CString dialogTemplates;
    CString generalControls;
    DWORD kind = 0;
};

// State bits of a control's record (ControlInfo::designerFlags) and pending-change bits of the
// dialog's record (DialogInfo::designerFlags).
enum : DWORD {
    KVDM_FOCUSED = 0x1,
    KVDM_SELECTED = 0x2,
    KVDM_NEW = 0x40,
    KVDM_RECREATE = 0x80,
    KVDM_VISIBILITY = 0x100,
    KVDM_POSITION = 0x200,
    KVDM_TEXT = 0x400,
    KVDM_TEMPLATE = 0x800,
    KVDM_STYLE = 0x1000,
    KVDM_EXSTYLE = 0x2000,
    KVDM_GENERAL_TEMPLATES = 0x4000,
    KVDM_DIALOG_TEMPLATES = 0x8000,
    KVDM_GENERAL_CONTROLS = 0x10000,
};

inline constexpr char kDesignerUpdatedMessage[] =
    "The dialog characteristics have been updated successfully. Please, save changes and restart dialog for "
    "verification.";

class CKV_BeautyDialogDesignerInfo;

class CKV_BeautyDialogDesignerMode {
public:
    static constexpr COLORREF kFocusedFrame = 0x0000F0, kSelectedFrame = 0x4080F0, kFrame = 0x801010;

    CKV_BeautyDialogDesignerMode();
    CKV_BeautyDialogDesignerMode(const CKV_BeautyDialogDesignerMode&) = delete;
    CKV_BeautyDialogDesignerMode& operator=(const CKV_BeautyDialogDesignerMode&) = delete;
    virtual ~CKV_BeautyDialogDesignerMode();

    bool IsDesignerModeOn() const { return m_active; }
    // Answers the previous state.
    bool SetDesignerMode(bool on);
    // Applies one change: to the focused control when target's low byte is set, else to the
    // dialog. True when anything changed.
    bool ApplyChange(const ChangeRecord* change, int target);
    bool ApplyPendingChanges(unsigned index);
    bool ApplyDialogChanges();
    bool Redraw(bool refresh);
    // The first record with a window handle and the focused bit; index -1 when none.
    ControlInfo* FindFocused(int* index);
    // Focuses and selects the record of the index (-1: the dialog), clearing the others' bits, and
    // shows it in the property window.
    bool SetFocusedControl(int index);
    void OpenPropertyWindow();
    void ClosePropertyWindow();
    void DropSnapshot();
    CKV_BeautyDialogDesignerInfo* GetPropertyWindow() const { return m_info.get(); }
    // The frame colour of a record's state word.
    static COLORREF FrameColour(DWORD state);

    // Mouse input over the dialog and its controls while designer mode is on (point in the
    // dialog's client coordinates): a press on a control focuses it and starts moving it, or
    // resizing it when the press is on one of its corner handles; a press elsewhere focuses the
    // dialog. Each step of the drag is applied as a position change (live control and record);
    // the release ends it. The controls themselves get no mouse input meanwhile. True when the
    // message was taken.
    bool HandleDesignerMouse(UINT message, WPARAM wParam, POINT inDialog);
    // The record being dragged (-1 when none) and what is dragged: 0 the whole control, 1 to 4
    // the top-left, top-right, bottom-left or bottom-right corner.
    int GetDragIndex() const { return m_drag.index; }
    // The record a press at the point (dialog client coordinates) would take (-1: the dialog) and
    // in *part what it would drag. The cursor over it shows the same: a sizing arrow over a corner
    // handle, the four-way arrow over the rest of a control.
    int DesignerHitTest(POINT inDialog, int* part);
    int GetDragPart() const { return m_drag.part; }

private:
    CKV_BeautyDialogDesigner* Designer();
    CWnd* DialogWindow();
    void DrawFrame(HDC dc, const RECT& r, COLORREF colour) const;
    // Puts the designer's mouse handling in front of the dialog's and every descendant's window
    // procedure (again after controls were made), or takes it away.
    void HookMouse(bool on);
    // The corner handle of the rectangle under the point: 1 to 4, or 0.
    int HandleAt(const RECT& r, POINT p) const;
    void EndDrag();

    struct DragState {
        int index = -1;
        int part = 0;
        POINT start{};
        RECT original{};
    };
    DragState m_drag;

    bool m_active = false;
    RECT m_handles{5, 5, 5, 5};
    std::unique_ptr<CKVDCLayer> m_snapshot;
    std::unique_ptr<CKV_BeautyDialogDesignerInfo> m_info;
    std::unique_ptr<CKV_BeautyDialogDesignerInfo> m_retired;
};
