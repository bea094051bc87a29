// The dialog designer's listener interface and its list of listeners: what happens while a dialog
// INI file is loaded, while its controls are made, set up and taken down, and while the dialog
// runs. Listeners can veto control types, change a template copy and id before it is applied, make
// controls of type "unknown" and answer the dialog's messages.
#pragma once

#include "kvgui/Controls/KVListener.h"
#include "platform/mfc/CString.h"
#include "platform/win32/WinControlMessages.h"
#include "platform/win32/WinUser.h"

class CWnd;
class CKVIniFileReader;
class CKVControlTemplateCacheEntry;
struct UniButtonTemplate;
struct StaticTemplate;
struct EditTemplate;
struct FaderTemplate;

// One control section of a dialog INI file, as read.
struct ControlInfo {
    CWnd* window = nullptr;
    CString type;
    CString name;
    CString templateName;
    RECT position{};
    uint8_t create = 0;
    uint8_t valid = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    CString text;
    uint8_t owned = 0;
    uint8_t fromGeneralFile = 0;
    HWND handle = nullptr;
    DWORD designerFlags = 0;
};

// The dialog's own section of a dialog INI file.
struct DialogInfo {
    CString name;
    CString text;
    CString templateName;
    RECT position{};
    RECT clientRect{};
    CString controlTemplateFile;
    CString dialogControlTemplateFile;
    CString generalControlsFile;
    CString dialogIniFlags;
    DWORD designerFlags = 0;
};

// Event bits of the designer's events, for listener masks.
enum : uint32_t {
    KVDESIGNER_EVENT_DESIGNER_CHANGED = 0x1,
    KVDESIGNER_EVENT_DESIGNER_TEXT = 0x2,
    KVDESIGNER_EVENT_CREATE_UNKNOWN = 0x4,
    KVDESIGNER_EVENT_APPLY_UNKNOWN = 0x8,
    KVDESIGNER_EVENT_DESTROY_UNKNOWN = 0x10,
    KVDESIGNER_EVENT_ACCEPT_TYPE = 0x20,
    KVDESIGNER_EVENT_APPLY_BUTTON = 0x40,
    KVDESIGNER_EVENT_TEMPLATE_FILES = 0x80,
    KVDESIGNER_EVENT_DIALOG_TEXT = 0x100,
    KVDESIGNER_EVENT_DIALOG_ACTIVATE = 0x200,
    KVDESIGNER_EVENT_APPLY_STATIC = 0x400,
    KVDESIGNER_EVENT_DIALOG_LOADED = 0x800,
    KVDESIGNER_EVENT_APPLY_EDIT = 0x1000,
    KVDESIGNER_EVENT_APPLY_FADER = 0x2000,
    KVDESIGNER_EVENT_DIALOG_SECTION = 0x4000,
    KVDESIGNER_EVENT_CONTROL_READ = 0x8000,
    KVDESIGNER_EVENT_DIALOG_MESSAGE = 0x10000,
    KVDESIGNER_EVENT_QUERY_TEXT = 0x20000,
    KVDESIGNER_EVENT_TOOLTIP_TEXT = 0x40000,
};

