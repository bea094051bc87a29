// The library's date field: the system date-time picker, whose drop-down arrow can be covered by
// a skinned button (its presses are passed to the picker, which opens its own calendar) and whose
// up-down control can be replaced by a skinned spin button; a bitmap can be drawn behind the
// client area and in an extra non-client edge.
#pragma once

#include "kvgui/Controls/KVListener.h"
#include "kvgui/Controls/KVSpinButtonCtrl.h"
#include "kvgui/Controls/KVUniButton.h"
#include "kvgui/Skin/KVBitmapPlacement.h"
#include "kvgui/Skin/KVTemplateReaders.h"
#include "kvgui/Skin/KV_DIB.h"
#include "platform/mfc/CDateTimeCtrl.h"

struct DateTimeTemplate;
struct SpinButtonTemplate;
struct UniButtonTemplate;

class CKV_DateTimeCtrlListener : public CKV_Listener {
public:
    // True: the listener set the part up itself and the template is not applied.
    virtual bool OnDateTimeCustomButton(CKV_Sender*, CKV_UniButton*, const UniButtonTemplate*) { return false; }
    virtual bool OnDateTimeCustomSpin(CKV_Sender*, CKV_SpinButtonCtrl*, const SpinButtonTemplate*) { return false; }
};

class CKV_DateTimeCtrlListenerAccu : public CKV_ListenerAccu {
protected:
    bool FireCustomButton(CKV_Sender* s, CKV_UniButton* button, const UniButtonTemplate* t);
    bool FireCustomSpin(CKV_Sender* s, CKV_SpinButtonCtrl* spin, const SpinButtonTemplate* t);

private:
    KVGuardByte m_guard;
};

class CKV_DateTimeCtrl : public CDateTimeCtrl, public CKV_DateTimeCtrlListenerAccu, public CKV_UniButtonListener {
    DECLARE_DYNCREATE(CKV_DateTimeCtrl)
public:
    static constexpr int kButtonId = 101;

    CKV_DateTimeCtrl();
    ~CKV_DateTimeCtrl() override;

    bool ApplyTemplate(const DateTimeTemplate* t);
    bool Init(DWORD flags, const UniButtonTemplate* button, const SpinButtonTemplate* spin);
    void MakeDropButton(const UniButtonTemplate* t);
    bool MakeSpin(const SpinButtonTemplate* t);
    RECT SetNonClientEdge(const RECT& edge);
    void SetFontIndirect(const LOGFONTA& font, bool redraw);
    bool SetBackground(const CKV_DIB* bitmap, const BitmapPlacement& placement);
    DWORD GetFlags() const { return m_flags; }
    CKV_UniButton& GetButton() { return m_button; }
    CKV_SpinButtonCtrl& GetSpin() { return m_spin; }
    // The picker's drop-down arrow strip (client coordinates).
    RECT ArrowArea() const;

    void OnButtonPressed(CKV_Sender*, UINT flags, POINT point) override;
    void OnButtonReleased(CKV_Sender*, UINT flags, POINT point) override;

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Forward(UINT message, UINT flags, POINT point);
    bool HasBackground() const { return !m_backgroundDib.IsEmpty(); }

    DWORD m_flags = 0;
    CKV_UniButton m_button;
    CKV_SpinButtonCtrl m_spin;
    HFONT m_font = nullptr;
    RECT m_ncEdge{};
    CKV_DIB m_backgroundDib;
    BitmapPlacement m_backgroundPlacement = DefaultBitmapPlacement();
};
