/*
 * Turns a running dialog into something that can be edited in place: while the mode is on, mouse
 * input for the dialog and its child windows is intercepted and used to select, move and resize
 * controls. A drag and the property window both describe an edit as a ChangeRecord; ApplyChange
 * writes it into the designer's control or dialog record and sets a pending bit, and
 * ApplyPendingChanges or ApplyDialogChanges clears that bit and acts on the real window. Redraw
 * then paints frames over a stored picture of the dialog and notifies the listeners. The focused
 * control is not held separately but marked by flags in the records.
 */
#include "kvgui/Dialogs/KVBeautyDialogDesignerMode.h"

#include "kvgui/Dialogs/KVBeautyDialog.h"
#include "kvgui/Dialogs/KVBeautyDialogDesigner.h"
#include "kvgui/Dialogs/KVBeautyDialogDesignerInfo.h"
#include "kvgui/Skin/KVControlTemplateCacheEntry.h"
#include "kvgui/Skin/KVDCLayer.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinSystem.h"
#include "platform/win32/WinUser.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

bool DesignerModeIsEmpty(const RECT& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

// The control class of a template in the general, then the dialog template file; empty when
// neither has it.
CString DesignerModeTemplateClass(CKVControlTemplateCacheEntry* general, CKVControlTemplateCacheEntry* dialog,
                                  const char* name)
{
    // The general file wins when both files hold the name, because the first match ends the
    // search. A null file is skipped and a null name finds nothing, so both end in the empty
    // string that callers treat as an unknown template.
    for (CKVControlTemplateCacheEntry* file : {general, dialog}) {
        if (!file || !name)
            continue;
        const int found = file->FindByName(name);
        if (found >= 0)
            return CString(file->GetRecord(found).controlClass);
    }
    return CString();
}

// Windows whose procedure the designer mode stands in front of while it is on.
struct DesignerModeHook {
    WNDPROC previous = nullptr;
    CKV_BeautyDialogDesignerMode* owner = nullptr;
    // The dialog whose client coordinates the hit test and the drag work in, whichever child
    // window received the message.
    HWND dialog = nullptr;
};

// One map serves every designer mode in the process, because a window procedure is given only the
// window handle and has to find its owner from that.
std::map<HWND, DesignerModeHook>& DesignerModeHooks()
{
    static std::map<HWND, DesignerModeHook> hooks;
    return hooks;
}

bool DesignerModeTakesMouse(UINT message)
{
    // Non-client messages such as WM_NCLBUTTONDOWN lie outside this range, so the title bar and
    // borders of a hooked window keep working during design.
    return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
}

// Stands in front of a hooked window's own procedure. Client mouse messages go to the designer
// mode and stop there if it handles them; the rest is passed on to the previous procedure.
LRESULT CALLBACK DesignerModeMouseProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto& hooks = DesignerModeHooks();
    const auto found = hooks.find(window);
    if (found == hooks.end())
        return ::DefWindowProcA(window, message, wParam, lParam);
    // Copied, not referenced: the entry may be erased below or by a HookMouse(false) that runs
    // while the message is handled, and the previous procedure is still needed at the end.
    const DesignerModeHook hook = found->second;
    if (message == WM_NCDESTROY) {
        // The handle is about to become invalid and may later be reused by Windows, so the entry
        // must go now; the message itself still reaches the previous procedure through the copy.
        hooks.erase(found);
        ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hook.previous));
    } else if (DesignerModeTakesMouse(message) && hook.owner->IsDesignerModeOn()) {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Wheel messages carry screen coordinates, the other mouse messages the client coordinates
        // of the receiving window; both are converted to the dialog's client area.
        if (message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL)
            ::ScreenToClient(hook.dialog, &p);
        else
            ::MapWindowPoints(window, hook.dialog, &p, 1);
        if (hook.owner->HandleDesignerMouse(message, wParam, p))
            return 0;
    } else if (message == WM_SETCURSOR && LOWORD(lParam) == HTCLIENT && hook.owner->IsDesignerModeOn()) {
        // WM_SETCURSOR carries no position, so the cursor is asked for it.
        POINT p{};
        ::GetCursorPos(&p);
        ::ScreenToClient(hook.dialog, &p);
        // Corners 1 and 4 (top left, bottom right) get the NW-SE arrow, corners 2 and 3 the NE-SW
        // arrow, and part 0, the body of a control, the move cursor.
        int part = 0;
        if (hook.owner->DesignerHitTest(p, &part) >= 0) {
            LPCSTR shape = part == 1 || part == 4 ? IDC_SIZENWSE : part ? IDC_SIZENESW : IDC_SIZEALL;
            ::SetCursor(::LoadCursorA(nullptr, shape));
            return TRUE;
        }
    } else if (message == WM_CAPTURECHANGED && window == hook.dialog && hook.owner->GetDragIndex() >= 0 &&
               reinterpret_cast<HWND>(lParam) != window) {
        // Another window has taken the capture, so no button-up will arrive here; the drag is
        // ended as a cancel. The message still continues to the previous procedure.
        hook.owner->HandleDesignerMouse(WM_CANCELMODE, 0, POINT{});
    }
    return ::CallWindowProcA(hook.previous, window, message, wParam, lParam);
}

} // namespace

