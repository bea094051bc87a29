/*
 * Passes designer events on to the registered listeners, each event pairing its own
 * KVDESIGNER_EVENT_ constant with one listener method, and all of them sharing m_designerGuard.
 * Most events only hand over their arguments; events 8, 17, 18 and 19 also bring an answer back to
 * the caller. The lambdas hold the arguments by reference, so they may run only during the fan-out
 * call and must not be kept for later.
 */
#include "kvgui/Controls/KVDesignerListener.h"

using L = CKV_BeautyDialogDesignerListener;

// The text goes on as given, so a null reaches the listeners as null.
void CKV_BeautyDialogDesignerListenerAccu::NotifyEvent1(CKV_Sender* sender, const char* text)
{
    FanOut<L>(m_designerGuard, KVDESIGNER_EVENT_DESIGNER_TEXT, [&](L* l) { l->OnDesignerText(sender, text); });
}

void CKV_BeautyDialogDesignerListenerAccu::NotifyEvent2(CKV_Sender* sender)
{
    FanOut<L>(m_designerGuard, KVDESIGNER_EVENT_DESIGNER_CHANGED, [&](L* l) { l->OnDesignerChanged(sender); });
}

void CKV_BeautyDialogDesignerListenerAccu::NotifyEvent3(CKV_Sender* sender, DialogInfo* info, CKVIniFileReader* reader)
{
    FanOut<L>(m_designerGuard, KVDESIGNER_EVENT_DIALOG_SECTION,
              [&](L* l) { l->OnDialogSectionRead(sender, info, reader); });
}

void CKV_BeautyDialogDesignerListenerAccu::NotifyEvent4(CKV_Sender* sender, CKVIniFileReader* reader,
                                                        CKVControlTemplateCacheEntry* templates,
                                                        CKVControlTemplateCacheEntry* dialogTemplates)
{
    FanOut<L>(m_designerGuard, KVDESIGNER_EVENT_TEMPLATE_FILES,
              [&](L* l) { l->OnTemplateFilesLoaded(sender, reader, templates, dialogTemplates); });
}

// There is no return value: a listener that makes the control hands it back by writing through
// window. If none writes, the caller's value stays as it was; if several do, the last write
// remains.
void CKV_BeautyDialogDesignerListenerAccu::NotifyEvent5(CKV_Sender* sender, CString name, int left, int top,
                                                        int right, int bottom, uint8_t create, CWnd** window)
{
    FanOut<L>(m_designerGuard, KVDESIGNER_EVENT_CREATE_UNKNOWN,
              [&](L* l) { l->OnCreateUnknownControl(sender, name, left, top, right, bottom, create, window); });
}

void CKV_BeautyDialogDesignerListenerAccu::NotifyEvent6(CKV_Sender* sender, CString name, CString templateName,
                                                        int left, int top, int right, int bottom, uint8_t create,
                                                        int* unused, int* id, CKVControlTemplateCacheEntry* file)
{
    // The id is passed as a pointer, so a listener can replace it for the caller. unused is handed
    // through without being read here.
    FanOut<L>(m_designerGuard, KVDESIGNER_EVENT_APPLY_UNKNOWN, [&](L* l) {
        l->OnApplyUnknownControl(sender, name, templateName, left, top, right, bottom, create, unused, id, file);
    });
}

void CKV_BeautyDialogDesignerListenerAccu::NotifyEvent7(CKV_Sender* sender, CString name, int left, int top,
                                                        int right, int bottom, uint8_t create)
{
    FanOut<L>(m_designerGuard, KVDESIGNER_EVENT_DESTROY_UNKNOWN,
              [&](L* l) { l->OnDestroyUnknownControl(sender, name, left, top, right, bottom, create); });
}

// One answer for all listeners together: a single refusal is enough to make it false.
bool CKV_BeautyDialogDesignerListenerAccu::NotifyEvent8(CKV_Sender* sender, CString type)
{
    return FanOutAll<L>(m_designerGuard, KVDESIGNER_EVENT_ACCEPT_TYPE,
                        [&](L* l) { return l->OnAcceptControlType(sender, type); });
}

void CKV_BeautyDialogDesignerListenerAccu::NotifyEvent9(CKV_Sender* sender, ControlInfo* info, CKVIniFileReader* reader)
{
    FanOut<L>(m_designerGuard, KVDESIGNER_EVENT_CONTROL_READ, [&](L* l) { l->OnControlRead(sender, info, reader); });
}