// Every event has a body that does nothing and gives the neutral answer.
class CKV_BeautyDialogDesignerListener : public CKV_Listener {
public:
    virtual void OnDesignerText(CKV_Sender*, const char*) {}
    virtual void OnDesignerChanged(CKV_Sender*) {}
    virtual void OnDialogSectionRead(CKV_Sender*, DialogInfo*, CKVIniFileReader*) {}
    virtual void OnTemplateFilesLoaded(CKV_Sender*, CKVIniFileReader*, CKVControlTemplateCacheEntry*,
                                       CKVControlTemplateCacheEntry*)
    {
    }
    virtual void OnCreateUnknownControl(CKV_Sender*, CString, int, int, int, int, uint8_t, CWnd**) {}
    virtual void OnApplyUnknownControl(CKV_Sender*, CString, CString, int, int, int, int, uint8_t, int*, int*,
                                       CKVControlTemplateCacheEntry*)
    {
    }
    virtual void OnDestroyUnknownControl(CKV_Sender*, CString, int, int, int, int, uint8_t) {}
    virtual bool OnAcceptControlType(CKV_Sender*, CString) { return true; }
    virtual void OnControlRead(CKV_Sender*, ControlInfo*, CKVIniFileReader*) {}
    virtual void OnApplyButtonTemplate(CKV_Sender*, UniButtonTemplate*, int*, CString*) {}
    virtual void OnApplyStaticTemplate(CKV_Sender*, StaticTemplate*, int*, CString*) {}
    virtual void OnApplyEditTemplate(CKV_Sender*, EditTemplate*, int*, CString*) {}
    virtual void OnApplyFaderTemplate(CKV_Sender*, FaderTemplate*, int*, CString*) {}
    virtual void OnDialogLoaded(CKV_Sender*, CKVIniFileReader*) {}
    virtual void OnDialogTextSet(CKV_Sender*, CWnd*) {}
    virtual void OnDialogActivate(CKV_Sender*, CWnd*, UINT, CWnd*, BOOL) {}
    virtual bool OnDialogMessage(CKV_Sender*, LRESULT*, UINT, WPARAM, LPARAM) { return false; }
    virtual CString OnQueryText(CKV_Sender*, int32_t, int32_t, int32_t) { return CString(); }
    virtual bool OnToolTipText(CKV_Sender*, UINT, NMHDR*, LRESULT*) { return false; }
};

// The designer's listener list: one dispatching operation per event, a kind W guard.
class CKV_BeautyDialogDesignerListenerAccu : public CKV_ListenerAccu {
public:
    using Listener = CKV_BeautyDialogDesignerListener;

    virtual void NotifyEvent1(CKV_Sender* sender, const char* text);
    virtual void NotifyEvent2(CKV_Sender* sender);
    virtual void NotifyEvent3(CKV_Sender* sender, DialogInfo* info, CKVIniFileReader* reader);
    virtual void NotifyEvent4(CKV_Sender* sender, CKVIniFileReader* reader, CKVControlTemplateCacheEntry* templates,
                              CKVControlTemplateCacheEntry* dialogTemplates);
    virtual void NotifyEvent5(CKV_Sender* sender, CString name, int left, int top, int right, int bottom,
                              uint8_t create, CWnd** window);
    virtual void NotifyEvent6(CKV_Sender* sender, CString name, CString templateName, int left, int top, int right,
                              int bottom, uint8_t create, int* unused, int* id, CKVControlTemplateCacheEntry* file);
    virtual void NotifyEvent7(CKV_Sender* sender, CString name, int left, int top, int right, int bottom,
                              uint8_t create);
    // AND of the answers; the first false ends the calls; true without listeners.
    virtual bool NotifyEvent8(CKV_Sender* sender, CString type);
    virtual void NotifyEvent9(CKV_Sender* sender, ControlInfo* info, CKVIniFileReader* reader);
    virtual void NotifyEvent10(CKV_Sender* sender, UniButtonTemplate* copy, int* id, CString* name);
    virtual void NotifyEvent11(CKV_Sender* sender, StaticTemplate* copy, int* id, CString* name);
    virtual void NotifyEvent12(CKV_Sender* sender, EditTemplate* copy, int* id, CString* name);
    virtual void NotifyEvent13(CKV_Sender* sender, FaderTemplate* copy, int* id, CString* name);
    virtual void NotifyEvent14(CKV_Sender* sender, CKVIniFileReader* reader);
    virtual void NotifyEvent15(CKV_Sender* sender, CWnd* dialog);
    virtual void NotifyEvent16(CKV_Sender* sender, CWnd* dialog, UINT state, CWnd* other, BOOL minimized);
    // The first true answer ends the calls; false without listeners.
    virtual bool NotifyEvent17(CKV_Sender* sender, LRESULT* result, UINT message, WPARAM wParam, LPARAM lParam);
    // The first non-empty answer ends the calls; empty without one.
    virtual CString NotifyEvent18(CKV_Sender* sender, int32_t a, int32_t b, int32_t c);
    // Every listener is asked; OR of the answers.
    virtual bool NotifyEvent19(CKV_Sender* sender, UINT id, NMHDR* record, LRESULT* result);

protected:
    KVGuardWord m_designerGuard;
};