CKV_BeautyDialogDesignerMode::CKV_BeautyDialogDesignerMode() = default;

// The hooks go first because their map entries hold a plain pointer to this object.
CKV_BeautyDialogDesignerMode::~CKV_BeautyDialogDesignerMode()
{
    HookMouse(false);
    DropSnapshot();
    ClosePropertyWindow();
}

// Reaches the designer this object is a part of. The result is null if there is none, and also
// during this class's destructor, when the derived part is already gone, so every caller tests it.
CKV_BeautyDialogDesigner* CKV_BeautyDialogDesignerMode::Designer()
{
    return dynamic_cast<CKV_BeautyDialogDesigner*>(this);
}

CWnd* CKV_BeautyDialogDesignerMode::DialogWindow()
{
    return dynamic_cast<CWnd*>(this);
}

// Focus is tested first because SetFocusedControl sets both bits; in the other order the focused
// colour would never show.
COLORREF CKV_BeautyDialogDesignerMode::FrameColour(DWORD state)
{
    if (state & KVDM_FOCUSED)
        return kFocusedFrame;
    if (state & KVDM_SELECTED)
        return kSelectedFrame;
    return kFrame;
}

// Returns the state before the call, and false if there is no designer. Setting the state it
// already has does nothing further.
bool CKV_BeautyDialogDesignerMode::SetDesignerMode(bool on)
{
    CKV_BeautyDialogDesigner* designer = Designer();
    if (!designer)
        return false;
    const bool old = m_active;
    // Set before the work below because Redraw reads it: true paints frames, false only repaints
    // the dialog, which is how leaving the mode removes them.
    m_active = on;
    if (on == old)
        return old;
    if (on) {
        // The template files are reloaded before the controls are captured, and the windows are
        // hooked last, so mouse handling starts with filled records.
        designer->ReloadTemplateFiles();
        designer->CaptureDialogControls();
        OpenPropertyWindow();
        HookMouse(true);
    } else {
        // The drag is ended while the mode's procedures are still in place, so the capture is
        // released before the windows get their own procedures back.
        EndDrag();
        HookMouse(false);
        ClosePropertyWindow();
    }
    Redraw(true);
    return old;
}

// Does nothing if the window is already open. The new window becomes a listener and is stored in
// m_info only after Create succeeded; on failure m_info stays null and ApplyChange refuses every
// change.
void CKV_BeautyDialogDesignerMode::OpenPropertyWindow()
{
    CKV_BeautyDialogDesigner* designer = Designer();
    CWnd* dialog = DialogWindow();
    if (m_info || !designer || !dialog)
        return;
    auto info = std::make_unique<CKV_BeautyDialogDesignerInfo>();
    if (!info->Create(dialog))
        return;
    designer->AddListenerWithMask(info.get(), 0);
    m_info = std::move(info);
}