// The template, id and name are writable: what one listener changes is seen by the next one and by
// the caller after the event. The static, edit and fader events that follow work the same way with
// their own template types.
void CKV_BeautyDialogDesignerListenerAccu::NotifyEvent10(CKV_Sender* sender, UniButtonTemplate* copy, int* id,
                                                         CString* name)
{
    FanOut<L>(m_designerGuard, KVDESIGNER_EVENT_APPLY_BUTTON,
              [&](L* l) { l->OnApplyButtonTemplate(sender, copy, id, name); });
}

void CKV_BeautyDialogDesignerListenerAccu::NotifyEvent11(CKV_Sender* sender, StaticTemplate* copy, int* id,
                                                         CString* name)
{
    FanOut<L>(m_designerGuard, KVDESIGNER_EVENT_APPLY_STATIC,
              [&](L* l) { l->OnApplyStaticTemplate(sender, copy, id, name); });
}

void CKV_BeautyDialogDesignerListenerAccu::NotifyEvent12(CKV_Sender* sender, EditTemplate* copy, int* id,
                                                         CString* name)
{
    FanOut<L>(m_designerGuard, KVDESIGNER_EVENT_APPLY_EDIT,
              [&](L* l) { l->OnApplyEditTemplate(sender, copy, id, name); });
}

void CKV_BeautyDialogDesignerListenerAccu::NotifyEvent13(CKV_Sender* sender, FaderTemplate* copy, int* id,
                                                         CString* name)
{
    FanOut<L>(m_designerGuard, KVDESIGNER_EVENT_APPLY_FADER,
              [&](L* l) { l->OnApplyFaderTemplate(sender, copy, id, name); });
}

void CKV_BeautyDialogDesignerListenerAccu::NotifyEvent14(CKV_Sender* sender, CKVIniFileReader* reader)
{
    FanOut<L>(m_designerGuard, KVDESIGNER_EVENT_DIALOG_LOADED, [&](L* l) { l->OnDialogLoaded(sender, reader); });
}

void CKV_BeautyDialogDesignerListenerAccu::NotifyEvent15(CKV_Sender* sender, CWnd* dialog)
{
    FanOut<L>(m_designerGuard, KVDESIGNER_EVENT_DIALOG_TEXT, [&](L* l) { l->OnDialogTextSet(sender, dialog); });
}

// Only a notice: listeners have no answer to give, so they cannot hold back the activation through
// this event.
void CKV_BeautyDialogDesignerListenerAccu::NotifyEvent16(CKV_Sender* sender, CWnd* dialog, UINT state, CWnd* other,
                                                         BOOL minimized)
{
    FanOut<L>(m_designerGuard, KVDESIGNER_EVENT_DIALOG_ACTIVATE,
              [&](L* l) { l->OnDialogActivate(sender, dialog, state, other, minimized); });
}

// True means that a listener has taken the message. Nothing here sets *result, so a listener must
// write it before it answers true, or the caller is left with the value it passed in.
bool CKV_BeautyDialogDesignerListenerAccu::NotifyEvent17(CKV_Sender* sender, LRESULT* result, UINT message,
                                                         WPARAM wParam, LPARAM lParam)
{
    return FanOutFirstTrue<L>(m_designerGuard, KVDESIGNER_EVENT_DIALOG_MESSAGE,
                              [&](L* l) { return l->OnDialogMessage(sender, result, message, wParam, lParam); });
}

CString CKV_BeautyDialogDesignerListenerAccu::NotifyEvent18(CKV_Sender* sender, int32_t a, int32_t b, int32_t c)
{
    // Stays empty when there is no listener or when none has a text to offer.
    CString answer;
    Dispatch<L>(m_designerGuard, KVDESIGNER_EVENT_QUERY_TEXT, KVDESIGNER_EVENT_QUERY_TEXT, [&](L* l) {
        answer = l->OnQueryText(sender, a, b, c);
        // True while the answer is still empty, which lets the next listener be asked; the first
        // non-empty text ends the round, so later listeners cannot overwrite it.
        return answer.IsEmpty();
    });
    return answer;
}

// True when at least one listener supplied the text. The listeners work directly on the caller's
// notification record and result, so their changes need no copying back.
bool CKV_BeautyDialogDesignerListenerAccu::NotifyEvent19(CKV_Sender* sender, UINT id, NMHDR* record, LRESULT* result)
{
    return FanOutAny<L>(m_designerGuard, KVDESIGNER_EVENT_TOOLTIP_TEXT,
                        [&](L* l) { return l->OnToolTipText(sender, id, record, result); });
}