void CKV_BeautyDialogDesignerMode::ClosePropertyWindow()
{
    if (!m_info)
        return;
    if (CKV_BeautyDialogDesigner* designer = Designer())
        designer->RemoveListener(m_info.get());
    // The window may be closing from inside its own button handler: it is taken down now and the
    // object freed at the next close or with the dialog.
    if (m_info->GetSafeHwnd())
        m_info->DestroyWindow();
    // Replaces, and so frees, the window retired by the close before this one.
    m_retired = std::move(m_info);
}

void CKV_BeautyDialogDesignerMode::DropSnapshot()
{
    m_snapshot.reset();
}

// Returns the record itself, not a copy, so writing through the pointer changes the control's
// data. A record without a window is never reported; null with index -1 also covers the case where
// the dialog has the focus.
ControlInfo* CKV_BeautyDialogDesignerMode::FindFocused(int* index)
{
    if (index)
        *index = -1;
    CKV_BeautyDialogDesigner* designer = Designer();
    if (!designer)
        return nullptr;
    for (std::size_t i = 0; i < designer->m_controls.size(); ++i) {
        ControlInfo& c = designer->m_controls[i];
        if (c.handle && (c.designerFlags & KVDM_FOCUSED)) {
            if (index)
                *index = static_cast<int>(i);
            return &c;
        }
    }
    return nullptr;
}

// An index of -1 gives the focus to the dialog itself. All records are cleared first, so that a
// single one carries the two bits afterwards; an index out of range changes nothing.
bool CKV_BeautyDialogDesignerMode::SetFocusedControl(int index)
{
    CKV_BeautyDialogDesigner* designer = Designer();
    if (!designer || index < -1 || index >= designer->GetControlCount())
        return false;
    for (ControlInfo& c : designer->m_controls)
        c.designerFlags &= ~(KVDM_FOCUSED | KVDM_SELECTED);
    designer->m_dialogInfo.designerFlags &= ~(KVDM_FOCUSED | KVDM_SELECTED);
    DWORD& bits = index < 0 ? designer->m_dialogInfo.designerFlags
                            : designer->m_controls[static_cast<std::size_t>(index)].designerFlags;
    bits |= KVDM_FOCUSED | KVDM_SELECTED;
    // Only frame colours change here, so the stored picture of the dialog is reused instead of
    // repainting every window.
    Redraw(false);
    return true;
}

void CKV_BeautyDialogDesignerMode::DrawFrame(HDC dc, const RECT& r, COLORREF colour) const
{
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FrameRect(dc, &r, brush);
    // m_handles is not a rectangle but four sizes, one for each side. The same corners are
    // computed in HandleAt and must stay equal, or the squares drawn would not be the ones that
    // react to the mouse.
    const RECT corners[4] = {{r.left, r.top, r.left + m_handles.left, r.top + m_handles.top},
                             {r.right - m_handles.right, r.top, r.right, r.top + m_handles.top},
                             {r.left, r.bottom - m_handles.bottom, r.left + m_handles.left, r.bottom},
                             {r.right - m_handles.right, r.bottom - m_handles.bottom, r.right, r.bottom}};
    for (const RECT& c : corners)
        ::FillRect(dc, &c, brush);
    ::DeleteObject(brush);
}

// With refresh the dialog is repainted and its picture taken again, which is needed after anything
// visible has changed; without it only the frames are painted anew. Returns false only if there is
// no designer or no window.
bool CKV_BeautyDialogDesignerMode::Redraw(bool refresh)
{
    CKV_BeautyDialogDesigner* designer = Designer();
    CWnd* dialog = DialogWindow();
    if (!designer || !dialog || !dialog->GetSafeHwnd())
        return false;
    HWND window = dialog->GetSafeHwnd();
    if (refresh) {
        // The old picture is dropped and the dialog and its direct children are painted at once,
        // not later from the message queue, because the new picture is copied from the screen
        // contents just below.
        DropSnapshot();
        ::InvalidateRect(window, nullptr, TRUE);
        ::UpdateWindow(window);
        for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            ::UpdateWindow(child);
    }
    if (m_active) {
        HDC dc = ::GetDC(window);
        RECT client{};
        ::GetClientRect(window, &client);
        if (!m_snapshot) {
            m_snapshot = std::make_unique<CKVDCLayer>();
            m_snapshot->CreateFromDC(dc, client);
        }
        // Picture and frames are put together off screen and copied to the dialog in one step, so
        // a drag does not flicker.
        CKVDCLayer layer;
        layer.CreateFromDC(dc, client);
        ::BitBlt(layer.GetHDC(), 0, 0, client.right, client.bottom, m_snapshot->GetHDC(), 0, 0, SRCCOPY);
        const DialogInfo& d = designer->m_dialogInfo;
        DrawFrame(layer.GetHDC(), d.clientRect, FrameColour(d.designerFlags));
        for (const ControlInfo& c : designer->m_controls)
            if (c.handle)
                DrawFrame(layer.GetHDC(), c.position, FrameColour(c.designerFlags));
        ::BitBlt(dc, 0, 0, client.right, client.bottom, layer.GetHDC(), 0, 0, SRCCOPY);
        ::ReleaseDC(window, dc);
        // Sent only while the mode is on, and after focus changes too, since those also pass
        // through here.
        CKV_Sender sender(this);
        designer->NotifyEvent2(&sender);
    }
    return true;
}

// Checks a change, stores it in the matching record, marks it pending and carries it out; false
// means it was refused. A focused control takes position, text and template whatever the target
// is. With none focused these go to the dialog, but only if the low byte of target is 0.
bool CKV_BeautyDialogDesignerMode::ApplyChange(const ChangeRecord* change, int target)
{
    CKV_BeautyDialogDesigner* designer = Designer();
    if (!designer || !m_info || !change)
        return false;
    int index = -1;
    ControlInfo* focused = FindFocused(&index);
    DialogInfo& dialog = designer->m_dialogInfo;
    const bool toDialog = (target & 0xFF) == 0;
    bool changed = false;
    bool onControl = false;
    switch (change->kind) {
    case KVDM_NEW: {
        if (!designer->m_templates)
            return false;
        const CString type =
            DesignerModeTemplateClass(designer->m_templates, designer->m_dialogTemplates, change->templateName);
        // A new control needs a template found in one of the files, an accepted name, a nonzero
        // style and a rectangle with some area. All of this is checked before a record is added,
        // so a refusal leaves the list as it was.
        if (type.IsEmpty() || change->name.IsEmpty() || !designer->CheckControlName(change->name, false) ||
            change->style == 0 || DesignerModeIsEmpty(change->rect))
            return false;
        ControlInfo info;
        info.name = change->name;
        info.templateName = change->templateName;
        info.text = change->text;
        info.position = change->rect;
        info.style = change->style;
        info.exStyle = change->exStyle;
        info.type = type;
        info.create = 1;
        info.valid = 1;
        info.designerFlags = KVDM_NEW;
        index = designer->AddControlInfo(&info);
        changed = true;
        onControl = true;
        break;
    }
    case KVDM_POSITION:
    case KVDM_TEXT:
    case KVDM_TEMPLATE: {
        if (focused) {
            if (change->kind == KVDM_POSITION) {
                focused->position = change->rect;
            } else if (change->kind == KVDM_TEXT) {
                focused->text = change->text;
            } else {
                const CString type = DesignerModeTemplateClass(designer->m_templates, designer->m_dialogTemplates,
                                                               change->templateName);
                if (type.IsEmpty())
                    return false;
                // A control that is not owned and whose class is known accepts only a template of
                // the same class: one of type Button refuses a template for Edit. The type
                // "unknown" accepts any class.
                if (!focused->owned && std::strcmp(focused->type, "unknown") != 0 &&
                    std::strcmp(focused->type, type) != 0)
                    return false;
                focused->type = type;
                focused->templateName = change->templateName;
                focused->valid = 1;
            }
            // The kind of a change is also its pending bit, which ApplyPendingChanges looks for.
            focused->designerFlags |= change->kind;
            changed = true;
            onControl = true;
        } else if (toDialog) {
            if (change->kind == KVDM_POSITION) {
                dialog.position = change->rect;
            } else if (change->kind == KVDM_TEXT) {
                dialog.text = change->text;
            } else {
                if (DesignerModeTemplateClass(designer->m_templates, designer->m_dialogTemplates, change->templateName)
                        .IsEmpty())
                    return false;
                dialog.templateName = change->templateName;
            }
            dialog.designerFlags |= change->kind;
            changed = true;
        } else {
            return false;
        }
        break;
    }
    case KVDM_STYLE:
    case KVDM_EXSTYLE:
        if (!focused)
            return false;
        (change->kind == KVDM_STYLE ? focused->style : focused->exStyle) =
            change->kind == KVDM_STYLE ? change->style : change->exStyle;
        focused->designerFlags |= change->kind;
        changed = true;
        onControl = true;
        break;
    case KVDM_GENERAL_TEMPLATES:
    case KVDM_DIALOG_TEMPLATES: {
        const bool general = change->kind == KVDM_GENERAL_TEMPLATES;
        CKVControlTemplateCacheEntry** slot = general ? &designer->m_templates : &designer->m_dialogTemplates;
        // Each of the two template files can be set only while its slot is empty; a second attempt
        // is refused.
        if (*slot)
            return false;
        const CString& name = general ? change->generalTemplates : change->dialogTemplates;
        CKVControlTemplateCacheEntry* entry = designer->SkinTemplateFile(name);
        if (!entry)
            return false;
        designer->HoldTemplateFile(slot, entry, false);
        (general ? dialog.controlTemplateFile : dialog.dialogControlTemplateFile) = name;
        dialog.designerFlags |= change->kind;
        changed = true;
        break;
    }
    case KVDM_GENERAL_CONTROLS:
        dialog.generalControlsFile = change->generalControls;
        dialog.designerFlags |= KVDM_GENERAL_CONTROLS;
        changed = true;
        break;
    default:
        return false;
    }
    if (onControl && index >= 0)
        ApplyPendingChanges(static_cast<unsigned>(index));
    else
        ApplyDialogChanges();
    if (changed && m_active)
        HookMouse(true); // a made or re-made control
    // The window contents may have changed, so the stored picture has to be taken again.
    if (changed)
        Redraw(true);
    return changed;
}

// Carries out the pending bits of one control in a fixed order and returns whether any step ran.
// Each bit is cleared before its work, so a nested call does not repeat it.
bool CKV_BeautyDialogDesignerMode::ApplyPendingChanges(unsigned index)
{
    CKV_BeautyDialogDesigner* designer = Designer();
    if (!designer || index >= designer->m_controls.size())
        return false;
    const int n = static_cast<int>(index);
    // Looks the record up on each use, so that no reference is kept across calls such as
    // CreateControl or DestroyControl.
    auto rec = [&]() -> ControlInfo& { return designer->m_controls[index]; };
    bool ran = false;
    if (rec().designerFlags & KVDM_NEW) {
        rec().designerFlags &= ~KVDM_NEW;
        designer->CreateControl(n);
        designer->ApplyControlTemplate(n);
        // The new control takes the focus from all others, so the next edit or drag applies to it.
        for (ControlInfo& c : designer->m_controls)
            c.designerFlags &= ~(KVDM_FOCUSED | KVDM_SELECTED);
        designer->m_dialogInfo.designerFlags &= ~(KVDM_FOCUSED | KVDM_SELECTED);
        rec().designerFlags |= KVDM_FOCUSED | KVDM_SELECTED;
        ran = true;
    }
    auto live = [&] { return rec().handle && ::IsWindow(rec().handle); };
    // Records with create equal to 0 stand for windows that were subclassed, not made here. With
    // rebind, such a window that still exists is captured into a fresh record; the handle is saved
    // beforehand for this, and the flags are carried over so that the steps still pending are not
    // lost.
    auto destroy = [&](bool rebind) {
        HWND handle = rec().handle;
        const bool subclassed = !rec().create;
        designer->DestroyControl(n, subclassed);
        if (rebind && subclassed && handle && ::IsWindow(handle)) {
            ControlInfo bound;
            if (designer->CaptureControlInfo(CWnd::FromHandle(handle), &bound)) {
                bound.designerFlags = rec().designerFlags;
                rec() = bound;
            }
        }
    };
    // Without a window the remaining bits stay set in the record.
    if (!live())
        return ran;
    if (rec().designerFlags & KVDM_RECREATE) {
        rec().designerFlags &= ~KVDM_RECREATE;
        destroy(true);
        ran = true;
    }
    // The window is tested again before this and later steps, because the step above may have
    // destroyed it.
    if (live() && (rec().designerFlags & KVDM_VISIBILITY)) {
        rec().designerFlags &= ~KVDM_VISIBILITY;
        ::ShowWindow(rec().handle, (rec().style & WS_VISIBLE) ? SW_SHOW : SW_HIDE);
        ran = true;
    }
    if (live() && (rec().designerFlags & KVDM_POSITION)) {
        rec().designerFlags &= ~KVDM_POSITION;
        const RECT& r = rec().position;
        ::SetWindowPos(rec().handle, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        ran = true;
    }
    if (live() && (rec().designerFlags & KVDM_TEXT)) {
        rec().designerFlags &= ~KVDM_TEXT;
        ::SetWindowTextA(rec().handle, rec().text);
        ran = true;
    }
    // Needs no live window, since the control is made again from its record. It comes before the
    // two style steps so that these act on the new window and not on the one destroyed.
    if (rec().designerFlags & KVDM_TEMPLATE) {
        rec().designerFlags &= ~KVDM_TEMPLATE;
        destroy(false);
        designer->CreateControl(n);
        designer->ApplyControlTemplate(n);
        ran = true;
    }
    if (live() && (rec().designerFlags & KVDM_STYLE)) {
        rec().designerFlags &= ~KVDM_STYLE;
        ::SetWindowLongPtrA(rec().handle, GWL_STYLE, static_cast<LONG_PTR>(rec().style));
        ran = true;
    }
    if (live() && (rec().designerFlags & KVDM_EXSTYLE)) {
        rec().designerFlags &= ~KVDM_EXSTYLE;
        ::SetWindowLongPtrA(rec().handle, GWL_EXSTYLE, static_cast<LONG_PTR>(rec().exStyle));
        ran = true;
    }
    return ran;
}

// The dialog's counterpart of ApplyPendingChanges, with the same clearing of each bit before its
// work.
bool CKV_BeautyDialogDesignerMode::ApplyDialogChanges()
{
    CKV_BeautyDialogDesigner* designer = Designer();
    CWnd* window = DialogWindow();
    if (!designer || !window)
        return false;
    DialogInfo& d = designer->m_dialogInfo;
    bool handled = false;
    if (d.designerFlags & KVDM_POSITION) {
        d.designerFlags &= ~KVDM_POSITION;
        if (auto* dialog = dynamic_cast<CKV_BeautyDialog*>(window)) {
            // Only the size is applied: SWP_NOMOVE makes the two zeros meaningless. The client
            // rectangle is read again because Redraw draws the dialog's frame from it.
            dialog->SetVisibleWindowPos(nullptr, 0, 0, d.position.right - d.position.left,
                                        d.position.bottom - d.position.top,
                                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            dialog->GetClientRect(&d.clientRect);
        }
        handled = true;
    }
    if (d.designerFlags & KVDM_TEXT) {
        d.designerFlags &= ~KVDM_TEXT;
        if (window->GetSafeHwnd())
            window->SetWindowText(d.text);
        handled = true;
    }
    if (d.designerFlags & KVDM_TEMPLATE) {
        d.designerFlags &= ~KVDM_TEMPLATE;
        designer->ApplyDialogTemplate();
        handled = true;
    }
    // ApplyChange has already taken hold of the files, so there is only the mark to clear.
    if (d.designerFlags & (KVDM_GENERAL_TEMPLATES | KVDM_DIALOG_TEMPLATES)) {
        d.designerFlags &= ~(KVDM_GENERAL_TEMPLATES | KVDM_DIALOG_TEMPLATES);
        handled = true;
    }
    if (d.designerFlags & KVDM_GENERAL_CONTROLS) {
        // Cleared before the message box, which runs its own message loop; a call arriving during
        // that time would otherwise show a second box.
        d.designerFlags &= ~KVDM_GENERAL_CONTROLS;
        ::MessageBoxA(window->GetSafeHwnd(), kDesignerUpdatedMessage, "Info", MB_OK);
        handled = true;
    }
    return handled;
}

// Switching on may be repeated at will: windows already hooked are skipped and only new ones are
// added, which is how ApplyChange covers a control it has just made. Switching off touches only
// the entries of this object, as the map is shared.
void CKV_BeautyDialogDesignerMode::HookMouse(bool on)
{
    auto& hooks = DesignerModeHooks();
    const WNDPROC ours = &DesignerModeMouseProc;
    if (!on) {
        for (auto it = hooks.begin(); it != hooks.end();) {
            if (it->second.owner != this) {
                ++it;
                continue;
            }
            // Only a procedure still in front is taken away; one replaced since keeps its chain.
            if (::IsWindow(it->first) &&
                reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(it->first, GWLP_WNDPROC)) == ours)
                ::SetWindowLongPtrA(it->first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.previous));
            it = hooks.erase(it);
        }
        return;
    }
    CWnd* dialog = DialogWindow();
    if (!dialog || !dialog->GetSafeHwnd())
        return;
    const HWND top = dialog->GetSafeHwnd();
    std::vector<HWND> pending{top};
    while (!pending.empty()) {
        const HWND window = pending.back();
        pending.pop_back();
        // Children are queued before the window itself is tested, so a new child of an already
        // hooked window is still found, at any depth.
        for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            pending.push_back(child);
        const WNDPROC current = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(window, GWLP_WNDPROC));
        // Hooking twice would store this procedure as its own predecessor, and the first message
        // passed on would call it without end.
        if (current == ours)
            continue;
        // Entered before the procedure is exchanged, so that the first message to arrive finds its
        // entry.
        hooks[window] = DesignerModeHook{current, this, top};
        ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ours));
    }
}

// Returns 1 for top left, 2 top right, 3 bottom left, 4 bottom right, 0 for none; where corners
// overlap on a small control the lowest number wins. With sizes of 5 and a rectangle 10,10 to
// 50,30 the point 47,28 gives 4, while 50,30 gives 0 because PtInRect leaves out the right and
// bottom edges.
int CKV_BeautyDialogDesignerMode::HandleAt(const RECT& r, POINT p) const
{
    const RECT corners[4] = {{r.left, r.top, r.left + m_handles.left, r.top + m_handles.top},
                             {r.right - m_handles.right, r.top, r.right, r.top + m_handles.top},
                             {r.left, r.bottom - m_handles.bottom, r.left + m_handles.left, r.bottom},
                             {r.right - m_handles.right, r.bottom - m_handles.bottom, r.right, r.bottom}};
    for (int i = 0; i < 4; ++i)
        if (::PtInRect(&corners[i], p))
            return i + 1;
    return 0;
}

// Takes a point in the dialog's client area and returns the index of a control, or -1. The part is
// 0 for the body or the corner number from HandleAt.
int CKV_BeautyDialogDesignerMode::DesignerHitTest(POINT p, int* part)
{
    if (part)
        *part = 0;
    CKV_BeautyDialogDesigner* designer = Designer();
    if (!designer)
        return -1;
    // The focused control's handles first, then the smallest control under the point (a control
    // lying on a larger one stays reachable), the later record on a tie.
    int focused = -1;
    if (FindFocused(&focused) && ::IsWindow(designer->m_controls[static_cast<std::size_t>(focused)].handle)) {
        const int corner = HandleAt(designer->m_controls[static_cast<std::size_t>(focused)].position, p);
        if (corner) {
            if (part)
                *part = corner;
            return focused;
        }
    }
    int hit = -1;
    long long best = -1;
    for (std::size_t i = 0; i < designer->m_controls.size(); ++i) {
        const ControlInfo& c = designer->m_controls[i];
        if (!c.handle || !::IsWindow(c.handle) || !::PtInRect(&c.position, p))
            continue;
        // Widened before multiplying so that large rectangles cannot overflow an int. A 20 by 10
        // button (200) on a 100 by 100 panel (10000) is chosen, in whichever order the two are
        // recorded.
        const long long area = (static_cast<long long>(c.position.right) - c.position.left) *
                               (static_cast<long long>(c.position.bottom) - c.position.top);
        if (best < 0 || area <= best) {
            best = area;
            hit = static_cast<int>(i);
        }
    }
    if (hit >= 0 && part)
        *part = HandleAt(designer->m_controls[static_cast<std::size_t>(hit)].position, p);
    return hit;
}

void CKV_BeautyDialogDesignerMode::EndDrag()
{
    const bool dragging = m_drag.index >= 0;
    // Reset before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED
    // straight away and the mouse procedure should then find no drag to cancel.
    m_drag = DragState{};
    CWnd* dialog = DialogWindow();
    if (dragging && dialog && dialog->GetSafeHwnd() && ::GetCapture() == dialog->GetSafeHwnd())
        ::ReleaseCapture();
}

// Expects p in the dialog's client coordinates. While the mode is on, each message is reported as
// handled, even if nothing is done with it, so the controls do not react to clicks meant for
// designing.
bool CKV_BeautyDialogDesignerMode::HandleDesignerMouse(UINT message, WPARAM wParam, POINT p)
{
    CKV_BeautyDialogDesigner* designer = Designer();
    CWnd* dialog = DialogWindow();
    if (!m_active || !designer || !dialog || !dialog->GetSafeHwnd())
        return false;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        EndDrag();
        int focused = -1;
        FindFocused(&focused);
        int part = 0;
        const int hit = DesignerHitTest(p, &part);
        // A click beside all controls gives -1 and so focuses the dialog. A click on the control
        // that already has the focus skips the redraw.
        if (hit != focused || hit < 0)
            SetFocusedControl(hit);
        if (hit >= 0) {
            // The starting point and rectangle are kept for the whole drag. The capture goes to
            // the dialog so that moves outside it, or over other controls, still arrive.
            m_drag = DragState{hit, part, p, designer->m_controls[static_cast<std::size_t>(hit)].position};
            ::SetCapture(dialog->GetSafeHwnd());
        }
        return true;
    }
    case WM_MOUSEMOVE: {
        if (m_drag.index < 0 || m_drag.index >= designer->GetControlCount())
            return true;
        // The button was released without a message reaching this window, so the drag ends here
        // instead of following a mouse with no button down.
        if (!(wParam & MK_LBUTTON)) {
            EndDrag();
            return true;
        }
        // Measured from the start of the drag, not from the last move, so limits hit on the way
        // leave no lasting offset.
        const int dx = p.x - m_drag.start.x, dy = p.y - m_drag.start.y;
        RECT r = m_drag.original;
        const RECT& o = m_drag.original;
        switch (m_drag.part) {
        case 0:
            ::OffsetRect(&r, dx, dy);
            break;
        case 1:
            // The dragged edge stops one pixel before the opposite one, so the rectangle never
            // turns over or becomes empty. With left 10, right 50 and dx 60 the left edge becomes
            // min(70, 49) = 49, a width of 1.
            r.left = std::min(o.left + dx, o.right - 1);
            r.top = std::min(o.top + dy, o.bottom - 1);
            break;
        case 2:
            r.right = std::max(o.right + dx, o.left + 1);
            r.top = std::min(o.top + dy, o.bottom - 1);
            break;
        case 3:
            r.left = std::min(o.left + dx, o.right - 1);
            r.bottom = std::max(o.bottom + dy, o.top + 1);
            break;
        // Part 4, the bottom right corner.
        default:
            r.right = std::max(o.right + dx, o.left + 1);
            r.bottom = std::max(o.bottom + dy, o.top + 1);
            break;
        }
        const RECT& now = designer->m_controls[static_cast<std::size_t>(m_drag.index)].position;
        // A move that leaves the rectangle as it is gets skipped, since every applied change
        // repaints the dialog and takes a new picture.
        if (!::EqualRect(&r, &now)) {
            ChangeRecord change;
            change.rect = r;
            change.kind = KVDM_POSITION;
            // The change lands on the dragged control because pressing the button gave it the
            // focus. Target 1 keeps the change from falling through to the dialog if no control is
            // focused.
            ApplyChange(&change, 1);
        }
        return true;
    }
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
        // The control stays where the last move put it; a cancel does not bring back the starting
        // rectangle.
        EndDrag();
        return true;
    default:
        // Other buttons and the wheel do not reach the controls while they are designed.
        return true;
    }
}
